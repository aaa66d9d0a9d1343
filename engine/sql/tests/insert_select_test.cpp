// INSERT ... SELECT adds the rows of its SELECT in the order the SELECT's
// own result gives them, whether the rows go through the result table or
// straight to the insert, also with the memory for held rows lowered so
// that a loop goes on in the result table part-way.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/sql/query_execution.h"
#include "engine/sql/tests/sql_statement_test_support.h"

namespace corvane {
namespace {

using TPairs = std::vector<std::pair<int32_t, int32_t>>;

struct TInsertSelectRowsCase {
  const char* Select;
};

// Plain and filtered reads of one table (ids kept from the source), a
// join (ids made as rows come), a limit, orders the result index imposes,
// a sub-query and a DISTINCT.
const TInsertSelectRowsCase kCases[] = {
    {"SELECT K, V FROM S"},
    {"SELECT K, V * 2 FROM S WHERE K > 12"},
    {"SELECT K, V FROM S TOP 7"},
    {"SELECT S.K, U.W FROM S, U WHERE S.K = U.K"},
    {"SELECT U.W, S.V FROM U, S WHERE U.K = S.K AND S.V > 40"},
    {"SELECT K, V FROM S ORDER BY V DESC"},
    {"SELECT V, K FROM S ORDER BY K TOP 4"},
    {"SELECT K, V FROM S WHERE K IN (SELECT K FROM U)"},
    {"SELECT DISTINCT V, V FROM S"},
};

struct TLimit {
  const char* Name;
  size_t HeldRowBytes;
};

const TLimit kLimits[] = {{"Held", 32 << 20}, {"FullAfterFewRows", 100}, {"NothingHeld", 0}};

class InsertSelectRows : public SqlStatementTest, public ::testing::WithParamInterface<TLimit> {
 protected:
  InsertSelectRows() : FSaved(TQueryExecution::MemoryLimits()) {
    TQueryExecution::MemoryLimits().HeldRowBytes = GetParam().HeldRowBytes;
  }
  ~InsertSelectRows() override { TQueryExecution::MemoryLimits() = FSaved; }

  void SetUp() override {
    SqlStatementTest::SetUp();
    Run("CREATE TABLE S (K INTEGER, V INTEGER)");
    Run("CREATE TABLE U (K INTEGER, W INTEGER)");
    Run("CREATE INDEX ByK ON U (K)");
    Run("CREATE TABLE T (A INTEGER, B INTEGER)");
    // Deleted records leave free slots that later records fill, so that
    // the physical order of S is not the order of its record ids.
    for (int32_t k = 1; k <= 20; ++k) InsertPair("S", k, (k * 37) % 23 + 30);
    EXPECT_EQ(Run("DELETE FROM S WHERE K = 3 OR K = 8 OR K = 9 OR K = 15"), 4);
    for (int32_t k = 21; k <= 26; ++k) InsertPair("S", k, (k * 37) % 23 + 30);
    for (int32_t k = 26; k >= 1; k -= 2) InsertPair("U", k, k * 100);
  }

  void InsertPair(const std::string& table, int32_t a, int32_t b) {
    Run("INSERT INTO " + table + " VALUES (" + std::to_string(a) + ", " + std::to_string(b) + ")");
  }

  // The first two columns of every row of a SELECT's result, in its order.
  TPairs SelectRows(const std::string& sql) {
    TQueryStatement statement(*Directory);
    statement.PrepareStatement(sql);
    TDataCursor* result = nullptr;
    std::string plan;
    statement.ExecuteStatement(result, 0, nullptr, nullptr, false, plan);
    TPairs rows;
    if (result == nullptr) return rows;
    std::vector<uint8_t> record(result->RecordSize());
    result->SetToBegin();
    while (result->GetNextRecord(record.data()) == 0)
      rows.push_back({Field(*result, record, 1), Field(*result, record, 2)});
    return rows;
  }

  // The records of table in physical order.
  TPairs TableRows(const std::string& table) {
    auto cursor = NewCursor(table);
    cursor->OpenCursor();
    cursor->SelectIndex(kPhysicalOrderPos);
    TPairs rows;
    std::vector<uint8_t> record(cursor->RecordSize());
    cursor->SetToBegin();
    while (cursor->GetNextRecord(record.data()) == 0)
      rows.push_back({Field(*cursor, record, 1), Field(*cursor, record, 2)});
    return rows;
  }

  static int32_t Field(TDataCursor& cursor, const std::vector<uint8_t>& record, uint16_t column) {
    int32_t v = 0;
    bool blank = true;
    cursor.GetField(column, record.data(), &v, blank);
    return blank ? -1 : v;
  }

  TQueryExecution::TMemoryLimits FSaved;
};

TEST_P(InsertSelectRows, AddsTheRowsInTheOrderOfTheSelectsResult) {
  for (const TInsertSelectRowsCase& c : kCases) {
    SCOPED_TRACE(c.Select);
    const TPairs expected = SelectRows(c.Select);
    ASSERT_FALSE(expected.empty());
    Run("EMPTY TABLE T");
    EXPECT_EQ(Run(std::string("INSERT INTO T ") + c.Select), int32_t(expected.size()));
    EXPECT_EQ(TableRows("T"), expected);
  }
}

// A table read while it receives the rows gives each of its rows once.
TEST_P(InsertSelectRows, IntoItsOwnSourceCopiesEachRowOnce) {
  const TPairs before = TableRows("S");
  EXPECT_EQ(Run("INSERT INTO S SELECT K, V FROM S"), int32_t(before.size()));
  TPairs after = TableRows("S");
  EXPECT_EQ(after.size(), 2 * before.size());
  TPairs expected = before;
  expected.insert(expected.end(), before.begin(), before.end());
  std::sort(after.begin(), after.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(after, expected);
}

// An abort through the progress callback, however far the rows got,
// leaves the target as it was.
TEST_P(InsertSelectRows, AbortLeavesTheTargetEmpty) {
  for (const char* select : {"SELECT K, V FROM S", "SELECT S.K, U.W FROM S, U WHERE S.K = U.K"}) {
    for (const uint16_t at : {uint16_t(1), uint16_t(50), uint16_t(100)}) {
      SCOPED_TRACE(std::string(select) + " at " + std::to_string(at));
      Run("EMPTY TABLE T");
      TQueryStatement statement(*Directory);
      statement.SetAbortProgressCallback(const_cast<uint16_t*>(&at), [](void* data, uint16_t percent, bool& abort) {
        abort = percent >= *static_cast<const uint16_t*>(data);
      });
      statement.PrepareStatement(std::string("INSERT INTO T ") + select);
      TDataCursor* result = nullptr;
      std::string plan;
      EXPECT_FALSE(statement.ExecuteStatement(result, 0, nullptr, nullptr, false, plan));
      EXPECT_TRUE(TableRows("T").empty());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Limits, InsertSelectRows, ::testing::ValuesIn(kLimits),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace corvane
