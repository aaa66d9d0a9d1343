// Order-preserving key encodings of single field values, and the ordering of
// a cursor's collected key images.
//
// Every non-string encoding makes unsigned byte order equal value order, so
// key images compare with a plain byte loop except for strings under a
// locale. Descending order is not encoded: comparison reverses it. Pure
// functions; safe from any thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/storage/field_definition.h"

namespace corvane {

// Each writes the big-endian key form to Dest (the byte count of the type).
void IntegerToKey(int32_t value, uint8_t* dest);     // 4 bytes
void SmallIntToKey(int16_t value, uint8_t* dest);    // 2 bytes
void WordToKey(uint16_t value, uint8_t* dest);       // 2 bytes
void LargeIntToKey(int64_t value, uint8_t* dest);    // 8 bytes
void CurrencyToKey(int64_t value, uint8_t* dest);    // 8 bytes, value x 10,000
void FloatToKey(double value, uint8_t* dest);        // 8 bytes

// Writes the key part of the stored field value Value (DataSize bytes as held
// in a record) into the FieldKeySize bytes after the flag byte at KeyField.
// Those bytes must be zero beforehand; the flag byte is the caller's.
// REQUIRES: KeyField has 1 + FieldKeySize(Definition) bytes; Value has
//           Definition.DataSize bytes.
void FieldValueToKey(const TFieldDefinition& definition, const uint8_t* value, uint8_t* key_field,
                     int32_t locale_id, bool case_insensitive);

// Largest key image a cursor collects.
constexpr size_t kMaxKeyImageSize = 8212;

// What a cursor offers to order its key images (implemented by the cursor).
class TKeyImageComparer {
 public:
  // -1, 0 or 1 for key image A against B over the first Length bytes.
  virtual int CompareKeys(const uint8_t* a, const uint8_t* b, uint32_t length) const = 0;
  // The full key size of the cursor's active index.
  virtual uint32_t FullKeySize() const = 0;
  // True when CompareKeys over the full key size is the unsigned byte
  // order of the images (no descending field, no text under a locale), so
  // that bulk sorts may compare bytes directly.
  virtual bool BytewiseOrder() const { return false; }

 protected:
  ~TKeyImageComparer() = default;
};

// One entry of a cursor's list of collected key images.
struct TCollectedKey {
  std::array<uint8_t, kMaxKeyImageSize> Key{};
  const TKeyImageComparer* Cursor = nullptr;
};

// Orders Item against Other with Item's cursor over its full key size.
// REQUIRES: Item.Cursor is set.
int CompareCursorKeys(const TCollectedKey& item, const TCollectedKey& other);

}  // namespace corvane
