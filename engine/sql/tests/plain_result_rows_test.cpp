// The plain canned loop: rows appended in read order, the result's indexes
// built after the last row. Read back through index 0 (the order the
// statement answers in) and physically, the result must hold every row
// once, in the order the index defines, whatever ended the loop.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <tuple>

#include "select_test_support.h"
#include "engine/storage/engine_error.h"

namespace corvane {
namespace {

using ::testing::UnorderedElementsAreArray;

struct TOrderRow {
  int32_t ID, CustID;
  std::optional<int32_t> X;
};

// 400 orders over 30 customers, CustID spread out of order, X with NULLs
// and ties.
std::vector<TOrderRow> OrderRows() {
  std::vector<TOrderRow> rows;
  for (int32_t i = 1; i <= 400; ++i) {
    TOrderRow row{i, 1 + (i * 13) % 30, std::nullopt};
    if (i % 9 != 4) row.X = (i * 31) % 23;
    rows.push_back(row);
  }
  return rows;
}

std::string Text(const std::optional<int32_t>& Value) { return Value ? std::to_string(*Value) : "NULL"; }

class PlainResultRowsTest : public SelectTest {
 protected:
  PlainResultRowsTest() {
    MakeTable("C", {{"CustID", dtInteger}, {"Name", dtString, 12}}, {1});
    MakeTable("O", {{"ID", dtInteger}, {"CustID", dtInteger}, {"X", dtInteger}}, {2});
    std::vector<std::vector<TCellText>> customers, orders;
    // Customers in an order of their own: 17, 4, 21, ...
    for (int32_t i = 0; i < 30; ++i) {
      const int32_t id = 1 + (i * 17) % 30;
      customers.push_back({std::to_string(id), "c" + std::to_string(id)});
    }
    for (const TOrderRow& o : OrderRows())
      orders.push_back({std::to_string(o.ID), std::to_string(o.CustID), o.X ? TCellText(std::to_string(*o.X)) : std::nullopt});
    Insert("C", customers);
    Insert("O", orders);
  }

  // The rows of the statement's result read through index 0 and, with the
  // physical order selected, in the order they were appended.
  struct TBothOrders {
    std::vector<TRowText> Indexed, Physical;
  };
  TBothOrders RunBoth(TQueryStatement& Statement, bool* Completed = nullptr) {
    TBothOrders both;
    both.Indexed = Run(Statement, nullptr, Completed);
    TDataCursor* result = Statement.PreparedQuery()->ResultTable();
    const size_t columns = Statement.PreparedQuery()->VisibleColumnCount();
    result->SelectIndex(kPhysicalOrderPos);
    both.Physical = Rows(*result, columns);
    result->SelectIndex(0);
    return both;
  }
  TBothOrders RunBoth(const std::string& Sql) {
    auto statement = Prepare(Sql);
    return RunBoth(*statement);
  }
};

TEST_F(PlainResultRowsTest, JoinRowsAreEveryPairOnceInTheOrderTheyWereRead) {
  std::vector<TRowText> pairs;
  for (const TOrderRow& o : OrderRows()) pairs.push_back({std::to_string(o.ID), "c" + std::to_string(o.CustID)});
  auto statement = Prepare("SELECT O.ID, C.Name FROM O, C WHERE O.CustID = C.CustID");
  // Twice on one prepared statement: the second run starts from an emptied
  // result and defers its index again.
  for (int run = 0; run < 2; ++run) {
    const TBothOrders both = RunBoth(*statement);
    EXPECT_THAT(both.Indexed, UnorderedElementsAreArray(pairs)) << run;
    // Index 0 is the RecordID alone: its order is the append order.
    EXPECT_EQ(both.Indexed, both.Physical) << run;
  }
}

TEST_F(PlainResultRowsTest, OrderByWithoutTopSortsAtTheBuildWithTiesInReadOrder) {
  // Ascending, NULLs first; equal (X, CustID) keep the order of reading.
  struct TCase {
    const char* Sql;
    bool ByCustomer;
  } const cases[] = {{"SELECT X, CustID, ID FROM O ORDER BY X, CustID", true},
                     {"SELECT X, CustID, ID FROM O WHERE CustID > 10 ORDER BY X", false}};
  for (const TCase& c : cases) {
    std::vector<TOrderRow> rows = OrderRows();
    if (!c.ByCustomer) rows.erase(std::remove_if(rows.begin(), rows.end(), [](const TOrderRow& o) { return o.CustID <= 10; }), rows.end());
    std::stable_sort(rows.begin(), rows.end(), [&](const TOrderRow& a, const TOrderRow& b) {
      if (c.ByCustomer) return std::tie(a.X, a.CustID) < std::tie(b.X, b.CustID);
      return a.X < b.X;
    });
    std::vector<TRowText> expected;
    for (const TOrderRow& o : rows) expected.push_back({Text(o.X), std::to_string(o.CustID), std::to_string(o.ID)});
    const TBothOrders both = RunBoth(c.Sql);
    EXPECT_EQ(both.Indexed, expected) << c.Sql;
    EXPECT_THAT(both.Physical, UnorderedElementsAreArray(expected)) << c.Sql;
  }
}

TEST_F(PlainResultRowsTest, TopAndUnionAllKeepTheirRows) {
  const std::vector<TOrderRow> rows = OrderRows();
  std::vector<TRowText> first;
  for (size_t i = 0; i < 7; ++i) first.push_back({std::to_string(rows[i].ID)});
  EXPECT_EQ(RunBoth("SELECT ID FROM O WHERE ID > 0 TOP 7").Indexed, first);

  // The second member is merged into the result after the first built its
  // index.
  std::vector<TRowText> merged;
  for (const TOrderRow& o : rows)
    if (o.CustID == 5) merged.push_back({std::to_string(o.ID)});
  for (int32_t id = 1; id <= 30; ++id) merged.push_back({std::to_string(id)});
  const TBothOrders both = RunBoth("SELECT ID FROM O WHERE CustID = 5 UNION ALL SELECT CustID FROM C");
  EXPECT_THAT(both.Indexed, UnorderedElementsAreArray(merged));
  EXPECT_THAT(both.Physical, UnorderedElementsAreArray(merged));
}

TEST_F(PlainResultRowsTest, AnAbortedLoopKeepsTheRowsReadBeforeIt) {
  Session->SetProgress(10);
  auto statement = Prepare("SELECT ID FROM O WHERE ID > 0");
  int calls = 0;
  statement->SetAbortProgressCallback(&calls, [](void* ClientData, uint16_t, bool& Abort) {
    Abort = ++*static_cast<int*>(ClientData) == 3;
  });
  bool completed = true;
  const TBothOrders both = RunBoth(*statement, &completed);
  EXPECT_FALSE(completed);
  ASSERT_FALSE(both.Indexed.empty());
  ASSERT_LT(both.Indexed.size(), OrderRows().size());
  for (size_t i = 0; i < both.Indexed.size(); ++i) EXPECT_EQ(both.Indexed[i], TRowText{std::to_string(i + 1)});
  EXPECT_EQ(both.Indexed, both.Physical);
}

TEST_F(PlainResultRowsTest, AnErrorInTheLoopLeavesNoRowsBehindForTheNextRun) {
  MakeTable("V", {{"N", dtInteger}});
  Insert("V", {{"0"}, {"1"}, {"2"}, {"3"}, {"3000"}, {"4"}});
  auto statement = Prepare("SELECT N * 1000000 FROM V WHERE N >= 0");
  TDataCursor* result = nullptr;
  std::string plan;
  int32_t code = 0;
  try {
    statement->ExecuteStatement(result, 0, nullptr, nullptr, false, plan);
  } catch (const ECorvaneEngineError& e) {
    code = e.ErrorCode;
  }
  EXPECT_NE(code, 0) << "the fifth row overflows";
  TDataCursor* table = statement->PreparedQuery()->ResultTable();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->RecordCount(), 0);

  // Without the row that overflows, the same statement gives every row.
  auto cursor = NewCursor("V");
  cursor->OpenCursor();
  std::vector<uint8_t> record(cursor->RecordSize());
  cursor->SetToBegin();
  while (cursor->GetNextRecord(record.data()) == 0) {
    bool blank = true;
    int32_t n = 0;
    cursor->GetField(1, record.data(), &n, blank);
    if (n == 3000) cursor->DeleteRecord(record.data());
  }
  cursor->CloseCursor(false);
  const TBothOrders both = RunBoth(*statement);
  const std::vector<TRowText> expected = {{"0"}, {"1000000"}, {"2000000"}, {"3000000"}, {"4000000"}};
  EXPECT_EQ(both.Indexed, expected);
  EXPECT_EQ(both.Physical, expected);
}

}  // namespace
}  // namespace corvane
