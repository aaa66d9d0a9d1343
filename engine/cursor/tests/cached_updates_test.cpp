// Cached updates on a real table: the cache cursor in its own session,
// changes applied to the table, the error callback's answers, and the cache
// dropped with its source.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

#include "cursor_table_support.h"
#include "engine/cursor/stream_image_reader.h"

namespace corvane {
namespace {

// Orders: ID integer (the unique primary index), Name string of 20, Amount
// integer; records ID 1 to 3 with Amount 10 × ID.
class CachedUpdatesTable : public CursorTableTest {
 protected:
  // Source owns the cache in these tests, while Other is a second cursor on the same table. Other
  // makes the competing changes and shows what really reached the table.
  void SetUp() override {
    TDataTableCreateParams p;
    p.FieldDefinitions = Layout({Field(1, "ID", dtInteger), Field(2, "Name", dtString, 20),
                                 Field(3, "Amount", dtInteger)});
    p.IndexDefinitions = {IntegerIndex("ByID", 1, true)};
    MakeTable("Orders", p);
    Source = NewCursor("Orders");
    Source->OpenCursor();
    Other = NewCursor("Orders");
    Other->OpenCursor();
    for (int32_t id = 1; id <= 3; ++id) Add(*Source, id, 10 * id);
  }
  void Add(TDataCursor& c, int32_t id, int32_t amount) {
    std::vector<uint8_t> r(c.RecordSize());
    c.InitRecord(r.data());
    c.PutField(1, r.data(), &id);
    c.PutField(2, r.data(), "order");
    c.PutField(3, r.data(), &amount);
    c.AppendRecord(r.data());
  }
  // A blank field reads as -1, which no test stores, so it can't pass for a real value.
  int32_t Int(TDataCursor& c, const std::vector<uint8_t>& r, uint16_t field) {
    int32_t v = 0;
    bool blank = false;
    c.GetField(field, r.data(), &v, blank);
    return blank ? -1 : v;
  }
  // Positions c on the record with that ID and reads it for editing.
  std::vector<uint8_t> Edit(TDataCursor& c, int32_t id) {
    // Searches from the first record by field 1, so it works on any cursor whose first field is an
    // integer key, the cache included. The matching record is read again with true before the
    // caller changes it. ADD_FAILURE is used because gtest's ASSERT macros can't stand in a
    // function that returns a value.
    std::vector<uint8_t> r(c.RecordSize());
    c.SetToBegin();
    while (c.GetNextRecord(r.data()) == 0)
      if (Int(c, r, 1) == id) {
        c.GetCurrentRecord(r.data(), true);
        return r;
      }
    ADD_FAILURE() << "no record " << id;
    return r;
  }
  void Modify(TDataCursor& c, int32_t id, uint16_t field, int32_t value) {
    auto r = Edit(c, id);
    c.PutField(field, r.data(), &value);
    c.ModifyRecord(r.data());
  }
  void Delete(TDataCursor& c, int32_t id) {
    auto r = Edit(c, id);
    c.DeleteRecord(r.data());
  }
  // ID -> Amount of every record c shows.
  std::map<int32_t, int32_t> Contents(TDataCursor& c) {
    // The scan moves c, so a test that needs a position must set it again afterwards. Records
    // sharing an ID would collapse into one entry, the last one read.
    std::map<int32_t, int32_t> m;
    std::vector<uint8_t> r(c.RecordSize());
    c.SetToBegin();
    while (c.GetNextRecord(r.data()) == 0) m[Int(c, r, 1)] = Int(c, r, 3);
    return m;
  }

  // The error callback's script: answers in order, then skip.
  struct TCall {
    uint32_t Number;
    uint8_t Operation;
    bool Retrying;
    uint16_t Code;
    bool operator==(const TCall&) const = default;
  };
  struct TScript {
    // Answers are used up from the front, one for each call. Calls keeps what the callback was
    // told, for the test to compare afterwards.
    std::vector<int> Answers;
    std::vector<TCall> Calls;
    std::function<void()> BeforeAnswer;
  };
  // Static, so that it can be passed as a plain function pointer; the script arrives through data.
  // The error comes as an exception_ptr, and rethrowing it here is how its code is read. An
  // exception of another type is recorded with code 0.
  static void Callback(void* data, uint32_t number, uint16_t, int& response, bool retrying, uint8_t operation,
                       const std::exception_ptr& e, uint8_t*, uint8_t*) {
    auto& script = *static_cast<TScript*>(data);
    uint16_t code = 0;
    try {
      std::rethrow_exception(e);
    } catch (const ECorvaneEngineError& error) {
      code = error.ErrorCode;
    } catch (...) {
    }
    script.Calls.push_back({number, operation, retrying, code});
    // Runs before the answer is handed back, so a test can remove the conflict and then have
    // crRetry succeed.
    if (script.BeforeAnswer) script.BeforeAnswer();
    response = script.Answers.empty() ? crSkip : script.Answers.front();
    if (!script.Answers.empty()) script.Answers.erase(script.Answers.begin());
  }
  // Gives the code of the engine error that leaves the apply, or 0 when none does. Errors settled
  // by the callback therefore show up in script.Calls and not here.
  uint16_t Apply(TDataCursor& cache) {
    return RaisedCode([&] { cache.ApplyCachedUpdatesToCursor(*Source, true); });
  }

  std::unique_ptr<TDataCursor> Source, Other;
};

TEST_F(CachedUpdatesTable, CacheCursorIsMadeOnceAndRefilled) {
  // Counted before the cache exists, so the last check can show that two requests for the cache
  // added one session in total.
  const size_t sessions = Engine.Engine.DataSessionCount();
  TDataCursor* cache = Source->GetCachedUpdatesCursor();
  ASSERT_NE(cache, nullptr);
  EXPECT_TRUE(cache->CachedUpdates());
  EXPECT_TRUE(cache->DataDirectory().InMemory());
  EXPECT_NE(&cache->DataDirectory().DataSession(), Session);
  EXPECT_EQ(cache->ErrorTableName(), "Orders");
  EXPECT_EQ(Contents(*cache), (std::map<int32_t, int32_t>{{1, 10}, {2, 20}, {3, 30}}));

  // This change is never applied. The second request refills the same cursor from the table, so ID
  // 1 shows 10 again and the record added through Other appears.
  Modify(*cache, 1, 3, 111);
  Add(*Other, 4, 40);
  EXPECT_EQ(Source->GetCachedUpdatesCursor(), cache);
  EXPECT_EQ(Contents(*cache), (std::map<int32_t, int32_t>{{1, 10}, {2, 20}, {3, 30}, {4, 40}}));
  EXPECT_EQ(Engine.Engine.DataSessionCount(), sessions + 1);
}

TEST_F(CachedUpdatesTable, TheCacheOfALiveResultShowsTheResultsColumnsInMemoryTemp) {
  auto live = NewCursor("Orders");
  live->SetResultSet(true);
  live->SetSourceTable(true);
  live->OpenCursor();
  // The live result's columns: Amount as Total, then ID.
  TFieldDefinition total = *live->GetPhysicalFieldDefinitionByNumber(3);
  total.FieldName = "Total";
  // Cache field 1 is table field 3 (Amount) and cache field 2 is table field 1 (ID). That is why
  // the checks below read the ID from field 2, the reverse of the other tests.
  const std::vector<TFieldDefinition> columns = {total, *live->GetPhysicalFieldDefinitionByNumber(1)};
  live->SetFieldMapping(uint16_t(columns.size()), columns.data());

  TDataCursor& cache = *live->GetCachedUpdatesCursor();
  EXPECT_TRUE(cache.DataDirectory().InMemory());
  EXPECT_EQ(cache.DataDirectory().Directory(), "Temp/");
  ASSERT_EQ(cache.FieldCount(), 2);
  EXPECT_EQ(cache.GetFieldDefinitionByPos(1)->FieldName, "Total");
  EXPECT_EQ(cache.GetFieldDefinitionByPos(2)->FieldName, "ID");
  std::map<int32_t, int32_t> shown;
  std::vector<uint8_t> r(cache.RecordSize());
  cache.SetToBegin();
  while (cache.GetNextRecord(r.data()) == 0) shown[Int(cache, r, 2)] = Int(cache, r, 1);
  EXPECT_EQ(shown, (std::map<int32_t, int32_t>{{1, 10}, {2, 20}, {3, 30}}));

  // A change made through the cache's columns reaches the table.
  cache.SetToBegin();
  ASSERT_EQ(cache.GetNextRecord(r.data()), 0);
  ASSERT_EQ(cache.GetCurrentRecord(r.data(), true), 0);
  // The ID is taken from whichever record comes first, so the check does not depend on the order
  // in which the cache was filled.
  const int32_t id = Int(cache, r, 2), amount = 555;
  cache.PutField(1, r.data(), &amount);
  cache.ModifyRecord(r.data());
  cache.ApplyCachedUpdatesToCursor(*live, true);
  EXPECT_EQ(Contents(*Other)[id], 555);
}

TEST_F(CachedUpdatesTable, AppendsModifiesAndDeletesReachTheTable) {
  TDataCursor& cache = *Source->GetCachedUpdatesCursor();
  Add(cache, 10, 100);
  Modify(cache, 2, 3, 222);
  Delete(cache, 3);
  Add(cache, 11, 110);
  Delete(cache, 11);  // appended and deleted in the copy: nothing to do
  // Until the apply, the table still holds its three original records; the changes live in the
  // cache alone.
  EXPECT_EQ(Contents(*Source), (std::map<int32_t, int32_t>{{1, 10}, {2, 20}, {3, 30}}));

  EXPECT_EQ(Apply(cache), 0);
  EXPECT_EQ(Contents(*Source), (std::map<int32_t, int32_t>{{1, 10}, {2, 222}, {10, 100}}));
  EXPECT_EQ(Contents(*Other), Contents(*Source));
  // Applying to a cursor that is no cache does nothing.
  Source->ApplyCachedUpdatesToCursor(*Other, true);
  EXPECT_EQ(Contents(*Other), (std::map<int32_t, int32_t>{{1, 10}, {2, 222}, {10, 100}}));
}

// The cache appends ID 50 and then ID 60; meanwhile another cursor appended
// ID 50 to the table, so the first change violates the unique index.
struct TAnswerCase {
  const char* Name;
  bool WithCallback;
  // Used in order, one for each callback call; once they run out the script answers crSkip.
  std::vector<int> Answers;
  bool FixBeforeRetry;  // the callback deletes the other ID 50 first
  // The code expected to leave the apply, 0 when it ends without raising.
  uint16_t Raised;
  std::vector<bool> Retrying;  // of each call
  std::map<int32_t, int32_t> Table;
};

class CacheApplyAnswers : public CachedUpdatesTable, public testing::WithParamInterface<TAnswerCase> {};

TEST_P(CacheApplyAnswers, DecideAboutAKeyViolation) {
  const TAnswerCase& c = GetParam();
  // The cache must be filled before Other appends its ID 50. Filled afterwards, it would already
  // hold that record, and the conflict would arise in the cache and not in the apply.
  TDataCursor& cache = *Source->GetCachedUpdatesCursor();
  Add(cache, 50, 500);
  Add(cache, 60, 600);
  Add(*Other, 50, 5);
  TScript script;
  script.Answers = c.Answers;
  if (c.FixBeforeRetry) script.BeforeAnswer = [&] { Delete(*Other, 50); };
  if (c.WithCallback) Source->SetCacheErrorCallback(&script, &Callback);

  EXPECT_EQ(Apply(cache), c.Raised);
  // Stops the test on a mismatch, since the loop below indexes c.Retrying by the number of calls.
  ASSERT_EQ(script.Calls.size(), c.Retrying.size());
  // An append has no source record, so the callback is given number 0. Only the ID 50 append may
  // be reported; ID 60 never conflicts.
  for (size_t i = 0; i < script.Calls.size(); ++i)
    EXPECT_EQ(script.Calls[i], (TCall{0, coAppend, c.Retrying[i], CORVANE_KEYVIOL})) << i;
  EXPECT_EQ(Contents(*Source), c.Table);
}

const std::map<int32_t, int32_t> kBase = {{1, 10}, {2, 20}, {3, 30}};

// Takes m by value, so kBase stays as it is. For an ID present in both maps, insert keeps the
// entry of m.
std::map<int32_t, int32_t> With(std::map<int32_t, int32_t> m, std::map<int32_t, int32_t> more) {
  m.insert(more.begin(), more.end());
  return m;
}

// Whether ID 60 arrives tells how far the apply went. Fail and abort both stop at the first
// change, so 60 is missing, and they differ only in whether an error is raised. Skipping drops ID
// 50 and goes on to 60. An unsuccessful retry calls back again with the retrying flag set, whereas
// a successful one makes no second call and stores 50 with the cache's amount of 500.
INSTANTIATE_TEST_SUITE_P(
    Answers, CacheApplyAnswers,
    testing::Values(
        TAnswerCase{"NoCallbackRaises", false, {}, false, CORVANE_KEYVIOL, {}, With(kBase, {{50, 5}})},
        TAnswerCase{"FailRaises", true, {crFail}, false, CORVANE_KEYVIOL, {false}, With(kBase, {{50, 5}})},
        TAnswerCase{"AbortStopsSilently", true, {crAbort}, false, 0, {false}, With(kBase, {{50, 5}})},
        TAnswerCase{"SkipGoesOn", true, {crSkip}, false, 0, {false}, With(kBase, {{50, 5}, {60, 600}})},
        TAnswerCase{"AnyOtherValueSkips", true, {7}, false, 0, {false}, With(kBase, {{50, 5}, {60, 600}})},
        TAnswerCase{"RetryThenSkip", true, {crRetry, crSkip}, false, 0, {false, true},
                    With(kBase, {{50, 5}, {60, 600}})},
        TAnswerCase{"RetryAfterTheConflictIsGone", true, {crRetry}, true, 0, {false},
                    With(kBase, {{50, 500}, {60, 600}})}),
    [](const testing::TestParamInfo<TAnswerCase>& info) { return std::string(info.param.Name); });

TEST_F(CachedUpdatesTable, ModifyIntoATakenKeyReportsOperationOne) {
  TDataCursor& cache = *Source->GetCachedUpdatesCursor();
  // Changes field 1, the ID itself, from 2 to 70. The cache accepts it because the other record
  // with ID 70 is added to the table only afterwards.
  Modify(cache, 2, 1, 70);
  Add(*Other, 70, 7);
  TScript script;
  Source->SetCacheErrorCallback(&script, &Callback);
  EXPECT_EQ(Apply(cache), 0);
  ASSERT_EQ(script.Calls.size(), 1u);
  EXPECT_EQ(script.Calls[0].Operation, coModify);
  EXPECT_EQ(script.Calls[0].Number, 2u);  // the source record's number
  EXPECT_EQ(script.Calls[0].Code, CORVANE_KEYVIOL);
  // The empty script skipped the change, so record 2 keeps its old ID and amount, and 70 holds
  // what Other wrote.
  EXPECT_EQ(Contents(*Source), With(kBase, {{70, 7}}));
}

TEST_F(CachedUpdatesTable, DeleteOfARecordChangedMeanwhileIsOperationTwo) {
  TDataCursor& cache = *Source->GetCachedUpdatesCursor();
  Delete(cache, 1);
  Add(cache, 60, 600);
  // The amount goes from 10 to 11 after the cache took its copy. The record still exists under ID
  // 1 but no longer matches what the cache deleted, so the delete is refused and the newer value
  // stays.
  Modify(*Other, 1, 3, 11);
  TScript script;
  Source->SetCacheErrorCallback(&script, &Callback);
  EXPECT_EQ(Apply(cache), 0);
  ASSERT_EQ(script.Calls.size(), 1u);
  EXPECT_EQ(script.Calls[0], (TCall{1, coDelete, false, CORVANE_KEYORRECDELETED}));
  // ID 60 shows that the apply went on after the skipped delete.
  EXPECT_EQ(Contents(*Source), (std::map<int32_t, int32_t>{{1, 11}, {2, 20}, {3, 30}, {60, 600}}));
}

TEST_F(CachedUpdatesTable, ClosingTheSourceDropsCursorDirectoryAndSession) {
  const size_t sessions = Engine.Engine.DataSessionCount();
  Source->GetCachedUpdatesCursor();
  ASSERT_NE(Source->CacheDataSession(), nullptr);
  ASSERT_NE(Source->CacheDataDirectory(), nullptr);
  EXPECT_EQ(Engine.Engine.DataSessionCount(), sessions + 1);
  // Closing has to release all three objects made for the cache; the session count confirms that
  // the engine has let go of the session too.
  Source->CloseCursor(false);
  EXPECT_EQ(Source->CacheDataCursor(), nullptr);
  EXPECT_EQ(Source->CacheDataDirectory(), nullptr);
  EXPECT_EQ(Source->CacheDataSession(), nullptr);
  EXPECT_EQ(Engine.Engine.DataSessionCount(), sessions);

  // A cursor destroyed with its cache in place leaves no session behind.
  Source->OpenCursor();
  Source->GetCachedUpdatesCursor();
  // No CloseCursor comes first here, so the destructor alone must drop the cache and its session.
  Source.reset();
  EXPECT_EQ(Engine.Engine.DataSessionCount(), sessions);
}

TEST_F(CachedUpdatesTable, CopyHoldsOnlyTheVisibleFields) {
  TDataTableCreateParams p;
  auto fields = Layout({Field(1, "Shown", dtInteger), Field(2, "Secret", dtInteger)});
  // Set before the table is made, so that the flag becomes part of the stored definition.
  fields[1].Hidden = true;
  p.FieldDefinitions = fields;
  MakeTable("Hidden", p);
  auto c = NewCursor("Hidden");
  c->OpenCursor();
  std::vector<uint8_t> r(c->RecordSize());
  c->InitRecord(r.data());
  const int32_t v = 4;
  const int32_t secret = 9;
  c->PutField(1, r.data(), &v);
  c->PutField(2, r.data(), &secret);
  c->AppendRecord(r.data());
  TDataCursor& cache = *c->GetCachedUpdatesCursor();
  EXPECT_EQ(cache.FieldCount(), 1);
  EXPECT_FALSE(cache.FieldExists("Secret"));
  EXPECT_EQ(cache.RecordCount(), 1);

  // A change applied from the copy leaves the hidden value as stored.
  auto e = Edit(cache, 4);
  // Edit found the record by its Shown value of 4, since that is field 1 of the copy. Only this
  // field can be changed through the cache.
  const int32_t shown = 5;
  cache.PutField(1, e.data(), &shown);
  cache.ModifyRecord(e.data());
  cache.ApplyCachedUpdatesToCursor(*c, true);
  c->SetToBegin();
  ASSERT_EQ(c->GetNextRecord(r.data()), 0);
  EXPECT_EQ(Int(*c, r, 1), 5);
  // Secret must still be 9: the apply has to keep the stored value of a field the copy never held,
  // and not overwrite it with a blank.
  EXPECT_EQ(Int(*c, r, 2), 9);
}

}  // namespace
}  // namespace corvane
