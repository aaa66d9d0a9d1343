// The table's locks: lock-file read and write locks through its entry, and
// record, whole-table and semaphore bytes of the data file; change
// detection.
#include <algorithm>

#include "engine/storage/data_engine.h"
#include "engine/storage/data_session.h"
#include "engine/storage/data_table.h"
#include "engine/storage/data_table_locks.h"
#include "engine/storage/lock_map.h"

namespace corvane {

bool TDataTable::PerformChangeDetection() {
  if (!FDataFile->IsOpen() || !FDataFile->CheckForChanges()) return false;
  // A writer killed while it wrote its journaled flush into the files
  // moved the stamp first: its journal is replayed before anything is read.
  if (RecoverJournal()) FDataFile->ReadHeader();
  FDataFile->FreeBuffers();
  if (FIndexFile->IsOpen()) {
    FIndexFile->ReadHeader();
    FIndexFile->FreeBuffers();
  }
  if (HasBlobFile() && FBlobFile->IsOpen()) {
    FBlobFile->ReadHeader();
    FBlobFile->FreeBuffers();
  }
  return true;
}

int32_t TDataTable::LockTableID() const {
  return FDataTableLocks != nullptr ? FDataTableLocks->TableID() : 0;
}

bool TDataTable::ReadLockTable() {
  if (FDataTableLocks == nullptr || FTableLock) return false;
  return FDataTableLocks->ReadLock() && PerformChangeDetection();
}

void TDataTable::ReadUnlockTable() {
  if (FReadLockPeriods > 0) return;
  ReleaseReadLock();
}

void TDataTable::ReleaseReadLock() {
  if (FDataTableLocks == nullptr || FTableLock) return;
  FDataTableLocks->ReadUnlock();
}

bool TDataTable::WriteLockTable() {
  if (FDataTableLocks == nullptr || FTableLock) return false;
  return FDataTableLocks->WriteLock(!FInTransaction) && PerformChangeDetection();
}

void TDataTable::WriteUnlockTable() {
  if (FDataTableLocks == nullptr || FTableLock) return;
  FDataTableLocks->WriteUnlock(!FInTransaction);
}

// --- Records ---

void TDataTable::GrowBitmap(TDataBitmap& bitmap, uint32_t number) {
  if (number <= bitmap.BitCount()) return;
  const uint64_t doubled = uint64_t(bitmap.BitCount()) * 2;
  bitmap.SetBitCount(uint32_t(std::max<uint64_t>(number, std::min<uint64_t>(doubled, TDataBitmap::kMaxBitCount))));
}

bool TDataTable::ValidRecordNumber(int32_t record_num) const {
  return record_num >= 1 && record_num <= DataEngine().LockLayout().MaximumNumRecords;
}

bool TDataTable::CheckForRecordLock(int32_t record_num) const {
  return record_num > 0 && FRecordLocks.BitSet(uint32_t(record_num));
}

bool TDataTable::CheckForTransactionRecordLock(int32_t record_num) const {
  return record_num > 0 && FTransactionRecordLocks.BitSet(uint32_t(record_num));
}

bool TDataTable::LockNewRecordBlock(int32_t first) {
  // Only a record past the end, appended in a transaction: no other
  // process can append meanwhile (it would need the transaction byte), so
  // the numbers after it are ours to lock with it.
  if (!FInTransaction || IsRemote() || first != PhysicalRecordsUsed() + 1) return false;
  const int64_t room = int64_t(DataEngine().LockLayout().MaximumNumRecords) - first + 1;
  const int32_t count = int32_t(std::min<int64_t>(kNewRecordLockBlock, room));
  if (count < 2 || !FDataFile->LockRecords(first, count)) return false;
  // The block's later records count as kept from earlier in the
  // transaction: locking one of them takes no call.
  GrowBitmap(FTransactionRecordLocks, uint32_t(first + count - 1));
  for (int32_t n = first + 1; n < first + count; ++n) FTransactionRecordLocks.SetBit(uint32_t(n));
  return true;
}

void TDataTable::AllowLockEscalation(bool allow) { FLockEscalations += allow ? 1 : -1; }

bool TDataTable::EscalateRecordLocks() {
  // Only what this transaction keeps may lie in the range: a record held for
  // editing here would lose its own unlock under the table lock.
  const bool locked = FDataFile->LockTableCovering([this](int32_t first, int32_t count) {
    for (int32_t n = first; n < first + count; ++n)
      if (!CheckForTransactionRecordLock(n) || CheckForRecordLock(n)) return false;
    return true;
  });
  if (!locked) return false;
  FTransactionRecordLocks.ClearBits();
  FTransactionTableLock = true;
  return true;
}

bool TDataTable::LockRecord(int32_t record_to_lock) {
  if (FTableLock || FTransactionTableLock) return false;
  if (!ValidRecordNumber(record_to_lock) || CheckForRecordLock(record_to_lock))
    RaiseTableError(CORVANE_RECLOCKFAILED);
  bool changed = false;
  if (!CheckForTransactionRecordLock(record_to_lock) && !LockNewRecordBlock(record_to_lock)) {
    if (FInTransaction && !IsRemote() && FDataTableLocks != nullptr &&
        ++FTransactionRecordLockCalls >= FNextLockEscalation && FLockEscalations > 0) {
      // A failed try is repeated only after as many records again.
      FNextLockEscalation = FTransactionRecordLockCalls * 2;
      if (EscalateRecordLocks()) return false;
    }
    const TDataSession& session = DataSession();
    const bool strict = session.StrictChangeDetection();
    if (!strict) changed = ReadLockTable();
    bool retrying = false;
    const bool locked = RetryLock(session.LockRetries(), session.LockWait(), [&] {
      // Between two tries the table read lock is let go, so that a writer
      // holding the record can finish.
      if (retrying && ReadLockTable()) changed = true;
      retrying = true;
      if (FDataFile->LockRecord(record_to_lock)) return true;
      ReleaseReadLock();
      return false;
    });
    if (!locked) RaiseTableError(CORVANE_RECLOCKFAILED);
  }
  GrowBitmap(FRecordLocks, uint32_t(record_to_lock));
  FRecordLocks.SetBit(uint32_t(record_to_lock));
  FTransactionRecordLocks.ClearBit(uint32_t(record_to_lock));
  return changed;
}

void TDataTable::UnlockRecord(int32_t record_to_unlock) {
  if (FTableLock || FTransactionTableLock) return;
  if (!CheckForRecordLock(record_to_unlock) && !CheckForTransactionRecordLock(record_to_unlock))
    RaiseTableError(CORVANE_UNLOCKFAILED);
  const uint32_t bit = uint32_t(record_to_unlock);
  if (FInTransaction) {
    GrowBitmap(FTransactionRecordLocks, bit);
    FTransactionRecordLocks.SetBit(bit);
  } else {
    if (!FDataFile->UnlockRecord(record_to_unlock)) RaiseTableError(CORVANE_UNLOCKFAILED);
    FTransactionRecordLocks.ClearBit(bit);
  }
  FRecordLocks.ClearBit(bit);
}

void TDataTable::UnlockAll(bool transaction_locks) {
  TDataBitmap& bitmap = transaction_locks ? FTransactionRecordLocks : FRecordLocks;
  if (transaction_locks && !FInTransaction && !FTableLock && !FTransactionTableLock && !IsRemote()) {
    // The kept locks of a finished transaction go by runs of consecutive
    // records, one unlock call each.
    for (uint32_t first = 0; bitmap.NextBitSet(first);) {
      uint32_t end = first;
      if (!bitmap.NextBitClear(end)) end = bitmap.BitCount() + 1;
      if (!FDataFile->UnlockRecords(int32_t(first), int32_t(end - first))) RaiseTableError(CORVANE_UNLOCKFAILED);
      for (uint32_t n = first; n < end; ++n) {
        bitmap.ClearBit(n);
        FRecordLocks.ClearBit(n);
      }
      first = end;
    }
  }
  // The scan moves upwards, so a bit an unlock leaves set is not met again.
  for (uint32_t record = 0; bitmap.NextBitSet(record);) UnlockRecord(int32_t(record));
  if (transaction_locks ? FTransactionTableLock : FTableLock) UnlockTable();
  if (transaction_locks && !FInTransaction) {
    FTransactionRecordLockCalls = 0;
    FNextLockEscalation = kLockEscalationRecords;
  }
}

// --- Whole table ---

bool TDataTable::LockTable() {
  if (FTableLock || FRecordLocks.TotalBitsSet() > 0 || FTransactionRecordLocks.TotalBitsSet() > 0)
    RaiseTableError(CORVANE_LOCKED);
  if (!FTransactionTableLock) {
    const TDataSession& session = DataSession();
    if (!RetryLock(session.LockRetries(), session.LockWait(), [&] { return FDataFile->LockTable(); }))
      RaiseTableError(CORVANE_LOCKED);
  }
  const bool changed = FDataTableLocks != nullptr && FDataTableLocks->LockStates().Empty() &&
                       PerformChangeDetection();
  // A lock kept from earlier in the transaction is held again.
  FTransactionTableLock = false;
  FTableLock = true;
  return changed;
}

void TDataTable::UnlockTable() {
  if (!FTableLock && !FTransactionTableLock) RaiseTableError(CORVANE_UNLOCKFAILED);
  if (FInTransaction) {
    FTransactionTableLock = true;
  } else {
    if (!FDataFile->UnlockTable()) RaiseTableError(CORVANE_UNLOCKFAILED);
    FTransactionTableLock = false;
  }
  FTableLock = false;
}

// --- Semaphores ---

bool TDataTable::SemaphoreIsLocked(int32_t semaphore) const {
  return semaphore > 0 && FSemaphoreLocks.BitSet(uint32_t(semaphore));
}

bool TDataTable::LockSemaphore(int32_t semaphore_to_lock) {
  if (!ValidSemaphore(DataEngine().LockLayout(), semaphore_to_lock)) return false;
  // Held here already: the byte is ours, waiting could not change that.
  if (SemaphoreIsLocked(semaphore_to_lock)) return false;
  const TDataSession& session = DataSession();
  if (!RetryLock(session.LockRetries(), session.LockWait(),
                 [&] { return FDataFile->LockSemaphore(semaphore_to_lock); }))
    return false;
  FSemaphoreLocks.SetBit(uint32_t(semaphore_to_lock));
  return true;
}

bool TDataTable::UnlockSemaphore(int32_t semaphore_to_unlock) {
  if (!ValidSemaphore(DataEngine().LockLayout(), semaphore_to_unlock)) return false;
  if (!FDataFile->UnlockSemaphore(semaphore_to_unlock)) return false;
  FSemaphoreLocks.ClearBit(uint32_t(semaphore_to_unlock));
  return true;
}

void TDataTable::UnlockAllSemaphores() {
  for (uint32_t semaphore = 0; FSemaphoreLocks.NextBitSet(semaphore);) {
    if (!UnlockSemaphore(int32_t(semaphore))) FSemaphoreLocks.ClearBit(semaphore);
  }
}

}  // namespace corvane
