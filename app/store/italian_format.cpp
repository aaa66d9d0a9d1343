/*
 * Turns doubles into Italian number texts by working on decimal digits rather than on the binary
 * value. SignificantDigits splits a magnitude into a digit string and a decimal point position,
 * RoundToDigits shortens the string, and FixedText or MantissaText lays it out. FormatFloat deals
 * with the sign and the special values first, so the helpers see finite, non-negative numbers
 * only. The date functions pass through the engine's day numbers, and the currency text is the one
 * piece of shared state.
 */
#include "app/store/italian_format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/storage/number_text.h"

namespace arv {

namespace {

// The getter and the setter share this one static, built on first use and so independent of
// start-up order.
QString& CurrencyTextSlot() {
  static QString text = QStringLiteral("€");
  return text;
}

// A finite non-negative value as 0.Digits x 10^Point: its 18 significant
// digits, as the class library's conversion gives them.
struct DecimalDigits {
  std::string Digits;
  int Point = 0;
};

// "%.17e" prints one digit before the separator and 17 after it. Collecting digits alone skips the
// separator, whichever the C locale uses. 1234.5 prints as 1.2345...e+03, giving Digits "12345"
// followed by zeros and Point 4.
DecimalDigits SignificantDigits(double Magnitude) {
  DecimalDigits d;
  if (Magnitude == 0) {
    d.Digits = "0";
    d.Point = 1;
    return d;
  }
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.17e", Magnitude);
  const char* p = buffer;
  for (; *p && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') d.Digits += *p;
  d.Point = std::atoi(p + 1) + 1;
  return d;
}

// Keeps the first Keep digits of D, rounding half away from zero.
void RoundToDigits(DecimalDigits& D, int Keep) {
  // The value lies more than a whole place below the last digit kept, so it becomes zero, held as
  // an empty string.
  if (Keep < 0) {
    D.Digits.clear();
    return;
  }
  if (Keep >= int(D.Digits.size())) return;
  const bool up = D.Digits[size_t(Keep)] >= '5';
  D.Digits.resize(size_t(Keep));
  if (!up) return;
  int i = Keep - 1;
  for (; i >= 0 && D.Digits[size_t(i)] == '9'; --i) D.Digits[size_t(i)] = '0';
  if (i >= 0) {
    ++D.Digits[size_t(i)];
  } else {
    // A carry past the first digit lengthens the string by one: 99.75 kept to 2 digits goes from
    // "99" to "100" and Point from 2 to 3. With Keep 0, 0.006 at two decimals becomes "1" with
    // Point -1, which is 0.01.
    D.Digits.insert(D.Digits.begin(), '1');
    ++D.Point;
  }
}

bool AllZero(const std::string& Digits) {
  return std::all_of(Digits.begin(), Digits.end(), [](char c) { return c == '0'; });
}

// A separator goes in wherever the digits left are a multiple of three: "1234567" gives
// "1.234.567".
QString Grouped(const std::string& Integer) {
  QString out;
  const int n = int(Integer.size());
  for (int i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0) out += ItalianFormat::ThousandSeparator;
    out += QChar(Integer[size_t(i)]);
  }
  return out;
}

// Integer digits (grouped when asked) and exactly Decimals decimals.
QString FixedText(DecimalDigits D, int Decimals, bool Group) {
  std::string integer, fraction;
  if (D.Point <= 0) {
    integer = "0";
    fraction = std::string(size_t(-D.Point), '0') + D.Digits;
  } else {
    if (int(D.Digits.size()) < D.Point) D.Digits.append(size_t(D.Point) - D.Digits.size(), '0');
    integer = D.Digits.substr(0, size_t(D.Point));
    fraction = D.Digits.substr(size_t(D.Point));
  }
  // Pads with zeros or cuts; FormatFloat has already rounded to this many decimals, so a cut drops
  // only zeros.
  fraction.resize(size_t(Decimals), '0');
  QString out = Group ? Grouped(integer) : QString::fromLatin1(integer.c_str());
  if (Decimals > 0) out += ItalianFormat::DecimalSeparator + QString::fromLatin1(fraction.c_str());
  return out;
}

QString ExponentPart(int Exponent, int MinDigits, bool PlusSign) {
  QString digits = QString::number(std::abs(Exponent));
  if (digits.size() < MinDigits) digits = QString(MinDigits - digits.size(), u'0') + digits;
  const QString sign = Exponent < 0 ? QStringLiteral("-") : PlusSign ? QStringLiteral("+") : QString();
  return QStringLiteral("E") + sign + digits;
}

// Digits must not be empty. Stripping leaves at least the first digit: "15000" gives "1,5".
QString MantissaText(std::string Digits, bool StripZeros) {
  if (StripZeros) {
    while (Digits.size() > 1 && Digits.back() == '0') Digits.pop_back();
  }
  QString out = QChar(Digits[0]);
  if (Digits.size() > 1) out += ItalianFormat::DecimalSeparator + QString::fromLatin1(Digits.c_str() + 1);
  return out;
}

QString GeneralText(double Magnitude, int Precision) {
  if (Magnitude == 0) return QStringLiteral("0");
  DecimalDigits d = SignificantDigits(Magnitude);
  RoundToDigits(d, Precision);
  // Tested after rounding, since a carry can move Point. At Precision 15, 0.00001 has Point -4 and
  // stays "0,00001", while 0.000009 has Point -5 and gives "9E-6". 12345 at Precision 4 gives
  // "1,235E4".
  if (d.Point > Precision || d.Point < -4) return MantissaText(d.Digits, true) + ExponentPart(d.Point - 1, 0, false);
  while (!d.Digits.empty() && d.Digits.back() == '0' && int(d.Digits.size()) > d.Point) d.Digits.pop_back();
  return FixedText(d, std::max(0, int(d.Digits.size()) - d.Point), false);
}

}  // namespace

QString ItalianFormat::CurrencyText() { return CurrencyTextSlot(); }

void ItalianFormat::SetCurrencyText(const QString& Text) { CurrencyTextSlot() = Text; }

QString ItalianFormat::FormatFloat(double Value, FloatFormat Format, int Precision, int Digits) {
  if (std::isnan(Value)) return QStringLiteral("NAN");
  if (std::isinf(Value)) return Value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
  Precision = std::clamp(Precision, 2, 18);
  // Negative zero is shown without a minus.
  const bool negative = std::signbit(Value) && Value != 0;
  const double magnitude = std::fabs(Value);
  const QString minus = negative ? QStringLiteral("-") : QString();

  if (Format == FloatFormat::Exponent) {
    DecimalDigits d = SignificantDigits(magnitude);
    RoundToDigits(d, Precision);
    // Pads a zero value and drops the extra zero that a carry adds, so the mantissa has exactly
    // Precision digits.
    d.Digits.resize(size_t(Precision), '0');
    return minus + MantissaText(d.Digits, false) +
           ExponentPart(magnitude == 0 ? 0 : d.Point - 1, std::clamp(Digits, 0, 4), true);
  }
  DecimalDigits d = SignificantDigits(magnitude);
  // A number too long for Precision also loses its grouping and currency text: 1234 at Precision 2
  // gives "1,2E3" even as Currency.
  if (Format == FloatFormat::General || d.Point > Precision) return minus + GeneralText(magnitude, Precision);

  // One rounding, at the last digit that both Precision and Digits keep.
  Digits = std::clamp(Digits, 0, 18);
  RoundToDigits(d, std::min(Precision, d.Point + Digits));
  // Decided after rounding, so -0.004 at two decimals gives "0,00" without a minus. An empty digit
  // string counts as all zero here.
  const QString sign = AllZero(d.Digits) ? QString() : minus;
  const QString number = FixedText(d, Digits, Format != FloatFormat::Fixed);
  // The minus stands before the currency text, as in "-€ 1.234,50".
  if (Format == FloatFormat::Currency) return sign + CurrencyText() + u' ' + number;
  return sign + number;
}

bool ItalianFormat::TryParseFloat(const QString& Text, double& Value) {
  return corvane::TryTextToFloat(Text.toStdString(), char(DecimalSeparator), Value);
}

// The time of day is dropped; the outputs are set only on success.
bool ItalianFormat::TryDecodeDate(TDateTime Date, int& Year, int& Month, int& Day) {
  corvane::TDayAndMSecs parts;
  if (!corvane::TryDecodeDateTime(Date, parts)) return false;
  corvane::DayNumberToDate(parts.DayNumber, Year, Month, Day);
  return true;
}

bool ItalianFormat::TryEncodeDate(int Year, int Month, int Day, TDateTime& Date) {
  return corvane::TryEncodeDate(Year, Month, Day, Date);
}

QString ItalianFormat::FormatDate(TDateTime Date) {
  int y, m, d;
  if (!TryDecodeDate(Date, y, m, d)) return {};
  return QStringLiteral("%1/%2/%3").arg(d, 2, 10, QChar(u'0')).arg(m, 2, 10, QChar(u'0')).arg(y, 4, 10, QChar(u'0'));
}

}  // namespace arv
