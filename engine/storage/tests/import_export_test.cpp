/*
 * Checks that dates, times and numbers are read and written by the formats given with each call,
 * and that date pictures and local date text follow the locale settings passed in or currently
 * installed. The text readers return a value or throw EConvertError quoting the input. The
 * record-buffer functions turn text into binary inside the same buffer; on failure they return
 * false and leave a neutral value there. UserSettings swaps the current locale settings, so a test
 * that depends on them keeps one alive while it runs.
 */
#include "engine/storage/import_export.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/storage/ansi_literals.h"
#include "engine/storage/bcd.h"
#include "engine/storage/convert_error.h"
#include "engine/storage/date_format.h"
#include "engine/storage/locale_settings.h"
#include "engine/storage/stored_value.h"

namespace corvane {
namespace {

// Sets the user's format settings for one test and restores them.
class UserSettings {
 public:
  // saved_ takes its copy before the new settings go in, so the destructor can put the old ones
  // back even when an ASSERT leaves the test early.
  explicit UserSettings(char decimal) : saved_(CurrentLocaleSettings()) {
    TLocaleSettings s = saved_;
    s.DecimalSeparator = decimal;
    s.DateSeparator = '/';
    s.ShortDateFormat = "dd/mm/yyyy";
    SetCurrentLocaleSettings(s);
  }
  ~UserSettings() { SetCurrentLocaleSettings(saved_); }

 private:
  TLocaleSettings saved_;
};

TEST(ImportDateText, ReadsPartsInTheFormatsOrder) {
  struct {
    const char* Text;
    const char* Format;
    const char* Expected;
  } cases[] = {
      {"05/03/2024", "DD/MM/YYYY", "2024-03-05"},
      {"2024.3.5", "y.m.d", "2024-03-05"},
      {"3-5-2024", "M - D - Y", "2024-03-05"},
      {"31/12/1999", "dd/mm/yyyy", "1999-12-31"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatAnsiDate(ImportDateText(c.Text, c.Format)), c.Expected) << c.Text;
  // Each text fails for its own reason: a day February lacks, a separator other than the format's,
  // a missing year, and letters where digits belong.
  for (const char* bad : {"30/02/2024", "05-03-2024", "05/03", "aa/bb/cccc"}) {
    try {
      ImportDateText(bad, "dd/mm/yyyy");
      ADD_FAILURE() << bad;
    } catch (const EConvertError& e) {
      EXPECT_EQ(std::string(e.what()), "'" + std::string(bad) + "' is not a valid date");
    }
  }
}

TEST(ImportDateText, TwoDigitYearsFollowTheCenturyWindow) {
  // The window opens 50 years before the current year, 2025 - 50 = 1975: 75 lands on 1975, while
  // 74 would fall before it and becomes 2074. A window of 0 keeps the current century.
  EXPECT_EQ(ExpandTwoDigitYear(24, 2025, 50), 2024);
  EXPECT_EQ(ExpandTwoDigitYear(80, 2025, 50), 1980);
  EXPECT_EQ(ExpandTwoDigitYear(75, 2025, 50), 1975);
  EXPECT_EQ(ExpandTwoDigitYear(74, 2025, 50), 2074);
  EXPECT_EQ(ExpandTwoDigitYear(10, 2025, 0), 2010);
  EXPECT_EQ(ExpandTwoDigitYear(99, 2025, 0), 2099);
}

TEST(ImportTimeText, ReadsPartsSeparatorsAndHalfDays) {
  // Next to hours, mm means minutes. 12:15am is 15 minutes past midnight, so 12 with am counts as
  // hour 0.
  struct {
    const char* Text;
    const char* Format;
    int32_t MSecs;
  } cases[] = {
      {"14:05:09", "hh:mm:ss", ((14 * 60 + 5) * 60 + 9) * 1000},
      {"10:20:30.456", "hh:mm:ss.zzz", ((10 * 60 + 20) * 60 + 30) * 1000 + 456},
      {"02:05 PM", "hh:mm AM/PM", (14 * 60 + 5) * 60000},
      {"12:15am", "hh:mm ampm", 15 * 60000},
      {"7.30", "h.m", (7 * 60 + 30) * 60000},
  };
  for (const auto& c : cases) EXPECT_EQ(DateTimeToMSecs(ImportTimeText(c.Text, c.Format)), c.MSecs) << c.Text;
  EXPECT_THROW(ImportTimeText("25:00", "hh:mm"), EConvertError);
  EXPECT_THROW(ImportTimeText("10:", "hh:mm"), EConvertError);
}

TEST(ImportDateTimeText, NeedsBothPartsAndFormats) {
  TDateTime v = ImportDateTimeText("05/03/2024 14:05", "dd/mm/yyyy", "hh:mm");
  EXPECT_EQ(FormatAnsiDateTime(true, v), "2024-03-05 14:05");
  try {
    ImportDateTimeText("05/03/2024", "dd/mm/yyyy", "hh:mm");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'05/03/2024' is not a valid date and time");
  }
  EXPECT_THROW(ImportDateTimeText("05/03/2024 14:05", "dd/mm/yyyy", ""), EConvertError);
}

TEST(DateTimeValues, ImportAndExportThroughRecordBuffers) {
  UserSettings settings('.');  // "/" in a format prints the date separator
  char buf[64];
  std::strcpy(buf, "01/01/2024");
  EXPECT_TRUE(ImportDateTimeValue(buf, 2, "dd/mm/yyyy", "hh:mm"));
  // The day number replaces the text in buf. It is 45,292 above the 693594 that a failed import
  // stores below, which puts that fallback at 1899-12-30.
  EXPECT_EQ(GetInt32LE(buf), 738886);
  std::string text;
  EXPECT_TRUE(ExportDateTimeValue(buf, 2, "yyyy-mm-dd", "hh:nn", text));
  EXPECT_EQ(text, "2024-01-01");

  std::strcpy(buf, "05/03/2024 14:05");
  EXPECT_TRUE(ImportDateTimeValue(buf, 11, "dd/mm/yyyy", "hh:mm"));
  EXPECT_TRUE(ExportDateTimeValue(buf, 11, "dd/mm/yyyy", "hh:mm:ss", text));
  EXPECT_EQ(text, "05/03/2024 14:05:00");

  std::strcpy(buf, "9:07:05");
  EXPECT_TRUE(ImportDateTimeValue(buf, 10, "", "h:m:s"));
  EXPECT_TRUE(ExportDateTimeValue(buf, 10, "", "hh:nn:ss.zzz", text));
  EXPECT_EQ(text, "09:07:05.000");

  std::strcpy(buf, "never");
  EXPECT_FALSE(ImportDateTimeValue(buf, 10, "", "hh:mm"));
  EXPECT_EQ(GetInt32LE(buf), 0);
  std::strcpy(buf, "never");
  EXPECT_FALSE(ImportDateTimeValue(buf, 2, "dd/mm/yyyy", ""));
  EXPECT_EQ(GetInt32LE(buf), 693594);
  // Type 1 is no date or time: import succeeds and leaves the buffer alone, while export declines
  // and empties text.
  std::strcpy(buf, "text");
  EXPECT_TRUE(ImportDateTimeValue(buf, 1, "", ""));
  EXPECT_STREQ(buf, "text");
  EXPECT_FALSE(ExportDateTimeValue(buf, 1, "", "", text));
  EXPECT_EQ(text, "");
}

TEST(NumberValues, UseTheFilesSeparatorWhateverTheUsersIs) {
  for (char user : {'.', ','}) {
    UserSettings settings(user);
    char buf[64];
    std::strcpy(buf, "12;5");
    EXPECT_TRUE(ImportNumberValue(buf, 7, ';', 0));
    EXPECT_EQ(GetDoubleLE(buf), 12.5);
    std::string text;
    EXPECT_TRUE(ExportNumberValue(buf, 7, ';', text));
    EXPECT_EQ(text, "12;5");

    std::strcpy(buf, "-3,25");
    EXPECT_TRUE(ImportNumberValue(buf, 8, ',', 2));
    // Currency is scaled by 10,000, so -3.25 becomes -32500.
    EXPECT_EQ(EngineBCDToCurrency(reinterpret_cast<uint8_t*>(buf)), -32500);
    EXPECT_TRUE(ExportNumberValue(buf, 8, ',', text));
    EXPECT_EQ(text, "-3,25");

    std::strcpy(buf, "abc");
    EXPECT_FALSE(ImportNumberValue(buf, 7, '.', 0));
    EXPECT_EQ(GetDoubleLE(buf), 0.0);
    std::strcpy(buf, "keep");
    EXPECT_TRUE(ImportNumberValue(buf, 6, '.', 0));
    EXPECT_STREQ(buf, "keep");
  }
  uint8_t nan_value[8];
  PutDoubleLE(nan_value, std::nan(""));
  // Starting with a non-empty string shows that a refused NaN clears the output.
  std::string text = "x";
  EXPECT_FALSE(ExportNumberValue(nan_value, 7, '.', text));
  EXPECT_EQ(text, "");
}

TEST(FormatDateTimeText, ReadsPictureLetters) {
  // These settings separate dates with '-', so a '/' in the picture prints as '-'. An am/pm marker
  // switches hours to the 12-hour clock, and its letter case carries into the output.
  TLocaleSettings s = AnsiLocaleSettings();
  TDateTime v = ParseAnsiDateTime("2024-03-05 14:05:09.007");
  struct {
    const char* Format;
    const char* Expected;
  } cases[] = {
      {"dd/mm/yyyy", "05-03-2024"},       {"d/m/yy", "5-3-24"},
      {"dddd, mmmm d", "Tuesday, March 5"}, {"ddd mmm", "Tue Mar"},
      {"hh:mm:ss.zzz", "14:05:09.007"},   {"h:nn am/pm", "2:05 pm"},
      {"hh:mm AMPM", "02:05 PM"},        {"'at' hh\"h\"", "at 14h"},
      {"ddddd t", "2024-03-05 14:05"},    {"c", "2024-03-05 14:05:09"},
      {"MMMM", "March"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatDateTimeText(c.Format, v, s), c.Expected) << c.Format;
}

TEST(LocalDateText, ReadsTheUsersShortFormats) {
  UserSettings settings(',');
  EXPECT_TRUE(IsLocalDateText("05/03/2024"));
  EXPECT_FALSE(IsLocalDateText("2024-03-05"));
  EXPECT_FALSE(IsLocalDateText("31/02/2024"));
  EXPECT_TRUE(IsLocalTimeText("14:05:09"));
  EXPECT_TRUE(IsLocalTimeText("2:05 PM"));
  EXPECT_FALSE(IsLocalTimeText("14"));
  EXPECT_TRUE(IsLocalDateTimeText("05/03/2024 14:05"));
  EXPECT_FALSE(IsLocalDateTimeText("tomorrow"));
  TDateTime v;
  // A date without a year takes the current one, so the expected day is built with CurrentYear()
  // too; after February the day number differs in leap years.
  ASSERT_TRUE(TryParseLocalDate("5/3", CurrentLocaleSettings(), v));
  EXPECT_EQ(DayOfYearNumber(v), DayOfYearNumber(ParseAnsiDate(std::to_string(CurrentYear()) + "-03-05")));
}

}  // namespace
}  // namespace corvane
