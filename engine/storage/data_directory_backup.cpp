// Backup, backup info and restore of a directory's tables (layout in
// backup_file.h). None of them raises: Backup and Restore log the error and
// answer false, BackupInfo answers false.
#include <exception>
#include <set>

#include "engine/storage/backup_file.h"
#include "engine/storage/data_directory.h"
#include "engine/storage/data_directory_locks.h"
#include "engine/storage/data_directory_names.h"
#include "engine/storage/data_engine.h"
#include "engine/storage/data_session.h"
#include "engine/storage/date_format.h"
#include "engine/storage/date_time.h"
#include "engine/storage/engine_error.h"
#include "engine/storage/engine_file.h"
#include "engine/storage/error_catalogue.h"
#include "engine/storage/remote_values.h"
#include "engine/storage/table_names.h"

namespace corvane {
namespace {

std::string NowText() { return FormatDateTimeText("ddddd tt", Now(), CurrentLocaleSettings()); }

// Holds one of the directory's lock-file ranges for a scope. Release gives
// it back and raises what the unlock raises; an unreleased hold is given
// back quietly when the scope ends by an error.
class TDirectoryRangeHold {
 public:
  using TRangeCall = void (TDataDirectoryLocks::*)();
  // A null locks pointer makes the hold a no-op. If the lock call raises, the constructor fails
  // and the destructor does not run, so a range that was not obtained is not unlocked.
  TDirectoryRangeHold(TDataDirectoryLocks* locks, TRangeCall lock, TRangeCall unlock)
      : FLocks(locks), FUnlock(unlock) {
    if (FLocks != nullptr) (FLocks->*lock)();
  }
  ~TDirectoryRangeHold() {
    try {
      Release();
    } catch (...) {
    }
  }
  void Release() {
    // The pointer is cleared before the unlock runs, so when the unlock raises, the destructor
    // does not try it a second time.
    TDataDirectoryLocks* locks = FLocks;
    FLocks = nullptr;
    if (locks != nullptr) (locks->*FUnlock)();
  }
  TDirectoryRangeHold(const TDirectoryRangeHold&) = delete;
  TDirectoryRangeHold& operator=(const TDirectoryRangeHold&) = delete;

 private:
  TDataDirectoryLocks* FLocks;
  TRangeCall FUnlock;
};

// Closes a table of the directory when the scope ends.
class TTableOpenHold {
 public:
  TTableOpenHold(TDataDirectory& directory, TDirectoryTable* table)
      : FDirectory(directory), FTable(table) {}
  // Errors are swallowed here because one leaving a destructor ends the program. Code that needs
  // to hear of a failed close calls Close itself.
  ~TTableOpenHold() {
    try {
      Close();
    } catch (...) {
    }
  }
  void Close() {
    TDirectoryTable* table = FTable;
    FTable = nullptr;
    if (table != nullptr) FDirectory.CloseDataTable(table, false, false, false, false);
  }
  TTableOpenHold(const TTableOpenHold&) = delete;
  TTableOpenHold& operator=(const TTableOpenHold&) = delete;

 private:
  TDataDirectory& FDirectory;
  TDirectoryTable* FTable;
};

// Progress of one copied file, reported under the name given here (the
// copy routine names the file it writes, which for a restore is the
// temporary one).
struct TNamedProgress {
  TDataDirectory* Directory;
  std::string FileName;
  // Receives the object back through client_data and passes on its stored name in place of the one
  // the copy routine supplies.
  static void Report(void* client_data, const std::string&, int32_t percent) {
    auto* self = static_cast<TNamedProgress*>(client_data);
    self->Directory->DoCopyProgress(self->FileName, uint16_t(percent));
  }
  // The result holds a pointer to this object, so the object must outlive the copy call that uses
  // it. Callers keep it in a local variable beside that call.
  TCopyProgress Progress(uint16_t step) { return {this, &Report, step}; }
};

// The file being created beside a table file, and the old file moved aside.
// Restored files are written beside the table's own under "~new" and
// swapped in only when the whole backup has been read, so a damaged backup
// leaves the old table as it was.
std::string NewSideName(const std::string& path) { return path + "~new"; }
std::string OldSideName(const std::string& path) { return path + "~old"; }

}  // namespace

// A remote directory sends its arguments to the server and returns the flag from the reply. A
// local one writes the header, then one section per table, while holding the directory's
// transaction range. The two Send flags are read only for the remote request.
bool TDataDirectory::Backup(const std::string& BackupName, const std::string& BackupDescription,
                            uint8_t Compression, const std::vector<std::string>& BackupTables,
                            bool SendProgress, bool SendLog) {
  if (IsRemote()) {
    std::vector<std::string> values = {BackupName, BackupDescription, ByteValue(Compression)};
    AppendNames(values, BackupTables);
    values.push_back(FlagValue(SendProgress));
    values.push_back(FlagValue(SendLog));
    return TRemoteReply(RemoteDirectoryRequest(REQUEST_BACKUP, values)).Flag();
  }
  const std::string database = ProperDataDirectoryName();
  const TDataEngineSettings& settings = DataEngine().Settings();
  try {
    CheckTransaction();
    DoLog("Backup of database " + database + " started at " + NowText());
    // Held until the backup file is complete. When the range stays taken through the configured
    // retries, this raises CORVANE_TRANSLOCK, which the outer handler logs before answering false.
    TDirectoryRangeHold trans(FLocks.get(), &TDataDirectoryLocks::TransLockDataDirectory,
                              &TDataDirectoryLocks::TransUnlockDataDirectory);
    TEngineFile file(DataEngine());
    file.SetFileName(BackupName);
    file.SetExclusive(true);
    file.CreateFile();
    DoLog("Backup file " + BackupName + " created");
    // This block starts only once the file has been created. A failed creation therefore deletes
    // nothing, while a later error removes the half-written backup.
    try {
      // Levels 0 to 9 pass; 10 raises CORVANE_COMPRESS, and the handler below deletes the file
      // just created.
      if (Compression > 9) RaiseError(CORVANE_COMPRESS);
      TBackupFile backup(file);
      TBackupHeader header;
      header.Signature = DataEngine().SignatureDigest();
      header.Created = Now();
      header.Description = BackupDescription;
      for (const std::string& name : BackupTables)
        header.TableNames.push_back(DataTableListName(name, settings.DataExtension));
      if (header.TableNames.size() > kMaxBackupTables) RaiseError(CORVANE_DATABASEFULL, {.DatabaseName = database});
      // The header carries the full name list ahead of the images, which lets BackupInfo answer
      // without reading a section. Restore uses the length of this list as the number of sections
      // to expect, so the loop below must write exactly one section per name.
      backup.WriteHeader(header);
      for (const std::string& table_name : header.TableNames) {
        DoLog("Starting backup of table " + table_name);
        TDirectoryTable* table =
            OpenDataTable(table_name, "", false, false, false, false, false, true);
        TTableOpenHold hold(*this, table);
        const uint32_t blob_fields = table->BlobFieldCount();
        // The section start already names the data file and tells how many BLOB fields there are.
        // Restore relies on both: the first names the first image, the second decides whether a
        // third image follows.
        backup.WriteSectionStart({TableFileName(table->DataFile().FileName()), blob_fields});
        struct TPart {
          TEngineFile& File;
          const char* Kind;
          bool Named;
        };
        // The order data, index, BLOBs is part of the layout, since Restore reads the images back
        // in the same order. A table with 0 BLOB fields gets two images, one with 2 BLOB fields
        // gets three.
        std::vector<TPart> parts = {{table->DataFile(), " (data) ", false},
                                    {table->IndexFile(), " (index) ", true}};
        if (blob_fields > 0) parts.push_back({table->BlobFile(), " (BLOBs) ", true});
        for (TPart& part : parts) {
          const std::string file_name = TableFileName(part.File.FileName());
          DoLog("Backing up table " + table_name + part.Kind + std::to_string(part.File.GetSize()) +
                " bytes");
          TNamedProgress progress{this, file_name};
          // The data file passes a null name because the section start holds it. The index and
          // BLOB files store their own names, which Restore reads before each size.
          backup.WriteFileEntry(part.Named ? &file_name : nullptr, part.File, Compression,
                                progress.Progress(ProgressPercent()));
        }
        DoLog("Backup of table " + table_name + " completed");
        // Closed explicitly so that an error while closing fails the backup; the destructor would
        // hide it.
        hold.Close();
      }
      // A flush that fails counts as a failed backup, so the file is removed and not reported as
      // complete.
      if (!file.Flush()) RaiseError(CORVANE_WRITEERR, {.TableName = BackupName});
      file.CloseFile();
    } catch (...) {
      file.CloseFile();
      // An error while deleting is dropped so that the rethrow below still reports what broke the
      // backup.
      try {
        file.DeleteFile();
      } catch (...) {
      }
      throw;
    }
    // Released by hand so that an unlock error is logged and answered with false. The backup file
    // is already closed and stays in place in that case.
    trans.Release();
    DoLog("Backup of database " + database + " completed at " + NowText());
    return true;
  } catch (const std::exception& e) {
    DoLog("Error during backup of database " + database + " - " + e.what());
    return false;
  }
}

bool TDataDirectory::BackupInfo(const std::string& BackupName, std::string& BackupDescription,
                                double& BackupDateTime, std::vector<std::string>& BackupTables) {
  // The list is emptied up front, so a false answer comes with no table names. The description and
  // time keep the caller's values on failure.
  BackupTables.clear();
  if (IsRemote()) {
    TRemoteReply reply(RemoteDirectoryRequest(REQUEST_BACKUPINFO, {BackupName}));
    if (!reply.Flag()) return false;
    // The reply is read in sequence: flag, description, time, names. The description and time wait
    // in locals until the names have been read, so an error on the way leaves the caller's two
    // values alone.
    std::string description = reply.Text();
    const double created = reply.Double();
    BackupTables = reply.Names();
    BackupDescription = std::move(description);
    BackupDateTime = created;
    return true;
  }
  try {
    TEngineFile file(DataEngine());
    file.SetFileName(BackupName);
    file.SetExclusive(true);
    file.SetReadOnly(true);
    file.OpenFile();
    TBackupFile backup(file);
    TBackupHeader header;
    backup.ReadHeader(DataEngine().AcceptedSignatures(), header);
    // The outputs are filled only after the file has closed, so an error up to this point changes
    // neither description nor time.
    file.CloseFile();
    BackupDescription = header.Description;
    BackupDateTime = header.Created;
    BackupTables = std::move(header.TableNames);
    return true;
  } catch (const std::exception&) {
    BackupTables.clear();
    return false;
  }
}

// Works in two phases. The first reads the backup from start to end and writes the wanted tables
// beside their own files; the second renames them into place. A table in BackupTables that the
// backup lacks is not an error, and an empty BackupTables restores nothing yet still answers true
// if no section is refused.
bool TDataDirectory::Restore(const std::string& BackupName,
                             const std::vector<std::string>& BackupTables, bool SendProgress,
                             bool SendLog) {
  if (IsRemote()) {
    std::vector<std::string> values = {BackupName};
    AppendNames(values, BackupTables);
    values.push_back(FlagValue(SendProgress));
    values.push_back(FlagValue(SendLog));
    return TRemoteReply(RemoteDirectoryRequest(REQUEST_RESTORE, values)).Flag();
  }
  const std::string database = ProperDataDirectoryName();
  const TDataEngineSettings& settings = DataEngine().Settings();
  // Each restored file: the final name and the name it is written under.
  struct TRestoredFile {
    std::string Final;
    std::string Written;
  };
  // One inner list per table being restored, in backup order. The swap further down works on one
  // inner list at a time, so a table's files change together.
  std::vector<std::vector<TRestoredFile>> restored;
  TFileRegistry& registry = DataEngine().FileRegistry();
  // Deletes the side files still listed and forgets them. Files already swapped in must be taken
  // off the list before this is called.
  auto drop_written = [&] {
    for (auto& table_files : restored)
      for (auto& f : table_files) registry.DeleteFile(f.Written, InMemory());
    restored.clear();
  };
  try {
    CheckTransaction();
    DoLog("Restore of database " + database + " started at " + NowText());
    TDirectoryRangeHold trans(FLocks.get(), &TDataDirectoryLocks::TransLockDataDirectory,
                              &TDataDirectoryLocks::TransUnlockDataDirectory);
    TEngineFile file(DataEngine());
    file.SetFileName(BackupName);
    file.SetExclusive(true);
    file.SetReadOnly(true);
    file.OpenFile();
    DoLog("Backup file " + BackupName + " read");
    // Taken after the transaction range and given back before it. Scope exit keeps the same order
    // on an error, because locals are destroyed in reverse. It is held through the swap, when the
    // table files are replaced.
    TDirectoryRangeHold commit(FLocks.get(), &TDataDirectoryLocks::TransWriteLockDataDirectory,
                               &TDataDirectoryLocks::TransWriteUnlockDataDirectory);
    TBackupFile backup(file);
    TBackupHeader header;
    backup.ReadHeader(DataEngine().AcceptedSignatures(), header);

    // A section naming a file that is not a bare file name of its table is
    // refused and logged; the other sections are restored all the same.
    std::vector<std::string> refusals;
    auto refusal = [&](const std::string& name) {
      TLastErrorRecord record;
      record.DatabaseName = database;
      record.TableName = name;
      return GetErrorString(CORVANE_BADSIGNATURE, record);
    };
    std::set<std::string> taken;  // upper-cased final names already restored
    try {
      // The header's names only set the number of sections. Which table a section holds is decided
      // by the data file name inside the section itself.
      for (size_t section_index = 0; section_index < header.TableNames.size(); ++section_index) {
        TBackupSection section;
        backup.ReadSectionStart(section);
        // Empty as long as the section is acceptable; otherwise it holds the first offending name,
        // which later goes into the message.
        std::string refused = IsBareFileName(section.DataFileName) ? std::string() : section.DataFileName;
        const std::string base = WithoutExtension(section.DataFileName, settings.DataExtension);
        std::string wanted_name;
        // Names are compared without extension and ignoring case, and the caller's spelling is
        // kept for the log. Asking for "Orders" matches a section whose base name is "ORDERS"; the
        // restored file still gets the name stored in the backup.
        for (const std::string& wanted : BackupTables)
          if (SameNameIgnoringCase(WithoutExtension(wanted, settings.DataExtension), base))
            wanted_name = WithoutExtension(wanted, settings.DataExtension);
        // When two sections carry the same base name, the first one restored wins and the second
        // is only skipped over. Without this both would write to the same side files.
        const bool wanted = refused.empty() && !wanted_name.empty() && !taken.contains(UpperName(base));
        if (wanted) {
          CheckedListName(wanted_name, false);  // no table file is a link out of the folder
          taken.insert(UpperName(base));
          DoLog("Starting restore of table " + wanted_name);
          restored.emplace_back();
        }
        struct TPart {
          const char* Kind;
          bool Named;
        };
        std::vector<TPart> parts = {{" (data) ", false}, {" (indexes) ", true}};
        if (section.BlobFieldCount > 0) parts.push_back({" (BLOBs) ", true});
        std::vector<std::string> names;
        // The loop runs for unwanted sections too. The backup is read in sequence, so each name,
        // size and image must be consumed to arrive at the start of the next section.
        for (TPart& part : parts) {
          const std::string file_name = part.Named ? backup.ReadFileName() : section.DataFileName;
          // Every file of a section belongs to its table: a bare name with
          // the data file's base name, and no two of them the same.
          bool bad = !IsBareFileName(file_name) ||
                     !SameNameIgnoringCase(WithoutExtension(file_name), WithoutExtension(section.DataFileName));
          // Two parts with one name would end up in the same side file, so the second of them
          // makes the section bad.
          for (const std::string& earlier : names)
            if (SameNameIgnoringCase(earlier, file_name)) bad = true;
          if (bad && refused.empty()) refused = file_name;
          names.push_back(file_name);
          const int64_t size = backup.ReadFileSize();
          // Once a name has been refused, the remaining images of the section are skipped as well,
          // including those with good names.
          if (!wanted || !refused.empty()) {
            backup.SkipImage(size);
            continue;
          }
          const std::string final_name = Directory() + file_name;
          TEngineFile target(DataEngine());
          // Never over the table's own file: a backup that breaks off leaves it whole.
          target.SetFileName(NewSideName(final_name));
          target.SetInMemory(InMemory());
          target.SetExclusive(true);
          // Listed before the file is created, so that a failure during creation or copying still
          // has its partial file deleted.
          restored.back().push_back({final_name, target.FileName()});
          target.CreateFile();
          DoLog("Restoring table " + wanted_name + part.Kind + std::to_string(size) + " bytes");
          TNamedProgress progress{this, file_name};
          backup.CopyImage(target, size, progress.Progress(ProgressPercent()));
          if (!InMemory() && !target.Flush()) RaiseError(CORVANE_WRITEERR, {.TableName = final_name});
          target.CloseFile();
        }
        if (!refused.empty()) {
          if (wanted) {
            // Files of the section written before the refused name go again.
            for (const TRestoredFile& f : restored.back()) registry.DeleteFile(f.Written, InMemory());
            restored.pop_back();
            // Frees the name again, so a later section for the same table can still be restored.
            taken.erase(UpperName(base));
          }
          refusals.push_back(refusal(refused));
          DoLog("Restore of table file " + refused + " refused - " + refusals.back());
          continue;
        }
        if (wanted) DoLog("Restore of table " + wanted_name + " completed");
      }
    } catch (...) {
      // A read or write error in one section gives up the whole restore. No table file has been
      // touched yet, so deleting the side files is enough.
      drop_written();
      throw;
    }
    // Every image has been read: swap the new files in, table by table.
    for (size_t t = 0; t < restored.size(); ++t) {
      std::vector<TRestoredFile>& files = restored[t];
      // Indexes of the files whose renames succeeded, one list for each step. The handler undoes
      // exactly these.
      std::vector<size_t> moved_aside, moved_in;
      try {
        for (size_t i = 0; i < files.size(); ++i) {
          const std::string old_name = OldSideName(files[i].Final);
          // A table new to the directory has no file here, so there is nothing to move aside or
          // bring back.
          if (registry.FileExists(files[i].Final, InMemory(), false)) {
            // Clears a leftover from an earlier run that would stand in the way of the rename.
            registry.DeleteFile(old_name, InMemory());
            int32_t result = registry.RenameFile(files[i].Final, InMemory(), old_name);
            // A negative result is an error code with its sign turned: -5 would raise code 5.
            if (result < 0) RaiseError(uint16_t(-result), {.DatabaseName = database, .TableName = files[i].Final});
            moved_aside.push_back(i);
          }
        }
        for (size_t i = 0; i < files.size(); ++i) {
          int32_t result = registry.RenameFile(files[i].Written, InMemory(), files[i].Final);
          if (result < 0) RaiseError(uint16_t(-result), {.DatabaseName = database, .TableName = files[i].Final});
          moved_in.push_back(i);
        }
      } catch (...) {
        // New files go back to their side names first, which frees the final names for the old
        // files. If the second of three files fails to move in, file 0 returns to "~new" and then
        // files 0, 1 and 2 return from "~old".
        for (size_t i : moved_in) registry.RenameFile(files[i].Final, InMemory(), files[i].Written);
        for (size_t i : moved_aside)
          registry.RenameFile(OldSideName(files[i].Final), InMemory(), files[i].Final);
        // Tables before t are already swapped and stay restored. Dropping them from the list
        // limits the clean-up to the rest: with t = 2 of 4 tables, the side files of tables 2 and
        // 3 are deleted.
        restored.erase(restored.begin(), restored.begin() + std::ptrdiff_t(t));
        drop_written();
        throw;
      }
      // The old files go only after the table's last new file is in place, since until then the
      // handler may need them.
      for (size_t i : moved_aside) registry.DeleteFile(OldSideName(files[i].Final), InMemory());
    }
    commit.Release();
    file.CloseFile();
    trans.Release();
    // A refusal makes the answer false even though the accepted tables have been swapped in. The
    // summary line quotes the first refusal; each one was logged when it occurred.
    if (!refusals.empty()) {
      DoLog("Error during restore of database " + database + " - " + refusals.front());
      return false;
    }
    DoLog("Restore of database " + database + " completed at " + NowText());
    return true;
  } catch (const std::exception& e) {
    DoLog("Error during restore of database " + database + " - " + e.what());
    return false;
  }
}

}  // namespace corvane
