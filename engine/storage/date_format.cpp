/*
 * Turns date-time values into text by picture letters, and reads local date and time texts back
 * into values. For formatting, the value is split once into calendar fields; TFormatter then walks
 * the format and calls itself for the locale's own formats, down to a fixed depth. The readers cut
 * the text at the locale's separators, take the order of day, month and year from the short date
 * format, and leave the range checks to TryEncodeDate and TryEncodeTime. Text that does not fit is
 * answered with false.
 */
#include "engine/storage/date_format.h"

#include <cctype>
#include <cstdio>
#include <vector>

#include "engine/storage/literal_parts.h"
#include "engine/storage/number_text.h"

namespace corvane {
namespace {

// The cast matters: tolower is undefined for negative values, which a plain char above 127 can
// have.
char Lower(char c) { return char(std::tolower(uint8_t(c))); }

// The width is a minimum: 7 with width 2 gives "07", and a longer number is not cut.
std::string Digits(int v, int width) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*d", width, v);
  return buf;
}

struct TParts {
  int Year, Month, Day, DayOfWeek;  // DayOfWeek 0 = Sunday
  int Hour, Minute, Second, MSec;
};

TParts Split(TDateTime value) {
  TParts p{};
  TDayAndMSecs dm;
  // A value outside the supported dates is shown as midnight of day DATE_DELTA instead of failing.
  if (!TryDecodeDateTime(value, dm)) dm = {DATE_DELTA, 0};
  DayNumberToDate(dm.DayNumber, p.Year, p.Month, p.Day);
  // ISO numbers run from 1 for Monday to 7 for Sunday; the remainder turns Sunday into 0, the
  // first entry of the day name tables.
  p.DayOfWeek = IsoDayOfWeek(DayNumberToDateTime(dm.DayNumber)) % 7;
  // For 45296789 milliseconds these lines give 12, 34, 56 and 789.
  p.Hour = dm.MSecs / 3600000;
  p.Minute = dm.MSecs / 60000 % 60;
  p.Second = dm.MSecs / 1000 % 60;
  p.MSec = dm.MSecs % 1000;
  return p;
}

// Holds references to the settings and parts, so both must outlive it. Nested runs share out_ and
// last_was_hour_: they append to the same text, and an hour at the end of a nested format still
// counts for what follows it.
class TFormatter {
 public:
  TFormatter(const TLocaleSettings& s, const TParts& p) : s_(s), p_(p) {}

  void Run(const std::string& f, int depth) {
    // Whether the format has an AM/PM marker decides 12-hour hours.
    bool twelve = FindNoCase(f, "am/pm") != std::string::npos || FindNoCase(f, "a/p") != std::string::npos ||
                  FindNoCase(f, "ampm") != std::string::npos;
    for (size_t i = 0; i < f.size();) {
      char c = Lower(f[i]);
      size_t run = 1;
      while (i + run < f.size() && Lower(f[i + run]) == c) ++run;
      if (c == '\'' || c == '"') {
        // Only the same kind of quote closes a literal, so "it's" in double quotes keeps its
        // apostrophe. An unclosed literal runs to the end of the format.
        size_t end = f.find(f[i], i + 1);
        if (end == std::string::npos) end = f.size();
        out_ += f.substr(i + 1, end - i - 1);
        i = end + 1;
        last_was_hour_ = false;
        continue;
      }
      if (c == 'a') {
        // An "a" that starts none of the three markers is copied as it is, one character at a
        // time. Markers leave last_was_hour_ untouched.
        if (EqualsNoCase(std::string_view(f).substr(i, 5), "am/pm")) {
          out_ += p_.Hour >= 12 ? "pm" : "am";
          i += 5;
        } else if (EqualsNoCase(std::string_view(f).substr(i, 3), "a/p")) {
          out_ += p_.Hour >= 12 ? "p" : "a";
          i += 3;
        } else if (EqualsNoCase(std::string_view(f).substr(i, 4), "ampm")) {
          out_ += p_.Hour >= 12 ? s_.TimePMString : s_.TimeAMString;
          i += 4;
        } else {
          out_ += f[i++];
        }
        continue;
      }
      Field(c, run, twelve, depth);
      i += run;
    }
  }

  std::string Text() const { return out_; }

 private:
  void Field(char c, size_t run, bool twelve, int depth) {
    // Cleared for each field and put back only by ":" and a blank. In "hh:mm" the "mm" therefore
    // means minutes, while in "hh:nn mm" the "nn" has ended the hour and "mm" is the month.
    bool hour_before = last_was_hour_;
    last_was_hour_ = false;
    switch (c) {
      // Five letters insert the short date format and six or more the long one. The depth limit
      // stops locale formats that refer to themselves: the format given runs at 0, and at depth 2
      // nothing more is expanded.
      case 'd':
        if (run == 1) out_ += std::to_string(p_.Day);
        else if (run == 2) out_ += Digits(p_.Day, 2);
        else if (run == 3) out_ += s_.ShortDayNames[size_t(p_.DayOfWeek)];
        else if (run == 4) out_ += s_.LongDayNames[size_t(p_.DayOfWeek)];
        else if (depth < 2) Run(run == 5 ? s_.ShortDateFormat : s_.LongDateFormat, depth + 1);
        return;
      case 'm':
        // Three or more letters mean the month name even right after an hour.
        if (hour_before && run <= 2) {
          out_ += run == 1 ? std::to_string(p_.Minute) : Digits(p_.Minute, 2);
        } else if (run == 1) out_ += std::to_string(p_.Month);
        else if (run == 2) out_ += Digits(p_.Month, 2);
        else if (run == 3) out_ += s_.ShortMonthNames[size_t(p_.Month - 1)];
        else out_ += s_.LongMonthNames[size_t(p_.Month - 1)];
        return;
      case 'y':
        out_ += run <= 2 ? Digits(p_.Year % 100, 2) : Digits(p_.Year, 4);
        return;
      case 'h': {
        int h = p_.Hour;
        // Hours 0 and 12 both become 12, and 13 becomes 1.
        if (twelve) h = h % 12 == 0 ? 12 : h % 12;
        out_ += run == 1 ? std::to_string(h) : Digits(h, 2);
        last_was_hour_ = true;
        return;
      }
      case 'n': out_ += run == 1 ? std::to_string(p_.Minute) : Digits(p_.Minute, 2); return;
      case 's': out_ += run == 1 ? std::to_string(p_.Second) : Digits(p_.Second, 2); return;
      // One or two letters do not pad: 7 milliseconds give "7" with "z" and "007" with "zzz".
      case 'z': out_ += run < 3 ? std::to_string(p_.MSec) : Digits(p_.MSec, 3); return;
      case 't':
        if (depth < 2) Run(run == 1 ? s_.ShortTimeFormat : s_.LongTimeFormat, depth + 1);
        return;
      case 'c':
        if (depth < 2) {
          Run(s_.ShortDateFormat, depth + 1);
          // At exactly midnight only the date is written.
          if (p_.Hour || p_.Minute || p_.Second || p_.MSec) {
            out_ += ' ';
            Run(s_.LongTimeFormat, depth + 1);
          }
        }
        return;
      case '/': out_ += std::string(run, s_.DateSeparator); return;
      case ':':
        out_ += std::string(run, s_.TimeSeparator);
        last_was_hour_ = hour_before;
        return;
      default:
        out_ += std::string(run, c == ' ' ? ' ' : c);
        if (c == ' ') last_was_hour_ = hour_before;
        return;
    }
  }

  const TLocaleSettings& s_;
  const TParts& p_;
  std::string out_;
  bool last_was_hour_ = false;
};

// Order of D, M and Y in a date format, e.g. "DMY".
std::string DateOrder(const std::string& format) {
  // Collects the letters by first appearance: "yyyy-mm-dd" gives "YMD". A format lacking one of
  // the three falls back to "MDY", so callers can rely on finding each letter.
  std::string order;
  for (char c : format) {
    char u = char(std::toupper(uint8_t(c)));
    if ((u == 'D' || u == 'M' || u == 'Y') && order.find(u) == std::string::npos) order += u;
  }
  return order.size() == 3 ? order : "MDY";
}

}  // namespace

std::string FormatDateTimeText(const std::string& Format, TDateTime Value, const TLocaleSettings& Settings) {
  TParts p = Split(Value);
  TFormatter f(Settings, p);
  f.Run(Format.empty() ? "c" : Format, 0);
  return f.Text();
}

int ExpandTwoDigitYear(int Year, int CurrentYear, int Window) {
  // With year 30, current year 2024 and window 50 the pivot is 1974; 1930 lies below it and
  // becomes 2030, while 80 stays 1980. With window 0 the year stays in the current century.
  int pivot = CurrentYear - Window;
  int year = pivot / 100 * 100 + Year;
  if (Window != 0 && year < pivot) year += 100;
  return year;
}

bool TryParseLocalDate(const std::string& Text, const TLocaleSettings& Settings, TDateTime& Value) {
  std::string_view s = TrimControls(Text);
  std::vector<std::string_view> parts;
  for (size_t from = 0;;) {
    size_t at = s.find(Settings.DateSeparator, from);
    parts.push_back(s.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
    if (at == std::string_view::npos) break;
    from = at + 1;
  }
  if (parts.size() < 2 || parts.size() > 3) return false;
  std::string order = DateOrder(Settings.ShortDateFormat);
  // Two parts mean day and month in the locale's order, with the current year filled in.
  if (parts.size() == 2) order.erase(order.find('Y'), 1);
  int y = CurrentYear(), m = 0, d = 0;
  for (size_t i = 0; i < parts.size(); ++i) {
    int v;
    if (!TryPartToInt(parts[i], v)) return false;
    if (order[i] == 'Y') {
      // The length of the text decides, not its value: "05" is placed in the century window,
      // "0005" is the year 5.
      y = TrimControls(parts[i]).size() <= 2 ? ExpandTwoDigitYear(v, CurrentYear(), TwoDigitYearCenturyWindow()) : v;
    } else {
      (order[i] == 'M' ? m : d) = v;
    }
  }
  return TryEncodeDate(y, m, d, Value);
}

bool TryParseLocalTime(const std::string& Text, const TLocaleSettings& Settings, TDateTime& Value) {
  std::string s = Text;
  bool twelve = false, pm = false;
  // The locale's own markers are tried before plain AM and PM. The first one found is cut out
  // wherever it stands, and the rest must parse as numbers.
  for (const auto& [marker, afternoon] : {std::pair{Settings.TimeAMString, false}, std::pair{Settings.TimePMString, true},
                                          std::pair{std::string("AM"), false}, std::pair{std::string("PM"), true}}) {
    size_t at = marker.empty() ? std::string::npos : FindNoCase(s, marker);
    if (at != std::string::npos) {
      twelve = true;
      pm = afternoon;
      s.erase(at, marker.size());
      break;
    }
  }
  std::string_view v = TrimControls(s);
  int values[4] = {0, 0, 0, 0};
  int count = 0;
  for (size_t from = 0; count < 4;) {
    // Hour and minute end at the locale's separator, seconds at a point: "12:34:56.789" gives 12,
    // 34, 56 and 789 milliseconds.
    char sep = count == 2 ? '.' : Settings.TimeSeparator;
    size_t at = v.find(sep, from);
    if (!TryPartToInt(v.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from), values[count]))
      return false;
    ++count;
    if (at == std::string_view::npos) break;
    from = at + 1;
  }
  // A lone number is a time only with a marker: "5 PM" passes, "5" does not.
  if (count < 2 && !twelve) return false;
  return AdjustTwelveHour(values[0], twelve, pm) && TryEncodeTime(values[0], values[1], values[2], values[3], Value);
}

bool TryParseLocalDateTime(const std::string& Text, const TLocaleSettings& Settings, TDateTime& Value) {
  std::string_view s = TrimControls(Text);
  size_t blank = s.find(' ');
  TDateTime date, time;
  // Only the first blank separates date and time, so "1/2/2024 3:04 PM" keeps its marker in the
  // time part. "3:04 PM" fails here, because "3:04" is no date, and is read as a time alone below.
  if (blank != std::string_view::npos && TryParseLocalDate(std::string(s.substr(0, blank)), Settings, date) &&
      TryParseLocalTime(std::string(s.substr(blank + 1)), Settings, time)) {
    Value = CombineDateTime(date, time);
    return true;
  }
  return TryParseLocalDate(std::string(s), Settings, Value) || TryParseLocalTime(std::string(s), Settings, Value);
}

bool IsLocalDateText(const std::string& Text) {
  TDateTime v;
  return TryParseLocalDate(Text, CurrentLocaleSettings(), v);
}

bool IsLocalTimeText(const std::string& Text) {
  TDateTime v;
  return TryParseLocalTime(Text, CurrentLocaleSettings(), v);
}

bool IsLocalDateTimeText(const std::string& Text) {
  TDateTime v;
  return TryParseLocalDateTime(Text, CurrentLocaleSettings(), v);
}

std::string FloatToAnsiText(double Value) { return FloatToText(Value, CurrentLocaleSettings().DecimalSeparator); }

}  // namespace corvane
