// The data cursor's answers to its filters, and the cursor's filter
// operations: the filter list wrapped in the cursor's change check, range
// bounds and repositioning.
#include "engine/cursor/cursor_filter_host.h"

#include <algorithm>
#include <cstring>

#include "engine/cursor/btree_cursor.h"
#include "engine/cursor/cursor_table_pages.h"
#include "engine/cursor/data_cursor.h"
#include "engine/cursor/filter_list.h"
#include "engine/expression/exp_evaluator.h"
#include "engine/storage/data_engine.h"
#include "engine/storage/data_session.h"
#include "engine/storage/data_table.h"
#include "engine/storage/memory_errors.h"
#include "engine/storage/record.h"
#include "engine/storage/record_image.h"

namespace corvane {

namespace {

// The evaluation services of a cursor's filters: the column of a text
// search is always one of the cursor's own fields.
class TCursorSourceServices final : public TExpSourceServices {
 public:
  // Only a reference is kept, so the cursor must outlive this object.
  explicit TCursorSourceServices(TDataCursor& Cursor) : FCursor(Cursor) {}

  // Filters on a cursor get no sub-select support: the answer is false whatever the token.
  bool SubSelectHasRecords(TExpToken&, void*) override { return false; }
  std::string SourceTableName(void*) override { return FCursor.TableName(); }
  bool TextSearch(void*, uint16_t FieldNumber, const std::string& FieldName, const std::string& ColumnValue,
                  const std::string& Words, bool& Bound) override {
    // Set whatever the search finds, so a false result means that the words do not match, not that
    // the column is unknown.
    Bound = true;
    return FCursor.TextSearch(FieldNumber, FieldName, Words.data(), int32_t(Words.size()), ColumnValue.data(),
                              int32_t(ColumnValue.size()));
  }
  int32_t TextOccurs(void*, uint16_t FieldNumber, const std::string& FieldName, const std::string& ColumnValue,
                     const std::string& Words, bool& Bound) override {
    Bound = true;
    // A negative count from the cursor is reported as no occurrences.
    return std::max(0, FCursor.TextOccurs(FieldNumber, FieldName, Words.data(), int32_t(Words.size()),
                                          ColumnValue.data(), int32_t(ColumnValue.size())));
  }
  int32_t LastAutoIncValue(void*) override { return FCursor.LastAutoIncID(); }

 private:
  TDataCursor& FCursor;
};

}  // namespace

// TDataCursor::FilterList creates the host with the cursor itself and the cursor owns it, so a
// plain reference is enough.
TCursorFilterHost::TCursorFilterHost(TDataCursor& Cursor) : FCursor(Cursor) {}

TCursorFilterHost::~TCursorFilterHost() = default;

TExpSourceServices* TCursorFilterHost::FilterSourceServices() {
  // Built on first use and kept, so every caller gets the same object. The pointer is borrowed and
  // must not be freed.
  if (!FServices) FServices = std::make_unique<TCursorSourceServices>(FCursor);
  return FServices.get();
}

// --- TCursorFilterHost ---

namespace {
// The smallest read-ahead window ReadFilterRecord uses for a forward scan; a larger setting of the
// cursor is respected.
constexpr int32_t kScanReadAheadRecords = 64;
}  // namespace

// Clamped before the cast, since -1 would otherwise turn into 4,294,967,295 records.
uint32_t TCursorFilterHost::PhysicalRecordsUsed() { return uint32_t(std::max(0, FCursor.PhysicalRecordsUsed())); }
uint32_t TCursorFilterHost::TotalRecordCount() { return uint32_t(std::max(0, FCursor.TotalRecordCount())); }
uint16_t TCursorFilterHost::PhysicalRecordSize() { return FCursor.TCursorFields::PhysicalRecordSize(); }
int32_t TCursorFilterHost::FilterLocaleID() { return FCursor.TCursorFields::LocaleID(); }
TErrorContext TCursorFilterHost::FilterErrorContext() { return FCursor.ErrorContext(); }

TFilterRecordRead TCursorFilterHost::ReadFilterRecord(uint32_t RecordNumber, uint8_t* Buffer) {
  // Numbers outside 1 to PhysicalRecordsUsed count as deleted without a read, and Buffer is left
  // untouched. With 100 records used, 101 gives frDeleted.
  if (RecordNumber == 0 || RecordNumber > PhysicalRecordsUsed()) return frDeleted;
  // The scratch record is created once and stays with the cursor. Its number remembers the
  // previous read, which is what the scan test below relies on.
  if (!FCursor.FFilterRecord) FCursor.FFilterRecord = FCursor.Table().CreateRecord();
  TRecord& scratch = *FCursor.FFilterRecord;
  // A read following the previous one is a forward scan: read ahead, so
  // a scan costs a read per window instead of one per record. Sparse
  // visits read only their record.
  if (scratch.Number() > 0 && uint32_t(scratch.Number()) + 1 == RecordNumber) {
    // The destructor puts the old window back even when ReadRecord throws, so the larger one
    // cannot leak into the cursor's other reads. Cursor must stay declared before Saved, whose
    // initialiser reads through it.
    struct TReadAhead {
      TDataCursor& Cursor;
      const int32_t Saved = Cursor.ReadAheadRecords();
      ~TReadAhead() { Cursor.SetReadAheadRecords(Saved); }
    } read_ahead{FCursor};
    // Raises the window but never lowers it: a saved value of 10 becomes 64, while 200 stays 200.
    FCursor.SetReadAheadRecords(std::max(read_ahead.Saved, kScanReadAheadRecords));
    FCursor.ReadRecord(RecordNumber, scratch, rdForward);
  } else {
    FCursor.ReadRecord(RecordNumber, scratch, rdNone);
  }
  // Buffer must have room for a whole physical record. It is filled for a free record too, because
  // the status is then read from the copy.
  std::memcpy(Buffer, scratch.Data(), PhysicalRecordSize());
  return GetRecordStatus(Buffer) == rsFree ? frDeleted : frOK;
}

void TCursorFilterHost::ReleaseFilterReadLock() {
  // Under strict change detection the read lock stays in place, so callers must not assume the
  // table is unlocked after this call.
  if (!FCursor.DataDirectory().DataSession().StrictChangeDetection()) FCursor.ReadUnlockTable();
}

uint16_t TCursorFilterHost::MaxReadLockCount() {
  return FCursor.DataDirectory().DataEngine().Settings().MaxReadLockCount;
}

uint8_t TCursorFilterHost::FilterIndexThreshhold() {
  return FCursor.DataDirectory().DataEngine().Settings().FilterIndexThreshhold;
}

const TFieldDefinition* TCursorFilterHost::FilterFieldByName(const std::string& FieldName) {
  return FCursor.GetPhysicalFieldDefinitionByName(FieldName);
}

const TFieldDefinition* TCursorFilterHost::FilterFieldByNumber(uint16_t FieldNum) {
  return FCursor.GetPhysicalFieldDefinitionByNumber(FieldNum);
}

void TCursorFilterHost::GetFilterFieldValue(const uint8_t* RecordBuffer, TExpToken& FieldToken) {
  // A token that already has a data source keeps it; only an unbound one is tied to this host.
  if (FieldToken.DataSource() == nullptr) FieldToken.SetDataSource(this);
  const TFieldDefinition* d = FilterFieldByNumber(FieldToken.FieldNumber());
  if (d == nullptr) {
    FieldToken.SetIsNull(true);
    return;
  }
  const bool blank = FieldIsNull(RecordBuffer, *d);
  if (d->DataType == dtBlob) {
    // Read whole; a memo ends with a terminator (a NULL memo is an empty
    // text), a NULL BLOB has size 0.
    std::vector<uint8_t> bytes = FCursor.ReadBlobValue(*d, RecordBuffer);
    // The text "abc" therefore arrives as 4 bytes and a NULL memo as 1, while a BLOB of another
    // subtype keeps its exact length.
    if (d->SubType == stMemo) bytes.push_back(0);
    FieldToken.SetDataSize(int32_t(bytes.size()));
    // An empty vector may return a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!bytes.empty()) std::memcpy(FieldToken.Value(), bytes.data(), bytes.size());
    FieldToken.SetIsNull(blank);
    return;
  }
  FieldToken.SetDataSize(d->DataSize);
  // The stored bytes are copied for a NULL as well, so only the flag set afterwards tells a NULL
  // from a real value.
  if (d->DataSize > 0) std::memcpy(FieldToken.Value(), FieldValue(RecordBuffer, *d), d->DataSize);
  FieldToken.SetIsNull(blank);
}

bool TCursorFilterHost::TextIndexHoldsField(uint16_t FieldNum) { return FCursor.TextIndexHoldsField(FieldNum); }

int32_t TCursorFilterHost::GetTextSearchOptimizationCount(uint16_t FieldNum, const std::string& FieldName,
                                                          const std::string& Words) {
  return FCursor.GetTextSearchOptimizationCount(FieldNum, FieldName, Words.data(), int32_t(Words.size()));
}

bool TCursorFilterHost::TextSearchBitmap(TDataBitmap& Bitmap, uint16_t FieldNum, const std::string& FieldName,
                                         const std::string& Words) {
  // The answer is held in a local so that the lock is released only after the bitmap has been
  // filled.
  const bool answered = FCursor.TextSearchBitmap(Bitmap, FieldNum, FieldName, Words);
  ReleaseFilterReadLock();
  return answered;
}

uint8_t TCursorFilterHost::SecondaryIndexCount() { return FCursor.Table().IndexCount(); }
const TIndexDefinition& TCursorFilterHost::FilterIndexDefinition(uint8_t Pos) {
  return FCursor.GetIndexDefinition(Pos);
}
uint8_t TCursorFilterHost::ActiveIndexPos() { return FCursor.IndexPos(); }
// CountKeysInRange and SetFilterBitsInRange work on the active index, so the wanted index must be
// selected before either is called with its keys.
void TCursorFilterHost::SetActiveIndexPos(uint8_t Pos) { FCursor.SelectKeyIndex(Pos); }

const TKeyImageComparer& TCursorFilterHost::FilterKeyComparer() { return FCursor; }
void TCursorFilterHost::FilterSetKeyLowValues(uint8_t* Key, uint32_t Length) { FCursor.SetKeyLowValues(Key, Length); }
void TCursorFilterHost::FilterSetKeyHighValues(uint8_t* Key, uint32_t Length) {
  FCursor.SetKeyHighValues(Key, Length);
}
void TCursorFilterHost::FilterGetKeyValues(const uint8_t* RecordBuffer, uint8_t* Key) {
  FCursor.GetKeyValues(RecordBuffer, Key);
}
const TLocaleCharMap& TCursorFilterHost::FilterCharMap() {
  return FCursor.FDataDirectory.DataEngine().LocaleList().GetLocaleCharMap(FilterLocaleID());
}

uint32_t TCursorFilterHost::CountKeysInRange(const uint8_t* Low, const uint8_t* High) {
  // Zero also stands for "not known" here, when there are no key statistics or no index is being
  // navigated, so it does not prove that the range is empty.
  if (FCursor.NoKeyStatistics() || FCursor.IsPhysicalNavigation()) return 0;
  // A tree cursor of its own takes the range, so the one the data cursor navigates with is not
  // given these bounds.
  TBTreeCursor tree(*FCursor.FPages, FCursor, FCursor.ActiveTreeState());
  tree.ClearRangeState(FCursor.Table().RecordCount());
  tree.SetRange(Low, High);
  return uint32_t(std::max(0, tree.RecordCount()));
}

// Bits are only ever added: whatever Bitmap already holds stays set, so a caller wanting just this
// range must pass a cleared one.
void TCursorFilterHost::SetFilterBitsInRange(const uint8_t* Low, const uint8_t* High, TDataBitmap& Bitmap) {
  if (FCursor.IsPhysicalNavigation()) return;
  TBTreeCursor tree(*FCursor.FPages, FCursor, FCursor.ActiveTreeState());
  tree.ClearRangeState(FCursor.Table().RecordCount());
  const uint32_t length = FCursor.ActiveTreeState().KeySize;
  // One descent to the first key at or after Low; then a leaf at a time:
  // the keys up to High on the position's leaf copy, and one move across
  // them onto the next leaf.
  for (tree.SeekKey(Low, true, false); tree.HasPosition() && !tree.AtEOF();) {
    const TPage& leaf = tree.CurrentPage();
    const uint16_t first = tree.CurKeyCounter();
    // The last position on this leaf whose key is not above High. If it lies before the current
    // position, the current key is already past the range and the walk ends.
    const uint16_t last = LastLessOrEqual(FCursor, leaf, High, length);
    if (last < first) break;
    for (uint16_t k = first; k <= last; ++k) Bitmap.SetBit(uint32_t(leaf.GetRecordNumber(k)));
    // Positions count from 1, so last equal to NumberOfKeys means the whole rest of the leaf was
    // in range and the next leaf may continue it. Anything less means High falls inside this leaf.
    if (last < leaf.NumberOfKeys()) break;
    // With 50 keys and the position at 10, 41 bits are set and a move of 41 lands on the next
    // leaf's first key. The leaf reference is fetched again after each move.
    tree.MoveBy(int32_t(last - first) + 1);
  }
}

// Range bounds are index keys, so they do not count while the cursor moves in physical order, even
// if a range is set.
bool TCursorFilterHost::RangeInEffect() { return FCursor.FRangeInEffect && !FCursor.IsPhysicalNavigation(); }
// Points into the cursor's own buffer, so it must not be kept across a change of the range.
const uint8_t* TCursorFilterHost::RangeBeginKey() { return FCursor.FBeginBuffer.data(); }
const uint8_t* TCursorFilterHost::RangeEndKey() { return FCursor.FEndBuffer.data(); }

// --- The cursor's filter operations ---

TFilterList& TDataCursor::FilterList() {
  // The host is made first because the list is constructed on it. Both are created together, so
  // testing the list alone is enough.
  if (!FFilterList) {
    FFilterHost = std::make_unique<TCursorFilterHost>(*this);
    FFilterList = std::make_unique<TFilterList>(*FFilterHost);
  }
  return *FFilterList;
}

TCursorFilterHost& TDataCursor::FilterHost() {
  // Called for its effect: it makes sure the host exists before the pointer is dereferenced.
  FilterList();
  return *FFilterHost;
}

bool TDataCursor::FilterActive() const {
  // Merely asking does not create the list; a cursor that never had a filter simply has none
  // active.
  if (!FFilterList) return false;
  const auto& filters = FFilterList->Filters();
  return std::any_of(filters.begin(), filters.end(), [](const auto& f) { return f->IsActive(); });
}

bool TDataCursor::FilterPasses(uint32_t RecordNumber) const {
  // The order matters: with no active filter every record passes and the right side is not
  // evaluated, so a list that was never created is not dereferenced.
  return !FilterActive() || FFilterList->FilterBitmap().BitSet(RecordNumber);
}

void TDataCursor::ApplyFilterToTree() {
  if (!FTreeCursor) return;
  // The tree receives a pointer to the list's bitmap together with a record count taken now, so
  // this must run again after the active filters change. A null bitmap takes the filter off the
  // tree.
  if (FilterActive())
    FTreeCursor->SetFilter(&FFilterList->FilterBitmap(), int32_t(FFilterList->FilterRecordCount()));
  else
    FTreeCursor->SetFilter(nullptr, 0);
}

void TDataCursor::WithFilterChange(const std::function<void()>& Change) {
  // Declared before anything that can throw, so the table's read lock is given up on every way
  // out.
  TReleaseGuard unlock([this] { ReadUnlockTable(); });
  // Changes to the table are checked for first, so that Change works on its current state. The
  // range bounds and then the position are renewed last, because the set of passing records may
  // now differ.
  CheckTableChanges();
  Change();
  RefreshRangeBounds();
  RepositionCurrentRecord();
}

int32_t TDataCursor::AddFilter(void* ClientData, const char* FilterExpr, TExpToken* NextToken, bool FreeTokens,
                               pFilterFunction FilterCallBack, bool UseExisting, bool CalculateCosts,
                               bool CaseInsensitive, bool NoPartialMatch) try {
  TFilterList::TRemoteRegistration registration;
  if (FRemote) {
    // A text's tree is the cursor's own; the peer may free its copy.
    const bool free_tokens = FilterExpr != nullptr || FreeTokens;
    // The flags are captured by value, so the function stays usable if the list keeps it. For a
    // local cursor the registration stays empty.
    registration = [=, this](TExpToken* tree) {
      return RegisterRemoteFilter(tree, free_tokens, UseExisting, CalculateCosts);
    };
  }
  return FilterList().AddFilter(ClientData, FilterExpr, NextToken, FreeTokens, FilterCallBack, UseExisting,
                                CalculateCosts, CaseInsensitive, NoPartialMatch, registration);
} CORVANE_MEMORY_ERRORS

TFilter* TDataCursor::FindFilter(int32_t FilterHandle) { return FilterList().FindFilter(FilterHandle); }

void TDataCursor::DropFilter(int32_t FilterHandle) try {
  if (FRemote) {
    // The peer goes first: if it raises, the local list is unchanged. The remote number must also
    // be looked up before RemoveFilter takes the entry away.
    FRemote->DropFilter(RemoteFilterID(FilterHandle));
    FilterList().RemoveFilter(FilterHandle);
    return TakeRemotePosition();
  }
  // Capturing by reference is sound because WithFilterChange runs the function before it returns.
  WithFilterChange([&] { FilterList().DropFilter(FilterHandle); });
} CORVANE_MEMORY_ERRORS

void TDataCursor::ActivateFilter(int32_t FilterHandle) try {
  if (FRemote) {
    // The peer does the filtering, so this side only marks the filter active, takes over the
    // reported time and adopts the peer's position. The local change check and repositioning are
    // not used.
    const double seconds = FRemote->ActivateFilter(RemoteFilterID(FilterHandle));
    FilterList().MarkActive(FilterHandle, true);
    FilterList().SetFilterExecutionTime(seconds);
    return TakeRemotePosition();
  }
  WithFilterChange([&] { FilterList().ActivateFilter(FilterHandle); });
} CORVANE_MEMORY_ERRORS

void TDataCursor::DeactivateFilter(int32_t FilterHandle) try {
  if (FRemote) {
    FRemote->DeactivateFilter(RemoteFilterID(FilterHandle));
    // Marked only after the peer has succeeded, so FilterActive does not report a change that did
    // not take place.
    FilterList().MarkActive(FilterHandle, false);
    return TakeRemotePosition();
  }
  WithFilterChange([&] { FilterList().DeactivateFilter(FilterHandle); });
} CORVANE_MEMORY_ERRORS

void TDataCursor::ResetFilter(int32_t FilterHandle, const uint8_t* RecordBuffer, void* ClientData,
                              pEvaluateFieldCallback FieldCallback, int32_t FilterLocaleID,
                              TExpSourceServices* Sources) try {
  // New values in a filter can change which records pass, so a reset needs the same bounds refresh
  // and repositioning as an activation.
  WithFilterChange([&] {
    FilterList().ResetFilter(FilterHandle, RecordBuffer, ClientData, FieldCallback, FilterLocaleID, Sources);
  });
} CORVANE_MEMORY_ERRORS

TOptimizeLevel TDataCursor::FilterOptimizeLevel() { return FilterList().FilterOptimizeLevel(); }

}  // namespace corvane
