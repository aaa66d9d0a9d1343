/*
 * Pins down how numbers, currency amounts and dates are written and read in Italian form: comma
 * for decimals, period for thousands, day before month. Formatting is checked by one table of
 * values run through FormatFloat, while parsing and dates have tests of their own. The currency
 * text is shared by all calls, so the test that changes it has to put it back.
 */
#include "app/store/italian_format.h"

#include <gtest/gtest.h>

#include <limits>

namespace arv {
namespace {

struct FloatCase {
  double Value;
  FloatFormat Format;
  // Significant digits of the value that are used: 123.456 with 4 becomes 123.5 and is then filled
  // up to "123,50".
  int Precision;
  // Decimals for Fixed, Number and Currency, but the least number of exponent digits for Exponent:
  // 2 gives "E+03", 0 gives "E-4".
  int Digits;
  const char* Expected;
};

void PrintTo(const FloatCase& c, std::ostream* os) {
  *os << c.Value << " format " << int(c.Format) << " (" << c.Precision << ", " << c.Digits << ")";
}

class FormatFloatCases : public testing::TestWithParam<FloatCase> {};

TEST_P(FormatFloatCases, WritesTheItalianForm) {
  const FloatCase& c = GetParam();
  EXPECT_EQ(ItalianFormat::FormatFloat(c.Value, c.Format, c.Precision, c.Digits), QString::fromUtf8(c.Expected));
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Precision and decimals act in a single rounding: 1.0049999 cut to 4 digits would be 1.005 and
// then 1.01, yet the row expects "1,00". A negative that rounds to zero loses its sign. A value
// too large for Number, such as 1e20, falls back to the exponent form, and so does General when
// the integer part has more digits than the precision: 123456789 with 5 gives "1,2346E8".
INSTANTIATE_TEST_SUITE_P(
    Table, FormatFloatCases,
    testing::Values(
        FloatCase{1234.5, FloatFormat::Number, 18, 2, "1.234,50"},
        FloatCase{-1234567.891, FloatFormat::Number, 18, 2, "-1.234.567,89"},
        FloatCase{999.999, FloatFormat::Number, 18, 2, "1.000,00"},
        FloatCase{0.5, FloatFormat::Number, 18, 0, "1"},
        FloatCase{0, FloatFormat::Number, 18, 2, "0,00"},
        FloatCase{-0.004, FloatFormat::Number, 18, 2, "0,00"},
        FloatCase{100, FloatFormat::Number, 18, 0, "100"},
        FloatCase{123456, FloatFormat::Number, 18, 1, "123.456,0"},
        // An exact binary half rounds away from zero, not to even.
        FloatCase{0.125, FloatFormat::Number, 18, 2, "0,13"},
        FloatCase{-1234.125, FloatFormat::Fixed, 18, 2, "-1234,13"},
        // The decimals are cut from the value's 18 significant digits.
        FloatCase{1.005, FloatFormat::Fixed, 18, 2, "1,00"},
        FloatCase{2.675, FloatFormat::Fixed, 18, 2, "2,67"},
        FloatCase{123.456, FloatFormat::Fixed, 4, 2, "123,50"},
        FloatCase{1.0049999, FloatFormat::Fixed, 4, 2, "1,00"},
        FloatCase{1234.5, FloatFormat::Fixed, 18, 2, "1234,50"},
        FloatCase{1234.5, FloatFormat::Currency, 18, 2, "€ 1.234,50"},
        FloatCase{-1234.5, FloatFormat::Currency, 18, 2, "-€ 1.234,50"},
        FloatCase{1e20, FloatFormat::Number, 18, 2, "1E20"},
        FloatCase{1234.5, FloatFormat::General, 18, 0, "1234,5"},
        FloatCase{0.1, FloatFormat::General, 15, 0, "0,1"},
        FloatCase{-0.000012, FloatFormat::General, 15, 0, "-0,000012"},
        FloatCase{0.0000012, FloatFormat::General, 15, 0, "1,2E-6"},
        FloatCase{123456789, FloatFormat::General, 5, 0, "1,2346E8"},
        FloatCase{0, FloatFormat::General, 15, 0, "0"},
        FloatCase{1234.5, FloatFormat::Exponent, 4, 2, "1,235E+03"},
        FloatCase{-0.00012, FloatFormat::Exponent, 3, 0, "-1,20E-4"},
        FloatCase{kNaN, FloatFormat::Number, 18, 2, "NAN"},
        FloatCase{kInf, FloatFormat::Number, 18, 2, "INF"},
        FloatCase{-kInf, FloatFormat::Currency, 18, 2, "-INF"}));

TEST(ItalianFormat, CurrencyTextIsTheProgramsSetting) {
  const QString before = ItalianFormat::CurrencyText();
  EXPECT_EQ(before, QStringLiteral("€"));
  ItalianFormat::SetCurrencyText(QStringLiteral("Euro"));
  EXPECT_EQ(ItalianFormat::FormatFloat(5, FloatFormat::Currency, 18, 2), QStringLiteral("Euro 5,00"));
  // Other tests in the process expect the euro sign, so the setting must not leak.
  ItalianFormat::SetCurrencyText(before);
}

TEST(ItalianFormat, ParsesCommaDecimalsOnly) {
  double v = 7;
  EXPECT_TRUE(ItalianFormat::TryParseFloat(QStringLiteral("-1234,25"), v));
  EXPECT_EQ(v, -1234.25);
  EXPECT_FALSE(ItalianFormat::TryParseFloat(QStringLiteral("1.5"), v));
  EXPECT_FALSE(ItalianFormat::TryParseFloat(QStringLiteral("nan"), v));
  EXPECT_FALSE(ItalianFormat::TryParseFloat(QStringLiteral("inf"), v));
  // The three refused texts leave the last parsed value in place.
  EXPECT_EQ(v, -1234.25);
}

TEST(ItalianFormat, ShortDatesAreDayMonthYear) {
  EXPECT_EQ(ItalianFormat::ShortDateFormat(), QStringLiteral("dd/MM/yyyy"));
  TDateTime d = 0;
  ASSERT_TRUE(ItalianFormat::TryEncodeDate(2021, 3, 4, d));
  EXPECT_EQ(ItalianFormat::FormatDate(d), QStringLiteral("04/03/2021"));
  // The fraction of a TDateTime is the time of day, 0.75 being 18:00, and does not show in the
  // date.
  EXPECT_EQ(ItalianFormat::FormatDate(d + 0.75), QStringLiteral("04/03/2021"));
  EXPECT_EQ(ItalianFormat::FormatDate(0), QStringLiteral("30/12/1899"));
  EXPECT_EQ(ItalianFormat::FormatDate(-1), QStringLiteral("29/12/1899"));
  EXPECT_EQ(ItalianFormat::FormatDate(kNaN), QString());
  EXPECT_EQ(ItalianFormat::FormatDate(1e9), QString());
  // 2022 is no leap year. The refusal leaves d alone, which the decoding below relies on.
  EXPECT_FALSE(ItalianFormat::TryEncodeDate(2022, 2, 29, d));
  int y, m, day;
  ASSERT_TRUE(ItalianFormat::TryDecodeDate(d, y, m, day));
  EXPECT_EQ(y * 10000 + m * 100 + day, 20210304);
}

}  // namespace
}  // namespace arv
