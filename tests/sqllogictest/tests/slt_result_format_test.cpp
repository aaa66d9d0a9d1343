// Result text: value forms per type letter, sort modes, the hash line and
// the comparison with expected lines.
#include "tests/sqllogictest/slt_result_format.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

// Checks how single values become text, how a whole result is ordered, and when that text is
// replaced by a count and a hash. The parameterised cases fix the form of each value, and the
// later tests build on those strings: rows are formatted and sorted, the strings are hashed, and a
// threshold picks lines or hash. The last test compares such strings with expected lines in either
// form. No state is shared between tests.
struct TValueCase {
  TSltValue Value;
  char Type;
  const char* Text;
};

class SltValueForm : public ::testing::TestWithParam<TValueCase> {};

TEST_P(SltValueForm, RendersAsTheCorpus) {
  EXPECT_EQ(FormatSltValue(GetParam().Value, GetParam().Type), GetParam().Text);
}

// Under 'I' a real is cut toward zero (3.99 gives 3, -3.99 gives -3) and 1e300 stops at the
// largest 64-bit integer. Text yields its leading number, or 0 without one. Under 'T' the tab and
// the byte e9 each become one '@'.
INSTANTIATE_TEST_SUITE_P(
    Values, SltValueForm,
    ::testing::Values(TValueCase{TSltValue::Null(), 'I', "NULL"}, TValueCase{TSltValue::Null(), 'T', "NULL"},
                      TValueCase{TSltValue::Null(), 'R', "NULL"}, TValueCase{TSltValue::OfInteger(-42), 'I', "-42"},
                      TValueCase{TSltValue::OfReal(3.99), 'I', "3"}, TValueCase{TSltValue::OfReal(-3.99), 'I', "-3"},
                      TValueCase{TSltValue::OfReal(1e300), 'I', "9223372036854775807"},
                      TValueCase{TSltValue::OfText("12abc"), 'I', "12"}, TValueCase{TSltValue::OfText("abc"), 'I', "0"},
                      TValueCase{TSltValue::OfReal(2.0 / 3.0), 'R', "0.667"},
                      TValueCase{TSltValue::OfInteger(7), 'R', "7.000"},
                      TValueCase{TSltValue::OfText("1.25"), 'R', "1.250"},
                      TValueCase{TSltValue::OfText(""), 'T', "(empty)"},
                      TValueCase{TSltValue::OfText("a\tb\xe9"), 'T', "a@b@"},
                      TValueCase{TSltValue::OfInteger(5), 'T', "5"}, TValueCase{TSltValue::OfReal(1.0), 'T', "1.0"},
                      TValueCase{TSltValue::OfReal(49.43), 'T', "49.43"}));

// Values are laid out row after row, so six values with Columns 2 make three rows: (3,1), (10,2),
// (3,0).
TSltRows Rows(size_t Columns, std::vector<int64_t> Values) {
  TSltRows rows;
  rows.ColumnCount = Columns;
  for (int64_t v : Values) rows.Values.push_back(TSltValue::OfInteger(v));
  return rows;
}

TEST(SltResultFormat, SortModes) {
  const TSltRows rows = Rows(2, {3, 1, 10, 2, 3, 0});
  using V = std::vector<std::string>;
  EXPECT_EQ(FormatSltRows(rows, "II", TSltSortMode::smNoSort), (V{"3", "1", "10", "2", "3", "0"}));
  // Rows and values sort as text: "10" before "3".
  EXPECT_EQ(FormatSltRows(rows, "II", TSltSortMode::smRowSort), (V{"10", "2", "3", "0", "3", "1"}));
  // Value sort breaks the rows apart and keeps duplicates, hence both 3s at the end.
  EXPECT_EQ(FormatSltRows(rows, "II", TSltSortMode::smValueSort), (V{"0", "1", "10", "2", "3", "3"}));
}

TEST(SltResultFormat, HashOfValuesEachEndedByNewline) {
  EXPECT_EQ(SltValuesHash({"1", "2", "3"}), "c0710d6b4f15dfa88f600b0e6b624077");
  // The hash takes the rendered forms, so an empty string and a NULL count as "(empty)" and
  // "NULL".
  EXPECT_EQ(SltValuesHash({"a", "(empty)", "NULL"}), "4e209d69b352a896e57cd42a6084990a");
  EXPECT_EQ(SltHashLine(3, "c0710d6b4f15dfa88f600b0e6b624077"), "3 values hashing to c0710d6b4f15dfa88f600b0e6b624077");
}

TEST(SltResultFormat, ThresholdDecidesTheForm) {
  const std::vector<std::string> values{"1", "2", "3"};
  // Threshold 0 turns hashing off. Otherwise only a count above the threshold is hashed: three
  // values stay lines at 3 and become a hash at 2.
  EXPECT_EQ(SltResultLines(values, 0), values);
  EXPECT_EQ(SltResultLines(values, 3), values);
  EXPECT_EQ(SltResultLines(values, 2), std::vector<std::string>{"3 values hashing to c0710d6b4f15dfa88f600b0e6b624077"});
}

TEST(SltResultFormat, MatchesHashOrLines) {
  const std::vector<std::string> values{"1", "2", "3"};
  EXPECT_TRUE(SltResultMatches(values, {"3 values hashing to c0710d6b4f15dfa88f600b0e6b624077"}));
  // Count and hash must both agree; here only the count is wrong, and in the next check only the
  // first hash digit.
  EXPECT_FALSE(SltResultMatches(values, {"4 values hashing to c0710d6b4f15dfa88f600b0e6b624077"}));
  EXPECT_FALSE(SltResultMatches(values, {"3 values hashing to d0710d6b4f15dfa88f600b0e6b624077"}));
  EXPECT_TRUE(SltResultMatches(values, {"1", "2", "3"}));
  // A correct beginning is not enough, the number of lines must match too.
  EXPECT_FALSE(SltResultMatches(values, {"1", "2"}));
  EXPECT_TRUE(SltResultMatches({}, {}));
  // Not hash lines: compared as values.
  size_t count = 0;
  std::string hash;
  EXPECT_FALSE(ParseSltHashLine("x values hashing to c0710d6b4f15dfa88f600b0e6b624077", count, hash));
  EXPECT_FALSE(ParseSltHashLine("3 values hashing to C0710D6B", count, hash));
  EXPECT_TRUE(ParseSltHashLine("3 values hashing to c0710d6b4f15dfa88f600b0e6b624077", count, hash));
  EXPECT_EQ(count, 3u);
}

}  // namespace
}  // namespace corvane
