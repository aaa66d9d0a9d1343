/*
 * Converts between the raw bytes of a value buffer and C++ numbers, with the layout chosen by data
 * type. The numeric readers take a bare buffer and give 0 for a type they do not handle. The Store
 * functions take a node, obtain room through ValueBuffer and write in the node's own type. BCD
 * values pass through the scaled 64-bit currency form on the way. The null flag is neither read
 * nor changed here.
 */
#include "engine/expression/exp_value.h"

#include <cmath>

#include "engine/expression/exp_value_internal.h"
#include "engine/storage/bcd.h"

namespace corvane {

uint8_t* ValueBuffer(TExpToken& Token, int32_t Need) {
  // Growing also changes the node's DataSize to Need. It can move the buffer, so pointers obtained
  // earlier must not be used afterwards.
  if (Token.ValueBufferSize() < Need) Token.SetDataSize(Need);
  return Token.Value();
}

const char* TextValue(TExpToken& Token) {
  const int32_t size = Token.ValueBufferSize();
  if (size <= 0) return "";
  // The last byte is overwritten so that a reader of the C string cannot run past the buffer; text
  // filling the whole buffer loses its final byte.
  Token.Value()[size - 1] = 0;
  return reinterpret_cast<const char*>(Token.Value());
}

void SetBooleanWord(TExpToken& Token, bool Value) { WriteWord(ValueBuffer(Token, 2), Value ? 1 : 0); }

bool BooleanWord(const TExpToken& Token) {
  return Token.ValueBufferSize() >= 2 && ReadWord(Token.Value()) != 0;
}

void NormalizeBooleanValue(TExpToken& Token) {
  if (Token.ValueBufferSize() < 2) return;
  if (ReadWord(Token.Value()) > 1) WriteWord(Token.Value(), 1);
}

TCurrency BCDValueAsCurrency(const uint8_t* Buffer) {
  TCurrency c = 0;
  return TryEngineBCDToCurrency(Buffer, c) ? c : 0;
}

double NumericValueAsFloat(uint8_t DataType, const uint8_t* Buffer) {
  switch (DataType) {
    case dtFloat: return ReadDouble(Buffer);
    case dtBCD: return double(BCDValueAsCurrency(Buffer)) / double(CURRENCY_SCALE);
    case dtSmallInt: return ReadSmallInt(Buffer);
    case dtWord: return ReadWord(Buffer);
    case dtInteger: return ReadInt32(Buffer);
    case dtLargeInt: return double(ReadInt64(Buffer));
    default: return 0;
  }
}

int64_t LargeIntValueOf(uint8_t DataType, const uint8_t* Buffer) {
  switch (DataType) {
    case dtSmallInt: return ReadSmallInt(Buffer);
    case dtWord: return ReadWord(Buffer);
    case dtInteger: return ReadInt32(Buffer);
    case dtLargeInt: return ReadInt64(Buffer);
    default: return 0;
  }
}

int32_t IntegerValueOf(uint8_t DataType, const uint8_t* Buffer) {
  return CutToInt32(LargeIntValueOf(DataType, Buffer));
}

// Reduces a 64-bit difference without narrowing it: 4294967296 gives 1, where a plain cast to int
// would give 0.
int CompareResultSign(int64_t Value) { return Value < 0 ? -1 : Value > 0 ? 1 : 0; }

// Clamped is only ever set to true, so the caller must clear it beforehand.
int64_t TruncateToInt64(double Value, bool* Clamped) {
  if (std::isnan(Value)) {
    if (Clamped) *Clamped = true;
    return 0;
  }
  // This bound is 2^63, the first double that does not fit; converting it would be undefined
  // behaviour. The lower bound itself fits, hence the strict test there.
  if (Value >= 9223372036854775808.0) {
    if (Clamped) *Clamped = true;
    return INT64_MAX;
  }
  if (Value < -9223372036854775808.0) {
    if (Clamped) *Clamped = true;
    return INT64_MIN;
  }
  return int64_t(Value);
}

bool FloatToCurrency(double Value, TCurrency& Result) {
  const double scaled = std::nearbyint(Value * double(CURRENCY_SCALE));
  // Written as a negated range test so that NaN, which fails both comparisons, is refused too.
  // Result then keeps its old value.
  if (!(scaled >= -9223372036854775808.0 && scaled < 9223372036854775808.0)) return false;
  Result = TCurrency(scaled);
  return true;
}

bool LargeIntToCurrency(int64_t Value, TCurrency& Result) {
  return !__builtin_mul_overflow(Value, CURRENCY_SCALE, &Result);
}

void WriteByType(uint8_t DataType, uint8_t* Buffer, int64_t Value) {
  switch (DataType) {
    // Keeps the low 16 bits: 65537 is stored as 1 and -1 as 65535.
    case dtSmallInt: case dtWord: case dtBoolean: WriteWord(Buffer, uint16_t(uint64_t(Value))); break;
    case dtInteger: case dtDate: case dtTime: WriteInt32(Buffer, CutToInt32(Value)); break;
    case dtLargeInt: WriteInt64(Buffer, Value); break;
    case dtFloat: case dtTimeStamp: WriteDouble(Buffer, double(Value)); break;
    default: break;
  }
}

void StoreLargeInt(TExpToken& Token, int64_t Value) {
  uint8_t* p = ValueBuffer(Token, ENGINE_BCD_SIZE);
  if (Token.DataType() == dtBCD) {
    TCurrency c = 0;
    // A failed multiplication still leaves a wrapped product in c, so it is replaced by the limit
    // on the side of Value's sign.
    if (!LargeIntToCurrency(Value, c)) c = Value < 0 ? INT64_MIN : INT64_MAX;
    CurrencyToEngineBCD(Token.DataDecimals(), p, c);
    return;
  }
  WriteByType(Token.DataType(), p, Value);
  // Rewrites the word from the full value, since 65536 cut to 16 bits would read as false.
  if (Token.DataType() == dtBoolean) WriteWord(p, Value != 0);
}

void StoreFloat(TExpToken& Token, double Value) {
  uint8_t* p = ValueBuffer(Token, ENGINE_BCD_SIZE);
  switch (Token.DataType()) {
    case dtFloat: case dtTimeStamp: WriteDouble(p, Value); return;
    case dtBCD: {
      TCurrency c = 0;
      // NaN is not below zero, so it takes the upper limit.
      if (!FloatToCurrency(Value, c)) c = Value < 0 ? INT64_MIN : INT64_MAX;
      CurrencyToEngineBCD(Token.DataDecimals(), p, c);
      return;
    }
    case dtBoolean: WriteWord(p, Value != 0); return;
    default: WriteByType(Token.DataType(), p, TruncateToInt64(Value, nullptr)); return;
  }
}

void StoreCurrency(TExpToken& Token, TCurrency Value, uint8_t Scale) {
  uint8_t* p = ValueBuffer(Token, ENGINE_BCD_SIZE);
  switch (Token.DataType()) {
    case dtBCD: CurrencyToEngineBCD(Scale, p, Value); return;
    case dtFloat: WriteDouble(p, double(Value) / double(CURRENCY_SCALE)); return;
    // Tests the scaled amount, so a fraction such as 0.5 counts as true, although an integer type
    // would store 0.
    case dtBoolean: WriteWord(p, Value != 0); return;
    default: WriteByType(Token.DataType(), p, Value / CURRENCY_SCALE); return;
  }
}

}  // namespace corvane
