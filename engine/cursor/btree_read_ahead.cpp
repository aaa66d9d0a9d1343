// Filter bits set from a stretch of the leaf chain, runs of consecutive
// record numbers along a leaf, and the read-ahead counts built on them.
#include <algorithm>

#include "engine/cursor/btree_cursor.h"

namespace corvane {

void TBTreeCursor::SetFilterBitsInRange(uint16_t Position, TDataBitmap& Bitmap, const uint8_t* EndKey) {
  if (!HasPosition()) return;
  TPageHold page(FPages);
  if (!page.Get(FState.IndexPos, FCurrentPage->Number())) return;
  uint16_t first = std::max<uint16_t>(1, Position);
  for (;;) {
    const uint16_t n = page->NumberOfKeys();
    if (n == 0 || !IsLeafPage(page->PageType())) return;
    // The whole page when its last key is in; else up to the last key <= EndKey.
    const uint16_t last = Compare(page->GetKey(n), EndKey) <= 0 ? n : LastLessOrEqual(FKeys, *page, EndKey, FState.KeySize);
    for (uint16_t k = first; k <= last; ++k) Bitmap.SetBit(uint32_t(page->GetRecordNumber(k)));
    const int32_t right = page->RightNumber();
    if (last < n || right == 0) return;
    if (!page.Get(FState.IndexPos, right)) return;
    first = 1;
  }
}

int32_t TBTreeCursor::CountConsecutiveRecords(const TPage& Page, int32_t Count, uint16_t Position, bool Forward) {
  const uint16_t n = Page.NumberOfKeys();
  if (Position < 1 || Position > n || Count <= 0) return 0;
  const int32_t step = Forward ? 1 : -1;
  int32_t counted = 1;
  int32_t previous = Page.GetRecordNumber(Position);
  for (int32_t k = Position + step; counted < Count && k >= 1 && k <= n; k += step) {
    const int32_t record = Page.GetRecordNumber(uint16_t(k));
    if (record != previous + step) break;
    previous = record;
    ++counted;
  }
  return counted;
}

int32_t TBTreeCursor::GetReadAheadCount(int32_t Count, bool Forward) {
  if (!HasPosition()) return 0;
  const int32_t count =
      std::min(CountConsecutiveRecords(*FCurrentPage, Count, FCurKeyCounter, Forward), std::max(0, FReadAheadRecords));
  ++FTotalReadAheads;
  FTotalSizeReadAheads += count;
  return count;
}

int32_t TBTreeCursor::BitmapReadAheadCount(const TDataBitmap& Bitmap, uint32_t From, int32_t Count, bool Forward) {
  if (Count <= 0 || !Bitmap.BitSet(From)) return 0;
  const int64_t longest_gap = Count / 4;
  // Records spanned up to the last set bit reached, jumping from set bit to
  // set bit; crossed gaps are read too.
  // The next set bit is looked for no further than the gap may reach and
  // the count allows.
  int32_t span = 1;
  uint32_t last = From;
  for (;;) {
    const int64_t room = int64_t(Count) - span;
    if (room <= 0) break;
    uint32_t next = last;
    if (!Bitmap.NearBitSet(next, uint32_t(std::min<int64_t>(longest_gap + 1, room)), Forward)) break;
    span = int32_t((Forward ? int64_t(next) - int64_t(From) : int64_t(From) - int64_t(next)) + 1);
    last = next;
  }
  return span;
}

}  // namespace corvane
