/*
 * Keeps one index page in memory in unpacked form: a header and an array of fixed-size entries in
 * the inherited buffer, which key and count changes edit in place. Read decrypts a page image if
 * needed and expands it through UnpackKeys; Write goes the other way through PackKeys. Entry
 * offsets come from FLayout, so Initialize, or Copy from another page, must set it before entries
 * are used. FSize has to cover NumberOfKeys entries, and a mismatch found on access is raised as
 * index corruption.
 */
#include "engine/storage/page.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/storage/index_file.h"

namespace corvane {

namespace {

// The shortest packed leaf entry after the first that the layout allows:
// both counts take at most 254 bytes off the key, never below 5 bytes.
size_t ShortestLeafEntry(const TPageKeyLayout& l) {
  const size_t key = l.KeySize;
  switch (l.KeyCompressionType) {
    case kcLeading:
    case kcTrailing:
      // With a count limit of 254, a 300-byte key keeps at least 300 - 254 + 5 = 51 bytes, while a
      // 20-byte key is held at 5. Comparing before subtracting keeps the unsigned difference from
      // wrapping.
      return std::max<size_t>(5, key > kMaxCompressionCount ? key - kMaxCompressionCount + 5 : 5);
    case kcFull:
      // Both ends can be shortened here: a 600-byte key keeps at least 600 - 508 + 6 = 98 bytes.
      return std::max<size_t>(5, key > 2 * kMaxCompressionCount ? key - 2 * kMaxCompressionCount + 6 : 5);
    default:
      return key + 4;
  }
}

}  // namespace

TPage::TPage(TIndexFile& owner) : TBuffer(owner) {}

// The cast needs no check, because the constructor accepts only a TIndexFile as owner.
TIndexFile& TPage::IndexFile() const { return static_cast<TIndexFile&>(FBufferedFile); }

void TPage::RaiseCorrupt() const { RaiseError(CORVANE_INDEXCORRUPT, IndexFile().ErrorContext()); }

// FSize is the part in use and FBufferSize the room. Shrinking changes only FSize, so the room
// stays for later inserts. Pointers into the buffer may be stale after a call that grows it.
void TPage::ResizeTo(int32_t bytes) {
  bytes = std::max(bytes, 0);
  // Bytes a shorter size left behind are stale: a grown area shows zeros.
  if (bytes > FSize && FSize < FBufferSize)
    std::memset(FBuffer.get() + FSize, 0, size_t(std::min(bytes, FBufferSize) - FSize));
  if (bytes > FBufferSize) {
    // Room to spare, so that inserting key after key does not reallocate
    // each time.
    const int64_t spare = std::min<int64_t>(int64_t(FBufferSize) * 2, int64_t(bytes) + (1 << 16));
    SetSize(int32_t(std::clamp<int64_t>(spare, bytes, INT32_MAX)));
  }
  FSize = bytes;
}

int32_t TPage::EntryBytes(uint32_t count) const {
  // Multiplied in 64 bits, so a large count cannot wrap to a small size and pass the checks built
  // on this value.
  const uint64_t bytes = uint64_t(count) * FLayout.EntrySize();
  if (bytes > uint64_t(INT32_MAX)) RaiseCorrupt();
  return int32_t(bytes);
}

void TPage::Copy(const TBuffer& to_copy) {
  // From a buffer that is not a page only the bytes are taken; header and layout stay as they
  // were.
  const auto* other = dynamic_cast<const TPage*>(&to_copy);
  ResizeTo(to_copy.Size());
  TBuffer::Copy(to_copy);
  if (other != nullptr) {
    FHeader = other->FHeader;
    FLayout = other->FLayout;
    FDefinitionPos = other->FDefinitionPos;
  }
}

void TPage::Initialize(int32_t definition_pos) {
  TBuffer::Initialize(definition_pos);
  FHeader = TPageHeader{};
  FDefinitionPos = definition_pos;
  // A position outside the index definitions, such as -1, gets a default layout instead of a
  // lookup.
  FLayout = definition_pos >= 0 && definition_pos < int32_t(kIndexPositions)
                ? TPageKeyLayout::Of(IndexFile().GetIndexDefinition(uint8_t(definition_pos)))
                : TPageKeyLayout{};
  ResizeTo(0);
}

void TPage::Read(const uint8_t* read_buffer) {
  // A page in use or with unsaved changes must not be overwritten by its older disk image.
  // FReadFlag asks for one such skip and is cleared by it.
  if (FUseCount > 0 || FIsDirty || FReadFlag) {
    FReadFlag = false;
    return;
  }
  TIndexFile& file = IndexFile();
  if (file.Table().Encrypted()) {
    // Decryption works in place and the caller's buffer is read-only, so it runs on a copy.
    std::vector<uint8_t> plain(read_buffer, read_buffer + file.IndexPageSize());
    file.Table().Decrypt(plain.data(), int64_t(plain.size()));
    UnpackKeys(plain.data());
  } else {
    UnpackKeys(read_buffer);
  }
  FIsDirty = false;
}

void TPage::Write(uint8_t* write_buffer) {
  TIndexFile& file = IndexFile();
  PackKeys(write_buffer);
  if (file.Table().Encrypted()) file.Table().Encrypt(write_buffer, file.IndexPageSize());
  // Cleared only after packing and encryption have succeeded. If either raises, the page stays
  // dirty and its changes are still due to be written.
  FWriteFlag = false;
  FIsDirty = false;
}

void TPage::PackKeys(uint8_t* image) {
  TIndexFile& file = IndexFile();
  const int32_t needed = FHeader.PageType == ptData ? file.BufferDataSize() : EntryBytes(FHeader.NumberOfKeys);
  // Keeps PackPage from reading past the bytes in use.
  if (FSize < needed) RaiseCorrupt();
  PackPage(FLayout, FHeader, Data(), image, file.IndexPageSize(), TLazyErrorContext::Of(file));
}

void TPage::UnpackKeys(const uint8_t* image) {
  Changed();
  TIndexFile& file = IndexFile();
  const int32_t page_size = file.IndexPageSize();
  const TLazyErrorContext context = TLazyErrorContext::Of(file);
  // Read into a local first; FHeader takes it over only after the whole page has unpacked.
  TPageHeader header;
  ReadPageHeader(image, header);
  try {
    CheckPageHeader(FLayout, header, page_size, context);
    int32_t bytes = 0;
    if (header.PageType == ptData) {
      bytes = file.BufferDataSize();
    } else if (header.NumberOfKeys > 0) {
      // Bound the entry area before sizing it: the first entry of a leaf
      // stores at least KeySize - 254 + 5 bytes, every later one the
      // shortest entry the counts allow.
      const size_t room = size_t(page_size) - kPageHeaderSize;
      if (IsLeafPage(header.PageType) && FLayout.KeyCompressionType != kcNone) {
        // Written as a sum because KeySize less the count limit would wrap for short keys.
        if (FLayout.KeySize > room + kMaxCompressionCount) RaiseError(CORVANE_INDEXCORRUPT, context());
        // The branch above ensures at least one key, so the unsigned subtraction cannot wrap.
        if ((header.NumberOfKeys - 1u) * ShortestLeafEntry(FLayout) > room)
          RaiseError(CORVANE_INDEXCORRUPT, context());
      }
      bytes = EntryBytes(header.NumberOfKeys);
    }
    ResizeTo(bytes);
    UnpackPage(FLayout, image, page_size, header, Data(), context);
  } catch (...) {
    // A failure leaves an empty page rather than a new header over half-unpacked entries.
    FHeader = TPageHeader{};
    ResizeTo(0);
    throw;
  }
  FHeader = header;
}

void TPage::AllocateBuffer() {
  ResizeTo(IndexFile().BufferDataSize());
  Changed();
}

// --- Entries ---

uint8_t* TPage::Entry(uint16_t key_counter) {
  // Entries count from 1. The size test catches a header whose count has outrun the buffer, before
  // a pointer is handed out.
  if (key_counter < 1 || key_counter > FHeader.NumberOfKeys || FSize < EntryBytes(FHeader.NumberOfKeys))
    RaiseCorrupt();
  return EntryAt(FLayout, Data(), key_counter);
}

const uint8_t* TPage::Entry(uint16_t key_counter) const {
  return const_cast<TPage*>(this)->Entry(key_counter);
}

const uint8_t* TPage::GetKey(uint16_t key_counter) const { return Entry(key_counter); }

// Inserts behind entry key_counter, 0 meaning the front, and answers the new entry's number in it.
// With 3 keys and key_counter 1, entries 2 and 3 move up, the new key becomes entry 2 and
// key_counter is 2. new_key must not point into this page, as its bytes may move.
void TPage::InsertKey(const uint8_t* new_key, uint16_t& key_counter) {
  const uint16_t count = FHeader.NumberOfKeys;
  if (count == UINT16_MAX || key_counter > count || FSize < EntryBytes(count)) RaiseCorrupt();
  const size_t entry_size = FLayout.EntrySize();
  ResizeTo(EntryBytes(count + 1u));
  // Taken after ResizeTo, which may have replaced the buffer.
  uint8_t* at = Data() + size_t(key_counter) * entry_size;
  std::memmove(at + entry_size, at, (count - key_counter) * entry_size);
  std::memcpy(at, new_key, FLayout.KeySize);
  // The slot may still hold the bytes of the entry that moved up, so what follows the key is
  // cleared.
  std::memset(at + FLayout.KeySize, 0, 10);
  FHeader.NumberOfKeys = uint16_t(count + 1);
  ++key_counter;
  SetDirty(true);
}

void TPage::UpdateKey(const uint8_t* new_key, uint16_t key_counter) {
  std::memcpy(Entry(key_counter), new_key, FLayout.KeySize);
  SetDirty(true);
}

// key_counter then names the entry that moved into the gap. Deleting the last of 3 steps it back
// to 2, and deleting the only one gives 0.
void TPage::DeleteKey(uint16_t& key_counter) {
  uint8_t* at = Entry(key_counter);
  const size_t entry_size = FLayout.EntrySize();
  const uint16_t count = FHeader.NumberOfKeys;
  std::memmove(at, at + entry_size, (count - key_counter) * entry_size);
  FHeader.NumberOfKeys = uint16_t(count - 1);
  ResizeTo(EntryBytes(FHeader.NumberOfKeys));
  if (key_counter > FHeader.NumberOfKeys) key_counter = FHeader.NumberOfKeys;
  SetDirty(true);
}

int32_t TPage::GetRecordNumber(uint16_t key_counter) const {
  // An empty page answers 0 here, where Entry would raise corruption.
  if (FHeader.NumberOfKeys == 0) return 0;
  return EntryNumber(FLayout, Entry(key_counter));
}

void TPage::SetRecordNumber(uint16_t key_counter, int32_t value) {
  if (FHeader.NumberOfKeys == 0) return;
  uint8_t* e = Entry(key_counter);
  // Storing the same value does not dirty the page, which spares a needless write.
  if (EntryNumber(FLayout, e) == value) return;
  SetEntryNumber(FLayout, e, value);
  SetDirty(true);
}

int32_t TPage::GetLowerKeyCount(uint16_t key_counter) const {
  if (FHeader.NumberOfKeys == 0) return 0;
  // On a page that is not interior each entry stands for itself, so it counts as 1.
  if (!IsInteriorPage(FHeader.PageType)) return 1;
  return EntryLowerKeyCount(FLayout, Entry(key_counter));
}

void TPage::SetLowerKeyCount(uint16_t key_counter, int32_t value) {
  if (!HasStatistics() || FHeader.NumberOfKeys == 0) return;
  uint8_t* e = Entry(key_counter);
  if (EntryLowerKeyCount(FLayout, e) == value) return;
  SetEntryLowerKeyCount(FLayout, e, value);
  SetDirty(true);
}

void TPage::IncLowerKeyCount(uint16_t key_counter) {
  if (!HasStatistics() || FHeader.NumberOfKeys == 0) return;
  uint8_t* e = Entry(key_counter);
  // Stepped as unsigned, since overflow of a signed count would be undefined.
  SetEntryLowerKeyCount(FLayout, e, int32_t(uint32_t(EntryLowerKeyCount(FLayout, e)) + 1u));
  SetDirty(true);
}

void TPage::DecLowerKeyCount(uint16_t key_counter) {
  if (!HasStatistics() || FHeader.NumberOfKeys == 0) return;
  uint8_t* e = Entry(key_counter);
  SetEntryLowerKeyCount(FLayout, e, int32_t(uint32_t(EntryLowerKeyCount(FLayout, e)) - 1u));
  SetDirty(true);
}

int64_t TPage::TotalLowerKeyCount() const {
  if (!IsInteriorPage(FHeader.PageType)) return FHeader.NumberOfKeys;
  return SumOfCounts(FHeader.NumberOfKeys);
}

// Counts the keys that come before entry key_counter. With lower counts 5, 7 and 4 on an interior
// page, entry 3 gives 12; on a leaf it gives 2. A counter past the end is capped and gives the
// whole sum, 16.
int64_t TPage::GetPageKeyCount(uint16_t key_counter) const {
  if (key_counter == 0) return 0;
  if (!IsInteriorPage(FHeader.PageType)) return key_counter - 1;
  return SumOfCounts(std::min<uint16_t>(uint16_t(key_counter - 1), FHeader.NumberOfKeys));
}

int64_t TPage::SumOfCounts(uint16_t last) const {
  int64_t total = 0;
  // k is wider than last: a 16-bit counter would wrap at 65535 and never end the loop.
  for (uint32_t k = 1; k <= last; ++k) total += EntryLowerKeyCount(FLayout, Entry(uint16_t(k)));
  return total;
}

uint32_t TPage::MaximumKeys() const {
  // Qualified because the member of the same name hides the free function.
  return corvane::MaximumKeys(FLayout, FHeader.PageType, IndexFile().IndexPageSize());
}

bool TPage::PageDataOverflowed() const {
  return corvane::PageDataOverflowed(FLayout, FHeader, IndexFile().IndexPageSize());
}

void TPage::AdjustPageKeyCompression(uint16_t key_counter, bool inserted, bool counts_only) {
  Entry(key_counter);  // in range
  corvane::AdjustPageKeyCompression(FLayout, FHeader, Data(), key_counter, inserted, counts_only);
  SetDirty(true);
}

void TPage::RecalcPageCompressedSize() {
  if (FSize < EntryBytes(FHeader.NumberOfKeys)) RaiseCorrupt();
  corvane::RecalcPageCompressedSize(FLayout, FHeader, Data());
  Changed();
}

// --- Header ---

void TPage::SetPageType(uint8_t value) {
  if (FHeader.PageType == value) return;
  FHeader.PageType = value;
  SetDirty(true);
}

void TPage::SetNumberOfKeys(uint16_t value) {
  if (FHeader.NumberOfKeys == value) return;
  // Sized before the count is stored, so if the size is refused the header keeps its old count.
  ResizeTo(EntryBytes(value));
  FHeader.NumberOfKeys = value;
  SetDirty(true);
}

void TPage::SetLeftNumber(int32_t value) {
  if (FHeader.LeftNumber == value) return;
  FHeader.LeftNumber = value;
  SetDirty(true);
}

void TPage::SetRightNumber(int32_t value) {
  if (FHeader.RightNumber == value) return;
  FHeader.RightNumber = value;
  SetDirty(true);
}

}  // namespace corvane
