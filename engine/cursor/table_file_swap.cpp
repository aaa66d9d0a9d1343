/*
 * Puts the files of a newly built table in the place of an existing table's files and can go back
 * if a step fails. Run first brings the new files into the target directory under a fresh name,
 * then renames the old files aside and the new ones in, noting each rename. An exception on the
 * way undoes the noted renames and is passed on. The name lists all hold data, index and BLOB file
 * in that order, so one position means the same kind of file in each.
 */
#include "engine/cursor/table_file_swap.h"

#include "engine/storage/data_directory.h"
#include "engine/storage/data_engine.h"
#include "engine/storage/engine_error.h"
#include "engine/storage/file_registry.h"
#include "engine/storage/table_names.h"

namespace corvane {

namespace {

std::string BaseName(const std::string& TempName, const std::string& Extension) {
  // With the extension ".dat", "t1.dat" gives "t1". A name that is nothing but the extension is
  // returned whole, so the result is not cut to nothing.
  if (TempName.size() > Extension.size() &&
      SameNameIgnoringCase(TempName.substr(TempName.size() - Extension.size()), Extension))
    return TempName.substr(0, TempName.size() - Extension.size());
  return TempName;
}

}  // namespace

TTableFileSwap::TTableFileSwap(TDataDirectory& Target, const std::string& TableName, TDataDirectory& Source,
                               const std::string& NewTableName)
    : FTarget(Target), FTableName(TableName), FSource(Source), FNewTableName(NewTableName) {}

std::vector<std::string> TTableFileSwap::TargetNames(const std::string& Base, bool Backup) const {
  const TDataEngineSettings& s = FTarget.DataEngine().Settings();
  const std::string path = FTarget.Directory() + Base;
  if (Backup) return {path + s.DataBackupExtension, path + s.IndexBackupExtension, path + s.BlobBackupExtension};
  return {path + s.DataExtension, path + s.IndexExtension, path + s.BlobExtension};
}

bool TTableFileSwap::Exists(const std::string& Name) const {
  return FTarget.DataEngine().FileRegistry().FileExists(Name, FTarget.InMemory(), false);
}

void TTableFileSwap::Delete(const std::string& Name) const {
  // A missing file is no error, since a table need not have all three files.
  if (!Exists(Name)) return;
  const int32_t result = FTarget.DataEngine().FileRegistry().DeleteFile(Name, FTarget.InMemory());
  // The registry reports failure as a negated error code.
  if (result < 0) RaiseError(uint16_t(-result), {.DatabaseName = FTarget.ProperDataDirectoryName(), .TableName = Name});
}

void TTableFileSwap::Rename(const std::string& From, const std::string& To, std::vector<TMove>& Done) const {
  const int32_t result = FTarget.DataEngine().FileRegistry().RenameFile(From, FTarget.InMemory(), To);
  if (result < 0) RaiseError(uint16_t(-result), {.DatabaseName = FTarget.ProperDataDirectoryName(), .TableName = From});
  // Noted only after success, so Undo does not reverse a rename that never happened.
  Done.push_back({From, To});
}

void TTableFileSwap::Undo(std::vector<TMove>& Done) const {
  for (auto move = Done.rbegin(); move != Done.rend(); ++move)
    FTarget.DataEngine().FileRegistry().RenameFile(move->To, FTarget.InMemory(), move->From);
  Done.clear();
}

void TTableFileSwap::Run(bool KeepBackups) {
  const std::string& extension = FTarget.DataEngine().Settings().DataExtension;
  // 1. The new files beside the old ones under a fresh name.
  const std::string side = BaseName(FTarget.GetTempDataTableName(), extension);
  FSource.RenameDataTable(FNewTableName, FTarget, side, false);
  const std::vector<std::string> incoming = TargetNames(side, false);
  const auto drop_incoming = [&] {
    for (const std::string& name : incoming) {
      // Each failure is swallowed so that the remaining files are still tried and the original
      // exception is the one that leaves Run.
      try {
        Delete(name);
      } catch (...) {
      }
    }
  };
  // 2. The old files aside.
  const std::vector<std::string> current = TargetNames(FTableName, false);
  std::vector<std::string> aside;
  if (KeepBackups) {
    aside = TargetNames(FTableName, true);
  } else {
    // The added "_" keeps this name apart from side even if the same temporary name is handed out
    // twice.
    const std::string old_side = BaseName(FTarget.GetTempDataTableName(), extension) + "_";
    aside = TargetNames(old_side, false);
  }
  std::vector<TMove> moved_aside;
  std::vector<TMove> moved_in;
  try {
    for (size_t i = 0; i < current.size(); ++i) {
      if (!Exists(current[i])) continue;
      // A file already under that name, such as an earlier backup, has to go before the rename.
      Delete(aside[i]);
      Rename(current[i], aside[i], moved_aside);
    }
    // 3. The new files under the table's name.
    for (size_t i = 0; i < incoming.size(); ++i)
      if (Exists(incoming[i])) Rename(incoming[i], current[i], moved_in);
  } catch (...) {
    // The new files must leave the table's names before the old ones can return to them; they are
    // then back under side, where drop_incoming looks for them.
    Undo(moved_in);
    Undo(moved_aside);
    drop_incoming();
    throw;
  }
  // 4. Without backups the old files go now that the new ones are in place.
  if (!KeepBackups) {
    for (const TMove& move : moved_aside) {
      try {
        // The new table is already in place, so an old file that cannot be deleted does not fail
        // the swap.
        Delete(move.To);
      } catch (...) {
      }
    }
  }
}

}  // namespace corvane
