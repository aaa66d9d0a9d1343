// TDataCursor: the one object through which the dataset layer, the SQL
// engine and the filters read and change a table or a result set.
//
// A cursor belongs to one database directory for its whole life and, while
// open, references one shared table of that directory; several cursors may
// share a table, and other processes reach the same files. The cursor adds
// the per-user state: its copies of the field definitions and the record
// rules over them (TCursorFields), the active index and its key images
// (TCursorKeys), its position, range and filters, its view of the table's
// update stamps, and the callbacks of long operations (TCursorCallbacks).
// Its header properties also answer on a closed cursor, from the data file.
//
// Navigation, B-tree search and insert, record operations, filters and
// BLOB I/O extend this class in files of their own.
//
// Threads: a cursor is used by one thread at a time and takes no lock of
// its own; other cursors and processes are kept consistent by the shared
// table's locks and by change detection.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/cursor/cursor_callbacks.h"
#include "engine/cursor/cursor_keys.h"
#include "engine/storage/blob_header.h"
#include "engine/storage/data_directory.h"
#include "engine/storage/data_header.h"
#include "engine/storage/date_time.h"
#include "engine/storage/handle_objects.h"
#include "engine/storage/index_header.h"
#include "engine/storage/text_utils.h"

namespace corvane {

class TDataTable;
class TPage;
class TRecord;

class TDataCursor : public THandleObject,
                    public TDataDirectoryMember,
                    public TCursorKeys,
                    public TCursorCallbacks {
 public:
  // Registers the cursor with Owner. NoRemoteCall matters only for remote
  // sessions, which this system never has.
  explicit TDataCursor(TDataDirectory& Owner, bool NoRemoteCall = false);
  // Removed from the directory, then Reset.
  ~TDataCursor() override;
  TDataCursor(const TDataCursor&) = delete;
  TDataCursor& operator=(const TDataCursor&) = delete;

  // CloseCursor(true).
  void Reset() override;
  // The client data of every set callback becomes NewClientData.
  void CheckCallbacks(void* NewClientData) override;

  // --- Names ---
  TDataDirectory& DataDirectory() const { return FDataDirectory; }
  // The shared table while open, else nullptr.
  TDataTable* DataTable() const { return FDataTable; }
  const std::string& TableName() const { return FTableName; }
  // Raises 10031 while open; stores the name without directory part and
  // data extension, cut to 60 characters.
  void SetTableName(const std::string& Value);
  const std::string& ErrorTableName() const { return FErrorTableName; }
  void SetErrorTableName(const std::string& Value);
  // FErrorTableName when set, else FTableName.
  const std::string& ProperTableName() const;
  std::string ProperDataDirectoryName() const { return FDataDirectory.ProperDataDirectoryName(); }

  // --- Flags (set by the owner while the cursor is closed) ---
  bool IsOpen() const { return FIsOpen; }
  bool Exclusive() const { return FExclusive; }
  void SetExclusive(bool Value) { FExclusive = Value; }
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value) { FReadOnly = Value; }
  bool MarkedReadOnly() const { return FMarkedReadOnly; }
  bool ResultSet() const { return FResultSet; }
  void SetResultSet(bool Value) { FResultSet = Value; }
  bool SourceTable() const { return FSourceTable; }
  void SetSourceTable(bool Value) { FSourceTable = Value; }
  bool Temporary() const { return FTemporary; }
  void SetTemporary(bool Value) { FTemporary = Value; }
  bool SystemOpen() const { return FSystemOpen; }
  void SetSystemOpen(bool Value) { FSystemOpen = Value; }
  bool Repairing() const { return FRepairing; }
  void SetRepairing(bool Value) { FRepairing = Value; }
  bool AlteringStructure() const { return FAlteringStructure; }
  void SetAlteringStructure(bool Value) { FAlteringStructure = Value; }
  bool SuppressRecordIDs() const { return FSuppressRecordIDs; }
  void SetSuppressRecordIDs(bool Value) { FSuppressRecordIDs = Value; }
  bool SuppressTriggers() const { return FSuppressTriggers; }
  void SetSuppressTriggers(bool Value) { FSuppressTriggers = Value; }
  bool NoCursorChangeDetection() const { return FNoCursorChangeDetection; }
  void SetNoCursorChangeDetection(bool Value) { FNoCursorChangeDetection = Value; }

  // --- Life ---
  // Nothing when open. Opens the shared table through the directory
  // (unless InitializeOnly: BindDataTable did), copies the field
  // definitions, takes the record buffers and selects the first index. Any
  // failure after the table was bound closes the cursor again, so the
  // table's use count is unchanged, and re-raises.
  void OpenCursor(bool NoRemoteCall = false, bool InitializeOnly = false);
  // Nothing when closed. Returns the buffers, closes the shared table
  // through the directory and forgets every per-open state.
  void CloseCursor(bool FreeIfTemporary);
  // For a caller that opened the table itself (table creation); the next
  // OpenCursor with InitializeOnly takes it.
  void BindDataTable(TDirectoryTable* Table);

  // --- Change detection ---
  // The shared table's three update stamps copied into the cursor.
  void SynchLastUpdateStamps();
  // False for an exclusive cursor and a table marked read-only; otherwise
  // whether any stamp differs from the cursor's copy.
  bool PerformChangeDetection() const;
  // A table read lock taken and released; the lock does the detection.
  void Refresh();
  // Synchronises without comparing.
  void ForceRefresh();

  // --- Guards (raised with the proper table name) ---
  void CheckExclusive() const;     // 10253
  void CheckNotReadOnly() const;   // 11013
  void CheckNotOpen() const;       // 10031
  void CheckTransaction() const;

  // --- Header properties (open: the shared table; closed: the file) ---
  int32_t BlobBlockSize();
  int32_t IndexPageSize();
  int32_t BlobBlockBufferSize() { return BlobBlockSize() - 18; }
  int32_t IndexPageBufferSize() { return IndexPageSize() - 13; }
  int32_t LocaleID();
  uint16_t UserMajorVersion();
  uint16_t UserMinorVersion();
  std::string VersionNum();
  int32_t LastAutoIncID();
  std::string Description();
  TDateTime LastUpdated();
  bool Encrypted();
  std::string Password();
  // A closed cursor reads the data file (12036 for a bad one, 10498 for an
  // encrypted table without a known password); Password receives the
  // password that proves the header.
  void GetDataHeader(TDataHeader& Header, std::string& Password);
  // Filled only while open (the BLOB header only with BLOB fields).
  void GetIndexHeader(TIndexHeader& Header) const;
  void GetBlobHeader(TBlobHeader& Header) const;

  // --- Shared-table counters (REQUIRES: open) ---
  int32_t LastRecordID() const;
  void SetLastRecordID(int32_t Value);
  int32_t NextRecordID();
  void SetLastAutoIncID(int32_t Value);
  int32_t LastBlobSignature() const;
  void SetLastBlobSignature(int32_t Value);
  int32_t NextBlobSignature();
  int32_t NextFreeRecordNumber() const;
  void SetNextFreeRecordNumber(int32_t Value);
  int32_t PhysicalRecordsUsed() const;
  int32_t PhysicalPagesUsed() const;
  int32_t PhysicalBlocksUsed() const;
  int32_t TotalRecordCount() const;
  void SetTotalRecordCount(int32_t Value);
  bool InTransaction() const;

  // --- Sizes (0 while closed) ---
  int64_t GetTableSize() const;
  int64_t GetDataFileSize() const;
  int64_t GetIndexFileSize() const;
  int64_t GetBlobFileSize() const;

  // --- Record rules over the table's counters (REQUIRES: open) ---
  using TCursorFields::SetAutoIncFields;
  using TCursorFields::SetRecordID;
  // Increment true also makes the result the session's last value.
  void SetAutoIncFields(uint8_t* RecordBuffer, bool Increment);
  void SetRecordID(uint8_t* RecordBuffer, bool Increment);
  // Index position 0 to 31 of the table (REQUIRES: open).
  const TIndexDefinition& GetIndexDefinition(uint8_t IndexPos) const;
  // The active index becomes position IndexPos (0 to IndexCount, 31 or
  // 255); the key state is taken from its definition.
  void SelectIndex(uint8_t IndexPos);

  // --- Position (the navigation code moves it) ---
  bool IsBOF() const { return FBOF; }
  bool IsEOF() const { return FEOF; }
  uint32_t SequenceNumber() const { return FSequenceNumber; }
  uint32_t BeginSequenceNumber() const { return FBeginSequenceNumber; }
  uint32_t EndSequenceNumber() const { return FEndSequenceNumber; }
  TRecord* CurrentRecord() const { return FCurrentRecord.get(); }
  TRecord* LastRecord() const { return FLastRecord.get(); }
  TRecord* ScratchRecord() const { return FScratchRecord.get(); }
  TRecord* HashRecord() const { return FHashRecord.get(); }

  // Records read ahead per cache miss.
  int32_t ReadAheadRecords() const { return FReadAheadRecords; }
  void SetReadAheadRecords(int32_t Value) { FReadAheadRecords = Value < 1 ? 1 : Value; }

  // The table and directory names of the cursor's errors.
  TErrorContext ErrorContext() const;

  // --- Table operations (table_operations.cpp) and index administration
  // (index_admin.cpp, index_diagnostics.cpp) ---
  // REQUIRES: closed and exclusive. Checks the definitions (normalising them
  // in place), refuses an existing table unless OverwriteExisting (13060),
  // creates the three files and, with LeaveOpen, stays open on them.
  // StopWords nullptr keeps the default list; an empty set keeps a default.
  void CreateTable(int32_t NewLocaleID, uint16_t NewUserMajorVersion, uint16_t NewUserMinorVersion,
                   bool NewEncrypted, const std::string& NewPassword, const std::string& NewDescription,
                   int32_t NewIndexPageSize, int32_t NewBlobBlockSize, int32_t NewLastAutoIncID,
                   const std::vector<std::string>* NewTextIndexStopWords, const TCharSet& NewTextIndexSpaceChars,
                   const TCharSet& NewTextIndexIncludeChars, bool OverwriteExisting,
                   std::vector<TFieldDefinition>& FieldDefinitions, uint8_t NumberOfIndexes,
                   std::array<TIndexDefinition, kIndexPositions>& IndexDefinitions, bool LeaveOpen);
  // REQUIRES: closed; the table's header must be readable with a known password.
  void DeleteTable();
  void RenameTable(const std::string& NewTableName);
  // REQUIRES: open. The copy replaces an existing target; a failure part-way
  // leaves the records copied so far.
  void CopyTable(const std::string& NewDataDirectoryName, const std::string& NewTableName, bool CopyIndexes,
                 bool SendProgress, bool CopyData);
  // REQUIRES: open and exclusive.
  void EmptyTable();
  void EmptyIndex();
  bool IndexExists(const std::string& NewName) const;
  // The table is listed by the directory or its data file exists.
  bool TableExists();
  uint8_t IndexCount() const;
  bool AutoPrimaryIndex() const;
  // REQUIRES: open, exclusive and writable. KeySize and KeyFieldCount are
  // written back into the definition. A build stopped by an error (with no
  // data-lost routine, or answered by one with stop) restores the index
  // file and raises that error.
  void AddPrimaryIndex(TIndexDefinition& NewIndexDefinition, bool SuppressKeyViolation, bool SendProgress,
                       bool SendDataLost);
  void AddSecondaryIndex(TIndexDefinition& NewIndexDefinition, bool SuppressKeyViolation, bool SendProgress,
                         bool SendDataLost);
  void DeleteIndex(const std::string& DeleteIndexName);
  void DeleteIndexByPos(uint8_t CurIndexPos, bool AddPrimaryIfNeeded, bool AdjustIndexDefinitions);
  void DeleteAllIndexes();
  // The pages of an index as text, root first, each page before its children.
  std::string DumpIndex(uint8_t IndexPosToDump);
  void GetIndexFreeSpaceStats(uint8_t IndexPosToCheck, int32_t& InternalCount, int32_t& InternalSpace,
                              int32_t& ExternalCount, int32_t& ExternalSpace);
  void GetIndexSpaceStats(uint8_t IndexPosToCheck, int32_t& InternalCount, int32_t& InternalSpace,
                          int32_t& ExternalCount, int32_t& ExternalSpace, int32_t& KeyCount);
  // The primary index built anew from the records, under the write lock.
  void RebuildMissingPrimaryIndex();

 private:
  void AddIndex(bool Primary, TIndexDefinition& NewIndexDefinition, bool SuppressKeyViolation, bool SendProgress,
                bool SendDataLost);
  // False when the build was stopped.
  bool BuildIndex(uint8_t BuildPos, bool SuppressKeyViolation, bool SendProgress, bool SendDataLost);
  // A record discarded by a build: its keys leave every other index that
  // holds them for this record, its slot goes to the free list.
  void RemoveBuildRecord(TRecord& Record, uint8_t BuildPos);
  void RebuildPrimaryIndex();
  void FreeIndexPages(uint8_t IndexPos);

 protected:
  TErrorContext CursorErrorContext() const override { return ErrorContext(); }

 private:
  [[noreturn]] void RaiseCursorError(uint16_t Code) const;
  TDataTable& Table() const;
  // Reads the data header of the closed table.
  TDataHeader ClosedHeader(std::string* Password = nullptr);
  void OpenBoundTable();
  // Runs the three steps of detection when the stamps show a change.
  void DetectChanges();
  // Run before reads: a read lock under strict change detection, the
  // stamps as last read otherwise.
  void CheckTableChanges();
  // No range and no filters: every record of the index is visible.
  void RefreshRangeAndFilters();
  // Keeps the position valid after a change; with no current record there
  // is nothing to move.
  void RepositionCurrentRecord();
  // Before the first visible record.
  void SetToBegin();

  TDataDirectory& FDataDirectory;
  TDirectoryTable* FDirectoryTable = nullptr;
  TDataTable* FDataTable = nullptr;
  uint32_t FRemoteID = 0;
  int32_t FReadAheadRecords = 1;
  std::string FTableName;
  std::string FErrorTableName;
  int32_t FLastDataUpdateStamp = 0;
  int32_t FLastIndexUpdateStamp = 0;
  int32_t FLastBlobUpdateStamp = 0;
  bool FIsOpen = false;
  bool FExclusive = false;
  bool FReadOnly = false;
  bool FMarkedReadOnly = false;
  bool FSourceTable = false;
  bool FTemporary = false;
  bool FSystemOpen = false;
  bool FCachedUpdates = false;
  bool FRepairing = false;
  bool FSuppressRecordIDs = false;
  bool FSuppressTriggers = false;
  bool FNoCursorChangeDetection = false;

  std::unique_ptr<TRecord> FCurrentRecord, FLastRecord, FScratchRecord, FHashRecord;
  std::unique_ptr<TPage> FCurrentPage;

  uint32_t FCurKeyCounter = 0;
  uint32_t FSequenceNumber = 0;
  uint32_t FBeginSequenceNumber = 0;
  uint32_t FEndSequenceNumber = 0;
  uint32_t FCurRecordNumber = 0;
  uint32_t FFilterRecordCount = 0;
  uint32_t FFilterKeyPos = 0;
  bool FBOF = false;
  bool FEOF = false;
  bool FRangeInEffect = false;
  std::array<uint8_t, kKeyBufferSize> FBeginBuffer{};
  std::array<uint8_t, kKeyBufferSize> FEndBuffer{};
};

}  // namespace corvane
