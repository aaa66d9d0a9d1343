// The cursor's use of its shared table's locks, and change detection at
// the start of every read and write.
#include "engine/cursor/data_cursor.h"
#include "engine/storage/data_session.h"
#include "engine/storage/data_table.h"
#include "engine/storage/data_table_locks.h"
#include "engine/storage/memory_errors.h"
#include "engine/storage/read_lock_period.h"

namespace corvane {

// Takes no lock. The refresh is skipped when detection is switched off for this cursor or finds no
// change.
void TDataCursor::DetectChanges() {
  if (FNoCursorChangeDetection || !PerformChangeDetection()) return;
  ForceRefresh();
}

// In strict mode the read lock is taken and stays held on return, so a caller has to follow up
// with ReadUnlockTable. Otherwise changes are merely detected and no lock is taken here.
void TDataCursor::CheckTableChanges() {
  if (FDataDirectory.DataSession().StrictChangeDetection()) {
    ReadLockTable();
    return;
  }
  DetectChanges();
}

void TDataCursor::ReadLockTable() try {
  // The conditions below are tried in order and one is enough: if taking the lock already reports
  // a change, the separate detection is not run.
  if (LocksSkipped()) return;
  // A callback filter may answer differently without any change to the table.
  if (Table().ReadLockTable() || PerformChangeDetection() || HasActiveCallbackFilter()) ForceRefresh();
} CORVANE_MEMORY_ERRORS

bool TDataCursor::TableReadLocked() const {
  // A closed cursor counts as not locked, and its table is not touched.
  const TDataTableLocks* locks = FIsOpen ? Table().DataTableLocks() : nullptr;
  return locks != nullptr && locks->LockStates().Contains(lsReadLocked);
}

void TDataCursor::ReadUnlockTable() {
  if (LocksSkipped()) return;
  Table().ReadUnlockTable();
}

// Unlike ReadLockTable this does not refresh the cursor; the table's answer goes to the caller.
// False also comes back when no lock was taken.
bool TDataCursor::LockTableForRead() {
  if (LocksSkipped() || !FIsOpen) return false;
  return Table().ReadLockTable();
}

void TDataCursor::WriteLockTable() try {
  if (LocksSkipped()) return;
  // Detection runs under the lock, so the write starts from the table's present state.
  if (Table().WriteLockTable() || PerformChangeDetection()) ForceRefresh();
} CORVANE_MEMORY_ERRORS

void TDataCursor::WriteUnlockTable() {
  if (LocksSkipped()) return;
  Table().WriteUnlockTable();
}

void TDataCursor::LockTable() try {
  if (FRemote) {
    FRemote->LockTable();
    // Remote locking can change the position, so it is taken over here; UnlockTable has no such
    // step.
    TakeRemotePosition();
    return;
  }
  if (LocksSkipped()) return;
  if (Table().LockTable() || PerformChangeDetection()) ForceRefresh();
} CORVANE_MEMORY_ERRORS

void TDataCursor::UnlockTable() try {
  if (FRemote) return FRemote->UnlockTable();
  if (LocksSkipped()) return;
  Table().UnlockTable();
} CORVANE_MEMORY_ERRORS

bool TDataCursor::TableIsLocked() const {
  if (FRemote) return FIsOpen && FRemote->TableLocked();
  return FIsOpen && Table().TableIsLocked();
}

void TDataCursor::LockRecord(uint32_t RecordToLock) try {
  if (LocksSkipped()) return;
  // Zero stands for the current record.
  if (RecordToLock == 0) RecordToLock = FCurRecordNumber;
  if (Table().LockRecord(int32_t(RecordToLock)) || PerformChangeDetection()) ForceRefresh();
} CORVANE_MEMORY_ERRORS

void TDataCursor::UnlockRecord(uint32_t RecordToUnlock, bool NoRemoteCall) try {
  // Zero is resolved before the remote branch, so that the note made there carries a real record
  // number.
  if (RecordToUnlock == 0) RecordToUnlock = FCurRecordNumber;
  if (FRemote) {
    // With NoRemoteCall the other side is not asked, but the local note of the lock is still
    // cleared.
    if (!NoRemoteCall) FRemote->UnlockRecord(RecordToUnlock);
    FRemote->NoteRecordLock(RecordToUnlock, false);
    return;
  }
  if (LocksSkipped()) return;
  Table().UnlockRecord(int32_t(RecordToUnlock));
} CORVANE_MEMORY_ERRORS

bool TDataCursor::RecordIsLocked() const {
  if (FRemote) return FIsOpen && FRemote->RecordLocked(FCurRecordNumber);
  return FIsOpen && Table().RecordIsLocked(int32_t(FCurRecordNumber));
}

bool TDataCursor::LockSemaphore(int32_t SemaphoreToLock) {
  return FRemote ? FRemote->LockSemaphore(SemaphoreToLock) : Table().LockSemaphore(SemaphoreToLock);
}

bool TDataCursor::UnlockSemaphore(int32_t SemaphoreToUnlock) {
  return FRemote ? FRemote->UnlockSemaphore(SemaphoreToUnlock) : Table().UnlockSemaphore(SemaphoreToUnlock);
}

// Null means that no period was begun, so the caller must test the pointer before using it.
std::unique_ptr<TReadLockPeriod> TDataCursor::BeginReadLockPeriod(uint32_t rows_per_lock) {
  if (!FIsOpen || LocksSkipped() || FDataTable == nullptr) return nullptr;
  return std::make_unique<TReadLockPeriod>(Table(), rows_per_lock);
}

// The caller must run the returned function once the write is over; destroying it unrun does not
// unlock. Inside a transaction no lock is taken here and the function does nothing. It holds this
// cursor's pointer and must not outlive it.
std::function<void()> TDataCursor::BeginWrite() {
  if (Table().InTransaction()) {
    DetectChanges();
    return [] {};
  }
  WriteLockTable();
  return [this] { WriteUnlockTable(); };
}

}  // namespace corvane
