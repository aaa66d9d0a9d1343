// Statement kinds, the end of a statement, statement texts and error contexts.
#include <gtest/gtest.h>

#include "sql_test_support.h"

namespace corvane {
namespace {

using testing::Parse;
using testing::ParseError;

// One statement text with the numeric type it must parse to and the name QueryTypeName must give
// for that number.
struct TKindCase {
  const char* Text;
  uint8_t Type;
  const char* Name;
};

// GoogleTest finds this through the argument's namespace and prints the SQL text of a failing case
// in place of the raw bytes of the struct.
void PrintTo(const TKindCase& c, std::ostream* os) { *os << c.Text; }

class StatementKinds : public ::testing::TestWithParam<TKindCase> {};

// Ties three things together for each kind: the parsed type, its name and the kept text. The text
// must come back unchanged, including the lower case of "commit work flush".
TEST_P(StatementKinds, ParseToTheirType) {
  const TKindCase& c = GetParam();
  testing::TParsed q = Parse(c.Text);
  EXPECT_EQ(q->FQueryType, c.Type);
  EXPECT_STREQ(QueryTypeName(q->FQueryType), c.Name);
  EXPECT_EQ(q->FStatementText, c.Text);
}

// The types are written as plain numbers, 1 to 20 without a gap, so renumbering a kind shows up
// here.
INSTANTIATE_TEST_SUITE_P(
    All, StatementKinds,
    ::testing::Values(TKindCase{"SELECT a FROM t", 1, "SELECT"}, TKindCase{"INSERT INTO t VALUES (1)", 2, "INSERT"},
                      TKindCase{"UPDATE t SET a = 1", 3, "UPDATE"}, TKindCase{"DELETE FROM t", 4, "DELETE"},
                      TKindCase{"CREATE TABLE t (a INTEGER)", 5, "CREATE TABLE"},
                      TKindCase{"ALTER TABLE t ADD b INTEGER", 6, "ALTER TABLE"},
                      TKindCase{"EMPTY TABLE t", 7, "EMPTY TABLE"}, TKindCase{"OPTIMIZE TABLE t", 8, "OPTIMIZE TABLE"},
                      TKindCase{"EXPORT TABLE t TO f", 9, "EXPORT TABLE"},
                      TKindCase{"IMPORT TABLE t FROM f", 10, "IMPORT TABLE"},
                      TKindCase{"VERIFY TABLE t", 11, "VERIFY TABLE"}, TKindCase{"REPAIR TABLE t", 12, "REPAIR TABLE"},
                      TKindCase{"UPGRADE TABLE t", 13, "UPGRADE TABLE"}, TKindCase{"DROP TABLE t", 14, "DROP TABLE"},
                      TKindCase{"RENAME TABLE t TO u", 15, "RENAME TABLE"},
                      TKindCase{"CREATE INDEX i ON t (a)", 16, "CREATE INDEX"},
                      TKindCase{"DROP INDEX t.i", 17, "DROP INDEX"},
                      TKindCase{"START TRANSACTION", 18, "START TRANSACTION"}, TKindCase{"ROLLBACK", 19, "ROLLBACK"},
                      TKindCase{"commit work flush", 20, "COMMIT"}));

// Types 21 and 22 are looked up by number alone, with no statement text parsed for them above. 0
// and 23 lie just outside the named range and must give a name, not fail. The last three lines pin
// results of QueryTypeRight, -1 among them.
TEST(StatementNames, NameOnlyTypesAndUnknown) {
  EXPECT_STREQ(QueryTypeName(21), "BACKUP");
  EXPECT_STREQ(QueryTypeName(22), "RESTORE");
  EXPECT_STREQ(QueryTypeName(0), "UNKNOWN");
  EXPECT_STREQ(QueryTypeName(23), "UNKNOWN");
  EXPECT_EQ(QueryTypeRight(1), 0);
  EXPECT_EQ(QueryTypeRight(12), 8);
  EXPECT_EQ(QueryTypeRight(19), -1);
}

// Has the same fields as the TErrorCase in the testing namespace but is a separate type. The two
// do not clash because only Parse and ParseError are brought in by using declarations.
struct TErrorCase {
  const char* Text;
  const char* Message;
  uint32_t Line;
  uint32_t Column;
};

void PrintTo(const TErrorCase& c, std::ostream* os) { *os << c.Text; }

class StatementErrors : public ::testing::TestWithParam<TErrorCase> {};

TEST_P(StatementErrors, RaiseWithTextAndPosition) {
  const TErrorCase& c = GetParam();
  auto e = ParseError(c.Text);
  // Stops the test if nothing was raised, since the lines below dereference the optional.
  ASSERT_TRUE(e) << c.Text;
  EXPECT_EQ(e->Code, CORVANE_SQLPARSE);
  EXPECT_EQ(e->Message, c.Message);
  EXPECT_EQ(e->Line, c.Line);
  EXPECT_EQ(e->Column, c.Column);
}

INSTANTIATE_TEST_SUITE_P(
    Dispatch, StatementErrors,
    ::testing::Values(
        TErrorCase{"MERGE INTO t",
                   "Expected SELECT, INSERT, UPDATE, DELETE, CREATE, ALTER, DROP, RENAME, EMPTY, OPTIMIZE, EXPORT, "
                   "IMPORT, VERIFY, REPAIR, UPGRADE, START, ROLLBACK, or COMMIT but instead found MERGE in SQL "
                   "statement",
                   1, 1},
        TErrorCase{"CREATE VIEW v", "Expected TABLE, INDEX, UNIQUE, or NOCASE but instead found VIEW in SQL statement",
                   1, 8},
        TErrorCase{"DROP x", "Expected TABLE or INDEX but instead found x in SQL statement", 1, 6},
        TErrorCase{"ALTER t", "Expected TABLE but instead found t in SQL statement", 1, 7},
        TErrorCase{"START", "Missing TRANSACTION in SQL statement", 1, 6},
        TErrorCase{"(DELETE FROM t)", "Expected SELECT but instead found DELETE in SQL statement", 1, 2},
        TErrorCase{"SELECT a FROM t ORDER BY a UNION SELECT b FROM u",
                   "Expected end of statement but instead found UNION in SELECT SQL statement", 1, 28},
        TErrorCase{"(SELECT a FROM t", "Missing ) in SELECT SQL statement", 1, 17},
        TErrorCase{"drop  \n table t x", "Expected end of statement but instead found x in DROP   TABLE SQL statement",
                   2, 10},
        TErrorCase{"UPDATE 5 SET a = 1", "Expected table name but instead found 5 in UPDATE SQL statement", 1, 8},
        TErrorCase{"INSERT INTO t 5", "Expected VALUES or SELECT but instead found 5 in INSERT SQL statement", 1, 15},
        TErrorCase{"DELETE FROM t COMMIT 5", "Expected INTERVAL and/or FLUSH but instead found 5 in DELETE SQL statement",
                   1, 22},
        TErrorCase{"SELECT @@ROWCOUNT", "Expected IDENTITY but instead found ROWCOUNT in SELECT SQL statement", 1, 10},
        TErrorCase{"EMPTY TABLE IF t", "Expected EXISTS but instead found t in EMPTY TABLE SQL statement", 1, 16}));

TEST(EndOfStatement, OnlyBlanksMayFollowTheSemicolon) {
  testing::TParsed q = Parse("select * from t;  \n ");
  // The kept text ends with the semicolon; the blanks and the newline after it are dropped.
  EXPECT_EQ(q->FStatementText, "select * from t;");
  EXPECT_TRUE(q->FSelectAllColumns);
  // The first token after the semicolon is the one reported: 16 characters and two blanks put junk
  // at column 19.
  testing::ExpectParseError(
      {"select * from t;  junk (", "Expected end of statement but instead found junk in SELECT SQL statement", 1, 19});
}

TEST(EndOfStatement, UnionWithoutOrderByTakesTheOrderAfterTheLastBranch) {
  // The ORDER BY follows the third SELECT in the text but has to sort the combined result, so it
  // must end up on the outer query and not on that branch.
  testing::TParsed q = Parse("SELECT a FROM t UNION ALL SELECT b FROM u EXCEPT SELECT c FROM v ORDER BY 1 DESC");
  ASSERT_EQ(q->FMergeQueries.size(), 2u);
  EXPECT_EQ(q->FMergeQueries[0]->FMergeType, mtUnionAll);
  EXPECT_EQ(q->FMergeQueries[1]->FMergeType, mtExcept);
  EXPECT_TRUE(q->FMergeQueries[0]->FWantLiveResult);
  // A branch keeps just its own SELECT, without the operator before it or the next one after it.
  EXPECT_EQ(q->FMergeQueries[0]->FStatementText, "SELECT b FROM u");
  EXPECT_EQ(q->FMergeQueries[0]->FParentQuery, q.Query);
  // The last branch stays unordered although ORDER BY comes directly after its text.
  EXPECT_FALSE(q->FMergeQueries[1]->FOrderedResult);
  ASSERT_EQ(q->FOrderByFields.size(), 1u);
  // The literal 1 is taken as a column position, so it becomes field number 1.
  EXPECT_EQ(q->FOrderByFields[0]->FFieldNum, 1);
  EXPECT_TRUE(q->FOrderByFields[0]->FDescending);
}

TEST(EndOfStatement, ParenthesisedSelect) {
  testing::TParsed q = Parse("(SELECT a FROM t)");
  EXPECT_TRUE(q->FUsingParentheses);
  // The kept text starts after the opening parenthesis but includes the closing one.
  EXPECT_EQ(q->FStatementText, "SELECT a FROM t)");
  testing::TParsed u = Parse("(SELECT a FROM t) INTERSECT DISTINCT (SELECT a FROM u)");
  ASSERT_EQ(u->FMergeQueries.size(), 1u);
  // INTERSECT DISTINCT gives the same merge type as INTERSECT alone.
  EXPECT_EQ(u->FMergeQueries[0]->FMergeType, mtIntersect);
  EXPECT_TRUE(u->FMergeQueries[0]->FUsingParentheses);
}

TEST(ErrorContext, ABranchSetsItsContextForTheRestOfTheStatement) {
  // The COMMIT clause belongs to the INSERT, yet the error names SELECT: parsing the inner SELECT
  // changed the context and nothing sets it back. The x stands at column 47.
  auto e = ParseError("INSERT INTO t SELECT a FROM u COMMIT INTERVAL x");
  ASSERT_TRUE(e);
  EXPECT_EQ(e->Message, "Expected Integer but instead found x in SELECT SQL statement");
  EXPECT_EQ(e->Column, 47u);
}

TEST(ErrorContext, LineAndColumnOffsetsCarryIntoErrors) {
  TSqlStatementParser parser;
  parser.SetProperDataDirectoryName("C:\\Data");
  try {
    parser.ParseStatement("SELECT a\nFROM", 10, 5);
    // Ends the test if the parser raised nothing, as the checks sit in the handler.
    FAIL();
  } catch (const ECorvaneEngineError& e) {
    EXPECT_EQ(e.ErrorLine, 11u);
    EXPECT_EQ(e.ErrorColumn, 5u);
    EXPECT_EQ(e.ErrorMessage, "Missing table name in SELECT SQL statement");
    EXPECT_EQ(e.ErrorDatabaseName, "C:\\Data");
  }
}

TEST(Parameters, PlaceHoldersAreCountedInTextOrderIncludingSubQueries) {
  testing::TParsed q = Parse("SELECT a FROM t WHERE a = ? AND b IN (SELECT c FROM u WHERE d = ?) AND e = ?");
  // Two placeholders of the outer query and one of the sub-select make 3; the parser keeps one
  // count for the whole statement.
  EXPECT_EQ(q.Parser->ParametersCount(), 3);
  ASSERT_EQ(q->FSubQueries.size(), 1u);
  // The reference stays valid as long as q lives, because q holds the parser that owns the
  // queries.
  const TDataQuery& sub = *q->FSubQueries[0];
  EXPECT_EQ(sub.FSubSelectType, TSubSelectType::stSubSelect);
  EXPECT_EQ(sub.FStatementText, "SELECT c FROM u WHERE d = ?");
  // The sub-select has no ORDER BY in its text. The parser adds one on its first column and marks
  // the order as automatic; the added field carries the literal "1" and field number 1, as if it
  // had been written out.
  EXPECT_TRUE(sub.FAutoOrderedResult);
  ASSERT_EQ(sub.FOrderByFields.size(), 1u);
  EXPECT_EQ(sub.FOrderByFields[0]->FExpressionLiteral, "1");
  EXPECT_EQ(sub.FOrderByFields[0]->FFieldNum, 1);
  // The outer text still contains the sub-select in full, although that is also kept as a query of
  // its own.
  EXPECT_EQ(q->FStatementText, "SELECT a FROM t WHERE a = ? AND b IN (SELECT c FROM u WHERE d = ?) AND e = ?");
}

TEST(Parameters, NotAllowedInSelectItems) {
  auto e = ParseError("SELECT ? FROM t");
  ASSERT_TRUE(e);
  // The whole message is compared, so the two blanks after "found" count.
  EXPECT_EQ(e->Message, "Invalid expression ? found  in SELECT SQL statement");
}

TEST(Nesting, DeeplyNestedSubSelectsRaiseInsteadOfOverflowing) {
  std::string text = "SELECT a FROM t WHERE a IN (";
  // With the opening line this makes 201 nested sub-selects. The parser has to answer with an
  // ordinary parse error and not exhaust the stack; only the error code is checked, not the
  // message.
  for (int i = 0; i < 200; ++i) text += "SELECT a FROM t WHERE a IN (";
  auto e = ParseError(text);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->Code, CORVANE_SQLPARSE);
}

}  // namespace
}  // namespace corvane
