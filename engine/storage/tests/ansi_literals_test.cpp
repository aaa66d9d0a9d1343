/*
 * Pins the text forms that the literal functions read and write for times, dates, booleans,
 * floats, currency and integers, and the binary form that ConvertDateTimeLiteral leaves in its
 * buffer. Several tests run a table of cases through one function. Bad text is checked through the
 * validators, which return false, and for some kinds also through the parser's EConvertError and
 * its message.
 */
#include "engine/storage/ansi_literals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "engine/storage/convert_error.h"
#include "engine/storage/stored_value.h"
#include "engine/storage/tests/comma_locale.h"

namespace corvane {
namespace {

TDateTime Time(int h, int m, int s, int ms) {
  TDateTime t = 0;
  EXPECT_TRUE(TryEncodeTime(h, m, s, ms, t));
  return t;
}

TEST(FormatAnsiTime, DropsZeroPartsAndWritesMillisecondsBare) {
  // Zero seconds drop the milliseconds with them, so 14:05:00.250 becomes 14:05. The number after
  // the point is a plain count of milliseconds: 5 ms is written .5, not .005.
  struct {
    bool Use24Hour;
    int H, M, S, Ms;
    const char* Expected;
  } cases[] = {
      {true, 14, 5, 0, 250, "14:05"},      {true, 14, 5, 9, 5, "14:05:09.5"},
      {false, 0, 30, 0, 0, "12:30 AM"},    {false, 12, 0, 0, 0, "12:00 PM"},
      {false, 23, 59, 59, 999, "11:59:59.999 PM"}, {true, 0, 0, 0, 0, "00:00"},
      {true, 9, 0, 1, 0, "09:00:01"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatAnsiTime(c.Use24Hour, Time(c.H, c.M, c.S, c.Ms)), c.Expected);
}

TEST(ParseAnsiTime, ReadsTwelveAndTwentyFourHourForms) {
  // Reading uses the same count: 1:2:3.4 pm is 13:02:03.004, or 46923004 ms. 12 AM is hour 0, and
  // the marker may stand before the time.
  struct {
    const char* Text;
    int H, M, S, Ms;
  } cases[] = {
      {"12:15 AM", 0, 15, 0, 0}, {"1:2:3.4 pm", 13, 2, 3, 4}, {"14:05", 14, 5, 0, 0},
      {"02:05:09.5 PM", 14, 5, 9, 5}, {"12:00 pm", 12, 0, 0, 0}, {"  23:59:59.999  ", 23, 59, 59, 999},
      {"am 9:30", 9, 30, 0, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DateTimeToMSecs(ParseAnsiTime(c.Text)), ((c.H * 60 + c.M) * 60 + c.S) * 1000 + c.Ms) << c.Text;
}

TEST(ParseAnsiTime, RejectsMalformedAndOutOfRangeTimes) {
  // A lone hour is no time, 13 cannot go with PM, and .1000 fails because milliseconds end at 999.
  // The last hour would overflow 32 bits.
  for (const char* bad : {"14", "24:00", "13:00 PM", "10:60", "10:00:60", "10:00:00.1000", "", "a:b",
                          "14:", "-1:00", "10:00:00.", "99999999999:00"}) {
    EXPECT_FALSE(IsAnsiTimeText(bad)) << bad;
    try {
      ParseAnsiTime(bad);
      ADD_FAILURE() << bad;
    } catch (const EConvertError& e) {
      EXPECT_EQ(std::string(e.what()), "'" + std::string(bad) + "' is not a valid time");
    }
  }
}

TEST(ParseAnsiDate, ReadsAndValidatesCalendarDates) {
  EXPECT_EQ(FormatAnsiDate(ParseAnsiDate("2024-3-5")), "2024-03-05");
  EXPECT_EQ(FormatAnsiDate(ParseAnsiDate("2024-02-29")), "2024-02-29");
  EXPECT_EQ(FormatAnsiDate(ParseAnsiDate("1-1-1")), "0001-01-01");
  // Years run from 1 to 9999 and are taken literally, so the year 1 above is not moved to a later
  // century. 2023-02-29 fails because 2023 is no leap year.
  for (const char* bad : {"2024-2-30", "2023-02-29", "2024-13-01", "2024-03", "20240305", "0-1-1",
                          "10000-01-01", "2024-03-05x", "-2024-03-05"})
    EXPECT_FALSE(IsAnsiDateText(bad)) << bad;
  try {
    ParseAnsiDate("2024-2-30");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'2024-2-30' is not a valid date");
  }
}

TEST(ParseAnsiDateTime, TakesDateTimeOrBoth) {
  TDateTime both = ParseAnsiDateTime("2024-03-05 02:05:09.5 PM");
  EXPECT_EQ(FormatAnsiDateTime(true, both), "2024-03-05 14:05:09.5");
  EXPECT_EQ(FormatAnsiDateTime(false, both), "2024-03-05 02:05:09.5 PM");
  EXPECT_EQ(DateTimeToMSecs(ParseAnsiDateTime("14:05")), (14 * 60 + 5) * 60000);
  EXPECT_EQ(FormatAnsiDate(ParseAnsiDateTime("2024-03-05")), "2024-03-05");
  EXPECT_FALSE(IsAnsiDateTimeText("2024-03-05 25:00"));
  EXPECT_THROW(ParseAnsiDateTime("soon"), EConvertError);
  // Before 1899-12-30 the time still moves forward within the day.
  TDateTime old = ParseAnsiDateTime("1850-06-01 18:00");
  EXPECT_EQ(FormatAnsiDateTime(true, old), "1850-06-01 18:00");
}

TEST(AnsiBoolean, ReadsAnyCaseAndNamesBadText) {
  EXPECT_TRUE(ParseAnsiBoolean("tRuE"));
  EXPECT_FALSE(ParseAnsiBoolean("FALSE"));
  EXPECT_EQ(FormatAnsiBoolean(true), "True");
  EXPECT_EQ(FormatAnsiBoolean(false), "False");
  try {
    ParseAnsiBoolean("maybe");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'maybe' is not a valid boolean");
  }
}

TEST(AnsiNumbers, FormatAndParseWithDot) {
  EXPECT_EQ(FormatAnsiFloat(12.5), "12.5");
  // Negative zero loses its sign. The sum 0.1 + 0.2 is 0.30000000000000004 as a double, and
  // rounding to 15 digits gives 0.3.
  EXPECT_EQ(FormatAnsiFloat(-0.0), "0");
  EXPECT_EQ(FormatAnsiFloat(1e20), "1E20");
  EXPECT_EQ(FormatAnsiFloat(1.5e-7), "1.5E-7");
  EXPECT_EQ(FormatAnsiFloat(0.1 + 0.2), "0.3");
  EXPECT_EQ(ParseAnsiFloat(" -12.5e1 "), -125.0);
  EXPECT_EQ(ParseAnsiFloat(".5"), 0.5);
  // Underflow reads as 0, while the overflowing 1e400 is refused.
  EXPECT_EQ(ParseAnsiFloat("1e-400"), 0.0);
  for (const char* bad : {"", "1,5", "nan", "inf", "1e400", "1e", "--1", "."})
    EXPECT_FALSE(IsAnsiFloatText(bad)) << bad;

  // Currency counts ten-thousandths in an int64, so 12.5 is 125000. Half a unit rounds away from
  // zero: -0.00005 becomes -1. The limits have 19 digits, more than a double holds, so parsing
  // through a double would miss them.
  EXPECT_EQ(ParseAnsiCurrency("12.5"), 125000);
  EXPECT_EQ(ParseAnsiCurrency("-0.00005"), -1);
  EXPECT_EQ(ParseAnsiCurrency("1.23456e2"), 1234560);
  EXPECT_EQ(ParseAnsiCurrency("922337203685477.5807"), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(ParseAnsiCurrency("-922337203685477.5808"), std::numeric_limits<int64_t>::min());
  EXPECT_FALSE(IsAnsiCurrencyText("922337203685477.5808"));
  EXPECT_FALSE(IsAnsiCurrencyText("1e99999"));
  EXPECT_EQ(FormatAnsiCurrency(125000), "12.5");
  EXPECT_EQ(FormatAnsiCurrency(-1), "-0.0001");
  EXPECT_EQ(FormatAnsiCurrency(std::numeric_limits<int64_t>::min()), "-922337203685477.5808");
}

TEST(FormatAnsiFloat, WritesAPointWhateverTheProcessLocale) {
  TCommaDecimalLocale italian;
  // Without a decimal comma in force the checks below would prove nothing, so the test stops here.
  ASSERT_TRUE(italian.Ready()) << "no locale with a decimal comma could be made";
  EXPECT_EQ(FormatAnsiFloat(12.5), "12.5");
  EXPECT_EQ(FormatAnsiFloat(1.5e-7), "1.5E-7");
  EXPECT_EQ(FormatAnsiFloat(123456789012345678.0), "1.23456789012346E17");
}

TEST(IntegerValidators, CheckTheirRanges) {
  struct {
    const char* Text;
    // The ranges are signed 32-bit, signed 16-bit, unsigned 16-bit and signed 64-bit: 32768 is one
    // too many for SmallInt but fits Word.
    bool Integer, SmallInt, Word, LargeInt;
  } cases[] = {
      {"0", true, true, true, true},
      {"-32768", true, true, false, true},
      {"32768", true, false, true, true},
      {"65536", true, false, false, true},
      {"-2147483648", true, false, false, true},
      {"2147483648", false, false, false, true},
      {"9223372036854775807", false, false, false, true},
      {"9223372036854775808", false, false, false, false},
      {"-9223372036854775808", false, false, false, true},
      {"12a", false, false, false, false},
      {"", false, false, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsIntegerText(c.Text), c.Integer) << c.Text;
    EXPECT_EQ(IsSmallIntText(c.Text), c.SmallInt) << c.Text;
    EXPECT_EQ(IsWordText(c.Text), c.Word) << c.Text;
    EXPECT_EQ(IsLargeIntText(c.Text), c.LargeInt) << c.Text;
  }
}

TEST(ConvertDateTimeLiteral, StoresTheFieldForm) {
  char buf[32];
  std::strcpy(buf, "2024-01-01");
  EXPECT_TRUE(ConvertDateTimeLiteral(buf, 2));
  // Day 1 is 0001-01-01, which makes 2024-01-01 day 738886. A time is stored as milliseconds of
  // the day, and both together as a double: day number times 86400000 plus milliseconds.
  EXPECT_EQ(GetInt32LE(buf), 738886);
  std::strcpy(buf, "14:05:09.5");
  EXPECT_TRUE(ConvertDateTimeLiteral(buf, 10));
  EXPECT_EQ(GetInt32LE(buf), ((14 * 60 + 5) * 60 + 9) * 1000 + 5);
  std::strcpy(buf, "2024-01-01 00:00:01");
  EXPECT_TRUE(ConvertDateTimeLiteral(buf, 11));
  EXPECT_EQ(GetDoubleLE(buf), 738886.0 * 86400000 + 1000);
  std::strcpy(buf, "not a date");
  // A failed conversion still replaces the text, with midnight of 1899-12-30 (day 693594).
  EXPECT_FALSE(ConvertDateTimeLiteral(buf, 11));
  EXPECT_EQ(GetDoubleLE(buf), 693594.0 * 86400000);
  std::strcpy(buf, "kept");
  EXPECT_TRUE(ConvertDateTimeLiteral(buf, 1));
  EXPECT_STREQ(buf, "kept");
}

TEST(DateTimeValues, NonFiniteValuesNeverBecomeDates) {
  // Converting NaN or infinity to an integer is undefined in C++, so these must be caught first.
  // 1e300 is finite but far outside the calendar and gets the same day.
  EXPECT_EQ(DateTimeToDayNumber(std::nan("")), 693594);
  EXPECT_EQ(DateTimeToTimeStamp(INFINITY), 693594.0 * 86400000);
  EXPECT_EQ(FormatAnsiDate(1e300), "1899-12-30");
}

}  // namespace
}  // namespace corvane
