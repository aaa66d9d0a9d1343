// ItalianFormat: the one number and date format of the application's texts,
// whatever the machine's locale: "," before the decimals, "." between
// thousands, dates as dd/MM/yyyy, money as the currency text, a space and
// the number ("€ 1.234,50"). Every window, print and importer formats and
// reads numbers and dates through it.
//
// The currency text is program-wide state: "€" until LoadCurrencyText (or
// SetCurrencyText) changes it. Threads: the user-interface thread.
#pragma once

#include <QString>

#include "engine/storage/date_time.h"

namespace arv {

using corvane::TDateTime;

// The class library's float formats, by their numbers.
enum class FloatFormat { General = 0, Exponent = 1, Fixed = 2, Number = 3, Currency = 4 };

class ItalianFormat {
 public:
  static constexpr char16_t DecimalSeparator = u',';
  static constexpr char16_t ThousandSeparator = u'.';
  static QString ShortDateFormat() { return QStringLiteral("dd/MM/yyyy"); }

  static QString CurrencyText();
  static void SetCurrencyText(const QString& Text);

  // Value in Format, from its 18 significant digits. Precision (2 to 18) is
  // the most significant digits shown; Digits is the number of decimals
  // (Fixed, Number, Currency: 0 to 18) or the least number of exponent
  // digits (Exponent: 0 to 4). Digits dropped round half away from zero,
  // once, at the last digit that both keep. A value with
  // more integer digits than Precision, and every General value, takes the
  // general form: the shortest text of Precision digits, in exponent form
  // only below 0,00001 or beyond Precision integer digits. NaN and infinities
  // give "NAN", "INF" and "-INF".
  static QString FormatFloat(double Value, FloatFormat Format, int Precision, int Digits);

  // Text as a number in this format: optional blanks around, a sign, digits
  // with an optional "," fraction and an optional exponent; no thousands
  // separators. False (Value untouched) for anything else or an overflow.
  static bool TryParseFloat(const QString& Text, double& Value);

  // The short date text (dd/MM/yyyy) of the day of Date; empty when Date
  // lies outside years 1 to 9999 or is not a number.
  static QString FormatDate(TDateTime Date);
  // The date of Year, Month, Day; false for an impossible date.
  static bool TryEncodeDate(int Year, int Month, int Day, TDateTime& Date);
  // Year, month and day of Date; false as FormatDate's empty text.
  static bool TryDecodeDate(TDateTime Date, int& Year, int& Month, int& Day);
};

}  // namespace arv
