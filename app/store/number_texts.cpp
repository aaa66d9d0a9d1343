/*
 * Rounds, checks and formats numbers on top of ItalianFormat, which supplies the separators. The
 * checking functions only test a text, while the formatting ones show zero as an empty or blank
 * text.
 */
#include "app/store/number_texts.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/storage/numbers.h"

namespace arv {

namespace {

long double PowerOfTen(int Exponent) {
  long double p = 1;
  for (int i = 0; i < std::abs(Exponent); ++i) p *= 10;
  return Exponent < 0 ? 1 / p : p;
}

// The nearest 64-bit integer under the default rounding (ties to even).
int64_t RoundToInt64(long double Value) {
  const long double r = std::nearbyintl(Value);
  constexpr long double kLimit = 9223372036854775808.0L;  // 2^63
  // Written as a negated range so that NaN, which fails both comparisons, throws too. 2^63 itself
  // does not fit and is excluded.
  if (!(r >= -kLimit && r < kLimit)) throw EInvalidOp();
  return static_cast<int64_t>(r);
}

}  // namespace

// Scales, then rounds half away from zero on an integer count of ten-thousandths, which absorbs
// binary error: 1.005 at 2 decimals gives q 1005000, whole 100, fraction 5000, so r is 101 and the
// result 1.01. Negative Decimals round to tens or hundreds: 1250 at -2 gives 1300. Throws
// EInvalidOp when a scaled value leaves 64 bits.
double RoundDecimals(int Decimals, double Value) {
  const double s = static_cast<double>(PowerOfTen(Decimals) * static_cast<long double>(Value));
  const int64_t q = RoundToInt64(static_cast<long double>(s) * 10000);
  // q = whole x 10000 + fraction, both with the sign of q.
  const int64_t whole = q / 10000;
  const int64_t fraction = q % 10000;
  int64_t r = whole;
  if (q >= 0 && fraction >= 5000) ++r;
  if (q < 0 && fraction <= -5000) --r;
  const int64_t scaled = RoundToInt64(PowerOfTen(-Decimals) * static_cast<long double>(r) * 10000);
  return static_cast<double>(static_cast<long double>(scaled) / 10000);
}

int StrToInt(const QString& Text) { return corvane::AnsiTextToInt(Text.toStdString()); }

bool TryParseFloat(const QString& Text, bool RemoveThousands) {
  QString text = Text;
  // Removes the separators wherever they stand, without checking groups of three.
  if (RemoveThousands) text.remove(ItalianFormat::ThousandSeparator);
  double ignored;
  return ItalianFormat::TryParseFloat(text, ignored);
}

// Accepts "12.5" as well as "12,5"; an empty list is valid. The loop variable is a copy, so the
// list keeps its texts.
bool AreValidNumbers(const QStringList& Texts) {
  for (QString text : Texts)
    if (!TryParseFloat(text.replace(u'.', ItalianFormat::DecimalSeparator), false)) return false;
  return true;
}

// Joins three parts in base 100: "12.30.45" gives 123045. An empty part counts as 0, so "5..7"
// gives 50007; fewer than two dots give 0.
double ParseDottedNumber(const QString& Text) {
  const qsizetype first = Text.indexOf(u'.');
  if (first < 0) return 0;
  const qsizetype second = Text.indexOf(u'.', first + 1);
  if (second < 0) return 0;
  QString parts[3] = {Text.left(first), Text.mid(first + 1, second - first - 1), Text.mid(second + 1)};
  for (QString& part : parts) {
    if (part.isEmpty()) part = QStringLiteral("0");
    if (!TryParseFloat(part, false)) return 0;
  }
  double value = 0;
  for (const QString& part : parts) value = value * 100 + StrToInt(part);
  return value;
}

// Only an exact zero gives an empty text; 0.001 at two decimals still shows "0,00". With ShowSign
// the magnitude is formatted, so the sign appears once: "- 12,50 %".
QString FormatAmount(FloatFormat Format, int Precision, int Digits, double Value, bool ShowSign, bool ShowPercent) {
  if (Value == 0) return {};
  QString text;
  if (ShowSign) {
    text = (std::signbit(Value) ? QStringLiteral("- ") : QStringLiteral("+ ")) +
           ItalianFormat::FormatFloat(std::fabs(Value), Format, Precision, Digits);
  } else {
    text = ItalianFormat::FormatFloat(Value, Format, Precision, Digits);
  }
  if (ShowPercent) text += QStringLiteral(" %");
  return text;
}

// Width applies to zero alone; other numbers are not padded. A negative Width counts as 0.
QString FormatNumberOrPad(int Digits, int Width, double Value) {
  if (Value == 0) return QString(std::max(0, Width), u' ');
  return ItalianFormat::FormatFloat(Value, FloatFormat::Number, 18, Digits);
}

QString TextOrPad(const QString& Text, int Width) { return Text.isEmpty() ? QString(std::max(0, Width), u' ') : Text; }

}  // namespace arv
