// Values of expression nodes: typed reads and writes of a node's value
// buffer, the numeric views the operators and functions use, and the three
// conversions of the engine: a field value converted in place between data
// types, a constant given another type with clamping, and the assignment of
// one node's value to a node of another type.
//
// Buffers hold the record representation of their type (strings
// zero-terminated, dates and times 32-bit, floats and timestamps doubles,
// booleans a 16-bit word, BCD 34 bytes). Nothing here raises: a failed
// conversion gives a zero value and false, a NULL target, or a clamped value.
// Pure functions over the buffers they are given; one thread per node.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/expression/exp_token.h"
#include "engine/storage/field_definition.h"
#include "engine/storage/number_text.h"

namespace corvane {

// Scratch size of a non-BLOB value during assignment and conversion.
inline constexpr int32_t kConvertBufferSize = 513;

inline int16_t ReadSmallInt(const uint8_t* p) { int16_t v; std::memcpy(&v, p, 2); return v; }
inline uint16_t ReadWord(const uint8_t* p) { uint16_t v; std::memcpy(&v, p, 2); return v; }
inline int32_t ReadInt32(const uint8_t* p) { int32_t v; std::memcpy(&v, p, 4); return v; }
inline int64_t ReadInt64(const uint8_t* p) { int64_t v; std::memcpy(&v, p, 8); return v; }
inline double ReadDouble(const uint8_t* p) { double v; std::memcpy(&v, p, 8); return v; }
inline void WriteWord(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }
inline void WriteInt32(uint8_t* p, int32_t v) { std::memcpy(p, &v, 4); }
inline void WriteInt64(uint8_t* p, int64_t v) { std::memcpy(p, &v, 8); }
inline void WriteDouble(uint8_t* p, double v) { std::memcpy(p, &v, 8); }

constexpr bool IsIntegerType(uint8_t t) {
  return t == dtSmallInt || t == dtInteger || t == dtWord || t == dtLargeInt;
}
constexpr bool IsNumericType(uint8_t t) { return IsIntegerType(t) || t == dtFloat || t == dtBCD; }
// Strings and BLOBs take part in text comparison and concatenation.
constexpr bool IsTextType(uint8_t t) { return t == dtString || t == dtBlob; }

// The node's buffer with at least Need bytes; a smaller buffer is grown by
// setting the node's DataSize to Need.
uint8_t* ValueBuffer(TExpToken& Token, int32_t Need);
// The node's text, terminated inside its buffer (the last buffer byte is
// set to 0). "" for a node without a buffer.
const char* TextValue(TExpToken& Token);

// Boolean result word of a node: written as 0 or 1.
void SetBooleanWord(TExpToken& Token, bool Value);
bool BooleanWord(const TExpToken& Token);  // any non-zero word is true
// Values 0 and 1 stay, any other word becomes 1.
void NormalizeBooleanValue(TExpToken& Token);

// Float value of a float, BCD, smallint, word, integer or large-integer
// buffer; 0 for any other type.
double NumericValueAsFloat(uint8_t DataType, const uint8_t* Buffer);
// 32-bit value of a smallint, word, integer or large-integer buffer (the low
// 32 bits of a large integer); 0 for any other type.
int32_t IntegerValueOf(uint8_t DataType, const uint8_t* Buffer);
// 64-bit value of a smallint, word, integer or large-integer buffer.
int64_t LargeIntValueOf(uint8_t DataType, const uint8_t* Buffer);
// Currency value of a BCD buffer (0 for precision 0 or a damaged value).
TCurrency BCDValueAsCurrency(const uint8_t* Buffer);
// -1, 0 or 1 by the sign of Value.
int CompareResultSign(int64_t Value);

// Converts the value in Buffer in place from the source type, size and
// decimals to the target's; true on success. A pair without a rule
// zero-fills the target size and gives false; a text that does not convert
// gives a zero value and false.
// REQUIRES: Buffer holds max(SourceSize, TargetSize, 34) bytes (callers pass
// at least 513 for non-BLOB values).
bool ConvertFieldValue(uint8_t SourceType, int32_t SourceSize, uint8_t SourceDecimals,
                       uint8_t* Buffer, uint8_t TargetDecimals, int32_t TargetSize,
                       uint8_t TargetType);

// Numeric and date conversion of a constant to a field's type. Out-of-range
// values are clamped and set Clamped; a pair without a rule leaves
// TargetBuffer as it was.
// REQUIRES: TargetBuffer holds 34 bytes; SourceBuffer a value of SourceType.
void ConvertConstantValue(uint8_t SourceType, const uint8_t* SourceBuffer, uint8_t TargetType,
                          bool& Clamped, uint8_t* TargetBuffer, uint8_t TargetDecimals);

// Assigns Source's value to Target, converted to Target's type (IF, IFNULL,
// COALESCE, CASE, CAST). A NULL source or a failed conversion makes Target NULL.
void AssignExpTokenValue(TExpToken& Target, const TExpToken& Source);

// Writers by the node's own data type, used by operators and functions:
// a value is converted to the node's type (integers cut to its width,
// floats truncated toward zero, BCD written with Scale).
void StoreLargeInt(TExpToken& Token, int64_t Value);
void StoreFloat(TExpToken& Token, double Value);
void StoreCurrency(TExpToken& Token, TCurrency Value, uint8_t Scale);

}  // namespace corvane
