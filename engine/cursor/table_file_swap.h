// TTableFileSwap: puts a rebuilt table's files in the place of a table's
// own files without a moment in which neither set is complete on disk.
//
// The rebuilt files are first moved beside the old ones under temporary
// names (a move across file systems copies, syncs and deletes; the file
// layer does that; names left by an interrupted swap are never reused), then the old files are moved aside under temporary
// names, then the new files take the table's names. A failure in any of
// these steps moves back what was moved, deletes the new files that were
// moved beside, and raises: the old table stays readable and unchanged.
// Only once the new files are in place do the old ones become the backup
// files (an older backup is replaced) or get deleted.
//
// Threads: the caller's thread; the caller holds no file of either table
// open (closed cursors, exclusive use of the table).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/storage/engine_error.h"

namespace corvane {

class TDataEngine;

// Where a table's three files are: folder (with its trailing delimiter;
// empty for the in-memory database) and table name without extension.
struct TTableFileSet {
  std::string Directory;
  std::string TableName;
  bool InMemory = false;
};

// The points between the steps of a swap, for tests that make one fail.
enum class TSwapStep : uint8_t {
  ssNewFilesBeside,  // the new files stand beside the old ones
  ssOldFilesAside,   // the old files have been moved aside
};
using TSwapStepHook = std::function<void(TSwapStep)>;

class TTableFileSwap {
 public:
  // Context: the names the swap's errors carry (the table's).
  TTableFileSwap(TDataEngine& Engine, TErrorContext Context);

  // Called at each step; an exception it throws fails the swap there.
  void SetStepHook(TSwapStepHook Hook) { FStepHook = std::move(Hook); }

  // Source's files replace Target's. KeepBackups: the old files become
  // Target's backup files, else they are deleted. Raises the file layer's
  // error with Target unchanged when the swap cannot be completed. Returns
  // the old files that could not be turned into backups or deleted once
  // the new files were in place (they remain under their temporary names).
  // REQUIRES: Source and Target are both in memory or both on disk.
  std::vector<std::string> Replace(const TTableFileSet& Source, const TTableFileSet& Target, bool KeepBackups);

 private:
  struct TFileKind {
    std::string Extension;
    std::string BackupExtension;
  };
  std::vector<TFileKind> Kinds() const;
  // The first of Stem, Stem1, Stem2, ... that no path carries yet; 11013
  // when all are taken.
  std::string FreeSuffix(const std::vector<std::string>& Paths, const std::string& Stem, bool InMemory) const;
  bool Exists(const std::string& Name, bool InMemory) const;
  // Raises the registry's negated code for a failed rename.
  void Rename(const std::string& From, const std::string& To, bool InMemory) const;
  // A failed delete of a missing file is no failure; others raise.
  void Delete(const std::string& Name, bool InMemory) const;

  TDataEngine& FEngine;
  TErrorContext FContext;
  TSwapStepHook FStepHook;
};

}  // namespace corvane
