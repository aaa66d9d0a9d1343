/*
 * Counts the open periods in the table's FReadLockPeriods and lets the read lock go when the last
 * one ends, or earlier through Release.
 */
#include "engine/storage/read_lock_period.h"

#include <algorithm>

#include "engine/storage/data_engine.h"
#include "engine/storage/data_session.h"
#include "engine/storage/data_table.h"

namespace corvane {

TReadLockPeriod::TReadLockPeriod(TDataTable& table, uint32_t rows_per_lock)
    : FTable(table),
      FRowsPerLock(std::max<uint32_t>(1, rows_per_lock != 0 ? rows_per_lock
                                                            : table.DataEngine().Settings().MaxReadLockCount)),
      FStrict(table.DataSession().StrictChangeDetection()) {
  ++FTable.FReadLockPeriods;
}

TReadLockPeriod::~TReadLockPeriod() {
  if (--FTable.FReadLockPeriods > 0) return;
  // An exception leaving a destructor would end the process.
  try {
    FTable.ReleaseReadLock();
  } catch (...) {
    // An unlock the system refused leaves the lock to the table's close.
  }
}

void TReadLockPeriod::Release() {
  // The count restarts under strict detection too, where the lock itself is kept.
  FRows = 0;
  if (!FStrict) FTable.ReleaseReadLock();
}

}  // namespace corvane
