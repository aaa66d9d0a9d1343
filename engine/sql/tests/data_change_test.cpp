#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/sql/tests/sql_statement_test_support.h"

namespace corvane {
namespace {

using ::testing::HasSubstr;

class DataChange : public SqlStatementTest {
 protected:
  // Integer column Column of every record of Table, in physical order.
  std::vector<int32_t> Values(const std::string& table, uint16_t column) {
    auto cursor = NewCursor(table);
    cursor->OpenCursor();
    cursor->SelectIndex(kPhysicalOrderPos);
    std::vector<int32_t> values;
    std::vector<uint8_t> record(cursor->RecordSize());
    cursor->SetToBegin();
    while (cursor->GetNextRecord(record.data()) == 0) {
      int32_t v = 0;
      bool blank = true;
      cursor->GetField(column, record.data(), &v, blank);
      values.push_back(blank ? -1 : v);
    }
    return values;
  }
  void Numbers(const std::string& table, int32_t from, int32_t to, int32_t step = 1) {
    for (int32_t k = from; k <= to; k += step)
      Run("INSERT INTO " + table + " VALUES (" + std::to_string(k) + ", " + std::to_string(k * 10) + ")");
  }
};

TEST_F(DataChange, UpdateChangesEveryMatchingRecordExactlyOnce) {
  Run("CREATE TABLE T (K INTEGER, V INTEGER)");
  Run("CREATE INDEX ByK ON T (K)");
  Numbers("T", 1, 100, 7);  // gaps of 7 under a step of 15
  const std::vector<int32_t> before = Values("T", 1);
  // The WHERE is served by the index on K, so the reading order is K's.
  EXPECT_EQ(Run("UPDATE T SET K = K + 15 WHERE K >= 1"), int32_t(before.size()));
  std::vector<int32_t> after = Values("T", 1);
  for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(after[i], before[i] + 15) << i;
  // SET values read the row as it was.
  Run("UPDATE T SET K = V, V = K");
  after = Values("T", 2);
  for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(after[i], before[i] + 15);
}

// Statements that change more records than a transaction locks one by one
// (their locks become the kept table lock): every row is changed, and at
// the end, committed or rolled back, no record or table lock is left, so
// that a cursor can lock the table and its records again.
TEST_F(DataChange, ManyChangedRowsLeaveNoLockBehind) {
  Run("CREATE TABLE T (K INTEGER, V INTEGER)");
  Numbers("T", 1, 600);
  auto lock_everything = [&] {
    auto cursor = NewCursor("T");
    cursor->OpenCursor();
    cursor->LockTable();
    cursor->UnlockTable();
    cursor->SetToBegin();
    std::vector<uint8_t> record(cursor->RecordSize());
    ASSERT_EQ(cursor->GetNextRecord(record.data()), 0);
    cursor->LockRecord();
    cursor->UnlockRecord(cursor->CurRecordNumber(), false);
  };
  EXPECT_EQ(Run("UPDATE T SET V = V + 1 WHERE K > 0"), 600);
  lock_everything();
  std::vector<int32_t> v = Values("T", 2);
  ASSERT_EQ(v.size(), 600u);
  for (size_t i = 0; i < v.size(); ++i) EXPECT_EQ(v[i], int32_t(i + 1) * 10 + 1) << i;

  Directory->StartTransaction(false);
  EXPECT_EQ(Run("UPDATE T SET V = 0"), 600);
  EXPECT_EQ(Run("DELETE FROM T WHERE K > 300"), 300);
  Directory->RollbackTransaction(false);
  lock_everything();
  EXPECT_EQ(Values("T", 2), v);

  EXPECT_EQ(Run("DELETE FROM T WHERE K > 200"), 400);
  lock_everything();
  EXPECT_EQ(Values("T", 1).size(), 200u);
}

TEST_F(DataChange, JoinedUpdateKeepsTheLastMatchsValues) {
  Run("CREATE TABLE T (K INTEGER, V INTEGER)");
  Run("CREATE TABLE U (K INTEGER, W INTEGER)");
  Run("INSERT INTO T VALUES (1, 0)");
  Run("INSERT INTO T VALUES (2, 0)");
  Run("INSERT INTO U VALUES (1, 5)");
  Run("INSERT INTO U VALUES (1, 6)");
  // Two matching rows for K = 1: the record is changed once per match.
  EXPECT_EQ(Run("UPDATE T SET V = U.W FROM T, U WHERE T.K = U.K"), 2);
  EXPECT_EQ(Values("T", 2), (std::vector<int32_t>{6, 0}));
}

TEST_F(DataChange, DeleteReportsTheRowsRemoved) {
  Run("CREATE TABLE T (K INTEGER, V INTEGER)");
  Numbers("T", 1, 20);
  EXPECT_EQ(Run("DELETE FROM T WHERE K > 15 OR K = 3"), 6);
  EXPECT_EQ(Values("T", 1).size(), 14u);
  EXPECT_EQ(Run("DELETE FROM T"), 14);
  EXPECT_TRUE(Values("T", 1).empty());
}

TEST_F(DataChange, InsertSelectAndTheCommitInterval) {
  Run("CREATE TABLE S (K INTEGER, V INTEGER)");
  Run("CREATE TABLE T (K INTEGER, V INTEGER, PRIMARY KEY (K))");
  Numbers("S", 1, 300);
  // Row 250 repeats row 1's key: a key violation there.
  EXPECT_EQ(Run("UPDATE S SET K = 1 WHERE K = 250"), 1);
  EXPECT_EQ(Values("S", 1)[249], 1);
  const std::string error = Fails("INSERT INTO T SELECT K, V FROM S COMMIT INTERVAL 100");
  EXPECT_THAT(error, HasSubstr(std::to_string(CORVANE_KEYVIOL)));
  // The first two interim commits stay; the rows after them go.
  EXPECT_EQ(Values("T", 1).size(), 200u);

  // Without an interval the whole statement is one transaction.
  Run("EMPTY TABLE T");
  EXPECT_THAT(Fails("INSERT INTO T SELECT K, V FROM S"), HasSubstr(std::to_string(CORVANE_KEYVIOL)));
  EXPECT_TRUE(Values("T", 1).empty());

  Run("DELETE FROM S WHERE K = 1");
  EXPECT_EQ(Run("INSERT INTO T SELECT K, V + 1 FROM S WHERE K <= 10"), 9);
  EXPECT_EQ(Values("T", 2).front(), 21);
}

TEST_F(DataChange, AbortThroughTheProgressCallbackRollsBack) {
  Run("CREATE TABLE T (K INTEGER, V INTEGER)");
  Numbers("T", 1, 50);
  TQueryStatement statement(*Directory);
  statement.SetAbortProgressCallback(nullptr, [](void*, uint16_t percent, bool& abort) { abort = percent >= 50; });
  statement.PrepareStatement("UPDATE T SET V = 0");
  TDataCursor* result = nullptr;
  std::string plan;
  EXPECT_FALSE(statement.ExecuteStatement(result, 0, nullptr, nullptr, false, plan));
  const std::vector<int32_t> values = Values("T", 2);
  EXPECT_TRUE(std::none_of(values.begin(), values.end(), [](int32_t v) { return v == 0; }));
}

TEST_F(DataChange, DeleteThroughAFilterOnADescendingIndexRemovesOnlyMatches) {
  Run("CREATE TABLE T (K INTEGER, V INTEGER)");
  Run("CREATE INDEX ByVDesc ON T (V DESC)");
  Numbers("T", 1, 10);  // V = 10 .. 100
  EXPECT_EQ(Run("DELETE FROM T WHERE V > 68"), 4);
  EXPECT_EQ(Values("T", 2), (std::vector<int32_t>{10, 20, 30, 40, 50, 60}));
  EXPECT_EQ(Run("SELECT K FROM T WHERE NOT ((V > 68))"), 6);
  EXPECT_EQ(Run("SELECT K FROM T WHERE V <= 68"), 6);
}

// An index whose second field alone is descending still keeps its first
// field ascending: ranges and the ends read for MIN and MAX follow it.
TEST_F(DataChange, FirstFieldOfAnIndexWithADescendingSecondFieldStaysAscending) {
  Run("CREATE TABLE T (K INTEGER, V INTEGER)");
  Run("CREATE INDEX ByVK ON T (V, K DESC)");
  Numbers("T", 1, 10);  // V = 10 .. 100
  EXPECT_EQ(Run("SELECT K FROM T WHERE V > 68"), 4);
  EXPECT_EQ(Run("SELECT K FROM T WHERE V <= 30"), 3);
  const auto extreme = [&](const std::string& sql) {
    TQueryStatement statement(*Directory);
    statement.PrepareStatement(sql);
    EXPECT_TRUE(statement.PreparedQuery()->FSimpleFunctionResult) << sql;
    TDataCursor* result = nullptr;
    std::string plan;
    statement.ExecuteStatement(result, 0, nullptr, nullptr, false, plan);
    int32_t v = -1;
    bool blank = true;
    std::vector<uint8_t> record(result ? result->RecordSize() : 0);
    if (result && (result->SetToBegin(), result->GetNextRecord(record.data()) == 0))
      result->GetField(1, record.data(), &v, blank);
    return blank ? -1 : v;
  };
  EXPECT_EQ(extreme("SELECT MIN(V) FROM T"), 10);
  EXPECT_EQ(extreme("SELECT MAX(V) FROM T"), 100);
  EXPECT_EQ(Run("DELETE FROM T WHERE V > 68"), 4);
  EXPECT_EQ(Values("T", 2), (std::vector<int32_t>{10, 20, 30, 40, 50, 60}));
}

}  // namespace
}  // namespace corvane
