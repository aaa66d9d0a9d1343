// TCorvaneDataSet: field access and editing (new records, edit, post,
// cancel, delete).
#include <cstring>

#include "engine/cursor/data_cursor.h"
#include "engine/dataset/corvane_blob_stream.h"
#include "engine/dataset/corvane_dataset.h"
#include "engine/dataset/dataset_messages.h"

namespace corvane {

// ---- calculated fields

bool TCorvaneDataSet::ReadCalcField(TCorvaneRecordBuf* Buffer, const TField* Field, std::string& Data) const {
  // CalcIndex is the field's slot in FCalcOffsets. A slot outside the table, or a missing buffer,
  // reads as no value.
  const int slot = Field->CalcIndex();
  if (Buffer == nullptr || slot < 0 || slot >= int(FCalcOffsets.size())) return false;
  const uint8_t* area = Buffer->Data.data() + FRecordSize + FCalcOffsets[size_t(slot)];
  if (area[0] == 0) return false;
  // The length is stored low byte first: 300 bytes are kept as 0x2C, 0x01 and read back as 44 + 1
  // * 256.
  const uint16_t length = uint16_t(area[1] | (area[2] << 8));
  Data.assign(reinterpret_cast<const char*>(area + 3), length);
  return true;
}

void TCorvaneDataSet::WriteCalcField(TCorvaneRecordBuf* Buffer, const TField* Field, const std::string* Data) {
  const int slot = Field->CalcIndex();
  if (Buffer == nullptr || slot < 0 || slot >= int(FCalcOffsets.size())) return;
  uint8_t* area = Buffer->Data.data() + FRecordSize + FCalcOffsets[size_t(slot)];
  const size_t room = CalcSlotSize(Field);
  // The whole slot is cleared first, so a null leaves the value-present byte 0 and ReadCalcField
  // answers false, and a shorter value leaves no bytes of the previous one behind.
  std::memset(area, 0, 3 + room);
  if (Data == nullptr) return;
  // A value longer than the slot is cut to its room without an error; writing it whole would run
  // into the bytes behind the slot.
  const size_t length = std::min(Data->size(), room);
  area[0] = 1;
  area[1] = uint8_t(length & 0xFF);
  area[2] = uint8_t(length >> 8);
  std::memcpy(area + 3, Data->data(), length);
}

void TCorvaneDataSet::ClearCalcFields(TRecordBuf* Buffer) {
  if (FCalcFieldsSize > 0) std::memset(ImageOf(Buffer) + FRecordSize, 0, FCalcFieldsSize);
}

// ---- field access

bool TCorvaneDataSet::GetFieldData(TField* Field, std::string& Data) {
  // Fields with a positive FieldNo live in the record image; the others are read from the
  // calculated area behind it.
  if (Field->FieldNo() > 0) {
    uint8_t* image = GetActiveRecordBuffer();
    return image != nullptr && FHandle != nullptr && ReadEngineField(Field, image, Data);
  }
  switch (State()) {
    case dsBrowse:
    case dsEdit:
    case dsInsert:
    case dsCalcFields:
    case dsBlockRead: return ReadCalcField(StateRecBuf(), Field, Data);
    case dsFilter:
      if (FFilterRecBuf != nullptr) return ReadCalcField(FFilterRecBuf, Field, Data);
      return true;
    default: return true;
  }
}

void TCorvaneDataSet::SetFieldData(TField* Field, const std::string* Data) {
  const TDataSetState state = State();
  if (state == dsOldValue) DatabaseErrorFmt(SFieldReadOnly, Field->DisplayLabel());
  if (state != dsEdit && state != dsInsert && state != dsSetKey && state != dsCalcFields && state != dsFilter &&
      state != dsNewValue && state != dsInternalCalc)
    DatabaseError(ComponentMessage(this, SCorvaneNotEditing));
  // A search key can hold only engine fields, and only those of the current index when that index
  // has fields; with FIndexFieldCount 0, any engine field passes.
  if (state == dsSetKey && (Field->FieldNo() < 1 || (FIndexFieldCount > 0 && !Field->IsIndexField())))
    DatabaseErrorFmt(SNotIndexField, Field->DisplayLabel());
  if (Field->FieldNo() < 1) {
    WriteCalcField(StateRecBuf(), Field, Data);
  } else {
    // Calculating may fill calculated fields only, never the stored record.
    if (state == dsCalcFields) DatabaseError(ComponentMessage(this, SCorvaneNotEditing));
    // Key and filter values are not changes to a record, so read-only fields accept them.
    if (Field->ReadOnly() && state != dsSetKey && state != dsFilter)
      DatabaseErrorFmt(SFieldReadOnly, Field->DisplayLabel());
    // Validation comes before the write, so a value it rejects by raising never reaches the record
    // image.
    Field->Validate(Data);
    if (Field->FieldKind() != fkInternalCalc) WriteEngineField(Field, GetActiveRecordBuffer(), Data);
  }
  if (state == dsCalcFields || state == dsFilter || state == dsNewValue) return;
  DataEvent(deFieldChange, intptr_t(Field));
  if (Field->FieldKind() != fkData || FHandle == nullptr || !FHandle->HasExpressionFields()) return;
  // Computed columns show their new values.
  for (TField* other : Fields()) {
    const TFieldKind kind = other->FieldKind();
    if (other == Field || (kind != fkData && kind != fkInternalCalc && kind != fkAggregate)) continue;
    const TFieldDefinition* definition = EngineFieldDefinition(other->FieldNo());
    if (definition != nullptr && definition->ExpressionField) DataEvent(deFieldChange, intptr_t(other));
  }
}

void TCorvaneDataSet::StoreFieldData(TField* Field, const std::string* Data) {
  WriteEngineField(Field, GetActiveRecordBuffer(), Data);
}

// ---- new records

void TCorvaneDataSet::InternalInitRecord(TRecordBuf* Buffer) {
  // Clearing comes before the cursor's InitRecord, which would otherwise lose what it wrote. It
  // covers the entire buffer, so calculated fields start without a value.
  std::memset(ImageOf(Buffer), 0, FRecBufSize);
  FHandle->InitRecord(ImageOf(Buffer));
}

void TCorvaneDataSet::InitRecord(TRecordBuf* Buffer) {
  TCorvaneBaseDataSet::InitRecord(Buffer);
  // The new record starts with record number 0, the inserted flag and a zeroed bookmark, so
  // nothing from the buffer's earlier record remains.
  std::memset(ImageOf(Buffer) + FRecInfoOfs, 0, 4);
  SetBookmarkFlag(Buffer, bfInserted);
  std::memset(ImageOf(Buffer) + FBookmarkOfs, 0, FBookmarkSize);
}

void TCorvaneDataSet::DoOnNewRecord() {
  uint8_t* image = BufferedRecordCount() > 0 ? ImageOf(ActiveBuffer()) : nullptr;
  if (CopyOnAppend && image != nullptr) {
    // The cursor is brought to the dataset's position before cloning, since the clone is taken
    // from the cursor's current record.
    CursorPosChanged();
    UpdateCursorPos();
    if (FHandle->CloneCurrentRecord(image) == 0) {
      // The copied values also become the old values. If cloning fails, the image is initialised
      // again and the old values are blank, as without CopyOnAppend.
      std::memcpy(FOldRecordBuffer.data(), image, FRecordSize);
    } else {
      FHandle->InitRecord(image);
      FHandle->ClearRecord(FOldRecordBuffer.data());
    }
  } else {
    FHandle->ClearRecord(FOldRecordBuffer.data());
  }
  TCorvaneBaseDataSet::DoOnNewRecord();
}

// ---- edit, post, cancel, delete

void TCorvaneDataSet::InternalEdit() {
  uint8_t* image = ImageOf(ActiveBuffer());
  const uint16_t code = FHandle->GetCurrentRecord(image, true);
  if (code != 0) FHandle->CheckError(code, "");
  // The snapshot is taken after the reread, so the old values are those the cursor just delivered,
  // not what the buffer held before. A failed read raises first and leaves the previous snapshot.
  std::memcpy(FOldRecordBuffer.data(), image, FRecordSize);
}

void TCorvaneDataSet::InternalPost() {
  uint8_t* image = ImageOf(ActiveBuffer());
  if (State() == dsEdit) FHandle->ModifyRecord(image);
  else FHandle->AppendRecord(image);
}

void TCorvaneDataSet::InternalCancel() {
  try {
    uint8_t* image = ImageOf(ActiveBuffer());
    // Only an edit has an existing record to cancel in the cursor; BLOBs are cancelled for inserts
    // too.
    if (State() == dsEdit) FHandle->CancelRecord();
    FHandle->CancelAllBlobs(image);
  } catch (...) {
    // An error during destruction is swallowed, because an exception leaving a destructor would
    // end the program.
    if (!IsDestroying()) throw;
  }
}

void TCorvaneDataSet::DoBeforeDelete() {
  // The old values are saved before the base class does its before-delete work; an empty dataset
  // has no record to copy.
  if (BufferedRecordCount() > 0) std::memcpy(FOldRecordBuffer.data(), ImageOf(ActiveBuffer()), FRecordSize);
  TCorvaneBaseDataSet::DoBeforeDelete();
}

void TCorvaneDataSet::InternalDelete() {
  uint8_t* image = ImageOf(ActiveBuffer());
  FHandle->CancelAllBlobs(image);
  for (TField* field : Fields())
    if (auto* blob = dynamic_cast<TBlobField*>(field)) blob->SetModified(false);
  FHandle->DeleteRecord(image);
}

}  // namespace corvane
