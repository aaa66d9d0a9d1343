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
// Navigation over the active index's B-tree or physical order, ranges and
// bookmarks (cursor_navigation.cpp, cursor_bookmarks.cpp), the cursor's use
// of the table locks (cursor_locks.cpp) and the record operations with
// their triggers and error hook (record_operations.cpp) are in files of
// their own; filters and BLOB I/O extend the class likewise.
//
// Threads: a cursor is used by one thread at a time and takes no lock of
// its own; other cursors and processes are kept consistent by the shared
// table's locks and by change detection.
#pragma once

#include <array>
#include <exception>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/cursor/btree_index.h"
#include "engine/cursor/cached_updates.h"
#include "engine/cursor/cursor_callbacks.h"
#include "engine/cursor/cursor_keys.h"
#include "engine/cursor/filter.h"
#include "engine/cursor/remote_cursor.h"
#include "engine/storage/silent_abort.h"
#include "engine/storage/blob_buffer.h"
#include "engine/storage/blob_header.h"
#include "engine/storage/buffered_file.h"
#include "engine/storage/data_directory.h"
#include "engine/storage/data_header.h"
#include "engine/storage/date_time.h"
#include "engine/storage/handle_objects.h"
#include "engine/storage/index_header.h"
#include "engine/storage/locale_string_list.h"
#include "engine/storage/text_utils.h"

namespace corvane {

class TBTreeCursor;
class TCursorFilterHost;
class TFilterList;
class TCursorTablePages;
class TDataTable;
class TReadLockPeriod;
class TIndexBuildKeys;
class TLocaleWordList;
class TPage;
class TRecord;

// An object the dataset layer attaches to a cursor for its callbacks (the
// record component a trigger or a failed cached update is handed); the
// cursor owns it and frees it when it closes.
class TCallbackRecordObject {
 public:
  virtual ~TCallbackRecordObject() = default;
};

// Answers of the engine's error hook to a failed record operation.
enum TRecordErrorResponse : uint8_t { erFail = 0, erAbort = 1, erRetry = 2 };
// Kinds the error hook receives with a failed record operation.
enum TRecordErrorKind : uint8_t { ekAppend = 0, ekModify = 1, ekDelete = 3 };

// The silent abort an error hook asks for: callers stop without a message,
// and whoever reports errors to the user ignores it (an EAbort).
class ECorvaneAbort : public EAbort {};

class TDataCursor : public THandleObject,
                    public TDataDirectoryMember,
                    public TCursorKeys,
                    public TCursorCallbacks {
 public:
  // Registers the cursor with Owner. On a remote directory the peer creates
  // its cursor unless NoRemoteCall (the peer's cursor exists already).
  explicit TDataCursor(TDataDirectory& Owner, bool NoRemoteCall = false);
  // Removed from the directory, then Reset.
  ~TDataCursor() override;
  TDataCursor(const TDataCursor&) = delete;
  TDataCursor& operator=(const TDataCursor&) = delete;

  // CloseCursor(true); a remote cursor that is not a result set then frees
  // the peer's cursor.
  void Reset() override;
  // The peer's handle of this cursor (remote directories only, else 0).
  uint32_t RemoteID() const override { return FRemoteID; }
  // The remote side of the cursor, or nullptr on a local directory.
  TRemoteCursor* Remote() const { return FRemote.get(); }
  // A result set the peer made, opened from the rest of its statement's
  // prepare reply: its flags, the description and position, and for a live
  // result its fields (all of the table's with SelectAllColumns).
  // REQUIRES: a cursor created with NoRemoteCall on a remote directory.
  void OpenRemoteResultSet(TRemoteReply& Reply, bool Live, bool SelectAllColumns);
  // After the statement ran again: range and filters dropped, the position
  // taken from the reply.
  void RefreshRemoteResultSet(TRemoteReply& Reply);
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
  // A source-table result set shows a table's own records.
  bool HoldsTableRecords() const override { return !FResultSet || FSourceTable; }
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
  // Appends that leave the indexes alone (no unique checks, no keys), for
  // a table being filled on an exclusive cursor whose indexes are then
  // built at once by BuildDeferredIndexes. The full-text index is kept.
  bool DeferIndexKeys() const { return FDeferIndexKeys; }
  void SetDeferIndexKeys(bool Value) { FDeferIndexKeys = Value; }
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

  // --- Position ---
  bool IsBOF() const { return FBOF; }
  bool IsEOF() const { return FEOF; }
  uint32_t SequenceNumber() const { return FSequenceNumber; }
  uint32_t BeginSequenceNumber() const { return FBeginSequenceNumber; }
  uint32_t EndSequenceNumber() const { return FEndSequenceNumber; }
  // The physical number of the record at the position; 0 without one.
  uint32_t CurRecordNumber() const { return FCurRecordNumber; }
  TRecord* CurrentRecord() const { return FCurrentRecord.get(); }
  TRecord* LastRecord() const { return FLastRecord.get(); }
  TRecord* ScratchRecord() const { return FScratchRecord.get(); }
  TRecord* HashRecord() const { return FHashRecord.get(); }

  // The most records read ahead per cache miss.
  int32_t ReadAheadRecords() const { return FReadAheadRecords; }
  void SetReadAheadRecords(int32_t Value) { FReadAheadRecords = Value < 1 ? 1 : Value; }
  // Bytes of key images an index build sorts at a time (one key at least);
  // a table whose keys need more is built in runs.
  size_t IndexBuildMemory() const { return FIndexBuildMemory; }
  void SetIndexBuildMemory(size_t Value) { FIndexBuildMemory = Value; }
  // The records to read in one go from the one being read, moving in
  // Direction: in index order the run of consecutive record numbers under
  // the keys ahead, in physical order the stretch of the filter bitmap ahead
  // (gaps up to a quarter of the count crossed), else ReadAheadRecords;
  // never more than ReadAheadRecords, at least 1.
  int32_t RecordReadAheadCount(TReadDirection Direction);

  // --- Locks (cursor_locks.cpp) ---
  // Exclusive cursors and cursors of a table marked read-only take and
  // release no table or record lock: these return at once for them.
  // The read lock; refreshes when it showed a change or the stamps differ.
  void ReadLockTable();
  void ReadUnlockTable();
  // The read lock without a refresh; true when the table changed. The
  // shared table calls it on a cache miss.
  bool LockTableForRead();
  // A period that keeps the table read lock across the rows of an
  // operation (read_lock_period.h); none for a closed cursor or one that
  // takes no table locks. rows_per_lock 0: the engine's MaxReadLockCount.
  // REQUIRES: the period ends before the cursor is closed.
  std::unique_ptr<TReadLockPeriod> BeginReadLockPeriod(uint32_t rows_per_lock = 0);
  // The write lock (with the transaction byte outside a transaction);
  // refreshes like ReadLockTable.
  void WriteLockTable();
  void WriteUnlockTable();
  void LockTable();
  void UnlockTable();
  bool TableIsLocked() const;
  // RecordToLock 0: the current record. Raises 10258 after the retries.
  void LockRecord(uint32_t RecordToLock = 0);
  void UnlockRecord(uint32_t RecordToUnlock = 0, bool NoRemoteCall = false);
  // The current record is locked by this process.
  bool RecordIsLocked() const;
  bool LockSemaphore(int32_t SemaphoreToLock);
  bool UnlockSemaphore(int32_t SemaphoreToUnlock);
  // First step of every read: a read lock under strict change detection,
  // otherwise a refresh when the stamps differ. Reads end with
  // ReadUnlockTable.
  void CheckTableChanges();
  // Stamps taken over, range and filters refreshed and the position kept,
  // when the cursor's stamps differ from the table's.
  void DetectChanges();

  // --- Index, navigation and ranges (cursor_navigation.cpp) ---
  // 10022 for a name no index of the table has. The range is dropped and
  // the cursor stays on its record in the new order.
  void SetIndexName(const std::string& Value);
  void SetIndexPos(uint8_t Value);
  // Before the first / after the last visible record.
  void SetToBegin();
  void SetToEnd();
  // The Value-th visible record; false (and EOF past the end) when there
  // is no such record.
  bool SetToRecordNumber(int32_t Value);
  // 0 and the record in RecordBuffer (when given), or 8706 / 8705 with the
  // buffer cleared.
  uint16_t GetNextRecord(uint8_t* RecordBuffer);
  uint16_t GetPriorRecord(uint8_t* RecordBuffer);
  // 1-based position among the visible records (0 at BOF or EOF), and
  // their number.
  int32_t RecordNumber() const;
  int32_t RecordCount() const;
  // Back onto the current record by its key (physical order: its number).
  void RepositionCurrentRecord();
  // Off any record that is not visible, in Direction (rdBackward or
  // forward); BOF and EOF both set when nothing is visible.
  void VerifyCurrentRecord(TReadDirection Direction);
  void RefreshRangeAndFilters();
  // After an append (OldRecordBuffer nullptr) or a modify.
  void RefreshRangeAndFilterUpdate(uint32_t RecordUpdated, const uint8_t* RecordBuffer,
                                   const uint8_t* OldRecordBuffer);
  void RefreshRangeAndFilterDelete(uint32_t RecordDeleted, const uint8_t* RecordBuffer);
  // A non-zero code raised with the message and the cursor's names.
  void CheckError(uint16_t ErrorCode, const std::string& ErrorMsg) const;
  // The active index's keys from the begin to the end key. KeysProvided:
  // the buffers are key images, else record images. A field count below
  // the key's, or any count on a non-unique index (0: all fields), pads
  // the begin key lowest and the end key highest after that many fields.
  // No buffer: an all-zero key.
  void SetRange(bool KeysProvided, const uint8_t* BeginBuffer, uint8_t BeginFieldCount,
                const uint8_t* EndBuffer, uint8_t EndFieldCount);
  void ResetRange();
  bool RangeInEffect() const { return FRangeInEffect; }

  // --- Bookmarks (cursor_bookmarks.cpp) ---
  // Index order: the current key image; physical order: the 4-byte number.
  uint16_t BookmarkSize() const;
  void GetBookmark(uint8_t* BookmarkBuffer) const;
  void ClearBookmark(uint8_t* BookmarkBuffer) const;
  // NearSet: the nearest position, always true; otherwise whether the
  // bookmark's own record was found.
  bool SetToBookmark(const uint8_t* BookmarkBuffer, bool NearSet, bool SuppressChangeDetection = false);
  int CompareBookmarks(const uint8_t* FirstBuffer, const uint8_t* SecondBuffer) const;

  // --- Record operations (record_operations.cpp) ---
  // Rereads the record at the position (an empty record numbered 0
  // without one).
  void RefreshCurrentRecord(TReadDirection Direction);
  // Physical record RecNumber becomes the current record (empty outside
  // the used slots).
  void SetCurrentRecord(uint32_t RecNumber);
  uint8_t* GetCurrentRecordBuffer();
  // 0 with the current record copied, 8705 / 8706 / 8709 with the buffer
  // cleared. LockIt: the edit starts here; the record is locked under the
  // pessimistic protocol, and a RecordBuffer whose hash is not the current
  // record's raises 8708; without a current record 8709 is raised.
  uint16_t GetCurrentRecord(uint8_t* RecordBuffer, bool LockIt);
  // REQUIRES (all three): RecordBuffer holds RecordSize() bytes.
  // 11013 on a read-only cursor; key violations raise 9729. RecordBuffer's
  // record-number field receives the new record's number. RefreshFilter
  // false (bulk writers): the filter bitmaps are not brought up to date
  // and the cursor is not repositioned, only the range bounds follow; the
  // caller refreshes once when it is done (ForceRefresh).
  void AppendRecord(uint8_t* RecordBuffer, bool RefreshFilter = true, bool SetRecordHash = true,
                    bool SkipKeyChecks = false, bool SkipAutoInc = false, bool CopyRecordNo = false);
  // Writes RecordBuffer over the record the edit started on; 8708 when it
  // changed meanwhile (optimistic protocol).
  void ModifyRecord(uint8_t* RecordBuffer, bool UnlockIt = true, bool RefreshFilter = true,
                    bool SkipKeyChecks = false);
  // Ends an edit without writing.
  void CancelRecord();
  // Deletes the current record; 8708 when RecordBuffer is a stale copy,
  // 8709 without a current record.
  void DeleteRecord(uint8_t* RecordBuffer, bool RefreshFilter = true);
  // --- Record blocks (cursor_record_blocks.cpp) ---
  // A parameter record holds every field in position order: a BLOB field
  // as a byte, its 4-byte length and the 4-byte offset of its bytes inside
  // the parameter buffer (kParamBlobFieldSize), any other field as its flag
  // byte (0: NULL) and DataSize value bytes. A parameter buffer shorter
  // than its fields, or a BLOB reaching past its end, raises 11308.
  static constexpr uint32_t kParamBlobFieldSize = 9;
  uint32_t ParamRecordLength();
  void FillFromParamRecord(const uint8_t* ParamRecordBuffer, uint32_t ParamRecordSize, uint8_t* RecordBuffer,
                           bool TruncateBlobs);
  // The outcome of each record is its result record's status byte: 0 done,
  // 1 gone (record-number field 8708), 2 failed (record-number field the
  // error's code); nothing is raised for a single record's failure.
  void AddRecordBlock(int32_t& RecordsAdded, const uint8_t* ParamRecordBuffer, uint32_t ParamRecordSize,
                      uint8_t* RecordBuffer, uint8_t* BookmarkBuffer);
  void UpdateRecordBlock(int32_t& RecordsUpdated, const uint8_t* ParamRecordBuffer, uint32_t ParamRecordSize,
                         uint8_t* RecordBuffer, uint8_t* BookmarkBuffer);
  void DeleteRecordBlock(int32_t NumRecords, int32_t& RecordsDeleted, uint8_t* RecordsBuffer,
                         uint8_t* BookmarksBuffer);
  void RefreshRecordBlock(int32_t NumRecords, uint8_t* RecordsBuffer, uint8_t* BookmarksBuffer);
  // After a failed block operation: every BLOB the record holds open is
  // given up.
  void DropBlockBlobs(uint8_t* RecordBuffer);
  // NumRecords records of RecordSize and bookmarks of BookmarkSize; in:
  // the number wanted, out: the number delivered. 0, or 8706 / 8705 when
  // the end was met.
  uint16_t ReadFirstRecordBlock(int32_t& NumRecords, uint8_t* RecordsBuffer, uint8_t* BookmarksBuffer);
  uint16_t ReadNextRecordBlock(int32_t& NumRecords, uint8_t* RecordsBuffer, uint8_t* BookmarksBuffer);
  uint16_t ReadPriorRecordBlock(int32_t& NumRecords, uint8_t* RecordsBuffer, uint8_t* BookmarksBuffer);
  uint16_t ReadLastRecordBlock(int32_t& NumRecords, uint8_t* RecordsBuffer, uint8_t* BookmarksBuffer);
  uint16_t ReadAbsoluteRecordBlock(int32_t ReadOffset, int32_t& NumRecords, uint8_t* RecordsBuffer,
                                   uint8_t* BookmarksBuffer);
  uint16_t ReadBookmarkRecordBlock(int32_t ReadOffset, const uint8_t* BookmarkBuffer, bool ResetPosition,
                                   int32_t& NumRecords, uint8_t* RecordsBuffer, uint8_t* BookmarksBuffer);

 private:
  // A block read of the peer (Code one of the six block-read requests).
  uint16_t ReadRemoteRecordBlock(uint16_t Code, int32_t ReadOffset, const uint8_t* BookmarkBuffer, bool ResetPosition,
                                 int32_t& NumRecords, uint8_t* RecordsBuffer, uint8_t* BookmarksBuffer);
  uint16_t FillRecordBlockForward(int32_t& NumRecords, uint8_t* RecordsBuffer, uint8_t* BookmarksBuffer);
  uint16_t FillRecordBlockBackward(int32_t& NumRecords, uint8_t* RecordsBuffer, uint8_t* BookmarksBuffer);

 public:
  // --- Record copies and peer position (record_operations.cpp,
  // cursor_bookmarks.cpp) ---
  // 0 with a copy of the current record's values in RecordBuffer, ready to
  // append: every BLOB in a new BLOB open in the buffer (freed by the
  // append or by FreeBlob), auto-increment fields NULL; 8709 with the
  // buffer cleared without a current record.
  uint16_t CloneCurrentRecord(uint8_t* RecordBuffer);
  // BOF and EOF take the given values; when the cursor's bookmark is not
  // BookmarkBuffer it moves to the nearest position of that bookmark.
  void VerifyBookmarkPosition(const uint8_t* BookmarkBuffer, bool WasBOF, bool WasEOF);
  void FlushBuffers(bool ForceFlush, bool AdjustBuffers, bool ForceDataHeader, bool ForceIndexHeader,
                    bool ForceBlobHeader);
  void FlushOSBuffers();
  void FreeBuffers(bool AdjustBuffers, bool ReadHeaders, bool ReadIndexes);

  // --- Filters (cursor_filter_host.cpp) ---
  // The filter list's operations in the cursor's change check; activating,
  // deactivating, resetting and dropping recompute the range bounds and
  // keep the cursor on its record when that still passes, else on the next.
  int32_t AddFilter(void* ClientData, const char* FilterExpr, TExpToken* NextToken, bool FreeTokens,
                    pFilterFunction FilterCallBack, bool UseExisting, bool CalculateCosts, bool CaseInsensitive,
                    bool NoPartialMatch);
  TFilter* FindFilter(int32_t FilterHandle);
  void DropFilter(int32_t FilterHandle);
  void ActivateFilter(int32_t FilterHandle);
  void DeactivateFilter(int32_t FilterHandle);
  // Sources serves the functions of the constants' expressions (a query's
  // LASTAUTOINC()); without it they evaluate as unbound.
  void ResetFilter(int32_t FilterHandle, const uint8_t* RecordBuffer, void* ClientData,
                   pEvaluateFieldCallback FieldCallback, int32_t FilterLocaleID,
                   TExpSourceServices* Sources = nullptr);
  TOptimizeLevel FilterOptimizeLevel();
  // REQUIRES (both): open. Made with the first filter call, gone on close.
  TFilterList& FilterList();
  TCursorFilterHost& FilterHost();
  // Some filter is active: navigation skips records whose bit is clear.
  bool FilterActive() const;

 private:
  friend class TCursorFilterHost;
  bool FilterPasses(uint32_t RecordNumber) const;
  void ApplyFilterToTree();
  // The tree's range bounds and filter anew, without rebuilding bitmaps.
  void RefreshRangeBounds();
  void WithFilterChange(const std::function<void()>& Change);
  std::unique_ptr<TCursorFilterHost> FFilterHost;
  std::unique_ptr<TFilterList> FFilterList;
  std::unique_ptr<TRecord> FFilterRecord;

 public:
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
  // written back into the definition. A record whose key cannot be added
  // is put to the data-lost routine whenever one is set (SendDataLost only
  // matters for a remote request): "continue" removes the record and goes
  // on, "stop" ends the build, restores the index file and answers false.
  // Without a routine the error restores the index file and propagates.
  // True when the index was built.
  bool AddPrimaryIndex(TIndexDefinition& NewIndexDefinition, bool SuppressKeyViolation, bool SendProgress,
                       bool SendDataLost);
  bool AddSecondaryIndex(TIndexDefinition& NewIndexDefinition, bool SuppressKeyViolation, bool SendProgress,
                         bool SendDataLost);
  // Builds the primary and every secondary index over the records, after
  // appends with DeferIndexKeys; a duplicate in a unique index raises 9729
  // naming it. Ends deferring.
  // REQUIRES: exclusive; the primary and secondary indexes hold no keys.
  void BuildDeferredIndexes();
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

  // --- Alter table (table_alter.h) ---
  friend class TTableAlter;
  // REQUIRES: closed (10031), exclusive (10253) and writable (11013); these
  // and the definition checks raise before anything changes. The table
  // gets the new settings, fields (in their new order; a field continuing
  // an old one carries its FieldNum) and indexes (slot 0, 1 to
  // NumberOfIndexes, 31). StopWords nullptr and empty sets keep the
  // table's full-text parameters; NewLastAutoIncID -1 keeps its counter.
  // Lost values and records go to the data-lost hook (see TTableAlter).
  // SendProgress and SendDataLost concern remote sessions only. False when
  // the hook answered stop: the table is then unchanged. The cursor is
  // closed again at the end.
  bool AlterTable(int32_t NewLocaleID, uint16_t NewUserMajorVersion, uint16_t NewUserMinorVersion,
                  bool NewEncrypted, const std::string& NewPassword, const std::string& NewDescription,
                  int32_t NewIndexPageSize, int32_t NewBlobBlockSize, int32_t NewLastAutoIncID,
                  const std::vector<std::string>* NewTextIndexStopWords, const TCharSet& NewTextIndexSpaceChars,
                  const TCharSet& NewTextIndexIncludeChars, bool SuppressBackups, bool SendProgress,
                  bool SendDataLost, const std::vector<TFieldDefinition>& FieldDefinitions,
                  uint8_t NumberOfIndexes, const std::array<TIndexDefinition, kIndexPositions>& IndexDefinitions);

  // --- Upgrade of older tables (table_upgrade.cpp) ---
  // REQUIRES: closed, exclusive, writable, outside a transaction. Rewrites
  // a table of an older file format into the current one, keeping the old
  // files under the upgrade extensions, and repairs it. A current
  // or newer table is left alone with a log line. Log lines go to the log
  // callback when SendLog, phases to the stepped progress when SendProgress;
  // both callbacks are cleared when the upgrade completes.
  void UpgradeTable(bool SendProgress, bool SendLog);

 private:
  friend class TTableUpgrade;

 public:

 private:
  bool AddIndex(bool Primary, TIndexDefinition& NewIndexDefinition, bool SuppressKeyViolation, bool SendProgress,
                bool SendDataLost);
  // False when the build was stopped.
  bool BuildIndex(uint8_t BuildPos, bool SuppressKeyViolation, bool SendProgress, bool SendDataLost);
  // Collects the key images of the active index for the slots after Done,
  // until Keys is full or slot Used is reached; answers the last slot
  // visited. A key that cannot be built goes to Failed, or is raised
  // without one.
  int32_t CollectIndexKeys(TIndexBuildKeys& Keys, int32_t Done, int32_t Used,
                           const std::function<void(int32_t, std::exception_ptr)>& Failed);
  void RebuildPrimaryIndex();
  void FreeIndexPages(uint8_t IndexPos);

 public:
  // --- BLOB I/O (blob_io.cpp) ---
  // A slot of an open BLOB holds its negated handle; otherwise its first
  // block. UsePhysicalFields: FieldNum is a physical field number.
  // Opens (or shares) the BLOB of the field in the record; NewSize its
  // size. 9998 for a negative slot that is no open handle, 8708 when the
  // record behind a rewritten BLOB is gone, 8963 / 8711 for a damaged
  // chain. A failed open leaves no buffer behind.
  void OpenBlob(uint16_t FieldNum, uint8_t* RecordBuffer, uint8_t Mode, bool UsePhysicalFields,
                bool SystemBlob, int32_t& NewSize, bool NoRemoteCall = false);
  // One use released; the last one frees the buffer and puts its first
  // block back into the slot (unwritten changes are lost).
  void FreeBlob(uint16_t FieldNum, uint8_t* RecordBuffer, bool UsePhysicalFields, bool SystemBlob);
  // These raise 10030 when the slot holds no open handle.
  void GetBlob(uint16_t FieldNum, const uint8_t* RecordBuffer, uint32_t Offset, void* Buffer,
               uint32_t ReadBytes, uint32_t& ActualBytes, bool UsePhysicalFields);
  // Nothing unless opened read-write.
  void PutBlob(uint16_t FieldNum, uint8_t* RecordBuffer, uint32_t Offset, const void* Buffer,
               uint32_t WriteBytes, bool UsePhysicalFields);
  // Truncating to 0 bytes makes the field NULL.
  void TruncateBlob(uint16_t FieldNum, uint8_t* RecordBuffer, uint32_t NewBytes, bool UsePhysicalFields);
  // Opens the field's BLOB in the record for writing (as the engine with
  // SystemBlob) and makes Bytes its whole value: a value also when Size is
  // 0, so that an empty BLOB stays apart from a NULL one.
  void WriteBlobValue(uint16_t FieldNum, uint8_t* RecordBuffer, const void* Bytes, uint32_t Size,
                      bool UsePhysicalFields, bool SystemBlob = false);
  void GetBlobSize(uint16_t FieldNum, const uint8_t* RecordBuffer, uint32_t& Size, bool UsePhysicalFields);
  bool ValidBlobHandle(uint16_t FieldNum, const uint8_t* RecordBuffer, bool UsePhysicalFields);
  TBlobBuffer* FindBlobBuffer(int32_t Handle) const;
  uint32_t OpenBlobCount() const;
  void FreeAllBlobs(bool ForceFree, bool NoRemoteCall = false);
  void CancelAllBlobs(uint8_t* RecordBuffer);
  void DeleteAllBlobs(uint8_t* RecordBuffer);
  void CopyBlobBlocks(const uint8_t* SourceRecordBuffer, uint8_t* DestRecordBuffer, bool UsePhysicalFields);
  void CreateBlobCopies(uint8_t* RecordBuffer, bool UsePhysicalFields);
  void UpdateBlobSignatures(uint8_t* RecordBuffer, bool UsePhysicalFields);
  void UpdateBlobBlocks(uint8_t* RecordBuffer, bool ReuseBlockNumbers, bool UsePhysicalFields);
  // The record operations' entry point, under the table write lock: new
  // signatures for the dirty buffers, their chains written, the first
  // blocks back in the slots. True when any BLOB was written.
  bool WriteRecordBlobs(uint8_t* RecordBuffer, bool UsePhysicalFields);
  // A posted physical record's BLOBs written, then every buffer freed. True
  // when any BLOB was written.
  bool PostRecordBlobs(uint8_t* RecordBuffer);
  // PostRecordBlobs on the stored copy Stored, whose first blocks and
  // signatures then go back into the caller's RecordBuffer too: its slots
  // held the handles of the buffers just freed. Written as PostRecordBlobs
  // answers.
  void PostBlobsBack(uint8_t* Stored, uint8_t* RecordBuffer, bool& Written);
  // After a failed record operation: the slots of the physical record get
  // their first blocks back and the engine's own buffers are freed.
  void DropEngineBlobs(uint8_t* RecordBuffer);
  bool WriteDirtyBlobs();
  // A remote post's changed BLOBs (dirty buffers but copies, all of one
  // record, else 8963), and what follows the post: the slots get back what
  // the record came with and every buffer is freed here.
  std::vector<TRemoteBlobWrite> RemoteBlobWrites();
  // The dirty buffers but copies; they must all be of one record, else 8963.
  std::vector<TBlobBuffer*> DirtyRecordBlobs();
  void EndRemotePost(uint8_t* RecordBuffer);
  void RestoreBlobBlockNumbers(uint8_t* RecordBuffer, bool UsePhysicalFields);
  int64_t GetBlobSpaceUsed();

  // --- Full-text index (text_index.cpp) ---
  // Loaded once from the index file (8965 for a damaged chain), else the
  // engine's defaults.
  void GetTextIndexParams();
  const TLocaleStringList& TextStopWords();
  const TCharSet& TextSpaceChars();
  const TCharSet& TextIncludeChars();
  // Replaces the parameters (nullptr clears the stop words); dirty. Used
  // by table creation, emptying and repair.
  void SetTextIndexParams(const TStringList* StopWords, const TCharSet& SpaceChars,
                          const TCharSet& IncludeChars);
  // Dirty parameters into the index file's data pages of position 31.
  void WriteTextIndexParams();
  // Word maintenance of one record with physical number RecordNumber,
  // under the table write lock. Memo contents come from the cursor's dirty
  // BLOB buffers (new content to add, old content to remove).
  void AddTextWords(const uint8_t* RecordBuffer, int32_t RecordNumber);
  void AddStoredTextWords(const uint8_t* RecordBuffer, int32_t RecordNumber);
  void RemoveTextWords(const uint8_t* RecordBuffer, int32_t RecordNumber);
  // True when any key was deleted or inserted.
  bool UpdateTextWords(const uint8_t* OldRecordBuffer, const uint8_t* NewRecordBuffer, int32_t RecordNumber);
  bool VerifyTextWords(const uint8_t* RecordBuffer, int32_t RecordNumber);
  bool TextSearch(uint16_t FieldNum, const std::string& FieldName, const void* SearchWordBuffer,
                  int32_t SearchWordBufferSize, const void* ValueWordBuffer, int32_t ValueWordBufferSize);
  int32_t TextOccurs(uint16_t FieldNum, const std::string& FieldName, const void* SearchWordBuffer,
                     int32_t SearchWordBufferSize, const void* ValueWordBuffer, int32_t ValueWordBufferSize);
  // Run by CloseCursor: the open BLOBs freed, dirty text parameters written.
  void CloseBlobsAndTextParams();

  // --- TEXTSEARCH answered from the full-text index (text_index_filter.cpp) ---
  // Whether FieldNum is one of the full-text index's columns.
  bool TextIndexHoldsField(uint16_t FieldNum);
  // The words of a TEXTSEARCH text that the index is searched for: split
  // as TEXTSEARCH splits them, stop words left out (a word ending in "*"
  // is a prefix and stays). Empty when none remains.
  std::vector<std::string> TextSearchIndexWords(const std::string& FieldName, const std::string& Words);
  // -1 when no word of Words can be searched in the index; else the keys
  // the index holds for the rarest word, which the full-text index does not
  // count (it keeps no key statistics): 0.
  int32_t GetTextSearchOptimizationCount(uint16_t FieldNum, const std::string& FieldName,
                                         const void* WordBuffer, int32_t WordBufferSize);
  // Bitmap (sized to the records used) := the records whose field FieldNum
  // holds every searchable word of Words, read from the full-text index.
  // False, with Bitmap unchanged, when no word can be searched.
  bool TextSearchBitmap(TDataBitmap& Bitmap, uint16_t FieldNum, const std::string& FieldName,
                        const std::string& Words);

 private:
  const TFieldDefinition& BlobSlotField(uint16_t FieldNum, bool UsePhysicalFields);
  TBlobBuffer* SlotBlobBuffer(const TFieldDefinition& Field, const uint8_t* RecordBuffer) const;
  void PutSlotHandle(const TFieldDefinition& Field, uint8_t* RecordBuffer, const TBlobBuffer& Buffer) const;
  void ReadBlobContent(TBlobBuffer& Buffer, uint8_t* RecordBuffer);
  // The peer opens the BLOB and sends its content; its image of the record
  // comes back, with its handle in the slot (the buffer's RemoteID).
  void ReadRemoteBlobContent(TBlobBuffer& Buffer, uint8_t* RecordBuffer, bool UsePhysicalFields, bool SystemBlob);
  // Frees a buffer whose last use is over: a remote cursor tells the peer
  // (its handle in the slot), then the slot gets the buffer's block number.
  void ReleaseBlobBuffer(const TFieldDefinition& Field, uint8_t* RecordBuffer, TBlobBuffer* Buffer,
                         bool UsePhysicalFields, bool SystemBlob);
  // The whole content of the physical BLOB field of a record image, read
  // without change detection (filter scans and evaluation call it while
  // they hold the table as they read it); empty for a NULL field. Opens no
  // handle and leaves RecordBuffer as it is.
  std::vector<uint8_t> ReadBlobValue(const TFieldDefinition& Field, const uint8_t* RecordBuffer);
  // Whether this cursor's table read lock is held now.
  bool TableReadLocked() const;
  void WriteBlobChain(TBlobBuffer& Buffer);
  // Open buffers of the record whose empty content is a value (the slot is
  // not NULL) are written as a chain of length 0.
  void MarkEmptyBlobValues(uint8_t* RecordBuffer, bool UsePhysicalFields);
  bool IsTextIndexField(uint16_t FieldNum);
  void TextWordList(const TFieldDefinition& Field, const uint8_t* Text, int32_t Size, TLocaleWordList& Words);
  void ChangeTextKey(uint16_t FieldNum, const std::string& Word, int32_t RecordID, int32_t RecordNumber,
                     bool Insert);
  // Where a memo's words come from.
  static constexpr uint8_t kTextFromChain = 0, kTextFromNewBuffer = 1, kTextFromOldBuffer = 2;
  bool FieldTextWords(const TFieldDefinition& Field, const uint8_t* RecordBuffer, uint8_t Source,
                      TLocaleWordList& Words);
  void InsertTextWords(const uint8_t* RecordBuffer, int32_t RecordNumber, uint8_t Source);
  bool StoredTextValue(const TFieldDefinition& Field, const uint8_t* RecordBuffer, std::string& Value);
  TBlobBuffer* DirtyTextBuffer(uint16_t FieldNum) const;
  int32_t MatchSearchWords(uint16_t FieldNum, const std::string& FieldName, const void* SearchWordBuffer,
                           int32_t SearchWordBufferSize, const void* ValueWordBuffer, int32_t ValueWordBufferSize,
                           bool Occurrences);

  std::unique_ptr<THandleObjects> FBlobBuffers;
  TLocaleStringList FTextStopWords;
  TCharSet FTextSpaceChars;
  TCharSet FTextIncludeChars;
  bool FTextParamsRead = false;
  bool FTextParamsDirty = false;

 public:
  // --- Delimited text (table_import_export.cpp), stream images
  // (table_stream.cpp) and cached updates (cached_updates.cpp) ---
  // The columns are FieldDefinitions in column order; an entry with
  // DataType 0 skips its column on import, every other entry stands for the
  // cursor's field of its name (9985 for a name the cursor lacks). Progress
  // goes to DoProgress; SendProgress matters only for remote sessions.
  // REQUIRES (all four): open.
  // Appends one record per CR LF line of the file; answers the records
  // appended. Records appended before an error stay; the cursor is
  // refreshed in every case.
  uint32_t ImportTable(const std::string& FileToImport, char Delimiter,
                       const std::vector<TFieldDefinition>& FieldDefinitions, const std::string& DateFormat,
                       const std::string& TimeFormat, char DecSeparator, bool ReadHeaders, bool SendProgress);
  // Writes the records the cursor shows, in its order, to a new file (an
  // existing one is replaced); answers the records written.
  uint32_t ExportTable(const std::string& ExportToFile, char Delimiter,
                       const std::vector<TFieldDefinition>& FieldDefinitions, const std::string& DateFormat,
                       const std::string& TimeFormat, char DecSeparator, bool WriteHeaders, bool SendProgress);
  // The image of the cursor's records in Mode (TStreamImageMode) replaces
  // DestBuffer, which keeps what was built also after a failure.
  void SaveToStream(std::vector<uint8_t>& DestBuffer, uint32_t& DestBufferSize, uint8_t Mode, bool SendProgress);
  // Loads an image written in the same Mode; mode-2 failures go to
  // CacheError. Raises 11312 for a damaged image.
  void LoadFromStream(const uint8_t* SourceBuffer, uint32_t SourceBufferSize, uint8_t Mode, bool SendProgress,
                      bool SendErrors);

  // The cache cursor: made on first use in a private session's in-memory
  // directory, then filled from this cursor again on every call.
  TDataCursor* GetCachedUpdatesCursor();
  void PopulateCachedUpdates();
  // On a cache cursor only: its appends, changes and deletes applied to
  // DestCursor, each failure reported through DestCursor's CacheError.
  void ApplyCachedUpdatesToCursor(TDataCursor& DestCursor, bool SendErrors);
  void SetCacheErrorCallback(void* ClientData, pCacheErrorCallback CacheErrorCallback);
  // A failed change of an apply; answers the response (TCacheErrorResponse).
  // Without a callback the answer is 0: the error is raised.
  int CacheError(uint32_t RecordNumber, uint8_t* RecordBuffer, uint8_t* OldRecordBuffer, std::exception_ptr E,
                 uint8_t OperationType, bool Retrying);
  bool CachedUpdates() const { return FCachedUpdates; }
  TDataSession* CacheDataSession() const { return FCacheDataSession; }
  TDataDirectory* CacheDataDirectory() const { return FCacheDataDirectory; }
  TDataCursor* CacheDataCursor() const { return FCacheDataCursor; }
  // The record objects of the trigger and error hooks and of the cache-error
  // callback; setting one frees the one held before.
  TCallbackRecordObject* CallbackRecordObject() const { return FCallbackRecordObject.get(); }
  void SetCallbackRecordObject(std::unique_ptr<TCallbackRecordObject> Value) {
    FCallbackRecordObject = std::move(Value);
  }
  TCallbackRecordObject* CacheCallbackRecordObject() const { return FCacheCallbackRecordObject.get(); }
  void SetCacheCallbackRecordObject(std::unique_ptr<TCallbackRecordObject> Value) {
    FCacheCallbackRecordObject = std::move(Value);
  }

 private:
  friend class TCursorStream;
  friend class TCachedUpdates;
  // Run by CloseCursor: the cache cursor, its directory and its session go.
  void DropCachedUpdates();
  TDataSession* FCacheDataSession = nullptr;
  TDataDirectory* FCacheDataDirectory = nullptr;
  TDataCursor* FCacheDataCursor = nullptr;  // listed by FCacheDataDirectory
  pCacheErrorCallback FCacheErrorCallback = nullptr;
  void* FCacheErrorClientData = nullptr;
  std::unique_ptr<TCallbackRecordObject> FCallbackRecordObject;
  std::unique_ptr<TCallbackRecordObject> FCacheCallbackRecordObject;

 public:
  // --- Find and locate (cursor_find.cpp, cursor_locate.cpp), utility
  // operations and the field mapping (cursor_utilities.cpp) ---
  // The searches run under the table read lock and write nothing. One that
  // fails is no error: the answer is false and the cursor stands on the
  // nearest visible record (Find, CompareFind) or where it was (Locate by
  // scan). NewRecordBuffer, when given, receives the current record.
  // In physical order (no key) the key searches answer false and do not move.
  //
  // Buffer is a key image of the active index when KeyProvided, else a
  // record image whose key is built. A search on fewer than all key fields
  // (0 < SearchFieldCount < KeyFieldCount), on a non-unique index, or with
  // SearchFieldCount 0 and a PartialLength (that many characters of the
  // first key field) is a partial search: the key is padded low and the
  // answer is whether the first visible key at or after it has the same
  // leading part (the RecordID tail of a non-unique key is never compared).
  // Otherwise the full key of a unique index is sought, nearest when
  // IsSoftSeek. A seek past the last key leaves the cursor on the last
  // visible record. Without IsSoftSeek a true answer is confirmed against
  // the current record.
  bool Find(bool KeyProvided, const uint8_t* Buffer, int32_t SearchFieldCount, bool IsSoftSeek,
            uint16_t PartialLength, uint8_t* NewRecordBuffer);
  // A key of the active index whose field values equal those of the
  // record image Buffer (the RecordID tail ignored, so on a non-unique
  // index any of the equal keys; range and filters not applied). Not
  // found: false and the position stays.
  bool ExactFind(const uint8_t* Buffer, uint8_t* NewRecordBuffer);
  // Where the record image Buffer would go in the active index. With
  // 0 < SearchFieldCount < KeyFieldCount: true when the first visible key at
  // or after the padded-low search key has the same leading
  // SearchFieldCount fields. Otherwise: true when its full key exists. The
  // cursor stands on the first visible key at or after it; past the last
  // key it stands on the last one and the answer is false.
  bool CompareFind(const uint8_t* Buffer, int32_t SearchFieldCount);
  // The key of the current record equals KeyBuffer over CompareLength
  // bytes; false without a current record.
  bool CompareCurrentRecordToKey(const uint8_t* KeyBuffer, uint32_t CompareLength);
  // The first visible record whose fields Fields[0..NumberOfFields) (physical
  // field numbers) have the values of RecordBuffer; NULL matches NULL.
  // Strings compare case-insensitively when asked; LastPartialLength > 0
  // compares only that many leading characters of the last field when it
  // is a string. Uses the first index whose key begins with exactly these
  // fields (same case-insensitivity) when no range is in effect or that
  // index is the active one; otherwise scans through a temporary filter and
  // on failure returns to the old position. 9492 for more than
  // kMaxLocateFields fields; no fields answer false.
  static constexpr uint16_t kMaxLocateFields = 128;
  bool Locate(uint16_t NumberOfFields, const uint16_t* Fields, const uint8_t* RecordBuffer, bool IsCaseInsensitive,
              uint16_t LastPartialLength, uint8_t* NewRecordBuffer);
  // Onto the record that is current in SourceDataCursor, keeping this
  // cursor's index, range and filters. 8710 when that record cannot be
  // reached through them, when SourceDataCursor stands before the first or
  // after the last record, or is not open on this table.
  void SetToDataCursor(TDataCursor& SourceDataCursor);
  // Removes a record that an index build rejected: its key leaves every
  // index that holds it for this record (each checked by an exact seek
  // first), then the record count, its BLOBs and full-text words, and its
  // slot joins the free chain. IndexCount is the position of the index
  // whose build rejected the record; that index is skipped. The active
  // index is selected again at the end, also on error; the caller
  // refreshes range and filters afterwards.
  // REQUIRES: the table write lock; Record a held slot of this table.
  void DiscardRejectedRecord(TRecord& Record, uint8_t IndexCount);
  // Some filter in the list is active and a callback filter.
  bool HasActiveCallbackFilter() const;
  // The expression fields placed behind the record, with the origins of
  // this cursor's kind (table, result set or source table).
  using TCursorFields::SetDefaultFieldMapping;
  void SetDefaultFieldMapping();

 private:
  TFieldOriginKind FieldOriginKind() const;
  // The current record into a buffer of RecordSize() bytes: the physical
  // image, then the expression fields computed behind it.
  void CopyCurrentRecord(uint8_t* RecordBuffer);
  // Find's steps over the active index: pad and seek, refresh, verify,
  // and from EOF back to the last visible record. CompareLength receives
  // the length a true answer is confirmed over.
  bool SeekSearchKey(uint8_t* Key, int32_t FieldCount, uint16_t PartialLength, bool SoftSeek,
                     uint32_t& CompareLength);
  // Locate through index position Slot; the active index is selected
  // again at the end, also on error.
  bool SeekViaIndex(uint8_t Slot, const uint8_t* RecordBuffer, uint8_t* NewRecordBuffer, uint16_t PartialLength,
                    bool SoftSeek, int32_t FieldCount);
  bool LocateByScan(uint16_t NumberOfFields, const uint16_t* Fields, const uint8_t* RecordBuffer,
                    bool IsCaseInsensitive, uint16_t LastPartialLength, uint8_t* NewRecordBuffer);

 public:
  // --- Table maintenance (table_optimizer.cpp, table_repair*.cpp) ---
  // REQUIRES (both): closed, exclusive, outside a transaction, the table
  // named. The table is rewritten in the order of the named index (empty:
  // the primary one) into new files that replace the old ones only when
  // complete; the old files are kept under the backup extensions unless
  // SuppressBackups. Progress goes to DoProgress. The records copied.
  int32_t OptimizeTable(const std::string& OptimizeIndexName, bool SuppressBackups, bool SendProgress);
  // Checks (VerifyOnly) or checks and fixes the headers, records, BLOB
  // chains, indexes and counters, logging each finding to DoLog and the
  // phases to DoSteppedProgress. Verifying writes nothing, whatever the
  // other options. True when the table was found consistent.
  bool RepairTable(bool VerifyOnly, bool FixBlobSignatures, bool SendProgress, bool SendLog,
                   bool ForceIndexRebuild, bool RecoverDeletedRecords);

 private:
  friend class TTableOptimizer;
  friend class TTableRepair;

 protected:
  TErrorContext CursorErrorContext() const override { return ErrorContext(); }

 private:
  [[noreturn]] void RaiseCursorError(uint16_t Code) const;
  TDataTable& Table() const;
  // Reads the data header of the closed table.
  TDataHeader ClosedHeader(std::string* Password = nullptr);
  void OpenBoundTable();
  // The index state of IndexPos without touching the navigation tree
  // (the record operations walk every index this way).
  void SelectKeyIndex(uint8_t IndexPos);
  // The active index's key state read again from the table's definitions
  // after they changed under the cursor (an index added, deleted or
  // restored); an index position past the last becomes the primary one.
  void ReloadIndexState();
  // The navigation tree for the active index (none in physical order).
  void AttachTreeCursor();
  // Position fields taken from the tree after it moved.
  void SyncFromTree();
  // One visible record forward / back; false when none is left (EOF / BOF
  // set, the position stays).
  void StepForward();
  void StepBackward();
  void MoveToFirst();
  void MoveToLast();
  bool RecordVisible();
  // Physical order.
  // Direction: the way a scan moves, for the read-ahead of the record.
  bool PhysicalVisible(uint32_t RecordNumber, TReadDirection Direction = rdNone);
  // FCurrentRecord := the record PhysicalVisible read last (FCurRecordNumber).
  void TakeVisibleRecord();
  uint32_t PhysicalNext(uint32_t From);
  uint32_t PhysicalPrior(uint32_t From);
  // Reads physical record Number into Target (one retry after a change).
  void ReadRecord(uint32_t Number, TRecord& Target, TReadDirection Direction);
  static void EmptyRecord(TRecord& Record, uint32_t Number = 0);
  // The record slot Number of the table, held (the caller puts it back).
  // The remote branches (cursor_remote.cpp): the open from the peer's
  // description, the close, and the position a reply reported taken over.
  void OpenRemoteCursor(bool NoRemoteCall);
  void CloseRemoteCursor();
  void TakeRemotePosition();
  // After an index of a remote table went: no range, slot 0 active, and the
  // position of the reply.
  void TakeRemoteIndexZero();
  // The key image of the active index from Buffer: Buffer itself when
  // KeyProvided, else built from the record image by the index's
  // description (a description that does not fit the fields raises 8965).
  std::string RemoteKeyImage(bool KeyProvided, const uint8_t* Buffer);
  // A callback frame the peer sent during one of this cursor's requests.
  void ServeRemoteCallback(uint16_t CallbackType, TRemoteClient& Client);
  // The answer of the first callback filter of the directory's cursor with
  // the peer's handle CursorID to Record; false without such a cursor.
  bool RemoteFilterAnswer(uint32_t CursorID, uint32_t RecordNumber, const std::string& Record);
  // The peer's filter for a new filter's tree (packed, in the older token
  // numbering for peers of 4.05 and below), or for a callback filter.
  std::pair<int32_t, TOptimizeLevel> RegisterRemoteFilter(TExpToken* Tree, bool FreeTokens, bool UseExisting,
                                                          bool CalculateCosts);
  // The peer's handle of the filter FilterHandle (10050 when unknown); 0
  // for 0, all filters.
  int32_t RemoteFilterID(int32_t FilterHandle);
  TRecord* HoldRecord(TDataTable& Table, uint32_t Number);
  TBTreeIndexState ActiveTreeState() const;
  void FireTrigger(uint8_t Kind, int32_t RecordNumber, void* NewBuffer, void* OldBuffer);
  // Runs Body again while the error hook answers retry.
  template <typename F>
  void WithErrorHook(uint8_t Kind, uint8_t* RecordBuffer, const F& Body);
  void InternalAppend(uint8_t* RecordBuffer, bool RefreshFilter, bool SetRecordHash, bool SkipKeyChecks,
                      bool SkipAutoInc, bool CopyRecordNo);
  void InternalModify(uint8_t* RecordBuffer, bool UnlockIt, bool RefreshFilter, bool SkipKeyChecks);
  void InternalDelete(uint8_t* RecordBuffer, bool RefreshFilter);
  // The table write lock outside a transaction (a change check inside
  // one); the returned release undoes it.
  std::function<void()> BeginWrite();
  bool LocksSkipped() const { return FExclusive || FMarkedReadOnly; }

  TDataDirectory& FDataDirectory;
  TDirectoryTable* FDirectoryTable = nullptr;
  TDataTable* FDataTable = nullptr;
  uint32_t FRemoteID = 0;
  std::unique_ptr<TRemoteCursor> FRemote;
  // A local cursor reads ahead up to a block of records; 1 is for a remote one.
  int32_t FReadAheadRecords = 64;
  size_t FIndexBuildMemory = size_t{64} << 20;
  uint32_t FReadAheadFrom = 0;  // the record ReadRecord is reading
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
  bool FDeferIndexKeys = false;
  bool FSuppressTriggers = false;
  bool FNoCursorChangeDetection = false;

  std::unique_ptr<TRecord> FCurrentRecord, FLastRecord, FScratchRecord, FHashRecord;
  // Two key buffers of kKeyBufferSize for the record writes, made on first
  // use, so that no append, modify or delete allocates its keys.
  std::vector<uint8_t> FWriteKeys;
  uint8_t* WriteKey(int which);
  std::unique_ptr<TPage> FCurrentPage;
  std::unique_ptr<TCursorTablePages> FPages;
  std::unique_ptr<TBTreeCursor> FTreeCursor;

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
