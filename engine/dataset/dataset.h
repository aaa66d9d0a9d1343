// TDataSet: the base of every dataset. It keeps the state machine, a ring
// of record buffers around the active record, the fields and their
// definitions, the data sources that watch it, and runs navigation and
// editing with their before and after events in a fixed order:
//   Open    BeforeOpen, AfterOpen, AfterScroll (when not empty)
//   Append  BeforeInsert, BeforeScroll, OnNewRecord, AfterInsert, AfterScroll
//   Post    BeforePost, AfterPost         Edit    BeforeEdit, AfterEdit
//   Delete  BeforeDelete, BeforeScroll, AfterDelete, AfterScroll
//   Cancel  BeforeCancel, AfterCancel     Close   BeforeClose, AfterClose
//
// A subclass answers for the records: it allocates buffers, fills them in
// GetRecord, moves its cursor (InternalFirst, InternalLast,
// InternalSetToRecord, InternalGotoBookmark), reads and stores field bytes
// and answers RecordCount, RecNo and bookmarks, which are byte strings that
// stay valid across Close and Open as long as the record exists.
//
// Threads: a dataset, its fields and its data sources belong to one thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/dataset/component.h"
#include "engine/dataset/field.h"
#include "engine/dataset/field_defs.h"
#include "engine/dataset/stream.h"
#include "engine/storage/engine_error.h"

namespace corvane {

class TDataSource;

enum TDataSetState : uint8_t {
  dsInactive, dsBrowse, dsEdit, dsInsert, dsSetKey, dsCalcFields, dsFilter, dsNewValue, dsOldValue,
  dsCurValue, dsBlockRead, dsInternalCalc, dsOpening
};

enum TDataEvent : uint8_t {
  deFieldChange, deRecordChange, deDataSetChange, deDataSetScroll, deLayoutChange, deUpdateRecord,
  deUpdateState, deCheckBrowseMode, dePropertyChange, deFieldListChange, deFocusControl,
  deParentScroll, deConnectChange, deDisabledStateChange
};

enum TGetMode : uint8_t { gmCurrent, gmNext, gmPrior };
enum TGetResult : uint8_t { grOK, grBOF, grEOF, grError };
enum TBookmarkFlag : uint8_t { bfCurrent, bfBOF, bfEOF, bfInserted };
enum TDataAction : uint8_t { daFail, daAbort, daRetry };

// Resync modes, combined as bits.
inline constexpr int rmExact = 1;
inline constexpr int rmCenter = 2;

using TBookmark = std::string;

inline constexpr const char* SDataSetOpen = "Cannot perform this operation on an open dataset";
inline constexpr const char* SDataSetClosed = "Cannot perform this operation on a closed dataset";
inline constexpr const char* SDataSetReadOnly = "Cannot modify a read-only dataset";
inline constexpr const char* SDataSetEmpty = "Cannot perform this operation on an empty dataset";
inline constexpr const char* SRecordNotFound = "Record not found";
inline constexpr const char* SBookmarkNotFound = "Bookmark not found";
inline constexpr const char* SCircularDataLink = "Circular data links are not allowed";
inline constexpr const char* SNotBrowsing = "Dataset not in browse mode";

// One record buffer. The layer keeps the bookmark, its flag and the values
// of calculated fields here; subclasses derive to add the record's data.
struct TRecordBuf {
  virtual ~TRecordBuf() = default;
  TBookmarkFlag BookmarkFlag = bfCurrent;
  TBookmark Bookmark;
  std::vector<std::optional<std::string>> CalcValues;
};

class TDataSet : public TComponent {
 public:
  using TDataSetNotifyEvent = std::function<void(TDataSet* DataSet)>;
  using TDataSetErrorEvent = std::function<void(TDataSet* DataSet, EDatabaseError& E, TDataAction& Action)>;
  using TFilterRecordEvent = std::function<void(TDataSet* DataSet, bool& Accept)>;

  explicit TDataSet(TComponent* AOwner);
  // Closes; frees the fields it owns and leaves its data sources.
  ~TDataSet() override;

  // ---- state
  TDataSetState State() const { return FState; }
  bool Active() const { return FState != dsInactive && FState != dsOpening; }
  void SetActive(bool Value);
  void Open() { SetActive(true); }
  void Close() { SetActive(false); }
  // Sets State for a short task (calculating, filtering, reading old values)
  // without events; RestoreState puts the returned state back.
  TDataSetState SetTempState(TDataSetState Value);
  void RestoreState(TDataSetState Value);
  bool Modified() const { return FModified; }
  bool CanModify() { return GetCanModify(); }

  // ---- navigation
  void First();
  void Last();
  void Next() { MoveBy(1); }
  void Prior() { MoveBy(-1); }
  // Moves up to Distance records; returns how far it moved. Stopping on
  // the last (first) record sets Eof (Bof).
  int MoveBy(int Distance);
  bool Bof() const { return FBOF; }
  bool Eof() const { return FEOF; }
  bool IsEmpty() const { return FActiveRecord >= FRecordCount; }
  // Refills the buffers around the cursor. rmExact: the cursor record must
  // still be readable ("Record not found"); rmCenter: the active record goes
  // to the middle of the buffers.
  void Resync(int Mode);
  void Refresh();

  // ---- records and bookmarks
  int RecordCount() { return GetRecordCount(); }
  int RecNo() { return GetRecNo(); }
  void SetRecNo(int Value) { SetRecNoImpl(Value); }
  // Empty when there is no current record.
  TBookmark Bookmark();
  void SetBookmark(const TBookmark& Value) { GotoBookmark(Value); }
  // Raises EDatabaseError "Record not found" when the record is gone.
  void GotoBookmark(const TBookmark& Value);
  virtual bool BookmarkValid(const TBookmark& Value) { return false; }
  // <0, 0, >0; an empty bookmark sorts first.
  virtual int CompareBookmarks(const TBookmark& A, const TBookmark& B) { return 0; }
  virtual bool IsSequenced() { return true; }
  // The value of ResultField in the first record whose KeyFields (";"-
  // separated) equal KeyValues; Null when none. Leaves the active record,
  // the buffers and the events alone.
  virtual TVariant Lookup(const std::string& KeyFields, const std::vector<TVariant>& KeyValues,
                          const std::string& ResultField);

  // ---- editing
  void Append();
  void Insert();
  void Edit();
  virtual void Post();
  virtual void Cancel();
  void Delete();
  // Posts a modified record (or cancels an unmodified one) in edit or
  // insert; raises when not active.
  void CheckBrowseMode();
  // Lets the controls write their pending values (deUpdateRecord).
  void UpdateRecord();
  void SetModified(bool Value) { FModified = Value; }
  // Sets the first Values.size() fields in order; Unassigned leaves a
  // field alone. REQUIRES: editing.
  void SetFields(const std::vector<TVariant>& Values);
  // Append (Insert), SetFields, Post; a failed Post leaves the record in insert.
  void AppendRecord(const std::vector<TVariant>& Values);
  void InsertRecord(const std::vector<TVariant>& Values);

  // ---- controls
  void DisableControls();
  void EnableControls();
  bool ControlsDisabled() const { return FDisableCount != 0; }

  // ---- fields
  TFields& Fields() { return FFields; }
  int FieldCount() const { return FFields.Count(); }
  TField* FindField(const std::string& Name) const { return FFields.FindField(Name); }
  TField* FieldByName(const std::string& Name) const { return FFields.FieldByName(Name); }
  TFieldDefs& FieldDefs() { return FFieldDefs; }
  bool DefaultFields() const { return FDefaultFields; }
  // Runs InternalInitFieldDefs; TFieldDefs::Update comes here.
  void InitFieldDefs();
  // Subclasses with indexes refresh their IndexDefs here.
  virtual void UpdateIndexDefs() {}
  bool AutoCalcFields = true;
  bool Filtered() const { return FFiltered; }
  virtual void SetFiltered(bool Value);

  // ---- the subclass's field bytes
  // Calculated and lookup fields are read from the record buffer here; a
  // subclass reads data fields and passes the others on.
  virtual bool GetFieldData(TField* Field, std::string& Data);
  // Validates (OnValidate) before storing, stores (StoreFieldData for data
  // fields), then announces the change (OnChange, calculated fields).
  // REQUIRES: the dataset is in edit, insert or a state that writes.
  virtual void SetFieldData(TField* Field, const std::string* Data);
  virtual std::unique_ptr<TStream> CreateBlobStream(TField* Field, TBlobStreamMode Mode);
  // A memo's text from the bytes its BLOB stream holds, and back. The
  // layer keeps UTF-8 itself; a dataset over another character set converts.
  virtual std::string MemoTextFromBlob(const std::string& Stored) const { return Stored; }
  virtual std::string MemoTextToBlob(const std::string& Text) const { return Text; }

  // ---- sources and links
  // The data source this dataset follows as a detail (nullptr: none).
  virtual TDataSource* DataSource() const { return nullptr; }
  // True when following Source's chain of masters leads back to this one.
  bool IsLinkedTo(const TDataSource* Source) const;
  void DataEvent(TDataEvent Event, intptr_t Info = 0);
  int BufferCount() const { return FBufferCount; }
  int ActiveRecord() const { return FActiveRecord; }
  int BufferedRecordCount() const { return FRecordCount; }
  void UpdateBufferCount();

  // ---- events
  TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose, BeforeInsert, AfterInsert,
      BeforeEdit, AfterEdit, BeforePost, AfterPost, BeforeCancel, AfterCancel, BeforeDelete,
      AfterDelete, BeforeScroll, AfterScroll, BeforeRefresh, AfterRefresh, OnNewRecord, OnCalcFields;
  TDataSetErrorEvent OnPostError, OnEditError, OnDeleteError;
  TFilterRecordEvent OnFilterRecord;

 protected:
  // ---- hooks a subclass answers
  virtual std::unique_ptr<TRecordBuf> AllocRecordBuffer() { return std::make_unique<TRecordBuf>(); }
  virtual void InternalOpen() = 0;
  virtual void InternalClose() = 0;
  virtual bool IsCursorOpen() const = 0;
  // Fills FieldDefs.
  virtual void InternalInitFieldDefs() = 0;
  virtual void InternalFirst() = 0;
  virtual void InternalLast() = 0;
  // Reads the record at the cursor (gmCurrent), after it (gmNext) or before
  // it (gmPrior) into Buffer, moving the cursor there. grError only with
  // DoCheck false; with DoCheck a failure raises.
  virtual TGetResult GetRecord(TRecordBuf* Buffer, TGetMode GetMode, bool DoCheck) = 0;
  // Moves the cursor to the record Buffer holds.
  virtual void InternalSetToRecord(TRecordBuf* Buffer);
  virtual void InternalGotoBookmark(const TBookmark& Bookmark) = 0;
  virtual void InternalInitRecord(TRecordBuf* Buffer) = 0;
  virtual void InternalEdit() {}
  virtual void InternalInsert() {}
  // Writes ActiveBuffer as a new (State insert) or changed record.
  virtual void InternalPost();
  virtual void InternalDelete() = 0;
  virtual void InternalCancel() {}
  virtual void InternalRefresh() {}
  virtual void InternalHandleException(const std::exception& E);
  virtual void StoreFieldData(TField* Field, const std::string* Data) = 0;
  virtual int GetRecordCount() { return -1; }
  virtual int GetRecNo() { return -1; }
  virtual void SetRecNoImpl(int Value) {}
  virtual bool GetCanModify() { return true; }
  virtual TBookmarkFlag GetBookmarkFlag(TRecordBuf* Buffer) { return Buffer->BookmarkFlag; }
  virtual void SetBookmarkFlag(TRecordBuf* Buffer, TBookmarkFlag Value) { Buffer->BookmarkFlag = Value; }
  virtual TBookmark GetBookmarkData(TRecordBuf* Buffer) { return Buffer->Bookmark; }
  virtual void SetBookmarkData(TRecordBuf* Buffer, const TBookmark& Value) { Buffer->Bookmark = Value; }
  // Clears the buffer and marks it an inserted record.
  virtual void InitRecord(TRecordBuf* Buffer);
  virtual void ClearCalcFields(TRecordBuf* Buffer);
  // Runs OnCalcFields (and fills lookup fields) for Buffer in dsCalcFields.
  virtual void CalculateFields(TRecordBuf* Buffer);
  virtual void DoOnNewRecord();
  virtual void CreateFields();
  virtual void DestroyFields() { FFields.Clear(); }
  // Field changes and the like reach the subclass before the sources.
  virtual void DataEventHook(TDataEvent Event, intptr_t Info) {}
  // Runs at open once the fields are bound, before any record buffer is
  // made: a subclass lays out its buffers here.
  virtual void InternalFieldsBound() {}
  // Run the BeforeClose and BeforeDelete events.
  virtual void DoBeforeClose() { Notify(BeforeClose); }
  virtual void DoBeforeDelete() { Notify(BeforeDelete); }

  // ---- helpers for subclasses
  // The buffer the fields read in the current state; nullptr when none.
  TRecordBuf* GetActiveRecBuf() const;
  TRecordBuf* ActiveBuffer() const { return FBuffers[size_t(FActiveRecord)].get(); }
  TRecordBuf* CalcBuffer() const { return FCalcBuffer; }
  TRecordBuf* FilterBuffer() const { return FFilterBuffer; }
  // The record buffers freed and made again for a new layout; they hold
  // nothing until the next fetch (Resync).
  void RecreateBuffers();
  // Inactive at once and the cursor closed, without events (a failed
  // rebuild of the buffers).
  void CloseAfterFailure();
  // Filtered changes without moving or refreshing anything.
  void SetFilteredFlag(bool Value) { FFiltered = Value; }
  // OnFilterRecord's verdict on Buffer, with State dsFilter meanwhile.
  bool FilterAccepts(TRecordBuf* Buffer);
  // The cursor no longer matches any buffer.
  void CursorPosChanged() { FCurrentRecord = -1; }
  void UpdateCursorPos();
  void CheckActive() const;
  void CheckInactive() const;
  // Runs CalculateFields when there are calculated fields.
  void GetCalcFields(TRecordBuf* Buffer);
  int CalcFieldCount() const { return FCalcFieldCount; }
  void SetState(TDataSetState Value);

 private:
  class TTempState;
  void OpenCursor();
  void CloseCursor();
  void BindFields(bool Binding);
  void SetBufferCount(int Value);
  void ClearBuffers();
  void ActivateBuffers();
  bool GetNextRecord();
  bool GetPriorRecord();
  int GetNextRecords();
  int GetPriorRecords();
  void MoveBuffer(int From, int To);
  void SetCurrentRecord(int Index);
  void BeginInsertAppend();
  void EndInsertAppend();
  void FreeFieldBuffers();
  void CheckRequiredFields();
  void CheckCanModify();
  void UpdateCalcFields();
  template <class TOperation>
  void CheckOperation(TOperation Operation, const TDataSetErrorEvent& ErrorEvent);
  void Notify(const TDataSetNotifyEvent& Event) {
    if (Event) Event(this);
  }

  friend class TDataSource;
  std::vector<TDataSource*> FDataSources;
  TFields FFields;
  TFieldDefs FFieldDefs;
  std::vector<std::unique_ptr<TRecordBuf>> FBuffers;  // FBufferCount + 1; the last is spare
  TRecordBuf* FCalcBuffer = nullptr;
  TRecordBuf* FFilterBuffer = nullptr;
  TDataSetState FState = dsInactive;
  TDataSetState FDisableState = dsInactive;
  TDataEvent FEnableEvent = deDataSetChange;
  int FBufferCount = 0, FRecordCount = 0, FActiveRecord = 0, FCurrentRecord = -1;
  int FDisableCount = 0, FCalcFieldCount = 0;
  bool FBOF = true, FEOF = true, FModified = false, FDefaultFields = false, FFiltered = false;
  bool FInternalOpenComplete = false;
};

}  // namespace corvane
