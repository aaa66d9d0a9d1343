// TCorvaneDataSet: the Filter text and OnFilterRecord as the cursor's
// engine filters, and the record searches (Locate, Lookup, FindFirst ...)
// as the cursor's Locate and its next and prior records.
#include <cstring>

#include "engine/cursor/data_cursor.h"
#include "engine/cursor/filter_list.h"
#include "engine/dataset/corvane_blob_stream.h"
#include "engine/dataset/corvane_dataset.h"
#include "engine/dataset/dataset_messages.h"
#include "engine/storage/win1252.h"

namespace corvane {

// The filter state over a record image (and, for a lookup, its buffer)
// while the scope lives.
class TCorvaneDataSet::TFilterScope {
 public:
  // Saves the image, buffer and state it replaces, so scopes can nest. If the engine calls
  // RecordFilter while LocateRecord's probe scope is open, the inner scope points the fields at
  // the record under test and then gives the probe back.
  TFilterScope(TCorvaneDataSet& D, uint8_t* Image, TCorvaneRecordBuf* Buffer = nullptr)
      : FD(D), FImage(D.FFilterImage), FBuffer(D.FFilterRecBuf), FState(D.SetTempState(dsFilter)) {
    D.FFilterImage = Image;
    D.FFilterRecBuf = Buffer;
  }
  ~TFilterScope() {
    FD.FFilterImage = FImage;
    FD.FFilterRecBuf = FBuffer;
    FD.RestoreState(FState);
  }
  TFilterScope(const TFilterScope&) = delete;
  TFilterScope& operator=(const TFilterScope&) = delete;

 private:
  TCorvaneDataSet& FD;
  uint8_t* FImage;
  TCorvaneRecordBuf* FBuffer;
  TDataSetState FState;
};

// ---- building and replacing engine filters

int32_t TCorvaneDataSet::CreateExprFilter(const std::string& Text, const TFilterOptions& Options) {
  // A result of 0 means "no filter" in FExprFilter and FFuncFilter alike. Empty text yields it,
  // and ReplaceFilter then drops the old handle and activates nothing.
  if (Text.empty() || FHandle == nullptr) return 0;
  const std::string text = Utf8ToWin1252(Text);
  return FHandle->AddFilter(nullptr, text.c_str(), nullptr, false, nullptr, false, true,
                            Options.Contains(foCaseInsensitive), Options.Contains(foNoPartialCompare));
}

// The dataset passes itself as client data, which FilterCallback casts back, so the engine filter
// must not outlive this object.
int32_t TCorvaneDataSet::CreateFuncFilter() {
  if (FHandle == nullptr) return 0;
  return FHandle->AddFilter(this, nullptr, nullptr, false, &FilterCallback, true, true, false, false);
}

// Puts a ready-made handle into Slot. Callers build the handle first, so an expression that fails
// to parse raises before the old filter is touched. The new filter is activated only while
// Filtered or the internal flag is on, so both flags must be set before this is called.
void TCorvaneDataSet::ReplaceFilter(int32_t& Slot, int32_t Handle) {
  const bool filtering = Filtered() || FInternalFiltered;
  if (filtering) CursorPosChanged();
  // Handle 0 passes this test too, which is how an emptied filter text or a removed event handler
  // gets rid of its engine filter.
  if (Slot != 0 && Slot != Handle) FHandle->DropFilter(Slot);
  Slot = Handle;
  if (filtering && Slot != 0) FHandle->ActivateFilter(Slot);
}

static double CursorFilterTime(TDataCursor& Cursor) { return Cursor.FilterList().FilterExecutionTime(); }

void TCorvaneDataSet::ActivateFilters() {
  FFilterExecutionTime = 0;
  if (FHandle == nullptr) return;
  // DeactivateFilters leaves its handles in the slots. Switching the filters on again builds a new
  // one from the current text and drops the leftover here.
  ReplaceFilter(FExprFilter, CreateExprFilter(FFilterText, FFilterOptions));
  FFilterExecutionTime += CursorFilterTime(*FHandle);
  if (OnFilterRecord) {
    ReplaceFilter(FFuncFilter, CreateFuncFilter());
    FFilterExecutionTime += CursorFilterTime(*FHandle);
  }
}

// The filters are only switched off, not dropped: the slots keep their handles until ReplaceFilter
// puts others in their place.
void TCorvaneDataSet::DeactivateFilters() {
  if (FHandle == nullptr) return;
  if (FFuncFilter != 0) FHandle->DeactivateFilter(FFuncFilter);
  if (FExprFilter != 0) FHandle->DeactivateFilter(FExprFilter);
}

// Shared by SetFilter and SetFilterOptions, each passing the other's stored value unchanged. On a
// closed or unfiltered dataset the new values are merely stored, and ActivateFilters compiles them
// later, so a bad text raises only then.
void TCorvaneDataSet::UpdateFilter(const std::string& Text, const TFilterOptions& Options) {
  const bool live = Active() && Filtered();
  if (live) {
    CheckBrowseMode();
    if (Text != FFilterText || !(Options == FFilterOptions)) {
      const int32_t handle = CreateExprFilter(Text, Options);  // a bad text raises here, the old filter kept
      FFilterExecutionTime = 0;
      ReplaceFilter(FExprFilter, handle);
      FFilterExecutionTime = CursorFilterTime(*FHandle);
    }
  }
  FFilterText = Text;
  FFilterOptions = Options;
  // The set of visible records may have changed, so a live filter change restarts at the first
  // record, even when text and options were equal.
  if (live) First();
}

void TCorvaneDataSet::SetFilter(const std::string& Value) { UpdateFilter(Value, FFilterOptions); }

void TCorvaneDataSet::SetFilterOptions(const TFilterOptions& Value) { UpdateFilter(FFilterText, Value); }

void TCorvaneDataSet::SetFiltered(bool Value) {
  if (!Active()) {
    SetFilteredFlag(Value);
    return;
  }
  CheckBrowseMode();
  if (Value != Filtered()) {
    // The flag has to change before ActivateFilters runs, because ReplaceFilter reads Filtered()
    // to decide whether to activate the new handle.
    SetFilteredFlag(Value);
    if (Value) ActivateFilters();
    else DeactivateFilters();
  }
  First();
}

// With no live filter, only the handler is stored. Otherwise an engine function filter is built
// for it, or handle 0 is used for an empty handler, which drops the old one.
void TCorvaneDataSet::SetOnFilterRecord(TFilterRecordEvent Value) {
  if (!Active() || !Filtered()) {
    OnFilterRecord = std::move(Value);
    return;
  }
  CheckBrowseMode();
  OnFilterRecord = std::move(Value);
  const int32_t handle = OnFilterRecord ? CreateFuncFilter() : 0;
  FFilterExecutionTime = 0;
  ReplaceFilter(FFuncFilter, handle);
  FFilterExecutionTime = CursorFilterTime(*FHandle);
  First();
}

// Runs the same filters as Filtered does, but under a flag of its own, leaving the Filtered
// property unchanged. FindRecord uses it for a search on an unfiltered dataset. Unlike SetFiltered
// it does not move to the first record, which would lose the search's starting point.
void TCorvaneDataSet::SetInternalFiltered(bool Value) {
  if (!Active()) return;
  CheckBrowseMode();
  if (Value == FInternalFiltered) return;
  FInternalFiltered = Value;
  if (Value) ActivateFilters();
  else DeactivateFilters();
}

TFilterOptimizeLevel TCorvaneDataSet::FilterOptimizeLevel() {
  CheckActive();
  if (FHandle == nullptr) return foNone;
  switch (FHandle->FilterOptimizeLevel()) {
    case olPartial: return foPartial;
    case olFull: return foFull;
    default: return foNone;
  }
}

bool TCorvaneDataSet::FilterCallback(void* ClientData, TFilterHost*, uint32_t, const uint8_t* RecordBuffer,
                                     uint32_t) {
  return static_cast<TCorvaneDataSet*>(ClientData)->RecordFilter(RecordBuffer);
}

// Asks OnFilterRecord about one record, with the fields reading from RecordBuffer meanwhile. The
// answer starts as true, so a record passes when there is no handler or the handler leaves it
// alone.
bool TCorvaneDataSet::RecordFilter(const uint8_t* RecordBuffer) {
  bool accept = true;
  TFilterScope filtering(*this, const_cast<uint8_t*>(RecordBuffer));
  try {
    if (OnFilterRecord) OnFilterRecord(this, accept);
  } catch (const std::exception& e) {
    // The exception is dealt with here instead of unwinding through the engine's scan. If this
    // call returns, the record is judged by the value accept had when the handler threw.
    InternalHandleException(e);
  }
  return accept;
}

// Puts filters, slots and key buffers aside and leaves the dataset as if it had none. The handles
// are saved, not dropped, and the slots zeroed, so a ReplaceFilter in between cannot drop them.
// RestoreFilters is the counterpart, and there is one saved set, so the calls must not nest.
void TCorvaneDataSet::SuspendFilters() {
  FSavedFilters = {Filtered(), FInternalFiltered, FFilterText, FFilterOptions, FExprFilter, FFuncFilter,
                   FFilterExecutionTime};
  FExprFilter = FFuncFilter = 0;
  FFilterExecutionTime = 0;
  FInternalFiltered = false;
  SetFilteredFlag(false);
  FFilterText.clear();
  FFilterOptions = TFilterOptions();
  FSaveKeyBuffers = FKeyBuffers;
  for (TKeyBuffer& key : FKeyBuffers) InitKeyBuffer(key);
}

// Both switches go off while text and handler are still in place, and only then are those cleared.
// The result tells whether a key range was lifted, not whether a filter was.
bool TCorvaneDataSet::ClearFilters() {
  SetFiltered(false);
  SetInternalFiltered(false);
  OnFilterRecord = nullptr;
  FFilterText.clear();
  FFilterOptions = TFilterOptions();
  return ResetKeyRange();
}

void TCorvaneDataSet::RestoreFilters() {
  FExprFilter = FSavedFilters.ExprFilter;
  FFuncFilter = FSavedFilters.FuncFilter;
  FInternalFiltered = FSavedFilters.InternalFiltered;
  FFilterExecutionTime = FSavedFilters.ExecutionTime;
  FFilterText = FSavedFilters.Text;
  FFilterOptions = FSavedFilters.Options;
  SetFilteredFlag(FSavedFilters.Filtered);
  FKeyBuffers = FSaveKeyBuffers;
  // With the current-range buffers blanked, ApplyKeyRange sees a difference to a saved range and
  // sets it on the cursor again. Without this the two would compare equal and the cursor would
  // stay without its range.
  InitKeyBuffer(FKeyBuffers[kiCurRangeStart]);
  InitKeyBuffer(FKeyBuffers[kiCurRangeEnd]);
  ApplyKeyRange();
}

// ---- record search

bool TCorvaneDataSet::LocateRecord(const std::string& KeyFields, const TVariant& KeyValues,
                                   const TLocateOptions& Options, TRecordBuf* Probe) {
  CheckBrowseMode();
  CursorPosChanged();
  const std::vector<TField*> fields = GetFieldList(Fields(), KeyFields);
  if (fields.empty()) DatabaseError(ComponentMessage(this, SNoLocateFields));
  if (fields.size() > TDataCursor::kMaxLocateFields) DatabaseError(ComponentMessage(this, STooManyLocateFields));
  uint8_t* image = ImageOf(Probe);
  FHandle->ClearRecord(image);
  // From here on, setting a field writes to the probe image and not to the active record.
  TFilterScope filtering(*this, image);
  const bool array = KeyValues.VarType() == varArray;
  for (size_t i = 0; i < fields.size(); ++i) {
    TField* field = fields[i];
    if (field->IsBlob()) DatabaseErrorFmt(SLocateBlobField, field->DisplayLabel());
    // A single value fills the first field only, and the others stay as ClearRecord left them. In
    // an array, missing values count as null: two fields with an array of one value search for
    // that value and a null. The blob test comes before this skip so that it covers every field.
    if (!array && i > 0) continue;
    const TVariant value = array ? (i < KeyValues.AsArray().size() ? KeyValues.AsArray()[i] : TVariant::Null())
                                 : KeyValues;
    if (value.IsEmptyOrNull()) field->Clear();
    else if (field->DataType() == ftLargeint) field->SetAsLargeInt(value.AsInt64());
    else if (dynamic_cast<TStringField*>(field) != nullptr) field->SetAsString(value.AsString());
    else field->SetValue(value);
  }
  uint16_t partial = 0;
  if (Options.Contains(loPartialKey) && fields.back()->DataType() == ftString)
    partial = uint16_t(Utf8ToWin1252(fields.back()->AsString()).size());
  std::vector<uint16_t> numbers;
  for (TField* field : fields) {
    const uint16_t number = FHandle->GetPhysicalFieldNumber(Utf8ToWin1252(field->FieldName()));
    if (number == 0) DatabaseErrorFmt(SFieldNotFound, field->FieldName());
    numbers.push_back(number);
  }
  // The same image is passed as the source of the key values and as the target for the found
  // record, which is where Lookup reads its results.
  return FHandle->Locate(uint16_t(numbers.size()), numbers.data(), image, Options.Contains(loCaseInsensitive),
                         partial, image);
}

bool TCorvaneDataSet::Locate(const std::string& KeyFields, const TVariant& KeyValues, const TLocateOptions& Options) {
  CheckActive();
  if (BeforeScroll) BeforeScroll(this);
  std::unique_ptr<TRecordBuf> probe = AllocRecordBuffer();
  // The probe only carries the search. The dataset's own buffers follow through the resync, so a
  // record found but gone by then counts as not found.
  const bool found = LocateRecord(KeyFields, KeyValues, Options, probe.get()) && ResyncOnFound();
  if (found && AfterScroll) AfterScroll(this);
  return found;
}

// An exact resync raises CORVANE_NOCURRREC when the record is no longer there. That becomes false,
// while other errors go on to the caller.
bool TCorvaneDataSet::ResyncOnFound() {
  try {
    Resync(rmExact | rmCenter);
  } catch (const ECorvaneEngineError& e) {
    if (e.ErrorCode != CORVANE_NOCURRREC) throw;
    return false;
  }
  return true;
}

// Reads the found record from the probe without resyncing the dataset or firing scroll events. One
// result field gives its plain value, several give an array in the order of ResultFields, and no
// match gives null.
TVariant TCorvaneDataSet::Lookup(const std::string& KeyFields, const std::vector<TVariant>& KeyValues,
                                 const std::string& ResultFields) {
  CheckActive();
  std::unique_ptr<TRecordBuf> probe = AllocRecordBuffer();
  const TVariant keys = KeyValues.size() == 1 ? KeyValues[0] : TVariant(KeyValues);
  if (!LocateRecord(KeyFields, keys, TLocateOptions(), probe.get())) return TVariant::Null();
  GetCalcFields(probe.get());
  // The buffer is passed along with the image so that the calculated values just computed into the
  // probe can be read as well.
  TFilterScope reading(*this, ImageOf(probe.get()), static_cast<TCorvaneRecordBuf*>(probe.get()));
  const std::vector<TField*> results = GetFieldList(Fields(), ResultFields);
  if (results.size() == 1) return results[0]->Value();
  std::vector<TVariant> values;
  for (TField* field : results) values.push_back(field->Value());
  return TVariant(values);
}

// Serves the first, last, next and prior searches. Restart goes to an end of the cursor first, so
// Restart with GoForward finds the first match; without it the search starts from the current
// record, where UpdateCursorPos has put the cursor.
bool TCorvaneDataSet::FindRecord(bool Restart, bool GoForward) {
  CheckBrowseMode();
  if (BeforeScroll) BeforeScroll(this);
  CursorPosChanged();
  UpdateCursorPos();
  const bool internal = !Filtered();
  uint16_t code = 0;
  {
    struct Restore {
      TCorvaneDataSet* D;
      bool On;
      // Runs at the end of the inner block, also when the cursor call raises. The internal filter
      // is therefore off again before ResyncOnFound fills the buffers, and they show the
      // unfiltered neighbours of the match.
      ~Restore() {
        if (On) D->SetInternalFiltered(false);
      }
    } restore{this, internal};
    if (internal) SetInternalFiltered(true);
    if (GoForward) {
      if (Restart) FHandle->SetToBegin();
      code = FHandle->GetNextRecord(nullptr);
    } else {
      if (Restart) FHandle->SetToEnd();
      code = FHandle->GetPriorRecord(nullptr);
    }
  }
  const bool found = code == 0 && ResyncOnFound();
  if (found && AfterScroll) AfterScroll(this);
  return found;
}

}  // namespace corvane
