#include "engine/storage/bcd.h"

#include <cstring>
#include <string>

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
  // Digits of magnitude x 10^(decimals - 4), right-aligned in 32 places.
  std::string digits = std::to_string(magnitude);
  if (decimals >= 4) digits += std::string(size_t(decimals - 4), '0');
  else digits.resize(digits.size() > size_t(4 - decimals) ? digits.size() - size_t(4 - decimals) : 0);
  if (digits.size() > size_t(ENGINE_BCD_PRECISION)) throw EConvertError("BCD overflow");
  digits.insert(0, size_t(ENGINE_BCD_PRECISION) - digits.size(), '0');
  Dest[0] = ENGINE_BCD_PRECISION;
  Dest[1] = uint8_t(decimals) | (rounded < 0 ? 0x80 : 0);
  for (int i = 0; i < ENGINE_BCD_PRECISION; ++i) {
    uint8_t d = uint8_t(digits[size_t(i)] - '0');
    Dest[2 + i / 2] |= i % 2 == 0 ? uint8_t(d << 4) : d;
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
  for (int i = 0; i < precision; ++i) {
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
  std::string digits = magnitude / 10 ? std::to_string(magnitude / 10) : "";
  if (digits.size() < size_t(places)) digits.insert(0, size_t(places) - digits.size(), '0');
  std::string text = digits.substr(0, digits.size() - size_t(places));
  if (places > 0) text += "." + digits.substr(digits.size() - size_t(places));
  if (text.empty() || text[0] == '.') text.insert(0, "0");
  TCurrency c;
  if (!TryTextToCurrency((negative ? "-" : "") + text, '.', c)) return 0;
  return c;
}

}  // namespace corvane
