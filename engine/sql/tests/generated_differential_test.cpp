// Generated families of queries answered by the engine and by SQLite on the
// same NULL-free data: comma joins whose WHERE equalities come in random
// orders, sub-selects over AND/OR/BETWEEN/IN on indexed and unindexed
// columns, COUNT(*) under NOT, and chains of set operations over tables
// filled in random orders.
#include <random>

#include "sqlite_differential_support.h"

namespace corvane {
namespace {

class GeneratedDifferentialTest : public SqliteDifferentialTest, public ::testing::WithParamInterface<int> {
 protected:
  GeneratedDifferentialTest() : Random(uint32_t(GetParam()) * 2654435761u + 11u) {}

  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(Random); }
  std::string Number(int Low, int High) { return std::to_string(Low + Pick(High - Low + 1)); }

  // Inserts the values one row each, in a random order.
  void InsertShuffled(const std::string& Table, std::vector<std::string> Rows) {
    std::shuffle(Rows.begin(), Rows.end(), Random);
    for (const std::string& row : Rows) Both("INSERT INTO " + Table + " VALUES (" + row + ")");
  }

  // A random condition over the columns, Depth levels of AND, OR and NOT
  // above comparisons, BETWEEN and IN lists.
  std::string Condition(const std::vector<std::string>& Columns, int Depth) {
    const std::string column = Columns[size_t(Pick(int(Columns.size())))];
    if (Depth > 0 && Pick(3) != 0) {
      switch (Pick(5)) {
        case 0:
          return "NOT (" + Condition(Columns, Depth - 1) + ")";
        case 1:
        case 2:
          return Condition(Columns, Depth - 1) + " AND " + Condition(Columns, Depth - 1);
        default:
          return "(" + Condition(Columns, Depth - 1) + " OR " + Condition(Columns, Depth - 1) + ")";
      }
    }
    switch (Pick(5)) {
      case 0:
        return column + " = " + Number(0, 40);
      case 1:
        return column + (Pick(2) ? " >= " : " < ") + Number(0, 40);
      case 2: {
        const int low = Pick(40);
        return column + " BETWEEN " + std::to_string(low) + " AND " + Number(low, 45);
      }
      case 3:
        return column + (Pick(3) ? " IN (" : " NOT IN (") + Number(0, 40) + ", " + Number(0, 40) + ", " +
               Number(0, 40) + ")";
      default:
        return column + " NOT BETWEEN " + Number(0, 20) + " AND " + Number(20, 40);
    }
  }

  std::mt19937 Random;
};

// t1 .. tn (aN primary key, bN pointing at some aM), FROM in a random order,
// joined by a random tree of equalities written in a random order; now and
// then one table is only cross-joined, an equality is an OR (the tables
// stay cross-joined), an equality closes a cycle, or a constant condition
// is added.
TEST_P(GeneratedDifferentialTest, CommaJoinsInAnyOrderOfEqualities) {
  constexpr int kMaxTables = 8;
  for (int n = 1; n <= kMaxTables; ++n) {
    const std::string t = std::to_string(n);
    Both("CREATE TABLE t" + t + " (a" + t + " INTEGER PRIMARY KEY, b" + t + " INTEGER)");
    InsertShuffled("t" + t, {"1, " + Number(1, 3), "2, " + Number(1, 3), "3, " + Number(1, 3)});
  }
  for (int q = 0; q < 12; ++q) {
    const int n = 3 + Pick(kMaxTables - 2);
    std::vector<int> tables(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) tables[size_t(i)] = i + 1;
    std::shuffle(tables.begin(), tables.end(), Random);
    std::vector<std::string> conditions;
    const int lonely = Pick(3) == 0 ? Pick(n) : -1;
    for (int i = 1; i < n; ++i) {
      if (i == lonely) continue;
      int other = Pick(i);
      if (other == lonely) other = (other + 1) % i;
      if (other == lonely) continue;
      const std::string x = std::to_string(tables[size_t(i)]), y = std::to_string(tables[size_t(other)]);
      const bool forward = Pick(2) == 0;
      const std::string b = forward ? "b" + x : "b" + y, a = forward ? "a" + y : "a" + x;
      // Now and then an OR of the equality: a scan condition between tables
      // that stay cross-joined.
      if (Pick(5) == 0) conditions.push_back("(" + a + " = " + b + " OR " + a + " = " + b + " + 100)");
      else conditions.push_back(Pick(2) ? b + " = " + a : a + " = " + b);
    }
    if (Pick(4) == 0 && n > 2)
      conditions.push_back("b" + std::to_string(tables[0]) + " = b" + std::to_string(tables[size_t(n - 1)]));
    if (Pick(3) == 0) conditions.push_back("a" + std::to_string(tables[size_t(Pick(n))]) + " >= " + Number(1, 3));
    std::shuffle(conditions.begin(), conditions.end(), Random);
    std::shuffle(tables.begin(), tables.end(), Random);
    std::string from, where, columns;
    for (int table : tables) {
      from += std::string(from.empty() ? "" : ", ") + "t" + std::to_string(table);
      columns += std::string(columns.empty() ? "" : ", ") + "a" + std::to_string(table);
    }
    for (const std::string& c : conditions) where += (where.empty() ? " WHERE " : " AND ") + c;
    ExpectSameRows("SELECT COUNT(*) FROM " + from + where);
    ExpectSameRows("SELECT " + columns + " FROM " + from + where);
    if (HasFailure()) return;
  }
}

// A LEFT OUTER join followed by a comma-joined table keeps the cross
// product for the rows the outer join extends with NULLs.
TEST_P(GeneratedDifferentialTest, CommaJoinBesideOuterJoins) {
  for (const char* name : {"l", "r", "c"}) Both(std::string("CREATE TABLE ") + name + " (k INTEGER, v INTEGER)");
  InsertShuffled("l", {"1, " + Number(0, 3), "2, " + Number(0, 3), "3, " + Number(0, 3)});
  InsertShuffled("r", {Number(0, 3) + ", 10", Number(0, 3) + ", 20"});
  InsertShuffled("c", {"7, 70", "8, 80"});
  ExpectSameRows("SELECT l.k, r.v, c.k FROM l LEFT OUTER JOIN r ON l.v = r.k, c");
  ExpectSameRows("SELECT l.k, r.v, c.k FROM c, l LEFT OUTER JOIN r ON l.v = r.k");
  ExpectSameRows("SELECT l.k, r.v, c.k FROM l LEFT OUTER JOIN r ON l.v = r.k, c WHERE c.v = " +
                 std::string(Pick(2) ? "70" : "80"));
}

// IN and NOT IN over a sub-select whose WHERE mixes AND, OR, NOT, BETWEEN
// and IN lists, with an index on a, on a and b, or on nothing.
TEST_P(GeneratedDifferentialTest, SubSelectsOverMixedConditions) {
  Both("CREATE TABLE t (pk INTEGER PRIMARY KEY, a INTEGER, b INTEGER)");
  if (GetParam() % 3 != 0) Both("CREATE INDEX ta ON t (a)");
  if (GetParam() % 3 == 1) Both("CREATE INDEX tb ON t (b)");
  std::vector<std::string> rows;
  for (int pk = 1; pk <= 12; ++pk) rows.push_back(std::to_string(pk) + ", " + Number(0, 40) + ", " + Number(0, 40));
  InsertShuffled("t", rows);
  for (int q = 0; q < 20; ++q) {
    const std::string condition = Condition({"a", "b"}, 2);
    ExpectSameRows("SELECT pk FROM t WHERE " + condition);
    ExpectSameRows("SELECT pk FROM t WHERE pk " + std::string(Pick(3) ? "IN" : "NOT IN") +
                   " (SELECT pk FROM t WHERE " + condition + ")");
    ExpectSameRows("SELECT COUNT(*) FROM t WHERE " + condition);
    if (HasFailure()) return;
  }
}

// COUNT(*) alone under NOT over BETWEEN, IN and LIKE, with and without an
// index on the column.
TEST_P(GeneratedDifferentialTest, CountAllUnderNot) {
  Both("CREATE TABLE t (a INTEGER, c VARCHAR(8))");
  if (GetParam() % 2 == 0) Both("CREATE INDEX ta ON t (a)");
  if (GetParam() % 4 < 2) Both("CREATE INDEX tc ON t (c)");
  const char* const words[] = {"ab", "abc", "b", "bca", "ca", "cab"};
  std::vector<std::string> rows;
  for (int i = 0; i < 10; ++i) rows.push_back(Number(0, 60) + ", '" + words[Pick(6)] + "'");
  InsertShuffled("t", rows);
  const char* const patterns[] = {"a%", "%b", "%a%", "b_a", "c%b"};
  for (int q = 0; q < 12; ++q) {
    const int low = Pick(60);
    const std::string between = "a BETWEEN " + std::to_string(low) + " AND " + Number(low, 70);
    const std::string in = "a IN (" + Number(0, 60) + ", " + Number(0, 60) + ", " + Number(0, 60) + ")";
    const std::string like = std::string("c LIKE '") + patterns[Pick(5)] + "'";
    for (const std::string& c : {between, in, like}) {
      ExpectSameRows("SELECT COUNT(*) FROM t WHERE NOT (" + c + ")");
      ExpectSameRows("SELECT COUNT(*) FROM t WHERE NOT " + c);
    }
    ExpectSameRows("SELECT COUNT(*) FROM t WHERE NOT (" + between + " OR " + like + ")");
    if (HasFailure()) return;
  }
}

// Chains of 3 to 5 members joined by INTERSECT, EXCEPT and UNION, the
// tables filled in random orders with repeated values.
TEST_P(GeneratedDifferentialTest, SetOperationChains) {
  constexpr int kMembers = 5;
  for (int m = 1; m <= kMembers; ++m) {
    const std::string name = "m" + std::to_string(m);
    Both("CREATE TABLE " + name + " (x INTEGER, y INTEGER)");
    std::vector<std::string> rows;
    const int count = 2 + Pick(6);
    for (int i = 0; i < count; ++i) rows.push_back(Number(1, 5) + ", " + Number(1, 2));
    InsertShuffled(name, rows);
  }
  const char* const operators[] = {" INTERSECT ", " INTERSECT ", " EXCEPT ", " UNION "};
  for (int q = 0; q < 12; ++q) {
    const int members = 3 + Pick(kMembers - 2);
    const bool pairs = Pick(2) == 0;
    std::string sql;
    for (int i = 0; i < members; ++i) {
      if (i > 0) sql += operators[Pick(i == 1 ? 2 : 4)];
      sql += std::string("SELECT ") + (pairs ? "x, y" : "x") + " FROM m" + std::to_string(1 + Pick(kMembers));
    }
    ExpectSameRows(sql);
    if (HasFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, GeneratedDifferentialTest, ::testing::Range(1, 7));

}  // namespace
}  // namespace corvane
