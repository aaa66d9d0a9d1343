/*
 * Runs a dataset's states, events, record window and edits over a cursor the subclass moves
 * through its Internal calls and GetRecord. FBuffers holds FBufferCount + 1 buffers: the first
 * FRecordCount are loaded records in cursor order, and the next is a spare that a fetch fills
 * before MoveBuffer rotates it into place. FActiveRecord is the record users see; FCurrentRecord
 * is the buffer the cursor stands on, or -1 when unknown, and UpdateCursorPos brings the two
 * together. Moves and edits first settle a pending edit through CheckBrowseMode, then tell the
 * data sources through DataEvent.
 */
#include "engine/dataset/dataset.h"

#include <algorithm>

#include "engine/dataset/data_source.h"
#include "engine/dataset/dataset_errors.h"
#include "engine/dataset/dataset_messages.h"

namespace corvane {

TDataSet::TDataSet(TComponent* AOwner) : TComponent(AOwner), FFields(this), FFieldDefs(this) {}

TDataSet::~TDataSet() {
  // Comes first so that UpdateBufferCount does nothing while the loop below detaches the data
  // sources.
  Destroying();
  // The subclass has closed its cursor already; only the layer's part is left.
  FState = dsInactive;
  FBuffers.clear();
  while (!FDataSources.empty()) FDataSources.back()->SetDataSet(nullptr);
  FFields.Clear();
}

// ---- state

void TDataSet::SetState(TDataSetState Value) {
  if (FState == Value) return;
  FState = Value;
  // Each new state starts unmodified. DataEvent sets the flag when a data field changes, and
  // CheckBrowseMode reads it to choose between Post and Cancel.
  FModified = false;
  DataEvent(deUpdateState);
}

// Raising FDisableCount along with the state keeps the data sources from hearing events while it
// lasts. Each call needs its RestoreState, which TTempState provides.
TDataSetState TDataSet::SetTempState(TDataSetState Value) {
  const TDataSetState old = FState;
  FState = Value;
  ++FDisableCount;
  return old;
}

void TDataSet::RestoreState(TDataSetState Value) {
  FState = Value;
  --FDisableCount;
}

void TDataSet::CheckActive() const {
  if (!Active()) DatabaseError(ComponentMessage(this, SDataSetClosed));
}

void TDataSet::CheckInactive() const {
  if (Active()) DatabaseError(ComponentMessage(this, SDataSetOpen));
}

void TDataSet::SetActive(bool Value) {
  if (Value == Active()) return;
  if (Value) {
    Notify(BeforeOpen);
    try {
      OpenCursor();
    } catch (...) {
      // Set without an event, just as OpenCursor sets dsOpening without one; CloseCursor then
      // takes down whatever part of the opening was done.
      FState = dsInactive;
      CloseCursor();
      throw;
    }
    SetState(dsBrowse);
    Notify(AfterOpen);
    if (!IsEmpty()) Notify(AfterScroll);
  } else {
    DoBeforeClose();
    // The links hear of the closing while the buffers and fields still exist; CloseCursor frees
    // them next.
    SetState(dsInactive);
    CloseCursor();
    Notify(AfterClose);
  }
}

void TDataSet::OpenCursor() {
  FState = dsOpening;
  // A dataset without fields builds them from its field definitions, and CloseCursor destroys only
  // fields made that way.
  FDefaultFields = FieldCount() == 0;
  FInternalOpenComplete = false;
  InternalOpen();
  FFieldDefs.Update();
  if (FDefaultFields) CreateFields();
  BindFields(true);
  InternalFieldsBound();
  // UpdateBufferCount returns at once until this is set, so it sizes the buffers only after
  // BindFields has counted the calculated fields that need slots.
  FInternalOpenComplete = true;
  UpdateBufferCount();
  ClearBuffers();
  InternalFirst();
  GetNextRecords();
  FBOF = true;
  FEOF = FRecordCount == 0;
}

void TDataSet::CloseCursor() {
  FInternalOpenComplete = false;
  FBuffers.clear();
  FBufferCount = 0;
  ClearBuffers();
  if (IsCursorOpen()) InternalClose();
  BindFields(false);
  if (FDefaultFields) DestroyFields();
  FFieldDefs.SetUpdated(false);
}

void TDataSet::InitFieldDefs() { InternalInitFieldDefs(); }

void TDataSet::CreateFields() {
  for (int i = 0; i < FFieldDefs.Count(); ++i) {
    TFieldDef* def = FFieldDefs[i];
    if (def->HasFieldClass()) def->CreateField(this);
  }
}

void TDataSet::BindFields(bool Binding) {
  FCalcFieldCount = 0;
  for (TField* field : FFields) {
    if (!Binding) {
      field->SetCalcIndex(-1);
      continue;
    }
    if (field->Calculated()) {
      field->SetCalcIndex(FCalcFieldCount++);
    } else if (field->FieldKind() == fkData) {
      TFieldDef* def = static_cast<TFieldDef*>(static_cast<TDefCollection&>(FFieldDefs).Find(field->FieldName()));
      if (def == nullptr) DatabaseError(ComponentMessage(this, FormatMessage(SFieldNotFound, field->FieldName())));
      // A definition without a number of its own takes its position instead, so index 0 gives
      // field number 1.
      field->SetFieldNo(def->FieldNo() != 0 ? def->FieldNo() : def->Index() + 1);
    }
  }
}

void TDataSet::SetFiltered(bool Value) {
  if (Value == FFiltered) return;
  if (Active()) {
    // A pending edit is settled under the old filter setting; First then reloads the window under
    // the new one.
    CheckBrowseMode();
    FFiltered = Value;
    First();
  } else {
    FFiltered = Value;
  }
}

// ---- buffers

void TDataSet::UpdateBufferCount() {
  if (!FInternalOpenComplete || IsDestroying()) return;
  // The window is as large as the largest link asks for, and at least 1: links of 1, 10 and 4 rows
  // give 10.
  int count = 1;
  for (TDataSource* source : FDataSources)
    for (TDataLink* link : source->FDataLinks) count = std::max(count, link->BufferCount());
  SetBufferCount(count);
}

void TDataSet::SetBufferCount(int Value) {
  if (Value == FBufferCount && !FBuffers.empty()) return;
  if (Value < FBufferCount && FRecordCount > Value) {
    // Keep the active record in the window.
    const int drop = std::max(0, FActiveRecord - (Value - 1));
    // Each turn sends the oldest record to the back. With 5 records, active index 4 and Value 2,
    // drop is 3, which leaves 2 records and active index 1.
    for (int i = 0; i < drop; ++i) MoveBuffer(0, FRecordCount);
    FActiveRecord -= drop;
    FRecordCount = std::min(FRecordCount - drop, Value);
    if (FCurrentRecord >= 0) FCurrentRecord -= drop;
    // The cursor's record fell out of the window, so the next SetCurrentRecord has to position the
    // cursor again.
    if (FCurrentRecord < 0 || FCurrentRecord >= FRecordCount) FCurrentRecord = -1;
  }
  while (int(FBuffers.size()) < Value + 1) {
    FBuffers.push_back(AllocRecordBuffer());
    FBuffers.back()->CalcValues.resize(size_t(FCalcFieldCount));
  }
  FBuffers.resize(size_t(Value + 1));
  const int old = FBufferCount;
  FBufferCount = Value;
  if (Active() && Value > old && FRecordCount > 0) GetNextRecords();
}

void TDataSet::RecreateBuffers() {
  FBuffers.clear();
  ClearBuffers();
  const int count = std::max(FBufferCount, 1);
  FBufferCount = 0;
  SetBufferCount(count);
}

void TDataSet::CloseAfterFailure() {
  FState = dsInactive;
  CloseCursor();
}

void TDataSet::ClearBuffers() {
  FRecordCount = 0;
  FActiveRecord = 0;
  FCurrentRecord = -1;
  FBOF = true;
  FEOF = true;
}

void TDataSet::ActivateBuffers() {
  FRecordCount = 1;
  FActiveRecord = 0;
  FCurrentRecord = 0;
  FBOF = false;
  FEOF = false;
}

void TDataSet::MoveBuffer(int From, int To) {
  if (From == To) return;
  // To is the index the buffer ends up at. From A, B, C and spare S, moving 0 to 3 gives B, C, S,
  // A, and moving 3 to 0 gives S, A, B, C.
  std::unique_ptr<TRecordBuf> buffer = std::move(FBuffers[size_t(From)]);
  FBuffers.erase(FBuffers.begin() + From);
  FBuffers.insert(FBuffers.begin() + To, std::move(buffer));
}

void TDataSet::InternalSetToRecord(TRecordBuf* Buffer) { InternalGotoBookmark(GetBookmarkData(Buffer)); }

void TDataSet::SetCurrentRecord(int Index) {
  if (FCurrentRecord == Index) return;
  TRecordBuf* buffer = FBuffers[size_t(Index)].get();
  // The flag tells how to reach the buffer's place: an existing or inserted record by its
  // bookmark, a record begun by Append from the end, and one inserted into an empty dataset from
  // the beginning.
  switch (GetBookmarkFlag(buffer)) {
    case bfCurrent:
    case bfInserted: InternalSetToRecord(buffer); break;
    case bfBOF: InternalFirst(); break;
    case bfEOF: InternalLast(); break;
  }
  FCurrentRecord = Index;
}

void TDataSet::UpdateCursorPos() {
  if (FRecordCount > 0) SetCurrentRecord(FActiveRecord);
}

bool TDataSet::GetNextRecord() {
  TGetMode mode = gmNext;
  if (FRecordCount > 0) {
    SetCurrentRecord(FRecordCount - 1);
    if (FState == dsInsert && FCurrentRecord == FActiveRecord && GetBookmarkFlag(ActiveBuffer()) == bfCurrent)
      mode = gmCurrent;
  }
  TRecordBuf* buffer = FBuffers[size_t(FRecordCount)].get();
  if (GetRecord(buffer, mode, true) != grOK) {
    CursorPosChanged();
    return false;
  }
  GetCalcFields(buffer);
  // The first record opens the window, later ones extend it, and once it is full the oldest
  // becomes the spare. FActiveRecord keeps its index here, so after a rotation the caller has to
  // set it.
  if (FRecordCount == 0) ActivateBuffers();
  else if (FRecordCount < FBufferCount) ++FRecordCount;
  else MoveBuffer(0, FRecordCount);
  FCurrentRecord = FRecordCount - 1;
  return true;
}

bool TDataSet::GetPriorRecord() {
  if (FRecordCount > 0) SetCurrentRecord(0);
  TRecordBuf* buffer = FBuffers[size_t(FRecordCount)].get();
  if (GetRecord(buffer, gmPrior, true) != grOK) {
    CursorPosChanged();
    return false;
  }
  GetCalcFields(buffer);
  if (FRecordCount == 0) {
    ActivateBuffers();
  } else {
    // The new record enters at the front. While the window still grows, the active record moves up
    // one index with the rest; when it is full, the last record becomes the spare.
    MoveBuffer(FRecordCount, 0);
    if (FRecordCount < FBufferCount) {
      ++FRecordCount;
      ++FActiveRecord;
    }
  }
  FCurrentRecord = 0;
  return true;
}

int TDataSet::GetNextRecords() {
  int n = 0;
  while (FRecordCount < FBufferCount && GetNextRecord()) ++n;
  return n;
}

int TDataSet::GetPriorRecords() {
  int n = 0;
  while (FRecordCount < FBufferCount && GetPriorRecord()) ++n;
  return n;
}

// Rebuilds the window around the record at the cursor. Without rmExact it falls back to the next
// and then the prior record, so after a deletion a neighbour becomes active; when none is left the
// window is emptied.
void TDataSet::Resync(int Mode) {
  TRecordBuf* spare = FBuffers[size_t(FRecordCount)].get();
  if (Mode & rmExact) {
    CursorPosChanged();
    if (GetRecord(spare, gmCurrent, true) != grOK) DatabaseError(ComponentMessage(this, SRecordNotFound));
  } else if (GetRecord(spare, gmCurrent, false) != grOK && GetRecord(spare, gmNext, false) != grOK &&
             GetRecord(spare, gmPrior, false) != grOK) {
    ClearBuffers();
    DataEvent(deDataSetChange);
    return;
  }
  GetCalcFields(spare);
  // Taken before ActivateBuffers resets FActiveRecord, so the record keeps its row where possible;
  // rmCenter with 10 buffers asks for 4 records before it.
  int count = (Mode & rmCenter) ? (FBufferCount - 1) / 2 : FActiveRecord;
  MoveBuffer(FRecordCount, 0);
  ActivateBuffers();
  struct Announce {
    TDataSet* D;
    ~Announce() { D->DataEvent(deDataSetChange); }
  } announce{this};
  while (count > 0 && GetPriorRecord()) --count;
  GetNextRecords();
  GetPriorRecords();
}

// ---- calculated fields

void TDataSet::InitRecord(TRecordBuf* Buffer) {
  InternalInitRecord(Buffer);
  ClearCalcFields(Buffer);
  SetBookmarkFlag(Buffer, bfInserted);
  Buffer->Bookmark.clear();
}

void TDataSet::ClearCalcFields(TRecordBuf* Buffer) {
  Buffer->CalcValues.assign(size_t(FCalcFieldCount), std::nullopt);
}

// Holds State at a temporary value, with Slot pointing at a buffer, until
// it goes.
class TDataSet::TTempState {
 public:
  TTempState(TDataSet* D, TDataSetState State, TRecordBuf*& Slot, TRecordBuf* Buffer)
      : FD(D), FSlot(Slot), FOldBuffer(Slot), FOldState(D->SetTempState(State)) {
    FSlot = Buffer;
  }
  ~TTempState() {
    FD->RestoreState(FOldState);
    FSlot = FOldBuffer;
  }

 private:
  TDataSet* FD;
  TRecordBuf*& FSlot;
  TRecordBuf* FOldBuffer;
  TDataSetState FOldState;
};

void TDataSet::GetCalcFields(TRecordBuf* Buffer) {
  if (FCalcFieldCount == 0 && !OnCalcFields) return;
  TTempState calculating(this, dsCalcFields, FCalcBuffer, Buffer);
  CalculateFields(Buffer);
}

void TDataSet::CalculateFields(TRecordBuf* Buffer) {
  ClearCalcFields(Buffer);
  // Lookup fields are filled before OnCalcFields runs, so the handler can use them; one whose
  // dataset is missing or closed stays unset.
  for (TField* field : FFields) {
    if (field->FieldKind() != fkLookup || field->LookupDataSet == nullptr || !field->LookupDataSet->Active())
      continue;
    std::vector<TVariant> keys;
    for (TField* key : GetFieldList(FFields, field->KeyFields)) keys.push_back(key->Value());
    field->SetValue(field->LookupDataSet->Lookup(field->LookupKeyFields, keys, field->LookupResultField));
  }
  Notify(OnCalcFields);
}

TVariant TDataSet::Lookup(const std::string& KeyFields, const std::vector<TVariant>& KeyValues,
                          const std::string& ResultField) {
  CheckActive();
  const std::vector<TField*> keys = GetFieldList(FFields, KeyFields);
  TField* result = FieldByName(ResultField);
  if (keys.size() != KeyValues.size()) return TVariant::Null();
  std::unique_ptr<TRecordBuf> probe = AllocRecordBuffer();
  struct Lost {
    TDataSet* D;
    ~Lost() { D->CursorPosChanged(); }  // the scan moved the cursor off the buffers
  } lost{this};
  CursorPosChanged();
  InternalFirst();
  while (GetRecord(probe.get(), gmNext, false) == grOK) {
    GetCalcFields(probe.get());
    // In dsFilter the fields read FFilterBuffer, so both the comparison and the result come from
    // the probe. The returned value is built before this holder restores the state.
    TTempState reading(this, dsFilter, FFilterBuffer, probe.get());
    bool match = true;
    for (size_t k = 0; k < keys.size() && match; ++k) match = keys[k]->Value() == KeyValues[k];
    if (match) return result->Value();
  }
  return TVariant::Null();
}

void TDataSet::UpdateCalcFields() {
  if (FState != dsSetKey && AutoCalcFields && FCalcFieldCount > 0 && FRecordCount > 0) GetCalcFields(ActiveBuffer());
}

bool TDataSet::FilterAccepts(TRecordBuf* Buffer) {
  if (!FFiltered || !OnFilterRecord) return true;
  GetCalcFields(Buffer);
  TTempState filtering(this, dsFilter, FFilterBuffer, Buffer);
  bool accept = true;
  OnFilterRecord(this, accept);
  return accept;
}

// ---- field bytes

TRecordBuf* TDataSet::GetActiveRecBuf() const {
  // The state picks the record that field reads and writes touch, which lets TTempState point the
  // fields at another buffer for a while.
  switch (FState) {
    case dsBrowse: return IsEmpty() ? nullptr : ActiveBuffer();
    case dsEdit:
    case dsInsert:
    case dsNewValue:
    case dsOldValue:
    case dsCurValue: return FRecordCount > 0 ? ActiveBuffer() : nullptr;
    case dsCalcFields:
    case dsInternalCalc: return FCalcBuffer;
    case dsFilter: return FFilterBuffer;
    default: return nullptr;
  }
}

bool TDataSet::GetFieldData(TField* Field, std::string& Data) {
  TRecordBuf* buffer = GetActiveRecBuf();
  if (buffer == nullptr || !Field->Calculated()) return false;
  const int slot = Field->CalcIndex();
  if (slot < 0 || slot >= int(buffer->CalcValues.size()) || !buffer->CalcValues[size_t(slot)]) return false;
  Data = *buffer->CalcValues[size_t(slot)];
  return true;
}

void TDataSet::SetFieldData(TField* Field, const std::string* Data) {
  const bool calculating = FState == dsCalcFields || FState == dsInternalCalc;
  if (!calculating && FState != dsEdit && FState != dsInsert && FState != dsSetKey && FState != dsFilter &&
      FState != dsNewValue)
    DatabaseError(ComponentMessage(this, SNotEditing));
  if (calculating && !Field->Calculated() && Field->FieldKind() != fkInternalCalc)
    DatabaseError(FormatMessage(SFieldReadOnly, Field->DisplayLabel()));
  if (!calculating && Field->ReadOnly() && !Field->Calculated())
    DatabaseError(FormatMessage(SFieldReadOnly, Field->DisplayLabel()));
  // Validate runs before the store, so a value it raises on is not kept. Calculation, filter and
  // new-value writes skip both the check and the change event.
  const bool announce = !calculating && FState != dsFilter && FState != dsNewValue;
  if (announce) Field->Validate(Data);
  TRecordBuf* buffer = GetActiveRecBuf();
  if (buffer == nullptr) DatabaseError(ComponentMessage(this, SNotEditing));
  if (Field->Calculated()) {
    const int slot = Field->CalcIndex();
    // A buffer can have fewer slots than the field's index needs; index -1, an unbound field,
    // stores nothing.
    if (slot >= int(buffer->CalcValues.size())) buffer->CalcValues.resize(size_t(slot + 1));
    if (slot >= 0) buffer->CalcValues[size_t(slot)] = Data ? std::optional<std::string>(*Data) : std::nullopt;
  } else {
    StoreFieldData(Field, Data);
  }
  if (announce) DataEvent(deFieldChange, intptr_t(Field));
}

std::unique_ptr<TStream> TDataSet::CreateBlobStream(TField* Field, TBlobStreamMode Mode) {
  (void)Mode;
  DatabaseError(FormatMessage(FormatMessage(SFieldAccessError, Field->DisplayLabel()).c_str(), "BLOB"));
}

// ---- events and controls

void TDataSet::DataEvent(TDataEvent Event, intptr_t Info) {
  if (Event == deFieldChange) {
    auto* field = reinterpret_cast<TField*>(Info);
    if (field->FieldKind() == fkData || field->FieldKind() == fkInternalCalc) FModified = true;
    if (auto* blob = dynamic_cast<TBlobField*>(field)) blob->SetModified(true);
    field->Change();
    UpdateCalcFields();
  }
  DataEventHook(Event, Info);
  if (FDisableCount == 0) {
    const std::vector<TDataSource*> sources = FDataSources;
    for (TDataSource* source : sources) source->DataEvent(Event, Info);
  } else if ((Event == deUpdateState && FState == dsInactive) || Event == deLayoutChange) {
    // Events are not queued while disabled. EnableControls sends one event in their place, and a
    // closing or a layout change makes that one deLayoutChange.
    FEnableEvent = deLayoutChange;
  }
}

void TDataSet::DisableControls() {
  if (FDisableCount == 0) {
    FDisableState = FState;
    FEnableEvent = deDataSetChange;
  }
  ++FDisableCount;
}

void TDataSet::EnableControls() {
  if (FDisableCount == 0) return;
  if (--FDisableCount != 0) return;
  // An Edit and Post made while disabled end in the dsBrowse they started from, so only
  // FEnableEvent is sent.
  if (FDisableState != FState) DataEvent(deUpdateState);
  if (FDisableState != dsInactive && FState != dsInactive) DataEvent(FEnableEvent);
}

bool TDataSet::IsLinkedTo(const TDataSource* Source) const {
  while (Source != nullptr) {
    const TDataSet* dataset = Source->DataSet();
    if (dataset == nullptr) return false;
    if (dataset == this) return true;
    Source = dataset->DataSource();
  }
  return false;
}

// ---- navigation

void TDataSet::First() {
  CheckBrowseMode();
  Notify(BeforeScroll);
  ClearBuffers();
  // ActivateBuffers clears FBOF when the first record arrives, so it is set again after the fetch,
  // also when the fetch throws.
  struct Done {
    TDataSet* D;
    ~Done() { D->FBOF = true; }
  };
  {
    Done done{this};
    InternalFirst();
    GetNextRecord();
    GetNextRecords();
  }
  FEOF = FRecordCount == 0;
  DataEvent(deDataSetChange);
  Notify(AfterScroll);
}

void TDataSet::Last() {
  CheckBrowseMode();
  Notify(BeforeScroll);
  ClearBuffers();
  InternalLast();
  // The last record comes in first and becomes active. Each earlier one is put in front and raises
  // FActiveRecord, so the last record stays active.
  GetPriorRecord();
  GetPriorRecords();
  FEOF = true;
  FBOF = FRecordCount == 0;
  DataEvent(deDataSetChange);
  Notify(AfterScroll);
}

// Inside the window a step only changes the index; at its edge a record is fetched. The result
// counts the steps made, negative going back: MoveBy(5) with 2 records ahead returns 2 and sets
// FEOF.
int TDataSet::MoveBy(int Distance) {
  CheckBrowseMode();
  int result = 0;
  Notify(BeforeScroll);
  if ((Distance > 0 && !FEOF) || (Distance < 0 && !FBOF)) {
    FBOF = false;
    FEOF = false;
    int shift = 0;
    struct Announce {
      TDataSet* D;
      int& Shift;
      ~Announce() { D->DataEvent(deDataSetScroll, Shift); }
    };
    {
      Announce announce{this, shift};
      for (; Distance > 0; --Distance, ++result) {
        if (FActiveRecord < FRecordCount - 1) {
          ++FActiveRecord;
          continue;
        }
        const bool rotates = FRecordCount == FBufferCount;
        if (!GetNextRecord()) {
          FEOF = true;
          break;
        }
        // A rotation moves the kept records down one index, and the links shift by the total. With
        // 3 full buffers, active index 1 and enough records, MoveBy(5) makes one index step and 4
        // rotations, so shift is -4.
        if (rotates) --shift;
        FActiveRecord = FRecordCount - 1;
      }
      for (; Distance < 0; ++Distance, --result) {
        if (FActiveRecord > 0) {
          --FActiveRecord;
          continue;
        }
        const bool rotates = FRecordCount == FBufferCount;
        if (!GetPriorRecord()) {
          FBOF = true;
          break;
        }
        if (rotates) ++shift;
        FActiveRecord = 0;
      }
    }
    Notify(AfterScroll);
  }
  return result;
}

void TDataSet::Refresh() {
  CheckBrowseMode();
  UpdateCursorPos();
  Notify(BeforeRefresh);
  InternalRefresh();
  Resync(0);
  Notify(AfterRefresh);
}

TBookmark TDataSet::Bookmark() {
  if (!Active() || IsEmpty() || GetBookmarkFlag(ActiveBuffer()) != bfCurrent) return TBookmark();
  return GetBookmarkData(ActiveBuffer());
}

void TDataSet::GotoBookmark(const TBookmark& Value) {
  if (Value.empty()) return;
  CheckBrowseMode();
  Notify(BeforeScroll);
  InternalGotoBookmark(Value);
  // With rmExact a record that is gone raises an error instead of giving way to a neighbour.
  Resync(rmExact | rmCenter);
  Notify(AfterScroll);
}

// ---- editing

template <class TOperation>
void TDataSet::CheckOperation(TOperation Operation, const TDataSetErrorEvent& ErrorEvent) {
  for (;;) {
    try {
      // Repeated for each attempt, as the failed one or the error handler may have moved the
      // cursor.
      UpdateCursorPos();
      Operation();
      return;
    } catch (EDatabaseError& E) {
      // Without a handler the action stays daFail and the error goes on to the caller. An action
      // other than daFail or daAbort runs the operation again.
      TDataAction action = daFail;
      if (ErrorEvent) ErrorEvent(this, E, action);
      if (action == daFail) throw;
      if (action == daAbort) Abort();
    }
  }
}

void TDataSet::CheckCanModify() {
  if (!GetCanModify()) DatabaseError(ComponentMessage(this, SDataSetReadOnly));
}

void TDataSet::CheckBrowseMode() {
  CheckActive();
  // Lets the links settle first: a master link passes this on, so an edit in an open detail is
  // posted or cancelled before the master's own.
  DataEvent(deCheckBrowseMode);
  switch (FState) {
    case dsEdit:
    case dsInsert:
      // Brings in the controls' pending values first, since they can set FModified and so decide
      // between Post and Cancel.
      UpdateRecord();
      if (FModified) Post();
      else Cancel();
      break;
    case dsSetKey: Post(); break;
    default: break;
  }
}

void TDataSet::UpdateRecord() {
  if (FState != dsEdit && FState != dsInsert && FState != dsSetKey) DatabaseError(ComponentMessage(this, SNotEditing));
  DataEvent(deUpdateRecord);
}

void TDataSet::BeginInsertAppend() {
  CheckBrowseMode();
  CheckCanModify();
  Notify(BeforeInsert);
  Notify(BeforeScroll);
}

void TDataSet::EndInsertAppend() {
  SetState(dsInsert);
  try {
    DoOnNewRecord();
  } catch (...) {
    UpdateCursorPos();
    FreeFieldBuffers();
    SetState(dsBrowse);
    Resync(0);
    throw;
  }
  // Values set by OnNewRecord do not count as changes, so CheckBrowseMode cancels a new record
  // that nothing else has touched.
  FModified = false;
  DataEvent(deDataSetChange);
  Notify(AfterInsert);
  Notify(AfterScroll);
}

void TDataSet::DoOnNewRecord() { Notify(OnNewRecord); }

void TDataSet::Append() {
  BeginInsertAppend();
  ClearBuffers();
  TRecordBuf* buffer = FBuffers[0].get();
  InitRecord(buffer);
  // With this flag GetPriorRecords starts from the end of the data, so the window fills with the
  // last records above the new one.
  SetBookmarkFlag(buffer, bfEOF);
  FRecordCount = 1;
  FBOF = false;
  GetPriorRecords();
  InternalInsert();
  EndInsertAppend();
}

void TDataSet::Insert() {
  BeginInsertAppend();
  // Taken before MoveBuffer puts the spare at the active index. The new record carries this
  // bookmark, which marks the place it was inserted at.
  const TBookmark old_current = Bookmark();
  MoveBuffer(FRecordCount, FActiveRecord);
  TRecordBuf* buffer = ActiveBuffer();
  InitRecord(buffer);
  if (FRecordCount == 0) SetBookmarkFlag(buffer, bfBOF);
  else SetBookmarkData(buffer, old_current);
  if (FRecordCount < FBufferCount) ++FRecordCount;
  if (FCurrentRecord >= FActiveRecord) CursorPosChanged();
  InternalInsert();
  EndInsertAppend();
}

void TDataSet::SetFields(const std::vector<TVariant>& Values) {
  // An empty variant leaves its field as it is, and values beyond the last field are ignored.
  for (size_t i = 0; i < Values.size() && int(i) < FieldCount(); ++i)
    if (!Values[i].IsEmpty()) FFields[int(i)]->SetValue(Values[i]);
}

void TDataSet::AppendRecord(const std::vector<TVariant>& Values) {
  Append();
  SetFields(Values);
  Post();
}

void TDataSet::InsertRecord(const std::vector<TVariant>& Values) {
  Insert();
  SetFields(Values);
  Post();
}

void TDataSet::Edit() {
  if (FState == dsEdit || FState == dsInsert) return;
  if (FRecordCount == 0) {
    // With no record to edit a new one is begun; on a closed dataset CheckBrowseMode raises from
    // there.
    Insert();
    return;
  }
  CheckBrowseMode();
  CheckCanModify();
  Notify(BeforeEdit);
  CheckOperation([this] { InternalEdit(); }, OnEditError);
  GetCalcFields(ActiveBuffer());
  SetState(dsEdit);
  DataEvent(deRecordChange);
  Notify(AfterEdit);
}

void TDataSet::CheckRequiredFields() {
  for (TField* field : FFields)
    if (field->Required() && !field->ReadOnly() && field->FieldKind() == fkData && field->IsNull())
      DatabaseError(FormatMessage(SFieldRequired, field->DisplayLabel()));
}

void TDataSet::InternalPost() { CheckRequiredFields(); }

void TDataSet::FreeFieldBuffers() {
  for (TField* field : FFields)
    if (auto* blob = dynamic_cast<TBlobField*>(field)) blob->SetModified(false);
}

void TDataSet::Post() {
  // Raises when the dataset is not editing; in dsSetKey, taking in the pending values is all that
  // happens here.
  UpdateRecord();
  if (FState != dsEdit && FState != dsInsert) return;
  DataEvent(deCheckBrowseMode);
  Notify(BeforePost);
  // An error that leaves here keeps the state at dsEdit or dsInsert, so the post can be tried
  // again.
  CheckOperation([this] { InternalPost(); }, OnPostError);
  FreeFieldBuffers();
  SetState(dsBrowse);
  Resync(0);
  Notify(AfterPost);
}

void TDataSet::Cancel() {
  if (FState != dsEdit && FState != dsInsert) return;
  DataEvent(deCheckBrowseMode);
  Notify(BeforeCancel);
  UpdateCursorPos();
  InternalCancel();
  FreeFieldBuffers();
  SetState(dsBrowse);
  Resync(0);
  Notify(AfterCancel);
}

void TDataSet::Delete() {
  CheckActive();
  if (FState == dsInsert || FState == dsSetKey) {
    // A new record is not stored yet, so cancelling it is enough.
    Cancel();
    return;
  }
  if (FRecordCount == 0) DatabaseError(ComponentMessage(this, SDataSetEmpty));
  DataEvent(deCheckBrowseMode);
  DoBeforeDelete();
  Notify(BeforeScroll);
  CheckOperation([this] { InternalDelete(); }, OnDeleteError);
  FreeFieldBuffers();
  SetState(dsBrowse);
  Resync(0);
  Notify(AfterDelete);
  Notify(AfterScroll);
}

void TDataSet::InternalHandleException(const std::exception& E) { HandleException(E); }

}  // namespace corvane
