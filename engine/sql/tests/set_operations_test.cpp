#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "select_test_support.h"

namespace corvane {
namespace {

using ::testing::HasSubstr;
using ::testing::UnorderedElementsAreArray;

class SetOperations : public SelectTest {
 protected:
  SetOperations() {
    MakeTable("A", {{"X", dtInteger}});
    MakeTable("B", {{"X", dtInteger}});
    MakeTable("C", {{"X", dtInteger}});
    MakeTable("S", {{"X", dtString, 10}});
    Insert("A", {{"1"}, {"1"}, {"2"}});
    Insert("B", {{"1"}});
    Insert("C", {{"2"}, {"3"}});
    Insert("S", {{"abc"}});
  }
  std::vector<std::string> Column(const std::string& sql) {
    std::vector<std::string> values;
    for (const TRowText& row : Run(sql)) values.push_back(row.at(0));
    return values;
  }
};

TEST_F(SetOperations, EachOperatorOnOneOneTwoAgainstOne) {
  struct Case {
    const char* Sql;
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
  };
  for (const Case& c : cases) EXPECT_THAT(Column(c.Sql), UnorderedElementsAreArray(c.Rows)) << c.Sql;
}

TEST_F(SetOperations, ALongUnionChainKeepsEveryDistinctRow) {
  std::string sql;
  std::vector<std::string> expected;
  for (int i = 0; i < 300; ++i) {
    sql += (i ? " UNION SELECT " : "SELECT ") + std::to_string(i % 250) + " FROM C WHERE X = 2";
    if (i < 250) expected.push_back(std::to_string(i));
  }
  EXPECT_THAT(Column(sql), UnorderedElementsAreArray(expected));
}

TEST_F(SetOperations, MemberValuesConvertOrFailWithTheMessage) {
  EXPECT_THAT(Column("SELECT X FROM A UNION SELECT CAST(X AS INTEGER) + 10 FROM B"),
              UnorderedElementsAreArray({"1", "2", "11"}));
  TQueryStatement statement(*Directory);
  statement.PrepareStatement("SELECT X FROM A UNION SELECT X FROM S");
  TDataCursor* result = nullptr;
  std::string plan;
  try {
    statement.ExecuteStatement(result, 0, nullptr, nullptr, false, plan);
    FAIL() << "an unconvertible member value must raise";
  } catch (const ECorvaneEngineError& e) {
    EXPECT_THAT(e.ErrorMessage,
                HasSubstr("Internal error: type mismatch between columns in UNION, INTERSECT, or EXCEPT operation"));
  }
}

}  // namespace
}  // namespace corvane
