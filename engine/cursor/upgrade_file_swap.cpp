/*
 * Swaps files through a chain of renames, each of which leaves its reverse step in FUndo. Callers
 * pair NewWorkFile with SetTarget for each file to be swapped in, then call Swap and, once nothing
 * more can fail, Commit. An entry's WorkFile follows the new file as it moves, so undo and cleanup
 * find it.
 */
#include "engine/cursor/upgrade_file_swap.h"

#include "engine/storage/data_engine.h"

namespace corvane {

TUpgradeFileSwap::~TUpgradeFileSwap() {
  // Undo clears FSwapped if it reverts anything. After Commit it finds no steps, FSwapped stays
  // true and nothing is deleted.
  Undo();
  if (FSwapped) return;
  for (const TEntry& entry : FEntries) {
    // An exception leaving a destructor would end the program, and one failed delete must not keep
    // the other files from being removed.
    try {
      if (Exists(entry.WorkFile)) Delete(entry.WorkFile);
    } catch (...) {
    }
  }
}

std::string TUpgradeFileSwap::NewWorkFile(const std::string& WorkFolder, const std::string& Extension) {
  TEntry entry;
  entry.WorkFile = FEngine.FileRegistry().GetTempFileName(WorkFolder, Extension, FInMemory, false);
  FEntries.push_back(entry);
  return FEntries.back().WorkFile;
}

void TUpgradeFileSwap::SetTarget(const std::string& TableFile, const std::string& UpgradeFile, bool OldExists) {
  // Needs an earlier NewWorkFile call, as back() on an empty vector is undefined.
  TEntry& entry = FEntries.back();
  entry.TableFile = TableFile;
  entry.UpgradeFile = UpgradeFile;
  entry.OldExists = OldExists;
  entry.HasTarget = true;
}

bool TUpgradeFileSwap::Exists(const std::string& Name) const {
  return FEngine.FileRegistry().FileExists(Name, FInMemory, false);
}

void TUpgradeFileSwap::Rename(const std::string& From, const std::string& To) const {
  // Failures come back as negated error codes: -5 is raised as error 5.
  const int32_t result = FEngine.FileRegistry().RenameFile(From, FInMemory, To);
  if (result < 0) RaiseError(uint16_t(-result), FContext);
}

void TUpgradeFileSwap::Delete(const std::string& Name) const {
  const int32_t result = FEngine.FileRegistry().DeleteFile(Name, FInMemory);
  if (result < 0) RaiseError(uint16_t(-result), FContext);
}

void TUpgradeFileSwap::RunUndo() noexcept {
  // Reverse order matters: a new file must give up the table's name before the old file can take
  // it back.
  for (auto step = FUndo.rbegin(); step != FUndo.rend(); ++step) {
    try {
      (*step)();
    } catch (...) {
    }
  }
  FUndo.clear();
}

void TUpgradeFileSwap::Undo() {
  if (!FSwapped || FUndo.empty()) return;
  RunUndo();
  // The new files are back under their temporary names; the destructor
  // deletes them.
  FSwapped = false;
}

void TUpgradeFileSwap::Swap(const std::string& TableFolder, const std::string& TempExtension) {
  // Each step done is remembered with its undo, run last first on failure
  // or by Undo.
  std::vector<std::function<void()>>& undo = FUndo;
  undo.clear();
  try {
    // These moves need no undo step, since the old files are not touched yet.
    for (TEntry& entry : FEntries) {
      if (!entry.HasTarget) continue;
      const std::string beside = FEngine.FileRegistry().GetTempFileName(TableFolder, TempExtension, FInMemory, false);
      Rename(entry.WorkFile, beside);
      entry.WorkFile = beside;  // deleted from here when the swap fails
    }
    for (const TEntry& entry : FEntries)
      if (entry.HasTarget && entry.OldExists && Exists(entry.UpgradeFile)) Delete(entry.UpgradeFile);
    for (const TEntry& entry : FEntries) {
      if (!entry.HasTarget || !entry.OldExists) continue;
      Rename(entry.TableFile, entry.UpgradeFile);
      // The step holds a reference into FEntries, so no entry may be added while undo steps are
      // kept.
      undo.push_back([this, &entry] { Rename(entry.UpgradeFile, entry.TableFile); });
    }
    for (const TEntry& entry : FEntries) {
      if (!entry.HasTarget) continue;
      Rename(entry.WorkFile, entry.TableFile);
      undo.push_back([this, &entry] { Rename(entry.TableFile, entry.WorkFile); });
    }
  } catch (...) {
    // FSwapped is still false here, so the destructor goes on to delete the new files.
    RunUndo();
    throw;
  }
  FSwapped = true;
}

}  // namespace corvane
