// Dates and times of the engine: the date-time value (days since 1899-12-30
// with the time of day as fraction), the stored forms (day number with
// 0001-01-01 = 1, milliseconds since midnight, timestamp = day number x
// 86,400,000 + milliseconds), calendar arithmetic and interval parts.
//
// Pure functions except CurrentYear and Now (the clock); safe from any thread.
#pragma once

#include <cstdint>

namespace corvane {

using TDateTime = double;

inline constexpr int32_t DATE_DELTA = 693594;  // day number of 1899-12-30
inline constexpr int32_t MSECS_PER_DAY = 86400000;

// Calendar dates from year 1 to 9999.
bool IsValidDate(int Year, int Month, int Day);
bool IsValidTime(int Hour, int Minute, int Second, int MSec);
bool TryEncodeDate(int Year, int Month, int Day, TDateTime& Result);
bool TryEncodeTime(int Hour, int Minute, int Second, int MSec, TDateTime& Result);
// Date plus time of day; before 1899-12-30 the time is subtracted.
TDateTime CombineDateTime(TDateTime Date, TDateTime Time);

// A date-time value split into its day number and milliseconds of the day
// (rounded to the nearest millisecond). False for NaN, infinity and values
// outside years 1 to 9999.
struct TDayAndMSecs {
  int32_t DayNumber = 0;
  int32_t MSecs = 0;
};
bool TryDecodeDateTime(TDateTime Value, TDayAndMSecs& Result);
void DayNumberToDate(int32_t DayNumber, int& Year, int& Month, int& Day);
int32_t DateToDayNumber(int Year, int Month, int Day);  // REQUIRES: IsValidDate

// Stored forms. The From* converters accept any value; the To* converters
// of a non-finite or out-of-range value give the stored form of date-time 0.
int32_t DateTimeToDayNumber(TDateTime Value);
int32_t DateTimeToMSecs(TDateTime Value);
double DateTimeToTimeStamp(TDateTime Value);
TDateTime DayNumberToDateTime(int32_t DayNumber);
TDateTime MSecsToDateTime(int32_t MSecs);
TDateTime TimeStampToDateTime(double TimeStamp);

// Calendar.
int IsoDayOfWeek(TDateTime Date);      // Monday 1 to Sunday 7
int DayOfYearNumber(TDateTime Date);   // 1 for 1 January
TDateTime FirstIsoWeekStart(int Year); // the Monday of ISO week 1
int IsoWeekNumber(TDateTime Date);
int CurrentYear();
TDateTime Now();

// Parts of a signed interval in milliseconds (365-day years); every
// division truncates toward zero.
int64_t YearsFromMSecs(int64_t MSecs);
int64_t DaysFromMSecs(int64_t MSecs);
int64_t HoursFromMSecs(int64_t MSecs);
int64_t MinutesFromMSecs(int64_t MSecs);
int64_t SecondsFromMSecs(int64_t MSecs);
int64_t MSecsFromMSecs(int64_t MSecs);

}  // namespace corvane
