#include "engine/storage/field_value.h"

#include <bit>
#include <cstring>

#include "engine/storage/bcd.h"
#include "engine/storage/key_encoding.h"
#include "engine/storage/le_bytes.h"
#include "engine/storage/locale_compare.h"
#include "engine/storage/numbers.h"

namespace corvane {

namespace {

void PutBigEndian(uint64_t bits, int bytes, uint8_t* dest) {
  for (int i = 0; i < bytes; ++i) dest[i] = static_cast<uint8_t>(bits >> (8 * (bytes - 1 - i)));
}

}  // namespace

void IntegerToKey(int32_t value, uint8_t* dest) {
  PutBigEndian(static_cast<uint32_t>(value) ^ 0x80000000u, 4, dest);
}

void SmallIntToKey(int16_t value, uint8_t* dest) {
  PutBigEndian(static_cast<uint16_t>(value) ^ 0x8000u, 2, dest);
}

void WordToKey(uint16_t value, uint8_t* dest) { PutBigEndian(value, 2, dest); }

void LargeIntToKey(int64_t value, uint8_t* dest) {
  PutBigEndian(static_cast<uint64_t>(value) ^ 0x8000000000000000ull, 8, dest);
}

void CurrencyToKey(int64_t value, uint8_t* dest) { LargeIntToKey(value, dest); }

void FloatToKey(double value, uint8_t* dest) {
  uint64_t bits = std::bit_cast<uint64_t>(value);
  if (value < 0)
    bits = ~bits;
  else if (value == 0)
    bits = 0x8000000000000000ull;  // -0.0 encodes like 0.0
  else
    bits |= 0x8000000000000000ull;
  PutBigEndian(bits, 8, dest);
}

void FieldValueToKey(const TFieldDefinition& d, const uint8_t* value, uint8_t* key_field,
                     int32_t locale_id, bool case_insensitive) {
  uint8_t* dest = key_field + 1;
  switch (d.DataType) {
    case dtString: {
      if (d.DataSize == 0) return;
      // Copy up to the NUL; the bytes after it stay zero. The last byte is
      // kept a NUL so that a damaged value without one stays bounded.
      size_t length = 0;
      while (length + 1 < d.DataSize && value[length] != 0) ++length;
      std::memcpy(dest, value, length);
      if (case_insensitive) LocaleUpperText(locale_id, reinterpret_cast<char*>(dest));
      return;
    }
    case dtDate: case dtInteger: case dtTime:
      IntegerToKey(GetLEInt32(value), dest);
      return;
    case dtBoolean: case dtWord:
      WordToKey(GetLE16(value), dest);
      return;
    case dtSmallInt:
      SmallIntToKey(GetLEInt16(value), dest);
      return;
    case dtFloat: case dtTimeStamp:
      FloatToKey(GetLEFloat64(value), dest);
      return;
    case dtBCD: {
      // A damaged value that does not convert (a digit above 9, beyond the
      // currency range) sorts at the end of its sign instead of raising.
      TCurrency c;
      if (!TryEngineBCDToCurrency(value, c)) c = (value[1] & 0x80) != 0 ? MinCurrency : MaxCurrency;
      CurrencyToKey(c, dest);
      return;
    }
    case dtLargeInt:
      LargeIntToKey(GetLEInt64(value), dest);
      return;
    default:
      std::memcpy(dest, value, d.DataSize);
      return;
  }
}

int CompareCursorKeys(const TCollectedKey& item, const TCollectedKey& other) {
  uint32_t length = item.Cursor->FullKeySize();
  if (length > kMaxKeyImageSize) length = kMaxKeyImageSize;
  return item.Cursor->CompareKeys(item.Key.data(), other.Key.data(), length);
}

}  // namespace corvane
