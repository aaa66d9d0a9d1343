#include "engine/storage/bcd.h"

#include <cstring>

#include "engine/storage/convert_error.h"
#include "engine/storage/numbers.h"

namespace corvane {
namespace {

constexpr uint64_t kCurrencyLimit = uint64_t(1) << 63;  // magnitude of MinCurrency

// Magnitude over unsigned 128 bits with a check against the currency range.
bool ToCurrency(bool negative, unsigned __int128 magnitude, TCurrency& value) {
  if (magnitude > kCurrencyLimit || (!negative && magnitude == kCurrencyLimit)) return false;
  uint64_t m = uint64_t(magnitude);
  value = negative ? TCurrency(0 - m) : TCurrency(m);
  return true;
}

}  // namespace

void CurrencyToEngineBCD(int Decimals, uint8_t* Dest, TCurrency C) {
  std::memset(Dest, 0, ENGINE_BCD_SIZE);
  int decimals = Decimals < 0 ? 0 : (Decimals > ENGINE_BCD_PRECISION ? ENGINE_BCD_PRECISION : Decimals);
  TCurrency rounded = decimals < 4 ? RoundCurrency(decimals, C) : C;
  uint64_t magnitude = rounded < 0 ? 0 - uint64_t(rounded) : uint64_t(rounded);
  // The digits of the value in units of 10^-decimals, right-aligned in 32
  // places: the ten-thousandths digit sits decimals - 4 places from the right.
  int position = ENGINE_BCD_PRECISION - 1;
  if (decimals >= 4) position -= decimals - 4;
  else
    for (int i = decimals; i < 4; ++i) magnitude /= 10;
  uint8_t digits[ENGINE_BCD_PRECISION] = {};
  for (; magnitude != 0; magnitude /= 10, --position) {
    if (position < 0) throw EConvertError("BCD overflow");
    digits[position] = uint8_t(magnitude % 10);
  }
  Dest[0] = ENGINE_BCD_PRECISION;
  Dest[1] = uint8_t(decimals) | (rounded < 0 ? 0x80 : 0);
  for (int i = 0; i < ENGINE_BCD_PRECISION; ++i) {
    Dest[2 + i / 2] |= i % 2 == 0 ? uint8_t(digits[i] << 4) : digits[i];
  }
}

bool TryEngineBCDToCurrency(const uint8_t* Source, TCurrency& Value) {
  int precision = Source[0];
  if (precision == 0) {
    Value = 0;
    return true;
  }
  if (precision > 64) return false;
  bool negative = (Source[1] & 0x80) != 0;
  int scale = Source[1] & 0x3F;
  if (scale > precision) return false;
  unsigned __int128 v = 0;
  int round_digit = 0;
  // Leading zero bytes hold two valid zero digits each and add nothing.
  int first = 0;
  while (first + 1 < precision && Source[2 + first / 2] == 0) first += 2;
  for (int i = first; i < precision; ++i) {
    uint8_t b = Source[2 + i / 2];
    int d = i % 2 == 0 ? b >> 4 : b & 0x0F;
    if (d > 9) return false;
    int integer_digits = precision - scale;
    if (i < integer_digits + 4) {
      v = v * 10 + unsigned(d);
      if (v > (unsigned __int128)(kCurrencyLimit) * 10) return false;
    } else if (i == integer_digits + 4) {
      round_digit = d;
    }
  }
  // Fewer than four places: scale up to ten-thousandths.
  for (int k = scale; k < 4; ++k) v *= 10;
  if (round_digit >= 5) v += 1;
  return ToCurrency(negative, v, Value);
}

TCurrency EngineBCDToCurrency(const uint8_t* Source) {
  TCurrency v;
  if (!TryEngineBCDToCurrency(Source, v)) throw EConvertError("Invalid BCD value");
  return v;
}

TCurrency ConvertOldBCDValue(int64_t V) {
  bool negative = V < 0;
  uint64_t magnitude = negative ? 0 - uint64_t(V) : uint64_t(V);
  int places = int(magnitude % 10);
  unsigned __int128 digits = magnitude / 10;
  // digits / 10^places in ten-thousandths, rounded half away from zero.
  unsigned __int128 scaled;
  if (places <= 4) {
    scaled = digits;
    for (int i = places; i < 4; ++i) scaled *= 10;
  } else {
    unsigned __int128 divisor = 1;
    for (int i = 4; i < places; ++i) divisor *= 10;
    scaled = (digits + divisor / 2) / divisor;
  }
  TCurrency c;
  return ToCurrency(negative, scaled, c) ? c : 0;
}

}  // namespace corvane
