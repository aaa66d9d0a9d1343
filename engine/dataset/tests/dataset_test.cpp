/*
 * Drives an in-memory dataset through its public calls and compares states, positions, event logs
 * and error texts with fixed expectations. The tests share the fixture's DS, named "Elenco", which
 * starts closed; most call Fill(n), which leaves IDs 1..n stored and the cursor on record 1. From
 * there a test moves or edits and reads the outcome back through Id(), RecNo(), State() or the raw
 * Rows. Tests with a TDataSource and TDataLink also watch the record window the link keeps and the
 * notifications passed down to it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dataset_fixture.h"
#include "engine/dataset/data_source.h"
#include "engine/dataset/dataset_errors.h"
#include "event_sequence_cases.h"

namespace corvane {
namespace {

using Events = std::vector<std::string>;

class EventSequenceTest : public DataSetTest, public testing::WithParamInterface<SequenceCase> {};

TEST_P(EventSequenceTest, RunsTheEventsInOrder) {
  const SequenceCase& c = GetParam();
  Fill(3);
  DS.Next();
  // Recording starts after Fill and Next, so Log holds just what c.Run causes, beginning in browse
  // state on record 2 of 3.
  Record();
  c.Run(DS);
  EXPECT_EQ(Log, c.Expected);
}

INSTANTIATE_TEST_SUITE_P(DataSet, EventSequenceTest, testing::ValuesIn(EventSequenceCases()),
                         [](const testing::TestParamInfo<SequenceCase>& info) { return SequenceCaseName(info.param); });

TEST_F(DataSetTest, OpenOfAnEmptyDataSetSendsNoScroll) {
  Record();
  DS.Open();
  EXPECT_EQ(Log, (Events{"BeforeOpen", "AfterOpen"}));
  EXPECT_TRUE(DS.IsEmpty());
  // With no record to stand on, the set is at its beginning and its end at once.
  EXPECT_TRUE(DS.Bof());
  EXPECT_TRUE(DS.Eof());
}

TEST_F(DataSetTest, StatesFollowEditing) {
  EXPECT_EQ(DS.State(), dsInactive);
  Fill(2);
  EXPECT_EQ(DS.State(), dsBrowse);
  DS.Edit();
  EXPECT_EQ(DS.State(), dsEdit);
  // Edit alone does not mark the record as modified; the field write below does.
  EXPECT_FALSE(DS.Modified());
  DS.FieldByName("NOME")->SetAsString("Altro");
  EXPECT_TRUE(DS.Modified());
  DS.Post();
  EXPECT_EQ(DS.State(), dsBrowse);
  EXPECT_EQ(DS.FieldByName("NOME")->AsString(), "Altro");
  DS.Insert();
  EXPECT_EQ(DS.State(), dsInsert);
  DS.Cancel();
  // Cancel drops the inserted record, so the count is still 2 and the cursor is back on the record
  // that was current before Insert.
  EXPECT_EQ(DS.RecordCount(), 2);
  EXPECT_EQ(DS.FieldByName("NOME")->AsString(), "Altro");
}

TEST_F(DataSetTest, CheckBrowseModePostsAModifiedRecordAndCancelsAnUntouchedOne) {
  Fill(2);
  DS.Edit();
  DS.FieldByName("NOME")->SetAsString("Nuovo");
  DS.CheckBrowseMode();
  EXPECT_EQ(DS.State(), dsBrowse);
  // Values follows the order of the AddColumn calls: index 0 is ID, index 1 is NOME.
  EXPECT_EQ(DS.Rows[0].Values[1], std::optional<std::string>("Nuovo"));
  DS.Append();
  // No field was written after Append, so the new record is dropped instead of posted and the
  // count stays 2.
  DS.CheckBrowseMode();
  EXPECT_EQ(DS.RecordCount(), 2);
}

TEST_F(DataSetTest, FieldChangeOutsideEditingIsRefused) {
  Fill(1);
  EXPECT_EQ(RaisedMessage([&] { DS.FieldByName("NOME")->SetAsString("x"); }),
            "Elenco: Dataset not in edit or insert mode");
}

TEST_F(DataSetTest, InsertPutsTheRecordBeforeTheCurrentOne) {
  Fill(3);
  DS.Next();
  // Insert on record 2 of 1, 2, 3 gives the order 1, 9, 2, 3: the new record has RecNo 2 and Next
  // leads to ID 2.
  DS.Insert();
  DS.FieldByName("ID")->SetAsInteger(9);
  DS.Post();
  EXPECT_EQ(Id(), 9);
  EXPECT_EQ(DS.RecNo(), 2);
  DS.Next();
  EXPECT_EQ(Id(), 2);
}

TEST_F(DataSetTest, DeleteMovesToTheNextRecordOrTheLast) {
  Fill(3);
  DS.Next();
  DS.Delete();
  EXPECT_EQ(Id(), 3);
  // Record 3 is the last one, so with no successor the cursor falls back to the new last record,
  // ID 1.
  DS.Delete();
  EXPECT_EQ(Id(), 1);
  DS.Delete();
  EXPECT_TRUE(DS.IsEmpty());
  EXPECT_EQ(RaisedMessage([&] { DS.Delete(); }), "Elenco: Cannot perform this operation on an empty dataset");
}

TEST_F(DataSetTest, MoveByStopsAtTheEnds) {
  Fill(5);
  // MoveBy returns the distance really covered, with its sign. From record 1 of 5, a move of 10
  // covers 4 and sets Eof; a further step covers 0, and -10 from record 5 covers -4.
  EXPECT_EQ(DS.MoveBy(3), 3);
  EXPECT_EQ(DS.RecNo(), 4);
  DS.First();
  EXPECT_EQ(DS.MoveBy(10), 4);
  EXPECT_TRUE(DS.Eof());
  EXPECT_EQ(DS.RecNo(), 5);
  EXPECT_EQ(Id(), 5);
  EXPECT_EQ(DS.MoveBy(1), 0);
  EXPECT_EQ(DS.MoveBy(-10), -4);
  EXPECT_TRUE(DS.Bof());
  EXPECT_EQ(Id(), 1);
}

TEST_F(DataSetTest, RecordBuffersOfALinkKeepTheActiveRecordInTheirWindow) {
  Fill(6);
  TDataSource source(nullptr);
  source.SetDataSet(&DS);
  struct Link : TDataLink {
    int Scrolls = 0;
    void DataSetScrolled(int) override { ++Scrolls; }
  } link;
  link.SetDataSource(&source);
  link.SetBufferCount(3);
  EXPECT_EQ(DS.BufferCount(), 3);
  EXPECT_EQ(link.RecordCount(), 3);
  // The window holds three records. The active index climbs to 2 while 1, 2, 3 are buffered, then
  // stays there as the window slides to 2, 3, 4 and on to 4, 5, 6.
  const int expected_active[] = {0, 1, 2, 2, 2, 2};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(Id(), i + 1);
    EXPECT_EQ(link.ActiveRecord(), expected_active[i]) << "record " << i + 1;
    DS.Next();
  }
  EXPECT_TRUE(DS.Eof());
  DS.Prior();
  EXPECT_EQ(Id(), 5);
  // The window still holds 4, 5, 6, so going back to record 5 changes the index and not the
  // window.
  EXPECT_EQ(link.ActiveRecord(), 1);
  // Six calls of Next and one of Prior. The sixth Next finds no further record and sets Eof, yet
  // it is counted too.
  EXPECT_EQ(link.Scrolls, 7);
  // A jump centres the record: 2, 3, 4 are buffered, so Prior needs no fetch.
  DS.GotoBookmark(TMemoryDataSet::IdBookmark(3));
  EXPECT_EQ(Id(), 3);
  EXPECT_EQ(link.ActiveRecord(), 1);
  DS.Prior();
  EXPECT_EQ(Id(), 2);
  EXPECT_EQ(link.ActiveRecord(), 0);
  link.SetDataSource(nullptr);
  // Without the link the window shrinks to a single buffer, which must be the current record, so
  // that Next goes on from ID 2.
  EXPECT_EQ(DS.BufferCount(), 1);
  EXPECT_EQ(Id(), 2);
  DS.Next();
  EXPECT_EQ(Id(), 3);
}

TEST_F(DataSetTest, ResyncExactOfAVanishedRecordRaises) {
  Fill(2);
  DS.Rows.erase(DS.Rows.begin());  // gone behind the dataset's back
  EXPECT_EQ(RaisedMessage([&] { DS.Resync(rmExact); }), "Elenco: Record not found");
  // Without rmExact a lost record is no error: the cursor settles on a record that is left, here
  // ID 2.
  DS.Resync(0);
  EXPECT_EQ(Id(), 2);
}

TEST_F(DataSetTest, BookmarkLeadsBackAfterCloseAndOpen) {
  Fill(4);
  DS.MoveBy(2);
  const TBookmark mark = DS.Bookmark();
  ASSERT_FALSE(mark.empty());
  DS.Close();
  DS.Open();
  EXPECT_EQ(Id(), 1);
  DS.GotoBookmark(mark);
  EXPECT_EQ(Id(), 3);
  EXPECT_TRUE(DS.BookmarkValid(mark));
  DS.Delete();
  EXPECT_FALSE(DS.BookmarkValid(mark));
  // This text carries no "Elenco: " prefix, unlike the error of Resync.
  EXPECT_EQ(RaisedMessage([&] { DS.GotoBookmark(mark); }), "Record not found");
  // Deleting ID 3 moved the cursor to ID 4, and the failed jump leaves it there.
  EXPECT_EQ(Id(), 4);
}

TEST_F(DataSetTest, BookmarksCompareInRecordOrder) {
  Fill(3);
  const TBookmark first = DS.Bookmark();
  DS.Last();
  const TBookmark last = DS.Bookmark();
  EXPECT_LT(DS.CompareBookmarks(first, last), 0);
  EXPECT_GT(DS.CompareBookmarks(last, first), 0);
  EXPECT_EQ(DS.CompareBookmarks(last, last), 0);
}

TEST_F(DataSetTest, FilteredSetAnswersRecNoAndRecordCount) {
  Fill(6);
  // While the handler runs, the set is in dsFilter and the fields read the record under test, not
  // the current one.
  DS.OnFilterRecord = [](TDataSet* d, bool& accept) {
    EXPECT_EQ(d->State(), dsFilter);
    accept = d->FieldByName("ID")->AsInteger() % 2 == 0;
  };
  DS.SetFiltered(true);
  EXPECT_EQ(DS.RecordCount(), 3);
  // Record 1 fails the filter, so the cursor lands on the first accepted one. RecNo then counts
  // within 2, 4, 6: ID 4 is number 2 and SetRecNo(3) gives ID 6.
  EXPECT_EQ(Id(), 2);
  DS.Next();
  EXPECT_EQ(Id(), 4);
  EXPECT_EQ(DS.RecNo(), 2);
  DS.SetRecNo(3);
  EXPECT_EQ(Id(), 6);
  DS.SetFiltered(false);
  EXPECT_EQ(DS.RecordCount(), 6);
}

TEST_F(DataSetTest, TwoDisableControlsSilenceTheSourceUntilTheSecondEnable) {
  Fill(4);
  TDataSource source(nullptr);
  source.SetDataSet(&DS);
  int changes = 0, scrolls = 0;
  struct Link : TDataLink {
    int* Changes;
    int* Scrolls;
    void DataSetChanged() override { ++*Changes; }
    void DataSetScrolled(int) override { ++*Scrolls; }
  } link;
  // The link's overrides write through these pointers, so they are set before the link is
  // attached.
  link.Changes = &changes;
  link.Scrolls = &scrolls;
  link.SetDataSource(&source);
  int data_changes = 0;
  source.OnDataChange = [&](TDataSource*, TField*) { ++data_changes; };
  DS.DisableControls();
  DS.DisableControls();
  DS.Next();
  DS.Last();
  DS.Edit();
  DS.FieldByName("NOME")->SetAsString("x");
  DS.Post();
  // DisableControls calls are counted: two of them need two EnableControls, and after the first
  // one the controls are still off.
  DS.EnableControls();
  EXPECT_EQ(changes + scrolls + data_changes, 0);
  EXPECT_TRUE(DS.ControlsDisabled());
  DS.EnableControls();
  EXPECT_FALSE(DS.ControlsDisabled());
  // The moves, the edit and the post made in silence arrive as one DataSetChanged, with no scroll
  // replayed.
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(scrolls, 0);
  EXPECT_EQ(data_changes, 1);
  DS.Prior();
  EXPECT_EQ(scrolls, 1);
}

TEST_F(DataSetTest, RequiredFieldMustHaveAValue) {
  DS.Columns[0].Required = true;
  DS.Open();
  DS.Append();
  EXPECT_EQ(RaisedMessage([&] { DS.Post(); }), "Field 'ID' must have a value");
  // The refused Post leaves the new record open, so the value can still be filled in.
  EXPECT_EQ(DS.State(), dsInsert);
}

TEST_F(DataSetTest, ReadOnlyDataSetRefusesEditing) {
  Fill(1);
  // Set after Fill, which appends records itself.
  DS.ReadOnlySet = true;
  EXPECT_EQ(RaisedMessage([&] { DS.Edit(); }), "Elenco: Cannot modify a read-only dataset");
  EXPECT_EQ(RaisedMessage([&] { DS.Append(); }), "Elenco: Cannot modify a read-only dataset");
  EXPECT_EQ(DS.State(), dsBrowse);
}

TEST_F(DataSetTest, SilentAbortFromBeforePostStaysInEditAndIsNotReported) {
  Fill(2);
  int reported = 0;
  TExceptionHook old = SetExceptionHook([&](const std::exception&) { ++reported; });
  // Abort raises EAbort, which leaves Post before the record is stored; HandleException passes
  // over this type without calling the hook.
  DS.BeforePost = [](TDataSet*) { Abort(); };
  DS.Edit();
  DS.FieldByName("NOME")->SetAsString("x");
  bool aborted = false;
  try {
    DS.Post();
  } catch (const EAbort& e) {
    aborted = true;
    HandleException(e);
  }
  EXPECT_TRUE(aborted);
  EXPECT_EQ(DS.State(), dsEdit);
  EXPECT_EQ(reported, 0);
  try {
    // The set is still in dsEdit, so the write gets as far as the conversion, and "12a" raises an
    // ordinary error that the hook does count.
    DS.FieldByName("ID")->SetAsString("12a");
  } catch (const std::exception& e) {
    HandleException(e);
  }
  EXPECT_EQ(reported, 1);
  // The hook refers to the local counter, so the old one must be back before the test returns.
  SetExceptionHook(old);
}

TEST_F(DataSetTest, PostErrorEventDecidesFailAbortOrRetry) {
  DS.Columns[0].Required = true;
  DS.Open();
  struct Case {
    TDataAction Action;
    const char* Raised;
  } cases[] = {{daFail, "Field 'ID' must have a value"}, {daAbort, "Operation aborted"}};
  for (const Case& c : cases) {
    DS.Append();
    int calls = 0;
    // The handler's action picks the outcome: daFail lets the original error through, daAbort
    // replaces it with the silent abort. Both leave the record in dsInsert.
    DS.OnPostError = [&](TDataSet*, EDatabaseError&, TDataAction& action) {
      ++calls;
      action = c.Action;
    };
    EXPECT_EQ(RaisedMessage([&] { DS.Post(); }), c.Raised);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(DS.State(), dsInsert);
    // Returns to browse state so that the next round's Append starts clean. The handler refers to
    // locals of this round and is replaced before the next Post.
    DS.Cancel();
  }
  DS.Append();
  DS.OnPostError = [](TDataSet* d, EDatabaseError&, TDataAction& action) {
    // daRetry posts again, so the handler must first remove the cause; the null ID becomes 7 and
    // the second attempt succeeds.
    d->FieldByName("ID")->SetAsInteger(7);
    action = daRetry;
  };
  DS.Post();
  EXPECT_EQ(Id(), 7);
  EXPECT_EQ(DS.State(), dsBrowse);
}

TEST_F(DataSetTest, NewRecordFailureReturnsToBrowse) {
  Fill(2);
  // The handler raises while Append is still preparing the record; the half-made record is dropped
  // and the count stays 2.
  DS.OnNewRecord = [](TDataSet*) { DatabaseError("no"); };
  EXPECT_EQ(RaisedMessage([&] { DS.Append(); }), "no");
  EXPECT_EQ(DS.State(), dsBrowse);
  EXPECT_EQ(DS.RecordCount(), 2);
}

TEST_F(DataSetTest, DefaultFieldsComeFromTheDefinitionsAndGoAtClose) {
  Fill(1);
  EXPECT_TRUE(DS.DefaultFields());
  ASSERT_EQ(DS.FieldCount(), 4);
  EXPECT_EQ(DS.Fields()[1]->FieldName(), "NOME");
  // FieldNo counts from 1 while Fields() is indexed from 0. DataSize is one more than the Size of
  // a string field: 20 gives 21.
  EXPECT_EQ(DS.Fields()[1]->FieldNo(), 2);
  EXPECT_EQ(DS.Fields()[1]->Size(), 20);
  EXPECT_EQ(DS.Fields()[1]->DataSize(), 21);
  DS.Close();
  EXPECT_EQ(DS.FieldCount(), 0);
}

TEST_F(DataSetTest, FieldDefsUpdateListsTheFieldsOnce) {
  DS.FieldDefs().Update();
  DS.FieldDefs().Update();
  // The second Update finds the list still marked as updated and does not ask the dataset again;
  // changing a definition clears that mark.
  EXPECT_EQ(DS.InitFieldDefsCalls, 1);
  EXPECT_EQ(DS.FieldDefs().Count(), 4);
  EXPECT_TRUE(DS.FieldDefs().Updated());
  DS.FieldDefs()[0]->SetSize(9);
  EXPECT_FALSE(DS.FieldDefs().Updated());
}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

TEST_F(DataSetTest, AppendAndInsertRecordSetTheFieldsInOrder) {
  Fill(1);
  // Values go to the fields by position: ID, NOME, ATTIVO. NOTE gets none.
  DS.AppendRecord({TVariant(int32_t(2)), TVariant("Due"), TVariant(true)});
  EXPECT_EQ(Id(), 2);
  EXPECT_EQ(DS.FieldByName("ATTIVO")->AsString(), "True");
  DS.First();
  // An unassigned TVariant leaves NOME null, and the record goes in before the first one.
  DS.InsertRecord({TVariant(int32_t(0)), TVariant(), TVariant::Null()});
  EXPECT_EQ(DS.RecNo(), 1);
  EXPECT_TRUE(DS.FieldByName("NOME")->IsNull());
  EXPECT_EQ(RaisedMessage([&] { DS.AppendRecord({TVariant("tre")}); }), "'tre' is not a valid integer value");
  // The conversion of the first value failed after the set had entered insert, and it stays there.
  EXPECT_EQ(DS.State(), dsInsert);
}

TEST_F(DataSetTest, EditingKeepsTheBufferWindowInOrder) {
  Fill(5);
  TDataSource source(nullptr);
  source.SetDataSet(&DS);
  TDataLink link;
  link.SetDataSource(&source);
  link.SetBufferCount(3);
  DS.MoveBy(2);
  // Append shows the last records before the new one.
  DS.Append();
  // The window shows 4, 5 and the new record, which is therefore at index 2.
  EXPECT_EQ(link.ActiveRecord(), 2);
  EXPECT_EQ(link.RecordCount(), 3);
  EXPECT_TRUE(DS.FieldByName("ID")->IsNull());
  DS.Cancel();
  EXPECT_EQ(Id(), 5);
  DS.First();
  DS.Next();
  DS.Insert();
  // Inserting on record 2 gives the window 1, new, 2.
  EXPECT_EQ(link.ActiveRecord(), 1);
  DS.FieldByName("ID")->SetAsInteger(10);
  DS.Post();
  EXPECT_EQ(Id(), 10);
  std::vector<int> order;
  for (DS.First(); !DS.Eof(); DS.Next()) order.push_back(Id());
  EXPECT_EQ(order, (std::vector<int>{1, 10, 2, 3, 4, 5}));
  // The backward walk adds to the same vector, so the expected list is the forward order followed
  // by its mirror image.
  for (DS.Last(); !DS.Bof(); DS.Prior()) order.push_back(Id());
  EXPECT_EQ(order, (std::vector<int>{1, 10, 2, 3, 4, 5, 5, 4, 3, 2, 10, 1}));
  DS.Insert();
  DS.Cancel();
  EXPECT_EQ(Id(), 1);
  EXPECT_EQ(DS.RecordCount(), 6);
}

}  // namespace
}  // namespace corvane
