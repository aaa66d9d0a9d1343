/*
 * Builds small tables, merges members into the first with MergeResultTables, and compares the rows
 * that remain. Most cases go through Merge, which creates the tables, runs the operators in list
 * order and reads the result back as sorted values, so the tests check which rows survive and how
 * often, not their order. The conversion test calls the merge directly because its members hold
 * text.
 */
#include "engine/sql/result_merge.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/cursor/tests/cursor_table_support.h"

namespace corvane {
namespace {

// Result tables as the SELECT execution leaves them: the first query's
// with its values and the intersection flag column, members with values
// only (of a type given per test).
class ResultMerge : public CursorTableTest {
 protected:
  // Any type other than dtString is written as a raw int32_t, so dtInteger is the only other type
  // to pass. A negative value in a string table becomes "abc", a text that cannot convert to a
  // number.
  std::unique_ptr<TDataCursor> Table(const std::string& name, uint8_t type, const std::vector<int32_t>& values,
                                     bool flag) {
    TDataTableCreateParams params;
    std::vector<TFieldDefinition> fields = {Field(1, "A", type, type == dtString ? 10 : 0)};
    if (flag) fields.push_back(Field(2, "Sys__Intersect__Mark2", dtBoolean));
    params.FieldDefinitions = Layout(fields);
    MakeTable(name, params);
    auto cursor = NewCursor(name);
    cursor->SetExclusive(true);
    cursor->OpenCursor();
    std::vector<uint8_t> record(cursor->RecordSize());
    for (int32_t v : values) {
      // The buffer is reused for each row, and the flag column is never written here, so it keeps
      // what InitRecord gives it.
      cursor->InitRecord(record.data());
      if (type == dtString) {
        const std::string text = v < 0 ? "abc" : std::to_string(v);
        cursor->PutField(1, record.data(), text.c_str());
      } else {
        cursor->PutField(1, record.data(), &v);
      }
      cursor->AppendRecord(record.data());
    }
    return cursor;
  }
  static std::vector<int32_t> Values(TDataCursor& cursor) {
    std::vector<int32_t> values;
    std::vector<uint8_t> record(cursor.RecordSize());
    cursor.SelectIndex(0);
    cursor.SetToBegin();
    while (cursor.GetNextRecord(record.data()) == 0) {
      int32_t v = 0;
      bool blank = true;
      cursor.GetField(1, record.data(), &v, blank);
      values.push_back(v);
    }
    std::sort(values.begin(), values.end());
    return values;
  }
  // Throwing takes control out of the merge at the point of the error, and the message reaches the
  // test's catch.
  static void Raise(void*, const std::string& message) { throw std::runtime_error(message); }

  std::vector<int32_t> Merge(const std::vector<int32_t>& first, const std::vector<TMergeType>& types,
                             const std::vector<std::vector<int32_t>>& members, int32_t top = -1) {
    auto result = Table("R" + std::to_string(++FTables), dtInteger, first, true);
    std::vector<std::unique_ptr<TDataCursor>> cursors;
    std::vector<TMergeMember> list;
    for (size_t i = 0; i < members.size(); ++i) {
      // The vector owns the member cursors, while the list holds bare pointers to them, so it must
      // outlive the merge call.
      cursors.push_back(Table("M" + std::to_string(++FTables), dtInteger, members[i], false));
      list.push_back({cursors.back().get(), types[i]});
    }
    MergeResultTables(*result, list, 1, 2, top, &Raise, nullptr);
    EXPECT_FALSE(result->IndexExists("Merge"));
    return Values(*result);
  }
  // Counts up across calls, since one test calls Merge several times and each table needs its own
  // name: R1, M2, then R3, M4.
  int FTables = 0;
};

TEST_F(ResultMerge, EachOperatorOnOneOneTwoAgainstOne) {
  using V = std::vector<int32_t>;
  struct Case {
    TMergeType Type;
    V Expected;
  } cases[] = {
      {mtUnion, {1, 2}},      {mtUnionAll, {1, 1, 1, 2}}, {mtIntersect, {1}},
      {mtIntersectAll, {1}},  {mtExcept, {2}},            {mtExceptAll, {1, 2}},
  };
  for (const Case& c : cases) EXPECT_EQ(Merge({1, 1, 2}, {c.Type}, {{1}}), c.Expected) << int(c.Type);
}

TEST_F(ResultMerge, ChainsApplyLeftToRightAndTopCuts) {
  using V = std::vector<int32_t>;
  // (A UNION B) INTERSECT C.
  EXPECT_EQ(Merge({1, 2}, {mtUnion, mtIntersect}, {{3}, {2, 3, 4}}), (V{2, 3}));
  // INTERSECT ALL pairs rows one to one; the next intersecting member sees cleared flags.
  EXPECT_EQ(Merge({5, 5, 5, 6}, {mtIntersectAll, mtIntersectAll}, {{5, 5, 6}, {5, 6, 6}}), (V{5, 6}));
  // Three rows are cut to two; just the count is checked, not which rows stay.
  EXPECT_EQ(Merge({1}, {mtUnionAll, mtUnionAll}, {{2}, {3}}, 2).size(), 2u);
}

TEST_F(ResultMerge, MemberValuesConvertToTheFirstQuerysTypes) {
  using V = std::vector<int32_t>;
  auto result = Table("R", dtInteger, {1}, true);
  auto member = Table("S", dtString, {2, 1}, false);
  MergeResultTables(*result, {{member.get(), mtUnion}}, 1, 2, -1, &Raise, nullptr);
  EXPECT_EQ(Values(*result), (V{1, 2}));

  auto bad = Table("B", dtString, {-1}, false);
  try {
    MergeResultTables(*result, {{bad.get(), mtUnion}}, 1, 2, -1, &Raise, nullptr);
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Internal error: type mismatch between columns in UNION, INTERSECT, or EXCEPT operation");
  }
  // After the failed merge, the result still holds the rows of the earlier union and no leftover
  // index.
  EXPECT_FALSE(result->IndexExists("Merge"));
  EXPECT_EQ(Values(*result), (V{1, 2}));
}

}  // namespace
}  // namespace corvane
