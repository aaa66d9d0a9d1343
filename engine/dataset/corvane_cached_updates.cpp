// TCorvaneDataSet: cached updates over the cursor's cache cursor, and the
// bridge that hands each change the apply cannot make to
// OnCachedUpdateError.
#include "engine/cursor/cached_updates.h"
#include "engine/cursor/data_cursor.h"
#include "engine/dataset/callback_records.h"
#include "engine/dataset/corvane_dataset.h"
#include "engine/dataset/corvane_record_dataset.h"

namespace corvane {
namespace {

// The engine's answers (cached_updates.h).
constexpr int kCacheFail = 0, kCacheAbort = 1, kCacheRetry = 2, kCacheSkip = 3;

int CacheResponse(TUpdateAction Action) {
  switch (Action) {
    case uaFail: return kCacheFail;
    case uaAbort: return kCacheAbort;
    case uaRetry: return kCacheRetry;
    case uaSkip:
    case uaApplied: return kCacheSkip;
  }
  return kCacheFail;
}

TUpdateKind UpdateKindOf(uint8_t OperationType) {
  return OperationType == 0 ? ukInsert : OperationType == 2 ? ukDelete : ukModify;
}

}  // namespace

void TCorvaneDataSet::BeginCachedUpdates() {
  CheckActive();
  if (FCachingUpdates) return;
  // A pending edit belongs to the real cursor.
  CheckBrowseMode();
  FCachedHandle = FHandle;
  try {
    FHandle = FCachedHandle->GetCachedUpdatesCursor();
    FCachingUpdates = true;
    SuspendFilters();
    First();
  } catch (...) {
    if (FCachingUpdates) RestoreFilters();
    FHandle = FCachedHandle;
    FCachedHandle = nullptr;
    FCachingUpdates = false;
    throw;
  }
}

void TCorvaneDataSet::ApplyCachedUpdates() {
  if (!FCachingUpdates) return;
  CheckBrowseMode();
  TDataCursor& real = *FCachedHandle;
  if (OnCachedUpdateError) real.SetCacheErrorCallback(this, &CacheErrorBridge);
  // The record handed to the handler is bound to the apply's buffers: it
  // goes with them.
  auto release = [&real] {
    real.SetCacheErrorCallback(nullptr, nullptr);
    real.SetCacheCallbackRecordObject(nullptr);
  };
  try {
    FHandle->ApplyCachedUpdatesToCursor(real, true);
  } catch (...) {
    release();
    try {
      CancelCachedUpdates();
    } catch (...) {
      // The apply's error is the one reported; the mode has ended.
      LeaveCachedUpdates();
    }
    throw;
  }
  release();
  CancelCachedUpdates();
}

void TCorvaneDataSet::CancelCachedUpdates() {
  if (!FCachingUpdates) return;
  if (State() == dsEdit || State() == dsInsert || State() == dsSetKey) Cancel();
  ClearFilters();
  LeaveCachedUpdates();
  RestoreFilters();
  FHandle->Refresh();
  First();
}

void TCorvaneDataSet::LeaveCachedUpdates() {
  if (!FCachingUpdates) return;
  FHandle = FCachedHandle;
  FCachedHandle = nullptr;
  FCachingUpdates = false;
}

void TCorvaneDataSet::CacheErrorBridge(void* ClientData, uint32_t RecordNumber, uint16_t /*RecordSize*/,
                                       int& Response, bool Retrying, uint8_t OperationType,
                                       const std::exception_ptr& E, uint8_t* OldRecordBuffer,
                                       uint8_t* RecordBuffer) {
  auto& dataset = *static_cast<TCorvaneDataSet*>(ClientData);
  Response = kCacheFail;
  if (!dataset.OnCachedUpdateError || dataset.FCachedHandle == nullptr) return;
  TDataCursor& real = *dataset.FCachedHandle;
  TCorvaneRecord& record = CacheErrorRecordOf(real);
  if (!Retrying) {
    record.FinishEdit();
    // The handler reads the old BLOBs from a copy of the record's own.
    uint8_t* old_record = OldRecordBuffer;
    if (real.BlobFieldCount() > 0 && OldRecordBuffer != nullptr) {
      record.KeepOldRecord(&real, int32_t(RecordNumber), false, OldRecordBuffer);
      old_record = record.KeptOldRecord(int32_t(RecordNumber));
    }
    record.BindRecord(&real, int32_t(RecordNumber), false, old_record, RecordBuffer);
    record.EditRecord();
  }
  TUpdateAction action = uaFail;
  try {
    std::rethrow_exception(E);
  } catch (const std::exception& error) {
    dataset.OnCachedUpdateError(&dataset, &record, error, UpdateKindOf(OperationType), action);
  } catch (...) {
    return;  // not an error a handler can read: it is raised
  }
  // A retry goes on with the corrections in the bound record.
  if (action != uaRetry) record.FinishEdit();
  Response = CacheResponse(action);
}

}  // namespace corvane
