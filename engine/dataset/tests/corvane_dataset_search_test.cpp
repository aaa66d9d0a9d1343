/*
 * Exercises the ways a table dataset narrows or searches its rows: filters, Locate and Lookup, key
 * ranges and index switches, followed by calculated fields and BLOB streams. SetUp builds an
 * eight-row table for each test, and a second dataset on that table shows what a post or cancel
 * really left in storage. Many tests judge a filter or range by walking from First to Eof and
 * collecting surnames, while Record logs scroll events where it matters whether a move completed.
 * Filtered record counts depend on a setting of the shared engine instance, which TearDown puts
 * back to true.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corvane_table_fixture.h"
#include "engine/dataset/corvane_blob_stream.h"
#include "engine/dataset/data_source.h"
#include "engine/dataset/dataset_errors.h"
#include "engine/storage/corvane_engine_instance.h"
#include "engine/storage/error_catalogue.h"

namespace corvane {
namespace {

// Unita: IDUNICO auto-increment (primary key), IDUNITA, COGNOME, NOME, NOTE
// memo; indexes ByCognome and ByNomeCognome. Eight rows, six of them with
// IDUNITA above 0.
class CorvaneSearchTest : public CorvaneTableTest {
 protected:
  void SetUp() override {
    CorvaneTableTest::SetUp();
    Run("CREATE TABLE Unita (IDUNICO AUTOINC, IDUNITA INTEGER, COGNOME VARCHAR(30), NOME VARCHAR(20), NOTE MEMO, "
        "PRIMARY KEY (IDUNICO))");
    Run("CREATE INDEX ByCognome ON Unita (COGNOME)");
    Run("CREATE INDEX ByNomeCognome ON Unita (NOME, COGNOME)");
    // IDUNICO numbers the rows 1 to 8 in this order, and tests count on it: Bianchi is 2, Neri 5,
    // Gallo 6. NOME is "Anna" in each row, so an index on NOME and COGNOME sorts by surname.
    const struct {
      int Unita;
      const char* Cognome;
    } rows[] = {{1, "Rossi"}, {0, "Bianchi"}, {2, "Verdi"}, {3, "Russo"},
                {0, "Neri"},  {4, "Gallo"},   {5, "Rossini"}, {6, "Costa"}};
    for (const auto& row : rows)
      Run("INSERT INTO Unita (IDUNITA, COGNOME, NOME, NOTE) VALUES (" + std::to_string(row.Unita) + ", '" +
          row.Cognome + "', 'Anna', 'Nota di " + row.Cognome + "')");
  }
  void TearDown() override {
    // The setting belongs to the shared engine instance, so a test that ends with it off would
    // change filtered counts in the tests after it.
    GetEngineInstance().SetFilterRecordCounts(true);
    CorvaneTableTest::TearDown();
  }

  // Tests call this twice when they need a second dataset on the same table.
  TTableDataSet& Opened() {
    TTableDataSet& ds = DataSet("Unita");
    ds.Open();
    return ds;
  }
  // Moves the dataset and leaves it at Eof, so a caller that cares about the row has to position
  // it again.
  static std::vector<std::string> Names(TDataSet& ds) {
    std::vector<std::string> names;
    for (ds.First(); !ds.Eof(); ds.Next()) names.push_back(ds.FieldByName("COGNOME")->AsString());
    return names;
  }
  static std::string Cognome(TDataSet& ds) { return ds.FieldByName("COGNOME")->AsString(); }

  std::vector<std::string> Log;
  // Attach this after any preparatory move, or that move is logged too. A search that finds
  // nothing logs BeforeScroll without AfterScroll, which is how tests tell a miss from a move.
  void Record(TDataSet& ds) {
    ds.BeforeScroll = [this](TDataSet*) { Log.push_back("BeforeScroll"); };
    ds.AfterScroll = [this](TDataSet*) { Log.push_back("AfterScroll"); };
  }
};

TEST_F(CorvaneSearchTest, RecordCountOfAFilterFollowsFilterRecordCounts) {
  // With the setting on, RecordCount gives the 6 matching rows and the dataset is not sequenced.
  // With it off, it gives all 8 and is. FilterRecordCount is 6 either way.
  struct Case {
    bool FilterRecordCounts;
    int RecordCount;
    bool Sequenced;
  } cases[] = {{true, 6, false}, {false, 8, true}};
  TTableDataSet& ds = Opened();
  ds.SetFilter("IDUNITA>0");
  ds.SetFiltered(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.FilterRecordCounts);
    GetEngineInstance().SetFilterRecordCounts(c.FilterRecordCounts);
    EXPECT_EQ(ds.RecordCount(), c.RecordCount);
    EXPECT_EQ(ds.IsSequenced(), c.Sequenced);
    EXPECT_EQ(ds.FilterRecordCount(), 6);
    EXPECT_EQ(Names(ds).size(), 6u);
    ds.First();
    // Two steps through the filtered rows go Rossi, Verdi, Russo. RecNo is then 3, the place among
    // the filtered rows, although Russo was the fourth row inserted.
    ds.Next();
    ds.Next();
    EXPECT_EQ(Cognome(ds), "Russo");
    EXPECT_EQ(ds.RecNo(), 3);
  }
  ds.SetFiltered(false);
  EXPECT_EQ(Names(ds).size(), 8u);
}

TEST_F(CorvaneSearchTest, FilteredWithoutFilterShowsEveryRowFromTheFirst) {
  TTableDataSet& ds = Opened();
  // Starting on row 3 makes the jump back to row 1 visible. The handlers come after this move, so
  // the log holds just the scroll caused by SetFiltered.
  ds.SetRecNo(3);
  Record(ds);
  ds.SetFiltered(true);
  EXPECT_EQ(Log, (std::vector<std::string>{"BeforeScroll", "AfterScroll"}));
  EXPECT_EQ(ds.RecNo(), 1);
  EXPECT_EQ(Cognome(ds), "Rossi");
  EXPECT_EQ(ds.RecordCount(), 8);
}

TEST_F(CorvaneSearchTest, ABadFilterRaisesAndTheOldOneStays) {
  TTableDataSet& ds = Opened();
  ds.SetFilter("IDUNITA>0");
  ds.SetFiltered(true);
  // The filter is in force when the bad text arrives, so both the old text and its count of 6 must
  // survive the error.
  EXPECT_EQ(RaisedCode([&] { ds.SetFilter("IDUNITA >>> 0"); }), CORVANE_INVALIDFILTER);
  EXPECT_EQ(ds.Filter(), "IDUNITA>0");
  EXPECT_EQ(ds.RecordCount(), 6);
  // Neri has IDUNITA 0 and failed the old filter, so finding it shows that the new text replaced
  // the old one and took effect at once.
  ds.SetFilter("COGNOME = 'Neri'");
  EXPECT_EQ(Names(ds), (std::vector<std::string>{"Neri"}));
}

TEST_F(CorvaneSearchTest, OnFilterRecordSelectsRowsAndAFailingRowIsReportedOnce) {
  TTableDataSet& ds = Opened();
  ds.SetFiltered(true);
  // Odd IDUNICO values are 1, 3, 5 and 7: Rossi, Verdi, Neri and Rossini.
  ds.SetOnFilterRecord([](TDataSet* d, bool& accept) { accept = d->FieldByName("IDUNICO")->AsInteger() % 2 == 1; });
  EXPECT_EQ(Names(ds), (std::vector<std::string>{"Rossi", "Verdi", "Neri", "Rossini"}));

  std::vector<std::string> reported;
  TExceptionHook old = SetExceptionHook([&](const std::exception& e) { reported.push_back(e.what()); });
  ds.SetOnFilterRecord([](TDataSet* d, bool& accept) {
    const int id = d->FieldByName("IDUNICO")->AsInteger();
    // accept is already false when row 4 throws, so the names stay the same. The exception goes to
    // the hook, once for the whole walk, and does not end it.
    accept = id % 2 == 1;
    if (id == 4) throw EConvertError("riga 4");
  });
  EXPECT_EQ(Names(ds), (std::vector<std::string>{"Rossi", "Verdi", "Neri", "Rossini"}));
  // The hook writes to a local vector, so the old one returns before that vector goes out of
  // scope.
  SetExceptionHook(old);
  EXPECT_EQ(reported, (std::vector<std::string>{"riga 4"}));
}

TEST_F(CorvaneSearchTest, FindFirstAndFindNextFollowTheFilterWhileItIsOff) {
  TTableDataSet& ds = Opened();
  ds.SetFilter("IDUNITA>0");
  std::vector<std::string> found;
  // Filtered stays false throughout, yet the Find calls skip Bianchi and Neri. The record count
  // afterwards is still 8 for the same reason.
  for (bool ok = ds.FindFirst(); ok; ok = ds.FindNext()) found.push_back(Cognome(ds));
  EXPECT_EQ(found, (std::vector<std::string>{"Rossi", "Verdi", "Russo", "Gallo", "Rossini", "Costa"}));
  EXPECT_FALSE(ds.Filtered());
  EXPECT_EQ(ds.RecordCount(), 8);
  EXPECT_TRUE(ds.FindLast());
  EXPECT_EQ(Cognome(ds), "Costa");
  EXPECT_TRUE(ds.FindPrior());
  EXPECT_EQ(Cognome(ds), "Rossini");
}

TEST_F(CorvaneSearchTest, LocateFindsPartialKeysAndAMissKeepsTheRow) {
  TTableDataSet& ds = Opened();
  ds.SetRecNo(2);
  Record(ds);
  // The dataset is on row 2 and the match is row 1, so the search does not merely run forward from
  // the current row. Rossini would match "Ros" too, but comes later.
  EXPECT_TRUE(ds.Locate("COGNOME", TVariant("Ros"), {loPartialKey}));
  EXPECT_EQ(Cognome(ds), "Rossi");
  EXPECT_EQ(Log, (std::vector<std::string>{"BeforeScroll", "AfterScroll"}));
  Log.clear();
  EXPECT_FALSE(ds.Locate("COGNOME", TVariant("Ros"), {}));
  EXPECT_FALSE(ds.Locate("COGNOME", TVariant("Zanetti"), {loPartialKey}));
  // One BeforeScroll for each of the two misses, with no AfterScroll.
  EXPECT_EQ(Log, (std::vector<std::string>{"BeforeScroll", "BeforeScroll"}));
  EXPECT_EQ(Cognome(ds), "Rossi");
  // Stepping on from Rossi to Bianchi shows that the engine cursor, and not just the displayed
  // record, kept its place after the misses.
  ds.Next();
  EXPECT_EQ(Cognome(ds), "Bianchi");
  EXPECT_TRUE(ds.Locate("cognome", TVariant("RUSSO"), {loCaseInsensitive}));
  EXPECT_EQ(ds.FieldByName("IDUNITA")->AsInteger(), 3);
  // On an integer last field the partial option changes nothing.
  for (const TLocateOptions& options : {TLocateOptions{}, TLocateOptions{loPartialKey}}) {
    // Several fields are parted by semicolons and take an array of values in the same order.
    // IDUNITA 4 belongs to Gallo.
    EXPECT_TRUE(ds.Locate("NOME;IDUNITA", TVariant(std::vector<TVariant>{TVariant("Anna"), TVariant(int32_t(4))}),
                          options));
    EXPECT_EQ(Cognome(ds), "Gallo");
  }
}

TEST_F(CorvaneSearchTest, LocateRefusesWhatItCannotSearch) {
  TTableDataSet& ds = Opened();
  std::string many = "IDUNITA";
  // The first name plus 128 repeats makes 129 fields, which is refused.
  for (int i = 1; i < 129; ++i) many += ";IDUNITA";
  struct Case {
    std::string Fields;
    const char* Message;
  } cases[] = {{"", "No fields specified for locate"},
               {many, "Too many fields for locate"},
               {"NOTE", "Blob field 'NOTE' not allowed in locate or lookup"}};
  for (const Case& c : cases) {
    EXPECT_EQ(RaisedMessage([&] { ds.Locate(c.Fields, TVariant("x"), {}); }), c.Message);
    // A refusal leaves the dataset browsing, so the next case can run on it.
    EXPECT_EQ(ds.State(), dsBrowse);
  }
}

TEST_F(CorvaneSearchTest, LookupAnswersWithoutMoving) {
  TTableDataSet& ds = Opened();
  ds.SetRecNo(5);
  // A miss is told by a null variant, not by an exception.
  EXPECT_TRUE(ds.Lookup("COGNOME", {TVariant("Zanetti")}, "IDUNITA").IsNull());
  EXPECT_EQ(ds.Lookup("COGNOME", {TVariant("Gallo")}, "IDUNITA").AsInteger(), 4);
  // Asking for one field returns a plain value; asking for two returns an array in the order of
  // the names.
  const TVariant both = ds.Lookup("COGNOME", {TVariant("Verdi")}, "IDUNITA;NOME");
  ASSERT_EQ(both.VarType(), varArray);
  EXPECT_EQ(both.AsArray()[0].AsInteger(), 2);
  EXPECT_EQ(both.AsArray()[1].AsString(), "Anna");
  EXPECT_EQ(Cognome(ds), "Neri");
  // Neri is row 5 and Gallo row 6, so this step shows that the lookups did not move the underlying
  // cursor either.
  ds.Next();
  EXPECT_EQ(Cognome(ds), "Gallo");
}

TEST_F(CorvaneSearchTest, KeyRangesGoToTheCursorOnce) {
  TTableDataSet& ds = Opened();
  ds.SwitchToIndex("ByCognome");
  // From here until Post, field assignments fill the range start and not the current record. The
  // range end is then entered the same way.
  ds.SetKeyBuffer(kiRangeStart, true);
  ds.FieldByName("COGNOME")->SetAsString("C");
  ds.Post();
  ds.SetKeyBuffer(kiRangeEnd, true);
  // "R" alone sorts before Rossi, Rossini and Russo, so they fall outside, and Bianchi lies below
  // "C". That leaves Costa, Gallo and Neri.
  ds.FieldByName("COGNOME")->SetAsString("R");
  ds.Post();
  EXPECT_EQ(ds.State(), dsBrowse);
  EXPECT_TRUE(ds.ApplyKeyRange());
  // False means there was nothing new to apply. ResetKeyRange answers the same way when no range
  // is left.
  EXPECT_FALSE(ds.ApplyKeyRange());
  EXPECT_EQ(Names(ds), (std::vector<std::string>{"Costa", "Gallo", "Neri"}));
  EXPECT_TRUE(ds.ResetKeyRange());
  EXPECT_FALSE(ds.ResetKeyRange());
  EXPECT_EQ(Names(ds).size(), 8u);
}

TEST_F(CorvaneSearchTest, TheSetKeyStateTakesOnlyKeyFields) {
  TTableDataSet& ds = Opened();
  ds.SwitchToIndex("ByCognome");
  ds.SetKeyBuffer(kiLookup, true);
  // ByCognome has COGNOME as its one field, so writing to another field is refused while a key is
  // being entered.
  EXPECT_EQ(RaisedMessage([&] { ds.FieldByName("NOME")->SetAsString("x"); }), "Field 'NOME' is not in the current index");
  ds.FieldByName("COGNOME")->SetAsString("Neri");
  ds.SetKeyFieldCount(1);
  EXPECT_EQ(ds.KeyFieldCount(), 1);
  ds.Cancel();
  EXPECT_EQ(ds.State(), dsBrowse);
  // Cancel ended the key entry, and the key field count can be read only during it.
  EXPECT_EQ(RaisedMessage([&] { ds.KeyFieldCount(); }), "Dataset is not in edit or insert mode");
}

TEST_F(CorvaneSearchTest, IndexFieldsAnswerByPosition) {
  TTableDataSet& ds = Opened();
  ds.SwitchToIndex("ByNomeCognome");
  ASSERT_EQ(ds.IndexFieldCount(), 2);
  EXPECT_EQ(ds.IndexFields(0)->FieldName(), "NOME");
  EXPECT_EQ(ds.IndexFields(1)->FieldName(), "COGNOME");
  EXPECT_EQ(RaisedMessage([&] { ds.IndexFields(5); }), "Field index out of range");

  Run("CREATE TABLE Movimenti (CODICE VARCHAR(10))");
  TTableDataSet& movimenti = DataSet("Movimenti");
  movimenti.Open();
  ASSERT_EQ(movimenti.IndexFieldCount(), 1);
  // With no key or index on the table, the one index field reported is the engine's RecordID, and
  // asking for it as a dataset field raises.
  EXPECT_EQ(RaisedMessage([&] { movimenti.IndexFields(0); }), "Cannot access index field 'RecordID'");
}

TEST_F(CorvaneSearchTest, AnIndexSwitchDropsTheRangeAndLaysTheBuffersOutAgain) {
  TTableDataSet& ds = Opened();
  // Taken before an index is chosen, to compare with the bookmark size after the switches.
  const size_t physical = ds.Bookmark().size();
  ds.SwitchToIndex("ByCognome");
  ds.SetKeyFields(kiRangeStart, {TVariant("N")});
  // The range N to Z holds Neri, Rossi, Rossini, Russo and Verdi, so First lands on Neri and Next
  // on Rossi.
  ds.SetKeyFields(kiRangeEnd, {TVariant("Z")});
  ASSERT_TRUE(ds.ApplyKeyRange());
  ds.First();
  EXPECT_EQ(Cognome(ds), "Neri");
  ds.Next();
  const std::string here = Cognome(ds);
  // The switch has to drop the range yet stay on the same row.
  ds.SwitchToIndex("ByNomeCognome");
  EXPECT_FALSE(ds.Handle()->RangeInEffect());
  EXPECT_EQ(Cognome(ds), here);
  EXPECT_EQ(ds.Bookmark().size(), ds.Handle()->BookmarkSize());
  // Bookmark size depends on the index in use, so buffers laid out for the old one would no longer
  // fit.
  EXPECT_NE(ds.Bookmark().size(), physical);
  // Bianchi, Costa and Gallo are back, which confirms that the range is gone.
  EXPECT_EQ(Names(ds), (std::vector<std::string>{"Bianchi", "Costa", "Gallo", "Neri", "Rossi", "Rossini", "Russo",
                                                 "Verdi"}));
}

TEST_F(CorvaneSearchTest, CalculatedFieldsLiveInEachRecordBuffer) {
  TTableDataSet& ds = DataSet("Unita");
  // The fields are created by hand from the definitions while the dataset is closed, so that the
  // calculated field can stand beside the stored ones at Open.
  ds.FieldDefs().Update();
  for (int i = 0; i < ds.FieldDefs().Count(); ++i) ds.FieldDefs()[i]->CreateField(&ds);
  auto* label = new TStringField(&ds);
  label->SetFieldName("ETICHETTA");
  label->SetFieldKind(fkCalculated);
  label->SetSize(40);
  label->SetDataSet(&ds);
  ds.OnCalcFields = [](TDataSet* d) {
    d->FieldByName("ETICHETTA")->SetAsString(d->FieldByName("COGNOME")->AsString() + " è " +
                                             d->FieldByName("IDUNITA")->AsString());
  };
  ds.Open();
  // Three buffers at once: each keeps its own calculated value.
  TDataSource source(nullptr);
  source.SetDataSet(&ds);
  TDataLink link;
  link.SetDataSource(&source);
  link.SetBufferCount(3);
  std::vector<std::string> labels;
  for (ds.First(); !ds.Eof(); ds.Next()) labels.push_back(label->AsString());
  EXPECT_EQ(labels.front(), "Rossi è 1");
  EXPECT_EQ(labels.back(), "Costa è 6");
  EXPECT_EQ(labels.size(), 8u);
  // The walk ended on Costa, row 8, so two steps back lead to Gallo on row 6, whose label must not
  // be one left over from another buffer.
  ds.Prior();
  ds.Prior();
  EXPECT_EQ(label->AsString(), "Gallo è 4");
  // The calculated field is worked out for a row that is not the current one.
  EXPECT_EQ(ds.Lookup("COGNOME", {TVariant("Verdi")}, "ETICHETTA").AsString(), "Verdi è 2");
  ds.Edit();
  ds.FieldByName("IDUNITA")->SetAsInteger(40);
  // The label is recalculated as soon as IDUNITA changes, before any post, and Cancel brings back
  // the old one.
  EXPECT_EQ(label->AsString(), "Gallo è 40");
  ds.Cancel();
  EXPECT_EQ(label->AsString(), "Gallo è 4");
  link.SetDataSource(nullptr);
}

// ---- BLOB streams

TEST_F(CorvaneSearchTest, AStreamWritesALargeMemoThatPostKeeps) {
  TTableDataSet& ds = Opened();
  const std::string text(100 * 1024, 'z');
  ds.Edit();
  {
    // bmWrite starts from an empty BLOB, hence size 0 although the row already has a memo. The
    // scope ends the stream before Post.
    std::unique_ptr<TStream> stream = ds.CreateBlobStream(ds.FieldByName("NOTE"), bmWrite);
    EXPECT_EQ(stream->Size(), 0);
    EXPECT_EQ(stream->Write(text.data(), text.size()), text.size());
  }
  ds.Post();
  TTableDataSet& other = Opened();
  EXPECT_EQ(other.FieldByName("NOTE")->AsString(), text);
}

// A data link that reads the memo when the post turns the state back to
// browse, before the record is read again, reads the posted value.
TEST_F(CorvaneSearchTest, TheStateChangeOfAPostReadsThePostedMemo) {
  const struct {
    const char* Name;
    bool Append;
  } cases[] = {{"edit", false}, {"append", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TTableDataSet& ds = Opened();
    TDataSource source(nullptr);
    source.SetDataSet(&ds);
    std::vector<std::string> seen;
    // Edit and Append change the state too, so just the return to browse is recorded. The vector
    // must end with exactly one entry.
    source.OnStateChange = [&](TDataSource*) {
      if (ds.State() == dsBrowse) seen.push_back(ds.FieldByName("NOTE")->AsString());
    };
    // The two cases use different letters, so text left by the first cannot satisfy the second.
    const std::string text(3000, c.Append ? 'a' : 'e');
    if (c.Append) ds.Append();
    else ds.Edit();
    {
      std::unique_ptr<TStream> stream = ds.CreateBlobStream(ds.FieldByName("NOTE"), bmWrite);
      stream->WriteText(text);
    }
    ASSERT_EQ(RaisedMessage([&] { ds.Post(); }), "");
    EXPECT_EQ(seen, std::vector<std::string>{text});
    EXPECT_EQ(ds.FieldByName("NOTE")->AsString(), text);
    // The source is a local of this round while the dataset lives on, so the two are parted here.
    source.SetDataSet(nullptr);
  }
}

TEST_F(CorvaneSearchTest, StreamsOfOneEditShareTheBlobAndCancelDropsThem) {
  TTableDataSet& ds = Opened();
  TField* note = ds.FieldByName("NOTE");
  EXPECT_EQ(RaisedMessage([&] { ds.CreateBlobStream(note, bmWrite); }), "Dataset is not in edit or insert mode");
  ds.Edit();
  {
    std::unique_ptr<TStream> first = ds.CreateBlobStream(note, bmWrite);
    first->WriteText("uno");
  }
  {
    // bmReadWrite keeps what the first stream wrote. Reading it leaves the position at 3, and the
    // four characters of " due" are added there, giving 7.
    std::unique_ptr<TStream> second = ds.CreateBlobStream(note, bmReadWrite);
    EXPECT_EQ(second->ReadRest(), "uno");
    second->WriteText(" due");
    // A refused seek must leave the position where it was.
    EXPECT_EQ(RaisedMessage([&] { second->Seek(-1, soBeginning); }), "Invalid BLOB stream position -1");
    EXPECT_EQ(second->Position(), 7);
  }
  EXPECT_EQ(note->AsString(), "uno due");
  ds.Cancel();
  EXPECT_EQ(note->AsString(), "Nota di Rossi");
  // The second dataset shows that neither stream's text reached the table.
  TTableDataSet& other = Opened();
  EXPECT_EQ(other.FieldByName("NOTE")->AsString(), "Nota di Rossi");
}

}  // namespace
}  // namespace corvane
