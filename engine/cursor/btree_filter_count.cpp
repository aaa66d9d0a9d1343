// Positions counted through the filter bitmap. The number of passing keys
// below each page is counted once per filter and kept by page number, so a
// filtered record number, or the seek to one, is one descent that adds the
// kept counts of the pages left of the path.
#include <vector>

#include "engine/cursor/btree_cursor.h"

namespace corvane {

// Converts between a key and its number among the keys that pass the filter. FilteredRankOf goes
// from key to number and DescendByFilteredCount from number to leaf entry; both take subtree
// totals from FilteredSubtreeCount, which fills FFilterCounts on demand. The map is emptied
// together with taking a new update stamp, so the two belong together. SeekFilteredNumber joins
// the directions by adding the rank of the range start to the wanted number. A page that Get does
// not deliver ends the work with TRestart.
void TBTreeCursor::ResetFilterCounts() {
  FFilterCounts.clear();
  FFilterCountStamp = FPages.UpdateStamp();
}

// Answers from the map when the page is known; otherwise a leaf is counted entry by entry and an
// interior page is the sum of its children, found by recursion.
int64_t TBTreeCursor::FilteredSubtreeCount(int32_t PageNumber, int Level) {
  const auto kept = FFilterCounts.find(PageNumber);
  if (kept != FFilterCounts.end()) {
    // A page met again below itself: the child links loop.
    if (kept->second < 0) FPages.RaiseCorrupt();
    return kept->second;
  }
  if (Level > kMaxIndexLevels || PageNumber <= 0) FPages.RaiseCorrupt();
  TPageHold page(FPages);
  if (!page.Get(FState.IndexPos, PageNumber)) throw TRestart{};
  const uint16_t n = page->NumberOfKeys();
  if (n == 0) FPages.RaiseCorrupt();
  int64_t count = 0;
  if (IsLeafPage(page->PageType())) {
    for (uint16_t k = 1; k <= n; ++k) count += Passes(page->GetRecordNumber(k)) ? 1 : 0;
  } else {
    std::vector<int32_t> children(n);
    for (uint16_t k = 1; k <= n; ++k) children[k - 1u] = page->GetRecordNumber(k);
    // The child numbers are copied first because the page is given up here, so no interior page
    // stays held while the recursion goes down.
    page.Release();
    // The negative mark means "being counted"; the real total replaces it once the children are
    // summed.
    FFilterCounts[PageNumber] = -1;
    for (const int32_t child : children) count += FilteredSubtreeCount(child, Level + 1);
  }
  FFilterCounts[PageNumber] = count;
  return count;
}

// Passing keys before Key, plus Key itself when Inclusive. With 5, 3 and 4 passing keys below
// three children and Key under the third, the descent adds 5 + 3 and the leaf adds the passing
// entries up to Key.
int64_t TBTreeCursor::FilteredRankOf(const uint8_t* Key, bool Inclusive) {
  const int32_t root = FPages.GetRootPageNumber(FState.IndexPos);
  if (root == 0) return 0;
  TPageHold page(FPages);
  if (!page.Get(FState.IndexPos, root)) throw TRestart{};
  CheckRoot(FPages, *page);
  int64_t before = 0;
  for (int level = 1; IsInteriorPage(page->PageType()); ++level) {
    const uint16_t n = page->NumberOfKeys();
    if (level > kMaxIndexLevels || n == 0) FPages.RaiseCorrupt();
    // A key below the first separator gives 0; raising it to 1 enters the first child with nothing
    // to its left.
    const uint16_t k = std::max<uint16_t>(1, LastLessOrEqual(FKeys, *page, Key, FState.KeySize));
    std::vector<int32_t> left;
    for (uint16_t i = 1; i < k; ++i) left.push_back(page->GetRecordNumber(i));
    const int32_t child = page->GetRecordNumber(k);
    page.Release();
    for (const int32_t number : left) before += FilteredSubtreeCount(number, level + 1);
    if (!page.Get(FState.IndexPos, child)) throw TRestart{};
  }
  const uint16_t n = page->NumberOfKeys();
  if (!IsLeafPage(page->PageType()) || n == 0) FPages.RaiseCorrupt();
  for (uint16_t k = 1; k <= n; ++k) {
    const int c = Compare(page->GetKey(k), Key);
    if (c > 0 || (c == 0 && !Inclusive)) break;
    before += Passes(page->GetRecordNumber(k)) ? 1 : 0;
  }
  return before;
}

// Target is 1-based. Two sums run side by side: before counts passing keys, sequence the position
// among unfiltered keys. Say two children hold 10 keys each, 3 and 4 passing, and Target is 5: the
// first is skipped (before 3, sequence 11), the second entered. If its second passing key is entry
// 6, Sequence is 11 + 6 - 1 = 16.
TBTreeCursor::TSpot TBTreeCursor::DescendByFilteredCount(int64_t Target, TPage& Leaf) {
  TSpot spot;
  const int32_t root = FPages.GetRootPageNumber(FState.IndexPos);
  if (root == 0 || Target < 1) return spot;
  TPageHold page(FPages);
  if (!page.Get(FState.IndexPos, root)) throw TRestart{};
  CheckRoot(FPages, *page);
  int64_t before = 0;
  int64_t sequence = 1;
  for (int level = 1; IsInteriorPage(page->PageType()); ++level) {
    const uint16_t n = page->NumberOfKeys();
    if (level > kMaxIndexLevels || n == 0) FPages.RaiseCorrupt();
    std::vector<int32_t> children(n), counts(n);
    for (uint16_t k = 1; k <= n; ++k) {
      children[k - 1u] = page->GetRecordNumber(k);
      counts[k - 1u] = page->GetPageKeyCount(k);
    }
    page.Release();
    int32_t child = 0;
    for (uint16_t k = 0; k < n && child == 0; ++k) {
      const int64_t passing = FilteredSubtreeCount(children[k], level + 1);
      if (before + passing >= Target) {
        child = children[k];
      } else {
        before += passing;
        sequence += counts[k];
      }
    }
    if (child == 0) return spot;  // fewer keys pass
    if (!page.Get(FState.IndexPos, child)) throw TRestart{};
  }
  const uint16_t n = page->NumberOfKeys();
  if (!IsLeafPage(page->PageType()) || n == 0) FPages.RaiseCorrupt();
  for (uint16_t k = 1; k <= n; ++k) {
    // The increment runs for passing entries only, because the left side of the test
    // short-circuits.
    if (!Passes(page->GetRecordNumber(k)) || ++before < Target) continue;
    spot.Empty = false;
    spot.KeyCounter = k;
    spot.Sequence = int32_t(sequence + k - 1);
    spot.Found = true;
    Leaf.Copy(*page);
    return spot;
  }
  // A root leaf holds fewer; below a root the kept counts said the target
  // is here, so they are stale.
  if (page->PageType() == ptRootLeaf) return spot;
  throw TRestart{};
}

void TBTreeCursor::SeekFilteredNumber(int32_t N) {
  FilterWalk([&] {
    if (RecordCount() == 0) {
      ClearPosition();
      return;
    }
    FirstKey();
    if (!HasPosition()) return;
    if (N < 1) {
      FBOF = true;
      FEOF = false;
      return;
    }
    // N counts from the range start, the descent from the index start: with 4 passing keys before
    // the range, N = 3 looks for passing key 7.
    const int64_t base = FRangeInEffect ? FilteredRankOf(FBeginBuffer.data(), false) : 0;
    const TSpot spot = DescendByFilteredCount(base + N, *FScratchPage);
    if (spot.Found) {
      SetPosition(*FScratchPage, spot);
      // A key found beyond the range end falls through to LastKey, as does a number larger than
      // the passing keys.
      if (InRange()) return;
    }
    LastKey();
    if (!HasPosition()) return;
    FEOF = true;
    FBOF = false;
  });
}

}  // namespace corvane
