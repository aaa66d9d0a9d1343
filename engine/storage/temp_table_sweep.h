// TTempTableSweep: removes the temporary tables that a killed process left
// in a private folder (query results, rebuilt copies), the first time this
// engine uses that folder.
//
// A leftover is a file whose name is digits only (the temporary table
// names, GetTempDataTableName) with one of the temporary table extensions,
// whose header carries this engine's format version and an accepted
// signature, and which nobody wrote for a minute. It is deleted only when
// no process has it open (a live statement keeps its temporary tables open
// exclusively); anything else is left alone. In-memory folders hold nothing to sweep.
//
// Threads: any thread; one sweep per folder and engine.
#pragma once

#include <mutex>
#include <set>
#include <string>

namespace corvane {

class TDataEngine;

class TTempTableSweep {
 public:
  // Sweeps folder (ending in its delimiter) unless this object did already.
  void SweepOnce(TDataEngine& engine, const std::string& folder);
  // Sweeps folder now; the number of files removed.
  static int Sweep(TDataEngine& engine, const std::string& folder);

 private:
  std::mutex FSection;
  std::set<std::string> FSwept;
};

}  // namespace corvane
