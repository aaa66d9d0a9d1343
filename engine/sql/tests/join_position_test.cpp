// Where a join moved by re-rooting goes in its new source's join list:
// after every join whose target its condition (or its target's subtree)
// reads; and a RIGHT OUTER join re-rooted under a chain of tables.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/sql/expression/exp_tree_utils.h"
#include "join_test_support.h"
#include "sqlite_peer.h"

namespace corvane::testing {
namespace {

// "Left.a = Right.b" with both columns bound to their tables.
TExpTokenTreePtr Equal(TSourceTable& Left, TSourceTable& Right) {
  TExpTokenTreePtr node(new TExpToken);
  node->SetTokenType(etBINARY);
  node->SetTokenOperator(eoEQ);
  for (TSourceTable* table : {&Left, &Right}) {
    auto* field = new TExpToken;
    field->SetTokenType(etFIELD);
    field->SetTokenOperator(eoFIELD);
    field->SetDataSource(table);
    field->SetUpperExpToken(node.get());
    if (table == &Left) node->SetLeftExpToken(field);
    else node->SetRightExpToken(field);
  }
  return node;
}

TEST(JoinPosition, AMovedJoinFollowsTheJoinsWhoseTargetsItReads) {
  TSourceTable c(nullptr), e(nullptr), x(nullptr), b(nullptr), a(nullptr);
  c.FJoins.push_back(std::make_unique<TJoin>(&c, &e, Equal(c, e), jtInner));
  c.FJoins.push_back(std::make_unique<TJoin>(&c, &x, nullptr, jtNone));

  TJoin reads_c(&c, &b, Equal(b, c), jtLeftOuter);
  EXPECT_FALSE(reads_c.DependsUpon(&e));
  EXPECT_EQ(c.GetJoinPosition(reads_c), 0u);

  TJoin reads_e(&c, &b, Equal(b, e), jtLeftOuter);
  EXPECT_TRUE(reads_e.DependsUpon(&e));
  EXPECT_FALSE(reads_e.DependsUpon(&x));
  EXPECT_EQ(c.GetJoinPosition(reads_e), 1u);

  // Through the target's own joins: B's join to A reads X.
  b.FJoins.push_back(std::make_unique<TJoin>(&b, &a, Equal(a, x), jtInner));
  EXPECT_TRUE(reads_c.DependsUpon(&x));
  EXPECT_EQ(c.GetJoinPosition(reads_c), 2u);

  // Only comparisons count: the same columns under another operator do not.
  TExpTokenTreePtr sum = Equal(b, e);
  sum->SetTokenOperator(eoADD);
  TJoin not_compared(&c, &b, std::move(sum), jtLeftOuter);
  EXPECT_FALSE(not_compared.DependsUpon(&e));
}

class RightOuterChainTest : public JoinTest {
 protected:
  RightOuterChainTest() {
    Table("A", {"X", "Z"}, {{1, 1}, {2, 0}, {3, 1}, {5, 5}});
    Table("B", {"Y", "W"}, {{1, 10}, {1, 11}, {3, 30}, {4, 40}});
    Table("C", {"Z", "V"}, {{10, 7}, {30, 8}, {50, 9}});
    Table("D", {"V", "Q"}, {{7, 70}, {9, 90}, {9, 91}});
  }
  void Table(const std::string& name, const std::vector<std::string>& columns, const std::vector<TRow>& rows) {
    MakeIntTable({name, columns, {}, rows});
    FPeer.Exec("CREATE TABLE " + name + " (" + columns[0] + " INTEGER, " + columns[1] + " INTEGER)");
    for (const TRow& row : rows)
      FPeer.Exec("INSERT INTO " + name + " VALUES (" + std::to_string(*row[0]) + ", " + std::to_string(*row[1]) + ")");
  }
  static std::vector<TRow> AsRows(const std::vector<std::vector<std::string>>& text) {
    std::vector<TRow> rows;
    for (const auto& line : text) {
      TRow row;
      for (const std::string& cell : line) row.push_back(cell == "NULL" ? TValue() : TValue(std::stoi(cell)));
      rows.push_back(row);
    }
    return rows;
  }

  TSQLitePeer FPeer;
};

TEST_F(RightOuterChainTest, ReRootedUnderThreeTablesGivesSQLitesRowsInThePlansOrder) {
  const char* queries[] = {
      "SELECT A.X, B.W, C.V FROM A INNER JOIN B ON A.X = B.Y RIGHT OUTER JOIN C ON B.W = C.Z",
      "SELECT A.X, B.W, C.V, D.Q FROM A INNER JOIN B ON A.X = B.Y INNER JOIN C ON B.W = C.Z "
      "RIGHT OUTER JOIN D ON C.V = D.V",
      "SELECT A.X, A.Z, B.W, C.V, D.Q FROM A INNER JOIN B ON A.X = B.Y INNER JOIN C ON B.W = C.Z "
      "RIGHT OUTER JOIN D ON C.V = D.V WHERE D.Q <> 91",
  };
  for (const char* sql : queries) {
    SCOPED_TRACE(sql);
    std::vector<std::string> plan;
    const std::vector<TRow> rows = Run(sql, &plan);
    EXPECT_EQ(Sorted(rows), Sorted(AsRows(FPeer.Rows(sql)))) << sql;
    // The plan names the tables in the order they are read: the driver
    // (the RIGHT OUTER join's target), then each join of the tree in list
    // order, every join after the ones whose tables it reads.
    auto statement = Prepare(sql);
    const TDataQuery& query = statement->PreparedQuery()->Query();
    const std::string description = statement->PreparedQuery()->JoinGraph().JoinDescription();
    EXPECT_EQ(description.rfind("The driver table is the " + query.FSourceTables.front()->TableName(), 0), 0u)
        << description;
    EXPECT_EQ(query.FSourceTables.front()->TableName(), std::string(sql).substr(std::string(sql).rfind("JOIN ") + 5, 1))
        << sql;
    size_t at = 0;
    for (const auto& table : query.FSourceTables)
      for (const auto& join : table->FJoins) {
        const std::string line = "The " + table->TableName() + " table (" + table->AliasName() + ") is joined to the " +
                                 join->FTargetTable->TableName() + " table";
        const size_t found = description.find(line, at);
        EXPECT_NE(found, std::string::npos) << line << "\n" << description;
        if (found != std::string::npos) at = found;
        // A join comes after its source's joins whose targets it reads.
        const auto& joins = table->FJoins;
        const size_t index = size_t(std::find_if(joins.begin(), joins.end(),
                                                 [&](const auto& j) { return j.get() == join.get(); }) -
                                    joins.begin());
        for (size_t later = index + 1; later < joins.size(); ++later)
          EXPECT_FALSE(join->DependsUpon(joins[later]->FTargetTable)) << sql;
      }
  }
}

}  // namespace
}  // namespace corvane::testing
