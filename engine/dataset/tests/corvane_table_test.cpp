/*
 * Exercises a table component in the states a caller meets: closed, open, searching by key,
 * limited to a range, following a master and holding locks. Tests take a closed table from the
 * fixture, set names, index or flags while it is closed, open it, and then check rows, state and
 * raised messages. Much can be asked of a closed table, and several tests check that Database() is
 * null afterwards, so such a question leaves nothing attached. KeyTest builds on a table opened
 * through its ORDINE index and counts AfterScroll, which tells a search that moved the row from
 * one that missed.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/dataset/corvane_table.h"
#include "engine/dataset/data_source.h"
#include "engine/dataset/dataset_errors.h"
#include "engine/storage/tests/raised_code.h"
#include "memory_dataset.h"
#include "table_component_fixture.h"

namespace corvane {
namespace {

using CorvaneTableAccessTest = CorvaneTableComponentTest;

// ---- names

struct TableNameCase {
  const char* Given;
  const char* DatabaseName;  // nullptr: left alone
  const char* TableName;
};

class TableNameTest : public CorvaneTableComponentTest, public testing::WithParamInterface<TableNameCase> {};

TEST_P(TableNameTest, AFolderInTheNameMovesToDatabaseName) {
  TCorvaneTable table(nullptr);
  table.SetDatabaseName("/prima/");
  table.SetTableName(GetParam().Given);
  // A null DatabaseName in the case means the folder set beforehand must survive, so "DATI" keeps
  // "/prima/". With "a\\b\\DATI" it is replaced by "a/b/": backslashes become slashes and the
  // closing separator stays with the folder.
  EXPECT_EQ(table.DatabaseName(), GetParam().DatabaseName ? GetParam().DatabaseName : "/prima/");
  EXPECT_EQ(table.TableName(), GetParam().TableName);
}

// The last case shows that an extension is not split off: without a separator the whole text is
// the table name.
INSTANTIATE_TEST_SUITE_P(Names, TableNameTest,
                         testing::Values(TableNameCase{"/tmp/w/Set1/DATI", "/tmp/w/Set1/", "DATI"},
                                         TableNameCase{"a\\b\\DATI", "a/b/", "DATI"},
                                         TableNameCase{"DATI", nullptr, "DATI"},
                                         TableNameCase{"DATI.dat", nullptr, "DATI.dat"}));

TEST_F(CorvaneTableAccessTest, ANewNameNeedsAClosedTableAndOpeningNeedsAName) {
  TCorvaneTable& dati = Dati();
  dati.Open();
  // Setting the name the table already has passes even while it is open; a different name raises
  // and leaves the old one in place.
  dati.SetTableName("DATI");
  EXPECT_EQ(RaisedMessage([&] { dati.SetTableName("ALTRO"); }), SDataSetOpen);
  EXPECT_EQ(dati.TableName(), "DATI");
  TCorvaneTable& unnamed = Table("");
  EXPECT_EQ(RaisedMessage([&] { unnamed.Open(); }), SNoTableName);
  EXPECT_FALSE(unnamed.Active());
  EXPECT_EQ(unnamed.Database(), nullptr);
}

TEST_F(CorvaneTableAccessTest, ExclusiveAndReadOnlyChangeOnlyWhileClosed) {
  TCorvaneTable& dati = Dati();
  dati.SetReadOnly(true);
  dati.Open();
  EXPECT_FALSE(dati.CanModify());
  // Repeating the current value is accepted on an open table; the error is raised for a change of
  // value.
  dati.SetReadOnly(true);
  EXPECT_EQ(RaisedMessage([&] { dati.SetReadOnly(false); }), SDataSetOpen);
  EXPECT_EQ(RaisedMessage([&] { dati.SetExclusive(true); }), SDataSetOpen);
  EXPECT_EQ(dati.EngineVersion(), "4.44 Build 3");
}

// ---- header and existence on a closed table

TEST_F(CorvaneTableAccessTest, ExistsNeedsANameAndAFileOrAnOpenTable) {
  TCorvaneTable& dati = Dati();
  EXPECT_TRUE(dati.Exists());
  EXPECT_FALSE(Table("").Exists());
  EXPECT_FALSE(Table("MANCA").Exists());
  TCorvaneTable& elsewhere = Table("DATI");
  // A folder that does not exist gives false, not an exception.
  elsewhere.SetDatabaseName(Folder / "manca/");
  EXPECT_FALSE(elsewhere.Exists());
  dati.Open();
  EXPECT_TRUE(dati.Exists());
  dati.Close();
  EXPECT_EQ(dati.Database(), nullptr);
}

TEST_F(CorvaneTableAccessTest, ATableOfMemoryExists) {
  TCorvaneTable& memory = Table("VOLATILE");
  memory.SetDatabaseName("Memory");
  memory.FieldDefs().Add("A", ftInteger);
  // Field definitions alone do not make a memory table exist; CreateTable does.
  EXPECT_FALSE(memory.Exists());
  memory.CreateTable();
  EXPECT_TRUE(memory.Exists());
}

TEST_F(CorvaneTableAccessTest, HeaderOfAClosedTableIsReadWhileAnotherProcessHoldsItExclusively) {
  TCorvaneTable& dati = Table("DATI");
  DefineDati(dati);
  // The 1 and the 7 are read back below as the major and minor user version.
  dati.CreateTable(0, 1, 7, false, "", "Unità immobiliari");
  const std::string folder = Folder.Path();
  // The child process opens DATI exclusively with an engine of its own, reports 'r' and then
  // blocks in Receive. Its cursor therefore stays open until the parent sends 'x', which covers
  // every check in between.
  TChildProcess holder([&](const TPipeChannel& pipe) {
    TLockEngine engine;
    TDataSession* session = engine.Engine.StartDataSession();
    auto* directory = static_cast<TDataDirectory*>(session->OpenDataDirectory("Dati", folder, false, false, false));
    TDataCursor cursor(*directory);
    cursor.SetTableName("DATI");
    cursor.SetExclusive(true);
    cursor.OpenCursor();
    pipe.Send('r');
    pipe.Receive();
    return 0;
  });
  ASSERT_EQ(holder.Receive(), 'r');
  // The open must fail first, to prove that the exclusive hold is in force; the header values
  // below are then read in spite of it.
  EXPECT_NE(RaisedCode([&] { dati.Open(); }), 0);
  EXPECT_EQ(dati.UserMinorVersion(), 7);
  EXPECT_EQ(dati.UserMajorVersion(), 1);
  EXPECT_EQ(dati.Description(), "Unità immobiliari");
  EXPECT_EQ(dati.IndexPageSize(), 4096);
  EXPECT_TRUE(dati.Exists());
  EXPECT_FALSE(dati.Active());
  holder.Send('x');
  EXPECT_EQ(holder.Wait(), 0);
}

TEST_F(CorvaneTableAccessTest, OpenTablePropertiesNeedTheOpenDataset) {
  TCorvaneTable& dati = Dati();
  EXPECT_EQ(RaisedMessage([&] { dati.PhysicalRecordCount(); }), SDataSetClosed);
  dati.Open();
  EXPECT_EQ(dati.PhysicalRecordCount(), 5);
  EXPECT_GT(dati.TableSize(), 0);
  EXPECT_EQ(dati.FullTableName(), Folder.Path() + "/DATI");
  // Unlike the record count, the version can be asked in either state; the test before this one
  // reads it from a closed table.
  EXPECT_EQ(dati.UserMajorVersion(), 1);
}

// ---- index selection

TEST_F(CorvaneTableAccessTest, IndexDefsListThePrimaryAndTheSecondaries) {
  TCorvaneTable& dati = Dati();
  std::vector<std::string> names;
  dati.GetIndexNames(names);
  // The primary index comes first and has an empty name, which is why IndexDefs()[0] is the one
  // with ixPrimary.
  EXPECT_EQ(names, (std::vector<std::string>{"", "ORDINE", "IDUNITA"}));
  const TCorvaneIndexDef& ordine = *dati.IndexDefs()[1];
  EXPECT_EQ(ordine.Fields(), "ORDINE;IDUNICO");
  EXPECT_TRUE(dati.IndexDefs()[0]->Options().Contains(ixPrimary));
  EXPECT_FALSE(ordine.Options().Contains(ixPrimary));
  EXPECT_EQ(dati.Database(), nullptr);
}

TEST_F(CorvaneTableAccessTest, IndexFieldNamesFindTheirIndex) {
  TCorvaneTable& dati = Dati();
  dati.SetIndexFieldNames("IDUNITA");
  dati.Open();
  EXPECT_EQ(dati.IndexFieldNames(), "IDUNITA");
  // An index chosen by its fields leaves IndexName empty, although the index in use is itself
  // called IDUNITA.
  EXPECT_EQ(dati.IndexName(), "");
  EXPECT_EQ(dati.IndexFieldCount(), 1);
  EXPECT_EQ(dati.IndexFields(0)->FieldName(), "IDUNITA");
  EXPECT_EQ(RaisedMessage([&] { dati.SetIndexFieldNames("ZZZ"); }), "No index for fields 'ZZZ'");
  // A field list without an index raises and the earlier choice stays in force.
  EXPECT_EQ(dati.IndexFieldNames(), "IDUNITA");
}

TEST_F(CorvaneTableAccessTest, AnUnknownIndexNameLeavesTheTableClosedWithItsCursorFreed) {
  TCorvaneTable& dati = Dati();
  // The closed table accepts any name here; the index is looked for when the table opens.
  dati.SetIndexName("NESSUNO");
  EXPECT_EQ(RaisedCode([&] { dati.Open(); }), 10022);
  EXPECT_FALSE(dati.Active());
  EXPECT_EQ(dati.Handle(), nullptr);
  EXPECT_EQ(dati.Database(), nullptr);
  // A cursor left behind by the failed open would still hold the table, and a second process could
  // not get it exclusively.
  EXPECT_TRUE(ChildOpensExclusively("DATI"));
}

// ---- keys

class KeyTest : public CorvaneTableComponentTest {
 protected:
  // Opens DATI on the index ORDINE;IDUNICO. The handler is attached after Open, so Scrolls counts
  // what the test itself does from then on.
  TCorvaneTable& Ordered() {
    TCorvaneTable& dati = Dati();
    dati.SetIndexName("ORDINE");
    dati.Open();
    dati.AfterScroll = [this](TDataSet*) { ++Scrolls; };
    return dati;
  }
  int Scrolls = 0;
};

TEST_F(KeyTest, FindKeySearchesTheLeadingFieldAndAMissKeepsTheRow) {
  TCorvaneTable& dati = Ordered();
  // One value for an index of two fields compares ORDINE alone; 3 occurs once, in the row with
  // IDUNICO 4.
  EXPECT_TRUE(dati.FindKey({3}));
  EXPECT_EQ(dati.FieldByName("IDUNICO")->AsInteger(), 4);
  EXPECT_EQ(Scrolls, 1);
  // ORDINE 2 is shared by the rows 2 and 3, so the second value is needed to reach row 3.
  EXPECT_TRUE(dati.FindKey({2, 3}));
  EXPECT_EQ(dati.FieldByName("IDUNICO")->AsInteger(), 3);
  EXPECT_FALSE(dati.FindKey({4}));
  EXPECT_EQ(dati.FieldByName("IDUNICO")->AsInteger(), 3);
  // The miss fired no AfterScroll: the count is still that of the two hits.
  EXPECT_EQ(Scrolls, 2);
  // Moving on from row 3 to row 4 shows that the failed search left the cursor in place too, not
  // just the displayed values.
  dati.Next();
  EXPECT_EQ(dati.FieldByName("IDUNICO")->AsInteger(), 4);
}

TEST_F(KeyTest, FindNearestLandsOnTheNextKey) {
  TCorvaneTable& dati = Ordered();
  // No row has ORDINE 4, so the search stops at the next higher key, 5.
  dati.FindNearest({4});
  EXPECT_EQ(dati.FieldByName("ORDINE")->AsInteger(), 5);
  EXPECT_EQ(Scrolls, 1);
}

TEST_F(KeyTest, SetKeyAndGotoKeyWorkThroughTheKeyState) {
  TCorvaneTable& dati = Ordered();
  dati.SetKey();
  EXPECT_EQ(dati.State(), dsSetKey);
  dati.FieldByName("ORDINE")->SetAsInteger(2);
  // Without a field count the whole key (ORDINE;IDUNICO) is sought.
  EXPECT_FALSE(dati.GotoKey());
  // EditKey keeps the 2 entered before, where only the field count has to change. With one field
  // compared, the first of the two rows with ORDINE 2 is found, and the hit ends the key state.
  dati.EditKey();
  dati.SetKeyFieldCount(1);
  EXPECT_TRUE(dati.GotoKey());
  EXPECT_EQ(dati.State(), dsBrowse);
  EXPECT_EQ(dati.FieldByName("IDUNICO")->AsInteger(), 2);
}

TEST_F(KeyTest, KeysNeedIndexFields) {
  TCorvaneTable& dati = Dati();
  dati.Open();
  // With no index named, keys go to the primary index, here on IDUNICO.
  EXPECT_TRUE(dati.FindKey({5}));
  EXPECT_EQ(dati.FieldByName("NOME")->AsString(), "cinque");
  dati.Close();
  TCorvaneTable& plain = Table("SENZA");
  plain.FieldDefs().Add("A", ftInteger);
  plain.CreateTable();
  plain.Open();
  EXPECT_EQ(plain.IndexFieldCount(), 1);  // the RecordID primary
  // The index does count one field, but the dataset has no field for it, so a search raises
  // instead of returning false.
  EXPECT_EQ(RaisedMessage([&] { plain.FindKey({1}); }), "Cannot access index field 'RecordID'");
}

// ---- ranges

TEST_F(KeyTest, SetRangeShowsOnlyItsKeysFromTheFirst) {
  TCorvaneTable& dati = Ordered();
  // Starting from the last row shows that SetRange itself moves to the first row of the range.
  dati.Last();
  dati.SetRange({2}, {2});
  EXPECT_TRUE(dati.Ranged());
  EXPECT_EQ(dati.FieldByName("IDUNICO")->AsInteger(), 2);
  EXPECT_EQ(Column(dati, "IDUNICO"), (std::vector<int>{2, 3}));
  dati.First();
  dati.Next();
  // Applying the same bounds again keeps the current row 3; it does not go back to row 2.
  dati.ApplyRange();
  EXPECT_EQ(dati.FieldByName("IDUNICO")->AsInteger(), 3);
}

TEST_F(KeyTest, CancelRangeFiresNothingWithoutARange) {
  TCorvaneTable& dati = Ordered();
  int changes = 0;
  TDataSource source(nullptr);
  source.SetDataSet(&dati);
  source.OnDataChange = [&](TDataSource*, TField*) { ++changes; };
  dati.Next();
  // The counter is cleared right before each CancelRange, so that earlier moves are not taken for
  // its notifications.
  changes = 0;
  dati.CancelRange();
  EXPECT_EQ(changes, 0);
  dati.SetRange({2}, {3});
  changes = 0;
  dati.CancelRange();
  EXPECT_GT(changes, 0);
  EXPECT_FALSE(dati.Ranged());
  dati.First();
  EXPECT_EQ(Column(dati, "IDUNICO").size(), 5u);
  source.SetDataSet(nullptr);
}

TEST_F(KeyTest, ANewIndexDropsTheRange) {
  TCorvaneTable& dati = Ordered();
  dati.SetRange({2}, {2});
  // The bounds were values of ORDINE and mean nothing in the new index, so all five rows must show
  // again, in IDUNITA order.
  dati.SetIndexName("IDUNITA");
  EXPECT_FALSE(dati.Ranged());
  dati.First();
  EXPECT_EQ(Column(dati, "IDUNITA"), (std::vector<int>{10, 10, 20, 20, 30}));
}

TEST_F(KeyTest, RangeBoundsMayBeEnteredByHand) {
  TCorvaneTable& dati = Ordered();
  // Each bound has its own key values and its own field count. SetRangeStart and SetRangeEnd
  // choose which bound the following assignments fill, so the count must be set once for each.
  // ORDINE 2 to 3 then covers the rows 2, 3 and 4.
  dati.SetRangeStart();
  dati.FieldByName("ORDINE")->SetAsInteger(2);
  dati.SetKeyFieldCount(1);
  dati.SetRangeEnd();
  dati.FieldByName("ORDINE")->SetAsInteger(3);
  dati.SetKeyFieldCount(1);
  dati.ApplyRange();
  EXPECT_EQ(Column(dati, "IDUNICO"), (std::vector<int>{2, 3, 4}));
  // EditRangeEnd keeps the field count of that bound, so replacing 3 by 2 is enough; the start
  // bound is untouched and row 4 drops out.
  dati.EditRangeEnd();
  dati.FieldByName("ORDINE")->SetAsInteger(2);
  dati.ApplyRange();
  EXPECT_EQ(Column(dati, "IDUNICO"), (std::vector<int>{2, 3}));
}

// ---- master and detail

TEST_F(CorvaneTableAccessTest, ADetailFollowsItsMaster) {
  TCorvaneTable& dati = Dati();
  TCorvaneTable& unita = Table("UNITA");
  unita.FieldDefs().Add("IDUNITA", ftInteger, 0, true);
  unita.IndexDefs().Add("", "IDUNITA", TIndexOptions{ixPrimary});
  unita.CreateTable();
  unita.Open();
  // Unit 40 has no rows in DATI, which gives the test an empty detail to append to.
  for (int id : {10, 20, 30, 40}) unita.AppendRecord({id});
  unita.First();
  TDataSource master(nullptr);
  master.SetDataSet(&unita);
  // The link runs through the current index: the master's IDUNITA is matched with the field of
  // this index.
  dati.SetIndexName("IDUNITA");
  dati.SetMasterSource(&master);
  dati.SetMasterFields("IDUNITA");
  dati.Open();
  EXPECT_EQ(Column(dati, "IDUNICO"), (std::vector<int>{1, 2}));
  unita.Next();
  EXPECT_EQ(Column(dati, "IDUNICO"), (std::vector<int>{3, 4}));
  unita.Last();
  EXPECT_TRUE(dati.IsEmpty());
  // The new row takes 40 from the master by itself; IDUNICO is not part of the link and must be
  // filled in.
  dati.Append();
  EXPECT_EQ(dati.FieldByName("IDUNITA")->AsInteger(), 40);
  dati.FieldByName("IDUNICO")->SetAsInteger(6);
  dati.Post();
  // Leaving the master row and coming back makes the detail select its rows again, so row 6 is
  // found by its stored key.
  unita.Prior();
  unita.Next();
  EXPECT_EQ(Column(dati, "IDUNICO"), (std::vector<int>{6}));
  std::vector<TField*> master_fields, detail_fields;
  dati.GetDetailLinkFields(master_fields, detail_fields);
  ASSERT_EQ(master_fields.size(), 1u);
  EXPECT_EQ(master_fields[0], unita.FieldByName("IDUNITA"));
  ASSERT_EQ(detail_fields.size(), 1u);
  EXPECT_EQ(detail_fields[0], dati.FieldByName("IDUNITA"));
  // The detail is closed and both links are undone while the local data source still exists.
  dati.Close();
  dati.SetMasterSource(nullptr);
  master.SetDataSet(nullptr);
}

TEST_F(CorvaneTableAccessTest, AMasterSourceMayNotLinkBack) {
  TCorvaneTable& dati = Dati();
  TDataSource own(nullptr);
  own.SetDataSet(&dati);
  // The source already watches dati, so following it would make the table its own master.
  EXPECT_EQ(RaisedMessage([&] { dati.SetMasterSource(&own); }), SCircularDataLink);
  EXPECT_EQ(dati.MasterSource(), nullptr);
  own.SetDataSet(nullptr);
}

// ---- two tables on one file

TEST_F(CorvaneTableAccessTest, GotoCurrentNeedsTheSameTable) {
  TCorvaneTable& dati = Dati();
  // The other spelling still counts as the same table, so GotoCurrent accepts it below.
  TCorvaneTable& other = Table("dati");
  dati.Open();
  other.Open();
  other.Last();
  dati.GotoCurrent(other);
  EXPECT_EQ(dati.FieldByName("IDUNICO")->AsInteger(), 5);
  TCorvaneTable& unita = Table("UNITA");
  unita.FieldDefs().Add("IDUNITA", ftInteger);
  unita.CreateTable();
  unita.Open();
  EXPECT_EQ(RaisedMessage([&] { dati.GotoCurrent(unita); }), STableMismatch);
}

TEST_F(CorvaneTableAccessTest, LocksForwardToTheOpenCursor) {
  TCorvaneTable& dati = Dati();
  EXPECT_EQ(RaisedMessage([&] { dati.LockTable(); }), SDataSetClosed);
  dati.Open();
  EXPECT_FALSE(dati.TableIsLocked());
  dati.LockTable();
  EXPECT_TRUE(dati.TableIsLocked());
  dati.UnlockTable();
  EXPECT_FALSE(dati.TableIsLocked());
  EXPECT_TRUE(dati.LockSemaphore(3));
  EXPECT_TRUE(dati.UnlockSemaphore(3));
  // Neither the table lock nor the semaphore, both released by now, leaves a record lock behind.
  EXPECT_FALSE(dati.RecordIsLocked());
}

TEST_F(CorvaneTableAccessTest, OwnFieldDefsCarryTheEngineDefinitions) {
  TCorvaneTable& dati = Table("DATI");
  DefineDati(dati);
  dati.FieldDefs()[3]->Description = "Nome dell'unità";
  dati.FieldDefs()[3]->CharCase = fcUpperCase;
  dati.CreateTable();
  // The definitions are emptied before Update, so what is checked below was read from the created
  // table and is not what the test had set. Field numbers start at 1: position 3 has FieldNo 4.
  dati.FieldDefs().Clear();
  dati.FieldDefs().Update();
  ASSERT_EQ(dati.FieldDefs().Count(), 5);
  const TCorvaneFieldDef& nome = *dati.FieldDefs()[3];
  EXPECT_EQ(nome.Name(), "NOME");
  EXPECT_EQ(nome.FieldNo(), 4);
  EXPECT_EQ(nome.Size(), 20);
  EXPECT_EQ(nome.Description, "Nome dell'unità");
  EXPECT_EQ(nome.CharCase, fcUpperCase);
  EXPECT_TRUE(dati.FieldDefs()[0]->Required());
  EXPECT_EQ(dati.Database(), nullptr);
}

TEST_F(CorvaneTableAccessTest, IndexDefsAcceptOnlyATableAsOwner) {
  TCorvaneTable table(nullptr);
  TCorvaneIndexDefs owned(&table);
  EXPECT_EQ(owned.DataSet(), &table);
  TMemoryDataSet other;
  // The constructor converts its owner to a table, so another kind of dataset fails there and no
  // list is made.
  EXPECT_THROW(TCorvaneIndexDefs{&other}, EInvalidCast);
}

}  // namespace
}  // namespace corvane
