// Bottom-up load of an empty index from key images in index order.
#include <algorithm>

#include "engine/cursor/btree_index.h"
#include "engine/storage/error_catalogue.h"

namespace corvane {

// Builds an index level by level from keys already in index order. LoadLevel packs entries into a
// chain of sibling pages and returns one entry per page: its first key, its page number and the
// number of keys below it. LoadSorted feeds that result back in as the next level up until a
// single page is left, which becomes the root. An index that already has a root takes the keys
// through AddKey instead.
std::vector<TBTreeIndex::TLoadEntry> TBTreeIndex::LoadLevel(const std::vector<TLoadEntry>& Entries, bool Leaf) {
  std::vector<TLoadEntry> above;
  const size_t total = Entries.size();
  TPageHold previous(FPages), page(FPages);
  size_t next = 0;
  while (next < total) {
    previous.Swap(page);
    NewPage(page);
    page->SetPageType(Leaf ? ptLeaf : ptInterior);
    const bool compressed = Leaf && page->KeyCompressionType() != kcNone;
    if (previous.Get() != nullptr) {
      previous->SetRightNumber(page.Number());
      page->SetLeftNumber(previous.Number());
    }
    const size_t first = next;
    if (compressed) {
      // As many as the packed entries leave room for.
      while (next < total && page->NumberOfKeys() < UINT16_MAX) {
        uint16_t at = page->NumberOfKeys();
        page->InsertKey(Entries[next].Key, at);
        page->SetRecordNumber(at, Entries[next].Number);
        page->AdjustPageKeyCompression(at, true, false);
        if (page->PageDataOverflowed()) {
          if (at == 1) FPages.RaiseCorrupt();
          page->DeleteKey(at);
          page->RecalcPageCompressedSize();
          break;
        }
        ++next;
      }
    } else {
      const size_t capacity = page->MaximumKeys();
      // With a capacity of zero, take would be zero and next would never advance.
      if (capacity == 0) FPages.RaiseCorrupt();
      const size_t left = total - next;
      // With room for 100 and 130 left, the excess of 30 is under 50, so this page takes 65 and
      // the last one gets the other 65.
      size_t take = std::min(capacity, left);
      // A last page under half its capacity shares with the one before.
      if (left > capacity && left - capacity < capacity / 2) take = left - left / 2;
      for (size_t i = 0; i < take; ++i, ++next) {
        uint16_t at = page->NumberOfKeys();
        page->InsertKey(Entries[next].Key, at);
        page->SetRecordNumber(at, Entries[next].Number);
        if (!Leaf) page->SetLowerKeyCount(at, int32_t(Entries[next].Count));
      }
      page->RecalcPageCompressedSize();
    }
    int64_t count = 0;
    for (size_t i = first; i < next; ++i) count += Entries[i].Count;
    above.push_back({Entries[first].Key, page.Number(), count});
  }
  // page still holds the last page made, here the only one of its level and therefore the root.
  if (above.size() == 1) page->SetPageType(Leaf ? ptRootLeaf : ptRootInterior);
  return above;
}

void TBTreeIndex::LoadSorted(const std::vector<TSortedKey>& Keys) {
  if (Keys.empty()) return;
  if (FPages.GetRootPageNumber(FState.IndexPos) != 0) {
    for (const TSortedKey& k : Keys) AddKey(k.Key, k.Number);
    return;
  }
  std::vector<TLoadEntry> level;
  level.reserve(Keys.size());
  for (const TSortedKey& k : Keys) level.push_back({k.Key, k.Number, 1});
  for (int depth = 1;; ++depth) {
    if (depth > kMaxIndexLevels) RaiseError(CORVANE_TABLEFULL, FPages.ErrorContext());
    level = LoadLevel(level, depth == 1);
    if (level.size() == 1) break;
  }
  // Set last, so the root number stays 0 until every level is complete.
  FPages.SetRootPageNumber(FState.IndexPos, level.front().Number);
}

}  // namespace corvane
