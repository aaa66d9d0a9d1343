// The engine's literal forms of dates, times, booleans and numbers, which do
// not depend on the user's regional settings:
//   date       2024-03-05        (year-month-day; written 4-2-2 digits)
//   time       14:05, 02:05:09.5 PM  (".5" is 5 milliseconds)
//   date-time  2024-03-05 14:05:09
//   boolean    True / False      (read in any case)
//   number     12.5              ("." as decimal separator)
// Parsers raise EConvertError ("'<text>' is not a valid date" and so on);
// the validators answer false instead. Re-entrant; safe from any thread.
#pragma once

#include <cstdint>
#include <string>

#include "engine/storage/date_time.h"
#include "engine/storage/number_text.h"

namespace corvane {

std::string FormatAnsiDate(TDateTime Date);
std::string FormatAnsiTime(bool Use24Hour, TDateTime Time);
std::string FormatAnsiDateTime(bool Use24Hour, TDateTime DateTime);
std::string FormatAnsiBoolean(bool Value);
std::string FormatAnsiFloat(double Value);
std::string FormatAnsiCurrency(TCurrency Value);

TDateTime ParseAnsiDate(const std::string& Text);
TDateTime ParseAnsiTime(const std::string& Text);
TDateTime ParseAnsiDateTime(const std::string& Text);
bool ParseAnsiBoolean(const std::string& Text);
double ParseAnsiFloat(const std::string& Text);
TCurrency ParseAnsiCurrency(const std::string& Text);

// Replaces the NUL-terminated literal in Buffer by the stored value of a date
// (2), time (10) or timestamp (11) field; other types are left alone and give
// true. A literal that does not parse gives false and the stored value of
// date-time 0 (1899-12-30 00:00).
// REQUIRES: Buffer holds at least 8 bytes.
bool ConvertDateTimeLiteral(char* Buffer, int DataType);

// Validators: true when the conversion succeeds.
bool IsIntegerText(const std::string& Text);   // 32-bit signed
bool IsSmallIntText(const std::string& Text);  // -32,768 to 32,767
bool IsWordText(const std::string& Text);      // 0 to 65,535
bool IsLargeIntText(const std::string& Text);  // 64-bit signed
bool IsAnsiBooleanText(const std::string& Text);
bool IsAnsiFloatText(const std::string& Text);
bool IsAnsiCurrencyText(const std::string& Text);
bool IsAnsiDateText(const std::string& Text);
bool IsAnsiTimeText(const std::string& Text);
bool IsAnsiDateTimeText(const std::string& Text);

// Messages of the conversion errors.
inline constexpr const char* SInvalidDate = "'%s' is not a valid date";
inline constexpr const char* SInvalidTime = "'%s' is not a valid time";
inline constexpr const char* SInvalidDateTime = "'%s' is not a valid date and time";
inline constexpr const char* SInvalidBoolean = "'%s' is not a valid boolean";
inline constexpr const char* SInvalidFloat = "'%s' is not a valid floating point value";
inline constexpr const char* SInvalidInteger = "'%s' is not a valid integer value";

}  // namespace corvane
