// TOldIndexConverter: writes the index file of an upgraded table: the
// current header and the 32 index definitions taken from the old index
// header (or only the automatic primary index when the table had no index
// file), and for "3.00" tables the stored full-text parameter pages, copied
// in chain order. B-tree pages are not converted; the trees are empty until
// the upgrade rebuilds them from the records.
//
// A damaged or truncated old header raises (8961, 8965, 9217) before the
// caller swaps anything. Used on the caller's thread.
#pragma once

#include <array>

#include "engine/cursor/upgrade_state.h"
#include "engine/storage/index_header.h"

namespace corvane {

class TDataEngine;
class TOldTableFile;

class TOldIndexConverter {
 public:
  TOldIndexConverter(TDataEngine& Engine, const TUpgradeState& State, TUpgradeReporter& Reporter)
      : FEngine(Engine), FState(State), FReporter(Reporter) {}

  // Old: the old index file, or nullptr when the table had none.
  // REQUIRES: the new field definitions are in State.
  void Convert(TOldTableFile* Old, TOldTableFile& New);

 private:
  void ReadDefinitions(const uint8_t* Header, TIndexHeaderArea& Area) const;
  // Copies the parameter chain starting at old page First; the pages copied.
  int32_t CopyParamPages(TOldTableFile& Old, TOldTableFile& New, int32_t First) const;
  void FinishDefinition(TIndexDefinition& Definition) const;
  TFieldLookup FieldLookup() const;

  TDataEngine& FEngine;
  const TUpgradeState& FState;
  TUpgradeReporter& FReporter;
};

}  // namespace corvane
