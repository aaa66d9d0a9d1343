/*
 * Converts dates, times, booleans and numbers to and from literal text that is the same under all
 * regional settings. One set of helpers that answer false on bad input does the date, time and
 * boolean parsing. The Parse functions turn that answer into a conversion error, the validators
 * return it, and ConvertDateTimeLiteral stores a zero value and reports it, so all three agree on
 * which literals are valid.
 */
#include "engine/storage/ansi_literals.h"

#include <cstdio>
#include <cstring>
#include <limits>
#include <string_view>

#include "engine/storage/convert_error.h"
#include "engine/storage/literal_parts.h"
#include "engine/storage/stored_value.h"

namespace corvane {
namespace {

std::string TwoDigits(int v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d", v);
  return buf;
}

bool TryParseAnsiDate(std::string_view s, TDateTime& result) {
  size_t first = s.find('-');
  if (first == std::string_view::npos) return false;
  size_t second = s.find('-', first + 1);
  if (second == std::string_view::npos) return false;
  int y, m, d;
  // For "2024-03-05" the hyphens are at 4 and 7, giving "2024", "03" and "05". A further hyphen
  // would stay in the day part.
  return TryPartToInt(s.substr(0, first), y) && TryPartToInt(s.substr(first + 1, second - first - 1), m) &&
         TryPartToInt(s.substr(second + 1), d) && TryEncodeDate(y, m, d, result);
}

bool TryParseAnsiTime(std::string_view text, TDateTime& result) {
  std::string s(text);
  bool twelve = false, pm = false;
  // The marker is looked for anywhere in the text and cut out of a copy, so "02:05 PM" goes on as
  // "02:05" with pm set.
  size_t at = FindNoCase(s, "AM");
  if (at == std::string::npos) {
    at = FindNoCase(s, "PM");
    pm = at != std::string::npos;
  }
  if (at != std::string::npos) {
    twelve = true;
    s.erase(at, 2);
  }
  // The view points into s, so s must not change from here on.
  std::string_view v = TrimControls(s);
  size_t c1 = v.find(':');
  if (c1 == std::string_view::npos) return false;
  int hour, minute, second = 0, msec = 0;
  if (!TryPartToInt(v.substr(0, c1), hour)) return false;
  std::string_view rest = v.substr(c1 + 1);
  size_t c2 = rest.find(':');
  // Without a second colon c2 is npos and substr takes all that is left, which makes the seconds
  // optional.
  if (!TryPartToInt(rest.substr(0, c2), minute)) return false;
  if (c2 != std::string_view::npos) {
    rest = rest.substr(c2 + 1);
    size_t dot = rest.find('.');
    if (!TryPartToInt(rest.substr(0, dot), second)) return false;
    // The digits after the point are a whole number of milliseconds, not a decimal fraction: ".5"
    // gives 5 and ".500" gives 500.
    if (dot != std::string_view::npos && !TryPartToInt(rest.substr(dot + 1), msec)) return false;
  }
  return AdjustTwelveHour(hour, twelve, pm) && TryEncodeTime(hour, minute, second, msec, result);
}

bool TryParseAnsiDateTime(std::string_view text, TDateTime& result) {
  std::string_view s = TrimControls(text);
  // Only the first blank separates date from time, so "2024-03-05 02:05 PM" leaves "02:05 PM"
  // whole for the time parser.
  size_t blank = s.find(' ');
  if (blank != std::string_view::npos) {
    TDateTime date, time;
    if (!TryParseAnsiDate(s.substr(0, blank), date) || !TryParseAnsiTime(s.substr(blank + 1), time))
      return false;
    result = CombineDateTime(date, time);
    return true;
  }
  if (s.find(':') != std::string_view::npos) return TryParseAnsiTime(s, result);
  return TryParseAnsiDate(s, result);
}

bool TryParseAnsiBoolean(const std::string& s, bool& value) {
  if (EqualsNoCase(s, "TRUE")) value = true;
  else if (EqualsNoCase(s, "FALSE")) value = false;
  else return false;
  return true;
}

bool InRange(const std::string& text, int64_t lo, int64_t hi) {
  int64_t v;
  // Text that does not fit 64 bits already fails in the conversion, so the comparison sees only
  // exact values.
  return TryTextToInt64(text, v) && v >= lo && v <= hi;
}

}  // namespace

std::string FormatAnsiDate(TDateTime Date) {
  int y, m, d;
  DayNumberToDate(DateTimeToDayNumber(Date), y, m, d);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
  return buf;
}

std::string FormatAnsiTime(bool Use24Hour, TDateTime Time) {
  int32_t ms = DateTimeToMSecs(Time);
  // For 51,909,000 ms this gives hour 14, minute 865 % 60 = 25, second 51,909 % 60 = 9 and no
  // milliseconds.
  int hour = ms / 3600000, minute = ms / 60000 % 60, second = ms / 1000 % 60, msec = ms % 1000;
  const char* suffix = nullptr;
  if (!Use24Hour) {
    // The suffix is chosen before the hour is reduced. Hour 0 becomes 12 AM, 12 goes through 0 to
    // 12 PM, and 13 becomes 1 PM.
    suffix = hour >= 12 ? "PM" : "AM";
    if (hour >= 12) hour -= 12;
    if (hour == 0) hour = 12;
  }
  std::string s = TwoDigits(hour) + ":" + TwoDigits(minute);
  if (second != 0) {
    s += ":" + TwoDigits(second);
    // Written without leading zeros to match the parser: 5 ms becomes ".5", which reads back as 5.
    if (msec != 0) s += "." + std::to_string(msec);
  }
  if (suffix) s += std::string(" ") + suffix;
  return s;
}

std::string FormatAnsiDateTime(bool Use24Hour, TDateTime DateTime) {
  return FormatAnsiDate(DateTime) + " " + FormatAnsiTime(Use24Hour, DateTime);
}

std::string FormatAnsiBoolean(bool Value) { return Value ? "True" : "False"; }
std::string FormatAnsiFloat(double Value) { return FloatToText(Value, '.'); }
std::string FormatAnsiCurrency(TCurrency Value) { return CurrencyToText(Value, '.'); }

TDateTime ParseAnsiDate(const std::string& Text) {
  TDateTime r;
  // r has a value only after a successful parse, so this relies on RaiseConvertError throwing; the
  // other Parse functions do the same.
  if (!TryParseAnsiDate(Text, r)) RaiseConvertError(SInvalidDate, Text);
  return r;
}

TDateTime ParseAnsiTime(const std::string& Text) {
  TDateTime r;
  if (!TryParseAnsiTime(Text, r)) RaiseConvertError(SInvalidTime, Text);
  return r;
}

TDateTime ParseAnsiDateTime(const std::string& Text) {
  TDateTime r;
  if (!TryParseAnsiDateTime(Text, r)) RaiseConvertError(SInvalidDateTime, Text);
  return r;
}

bool ParseAnsiBoolean(const std::string& Text) {
  bool v;
  if (!TryParseAnsiBoolean(Text, v)) RaiseConvertError(SInvalidBoolean, Text);
  return v;
}

double ParseAnsiFloat(const std::string& Text) {
  double v;
  if (!TryTextToFloat(Text, '.', v)) RaiseConvertError(SInvalidFloat, Text);
  return v;
}

TCurrency ParseAnsiCurrency(const std::string& Text) {
  TCurrency v;
  if (!TryTextToCurrency(Text, '.', v)) RaiseConvertError(SInvalidFloat, Text);
  return v;
}

bool ConvertDateTimeLiteral(char* Buffer, int DataType) {
  TDateTime v = 0;
  bool ok = true;
  // Text and stored value share Buffer, so the parse has to be complete before StoreDateTimeValue
  // overwrites it.
  switch (DataType) {
    case 2: ok = TryParseAnsiDate(Buffer, v); break;
    case 10: ok = TryParseAnsiTime(Buffer, v); break;
    case 11: ok = TryParseAnsiDateTime(Buffer, v); break;
    default: return true;
  }
  // The store also runs after a failure, so the buffer holds a valid field value instead of
  // leftover text.
  if (!ok) v = 0;
  StoreDateTimeValue(Buffer, DataType, v);
  return ok;
}

bool IsIntegerText(const std::string& Text) {
  return InRange(Text, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
}
bool IsSmallIntText(const std::string& Text) { return InRange(Text, -32768, 32767); }
bool IsWordText(const std::string& Text) { return InRange(Text, 0, 65535); }
bool IsLargeIntText(const std::string& Text) {
  int64_t v;
  return TryTextToInt64(Text, v);
}
bool IsAnsiBooleanText(const std::string& Text) {
  bool v;
  return TryParseAnsiBoolean(Text, v);
}
bool IsAnsiFloatText(const std::string& Text) {
  double v;
  return TryTextToFloat(Text, '.', v);
}
bool IsAnsiCurrencyText(const std::string& Text) {
  TCurrency v;
  return TryTextToCurrency(Text, '.', v);
}
bool IsAnsiDateText(const std::string& Text) {
  TDateTime v;
  return TryParseAnsiDate(Text, v);
}
bool IsAnsiTimeText(const std::string& Text) {
  TDateTime v;
  return TryParseAnsiTime(Text, v);
}
bool IsAnsiDateTimeText(const std::string& Text) {
  TDateTime v;
  return TryParseAnsiDateTime(Text, v);
}

}  // namespace corvane
