// The map of lock bytes: where each byte-range lock of the lock file and of
// a table's data file lies, and the bounded retry loop every lock uses.
//
// Every region is computed from the engine's lock layout
// (data_engine_lock_layout.h), so both the normal and the large-file mode
// are served. The regions of the lock file: the guard (a reader holds one
// slot byte, an appender the whole range), the transaction byte of each
// table, the directory transaction range over all of them, the read/write
// range of each table (a reader holds one slot byte, a writer the whole
// range) and the directory commit range over all of those. The regions of a
// data file: one byte per record, the whole-table range over every record
// byte, and one byte per semaphore.
//
// Plain functions without state; safe from any thread.
#pragma once

#include <cstdint>

#include "engine/storage/data_engine_lock_layout.h"
#include "engine/storage/os_system.h"

namespace corvane {

// A table id runs from 1 to this; it is also the lock file's entry limit.
inline constexpr int32_t kMaxLockTables = 4096;
// A slot byte is 1..kMaxLockSlot of a 65535-byte range: never its last byte.
inline constexpr uint16_t kMaxLockSlot = 65534;

struct TLockRegion {
  int64_t Start = 0;
  int64_t Length = 0;
};

// Lock file.
constexpr TLockRegion LockFileGuardRegion(const TDataEngineLockLayout& l) {
  return {l.FileLockByte - l.FileLockRange, l.FileLockRange};
}
// REQUIRES: 1 <= table_id <= kMaxLockTables.
constexpr TLockRegion TableTransRegion(const TDataEngineLockLayout& l, int32_t table_id) {
  return {l.TransLockByte - table_id, 1};
}
constexpr TLockRegion DirectoryTransRegion(const TDataEngineLockLayout& l) {
  return {l.TransLockByte - l.TransLockRange, l.TransLockRange};
}
// The read and write locks of a table share this range.
// REQUIRES: 1 <= table_id <= kMaxLockTables.
constexpr TLockRegion TableReadWriteRegion(const TDataEngineLockLayout& l, int32_t table_id) {
  return {l.ReadLockByte - table_id * l.ReadLockRange, l.WriteLockRange};
}
constexpr TLockRegion DirectoryCommitRegion(const TDataEngineLockLayout& l) {
  return {l.WriteLockByte - l.TransWriteLockRange, l.TransWriteLockRange};
}
// The one byte of a slot (1..kMaxLockSlot) in a range that starts at range_start.
constexpr TLockRegion SlotRegion(int64_t range_start, uint16_t slot) {
  return {range_start + slot - 1, 1};
}

// Data file.
// REQUIRES: 1 <= record_number <= MaximumNumRecords.
constexpr TLockRegion RecordLockRegion(const TDataEngineLockLayout& l, int64_t record_number) {
  return {l.RecordLockByte - record_number, 1};
}
constexpr TLockRegion TableLockRegion(const TDataEngineLockLayout& l) {
  return {l.RecordLockByte - l.RecordLockRange, l.RecordLockRange};
}
constexpr bool ValidSemaphore(const TDataEngineLockLayout& l, int64_t semaphore) {
  return semaphore >= 1 && semaphore <= l.SemaphoreLockRange;
}
// REQUIRES: ValidSemaphore(l, semaphore).
constexpr TLockRegion SemaphoreLockRegion(const TDataEngineLockLayout& l, int64_t semaphore) {
  return {l.SemaphoreLockByte - semaphore, 1};
}

// Calls attempt() until it answers true, at most retries + 1 times, sleeping
// wait_ms milliseconds between two attempts; answers the last result.
template <class TAttempt>
bool RetryLock(uint32_t retries, uint32_t wait_ms, TAttempt attempt) {
  for (uint32_t failures = 0;;) {
    if (attempt()) return true;
    if (++failures > retries) return false;
    SleepMs(wait_ms);
  }
}

}  // namespace corvane
