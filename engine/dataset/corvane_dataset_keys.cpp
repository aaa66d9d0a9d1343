// TCorvaneDataSet: the key buffers, the set-key state, key ranges on the
// cursor and the switch to another index.
#include <cstring>

#include "engine/cursor/data_cursor.h"
#include "engine/dataset/corvane_blob_stream.h"
#include "engine/dataset/corvane_dataset.h"
#include "engine/dataset/dataset_messages.h"

namespace corvane {

// Maps a position in the index to the field component with that physical number. An index can
// contain a field that has no component; the rest of the method then only finds a name for the
// error.
TField* TCorvaneDataSet::IndexFields(int Index) {
  if (Index < 0 || Index >= FIndexFieldCount) DatabaseError(ComponentMessage(this, SFieldIndexError));
  const uint16_t number = FIndexFieldMap[size_t(Index)];
  if (TField* field = Fields().FieldByNumber(number)) return field;
  std::string name;
  // The record ID and record hash are named here by their reserved numbers, ahead of the lookup in
  // the engine's field definitions.
  if (number == kRecordIDFieldNum) name = "RecordID";
  else if (number == kRecordHashFieldNum) name = "RecordHash";
  else if (const TFieldDefinition* definition = EngineFieldDefinition(number)) name = UnpackFieldDefinition(*definition).Name;
  DatabaseErrorFmt(SIndexFieldMissing, name);
}

int32_t TCorvaneDataSet::KeyFieldCount() {
  if (State() != dsSetKey || FKeyBuffer == nullptr) DatabaseError(ComponentMessage(this, SCorvaneNotEditing));
  return FKeyBuffer->FieldCount;
}

void TCorvaneDataSet::SetKeyFieldCount(int32_t Value) {
  if (State() != dsSetKey || FKeyBuffer == nullptr) DatabaseError(ComponentMessage(this, SCorvaneNotEditing));
  FKeyBuffer->FieldCount = Value;
}

// Starts editing one key buffer. The copy in kiSave is what a later Cancel puts back, so it is
// taken before the optional clearing. Without Clear, editing goes on from the values already
// there.
void TCorvaneDataSet::SetKeyBuffer(TKeyIndex Kind, bool Clear) {
  CheckBrowseMode();
  FKeyBuffer = &FKeyBuffers[Kind];
  FKeyBuffers[kiSave] = *FKeyBuffer;
  if (Clear) InitKeyBuffer(*FKeyBuffer);
  SetState(dsSetKey);
  SetModified(FKeyBuffer->Modified);
  DataEvent(deDataSetChange);
}

// Ends the set-key state. The browse-mode event goes out first so that input it causes to be
// written still counts in Modified(). Cancelling copies back the whole saved buffer, including its
// field count and Modified flag.
void TCorvaneDataSet::PostKeyBuffer(bool Commit) {
  DataEvent(deCheckBrowseMode);
  if (Commit) FKeyBuffer->Modified = Modified();
  else *FKeyBuffer = FKeyBuffers[kiSave];
  SetState(dsBrowse);
  DataEvent(deDataSetChange);
}

void TCorvaneDataSet::Post() {
  TCorvaneBaseDataSet::Post();
  if (State() == dsSetKey) PostKeyBuffer(true);
}

void TCorvaneDataSet::Cancel() {
  TCorvaneBaseDataSet::Cancel();
  if (State() == dsSetKey) PostKeyBuffer(false);
}

// Fills a key buffer from a list without a visible set-key state. Values go to the index fields in
// order, so two values on a three-field index give a FieldCount of 2, and more values than index
// fields raise in IndexFields.
void TCorvaneDataSet::SetKeyFields(TKeyIndex Kind, const std::vector<TVariant>& Values) {
  if (FIndexFieldCount == 0) DatabaseError(ComponentMessage(this, SNoFieldIndexes));
  TKeyBuffer& buffer = FKeyBuffers[Kind];
  struct Restore {
    TCorvaneDataSet* D;
    TDataSetState State;
    TKeyBuffer* Key;
    // Puts back the previous key buffer and state even if a value is refused, so the dataset never
    // stays in dsSetKey.
    ~Restore() {
      D->FKeyBuffer = Key;
      D->RestoreState(State);
    }
  } restore{this, SetTempState(dsSetKey), FKeyBuffer};
  InitKeyBuffer(buffer);
  FKeyBuffer = &buffer;
  for (size_t i = 0; i < Values.size(); ++i) {
    TField* field = IndexFields(int(i));
    if (field->DataType() == ftLargeint && !Values[i].IsEmptyOrNull()) field->SetAsLargeInt(Values[i].AsInt64());
    else field->SetValue(Values[i]);
  }
  buffer.FieldCount = int32_t(Values.size());
  buffer.Modified = Modified();
}

static bool SameKey(const TKeyBuffer& A, const TKeyBuffer& B) {
  return A.Modified == B.Modified && A.FieldCount == B.FieldCount && A.Data == B.Data;
}

// Brings the cursor's range in line with the wanted one. It returns false when there is nothing to
// change, which spares the caller a needless reposition.
bool TCorvaneDataSet::ApplyKeyRange() {
  if (FHandle == nullptr) return false;
  const TKeyBuffer& start = FKeyBuffers[kiRangeStart];
  const TKeyBuffer& end = FKeyBuffers[kiRangeEnd];
  if (SameKey(start, FKeyBuffers[kiCurRangeStart]) && SameKey(end, FKeyBuffers[kiCurRangeEnd])) return false;
  std::vector<uint8_t> start_key(kKeyBufferSize), end_key(kKeyBufferSize);
  if (start.Modified) FHandle->GetKeyValues(start.Data.data(), start_key.data());
  if (end.Modified) FHandle->GetKeyValues(end.Data.data(), end_key.data());
  // A bound that was never modified is passed as nullptr, meaning no key on that side.
  FHandle->SetRange(true, start.Modified ? start_key.data() : nullptr, uint8_t(start.FieldCount),
                    end.Modified ? end_key.data() : nullptr, uint8_t(end.FieldCount));
  // Recorded only after SetRange succeeded; if it raises, the next call still sees a difference
  // and tries again.
  FKeyBuffers[kiCurRangeStart] = start;
  FKeyBuffers[kiCurRangeEnd] = end;
  return true;
}

bool TCorvaneDataSet::ResetKeyRange() {
  if (FHandle == nullptr || !FHandle->RangeInEffect()) return false;
  FHandle->ResetRange();
  // Blanks the wanted and the current bounds together, or ApplyKeyRange would set the old range
  // again. The loop relies on these kinds having consecutive enum values.
  for (int kind = kiRangeStart; kind <= kiCurRangeEnd; ++kind) InitKeyBuffer(FKeyBuffers[size_t(kind)]);
  return true;
}

void TCorvaneDataSet::SwitchToIndex(const std::string& IndexName) {
  CheckActive();
  // The range's keys belong to the old index, so it goes first. The cursor is then put on the
  // active record before the index changes, which lets the final Resync stay on that record.
  ResetKeyRange();
  UpdateCursorPos();
  FHandle->SetIndexName(IndexName);
  FKeySize = 0;
  FCaseInsIndex = false;
  FIndexFieldCount = 0;
  // Bookmark and record sizes can differ under the new index, so the buffers are laid out and
  // allocated again. If that fails they no longer fit the cursor, and the dataset is closed before
  // the error goes on.
  FBookmarkSize = FHandle->BookmarkSize();
  FRecordSize = FHandle->RecordSize();
  try {
    LayoutBuffers();
    FOldRecordBuffer.assign(FRecBufSize, 0);
    RecreateBuffers();
  } catch (...) {
    CloseAfterFailure();
    throw;
  }
  ReadIndexInformation();
  MarkIndexFields();
  Resync(0);
}

}  // namespace corvane
