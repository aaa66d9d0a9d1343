/*
 * Gathers fixed-size key images and their record numbers in two parallel buffers, puts them in
 * index order and strips duplicates, so that a tree can be loaded from the result. A run goes
 * Clear, then Next and Add for each record until Full, then Sort, then TakeDuplicates for a unique
 * index, then Sorted. The sorted entries point into the image buffer, so no key may be collected
 * between Sort and the last use of Sorted.
 */
#include "engine/cursor/index_build_keys.h"

#include <algorithm>
#include <cstring>

namespace corvane {

// A key costs its image plus four bytes for the number: 1,000,000 bytes with 16-byte keys give a
// capacity of 50,000. A small table reserves only what it expects.
TIndexBuildKeys::TIndexBuildKeys(uint16_t KeySize, size_t MemoryBytes, size_t Expected)
    : FKeySize(KeySize), FCapacity(std::max<size_t>(1, MemoryBytes / (size_t{KeySize} + sizeof(int32_t)))) {
  const size_t first = std::min(FCapacity, Expected);
  FImages.reserve(first * FKeySize);
  FNumbers.reserve(first);
}

void TIndexBuildKeys::Clear() {
  FImages.clear();
  FNumbers.clear();
  FSorted.clear();
}

uint8_t* TIndexBuildKeys::Next() {
  // The slot follows from the numbers added, so an image whose key could not be built, and was
  // never added, is handed out again; the memset below wipes its leftovers.
  const size_t at = FNumbers.size() * FKeySize;
  if (FImages.size() < at + FKeySize) FImages.resize(at + FKeySize);
  std::memset(FImages.data() + at, 0, FKeySize);
  return FImages.data() + at;
}

void TIndexBuildKeys::Add(int32_t Number) { FNumbers.push_back(Number); }

void TIndexBuildKeys::Sort(const TKeyImageComparer& Keys) {
  FSorted.clear();
  FSorted.reserve(FNumbers.size());
  if (Keys.BytewiseOrder()) {
    SortBytewise();
    return;
  }
  for (size_t i = 0; i < FNumbers.size(); ++i) FSorted.push_back({FImages.data() + i * FKeySize, FNumbers[i]});
  const uint32_t size = FKeySize;
  const auto less = [&Keys, size](const auto& a, const auto& b) {
    const int r = Keys.CompareKeys(a.Key, b.Key, size);
    return r != 0 ? r < 0 : a.Number < b.Number;
  };
  // Records written in the index's order (an optimized table, ascending
  // RecordIDs) need no sort.
  if (!std::is_sorted(FSorted.begin(), FSorted.end(), less)) std::sort(FSorted.begin(), FSorted.end(), less);
}

void TIndexBuildKeys::SortBytewise() {
  // The first eight bytes ride along as a number, so that most comparisons
  // do not reach into the images; ties go by collection order, which is
  // record-number order.
  struct TItem {
    uint64_t Prefix;
    uint32_t Index;
  };
  const size_t head = std::min<size_t>(FKeySize, 8);
  std::vector<TItem> items(FNumbers.size());
  for (size_t i = 0; i < items.size(); ++i) {
    const uint8_t* key = FImages.data() + i * FKeySize;
    uint64_t prefix = 0;
    // The first key byte lands highest, so comparing the numbers equals comparing the bytes. The
    // key 01 02 03 becomes 0x0102030000000000; all keys have one length, so the padding never
    // decides.
    for (size_t b = 0; b < 8; ++b) prefix = (prefix << 8) | (b < head ? key[b] : 0u);
    items[i] = {prefix, uint32_t(i)};
  }
  const uint8_t* images = FImages.data();
  const size_t size = FKeySize, rest = FKeySize - head;
  const auto less = [images, size, head, rest](const TItem& a, const TItem& b) {
    if (a.Prefix != b.Prefix) return a.Prefix < b.Prefix;
    const int r = rest > 0 ? std::memcmp(images + a.Index * size + head, images + b.Index * size + head, rest) : 0;
    return r != 0 ? r < 0 : a.Index < b.Index;
  };
  if (!std::is_sorted(items.begin(), items.end(), less)) std::sort(items.begin(), items.end(), less);
  for (const TItem& item : items) FSorted.push_back({images + item.Index * size, FNumbers[item.Index]});
}

std::vector<int32_t> TIndexBuildKeys::TakeDuplicates(const TKeyImageComparer& Keys,
                                                     const std::function<bool(const uint8_t*)>& InIndex) {
  std::vector<int32_t> taken;
  std::vector<TBTreeIndex::TSortedKey> kept;
  kept.reserve(FSorted.size());
  for (size_t i = 0; i < FSorted.size(); ++i) {
    // Only the first of a run of equal keys can be new to the index.
    const bool repeats = i > 0 && Keys.CompareKeys(FSorted[i - 1].Key, FSorted[i].Key, FKeySize) == 0;
    // With A(3), A(7), B(5) and A already in the index, 3 and 7 are taken and B stays.
    if (repeats || (InIndex && InIndex(FSorted[i].Key)))
      taken.push_back(FSorted[i].Number);
    else
      kept.push_back(FSorted[i]);
  }
  FSorted.swap(kept);
  std::sort(taken.begin(), taken.end());
  return taken;
}

}  // namespace corvane
