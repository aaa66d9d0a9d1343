// TUpgradeFileSwap: puts the converted files of an upgraded table in place
// of its old files, all of them or none.
//
// The new files are built in a work folder. Swap first moves every one of
// them next to the table under a temporary name (the move copies when the
// work folder is on another file system), then removes leftover files under
// the upgrade extensions, renames each old file to its upgrade extension and
// finally each new file to the table's file name. A failure at any step
// undoes the renames already made, so the old table stays readable and
// unchanged, and raises. The swap stays undoable until Commit: an object
// that goes without it puts the old files back (the last step of the
// upgrade, the repair of the new files, may still fail). Work files that
// were not swapped in, or were swapped out again, are deleted when the
// object goes.
//
// Used on the caller's thread; the files must be closed while it works.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/storage/engine_error.h"

namespace corvane {

class TDataEngine;

class TUpgradeFileSwap {
 public:
  TUpgradeFileSwap(TDataEngine& Engine, bool InMemory, TErrorContext Context)
      : FEngine(Engine), FInMemory(InMemory), FContext(std::move(Context)) {}
  ~TUpgradeFileSwap();
  TUpgradeFileSwap(const TUpgradeFileSwap&) = delete;
  TUpgradeFileSwap& operator=(const TUpgradeFileSwap&) = delete;

  // A work file name in WorkFolder (with its delimiter) with Extension that
  // no file has yet; it is deleted again unless swapped in.
  std::string NewWorkFile(const std::string& WorkFolder, const std::string& Extension);
  // The work file of the last NewWorkFile call replaces TableFile, whose
  // old file (when OldExists) is kept as UpgradeFile.
  void SetTarget(const std::string& TableFile, const std::string& UpgradeFile, bool OldExists);

  // REQUIRES: every work file is complete and closed. TableFolder holds the
  // table's files and ends with its delimiter.
  void Swap(const std::string& TableFolder, const std::string& TempExtension);
  // The new files stay; the old ones remain under the upgrade extensions.
  void Commit() { FUndo.clear(); }
  // REQUIRES: the table's files are closed. Puts the old files back.
  void Undo();

 private:
  struct TEntry {
    std::string WorkFile;  // where the new file is now
    std::string TableFile;
    std::string UpgradeFile;
    bool OldExists = false;
    bool HasTarget = false;
  };
  void Rename(const std::string& From, const std::string& To) const;
  void Delete(const std::string& Name) const;
  bool Exists(const std::string& Name) const;
  // Runs the undo steps last first; each failure is skipped.
  void RunUndo() noexcept;

  TDataEngine& FEngine;
  bool FInMemory;
  TErrorContext FContext;
  std::vector<TEntry> FEntries;
  bool FSwapped = false;
  std::vector<std::function<void()>> FUndo;  // of the swap, until Commit
};

}  // namespace corvane
