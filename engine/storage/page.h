// TPage: the cache buffer of one index page.
//
// In memory a page holds its 13-byte header and its entries unpacked,
// KeySize + 10 bytes each (key image, record or child number, lower-key
// count, leading and trailing count; index_page.h); a data page holds the
// IndexPageSize - 13 raw bytes instead. The key size and flags come from
// the definition of the index position the page was initialised for.
// Reading from the block image deciphers and unpacks it, writing packs and
// enciphers it, so a cached page is always plain and unpacked.
//
// A page whose image does not unpack (counts beyond the key size, entries
// beyond the page, more keys than the page can hold) raises 8965 and is
// left with no entries; the cache then drops it, so every access reads and
// raises again. KeyCounter arguments are 1-based; one outside the page's
// entries raises 8965.
//
// Threads: used under the serialisation of the owning file's table.
#pragma once

#include <cstdint>

#include "engine/storage/buffer.h"
#include "engine/storage/index_page.h"

namespace corvane {

class TIndexFile;

class TPage : public TBuffer {
 public:
  explicit TPage(TIndexFile& owner);

  // Takes the other page's size, entries, header, key size and flags.
  void Copy(const TBuffer& to_copy) override;
  // No entries, a zero header, and the key layout of the index at
  // definition_pos (all zero for a position that holds no index: 255, 128).
  void Initialize(int32_t definition_pos) override;
  // Unless held, dirty or flagged: deciphers and unpacks the page image.
  void Read(const uint8_t* read_buffer) override;
  // Packs and enciphers the page into the block image; clean afterwards.
  void Write(uint8_t* write_buffer) override;

  // The page image (IndexPageSize bytes) from the header and entries, and
  // back; 8965 for a page that does not fit or does not unpack.
  void PackKeys(uint8_t* image);
  void UnpackKeys(const uint8_t* image);
  // Sizes the buffer for a data page: IndexPageSize - 13 bytes.
  void AllocateBuffer();

  // --- Entries ---
  // The KeySize bytes of the entry's key image.
  const uint8_t* GetKey(uint16_t key_counter) const;
  // A new entry after entry key_counter (0: at the front) with the KeySize
  // bytes of new_key and zero numbers and counts; key_counter then names
  // it. Dirty.
  void InsertKey(const uint8_t* new_key, uint16_t& key_counter);
  // Overwrites the entry's key bytes. Dirty.
  void UpdateKey(const uint8_t* new_key, uint16_t key_counter);
  // Removes the entry; key_counter is lowered to NumberOfKeys() when it
  // now exceeds it. Dirty.
  void DeleteKey(uint16_t& key_counter);
  // The record number on a leaf, the child page number on an interior
  // page; 0 (and no effect) on an empty page.
  int32_t GetRecordNumber(uint16_t key_counter) const;
  void SetRecordNumber(uint16_t key_counter, int32_t value);
  // 1 on a leaf, 0 on an empty page, else the stored count. The setters
  // act only on interior pages with statistics that hold entries.
  int32_t GetLowerKeyCount(uint16_t key_counter) const;
  void SetLowerKeyCount(uint16_t key_counter, int32_t value);
  void IncLowerKeyCount(uint16_t key_counter);
  void DecLowerKeyCount(uint16_t key_counter);
  // NumberOfKeys() on a leaf, the sum of the counts on an interior page.
  int64_t TotalLowerKeyCount() const;
  // The keys before the entry: key_counter - 1 on a leaf, the counts of
  // entries 1 to key_counter - 1 on an interior page.
  int64_t GetPageKeyCount(uint16_t key_counter) const;

  // (IndexPageSize - 13) / (KeySize + 8) on an interior page with
  // statistics, else / (KeySize + 4).
  uint32_t MaximumKeys() const;
  // Too many keys, or on a compressed leaf packed entries beyond the page.
  bool PageDataOverflowed() const;
  // The compression bookkeeping of the tree code: right after inserting
  // entry key_counter (inserted) or right before deleting it.
  void AdjustPageKeyCompression(uint16_t key_counter, bool inserted, bool counts_only);
  void RecalcPageCompressedSize();

  // --- Header and layout ---
  uint8_t PageType() const { return FHeader.PageType; }
  void SetPageType(uint8_t value);
  uint16_t NumberOfKeys() const { return FHeader.NumberOfKeys; }
  // Also sizes the buffer to value entries (new entries are zero).
  void SetNumberOfKeys(uint16_t value);
  int32_t LeftNumber() const { return FHeader.LeftNumber; }
  void SetLeftNumber(int32_t value);
  int32_t RightNumber() const { return FHeader.RightNumber; }
  void SetRightNumber(int32_t value);
  uint16_t CompressedSize() const { return FHeader.CompressedSize; }
  const TPageHeader& Header() const { return FHeader; }

  const TPageKeyLayout& Layout() const { return FLayout; }
  uint16_t KeySize() const { return FLayout.KeySize; }
  bool KeyUnique() const { return FLayout.KeyUnique; }
  uint8_t KeyCompressionType() const { return FLayout.KeyCompressionType; }
  bool NoKeyStatistics() const { return FLayout.NoKeyStatistics; }
  int32_t DefinitionPos() const { return FDefinitionPos; }

  TIndexFile& IndexFile() const;

 private:
  // The entry at key_counter; 8965 outside 1..NumberOfKeys().
  uint8_t* Entry(uint16_t key_counter);
  const uint8_t* Entry(uint16_t key_counter) const;
  // The logical size in bytes, keeping the allocation (new bytes zero).
  void ResizeTo(int32_t bytes);
  // count entries in bytes; 8965 beyond what a buffer can hold.
  int32_t EntryBytes(uint32_t count) const;
  // The lower-key counts of entries 1 to last.
  int64_t SumOfCounts(uint16_t last) const;
  bool HasStatistics() const { return IsInteriorPage(FHeader.PageType) && !FLayout.NoKeyStatistics; }
  [[noreturn]] void RaiseCorrupt() const;

  TPageHeader FHeader;
  TPageKeyLayout FLayout;
  int32_t FDefinitionPos = 0;
};

}  // namespace corvane
