// Descents of the tree: seeks by key and by sequence number, first and
// last keys, and the sequence numbers of a range.
#include <algorithm>

#include "engine/cursor/btree_cursor.h"

namespace corvane {

// Turns a key or a sequence number into a leaf entry by walking from the root, and moves the
// cursor there. Descend and DescendByCount copy the leaf they reach into a caller's page and
// return a TSpot; SetPosition then makes that pair the current position, and the seeks settle it
// against range and filter. A page that cannot be had because the table changed throws TRestart,
// so these descents belong inside Walk, which runs the step again. The range bounds are kept as
// sequence numbers found by the same descents.
TBTreeCursor::TBTreeCursor(TBTreePages& Pages, const TKeyImageComparer& Keys, const TBTreeIndexState& State)
    : FPages(Pages),
      FKeys(Keys),
      FState(State),
      FCurrentPage(Pages.CreatePage(State.IndexPos)),
      FScratchPage(Pages.CreatePage(State.IndexPos)),
      FBeginBuffer(State.KeySize, 0),
      FEndBuffer(State.KeySize, 0) {}

// Sums the keys left of the chosen path on the way down, so the spot carries its sequence number
// without a leaf scan. A tree without a root gives a spot that is still Empty, and Leaf is then
// untouched.
TBTreeCursor::TSpot TBTreeCursor::Descend(const uint8_t* Key, uint32_t Length, TLeafSearch Search, TPage& Leaf) {
  TSpot spot;
  const int32_t root = FPages.GetRootPageNumber(FState.IndexPos);
  if (root == 0) return spot;
  TPageHold page(FPages);
  if (!page.Get(FState.IndexPos, root)) throw TRestart{};
  CheckRoot(FPages, *page);
  int64_t sequence = 1;
  for (int levels = 1; IsInteriorPage(page->PageType()); ++levels) {
    const uint16_t n = page->NumberOfKeys();
    if (levels > kMaxIndexLevels || n == 0) FPages.RaiseCorrupt();
    uint16_t k = Search == lsFirst ? 1 : Search == lsLast ? n : LastLessOrEqual(FKeys, *page, Key, Length);
    // A key below the first separator still belongs under the first child, where an insert
    // position or a miss is decided.
    if (k == 0) k = 1;
    sequence += page->GetPageKeyCount(k);
    // The child number is read before Get gives the parent back, so the walk holds one page at a
    // time.
    if (!page.Get(FState.IndexPos, page->GetRecordNumber(k))) throw TRestart{};
  }
  const uint16_t n = page->NumberOfKeys();
  if (!IsLeafPage(page->PageType()) || n == 0) FPages.RaiseCorrupt();
  uint16_t k = 1;
  switch (Search) {
    case lsExact:
    case lsLastLE:
      // Zero, meaning that every key is greater, becomes entry 1; Found below then stays false
      // because the keys differ.
      k = std::max<uint16_t>(1, LastLessOrEqual(FKeys, *page, Key, Length));
      break;
    case lsNearest:
    case lsFirstGE:
      // When every key of the leaf is smaller, the search yields n + 1 and is clamped to n. The
      // caller must therefore compare the key again and perhaps step into the next leaf.
      k = std::min<uint16_t>(n, FirstGreaterOrEqual(FKeys, *page, Key, Length));
      break;
    case lsFirst:
      break;
    case lsLast:
      k = n;
      break;
  }
  spot.Empty = false;
  spot.KeyCounter = k;
  spot.Sequence = int32_t(sequence + k - 1);
  spot.Found = Key != nullptr && Compare(page->GetKey(k), Key, Length) == 0;
  // The copy lets the spot outlast the hold, which ends on return.
  Leaf.Copy(*page);
  return spot;
}

// Skips whole subtrees while their keys end before Target. With children of 10, 20 and 30 keys and
// Target 25, the first is skipped (before = 10), the second reaches 30, and the leaf entry is 25 -
// 10 = 15. A Target outside the tree is clamped to an end entry and leaves Found false.
TBTreeCursor::TSpot TBTreeCursor::DescendByCount(int32_t Target, TPage& Leaf) {
  TSpot spot;
  const int32_t root = FPages.GetRootPageNumber(FState.IndexPos);
  if (root == 0) return spot;
  TPageHold page(FPages);
  if (!page.Get(FState.IndexPos, root)) throw TRestart{};
  CheckRoot(FPages, *page);
  int64_t before = 0;
  for (int levels = 1; IsInteriorPage(page->PageType()); ++levels) {
    const uint16_t n = page->NumberOfKeys();
    if (levels > kMaxIndexLevels || n == 0) FPages.RaiseCorrupt();
    uint16_t k = 1;
    while (k < n && before + page->GetLowerKeyCount(k) < Target) before += page->GetLowerKeyCount(k++);
    if (!page.Get(FState.IndexPos, page->GetRecordNumber(k))) throw TRestart{};
  }
  const uint16_t n = page->NumberOfKeys();
  if (!IsLeafPage(page->PageType()) || n == 0) FPages.RaiseCorrupt();
  const uint16_t k = uint16_t(std::clamp<int64_t>(Target - before, 1, n));
  spot.Empty = false;
  spot.KeyCounter = k;
  spot.Sequence = int32_t(before + k);
  spot.Found = before + k == Target;
  Leaf.Copy(*page);
  return spot;
}

// A leaf in the scratch page is swapped in instead of copied, so the scratch page afterwards holds
// the former current page. Both end flags are cleared here; a caller that wants one set must do so
// afterwards.
void TBTreeCursor::SetPosition(const TPage& Leaf, const TSpot& Spot) {
  if (&Leaf == FScratchPage.get())
    std::swap(FCurrentPage, FScratchPage);
  else
    FCurrentPage->Copy(Leaf);
  FCurKeyCounter = Spot.KeyCounter;
  FSequenceNumber = Spot.Sequence;
  FBOF = false;
  FEOF = false;
}

// --- Seeks ---

void TBTreeCursor::SettleForward(const uint8_t* KeyBuffer) {
  // The descent may have stopped on a smaller key: with leaves 10, 20 and 30, 40, a search for 25
  // lands on 20 and needs the step to 30.
  if (Compare(GetCurrentKey(), KeyBuffer) >= 0 && PassesHere() && InRange()) return;
  if (StepNext()) return;
  // Nothing visible after the search key: the last visible key, with EOF.
  if (!(PassesHere() && InRange()) && !StepPrior()) {
    ClearPosition();
    return;
  }
  FEOF = true;
}

// Returns true for an exact, visible match alone; a nearest seek that settles elsewhere returns
// false but has moved. An exact miss inside the range leaves the position as it was.
bool TBTreeCursor::SeekKey(const uint8_t* KeyBuffer, bool Nearest, bool KeepEnds) {
  const bool was_bof = FBOF, was_eof = FEOF;
  int attempts = 0;
  const bool found = Walk([&] {
    ++attempts;
    if (RecordCount() == 0) {
      ClearPosition();
      return false;
    }
    if (FRangeInEffect && Compare(KeyBuffer, FBeginBuffer.data()) < 0) {
      FirstKey();
      return false;
    }
    if (FRangeInEffect && Compare(KeyBuffer, FEndBuffer.data()) > 0) {
      LastKey();
      return false;
    }
    const TSpot spot = Descend(KeyBuffer, FState.KeySize, Nearest ? lsNearest : lsExact, *FScratchPage);
    if (spot.Empty) {
      ClearPosition();
      return false;
    }
    const bool passes = Passes(FScratchPage->GetRecordNumber(spot.KeyCounter));
    if (spot.Found && passes) {
      SetPosition(*FScratchPage, spot);
      return true;
    }
    if (!Nearest) return false;
    SetPosition(*FScratchPage, spot);
    SettleForward(KeyBuffer);
    return false;
  });
  // The seek clears the end flags, so an earlier BOF or EOF is set again if the new position is
  // still at that end. Each probe steps outward and, when that succeeds, steps back. After a
  // restart the flags are not carried over.
  if (KeepEnds && attempts == 1 && HasPosition()) {
    const bool at_eof = FEOF;
    if (was_bof) {
      if (!StepPrior()) FBOF = true;
      else StepNext();
    }
    if (was_eof) {
      if (!StepNext()) FEOF = true;
      else StepPrior();
    } else {
      // Puts back the EOF the seek itself decided, whatever the BOF probe did to it.
      FEOF = at_eof;
    }
  }
  return found;
}

bool TBTreeCursor::SeekExactKey(const uint8_t* KeyBuffer) {
  // Without KeyUnique the last four bytes are left out of the comparison: a KeySize of 14 compares
  // 10. Neither range nor filter is tested in this seek.
  const uint32_t length = FState.KeyUnique ? FState.KeySize : uint32_t(FState.KeySize) - 4u;
  return Walk([&] {
    const TSpot spot = Descend(KeyBuffer, length, lsExact, *FScratchPage);
    if (spot.Empty) {
      ClearPosition();
      return false;
    }
    if (!spot.Found) return false;
    SetPosition(*FScratchPage, spot);
    return true;
  });
}

void TBTreeCursor::RepositionByKey() {
  if (!HasPosition() || RecordCount() == 0) {
    ClearPosition();
    return;
  }
  // Copied because the seek replaces the page the current key is read from.
  const std::vector<uint8_t> key(GetCurrentKey(), GetCurrentKey() + FState.KeySize);
  SeekKey(key.data(), true, true);
}

// N counts from 1 within the range. A number before the first visible key stays on that key with
// BOF, one past the last stays there with EOF.
void TBTreeCursor::SeekSequenceNumber(int32_t N) {
  if (FFilterBitmap != nullptr) {
    SeekFilteredNumber(N);
    return;
  }
  Walk([&] {
    if (RecordCount() == 0) {
      ClearPosition();
      return;
    }
    FirstKey();
    if (!HasPosition()) return;
    if (N < FSequenceNumber - FBeginSequenceNumber + 1) {
      FBOF = true;
      FEOF = false;
      return;
    }
    LastKey();
    if (!HasPosition()) return;
    if (FSequenceNumber - FBeginSequenceNumber + 1 < N) {
      FEOF = true;
      FBOF = false;
      return;
    }
    // Back to a number in the whole index: with the range beginning at 5, N = 3 means entry 7.
    const int32_t target = N + FBeginSequenceNumber - 1;
    if (FState.NoKeyStatistics) {
      // No counts to descend by: step from the first key.
      FirstKey();
      while (FSequenceNumber < target && StepNext()) {
      }
    } else {
      SetPosition(*FScratchPage, DescendByCount(target, *FScratchPage));
    }
    if (PassesHere() && InRange()) return;
    if (!StepNext()) {
      if (!StepPrior()) ClearPosition();
      FEOF = true;
    }
  });
}

// Throws TRestart through its descent, so callers outside a Walk use SetToFirstKey.
void TBTreeCursor::FirstKey() {
  if (RecordCount() == 0) {
    ClearPosition();
    return;
  }
  const TSpot spot = FRangeInEffect ? Descend(FBeginBuffer.data(), FState.KeySize, lsFirstGE, *FScratchPage)
                                    : Descend(nullptr, 0, lsFirst, *FScratchPage);
  if (spot.Empty) {
    ClearPosition();
    return;
  }
  SetPosition(*FScratchPage, spot);
  if (FRangeInEffect) {
    bool visible = true;
    // For a range of 25 to 40 over leaves 10, 20 and 30, 50, the descent stops on 20 and one step
    // reaches 30. For 25 to 28 that step passes the end, and the position is cleared.
    if (Compare(GetCurrentKey(), FBeginBuffer.data()) < 0)
      visible = StepNextPlain() && Compare(GetCurrentKey(), FEndBuffer.data()) <= 0;
    else if (Compare(GetCurrentKey(), FEndBuffer.data()) > 0)
      visible = StepPriorPlain() && Compare(GetCurrentKey(), FBeginBuffer.data()) >= 0;
    if (!visible) {
      ClearPosition();
      return;
    }
  }
  if (!PassesHere() && !StepNext()) {
    ClearPosition();
    return;
  }
  FBOF = false;
  FEOF = false;
}

void TBTreeCursor::LastKey() {
  if (RecordCount() == 0) {
    ClearPosition();
    return;
  }
  // The mirror of FirstKey: it lands on the last key not above the end bound, and the range is
  // checked before the filter.
  const TSpot spot = FRangeInEffect ? Descend(FEndBuffer.data(), FState.KeySize, lsLastLE, *FScratchPage)
                                    : Descend(nullptr, 0, lsLast, *FScratchPage);
  if (spot.Empty) {
    ClearPosition();
    return;
  }
  SetPosition(*FScratchPage, spot);
  if (FRangeInEffect) {
    bool visible = true;
    if (Compare(GetCurrentKey(), FEndBuffer.data()) > 0)
      visible = StepPriorPlain() && Compare(GetCurrentKey(), FBeginBuffer.data()) >= 0;
    else if (Compare(GetCurrentKey(), FBeginBuffer.data()) < 0)
      visible = StepNextPlain() && Compare(GetCurrentKey(), FEndBuffer.data()) <= 0;
    if (!visible) {
      ClearPosition();
      return;
    }
  }
  if (!PassesHere() && !StepPrior()) {
    ClearPosition();
    return;
  }
  FBOF = false;
  FEOF = false;
}

void TBTreeCursor::SetToFirstKey() {
  Walk([&] { FirstKey(); });
}

void TBTreeCursor::SetToLastKey() {
  Walk([&] { LastKey(); });
}

// --- Range bounds ---

void TBTreeCursor::SetRange(const uint8_t* BeginKey, const uint8_t* EndKey) {
  FBeginBuffer.assign(BeginKey, BeginKey + FState.KeySize);
  FEndBuffer.assign(EndKey, EndKey + FState.KeySize);
  // Must be set before CalcRangeBounds, which otherwise takes the whole table.
  FRangeInEffect = true;
  CalcRangeBounds();
}

void TBTreeCursor::ClearRangeState(int32_t TableRecordCount) {
  std::fill(FBeginBuffer.begin(), FBeginBuffer.end(), 0);
  std::fill(FEndBuffer.begin(), FEndBuffer.end(), 0);
  FTableRecordCount = TableRecordCount;
  FRangeInEffect = false;
  ResetFilterCounts();
  FBeginSequenceNumber = 1;
  FEndSequenceNumber = TableRecordCount;
}

// The bitmap is kept by pointer, so it must outlive its use here.
void TBTreeCursor::SetFilter(const TDataBitmap* FilterBitmap, int32_t FilterRecordCount) {
  FFilterBitmap = FilterBitmap;
  FFilterRecordCount = FilterBitmap != nullptr ? FilterRecordCount : 0;
  CalcRangeBounds();
}

// Returns 0 when no key reaches Key. The end bound is not looked at: over 10, 20, 30 a range of 25
// to 28 begins at 3 and ends at 2, which marks it empty.
int32_t TBTreeCursor::BoundFirst(const uint8_t* Key) {
  const TSpot spot = Descend(Key, FState.KeySize, lsFirstGE, *FScratchPage);
  if (spot.Empty) return 0;
  if (Compare(FScratchPage->GetKey(spot.KeyCounter), Key) >= 0) return spot.Sequence;
  // Every key of the leaf is smaller: the next leaf's first key.
  const int32_t right = FScratchPage->RightNumber();
  if (right == 0) return 0;
  TPageHold page(FPages);
  // A sibling without entries is treated like a changed table.
  if (!page.Get(FState.IndexPos, right) || page->NumberOfKeys() == 0) throw TRestart{};
  return Compare(page->GetKey(1), Key) >= 0 ? spot.Sequence + 1 : 0;
}

int32_t TBTreeCursor::BoundLast(const uint8_t* Key) {
  const TSpot spot = Descend(Key, FState.KeySize, lsLastLE, *FScratchPage);
  if (spot.Empty) return 0;
  if (Compare(FScratchPage->GetKey(spot.KeyCounter), Key) <= 0) return spot.Sequence;
  // Every key of the leaf is greater: the previous leaf's last key.
  const int32_t left = FScratchPage->LeftNumber();
  if (left == 0) return 0;
  TPageHold page(FPages);
  if (!page.Get(FState.IndexPos, left) || page->NumberOfKeys() == 0) throw TRestart{};
  // The spot was clamped to entry 1, so the left neighbour's last key is one number lower.
  return Compare(page->GetKey(page->NumberOfKeys()), Key) <= 0 ? spot.Sequence - 1 : 0;
}

void TBTreeCursor::CalcRangeBounds() {
  ResetFilterCounts();
  if (!FRangeInEffect || FFilterBitmap != nullptr) {
    FBeginSequenceNumber = 1;
    FEndSequenceNumber = FTableRecordCount;
    return;
  }
  if (Compare(FBeginBuffer.data(), FEndBuffer.data()) > 0) {
    FBeginSequenceNumber = 0;
    FEndSequenceNumber = 0;
    return;
  }
  // Both bounds share one Walk, so a restart computes both again.
  Walk([&] {
    FBeginSequenceNumber = BoundFirst(FBeginBuffer.data());
    FEndSequenceNumber = BoundLast(FEndBuffer.data());
  });
}

}  // namespace corvane
