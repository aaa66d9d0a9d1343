/*
 * Runs the engine's table dataset through everyday record work on five rows: moving, appending,
 * editing, deleting, refreshing, bookmarks and field definitions, including rows changed by
 * another cursor, session or process. Several tests change a row through one dataset and open a
 * second one on the same table, to check what was stored and not what the first still has in its
 * buffers. Two parameterised suites share one body each: one replays common event sequences, the
 * other ends a locked edit by Post or by Cancel. The lock test works in step with a child process
 * that answers over a pipe.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "corvane_table_fixture.h"
#include "engine/dataset/corvane_blob_stream.h"
#include "engine/storage/error_catalogue.h"
#include "engine/storage/tests/child_process.h"
#include "engine/storage/tests/lock_party.h"
#include "event_sequence_cases.h"

namespace corvane {
namespace {

// Anagrafe: IDUNICO auto-increment (primary key), CODICE required and
// unique, COGNOME, NOME, IMPORTO decimal, NOTE memo; five rows A1 to A5.
class CorvaneDataSetTest : public CorvaneTableTest {
 protected:
  void SetUp() override {
    CorvaneTableTest::SetUp();
    Run("CREATE TABLE Anagrafe (IDUNICO AUTOINC, CODICE VARCHAR(10) NOT NULL, COGNOME VARCHAR(30), "
        "NOME VARCHAR(20), IMPORTO DECIMAL(12,2), NOTE MEMO, PRIMARY KEY (IDUNICO))");
    Run("CREATE UNIQUE INDEX ByCodice ON Anagrafe (CODICE)");
    const char* surnames[] = {"Rossi", "Bianchi", "Verdi", "Neri", "Russo"};
    // Row i gets code Ai, an amount of i times 10 plus .25 and the memo "Nota i". Row 2 is
    // therefore A2, Bianchi, 20.25 and "Nota 2", which later tests compare against.
    for (int i = 1; i <= 5; ++i)
      Run("INSERT INTO Anagrafe (CODICE, COGNOME, NOME, IMPORTO, NOTE) VALUES ('A" + std::to_string(i) + "', '" +
          surnames[i - 1] + "', 'Nome " + std::to_string(i) + "', " + std::to_string(i * 10) + ".25, 'Nota " +
          std::to_string(i) + "')");
  }

  // Heard events; outlives the datasets, which close in TearDown.
  std::vector<std::string> Log;

  TTableDataSet& Opened() {
    TTableDataSet& ds = DataSet("Anagrafe");
    ds.Open();
    return ds;
  }
  static std::string Codice(TDataSet& ds) { return ds.FieldByName("CODICE")->AsString(); }
  // Leaves the dataset at Eof with the last row still active.
  static std::vector<std::string> Codes(TDataSet& ds) {
    std::vector<std::string> codes;
    for (ds.First(); !ds.Eof(); ds.Next()) codes.push_back(Codice(ds));
    return codes;
  }
  static void MoveTo(TDataSet& ds, const std::string& codice) {
    for (ds.First(); !ds.Eof(); ds.Next())
      if (Codice(ds) == codice) return;
    // FAIL returns from this helper alone, so a calling test runs on from the last row with a
    // failure recorded.
    FAIL() << codice << " not found";
  }
};

class EngineEventSequenceTest : public CorvaneDataSetTest, public testing::WithParamInterface<SequenceCase> {};

TEST_P(EngineEventSequenceTest, RunsTheLayersEventsInOrder) {
  TTableDataSet& ds = Opened();
  // The sequences start from row 2. The handlers are attached after these moves, so the log holds
  // just what the case itself does.
  ds.First();
  ds.Next();
  RecordEvents(ds, Log);
  GetParam().Run(ds);
  EXPECT_EQ(Log, GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(EngineTable, EngineEventSequenceTest, testing::ValuesIn(EventSequenceCases()),
                         [](const testing::TestParamInfo<SequenceCase>& info) { return SequenceCaseName(info.param); });

TEST_F(CorvaneDataSetTest, NextVisitsTheRowsThenReportsTheEndWithoutError) {
  TTableDataSet& ds = Opened();
  EXPECT_EQ(Codes(ds), (std::vector<std::string>{"A1", "A2", "A3", "A4", "A5"}));
  EXPECT_TRUE(ds.Eof());
  // Reaching the end is recorded as a result of the last read and raises nothing.
  EXPECT_EQ(ds.LastResult, grEOF);
  EXPECT_EQ(ds.LastRecordInfo, ds.Handle()->RecordNumber());
  // The last row stays active; Prior steps back from it and Next returns.
  EXPECT_EQ(Codice(ds), "A5");
  EXPECT_EQ(ds.RecNo(), 5);
  // A5 is still the active row at Eof, so this step gives A4 and not A5 again.
  ds.Prior();
  EXPECT_EQ(Codice(ds), "A4");
  ds.Next();
  EXPECT_EQ(Codice(ds), "A5");
  // Landing on the last row does not set Eof; that takes a further read which finds nothing.
  EXPECT_FALSE(ds.Eof());

  RecordEvents(ds, Log);
  ds.SetRecNo(3);
  EXPECT_EQ(Log, (std::vector<std::string>{"BeforeScroll", "AfterScroll"}));
  EXPECT_EQ(Codice(ds), "A3");
  EXPECT_EQ(ds.RecNo(), 3);
  // Row 3 is already current, so no scroll events follow and the log stays at two entries.
  ds.SetRecNo(3);
  EXPECT_EQ(Log.size(), 2u);
}

TEST_F(CorvaneDataSetTest, APostedAppendIsOnDiskWithItsAutoIncrementValue) {
  TTableDataSet& ds = Opened();
  ds.Append();
  ds.FieldByName("CODICE")->SetAsString("A6");
  ds.FieldByName("COGNOME")->SetAsString("Gallo");
  // The number is given out by Post, not by Append. The five existing rows have 1 to 5, so the new
  // one gets 6.
  EXPECT_TRUE(ds.FieldByName("IDUNICO")->IsNull());
  ds.Post();
  EXPECT_EQ(ds.FieldByName("IDUNICO")->AsInteger(), 6);
  EXPECT_EQ(Codice(ds), "A6");

  // Reading through another dataset shows that the row and its number were stored, not just kept
  // in the first dataset's buffer.
  TTableDataSet& other = Opened();
  EXPECT_EQ(other.RecordCount(), 6);
  other.Last();
  EXPECT_EQ(Codice(other), "A6");
  EXPECT_EQ(other.FieldByName("IDUNICO")->AsInteger(), 6);
  EXPECT_EQ(other.FieldByName("COGNOME")->AsString(), "Gallo");
}

TEST_F(CorvaneDataSetTest, AFailedPostKeepsTheRecordInInsertWithItsValues) {
  struct Case {
    // An empty CODICE breaks the NOT NULL rule, and A1 is already taken in the unique index
    // ByCodice.
    const char* Codice;
    uint16_t Code;
  } cases[] = {{"", CORVANE_REQDERR}, {"A1", CORVANE_KEYVIOL}};
  TTableDataSet& ds = Opened();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Code);
    ds.Append();
    ds.FieldByName("COGNOME")->SetAsString("Nuovo");
    ds.FieldByName("CODICE")->SetAsString(c.Codice);
    EXPECT_EQ(RaisedCode([&] { ds.Post(); }), c.Code);
    // The failed post must leave the insert open with its values, so that the user can correct the
    // record and post again.
    EXPECT_EQ(ds.State(), dsInsert);
    EXPECT_EQ(ds.FieldByName("COGNOME")->AsString(), "Nuovo");
    EXPECT_EQ(Codice(ds), c.Codice);
    // Gives up the pending insert, so the next case starts from browse and the table still has
    // five rows at the end.
    ds.Cancel();
  }
  EXPECT_EQ(ds.RecordCount(), 5);
  EXPECT_EQ(Opened().RecordCount(), 5);
}

TEST_F(CorvaneDataSetTest, EditOfARowChangedByAnotherSessionRaises8708) {
  TTableDataSet& ds = Opened();
  // Row 2 is read here before the other session changes it, which leaves this dataset with an
  // outdated image.
  ds.SetRecNo(2);
  TCorvaneSession second(nullptr);
  second.SetSessionName("Seconda");
  second.Open();
  auto* directory =
      static_cast<TDataDirectory*>(second.Handle()->OpenDataDirectory("Dati", Folder.Path(), false, false, false));
  {
    // The inner scope closes this dataset before the session that owns its directory goes away.
    TTableDataSet elsewhere(*directory, "Anagrafe");
    elsewhere.Open();
    elsewhere.SetRecNo(2);
    elsewhere.Edit();
    elsewhere.FieldByName("COGNOME")->SetAsString("Cambiato");
    elsewhere.Post();
  }
  // Edit refuses to start from the outdated image and leaves the dataset browsing. Refresh then
  // loads "Cambiato", after which the same call succeeds.
  EXPECT_EQ(RaisedCode([&] { ds.Edit(); }), CORVANE_KEYORRECDELETED);
  EXPECT_EQ(ds.State(), dsBrowse);
  ds.Refresh();
  EXPECT_EQ(ds.FieldByName("COGNOME")->AsString(), "Cambiato");
  ds.Edit();
  EXPECT_EQ(ds.State(), dsEdit);
  ds.Cancel();
}

// A child process that tries to lock the first row of Anagrafe, once, each
// time the test sends 't'; it answers 'y' (locked and released) or 'n'.
int LockFirstRowChild(const TPipeChannel& pipe, const std::string& folder) {
  TLockEngine engine;
  TDataSession* session = engine.Engine.StartDataSession();
  // With no retries, a lock held by the parent is answered promptly by 'n'.
  session->SetLockRetries(0);
  session->SetLockWait(1);
  auto* directory = static_cast<TDataDirectory*>(session->OpenDataDirectory("Dati", folder, false, false, false));
  TDataCursor cursor(*directory);
  cursor.SetTableName("Anagrafe");
  cursor.OpenCursor();
  std::vector<uint8_t> record(cursor.RecordSize());
  // Reads the first row so that the cursor stands on it. The code 3 would reach the test as the
  // result of Wait.
  if (cursor.GetNextRecord(record.data()) != 0) return 3;
  // Tells the parent that the cursor is in place; the parent waits for this before it takes its
  // own lock.
  pipe.Send('r');
  // A message other than 't', such as the 'x' the test sends, ends the loop and lets the child
  // return 0.
  for (char message = pipe.Receive(); message == 't'; message = pipe.Receive()) {
    bool locked = false;
    try {
      // The parent may have posted a new surname since the last round, so the row is read again
      // without a lock before the read that asks for one.
      cursor.Refresh();
      cursor.GetCurrentRecord(record.data(), false);
      cursor.GetCurrentRecord(record.data(), true);
      locked = true;
      // Releases the lock just taken, so the row is free again after the answer.
      cursor.CancelRecord();
    } catch (const ECorvaneEngineError&) {
    }
    pipe.Send(locked ? 'y' : 'n');
  }
  return 0;
}

// Finish is a plain function pointer, so a case can use a lambda only if it captures nothing.
struct LockReleaseCase {
  const char* Name;
  void (*Finish)(TDataSet& ds);
};

class PessimisticLockTest : public CorvaneDataSetTest, public testing::WithParamInterface<LockReleaseCase> {};

TEST_P(PessimisticLockTest, AnotherProcessLocksTheRowOnlyAfterTheEditEnds) {
  TTableDataSet& ds = Opened();
  // The child starts before the lock: it must not inherit the lock table.
  const std::string folder = Folder.Path();
  TChildProcess child([&](const TPipeChannel& pipe) { return LockFirstRowChild(pipe, folder); });
  // The edit below must not start before the child is ready, or the child might find the row
  // locked while still setting up.
  ASSERT_EQ(child.Receive(), 'r');
  ds.Edit();
  ds.FieldByName("COGNOME")->SetAsString("In modifica");
  child.Send('t');
  // Nothing has been posted yet, so this refusal shows that the lock is taken when the edit begins
  // and not when it is saved.
  EXPECT_EQ(child.Receive(), 'n');
  GetParam().Finish(ds);
  EXPECT_EQ(ds.State(), dsBrowse);
  child.Send('t');
  // The child can lock the row once the edit has ended, whether by Post or by Cancel.
  EXPECT_EQ(child.Receive(), 'y');
  child.Send('x');
  EXPECT_EQ(child.Wait(), 0);
}

INSTANTIATE_TEST_SUITE_P(Editing, PessimisticLockTest,
                         testing::Values(LockReleaseCase{"Post", [](TDataSet& ds) { ds.Post(); }},
                                         LockReleaseCase{"Cancel", [](TDataSet& ds) { ds.Cancel(); }}),
                         [](const testing::TestParamInfo<LockReleaseCase>& info) { return info.param.Name; });

TEST_F(CorvaneDataSetTest, WritesOutsideEditingAndToReadOnlyFieldsAreRefused) {
  TTableDataSet& ds = Opened();
  EXPECT_EQ(RaisedMessage([&] { ds.FieldByName("COGNOME")->SetAsString("x"); }),
            "Dataset is not in edit or insert mode");
  // Set before Edit, so that the next refusal is due to the field and not to the dataset's state.
  ds.FieldByName("CODICE")->SetReadOnly(true);
  ds.Edit();
  EXPECT_EQ(RaisedMessage([&] { ds.FieldByName("CODICE")->SetAsString("Z9"); }), "Field 'CODICE' cannot be modified");
  EXPECT_EQ(Codice(ds), "A1");
  // A refused write must not mark the record as changed.
  EXPECT_FALSE(ds.Modified());
  ds.Cancel();
}

TEST_F(CorvaneDataSetTest, DeleteRemovesTheRowForASecondCursorInTheLayersOrder) {
  TTableDataSet& ds = Opened();
  // Opened before the delete, so it has to refresh before its rows and count can be compared.
  TTableDataSet& other = Opened();
  ds.SetRecNo(2);
  RecordEvents(ds, Log);
  ds.Delete();
  std::vector<std::string> expected;
  // The expected order is taken from the shared cases, so it is written down in one place.
  for (const SequenceCase& c : EventSequenceCases())
    if (std::string(c.Name) == "Delete") expected = c.Expected;
  EXPECT_EQ(Log, expected);
  // After the delete, the row that followed A2 becomes the current one.
  EXPECT_EQ(Codice(ds), "A3");
  other.Refresh();
  EXPECT_EQ(Codes(other), (std::vector<std::string>{"A1", "A3", "A4", "A5"}));
  EXPECT_EQ(other.RecordCount(), 4);
}

TEST_F(CorvaneDataSetTest, CopyOnAppendInsertsACopyWithItsOwnAutoIncrementAndMemo) {
  TTableDataSet& ds = Opened();
  ds.CopyOnAppend = true;
  ds.SetRecNo(2);
  // Insert copies row 2 as well, despite the option's name. The auto-increment field is left null,
  // to be numbered by Post.
  ds.Insert();
  EXPECT_EQ(ds.FieldByName("COGNOME")->AsString(), "Bianchi");
  EXPECT_TRUE(ds.FieldByName("IDUNICO")->IsNull());
  // The copied code A2 would break the unique index, so the copy needs its own.
  ds.FieldByName("CODICE")->SetAsString("A2bis");
  ds.Post();
  EXPECT_EQ(ds.FieldByName("IDUNICO")->AsInteger(), 6);
  EXPECT_EQ(ds.FieldByName("NOTE")->AsString(), "Nota 2");
  EXPECT_EQ(ds.FieldByName("IMPORTO")->AsString(), "20.25");

  ds.Edit();
  // Changes the memo of the copy alone. A2 must still read "Nota 2" afterwards, which shows that
  // the two rows do not share one BLOB.
  ds.FieldByName("NOTE")->SetAsString("Nota della copia");
  ds.Post();
  TTableDataSet& other = Opened();
  MoveTo(other, "A2");
  EXPECT_EQ(other.FieldByName("NOTE")->AsString(), "Nota 2");
  MoveTo(other, "A2bis");
  EXPECT_EQ(other.FieldByName("NOTE")->AsString(), "Nota della copia");
  EXPECT_EQ(other.FieldByName("COGNOME")->AsString(), "Bianchi");
}

TEST_F(CorvaneDataSetTest, RecordHashFollowsTheFieldsAndRecordIDIsTheEngines) {
  TTableDataSet& ds = Opened();
  std::vector<int32_t> ids;
  for (ds.First(); !ds.Eof(); ds.Next()) ids.push_back(ds.RecordID());
  EXPECT_EQ(ids, (std::vector<int32_t>{1, 2, 3, 4, 5}));
  ds.First();
  const std::string hash = ds.RecordHash();
  ASSERT_EQ(hash.size(), 32u);
  // The hash is 32 hexadecimal digits with capital letters.
  for (char c : hash) EXPECT_TRUE(std::isdigit(uint8_t(c)) || (c >= 'A' && c <= 'F')) << hash;
  ds.Next();
  EXPECT_NE(ds.RecordHash(), hash);
  ds.First();
  EXPECT_EQ(ds.RecordHash(), hash);
  ds.Edit();
  ds.FieldByName("NOME")->SetAsString("Altro");
  // Taken before the post: the hash follows the record being edited, and posting the same values
  // leaves it unchanged.
  const std::string changed = ds.RecordHash();
  EXPECT_NE(changed, hash);
  ds.Post();
  EXPECT_EQ(ds.RecordHash(), changed);
}

TEST_F(CorvaneDataSetTest, BookmarksCompareOutlastCloseAndKnowDeletedRows) {
  TTableDataSet& ds = Opened();
  ds.SetRecNo(3);
  const TBookmark third = ds.Bookmark();
  ASSERT_FALSE(third.empty());
  // An empty bookmark sorts after a real one: -1 with the real one first, 1 the other way round,
  // and 0 for two empty ones.
  EXPECT_EQ(ds.CompareBookmarks(third, TBookmark()), -1);
  EXPECT_EQ(ds.CompareBookmarks(TBookmark(), third), 1);
  EXPECT_EQ(ds.CompareBookmarks(TBookmark(), TBookmark()), 0);
  ds.First();
  EXPECT_LT(ds.CompareBookmarks(ds.Bookmark(), third), 0);
  ds.Close();
  ds.Open();
  // The bookmark was taken before Close and must still lead to A3 in the reopened dataset.
  ds.GotoBookmark(third);
  EXPECT_EQ(Codice(ds), "A3");
  EXPECT_TRUE(ds.BookmarkValid(third));
  ds.Delete();
  EXPECT_FALSE(ds.BookmarkValid(third));
  // Going to the bookmark of a deleted row raises and does not settle on a neighbour.
  EXPECT_EQ(RaisedCode([&] { ds.GotoBookmark(third); }), CORVANE_RECNOTFOUND);
}

TEST_F(CorvaneDataSetTest, RefreshShowsARowAnotherCursorAppended) {
  TTableDataSet& ds = Opened();
  // Counted before the other dataset appends, so that Refresh has an old figure to replace.
  EXPECT_EQ(ds.RecordCount(), 5);
  TTableDataSet& other = Opened();
  // The first value is null, which leaves IDUNICO to the engine.
  other.AppendRecord({TVariant(), TVariant("A6"), TVariant("Marino")});
  ds.Refresh();
  EXPECT_EQ(ds.RecordCount(), 6);
  ds.Last();
  EXPECT_EQ(Codice(ds), "A6");
  EXPECT_EQ(ds.FieldByName("COGNOME")->AsString(), "Marino");
}

TEST_F(CorvaneDataSetTest, TextAndDecimalsCrossTheBoundaryExactly) {
  TTableDataSet& ds = Opened();
  ds.Edit();
  ds.FieldByName("COGNOME")->SetAsString("Città");
  ds.FieldByName("IMPORTO")->SetAsFloat(1234.5);
  ds.FieldByName("NOTE")->SetAsString("Perché è così");
  // The record image holds Windows-1252 text.
  const TFieldDefinition* cognome = ds.Handle()->GetFieldDefinitionByName("COGNOME");
  std::string stored(cognome->DataSize, '\0');
  bool blank = true;
  ds.Handle()->GetField(cognome->FieldNum, ds.ActiveImage(), stored.data(), blank);
  // In Windows-1252 the letter à is the single byte E0, so the text takes five bytes and the sixth
  // is the closing zero. The explicit length is needed, because a plain literal would end at that
  // zero.
  EXPECT_EQ(stored.substr(0, 6), std::string("Citt\xE0\0", 6));
  ds.Post();

  TTableDataSet& other = Opened();
  EXPECT_EQ(other.FieldByName("COGNOME")->AsString(), "Città");
  EXPECT_EQ(other.FieldByName("IMPORTO")->AsFloat(), 1234.5);
  // The text form drops the trailing zero, although the column keeps two decimals.
  EXPECT_EQ(other.FieldByName("IMPORTO")->AsString(), "1234.5");
  EXPECT_EQ(other.FieldByName("NOTE")->AsString(), "Perché è così");
  EXPECT_EQ(other.FieldByName("NOTE")->Text(), "Perché è così");
}

TEST_F(CorvaneDataSetTest, AMemoAssignmentAnnouncesItsChangeOnce) {
  TTableDataSet& ds = Opened();
  TField* note = ds.FieldByName("NOTE");
  int changes = 0;
  note->OnChange = [&](TField*) { ++changes; };
  ds.Edit();
  note->SetAsString("Altra nota");
  // A single assignment gives one OnChange, however the memo is written underneath.
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(ds.Modified());
  EXPECT_TRUE(static_cast<TBlobField*>(note)->Modified());
  ds.Cancel();
  EXPECT_EQ(note->AsString(), "Nota 1");
}

TEST_F(CorvaneDataSetTest, DisplayLabelsOriginsAndReadSizesComeFromTheEngine) {
  Run("CREATE TABLE Voci (CODICE VARCHAR(10) DESCRIPTION 'Codice della voce', PREZZO FLOAT)");
  TTableDataSet& ds = DataSet("Voci");
  ds.SetLocalReadSize(0);
  ds.SetRemoteReadSize(-3);
  // Sizes below 1, here 0 and -3, are raised to 1.
  EXPECT_EQ(ds.LocalReadSize(), 1);
  EXPECT_EQ(ds.RemoteReadSize(), 1);
  ds.SetLocalReadSize(16);
  ds.Open();
  // A size set while closed is taken up at Open. Set on an open dataset, as next, it goes straight
  // to the cursor.
  EXPECT_EQ(ds.Handle()->ReadAheadRecords(), 16);
  ds.SetLocalReadSize(8);
  EXPECT_EQ(ds.Handle()->ReadAheadRecords(), 8);
  EXPECT_EQ(ds.FieldByName("CODICE")->DisplayLabel(), "CODICE");
  ds.SetAutoDisplayLabels(true);
  // The label now comes from the column's description. PREZZO has none and falls back to its name.
  EXPECT_EQ(ds.FieldByName("CODICE")->DisplayLabel(), "Codice della voce");
  EXPECT_EQ(ds.FieldByName("PREZZO")->DisplayLabel(), "PREZZO");
  EXPECT_FALSE(ds.FieldByName("CODICE")->Origin().empty());
  EXPECT_NO_THROW(ds.FlushBuffers());
}

TEST_F(CorvaneDataSetTest, FieldDefinitionsComeFromTheCursor) {
  TTableDataSet& ds = DataSet("Anagrafe");
  ds.FieldDefs().Update();
  // Reading the definitions of a closed dataset makes one cursor for the purpose and must not
  // leave the dataset open.
  EXPECT_EQ(ds.HandlesMade, 1);
  EXPECT_FALSE(ds.Active());
  ASSERT_EQ(ds.FieldDefs().Count(), 6);
  struct Expected {
    const char* Name;
    TFieldType Type;
    // For strings this is the length and for IMPORTO the 2 decimals of DECIMAL(12,2), not its 12
    // digits; the auto-increment and memo fields have 0.
    int Size;
    bool Required;
  } expected[] = {{"IDUNICO", ftAutoInc, 0, false}, {"CODICE", ftString, 10, true}, {"COGNOME", ftString, 30, false},
                  {"NOME", ftString, 20, false},    {"IMPORTO", ftBCD, 2, false},   {"NOTE", ftMemo, 0, false}};
  for (int i = 0; i < 6; ++i) {
    TFieldDef* def = ds.FieldDefs()[i];
    EXPECT_EQ(def->Name(), expected[i].Name);
    EXPECT_EQ(def->DataType(), expected[i].Type) << def->Name();
    EXPECT_EQ(def->Size(), expected[i].Size) << def->Name();
    EXPECT_EQ(def->Required(), expected[i].Required) << def->Name();
    // Field numbers count from 1, while the list is indexed from 0.
    EXPECT_EQ(def->FieldNo(), i + 1);
  }
  ds.Open();
  // No index was chosen, so the primary key is in use. CODICE has its own unique index but does
  // not count as an index field here.
  EXPECT_TRUE(ds.FieldByName("IDUNICO")->IsIndexField());
  EXPECT_FALSE(ds.FieldByName("CODICE")->IsIndexField());
  EXPECT_TRUE(ds.CanModify());
}

}  // namespace
}  // namespace corvane
