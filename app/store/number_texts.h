// Amounts and their texts: the rounding every amount of a dossier passes
// through, lenient number checks of typed and imported texts, and amount
// texts in the Italian form (ItalianFormat) for documents and windows.
//
// Plain functions without state (the currency text is ItalianFormat's).
#pragma once

#include <QString>
#include <QStringList>
#include <stdexcept>

#include "app/store/italian_format.h"

namespace arv {

inline constexpr const char* SInvalidOp = "Invalid floating point operation";

// The class library's floating-point error: a value that has no 64-bit
// integer form where one is needed (NaN, infinity, beyond +-2^63).
class EInvalidOp : public std::runtime_error {
 public:
  EInvalidOp() : std::runtime_error(SInvalidOp) {}
};

// Value rounded to Decimals places, halves away from zero, through a fixed
// point of four decimals: s = 10^Decimals x Value (extended precision,
// stored as a double), q = s x 10000 to the nearest 64-bit integer (ties to
// even), r = q / 10000 rounded half away from zero, result r x 10^-Decimals
// with at most four decimals. Because s lands on the fixed point first, a
// product a hair below a half rounds up: (2, 1.005) is 1.01. Raises
// EInvalidOp when a step leaves the 64-bit range or Value is not finite.
double RoundDecimals(int Decimals, double Value);

// Text as a 32-bit integer (blanks around and a sign allowed); raises
// EConvertError "'<text>' is not a valid integer value" otherwise.
int StrToInt(const QString& Text);

// True when Text is a number in ItalianFormat; with RemoveThousands every
// "." is removed first ("1.234,5").
bool TryParseFloat(const QString& Text, bool RemoveThousands);
// True when every text is a number once each "." in it is read as the
// decimal separator; true for no texts.
bool AreValidNumbers(const QStringList& Texts);
// "a.b.c" as a x 10000 + b x 100 + c (an empty part is 0, c may hold
// further periods); 0 with fewer than two periods or when a part is no
// number. Raises EConvertError "'<part>' is not a valid integer value" for a
// part that is a number but not an integer ("2,5").
double ParseDottedNumber(const QString& Text);

// Empty for 0; else Value in Format ("1.234,50"). ShowSign writes "+ " or
// "- " before the text of the magnitude ("- 1.234,50"); ShowPercent appends
// " %".
QString FormatAmount(FloatFormat Format, int Precision, int Digits, double Value, bool ShowSign, bool ShowPercent);
// Width spaces for 0; else the number with thousands separators and Digits
// decimals.
QString FormatNumberOrPad(int Digits, int Width, double Value);
// Text, or Width spaces when it is empty.
QString TextOrPad(const QString& Text, int Width);

}  // namespace arv
