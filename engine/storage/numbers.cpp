/*
 * Does the engine's small arithmetic on identifiers, floats, currency counts and bit sets. Float
 * rounding and truncation share one routine that scales, applies a whole-number function and
 * scales back, while the currency versions stay in integers and work with a power-of-ten step.
 * Integer text goes through the strict 64-bit parser before being narrowed.
 */
#include "engine/storage/numbers.h"

#include <cmath>

#include "engine/storage/ansi_literals.h"
#include "engine/storage/convert_error.h"

namespace corvane {
namespace {

// Exact for the exponents used here, at most 20, since a double holds powers of ten exactly up to
// 10^22.
double PowerOfTen(int n) {
  double p = 1;
  for (int i = 0; i < n; ++i) p *= 10;
  return p;
}

int CapDecimals(int d, int cap) { return d < 0 ? 0 : (d > cap ? cap : d); }

// Scales X by 10^d and applies Whole; a value too large to carry that many
// decimals is returned as it is.
template <typename Whole>
double Scaled(int decimals, double x, Whole whole) {
  if (x == 0) return 0;
  if (!std::isfinite(x)) return x;
  double p = PowerOfTen(CapDecimals(decimals, 20));
  double y = x * p;
  if (!std::isfinite(y) || std::fabs(y) >= 9007199254740992.0) return x;
  return whole(y) / p;
}

// The step, in ten-thousandths, that keeps the given decimals: 2 gives 100, 0 gives 10000, and 4
// gives 1.
uint64_t CurrencyFactor(int decimals) {
  uint64_t f = 1;
  for (int i = CapDecimals(decimals, 4); i < 4; ++i) f *= 10;
  return f;
}

}  // namespace

int32_t NextWrappedID(int32_t N) { return N >= 0 && N < MaxInteger ? N + 1 : 1; }

int32_t NegateInteger(int32_t N) { return int32_t(0u - uint32_t(N)); }

int64_t RoundUpToMultiple(int64_t Value, int64_t Multiple) {
  // The sign test comes first, so the remainder is never taken by zero.
  if (Multiple <= 0 || Value % Multiple == 0) return Value;
  return int64_t(uint64_t(Value / Multiple + 1) * uint64_t(Multiple));
}

double TruncateFloat(int Decimals, double X) {
  return Scaled(Decimals, X, [](double y) { return std::trunc(y); });
}

double RoundFloat(int Decimals, double X) {
  // RoundFloat(1, 0.25) scales to 2.5, truncates 3.0 to 3 and returns 0.3; a negative value
  // mirrors this.
  return Scaled(Decimals, X, [](double y) { return y > 0 ? std::trunc(y + 0.5) : std::trunc(y - 0.5); });
}

TCurrency TruncateCurrency(int Decimals, TCurrency C) {
  uint64_t f = CurrencyFactor(Decimals);
  // The remainder has the sign of C, so subtracting it moves toward zero: -12345 at two decimals
  // loses -45 and becomes -12300.
  return TCurrency(uint64_t(C) - uint64_t(C % int64_t(f)));
}

TCurrency RoundCurrency(int Decimals, TCurrency C) {
  uint64_t f = CurrencyFactor(Decimals);
  // Needed because with a step of 1 the half below would be 0, and every value would be rounded up
  // by one.
  if (f == 1) return C;
  uint64_t magnitude = C < 0 ? 0 - uint64_t(C) : uint64_t(C);
  uint64_t rounded = (magnitude / f) * f;
  // At two decimals, -12350 has magnitude 12350 and remainder 50, so 12300 grows to 12400 and the
  // result is -12400.
  if (magnitude % f >= f / 2) {
    // Rounding away from zero past the limit keeps the truncated value.
    uint64_t limit = C < 0 ? uint64_t(1) << 63 : (uint64_t(1) << 63) - 1;
    if (rounded <= limit - f) rounded += f;
  }
  return C < 0 ? TCurrency(0 - rounded) : TCurrency(rounded);
}

bool IsBitInSet(uint32_t Set, int N) { return (Set >> (uint32_t(N) % 32u)) & 1u; }

void ChangeBitInSet(uint32_t& Set, int N, bool On) {
  uint32_t bit = 1u << (uint32_t(N) % 32u);
  Set = On ? (Set | bit) : (Set & ~bit);
}

int CompareTablesByLockID(const uint32_t* ALockTableID, const uint32_t* BLockTableID) {
  if (!ALockTableID || !BLockTableID) return (ALockTableID != nullptr) - (BLockTableID != nullptr);
  // Compares instead of subtracting, since a difference of unsigned ids would wrap.
  return (*ALockTableID > *BLockTableID) - (*ALockTableID < *BLockTableID);
}

std::string IntToAnsiText(int32_t Value) { return std::to_string(Value); }
std::string Int64ToAnsiText(int64_t Value) { return std::to_string(Value); }

int32_t AnsiTextToInt(const std::string& Text) {
  int64_t v;
  // The parse must stay first in the condition, because v has no value until it succeeds.
  if (!TryTextToInt64(Text, v) || v < MinInteger || v > MaxInteger) RaiseConvertError(SInvalidInteger, Text);
  return int32_t(v);
}

}  // namespace corvane
