/*
 * Pins down how dates become Italian text: the long form with the month's name, the dotted form,
 * and two forms that fall back to a placeholder of blanks and slashes. A table of dates covers
 * ordinary values, and separate tests cover zero, negative and out-of-range values, where the
 * functions differ from one another.
 */
#include "app/store/date_texts.h"

#include <gtest/gtest.h>

namespace arv {
namespace {

// Checks with EXPECT, as a function returning a value cannot use ASSERT; on a failed encoding the
// test is marked failed but goes on.
TDateTime Date(int Year, int Month, int Day) {
  TDateTime d = 0;
  EXPECT_TRUE(ItalianFormat::TryEncodeDate(Year, Month, Day, d));
  return d;
}

TEST(ItalianMonthName, NamesTheTwelveMonthsInLowerCase) {
  const char* names[] = {"gennaio", "febbraio", "marzo",     "aprile",  "maggio",   "giugno",
                         "luglio",  "agosto",   "settembre", "ottobre", "novembre", "dicembre"};
  // Months count from 1 and the array from 0, hence m - 1; numbers outside 1 to 12 give the empty
  // text.
  for (int m = 1; m <= 12; ++m) EXPECT_EQ(ItalianMonthName(m), QString::fromLatin1(names[m - 1]));
  EXPECT_EQ(ItalianMonthName(0), QString());
  EXPECT_EQ(ItalianMonthName(13), QString());
  EXPECT_EQ(ItalianMonthName(-1), QString());
}

struct DateCase {
  int Year, Month, Day;
  const char* Long;
  const char* Dotted;
};

class DateTexts : public testing::TestWithParam<DateCase> {};

TEST_P(DateTexts, WritesEachForm) {
  const DateCase& c = GetParam();
  const TDateTime d = Date(c.Year, c.Month, c.Day);
  EXPECT_EQ(DateToLongText(d), QString::fromUtf8(c.Long));
  // Half a day added is noon of the same date: the time of day must not change the text.
  EXPECT_EQ(DateToLongText(d + 0.5), QString::fromUtf8(c.Long));
  EXPECT_EQ(DateToDottedText(d), QString::fromUtf8(c.Dotted));
  EXPECT_EQ(DateTextOrSlashes(d), ItalianFormat::FormatDate(d));
  EXPECT_EQ(DateTextOrBlank(d), ItalianFormat::FormatDate(d));
}

INSTANTIATE_TEST_SUITE_P(Table, DateTexts,
                         testing::Values(DateCase{2022, 3, 1, "1° marzo 2022", "2022.03.01"},
                                         DateCase{2021, 12, 25, "25 dicembre 2021", "2021.12.25"},
                                         DateCase{2021, 5, 1, "1° maggio 2021", "2021.05.01"},
                                         DateCase{2021, 5, 2, "2 maggio 2021", "2021.05.02"},
                                         DateCase{2021, 7, 5, "5 luglio 2021", "2021.07.05"},
                                         DateCase{2020, 2, 29, "29 febbraio 2020", "2020.02.29"},
                                         DateCase{1900, 1, 1, "1° gennaio 1900", "1900.01.01"},
                                         DateCase{9999, 12, 31, "31 dicembre 9999", "9999.12.31"}));

// Zero stands for no date. The placeholders differ in width, 9 characters against 13, so the two
// functions cannot replace each other in a form with fixed spacing.
TEST(DateTexts, NoDateGivesTheEmptyTextOrThePlaceholders) {
  EXPECT_EQ(DateToLongText(0), QString());
  EXPECT_EQ(DateToDottedText(0), QString());
  const QString slashes = DateTextOrSlashes(0);
  const QString blank = DateTextOrBlank(0);
  EXPECT_EQ(slashes, QStringLiteral("  /  /   "));
  EXPECT_EQ(slashes.size(), 9);
  EXPECT_EQ(blank, QStringLiteral("    /   /    "));
  EXPECT_EQ(blank.size(), 13);
}

// Day -1 is 29/12/1899, one day before the zero date. The long and slashed forms write it, while
// the dotted and blank forms treat anything not above zero as no date.
TEST(DateTexts, ANegativeDateIsNoDateOnlyWhereTheFormAsksForADateAboveZero) {
  EXPECT_EQ(DateTextOrBlank(-1), QStringLiteral("    /   /    "));
  EXPECT_EQ(DateTextOrSlashes(-1), QStringLiteral("29/12/1899"));
  EXPECT_EQ(DateToDottedText(-1), QString());
  EXPECT_EQ(DateToLongText(-1), QStringLiteral("29 dicembre 1899"));
}

// A number this large has no calendar date; the result is empty text and not an exception.
TEST(DateTexts, AValueOutsideTheCalendarGivesNoText) {
  EXPECT_EQ(DateToLongText(1e12), QString());
  EXPECT_EQ(DateToDottedText(1e12), QString());
}

}  // namespace
}  // namespace arv
