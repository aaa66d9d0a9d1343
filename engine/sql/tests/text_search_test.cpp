#include <gtest/gtest.h>

#include "engine/sql/tests/sql_statement_test_support.h"
#include "select_test_support.h"

namespace corvane {
namespace {

// TEXTSEARCH and TEXTOCCURS over a memo column with a full-text index, both
// as a WHERE condition (a filter on the table's cursor) and in the select
// list (evaluated on each row).
class TextSearchStatements : public SelectTest {
 protected:
  TextSearchStatements() {
    Execute("CREATE TABLE N (K INTEGER, Notes MEMO, TEXT INDEX (Notes))");
    Execute("INSERT INTO N VALUES (1, 'Green fields')");
    Execute("INSERT INTO N VALUES (2, 'apple apple field fields')");
    Execute("INSERT INTO N VALUES (3, 'the red roof')");
  }
  int32_t Execute(const std::string& sql) { return RunStatement(*Directory, sql); }
};

TEST_F(TextSearchStatements, WhereAndSelectListUseTheFullTextWords) {
  struct Case {
    const char* Sql;
    std::vector<TRowText> Rows;
  } cases[] = {
      {"SELECT K FROM N WHERE TEXTSEARCH('gre*' IN Notes)", {{"1"}}},
      {"SELECT K FROM N WHERE TEXTSEARCH('gre' IN Notes)", {}},
      {"SELECT K FROM N WHERE TEXTSEARCH('fields' IN Notes) ORDER BY K", {{"1"}, {"2"}}},
      {"SELECT K FROM N WHERE NOT TEXTSEARCH('red' IN Notes) ORDER BY K", {{"1"}, {"2"}}},
      {"SELECT K, TEXTOCCURS('a* fields' IN Notes) FROM N WHERE K = 2", {{"2", "3"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(Run(c.Sql), c.Rows) << c.Sql;
}

}  // namespace
}  // namespace corvane
