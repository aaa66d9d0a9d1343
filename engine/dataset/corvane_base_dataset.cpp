/*
 * Connects the field layer to an engine cursor: it publishes the cursor's field definitions,
 * converts values on their way in and out of record images, and reads BLOBs by opening, copying
 * and freeing them. UsesPhysicalFields selects the numbering, and with it which family of cursor
 * calls is used. Value access starts from EngineFieldDefinition, so a field without a definition
 * reads as blank and is skipped on writing.
 */
#include "engine/dataset/corvane_base_dataset.h"

#include <vector>

#include "engine/cursor/data_cursor.h"
#include "engine/dataset/corvane_blob_stream.h"
#include "engine/dataset/dataset_errors.h"
#include "engine/dataset/engine_field_data.h"
#include "engine/storage/win1252.h"

namespace corvane {

void TCorvaneBaseDataSet::AddFieldDefinition(uint16_t FieldNum, const std::string& Name, uint8_t Compression,
                                             uint8_t CharCase, const std::string& Description,
                                             const std::string& Minimum, const std::string& Maximum,
                                             const std::string& Default, bool Required, uint16_t Size,
                                             TFieldType DataType) {
  (void)Compression, (void)CharCase, (void)Description, (void)Minimum, (void)Maximum, (void)Default;
  if (DataType == ftUnknown) return;
  // Holds back the collection's notices until the definition is complete, so listeners hear of it
  // once.
  TUpdateBracket bracket(&FieldDefs());
  new TFieldDef(&FieldDefs(), Name, DataType, Size, Required && DataType != ftAutoInc, FieldNum);
}

void TCorvaneBaseDataSet::AddEngineFieldDefinitions() {
  const bool physical = UsesPhysicalFields();
  const uint16_t count = physical ? FHandle->PhysicalFieldCount() : FHandle->FieldCount();
  // Numbers start at 1 and a skipped field leaves a gap: with field 2 hidden, fields 1 and 3 keep
  // their numbers and still match the cursor's.
  for (uint16_t i = 1; i <= count; ++i) {
    const TFieldDefinition* definition = EngineFieldDefinition(i);
    if (definition == nullptr || definition->Hidden) continue;
    const TUnpackedFieldDefinition u = UnpackFieldDefinition(*definition);
    AddFieldDefinition(i, u.Name, u.Compression, u.CharCase, u.Description, u.Minimum, u.Maximum, u.Default,
                       u.Required, u.Size, u.DataType);
  }
}

const TFieldDefinition* TCorvaneBaseDataSet::EngineFieldDefinition(int FieldNo) const {
  if (FHandle == nullptr || FieldNo < 1) return nullptr;
  if (UsesPhysicalFields()) {
    // Checked before the narrowing cast, since 65537 would otherwise wrap to field 1.
    if (FieldNo > FHandle->PhysicalFieldCount()) return nullptr;
    return FHandle->GetPhysicalFieldDefinitionByPos(uint16_t(FieldNo));
  }
  if (FieldNo > FHandle->FieldCount()) return nullptr;
  return FHandle->GetFieldDefinition(uint16_t(FieldNo));
}

// In physical numbering FieldNo is a position, while the cursor's field and BLOB calls take the
// number stored in the definition: position 3 holding FieldNum 7 answers 7. Mapped numbers pass
// through unchanged, as does a position without a definition.
uint16_t TCorvaneBaseDataSet::EngineFieldNum(int FieldNo) const {
  if (!UsesPhysicalFields()) return uint16_t(FieldNo);
  const TFieldDefinition* definition = EngineFieldDefinition(FieldNo);
  return definition ? definition->FieldNum : uint16_t(FieldNo);
}

bool TCorvaneBaseDataSet::ReadEngineField(TField* Field, const uint8_t* Record, std::string& Data) {
  const TFieldDefinition* definition = EngineFieldDefinition(Field->FieldNo());
  if (definition == nullptr || Record == nullptr) return false;
  // Most values fit the buffer on the stack.
  uint8_t small[64];
  std::vector<uint8_t> large;
  uint8_t* value = small;
  // A value of exactly 64 bytes still uses the stack; 65 bytes go to the vector, which lives until
  // the conversion below is done.
  if (definition->DataSize > sizeof small) {
    large.resize(definition->DataSize);
    value = large.data();
  }
  bool blank = true;
  if (UsesPhysicalFields()) FHandle->GetPhysicalField(definition->FieldNum, Record, value, blank);
  else FHandle->GetField(uint16_t(Field->FieldNo()), Record, value, blank);
  if (blank) return false;
  if (definition->DataType == dtBlob) {
    std::string content;
    // For a BLOB the call above only settles whether it is blank. The content is fetched through
    // GetActiveRecordBuffer and not from Record, so callers need Record to be the active image
    // here.
    GetBlobFieldData(Field->FieldNo(), content);
    Data = Field->DataType() == ftMemo || Field->DataType() == ftFmtMemo ? MemoTextFromBlob(content) : content;
    return true;
  }
  Data = EngineValueToFieldData(*definition, value);
  return true;
}

void TCorvaneBaseDataSet::WriteEngineField(TField* Field, uint8_t* Record, const std::string* Data) {
  const TFieldDefinition* definition = EngineFieldDefinition(Field->FieldNo());
  if (definition == nullptr || Record == nullptr) return;
  std::vector<uint8_t> value;
  if (Data != nullptr) value = FieldDataToEngineValue(*definition, *Data);
  // A null source stores NULL. The vector is declared outside the branch so that its bytes outlive
  // the put call.
  const void* source = Data != nullptr ? value.data() : nullptr;
  if (UsesPhysicalFields()) FHandle->PutPhysicalField(definition->FieldNum, Record, source);
  else FHandle->PutField(uint16_t(Field->FieldNo()), Record, source);
}

// Without a record or cursor it answers 0 and leaves Buffer as it was, so callers must go by the
// result and not by the buffer's length.
int32_t TCorvaneBaseDataSet::GetBlobFieldData(int FieldNo, std::string& Buffer) {
  uint8_t* record = GetActiveRecordBuffer();
  if (record == nullptr || FHandle == nullptr) return 0;
  const uint16_t number = EngineFieldNum(FieldNo);
  const bool physical = UsesPhysicalFields();
  int32_t size = 0;
  FHandle->OpenBlob(number, record, bomRead, physical, false, size);
  // Frees the BLOB on each way out, including an exception from the resize or the read. It is
  // built after OpenBlob, so an open that throws is not followed by a free.
  struct Release {
    TDataCursor* Cursor;
    uint16_t Number;
    uint8_t* Record;
    bool Physical;
    ~Release() { Cursor->FreeBlob(Number, Record, Physical, false); }
  } release{FHandle, number, record, physical};
  if (Buffer.size() < size_t(size)) Buffer.resize(size_t(size));
  uint32_t actual = 0;
  if (size > 0) FHandle->GetBlob(number, record, 0, Buffer.data(), uint32_t(size), actual, physical);
  // Cuts the buffer to what was read: a 10-byte Buffer and a 4-byte BLOB end as 4 bytes, and an
  // empty BLOB empties it.
  Buffer.resize(actual);
  return int32_t(actual);
}

std::unique_ptr<TStream> TCorvaneBaseDataSet::CreateBlobStream(TField* Field, TBlobStreamMode Mode) {
  auto* blob = dynamic_cast<TBlobField*>(Field);
  if (blob == nullptr) throw EInvalidCast();
  return std::make_unique<TCorvaneBlobStream>(blob, Mode);
}

void TCorvaneBaseDataSet::CloseBlob(TField* Field) {
  uint8_t* record = GetActiveRecordBuffer();
  if (record == nullptr || FHandle == nullptr) return;
  const uint16_t number = EngineFieldNum(Field->FieldNo());
  // Freed only when the cursor holds an open BLOB for this field and record, so closing twice does
  // nothing the second time.
  if (FHandle->ValidBlobHandle(number, record, UsesPhysicalFields()))
    FHandle->FreeBlob(number, record, UsesPhysicalFields(), false);
}

std::string TCorvaneBaseDataSet::MemoTextFromBlob(const std::string& Stored) const { return Win1252ToUtf8(Stored); }

std::string TCorvaneBaseDataSet::MemoTextToBlob(const std::string& Text) const { return Utf8ToWin1252(Text); }

}  // namespace corvane
