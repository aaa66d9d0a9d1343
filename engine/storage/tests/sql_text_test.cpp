/*
 * Tests the helpers that turn values, column types and plan codes into SQL words, and the
 * character classes of the lexer. Most tests run a table of inputs against the exact text
 * expected. Codes without a name give an empty string and no error.
 */
#include "engine/storage/sql_text.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(QuoteSQLText, QuotesDoublesAndSpellsControlCharacters) {
  // Control characters stand outside the quotes as #n, joined by +. The result starts with a
  // quoted part even if that is empty, as in ''+#9+'x', but no empty part is added at the end.
  struct {
    std::string Text, Expected;
  } cases[] = {
      {"abc", "'abc'"},
      {"a\r\nb", "'a'+#13+#10+'b'"},
      {"O'Neil", "'O''Neil'"},
      {"", "''"},
      {"a\r\n", "'a'+#13+#10"},
      {"\tx", "''+#9+'x'"},
      {"\r'", "''+#13+''''"},
  };
  for (const auto& c : cases) EXPECT_EQ(QuoteSQLText(c.Text), c.Expected) << c.Text;
}

TEST(UnquoteText, HalvesDoubledQuotes) {
  EXPECT_EQ(UnquoteText('\'', "'O''Neil'"), "'O'Neil'");
  EXPECT_EQ(UnquoteText('"', "a\"\"b''c"), "a\"b''c");
  // With '[' both kinds of doubled quote are halved, with a quote character only its own kind.
  EXPECT_EQ(UnquoteText('[', "a\"\"b''c"), "a\"b'c");
  // The first two quotes become one and the third, which has no partner, stays, so two remain.
  // Enclosing quotes are not stripped.
  EXPECT_EQ(UnquoteText('\'', "'''"), "''");
}

TEST(DataTypeToSQLText, NamesEveryType) {
  // Size is the stored size, one more than the characters take: VARCHAR of 21 gives 20, and
  // WIDECHAR of 41 gives (41 - 1) / 2 = 20. BYTES and VARBYTES show the size unchanged.
  struct {
    int Type, SubType, Size, Decimals;
    const char* Expected;
  } cases[] = {
      {1, 0, 21, 0, "VARCHAR(20)"},   {1, 31, 11, 0, "CHAR(10)"},   {1, 32, 41, 0, "WIDECHAR(20)"},
      {1, 50, 39, 0, "GUID"},         {2, 0, 4, 0, "DATE"},         {3, 0, 8, 0, "BLOB"},
      {3, 22, 8, 0, "MEMO"},          {3, 26, 8, 0, "GRAPHIC"},     {4, 0, 2, 0, "BOOLEAN"},
      {5, 0, 2, 0, "SMALLINT"},       {6, 0, 4, 0, "INTEGER"},      {6, 29, 4, 0, "AUTOINC"},
      {7, 0, 8, 0, "FLOAT"},          {7, 21, 8, 0, "MONEY"},       {8, 0, 34, 2, "DECIMAL(0,2)"},
      {9, 0, 16, 0, "BYTES(16)"},     {10, 0, 4, 0, "TIME"},        {11, 0, 8, 0, "TIMESTAMP"},
      {12, 0, 2, 0, "WORD"},          {15, 0, 100, 0, "VARBYTES(100)"}, {18, 0, 8, 0, "LARGEINT"},
      {13, 0, 8, 0, ""},              {0, 0, 0, 0, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DataTypeToSQLText(c.Type, c.SubType, c.Size, c.Decimals), c.Expected) << c.Type;
}

TEST(PlanWords, NameLevelsJoinsAndMerges) {
  EXPECT_EQ(OptimizeLevelText(1), "PARTIALLY-OPTIMIZED");
  EXPECT_EQ(OptimizeLevelText(3), "");
  EXPECT_EQ(JoinTypeText(2), "LEFT OUTER JOIN");
  EXPECT_EQ(JoinTypeText(-1), "");
  EXPECT_EQ(MergeTypeText(1), "UNION");
  EXPECT_EQ(MergeTypeText(6), "EXCEPT ALL");
  EXPECT_EQ(MergeTypeText(0), "");
}

TEST(CharacterClasses, FollowTheLexerRules) {
  EXPECT_TRUE(IsIdentStartChar('_'));
  // Where char is signed this value is negative, so the class has to be decided on the unsigned
  // byte. 0x80 is accepted and 0xFF is not.
  EXPECT_TRUE(IsIdentStartChar('\x80'));
  EXPECT_FALSE(IsIdentStartChar('\xFF'));
  EXPECT_FALSE(IsIdentStartChar('1'));
  EXPECT_TRUE(IsIdentChar('1'));
  EXPECT_TRUE(IsIdentMarkerChar('@'));
  EXPECT_FALSE(IsIdentMarkerChar('#'));
  for (char c : std::string("*+,-./:;<=>\\`")) EXPECT_TRUE(IsSQLOperatorChar(c)) << c;
  for (char c : std::string("?()'\"a0")) EXPECT_FALSE(IsSQLOperatorChar(c)) << c;
}

}  // namespace
}  // namespace corvane
