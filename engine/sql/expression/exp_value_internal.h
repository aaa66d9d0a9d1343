// Arithmetic helpers shared by the value, operator and function code of
// the expression evaluator. Every narrowing keeps the low bits through
// unsigned arithmetic, so nothing here has undefined behaviour.
// Pure functions; safe from any thread.
#pragma once

#include <cstdint>

#include "engine/storage/number_text.h"

namespace corvane {

inline int32_t CutToInt32(int64_t v) { return int32_t(uint32_t(uint64_t(v))); }
inline int16_t CutToInt16(int64_t v) { return int16_t(uint16_t(uint64_t(v))); }
inline int32_t WrapAdd32(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
inline int32_t WrapSub32(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }
inline int32_t WrapMul32(int32_t a, int32_t b) { return int32_t(uint32_t(a) * uint32_t(b)); }
inline int64_t WrapAdd64(int64_t a, int64_t b) { return int64_t(uint64_t(a) + uint64_t(b)); }
inline int64_t WrapSub64(int64_t a, int64_t b) { return int64_t(uint64_t(a) - uint64_t(b)); }
inline int64_t WrapMul64(int64_t a, int64_t b) { return int64_t(uint64_t(a) * uint64_t(b)); }
inline int64_t WrapNeg64(int64_t a) { return int64_t(0 - uint64_t(a)); }
inline int32_t WrapNeg32(int32_t a) { return int32_t(0 - uint32_t(a)); }

// Truncates toward zero into 64 bits; NaN gives 0 and out-of-range values
// the nearest end, both setting *Clamped when given.
int64_t TruncateToInt64(double Value, bool* Clamped);
// Value x 10000 rounded to the nearest (ties to even); false out of range.
bool FloatToCurrency(double Value, TCurrency& Result);
bool LargeIntToCurrency(int64_t Value, TCurrency& Result);
// Writes Value into a buffer of an integer, date, time, float or timestamp
// type (cut to the type's width); other types are not written.
void WriteByType(uint8_t DataType, uint8_t* Buffer, int64_t Value);

// N / D rounded to the nearest, ties to even. REQUIRES: D != 0.
inline __int128 DivideRoundHalfEven(__int128 N, __int128 D) {
  if (D < 0) {
    N = -N;
    D = -D;
  }
  __int128 q = N / D;
  __int128 r = N % D;
  if (r < 0) r = -r;
  const __int128 twice = 2 * r;
  if (twice > D || (twice == D && (q % 2 != 0))) q += N < 0 ? -1 : 1;
  return q;
}

// A 128-bit intermediate cut back into a currency count (low 64 bits).

}  // namespace corvane
