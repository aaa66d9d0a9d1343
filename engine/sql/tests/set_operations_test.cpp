/*
 * Checks how UNION, INTERSECT and EXCEPT, with and without ALL, combine the rows of several
 * SELECTs, and which column types may be combined. The fixture fills four small one-column tables
 * whose duplicates and overlaps make the operators give different answers. Most checks run a whole
 * statement and compare its first column as an unordered multiset, so row order is free but the
 * number of duplicates counts. The last test only prepares statements, because a type mismatch has
 * to be reported before execution.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "select_test_support.h"

namespace corvane {
namespace {

using ::testing::HasSubstr;
using ::testing::UnorderedElementsAreArray;

class SetOperations : public SelectTest {
 protected:
  // The tables are built in the constructor, so the base class must have Directory ready by the
  // end of its own. Each test gets a new fixture and may add tables of its own.
  SetOperations() {
    MakeTable("A", {{"X", dtInteger}});
    MakeTable("B", {{"X", dtInteger}});
    MakeTable("C", {{"X", dtInteger}});
    MakeTable("S", {{"X", dtString, 10}});
    // The double 1 is what separates the ALL forms from the distinct ones; C shares only the 2
    // with A and nothing with B.
    Insert("A", {{"1"}, {"1"}, {"2"}});
    Insert("B", {{"1"}});
    Insert("C", {{"2"}, {"3"}});
    Insert("S", {{"abc"}});
  }
  std::vector<std::string> Column(const std::string& sql) {
    std::vector<std::string> values;
    // Fails with an exception if a row has no column, through at().
    for (const TRowText& row : Run(sql)) values.push_back(row.at(0));
    return values;
  }
};

// The ALL forms work on counts. A holds 1 twice and B once, so EXCEPT ALL leaves 2 - 1 = 1 copy of
// it beside the 2, while EXCEPT drops the value altogether; INTERSECT ALL keeps the smaller count.
// INTERSECT does not bind tighter: A UNION B gives 1 and 2, and intersecting with C leaves 2,
// where evaluating B INTERSECT C first would give 1 and 2.
TEST_F(SetOperations, EachOperatorOnOneOneTwoAgainstOne) {
  struct Case {
    const char* Sql;
    // Duplicates are listed as often as they must occur; an empty list demands no rows.
    std::vector<std::string> Rows;
  } cases[] = {
      {"SELECT X FROM A UNION SELECT X FROM B", {"1", "2"}},
      {"SELECT X FROM A UNION ALL SELECT X FROM B", {"1", "1", "1", "2"}},
      {"SELECT X FROM A INTERSECT SELECT X FROM B", {"1"}},
      {"SELECT X FROM A INTERSECT ALL SELECT X FROM B", {"1"}},
      {"SELECT X FROM A EXCEPT SELECT X FROM B", {"2"}},
      {"SELECT X FROM A EXCEPT ALL SELECT X FROM B", {"1", "2"}},
      // Left to right: (A UNION B) INTERSECT C.
      {"SELECT X FROM A UNION SELECT X FROM B INTERSECT SELECT X FROM C", {"2"}},
      // Chains whose neighbours share one merge index, and mixed ones.
      {"SELECT X FROM A UNION SELECT X FROM B UNION SELECT X FROM C", {"1", "2", "3"}},
      {"SELECT X FROM A EXCEPT SELECT X FROM B EXCEPT SELECT X FROM C", {}},
      {"SELECT X FROM A UNION SELECT X FROM B EXCEPT SELECT X FROM C UNION SELECT X FROM C", {"1", "2", "3"}},
      {"SELECT X FROM A UNION ALL SELECT X FROM A UNION ALL SELECT X FROM B", {"1", "1", "1", "1", "1", "2", "2"}},
      {"SELECT X FROM A UNION ALL SELECT X FROM B UNION SELECT X FROM C", {"1", "2", "3"}},
      {"SELECT X FROM A INTERSECT ALL SELECT X FROM A INTERSECT ALL SELECT X FROM A", {"1", "1", "2"}},
      {"SELECT X FROM A EXCEPT ALL SELECT X FROM B EXCEPT ALL SELECT X FROM B", {"2"}},
      {"SELECT X FROM A UNION SELECT X FROM C UNION ALL SELECT X FROM C", {"1", "2", "3", "2", "3"}},
      // Alternating kinds: one index for the whole chain; the duplicates a
      // UNION ALL made, and those of the first query, go at the next
      // distinct member.
      {"SELECT X FROM A UNION ALL SELECT X FROM A UNION SELECT X FROM B UNION ALL SELECT X FROM C",
       {"1", "2", "2", "3"}},
      {"SELECT X FROM A UNION ALL SELECT X FROM C UNION SELECT X FROM B UNION ALL SELECT X FROM A UNION "
       "SELECT X FROM C",
       {"1", "2", "3"}},
      {"SELECT X FROM A UNION ALL SELECT X FROM A EXCEPT SELECT X FROM B UNION ALL SELECT X FROM C", {"2", "2", "3"}},
      {"SELECT X FROM A UNION ALL SELECT X FROM C INTERSECT SELECT X FROM C UNION ALL SELECT X FROM B",
       {"2", "3", "1"}},
      {"SELECT X FROM A UNION ALL SELECT X FROM A INTERSECT ALL SELECT X FROM A UNION SELECT X FROM B", {"1", "2"}},
      {"SELECT X FROM A EXCEPT ALL SELECT X FROM B UNION ALL SELECT X FROM B EXCEPT SELECT X FROM C", {"1"}},
  };
  for (const Case& c : cases) EXPECT_THAT(Column(c.Sql), UnorderedElementsAreArray(c.Rows)) << c.Sql;
}

// Three hundred members yield 250 distinct values: i % 250 makes members 250 to 299 repeat 0 to
// 49, and those repeats have to disappear.
TEST_F(SetOperations, ALongUnionChainKeepsEveryDistinctRow) {
  std::string sql;
  std::vector<std::string> expected;
  for (int i = 0; i < 300; ++i) {
    // X = 2 matches exactly one row of C, so each member contributes its constant once.
    sql += (i ? " UNION SELECT " : "SELECT ") + std::to_string(i % 250) + " FROM C WHERE X = 2";
    if (i < 250) expected.push_back(std::to_string(i));
  }
  EXPECT_THAT(Column(sql), UnorderedElementsAreArray(expected));
}

TEST_F(SetOperations, MemberColumnsOfAssignableTypesMerge) {
  MakeTable("L", {{"X", dtLargeInt}});
  MakeTable("T", {{"X", dtString, 20}});
  Insert("L", {{"7"}});
  Insert("T", {{"xyz"}});
  // B's single 1 becomes 11, so a computed column merges with a plain one and does not collide
  // with A's 1.
  EXPECT_THAT(Column("SELECT X FROM A UNION SELECT CAST(X AS INTEGER) + 10 FROM B"),
              UnorderedElementsAreArray({"1", "2", "11"}));
  // The integer widths are tried in both orders, since the first query's column is the one the
  // member is assigned to. UNION folds A's two 1s here; UNION ALL keeps them on the next line.
  EXPECT_THAT(Column("SELECT X FROM A UNION SELECT X FROM L"), UnorderedElementsAreArray({"1", "2", "7"}));
  EXPECT_THAT(Column("SELECT X FROM L UNION ALL SELECT X FROM A"), UnorderedElementsAreArray({"7", "1", "1", "2"}));
  // The string lengths differ, 20 against 10, and that alone must not be refused.
  EXPECT_THAT(Column("SELECT X FROM T UNION SELECT X FROM S"), UnorderedElementsAreArray({"xyz", "abc"}));
}

// A member column that cannot be assigned to the first query's column is a
// statement error found at preparation, at the member's column.
TEST_F(SetOperations, MemberColumnsOfOtherTypesFailAtPreparation) {
  // M needs no rows, since these statements never get as far as execution.
  MakeTable("M", {{"X", dtBlob}});
  struct Case {
    const char* Sql;
    // The message names the column as written, X, even where the member gives it the alias S.
    const char* Found;
  } cases[] = {
      {"SELECT X FROM A UNION SELECT X AS S FROM S", "but instead found X"},
      {"SELECT X FROM S EXCEPT SELECT X FROM A", "but instead found X"},
      {"SELECT X FROM A UNION ALL SELECT X FROM M", "but instead found X"},
      {"SELECT X FROM M UNION ALL SELECT X FROM S", "but instead found X"},
  };
  for (const Case& c : cases) {
    // A new statement for each case keeps one failed preparation from affecting the next.
    TQueryStatement statement(*Directory);
    try {
      statement.PrepareStatement(c.Sql);
      // Reached only when preparation raised nothing; the loop then goes on, so one run reports
      // every case that fails.
      ADD_FAILURE() << c.Sql << " must be refused";
    } catch (const ECorvaneEngineError& e) {
      EXPECT_EQ(e.ErrorCode, CORVANE_SQLPARSE) << c.Sql;
      EXPECT_THAT(e.ErrorMessage, HasSubstr("Expected NULL")) << c.Sql;
      EXPECT_THAT(e.ErrorMessage, HasSubstr(c.Found)) << c.Sql;
    }
  }
}

}  // namespace
}  // namespace corvane
