// TTableUpgrade: one run of TDataCursor::UpgradeTable, which rewrites a
// table of an older file format (version bytes 0 to 5) into the current
// format.
//
// The run checks the cursor (no transaction, closed, exclusive, writable),
// reads the old data header and stops with a log line for a table that is
// already current or newer. Otherwise it converts the data file, the index
// file and the BLOB file into new files in the work folder, and only when
// all three are complete swaps them in together (TUpgradeFileSwap), keeping
// the old files under the upgrade extensions. Finally the table is repaired:
// every index, full-text index included, is rebuilt from the converted
// records, records breaking a unique index are removed and logged, invalid
// RecordIDs renumbered and the counters and record count set. A failure at
// any step, the repair included, leaves the old files in place, unchanged,
// and raises.
//
// Encrypted old tables cannot be read (their scrambler is not part of this
// engine): the session is asked for a password, 10498 when it gives none,
// else 12035 whose message says that such a table cannot be upgraded.
//
// Used on the cursor's thread.
#pragma once

#include <string>

#include "engine/cursor/upgrade_state.h"

namespace corvane {

class TDataCursor;
class TDataEngine;
class TUpgradeFileSwap;

class TTableUpgrade {
 public:
  TTableUpgrade(TDataCursor& Cursor, bool SendProgress, bool SendLog);
  void Run();

 private:
  // False when the table is not to be upgraded (the line is logged).
  bool CheckVersion();
  void RefuseEncrypted();
  std::string WorkFolder() const;
  void ConvertAndSwap(TUpgradeFileSwap& swap);

  TDataCursor& FCursor;
  TDataEngine& FEngine;
  bool FSendProgress;
  TUpgradeState FState;
  TUpgradeReporter FReporter;
  std::string FTableFolder;
  bool FInMemory;
};

}  // namespace corvane
