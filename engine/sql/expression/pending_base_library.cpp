/*
 * Turns literal text into integers, floats, dates and times, and halves doubled quotes.
 * ReadInteger does the digit scanning for the integer checks and for each part of a date or time,
 * so they share its blank, sign and overflow rules. ParseTimestamp joins the results of ParseDate
 * and ParseTime into one millisecond count, and ConvertDateTimeLiteral chooses among the three by
 * type code and writes the binary value over the text. Between the parsers, failure travels as an
 * empty optional.
 */
#include "engine/sql/expression/pending_base_library.h"

#include <strings.h>

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace corvane::expbase {
namespace {

// Bytes up to the space character count as blank, tabs and control characters included. The cast
// to uint8_t keeps bytes from 0x80 up from turning negative and being trimmed.
std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && uint8_t(s[b]) <= ' ') ++b;
  while (e > b && uint8_t(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

// A signed decimal integer filling the whole text (blanks around allowed).
std::optional<int64_t> ReadInteger(const std::string& text) {
  const std::string t = Trim(text);
  if (t.empty()) return std::nullopt;
  size_t i = 0;
  const bool negative = t[0] == '-';
  if (t[0] == '+' || t[0] == '-') ++i;
  if (i == t.size()) return std::nullopt;
  uint64_t v = 0;
  for (; i < t.size(); ++i) {
    if (t[i] < '0' || t[i] > '9') return std::nullopt;
    const uint64_t d = uint64_t(t[i] - '0');
    // Tests before multiplying that v * 10 + d stays within 9223372036854775808, the magnitude of
    // INT64_MIN. With v at 922337203685477580, a digit 8 passes and a 9 is refused.
    if (v > (uint64_t(INT64_MAX) + 1 - d) / 10) return std::nullopt;
    v = v * 10 + d;
  }
  if (!negative && v > uint64_t(INT64_MAX)) return std::nullopt;
  // The negation is done unsigned because the magnitude of INT64_MIN does not fit in int64_t.
  return negative ? int64_t(0 - v) : int64_t(v);
}

constexpr int32_t kDayNumberOfDateTimeZero = 693594;  // 1899-12-30
constexpr int64_t kMSecsPerDay = 86400000;

bool IsLeapYear(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Day number (0001-01-01 = 1) of a valid date.
int32_t DayNumber(int64_t y, int64_t m, int64_t d) {
  static const int kDaysBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  const int64_t prior = y - 1;
  // Full years give 365 days each plus their leap days; the leap day of y itself is added below,
  // only after February. For 1899-12-30 this is 692770 + 474 - 18 + 4 + 334 + 30 = 693594.
  int64_t days = prior * 365 + prior / 4 - prior / 100 + prior / 400 + kDaysBefore[m - 1] + d;
  if (m > 2 && IsLeapYear(y)) ++days;
  return int32_t(days);
}

std::optional<int32_t> ParseDate(const std::string& text) {
  const size_t a = text.find('-');
  if (a == std::string::npos) return std::nullopt;
  const size_t b = text.find('-', a + 1);
  if (b == std::string::npos) return std::nullopt;
  const auto y = ReadInteger(text.substr(0, a));
  const auto m = ReadInteger(text.substr(a + 1, b - a - 1));
  const auto d = ReadInteger(text.substr(b + 1));
  // The month has to be in range before it indexes kMonthDays below.
  if (!y || !m || !d || *y < 1 || *y > 9999 || *m < 1 || *m > 12 || *d < 1) return std::nullopt;
  static const int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const int64_t limit = kMonthDays[*m - 1] + (*m == 2 && IsLeapYear(*y) ? 1 : 0);
  if (*d > limit) return std::nullopt;
  return DayNumber(*y, *m, *d);
}

std::optional<int32_t> ParseTime(std::string text) {
  int half = 0;  // 1 AM, 2 PM
  for (const char* marker : {"AM", "PM"}) {
    const char* hit = strcasestr(text.c_str(), marker);
    if (hit) {
      text.erase(size_t(hit - text.c_str()), 2);
      half = marker[0] == 'A' ? 1 : 2;
      break;
    }
  }
  text = Trim(text);
  const size_t c1 = text.find(':');
  if (c1 == std::string::npos) return std::nullopt;
  const auto hour = ReadInteger(text.substr(0, c1));
  std::string rest = text.substr(c1 + 1);
  std::string minute_text = rest, second_text, msec_text;
  const size_t c2 = rest.find(':');
  if (c2 != std::string::npos) {
    minute_text = rest.substr(0, c2);
    second_text = rest.substr(c2 + 1);
    const size_t dot = second_text.find('.');
    if (dot != std::string::npos) {
      msec_text = second_text.substr(dot + 1);
      second_text.resize(dot);
    }
  }
  const auto minute = ReadInteger(minute_text);
  const auto second = second_text.empty() ? std::optional<int64_t>(0) : ReadInteger(second_text);
  const auto msec = msec_text.empty() ? std::optional<int64_t>(0) : ReadInteger(msec_text);
  if (!hour || !minute || !second || !msec) return std::nullopt;
  int64_t h = *hour;
  if (half) {
    // With a marker the hour must be 1 to 12. 12 AM becomes 0, 12 PM stays 12 and 1 PM becomes 13.
    if (h < 1 || h > 12) return std::nullopt;
    if (half == 1 && h == 12) h = 0;
    if (half == 2 && h != 12) h += 12;
  }
  if (h < 0 || h > 23 || *minute < 0 || *minute > 59 || *second < 0 || *second > 59 ||
      *msec < 0 || *msec > 999)
    return std::nullopt;
  return int32_t(((h * 60 + *minute) * 60 + *second) * 1000 + *msec);
}

std::optional<double> ParseTimestamp(const std::string& text) {
  const size_t blank = text.find(' ');
  if (blank != std::string::npos) {
    const auto d = ParseDate(text.substr(0, blank));
    const auto t = ParseTime(text.substr(blank + 1));
    if (!d || !t) return std::nullopt;
    // Even year 9999 stays near 3.2e14 milliseconds, well below 2^53, so the double holds the
    // count exactly.
    return double(int64_t(*d) * kMSecsPerDay + *t);
  }
  if (text.find(':') != std::string::npos) {
    const auto t = ParseTime(text);
    if (!t) return std::nullopt;
    return double(int64_t(kDayNumberOfDateTimeZero) * kMSecsPerDay + *t);
  }
  const auto d = ParseDate(text);
  if (!d) return std::nullopt;
  return double(int64_t(*d) * kMSecsPerDay);
}

}  // namespace

bool IsIntegerText(const std::string& Text) {
  const auto v = ReadInteger(Text);
  return v && *v >= INT32_MIN && *v <= INT32_MAX;
}

bool IsLargeIntText(const std::string& Text) { return ReadInteger(Text).has_value(); }

int64_t ParseLargeInt(const std::string& Text) { return ReadInteger(Text).value_or(0); }

bool IsAnsiFloatText(const std::string& Text) {
  const std::string t = Trim(Text);
  if (t.empty()) return false;
  // The filter keeps out forms that strtod would accept, such as inf, nan and hexadecimal.
  // Misplaced characters, as in 1-2, are caught later because end stops before the terminator.
  for (char c : t)
    if (!((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-'))
      return false;
  // strtod in the "C" locale: "." is the separator whatever the process locale.
  static const locale_t c_locale = newlocale(LC_NUMERIC_MASK, "C", locale_t(0));
  char* end = nullptr;
  // strtod sets errno on a range error but does not clear it, so an old ERANGE would fail a good
  // text.
  errno = 0;
  const double v = strtod_l(t.c_str(), &end, c_locale);
  return end && *end == '\0' && std::isfinite(v) && errno != ERANGE;
}

double ParseAnsiFloat(const std::string& Text) {
  static const locale_t c_locale = newlocale(LC_NUMERIC_MASK, "C", locale_t(0));
  const std::string t = Trim(Text);
  return strtod_l(t.c_str(), nullptr, c_locale);
}

bool ConvertDateTimeLiteral(uint8_t* Buffer, uint8_t DataType) {
  const std::string text(reinterpret_cast<const char*>(Buffer));
  switch (DataType) {
    // The codes 2, 10 and 11 are kDate, kTime and kTimestamp in pending_type_codes.h.
    case 2: {
      const auto d = ParseDate(text);
      const int32_t v = d.value_or(kDayNumberOfDateTimeZero);
      std::memcpy(Buffer, &v, 4);
      return d.has_value();
    }
    case 10: {
      const auto t = ParseTime(text);
      const int32_t v = t.value_or(0);
      std::memcpy(Buffer, &v, 4);
      return t.has_value();
    }
    case 11: {
      const auto t = ParseTimestamp(text);
      const double v = t.value_or(double(int64_t(kDayNumberOfDateTimeZero) * kMSecsPerDay));
      std::memcpy(Buffer, &v, 8);
      return t.has_value();
    }
    default:
      return true;
  }
}

std::string UnquoteText(char QuoteChar, const std::string& Text) {
  std::string out;
  out.reserve(Text.size());
  const auto is_quote = [QuoteChar](char c) {
    return QuoteChar == '\'' || QuoteChar == '"' ? c == QuoteChar : (c == '\'' || c == '"');
  };
  for (size_t i = 0; i < Text.size(); ++i) {
    out.push_back(Text[i]);
    // Skips the twin of a quote just copied, so four quotes in a row become two and an odd last
    // one stays. Only equal characters pair up: a ' followed by a " is kept whole.
    if (is_quote(Text[i]) && i + 1 < Text.size() && Text[i + 1] == Text[i]) ++i;
  }
  return out;
}

}  // namespace corvane::expbase
