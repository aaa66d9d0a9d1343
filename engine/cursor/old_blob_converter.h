// TOldBlobConverter: writes the BLOB file of an upgraded table: the current
// 512-byte header and every old block at the new (rounded) block size, with
// chain links turned from byte offsets into block numbers for versions
// before "3.00". The first block of each chain a record names takes that
// record's signature, so that every chain reads back under its slot.
// When the rounding made the blocks larger, the chains that records name
// are packed anew into their own blocks, every block but the last full as
// the current format expects (blocks left over stay linked, empty).
//
// Chain links and header numbers are checked against the old file; damage
// raises 8963 before the caller swaps anything. Used on the caller's thread.
#pragma once

#include "engine/cursor/upgrade_state.h"

namespace corvane {

class TDataEngine;
class TOldTableFile;

class TOldBlobConverter {
 public:
  TOldBlobConverter(TDataEngine& Engine, const TUpgradeState& State, TUpgradeReporter& Reporter)
      : FEngine(Engine), FState(State), FReporter(Reporter) {}

  // REQUIRES: the records were converted (State.BlobSignatures filled).
  void Convert(TOldTableFile& Old, TOldTableFile& New);

 private:
  // A block number of the old file from a header number or chain link.
  int32_t BlockNumberOf(int32_t Reference) const;
  // Count blocks of New are converted; the chains named by records are
  // packed into full blocks of the new size.
  void PackChains(TOldTableFile& New, int32_t Count) const;

  TDataEngine& FEngine;
  const TUpgradeState& FState;
  TUpgradeReporter& FReporter;
};

}  // namespace corvane
