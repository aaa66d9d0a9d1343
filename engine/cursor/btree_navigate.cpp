// Steps along the leaf chain, MoveBy, the empty position and the readers.
#include <cstdlib>

#include "engine/cursor/btree_cursor.h"

namespace corvane {

// Moves the cursor along the leaf entries and reports its place. The position is a copied leaf in
// FCurrentPage, a 1-based entry in FCurKeyCounter and the unfiltered index position in
// FSequenceNumber, which the plain steps advance together. StepNext and StepPrior add the range
// and filter tests to them, and MoveBy refreshes the copied leaf before repeating those steps.
// Both range bounds are inclusive. The readers use the sequence numbers without a filter and the
// filter's counts with one.
bool TBTreeCursor::InRange() const {
  return !FRangeInEffect || (Compare(GetCurrentKey(), FBeginBuffer.data()) >= 0 &&
                             Compare(GetCurrentKey(), FEndBuffer.data()) <= 0);
}

bool TBTreeCursor::StepNextPlain() {
  if (FCurKeyCounter < FCurrentPage->NumberOfKeys()) {
    ++FCurKeyCounter;
    ++FSequenceNumber;
    return true;
  }
  // The leaf's last entry is reached, so the chain leads on; 0 marks the right end and leaves the
  // position as it was.
  const int32_t right = FCurrentPage->RightNumber();
  if (right == 0) return false;
  TPageHold page(FPages);
  // A changed table, or a sibling without entries: walk again.
  if (!page.Get(FState.IndexPos, right) || page->NumberOfKeys() == 0 || !IsLeafPage(page->PageType()))
    throw TRestart{};
  FCurrentPage->Copy(*page);
  FCurKeyCounter = 1;
  ++FSequenceNumber;
  return true;
}

bool TBTreeCursor::StepPriorPlain() {
  if (FCurKeyCounter > 1) {
    --FCurKeyCounter;
    --FSequenceNumber;
    return true;
  }
  const int32_t left = FCurrentPage->LeftNumber();
  if (left == 0) return false;
  TPageHold page(FPages);
  if (!page.Get(FState.IndexPos, left) || page->NumberOfKeys() == 0 || !IsLeafPage(page->PageType()))
    throw TRestart{};
  FCurrentPage->Copy(*page);
  // Coming from the right, the step lands on the last entry of the left leaf.
  FCurKeyCounter = page->NumberOfKeys();
  --FSequenceNumber;
  return true;
}

namespace {

// The spot a failed step returns to.
struct TSavedSpot {
  // Kept by number, since the steps overwrite FCurrentPage with other leaves.
  int32_t Page;
  uint16_t KeyCounter;
  int32_t Sequence;
};

}  // namespace

// A step of the range and filter variants: onto the next visible key, or
// false with the position back where it was.
bool TBTreeCursor::StepNext() {
  if (!FRangeInEffect && FFilterBitmap == nullptr) return StepNextPlain();
  const TSavedSpot saved{FCurrentPage->Number(), FCurKeyCounter, FSequenceNumber};
  bool moved = false;
  for (;;) {
    if (!StepNextPlain() || (FRangeInEffect && Compare(GetCurrentKey(), FEndBuffer.data()) > 0)) break;
    moved = true;
    if (PassesHere()) return true;
  }
  if (moved || FCurrentPage->Number() != saved.Page) {
    if (FCurrentPage->Number() != saved.Page) {
      TPageHold page(FPages);
      if (!page.Get(FState.IndexPos, saved.Page) || page->NumberOfKeys() < saved.KeyCounter) throw TRestart{};
      FCurrentPage->Copy(*page);
    }
    FCurKeyCounter = saved.KeyCounter;
    FSequenceNumber = saved.Sequence;
  }
  return false;
}

// Entries the filter hides are passed over until a visible one, the range start or the left end of
// the chain. On failure the counter and sequence are put back in any case, and the leaf is read
// again only if the walk left it.
bool TBTreeCursor::StepPrior() {
  if (!FRangeInEffect && FFilterBitmap == nullptr) return StepPriorPlain();
  const TSavedSpot saved{FCurrentPage->Number(), FCurKeyCounter, FSequenceNumber};
  for (;;) {
    if (!StepPriorPlain() || (FRangeInEffect && Compare(GetCurrentKey(), FBeginBuffer.data()) < 0)) break;
    if (PassesHere()) return true;
  }
  if (FCurrentPage->Number() != saved.Page) {
    TPageHold page(FPages);
    // A leaf with fewer entries than the saved counter has changed, so the old spot cannot be
    // restored from it.
    if (!page.Get(FState.IndexPos, saved.Page) || page->NumberOfKeys() < saved.KeyCounter) throw TRestart{};
    FCurrentPage->Copy(*page);
  }
  FCurKeyCounter = saved.KeyCounter;
  FSequenceNumber = saved.Sequence;
  return false;
}

void TBTreeCursor::MoveBy(int32_t N) {
  if (N == 0) return;
  Walk([&] {
    if (RecordCount() == 0) {
      ClearPosition();
      return;
    }
    if (!HasPosition()) {
      if (N > 0) FirstKey();
      else LastKey();
      if (!HasPosition()) return;
      // Landing on the first or last key counts as one step: N = 3 leaves two, and N = 1 leaves
      // none, so the loop below does not run.
      N += N > 0 ? -1 : 1;
    }
    // The page under the position afresh: another cursor may have changed
    // or freed it. A copy of the cached page as it still is stays.
    {
      TPageHold page(FPages);
      if (!page.Get(FState.IndexPos, FCurrentPage->Number())) throw TRestart{};
      if (page->NumberOfKeys() == 0 || !IsLeafPage(page->PageType())) {
        // The hold is given up before RepositionByKey looks for the key's present place; the walk
        // then starts over.
        page.Release();
        RepositionByKey();
        throw TRestart{};
      }
      if (!FCurrentPage->IsUnchangedCopyOf(*page)) FCurrentPage->Copy(*page);
      // A refreshed leaf may be shorter: entry 9 on a leaf that now has 6 becomes 6.
      if (FCurKeyCounter > FCurrentPage->NumberOfKeys()) FCurKeyCounter = FCurrentPage->NumberOfKeys();
      if (FCurKeyCounter == 0) FCurKeyCounter = 1;
    }
    const bool forward = N > 0;
    for (int32_t steps = std::abs(N); steps > 0; --steps) {
      if (forward ? StepNext() : StepPrior()) {
        FBOF = false;
        FEOF = false;
        continue;
      }
      // No visible key lies ahead. If the present key is not visible either, the nearest one in
      // the other direction is taken, and without one the position is cleared.
      if (!(PassesHere() && InRange()) && !(forward ? StepPrior() : StepNext())) {
        ClearPosition();
        return;
      }
      if (forward) FEOF = true;
      else FBOF = true;
      return;
    }
  });
}

// Both end flags together stand for an empty view. The zeros make RecordCount answer 0 with or
// without a filter.
void TBTreeCursor::ClearPosition() {
  FSequenceNumber = 0;
  FBeginSequenceNumber = 0;
  FEndSequenceNumber = 0;
  FFilterRecordCount = 0;
  FCurKeyCounter = 0;
  FBOF = true;
  FEOF = true;
  FCurrentPage->Initialize(FState.IndexPos);
}

int32_t TBTreeCursor::RecordNumber() {
  if (!HasPosition() || FSequenceNumber == 0) return 0;
  // With the range starting at sequence 11, the key at 15 is record 5.
  if (FFilterBitmap == nullptr) return FSequenceNumber - FBeginSequenceNumber + 1;
  return FilterWalk([&] {
    const int64_t before = FRangeInEffect ? FilteredRankOf(FBeginBuffer.data(), false) : 0;
    // Passing keys up to and including the current one, less those before the range: 9 - 4 gives
    // record 5.
    return int32_t(FilteredRankOf(GetCurrentKey(), true) - before);
  });
}

int32_t TBTreeCursor::RecordCount() const {
  if (FFilterBitmap != nullptr) return FFilterRecordCount;
  if (FBeginSequenceNumber == 0 || FEndSequenceNumber == 0) return 0;
  // Bounds 11 and 20 give 10 records; an end before the begin, such as 8 and 7 or lower, gives 0.
  return std::max(0, FEndSequenceNumber - FBeginSequenceNumber + 1);
}

// The record number stored in the leaf entry, not a place in the key order; 0 without a position.
int32_t TBTreeCursor::PhysicalRecordNumber() const {
  return HasPosition() ? FCurrentPage->GetRecordNumber(FCurKeyCounter) : 0;
}

}  // namespace corvane
