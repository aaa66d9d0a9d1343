// TReadLockPeriod: keeps a shared table's read lock, once a read has taken
// it, across the rows of one operation (a statement, a scan, a run of
// navigation steps), instead of letting it go after every row.
//
// Without a period every read operation of a cursor ends by releasing the
// table read lock, so the next row that misses the cache takes it again and
// re-reads the data header for change detection. Inside a period those
// releases are deferred: the lock, and with it the knowledge that no other
// process has written the table, lasts until the period lets it go. It does
// so after every RowsPerLock rows (RowDone), on Release (call it before any
// wait, so that a writer can get in), before this table takes its write
// lock, and at the end. The next read after a release takes the lock again
// and runs change detection once. With strict change detection the lock is
// kept for the whole period, as a filter scan keeps it.
//
// Periods on one table nest (a self-join, a sub-select): the lock is kept
// while any is open. Used by one thread, the table's; the period must end
// before the table object is closed.
#pragma once

#include <cstdint>

namespace corvane {

class TDataTable;

class TReadLockPeriod {
 public:
  // rows_per_lock 0 takes the engine's MaxReadLockCount.
  explicit TReadLockPeriod(TDataTable& table, uint32_t rows_per_lock = 0);
  ~TReadLockPeriod();
  TReadLockPeriod(const TReadLockPeriod&) = delete;
  TReadLockPeriod& operator=(const TReadLockPeriod&) = delete;

  // Counts one row; after RowsPerLock rows the held lock is let go.
  void RowDone() {
    if (++FRows >= FRowsPerLock) Release();
  }
  // Lets the held lock go now (not with strict change detection); the next
  // file read of the table takes it again.
  void Release();
  uint32_t RowsPerLock() const { return FRowsPerLock; }

 private:
  TDataTable& FTable;
  uint32_t FRowsPerLock;
  uint32_t FRows = 0;
  bool FStrict;
};

}  // namespace corvane
