// TOldDataConverter: turns the data file of an older table (version bytes 0
// to 5) into a data file of the current format: the 512-byte header, the
// 768-byte field definitions and every record at its new layout, with BLOB
// references as block numbers, old BCD values as packed decimals, constraint
// texts in their locale-independent forms and a fresh record hash.
//
// Every number read from the old file is checked before use: a damaged file
// raises 8961 (header or definitions) or 8962 (records) and the new file is
// left to the caller to discard. Used on the caller's thread.
#pragma once

#include <cstdint>
#include <string>

#include "engine/cursor/upgrade_state.h"

namespace corvane {

class TDataEngine;
class TOldTableFile;

class TOldDataConverter {
 public:
  TOldDataConverter(TDataEngine& Engine, TUpgradeState& State, TUpgradeReporter& Reporter)
      : FEngine(Engine), FState(State), FReporter(Reporter) {}

  // The old header's numbers against the file's size.
  // REQUIRES: State.OldHeader read from Old.
  void CheckOldHeader(TOldTableFile& Old);
  // Reads the old definitions into State.Fields (new definitions), with the
  // engine's format settings switched to the table locale's defaults, and
  // lays out the new record.
  void ConvertDefinitions(TOldTableFile& Old);
  // Writes the new header, definitions and records into New.
  // REQUIRES: ConvertDefinitions done.
  void WriteNewFile(TOldTableFile& Old, TOldTableFile& New);

  // A default, minimum or maximum text of the old locale-dependent form in
  // its current form; texts of types without a locale form stay unchanged.
  // Reads the current format settings.
  static std::string ConvertConstraintText(const std::string& Text, uint8_t DataType);

 private:
  [[noreturn]] void RaiseCorrupt(uint16_t Code) const;
  void ConvertRecord(int32_t Number, const uint8_t* Old, uint8_t* New);
  int32_t BlockNumberOf(int32_t Reference) const;

  TDataEngine& FEngine;
  TUpgradeState& FState;
  TUpgradeReporter& FReporter;
  uint16_t FOldDefinitionSize = 0;
};

}  // namespace corvane
