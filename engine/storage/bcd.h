// The engine's 34-byte packed decimal (BCD) and its conversions to and from
// currency values. Layout: precision byte, sign-and-scale byte (bit 7 set =
// negative, low 6 bits = decimal places), 32 bytes of decimal digits two per
// byte, most significant first; a precision of 0 reads as zero.
//
// Pure functions; safe from any thread.
#pragma once

#include <cstdint>

#include "engine/storage/number_text.h"

namespace corvane {

inline constexpr int ENGINE_BCD_SIZE = 34;
inline constexpr int ENGINE_BCD_PRECISION = 32;

// Zeroes the 34 bytes and writes C with precision 32 and Decimals places
// (0 to 32), rounded half away from zero when Decimals is below 4.
// REQUIRES: Dest holds 34 bytes.
void CurrencyToEngineBCD(int Decimals, uint8_t* Dest, TCurrency C);

// The currency value of a packed decimal, rounded to four places. Raises
// EConvertError for a digit above 9 or a value beyond the currency range.
TCurrency EngineBCDToCurrency(const uint8_t* Source);
// The same without raising: false for a value that does not convert.
bool TryEngineBCDToCurrency(const uint8_t* Source, TCurrency& Value);

// Older tables kept a decimal as a 64-bit integer whose last decimal digit
// is the number of decimal places of the digits before it (12502 = 12.50).
TCurrency ConvertOldBCDValue(int64_t V);

}  // namespace corvane
