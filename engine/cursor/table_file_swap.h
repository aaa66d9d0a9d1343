// TTableFileSwap: puts the rebuilt files of a table in place of its old
// files so that a failure at any step leaves the old table readable and
// unchanged. The new files are first moved next to the old ones under a
// temporary name (copied when the folders are on different file systems),
// then the old files are moved aside (to the backup extensions, or to a
// temporary name when no backup is kept), then the new files take the
// table's name; only then are the set-aside files deleted. Every step
// that fails undoes the steps before it and raises.
//
// Threads: the caller's; both tables must be closed and unused, which the
// exclusive maintenance operations that use this ensure.
#pragma once

#include <string>
#include <vector>

namespace corvane {

class TDataDirectory;

class TTableFileSwap {
 public:
  // Target/TableName: the table whose files are replaced. Source/NewTableName:
  // the closed table that holds the new files.
  TTableFileSwap(TDataDirectory& Target, const std::string& TableName, TDataDirectory& Source,
                 const std::string& NewTableName);

  // REQUIRES: neither table open. KeepBackups: the old files stay under
  // the backup extensions (replacing older backups); otherwise they are
  // deleted once the new ones are in place.
  void Run(bool KeepBackups);

 private:
  struct TMove {
    std::string From;
    std::string To;
  };
  // File names of a table base name in the target folder, data, index and
  // BLOB, with the table or the backup extensions.
  std::vector<std::string> TargetNames(const std::string& Base, bool Backup) const;
  void Rename(const std::string& From, const std::string& To, std::vector<TMove>& Done) const;
  void Undo(std::vector<TMove>& Done) const;
  bool Exists(const std::string& Name) const;
  void Delete(const std::string& Name) const;

  TDataDirectory& FTarget;
  std::string FTableName;
  TDataDirectory& FSource;
  std::string FNewTableName;
};

}  // namespace corvane
