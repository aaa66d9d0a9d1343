// Size limits and the byte-range lock layout of the engine.
//
// Every lock is a byte-range lock on bytes that no data ever occupies,
// counted down from the top of the offset range. In a database directory's
// lock file: session slots are the FileLockRange bytes below FileLockByte;
// the transaction byte of table t is TransLockByte - t; the read/write
// region of table t is the ReadLockRange bytes from ReadLockByte - t *
// ReadLockRange (a read lock takes one byte of it, a write lock all of it);
// the transaction write lock covers the TransWriteLockRange bytes below
// WriteLockByte. In a data file: record n is one byte at RecordLockByte - n,
// the table lock covers the RecordLockRange bytes below RecordLockByte, and
// user semaphore n (1..SemaphoreLockRange) is one byte at
// SemaphoreLockByte - n.
//
// A plain value; computed once by TDataEngine::Initialize.
#pragma once

#include <cstdint>

namespace corvane {

struct TDataEngineLockLayout {
  int64_t MaximumFileSize = 0;
  int32_t MaximumNumRecords = 0;
  int64_t FileLockByte = 0;
  int64_t RecordLockByte = 0;
  int64_t FileLockRange = 0;
  int64_t TransLockRange = 0;
  int64_t ReadLockRange = 0;
  int64_t WriteLockRange = 0;
  int64_t TransWriteLockRange = 0;
  int64_t RecordLockRange = 0;
  int64_t TransLockByte = 0;
  int64_t ReadLockByte = 0;
  int64_t WriteLockByte = 0;
  int64_t TransWriteLockByte = 0;
  int64_t SemaphoreLockByte = 0;
  int64_t SemaphoreLockRange = 0;

  // The limits and lock bytes of the normal or the large-file mode.
  static constexpr TDataEngineLockLayout For(bool large_file_support) {
    TDataEngineLockLayout l;
    if (large_file_support) {
      l.MaximumFileSize = 128'000'000'000;
      l.MaximumNumRecords = 1'000'000'000;
      l.FileLockByte = l.RecordLockByte = INT64_MAX;
    } else {
      l.MaximumFileSize = 4'000'000'000;
      l.MaximumNumRecords = 200'000'000;
      l.FileLockByte = l.RecordLockByte = 0xFFFFFFFF;
    }
    l.FileLockRange = 65535;
    l.TransLockRange = 4096;  // one byte per table id
    l.ReadLockRange = 65535;
    l.WriteLockRange = 65535;
    l.TransWriteLockRange = l.TransLockRange * l.ReadLockRange;
    l.RecordLockRange = l.MaximumNumRecords;
    l.SemaphoreLockRange = 1024;
    l.TransLockByte = l.FileLockByte - l.FileLockRange;
    l.ReadLockByte = l.TransLockByte - l.TransLockRange;
    l.WriteLockByte = l.ReadLockByte;
    l.TransWriteLockByte = l.ReadLockByte;
    l.SemaphoreLockByte = l.RecordLockByte - l.RecordLockRange;
    return l;
  }
};

}  // namespace corvane
