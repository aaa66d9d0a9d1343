/*
 * Checks the conversions between numbers and their texts: rounding, validity tests, a three-part
 * dotted number packed into one value, and amounts with their marks. Bad input ends in different
 * ways, and the tests keep them apart: the validity functions return false, ParseDottedNumber
 * gives 0 or raises a conversion error, RoundDecimals raises EInvalidOp. Zero and empty values
 * have a written form of their own, either nothing or a run of spaces.
 */
#include "app/store/number_texts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/dataset/dataset_errors.h"

namespace arv {
namespace {

struct RoundCase {
  int Decimals;
  double Value;
  double Expected;
};

void PrintTo(const RoundCase& c, std::ostream* os) { *os << "(" << c.Decimals << ", " << c.Value << ")"; }

class RoundDecimalsCases : public testing::TestWithParam<RoundCase> {};

// The value is scaled first, then held with four decimals, then rounded half away from zero. For
// 0.145 with 2 decimals, a product just under 14.5 is held as 14.5000, rounds to 15 and gives
// 0.15; 3.14499 is held as 314.4990 and gives 3.14. The result also has four decimals at most, so
// 0.1234567 with 6 gives 0.1235. Negative decimals round to tens: 15 with -1 is 1.5, then 2, then
// 20.
TEST_P(RoundDecimalsCases, RoundsThroughTheFourDecimalFixedPoint) {
  EXPECT_EQ(RoundDecimals(GetParam().Decimals, GetParam().Value), GetParam().Expected);
}

// The first rows land a hair below a half in binary and still round away
// from zero; plain rounding of the double gives 0.14, 1.25 and -0.57.
INSTANTIATE_TEST_SUITE_P(
    Table, RoundDecimalsCases,
    testing::Values(RoundCase{2, 0.145, 0.15}, RoundCase{2, 1.255, 1.26}, RoundCase{2, -0.575, -0.58},
                    RoundCase{2, 1.005, 1.01}, RoundCase{2, -1.005, -1.01}, RoundCase{2, 3.144999999, 3.15},
                    RoundCase{2, 3.14499, 3.14}, RoundCase{0, -1.5, -2}, RoundCase{3, 1.0005, 1.001},
                    RoundCase{2, 2.345, 2.35}, RoundCase{2, -2.345, -2.35}, RoundCase{0, 0.5, 1},
                    RoundCase{0, -0.5, -1}, RoundCase{2, 0, 0}, RoundCase{0, 2.4999, 2},
                    RoundCase{2, 1234567.894, 1234567.89}, RoundCase{2, 99.995, 100},
                    RoundCase{-1, 15, 20}, RoundCase{6, 0.1234567, 0.1235}));

TEST(RoundDecimals, ThePlainRoundingOfTheFirstCasesDiffers) {
  // Guards the table above: these inputs really sit below the half.
  EXPECT_LT(0.145 * 100, 14.5);
  EXPECT_EQ(std::round(1.255 * 100) / 100, 1.25);
  EXPECT_EQ(std::round(-0.575 * 100) / 100, -0.57);
}

TEST(RoundDecimals, ValuesWithoutAFixedPointFormRaiseTheFloatingPointError) {
  for (const double v : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1e16,
                         -1e300}) {
    EXPECT_THROW(RoundDecimals(2, v), EInvalidOp) << v;
  }
  // Here the scale is too big: 1.0 times 10 to the 20th leaves the range. In the next check 9e12
  // times 100 is 9e14, still under the limit of about 9.22e14 for a 64-bit integer with four
  // decimals.
  EXPECT_THROW(RoundDecimals(20, 1.0), EInvalidOp);
  // Just inside the range.
  EXPECT_EQ(RoundDecimals(2, 9e12), 9e12);
}

struct ParseCase {
  const char* Text;
  // Drops the periods before reading, without checking the groups: "1.2.3" passes as 123.
  bool RemoveThousands;
  bool Valid;
};

class TryParseFloatCases : public testing::TestWithParam<ParseCase> {};

TEST_P(TryParseFloatCases, AcceptsOnlyTheProgramsNumberForm) {
  EXPECT_EQ(TryParseFloat(QString::fromUtf8(GetParam().Text), GetParam().RemoveThousands), GetParam().Valid)
      << GetParam().Text;
}

INSTANTIATE_TEST_SUITE_P(
    Table, TryParseFloatCases,
    testing::Values(ParseCase{"1.234,5", true, true}, ParseCase{"1.234,5", false, false},
                    ParseCase{"1234,5", false, true}, ParseCase{"-12", false, true}, ParseCase{" 7 ", false, true},
                    ParseCase{",5", false, true}, ParseCase{"1,5E3", false, true}, ParseCase{"3.5", false, false},
                    ParseCase{"", false, false}, ParseCase{"-", false, false}, ParseCase{"1,2,3", false, false},
                    ParseCase{"12a", false, false}, ParseCase{"1e999", false, false},
                    ParseCase{"€ 5", false, false}, ParseCase{"1.2.3", true, true}));

// A period is no thousands mark here, so "1.234.5" has two decimal separators and fails. An empty
// list is valid, an empty text in it is not.
TEST(AreValidNumbers, ReadsEveryPeriodAsTheDecimalSeparator) {
  EXPECT_TRUE(AreValidNumbers({QStringLiteral("3.5"), QStringLiteral("2")}));
  EXPECT_TRUE(AreValidNumbers({}));
  EXPECT_TRUE(AreValidNumbers({QStringLiteral("3,5")}));
  EXPECT_FALSE(AreValidNumbers({QStringLiteral("3.5"), QStringLiteral("x"), QStringLiteral("4")}));
  EXPECT_FALSE(AreValidNumbers({QStringLiteral("1.234.5")}));
  EXPECT_FALSE(AreValidNumbers({QString()}));
}

struct DottedCase {
  const char* Text;
  double Expected;
};

class ParseDottedNumberCases : public testing::TestWithParam<DottedCase> {};

// The parts weigh 10000, 100 and 1: "4.10.2" is 40000 + 1000 + 2. An empty middle part counts as
// zero in "7..5", but fewer or more than three parts, or a part that is no number, make the whole
// 0 without an error.
TEST_P(ParseDottedNumberCases, JoinsTheThreeParts) {
  EXPECT_EQ(ParseDottedNumber(QString::fromUtf8(GetParam().Text)), GetParam().Expected) << GetParam().Text;
}

INSTANTIATE_TEST_SUITE_P(Table, ParseDottedNumberCases,
                         testing::Values(DottedCase{"4.10.2", 41002}, DottedCase{"7..5", 70005},
                                         DottedCase{"1.2.3", 10203}, DottedCase{"1..3", 10003}, DottedCase{"3.4", 0},
                                         DottedCase{"1.2", 0}, DottedCase{"12", 0}, DottedCase{"", 0},
                                         DottedCase{"..", 0}, DottedCase{"1.x.3", 0},
                                         DottedCase{"1.2.3.4", 0}, DottedCase{"2019.12.31", 20191231},
                                         DottedCase{"-1.0.0", -10000}));

// Being readable as a float is not enough: "2,5" and "1E3" get past the check that turns "x" into
// 0, then fail as integers. 99999999999 fails because it exceeds 32 bits.
TEST(ParseDottedNumber, APartThatIsAFloatButNoIntegerRaisesTheConversionError) {
  try {
    ParseDottedNumber(QStringLiteral("2,5.1.1"));
    FAIL() << "no error";
  } catch (const corvane::EConvertError& e) {
    EXPECT_STREQ(e.what(), "'2,5' is not a valid integer value");
  }
  EXPECT_THROW(ParseDottedNumber(QStringLiteral("1.2.1E3")), corvane::EConvertError);
  EXPECT_THROW(ParseDottedNumber(QStringLiteral("1.99999999999.3")), corvane::EConvertError);
}

struct AmountCase {
  FloatFormat Format;
  double Value;
  bool ShowSign;
  bool ShowPercent;
  const char* Expected;
};

class FormatAmountCases : public testing::TestWithParam<AmountCase> {};

// Exact zero gives an empty text whatever the marks, also for -0.0, while 0.001 is not zero and
// shows "0,00". With ShowSign the sign stands apart before the amount, as in "- € 96.000,00". The
// percent sign is only appended: 22 gives "22,00 %".
TEST_P(FormatAmountCases, FormatsTheValueWithItsMarks) {
  const AmountCase& c = GetParam();
  EXPECT_EQ(FormatAmount(c.Format, 18, 2, c.Value, c.ShowSign, c.ShowPercent), QString::fromUtf8(c.Expected));
}

INSTANTIATE_TEST_SUITE_P(
    Table, FormatAmountCases,
    testing::Values(AmountCase{FloatFormat::Number, 1234.5, false, true, "1.234,50 %"},
                    AmountCase{FloatFormat::Number, 0, false, true, ""},
                    AmountCase{FloatFormat::Number, 0, true, false, ""},
                    AmountCase{FloatFormat::Number, -0.0, true, true, ""},
                    AmountCase{FloatFormat::Number, 1234.5, true, false, "+ 1.234,50"},
                    AmountCase{FloatFormat::Number, -1234.5, true, false, "- 1.234,50"},
                    AmountCase{FloatFormat::Number, -1234.5, false, false, "-1.234,50"},
                    AmountCase{FloatFormat::Number, 22, false, true, "22,00 %"},
                    AmountCase{FloatFormat::Currency, 1234.5, false, false, "€ 1.234,50"},
                    AmountCase{FloatFormat::Currency, -96000, true, false, "- € 96.000,00"},
                    AmountCase{FloatFormat::Number, 0.001, false, false, "0,00"}));

TEST(FormatNumberOrPad, ZeroIsWidthSpaces) {
  EXPECT_EQ(FormatNumberOrPad(2, 4, 0), QStringLiteral("    "));
  EXPECT_EQ(FormatNumberOrPad(2, 6, 0), QStringLiteral("      "));
  EXPECT_EQ(FormatNumberOrPad(2, 0, 0), QString());
  EXPECT_EQ(FormatNumberOrPad(2, 4, 1234567.891), QStringLiteral("1.234.567,89"));
  // A number longer than the width is not cut: "1.235" has five characters for a width of 4.
  EXPECT_EQ(FormatNumberOrPad(0, 4, 1234.5), QStringLiteral("1.235"));
  EXPECT_EQ(FormatNumberOrPad(3, 4, -0.5), QStringLiteral("-0,500"));
}

TEST(TextOrPad, EmptyTextIsWidthSpaces) {
  EXPECT_EQ(TextOrPad(QString(), 4), QStringLiteral("    "));
  EXPECT_EQ(TextOrPad(QStringLiteral("ab"), 4), QStringLiteral("ab"));
  // A space is text, so it is not widened to four.
  EXPECT_EQ(TextOrPad(QStringLiteral(" "), 4), QStringLiteral(" "));
}

}  // namespace
}  // namespace arv
