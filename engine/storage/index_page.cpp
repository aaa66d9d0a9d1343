/*
 * Converts index pages between their packed byte image and an in-memory array of fixed-size
 * entries, numbered from 1. On compressed leaf pages an entry can drop the leading bytes it shares
 * with the entry before it, the zero bytes that end its value part, or both. The two counts are
 * kept behind the entry in memory, and from them come the packed length, the page's CompressedSize
 * and the bytes PackPage writes. UnpackPage reverses this in entry order, since each key may need
 * the full key before it. The length formula, the packing and the unpacking must agree byte for
 * byte, or a page written here is rejected when read back.
 */
#include "engine/storage/index_page.h"

#include <algorithm>
#include <cstring>

namespace corvane {

namespace po = page_header_offsets;

void ReadPageHeader(const uint8_t* p, TPageHeader& h) {
  h.PageType = GetU8(p + po::PageType);
  h.NumberOfKeys = GetLE16(p + po::NumberOfKeys);
  h.LeftNumber = GetLEInt32(p + po::LeftNumber);
  h.RightNumber = GetLEInt32(p + po::RightNumber);
  h.CompressedSize = GetLE16(p + po::CompressedSize);
}

void WritePageHeader(const TPageHeader& h, uint8_t* p) {
  PutU8(p + po::PageType, h.PageType);
  PutLE16(p + po::NumberOfKeys, h.NumberOfKeys);
  PutLEInt32(p + po::LeftNumber, h.LeftNumber);
  PutLEInt32(p + po::RightNumber, h.RightNumber);
  PutLE16(p + po::CompressedSize, h.CompressedSize);
}

namespace {

// Bytes left after the page header. A page size no larger than the header gives 0, where a plain
// subtraction in size_t would wrap to a huge room.
size_t PageRoom(int32_t index_page_size) {
  return index_page_size > static_cast<int32_t>(kPageHeaderSize)
             ? static_cast<size_t>(index_page_size) - kPageHeaderSize
             : 0;
}

bool CompressedLeaf(const TPageKeyLayout& l, uint8_t page_type) {
  return IsLeafPage(page_type) && l.KeyCompressionType != kcNone;
}

// A layout pages can be built from: a key, room for the RecordID tail of a
// non-unique index, a known compression.
bool UsableLayout(const TPageKeyLayout& l) {
  return l.KeySize >= 1 && (l.KeyUnique || l.KeySize > 4) && l.KeyCompressionType <= kcFull;
}

size_t InteriorEntryLength(const TPageKeyLayout& l) { return size_t{l.KeySize} + (l.NoKeyStatistics ? 4 : 8); }

// The comparison runs over the whole key, so in a non-unique index it can reach into the RecordID
// tail. The first entry of a page has no predecessor and gets 0, which lets a page be unpacked
// without any other. The cap matters because the count is stored in one byte.
size_t LeadingCount(const TPageKeyLayout& l, const uint8_t* previous, const uint8_t* entry) {
  if (previous == nullptr) return 0;
  const size_t limit = std::min<size_t>(l.KeySize, kMaxCompressionCount);
  size_t n = 0;
  while (n < limit && previous[n] == entry[n]) ++n;
  return n;
}

// Looks at the value part alone, never the RecordID tail, and stops at the leading bytes so that
// no byte is dropped twice.
size_t TrailingCount(const TPageKeyLayout& l, const uint8_t* entry, size_t leading) {
  const size_t value = l.ValueSize();
  if (leading >= value) return 0;
  const size_t limit = std::min<size_t>(value - leading, kMaxCompressionCount);
  size_t n = 0;
  while (n < limit && entry[value - 1 - n] == 0) ++n;
  return n;
}

// The key bytes a leaf entry of type 2 or 3 stores before the tail.
struct TStoredSpan {
  size_t begin;  // first stored byte of the value part
  size_t end;    // one past the last stored byte of the value part
  bool tail;     // the 4-byte RecordID tail follows
};

// Take a non-unique key of 12 bytes, 8 of value and 4 of tail, with full compression. Leading 3
// and trailing 2 store bytes 3 to 5 and then the tail. Leading 9 leaves 3 bytes, all inside the
// tail, so bytes 9 to 11 are stored as one span and no separate tail follows.
TStoredSpan StoredSpan(const TPageKeyLayout& l, size_t leading, size_t trailing) {
  if (l.KeyUnique) return {leading, size_t{l.KeySize} - trailing, false};
  if (l.KeyCompressionType == kcFull && l.KeySize - leading < 5) return {leading, l.KeySize, false};
  return {leading, l.ValueSize() - trailing, true};
}

// The constants are the 4 bytes after the key plus one byte for each stored count: 5 with one
// count, 6 with two. For KeySize 12, leading 3 and trailing 2, full compression gives 13: two
// counts, 3 value bytes, the 4-byte tail and the last 4 bytes.
size_t LengthFor(const TPageKeyLayout& l, size_t leading, size_t trailing) {
  switch (l.KeyCompressionType) {
    case kcLeading: return size_t{l.KeySize} - leading + 5;
    case kcTrailing: return size_t{l.KeySize} - trailing + 5;
    case kcFull: return size_t{l.KeySize} - leading - trailing + 6;
    default: return size_t{l.KeySize} + 4;
  }
}

// The context is a callable, so it is built only when an error is really raised.
[[noreturn]] void Corrupt(const TLazyErrorContext& context) { RaiseError(CORVANE_INDEXCORRUPT, context()); }

}  // namespace

// Capacity for uncompressed entries. With 1,000 bytes of room and KeySize 12, an interior page
// with statistics holds 1000 / 20 = 50 entries, and other pages hold 1000 / 16 = 62.
uint32_t MaximumKeys(const TPageKeyLayout& l, uint8_t page_type, int32_t index_page_size) {
  const size_t per_entry =
      (IsInteriorPage(page_type) && !l.NoKeyStatistics) ? size_t{l.KeySize} + 8 : size_t{l.KeySize} + 4;
  return static_cast<uint32_t>(PageRoom(index_page_size) / per_entry);
}

// A compressed leaf is judged by CompressedSize, so that must be up to date before the call; other
// pages are judged by their number of keys.
bool PageDataOverflowed(const TPageKeyLayout& l, const TPageHeader& h, int32_t index_page_size) {
  if (CompressedLeaf(l, h.PageType)) return h.CompressedSize > PageRoom(index_page_size);
  return h.NumberOfKeys > MaximumKeys(l, h.PageType, index_page_size);
}

void CheckPageHeader(const TPageKeyLayout& l, const TPageHeader& h, int32_t index_page_size,
                     const TLazyErrorContext& context) {
  const size_t room = PageRoom(index_page_size);
  if (h.PageType > ptData) Corrupt(context);
  // Data pages and pages without keys use no key layout, so they pass before it is examined.
  if (h.PageType == ptData || h.NumberOfKeys == 0) return;
  if (!UsableLayout(l)) Corrupt(context);
  size_t smallest;
  if (IsInteriorPage(h.PageType))
    smallest = InteriorEntryLength(l);
  else if (l.KeyCompressionType == kcNone)
    smallest = size_t{l.KeySize} + 4;
  else
    smallest = 5;
  // Bounds the key count by the shortest entry possible, before UnpackPage clears and fills that
  // many entries. For compressed leaves 5 is a lower bound: one count byte and the 4 bytes after
  // the key.
  if (size_t{h.NumberOfKeys} * smallest > room) Corrupt(context);
  if (CompressedLeaf(l, h.PageType) && h.CompressedSize > room) Corrupt(context);
}

// Both keys must be in their full, unpacked form. The counts go into the two bytes at KeySize + 8
// and + 9, where the length and packing routines read them.
void ComputeEntryCounts(const TPageKeyLayout& l, const uint8_t* previous, uint8_t* entry) {
  size_t leading = 0, trailing = 0;
  switch (l.KeyCompressionType) {
    case kcLeading:
      leading = LeadingCount(l, previous, entry);
      break;
    case kcTrailing:
      trailing = TrailingCount(l, entry, 0);
      break;
    case kcFull:
      leading = LeadingCount(l, previous, entry);
      // Same limit of 5 as in StoredSpan. With fewer bytes left, the shared prefix already covers
      // the whole value part, so trailing must stay 0; UnpackPage rejects any other value there.
      if (l.KeyUnique || l.KeySize - leading >= 5) trailing = TrailingCount(l, entry, leading);
      break;
    default:
      break;
  }
  entry[l.KeySize + 8] = static_cast<uint8_t>(leading);
  entry[l.KeySize + 9] = static_cast<uint8_t>(trailing);
}

size_t PackedLeafEntryLength(const TPageKeyLayout& l, const uint8_t* entry) {
  return LengthFor(l, EntryLeadingCount(l, entry), EntryTrailingCount(l, entry));
}

void RecalcPageCompressedSize(const TPageKeyLayout& l, TPageHeader& h, uint8_t* entries) {
  if (!CompressedLeaf(l, h.PageType)) {
    h.CompressedSize = 0;
    return;
  }
  size_t total = 0;
  for (uint16_t k = 1; k <= h.NumberOfKeys; ++k) {
    uint8_t* e = EntryAt(l, entries, k);
    ComputeEntryCounts(l, k == 1 ? nullptr : EntryAt(l, entries, k - 1), e);
    total += PackedLeafEntryLength(l, e);
  }
  // Capped instead of wrapped, so an oversized total can't turn into a small number that seems to
  // fit the page.
  h.CompressedSize = static_cast<uint16_t>(std::min<size_t>(total, 0xFFFF));
}

// Updates the size after one insertion or removal without walking the page. For an insertion,
// entry k is already in place and counted in NumberOfKeys; for a removal, it must still be there.
// Only entry k and the one after it are touched, because a leading count depends on just the
// preceding key.
void AdjustPageKeyCompression(const TPageKeyLayout& l, TPageHeader& h, uint8_t* entries, uint16_t k,
                              bool inserted, bool counts_only) {
  if (!CompressedLeaf(l, h.PageType)) {
    h.CompressedSize = 0;
    return;
  }
  int64_t size = h.CompressedSize;
  const uint16_t n = h.NumberOfKeys;
  uint8_t* entry = EntryAt(l, entries, k);
  const uint8_t* before = k > 1 ? EntryAt(l, entries, k - 1) : nullptr;
  uint8_t* next = k < n ? EntryAt(l, entries, k + 1) : nullptr;
  // Trailing counts come from an entry's own bytes, so with that compression a changed neighbour
  // has no effect.
  const bool neighbour_counts = l.KeyCompressionType != kcTrailing;
  if (inserted) {
    ComputeEntryCounts(l, before, entry);
    size += static_cast<int64_t>(PackedLeafEntryLength(l, entry));
    if (next != nullptr && neighbour_counts) {
      // The old length has to be subtracted before the counts it comes from are overwritten.
      // Example with leading compression and KeySize 10: the next entry shared 6 bytes (length 9)
      // and now shares 8 with the new one (length 7). If the new entry itself takes 9, the page
      // grows by 9 - 9 + 7 = 7.
      size -= static_cast<int64_t>(PackedLeafEntryLength(l, next));
      ComputeEntryCounts(l, entry, next);
      size += static_cast<int64_t>(PackedLeafEntryLength(l, next));
    }
  } else {
    size -= static_cast<int64_t>(PackedLeafEntryLength(l, entry));
    if (next != nullptr && neighbour_counts) {
      size -= static_cast<int64_t>(PackedLeafEntryLength(l, next));
      // The next entry will follow the one before k. When k is 1 there is none, and its leading
      // count drops to 0.
      ComputeEntryCounts(l, before, next);
      size += static_cast<int64_t>(PackedLeafEntryLength(l, next));
    }
  }
  // With counts_only the entries' counts are still refreshed, but the size on a compressed leaf
  // stays as it was.
  if (!counts_only) h.CompressedSize = static_cast<uint16_t>(std::clamp<int64_t>(size, 0, 0xFFFF));
}

// Needs an image buffer of the header plus the full room. The area is zeroed first, so unused
// bytes at the end are zero, and the header is written last because CompressedSize may change on
// the way.
void PackPage(const TPageKeyLayout& l, TPageHeader& h, uint8_t* entries, uint8_t* image,
              int32_t index_page_size, const TLazyErrorContext& context) {
  const size_t room = PageRoom(index_page_size);
  std::memset(image, 0, kPageHeaderSize + room);
  uint8_t* out = image + kPageHeaderSize;
  size_t used = 0;
  auto put = [&](const uint8_t* bytes, size_t count) {
    // Written as a subtraction because used never exceeds room, so it can't wrap.
    if (count > room - used) Corrupt(context);
    std::memcpy(out + used, bytes, count);
    used += count;
  };
  auto put_byte = [&](size_t value) {
    const uint8_t b = static_cast<uint8_t>(value);
    put(&b, 1);
  };
  if (h.PageType == ptData) {
    put(entries, room);
  } else if (h.NumberOfKeys != 0) {
    if (!UsableLayout(l)) Corrupt(context);
    // Recomputes the counts from the keys, so earlier edits to the entries can't leave stale
    // counts in the image.
    if (CompressedLeaf(l, h.PageType)) RecalcPageCompressedSize(l, h, entries);
    for (uint16_t k = 1; k <= h.NumberOfKeys; ++k) {
      const uint8_t* e = EntryAt(l, entries, k);
      if (IsInteriorPage(h.PageType)) {
        put(e, size_t{l.KeySize} + 4);
        if (!l.NoKeyStatistics) put(e + l.KeySize + 4, 4);
        continue;
      }
      const size_t leading = EntryLeadingCount(l, e), trailing = EntryTrailingCount(l, e);
      switch (l.KeyCompressionType) {
        case kcNone:
          put(e, size_t{l.KeySize} + 4);
          // Goes to the next entry, because the 4 bytes after the key were already written here;
          // the compressed cases break out and have them added below the switch.
          continue;
        case kcLeading:
          put_byte(leading);
          put(e + leading, size_t{l.KeySize} - leading);
          break;
        default: {
          if (l.KeyCompressionType == kcFull) put_byte(leading);
          put_byte(trailing);
          const TStoredSpan span = StoredSpan(l, leading, trailing);
          put(e + span.begin, span.end - span.begin);
          if (span.tail) put(e + l.ValueSize(), 4);
          break;
        }
      }
      put(e + l.KeySize, 4);
    }
  }
  if (!CompressedLeaf(l, h.PageType)) h.CompressedSize = 0;
  WritePageHeader(h, image);
}

// The entries buffer must hold NumberOfKeys entries of EntrySize bytes, or the whole room for a
// data page. The header is checked before any entry is touched.
void UnpackPage(const TPageKeyLayout& l, const uint8_t* image, int32_t index_page_size, TPageHeader& h,
                uint8_t* entries, const TLazyErrorContext& context) {
  const size_t room = PageRoom(index_page_size);
  ReadPageHeader(image, h);
  CheckPageHeader(l, h, index_page_size, context);
  const uint8_t* in = image + kPageHeaderSize;
  size_t used = 0;
  auto take = [&](uint8_t* dest, size_t count) {
    if (count > room - used) Corrupt(context);
    std::memcpy(dest, in + used, count);
    used += count;
  };
  auto take_byte = [&]() -> size_t {
    if (used >= room) Corrupt(context);
    return in[used++];
  };
  if (h.PageType == ptData) {
    take(entries, room);
    return;
  }
  if (h.NumberOfKeys == 0) return;
  // Dropped trailing bytes are never written below, so they rely on this clearing to come out as
  // zeros.
  std::memset(entries, 0, size_t{h.NumberOfKeys} * l.EntrySize());
  const size_t key_size = l.KeySize;
  for (uint16_t k = 1; k <= h.NumberOfKeys; ++k) {
    uint8_t* e = EntryAt(l, entries, k);
    const uint8_t* previous = k > 1 ? EntryAt(l, entries, k - 1) : nullptr;
    if (IsInteriorPage(h.PageType)) {
      take(e, key_size + 4);
      if (!l.NoKeyStatistics) take(e + key_size + 4, 4);
      continue;
    }
    size_t leading = 0, trailing = 0;
    switch (l.KeyCompressionType) {
      case kcNone:
        take(e, key_size + 4);
        continue;
      case kcLeading:
        leading = take_byte();
        // The first entry has nothing to copy from, so a stored leading count is ignored and the
        // full key is read.
        if (previous == nullptr) leading = 0;
        if (leading > key_size) Corrupt(context);
        if (leading != 0) std::memcpy(e, previous, leading);
        take(e + leading, key_size - leading);
        break;
      default: {
        if (l.KeyCompressionType == kcFull) leading = take_byte();
        trailing = take_byte();
        if (previous == nullptr) leading = 0;
        // Checked before the subtractions below, which are unsigned and would wrap.
        if (leading > key_size || trailing > key_size || leading + trailing > key_size) Corrupt(context);
        const bool short_rest = l.KeyCompressionType == kcFull && !l.KeyUnique && key_size - leading < 5;
        // Keeps the span from ending before it begins. For KeySize 12 with an 8-byte value part,
        // leading 6 and trailing 3 would end at 5 but start at 6; 6 + 3 > 8 rejects it.
        if (short_rest ? trailing != 0 : leading + trailing > l.ValueSize()) Corrupt(context);
        if (leading != 0) std::memcpy(e, previous, leading);
        const TStoredSpan span = StoredSpan(l, leading, trailing);
        take(e + span.begin, span.end - span.begin);  // the zeros stay from the memset
        if (span.tail) take(e + l.ValueSize(), 4);
        break;
      }
    }
    take(e + key_size, 4);
    e[key_size + 8] = static_cast<uint8_t>(leading);
    e[key_size + 9] = static_cast<uint8_t>(trailing);
  }
  // The bytes consumed must match the size in the header exactly, which catches damaged counts
  // that still stayed within the page.
  if (CompressedLeaf(l, h.PageType) && used != h.CompressedSize) Corrupt(context);
}

}  // namespace corvane
