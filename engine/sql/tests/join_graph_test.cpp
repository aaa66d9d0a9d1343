// The join tree preparation builds: links, JOIN clauses, WHERE comparisons
// turned into joins or scan conditions, RIGHT OUTER re-rooting and the
// errors of JOIN attachment.
#include <gtest/gtest.h>

#include "engine/expression/exp_tree_utils.h"
#include "join_test_support.h"

namespace corvane::testing {
namespace {

// The rows make the join types give different results: A.X = 2 has no match in B, B.Y = 4 has none
// in A, and B.Y = 1 occurs twice. A.X and B.Y are indexed, while B.W and both columns of C are
// not.
class JoinGraphTest : public JoinTest {
 protected:
  JoinGraphTest() {
    MakeIntTable({"A", {"X", "Z"}, {"X"}, {{1, 1}, {2, 0}, {3, 1}}});
    MakeIntTable({"B", {"Y", "W"}, {"Y"}, {{1, 10}, {1, 11}, {3, 30}, {4, 40}}});
    MakeIntTable({"C", {"Z", "V"}, {}, {{10, 7}, {30, 8}}});
  }

  // The index follows the order of the source tables after preparation, not the order in the
  // statement; after re-rooting, 0 is the new driving table.
  static TSourceTable& Table(TQueryStatement& s, size_t i) { return *s.PreparedQuery()->Query().FSourceTables[i]; }
  static TJoinGraph& Graph(TQueryStatement& s) { return s.PreparedQuery()->JoinGraph(); }
};

TEST_F(JoinGraphTest, WhereEqualityBetweenTwoTablesBecomesAnInnerJoin) {
  auto s = Prepare("SELECT A.X, B.W FROM A, B WHERE A.X = B.Y");
  TSourceTable& a = Table(*s, 0);
  ASSERT_EQ(a.AliasName(), "A");
  ASSERT_EQ(a.FJoins.size(), 1u);
  EXPECT_EQ(a.FJoins[0]->FJoinType, jtInner);
  EXPECT_EQ(a.FJoins[0]->FTargetTable, &Table(*s, 1));
  ASSERT_TRUE(a.FJoins[0]->FJoinTokens);
  EXPECT_EQ(ExpTokenToText(a.FJoins[0]->FJoinTokens.get()), "A.X = B.Y");
  // The comparison has moved into the join. Had it also stayed in the WHERE or scan tokens, it
  // would be evaluated a second time for the joined rows.
  EXPECT_FALSE(s->PreparedQuery()->Query().FWhereExpressionTokens);
  EXPECT_FALSE(Graph(*s).FScanExpressionTokens);

  std::vector<std::string> plan;
  EXPECT_EQ(Sorted(Run("SELECT A.X, B.W FROM A, B WHERE A.X = B.Y", &plan)),
            (std::vector<TRow>{{1, 10}, {1, 11}, {3, 30}}));
  auto line = [&](const std::string& text) { return std::find(plan.begin(), plan.end(), text) != plan.end(); };
  EXPECT_TRUE(line("Join Execution"));
  EXPECT_TRUE(line("The expression:"));
  EXPECT_TRUE(line("A.X = B.Y"));
  EXPECT_TRUE(line("is OPTIMIZED"));  // B has an index on Y
}

TEST_F(JoinGraphTest, OrWithASingleTableConditionIsAScanConditionOverACartesianLink) {
  const std::string sql = "SELECT A.X, B.Y, B.W FROM A, B WHERE A.X = B.Y OR A.Z = 1";
  auto s = Prepare(sql);
  TSourceTable& a = Table(*s, 0);
  ASSERT_EQ(a.FJoins.size(), 1u);
  // The OR can hold without a match in B, so it cannot serve as a join condition. A link without a
  // condition still connects B to the tree, and the whole expression is tested on the combined
  // rows.
  EXPECT_EQ(a.FJoins[0]->FJoinType, jtNone);
  EXPECT_FALSE(a.FJoins[0]->FJoinTokens);
  ASSERT_TRUE(Graph(*s).FScanExpressionTokens);
  EXPECT_EQ(ExpTokenToText(Graph(*s).FScanExpressionTokens.get()), "A.X = B.Y OR A.Z = 1");

  std::vector<std::string> plan;
  const auto rows = Sorted(Run(sql, &plan));
  std::vector<TRow> expected;
  // Two A rows times four B rows give eight rows. The pair 1 = 1 satisfies both sides of the OR
  // but still appears once.
  for (int x : {1, 3})  // A.Z = 1: every B row
    for (auto b : std::vector<TRow>{{1, 10}, {1, 11}, {3, 30}, {4, 40}}) expected.push_back({x, b[0], b[1]});
  expected.push_back({2, std::nullopt, std::nullopt});
  expected.pop_back();  // A.X = 2 matches no B row and A.Z = 0
  EXPECT_EQ(rows, Sorted(expected));
  EXPECT_NE(std::find(plan.begin(), plan.end(), "Scan Expression Execution"), plan.end());
}

TEST_F(JoinGraphTest, RightOuterJoinRunsAsLeftOuterJoinFromItsTarget) {
  const std::string sql = "SELECT A.X, B.Y, B.W FROM A RIGHT OUTER JOIN B ON A.X = B.Y";
  auto s = Prepare(sql);
  TSourceTable& driver = Table(*s, 0);
  EXPECT_EQ(driver.AliasName(), "B");
  ASSERT_EQ(driver.FJoins.size(), 1u);
  EXPECT_EQ(driver.FJoins[0]->FJoinType, jtLeftOuter);
  EXPECT_EQ(driver.FJoins[0]->FTargetTable->AliasName(), "A");
  // The operands are exchanged along with the direction of the join, so that the new source B
  // stands on the left.
  EXPECT_EQ(ExpTokenToText(driver.FJoins[0]->FJoinTokens.get()), "B.Y = A.X");
  EXPECT_EQ(Sorted(Run(sql)), Sorted({{1, 1, 10}, {1, 1, 11}, {3, 3, 30}, {std::nullopt, 4, 40}}));
}

TEST_F(JoinGraphTest, LeftOuterJoinKeepsUnmatchedRowsOnceWithBlankTarget) {
  EXPECT_EQ(Sorted(Run("SELECT A.X, B.W FROM A LEFT OUTER JOIN B ON A.X = B.Y")),
            Sorted({{1, 10}, {1, 11}, {2, std::nullopt}, {3, 30}}));
  EXPECT_EQ(Sorted(Run("SELECT A.X, B.W FROM A INNER JOIN B ON A.X = B.Y")), Sorted({{1, 10}, {1, 11}, {3, 30}}));
  // A condition on the target alone that no index serves is tested on the
  // target's rows; the unmatched left rows still appear once.
  auto s = Prepare("SELECT A.X, B.W FROM A LEFT OUTER JOIN B ON A.X = B.Y AND B.W > 10");
  // The extra condition belongs to the match and must not be applied to the finished rows. For A.X
  // = 1 it rejects W = 10 and keeps 11; applied after the join, it would also drop the blank row
  // of A.X = 2.
  EXPECT_TRUE(Table(*s, 1).FJoinScanTokens);
  EXPECT_EQ(Sorted(Run("SELECT A.X, B.W FROM A LEFT OUTER JOIN B ON A.X = B.Y AND B.W > 10")),
            Sorted({{1, 11}, {2, std::nullopt}, {3, 30}}));
}

TEST_F(JoinGraphTest, WhereConditionOnOuterTargetIsTestedOnEachRow) {
  std::vector<std::string> plan;
  // Filtering B by this condition before the join would be wrong: A.X = 2 and A.X = 3 would then
  // find no match and come back with a blank B. Tested after the join, it removes both rows.
  EXPECT_EQ(Sorted(Run("SELECT A.X, B.W FROM A LEFT OUTER JOIN B ON A.X = B.Y WHERE B.Y = 1", &plan)),
            Sorted({{1, 10}, {1, 11}}));
  // This text, line break included, is a single plan entry, and std::find compares whole entries.
  const std::string outer =
      "will be applied to each candidate row in the result set as the result set is\r\n"
      "generated due to the B table (B) being the target of an OUTER join";
  EXPECT_NE(std::find(plan.begin(), plan.end(), outer), plan.end()) << ::testing::PrintToString(plan);
}

struct TAttachError {
  const char* Name;
  const char* Sql;
  const char* Message;
};

// GoogleTest finds this overload by its signature and prints the statement for a parameter;
// without it the struct would be shown as raw bytes.
void PrintTo(const TAttachError& c, std::ostream* os) { *os << c.Sql; }

// Derives from JoinGraphTest so that tables A, B and C exist for the statements under test.
class JoinAttachErrorTest : public JoinGraphTest, public ::testing::WithParamInterface<TAttachError> {};

TEST_P(JoinAttachErrorTest, RaisesAStatementError) {
  const auto e = PrepareError(GetParam().Sql);
  ASSERT_TRUE(e) << GetParam().Sql;
  EXPECT_EQ(e->Code, CORVANE_SQLPARSE);
  // Compares just the beginning of the message, so an expected text may stop before the end of the
  // real one.
  EXPECT_EQ(e->Message.substr(0, std::string(GetParam().Message).size()), GetParam().Message) << e->Message;
}

// The lambda at the end builds the test names from the Name field, so the names must be unique and
// made of characters GoogleTest accepts. In MultipleTargets, C is reached from B through the JOIN
// clause and from A through the WHERE clause.
INSTANTIATE_TEST_SUITE_P(
    Cases, JoinAttachErrorTest,
    ::testing::Values(
        TAttachError{"NoSourceTable", "SELECT * FROM A JOIN B ON B.Y = 1", "JOIN clause expression for table B is invalid"},
        TAttachError{"LaterSourceTable", "SELECT * FROM A JOIN B ON B.Y = C.Z, C",
                     "Table correlation name C in JOIN clause expression is invalid"},
        TAttachError{"MultipleTargets", "SELECT * FROM A, B LEFT OUTER JOIN C ON B.Y = C.Z WHERE A.X = C.Z",
                     "Table correlation name C is the target of multiple join conditions in the WHERE or JOIN clause"},
        // A data change keeps its target as the driving table.
        TAttachError{"RightOuterDelete", "DELETE FROM A RIGHT OUTER JOIN B ON A.X = B.Y",
                     "B table cannot be the target of a RIGHT OUTER JOIN"}),
    [](const ::testing::TestParamInfo<TAttachError>& info) { return std::string(info.param.Name); });

TEST_F(JoinGraphTest, UnindexedConditionCostlierThanThePlacedFiltersIsTestedRowByRow) {
  std::vector<std::string> plan;
  // B.Y = 1 has the rows W = 10 and W = 11, and the condition on W leaves the first.
  EXPECT_EQ(Sorted(Run("SELECT A.X, B.W FROM A, B WHERE A.X = B.Y AND A.X = 1 AND B.W < 11", &plan)),
            (std::vector<TRow>{{1, 10}}));
  std::string text;
  // The entries are joined with line feeds so that one search can span an expression, the empty
  // entry after it and its verdict.
  for (const auto& l : plan) text += l + "\n";
  EXPECT_NE(text.find("A.X = 1\n\nis OPTIMIZED, covers 1 rows or index keys"), std::string::npos) << text;
  EXPECT_NE(text.find("B.W < 11\n\nis UN-OPTIMIZED and will be applied to each candidate row in the B table (B)"),
            std::string::npos)
      << text;
}

}  // namespace
}  // namespace corvane::testing
