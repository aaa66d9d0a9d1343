// The record image of a data file: a 25-byte prefix (status, next-free or
// original number, RecordID, RecordHash), then for each stored field a null
// flag byte at its Offset followed by DataSize bytes of value.
//
// Accessors on a caller's buffer of RecordLength bytes; no locking.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/storage/field_definition.h"
#include "engine/storage/le_bytes.h"

namespace corvane {

constexpr uint16_t kRecordPrefixSize = 25;
constexpr uint16_t kMaxRecordLength = 65534;

// Status byte of the prefix.
enum TRecordStatus : uint8_t {
  rsInUse = 0,
  rsFree = 1,
  rsCachedChange = 3,  // changed in a cached-updates table
};

namespace record_prefix_offsets {
constexpr size_t Status = 0, Number = 1, RecordID = 5, RecordHash = 9;
}
static_assert(record_prefix_offsets::RecordHash + 16 == kRecordPrefixSize);

inline uint8_t GetRecordStatus(const uint8_t* record) { return record[0]; }
inline void SetRecordStatus(uint8_t* record, uint8_t status) { record[0] = status; }

// The prefix word: next record of the free chain for a free record, the
// record's own number for one in use.
inline uint32_t GetRecordNumberWord(const uint8_t* record) {
  return GetLE32(record + record_prefix_offsets::Number);
}
inline void SetRecordNumberWord(uint8_t* record, uint32_t value) {
  PutLE32(record + record_prefix_offsets::Number, value);
}
// The next free record, 0 unless the record is free.
inline uint32_t GetRecordNextFree(const uint8_t* record) {
  return GetRecordStatus(record) == rsFree ? GetRecordNumberWord(record) : 0;
}

inline int32_t GetRecordID(const uint8_t* record) {
  return GetLEInt32(record + record_prefix_offsets::RecordID);
}
inline void SetRecordID(uint8_t* record, int32_t id) {
  PutLEInt32(record + record_prefix_offsets::RecordID, id);
}

inline const uint8_t* RecordHashBytes(const uint8_t* record) {
  return record + record_prefix_offsets::RecordHash;
}
inline void SetRecordHashBytes(uint8_t* record, const uint8_t* hash16) {
  std::memcpy(record + record_prefix_offsets::RecordHash, hash16, 16);
}

// Null flag and value of a stored field. The pseudo-fields (FieldNum 65535
// and 65534) have no flag and are never NULL.
inline bool IsPseudoField(const TFieldDefinition& field) {
  return field.FieldNum == kRecordIDFieldNum || field.FieldNum == kRecordHashFieldNum;
}
// REQUIRES: Field.Offset + 1 + Field.DataSize <= RecordLength of Record.
inline bool FieldIsNull(const uint8_t* record, const TFieldDefinition& field) {
  return !IsPseudoField(field) && record[field.Offset] == 0;
}
inline void SetFieldNull(uint8_t* record, const TFieldDefinition& field, bool is_null) {
  if (!IsPseudoField(field)) record[field.Offset] = is_null ? 0 : 1;
}
inline const uint8_t* FieldValue(const uint8_t* record, const TFieldDefinition& field) {
  return record + field.Offset + (IsPseudoField(field) ? 0 : 1);
}
inline uint8_t* FieldValue(uint8_t* record, const TFieldDefinition& field) {
  return record + field.Offset + (IsPseudoField(field) ? 0 : 1);
}

}  // namespace corvane
