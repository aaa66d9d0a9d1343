// Definition clauses: CREATE TABLE, CREATE INDEX, ALTER TABLE, the table
// maintenance statements and the options of IMPORT and EXPORT.
#include <gtest/gtest.h>

#include "engine/storage/field_definition.h"
#include "sql_test_support.h"

namespace corvane {
namespace {

using testing::Parse;
using testing::ParseError;

using testing::TErrorCase;

// Each case holds a malformed statement, the message text, and the line and column, counted from
// 1, of the token that stopped the parser. In "CREATE UNIQUE i ON t (a)" the i stands at column
// 15.
class DefinitionErrors : public ::testing::TestWithParam<TErrorCase> {};

TEST_P(DefinitionErrors, RaiseWithTextAndPosition) { testing::ExpectParseError(GetParam()); }

// The message ends with the words that opened the statement, so a missing INDEX is reported for
// "CREATE UNIQUE". Several cases fix how a word is read: after a comma INDEX is a column name, so
// PAGE at column 34 is refused as its data type, while LEFT is taken for something that needs a
// parenthesis. Index and file names in single quotes are refused because those make a string, not
// a name. Changing a message or the token it points at means changing the case here.
INSTANTIATE_TEST_SUITE_P(
    Definitions, DefinitionErrors,
    ::testing::Values(
        TErrorCase{"CREATE TABLE t (a INTEGER, INDEX PAGE SIZE 8192)",
                   "Expected SQL data type but instead found PAGE in CREATE TABLE SQL statement", 1, 34},
        TErrorCase{"CREATE TABLE t (a VARCHAR(0))",
                   "Length argument must be greater than 0 and less than or equal to 512 in CREATE TABLE SQL statement",
                   1, 27},
        TErrorCase{"CREATE TABLE t (a INTEGER DEFAULT NULL)",
                   "Expected default expression but instead found NULL in CREATE TABLE SQL statement", 1, 35},
        TErrorCase{"CREATE TABLE t (a INTEGER MIN x)",
                   "Expected minimum expression but instead found x in CREATE TABLE SQL statement", 1, 31},
        TErrorCase{"CREATE TABLE t (a VARCHAR(5) CHARCASE TITLE)",
                   "Expected UPPER, LOWER, or NOCHANGE but instead found TITLE in CREATE TABLE SQL statement", 1, 39},
        TErrorCase{"CREATE TABLE t (a INTEGER NOT x)", "Expected NULL but instead found x in CREATE TABLE SQL statement",
                   1, 31},
        TErrorCase{"CREATE TABLE t (a INTEGER USER VERSION 2)",
                   "Expected MAJOR or MINOR but instead found VERSION in CREATE TABLE SQL statement", 1, 32},
        TErrorCase{"CREATE TABLE t (a INTEGER BLOB SIZE 2)",
                   "Expected BLOCK but instead found SIZE in CREATE TABLE SQL statement", 1, 32},
        TErrorCase{"CREATE TABLE t (a INTEGER TEXT INDEX (a) STOP 'x')",
                   "Expected WORDS but instead found 'x' in CREATE TABLE SQL statement", 1, 47},
        TErrorCase{"CREATE TABLE t (a INTEGER TEXT INDEX (a) SPACE CHARS a)",
                   "Expected String but instead found a in CREATE TABLE SQL statement", 1, 54},
        TErrorCase{"CREATE TABLE t (a INTEGER, PRIMARY KEY (a) COMPRESS SOME)",
                   "Expected FULL, DUPBYTE, TRAILBYTE, or NONE but instead found SOME in CREATE TABLE SQL statement", 1,
                   53},
        TErrorCase{"CREATE TABLE t (LEFT INTEGER)",
                   "Expected ( but instead found INTEGER in CREATE TABLE SQL statement", 1, 22},
        TErrorCase{"CREATE UNIQUE i ON t (a)", "Expected INDEX but instead found i in CREATE UNIQUE SQL statement", 1,
                   15},
        TErrorCase{"CREATE INDEX 'i' ON t (a)", "Expected index name but instead found 'i' in CREATE INDEX SQL statement",
                   1, 14},
        TErrorCase{"ALTER TABLE t REDEFINE a 5", "Expected column name but instead found 5 in ALTER TABLE SQL statement",
                   1, 26},
        TErrorCase{"ALTER TABLE t ADD b INTEGER AT x", "Expected Integer but instead found x in ALTER TABLE SQL statement",
                   1, 32},
        TErrorCase{"ALTER TABLE t ADD IF EXISTS b INTEGER", "Expected NOT but instead found EXISTS in ALTER TABLE SQL "
                   "statement", 1, 22},
        TErrorCase{"EXPORT TABLE t TO 'f'", "Expected file name but instead found 'f' in EXPORT TABLE SQL statement", 1,
                   19},
        TErrorCase{"IMPORT TABLE t FROM f DELIMITER 9",
                   "Expected NULL, String expression but instead found 9 in IMPORT TABLE SQL statement", 1, 33},
        TErrorCase{"IMPORT TABLE t FROM f DELIMITER a",
                   "Expected NULL, String expression but instead found a in IMPORT TABLE SQL statement", 1, 33},
        TErrorCase{"IMPORT TABLE t FROM f DELIMITER ''", "Expected String but instead found '' in IMPORT TABLE SQL "
                   "statement", 1, 33},
        TErrorCase{"EXPORT TABLE t TO f WITH x", "Expected HEADERS but instead found x in EXPORT TABLE SQL statement", 1,
                   26},
        TErrorCase{"EXPORT TABLE t TO f DATE yyyy", "Expected date format string but instead found yyyy in EXPORT TABLE "
                   "SQL statement", 1, 26},
        TErrorCase{"OPTIMIZE TABLE t ON 'i'", "Expected index name but instead found 'i' in OPTIMIZE TABLE SQL statement",
                   1, 21},
        TErrorCase{"RENAME TABLE t u", "Expected TO but instead found u in RENAME TABLE SQL statement", 1, 16}));

// One statement carries nearly every clause, because the clauses also have to end correctly where
// the next one begins. The line breaks in the text matter, since the position of the constraint is
// checked below.
TEST(CreateTable, ColumnsOptionsKeysAndTableOptions) {
  testing::TParsed q = Parse(
      "CREATE TABLE IF NOT EXISTS \"Sub\\T\" (\n"
      "  ID AUTOINC,\n"
      "  Name VARCHAR(30) DESCRIPTION 'The name' NOT NULL UNIQUE DEFAULT 'abc' CHARCASE UPPER COMPRESS 6,\n"
      "  Amount DECIMAL(0,2) NULLABLE DEFAULT -5 MIN +0 MAXIMUM 1.5,\n"
      "  Day DATE DEFAULT CURRENT_DATE,\n"
      "  Code CHAR(4) PRIMARY KEY,\n"
      "  Data BYTES(16),\n"
      "  CONSTRAINT pk UNIQUE NOCASE PRIMARY KEY (Name DESC, ID) COMPRESS FULL NOKEYSTATS\n"
      "  TEXT INDEX (Name) STOP WORDS 'a an' + ' the' SPACE CHARS #9 + ' ' INCLUDE CHARS '-'\n"
      "  DESCRIPTION 'Table' INDEX PAGE SIZE 8192 BLOB BLOCK SIZE 1024 LOCALE \"ANSI Standard\"\n"
      "  USER MINOR VERSION 2 USER MAJOR VERSION 3 LAST AUTOINC 100)");
  EXPECT_TRUE(q->FOnlyIfNotExists);
  // The quoted name is kept whole: the directory part and its backslash stay in the table name.
  EXPECT_EQ(q->FResultTableName, "Sub\\T");
  // Only columns count here; the constraint and the text index go to their own members. ASSERT
  // stops the test before the indexing below could run past the end.
  ASSERT_EQ(q->FCreateFields.size(), 6u);
  const TCreateField& id = *q->FCreateFields[0];
  // AUTOINC is not a data type of its own but an integer with a subtype, as CHAR below is a string
  // with one.
  EXPECT_EQ(id.FDataType, dtInteger);
  EXPECT_EQ(id.FSubType, stAutoInc);
  const TCreateField& name = *q->FCreateFields[1];
  EXPECT_EQ(name.FFieldName, "Name");
  EXPECT_EQ(name.FDataType, dtString);
  EXPECT_EQ(name.FLength, 30);
  EXPECT_EQ(name.FDescription, "The name");
  // FRequired holds the value and FRequiredSet tells that the clause was written. NULLABLE on
  // Amount gives false and true, which differs from saying nothing.
  EXPECT_TRUE(name.FRequired && name.FRequiredSet);
  // Defaults and limits are stored as text. A string loses its quotes, a number keeps its sign, so
  // MIN +0 stays "+0", and CURRENT_DATE is kept by name instead of being evaluated while parsing.
  EXPECT_EQ(name.FDefaultValue, "abc");
  EXPECT_EQ(name.FCharCase, 2);
  EXPECT_EQ(name.FCompression, 6);
  const TCreateField& amount = *q->FCreateFields[2];
  EXPECT_EQ(amount.FDataType, dtBCD);
  // The second argument of DECIMAL(0,2) gives the decimals.
  EXPECT_EQ(amount.FDecimals, 2);
  EXPECT_FALSE(amount.FRequired);
  EXPECT_TRUE(amount.FRequiredSet);
  EXPECT_EQ(amount.FDefaultValue, "-5");
  EXPECT_EQ(amount.FMinimumValue, "+0");
  EXPECT_EQ(amount.FMaximumValue, "1.5");
  EXPECT_EQ(q->FCreateFields[3]->FDefaultValue, "CURRENT_DATE");
  EXPECT_EQ(q->FCreateFields[4]->FSubType, stFixedChar);
  EXPECT_EQ(q->FCreateFields[4]->FLength, 4);
  EXPECT_EQ(q->FCreateFields[5]->FLength, 16);

  // Indexes follow the order of the text: UNIQUE on Name, PRIMARY KEY on Code, then the table
  // constraint. The text index is not among them.
  ASSERT_EQ(q->FCreateIndexes.size(), 3u);
  const TCreateIndex& unique = *q->FCreateIndexes[0];
  EXPECT_TRUE(unique.FUnique);
  // An index made by UNIQUE on a column takes the column's name.
  EXPECT_EQ(unique.FIndexName, "Name");
  ASSERT_EQ(unique.FFieldsList.size(), 1u);
  EXPECT_EQ(unique.FFieldsList[0]->FFieldName, "Name");
  const TCreateIndex& code = *q->FCreateIndexes[1];
  // An empty index name stands for the primary key, here and in DROP INDEX without an index part.
  EXPECT_EQ(code.FIndexName, "");
  ASSERT_EQ(code.FFieldsList.size(), 1u);
  EXPECT_EQ(code.FFieldsList[0]->FExpressionTokens->ArgumentCount(), 0);
  const TCreateIndex& pk = *q->FCreateIndexes[2];
  EXPECT_TRUE(pk.FUnique && pk.FCaseInsensitive && pk.FNoKeyStats);
  // COMPRESS FULL is stored as level 3; DUPBYTE, tested under CREATE INDEX, is level 1.
  EXPECT_EQ(pk.FCompressionLevel, 3);
  // The position is that of the word CONSTRAINT: eighth line of the text, after two blanks.
  EXPECT_EQ(pk.FLine, 8);
  EXPECT_EQ(pk.FColumn, 3);
  ASSERT_EQ(pk.FFieldsList.size(), 2u);
  EXPECT_TRUE(pk.FFieldsList[0]->FDescending);

  // No comma stands between NOKEYSTATS and TEXT INDEX, so the text index must be recognised
  // straight after the constraint's options.
  ASSERT_TRUE(q->FCreateTextIndex);
  EXPECT_TRUE(q->FCreateTextIndex->FTextIndex);
  // The strings are joined before they are split at blanks: 'a an' + ' the' becomes 'a an the' and
  // gives three words. Without the blank before "the" the last word would be "anthe".
  EXPECT_EQ(q->FStopWords, (std::vector<std::string>{"a", "an", "the"}));
  EXPECT_TRUE(q->FSpaceChars.test('\t') && q->FSpaceChars.test(' '));
  // #9 is the tab character. Exactly two members show that a written list is not merged with other
  // characters.
  EXPECT_EQ(q->FSpaceChars.count(), 2u);
  EXPECT_TRUE(q->FIncludeChars.test('-'));
  EXPECT_EQ(q->FDescription, "Table");
  EXPECT_EQ(q->FIndexPageSize, 8192);
  EXPECT_EQ(q->FBlobBlockSize, 1024);
  // "ANSI Standard" converts to ID 0 in the statement parser, so the flag, not the number, shows
  // that LOCALE was written.
  EXPECT_TRUE(q->FLocaleIDSet);
  // MINOR comes before MAJOR in the text; each must reach its own member whichever is written
  // first.
  EXPECT_EQ(q->FUserMajorVersion, 3);
  EXPECT_EQ(q->FUserMinorVersion, 2);
  EXPECT_TRUE(q->FUserMajorVersionSet && q->FUserMinorVersionSet);
  EXPECT_EQ(q->FLastAutoInc, 100);
  EXPECT_TRUE(q->FStructureAltered);
}

TEST(CreateTable, TableOptionAfterTheLastColumnAndATrailingComma) {
  // Without a comma after the last column, INDEX PAGE SIZE is a table option. The same words after
  // a comma start a column named INDEX and fail, as the first error case shows.
  testing::TParsed q = Parse("CREATE TABLE t (a INTEGER, b INTEGER INDEX PAGE SIZE 8192)");
  EXPECT_EQ(q->FCreateFields.size(), 2u);
  EXPECT_EQ(q->FIndexPageSize, 8192);
  EXPECT_TRUE(q->FIndexPageSizeSet);
  // After a comma TEXT INDEX begins a text index and not a column named TEXT. Empty parentheses
  // still create the index object, only without fields, and FStopWordsSet stays false because no
  // STOP WORDS clause was given.
  testing::TParsed t = Parse("CREATE TABLE t (a INTEGER, TEXT INDEX ())");
  EXPECT_EQ(t->FCreateFields.size(), 1u);
  ASSERT_TRUE(t->FCreateTextIndex);
  EXPECT_TRUE(t->FCreateTextIndex->FFieldsList.empty());
  EXPECT_FALSE(t->FStopWordsSet);
}

TEST(CreateIndex, UniqueAndNoCaseInEitherOrderGiveTheSameDefinition) {
  // Both spellings run through the same checks, so the text is added to most messages to tell
  // which one failed.
  for (const char* text : {"CREATE UNIQUE NOCASE INDEX i ON t (a)", "CREATE NOCASE UNIQUE INDEX i ON t (a)"}) {
    testing::TParsed q = Parse(text);
    EXPECT_EQ(q->FQueryType, qtCreateIndex) << text;
    ASSERT_EQ(q->FCreateIndexes.size(), 1u) << text;
    const TCreateIndex& index = *q->FCreateIndexes[0];
    EXPECT_TRUE(index.FUnique) << text;
    EXPECT_TRUE(index.FCaseInsensitive) << text;
    EXPECT_EQ(index.FIndexName, "i");
    EXPECT_EQ(q->FResultTableName, "t");
    ASSERT_EQ(index.FFieldsList.size(), 1u);
    EXPECT_EQ(index.FFieldsList[0]->FFieldName, "a");
  }
  // Square brackets delimit a name just as double quotes do, so the blank in "i x" survives. The
  // second field also covers the long form DESCENDING.
  testing::TParsed q = Parse("CREATE INDEX IF NOT EXISTS [i x] ON t (a ASC, b DESCENDING) COMPRESS DUPBYTE");
  EXPECT_TRUE(q->FOnlyIfNotExists);
  EXPECT_EQ(q->FCreateIndexes[0]->FIndexName, "i x");
  EXPECT_FALSE(q->FCreateIndexes[0]->FUnique);
  EXPECT_EQ(q->FCreateIndexes[0]->FCompressionLevel, 1);
  EXPECT_TRUE(q->FCreateIndexes[0]->FFieldsList[1]->FDescending);
}

// ADD, REDEFINE and DROP yield the same field and index types as CREATE TABLE; flags on each entry
// tell the actions apart.
TEST(AlterTable, AddRedefineDropAndKeys) {
  testing::TParsed q = Parse(
      "ALTER TABLE IF EXISTS t ADD COLUMN IF NOT EXISTS c MEMO AT 2 DESCRIPTION 'memo', REDEFINE a b VARCHAR(20), "
      "REDEFINE IF EXISTS d INTEGER NOT NULL, DROP e, DROP f INTEGER, ADD CONSTRAINT k PRIMARY KEY (a), "
      "DROP PRIMARY KEY, REDEFINE UNIQUE PRIMARY KEY (b) USER MINOR VERSION 4 NOBACKUP");
  EXPECT_TRUE(q->FOnlyIfExists);
  EXPECT_EQ(q->FResultTableName, "t");
  // Five column actions (c, a, d, e, f) and three key actions are collected in separate lists,
  // each in the order of the text.
  ASSERT_EQ(q->FCreateFields.size(), 5u);
  const TCreateField& c = *q->FCreateFields[0];
  // IF NOT EXISTS after ADD COLUMN belongs to this column alone, whereas IF EXISTS after ALTER
  // TABLE is recorded on the query.
  EXPECT_TRUE(c.FAddField && c.FOnlyIfNotExists);
  EXPECT_EQ(c.FDataType, dtBlob);
  EXPECT_EQ(c.FSubType, stMemo);
  EXPECT_EQ(c.FAtPos, 2);
  EXPECT_EQ(c.FDescription, "memo");
  const TCreateField& a = *q->FCreateFields[1];
  EXPECT_TRUE(a.FRedefineField);
  EXPECT_EQ(a.FFieldName, "a");
  // A second name before the type is the new name: REDEFINE a b VARCHAR(20) turns a into b.
  EXPECT_EQ(a.FNewFieldName, "b");
  EXPECT_EQ(a.FDataType, dtString);
  EXPECT_EQ(a.FLength, 20);
  const TCreateField& d = *q->FCreateFields[2];
  EXPECT_TRUE(d.FOnlyIfExists);
  // INTEGER follows d directly and is read as the type, so the new name stays empty.
  EXPECT_EQ(d.FNewFieldName, "");
  EXPECT_EQ(d.FDataType, dtInteger);
  EXPECT_TRUE(d.FRequired);
  EXPECT_TRUE(q->FCreateFields[3]->FDropField);
  // The type is optional for DROP: e has none and keeps 0, while the one given for f is accepted
  // and stored.
  EXPECT_EQ(q->FCreateFields[3]->FDataType, 0);
  EXPECT_EQ(q->FCreateFields[4]->FDataType, dtInteger);
  ASSERT_EQ(q->FCreateIndexes.size(), 3u);
  EXPECT_TRUE(q->FCreateIndexes[0]->FAddIndex);
  EXPECT_TRUE(q->FCreateIndexes[1]->FDropIndex);
  // UNIQUE may stand between REDEFINE and PRIMARY KEY. The table options that follow this last
  // action need no comma.
  EXPECT_TRUE(q->FCreateIndexes[2]->FRedefineIndex && q->FCreateIndexes[2]->FUnique);
  EXPECT_EQ(q->FUserMinorVersion, 4);
  EXPECT_TRUE(q->FNoBackups);
}

TEST(Maintenance, NamesAndOptions) {
  // The part before the dot is the table and the part after it the index.
  testing::TParsed drop_ix = Parse("DROP INDEX IF EXISTS t.ix");
  EXPECT_EQ(drop_ix->FResultTableName, "t");
  EXPECT_EQ(drop_ix->FResultIndexName, "ix");
  EXPECT_TRUE(drop_ix->FOnlyIfExists);
  // With no dot the whole name is the table, and the empty index name means the primary key.
  testing::TParsed drop_primary = Parse("DROP INDEX t");
  EXPECT_EQ(drop_primary->FResultIndexName, "");
  testing::TParsed optimize = Parse("OPTIMIZE TABLE t ON ix NOBACKUP");
  EXPECT_EQ(optimize->FResultIndexName, "ix");
  EXPECT_TRUE(optimize->FNoBackups);
  EXPECT_TRUE(Parse("REPAIR TABLE t FORCEINDEXREBUILD")->FForceIndexRebuild);
  testing::TParsed rename = Parse("RENAME TABLE IF EXISTS \"a b\" TO [c d]");
  EXPECT_EQ(rename->FResultTableName, "a b");
  EXPECT_EQ(rename->FNewResultTableName, "c d");
  // A name with a directory part stays one string, backslash included, in the list of tables.
  testing::TParsed start = Parse("START TRANSACTION WITH t, Memory\\u");
  ASSERT_TRUE(start->FTransactionTables);
  EXPECT_EQ(*start->FTransactionTables, (std::vector<std::string>{"t", "Memory\\u"}));
  // Without WITH the list is not set at all, which keeps a plain START TRANSACTION apart from one
  // that names its tables.
  EXPECT_FALSE(Parse("START TRANSACTION")->FTransactionTables);
  EXPECT_TRUE(Parse("COMMIT FLUSH")->FCommitFlush);
  // WORK is accepted after ROLLBACK and does not change the query type.
  EXPECT_EQ(Parse("ROLLBACK WORK")->FQueryType, qtRollback);
}

TEST(ImportExport, FileNamesAndOptions) {
  // File names follow the quoting rules of identifiers, double quotes or brackets; the error cases
  // show that single quotes are refused.
  for (const char* text : {"EXPORT TABLE t TO \"f.txt\"", "EXPORT TABLE t TO [f.txt]"})
    EXPECT_EQ(Parse(text)->FResultFile, "f.txt") << text;
  // These values apply when no option is written, so changing one changes how existing statements
  // read and write files.
  testing::TParsed defaults = Parse("IMPORT TABLE t FROM f");
  EXPECT_EQ(defaults->FDelimiter, ',');
  EXPECT_EQ(defaults->FDateFormat, "yyyy-mm-dd");
  EXPECT_EQ(defaults->FTimeFormat, "hh:mm:ss.zzz ampm");
  EXPECT_EQ(defaults->FDecSeparator, '.');
  // An unset column list means that no COLUMNS clause was given, which differs from a list with
  // names in it.
  EXPECT_FALSE(defaults->FFields);
  // The options are given in one run to check that each ends where the next begins. The backslash
  // in the bracketed path is kept as an ordinary character.
  testing::TParsed q = Parse(
      "IMPORT TABLE IF EXISTS t EXCLUSIVE FROM [c:\\in.txt] DELIMITER #9 WITH HEADERS COLUMNS (a, [b c]) "
      "DATE 'dd/mm/yyyy' TIME 'hh:mm' DECIMAL ','");
  EXPECT_TRUE(q->FOnlyIfExists);
  EXPECT_TRUE(q->FResultExclusive);
  EXPECT_EQ(q->FResultFile, "c:\\in.txt");
  // Delimiter and decimal separator are single characters, so #9 arrives as a tab and ',' as a
  // comma; the date and time formats stay strings.
  EXPECT_EQ(q->FDelimiter, '\t');
  EXPECT_TRUE(q->FHeaders);
  ASSERT_TRUE(q->FFields);
  EXPECT_EQ(*q->FFields, (std::vector<std::string>{"a", "b c"}));
  EXPECT_EQ(q->FDateFormat, "dd/mm/yyyy");
  EXPECT_EQ(q->FTimeFormat, "hh:mm");
  EXPECT_EQ(q->FDecSeparator, ',');
}

}  // namespace
}  // namespace corvane
