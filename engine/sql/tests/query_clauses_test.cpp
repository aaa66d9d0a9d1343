// Clauses of SELECT, INSERT, UPDATE and DELETE: select items, FROM lists and
// joins, ORDER BY and GROUP BY, options.
#include <gtest/gtest.h>

#include "sql_test_support.h"

namespace corvane {
namespace {

using testing::Parse;
using testing::ParseError;

using testing::TErrorCase;

// Each parameter pairs one malformed statement with the exact message and the line and column it
// must be reported at, so a change in wording or in the reported token fails here.
class ClauseErrors : public ::testing::TestWithParam<TErrorCase> {};

TEST_P(ClauseErrors, RaiseWithTextAndPosition) { testing::ExpectParseError(GetParam()); }

// Columns count from 1 over the whole text, even inside a nested SELECT. A duplicate name is
// reported at the first table that bears it: column 15 in "FROM t x, u x", not 20. A missing
// parenthesis is reported one past the end, so a text of 36 characters gives 37. FULL after a bare
// table is read as its correlation name, which puts the error on OUTER at 22; after a finished ON
// condition FULL itself is the error, at 37.
INSTANTIATE_TEST_SUITE_P(
    Queries, ClauseErrors,
    ::testing::Values(
        TErrorCase{"SELECT a FROM t x, u x", "Duplicate table or table correlation name x in SELECT SQL statement", 1,
                   15},
        TErrorCase{"SELECT a FROM t, t", "Duplicate table or table correlation name t in SELECT SQL statement", 1, 15},
        TErrorCase{"SELECT a FROM t FULL OUTER JOIN u ON t.a = u.a",
                   "Expected end of statement but instead found OUTER in SELECT SQL statement", 1, 22},
        TErrorCase{"SELECT a FROM t JOIN u ON t.a = u.a FULL JOIN v ON u.a = v.a",
                   "Invalid expression FULL found  in SELECT SQL statement", 1, 37},
        TErrorCase{"SELECT a FROM (t JOIN u ON t.a = u.a", "Missing ) in SELECT SQL statement", 1, 37},
        TErrorCase{"SELECT a FROM t JOIN u WHERE a = 1", "Expected ON but instead found a in SELECT SQL statement", 1,
                   30},
        TErrorCase{"SELECT a FROM t ORDER BY 'x'",
                   "Expected NULL, SmallInt, Word, AutoInc, Integer, or LargeInt expression but instead found 'x' in "
                   "SELECT SQL statement",
                   1, 26},
        TErrorCase{"SELECT a FROM t ORDER BY (a+1)",
                   "Expected column name, or constant value but instead found + in SELECT SQL statement", 1, 28},
        TErrorCase{"SELECT a FROM t ORDER BY a + 1",
                   "Expected end of statement but instead found + in SELECT SQL statement", 1, 28},
        TErrorCase{"SELECT a FROM t GROUP a", "Expected BY but instead found a in SELECT SQL statement", 1, 23},
        TErrorCase{"SELECT a FROM t TOP x", "Expected Integer but instead found x in SELECT SQL statement", 1, 21},
        TErrorCase{"SELECT a FROM t TOP 99999999999", "Expected Integer but instead found 99999999999 in SELECT SQL "
                   "statement", 1, 21},
        TErrorCase{"SELECT a FROM t ENCRYPTED WITH secret",
                   "Expected String but instead found secret in SELECT SQL statement", 1, 32},
        TErrorCase{"SELECT a FROM t LOCALE CODE 12345", "Expected locale code but instead found 12345 in SELECT SQL "
                   "statement", 1, 29},
        TErrorCase{"SELECT a FROM t LOCALE Klingon",
                   "Expected locale constant but instead found Klingon in SELECT SQL statement", 1, 24},
        TErrorCase{"SELECT a AS 1 FROM t", "Expected column name but instead found 1 in SELECT SQL statement", 1, 13},
        TErrorCase{"SELECT a FROM t WHERE a IN (SELECT b INTO x FROM u)",
                   "Invalid expression INTO found  in SELECT SQL statement", 1, 38},
        TErrorCase{"SELECT a FROM t WHERE SUM(a) > 1", "Invalid expression SUM found  in SELECT SQL statement", 1, 23},
        TErrorCase{"UPDATE t SET a = 1 FROM u",
                   "Expected UPDATE table name but instead found u in UPDATE SQL statement", 1, 25},
        TErrorCase{"UPDATE t x SET a = 1 FROM t y",
                   "Expected UPDATE table correlation name but instead found t in UPDATE SQL statement", 1, 27},
        TErrorCase{"UPDATE t SET 1 = 2", "Expected column name but instead found 1 in UPDATE SQL statement", 1, 14},
        TErrorCase{"UPDATE t SET a 2", "Expected = but instead found 2 in UPDATE SQL statement", 1, 16},
        TErrorCase{"INSERT INTO t (SELECT a FROM u", "Missing ) in SELECT SQL statement", 1, 31},
        TErrorCase{"INSERT INTO t (a, b VALUES (1, 2)", "Expected ) but instead found VALUES in INSERT SQL statement", 1,
                   21}));

// Covers how a select item is classified. A plain column or a bare aggregate is not an expression;
// arithmetic makes it one, and arithmetic around an aggregate sets both expression flags.
TEST(SelectItems, ColumnsExpressionsAndAggregates) {
  testing::TParsed q = Parse("SELECT DISTINCT a b, t.c AS d, e + 1, SUM(f), COUNT(*), MAX(g) * 2 FROM t");
  EXPECT_TRUE(q->FDistinctResult);
  ASSERT_EQ(q->FResultFields.size(), 6u);
  const TResultField& a = *q->FResultFields[0];
  EXPECT_EQ(a.FFieldName, "a");
  // A name may follow the item without AS, and it then counts as given by the statement, not as
  // automatic.
  EXPECT_EQ(a.FResultName, "b");
  EXPECT_FALSE(a.FAutoResultName);
  EXPECT_FALSE(a.FIsExpression);
  const TResultField& c = *q->FResultFields[1];
  EXPECT_EQ(c.FAliasName, "t");
  EXPECT_EQ(c.FFieldName, "c");
  EXPECT_EQ(c.FResultName, "d");
  // The literals keep the source text, including the correlation name and the spacing, while the
  // name parts are split into their own fields.
  EXPECT_EQ(c.FExpressionLiteral, "t.c");
  EXPECT_EQ(c.FResultExpressionLiteral, "d");
  const TResultField& e = *q->FResultFields[2];
  EXPECT_TRUE(e.FIsExpression);
  EXPECT_EQ(e.FExpressionLiteral, "e + 1");
  // An item without a name is only flagged here; parsing leaves FResultName empty for the
  // expression and for the aggregate alike.
  EXPECT_TRUE(e.FAutoResultName);
  EXPECT_EQ(e.FResultName, "");
  const TResultField& sum = *q->FResultFields[3];
  EXPECT_EQ(sum.FCalculationType, rcSum);
  EXPECT_FALSE(sum.FIsExpression);
  EXPECT_EQ(sum.FFieldName, "f");
  // For an aggregate the argument becomes the field name, so SUM(f) gives "f" and COUNT(*) gives
  // "*".
  EXPECT_EQ(sum.FResultName, "");
  EXPECT_EQ(q->FResultFields[4]->FCalculationType, rcCount);
  EXPECT_EQ(q->FResultFields[4]->FFieldName, "*");
  const TResultField& max2 = *q->FResultFields[5];
  EXPECT_TRUE(max2.FIsAggregateExpression);
  EXPECT_TRUE(max2.FIsExpression);
  EXPECT_TRUE(q->FHasExpressions);
  EXPECT_TRUE(q->FHasAggregateCalcs);
  EXPECT_FALSE(q->FSelectAllColumns);
  EXPECT_TRUE(q->FWantLiveResult == false);
}

// The flag is set when a star is the sole item, qualified or not. A further item such as "*, a"
// clears the way for an ordinary item list, so the flag stays false.
TEST(SelectItems, SingleStarSelectsAllColumns) {
  EXPECT_TRUE(Parse("SELECT t.* FROM t")->FSelectAllColumns);
  EXPECT_FALSE(Parse("SELECT *, a FROM t")->FSelectAllColumns);
}

// Mixes a comma list with three joins to check that tables are kept in the order written, with
// output orders counted from 1.
TEST(FromList, CorrelationNamesOrderAndJoins) {
  testing::TParsed q =
      Parse("SELECT * FROM t AS x EXCLUSIVE, [My Table.dat] LEFT OUTER JOIN u ON u.a = x.a RIGHT JOIN v full "
            "ON v.b = u.b INNER JOIN w ON w.c = v.c");
  ASSERT_EQ(q->FSourceTables.size(), 5u);
  const TSourceTable& x = *q->FSourceTables[0];
  EXPECT_EQ(x.FTableName, "t");
  EXPECT_EQ(x.FAliasName, "x");
  EXPECT_TRUE(x.FExclusive);
  EXPECT_EQ(x.FOutputOrder, 1);
  // The table remembers the column of its name in the text: "SELECT * FROM " is 14 characters, so
  // t stands at 15.
  EXPECT_EQ(x.FColumn, 15);
  const TSourceTable& my = *q->FSourceTables[1];
  // The .dat extension is dropped, and a table without a correlation name takes its bare table
  // name as alias.
  EXPECT_EQ(my.FTableName, "My Table");
  EXPECT_EQ(my.FAliasName, "My Table");
  EXPECT_EQ(q->FSourceTables[3]->FAliasName, "full");  // FULL is no stop word
  EXPECT_EQ(q->FSourceTables[4]->FOutputOrder, 5);
  EXPECT_TRUE(q->FJoinedResult);
  // The comma adds a table but no join expression, so five tables give three joins. The first join
  // therefore targets the table at index 2, not index 1.
  ASSERT_EQ(q->FJoinExpressions.size(), 3u);
  EXPECT_EQ(q->FJoinExpressions[0]->FJoinType, jtLeftOuter);
  EXPECT_EQ(q->FJoinExpressions[0]->FTargetTable, q->FSourceTables[2].get());
  EXPECT_EQ(q->FJoinExpressions[1]->FJoinType, jtRightOuter);
  EXPECT_EQ(q->FJoinExpressions[2]->FJoinType, jtInner);
  EXPECT_EQ(q->FJoinExpressions[2]->FJoinTokens->TokenOperator(), eoEQ);
}

// Nested parentheses around joins only group: the three tables end up in one flat list, and WHERE
// is still read after the last one closes.
TEST(FromList, ParenthesesCloseAfterJoins) {
  testing::TParsed q = Parse("SELECT a FROM ((t JOIN u ON t.a = u.a) JOIN v ON v.a = u.a) WHERE a > 1");
  EXPECT_EQ(q->FSourceTables.size(), 3u);
  EXPECT_TRUE(q->FHasWhereExpression);
}

// After C++ escaping the three names are Memory\t, "c:/data/Sub/U.DAT" and [\Memory\\v]. Forward
// slashes become backslashes, the extension is removed whatever its case, and leading or doubled
// backslashes leave no trace in the directory name.
TEST(FromList, DirectoriesAndExtensions) {
  testing::TParsed q = Parse("SELECT a FROM Memory\\t, \"c:/data/Sub/U.DAT\", [\\Memory\\\\v]");
  EXPECT_EQ(q->FSourceTables[0]->FDirectoryName, "Memory");
  EXPECT_EQ(q->FSourceTables[0]->FTableName, "t");
  EXPECT_EQ(q->FSourceTables[1]->FDirectoryName, "c:\\data\\Sub");
  EXPECT_EQ(q->FSourceTables[1]->FTableName, "U");
  EXPECT_EQ(q->FSourceTables[1]->FAliasName, "U");
  EXPECT_EQ(q->FSourceTables[2]->FDirectoryName, "Memory");
  EXPECT_EQ(q->FSourceTables[2]->FTableName, "v");
}

// A number in GROUP BY or ORDER BY is stored in FFieldNum as a position in the select list, while
// a name goes to FFieldName.
TEST(OrderAndGroup, NumbersColumnsAndDirections) {
  testing::TParsed q =
      Parse("SELECT a, b FROM t GROUP BY t.a, 2 HAVING SUM(b) > 1 ORDER BY 2 DESC, a ASCENDING NOCASE TOP 10");
  ASSERT_EQ(q->FGroupByFields.size(), 2u);
  EXPECT_EQ(q->FGroupByFields[0]->FAliasName, "t");
  EXPECT_EQ(q->FGroupByFields[0]->FFieldName, "a");
  EXPECT_EQ(q->FGroupByFields[1]->FFieldNum, 2);
  EXPECT_TRUE(q->FGroupedResult);
  EXPECT_TRUE(q->FHavingResult);
  EXPECT_TRUE(q->FHasHavingExpression);
  ASSERT_EQ(q->FOrderByFields.size(), 2u);
  EXPECT_EQ(q->FOrderByFields[0]->FFieldNum, 2);
  EXPECT_TRUE(q->FOrderByFields[0]->FDescending);
  EXPECT_EQ(q->FOrderByFields[1]->FFieldName, "a");
  EXPECT_FALSE(q->FOrderByFields[1]->FDescending);
  // NOCASE is held once for the whole ORDER BY, not per field.
  EXPECT_TRUE(q->FOrderByCaseInsensitive);
  EXPECT_FALSE(q->FAutoOrderedResult);
  EXPECT_EQ(q->FTopRows, 10);
}

TEST(Options, IntoLocaleEncryptionAndJoinOptimisation) {
  testing::TParsed q = Parse(
      "SELECT a INTO Memory\\r FROM t LOCALE [ANSI Standard] ENCRYPTED WITH 'It''s' NOJOINOPTIMIZE JOINOPTIMIZECOSTS");
  // The INTO target stays one string, directory included, unlike the tables in FROM, which are
  // split.
  EXPECT_EQ(q->FResultTableName, "Memory\\r");
  EXPECT_FALSE(q->FWantLiveResult);
  // ANSI Standard has the ID 0, so FLocaleIDSet is what tells a chosen locale from none.
  EXPECT_TRUE(q->FLocaleIDSet);
  EXPECT_EQ(q->FLocaleID, 0);
  EXPECT_TRUE(q->FEncrypted);
  EXPECT_TRUE(q->FEncryptedSet);
  // A doubled quote inside the literal stands for one quote.
  EXPECT_EQ(q->FEncryptionPassword, "It's");
  // Both join options can be given together; neither cancels the other.
  EXPECT_TRUE(q->FNoJoinOptimizations);
  EXPECT_TRUE(q->FJoinOptimizeCosts);
  testing::TParsed code = Parse("SELECT a FROM t LOCALE CODE 1040");  // Italian
  EXPECT_TRUE(code->FLocaleIDSet);
  EXPECT_EQ(code->FLocaleID, 1040);
}

// The two flags differ on purpose of meaning: FEncryptedSet records that the clause was written,
// FEncrypted that the result is to be encrypted.
TEST(Options, AnEmptyPasswordLeavesTheResultUnencrypted) {
  testing::TParsed q = Parse("SELECT a FROM t ENCRYPTED WITH ''");
  EXPECT_FALSE(q->FEncrypted);
  EXPECT_TRUE(q->FEncryptedSet);
}

TEST(Options, PasswordLiteralsAreMaskedInTheLoggableText) {
  testing::TParsed q = Parse("INSERT INTO t SELECT a FROM u ENCRYPTED WITH 'sesame'");
  // Six letters become eight asterisks, so the mask does not show the length of the password.
  EXPECT_EQ(q->LoggableStatementText(), "INSERT INTO t SELECT a FROM u ENCRYPTED WITH '********'");
  testing::TParsed c = Parse("CREATE TABLE t (a INTEGER ENCRYPTED WITH 'sesame' USER MAJOR VERSION 2)");
  EXPECT_EQ(c->FEncryptionPassword, "sesame");
  EXPECT_EQ(c->LoggableStatementText().find("sesame"), std::string::npos);
  // FStatementText keeps the password as written, so text meant for a log has to come from
  // LoggableStatementText.
  EXPECT_NE(c->FStatementText.find("sesame"), std::string::npos);
}

// The statement needs no FROM, and the closing semicolon is accepted.
TEST(Identity, SelectIdentityOnly) {
  testing::TParsed q = Parse("SELECT @@IDENTITY;");
  EXPECT_TRUE(q->FIdentityOnly);
  EXPECT_TRUE(q->FSourceTables.empty());
}

// The target table can carry a correlation name, and the column list may use it as a qualifier.
TEST(Insert, ColumnsValuesAndCommitInterval) {
  testing::TParsed q = Parse("INSERT INTO t AS x EXCLUSIVE (a, x.b) VALUES (?, 'v' + 'w') COMMIT INTERVAL 100 FLUSH");
  EXPECT_TRUE(q->FWantLiveResult);
  ASSERT_EQ(q->FSourceTables.size(), 1u);
  EXPECT_EQ(q->FSourceTables[0]->FAliasName, "x");
  EXPECT_TRUE(q->FSourceTables[0]->FExclusive);
  ASSERT_EQ(q->FUpdateFields.size(), 2u);
  EXPECT_EQ(q->FUpdateFields[1]->FAliasName, "x");
  EXPECT_EQ(q->FUpdateFields[1]->FFieldName, "b");
  ASSERT_EQ(q->FUpdateValues.size(), 2u);
  EXPECT_EQ(q->FUpdateValues[1]->FExpressionLiteral, "'v' + 'w'");
  EXPECT_EQ(q->FCommitInterval, 100);
  EXPECT_TRUE(q->FCommitIntervalSet);
  EXPECT_TRUE(q->FCommitFlush);
  // The parser, not the query, counts the place-holders; the single "?" gives 1.
  EXPECT_EQ(q.Parser->ParametersCount(), 1);
}

// SubQueryText is the exact text the nested query must keep, without the parentheses, COMMIT FLUSH
// or semicolon around it.
struct TInsertSelectCase {
  const char* Text;
  const char* SubQueryText;
};

class InsertSelect : public ::testing::TestWithParam<TInsertSelectCase> {};

TEST_P(InsertSelect, TakesAllColumnsFromTheQuery) {
  testing::TParsed q = Parse(GetParam().Text);
  ASSERT_EQ(q->FUpdateFields.size(), 1u);
  // Without a column list the target fields are one "*" entry rather than an empty list.
  EXPECT_EQ(q->FUpdateFields[0]->FFieldName, "*");
  ASSERT_EQ(q->FSubQueries.size(), 1u);
  const TDataQuery& sub = *q->FSubQueries[0];
  EXPECT_EQ(sub.FSubSelectType, TSubSelectType::stInsertSelect);
  EXPECT_TRUE(sub.FWantLiveResult);
  EXPECT_FALSE(sub.FOrderedResult);
  EXPECT_EQ(sub.FStatementText, GetParam().SubQueryText);
  EXPECT_EQ(sub.FSourceTables[0]->FAliasName, "u");
  // COMMIT FLUSH belongs to the INSERT, even when it directly follows the unparenthesised SELECT.
  EXPECT_TRUE(q->FCommitFlush);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, InsertSelect,
    ::testing::Values(TInsertSelectCase{"INSERT INTO t SELECT a FROM u COMMIT FLUSH", "SELECT a FROM u"},
                      TInsertSelectCase{"INSERT INTO t (SELECT a FROM u WHERE a > 1) COMMIT FLUSH",
                                        "SELECT a FROM u WHERE a > 1"},
                      TInsertSelectCase{"INSERT INTO t (SELECT a FROM u) COMMIT FLUSH;", "SELECT a FROM u"}));

// FROM repeats the target as its first table. That repeat is matched to the target already listed
// and adds no entry, so t and u make two tables, not three, and u has output order 2.
TEST(Update, TargetAssignmentsAndItsOwnTableInFrom) {
  testing::TParsed q =
      Parse("UPDATE t x SET a = x.a + 1, b = NULL FROM t x JOIN u ON u.k = x.k WHERE u.z = 1 NOJOINOPTIMIZE");
  ASSERT_EQ(q->FSourceTables.size(), 2u);
  EXPECT_EQ(q->FSourceTables[0]->FAliasName, "x");
  EXPECT_EQ(q->FSourceTables[1]->FAliasName, "u");
  EXPECT_EQ(q->FSourceTables[1]->FOutputOrder, 2);
  EXPECT_EQ(q->FUpdateFields.size(), 2u);
  EXPECT_EQ(q->FUpdateValues.size(), 2u);
  EXPECT_EQ(q->FJoinExpressions.size(), 1u);
  EXPECT_TRUE(q->FNoJoinOptimizations);
  EXPECT_TRUE(q->FWantLiveResult);
}

// With several tables in FROM the first is the one rows are deleted from. The comma alone already
// marks the result as joined.
TEST(Delete, FirstTableIsTheTarget) {
  testing::TParsed q = Parse("DELETE FROM t, u WHERE t.a = u.a COMMIT INTERVAL 5");
  EXPECT_EQ(q->MasterSourceTable()->FTableName, "t");
  EXPECT_TRUE(q->FJoinedResult);
  EXPECT_EQ(q->FCommitInterval, 5);
}

}  // namespace
}  // namespace corvane
