// Single-table GROUP BY, ORDER BY, DISTINCT and TOP queries over the same
// NULL-free data give the same rows here and in SQLite.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "sqlite_differential_support.h"

namespace corvane {
namespace {

// One query in both dialects. Ordered: the ORDER BY covers every selected
// column, so the row sequence must match, not only the multiset.
struct TDiffQuery {
  // The two texts differ where the dialects do: TOP against LIMIT, and an ORDER BY added for
  // SQLite where the engine returns groups in order by itself.
  std::string Engine;
  std::string SQLite;
  bool Ordered;
};

class SelectSQLiteDiffTest : public SqliteDifferentialTest {
 protected:
  SelectSQLiteDiffTest() {
    // The index covers A only, so conditions on A can use it and those on B, C or E cannot.
    MakeTable("D", {{"A", dtInteger}, {"B", dtInteger}, {"C", dtString, 8}, {"E", dtSmallInt}}, {1});
    ExecuteSQLite("CREATE TABLE D (A INTEGER, B INTEGER, C TEXT, E INTEGER)");
    // The fixed seed gives the same 300 rows on every run, so a failure can be repeated.
    std::mt19937 random(20261221);
    std::vector<std::vector<TCellText>> rows;
    // One transaction around the inserts, since SQLite would otherwise commit each row by itself.
    ExecuteSQLite("BEGIN");
    for (int i = 0; i < 300; ++i) {
      // The remainder is taken while the number is still unsigned, so it cannot be negative. A
      // runs from 0 to 11, B from -300 to 699 and E from 0 to 6; the small ranges give many
      // duplicates for grouping and DISTINCT.
      const int a = int(random() % 12), b = int(random() % 1000) - 300, e = int(random() % 7);
      const std::string c(1, char('a' + random() % 6));
      rows.push_back({std::to_string(a), std::to_string(b), c + c, std::to_string(e)});
      ExecuteSQLite("INSERT INTO D VALUES (" + std::to_string(a) + "," + std::to_string(b) + ",'" + c + c + "'," +
                    std::to_string(e) + ")");
    }
    ExecuteSQLite("COMMIT");
    Insert("D", rows);
  }
};

std::vector<TDiffQuery> Queries() {
  std::vector<TDiffQuery> queries;
  std::mt19937 random(7);
  // Both bounds are included: n(1, 40) takes a remainder of 40, which is 0 to 39, and adds 1.
  auto n = [&](int Low, int High) { return std::to_string(Low + int(random() % uint32_t(High - Low + 1))); };
  for (int i = 0; i < 8; ++i) {
    // A bound of 699 or 700 for B lets no row through, so empty results can occur as well.
    const std::string k = n(-300, 700), top = n(1, 40), h = n(10, 40), a = n(0, 11);
    const std::string where = " WHERE B > " + k;
    queries.push_back({"SELECT A, COUNT(*), SUM(B), MIN(C), MAX(B) FROM D" + where + " GROUP BY A",
                       "SELECT A, COUNT(*), SUM(B), MIN(C), MAX(B) FROM D" + where + " GROUP BY A ORDER BY A", true});
    // SQLite's own AVG returns a floating-point number. Dividing the integer sum by the count
    // drops the fraction towards zero, as the engine does: a sum of -7 over 2 rows gives -3 in
    // both.
    queries.push_back({"SELECT C, E, COUNT(B), AVG(B) FROM D WHERE A <> " + a + " GROUP BY C, E",
                       "SELECT C, E, COUNT(B), CAST(SUM(B) / COUNT(B) AS INTEGER) FROM D WHERE A <> " + a +
                           " GROUP BY C, E ORDER BY C, E",
                       true});
    // The 300 rows spread over 12 values of A make about 25 per group, so limits from 10 to 40 can
    // both keep and drop groups.
    queries.push_back({"SELECT A, SUM(E), COUNT(*) FROM D GROUP BY A HAVING COUNT(*) > " + h,
                       "SELECT A, SUM(E), COUNT(*) FROM D GROUP BY A HAVING COUNT(*) > " + h + " ORDER BY A", true});
    queries.push_back({"SELECT B, A FROM D" + where + " ORDER BY B DESC, A",
                       "SELECT B, A FROM D" + where + " ORDER BY B DESC, A", true});
    // Rows with equal C may come in either order of B, hence not Ordered. With a bound of 0 or 1
    // the range is empty.
    queries.push_back({"SELECT C, B FROM D WHERE A BETWEEN 2 AND " + a + " ORDER BY C",
                       "SELECT C, B FROM D WHERE A BETWEEN 2 AND " + a + " ORDER BY C", false});
    queries.push_back({"SELECT DISTINCT A, C FROM D" + where, "SELECT DISTINCT A, C FROM D" + where, false});
    queries.push_back({"SELECT DISTINCT E FROM D WHERE C = 'bb' OR A = " + a + " ORDER BY E",
                       "SELECT DISTINCT E FROM D WHERE C = 'bb' OR A = " + a + " ORDER BY E", true});
    // Rows that tie on both sort columns are identical here, so the cut cannot make the results
    // differ.
    queries.push_back({"SELECT B, C FROM D ORDER BY B, C TOP " + top, "SELECT B, C FROM D ORDER BY B, C LIMIT " + top,
                       true});
    queries.push_back({"SELECT A, B FROM D ORDER BY A TOP " + top, "SELECT A, B FROM D ORDER BY A LIMIT " + top,
                       false});
    queries.push_back({"SELECT DISTINCT C FROM D ORDER BY C DESC TOP 3",
                       "SELECT DISTINCT C FROM D ORDER BY C DESC LIMIT 3", true});
    // Sorting uses the alias of a computed column: A = 3 and E = 2 give V = 8.
    queries.push_back({"SELECT A * 2 + E AS V, B FROM D WHERE E < 3 ORDER BY V, B",
                       "SELECT A * 2 + E AS V, B FROM D WHERE E < 3 ORDER BY V, B", true});
  }
  return queries;
}

TEST_F(SelectSQLiteDiffTest, SameRowsAsSQLite) {
  for (const TDiffQuery& query : Queries()) {
    std::vector<TRowText> ours = Run(query.Engine);
    std::vector<TRowText> theirs = SQLiteRows(query.SQLite);
    // Both sides are sorted as text, so "10" comes before "9". That does no harm, because the two
    // lists only need the same order.
    if (!query.Ordered) {
      std::sort(ours.begin(), ours.end());
      std::sort(theirs.begin(), theirs.end());
    }
    EXPECT_EQ(ours, theirs) << query.Engine;
    // One mismatch is enough; further queries over the same data would mostly repeat it.
    if (HasFailure()) break;
  }
}

// E has only seven values in 300 rows, so a cut often falls among equal ones. As E is the only
// column selected, tied rows look the same and the lists can be compared in order.
TEST_F(SelectSQLiteDiffTest, TopWithTiesKeepsRowsOfTheBestValues) {
  // Only the ORDER BY column is compared: which of equal rows stay is free.
  for (int top : {1, 5, 17, 60}) {
    const std::string t = std::to_string(top);
    std::vector<TRowText> ours = Run("SELECT E FROM D ORDER BY E DESC TOP " + t);
    EXPECT_EQ(ours, SQLiteRows("SELECT E FROM D ORDER BY E DESC LIMIT " + t)) << top;
  }
}

// Live results (no ORDER BY): the table's own cursor with computed columns,
// read before and after its statement is freed.
TEST_F(SelectSQLiteDiffTest, LiveSingleTableQueriesWithComputedColumns) {
  std::mt19937 random(11);
  auto n = [&](int Low, int High) { return std::to_string(Low + int(random() % uint32_t(High - Low + 1))); };
  for (int i = 0; i < 6; ++i) {
    const std::string k = n(-300, 700), a = n(0, 11), e = n(0, 6);
    // The SQL is valid in both dialects and goes unchanged to each. The last range may reach past
    // the largest A: 11 gives 11 to 14, which matches A = 11 only.
    for (const std::string& sql :
         {"SELECT A, B + E AS V, C FROM D WHERE B > " + k, "SELECT B * 2 - A, UPPER(C) FROM D WHERE A = " + a,
          "SELECT E, A * E + 1 AS W, B FROM D WHERE E <> " + e + " AND B < " + k,
          "SELECT C, B - 1 FROM D WHERE A BETWEEN " + a + " AND " + std::to_string(std::stoi(a) + 3)}) {
      auto statement = std::make_unique<TQueryStatement>(*Directory);
      statement->SetWantLiveResult(true);
      statement->PrepareStatement(sql);
      // Computed columns must not turn the result into a copied one, or the checks below would not
      // test a live cursor.
      ASSERT_TRUE(statement->IsLiveResult()) << sql;
      TDataCursor* result = nullptr;
      std::string plan;
      statement->ExecuteStatement(result, 0, nullptr, nullptr, false, plan);
      ASSERT_NE(result, nullptr) << sql;
      // The cursor's own field count is used, as computed columns are part of it.
      std::vector<TRowText> ours = Rows(*result, result->FieldCount());
      std::vector<TRowText> theirs = SQLiteRows(sql);
      std::sort(ours.begin(), ours.end());
      std::sort(theirs.begin(), theirs.end());
      EXPECT_EQ(ours, theirs) << sql;
      // After this the cursor must work without the statement, including the expressions behind
      // its computed columns. A second read has to give the same rows.
      statement.reset();
      std::vector<TRowText> after = Rows(*result, result->FieldCount());
      std::sort(after.begin(), after.end());
      EXPECT_EQ(after, theirs) << sql;
      // With the statement gone, the cursor belongs to the test, which has to free it.
      delete result;
      // Leaves both loops at once, after the cursor has been freed.
      if (HasFailure()) return;
    }
  }
}

}  // namespace
}  // namespace corvane
