/*
 * Takes and releases the byte-range locks of one table and converts its lock file entry to and
 * from bytes. Each lock method looks at FLockStates first, then asks FDataDirectoryLocks for the
 * slot or range, and changes the flag only once that call has succeeded, so the flags follow what
 * is held. A lock that is refused after its retries is raised as an engine error; a false result
 * only tells the caller that nothing it asks about was newly taken. When both are involved, the
 * transaction byte is taken before the read/write range and released after it.
 */
#include "engine/storage/data_table_locks.h"

#include <algorithm>

#include "engine/storage/data_directory_locks.h"
#include "engine/storage/data_engine.h"
#include "engine/storage/engine_error.h"
#include "engine/storage/lock_map.h"

namespace corvane {

TDataTableLocks::TDataTableLocks(TDataDirectoryLocks& owner, int32_t table_id,
                                 const std::string& table_name)
    : FDataDirectoryLocks(owner), FTableID(table_id), FTableName(table_name) {}

std::string TDataTableLocks::ProperDataDirectoryName() const {
  return FDataDirectoryLocks.ProperDataDirectoryName();
}

void TDataTableLocks::RaiseTableError(uint16_t code) const {
  RaiseError(code, {.DatabaseName = ProperDataDirectoryName(), .TableName = FTableName});
}

bool TDataTableLocks::Read(const uint8_t*& buffer, const uint8_t* end) {
  if (buffer >= end) return false;
  const size_t length = buffer[0];
  // With 5 bytes left and a length byte of 5, only 4 bytes follow, so the entry is refused before
  // FTableName or buffer changes.
  if (length > size_t(end - buffer - 1)) return false;
  FTableName.assign(reinterpret_cast<const char*>(buffer + 1), length);
  buffer += 1 + length;
  return true;
}

void TDataTableLocks::Write(std::vector<uint8_t>& buffer) const {
  // The length has to fit its one-byte prefix: a 300-byte name is stored as 255 and its first 255
  // bytes, and Read then gives back the shortened name.
  const size_t length = std::min<size_t>(255, FTableName.size());
  buffer.push_back(uint8_t(length));
  buffer.insert(buffer.end(), FTableName.begin(), FTableName.begin() + ptrdiff_t(length));
}

bool TDataTableLocks::ReadLock() {
  // Locks are not counted. A second ReadLock returns false, and a single ReadUnlock lets the slot
  // go.
  if (!FLockStates.Empty()) return false;
  const TDataEngineSettings& settings = FDataDirectoryLocks.FDataEngine.Settings();
  const TLockRegion range = TableReadWriteRegion(FDataDirectoryLocks.Layout(), FTableID);
  if (!FDataDirectoryLocks.LockSlot(FReadLockSlot, settings.ReadLockRetries,
                                    settings.ReadLockWaitTime, range.Start))
    RaiseTableError(CORVANE_READLOCK);
  FLockStates.Include(lsReadLocked);
  return true;
}

void TDataTableLocks::ReadUnlock() {
  if (!FLockStates.Contains(lsReadLocked)) return;
  // The range start and FReadLockSlot must be the same as in ReadLock, because together they name
  // the slot to release.
  const TLockRegion range = TableReadWriteRegion(FDataDirectoryLocks.Layout(), FTableID);
  if (!FDataDirectoryLocks.UnlockSlot(FReadLockSlot, range.Start))
    RaiseTableError(CORVANE_READUNLOCK);
  FLockStates.Exclude(lsReadLocked);
}

bool TDataTableLocks::WriteLock(bool trans_lock) {
  // Only a held write lock ends the call here. A held transaction lock does not, since it covers
  // another byte than the read/write range.
  if (FLockStates.Contains(lsWriteLocked)) return false;
  // The write range covers this process's own read slot (a read lock kept
  // across rows): it is let go first.
  ReadUnlock();
  const TDataEngineSettings& settings = FDataDirectoryLocks.FDataEngine.Settings();
  const TDataEngineLockLayout& layout = FDataDirectoryLocks.Layout();
  bool result = false;
  bool took_trans_byte = false;
  if (trans_lock && !FLockStates.Contains(lsTransLocked)) {
    if (!FDataDirectoryLocks.LockRange(settings.WriteLockRetries, settings.WriteLockWaitTime,
                                       TableTransRegion(layout, FTableID)))
      RaiseTableError(CORVANE_WRITELOCK);
    FLockStates.Include(lsTransLocked);
    // Tells a byte taken by this call from one held before it. Only the former may be given back
    // when the range is refused, or a running transaction would lose its lock.
    took_trans_byte = true;
    result = true;
  }
  if (FDataDirectoryLocks.LockRange(settings.WriteLockRetries, settings.WriteLockWaitTime,
                                    TableReadWriteRegion(layout, FTableID))) {
    FLockStates.Include(lsWriteLocked);
    return result;
  }
  if (took_trans_byte) {
    FDataDirectoryLocks.UnlockRange(TableTransRegion(layout, FTableID));
    FLockStates.Exclude(lsTransLocked);
  }
  RaiseTableError(CORVANE_WRITELOCK);
}

void TDataTableLocks::WriteUnlock(bool trans_unlock) {
  if (!FLockStates.Contains(lsWriteLocked)) return;
  const TDataEngineLockLayout& layout = FDataDirectoryLocks.Layout();
  if (!FDataDirectoryLocks.UnlockRange(TableReadWriteRegion(layout, FTableID)))
    RaiseTableError(CORVANE_WRITEUNLOCK);
  // Cleared before the transaction byte is tried, so that if the second unlock raises, the flags
  // still show the range as free and the byte as held.
  FLockStates.Exclude(lsWriteLocked);
  if (trans_unlock && FLockStates.Contains(lsTransLocked)) {
    if (!FDataDirectoryLocks.UnlockRange(TableTransRegion(layout, FTableID)))
      RaiseTableError(CORVANE_WRITEUNLOCK);
    FLockStates.Exclude(lsTransLocked);
  }
}

bool TDataTableLocks::TransLock() {
  // Unlike ReadLock, this goes ahead while a read or write lock is held and leaves that lock
  // alone.
  if (FLockStates.Contains(lsTransLocked)) return false;
  const TDataEngineSettings& settings = FDataDirectoryLocks.FDataEngine.Settings();
  if (!FDataDirectoryLocks.LockRange(settings.TransLockRetries, settings.TransLockWaitTime,
                                     TableTransRegion(FDataDirectoryLocks.Layout(), FTableID)))
    FDataDirectoryLocks.RaiseDirectoryError(CORVANE_TRANSLOCK);
  FLockStates.Include(lsTransLocked);
  return true;
}

void TDataTableLocks::TransUnlock() {
  if (!FLockStates.Contains(lsTransLocked)) return;
  if (!FDataDirectoryLocks.UnlockRange(TableTransRegion(FDataDirectoryLocks.Layout(), FTableID)))
    FDataDirectoryLocks.RaiseDirectoryError(CORVANE_TRANSUNLOCK);
  FLockStates.Exclude(lsTransLocked);
}

}  // namespace corvane
