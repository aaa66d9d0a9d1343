// The table's files: naming, open, close, create, delete, rename, empty.
#include "engine/storage/data_directory_base.h"
#include "engine/storage/data_directory_locks.h"
#include "engine/storage/data_engine.h"
#include "engine/storage/data_session.h"
#include "engine/storage/data_table.h"

namespace corvane {

std::vector<TBufferedFile*> TDataTable::OpenFiles() const {
  std::vector<TBufferedFile*> files;
  if (FDataFile->IsOpen()) files.push_back(FDataFile.get());
  return files;
}

std::string TDataTable::TableFileName(const std::string& dir, const std::string& table_name,
                                      const std::string& extension) const {
  const TDataEngineSettings& s = DataEngine().Settings();
  return TableFileName(dir, table_name, FTemporary ? s.DataTempExtension : s.DataExtension, extension);
}

void TDataTable::AssignTableParams(bool use_temporary_flag, bool /*is_result_set*/) {
  const TDataEngineSettings& s = DataEngine().Settings();
  const std::string& dir = FDataDirectory.Directory();
  FDataFile->SetFileName(TableFileName(dir, FTableName, FTemporary ? s.DataTempExtension : s.DataExtension));
  for (TEngineFile* file : {static_cast<TEngineFile*>(FDataFile.get())}) {
    file->SetExclusive(FExclusive);
    file->SetReadOnly(FReadOnly);
    file->SetInMemory(InMemory());
    file->SetTemporary(use_temporary_flag && FTemporary);
  }
}

void TDataTable::OpenTable(bool system_open, bool do_header_checks) {
  if (!system_open) ++FUseCount;
  if (FIsOpen) return;
  try {
    FMissingIndex = false;
    FIsOpen = true;
    AssignTableParams(true, false);
    FDataFile->OpenFile();
    FReadOnly = FDataFile->ReadOnly();
    FMarkedReadOnly = FDataFile->MarkedReadOnly();
    if (FMarkedReadOnly) FReadOnly = true;
    FDataTableLocks = nullptr;
    if (!FExclusive && !FMarkedReadOnly && FLocks != nullptr) FDataTableLocks = FLocks->AddDataTable(FTableName);
    const bool read_locked = FDataTableLocks != nullptr && FDataTableLocks->ReadLock();
    TReleaseGuard read_lock([&] {
      if (read_locked) FDataTableLocks->ReadUnlock();
    });
    ReadHeaders();
    if (do_header_checks) CheckHeaders();
    read_lock.Release();
  } catch (...) {
    try {
      CloseTable(true, system_open);
    } catch (...) {
    }
    throw;
  }
}

void TDataTable::CloseFiles() {
  FDataFile->CloseFile();
}

void TDataTable::CloseTable(bool free_if_temporary, bool system_open) {
  if (!FIsOpen) return;
  if (!system_open) DecUseCount();
  if (FInTransaction || FUseCount > 0) return;
  if (FExclusive && !FReadOnly) {
    if (free_if_temporary && FTemporary) FreeBuffers(true, false, false);
    else FlushBuffers(true, false, false, false, false);
  }
  UnlockAll(false);
  UnlockAllSemaphores();
  if (FDataTableLocks != nullptr) {
    FDataTableLocks->ReadUnlock();
    FDataTableLocks->WriteUnlock(true);
  }
  if (FDataDirectory.KeepTablesOpen() && !system_open && !FExclusive) return;
  CloseFiles();
  FDataTableLocks = nullptr;
  FMissingIndex = false;
  FWrittenTo = false;
  FIsOpen = false;
}

void TDataTable::CreateTable(const TTableHeaderSettings& settings,
                             const std::vector<TFieldDefinition>& field_definitions,
                             bool use_temporary_flag, bool is_result_set) {
  ++FUseCount;
  FIsOpen = true;
  AssignTableParams(use_temporary_flag, is_result_set);
  std::vector<TEngineFile*> attempted;
  try {
    attempted.push_back(FDataFile.get());
    FDataFile->CreateFile();
    if (settings.Encrypted) DataSession().AddPassword(settings.Password);
    UpdateDataHeader(settings);
    FDataFile->DefineFields(field_definitions);
    FDataFile->WriteHeader(true);
    FDataFile->WriteFieldDefinitions();
    FDataFile->InitializeBuffers();
  } catch (...) {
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

void TDataTable::DeleteTable() {
  AssignTableParams(true, false);
  FDataFile->DeleteFile();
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
  };
  for (const TRename& r : renames) {
    const std::string new_name = TableFileName(new_directory.Directory(), new_table_name, r.Extension);
    if (backup_extensions) {
      TEngineFile old_backup(DataEngine());
      old_backup.SetFileName(new_name);
      old_backup.SetInMemory(r.File->InMemory());
      if (old_backup.Exists()) old_backup.DeleteFile();
    }
    if (r.File->Exists()) r.File->RenameFile(new_name);
  }
}

void TDataTable::EmptyTable() {
  for (TBufferedFile* file : OpenFiles()) {
    file->FreeBuffers();
    file->ClearHeader();
    file->AdjustBuffers();
  }
}

}  // namespace corvane
