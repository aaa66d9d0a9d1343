// Small number routines of the engine: limits, identifier wrapping,
// rounding of floats and currency values, 32-bit bit sets and decimal text.
//
// No undefined behaviour: values that wrap do so in unsigned arithmetic.
// Pure functions; safe from any thread.
#pragma once

#include <cfloat>
#include <cstdint>
#include <limits>
#include <string>

#include "engine/storage/number_text.h"

namespace corvane {

inline constexpr int32_t MaxInteger = std::numeric_limits<int32_t>::max();
inline constexpr int32_t MinInteger = std::numeric_limits<int32_t>::min();
inline constexpr int64_t MaxLargeInt = std::numeric_limits<int64_t>::max();
inline constexpr int64_t MinLargeInt = std::numeric_limits<int64_t>::min();
inline constexpr uint16_t MaxWord = 65535;
inline constexpr uint16_t MinWord = 0;
inline constexpr int16_t MaxSmallInt = 32767;
inline constexpr int16_t MinSmallInt = -32768;
inline constexpr TCurrency MaxCurrency = std::numeric_limits<int64_t>::max();
inline constexpr TCurrency MinCurrency = std::numeric_limits<int64_t>::min();
inline constexpr double MaxFloat = DBL_MAX;
inline constexpr double MinFloat = -DBL_MAX;
inline constexpr uint8_t MaxByte = 255;
inline constexpr uint8_t MinByte = 0;

// N + 1, but 1 after 2,147,483,647 (and for a negative N): never zero or
// negative.
int32_t NextWrappedID(int32_t N);
// -N; the most negative value stays itself.
int32_t NegateInteger(int32_t N);
// Value when divisible, else the next multiple above.
// REQUIRES: Multiple > 0.
int64_t RoundUpToMultiple(int64_t Value, int64_t Multiple);

// Decimals capped at 20; NaN and infinity come back unchanged.
double TruncateFloat(int Decimals, double X);  // toward zero
double RoundFloat(int Decimals, double X);     // half away from zero
// Decimals capped at 4 (a currency value has four).
TCurrency TruncateCurrency(int Decimals, TCurrency C);
TCurrency RoundCurrency(int Decimals, TCurrency C);

// Bit N mod 32 of a 32-bit set.
bool IsBitInSet(uint32_t Set, int N);
void ChangeBitInSet(uint32_t& Set, int N, bool On);

// Order of shared tables by the table id of their lock records, each given
// as a pointer to that id (nullptr: no lock record, which sorts first). A
// transaction over several tables starts them in this order.
int CompareTablesByLockID(const uint32_t* ALockTableID, const uint32_t* BLockTableID);

std::string IntToAnsiText(int32_t Value);
std::string Int64ToAnsiText(int64_t Value);
// Raises EConvertError "'<text>' is not a valid integer value".
int32_t AnsiTextToInt(const std::string& Text);

}  // namespace corvane
