// TTableCheck: reads the sample table of a folder as a whole and says
// whether it is consistent, with the records it holds.
//
// The data file is read slot by slot (in-use records, the free chain, the
// header's record count) and every index is checked: its key count, its
// pages (the B-tree verifier of the repair checks), one key path per
// record, and a walk over the index that must meet exactly the records of
// the slot scan in strictly ascending key order; every record's BLOB must
// hold the bytes that belong to its value. Nothing is written.
//
// Threads: one thread; no other process may write the table meanwhile.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/storage/data_directory.h"

namespace corvane {

struct TTableState {
  // Key -> Value of every in-use record of the slot scan.
  std::map<int32_t, int32_t> Records;
  // Inconsistencies, each one line naming what was found.
  std::vector<std::string> Problems;
  // Free slots that no free chain reaches (space lost, no data).
  int32_t UnchainedFreeSlots = 0;
  int32_t HeaderRecordCount = 0;
  int32_t PhysicalRecordsUsed = 0;
  bool Consistent() const { return Problems.empty(); }
};

class TTableCheck {
 public:
  // Opens the sample table through Directory and checks it. An engine
  // error on opening is reported as a problem, not raised.
  static TTableState Check(TDataDirectory& Directory);
  // A problem line with its numbers blanked ("#") but for engine error
  // codes, to count problems by kind.
  static std::string ProblemKind(const std::string& Problem);
};

}  // namespace corvane
