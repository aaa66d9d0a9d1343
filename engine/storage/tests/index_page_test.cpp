/*
 * Exercises the index page format in both directions: entries are built in memory at a fixed
 * stride, packed into a 4096-byte image, then checked by offset or unpacked and compared. Each
 * image is read back with the TPageKeyLayout it was packed with, because key size, uniqueness and
 * compression decide where the bytes lie. Entry numbers start at 1, and packed entries follow a
 * 13-byte header. Bad pages are expected to raise engine errors, which RaisedCode turns into plain
 * numbers, with 0 for no error.
 */
#include "engine/storage/index_page.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace corvane {
namespace {

using Bytes = std::vector<uint8_t>;
constexpr int32_t kPageSize = 4096;
const TErrorContext kTable{.TableName = "T"};

uint16_t RaisedCode(const std::function<void()>& action) {
  try {
    action();
  } catch (const ECorvaneEngineError& e) {
    return e.ErrorCode;
  }
  return 0;
}

// A leaf of sorted keys with shared prefixes, zero-padded values and, for a
// non-unique index, a RecordID tail.
Bytes LeafEntries(const TPageKeyLayout& l, uint16_t count) {
  Bytes entries(count * l.EntrySize(), 0);
  for (uint16_t k = 1; k <= count; ++k) {
    uint8_t* e = EntryAt(l, entries.data(), k);
    e[0] = 1;
    // Four neighbouring entries share this byte, so their common prefix is two bytes long,
    // dropping to one where the value steps, as from k = 3 to k = 4.
    e[1] = static_cast<uint8_t>(k / 4);
    e[2] = static_cast<uint8_t>(k * 7);
    // Every third entry keeps a zero here, so trailing runs differ in length. The size test
    // matters for the 7-byte non-unique key: its value part has only 3 bytes, and byte 3 already
    // belongs to the RecordID tail.
    if (k % 3 != 0 && l.ValueSize() > 3) e[3] = static_cast<uint8_t>(k);
    if (!l.KeyUnique) PutLE32(e + l.ValueSize(), 0x01020300u + k);
    SetEntryNumber(l, e, 1000 + k);
  }
  return entries;
}

struct PageCase {
  uint8_t compression;
  bool unique;
  uint16_t key_size;
};

class LeafRoundTrip : public ::testing::TestWithParam<PageCase> {};

TEST_P(LeafRoundTrip, PacksAndUnpacksToTheSameEntries) {
  const PageCase c = GetParam();
  const TPageKeyLayout l{c.key_size, c.unique, c.compression, false};
  const uint16_t count = 40;
  Bytes entries = LeafEntries(l, count);
  TPageHeader h;
  h.PageType = ptLeaf;
  h.NumberOfKeys = count;
  RecalcPageCompressedSize(l, h, entries.data());

  Bytes image(kPageSize);
  PackPage(l, h, entries.data(), image.data(), kPageSize, kTable);
  size_t packed = 0;
  for (uint16_t k = 1; k <= count; ++k) packed += PackedLeafEntryLength(l, EntryAt(l, entries.data(), k));
  EXPECT_EQ(h.CompressedSize, c.compression == kcNone ? 0u : packed);
  // The 7-byte case is left out because a prefix of at most two bytes only pays for the two count
  // bytes that full compression adds.
  if (c.compression != kcNone && c.key_size >= 10) {
    EXPECT_LT(packed, count * (c.key_size + 4u));  // these keys share prefixes and zeros
  }

  TPageHeader back;
  Bytes unpacked(count * l.EntrySize());
  UnpackPage(l, image.data(), kPageSize, back, unpacked.data(), kTable);
  EXPECT_EQ(back.NumberOfKeys, count);
  EXPECT_EQ(back.CompressedSize, h.CompressedSize);
  for (uint16_t k = 1; k <= count; ++k) {
    const uint8_t* a = EntryAt(l, entries.data(), k);
    const uint8_t* b = EntryAt(l, unpacked.data(), k);
    EXPECT_EQ(std::memcmp(a, b, c.key_size + 4u), 0) << "entry " << k;
    EXPECT_EQ(EntryLeadingCount(l, a), EntryLeadingCount(l, b));
    EXPECT_EQ(EntryTrailingCount(l, a), EntryTrailingCount(l, b));
  }
}

// With 300-byte keys, 40 plain entries would need 40 * 304 = 12160 bytes, so that page fits only
// because it is packed. Its runs of 296 or more zeros are also longer than a one-byte count can
// hold.
INSTANTIATE_TEST_SUITE_P(AllForms, LeafRoundTrip,
                         ::testing::Values(PageCase{kcNone, true, 10}, PageCase{kcNone, false, 10},
                                           PageCase{kcLeading, true, 10}, PageCase{kcLeading, false, 10},
                                           PageCase{kcTrailing, true, 10}, PageCase{kcTrailing, false, 10},
                                           PageCase{kcFull, true, 10}, PageCase{kcFull, false, 10},
                                           PageCase{kcFull, false, 7}, PageCase{kcFull, true, 300}));

TEST(IndexPage, LeadingByteExampleAndTheCountCap) {
  const TPageKeyLayout l{4, true, kcLeading, false};
  Bytes entries(2 * l.EntrySize(), 0);
  const uint8_t first[4] = {0, 1, 2, 3}, second[4] = {0, 1, 2, 7};
  std::memcpy(EntryAt(l, entries.data(), 1), first, 4);
  std::memcpy(EntryAt(l, entries.data(), 2), second, 4);
  SetEntryNumber(l, EntryAt(l, entries.data(), 1), 1);
  SetEntryNumber(l, EntryAt(l, entries.data(), 2), 2);
  TPageHeader h;
  h.PageType = ptRootLeaf;
  h.NumberOfKeys = 2;
  Bytes image(kPageSize);
  PackPage(l, h, entries.data(), image.data(), kPageSize, kTable);
  // The first key has no predecessor and stores one count byte, four key bytes and a four-byte
  // number, 9 in all. The second shares 0, 1, 2 and stores the count 3, the byte 7 and its number,
  // 6 in all.
  EXPECT_EQ(h.CompressedSize, 9 + 6);
  const Bytes second_entry(image.begin() + 13 + 9, image.begin() + 13 + 15);
  EXPECT_EQ(second_entry, (Bytes{3, 7, 2, 0, 0, 0}));

  // These keys agree in 299 bytes, yet the count stops at 254, so 46 key bytes are still stored
  // and the entry takes 46 + 5 = 51 bytes.
  const TPageKeyLayout wide{300, true, kcLeading, false};
  Bytes two(2 * wide.EntrySize(), 0);
  std::memset(EntryAt(wide, two.data(), 1), 'a', 300);
  std::memset(EntryAt(wide, two.data(), 2), 'a', 300);
  EntryAt(wide, two.data(), 2)[299] = 'b';
  ComputeEntryCounts(wide, EntryAt(wide, two.data(), 1), EntryAt(wide, two.data(), 2));
  EXPECT_EQ(EntryLeadingCount(wide, EntryAt(wide, two.data(), 2)), 254);
  EXPECT_EQ(PackedLeafEntryLength(wide, EntryAt(wide, two.data(), 2)), 300u - 254 + 5);
}

TEST(IndexPage, NonUniqueTrailingZerosSkipTheRecordIDTail) {
  const TPageKeyLayout l{9, false, kcTrailing, false};
  Bytes entry(l.EntrySize(), 0);
  PutLE32(entry.data() + 5, 0);  // value part all zeros, tail zero too
  // A null predecessor stands for the first entry of a page. All nine key bytes are zero, but the
  // last four are the RecordID tail, so only the five value bytes count as a trailing run.
  ComputeEntryCounts(l, nullptr, entry.data());
  EXPECT_EQ(EntryTrailingCount(l, entry.data()), 5);
  EXPECT_EQ(PackedLeafEntryLength(l, entry.data()), 9u - 5 + 5);  // count, tail, number
}

TEST(IndexPage, MaximumKeys) {
  const TPageKeyLayout l{10, true, kcNone, false};
  // After the header 4083 bytes are left. A leaf entry takes 10 + 4 = 14 bytes, giving 291; an
  // interior entry adds a 4-byte lower key count, giving 4083 / 18 = 226. The last layout flag
  // drops that count again.
  EXPECT_EQ(MaximumKeys(l, ptLeaf, kPageSize), 291u);
  EXPECT_EQ(MaximumKeys(l, ptInterior, kPageSize), 226u);
  const TPageKeyLayout no_stats{10, true, kcNone, true};
  EXPECT_EQ(MaximumKeys(no_stats, ptRootInterior, kPageSize), 291u);
  TPageHeader h;
  h.PageType = ptLeaf;
  h.NumberOfKeys = 292;
  EXPECT_TRUE(PageDataOverflowed(l, h, kPageSize));
}

TEST(IndexPage, InteriorEntriesCarryChildAndLowerKeyCount) {
  const TPageKeyLayout l{6, true, kcFull, false};
  Bytes entries(3 * l.EntrySize(), 0);
  for (uint16_t k = 1; k <= 3; ++k) {
    uint8_t* e = EntryAt(l, entries.data(), k);
    e[0] = static_cast<uint8_t>(k);
    SetEntryNumber(l, e, 50 + k);
    SetEntryLowerKeyCount(l, e, 10 * k);
  }
  TPageHeader h;
  h.PageType = ptRootInterior;
  h.NumberOfKeys = 3;
  Bytes image(kPageSize);
  PackPage(l, h, entries.data(), image.data(), kPageSize, kTable);
  // Interior pages stay uncompressed even under kcFull, so each entry takes 6 + 4 + 4 = 14 bytes.
  // The second starts at 13 + 14, with its number at offset 6 and its lower key count at offset
  // 10.
  EXPECT_EQ(h.CompressedSize, 0);
  EXPECT_EQ(GetLEInt32(image.data() + 13 + 14 + 6), 52);
  EXPECT_EQ(GetLEInt32(image.data() + 13 + 14 + 10), 20);
  Bytes back(3 * l.EntrySize());
  TPageHeader bh;
  UnpackPage(l, image.data(), kPageSize, bh, back.data(), kTable);
  EXPECT_EQ(EntryLowerKeyCount(l, EntryAt(l, back.data(), 3)), 30);
}

TEST(IndexPage, IncrementalCompressionBookkeepingMatchesARecount) {
  for (uint8_t compression : {kcLeading, kcTrailing, kcFull}) {
    const TPageKeyLayout l{8, false, compression, false};
    Bytes all = LeafEntries(l, 12);
    // Build the page by inserting entries 1..12 in an interleaved order.
    TPageHeader h;
    h.PageType = ptLeaf;
    Bytes page;
    std::vector<uint16_t> order = {6, 1, 12, 3, 9, 2, 11, 4, 8, 5, 10, 7};
    std::vector<uint16_t> present;
    for (uint16_t id : order) {
      auto pos = std::lower_bound(present.begin(), present.end(), id);
      const size_t k = static_cast<size_t>(pos - present.begin());
      present.insert(pos, id);
      page.insert(page.begin() + k * l.EntrySize(), EntryAt(l, all.data(), id), EntryAt(l, all.data(), id) + l.EntrySize());
      h.NumberOfKeys = static_cast<uint16_t>(present.size());
      // On insert the call comes after the entry is in place and NumberOfKeys includes it;
      // positions are 1-based, hence k + 1.
      AdjustPageKeyCompression(l, h, page.data(), static_cast<uint16_t>(k + 1), true, false);
    }
    // Delete entries 4 and 1.
    for (uint16_t k : {uint16_t{4}, uint16_t{1}}) {
      // On delete the call comes first, while the entry and its successor are still in the page
      // and counted. Removing position 1 also leaves a new first key without a predecessor.
      AdjustPageKeyCompression(l, h, page.data(), k, false, false);
      page.erase(page.begin() + (k - 1) * l.EntrySize(), page.begin() + k * l.EntrySize());
      h.NumberOfKeys = static_cast<uint16_t>(h.NumberOfKeys - 1);
    }
    // Saved here because the recount overwrites the same header field.
    const uint16_t incremental = h.CompressedSize;
    RecalcPageCompressedSize(l, h, page.data());
    EXPECT_EQ(incremental, h.CompressedSize) << int(compression);
  }
}

TEST(IndexPage, DamagedPagesRaiseIndexCorrupt) {
  const TPageKeyLayout l{10, true, kcFull, false};
  Bytes entries = LeafEntries(l, 20);
  TPageHeader h;
  h.PageType = ptLeaf;
  h.NumberOfKeys = 20;
  Bytes image(kPageSize);
  PackPage(l, h, entries.data(), image.data(), kPageSize, kTable);
  struct Case {
    const char* what;
    std::function<void(Bytes&)> damage;
  } cases[] = {
      {"page type", [](Bytes& p) { p[0] = 9; }},
      {"too many keys", [](Bytes& p) { PutLE16(p.data() + 1, 60000); }},
      {"size differs", [](Bytes& p) { PutLE16(p.data() + 11, static_cast<uint16_t>(GetLE16(p.data() + 11) + 1)); }},
      {"size beyond page", [](Bytes& p) { PutLE16(p.data() + 11, 5000); }},
      {"leading above key", [](Bytes& p) { p[13 + GetLE16(p.data() + 11) - 8] = 200; }},
      {"counts beyond key", [](Bytes& p) {
         // Second entry: leading 6, trailing 6.
         const size_t first = 10 - p[14] + 6;
         // The first entry packs into 10 - 6 + 6 = 10 bytes, so this one starts at offset 23. Each
         // count alone fits the 10-byte key, but 6 + 6 = 12 does not.
         p[13 + first] = 6;
         p[13 + first + 1] = 6;
       }},
  };
  for (const Case& c : cases) {
    Bytes damaged = image;
    c.damage(damaged);
    TPageHeader read;
    ReadPageHeader(damaged.data(), read);
    // The header check must run before the buffer is sized, because NumberOfKeys comes from the
    // damaged page. Either call may raise, and the code must be the same.
    const uint16_t code = RaisedCode([&] {
      CheckPageHeader(l, read, kPageSize, kTable);
      Bytes out(read.NumberOfKeys * l.EntrySize());
      UnpackPage(l, damaged.data(), kPageSize, read, out.data(), kTable);
    });
    EXPECT_EQ(code, CORVANE_INDEXCORRUPT) << c.what;
  }
  // Entries that do not fit the page are refused when packing.
  const TPageKeyLayout plain{10, true, kcNone, false};
  Bytes many = LeafEntries(plain, 300);
  TPageHeader full;
  full.PageType = ptLeaf;
  full.NumberOfKeys = 300;
  EXPECT_EQ(RaisedCode([&] { PackPage(plain, full, many.data(), image.data(), kPageSize, kTable); }),
            CORVANE_INDEXCORRUPT);
}

}  // namespace
}  // namespace corvane
