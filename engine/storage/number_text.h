// Decimal text of integers, floats and currency values with a chosen
// decimal separator, parsed strictly: optional leading and trailing blanks,
// an optional sign, decimal digits, and for floats an optional fraction and
// exponent. NaN and infinity are never produced by a parser.
//
// Pure functions; safe from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace corvane {

// A currency value: a signed 64-bit count of ten-thousandths.
using TCurrency = int64_t;
inline constexpr int64_t CURRENCY_SCALE = 10000;

bool TryTextToInt64(std::string_view Text, int64_t& Value);
bool TryTextToFloat(std::string_view Text, char DecimalSeparator, double& Value);
// Exact decimal reading, rounded half away from zero to four decimals.
bool TryTextToCurrency(std::string_view Text, char DecimalSeparator, TCurrency& Value);

// Fifteen significant digits, trailing zeros dropped, an exponent ("1E20",
// "1.5E-7") only for very large or very small values.
std::string FloatToText(double Value, char DecimalSeparator);
// Up to four decimals, trailing zeros dropped.
std::string CurrencyToText(TCurrency Value, char DecimalSeparator);

}  // namespace corvane
