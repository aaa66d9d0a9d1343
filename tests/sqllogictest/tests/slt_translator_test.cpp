// Translation into the engine's dialect: each rule, the refusals with their
// reasons, and that the translated forms are accepted by the engine's
// statement parser.
#include "tests/sqllogictest/slt_translator.h"

#include <gtest/gtest.h>

#include <sstream>

#include "engine/sql/sql_statement_parser.h"
#include "engine/storage/engine_error.h"

namespace corvane {
namespace {

// Checks the rewriting of SQLite statements into the engine's dialect, and the refusals with their
// exact reasons. The table of cases gives each statement to a new translator and passes accepted
// output on to the engine's parser, so a rewrite must both read as expected and be valid there.
// The later tests keep one translator over several statements, because it remembers created
// indexes and skipped views, and the order of calls then decides the outcome.
struct TTranslateCase {
  const char* Sqlite;
  const char* Engine;  // nullptr when refused
  const char* Reason;  // the refusal reason, when refused
};

// Googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TTranslateCase. Failure messages then show the SQL text instead of a generic dump of the struct.
void PrintTo(const TTranslateCase& c, std::ostream* os) { *os << c.Sqlite; }

class SltTranslate : public ::testing::TestWithParam<TTranslateCase> {};

TEST_P(SltTranslate, ByTheRules) {
  const TTranslateCase& c = GetParam();
  // A new translator for each case keeps indexes and views of one case out of the next. That is
  // why DROP INDEX i is refused in the table although another case creates an index named i.
  TSltTranslator translator;
  const TSltTranslation t = translator.Translate(c.Sqlite);
  // A null Engine marks a refusal: only the reason is compared, and there is no SQL to parse.
  if (c.Engine == nullptr) {
    EXPECT_FALSE(t.Translated) << t.Sql;
    EXPECT_EQ(t.SkipReason, c.Reason);
    return;
  }
  // Stops here on an unexpected refusal and shows its reason, rather than comparing and parsing
  // SQL that was not produced.
  ASSERT_TRUE(t.Translated) << t.SkipReason;
  EXPECT_EQ(t.Sql, c.Engine);
  // Matching text alone would not show that the engine accepts it. The engine's exception is
  // turned into a failure that quotes the SQL.
  try {
    TSqlStatementParser parser;
    parser.ParseStatement(t.Sql);
  } catch (const ECorvaneEngineError& e) {
    ADD_FAILURE() << t.Sql << ": " << e.ErrorMessage;
  }
}

// Declared text lengths are dropped: VARCHAR(20) and CHAR(3) both become VARCHAR(512). NOT NULL
// moves before PRIMARY KEY. In a run of signs each one after the first opens a parenthesis around
// its operand alone, so "- + cor0.col1 * 2" gives "- (+ cor0.col1) * 2" with the product outside.
// A binary minus counts as the first sign: "3 - - col1" gives "3 - (- col1)". Text inside quotes
// stays untouched, even when it looks like an operator or CROSS JOIN.
INSTANTIATE_TEST_SUITE_P(
    Rules, SltTranslate,
    ::testing::Values(
        TTranslateCase{"CREATE TABLE tab0(pk INTEGER PRIMARY KEY, col0 INTEGER, col1 FLOAT, col2 TEXT)",
                       "CREATE TABLE tab0 (pk LARGEINT PRIMARY KEY, col0 LARGEINT, col1 FLOAT, col2 VARCHAR(512))"},
        TTranslateCase{"create table if not exists t1(a int not null, b real default -2.5, c varchar(20) unique)",
                       "CREATE TABLE IF NOT EXISTS t1 (a LARGEINT NOT NULL, b FLOAT DEFAULT -2.5, c VARCHAR(512) UNIQUE)"},
        TTranslateCase{"CREATE TABLE t(a INTEGER PRIMARY KEY NOT NULL, b DOUBLE PRECISION NULL, c CHAR(3) DEFAULT 'x')",
                       "CREATE TABLE t (a LARGEINT NOT NULL PRIMARY KEY, b FLOAT NULLABLE, c VARCHAR(512) DEFAULT 'x')"},
        TTranslateCase{"CREATE TABLE t(a INTEGER, b INTEGER, PRIMARY KEY(a, b))",
                       "CREATE TABLE t (a LARGEINT, b LARGEINT, PRIMARY KEY (a, b))"},
        TTranslateCase{"CREATE INDEX idx_tab1_0 on tab1 (col0)", "CREATE INDEX idx_tab1_0 on tab1 (col0)"},
        TTranslateCase{"CREATE UNIQUE INDEX i2 ON tab2 (col4 DESC,col1)", "CREATE UNIQUE INDEX i2 ON tab2 (col4 DESC,col1)"},
        TTranslateCase{"SELECT pk FROM tab0 WHERE col0 != 5 OR col1 == 2", "SELECT pk FROM tab0 WHERE col0 <> 5 OR col1 = 2"},
        TTranslateCase{"SELECT '!=' FROM t", "SELECT '!=' FROM t"},
        TTranslateCase{"BEGIN TRANSACTION", "START TRANSACTION"},
        TTranslateCase{"END", "COMMIT"},
        TTranslateCase{"CREATE TABLE t(a)", nullptr, "column a has no type"},
        TTranslateCase{"CREATE TABLE t(a BLOB)", nullptr, "column type BLOB has no counterpart"},
        TTranslateCase{"CREATE TABLE t(a INTEGER CHECK(a > 0))", nullptr, "column constraint CHECK has no counterpart"},
        TTranslateCase{"CREATE TABLE t(a INTEGER PRIMARY KEY UNIQUE)", nullptr,
                       "column a has both PRIMARY KEY and UNIQUE"},
        TTranslateCase{"CREATE TABLE t(a INTEGER DEFAULT (1+1))", nullptr, "DEFAULT of column a is not a literal"},
        TTranslateCase{"CREATE TABLE t(a INTEGER, UNIQUE(a))", nullptr, "table constraint UNIQUE (a) has no counterpart"},
        TTranslateCase{"CREATE TABLE t(a INTEGER) WITHOUT ROWID", nullptr,
                       "CREATE TABLE option WITHOUT has no counterpart"},
        TTranslateCase{"CREATE TABLE t AS SELECT 1", nullptr, "CREATE TABLE ... AS: has no counterpart"},
        TTranslateCase{"CREATE INDEX i ON t(a) WHERE a > 0", nullptr,
                       "CREATE INDEX with text after its columns (a partial index) has no counterpart"},
        TTranslateCase{"CREATE VIEW v AS SELECT 1", nullptr, "CREATE VIEW: views are not in the dialect"},
        TTranslateCase{"INSERT OR REPLACE INTO t VALUES(1)", nullptr, "INSERT OR: conflict resolution is not in the dialect"},
        TTranslateCase{"INSERT INTO t VALUES('')", nullptr, "'': the engine reads the empty string as NULL"},
        TTranslateCase{"DROP INDEX i", nullptr, "DROP INDEX of an index this file did not create"},
        TTranslateCase{"SELECT - + 26 FROM t", "SELECT - (+ 26) FROM t"},
        TTranslateCase{"SELECT + - - col0, 3 - - col1 FROM t", "SELECT + (- (- col0)), 3 - (- col1) FROM t"},
        TTranslateCase{"SELECT - + cor0.col1 * 2, - - ABS(col0), - + (col0 + 1) FROM t AS cor0",
                       "SELECT - (+ cor0.col1) * 2, - (- ABS(col0)), - (+ (col0 + 1)) FROM t AS cor0"},
        TTranslateCase{"SELECT - - CASE WHEN a > 0 THEN 1 END FROM t", "SELECT - (- CASE WHEN a > 0 THEN 1 END) FROM t"},
        TTranslateCase{"SELECT * FROM tab0 AS cor0 CROSS JOIN tab1 cross join tab2",
                       "SELECT * FROM tab0 AS cor0, tab1, tab2"},
        TTranslateCase{"SELECT CAST(col0 AS REAL), CAST((col1 + 1) AS real) FROM t",
                       "SELECT CAST(col0 AS FLOAT), CAST((col1 + 1) AS FLOAT) FROM t"},
        TTranslateCase{"SELECT COUNT(ALL col0), sum( ALL col1 ), MAX(ALL - + col2) FROM t",
                       "SELECT COUNT(col0), sum(col1 ), MAX(- (+ col2)) FROM t"},
        TTranslateCase{"SELECT 'CROSS JOIN', '- +' FROM t", "SELECT 'CROSS JOIN', '- +' FROM t"}));

TEST(SltTranslator, StatementsReadingASkippedViewAreSkippedForTheView) {
  TSltTranslator translator;
  // The refusal has a side effect: the view's name is remembered, and later statements that use it
  // are refused.
  EXPECT_FALSE(translator.Translate("CREATE VIEW view_1 AS SELECT a FROM t").Translated);
  // The name is matched without regard to case.
  const TSltTranslation read = translator.Translate("SELECT * FROM VIEW_1 WHERE a > 1");
  EXPECT_FALSE(read.Translated);
  EXPECT_EQ(read.SkipReason, "a view skipped earlier: views are not in the dialect");
  // The name inside a string literal is no reference to the view.
  EXPECT_TRUE(translator.Translate("SELECT * FROM t WHERE 'view_1' = 'x'").Translated);
  // DROP VIEW is itself refused, yet it makes the translator forget the name, so the same SELECT
  // passes on the next line.
  EXPECT_EQ(translator.Translate("DROP VIEW view_1").SkipReason, "DROP VIEW: views are not in the dialect");
  EXPECT_TRUE(translator.Translate("SELECT * FROM view_1").Translated);
  EXPECT_FALSE(translator.Translate("CREATE TEMP VIEW v2 AS SELECT 1").Translated);
  // A skipped view is found anywhere in the FROM list, not just in first place, and a TEMP view is
  // remembered like a plain one.
  EXPECT_FALSE(translator.Translate("SELECT x FROM t, v2").Translated);
}

TEST(SltTranslator, RulesListTheExpressionTranslations) {
  std::ostringstream out;
  PrintSltTranslationRules(out);
  // Each form is searched as a substring, so the listing may grow or change its order, but the
  // wording of these entries is fixed.
  for (const char* form : {"expression: - + x -> - (+ x)", "expression: CROSS JOIN -> ,",
                           "expression: CAST(x AS REAL) -> CAST(x AS FLOAT)", "expression: COUNT(ALL x) -> COUNT(x)",
                           "name: a view skipped earlier -> (refused)"})
    EXPECT_NE(out.str().find(form), std::string::npos) << form;
}

TEST(SltTranslator, DropIndexNamesItsTable) {
  TSltTranslator translator;
  // The engine form needs the table's name, which DROP INDEX lacks, so it is taken from this
  // earlier CREATE INDEX. Without it the next check would get a refusal.
  ASSERT_TRUE(translator.Translate("CREATE INDEX t1i0 ON t1(a)").Translated);
  // The lookup ignores case, while the output keeps the spelling of the DROP: T1I0 finds t1i0 and
  // gives t1.T1I0.
  EXPECT_EQ(translator.Translate("DROP INDEX IF EXISTS T1I0").Sql, "DROP INDEX IF EXISTS t1.T1I0");
  // Dropped: a second drop names no known index.
  EXPECT_FALSE(translator.Translate("DROP INDEX t1i0").Translated);
}

TEST(SltTranslator, RefusesTextLongerThanTheLongestString) {
  TSltTranslator translator;
  // The limit is inclusive: 512 characters pass and 513 are refused. It equals the length of
  // VARCHAR(512), the type given to text columns.
  EXPECT_TRUE(translator.Translate("INSERT INTO t VALUES('" + std::string(512, 'x') + "')").Translated);
  const TSltTranslation t = translator.Translate("INSERT INTO t VALUES('" + std::string(513, 'x') + "')");
  EXPECT_FALSE(t.Translated);
  // The reason holds '...' in place of the literal, so refusals of different long strings share
  // one reason when they are counted.
  EXPECT_EQ(t.SkipReason, "'...' longer than 512: longer than the longest engine string");
}

}  // namespace
}  // namespace corvane
