// TCorvaneDataSet: the dataset over one engine cursor, a table or a query
// result. The cursor supplies the records, positions, bookmarks, locks and
// errors; the dataset keeps a ring of record buffers around the active
// record, each laid out in four parts:
//   record image      RecordSize bytes, as the cursor reads and writes it
//   calculated fields per calculated or lookup field: a value-present byte,
//                     the value's length (2 bytes) and its bytes
//   record info       the cursor's record number (4 bytes), the bookmark flag
//   bookmark          the cursor's bookmark (BookmarkSize bytes)
// Editing reads the record with its lock (pessimistic protocol) or with
// change detection, and posts through the cursor, which checks keys and
// constraints: its engine errors (ECorvaneEngineError) reach the caller and
// leave the dataset in edit or insert with the values typed.
//
// CreateHandle makes the cursor; the table and query components answer
// it. DestroyHandle frees it unless it is a result set, which belongs to
// its statement.
//
// Threads: a dataset and its cursor belong to one thread.
#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/cursor/cursor_callbacks.h"
#include "engine/dataset/corvane_base_dataset.h"
#include "engine/dataset/provider_support.h"
#include "engine/dataset/stream.h"


namespace corvane {

inline constexpr const char* SNoTableHandle = "Error creating table handle";
inline constexpr const char* SNotIndexField = "Field '%s' is not in the current index";
inline constexpr const char* SNoLocateFields = "No fields specified for locate";
inline constexpr const char* STooManyLocateFields = "Too many fields for locate";
inline constexpr const char* SLocateBlobField = "Blob field '%s' not allowed in locate or lookup";
inline constexpr const char* SFieldIndexError = "Field index out of range";
inline constexpr const char* SIndexFieldMissing = "Cannot access index field '%s'";
inline constexpr const char* SNoFieldIndexes = "No fields defined for the current index";

enum TFilterOption : uint8_t { foCaseInsensitive, foNoPartialCompare };
using TFilterOptions = TEnumSet<TFilterOption, 2>;
enum TLocateOption : uint8_t { loCaseInsensitive, loPartialKey };
using TLocateOptions = TEnumSet<TLocateOption, 2>;
enum TFilterOptimizeLevel : uint8_t { foNone, foPartial, foFull };

// A search key or key range being entered or in force.
struct TKeyBuffer {
  bool Modified = false;
  int32_t FieldCount = 0;
  std::vector<uint8_t> Data;  // a record image
};

enum TKeyIndex : uint8_t { kiLookup, kiRangeStart, kiRangeEnd, kiCurRangeStart, kiCurRangeEnd, kiSave };

class TFilterHost;
class TCorvaneRecord;
class TCorvaneDataSetUpdateObject;
// The events of the cursor's long operations, with the dataset as Sender.
using TProgressEvent = std::function<void(TComponent* Sender, uint16_t PercentDone)>;
using TSteppedProgressEvent = std::function<void(TComponent* Sender, const std::string& Step, uint16_t PercentDone)>;
using TLogEvent = std::function<void(TComponent* Sender, const std::string& LogMessage)>;
// Continue (true on entry) false stops the operation; StopAsking true
// stops further calls.
using TDataLostEvent = std::function<void(TComponent* Sender, TDataLossCause Cause, const std::string& ContextInfo,
                                          bool& Continue, bool& StopAsking)>;
using TCachedUpdateErrorEvent = std::function<void(TDataSet* Sender, TCorvaneRecord* CurrentRecord,
                                                   const std::exception& E, TUpdateKind UpdateType,
                                                   TUpdateAction& Action)>;
// Applies the change of UpdateKind in DataSet's current record; answering
// uaApplied says it was applied.
using TUpdateRecordEvent =
    std::function<void(TDataSet* DataSet, TUpdateKind UpdateKind, TUpdateAction& UpdateAction)>;

class TCorvaneDataSet : public TCorvaneBaseDataSet, public IProviderSupport {
 public:
  explicit TCorvaneDataSet(TComponent* AOwner);
  ~TCorvaneDataSet() override;

  uint8_t* GetActiveRecordBuffer() override;
  bool BlobWritesNeedEditing() const override { return true; }

  // ---- what the engine adds
  int32_t RecordID();
  // REQUIRES: editing (the cursor stores it into the active record).
  void SetRecordID(int32_t Value);
  // The cursor's MD5 digest of the active record: 32 upper-case
  // hexadecimal digits; empty without a record.
  std::string RecordHash();
  int RecordSize() const { return FRecordSize; }
  uint16_t KeySize() const { return FKeySize; }
  // The records the cursor's filters and range let through; 0 without a
  // cursor.
  int FilterRecordCount();
  // Flushes the cursor's buffers when it is exclusive and outside a
  // transaction, then the operating system's.
  void FlushBuffers();
  int32_t RemoteReadSize() const { return FRemoteReadSize; }
  void SetRemoteReadSize(int32_t Value);
  int32_t LocalReadSize() const { return FLocalReadSize; }
  void SetLocalReadSize(int32_t Value);
  bool AutoDisplayLabels() const { return FAutoDisplayLabels; }
  void SetAutoDisplayLabels(bool Value);
  // A new record starts as a copy of the current one (auto-increment
  // fields blank, BLOBs copied into new BLOBs).
  bool CopyOnAppend = false;
  void SetCopyOnAppend(bool Value) { CopyOnAppend = Value; }

  // ---- the layer's protocol
  bool GetFieldData(TField* Field, std::string& Data) override;
  void SetFieldData(TField* Field, const std::string* Data) override;
  bool BookmarkValid(const TBookmark& Value) override;
  // Both missing 0; only the first 1; only the second -1; else the
  // cursor's order (0 when it cannot compare them).
  int CompareBookmarks(const TBookmark& A, const TBookmark& B) override;
  bool IsSequenced() override;
  // The current record read again into Buffer (RecordSize bytes) without
  // a lock; false without a cursor, on an empty dataset or a new record.
  bool GetCurrentRecord(uint8_t* Buffer);
  // After the layer's work, a dataset still entering a key leaves the
  // set-key state, keeping (Post) or restoring (Cancel) the key.
  void Post() override;
  void Cancel() override;

  // ---- filters (corvane_dataset_filters.cpp): the cursor's own filters
  const std::string& Filter() const { return FFilterText; }
  // On a filtered open dataset a text that does not parse raises the
  // engine's error and the previous filter stays in force.
  void SetFilter(const std::string& Value);
  const TFilterOptions& FilterOptions() const { return FFilterOptions; }
  void SetFilterOptions(const TFilterOptions& Value);
  void SetFiltered(bool Value) override;
  // Use this, not OnFilterRecord itself, on an open filtered dataset.
  void SetOnFilterRecord(TFilterRecordEvent Value);
  bool InternalFiltered() const { return FInternalFiltered; }
  void SetInternalFiltered(bool Value);
  TFilterOptimizeLevel FilterOptimizeLevel();
  double FilterExecutionTime() const { return FFilterExecutionTime; }
  virtual void SuspendFilters();
  // Filters off, OnFilterRecord, Filter and FilterOptions cleared, the key
  // range reset; true when a range was dropped.
  virtual bool ClearFilters();
  virtual void RestoreFilters();

  // ---- record search: the cursor's Locate, next and prior records
  // KeyValues: an array gives one value per field, another value the
  // first field's. Fires BeforeScroll, and AfterScroll when found.
  bool Locate(const std::string& KeyFields, const TVariant& KeyValues, const TLocateOptions& Options);
  // The value (an array for several ";"-separated ResultFields) of the
  // record Locate would find, Null when none; the dataset stays where it is.
  TVariant Lookup(const std::string& KeyFields, const std::vector<TVariant>& KeyValues,
                  const std::string& ResultFields) override;
  // The first (next, prior, last) record that Filter and OnFilterRecord
  // select, also while Filtered is off.
  bool FindFirst() { return FindRecord(true, true); }
  bool FindNext() { return FindRecord(false, true); }
  bool FindPrior() { return FindRecord(false, false); }
  bool FindLast() { return FindRecord(true, false); }

  // ---- key fields and ranges
  int IndexFieldCount() const { return FIndexFieldCount; }
  // Raises "Field index out of range" outside 0..IndexFieldCount - 1 and
  // "Cannot access index field '<name>'" when no field object stands for it.
  TField* IndexFields(int Index);
  void SetIndexFields(int Index, const TVariant& Value) { IndexFields(Index)->SetValue(Value); }
  // REQUIRES: the set-key state ("Dataset is not in edit or insert mode").
  int32_t KeyFieldCount();
  void SetKeyFieldCount(int32_t Value);
  // Enters the set-key state on key buffer Kind, cleared when Clear.
  void SetKeyBuffer(TKeyIndex Kind, bool Clear);
  // Kind's key fields take Values in index order (a temporary set-key state).
  void SetKeyFields(TKeyIndex Kind, const std::vector<TVariant>& Values);
  // The range start and end keys entered go to the cursor; false when they
  // are the ones in force.
  bool ApplyKeyRange();
  // True when a range was in effect and is now dropped.
  bool ResetKeyRange();
  // Another index by name: the range goes, the buffers are laid out anew.
  void SwitchToIndex(const std::string& IndexName);

  // ---- cached updates (corvane_cached_updates.cpp): the dataset edits the
  // cursor's cache cursor, an in-memory copy of its records, and applies
  // every change to the cursor at once. Refresh refills the copy (pending
  // changes go); closing leaves the mode.
  bool CachingUpdates() const { return FCachingUpdates; }
  // The real cursor while caching, else nullptr.
  TDataCursor* CachedHandle() const { return FCachedHandle; }
  // REQUIRES: active. Nothing while caching; a failure leaves the dataset
  // on its real cursor. Filters and range are suspended.
  void BeginCachedUpdates();
  // Applies the changes; each one the cursor refuses goes to
  // OnCachedUpdateError (Action starts uaFail; without a handler the first
  // refusal raises). The mode ends in every case.
  void ApplyCachedUpdates();
  // Drops the changes and leaves the mode; filters and range come back.
  void CancelCachedUpdates();
  TCachedUpdateErrorEvent OnCachedUpdateError;

  // ---- progress, log and data-lost events of the cursor's long
  // operations (corvane_dataset_transfers.cpp); the engine is asked for a
  // report only while its event is assigned.
  TProgressEvent OnIndexProgress, OnCopyProgress, OnOptimizeProgress, OnAlterProgress;
  TProgressEvent OnImportProgress, OnExportProgress, OnLoadFromStreamProgress, OnSaveToStreamProgress;
  TSteppedProgressEvent OnVerifyProgress, OnRepairProgress, OnUpgradeProgress;
  TLogEvent OnVerifyLog, OnRepairLog, OnUpgradeLog;
  TDataLostEvent OnDataLost;
  // The field list of a transfer holds at most this many names.
  static constexpr size_t kMaxTransferFields = 1024;

  // ---- the update object (corvane_update_object.cpp). Writing it lets go
  // of the old object when it serves this dataset, takes the new one from
  // any other dataset it served (clearing that one's) and points it here.
  // Freeing the dataset, or the object, breaks the link.
  TCorvaneDataSetUpdateObject* UpdateObject() const { return FUpdateObject; }
  void SetUpdateObject(TCorvaneDataSetUpdateObject* Value);

  // ---- provider support (corvane_dataset_provider.cpp)
  TUpdateRecordEvent OnUpdateRecord;
  bool PSIsSQLBased() override { return false; }
  bool PSIsSQLSupported() override { return true; }
  std::string PSGetQuoteChar() override { return std::string(); }
  // The cursor refreshes.
  void PSReset() override;
  // Only OnUpdateRecord applies a record (uaFail until it answers).
  bool PSUpdateRecord(TUpdateKind UpdateKind, TDataSet* Delta) override;
  // An engine error gives its message and code, any other error its message
  // and code 0.
  std::unique_ptr<EUpdateError> PSGetUpdateException(const std::exception_ptr& E,
                                                     const EUpdateError* Prev) override;
  bool PSInTransaction() override { return false; }
  void PSStartTransaction() override {}
  void PSEndTransaction(bool) override {}
  void PSExecute() override;
  int32_t PSExecuteStatement(const std::string&, const TCorvaneParams*, std::unique_ptr<TDataSet>*) override;
  std::string PSGetTableName() override { return std::string(); }
  void PSSetCommandText(const std::string&) override {}
  std::unique_ptr<TIndexDefs> PSGetIndexDefs(const TIndexOptions&) override { return nullptr; }
  std::unique_ptr<TIndexDefs> PSGetDefaultOrder() override { return nullptr; }
  // The fields marked pfInKey.
  std::string PSGetKeyFields() override;
  const TCorvaneParams* PSGetParams() override { return nullptr; }
  void PSSetParams(const TCorvaneParams*) override {}

 protected:
  // The cursor, opened; nullptr when none can be made. The caller owns it.
  virtual TDataCursor* CreateHandle() = 0;
  // Closes and frees the cursor unless it is a result set.
  virtual void DestroyHandle();
  virtual void ClearFieldDefinitions();
  virtual void ApplyIndexSelection() {}
  virtual void SetFieldDisplayLabels();
  virtual void SetFieldOrigins();
  void Notification(TComponent* AComponent, TOperation Operation) override;

  struct TCorvaneRecordBuf : TRecordBuf {
    std::vector<uint8_t> Data;
  };
  static uint8_t* ImageOf(TRecordBuf* Buffer) {
    return Buffer ? static_cast<TCorvaneRecordBuf*>(Buffer)->Data.data() : nullptr;
  }
  // The record number in Buffer's record info; kRecNoUnknown until RecNo
  // asks the cursor for a number that costs a count.
  int32_t RecordInfoNumber(TRecordBuf* Buffer) const;
  static constexpr int32_t kRecNoUnknown = -1;

  std::unique_ptr<TRecordBuf> AllocRecordBuffer() override;
  void InternalOpen() override;
  void InternalClose() override;
  bool IsCursorOpen() const override { return FHandle != nullptr; }
  void InternalInitFieldDefs() override;
  void InternalFieldsBound() override;
  void InternalFirst() override;
  void InternalLast() override;
  TGetResult GetRecord(TRecordBuf* Buffer, TGetMode GetMode, bool DoCheck) override;
  void InternalSetToRecord(TRecordBuf* Buffer) override;
  void InternalGotoBookmark(const TBookmark& Bookmark) override;
  void InitRecord(TRecordBuf* Buffer) override;
  void InternalInitRecord(TRecordBuf* Buffer) override;
  void ClearCalcFields(TRecordBuf* Buffer) override;
  void DoOnNewRecord() override;
  void InternalEdit() override;
  void InternalPost() override;
  void InternalCancel() override;
  void InternalDelete() override;
  void InternalRefresh() override;
  void DoBeforeClose() override;
  void DoBeforeDelete() override;
  void StoreFieldData(TField* Field, const std::string* Data) override;
  int GetRecordCount() override;
  int GetRecNo() override;
  void SetRecNoImpl(int Value) override;
  bool GetCanModify() override { return FCanModify; }
  TBookmarkFlag GetBookmarkFlag(TRecordBuf* Buffer) override;
  void SetBookmarkFlag(TRecordBuf* Buffer, TBookmarkFlag Value) override;
  TBookmark GetBookmarkData(TRecordBuf* Buffer) override;
  void SetBookmarkData(TRecordBuf* Buffer, const TBookmark& Value) override;

  // The index information of the cursor's current index (all zero for a
  // result set).
  void ReadIndexInformation();
  // IsIndexField of every field from the index information.
  void MarkIndexFields();
  void AllocKeyBuffers();
  void FreeKeyBuffers();
  void InitKeyBuffer(TKeyBuffer& Buffer);
  // The buffer layout from the cursor's record and bookmark sizes.
  void LayoutBuffers();

  TCorvaneRecordBuf* StateRecBuf();
  // The buffer RecordID and RecordHash read: the calculation buffer while
  // calculating, else the active one.
  uint8_t* RecordInfoImage();
  virtual bool FindRecord(bool Restart, bool GoForward);
  // The buffers around a record a search found; false when it has gone
  // meanwhile (8709).
  bool ResyncOnFound();
  void PostKeyBuffer(bool Commit);

  // ---- transfers of Cursor, which the table and query components pass
  // (corvane_dataset_transfers.cpp). An open dataset leaves edit mode first
  // and follows the cursor again afterwards, also on error. Without a list
  // every field is a column; a list of more than kMaxTransferFields names
  // raises "Invalid number of fields"; an import column the cursor lacks
  // is skipped, an export one raises 9985 with its name.
  uint32_t ImportCursorFromFile(TDataCursor& Cursor, const std::string& FileToImport, char Delimiter,
                                bool ReadHeaders, const std::vector<std::string>* FieldsToImport,
                                const std::string& DateFormat, const std::string& TimeFormat, char DecSeparator);
  uint32_t ExportCursorToFile(TDataCursor& Cursor, const std::string& ExportToFile, char Delimiter,
                              bool WriteHeaders, const std::vector<std::string>* FieldsToExport,
                              const std::string& DateFormat, const std::string& TimeFormat, char DecSeparator);
  // The whole stream, wherever its position stands.
  void LoadCursorFromStream(TDataCursor& Cursor, TStream& SourceStream);
  // DestStream's content is replaced by the image.
  void SaveCursorToStream(TDataCursor& Cursor, TStream& DestStream);
  class TTransferScope;

  // Installs the bridges of the assigned events among these on Cursor
  // (the others uninstalled); the Active* pointers name them meanwhile.
  void ConnectCallbacks(TDataCursor& Cursor, const TProgressEvent* Progress, const TSteppedProgressEvent* Stepped,
                        const TLogEvent* Log, const TDataLostEvent* DataLost);
  static void ProgressCallback(void* ClientData, uint16_t PercentDone);
  static void SteppedProgressCallback(void* ClientData, const std::string& Step, uint16_t PercentDone);
  static void LogCallback(void* ClientData, const std::string& LogMessage);
  static void DataLostCallback(void* ClientData, TDataLossCause Cause, const std::string& ContextInfo,
                               bool& Continue, bool& StopAsking);
  const TProgressEvent* FActiveProgress = nullptr;
  const TSteppedProgressEvent* FActiveStepped = nullptr;
  const TLogEvent* FActiveLog = nullptr;
  const TDataLostEvent* FActiveDataLost = nullptr;

  // ---- filter internals
  class TFilterScope;
  void ActivateFilters();
  void DeactivateFilters();
  int32_t CreateExprFilter(const std::string& Text, const TFilterOptions& Options);
  int32_t CreateFuncFilter();
  void ReplaceFilter(int32_t& Slot, int32_t Handle);
  void UpdateFilter(const std::string& Text, const TFilterOptions& Options);
  bool RecordFilter(const uint8_t* RecordBuffer);
  static bool FilterCallback(void* ClientData, TFilterHost* Cursor, uint32_t RecordSize, const uint8_t* RecordBuffer,
                             uint32_t RecordNum);
  // The locate routine: Probe receives the record found.
  bool LocateRecord(const std::string& KeyFields, const TVariant& KeyValues, const TLocateOptions& Options,
                    TRecordBuf* Probe);

  std::string FFilterText;
  TFilterOptions FFilterOptions;
  int32_t FExprFilter = 0, FFuncFilter = 0;
  bool FInternalFiltered = false;
  double FFilterExecutionTime = 0;
  struct TSavedFilters {
    bool Filtered = false, InternalFiltered = false;
    std::string Text;
    TFilterOptions Options;
    int32_t ExprFilter = 0, FuncFilter = 0;
    double ExecutionTime = 0;
  } FSavedFilters;
  // The buffer shown in the filter state while a lookup reads it.
  TCorvaneRecordBuf* FFilterRecBuf = nullptr;
  bool FilterRecordCounts() const;

  std::array<uint16_t, 128> FIndexFieldMap{};
  bool FCaseInsIndex = false;
  bool FCanModify = false;
  uint16_t FKeySize = 0;
  int32_t FIndexFieldCount = 0;
  std::vector<uint8_t> FOldRecordBuffer;
  std::array<TKeyBuffer, 6> FKeyBuffers, FSaveKeyBuffers;
  TKeyBuffer* FKeyBuffer = nullptr;
  uint16_t FRecordSize = 0, FBookmarkSize = 0;
  uint32_t FCalcFieldsSize = 0, FBookmarkOfs = 0, FRecInfoOfs = 0, FRecBufSize = 0;
  // The record image the cursor hands to a filter callback (dsFilter).
  uint8_t* FFilterImage = nullptr;
  std::vector<uint16_t> FCalcOffsets;  // by calculated-field slot
  bool FAutoDisplayLabels = false;
  bool FCachingUpdates = false;
  TDataCursor* FCachedHandle = nullptr;
  // The real cursor back as the handle.
  void LeaveCachedUpdates();
  static void CacheErrorBridge(void* ClientData, uint32_t RecordNumber, uint16_t RecordSize, int& Response,
                               bool Retrying, uint8_t OperationType, const std::exception_ptr& E,
                               uint8_t* OldRecordBuffer, uint8_t* RecordBuffer);
  TCorvaneDataSetUpdateObject* FUpdateObject = nullptr;
  int32_t FRemoteReadSize = 1, FLocalReadSize = 1;
  bool FLocalReadSizeSet = false;

 private:
  uint16_t CalcSlotSize(const TField* Field) const;
  bool ReadCalcField(TCorvaneRecordBuf* Buffer, const TField* Field, std::string& Data) const;
  void WriteCalcField(TCorvaneRecordBuf* Buffer, const TField* Field, const std::string* Data);
};

}  // namespace corvane
