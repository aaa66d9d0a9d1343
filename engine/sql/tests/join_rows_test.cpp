// Reading joined rows: the order of nested reading, join ordering by table
// size and its NOJOINOPTIMIZE opt-out, backward reading, and the join
// filters that serve the targets.
#include <gtest/gtest.h>

#include "join_test_support.h"

namespace corvane::testing {
namespace {

// Looks for a whole plan entry, not a part of one. An entry can itself contain \r\n, and the text
// must then contain the same breaks.
bool HasLine(const std::vector<std::string>& plan, const std::string& text) {
  return std::find(plan.begin(), plan.end(), text) != plan.end();
}

// B.AK refers to A.K and C.BK to B.K. The record B 30 is the odd one out: its AK of 3 is missing
// from A, and no C row refers to it. None of the three tables is given an index.
class JoinRowsTest : public JoinTest {
 protected:
  JoinRowsTest() {
    MakeIntTable({"A", {"K"}, {}, {{1}, {2}}});
    MakeIntTable({"B", {"K", "AK"}, {}, {{10, 1}, {11, 1}, {20, 2}, {30, 3}}});
    MakeIntTable({"C", {"K", "BK"}, {}, {{100, 10}, {101, 10}, {110, 11}, {200, 20}}});
  }
};

TEST_F(JoinRowsTest, ChainAdvancesTheLastTableFirst) {
  const std::string sql =
      "SELECT A.K, B.K, C.K FROM A JOIN B ON A.K = B.AK JOIN C ON B.K = C.BK NOJOINOPTIMIZE";
  // C moves first under B 10, giving 100 and 101; then B moves on to 11, and last of all A moves
  // to 2. NOJOINOPTIMIZE keeps A as the driving table, which is why the exact order can be
  // compared without sorting.
  const std::vector<TRow> forward{{1, 10, 100}, {1, 10, 101}, {1, 11, 110}, {2, 20, 200}};
  EXPECT_EQ(Run(sql), forward);
  // Backwards the same rows come in exactly the reverse order.
  EXPECT_EQ(Run(sql, nullptr, true), std::vector<TRow>(forward.rbegin(), forward.rend()));
}

TEST_F(JoinRowsTest, ChainWithOuterJoinsBlanksEverythingBelowAnUnmatchedRow) {
  const std::string sql =
      "SELECT B.K, C.K FROM B LEFT OUTER JOIN C ON B.K = C.BK NOJOINOPTIMIZE";
  EXPECT_EQ(Run(sql), (std::vector<TRow>{{10, 100}, {10, 101}, {11, 110}, {20, 200}, {30, std::nullopt}}));
  // B 30 finds neither an A nor a C row and is still returned once, with both sides blank. This
  // statement allows reordering, so the rows are sorted before the comparison.
  EXPECT_EQ(Sorted(Run("SELECT A.K, B.K, C.K FROM B LEFT OUTER JOIN A ON B.AK = A.K "
                       "LEFT OUTER JOIN C ON B.K = C.BK")),
            Sorted({{1, 10, 100}, {1, 10, 101}, {1, 11, 110}, {2, 20, 200}, {std::nullopt, 30, std::nullopt}}));
}

TEST_F(JoinRowsTest, DeepChainsReadBackwardsGiveTheForwardRowsReversed) {
  // Five tables deep, inner and LEFT OUTER joins, rows without a match at
  // several depths: a blanked table below an unmatched row stands where the
  // read comes from, so stepping back past it finds nothing under a filter
  // left from another row.
  MakeIntTable({"D", {"K", "CK"}, {}, {{1000, 100}, {1001, 101}, {1100, 110}}});
  // The chain breaks at different depths: C 101 leads to D 1001, which has no E row, while C 200
  // has no D row at all.
  MakeIntTable({"E", {"K", "DK"}, {}, {{9000, 1000}, {9001, 1000}, {9100, 1100}}});
  // In the first case all joins are inner, so broken chains vanish and three rows remain. The
  // second keeps the broken chains but loses B 30 through its inner join with A. The third drives
  // from B and keeps 30 with three blank columns.
  struct TCase {
    const char* Sql;
    std::vector<TRow> Forward;
  } const cases[] = {
      {"SELECT A.K, B.K, C.K, D.K, E.K FROM A JOIN B ON A.K = B.AK JOIN C ON B.K = C.BK "
       "JOIN D ON C.K = D.CK JOIN E ON D.K = E.DK NOJOINOPTIMIZE",
       {{1, 10, 100, 1000, 9000}, {1, 10, 100, 1000, 9001}, {1, 11, 110, 1100, 9100}}},
      {"SELECT A.K, B.K, C.K, D.K, E.K FROM A JOIN B ON A.K = B.AK LEFT OUTER JOIN C ON B.K = C.BK "
       "LEFT OUTER JOIN D ON C.K = D.CK LEFT OUTER JOIN E ON D.K = E.DK NOJOINOPTIMIZE",
       {{1, 10, 100, 1000, 9000},
        {1, 10, 100, 1000, 9001},
        {1, 10, 101, 1001, std::nullopt},
        {1, 11, 110, 1100, 9100},
        {2, 20, 200, std::nullopt, std::nullopt}}},
      {"SELECT B.K, C.K, D.K, E.K FROM B LEFT OUTER JOIN C ON B.K = C.BK "
       "LEFT OUTER JOIN D ON C.K = D.CK LEFT OUTER JOIN E ON D.K = E.DK NOJOINOPTIMIZE",
       {{10, 100, 1000, 9000},
        {10, 100, 1000, 9001},
        {10, 101, 1001, std::nullopt},
        {11, 110, 1100, 9100},
        {20, 200, std::nullopt, std::nullopt},
        {30, std::nullopt, std::nullopt, std::nullopt}}},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(Run(c.Sql), c.Forward) << c.Sql;
    // Reversing the forward list also checks where the blank rows stand, which a sorted comparison
    // would miss.
    EXPECT_EQ(Run(c.Sql, nullptr, true), std::vector<TRow>(c.Forward.rbegin(), c.Forward.rend())) << c.Sql;
  }
}

TEST_F(JoinRowsTest, InSubSelectFiltersTheSubQueryForEachOuterRow) {
  // An index on K lets the sub-query's automatic ordering be served, so that
  // its result is its own live cursor.
  MakeIntTable({"S", {"K"}, {"K"}, {{1}, {2}}});
  std::vector<std::string> plan;
  EXPECT_EQ(Sorted(Run("SELECT B.K FROM B WHERE B.AK IN (SELECT K FROM S)", &plan)),
            (std::vector<TRow>{{10}, {11}, {20}}));
  EXPECT_NE(std::find(plan.begin(), plan.end(), "Sub-Query Execution"), plan.end());
  // B.AK holds 1, 1, 2 and 3, and S holds 1 and 2, so B 30 with its 3 is the one row outside the
  // set.
  EXPECT_EQ(Sorted(Run("SELECT B.K FROM B WHERE B.AK NOT IN (SELECT K FROM S)")), (std::vector<TRow>{{30}}));
  // No row of S has K > 5. With an empty sub-query IN is false for each outer row and NOT IN is
  // true for each, so the first statement returns nothing and the second all four rows.
  EXPECT_EQ(Run("SELECT B.K FROM B WHERE B.AK IN (SELECT K FROM S WHERE K > 5)"), std::vector<TRow>{});
  EXPECT_EQ(Sorted(Run("SELECT B.K FROM B WHERE B.AK NOT IN (SELECT K FROM S WHERE K > 5)")),
            (std::vector<TRow>{{10}, {11}, {20}, {30}}));
}

TEST_F(JoinRowsTest, RowAfterADeleteOfTheDrivingRecord) {
  // The statement is prepared but not executed; the test places the conditions and runs the delete
  // loop itself, so that it can watch how the row reader behaves when the driving record
  // disappears.
  auto statement = Prepare("DELETE FROM B JOIN A ON B.AK = A.K");
  TPreparedQuery& query = *statement->PreparedQuery();
  TWherePlacement placement(query);
  placement.PlaceConditions();
  TQueryRows rows(query);
  TPreparedSource& driver = *query.Source(query.Query().MasterSourceTable());
  ASSERT_EQ(driver.Table->AliasName(), "B");
  std::vector<TRow> deleted;
  // NextRowAfterDelete takes the place of the ordinary step because the record the driver stood on
  // is gone. If it moved one record too far, 11 would be missing from the list; A.K is unique, so
  // no B row should come up twice.
  for (bool ok = rows.FirstRow(); ok; ok = rows.NextRowAfterDelete()) {
    // The key is copied out of the row buffer before the record is deleted.
    int32_t k = 0;
    bool blank = true;
    driver.DataCursor->GetField(1, driver.CurRecordBuffer.data(), &k, blank);
    deleted.push_back({k});
    // Reads the current record into the buffer again, and that same buffer is then passed to
    // DeleteRecord. The assertion ends the test if the cursor no longer stands on a readable
    // record.
    ASSERT_EQ(driver.DataCursor->GetCurrentRecord(driver.CurRecordBuffer.data(), true), 0);
    driver.DataCursor->DeleteRecord(driver.CurRecordBuffer.data());
  }
  EXPECT_EQ(deleted, (std::vector<TRow>{{10}, {11}, {20}}));
  // B 30 never joined a row of A, so the DELETE must leave it in place.
  EXPECT_EQ(Run("SELECT K FROM B"), (std::vector<TRow>{{30}}));
}

TEST_F(JoinRowsTest, PlanOfADeclaredOrderChain) {
  std::vector<std::string> plan;
  Run("SELECT A.K, B.K, C.K FROM A JOIN B ON A.K = B.AK JOIN C ON B.K = C.BK NOJOINOPTIMIZE", &plan);
  // Each string is one plan entry, so the description of the whole tree, with its \r\n breaks,
  // counts as one. Neither B.AK nor C.BK has an index, hence the two UN-OPTIMIZED verdicts.
  const std::vector<std::string> expected{
      "Join Ordering",
      "-------------",
      "",
      "The driver table is the A table (A)\r\n\r\nThe A table (A) is joined to the B table (B) with the INNER JOIN "
      "expression:\r\n\r\nA.K = B.AK\r\n\r\nThe B table (B) is joined to the C table (C) with the INNER JOIN "
      "expression:\r\n\r\nB.K = C.BK",
      "",
      "The joins have not been attempted to be optimized due to the inclusion of the\r\nNOJOINOPTIMIZE clause",
      "",
      "Join Execution",
      "--------------",
      "",
      "Costs ARE NOT being taken into account when executing this join",
      "Use the JOINOPTIMIZECOSTS clause at the end of the SQL statement to force the\r\noptimizer to consider costs "
      "when optimizing this join",
      "",
      "The expression:",
      "",
      "A.K = B.AK",
      "",
      "is UN-OPTIMIZED",
      "",
      "The expression:",
      "",
      "B.K = C.BK",
      "",
      "is UN-OPTIMIZED",
      "",
  };
  // The join sections, between the statement's header and footer.
  const auto from = std::find(plan.begin(), plan.end(), "Join Ordering");
  ASSERT_NE(from, plan.end());
  // The length is limited to what the plan has left after the heading, so a plan that is too short
  // shows up as a difference and is not read past its end.
  const std::vector<std::string> sections(from, from + std::min<std::ptrdiff_t>(plan.end() - from, expected.size()));
  EXPECT_EQ(sections, expected) << ::testing::PrintToString(plan);
}

// A join between an INTEGER and a FLOAT column: 2.5 is never truncated
// into a match with 2, whichever table drives.
TEST_F(JoinRowsTest, JoinConstantsKeepTheirOwnType) {
  TDataTableCreateParams params;
  params.FieldDefinitions = Layout({Field(1, "F", dtFloat)});
  params.IndexDefinitions = {AutoPrimaryIndexDefinition()};
  // CreateDataTable returns an open table, which is closed here; the rows are written through a
  // separate cursor.
  Directory->CloseDataTable(Directory->CreateDataTable("F", params, false), false, false, false, false);
  auto cursor = NewCursor("F");
  cursor->OpenCursor();
  std::vector<uint8_t> record(cursor->RecordSize());
  for (double v : {2.5, 1.0}) {
    // The buffer is reused for both rows, so it is initialized again before each value is put.
    cursor->InitRecord(record.data());
    cursor->PutField(1, record.data(), &v);
    cursor->AppendRecord(record.data());
  }
  cursor->CloseCursor(true);
  MakeIntTable({"I", {"X"}, {"X"}, {{1}, {2}, {3}}});
  EXPECT_EQ(Run("SELECT I.X FROM I, F WHERE I.X = F.F NOJOINOPTIMIZE"), (std::vector<TRow>{{1}}));
  EXPECT_EQ(Run("SELECT I.X FROM F, I WHERE F.F = I.X NOJOINOPTIMIZE"), (std::vector<TRow>{{1}}));
  // 2.5 comes first in F and matches 3 alone; 1.0 then matches 1, 2 and 3. Truncating 2.5 to 2
  // would add a 2 to the first group.
  EXPECT_EQ(Run("SELECT I.X FROM F JOIN I ON I.X >= F.F NOJOINOPTIMIZE"), (std::vector<TRow>{{3}, {1}, {2}, {3}}));
}

// Big has 40 rows with K from 0 to 39 and Small has three, a clear difference in size for the join
// ordering to act on. Small's K of 99 lies outside Big's range, so the join gives the two rows in
// Expected.
class JoinOrderingTest : public JoinTest {
 protected:
  JoinOrderingTest() {
    std::vector<std::vector<TValue>> big;
    for (int i = 0; i < 40; ++i) big.push_back({i, i % 7});
    MakeIntTable({"Big", {"K", "G"}, {"K"}, big});
    MakeIntTable({"Small", {"K", "V"}, {}, {{3, 30}, {5, 50}, {99, 990}}});
  }
  const std::vector<TRow> Expected{{3, 30}, {5, 50}};
};

TEST_F(JoinOrderingTest, SmallerInnerTargetBecomesTheDrivingTable) {
  const std::string sql = "SELECT Big.K, Small.V FROM Big, Small WHERE Big.K = Small.K";
  std::vector<std::string> plan;
  // Uses Prepare and ExecuteStatement in place of Run because the prepared query is inspected
  // after execution and then executed again.
  auto statement = Prepare(sql);
  TDataCursor* result = nullptr;
  std::string text;
  statement->ExecuteStatement(result, 0, nullptr, nullptr, true, text);
  EXPECT_EQ(Sorted(statement->Rows), Expected);
  plan = statement->Plan();
  EXPECT_TRUE(HasLine(plan, "Optimized Join Ordering")) << text;
  // Big comes first in the FROM clause, so finding Small here shows that execution rebuilt the
  // tree. The description below also has the equality turned round to start from Small.
  EXPECT_EQ(statement->PreparedQuery()->Query().MasterSourceTable()->AliasName(), "Small");
  EXPECT_TRUE(HasLine(plan, "The driver table is the Small table (Small)\r\n\r\nThe Small table (Small) is joined to the "
                            "Big table (Big) with the INNER JOIN\r\nexpression:\r\n\r\nSmall.K = Big.K"))
      << text;
  // Executing again starts from the tree as it was left and finds the same rows.
  statement->ExecuteStatement(result, 0, nullptr, nullptr, false, text);
  // Sorted keeps duplicates, so this would also fail if rows of the first execution were still in
  // Rows.
  EXPECT_EQ(Sorted(statement->Rows), Expected);
}

TEST_F(JoinOrderingTest, NoJoinOptimizeKeepsTheDeclaredOrder) {
  auto statement = Prepare("SELECT Big.K, Small.V FROM Big, Small WHERE Big.K = Small.K NOJOINOPTIMIZE");
  TDataCursor* result = nullptr;
  std::string text;
  statement->ExecuteStatement(result, 0, nullptr, nullptr, true, text);
  EXPECT_EQ(Sorted(statement->Rows), Expected);
  const auto& plan = statement->Plan();
  EXPECT_EQ(statement->PreparedQuery()->Query().MasterSourceTable()->AliasName(), "Big");
  EXPECT_TRUE(HasLine(plan, "The joins have not been attempted to be optimized due to the inclusion of the\r\n"
                            "NOJOINOPTIMIZE clause"))
      << text;
  EXPECT_FALSE(HasLine(plan, "Optimizer will attempt to re-order the joins to a more optimal order"));
  // Whole entries are counted, so the heading "Optimized Join Ordering" would not be included in
  // this number.
  EXPECT_EQ(std::count(plan.begin(), plan.end(), "Join Ordering"), 1);
}

TEST_F(JoinOrderingTest, IndexedWhereConditionsBecomeFiltersBeforeTheJoin) {
  std::vector<std::string> plan;
  // Big.K > 4 removes the pair 3, 30 and leaves 5, 50. The row with V = 990 fails its own
  // condition and has no partner in Big either.
  EXPECT_EQ(Sorted(Run("SELECT Big.K, Small.V FROM Big, Small WHERE Big.K = Small.K AND Big.K > 4 AND Small.V < 100",
                       &plan)),
            (std::vector<TRow>{{5, 50}}));
  std::string text;
  for (const auto& l : plan) text += l + "\n";
  // The keys 5 to 39 satisfy the condition, which makes 35.
  EXPECT_NE(text.find("Big.K > 4\n\nis OPTIMIZED, covers 35 rows or index keys"), std::string::npos) << text;
  // Small.V has no index: a filter when it costs no more than the others.
  EXPECT_NE(text.find("Small.V < 100\n\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace corvane::testing
