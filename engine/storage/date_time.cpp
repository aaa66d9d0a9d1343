/*
 * Converts between calendar dates, times of day and TDateTime values, which count days from day
 * number DATE_DELTA and carry the time as a fraction. Day numbers, where 0001-01-01 is 1, are the
 * step in between: encoding goes from date to day number to TDateTime, and decoding goes back
 * through TryDecodeDateTime and DayNumberToDate. The week and year functions work on day numbers
 * too. The Try functions answer false for bad input, while several plain conversions fall back to
 * day DATE_DELTA or to zero.
 */
#include "engine/storage/date_time.h"

#include <cmath>
#include <ctime>
#include <sys/time.h>

namespace corvane {
namespace {

// 365 days in milliseconds: interval years know no leap days.
constexpr int64_t kMSecsPerYear = 31536000000LL;
constexpr int32_t kMinDay = 1;        // 0001-01-01
constexpr int32_t kMaxDay = 3652059;  // 9999-12-31

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years are counted from March here, so January and February belong to the year before and a
  // leap day falls at the very end.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = unsigned(y - era * 400);
  // Days since 1 March: for 1 May, (153 * 2 + 2) / 5 is 61, the 31 days of March plus the 30 of
  // April.
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 400 years have 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01.
  return era * 146097 + int64_t(doe) - 719468;
}

constexpr int64_t kUnixToDayNumber = 719163;  // day number of 1970-01-01

bool IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeapYear(y) ? 29 : kDays[m - 1];
}

int64_t WholeDays(TDateTime d) {
  TDayAndMSecs parts;
  return TryDecodeDateTime(d, parts) ? parts.DayNumber : DATE_DELTA;
}

}  // namespace

bool IsValidDate(int Year, int Month, int Day) {
  // The month is checked before DaysInMonth runs, which uses it as an array index.
  return Year >= 1 && Year <= 9999 && Month >= 1 && Month <= 12 && Day >= 1 &&
         Day <= DaysInMonth(Year, Month);
}

bool IsValidTime(int Hour, int Minute, int Second, int MSec) {
  return Hour >= 0 && Hour < 24 && Minute >= 0 && Minute < 60 && Second >= 0 && Second < 60 &&
         MSec >= 0 && MSec < 1000;
}

int32_t DateToDayNumber(int Year, int Month, int Day) {
  return int32_t(DaysFromCivil(Year, unsigned(Month), unsigned(Day)) + kUnixToDayNumber);
}

void DayNumberToDate(int32_t DayNumber, int& Year, int& Month, int& Day) {
  // The inverse of DaysFromCivil: moves the count to 0000-03-01, then takes out the 400-year era,
  // the year and the month.
  int64_t z = int64_t(DayNumber) - kUnixToDayNumber + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = unsigned(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  Day = int(doy - (153 * mp + 2) / 5 + 1);
  // mp is 0 for March and 11 for February, so 10 becomes January, and the year counted from March
  // is raised by one for these two months.
  Month = int(mp < 10 ? mp + 3 : mp - 9);
  Year = int(int64_t(yoe) + era * 400 + (Month <= 2));
}

bool TryEncodeDate(int Year, int Month, int Day, TDateTime& Result) {
  if (!IsValidDate(Year, Month, Day)) return false;
  Result = double(DateToDayNumber(Year, Month, Day) - DATE_DELTA);
  return true;
}

bool TryEncodeTime(int Hour, int Minute, int Second, int MSec, TDateTime& Result) {
  if (!IsValidTime(Hour, Minute, Second, MSec)) return false;
  Result = double(((Hour * 60 + Minute) * 60 + Second) * 1000 + MSec) / MSECS_PER_DAY;
  return true;
}

TDateTime CombineDateTime(TDateTime Date, TDateTime Time) {
  // The fraction always points away from zero: day -2 at 06:00 is -2.25, not -1.75.
  // TryDecodeDateTime relies on this when it splits the absolute value.
  double t = std::fabs(Time - std::trunc(Time));
  return Date < 0 ? Date - t : Date + t;
}

bool TryDecodeDateTime(TDateTime Value, TDayAndMSecs& Result) {
  if (!std::isfinite(Value)) return false;
  // One day wider than the valid range, to let in the time fraction of the outermost days. It also
  // keeps the rounding below within 64 bits.
  double lo = double(kMinDay - DATE_DELTA) - 1, hi = double(kMaxDay - DATE_DELTA) + 1;
  if (Value <= lo || Value >= hi) return false;
  // Rounding comes before the split, so a value a hair below 2 becomes day 2 at midnight and MSecs
  // stays below a full day. The carry can leave the valid range, hence the second check on the
  // day.
  int64_t total = std::llround(std::fabs(Value) * MSECS_PER_DAY);
  int64_t days = total / MSECS_PER_DAY;
  int64_t day = (Value < 0 ? -days : days) + DATE_DELTA;
  if (day < kMinDay || day > kMaxDay) return false;
  Result.DayNumber = int32_t(day);
  Result.MSecs = int32_t(total % MSECS_PER_DAY);
  return true;
}

int32_t DateTimeToDayNumber(TDateTime Value) {
  TDayAndMSecs p;
  return TryDecodeDateTime(Value, p) ? p.DayNumber : DATE_DELTA;
}

int32_t DateTimeToMSecs(TDateTime Value) {
  TDayAndMSecs p;
  return TryDecodeDateTime(Value, p) ? p.MSecs : 0;
}

double DateTimeToTimeStamp(TDateTime Value) {
  TDayAndMSecs p;
  if (!TryDecodeDateTime(Value, p)) p = {DATE_DELTA, 0};
  return double(p.DayNumber) * MSECS_PER_DAY + p.MSecs;
}

TDateTime DayNumberToDateTime(int32_t DayNumber) { return double(int64_t(DayNumber) - DATE_DELTA); }

TDateTime MSecsToDateTime(int32_t MSecs) { return double(MSecs) / MSECS_PER_DAY; }

TDateTime TimeStampToDateTime(double TimeStamp) {
  if (!std::isfinite(TimeStamp)) return 0;
  // floor keeps the remaining milliseconds from being negative, also for a negative time stamp.
  double days = std::floor(TimeStamp / MSECS_PER_DAY);
  double ms = TimeStamp - days * MSECS_PER_DAY;
  return CombineDateTime(days - DATE_DELTA, ms / MSECS_PER_DAY);
}

int IsoDayOfWeek(TDateTime Date) {
  // Day number 1 (0001-01-01) was a Monday.
  int64_t n = WholeDays(Date) - 1;
  return int(((n % 7) + 7) % 7) + 1;
}

int DayOfYearNumber(TDateTime Date) {
  int y, m, d;
  int32_t day = int32_t(WholeDays(Date));
  DayNumberToDate(day, y, m, d);
  return int(day - DateToDayNumber(y, 1, 1)) + 1;
}

TDateTime FirstIsoWeekStart(int Year) {
  int32_t jan1 = DateToDayNumber(Year, 1, 1);
  int dow = IsoDayOfWeek(DayNumberToDateTime(jan1));
  // If 1 January is a Friday (5), the first Monday is 3 days later, on the 4th, and starts week 1.
  // If it is a Thursday (4), that Monday is the 5th, so week 1 began 7 days earlier, on 29
  // December.
  int32_t monday = jan1 + (8 - dow) % 7;  // first Monday on or after 1 January
  if (monday - jan1 > 3) monday -= 7;     // after 4 January
  return DayNumberToDateTime(monday);
}

int IsoWeekNumber(TDateTime Date) {
  int y, m, d;
  int32_t day = int32_t(WholeDays(Date));
  DayNumberToDate(day, y, m, d);
  int32_t start = DateTimeToDayNumber(FirstIsoWeekStart(y + 1));
  // Late December can belong to week 1 of the next year, and early January to the last week of the
  // year before: 2025-12-29 is in week 1, 2027-01-01 in week 53. Year 9999 skips the first case,
  // as the year after it cannot be represented.
  if (y == 9999 || day < start) {
    start = DateTimeToDayNumber(FirstIsoWeekStart(y));
    if (day < start && y > 1) start = DateTimeToDayNumber(FirstIsoWeekStart(y - 1));
  }
  int64_t n = int64_t(day) - start + 1;
  // Rounds up to whole weeks: days 1 to 7 give 1, day 8 gives 2.
  return int((n + 6) / 7);
}

int CurrentYear() {
  time_t now = time(nullptr);
  struct tm local {};
  localtime_r(&now, &local);
  return local.tm_year + 1900;
}

TDateTime Now() {
  struct timeval tv {};
  gettimeofday(&tv, nullptr);
  time_t secs = tv.tv_sec;
  struct tm local {};
  localtime_r(&secs, &local);
  TDateTime date = 0, time = 0;
  TryEncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, date);
  // The system may report second 60 for a leap second. TryEncodeTime would refuse it and leave the
  // time at midnight.
  TryEncodeTime(local.tm_hour, local.tm_min, local.tm_sec < 60 ? local.tm_sec : 59,
                int(tv.tv_usec / 1000), time);
  return CombineDateTime(date, time);
}

// These six split an interval into parts that add up again: 90061001 gives 0 years, 1 day, 1 hour,
// 1 minute, 1 second and 1 millisecond.
int64_t YearsFromMSecs(int64_t MSecs) { return MSecs / kMSecsPerYear; }
int64_t DaysFromMSecs(int64_t MSecs) { return (MSecs % kMSecsPerYear) / MSECS_PER_DAY; }
int64_t HoursFromMSecs(int64_t MSecs) { return (MSecs % kMSecsPerYear % MSECS_PER_DAY) / 3600000; }
// No need to take the years or days off first, as both are whole numbers of hours.
int64_t MinutesFromMSecs(int64_t MSecs) { return (MSecs % 3600000) / 60000; }
int64_t SecondsFromMSecs(int64_t MSecs) { return (MSecs % 60000) / 1000; }
int64_t MSecsFromMSecs(int64_t MSecs) { return MSecs % 1000; }

}  // namespace corvane
