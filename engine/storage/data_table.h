// TDataTable: one table of one open database directory, shared by every
// cursor of that directory that has the table open.
//
// It owns the table's files with their buffer caches, counts its users and
// holds the locks that its directory holds on the table: the lock-file
// locks through its entry (TDataTableLocks), and the record, whole-table and
// semaphore locks on bytes of the data file (lock_map.h). Record, table and
// semaphore locks are tried without waiting and retried with the session's
// LockRetries and LockWait. Another process's changes are noticed by
// re-reading the data header's update stamp whenever a lock-file lock is
// newly taken; every flush that writes the index or BLOB header writes the
// data header too, so that one stamp covers the whole table.
//
// Transactions keep no log: while the table is in one, a flush only moves
// the update stamps on in memory and the changed buffers stay in the
// caches; commit writes them, rollback drops them and re-reads the headers.
// Released record and table locks are kept until the transaction ends.
//
// The directory creates the table with its own base and lock file, sets the
// name and flags, and calls OpenTable / CreateTable, the transaction
// operations and CloseTable through TDirectoryTable (directory_table.h); it
// decides restricted or unrestricted when it starts a transaction. Cursors reach records through GetRecord/PutRecord;
// the calls the table makes back into a cursor (read lock on a cache miss,
// read-ahead count, repair log) go through SetDataCursorCalls, which the
// cursor layer installs.
//
// Threads: used by one thread at a time, the thread of the directory's
// session. Other sessions and processes are kept out only by the locks.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/storage/blob_file.h"
#include "engine/storage/blob_header.h"
#include "engine/storage/data_bitmap.h"
#include "engine/storage/data_file.h"
#include "engine/storage/data_header.h"
#include "engine/storage/directory_table.h"
#include "engine/storage/engine_error.h"
#include "engine/storage/field_definition.h"
#include "engine/storage/index_file.h"
#include "engine/storage/index_header.h"

namespace corvane {

class TDataDirectoryBase;
class TDataDirectoryLocks;
class TDataPassword;
class TDataSession;
class TDataTableLocks;
class TBlock;
class TCommitJournal;
class TPage;
class TRecord;

// What the shared table asks of a cursor that passed itself to it. The
// cursor layer installs its routines once, before any cursor exists; a
// missing routine or a null cursor gives false, 1 and no log line.
struct TDataCursorCalls {
  // The cursor's table read lock on a cache miss; true when it showed that
  // the table changed (the read then fails and the walk restarts).
  bool (*LockTableForRead)(TDataCursor* data_cursor) = nullptr;
  int32_t (*RecordReadAhead)(TDataCursor* data_cursor, TReadDirection direction) = nullptr;
  void (*Log)(TDataCursor* data_cursor, const std::string& line) = nullptr;
};
void SetDataCursorCalls(const TDataCursorCalls& calls);

// The header settings of a new table, also taken by UpdateDataHeader.
struct TTableHeaderSettings {
  int32_t LocaleID = 0;
  uint16_t UserMajorVersion = 1;
  uint16_t UserMinorVersion = 0;
  bool Encrypted = false;
  std::string Password;
  std::string Description;
  int32_t IndexPageSize = 4096;
  int32_t BlobBlockSize = 512;
  // -1 is stored as 0.
  int32_t LastAutoIncID = 0;
};

// Runs a release once: through Release, whose errors propagate, or at the
// end of the scope, where an error is dropped because another one is
// already on its way.
class TReleaseGuard {
 public:
  explicit TReleaseGuard(std::function<void()> release) : FRelease(std::move(release)) {}
  ~TReleaseGuard() {
    try {
      Release();
    } catch (...) {
    }
  }
  TReleaseGuard(const TReleaseGuard&) = delete;
  TReleaseGuard& operator=(const TReleaseGuard&) = delete;
  void Release() {
    if (!FRelease) return;
    std::function<void()> release = std::move(FRelease);
    FRelease = nullptr;
    release();
  }

 private:
  std::function<void()> FRelease;
};

// Records the table starts with in its record-lock bitmaps.
inline constexpr uint32_t kInitialRecordLockBits = 8192;

// The index definitions of a new table: position 0 the primary index,
// 1 to the count the secondary ones, 31 the full-text index.
using TIndexDefinitions = std::array<TIndexDefinition, kIndexPositions>;

class TReadLockPeriod;

class TDataTable : public TDataFileOwner,
                   public TIndexFileOwner,
                   public TBlobFileOwner,
                   public TDirectoryTable {
 public:
  // locks: the directory's lock file, nullptr when it has none (the table
  // then never has a lock entry).
  TDataTable(TDataDirectoryBase& owner, TDataDirectoryLocks* locks);
  // Closes the table as its last normal user (a temporary exclusive table
  // drops its buffers), then frees the files.
  ~TDataTable() override;
  TDataTable(const TDataTable&) = delete;
  TDataTable& operator=(const TDataTable&) = delete;
  // A directory's reset reaches its tables; a table has nothing to reset.
  void Reset() override {}

  // --- Names and flags (set by the directory while the table is closed) ---
  TDataDirectoryBase& DataDirectory() const { return FDataDirectory; }
  TDataEngine& DataEngine() const;
  // The directory path without its trailing delimiter; "Memory" for the
  // in-memory directory.
  std::string ProperDataDirectoryName() const;
  const std::string& TableName() const override { return FTableName; }
  void SetTableName(const std::string& value) override { FTableName = value; }
  const std::string& ErrorTableName() const { return FErrorTableName; }
  void SetErrorTableName(const std::string& value) { FErrorTableName = value; }
  // FErrorTableName, or the table name when that is empty.
  std::string ProperTableName() const override;
  bool Exclusive() const override { return FExclusive; }
  void SetExclusive(bool value) override { FExclusive = value; }
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool value) override { FReadOnly = value; }
  bool MarkedReadOnly() const { return FMarkedReadOnly; }
  bool Temporary() const { return FTemporary; }
  void SetTemporary(bool value) override { FTemporary = value; }
  bool IsOpen() const { return FIsOpen; }
  bool IsRemote() const { return false; }
  bool Connected() const { return false; }
  bool MissingIndex() const { return FMissingIndex; }
  TDataTableLocks* DataTableLocks() const { return FDataTableLocks; }
  // The lock-file entry's id; 0 without an entry.
  int32_t LockTableID() const override;

  // --- Users ---
  uint16_t UseCount() const override { return FUseCount; }
  uint16_t ClientUseCount() const { return FClientUseCount; }
  void IncUseCount() { ++FUseCount; }
  void DecUseCount() {
    if (FUseCount > 0) --FUseCount;
  }
  void IncClientUseCount() override { ++FClientUseCount; }
  void DecClientUseCount() override {
    if (FClientUseCount > 0) --FClientUseCount;
  }

  // --- Files (data_table_files.cpp) ---
  TDataFile& DataFile() const override { return *FDataFile; }
  TIndexFile& IndexFile() const override { return *FIndexFile; }
  // Opened, flushed and asked only while the table has BLOB fields.
  TBlobFile& BlobFile() const override { return *FBlobFile; }
  bool HasBlobFile() const { return BlobFieldCount() > 0; }
  // Names each file after the directory path and the table name, with the
  // engine's (or, for a temporary table, the temporary) extensions, and
  // gives it the table's exclusive and read-only flags, the in-memory
  // placement of the "Memory" directory and, with use_temporary_flag, the
  // temporary attribute of a temporary table. The index file of a result
  // set on disk keeps every page in its cache.
  void AssignTableParams(bool use_temporary_flag, bool is_result_set);
  // Unless system_open, one user more; nothing more when open. Opens the
  // files, takes the lock entry unless exclusive or marked read-only, and
  // reads (and with do_header_checks checks) the headers under a table read
  // lock. A missing or unreadable index file (11010, 9217) is made anew
  // with the automatic primary index and "Sys Text" (MissingIndex); an
  // unreadable one is first kept under the index backup extension. Any
  // failure closes the table again with the use count restored.
  void OpenTable(bool system_open, bool do_header_checks) override;
  // Unless system_open, one user less. At the last user and outside a
  // transaction: an exclusive writable table writes its buffers (drops
  // them when free_if_temporary and temporary), every record, table and
  // semaphore lock and the read and write locks are released, and the files
  // are closed unless the directory keeps tables open (exclusive tables
  // and system closes always close).
  void CloseTable(bool free_if_temporary, bool system_open) override;
  // One user, open, exclusive work on new files: the data file, the index
  // file with index_definitions[0] as the primary index, 1 to
  // number_of_indexes as secondary ones and 31 as the full-text index, and
  // with BLOB fields the BLOB file. Raises the files' and definitions'
  // errors; a failure closes and deletes every file this call made.
  void CreateTable(const TTableHeaderSettings& settings,
                   const std::vector<TFieldDefinition>& field_definitions,
                   uint8_t number_of_indexes, const TIndexDefinitions& index_definitions,
                   bool use_temporary_flag, bool is_result_set);
  // The directory's create: its header settings and definitions (without
  // index definitions the automatic primary index), an empty full-text
  // index. Raises 9487 for more secondary indexes than a table holds.
  void CreateTable(const TDataTableCreateParams& params) override;
  // Deletes the files (the BLOB file only when it exists); a missing data
  // or index file raises the file layer's 11010. REQUIRES: closed.
  void DeleteTable() override;
  // Renames each existing file into new_directory under new_table_name's
  // file-name part, with the table extensions or, with backup_extensions,
  // the backup extensions (an existing backup file is deleted first).
  // REQUIRES: the table is closed.
  void RenameTable(const TDataDirectoryBase& new_directory, const std::string& new_table_name,
                   bool backup_extensions) override;
  // Every buffer dropped, every header cleared (the files cut back to
  // their header areas), the caches trimmed.
  void EmptyTable();
  // The index header cleared and its buffers dropped.
  void EmptyIndex();
  // Writes every buffer, then copies the index file to temp_directory as
  // the table name with the index backup extension.
  void InternalBackupIndex(const TDataDirectoryBase& temp_directory);
  // Unless remove_only, copies that backup over the index file (whose
  // buffers, header and definitions are then read again). Then, with
  // remove_backup, deletes the backup; otherwise moves it into the table's
  // own directory when it is elsewhere.
  void InternalRestoreIndex(const TDataDirectoryBase& temp_directory, bool remove_only,
                            bool remove_backup);

  // --- Locks and change detection (data_table_lock_ops.cpp) ---
  // Re-reads the data header; when its stamp moved, drops the buffers of
  // every file and re-reads the other headers. True when it moved.
  bool PerformChangeDetection();
  // The lock-file read lock; true when it was newly taken and showed a
  // change. False at once without a lock entry or under the table lock.
  bool ReadLockTable();
  // Inside a read-lock period (read_lock_period.h) the lock is kept until
  // the period lets it go.
  void ReadUnlockTable();
  // Releases the read lock now, also inside a period.
  void ReleaseReadLock();
  // The lock-file write lock, with the transaction byte outside a
  // transaction; true when the transaction byte was newly taken and the
  // table had changed.
  bool WriteLockTable();
  void WriteUnlockTable();

  // False (covered) under the table lock. Raises 10258 for a record outside
  // 1..MaximumNumRecords, one already locked here, or one that stays
  // locked past the retries; a record kept from earlier in the transaction
  // is locked again without touching the file. True when a change was
  // detected while locking.
  bool LockRecord(int32_t record_to_lock);
  // Nothing under the table lock. Raises 10242 for a record not locked
  // here; in a transaction the record stays locked until it ends.
  void UnlockRecord(int32_t record_to_unlock);
  // Unlocks every record of the transaction bitmap (true) or the record
  // bitmap (false), then the kept or the held table lock.
  void UnlockAll(bool transaction_locks);
  // While allowed (calls nest; a data-change statement allows it for its
  // length), a transaction that has locked kLockEscalationRecords records
  // of this table turns its kept record locks into the whole-table lock in
  // one call, kept until the transaction ends, so that the next records
  // need no lock call. It happens only when nothing but those kept locks
  // lies in the table's record range (no record held for editing here, none
  // locked by another session or process); otherwise the records go on
  // being locked one by one.
  void AllowLockEscalation(bool allow);
  // Raises 10241 while the table lock or any record lock is held here, or
  // when the range stays locked past the retries. True when a change was
  // detected (only when no lock-file lock of the table was held).
  bool LockTable();
  // Raises 10242 without the table lock; kept until the end of a
  // transaction.
  void UnlockTable();
  // False outside 1..SemaphoreLockRange, for a semaphore this table already
  // holds, and when it stays taken past the retries.
  bool LockSemaphore(int32_t semaphore_to_lock);
  bool UnlockSemaphore(int32_t semaphore_to_unlock);
  void UnlockAllSemaphores();

  bool CheckForRecordLock(int32_t record_num) const;
  bool CheckForTransactionRecordLock(int32_t record_num) const;
  bool RecordIsLocked(int32_t record_num) const {
    return record_num != 0 && CheckForRecordLock(record_num);
  }
  bool TableIsLocked() const { return FTableLock; }
  bool SemaphoreIsLocked(int32_t semaphore) const;

  // --- Transactions and flushing (data_table_transactions.cpp) ---
  bool InTransaction() const override { return FInTransaction; }
  // restricted: the directory lists the tables of the transaction, and
  // this table takes its own transaction byte; otherwise the directory
  // holds every table's byte already.
  void StartTransaction(bool restricted) override;
  // release_locks: ends the transaction (kept locks are released);
  // otherwise only writes and the transaction goes on.
  void CommitTransaction(bool force_flush, bool release_locks) override;
  // Drops every buffer (dirty ones too), re-reads the headers and releases
  // the kept locks.
  void RollbackTransaction() override;
  // Outside a transaction writes each open file's dirty buffers, its header
  // when forced, written to or changed, and its changed definitions; the
  // data header follows any index or BLOB header write. In a transaction
  // only UpdateHeaderStamps.
  void FlushBuffers(bool adjust_buffers, bool force_data_header, bool force_index_header,
                    bool force_blob_header, bool force_os_flush);
  void UpdateHeaderStamps(bool update_data_header, bool update_index_header,
                          bool update_blob_header);
  void FreeBuffers(bool adjust_buffers, bool read_headers, bool read_indexes);
  void FlushOSBuffers();

  // --- Headers ---
  void ReadHeaders();
  void CheckHeaders();
  void RepairHeaders(TDataCursor* data_cursor, bool verify_only, bool& data_valid,
                     bool& index_valid, bool& blob_valid);
  void ClearHeaders();
  void ClearIndexHeader();
  // The digest of settings.Password when encrypted (10498 without a usable
  // password), 16 zero bytes otherwise; then every header value.
  void UpdateDataHeader(const TTableHeaderSettings& settings);
  void GetDataHeader(TDataHeader& header) const { FDataFile->GetHeader(header); }
  void GetIndexHeader(TIndexHeader& header) const { header = FIndexFile->Header(); }
  // Only with BLOB fields.
  void GetBlobHeader(TBlobHeader& header) const {
    if (HasBlobFile()) header = FBlobFile->Header();
  }

  // --- Data header values ---
  int32_t RecordCount() const { return FDataFile->RecordCount(); }
  void SetRecordCount(int32_t value) { FDataFile->SetRecordCount(value); }
  void IncRecordCount() { FDataFile->IncRecordCount(); }
  void DecRecordCount() { FDataFile->DecRecordCount(); }
  uint16_t FieldCount() const { return FDataFile->FieldCount(); }
  uint16_t BlobFieldCount() const override { return FDataFile->BlobFieldCount(); }
  int32_t BlobBlockSize() const override { return FDataFile->BlobBlockSize(); }
  int32_t IndexPageSize() const override { return FDataFile->IndexPageSize(); }
  int32_t LocaleID() const { return FDataFile->LocaleID(); }
  uint16_t UserMajorVersion() const { return FDataFile->UserMajorVersion(); }
  uint16_t UserMinorVersion() const { return FDataFile->UserMinorVersion(); }
  uint8_t VersionNum() const { return FDataFile->VersionNum(); }
  const std::string& Description() const { return FDataFile->Description(); }
  TDateTime LastUpdated() const { return FDataFile->LastUpdated(); }
  bool Encrypted() const override { return FDataFile->Encrypted(); }
  int32_t RecordSize() const { return FDataFile->BlockSize(); }
  int32_t RecordBufferSize() const { return FDataFile->BufferDataSize(); }
  int32_t PhysicalRecordsUsed() const { return FDataFile->BlocksInUse(); }
  int32_t LastDataUpdateStamp() const { return FDataFile->UpdateStamp(); }
  int64_t DataFileSize() const { return FDataFile->GetFileSize(); }
  int32_t DataCacheHits() const { return FDataFile->CacheHits(); }
  int32_t DataCacheMisses() const { return FDataFile->CacheMisses(); }
  int32_t DataReads() const { return FDataFile->Reads(); }
  int32_t DataWrites() const { return FDataFile->Writes(); }

  // --- Index and BLOB header values ---
  uint8_t IndexCount() const { return FIndexFile->IndexCount(); }
  void SetIndexCount(uint8_t value) { FIndexFile->SetIndexCount(value); }
  bool AutoPrimaryIndex() const { return FIndexFile->AutoPrimaryIndex(); }
  int32_t IndexPageBufferSize() const { return FIndexFile->BufferDataSize(); }
  int32_t BlobBlockBufferSize() const { return HasBlobFile() ? FBlobFile->BufferDataSize() : 0; }
  int32_t PhysicalPagesUsed() const { return FIndexFile->BlocksInUse(); }
  int32_t PhysicalBlocksUsed() const { return HasBlobFile() ? FBlobFile->BlocksInUse() : 0; }
  int32_t LastIndexUpdateStamp() const { return FIndexFile->CurrentUpdateStamp(); }
  // 0 without BLOB fields.
  int32_t LastBlobUpdateStamp() const { return HasBlobFile() ? FBlobFile->CurrentUpdateStamp() : 0; }
  int64_t IndexFileSize() const { return FIndexFile->GetFileSize(); }
  int64_t BlobFileSize() const { return HasBlobFile() ? FBlobFile->GetFileSize() : 0; }
  int32_t IndexCacheHits() const { return FIndexFile->CacheHits(); }
  int32_t IndexCacheMisses() const { return FIndexFile->CacheMisses(); }
  int32_t IndexReads() const { return FIndexFile->Reads(); }
  int32_t IndexWrites() const { return FIndexFile->Writes(); }
  int32_t BlobCacheHits() const { return FBlobFile->CacheHits(); }
  int32_t BlobCacheMisses() const { return FBlobFile->CacheMisses(); }
  int32_t BlobReads() const { return FBlobFile->Reads(); }
  int32_t BlobWrites() const { return FBlobFile->Writes(); }

  int32_t GetRootPageNumber(uint8_t index_pos) const { return FIndexFile->GetRootPageNumber(index_pos); }
  void SetRootPageNumber(uint8_t index_pos, int32_t value) { FIndexFile->SetRootPageNumber(index_pos, value); }
  int32_t GetDataRootPageNumber(uint8_t index_pos) const { return FIndexFile->GetDataRootPageNumber(index_pos); }
  void SetDataRootPageNumber(uint8_t index_pos, int32_t value) {
    FIndexFile->SetDataRootPageNumber(index_pos, value);
  }
  int32_t GetNextFreePageNumber() const { return FIndexFile->GetNextFreePageNumber(); }
  void SetNextFreePageNumber(int32_t value) { FIndexFile->SetNextFreePageNumber(value); }
  int32_t GetNextFreeBlockNumber() const { return FBlobFile->GetNextFreeBlockNumber(); }
  void SetNextFreeBlockNumber(int32_t value) { FBlobFile->SetNextFreeBlockNumber(value); }

  int32_t GetLastRecordID() const { return FDataFile->GetLastRecordID(); }
  void SetLastRecordID(int32_t value) { FDataFile->SetLastRecordID(value); }
  int32_t GetNextRecordID() { return FDataFile->GetNextRecordID(); }
  int32_t GetLastAutoIncID() const { return FDataFile->GetLastAutoIncID(); }
  void SetLastAutoIncID(int32_t value) { FDataFile->SetLastAutoIncID(value); }
  int32_t GetLastBlobSignature() const { return FDataFile->GetLastBlobSignature(); }
  void SetLastBlobSignature(int32_t value) { FDataFile->SetLastBlobSignature(value); }
  int32_t GetNextBlobSignature() { return FDataFile->GetNextBlobSignature(); }
  int32_t GetNextFreeRecordNumber() const { return FDataFile->GetNextFreeRecordNumber(); }
  void SetNextFreeRecordNumber(int32_t value) { FDataFile->SetNextFreeRecordNumber(value); }

  // --- Field definitions ---
  TFieldDefinition* GetFieldDefinitionByPos(int32_t field_index) {
    return FDataFile->GetFieldDefinitionByPos(field_index);
  }
  void UpdateFieldDefinitionByPos(int32_t field_index, const TFieldDefinition& buffer) {
    FDataFile->UpdateFieldDefinitionByPos(field_index, buffer);
  }
  TFieldDefinition* GetFieldDefinitionByNumber(int32_t field_num) {
    return FDataFile->GetFieldDefinitionByNumber(field_num);
  }
  TFieldDefinition* GetFieldDefinitionByName(const std::string& name_of_field) {
    return FDataFile->GetFieldDefinitionByName(name_of_field);
  }
  uint16_t GetFieldNumber(const std::string& name_of_field) const {
    return FDataFile->GetFieldNumber(name_of_field);
  }
  // The index file's look-up of key fields.
  const TFieldDefinition* GetFieldDefinitionByNumber(uint16_t field_num) const override {
    return FDataFile->GetFieldDefinitionByNumber(field_num);
  }

  // --- Index definitions (REQUIRES: index_pos < 32) ---
  const TIndexDefinition& GetIndexDefinition(uint8_t index_pos) const {
    return FIndexFile->GetIndexDefinition(index_pos);
  }
  void SetIndexDefinition(uint8_t index_pos, const TIndexDefinition& buffer) {
    FIndexFile->SetIndexDefinition(index_pos, buffer);
  }
  void UpdateIndexDefinition(uint8_t index_pos, const TIndexDefinition& buffer) {
    FIndexFile->UpdateIndexDefinition(index_pos, buffer);
  }
  bool IndexExists(const std::string& new_name) const { return FIndexFile->IndexExists(new_name); }
  void AddPrimaryIndex(const TIndexDefinition& definition) { FIndexFile->AddPrimaryIndex(definition); }
  void AddSecondaryIndex(const TIndexDefinition& definition) { FIndexFile->AddSecondaryIndex(definition); }
  void DeleteIndex(uint8_t index_pos, bool adjust_index_definitions) {
    FIndexFile->DeleteIndex(index_pos, adjust_index_definitions);
  }

  // --- Records ---
  // The cached record record_num, held; record BlocksInUse() + 1 is
  // appended. False when the table changed: re-synchronise and retry.
  bool GetRecord(TDataCursor* data_cursor, int32_t record_num, bool read_ahead,
                 TReadDirection direction, TRecord*& record_to_get);
  void PutRecord(TRecord* record_to_release);
  // Records first to first + count - 1 as stored, deciphered, count *
  // RecordLength bytes into dest, read past the cache in one transfer;
  // false when any of them must be read through the cache (see
  // TBufferedFile::ReadUnchangedBlocks).
  // REQUIRES: the table is locked against writers.
  bool ReadStoredRecords(int32_t first, int32_t count, std::vector<uint8_t>& dest);
  // A private record buffer of the data file, zeroed.
  std::unique_ptr<TRecord> CreateRecord();

  // --- Pages and blocks (false: the table changed; re-synchronise) ---
  // The page page_num of the index at definition_pos, held; never read
  // ahead.
  bool GetPage(TDataCursor* data_cursor, int32_t definition_pos, int32_t page_num, TPage*& page_to_get);
  void PutPage(TPage* page_to_release);
  // A private page buffer initialised for index_pos.
  std::unique_ptr<TPage> CreatePage(int32_t index_pos);
  bool GetBlock(TDataCursor* data_cursor, int32_t block_num, bool read_ahead, TReadDirection direction,
                TBlock*& block_to_get);
  void PutBlock(TBlock* block_to_release);

  // --- Passwords ---
  // The session's password Value (asking the session's password hook while
  // it adds passwords) becomes the table's; its proof for the header.
  // Raises 10498 when the hook gives up or adds nothing.
  TMD5Digest GetDigestForPassword(const std::string& value);
  // The session password whose proof is digest, or nullptr.
  TDataPassword* CheckForDigest(const TMD5Digest& digest) const;
  bool AskForPassword();
  TDataPassword* GetDataPassword(const std::string& value) const;
  // The table's password text; empty without one.
  std::string Password() const;
  TDataPassword* DataPassword() const { return FDataPassword.get(); }
  // Whole 8-byte blocks in place with the table's password (10498 without).
  void Encrypt(void* buffer, int64_t buffer_size) override;
  void Decrypt(void* buffer, int64_t buffer_size) override;

  // --- What the files ask of the table ---
  TDataSession& DataSession() const override;
  bool WrittenTo() const override { return FWrittenTo; }
  void SetWrittenTo() override { FWrittenTo = true; }
  bool CursorLockTableForRead(TDataCursor* data_cursor) override;
  std::string GetProperTableName() const override { return ProperTableName(); }
  std::string DatabaseName() const override { return ProperDataDirectoryName(); }
  // Raises 10498 when no session password proves digest (after asking).
  void VerifyDigest(const TMD5Digest& digest) override;
  TDataPassword* TablePassword() const override { return FDataPassword.get(); }
  int32_t RecordReadAhead(TDataCursor* data_cursor, TReadDirection direction) override;
  void CursorLog(TDataCursor* data_cursor, const std::string& line) override;

  // The table and database names of the table's errors.
  TErrorContext ErrorContext() const;

 private:
  friend class TReadLockPeriod;
  // Each open table file in the order data, index, BLOB.
  std::vector<TBufferedFile*> OpenFiles() const;
  bool InMemory() const;
  static bool InMemory(const TDataDirectoryBase& directory);
  // The index file's backup in directory.
  std::string IndexBackupName(const TDataDirectoryBase& directory) const;
  // Opens the index file, making it anew when it is missing or unreadable.
  void OpenIndexFile();
  void RebuildIndexFile(bool keep_unreadable);
  // dir + the file-name part of table_name with the data extension
  // replaced by (or extended with) extension.
  std::string TableFileName(const std::string& dir, const std::string& table_name,
                            const std::string& extension) const;
  static std::string TableFileName(const std::string& dir, const std::string& table_name,
                                   const std::string& data_extension, const std::string& extension);
  void CloseFiles();
  void RaiseTableError(uint16_t code) const;
  // Makes the bitmap hold bit number, growing in steps.
  static void GrowBitmap(TDataBitmap& bitmap, uint32_t number);
  bool ValidRecordNumber(int32_t record_num) const;
  void TakePassword(TDataPassword& password);
  // Writes one file's buffers, header and definitions; true when its
  // header was written.
  bool FlushFile(TBufferedFile& file, bool adjust_buffers, bool force_header, bool force_os_flush);
  // FlushBuffers outside a transaction, straight to the files.
  void FlushFiles(bool adjust_buffers, bool force_data_header, bool force_index_header,
                  bool force_blob_header, bool force_os_flush);

  // --- Commit journal (data_table_journal.cpp) ---
  // A table on disk that is written and not temporary journals its flushes.
  bool UsesJournal() const;
  // FlushFiles collected into the journal, which is written first; then
  // its images go to the files and the journal is emptied. A failure
  // leaves the collected blocks, headers and definitions changed for the
  // next flush.
  void FlushThroughJournal(bool adjust_buffers, bool force_data_header, bool force_index_header,
                           bool force_blob_header, bool force_os_flush);
  // Names the journal after the data file as it is on disk.
  void AssignJournalName();
  // Replays a complete journal that a killed writer left, or drops an
  // incomplete one; true when it replayed (the headers are then stale).
  // Raises 8961 (repair needed) when a complete journal cannot be
  // replayed. REQUIRES: a lock that shuts out every writer of the table
  // (a read slot, the write range, or an exclusive open).
  bool RecoverJournal();
  // Deletes (remove) or renames the journal with the table's files.
  void DeleteJournal(const std::string& data_file_name);
  void RenameJournal(const std::string& data_file_name, const std::string& new_data_file_name);
  void FlushOSFile(TBufferedFile& file);

  TDataDirectoryBase& FDataDirectory;
  TDataDirectoryLocks* FLocks;
  uint16_t FUseCount = 0;
  uint16_t FClientUseCount = 0;
  std::string FTableName;
  std::string FErrorTableName;
  bool FIsOpen = false;
  bool FExclusive = false;
  bool FReadOnly = false;
  bool FMarkedReadOnly = false;
  bool FTemporary = false;
  TDataTableLocks* FDataTableLocks = nullptr;  // owned by the lock file object
  int32_t FReadLockPeriods = 0;                 // open TReadLockPeriod objects
  TDataBitmap FRecordLocks;
  TDataBitmap FTransactionRecordLocks;
  // The records read in one go by a read without a cursor that asks for
  // read-ahead.
  static constexpr int32_t kDirectReadAheadRecords = 64;
  // The records locked in one call when a transaction appends past the end.
  static constexpr int32_t kNewRecordLockBlock = 256;
  // Locks a block of records from first when it lies past the end in a
  // transaction; false (nothing locked) otherwise.
  bool LockNewRecordBlock(int32_t first);
  bool FTableLock = false;
  bool FTransactionTableLock = false;
  // Record locks after which a transaction tries the table lock instead.
  static constexpr int32_t kLockEscalationRecords = 256;
  // Takes the table lock over the kept record locks; false when anything
  // else is locked in the record range.
  bool EscalateRecordLocks();
  int32_t FLockEscalations = 0;           // AllowLockEscalation nesting
  int32_t FTransactionRecordLockCalls = 0;  // record lock calls in this transaction
  int32_t FNextLockEscalation = kLockEscalationRecords;
  TDataBitmap FSemaphoreLocks;
  std::unique_ptr<TDataFile> FDataFile;
  std::unique_ptr<TIndexFile> FIndexFile;
  std::unique_ptr<TBlobFile> FBlobFile;
  bool FMissingIndex = false;
  bool FInTransaction = false;
  bool FRestrictedTransaction = false;
  bool FWrittenTo = false;
  std::unique_ptr<TDataPassword> FDataPassword;
  std::unique_ptr<TCommitJournal> FJournal;
};

}  // namespace corvane
