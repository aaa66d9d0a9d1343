// Index pages: the 13-byte TPageHeader, the in-memory entry layout of a page
// (KeySize + 10 bytes per entry: key image, record or child number, lower-key
// count, leading count, trailing count), and the packing of entries into the
// page bytes in the four leaf key-compression forms.
//
// Pure functions on caller buffers; the page buffer class of the index file
// calls them under the cache's rules. Every count and length read from a
// page is checked against the key size and the page room before use, so a
// damaged page raises 8965 and never reads or writes outside its buffers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/storage/engine_error.h"
#include "engine/storage/index_header.h"
#include "engine/storage/le_bytes.h"

namespace corvane {

constexpr size_t kPageHeaderSize = 13;
constexpr uint8_t kMaxCompressionCount = 254;

enum TPageType : uint8_t {
  ptRootInterior = 0,
  ptInterior = 1,
  ptLeaf = 2,
  ptRootLeaf = 3,
  ptData = 4,
};

inline bool IsInteriorPage(uint8_t page_type) { return page_type == ptRootInterior || page_type == ptInterior; }
inline bool IsLeafPage(uint8_t page_type) { return page_type == ptLeaf || page_type == ptRootLeaf; }

struct TPageHeader {
  uint8_t PageType = 0;
  uint16_t NumberOfKeys = 0;
  int32_t LeftNumber = 0;
  int32_t RightNumber = 0;
  uint16_t CompressedSize = 0;
};

namespace page_header_offsets {
constexpr size_t PageType = 0, NumberOfKeys = 1, LeftNumber = 3, RightNumber = 7, CompressedSize = 11;
}
static_assert(page_header_offsets::CompressedSize + 2 == kPageHeaderSize);

void ReadPageHeader(const uint8_t* image, TPageHeader& header);
void WritePageHeader(const TPageHeader& header, uint8_t* image);

// What a page takes from the definition of its index position.
struct TPageKeyLayout {
  uint16_t KeySize = 0;
  bool KeyUnique = false;
  uint8_t KeyCompressionType = kcNone;
  bool NoKeyStatistics = false;

  static TPageKeyLayout Of(const TIndexDefinition& d) {
    return {d.KeySize, d.KeyUnique, d.KeyCompressionType, d.NoKeyStatistics};
  }
  size_t EntrySize() const { return size_t{KeySize} + 10; }
  // Bytes of the key image that can hold trailing zeros (all but the 4-byte
  // RecordID tail of a non-unique index).
  size_t ValueSize() const { return KeyUnique ? KeySize : size_t{KeySize} - 4; }
};

// In-memory entries: entry 1 is at offset 0.
// REQUIRES: 1 <= KeyCounter <= the page's NumberOfKeys.
inline uint8_t* EntryAt(const TPageKeyLayout& l, uint8_t* entries, uint16_t key_counter) {
  return entries + (key_counter - 1) * l.EntrySize();
}
inline const uint8_t* EntryAt(const TPageKeyLayout& l, const uint8_t* entries, uint16_t key_counter) {
  return entries + (key_counter - 1) * l.EntrySize();
}
inline int32_t EntryNumber(const TPageKeyLayout& l, const uint8_t* e) { return GetLEInt32(e + l.KeySize); }
inline void SetEntryNumber(const TPageKeyLayout& l, uint8_t* e, int32_t v) { PutLEInt32(e + l.KeySize, v); }
inline int32_t EntryLowerKeyCount(const TPageKeyLayout& l, const uint8_t* e) {
  return GetLEInt32(e + l.KeySize + 4);
}
inline void SetEntryLowerKeyCount(const TPageKeyLayout& l, uint8_t* e, int32_t v) {
  PutLEInt32(e + l.KeySize + 4, v);
}
inline uint8_t EntryLeadingCount(const TPageKeyLayout& l, const uint8_t* e) { return e[l.KeySize + 8]; }
inline uint8_t EntryTrailingCount(const TPageKeyLayout& l, const uint8_t* e) { return e[l.KeySize + 9]; }

// MaximumKeys: (page size - 13) / (KeySize + 8) on an interior page with
// statistics, else / (KeySize + 4).
uint32_t MaximumKeys(const TPageKeyLayout& layout, uint8_t page_type, int32_t index_page_size);

// PageDataOverflowed: too many keys, or on a compressed leaf packed entries
// beyond the page room.
bool PageDataOverflowed(const TPageKeyLayout& layout, const TPageHeader& header, int32_t index_page_size);

// Raises 8965 unless a page with this header can be unpacked into
// NumberOfKeys x EntrySize bytes without overrun: a known page type, a key
// layout a page can hold, and no more keys than the smallest packed entry
// allows. Call before sizing the entry buffer from NumberOfKeys.
void CheckPageHeader(const TPageKeyLayout& layout, const TPageHeader& header, int32_t index_page_size,
                     const TLazyErrorContext& context);

// Recomputes the leading and trailing counts of Entry against Previous
// (nullptr for the first entry of a page).
void ComputeEntryCounts(const TPageKeyLayout& layout, const uint8_t* previous, uint8_t* entry);

// Packed length of a leaf entry with its present counts.
size_t PackedLeafEntryLength(const TPageKeyLayout& layout, const uint8_t* entry);

// Writes the page image (IndexPageSize bytes): the header, then the packed
// entries. The counts of a compressed leaf are refreshed first and its
// CompressedSize is set to the packed length (0 on every other page).
// Bytes after the packed entries are zero. Raises 8965 when the entries do
// not fit the page.
// REQUIRES: Entries holds Header.NumberOfKeys entries (a data page:
//           IndexPageSize - 13 raw bytes).
void PackPage(const TPageKeyLayout& layout, TPageHeader& header, uint8_t* entries, uint8_t* image,
              int32_t index_page_size, const TLazyErrorContext& context);

// Reads the page image: the header, then the entries into Entries, sized by
// the caller to NumberOfKeys x EntrySize (a data page: IndexPageSize - 13)
// after CheckPageHeader passed on the header read with ReadPageHeader.
// Raises 8965 for counts above the key size, entries running past the page
// room, or a compressed length that differs from CompressedSize.
void UnpackPage(const TPageKeyLayout& layout, const uint8_t* image, int32_t index_page_size,
                TPageHeader& header, uint8_t* entries, const TLazyErrorContext& context);

// AdjustPageKeyCompression, called right after inserting entry K (Inserted)
// or right before deleting it. On interior pages and leaves without
// compression it only sets CompressedSize to 0.
// REQUIRES: 1 <= K <= NumberOfKeys (the count including entry K).
void AdjustPageKeyCompression(const TPageKeyLayout& layout, TPageHeader& header, uint8_t* entries,
                              uint16_t k, bool inserted, bool counts_only);

// RecalcPageCompressedSize: refreshes every count and sets CompressedSize to
// the sum of the packed entry lengths (0 unless a compressed leaf).
void RecalcPageCompressedSize(const TPageKeyLayout& layout, TPageHeader& header, uint8_t* entries);

}  // namespace corvane
