// Navigation of a data cursor: the active index, first and last, steps,
// record numbers, ranges and keeping the position after a change. Index
// order walks the active index's B-tree (TBTreeCursor); physical order
// walks the record slots and skips the free ones.
#include <algorithm>
#include <cstring>

#include "engine/cursor/btree_cursor.h"
#include "engine/cursor/cursor_table_pages.h"
#include "engine/cursor/data_cursor.h"
#include "engine/cursor/filter_list.h"
#include "engine/storage/data_table.h"
#include "engine/storage/memory_errors.h"
#include "engine/storage/record.h"
#include "engine/storage/record_image.h"
#include "engine/storage/locale_compare.h"

namespace corvane {

namespace {

// Releases the table read lock of a read operation on every path.
class TReadOperation {
 public:
  // The check may take the read lock, which then lasts as long as this object. It is therefore
  // declared before the first move of an operation.
  explicit TReadOperation(TDataCursor& Cursor) : FCursor(Cursor) { FCursor.CheckTableChanges(); }
  ~TReadOperation() {
    // A destructor that throws ends the program, so an error from unlocking is swallowed here.
    try {
      FCursor.ReadUnlockTable();
    } catch (...) {
    }
  }
  // A copy would release the same lock a second time.
  TReadOperation(const TReadOperation&) = delete;
  TReadOperation& operator=(const TReadOperation&) = delete;

 private:
  TDataCursor& FCursor;
};

}  // namespace

// --- The navigation tree ---

void TDataCursor::AttachTreeCursor() {
  // In these cases there is no tree. The moves below test FTreeCursor for null to choose between
  // index order and physical order.
  if (IsPhysicalNavigation() || FIndexPos == kTextIndexPos || FPages == nullptr) {
    FTreeCursor.reset();
    return;
  }
  FTreeCursor = std::make_unique<TBTreeCursor>(*FPages, *this, ActiveTreeState());
  // A new tree starts on the whole table, so a range of the former tree no longer applies. A
  // caller that wants one must set it again.
  FTreeCursor->ClearRangeState(Table().RecordCount());
  FRangeInEffect = false;
}

// Needs a tree. It must follow each move of the tree, because the rest of the cursor reads these
// copied fields and not the tree.
void TDataCursor::SyncFromTree() {
  const TBTreeCursor& tree = *FTreeCursor;
  FBOF = tree.AtBOF();
  FEOF = tree.AtEOF();
  // Negative numbers are cut to 0 before the cast; -1 would otherwise become 4294967295.
  FSequenceNumber = uint32_t(std::max(0, tree.SequenceNumber()));
  FBeginSequenceNumber = uint32_t(std::max(0, tree.BeginSequenceNumber()));
  FEndSequenceNumber = uint32_t(std::max(0, tree.EndSequenceNumber()));
  FCurKeyCounter = tree.CurKeyCounter();
  FCurRecordNumber = tree.HasPosition() ? uint32_t(tree.PhysicalRecordNumber()) : 0;
  // Record 0 with both flags set is the cursor's form of having no record, and other methods test
  // for it.
  if (!tree.HasPosition()) FBOF = FEOF = true;
}

// --- Physical order ---

bool TDataCursor::PhysicalVisible(uint32_t RecordNumber, TReadDirection Direction) {
  TDataTable& table = Table();
  // Slots are numbered from 1 to PhysicalRecordsUsed; 0 means none.
  if (RecordNumber == 0 || RecordNumber > uint32_t(table.PhysicalRecordsUsed())) return false;
  // The filter is asked first, which spares reading a record it rejects.
  if (!FilterPasses(RecordNumber)) return false;
  // The probe reads into FHashRecord, so FCurrentRecord survives a search that finds nothing.
  // TakeVisibleRecord relies on these bytes.
  ReadRecord(RecordNumber, *FHashRecord, Direction);
  return GetRecordStatus(FHashRecord->Data()) != rsFree;
}

// Gives the first visible slot after From, or 0. With slots 1 to 9 in use and slot 5 free, a From
// of 4 gives 6, and a From of 9 gives 0.
uint32_t TDataCursor::PhysicalNext(uint32_t From) {
  const uint32_t used = uint32_t(Table().PhysicalRecordsUsed());
  if (FilterActive()) {
    // Straight to the next record the filters let through.
    const TDataBitmap& bits = FFilterList->FilterBitmap();
    // NextBitSet moves n itself, so the loop has no step of its own. The bound stops at the used
    // slots even if a later bit is set.
    for (uint32_t n = From; bits.NextBitSet(n) && n <= used;)
      if (PhysicalVisible(n, rdForward)) return n;
    return 0;
  }
  for (uint32_t n = From + 1; n <= used; ++n)
    if (PhysicalVisible(n, rdForward)) return n;
  return 0;
}

uint32_t TDataCursor::PhysicalPrior(uint32_t From) {
  // From itself is excluded, so a start of one past the last slot includes that slot. With 10
  // slots used, a From of 50 is cut to 11 and slot 10 is tried first.
  const uint32_t start = std::min(From, uint32_t(Table().PhysicalRecordsUsed()) + 1);
  if (FilterActive()) {
    const TDataBitmap& bits = FFilterList->FilterBitmap();
    for (uint32_t n = start; bits.PriorBitSet(n);)
      if (PhysicalVisible(n, rdBackward)) return n;
    return 0;
  }
  // Stopping at n > 1 keeps n - 1 at 1 or above; slot 0 is never tried.
  for (uint32_t n = start; n > 1; --n)
    if (PhysicalVisible(n - 1, rdBackward)) return n - 1;
  return 0;
}

// --- Moves ---

void TDataCursor::MoveToFirst() {
  if (FTreeCursor) {
    FTreeCursor->SetToFirstKey();
    SyncFromTree();
    return;
  }
  // This sets the number and flags but does not load FCurrentRecord, so callers follow it with
  // RefreshCurrentRecord. Both flags are set just when no slot is visible.
  FCurRecordNumber = PhysicalNext(0);
  FBOF = FEOF = FCurRecordNumber == 0;
}

void TDataCursor::MoveToLast() {
  if (FTreeCursor) {
    FTreeCursor->SetToLastKey();
    SyncFromTree();
    return;
  }
  // One past the last used slot, since PhysicalPrior leaves out its starting point.
  FCurRecordNumber = PhysicalPrior(uint32_t(Table().PhysicalRecordsUsed()) + 1);
  FBOF = FEOF = FCurRecordNumber == 0;
}

void TDataCursor::StepForward() {
  if (FTreeCursor) {
    FTreeCursor->MoveBy(1);
    SyncFromTree();
  } else if (FBOF && FCurRecordNumber != 0 && !FEOF) {
    // The cursor stood before the first record, whose number it already holds. The step onto that
    // record just clears the flag.
    FBOF = false;
  } else {
    const uint32_t next = PhysicalNext(FCurRecordNumber);
    if (next == 0) {
      // The number stays on the last record, so that a step back can return to it by clearing
      // FEOF.
      FEOF = true;
    } else {
      FCurRecordNumber = next;
      FBOF = FEOF = false;
      // The search has read this record already, so the refresh at the end is skipped.
      TakeVisibleRecord();
      return;
    }
  }
  RefreshCurrentRecord(rdForward);
}

void TDataCursor::StepBackward() {
  if (FTreeCursor) {
    FTreeCursor->MoveBy(-1);
    SyncFromTree();
  } else if (FEOF && FCurRecordNumber != 0 && !FBOF) {
    // The mirror of the forward step: from behind the last record, the step lands on that record.
    FEOF = false;
  } else {
    const uint32_t prior = FCurRecordNumber == 0 ? 0 : PhysicalPrior(FCurRecordNumber);
    if (prior == 0) {
      FBOF = true;
    } else {
      FCurRecordNumber = prior;
      FBOF = FEOF = false;
      TakeVisibleRecord();
      return;
    }
  }
  RefreshCurrentRecord(rdBackward);
}

// Valid only directly after PhysicalVisible accepted FCurRecordNumber; another probe in between
// would leave a different record in FHashRecord.
void TDataCursor::TakeVisibleRecord() {
  // PhysicalVisible has just read the record in this operation: a second
  // read would find the same bytes in the cache.
  std::memcpy(FCurrentRecord->Data(), FHashRecord->Data(), size_t(FCurrentRecord->Size()));
  FCurrentRecord->SetNumber(int32_t(FCurRecordNumber));
  FCurrentRecord->SetDirty(false);
}

bool TDataCursor::RecordVisible() {
  if (Table().PhysicalRecordsUsed() == 0 || FCurRecordNumber == 0) return false;
  // The tree's steps keep range and filter bits, but a record changed by
  // this cursor may have lost its bit while under the position.
  if (!FilterPasses(FCurRecordNumber)) return false;
  // Physical moves skip free slots while searching, so the status needs checking in index order
  // alone.
  if (IsPhysicalNavigation()) return true;
  // A free slot under a key is left behind.
  return GetRecordStatus(FCurrentRecord->Data()) != rsFree;
}

void TDataCursor::VerifyCurrentRecord(TReadDirection Direction) {
  // The cursor already has no record, and there is nothing to settle.
  if (FBOF && FEOF) return;
  auto settle = [&](bool backward) {
    // The references let one loop serve both directions. They name the cursor's own flags, so they
    // follow what the steps change.
    bool& end = backward ? FBOF : FEOF;
    bool& other = backward ? FEOF : FBOF;
    while (!end) {
      if (RecordVisible()) return true;
      const uint32_t before = FCurRecordNumber;
      backward ? StepBackward() : StepForward();
      // A step that neither moves nor reaches an end would repeat forever, so it is taken as the
      // end.
      if (FCurRecordNumber == before && !end) end = true;
    }
    // An end reached over a visible record is kept: after a step past the last record FEOF stays
    // set and that record remains the current number.
    while (!other) {
      if (RecordVisible()) return true;
      const uint32_t before = FCurRecordNumber;
      backward ? StepForward() : StepBackward();
      if (FCurRecordNumber == before) break;
    }
    return false;
  };
  if (!settle(Direction == rdBackward)) {
    // With nothing visible the cursor takes the empty state, so that no hidden record remains
    // current.
    FBOF = FEOF = true;
    FCurRecordNumber = 0;
    RefreshCurrentRecord(rdNone);
  }
}

// --- Index selection ---

void TDataCursor::SetIndexName(const std::string& Value) try {
  if (FRemote) {
    // The name is checked against the table's description before it goes.
    const std::vector<TIndexDefinition>& indexes = FRemote->TableInfo().Indexes;
    size_t pos = 0;
    while (pos + 1 < indexes.size() && !SameTextAnsi(indexes[pos].IndexName, Value)) ++pos;
    // The last entry of the list is not accepted as a match: with three entries, positions 0 and 1
    // can be chosen and 2 means not found. Writing pos + 1 also covers an empty list without
    // wrapping.
    if (pos + 1 >= indexes.size()) {
      TErrorContext context = ErrorContext();
      context.IndexName = Value;
      RaiseError(CORVANE_INVALIDINDEXNAME, context);
    }
    // The local fields change after the call, so they keep their old values if it throws.
    FRemote->SetIndexName(Value);
    FRangeInEffect = false;
    FIndexPos = uint8_t(pos);
    FIndexName = indexes[pos].IndexName;
    return TakeRemotePosition();
  }
  if (SameTextAnsi(Value, FIndexName) && !IsPhysicalNavigation()) return;
  TDataTable& table = Table();
  // Definitions run from 0 to IndexCount inclusive, hence the <=.
  for (uint8_t pos = 0; pos <= table.IndexCount(); ++pos) {
    if (!SameTextAnsi(table.GetIndexDefinition(pos).IndexName, Value)) continue;
    if (pos == 0 && FIndexPos == 0) return;
    SetIndexPos(pos);
    return;
  }
  TErrorContext context = ErrorContext();
  context.IndexName = Value;
  RaiseError(CORVANE_INVALIDINDEXNAME, context);
} CORVANE_MEMORY_ERRORS

void TDataCursor::SetIndexPos(uint8_t Value) try {
  if (Value == FIndexPos) return;
  TReadOperation read(*this);
  // The range's keys are laid out for the old index and mean nothing in the new one. The new order
  // is then selected, its bounds are worked out, and last the cursor seeks its old record in it.
  FRangeInEffect = false;
  SelectIndex(Value);
  RefreshRangeAndFilters();
  RepositionCurrentRecord();
} CORVANE_MEMORY_ERRORS

// --- First, last and record numbers ---

void TDataCursor::SetToBegin() try {
  if (FRemote) {
    FRemote->SetToBegin();
    return TakeRemotePosition();
  }
  TReadOperation read(*this);
  MoveToFirst();
  RefreshCurrentRecord(rdForward);
  VerifyCurrentRecord(rdForward);
  if (FBOF && FEOF) return;
  // Going back from the first visible record sets FBOF, so the next GetNextRecord returns the
  // first record and not the second.
  StepBackward();
  VerifyCurrentRecord(rdBackward);
} CORVANE_MEMORY_ERRORS

void TDataCursor::SetToEnd() try {
  if (FRemote) {
    FRemote->SetToEnd();
    return TakeRemotePosition();
  }
  TReadOperation read(*this);
  MoveToLast();
  RefreshCurrentRecord(rdBackward);
  VerifyCurrentRecord(rdBackward);
  if (FBOF && FEOF) return;
  // Going on from the last visible record sets FEOF, so the next GetPriorRecord returns the last
  // record.
  StepForward();
  VerifyCurrentRecord(rdForward);
} CORVANE_MEMORY_ERRORS

bool TDataCursor::SetToRecordNumber(int32_t Value) try {
  if (FRemote) {
    const bool done = FRemote->SetToRecordNumber(Value);
    TakeRemotePosition();
    return done;
  }
  TReadOperation read(*this);
  if (FTreeCursor) {
    FTreeCursor->SeekSequenceNumber(Value);
    SyncFromTree();
  } else if (Value < 1) {
    // A number below 1 puts the cursor before the first visible record.
    FCurRecordNumber = PhysicalNext(0);
    FBOF = true;
    FEOF = FCurRecordNumber == 0;
  } else {
    // Physical order has no stored numbering, so the visible records are counted from the start.
    // With five of them a Value of 8 stops on the fifth with reached 5, sets FEOF and returns
    // false.
    uint32_t n = 0;
    int32_t reached = 0;
    for (uint32_t next = PhysicalNext(0); next != 0 && reached < Value; next = PhysicalNext(next)) {
      n = next;
      ++reached;
    }
    FCurRecordNumber = n;
    FBOF = n == 0;
    FEOF = n == 0 || reached < Value;
  }
  RefreshCurrentRecord(rdForward);
  VerifyCurrentRecord(rdForward);
  // Asked again after verifying, since the cursor may have moved. RecordNumber gives 0 while an
  // end flag is set.
  return RecordNumber() == Value;
} CORVANE_MEMORY_ERRORS

int32_t TDataCursor::RecordNumber() const try {
  if (FRemote) return int32_t(FRemote->Info().SequenceNumber);
  if (FBOF || FEOF || FCurRecordNumber == 0) return 0;
  if (FTreeCursor) return FTreeCursor->RecordNumber();
  // Physical order: the visible records up to the current one.
  TDataCursor& self = const_cast<TDataCursor&>(*this);
  int32_t number = 0;
  for (uint32_t n = self.PhysicalNext(0); n != 0 && n <= FCurRecordNumber; n = self.PhysicalNext(n)) ++number;
  return number;
} CORVANE_MEMORY_ERRORS

int32_t TDataCursor::RecordCount() const try {
  if (FRemote) return int32_t(FRemote->Info().RecordCount);
  // The most specific source comes first: the tree's own count, then the filters' count, then the
  // table's total.
  if (FTreeCursor) return FTreeCursor->RecordCount();
  if (FilterActive()) return int32_t(FFilterList->FilterRecordCount());
  return FIsOpen ? Table().RecordCount() : 0;
} CORVANE_MEMORY_ERRORS

// --- Steps ---

uint16_t TDataCursor::GetNextRecord(uint8_t* RecordBuffer) try {
  if (FRemote) {
    const uint16_t result = FRemote->GetNextRecord(RecordBuffer, RecordSize());
    TakeRemotePosition();
    return result;
  }
  TReadOperation read(*this);
  // From the beginning the first record is looked up anew, as one may have come in ahead of the
  // number held.
  if (FBOF) {
    MoveToFirst();
    RefreshCurrentRecord(rdForward);
  } else {
    StepForward();
  }
  VerifyCurrentRecord(rdForward);
  // Past the end the buffer is cleared, so a caller that ignores the result does not find the
  // former record in it.
  if (FEOF) {
    if (RecordBuffer != nullptr) ClearRecord(RecordBuffer);
    return CORVANE_EOF;
  }
  if (RecordBuffer != nullptr) CopyCurrentRecord(RecordBuffer);
  return 0;
} CORVANE_MEMORY_ERRORS

uint16_t TDataCursor::GetPriorRecord(uint8_t* RecordBuffer) try {
  if (FRemote) {
    const uint16_t result = FRemote->GetPriorRecord(RecordBuffer, RecordSize());
    TakeRemotePosition();
    return result;
  }
  TReadOperation read(*this);
  // The last record is looked up anew, so one added behind the old last record is found.
  if (FEOF) {
    MoveToLast();
    RefreshCurrentRecord(rdBackward);
  } else {
    StepBackward();
  }
  VerifyCurrentRecord(rdBackward);
  if (FBOF) {
    if (RecordBuffer != nullptr) ClearRecord(RecordBuffer);
    return CORVANE_BOF;
  }
  if (RecordBuffer != nullptr) CopyCurrentRecord(RecordBuffer);
  return 0;
} CORVANE_MEMORY_ERRORS

// --- After changes ---

void TDataCursor::RepositionCurrentRecord() {
  if (FTreeCursor) {
    const bool has_record = FCurRecordNumber != 0 && !(FBOF && FEOF);
    if (!has_record) {
      FTreeCursor->ClearPosition();
      RefreshRangeAndFilters();
      MoveToFirst();
      // Without a former record the cursor is left before the first one, as after SetToBegin.
      if (!(FBOF && FEOF)) FBOF = true, FTreeCursor->MoveBy(-1), SyncFromTree();
    } else {
      // The key comes from the record still held in FCurrentRecord, so this must run before
      // anything loads another record there.
      std::vector<uint8_t> key(FKeySize);
      GetKeyValues(FCurrentRecord->Data(), key.data());
      FTreeCursor->SeekKey(key.data(), true, FTreeCursor->HasPosition());
      SyncFromTree();
    }
  } else if (FCurRecordNumber != 0 && !PhysicalVisible(FCurRecordNumber)) {
    // A record that vanished gives way to the next visible one, otherwise to the one before it
    // with FEOF set. If 3 and 5 were visible and 5 is deleted, the cursor ends on 3 at the end.
    const uint32_t next = PhysicalNext(FCurRecordNumber);
    if (next != 0) {
      FCurRecordNumber = next;
    } else {
      FCurRecordNumber = PhysicalPrior(FCurRecordNumber);
      FEOF = FCurRecordNumber != 0;
    }
    if (FCurRecordNumber == 0) FBOF = FEOF = true;
  } else if (FCurRecordNumber == 0) {
    MoveToFirst();
    if (!(FBOF && FEOF)) FBOF = true;
  }
  RefreshCurrentRecord(rdForward);
  VerifyCurrentRecord(rdForward);
}

void TDataCursor::RefreshRangeAndFilters() {
  // The filters go first, because RefreshRangeBounds lays their result over the tree.
  if (FilterActive()) FFilterList->RefreshRangeAndFilters();
  RefreshRangeBounds();
}

void TDataCursor::RefreshRangeBounds() {
  if (FTreeCursor) {
    // FRangeInEffect decides whether bounds are calculated or cleared, so callers set it before
    // refreshing.
    if (FRangeInEffect)
      FTreeCursor->CalcRangeBounds();
    else
      FTreeCursor->ClearRangeState(Table().RecordCount());
    ApplyFilterToTree();
    FBeginSequenceNumber = uint32_t(std::max(0, FTreeCursor->BeginSequenceNumber()));
    FEndSequenceNumber = uint32_t(std::max(0, FTreeCursor->EndSequenceNumber()));
    return;
  }
  // In physical order the bounds are 1 to the record count, and both 0 for an empty table.
  FBeginSequenceNumber = 1;
  FEndSequenceNumber = uint32_t(Table().RecordCount());
  if (FEndSequenceNumber == 0) FBeginSequenceNumber = 0;
}

// The changed record alone is checked against the range and the filters.
void TDataCursor::RefreshRangeAndFilterUpdate(uint32_t RecordUpdated, const uint8_t* RecordBuffer,
                                              const uint8_t* OldRecordBuffer) {
  // The filters take just the changed record, with its old and new content, instead of being
  // rebuilt. The bounds are worked out anew in either case.
  if (FilterActive()) FFilterList->RefreshRangeAndFilterUpdate(RecordUpdated, RecordBuffer, OldRecordBuffer);
  RefreshRangeBounds();
}

void TDataCursor::RefreshRangeAndFilterDelete(uint32_t RecordDeleted, const uint8_t* RecordBuffer) {
  if (FilterActive()) FFilterList->RefreshRangeAndFilterDelete(RecordDeleted, RecordBuffer);
  RefreshRangeBounds();
}

void TDataCursor::CheckError(uint16_t ErrorCode, const std::string& ErrorMsg) const {
  if (ErrorCode == 0) return;
  TErrorContext context = ErrorContext();
  context.Message = ErrorMsg;
  RaiseError(ErrorCode, context);
}

// --- Ranges ---

void TDataCursor::SetRange(bool KeysProvided, const uint8_t* BeginBuffer, uint8_t BeginFieldCount,
                           const uint8_t* EndBuffer, uint8_t EndFieldCount) try {
  if (FRemote) {
    const uint32_t size = FRemote->IndexDefinition(FIndexPos).KeySize;
    const auto key = [&](const uint8_t* Buffer) {
      // A missing bound is sent as zero bytes of the full key size, so both keys have the expected
      // length.
      return Buffer != nullptr ? RemoteKeyImage(KeysProvided, Buffer) : std::string(size, '\0');
    };
    FRemote->SetRange(key(BeginBuffer), BeginFieldCount, key(EndBuffer), EndFieldCount);
    FRangeInEffect = true;
    TakeRemotePosition();
    return;
  }
  TReadOperation read(*this);
  // Without a tree there are no key bounds to set, and the call leaves the cursor as it is.
  if (!FTreeCursor) return;
  auto build = [&](const uint8_t* source, uint8_t field_count, bool high, std::array<uint8_t, kKeyBufferSize>& target) {
    std::vector<uint8_t> key(FKeySize, 0);
    if (source != nullptr) {
      if (KeysProvided)
        std::memcpy(key.data(), source, FKeySize);
      else
        GetKeyValues(source, key.data());
      // When fewer fields are given than the key has, or the key is not unique, the rest of the
      // key is set low for the begin and high for the end, so keys equal in the given fields fall
      // inside. With three key fields and a field_count of 2, the first two bind. A count of 0 or
      // above 3 is taken as 3.
      if ((field_count > 0 && field_count < FKeyFieldCount) || !FKeyUnique) {
        const uint8_t fields = field_count == 0 || field_count > FKeyFieldCount ? FKeyFieldCount : field_count;
        const uint32_t length = KeyCompareLength(fields);
        high ? SetKeyHighValues(key.data(), length) : SetKeyLowValues(key.data(), length);
      }
    }
    // Clearing first removes the bytes of an earlier, longer key beyond FKeySize.
    target.fill(0);
    std::memcpy(target.data(), key.data(), FKeySize);
  };
  build(BeginBuffer, BeginFieldCount, false, FBeginBuffer);
  build(EndBuffer, EndFieldCount, true, FEndBuffer);
  FTreeCursor->SetRange(FBeginBuffer.data(), FEndBuffer.data());
  // Must be set before the refresh, which would otherwise clear the bounds just given to the tree.
  FRangeInEffect = true;
  RefreshRangeAndFilters();
  RepositionCurrentRecord();
} CORVANE_MEMORY_ERRORS

void TDataCursor::ResetRange() try {
  if (FRemote) {
    FRemote->ResetRange();
    FRangeInEffect = false;
    TakeRemotePosition();
    return;
  }
  TReadOperation read(*this);
  // Cleared before the refresh, so that it opens the tree to the whole table. The cursor then
  // seeks its former record again.
  FRangeInEffect = false;
  FBeginBuffer.fill(0);
  FEndBuffer.fill(0);
  RefreshRangeAndFilters();
  RepositionCurrentRecord();
} CORVANE_MEMORY_ERRORS

}  // namespace corvane
