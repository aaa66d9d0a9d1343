// Index administration of a cursor: adding a primary or secondary index and
// building it over the existing records, deleting indexes and their pages,
// and rebuilding the primary index of a table whose index file was missing.
#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <vector>

#include "engine/cursor/btree_cursor.h"
#include "engine/cursor/btree_index.h"
#include "engine/cursor/cursor_table_pages.h"
#include "engine/cursor/data_cursor.h"
#include "engine/cursor/index_build_keys.h"
#include "engine/cursor/table_definitions.h"
#include "engine/storage/data_session.h"
#include "engine/storage/data_table.h"
#include "engine/storage/locale_compare.h"
#include "engine/storage/memory_errors.h"
#include "engine/storage/record.h"
#include "engine/storage/record_image.h"
#include "engine/storage/text_utils.h"

namespace corvane {

namespace {

TBTreeIndexState TreeState(const TCursorKeys& Keys) {
  return {.IndexPos = Keys.IndexPos(), .KeySize = Keys.KeySize(), .KeyUnique = Keys.KeyUnique(),
          .NoKeyStatistics = Keys.NoKeyStatistics(), .IndexName = Keys.IndexName()};
}

// Selects an index for the length of a scope, then the remembered one.
class TIndexSwitch {
 public:
  TIndexSwitch(TDataCursor& Cursor, uint8_t Pos) : FCursor(Cursor), FSaved(Cursor.IndexPos()) { FCursor.SelectIndex(Pos); }
  ~TIndexSwitch() {
    try {
      FCursor.SelectIndex(FSaved == kNoIndexChosenPos ? 0 : FSaved);
    } catch (...) {
    }
  }
  TIndexSwitch(const TIndexSwitch&) = delete;
  TIndexSwitch& operator=(const TIndexSwitch&) = delete;

 private:
  TDataCursor& FCursor;
  uint8_t FSaved;
};

// Reports progress in the session's steps, and 100 once at the end.
class TProgressSteps {
 public:
  TProgressSteps(const TDataCursor& Cursor, bool Send, uint16_t Step) : FCursor(Cursor), FSend(Send), FStep(Step) {}
  void At(int64_t Done, int64_t Total) {
    if (!FSend || Total <= 0) return;
    const int percent = int(std::lround(double(Done) / double(Total) * 100.0));
    if (percent >= FLast + FStep) Report(percent);
  }
  void Finish() {
    if (FSend && FLast != 100) Report(100);
  }

 private:
  void Report(int Percent) {
    FCursor.DoProgress(uint16_t(Percent));
    FLast = Percent;
  }
  const TDataCursor& FCursor;
  bool FSend;
  int FStep;
  int FLast = 0;
};

}  // namespace

bool TDataCursor::AddPrimaryIndex(TIndexDefinition& NewIndexDefinition, bool SuppressKeyViolation, bool SendProgress,
                                  bool SendDataLost) try {
  return AddIndex(true, NewIndexDefinition, SuppressKeyViolation, SendProgress, SendDataLost);
} CORVANE_MEMORY_ERRORS

bool TDataCursor::AddSecondaryIndex(TIndexDefinition& NewIndexDefinition, bool SuppressKeyViolation,
                                    bool SendProgress, bool SendDataLost) try {
  return AddIndex(false, NewIndexDefinition, SuppressKeyViolation, SendProgress, SendDataLost);
} CORVANE_MEMORY_ERRORS

bool TDataCursor::AddIndex(bool Primary, TIndexDefinition& D, bool SuppressKeyViolation, bool SendProgress,
                           bool SendDataLost) {
  CheckTransaction();
  CheckExclusive();
  CheckNotReadOnly();
  if (Primary) D.KeyUnique = true;
  uint8_t field_count = 0;
  // A remote table's fields and page size are those of its description.
  TDataTable* table_here = FRemote ? nullptr : &Table();
  const TFieldLookup lookup = [&](uint16_t number) -> const TFieldDefinition* {
    if (table_here == nullptr) return GetPhysicalFieldDefinitionByNumber(number);
    return static_cast<const TDataTable*>(table_here)->GetFieldDefinitionByNumber(number);
  };
  const int32_t page_size = table_here ? table_here->IndexPageSize() : FRemote->TableInfo().DataHeader.IndexPageSize;
  const uint32_t size = IndexKeySize(D, lookup, &field_count);
  const uint32_t fields_size = D.KeyUnique ? size : size - 4;
  if (fields_size == 0 || size > MaxKeySizeForPage(page_size)) {
    TErrorContext context = ErrorContext();
    context.IndexName = Primary ? "Primary" : D.IndexName;
    RaiseError(CORVANE_INVALIDKEY, context);
  }
  D.KeySize = uint16_t(size);
  D.KeyFieldCount = field_count;
  if (FRemote) {
    FRemote->AddIndex(Primary, D, SendProgress, SendDataLost);
    TakeRemotePosition();
    return true;
  }
  TDataTable& table = *table_here;

  const uint8_t remembered = IndexPos();
  TReleaseGuard unlock([&] { table.WriteUnlockTable(); });
  table.WriteLockTable();
  table.InternalBackupIndex(FDataDirectory);
  bool done = false;
  // Whatever happens, the backup goes: kept changes or restored file.
  TReleaseGuard restore([&] {
    table.InternalRestoreIndex(FDataDirectory, done, true);
    if (!done) table.FreeBuffers(true, true, true);
    ReloadIndexState();
  });
  // The automatic primary index gives its pages back before a real one
  // takes slot 0.
  if (Primary && table.AutoPrimaryIndex()) FreeIndexPages(0);
  if (Primary)
    table.AddPrimaryIndex(D);
  else
    table.AddSecondaryIndex(D);
  ReloadIndexState();
  const uint8_t pos = Primary ? 0 : table.IndexCount();
  done = BuildIndex(pos, SuppressKeyViolation, SendProgress, SendDataLost);
  if (done) table.FlushBuffers(true, true, true, table.HasBlobFile(), false);
  restore.Release();
  unlock.Release();
  SynchLastUpdateStamps();
  SelectIndex(remembered == kNoIndexChosenPos || remembered > table.IndexCount() ? 0 : remembered);
  RefreshRangeAndFilters();
  SetToBegin();
  return done;
}

bool TDataCursor::BuildIndex(uint8_t BuildPos, bool SuppressKeyViolation, bool SendProgress, bool /*SendDataLost*/) {
  TDataTable& table = Table();
  const int32_t used = table.PhysicalRecordsUsed();
  TIndexSwitch select(*this, BuildPos);
  TBTreePages& pages = *FPages;
  TBTreeIndex tree(pages, *this, TreeState(*this));
  TProgressSteps progress(*this, SendProgress, FDataDirectory.DataSession().ProgressPercent());
  // The keys of a run of slots are collected and sorted, then the tree is
  // loaded in order. What a key-by-key build would do at a rejected record
  // (a key that cannot be built, a duplicate) is done afterwards, slot by
  // slot with the progress, in the order that build meets them.
  TIndexBuildKeys keys(KeySize(), FIndexBuildMemory, size_t(std::max(used, 0)));
  struct TRejected {
    int32_t Number;
    std::exception_ptr Error;  // none: a duplicate key
  };
  bool stop_asking = false;
  for (int32_t done = 0; done < used;) {
    keys.Clear();
    std::vector<TRejected> rejected;
    const int32_t last = CollectIndexKeys(keys, done, used, [&rejected](int32_t Number, std::exception_ptr Error) {
      rejected.push_back({Number, std::move(Error)});
    });
    keys.Sort(*this);
    if (KeyUnique()) {
      const bool empty = table.GetRootPageNumber(BuildPos) == 0;
      std::function<bool(const uint8_t*)> in_index;
      if (!empty) in_index = [&tree](const uint8_t* Key) { return tree.KeyExists(Key); };
      for (int32_t number : keys.TakeDuplicates(*this, in_index)) rejected.push_back({number, nullptr});
      std::sort(rejected.begin(), rejected.end(), [](const auto& a, const auto& b) { return a.Number < b.Number; });
    }
    auto next = rejected.begin();
    for (int32_t number = done + 1; number <= last; ++number) {
      if (next != rejected.end() && next->Number == number) {
        TRecord* record = nullptr;
        if (!table.GetRecord(this, number, false, rdNone, record)) RaiseCursorError(CORVANE_FILECORRUPT);
        TReleaseGuard put([&] { table.PutRecord(record); });
        try {
          if (next->Error) std::rethrow_exception(next->Error);
          if (!SuppressKeyViolation) tree.RaiseKeyViolation();
          DiscardRejectedRecord(*record, BuildPos);
        } catch (const ECorvaneEngineError& e) {
          // With no one to ask, a lost record stops the build with the error.
          // SendDataLost only concerns the remote request.
          if (!HasDataLostCallback()) throw;
          bool go_on = true;
          if (!stop_asking) {
            const bool violation = e.ErrorCode == CORVANE_KEYVIOL;
            DoDataLost(violation ? dlKeyViolation : dlUnknown, violation ? e.ErrorIndexName : std::string(), go_on,
                       stop_asking);
          }
          if (!go_on) return false;
          // Its key is not in the index: the record goes, so that the index
          // holds every record of the table.
          DiscardRejectedRecord(*record, BuildPos);
        }
        ++next;
      }
      progress.At(number, used);
    }
    tree.LoadSorted(keys.Sorted());
    done = last;
  }
  progress.Finish();
  return true;
}

int32_t TDataCursor::CollectIndexKeys(TIndexBuildKeys& Keys, int32_t Done, int32_t Used,
                                      const std::function<void(int32_t, std::exception_ptr)>& Failed) {
  TDataTable& table = Table();
  auto add = [&](int32_t number, const uint8_t* data) {
    if (GetRecordStatus(data) == rsFree) return;
    try {
      GetKeyValues(data, Keys.Next());
      Keys.Add(number);
    } catch (const ECorvaneEngineError&) {
      if (!Failed) throw;
      Failed(number, std::current_exception());
    }
  };
  // Runs of records no buffer of the cache holds changed are read straight
  // from the file; once a run is refused the rest goes through the cache.
  constexpr int32_t kStraightRun = 4096;
  bool straight = true;
  std::vector<uint8_t> run;
  int32_t last = Done;
  while (last < Used && !Keys.Full()) {
    if (straight) {
      const int32_t count = std::min(kStraightRun, Used - last);
      if (table.ReadStoredRecords(last + 1, count, run)) {
        const size_t length = run.size() / size_t(count);
        for (int32_t i = 0; i < count && !Keys.Full(); ++i) {
          ++last;
          add(last, run.data() + size_t(i) * length);
        }
        continue;
      }
      straight = false;
    }
    ++last;
    TRecord* record = nullptr;
    if (!table.GetRecord(this, last, true, rdForward, record)) RaiseCursorError(CORVANE_FILECORRUPT);
    TReleaseGuard put([&] { table.PutRecord(record); });
    add(last, record->Data());
  }
  return last;
}

void TDataCursor::BuildDeferredIndexes() {
  CheckExclusive();
  FDeferIndexKeys = false;
  TDataTable& table = Table();
  TReleaseGuard unlock([&] { table.WriteUnlockTable(); });
  table.WriteLockTable();
  // The appended records go to the file first: a cache full of dirty
  // blocks makes every read that follows look long for a buffer to reuse.
  table.FlushBuffers(true, true, true, table.HasBlobFile(), false);
  for (uint8_t pos = 0; pos <= table.IndexCount(); ++pos) {
    if (table.GetRootPageNumber(pos) != 0) FPages->RaiseCorrupt();
    BuildIndex(pos, false, false, false);
  }
  unlock.Release();
}

void TDataCursor::FreeIndexPages(uint8_t IndexPos) {
  TDataTable& table = Table();
  const int32_t root = table.GetRootPageNumber(IndexPos);
  if (root <= 0) return;
  TBTreePages& pages = *FPages;
  // Children before their parent, in entry order; then the page joins the
  // free chain.
  std::vector<std::pair<int32_t, bool>> stack{{root, false}};
  int visited = 0;
  const int limit = table.PhysicalPagesUsed() + 1;
  while (!stack.empty()) {
    auto [number, expanded] = stack.back();
    stack.pop_back();
    TPageHold page(pages);
    page.MustGet(IndexPos, number);
    if (!expanded && IsInteriorPage(page->PageType())) {
      stack.push_back({number, true});
      for (uint16_t k = page->NumberOfKeys(); k >= 1; --k) stack.push_back({page->GetRecordNumber(k), false});
      if (++visited > limit) pages.RaiseCorrupt();
      continue;
    }
    if (++visited > 2 * limit) pages.RaiseCorrupt();
    int32_t head = table.GetNextFreePageNumber();
    if (head == table.PhysicalPagesUsed() + 1) head = 0;
    page->SetNumberOfKeys(0);
    page->SetPageType(ptRootInterior);
    page->SetLeftNumber(0);
    page->SetRightNumber(head);
    page->RecalcPageCompressedSize();
    page->SetDirty(true);
    table.SetNextFreePageNumber(number);
  }
  table.SetRootPageNumber(IndexPos, 0);
}

void TDataCursor::DeleteIndex(const std::string& DeleteIndexName) try {
  CheckExclusive();
  CheckNotReadOnly();
  const std::string wanted = TrimText(DeleteIndexName);
  int found = -1;
  const uint8_t count = FRemote ? FRemote->TableInfo().IndexHeader.IndexCount : Table().IndexCount();
  for (uint8_t pos = 0; pos <= count && found < 0; ++pos)
    if (SameTextAnsi(TrimText(GetIndexDefinition(pos).IndexName), wanted)) found = pos;
  if (found < 0) {
    TErrorContext context = ErrorContext();
    context.IndexName = DeleteIndexName;
    RaiseError(CORVANE_INVALIDINDEXNAME, context);
  }
  if (FRemote) {
    FRemote->DeleteIndex(uint8_t(found));
    return TakeRemoteIndexZero();
  }
  DeleteIndexByPos(uint8_t(found), true, true);
  SelectIndex(0);
  RefreshRangeAndFilters();
  SetToBegin();
} CORVANE_MEMORY_ERRORS

void TDataCursor::DeleteIndexByPos(uint8_t CurIndexPos, bool AddPrimaryIfNeeded, bool AdjustIndexDefinitions) try {
  TDataTable& table = Table();
  TReleaseGuard unlock([&] { table.WriteUnlockTable(); });
  table.WriteLockTable();
  const bool was_auto = CurIndexPos == 0 && table.AutoPrimaryIndex();
  if (!was_auto) FreeIndexPages(CurIndexPos);
  table.DeleteIndex(CurIndexPos, AdjustIndexDefinitions);
  ReloadIndexState();
  if (CurIndexPos == 0 && !was_auto && AddPrimaryIfNeeded) RebuildPrimaryIndex();
  table.FlushBuffers(true, true, true, table.HasBlobFile(), false);
  unlock.Release();
  SynchLastUpdateStamps();
} CORVANE_MEMORY_ERRORS

void TDataCursor::DeleteAllIndexes() try {
  CheckExclusive();
  CheckNotReadOnly();
  if (FRemote) {
    FRemote->DeleteAllIndexes();
    return TakeRemoteIndexZero();
  }
  TDataTable& table = Table();
  for (int pos = table.IndexCount(); pos >= 0; --pos) DeleteIndexByPos(uint8_t(pos), true, true);
  SelectIndex(0);
  RefreshRangeAndFilters();
  SetToBegin();
} CORVANE_MEMORY_ERRORS

void TDataCursor::RebuildPrimaryIndex() {
  TDataTable& table = Table();
  table.SetRecordCount(0);
  const int32_t used = table.PhysicalRecordsUsed();
  TIndexSwitch select(*this, 0);
  TBTreeIndex tree(*FPages, *this, TreeState(*this));
  TIndexBuildKeys keys(KeySize(), FIndexBuildMemory, size_t(std::max(used, 0)));
  for (int32_t done = 0; done < used;) {
    keys.Clear();
    done = CollectIndexKeys(keys, done, used, nullptr);
    for (size_t i = 0; i < keys.Count(); ++i) table.IncRecordCount();
    keys.Sort(*this);
    tree.LoadSorted(keys.Sorted());
  }
}

void TDataCursor::RebuildMissingPrimaryIndex() {
  TDataTable& table = Table();
  TReleaseGuard unlock([&] { table.WriteUnlockTable(); });
  table.WriteLockTable();
  RebuildPrimaryIndex();
  table.FlushBuffers(true, true, true, false, false);
  table.IndexFile().WriteIndexDefinitions(true);
  unlock.Release();
  SynchLastUpdateStamps();
}

}  // namespace corvane
