// TTableOptimizer: rewrites a closed table into fresh files in the order
// of one of its indexes: free records and free BLOB blocks disappear,
// every index is built densely, and the fields, indexes, full-text
// parameters, header settings, RecordIDs and counters stay as they were.
// The new table is built in a work database and swapped in only when it
// is complete (TTableFileSwap), so a failure leaves the old table as it was.
//
// Threads: the cursor's thread; the cursor is exclusive.
#pragma once

#include <cstdint>
#include <string>

#include "engine/cursor/cursor_callbacks.h"

namespace corvane {

class TDataCursor;
class TDataDirectory;

class TTableOptimizer {
 public:
  // REQUIRES: Cursor closed, exclusive and writable, naming the table.
  TTableOptimizer(TDataCursor& Cursor, bool SendProgress);
  TTableOptimizer(const TTableOptimizer&) = delete;
  TTableOptimizer& operator=(const TTableOptimizer&) = delete;

  // The number of records copied.
  int32_t Run(const std::string& OptimizeIndexName, bool SuppressBackups);

 private:
  // The directory the new table is built in, opened through the session
  // (nullptr in Opened when it is the table's own directory).
  TDataDirectory& WorkDirectory();
  // Copies the open old table into the new cursor, in the active order.
  int32_t CopyRecords(TDataCursor& Target);
  void Report(int Percent);

  TDataCursor& FCursor;
  bool FSendProgress;
  TCursorCallbacks FCallbacks;
  TDataDirectory* FOpened = nullptr;
  int FLastPercent = 0;
  bool FReported = false;
};

}  // namespace corvane
