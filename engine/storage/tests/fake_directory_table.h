// A small shared table for the directory tests: three real files through
// engine files (the data file opens with a 4-byte BLOB field count, then
// the appended records), a lock-file entry with the real transaction byte
// and write range, records kept in memory while in a transaction, and a
// journal of the calls the directory makes.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/storage/data_directory.h"
#include "engine/storage/data_directory_locks.h"
#include "engine/storage/data_engine.h"
#include "engine/storage/directory_table.h"
#include "engine/storage/engine_file.h"
#include "engine/storage/le_bytes.h"

namespace corvane {

// Calls of every fake table, in order: "open T", "start T", "commit T", ...
inline std::vector<std::string>& FakeTableJournal() {
  // One list for the whole program, so entries from earlier tests stay until somebody clears them.
  static std::vector<std::string> journal;
  return journal;
}

class TFakeDirectoryTable : public TDirectoryTable {
 public:
  // The three files are bound to the owner's engine and get their names only later, in
  // AssignNames.
  TFakeDirectoryTable(TDataDirectory& owner, const std::string& name, const std::string& error_name)
      : FDirectory(owner), FName(name), FErrorName(error_name), FData(owner.DataEngine()),
        FIndex(owner.DataEngine()), FBlob(owner.DataEngine()) {}
  // Closes the files whatever the use count or transaction state; records still pending are
  // dropped unwritten.
  ~TFakeDirectoryTable() override {
    Note("free");
    FUseCount = 0;
    FInTransaction = false;
    CloseFiles();
  }

  static std::unique_ptr<TDirectoryTable> Make(TDataDirectory& owner, const std::string& name,
                                               const std::string& error_name) {
    return std::make_unique<TFakeDirectoryTable>(owner, name, error_name);
  }

  const std::string& TableName() const override { return FName; }
  // Changes only the stored name. The files take it up at the next AssignNames, that is on open,
  // create, delete or rename.
  void SetTableName(const std::string& value) override { FName = value; }
  std::string ProperTableName() const override { return FErrorName.empty() ? FName : FErrorName; }
  uint16_t UseCount() const override { return FUseCount; }
  void IncClientUseCount() override { ++FClientUseCount; }
  void DecClientUseCount() override {
    // The counter is unsigned, so going below 0 would wrap it to 65535.
    if (FClientUseCount > 0) --FClientUseCount;
  }
  uint16_t ClientUseCount() const { return FClientUseCount; }
  bool InTransaction() const override { return FInTransaction; }
  bool Exclusive() const override { return FExclusive; }
  void SetExclusive(bool value) override { FExclusive = value; }
  void SetTemporary(bool) override {}
  void SetReadOnly(bool value) override { FReadOnly = value; }
  bool IsOpen() const { return FIsOpen; }

  void OpenTable(bool SystemOpen, bool) override {
    // Counted before the check for an open table: two ordinary opens give a use count of 2 but one
    // "open" in the journal. System opens are not counted.
    if (!SystemOpen) ++FUseCount;
    if (FIsOpen) return;
    // Noted before the attempt, so a failed open also appears in the journal.
    Note(SystemOpen ? "system open" : "open");
    try {
      AssignNames();
      FData.OpenFile();
      uint8_t count[4];
      FData.Seek(0, kSeekFromStart);
      // These 4 little-endian bytes come from CreateTable and must be read before the BLOB file is
      // considered, since that file is made only for tables with BLOB fields.
      FData.Read(count, 4);
      FBlobFields = uint16_t(GetLE32(count));
      FIndex.OpenFile();
      if (FBlobFields > 0) FBlob.OpenFile();
      // Exclusive and read-only opens ask for no lock entry; the methods that lock test FLocks
      // first.
      if (!FExclusive && !FReadOnly) FLocks = FDirectory.Locks()->AddDataTable(FName);
      FIsOpen = true;
    } catch (...) {
      // Takes back this call's use and closes whatever was opened, so a failed open leaves no
      // trace but its journal entry.
      if (!SystemOpen) --FUseCount;
      CloseFiles();
      throw;
    }
  }
  void CloseTable(bool, bool SystemOpen) override {
    if (!FIsOpen) return;
    if (!SystemOpen && FUseCount > 0) --FUseCount;
    // A transaction keeps the files open even at a use count of 0, because the commit still has to
    // write the pending records.
    if (FInTransaction || FUseCount > 0) return;
    // The directory may keep idle tables open, but an exclusive one is closed regardless.
    if (FDirectory.KeepTablesOpen() && !FExclusive) return;
    Note("close");
    CloseFiles();
  }
  void CreateTable(const TDataTableCreateParams& params) override {
    AssignNames();
    FBlobFields = 0;
    // Data type 3 is what counts as a BLOB field here.
    for (const TFieldDefinition& field : params.FieldDefinitions)
      if (field.DataType == 3) ++FBlobFields;
    FData.CreateFile();
    uint8_t count[4];
    // Two BLOB fields give the bytes 02 00 00 00 at offset 0, ahead of any record.
    PutLE32(count, FBlobFields);
    FData.Write(count, 4);
    FIndex.CreateFile();
    FIndex.WriteString("index of " + FName);
    if (FBlobFields > 0) {
      FBlob.CreateFile();
      FBlob.WriteString("blobs of " + FName);
    }
    // The new table stays open with one use, which a CloseTable has to give back.
    ++FUseCount;
    FIsOpen = true;
    Note("create");
  }
  void DeleteTable() override {
    AssignNames();
    // The check for existence matters for tables without BLOB fields, which have no BLOB file.
    for (TEngineFile* file : {&FData, &FIndex, &FBlob})
      if (file->Exists()) file->DeleteFile();
    Note("delete");
  }
  void RenameTable(const TDataDirectoryBase& new_directory, const std::string& new_table_name,
                   bool) override {
    AssignNames();
    const TDataEngineSettings& s = FDirectory.DataEngine().Settings();
    // The directory and the table name are joined with nothing between, so the directory text must
    // bring its own separator. FName stays as it is; SetTableName changes it.
    const std::string base = new_directory.Directory() + new_table_name;
    if (FData.Exists()) FData.RenameFile(base + s.DataExtension);
    if (FIndex.Exists()) FIndex.RenameFile(base + s.IndexExtension);
    if (FBlob.Exists()) FBlob.RenameFile(base + s.BlobExtension);
    Note("rename");
  }

  int32_t LockTableID() const override { return FLocks ? FLocks->TableID() : 0; }
  void StartTransaction(bool restricted) override {
    if (FReadOnly || FInTransaction) return;
    // Only a restricted transaction locks at the start, and it holds that lock until a commit with
    // ReleaseLocks or a rollback.
    if (restricted && FLocks) FLocks->TransLock();
    FInTransaction = true;
    Note("start");
  }
  void CommitTransaction(bool, bool ReleaseLocks) override {
    if (!FInTransaction) return;
    // StartTransaction does not store its argument, so the directory must still give the same
    // answer here, or the transaction lock would not be released to match.
    const bool restricted = FDirectory.RestrictedTransaction();
    if (restricted && FLocks) FLocks->WriteLock(false);
    WritePending();
    if (restricted && FLocks) FLocks->WriteUnlock(false);
    // Without ReleaseLocks the records are written but the transaction goes on; a later commit
    // writes only what was appended since.
    if (ReleaseLocks) {
      if (restricted && FLocks) FLocks->TransUnlock();
      FInTransaction = false;
    }
    Note("commit");
  }
  void RollbackTransaction() override {
    if (!FInTransaction) return;
    // Pending records never reached the data file, so dropping them undoes the transaction.
    FPending.clear();
    if (FDirectory.RestrictedTransaction() && FLocks) FLocks->TransUnlock();
    FInTransaction = false;
    Note("rollback");
  }

  uint16_t BlobFieldCount() const override { return FBlobFields; }
  TEngineFile& DataFile() const override { return FData; }
  TEngineFile& IndexFile() const override { return FIndex; }
  TEngineFile& BlobFile() const override { return FBlob; }

  // A record: kept in memory in a transaction, else written at the end of
  // the data file under the table's write lock.
  void Append(const std::string& record) {
    // Queued in either case. Outside a transaction the queue is written at once, under the write
    // lock, so records of other tables on the same file cannot mix in.
    FPending.push_back(record);
    if (FInTransaction) return;
    if (FLocks) FLocks->WriteLock(true);
    WritePending();
    if (FLocks) FLocks->WriteUnlock(true);
  }
  int64_t DataSize() { return FData.GetSize(); }

 private:
  void Note(const std::string& what) { FakeTableJournal().push_back(what + " " + FName); }
  void AssignNames() {
    const TDataEngineSettings& s = FDirectory.DataEngine().Settings();
    const std::string base = FDirectory.Directory() + FName;
    FData.SetFileName(base + s.DataExtension);
    FIndex.SetFileName(base + s.IndexExtension);
    FBlob.SetFileName(base + s.BlobExtension);
    for (TEngineFile* file : {&FData, &FIndex, &FBlob}) {
      // Flags are passed on along with the names, so a change to exclusive or read-only takes
      // effect at the next open or create.
      file->SetInMemory(FDirectory.InMemory());
      file->SetExclusive(FExclusive);
      file->SetReadOnly(FReadOnly);
    }
  }
  void WritePending() {
    for (const std::string& record : FPending) {
      // Seeks afresh for each record, since the file may have grown through another handle since
      // the last write.
      FData.Seek(0, kSeekFromEnd);
      FData.Write(record.data(), int32_t(record.size()));
    }
    FPending.clear();
  }
  void CloseFiles() {
    // Skips files that were never opened, which lets a half-finished open use this as well. Use
    // counts and pending records are left alone.
    for (TEngineFile* file : {&FData, &FIndex, &FBlob})
      if (file->IsOpen()) file->CloseFile();
    FIsOpen = false;
  }

  // A reference, so the directory must outlive the table.
  TDataDirectory& FDirectory;
  std::string FName, FErrorName;
  // Mutable because the const accessors hand out plain references to them.
  mutable TEngineFile FData, FIndex, FBlob;
  // Comes from the directory's locks and is not deleted here; null means no lock entry, and the
  // table ID is then 0.
  TDataTableLocks* FLocks = nullptr;
  uint16_t FUseCount = 0, FClientUseCount = 0;
  uint16_t FBlobFields = 0;
  bool FExclusive = false, FReadOnly = false, FInTransaction = false, FIsOpen = false;
  std::vector<std::string> FPending;
};

}  // namespace corvane
