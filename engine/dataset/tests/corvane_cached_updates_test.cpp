// Cached updates of the table component over an engine table, with the
// cursor's own cache cursor and cache-error callback.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/dataset/corvane_record_dataset.h"
#include "engine/storage/tests/raised_code.h"
#include "old_record_text.h"
#include "table_component_fixture.h"

namespace corvane {
namespace {

// Gives each test a LAVORI table with rows 1 to 5, stored and closed again, so that what the table
// holds later can be compared with Original. The primary index on IDUNICO is what lets the derived
// fixture provoke a key violation.
class CachedUpdatesTest : public CorvaneTableComponentTest {
 protected:
  void SetUp() override {
    CorvaneTableComponentTest::SetUp();
    TCorvaneTable& lavori = Table("LAVORI");
    lavori.FieldDefs().Add("IDUNICO", ftInteger, 0, true);
    lavori.FieldDefs().Add("NOME", ftString, 20);
    lavori.IndexDefs().Add("", "IDUNICO", TIndexOptions{ixPrimary});
    lavori.CreateTable();
    lavori.Open();
    for (int i = 1; i <= 5; ++i) lavori.AppendRecord({i, "riga " + std::to_string(i)});
    lavori.Close();
  }
  TCorvaneTable& Lavori() {
    TCorvaneTable& table = Table("LAVORI");
    table.Open();
    return table;
  }
  // "id:nome" of every stored row, as a table opened now reads them.
  std::vector<std::string> Stored() {
    // Tests call this while their own component is caching, so they rely on Table giving a
    // separate one: closing the caller's component would end its mode and lose its changes.
    TCorvaneTable& table = Lavori();
    std::vector<std::string> rows;
    for (; !table.Eof(); table.Next())
      rows.push_back(table.FieldByName("IDUNICO")->AsString() + ":" + table.FieldByName("NOME")->AsString());
    table.Close();
    return rows;
  }
  // A failed ASSERT_TRUE leaves only this function, so the calling test would go on without the
  // change. The dataset is not moved back to the row it was on.
  static void Change(TCorvaneTable& Table, int Id, const std::string& Nome) {
    ASSERT_TRUE(Table.Locate("IDUNICO", Id, TLocateOptions()));
    Table.Edit();
    Table.FieldByName("NOME")->SetAsString(Nome);
    Table.Post();
  }
  const std::vector<std::string> Original{"1:riga 1", "2:riga 2", "3:riga 3", "4:riga 4", "5:riga 5"};
};

// While caching, Handle is the cache's cursor and CachedHandle keeps the real one; applying puts
// the real one back and clears CachedHandle. One insert and one delete leave the copy at 5 + 1 - 1
// = 5 rows, so the count alone proves little and the stored rows are compared as well.
TEST_F(CachedUpdatesTest, ChangesReachTheTableOnlyWhenApplied) {
  TCorvaneTable& lavori = Lavori();
  TDataCursor* real = lavori.Handle();
  lavori.BeginCachedUpdates();
  EXPECT_TRUE(lavori.CachingUpdates());
  EXPECT_EQ(lavori.CachedHandle(), real);
  EXPECT_NE(lavori.Handle(), real);
  Change(lavori, 1, "cambiata");
  lavori.AppendRecord({6, "nuova"});
  ASSERT_TRUE(lavori.Locate("IDUNICO", 2, TLocateOptions()));
  lavori.Delete();
  EXPECT_EQ(lavori.RecordCount(), 5);
  EXPECT_EQ(Stored(), Original);
  lavori.ApplyCachedUpdates();
  EXPECT_FALSE(lavori.CachingUpdates());
  EXPECT_EQ(lavori.Handle(), real);
  EXPECT_EQ(lavori.CachedHandle(), nullptr);
  const std::vector<std::string> applied{"1:cambiata", "3:riga 3", "4:riga 4", "5:riga 5", "6:nuova"};
  EXPECT_EQ(Stored(), applied);
  EXPECT_EQ(lavori.RecordCount(), 5);
}

// A row with IDUNICO 6 reaches the table from elsewhere after the copy was
// made; the cached insert of 6 then breaks the primary index.
class CachedKeyViolationTest : public CachedUpdatesTest {
 protected:
  // Of the three changes only the insert of 6 can fail; the insert of 7 and the edit of row 3 show
  // what becomes of the rest. The outside row has to be added after BeginCachedUpdates, because a
  // copy made later would already hold a 6.
  void CacheConflictingChanges(TCorvaneTable& Cached) {
    Cached.BeginCachedUpdates();
    Cached.AppendRecord({6, "dalla copia"});
    Cached.AppendRecord({7, "sette"});
    Change(Cached, 3, "tre");
    TCorvaneTable& other = Lavori();
    other.AppendRecord({6, "da fuori"});
    other.Close();
  }
};

TEST_F(CachedKeyViolationTest, SkipAppliesEveryOtherRecordAndEndsTheMode) {
  TCorvaneTable& lavori = Lavori();
  CacheConflictingChanges(lavori);
  std::vector<std::string> failures;
  lavori.OnCachedUpdateError = [&](TDataSet* Sender, TCorvaneRecord* R, const std::exception& E, TUpdateKind Kind,
                                   TUpdateAction& Action) {
    EXPECT_EQ(Sender, &lavori);
    // The action arrives as uaFail, so the handler has to choose another one to keep the failure
    // from being raised.
    EXPECT_EQ(Action, uaFail);
    const auto* engine_error = dynamic_cast<const ECorvaneEngineError*>(&E);
    EXPECT_TRUE(engine_error != nullptr && engine_error->ErrorCode == CORVANE_KEYVIOL);
    EXPECT_EQ(Kind, ukInsert);
    failures.push_back(R->FieldValues("IDUNICO").AsString() + ":" + R->FieldValues("NOME").AsString());
    Action = uaSkip;
  };
  lavori.ApplyCachedUpdates();
  EXPECT_EQ(failures, (std::vector<std::string>{"6:dalla copia"}));
  EXPECT_FALSE(lavori.CachingUpdates());
  const std::vector<std::string> applied{"1:riga 1", "2:riga 2", "3:tre", "4:riga 4", "5:riga 5", "6:da fuori",
                                         "7:sette"};
  EXPECT_EQ(Stored(), applied);
}

TEST_F(CachedKeyViolationTest, RetryStoresTheHandlersCorrection) {
  TCorvaneTable& lavori = Lavori();
  CacheConflictingChanges(lavori);
  int calls = 0;
  lavori.OnCachedUpdateError = [&](TDataSet*, TCorvaneRecord* R, const std::exception&, TUpdateKind,
                                   TUpdateAction& Action) {
    ++calls;
    // Changes the key in the failing record itself, so the retry inserts 60 and no longer meets
    // the 6 from outside. One call in all shows that the second attempt succeeded.
    R->SetFieldValues("IDUNICO", 60);
    Action = uaRetry;
  };
  lavori.ApplyCachedUpdates();
  EXPECT_EQ(calls, 1);
  const std::vector<std::string> applied{"1:riga 1", "2:riga 2", "3:tre", "4:riga 4", "5:riga 5", "6:da fuori",
                                         "7:sette", "60:dalla copia"};
  EXPECT_EQ(Stored(), applied);
}

// An apply that fails still ends the mode: the real cursor is back, the dataset stays open and the
// pending changes cannot be applied again.
TEST_F(CachedKeyViolationTest, WithoutAHandlerTheFirstFailureIsRaisedAndTheModeEnds) {
  TCorvaneTable& lavori = Lavori();
  TDataCursor* real = lavori.Handle();
  CacheConflictingChanges(lavori);
  EXPECT_EQ(RaisedCode([&] { lavori.ApplyCachedUpdates(); }), CORVANE_KEYVIOL);
  EXPECT_FALSE(lavori.CachingUpdates());
  EXPECT_EQ(lavori.Handle(), real);
  EXPECT_TRUE(lavori.Active());
  // Five original rows and the one from outside; the cached insert of 7 is not in the table.
  EXPECT_EQ(lavori.RecordCount(), 6);
}

TEST_F(CachedKeyViolationTest, AbortEndsTheApplySilently) {
  TCorvaneTable& lavori = Lavori();
  CacheConflictingChanges(lavori);
  lavori.OnCachedUpdateError = [&](TDataSet*, TCorvaneRecord*, const std::exception&, TUpdateKind,
                                   TUpdateAction& Action) { Action = uaAbort; };
  // An empty message means that nothing was reported to the caller, unlike uaFail, which raises
  // the error.
  EXPECT_EQ(RaisedMessage([&] { lavori.ApplyCachedUpdates(); }), "");
  EXPECT_FALSE(lavori.CachingUpdates());
  const std::vector<std::string> stored = Stored();
  // Looks only at the two rows competing for key 6 and leaves open what became of the insert of 7
  // and the edit of row 3.
  EXPECT_EQ(std::count(stored.begin(), stored.end(), "6:da fuori"), 1);
  EXPECT_EQ(std::count(stored.begin(), stored.end(), "6:dalla copia"), 0);
}

// Refresh replaces the copy with the table's present rows but stays in the mode. The later apply
// therefore has nothing to store.
TEST_F(CachedUpdatesTest, RefreshWhileCachingDropsThePendingChanges) {
  TCorvaneTable& lavori = Lavori();
  lavori.BeginCachedUpdates();
  Change(lavori, 1, "cambiata");
  lavori.AppendRecord({6, "nuova"});
  lavori.Refresh();
  EXPECT_TRUE(lavori.CachingUpdates());
  EXPECT_EQ(lavori.RecordCount(), 5);
  lavori.First();
  EXPECT_EQ(lavori.FieldByName("NOME")->AsString(), "riga 1");
  lavori.ApplyCachedUpdates();
  EXPECT_EQ(Stored(), Original);
}

// The handler has to see both the old and the new text of a memo while the record is failing, and
// reading the old one must leave no blob open on the table's cursor.
TEST_F(CachedUpdatesTest, TheErrorHandlerReadsTheOldMemoOfTheFailingRecord) {
  TCorvaneTable& note = Table("NOTE");
  note.FieldDefs().Add("IDUNICO", ftInteger, 0, true);
  note.FieldDefs().Add("TESTO", ftMemo);
  note.IndexDefs().Add("", "IDUNICO", TIndexOptions{ixPrimary});
  note.CreateTable();
  note.Open();
  note.AppendRecord({1, "nota 1"});
  note.AppendRecord({2, "nota 2"});
  note.BeginCachedUpdates();
  ASSERT_TRUE(note.Locate("IDUNICO", 2, TLocateOptions()));
  note.Edit();
  // Moving the key from 2 to 20 is what lets a modification, and not only an insert, break the
  // primary index once row 20 exists.
  note.FieldByName("IDUNICO")->SetAsInteger(20);
  note.FieldByName("TESTO")->SetAsString("nota nuova");
  note.Post();
  // Meanwhile the key is taken in the table itself.
  TCorvaneTable& other = Table("NOTE");
  other.Open();
  other.AppendRecord({20, "da fuori"});
  other.Close();
  std::vector<std::string> seen;
  note.OnCachedUpdateError = [&](TDataSet*, TCorvaneRecord* R, const std::exception&, TUpdateKind Kind,
                                 TUpdateAction& Action) {
    EXPECT_EQ(Kind, ukModify);
    seen.push_back(testing_support::OldText(R, "TESTO") + "|" + R->FieldValues("TESTO").AsString());
    Action = uaSkip;
  };
  note.ApplyCachedUpdates();
  EXPECT_EQ(seen, (std::vector<std::string>{"nota 2|nota nuova"}));
  // The skipped change is gone as a whole: the row is found under its old key with its old memo.
  ASSERT_TRUE(note.Locate("IDUNICO", 2, TLocateOptions()));
  EXPECT_EQ(note.FieldByName("TESTO")->AsString(), "nota 2");
  EXPECT_EQ(note.Handle()->OpenBlobCount(), 0u);
}

// The range keeps 2, 3 and 4 and the filter takes out 3, so the copy is made of rows 2 and 4
// alone. It needs neither setting, and the component reports both as off until the mode ends.
TEST_F(CachedUpdatesTest, CancelBringsBackTheFiltersAndTheRange) {
  TCorvaneTable& lavori = Lavori();
  lavori.SetRange({2}, {4});
  lavori.SetFilter("NOME <> 'riga 3'");
  lavori.SetFiltered(true);
  EXPECT_EQ(Column(lavori, "IDUNICO"), (std::vector<int>{2, 4}));
  lavori.BeginCachedUpdates();
  EXPECT_FALSE(lavori.Filtered());
  EXPECT_EQ(lavori.Filter(), "");
  // The copy holds the rows the dataset showed, with no filter of its own.
  lavori.First();
  EXPECT_EQ(Column(lavori, "IDUNICO"), (std::vector<int>{2, 4}));
  EXPECT_FALSE(lavori.Ranged());
  Change(lavori, 4, "cambiata");
  lavori.CancelCachedUpdates();
  EXPECT_FALSE(lavori.CachingUpdates());
  EXPECT_TRUE(lavori.Filtered());
  EXPECT_EQ(lavori.Filter(), "NOME <> 'riga 3'");
  EXPECT_TRUE(lavori.Ranged());
  lavori.First();
  EXPECT_EQ(Column(lavori, "IDUNICO"), (std::vector<int>{2, 4}));
  // Stored reads through a component without range or filter, so it sees all five rows and shows
  // that the edit of row 4 was dropped.
  EXPECT_EQ(Stored(), Original);
}

// Close acts like a cancel: the edit is lost without an error, and the reopened dataset works on
// the table itself.
TEST_F(CachedUpdatesTest, ClosingWhileCachingLeavesTheModeAndKeepsTheTable) {
  TCorvaneTable& lavori = Lavori();
  lavori.BeginCachedUpdates();
  Change(lavori, 1, "cambiata");
  lavori.Close();
  EXPECT_FALSE(lavori.CachingUpdates());
  EXPECT_EQ(Stored(), Original);
  lavori.Open();
  EXPECT_EQ(lavori.RecordCount(), 5);
}

// Beginning on a closed dataset raises an error, while applying or cancelling outside the mode
// does nothing and does not open the dataset.
TEST_F(CachedUpdatesTest, TheModeNeedsAnOpenDataset) {
  TCorvaneTable& lavori = Table("LAVORI");
  EXPECT_NE(RaisedMessage([&] { lavori.BeginCachedUpdates(); }), "");
  EXPECT_FALSE(lavori.CachingUpdates());
  lavori.ApplyCachedUpdates();
  lavori.CancelCachedUpdates();
  EXPECT_FALSE(lavori.Active());
}

}  // namespace
}  // namespace corvane
