// TCursorKeys: the active index of a cursor and its key images.
//
// Every index orders records by a fixed-length key image: per key field a
// flag byte (1 value, 0 NULL) and the field's order-preserving encoding,
// then, for a non-unique index, the RecordID as a 4-byte tail. This class
// holds the copy of the selected index definition, builds the key image of
// a record, orders two images (per-field descending flags, locale order for
// strings, the full-text index's own layout), pads a shortened search key
// to its lowest or highest full value, and matches indexes to field lists.
// The B-tree search, insert and range code works on these images only.
//
// Threads: used by the cursor's thread only; no locking.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "engine/cursor/cursor_fields.h"
#include "engine/storage/index_header.h"
#include "engine/storage/key_encoding.h"
#include "engine/storage/locales.h"

namespace corvane {

// Size of a search or range key buffer; it holds any key image.
constexpr uint16_t kKeyBufferSize = kMaxComputedKeySize;
// The index position an opening cursor holds until it chooses one.
constexpr uint8_t kNoIndexChosenPos = 128;

class TCursorKeys : public TCursorFields, public TKeyImageComparer {
 public:
  TCursorKeys();

  // --- Active index ---
  // Takes the definition of index position Pos (0 to 31) as the active
  // index, resolving its key fields among the physical fields. Raises 8965
  // when a key field is missing or the key image would not match the
  // definition's key size or fit a key buffer. CharMap is the table
  // locale's character order (entry 0 lowest, 255 highest).
  void LoadIndexState(uint8_t Pos, const TIndexDefinition& Definition, const TLocaleCharMap& CharMap);
  // Physical record order: no key fields, key size 0, every flag false.
  void ClearIndexState();

  uint8_t IndexPos() const { return FIndexPos; }
  const std::string& IndexName() const { return FIndexName; }
  uint16_t KeySize() const { return FKeySize; }
  uint8_t KeyFieldCount() const { return FKeyFieldCount; }
  bool KeyUnique() const { return FKeyUnique; }
  bool KeyCaseInsensitive() const { return FKeyCaseInsensitive; }
  bool KeyDescending() const { return FKeyDescending; }
  uint8_t KeyCompressionType() const { return FKeyCompressionType; }
  bool NoKeyStatistics() const { return FNoKeyStatistics; }
  bool IsPhysicalNavigation() const { return FIndexPos == kPhysicalOrderPos; }

  // --- Key images ---
  // The key image of the record for the active index (not the full-text
  // index, whose images come from its word list).
  // REQUIRES: KeyBuffer holds KeySize() bytes; RecordBuffer a whole record.
  void GetKeyValues(const uint8_t* RecordBuffer, uint8_t* KeyBuffer) const;
  // -1, 0 or 1: image A against B over the first Length bytes (the
  // full-text index always over its whole image).
  // REQUIRES: A and B hold at least min(Length, KeySize()) bytes.
  int CompareKeys(const uint8_t* A, const uint8_t* B, uint32_t Length) const override;
  uint32_t FullKeySize() const override { return FKeySize; }
  bool BytewiseOrder() const override;
  // True when CompareKeys answers 0 exactly for images whose compared bytes
  // are equal: no key text is compared by a locale.
  bool KeysCompareAsBytes() const;
  // Length of a search on the first FieldCount key fields, plus
  // PartialLength + 1 bytes of the next string field when PartialLength is
  // given; the full key size for a search on every field of a unique index.
  uint32_t KeyCompareLength(uint8_t FieldCount, uint16_t PartialLength = 0) const;
  // Everything of Key from byte Length on becomes the lowest / highest
  // value each position can take.
  // REQUIRES: Key holds KeySize() bytes.
  void SetKeyLowValues(uint8_t* Key, uint32_t Length) const;
  void SetKeyHighValues(uint8_t* Key, uint32_t Length) const;

  // --- Matching indexes to fields ---
  // True when First's key fields are those of Second (with PartialFieldsMatch
  // only its leading ones), with equal case-insensitivity when a key field
  // of First is a string, and with equal descending flags when
  // DescendingFieldsMatch.
  bool CompareIndexDefinitions(const TIndexDefinition& FirstIndexDefinition,
                               const TIndexDefinition& SecondIndexDefinition, bool PartialFieldsMatch,
                               bool DescendingFieldsMatch) const;
  // The first of positions 0 to IndexCount of Definitions whose key begins
  // with exactly the given fields; its position goes to AvailableIndexPos.
  bool IndexAvailableForFields(const std::array<TIndexDefinition, kIndexPositions>& Definitions,
                               uint8_t IndexCount, uint8_t NumberOfFields, const uint16_t* Fields,
                               bool IsCaseInsensitive, bool MatchDescending,
                               uint8_t& AvailableIndexPos) const;

 protected:
  uint8_t FIndexPos = kNoIndexChosenPos;
  std::string FIndexName;
  uint16_t FKeySize = 0;
  uint8_t FKeyFieldCount = 0;
  TKeyFields FKeyFields{};
  std::array<const TFieldDefinition*, kMaxKeyFields> FKeyFieldDefinitions{};
  bool FKeyDescending = false;
  TDescendingKeyFields FKeyDescendingFields{};
  bool FKeyCaseInsensitive = false;
  bool FKeyUnique = false;
  uint8_t FKeyCompressionType = kcNone;
  bool FNoKeyStatistics = false;
  // The loaded index has no descending field (and is not the full-text
  // index), and whether it has a text field: with neither a text field
  // nor a locale, keys compare as one run of bytes.
  bool FKeyAscendingOnly = false;
  bool FKeyHasText = false;
  const TLocaleCharMap* FCharMap;

 private:
  int CompareTextKeys(const uint8_t* A, const uint8_t* B) const;
  void FillKey(uint8_t* Key, uint32_t Length, bool High) const;
};

}  // namespace corvane
