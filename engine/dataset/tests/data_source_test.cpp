/*
 * Follows what passes between a dataset and those that depend on it: data sources, links, detail
 * datasets, connections and lookup fields. A change in the dataset reaches its source, which tells
 * its links and event handlers; a detail hanging on that source then selects its rows again. The
 * tests move, edit, close or destroy one side and check the other. The datasets are held in
 * memory, and DS from the fixture is mostly the one being watched.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dataset_fixture.h"
#include "engine/dataset/custom_connection.h"
#include "engine/dataset/data_source.h"

namespace corvane {
namespace {

// Orders (master) and their lines (detail, ORDINE = the order's ID).
class DetailLinkTest : public DataSetTest {
 protected:
  void SetUp() override {
    DataSetTest::SetUp();
    Fill(3);
    Lines.SetName("Righe");
    Lines.AddColumn("ORDINE", ftInteger);
    Lines.AddColumn("TESTO", ftString, 10);
    Lines.Open();
    // The lines are stored before the link is made, so each keeps the ORDINE given here. Orders 1,
    // 2 and 3 get two, one and three lines, and these different counts tell the tests which order
    // is current.
    for (int order : {1, 1, 2, 3, 3, 3}) {
      Lines.Append();
      Lines.FieldByName("ORDINE")->SetAsInteger(order);
      Lines.FieldByName("TESTO")->SetAsString("r" + std::to_string(order));
      Lines.Post();
    }
    MasterSource.SetDataSet(&DS);
    Lines.DetailFields = "ORDINE";
    Lines.SetMasterFields("ID");
    Lines.SetMasterSource(&MasterSource);
  }

  // Declared before Lines and so destroyed after it: the source outlives the dataset that follows
  // it.
  TDataSource MasterSource{nullptr};
  TMemoryDataSet Lines;
};

TEST_F(DetailLinkTest, DetailFollowsEveryScrollOfItsMaster) {
  const int expected[] = {2, 1, 3};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Lines.RecordCount(), expected[i]) << "order " << Id();
    EXPECT_EQ(Lines.FieldByName("ORDINE")->AsInteger(), Id());
    // The third Next finds no further order and the loop ends there.
    DS.Next();
  }
  DS.First();
  EXPECT_EQ(Lines.RecordCount(), 2);
  DS.Last();
  EXPECT_EQ(Lines.RecordCount(), 3);
  // A jump by bookmark must reach the detail just as a step does; order 2 has a single line.
  DS.GotoBookmark(TMemoryDataSet::IdBookmark(2));
  EXPECT_EQ(Lines.RecordCount(), 1);
}

TEST_F(DetailLinkTest, NewDetailRecordTakesTheMasterKey) {
  // On order 2 the appended line gets its key from the link, so it belongs to the detail and
  // raises the count from 1 to 2.
  DS.Next();
  Lines.Append();
  EXPECT_EQ(Lines.FieldByName("ORDINE")->AsInteger(), 2);
  Lines.Post();
  EXPECT_EQ(Lines.RecordCount(), 2);
}

TEST_F(DetailLinkTest, MasterPointedBackAtItsDetailIsRefused) {
  TDataSource lines_source(nullptr);
  lines_source.SetDataSet(&Lines);
  // Raised by the dataset, the message begins with its name; raised by the source below, it does
  // not.
  EXPECT_EQ(RaisedMessage([&] { DS.SetMasterSource(&lines_source); }), "Elenco: Circular data links are not allowed");
  EXPECT_EQ(DS.DataSource(), nullptr);
  // A source cannot watch a dataset that follows the source itself.
  EXPECT_EQ(RaisedMessage([&] { MasterSource.SetDataSet(&Lines); }), "Circular data links are not allowed");
  // The refused assignment leaves the source on its former dataset.
  EXPECT_EQ(MasterSource.DataSet(), &DS);
}

TEST_F(DataSetTest, LinkBufferCountWaitsForTheNextOpen) {
  Fill(3);
  DS.Close();
  TDataSource source(nullptr);
  source.SetDataSet(&DS);
  TDataLink link;
  link.SetDataSource(&source);
  link.SetBufferCount(2);
  // A closed dataset has no buffers, so the link's wish for 2 takes effect at Open. Of the three
  // records the link then shows two.
  EXPECT_EQ(DS.BufferCount(), 0);
  DS.Open();
  EXPECT_EQ(DS.BufferCount(), 2);
  EXPECT_EQ(link.RecordCount(), 2);
  {
    // This dataset is destroyed while the source still points at it. It must sign off from the
    // source, which would otherwise keep a dangling pointer.
    TMemoryDataSet gone;
    gone.AddColumn("A", ftInteger);
    gone.Open();
    source.SetDataSet(&gone);
  }
  EXPECT_EQ(source.DataSet(), nullptr);
  EXPECT_EQ(source.State(), dsInactive);
  EXPECT_FALSE(link.Active());
}

TEST_F(DetailLinkTest, ClosingTheMasterShowsEveryDetailRecord) {
  // Without an open master there is no key to select by, so all six lines show and the detail
  // stays open.
  DS.Close();
  EXPECT_TRUE(Lines.Active());
  EXPECT_EQ(Lines.RecordCount(), 6);
}

TEST_F(DataSetTest, SourceReportsStateAndDataChanges) {
  TDataSource source(nullptr);
  std::vector<TDataSetState> states;
  int data_changes = 0, field_changes = 0;
  source.OnStateChange = [&](TDataSource* s) { states.push_back(s->State()); };
  // The field is null when the record as a whole changed and set when one field did; the two are
  // counted apart.
  source.OnDataChange = [&](TDataSource*, TField* f) { ++(f ? field_changes : data_changes); };
  source.SetDataSet(&DS);
  Fill(2);
  // Filling the dataset has already fired events, so the records are cleared before the part under
  // test.
  states.clear();
  data_changes = field_changes = 0;
  DS.Next();
  EXPECT_EQ(data_changes, 1);
  source.Edit();
  DS.FieldByName("NOME")->SetAsString("x");
  EXPECT_EQ(field_changes, 1);
  DS.Post();
  EXPECT_EQ(states, (std::vector<TDataSetState>{dsEdit, dsBrowse}));
  // With AutoEdit off, a request to edit through the source is ignored and raises nothing.
  source.AutoEdit = false;
  source.Edit();
  EXPECT_EQ(DS.State(), dsBrowse);
  // A disabled source reports itself inactive and passes nothing on, although the dataset stays
  // open and still moves.
  source.SetEnabled(false);
  EXPECT_EQ(source.State(), dsInactive);
  data_changes = 0;
  DS.Prior();
  EXPECT_EQ(data_changes, 0);
}

class TestConnection : public TCustomConnection {
 public:
  using TCustomConnection::TCustomConnection;
  // Closing has to happen here: once the base destructor runs, a virtual call no longer reaches
  // DoDisconnect of this class.
  ~TestConnection() override { Close(); }
  // Must be set before the first Open, because DoConnect writes to it without a check.
  std::vector<std::string>* Log = nullptr;

 protected:
  void DoConnect() override {
    Log->push_back("DoConnect");
    FConnected = true;
  }
  void DoDisconnect() override {
    Log->push_back("DoDisconnect");
    FConnected = false;
  }
  bool GetConnected() const override { return FConnected; }

 private:
  bool FConnected = false;
};

TEST_F(DataSetTest, ConnectionRunsItsEventsAndClosesItsDataSets) {
  TestConnection connection(nullptr);
  connection.Log = &Log;
  connection.BeforeConnect = [&](TCustomConnection*) { Log.push_back("BeforeConnect"); };
  connection.AfterConnect = [&](TCustomConnection*) { Log.push_back("AfterConnect"); };
  connection.BeforeDisconnect = [&](TCustomConnection*) { Log.push_back("BeforeDisconnect"); };
  connection.AfterDisconnect = [&](TCustomConnection*) { Log.push_back("AfterDisconnect"); };
  connection.Open();
  // Opening again does nothing, so the log below holds the connect events once.
  connection.Open();
  EXPECT_TRUE(connection.Connected());
  connection.RegisterClient(&DS);
  // A dataset registered twice counts once, and one UnRegisterClient is enough to remove it.
  connection.RegisterClient(&DS);
  EXPECT_EQ(connection.DataSetCount(), 1);
  Fill(1);
  DS.AfterClose = [&](TDataSet*) { Log.push_back("dataset closed"); };
  connection.Close();
  EXPECT_FALSE(DS.Active());
  // The datasets close after BeforeDisconnect but before DoDisconnect, while the connection they
  // use is still there.
  EXPECT_EQ(Log, (std::vector<std::string>{"BeforeConnect", "DoConnect", "AfterConnect", "BeforeDisconnect",
                                           "dataset closed", "DoDisconnect", "AfterDisconnect"}));
  connection.UnRegisterClient(&DS);
  EXPECT_EQ(connection.DataSetCount(), 0);
}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

TEST_F(DataSetTest, LookupFieldReadsTheOtherDataSetWithoutMovingIt) {
  Fill(3);
  DS.Next();
  TMemoryDataSet lines;
  lines.AddColumn("ORDINE", ftInteger);
  lines.FieldDefs().Update();
  // Both fields are made before opening: the data field from its definition, the lookup field by
  // hand.
  lines.FieldDefs().Find("ORDINE")->CreateField(&lines);
  auto* name = new TStringField(&lines);
  name->SetFieldName("NOMEORDINE");
  name->SetFieldKind(fkLookup);
  // The value of ORDINE in the current line is sought in the ID column of DS, and NOME of the
  // record found becomes the value of this field.
  name->LookupDataSet = &DS;
  name->KeyFields = "ORDINE";
  name->LookupKeyFields = "ID";
  name->LookupResultField = "NOME";
  name->SetDataSet(&lines);
  lines.Open();
  Record();
  // Order 7 does not exist in DS, so its line must show an empty name and raise nothing.
  for (int order : {3, 7, 1}) {
    lines.Append();
    lines.FieldByName("ORDINE")->SetAsInteger(order);
    lines.Post();
  }
  lines.First();
  std::vector<std::string> names;
  for (; !lines.Eof(); lines.Next()) names.push_back(lines.FieldByName("NOMEORDINE")->AsString());
  EXPECT_EQ(names, (std::vector<std::string>{"Nome 3", "", "Nome 1"}));
  EXPECT_TRUE(Log.empty());
  // DS still stands on record 2, and the step to 3 shows that its inner position did not move
  // either.
  EXPECT_EQ(Id(), 2);
  DS.Next();
  EXPECT_EQ(Id(), 3);
  // Several key fields are separated by semicolons and take their values in the same order; a
  // search without a match gives null.
  EXPECT_EQ(DS.Lookup("ID;NOME", {TVariant(int32_t(2)), TVariant("Nome 2")}, "ID").AsInteger(), 2);
  EXPECT_TRUE(DS.Lookup("ID", {TVariant(int32_t(9))}, "NOME").IsNull());
}

}  // namespace
}  // namespace corvane
