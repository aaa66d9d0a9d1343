/*
 * Supplies integer rounding, id wrapping, blank trimming and conversion between a 34-byte packed
 * decimal and a signed count of ten-thousandths. The two decimal routines share one layout: byte 0
 * holds the digit count, byte 1 the sign bit and the number of places, and the digits follow two
 * per byte, high half first. No state is kept between calls.
 */
#include "engine/storage/seam_baselib.h"

#include <cstring>
#include <limits>

namespace corvane::seam {

// Division truncates toward zero, so 10 and 4 give 12 while -5 and 4 give 0. The multiple must not
// be 0.
int64_t RoundUpToMultiple(int64_t value, int64_t multiple) {
  return value % multiple == 0 ? value : (value / multiple + 1) * multiple;
}

int32_t NextWrappedID(int32_t n) {
  return n == std::numeric_limits<int32_t>::max() ? 1 : n + 1;
}

std::string TrimText(std::string_view text) {
  size_t begin = 0, end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ') ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
  return std::string(text.substr(begin, end - begin));
}

int64_t EngineBCDToCurrency(const uint8_t* bcd) {
  const int precision = bcd[0] > 64 ? 64 : bcd[0];
  if (precision == 0) return 0;
  const bool negative = (bcd[1] & 0x80) != 0;
  int places = bcd[1] & 0x3F;
  if (places > precision) places = precision;
  // Digits with four decimals, saturating far above the currency range.
  constexpr __int128 kLimit = static_cast<__int128>(1) << 100;
  __int128 value = 0;
  int kept_places = 0;
  bool round_up = false;
  for (int i = 0; i < precision; ++i) {
    const uint8_t byte = bcd[2 + i / 2];
    int digit = (i % 2 == 0) ? (byte >> 4) : (byte & 0x0F);
    if (digit > 9) digit = 9;
    // With precision 6, places 5 and digits 123456, the first digit gets place 0 and the last
    // place 5; 12345 is kept and the 6 rounds it to 12346, before the sign is applied.
    const int place_of_digit = i - (precision - places) + 1;  // > 0: a decimal
    if (place_of_digit > 4) {
      if (place_of_digit == 5) round_up = digit >= 5;
      continue;
    }
    if (place_of_digit > 0) kept_places = place_of_digit;
    if (value < kLimit) value = value * 10 + digit;
  }
  for (; kept_places < 4; ++kept_places)
    if (value < kLimit) value *= 10;
  if (round_up) value += 1;
  const __int128 max = std::numeric_limits<int64_t>::max();
  if (value > max) value = max;
  return negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value);
}

void CurrencyToEngineBCD(int decimals, uint8_t* dest, int64_t c) {
  std::memset(dest, 0, 34);
  if (decimals < 0) decimals = 0;
  if (decimals > 4) decimals = 4;
  const bool negative = c < 0;
  // Negating in unsigned arithmetic keeps the lowest int64_t defined.
  uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(c) : static_cast<uint64_t>(c);
  // Surplus places are cut, not rounded: 12345 with two decimals becomes 123, that is 1.23.
  for (int i = decimals; i < 4; ++i) magnitude /= 10;
  dest[0] = 32;
  dest[1] = static_cast<uint8_t>((negative ? 0x80 : 0) | decimals);
  for (int i = 31; i >= 0 && magnitude != 0; --i) {
    const uint8_t digit = static_cast<uint8_t>(magnitude % 10);
    magnitude /= 10;
    dest[2 + i / 2] |= (i % 2 == 0) ? static_cast<uint8_t>(digit << 4) : digit;
  }
}

}  // namespace corvane::seam

