// The table's files: naming, open, close, create, delete, rename, empty.
#include "engine/storage/commit_journal.h"
#include "engine/storage/data_directory_base.h"
#include "engine/storage/data_directory_locks.h"
#include "engine/storage/data_engine.h"
#include "engine/storage/data_session.h"
#include "engine/storage/data_table.h"
#include "engine/storage/index_header.h"

namespace corvane {

// Leaves out files that are closed and a blob file the table doesn't use, so callers can loop over
// the result without testing it. The pointers stay owned by the table.
std::vector<TBufferedFile*> TDataTable::OpenFiles() const {
  std::vector<TBufferedFile*> files;
  if (FDataFile->IsOpen()) files.push_back(FDataFile.get());
  if (FIndexFile->IsOpen()) files.push_back(FIndexFile.get());
  if (HasBlobFile() && FBlobFile->IsOpen()) files.push_back(FBlobFile.get());
  return files;
}

std::string TDataTable::TableFileName(const std::string& dir, const std::string& table_name,
                                      const std::string& extension) const {
  const TDataEngineSettings& s = DataEngine().Settings();
  return TableFileName(dir, table_name, FTemporary ? s.DataTempExtension : s.DataExtension, extension);
}

// Depends on nothing but the directory and the table name, so backup, restore and rebuild arrive
// at the same file without passing its name around.
std::string TDataTable::IndexBackupName(const TDataDirectoryBase& directory) const {
  return TableFileName(directory.Directory(), FTableName, DataEngine().Settings().IndexBackupExtension);
}

// Gives the three file objects their names and modes. Opening, creating, deleting and renaming go
// by these names, so this has to run before them. The blob file is named even if the table has no
// blobs, which lets DeleteTable and RenameTable test whether it exists.
void TDataTable::AssignTableParams(bool use_temporary_flag, bool is_result_set) {
  const TDataEngineSettings& s = DataEngine().Settings();
  const std::string& dir = FDataDirectory.Directory();
  FDataFile->SetFileName(TableFileName(dir, FTableName, FTemporary ? s.DataTempExtension : s.DataExtension));
  FIndexFile->SetFileName(TableFileName(dir, FTableName, FTemporary ? s.IndexTempExtension : s.IndexExtension));
  FBlobFile->SetFileName(TableFileName(dir, FTableName, FTemporary ? s.BlobTempExtension : s.BlobExtension));
  for (TBufferedFile* file : {static_cast<TBufferedFile*>(FDataFile.get()),
                              static_cast<TBufferedFile*>(FIndexFile.get()),
                              static_cast<TBufferedFile*>(FBlobFile.get())}) {
    file->SetExclusive(FExclusive);
    file->SetReadOnly(FReadOnly);
    file->SetInMemory(InMemory());
    // Without use_temporary_flag a temporary table still gets the temporary extensions above; just
    // the mark on its files is left off.
    file->SetTemporary(use_temporary_flag && FTemporary);
  }
  FIndexFile->SetBufferAll(is_result_set && !InMemory());
}

// Puts an empty index file in place of a missing or unreadable one. It holds the automatic primary
// index and a new text index; the former secondary indexes are not defined again.
void TDataTable::RebuildIndexFile(bool keep_unreadable) {
  FIndexFile->CloseFile();
  if (keep_unreadable) {
    // The unreadable file may still hold what a repair could use.
    TEngineFile unreadable(DataEngine());
    unreadable.SetFileName(FIndexFile->FileName());
    unreadable.SetInMemory(FIndexFile->InMemory());
    TEngineFile old_backup(DataEngine());
    old_backup.SetFileName(IndexBackupName(FDataDirectory));
    old_backup.SetInMemory(FIndexFile->InMemory());
    // One backup is kept per directory, so an earlier one makes way. The rename then frees the
    // index name for CreateFile.
    if (old_backup.Exists()) old_backup.DeleteFile();
    unreadable.RenameFile(old_backup.FileName());
  }
  FIndexFile->CreateFile();
  FIndexFile->SetIndexDefinition(0, AutoPrimaryIndexDefinition());
  FIndexFile->SetIndexDefinition(kTextIndexPos, NewTextIndexDefinition());
  FIndexFile->WriteHeader(true);
  FIndexFile->WriteIndexDefinitions(true);
  FIndexFile->CloseFile();
  FIndexFile->OpenFile();
  // OpenTable clears this flag before it opens the index, so after an open it tells whether that
  // open had to rebuild the file.
  FMissingIndex = true;
}

void TDataTable::OpenIndexFile() {
  try {
    FIndexFile->OpenFile();
  } catch (const ECorvaneEngineError& e) {
    // Just these two errors lead to a rebuild; others reach the caller with the index file
    // untouched. After a read error there is a file to keep as backup, after a missing one there
    // is not.
    if (e.ErrorCode != CORVANE_OSENOENT && e.ErrorCode != CORVANE_READERR) throw;
    RebuildIndexFile(e.ErrorCode == CORVANE_READERR);
  }
}

void TDataTable::OpenTable(bool system_open, bool do_header_checks) {
  // Counted before the early return, so a user's open of an already open table needs its own
  // close: after two opens and one close the count is 1 and the files stay open.
  if (!system_open) ++FUseCount;
  if (FIsOpen) return;
  try {
    FMissingIndex = false;
    // Set before the files are open, because CloseTable in the catch block returns at once while
    // this is false and would not take back the use count.
    FIsOpen = true;
    AssignTableParams(true, false);
    FDataFile->OpenFile();
    AssignJournalName();
    OpenIndexFile();
    if (HasBlobFile()) FBlobFile->OpenFile();
    // The files decide from here on: one read-only file makes the whole table read-only.
    FReadOnly = FMarkedReadOnly = false;
    for (TBufferedFile* file : OpenFiles()) {
      FReadOnly = FReadOnly || file->ReadOnly();
      FMarkedReadOnly = FMarkedReadOnly || file->MarkedReadOnly();
    }
    if (FMarkedReadOnly) FReadOnly = true;
    FDataTableLocks = nullptr;
    // Exclusive and marked read-only tables get no entry. The lock methods take a null entry as
    // nothing to lock.
    if (!FExclusive && !FMarkedReadOnly && FLocks != nullptr) FDataTableLocks = FLocks->AddDataTable(FTableName);
    const bool read_locked = FDataTableLocks != nullptr && FDataTableLocks->ReadLock();
    TReleaseGuard read_lock([&] {
      if (read_locked) FDataTableLocks->ReadUnlock();
    });
    // Replayed before the headers are read, so that they show the completed flush. The definitions
    // may have been rewritten too and are read again.
    if (RecoverJournal()) {
      FDataFile->ReadFieldDefinitions();
      FIndexFile->ReadIndexDefinitions();
    }
    ReadHeaders();
    if (do_header_checks) CheckHeaders();
    read_lock.Release();
  } catch (...) {
    // Errors while closing are swallowed so that the one that stopped the open is rethrown.
    try {
      CloseTable(true, system_open);
    } catch (...) {
    }
    // A directory that keeps tables open must not keep a half-opened one.
    if (FIsOpen && FUseCount == 0) {
      try {
        CloseFiles();
      } catch (...) {
      }
      FDataTableLocks = nullptr;
      FMissingIndex = false;
      FIsOpen = false;
    }
    throw;
  }
}

void TDataTable::CloseFiles() {
  FJournal->Close(true);
  FIndexFile->CloseFile();
  if (FBlobFile->IsOpen()) FBlobFile->CloseFile();
  FDataFile->CloseFile();
}

// Works in two stages: the last user's close gives up the locks, and the files are closed after
// that unless the directory keeps tables open. During a transaction the count drops, but locks and
// files stay.
void TDataTable::CloseTable(bool free_if_temporary, bool system_open) {
  if (!FIsOpen) return;
  if (!system_open) DecUseCount();
  if (FInTransaction || FUseCount > 0) return;
  if (FExclusive && !FReadOnly) {
    if (free_if_temporary && FTemporary) FreeBuffers(true, false, false);
    else FlushBuffers(true, false, false, false, false);
  }
  // No transaction is active at this point, so the unlocks reach the data file instead of being
  // kept for the transaction.
  UnlockAll(false);
  UnlockAllSemaphores();
  if (FDataTableLocks != nullptr) {
    FDataTableLocks->ReadUnlock();
    FDataTableLocks->WriteUnlock(true);
  }
  // FIsOpen stays true here, so the next OpenTable just raises the count and reuses the open
  // files.
  if (FDataDirectory.KeepTablesOpen() && !system_open && !FExclusive) return;
  CloseFiles();
  FDataTableLocks = nullptr;
  FMissingIndex = false;
  FWrittenTo = false;
  FIsOpen = false;
}

// Leaves the new table open and counted as in use, so the caller has to close it. On failure the
// count is taken back and the files begun so far are deleted.
void TDataTable::CreateTable(const TTableHeaderSettings& settings,
                             const std::vector<TFieldDefinition>& field_definitions,
                             uint8_t number_of_indexes, const TIndexDefinitions& index_definitions,
                             bool use_temporary_flag, bool is_result_set) {
  ++FUseCount;
  FIsOpen = true;
  AssignTableParams(use_temporary_flag, is_result_set);
  std::vector<TEngineFile*> attempted;
  try {
    // Listed before its creation starts, so a file that fails halfway is cleaned up too. An error
    // in the index stage removes data and index but leaves the blob name alone.
    attempted.push_back(FDataFile.get());
    FDataFile->CreateFile();
    // A journal left by an earlier table of this name is not this table's
    // (a temporary table never replays one).
    AssignJournalName();
    if (!FTemporary) DeleteJournal(FDataFile->FileName());
    if (settings.Encrypted) DataSession().AddPassword(settings.Password);
    UpdateDataHeader(settings);
    FDataFile->DefineFields(field_definitions);
    FDataFile->WriteHeader(true);
    FDataFile->WriteFieldDefinitions();
    FDataFile->InitializeBuffers();

    attempted.push_back(FIndexFile.get());
    FIndexFile->CreateFile();
    // Raised inside the try, so the data and index files just created are removed again.
    if (number_of_indexes > kMaxSecondaryIndexes) RaiseTableError(CORVANE_INDEXLIMIT);
    FIndexFile->AddPrimaryIndex(index_definitions[0]);
    for (uint8_t pos = 1; pos <= number_of_indexes; ++pos) FIndexFile->AddSecondaryIndex(index_definitions[pos]);
    // The text index has a fixed slot of its own and is not counted in number_of_indexes.
    FIndexFile->SetIndexDefinition(kTextIndexPos, index_definitions[kTextIndexPos]);
    FIndexFile->WriteHeader(true);
    FIndexFile->WriteIndexDefinitions(true);
    FIndexFile->InitializeBuffers();

    if (HasBlobFile()) {
      attempted.push_back(FBlobFile.get());
      FBlobFile->CreateFile();
      FBlobFile->WriteHeader(true);
      FBlobFile->InitializeBuffers();
    }
  } catch (...) {
    // Each file has its own try, so one that cannot be deleted does not keep the others from being
    // removed.
    for (TEngineFile* file : attempted) {
      try {
        file->CloseFile();
        if (file->Exists()) file->DeleteFile();
      } catch (...) {
      }
    }
    FIsOpen = false;
    DecUseCount();
    throw;
  }
}

// Sorts the given definitions into fixed slots: the first is the primary index, the rest are
// secondary. Three definitions fill slots 0 to 2 and pass a secondary count of 2; an empty list
// gets the automatic primary index and a count of 0.
void TDataTable::CreateTable(const TDataTableCreateParams& params) {
  const std::vector<TIndexDefinition>& given = params.IndexDefinitions;
  // The extra one is the primary index. The check must precede the copy into the fixed slots.
  if (given.size() > size_t(kMaxSecondaryIndexes) + 1) RaiseTableError(CORVANE_INDEXLIMIT);
  TIndexDefinitions indexes;
  indexes[0] = given.empty() ? AutoPrimaryIndexDefinition() : given[0];
  for (size_t pos = 1; pos < given.size(); ++pos) indexes[pos] = given[pos];
  indexes[kTextIndexPos] = NewTextIndexDefinition();
  const TTableHeaderSettings settings{.LocaleID = params.NewLocaleID,
                                      .UserMajorVersion = params.NewUserMajorVersion,
                                      .UserMinorVersion = params.NewUserMinorVersion,
                                      .Encrypted = params.NewEncrypted,
                                      .Password = params.NewPassword,
                                      .Description = params.NewDescription,
                                      .IndexPageSize = params.NewIndexPageSize,
                                      .BlobBlockSize = params.NewBlobBlockSize,
                                      .LastAutoIncID = params.NewLastAutoIncID};
  // The empty case is split off because size() is unsigned and 0 - 1 would wrap.
  const uint8_t secondary = given.empty() ? 0 : uint8_t(given.size() - 1);
  CreateTable(settings, params.FieldDefinitions, secondary, indexes, params.UseTemporaryFlag,
              params.IsResultSet);
}

void TDataTable::DeleteTable() {
  AssignTableParams(true, false);
  FDataFile->DeleteFile();
  FIndexFile->DeleteFile();
  // Asks the disk or memory store, not the field definitions, which need not have been read for a
  // table that is not open.
  if (FBlobFile->Exists()) FBlobFile->DeleteFile();
  DeleteJournal(FDataFile->FileName());
}

void TDataTable::RenameTable(const TDataDirectoryBase& new_directory, const std::string& new_table_name,
                             bool backup_extensions) {
  AssignTableParams(true, false);
  const TDataEngineSettings& s = DataEngine().Settings();
  struct TRename {
    TEngineFile* File;
    std::string Extension;
  };
  const TRename renames[] = {
      {FDataFile.get(), backup_extensions ? s.DataBackupExtension
                                          : (FTemporary ? s.DataTempExtension : s.DataExtension)},
      {FIndexFile.get(), backup_extensions ? s.IndexBackupExtension
                                           : (FTemporary ? s.IndexTempExtension : s.IndexExtension)},
      {FBlobFile.get(), backup_extensions ? s.BlobBackupExtension
                                          : (FTemporary ? s.BlobTempExtension : s.BlobExtension)},
  };
  for (const TRename& r : renames) {
    const std::string new_name = TableFileName(new_directory.Directory(), new_table_name, r.Extension);
    // Done before the source is tested: if the table no longer has a blob file, an older blob
    // backup must not stay beside the new data and index backups.
    if (backup_extensions) {
      TEngineFile old_backup(DataEngine());
      old_backup.SetFileName(new_name);
      old_backup.SetInMemory(r.File->InMemory());
      if (old_backup.Exists()) old_backup.DeleteFile();
    }
    if (!r.File->Exists()) continue;
    // Taken before the rename, since the journal is found by the old data file name. It moves
    // along so that a pending flush stays with its table.
    const std::string old_name = r.File->FileName();
    r.File->RenameFile(new_name);
    if (r.File == FDataFile.get()) RenameJournal(old_name, new_name);
  }
}

// Cached blocks go first, then the header is cleared, so nothing buffered from the old contents
// outlives it.
void TDataTable::EmptyTable() {
  for (TBufferedFile* file : OpenFiles()) {
    file->FreeBuffers();
    file->ClearHeader();
    file->AdjustBuffers();
  }
}

void TDataTable::EmptyIndex() {
  FIndexFile->FreeBuffers();
  FIndexFile->ClearHeader();
}

void TDataTable::InternalBackupIndex(const TDataDirectoryBase& temp_directory) {
  // The copy is made from the file, so blocks still queued in the buffers have to be written
  // first.
  FlushBuffers(false, false, false, false, false);
  FIndexFile->CopyToFile(IndexBackupName(temp_directory), 0);
}

// With remove_only the current index stays as it is and just the backup is dealt with. A backup
// that is not removed ends up in the table's own directory.
void TDataTable::InternalRestoreIndex(const TDataDirectoryBase& temp_directory, bool remove_only,
                                      bool remove_backup) {
  TEngineFile backup(DataEngine());
  backup.SetFileName(IndexBackupName(temp_directory));
  // Asked for the backup's directory, which may be kept in memory when the table's is not, or the
  // other way round.
  backup.SetInMemory(InMemory(temp_directory));
  if (!remove_only) {
    FIndexFile->CopyFromFile(backup.FileName());
    // The cache and the header area held the replaced contents.
    FIndexFile->FreeBuffers();
    FIndexFile->ReadHeader();
    FIndexFile->ReadIndexDefinitions();
  }
  if (remove_backup) {
    if (backup.Exists()) backup.DeleteFile();
  } else if (temp_directory.Directory() != FDataDirectory.Directory() && backup.Exists()) {
    // Moved by copy and delete. The directory test above matters: in the same directory both names
    // are one file, and the delete would lose the backup.
    backup.OpenFile();
    backup.CopyToFile(IndexBackupName(FDataDirectory), 0);
    backup.CloseFile();
    backup.DeleteFile();
  }
}

}  // namespace corvane
