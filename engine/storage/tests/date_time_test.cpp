/*
 * Checks the date conversions, ISO week numbering, splitting of millisecond intervals and the
 * clock against fixed, known values. The Date helper builds the inputs for the calendar tests and
 * records a failure if a date is refused.
 */
#include "engine/storage/date_time.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TDateTime Date(int y, int m, int d) {
  TDateTime t = 0;
  EXPECT_TRUE(TryEncodeDate(y, m, d, t)) << y << "-" << m << "-" << d;
  return t;
}

TEST(Calendar, StoredFormsOfKnownDates) {
  EXPECT_EQ(DateToDayNumber(1, 1, 1), 1);
  // Day numbers count from 1 January of year 1, while a TDateTime is zero on this date, so
  // 2024-01-01 is 738886 - 693594 = 45292.
  EXPECT_EQ(DateToDayNumber(1899, 12, 30), DATE_DELTA);
  EXPECT_EQ(DateToDayNumber(2024, 1, 1), 738886);
  EXPECT_EQ(Date(1899, 12, 30), 0.0);
  int y, m, d;
  DayNumberToDate(3652059, y, m, d);
  EXPECT_EQ(y * 10000 + m * 100 + d, 99991231);
  EXPECT_EQ(TimeStampToDateTime(DateTimeToTimeStamp(Date(2024, 3, 5) + 0.5)), Date(2024, 3, 5) + 0.5);
}

TEST(Calendar, IsoWeeksAndDays) {
  // Days around New Year can belong to the neighbouring year's week: Sunday 2021-01-03 is still in
  // week 53, and Monday 2019-12-30 already in week 1.
  struct {
    int Y, M, D;
    int Week, DayOfWeek, DayOfYear;
  } cases[] = {
      {2021, 1, 3, 53, 7, 3},   {2021, 1, 4, 1, 1, 4},    {2020, 12, 31, 53, 4, 366},
      {2019, 12, 30, 1, 1, 364}, {2024, 12, 30, 1, 1, 365}, {2026, 1, 1, 1, 4, 1},
      {2027, 1, 1, 53, 5, 1},   {1, 1, 1, 1, 1, 1},
  };
  for (const auto& c : cases) {
    TDateTime t = Date(c.Y, c.M, c.D);
    EXPECT_EQ(IsoWeekNumber(t), c.Week) << c.Y << "-" << c.M << "-" << c.D;
    EXPECT_EQ(IsoDayOfWeek(t), c.DayOfWeek);
    EXPECT_EQ(DayOfYearNumber(t), c.DayOfYear);
  }
  EXPECT_EQ(FirstIsoWeekStart(2021), Date(2021, 1, 4));
  EXPECT_EQ(FirstIsoWeekStart(2020), Date(2019, 12, 30));
  EXPECT_EQ(FirstIsoWeekStart(2015), Date(2014, 12, 29));
}

TEST(Intervals, SplitMillisecondsTruncatingTowardZero) {
  const int64_t ms = 31536000000LL + 86400000LL + 1;
  EXPECT_EQ(YearsFromMSecs(ms), 1);
  EXPECT_EQ(DaysFromMSecs(ms), 1);
  EXPECT_EQ(HoursFromMSecs(ms), 0);
  EXPECT_EQ(MSecsFromMSecs(ms), 1);
  // Every part keeps the sign of the whole.
  const int64_t neg = -(2 * 3600000LL + 3 * 60000 + 4 * 1000 + 5);
  EXPECT_EQ(HoursFromMSecs(neg), -2);
  EXPECT_EQ(MinutesFromMSecs(neg), -3);
  EXPECT_EQ(SecondsFromMSecs(neg), -4);
  EXPECT_EQ(MSecsFromMSecs(neg), -5);
  EXPECT_EQ(DaysFromMSecs(INT64_MIN), (INT64_MIN % 31536000000LL) / 86400000);
}

TEST(Clock, CurrentYearAndNowAgree) {
  int y, m, d;
  DayNumberToDate(DateTimeToDayNumber(Now()), y, m, d);
  EXPECT_GE(CurrentYear(), 2024);
  // The two clock readings may fall on either side of New Year.
  EXPECT_LE(std::abs(CurrentYear() - y), 1);
}

}  // namespace
}  // namespace corvane
