// TBTreeCursor: a position in the B-tree of the active index, and every
// way of setting it: by key (exact or nearest), by sequence number through
// the lower-key counts, first and last, and by steps across the leaf
// chain; with an optional key range and an optional filter bitmap.
//
// The position is the cursor's own copy of the leaf page (FCurrentPage),
// the 1-based entry in it (FCurKeyCounter) and the 1-based position of
// that key in the whole index (FSequenceNumber), with BOF and EOF. A range
// is a pair of padded key images turned into a pair of sequence numbers by
// two descents, so RecordCount and RecordNumber need no leaf walk.
//
// Walks restart when a page fetch reports a changed table or a step meets
// a sibling without entries; restarts are bounded (TBTreeRestarts), so a
// damaged file raises 8965 instead of spinning. MoveBy always fetches the
// page under the position afresh (copying it again only when the cached
// buffer's stamp moved since the copy) and repositions by key when that
// page is gone.
//
// Threads: used by the cursor's thread, under the table read lock the
// calling operation holds.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/cursor/btree_index.h"
#include "engine/cursor/btree_walk.h"
#include "engine/storage/data_bitmap.h"

namespace corvane {

class TBTreeCursor {
 public:
  TBTreeCursor(TBTreePages& Pages, const TKeyImageComparer& Keys, const TBTreeIndexState& State);

  // --- Range and filters ---
  // The keys the cursor sees lie between Begin and End (full, padded key
  // images); the bounds are computed at once.
  void SetRange(const uint8_t* BeginKey, const uint8_t* EndKey);
  // No range: bounds 1 and TableRecordCount.
  void ClearRangeState(int32_t TableRecordCount);
  // Records whose bit is clear are skipped; FilterRecordCount of them pass.
  // nullptr: no filters.
  void SetFilter(const TDataBitmap* FilterBitmap, int32_t FilterRecordCount);
  // The range bounds anew (after a change of the index).
  void CalcRangeBounds();

  // --- Positioning ---
  // Found when an equal key (passing the filters) is there. Nearest: the
  // first key at or after it, else the last with EOF. Not found and not
  // Nearest: the position stays.
  bool SeekKey(const uint8_t* KeyBuffer, bool Nearest, bool KeepEnds);
  // A key with equal field values (the record tail of a non-unique index
  // is not compared). Not found: the position stays.
  bool SeekExactKey(const uint8_t* KeyBuffer);
  // The N-th visible key (1-based); BOF before the first, EOF past the last.
  // With a filter, only keys whose record passes are counted.
  void SeekSequenceNumber(int32_t N);
  void SetToFirstKey();
  void SetToLastKey();
  // N visible keys forward (N > 0) or back; EOF or BOF when they run out.
  void MoveBy(int32_t N);
  void ClearPosition();
  // SeekKey(current key, Nearest, KeepEnds).
  void RepositionByKey();

  // --- Readers ---
  // REQUIRES: a current key (not both BOF and EOF).
  const uint8_t* GetCurrentKey() const { return FCurrentPage->GetKey(FCurKeyCounter); }
  // 1-based among the visible keys; with a filter, among the passing ones
  // (counted through the per-subtree filter counts, see below).
  int32_t RecordNumber();
  int32_t RecordCount() const;
  int32_t PhysicalRecordNumber() const;
  int32_t SequenceNumber() const { return FSequenceNumber; }
  int32_t BeginSequenceNumber() const { return FBeginSequenceNumber; }
  int32_t EndSequenceNumber() const { return FEndSequenceNumber; }
  bool AtBOF() const { return FBOF; }
  bool AtEOF() const { return FEOF; }
  bool HasPosition() const { return !(FBOF && FEOF) && FCurrentPage->NumberOfKeys() > 0; }
  const TPage& CurrentPage() const { return *FCurrentPage; }
  uint16_t CurKeyCounter() const { return FCurKeyCounter; }

  // --- Filter bitmap helpers and read-ahead ---
  // From entry Position of the current leaf on, sets in Bitmap the record
  // of every key not greater than EndKey, following the leaf chain; stops
  // at the first greater key, the last leaf, or a changed table.
  // REQUIRES: a current key; EndKey a full key image.
  void SetFilterBitsInRange(uint16_t Position, TDataBitmap& Bitmap, const uint8_t* EndKey);
  // Entries of Page from Position on (at most Count) whose record numbers
  // run one up (Forward) or one down from the first; 0 when Position is
  // not an entry. Stops at the page's end.
  static int32_t CountConsecutiveRecords(const TPage& Page, int32_t Count, uint16_t Position, bool Forward);
  // Records a read from the current key should ask the cache to read
  // ahead: the consecutive run from the current key, capped by
  // ReadAheadRecords; counted in the read-ahead totals. 0 without a key.
  int32_t GetReadAheadCount(int32_t Count, bool Forward);
  // Physical order: the records from From (whose bit must be set) to the
  // last set bit reached, crossing gaps of clear bits no longer than
  // Count / 4; at most Count.
  static int32_t BitmapReadAheadCount(const TDataBitmap& Bitmap, uint32_t From, int32_t Count, bool Forward);
  void SetReadAheadRecords(int32_t Value) { FReadAheadRecords = Value; }
  int64_t TotalReadAheads() const { return FTotalReadAheads; }
  int64_t TotalSizeReadAheads() const { return FTotalSizeReadAheads; }

 private:
  // Thrown inside a walk to start it again; caught by Walk.
  struct TRestart {};
  // A leaf spot found by a descent.
  struct TSpot {
    bool Empty = true;
    uint16_t KeyCounter = 0;
    int32_t Sequence = 0;
    bool Found = false;
  };
  enum TLeafSearch { lsExact, lsNearest, lsFirstGE, lsLastLE, lsFirst, lsLast };

  template <typename F>
  auto Walk(F&& body);
  int Compare(const uint8_t* A, const uint8_t* B, uint32_t Length) const {
    return FKeys.CompareKeys(A, B, Length);
  }
  int Compare(const uint8_t* A, const uint8_t* B) const { return Compare(A, B, FState.KeySize); }
  bool Passes(int32_t Record) const { return FFilterBitmap == nullptr || FFilterBitmap->BitSet(uint32_t(Record)); }
  bool PassesHere() const { return Passes(FCurrentPage->GetRecordNumber(FCurKeyCounter)); }
  bool InRange() const;

  // Root to leaf; the leaf lands in Leaf. Length is the compare length.
  TSpot Descend(const uint8_t* Key, uint32_t Length, TLeafSearch Search, TPage& Leaf);
  TSpot DescendByCount(int32_t Target, TPage& Leaf);
  void SetPosition(const TPage& Leaf, const TSpot& Spot);
  // Plain steps; false when there is no sibling (the position stays).
  bool StepNextPlain();
  bool StepPriorPlain();
  // The variant for the cursor's range and filters.
  bool StepNext();
  bool StepPrior();
  // After a nearest seek landed: forward onto a visible key at or after
  // the search key, else back; EOF set.
  void SettleForward(const uint8_t* KeyBuffer);
  int32_t BoundFirst(const uint8_t* Key);
  int32_t BoundLast(const uint8_t* Key);
  void FirstKey();
  void LastKey();

  // Filtered positions. The passing keys of each subtree are counted once
  // per filter and kept by page number; SetFilter, a range change or a
  // moved update stamp forgets them.
  template <typename F>
  auto FilterWalk(F&& body);
  void ResetFilterCounts();
  int64_t FilteredSubtreeCount(int32_t PageNumber, int Level);
  // Passing keys before Key (Inclusive: at or before it) in the index.
  int64_t FilteredRankOf(const uint8_t* Key, bool Inclusive);
  // The leaf spot of the Target-th passing key; not Found when fewer pass.
  TSpot DescendByFilteredCount(int64_t Target, TPage& Leaf);
  void SeekFilteredNumber(int32_t N);

  TBTreePages& FPages;
  const TKeyImageComparer& FKeys;
  TBTreeIndexState FState;

  std::unique_ptr<TPage> FCurrentPage;
  std::unique_ptr<TPage> FScratchPage;
  uint16_t FCurKeyCounter = 0;
  int32_t FSequenceNumber = 0;
  bool FBOF = true;
  bool FEOF = true;

  int32_t FTableRecordCount = 0;
  int32_t FBeginSequenceNumber = 0;
  int32_t FEndSequenceNumber = 0;
  std::vector<uint8_t> FBeginBuffer;
  std::vector<uint8_t> FEndBuffer;
  bool FRangeInEffect = false;

  const TDataBitmap* FFilterBitmap = nullptr;
  int32_t FFilterRecordCount = 0;
  // Page number -> passing keys below it; -1 while being counted.
  std::unordered_map<int32_t, int64_t> FFilterCounts;
  int32_t FFilterCountStamp = 0;

  int32_t FReadAheadRecords = 64;
  int64_t FTotalReadAheads = 0;
  int64_t FTotalSizeReadAheads = 0;
};

template <typename F>
auto TBTreeCursor::Walk(F&& body) {
  TBTreeRestarts restarts(FPages);
  for (;;) {
    try {
      return body();
    } catch (const TRestart&) {
      restarts.Restart();
    }
  }
}

template <typename F>
auto TBTreeCursor::FilterWalk(F&& body) {
  return Walk([&] {
    if (FPages.UpdateStamp() != FFilterCountStamp) ResetFilterCounts();
    try {
      return body();
    } catch (const TRestart&) {
      ResetFilterCounts();
      throw;
    }
  });
}

}  // namespace corvane
