/*
 * Turns delimited-text fields into record-buffer values and back. For dates and times the format
 * string is first reduced to an order of parts and one separator; the text is then cut at that
 * separator and each piece is assigned by the letter at its place. The Try functions do the
 * parsing and report failure as false. The Text import functions raise on that false, while the
 * Value import functions store a zero and pass it on, so a bad field still leaves a defined value
 * in the record. Nothing is kept between calls, but two-digit years and decimal separators depend
 * on settings read during the call.
 */
#include "engine/storage/import_export.h"

#include <cctype>
#include <cmath>
#include <cstring>

#include "engine/storage/ansi_literals.h"
#include "engine/storage/bcd.h"
#include "engine/storage/convert_error.h"
#include "engine/storage/date_format.h"
#include "engine/storage/literal_parts.h"
#include "engine/storage/locale_settings.h"
#include "engine/storage/stored_value.h"

namespace corvane {
namespace {

// The cast to uint8_t matters: toupper is undefined for negative values, which a plain char above
// 127 can be.
char Upper(char c) { return char(std::toupper(uint8_t(c))); }

// The parts of a format: the order of its letters and its separator.
struct TFormatParts {
  // Each letter once, in order of first appearance: "MM/DD/YYYY" gives "MDY".
  std::string Order;
  char Separator = '\0';
  bool TwelveHour = false;
};

// Repeated letters count once and blanks are skipped, so "dd.mm.yyyy" gives "DMY" with '.'. Only
// the first other character is kept as separator; later ones are ignored.
TFormatParts DateFormatParts(const std::string& format) {
  TFormatParts f;
  for (char c : format) {
    char u = Upper(c);
    if (u == ' ') continue;
    if (u == 'D' || u == 'M' || u == 'Y') {
      if (f.Order.find(u) == std::string::npos) f.Order += u;
    } else if (f.Separator == '\0') {
      f.Separator = c;
    }
  }
  return f;
}

TFormatParts TimeFormatParts(const std::string& format) {
  TFormatParts f;
  for (size_t i = 0; i < format.size(); ++i) {
    char u = Upper(format[i]);
    if (u == ' ') continue;
    // Both letters of the marker are consumed here; otherwise the M of "AM" would be taken for the
    // minutes part.
    if ((u == 'A' || u == 'P') && i + 1 < format.size() && Upper(format[i + 1]) == 'M') {
      f.TwelveHour = true;
      ++i;
      continue;
    }
    if (u == 'H' || u == 'M' || u == 'S' || u == 'Z') {
      // The slash and lone A or P belong to markers such as "am/pm" or "a/p", so they must not
      // become the separator when the format has no other one.
      if (f.Order.find(u) == std::string::npos && f.Order.size() < 4) f.Order += u;
    } else if (f.Separator == '\0' && u != '/' && u != 'A' && u != 'P') {
      f.Separator = format[i];
    }
  }
  return f;
}

bool TryImportDate(const std::string& text, const std::string& format, TDateTime& value) {
  TFormatParts f = DateFormatParts(format);
  // All three parts and a separator are required: "yyyymmdd" has the order "YMD" but no separator,
  // so it is refused.
  if (f.Order.size() != 3 || f.Separator == '\0') return false;
  std::string_view s = TrimControls(text);
  size_t a = s.find(f.Separator);
  if (a == std::string_view::npos) return false;
  size_t b = s.find(f.Separator, a + 1);
  if (b == std::string_view::npos) return false;
  // The last piece is everything after the second separator, so a further separator stays inside
  // it.
  std::string_view parts[3] = {s.substr(0, a), s.substr(a + 1, b - a - 1), s.substr(b + 1)};
  int y = 0, m = 0, d = 0;
  for (int i = 0; i < 3; ++i) {
    int v;
    if (!TryPartToInt(parts[i], v)) return false;
    // The length of the piece, not its value, decides about the century: "24" is expanded, while
    // "0024" stays the year 24.
    if (f.Order[size_t(i)] == 'Y')
      y = TrimControls(parts[i]).size() <= 2 ? ExpandTwoDigitYear(v, CurrentYear(), TwoDigitYearCenturyWindow()) : v;
    else
      (f.Order[size_t(i)] == 'M' ? m : d) = v;
  }
  return TryEncodeDate(y, m, d, value);
}

// Takes one piece off the front of the text for each letter of the order. Parts that the format
// does not name stay 0.
bool TryImportTime(const std::string& text, const std::string& format, TDateTime& value) {
  TFormatParts f = TimeFormatParts(format);
  if (f.Order.empty()) return false;
  std::string_view s = TrimControls(text);
  int h = 0, m = 0, sec = 0, ms = 0;
  bool pm = false;
  for (char part : f.Order) {
    size_t at = f.Separator ? s.find(f.Separator) : std::string_view::npos;
    // Milliseconds usually follow a '.', not the main separator. With "hh:mm:ss.zzz" and
    // "12:30:15.250" the colon yields 12 and 30; "15.250" has no colon left, so the '.' yields 15
    // and then 250 remains.
    if (at == std::string_view::npos) at = s.find('.');
    std::string piece(s.substr(0, at));
    s = at == std::string_view::npos ? std::string_view() : s.substr(at + 1);
    if (f.TwelveHour) {
      // The marker may stand in whichever piece it falls, so each piece is searched and the two
      // letters are removed before the number is read. Without a marker pm stays false.
      for (const char* marker : {"AM", "PM"}) {
        size_t p = FindNoCase(piece, marker);
        if (p != std::string::npos) {
          pm = marker[0] == 'P';
          piece.erase(p, 2);
        }
      }
    }
    int v;
    if (!TryPartToInt(piece, v)) return false;
    (part == 'H' ? h : part == 'M' ? m : part == 'S' ? sec : ms) = v;
  }
  // AdjustTwelveHour runs first; an hour it refuses never reaches TryEncodeTime.
  return AdjustTwelveHour(h, f.TwelveHour, pm) && TryEncodeTime(h, m, sec, ms, value);
}

bool TryImportDateTime(const std::string& text, const std::string& date_format, const std::string& time_format,
                       TDateTime& value) {
  std::string_view s = TrimControls(text);
  // The split is at the first blank, so the time may hold blanks but the date may not: "2024-03-05
  // 02:30 PM" gives "2024-03-05" and "02:30 PM".
  size_t blank = s.find(' ');
  if (blank == std::string_view::npos || date_format.empty() || time_format.empty()) return false;
  TDateTime date, time;
  if (!TryImportDate(std::string(s.substr(0, blank)), date_format, date) ||
      !TryImportTime(std::string(s.substr(blank + 1)), time_format, time))
    return false;
  value = CombineDateTime(date, time);
  return true;
}

// The caller passes exactly one of f and c; the non-null pointer chooses between float and
// currency.
bool TryImportNumber(const std::string& text, char separator, double* f, TCurrency* c) {
  // The file's separator takes the place of the user's decimal separator.
  char user = CurrentLocaleSettings().DecimalSeparator;
  std::string s = text;
  // With ',' in the file and '.' for the user, "1,5" becomes "1.5". A text that already holds the
  // user's '.' is refused, since after the exchange it could not be told from a real decimal
  // separator.
  if (separator != user) {
    for (char& ch : s) {
      if (ch == user) return false;
      if (ch == separator) ch = user;
    }
  }
  return f ? TryTextToFloat(s, user, *f) : TryTextToCurrency(s, user, *c);
}

}  // namespace

TDateTime ImportDateText(const std::string& Text, const std::string& Format) {
  TDateTime v;
  if (!TryImportDate(Text, Format, v)) RaiseConvertError(SInvalidDate, Text);
  return v;
}

TDateTime ImportTimeText(const std::string& Text, const std::string& Format) {
  TDateTime v;
  if (!TryImportTime(Text, Format, v)) RaiseConvertError(SInvalidTime, Text);
  return v;
}

TDateTime ImportDateTimeText(const std::string& Text, const std::string& DateFormat, const std::string& TimeFormat) {
  TDateTime v;
  if (!TryImportDateTime(Text, DateFormat, TimeFormat, v)) RaiseConvertError(SInvalidDateTime, Text);
  return v;
}

bool ImportDateTimeValue(char* Buffer, int DataType, const std::string& DateFormat, const std::string& TimeFormat) {
  TDateTime v = 0;
  bool ok;
  // The text must be copied first, because the stored value is written over the same buffer.
  std::string text(Buffer);
  switch (DataType) {
    case 2: ok = TryImportDate(text, DateFormat, v); break;
    case 10: ok = TryImportTime(text, TimeFormat, v); break;
    case 11: ok = TryImportDateTime(text, DateFormat, TimeFormat, v); break;
    default: return true;
  }
  // A failed parse stores an explicit 0, whatever v holds by then.
  StoreDateTimeValue(Buffer, DataType, ok ? v : 0);
  return ok;
}

bool ExportDateTimeValue(const void* Value, int DataType, const std::string& DateFormat,
                         const std::string& TimeFormat, std::string& Text) {
  Text.clear();
  TDateTime v;
  if (!LoadDateTimeValue(Value, DataType, v)) return false;
  TLocaleSettings settings = CurrentLocaleSettings();
  // A time is placed on day 1 before formatting, so the formatter receives a complete date-time as
  // it does for the other types.
  if (DataType == 2) Text = FormatDateTimeText(DateFormat, v, settings);
  else if (DataType == 10) Text = FormatDateTimeText(TimeFormat, CombineDateTime(DayNumberToDateTime(1), v), settings);
  else Text = FormatDateTimeText(DateFormat + " " + TimeFormat, v, settings);
  return true;
}

double ImportFloatText(const std::string& Text, char DecimalSeparator) {
  double v;
  if (!TryImportNumber(Text, DecimalSeparator, &v, nullptr)) RaiseConvertError(SInvalidFloat, Text);
  return v;
}

TCurrency ImportCurrencyText(const std::string& Text, char DecimalSeparator) {
  TCurrency v;
  if (!TryImportNumber(Text, DecimalSeparator, nullptr, &v)) RaiseConvertError(SInvalidFloat, Text);
  return v;
}

std::string ExportFloatText(double Value, char DecimalSeparator) { return FloatToText(Value, DecimalSeparator); }

std::string ExportCurrencyText(TCurrency Value, char DecimalSeparator) {
  return CurrencyToText(Value, DecimalSeparator);
}

// Works on a copy of the text, as the result overwrites Buffer. A float takes its first 8 bytes, a
// BCD 34 bytes, which can reach past the end of the original text.
bool ImportNumberValue(char* Buffer, int DataType, char DecimalSeparator, int Decimals) {
  std::string text(Buffer);
  if (DataType == 7) {
    double v = 0;
    bool ok = TryImportNumber(text, DecimalSeparator, &v, nullptr);
    PutDoubleLE(Buffer, ok ? v : 0.0);
    return ok;
  }
  if (DataType == 8) {
    TCurrency c = 0;
    bool ok = TryImportNumber(text, DecimalSeparator, nullptr, &c);
    // A number that parses can still be refused by the BCD conversion. The handler then stores 0
    // and reports failure, so the caller sees one kind of error and no exception for that value.
    try {
      CurrencyToEngineBCD(Decimals, reinterpret_cast<uint8_t*>(Buffer), ok ? c : 0);
    } catch (const EConvertError&) {
      CurrencyToEngineBCD(Decimals, reinterpret_cast<uint8_t*>(Buffer), 0);
      ok = false;
    }
    return ok;
  }
  return true;
}

bool ExportNumberValue(const void* Value, int DataType, char DecimalSeparator, std::string& Text) {
  Text.clear();
  if (DataType == 7) {
    double v = GetDoubleLE(Value);
    // NaN and the infinities have no text that the import could read back as a number, so they
    // give false with Text empty.
    if (!std::isfinite(v)) return false;
    Text = ExportFloatText(v, DecimalSeparator);
    return true;
  }
  if (DataType == 8) {
    TCurrency c;
    if (!TryEngineBCDToCurrency(static_cast<const uint8_t*>(Value), c)) return false;
    Text = ExportCurrencyText(c, DecimalSeparator);
    return true;
  }
  return false;
}

}  // namespace corvane
