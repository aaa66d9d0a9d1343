/*
 * Presents one record image as an open dataset and lets TCorvaneRecord move that dataset from
 * record to record. BindRecord stores the cursor and the images before it opens or refreshes,
 * since opening needs the cursor for field and index definitions. Navigation then only steps
 * Position around the single row, while field access picks the old or the current image by the
 * dataset's state. KeepOldRecord may copy the old image and its BLOBs beforehand; BindRecord
 * recognises that copy by its address, and old-value BLOB reads are then served from it.
 */
#include "engine/dataset/corvane_record_dataset.h"

#include "engine/cursor/data_cursor.h"
#include "engine/storage/blob_buffer.h"
#include "engine/storage/field_definition.h"
#include "engine/dataset/dataset_messages.h"
#include "engine/storage/md5_digest.h"

namespace corvane {

inline constexpr const char* SNoCursorHandle = "Error creating table handle";

TCorvaneRecordDataSet::TCorvaneRecordDataSet(TComponent* AOwner) : TCorvaneBaseDataSet(AOwner) {}

TCorvaneRecordDataSet::~TCorvaneRecordDataSet() {
  Destroying();
  // Closed here while this class's overrides are still in force; in the base destructor a virtual
  // call would no longer reach InternalClose above.
  Close();
}

uint8_t* TCorvaneRecordDataSet::GetActiveRecordBuffer() {
  return State() == dsOldValue ? OldRecordBuffer : RecordBuffer;
}

void TCorvaneRecordDataSet::InternalOpen() {
  if (FHandle == nullptr) DatabaseError(ComponentMessage(this, SNoCursorHandle));
  // Clearing the mark makes Update read the definitions again, as the cursor may differ from the
  // one of the last opening.
  FieldDefs().SetUpdated(false);
  FieldDefs().Update();
  ReadIndexInformation();
  Position = 0;
}

void TCorvaneRecordDataSet::InternalClose() {
  IndexFieldCount = 0;
  KeySize = 0;
  CaseInsIndex = false;
}

void TCorvaneRecordDataSet::ClearFieldDefinitions() { FieldDefs().Clear(); }

void TCorvaneRecordDataSet::InternalInitFieldDefs() {
  ClearFieldDefinitions();
  if (FHandle != nullptr) AddEngineFieldDefinitions();
}

void TCorvaneRecordDataSet::ReadIndexInformation() {
  const uint8_t pos = FHandle->IndexPos();
  // Physical order and positions from 32 up have no definition of their own here and use that of
  // index 0: position 3 reads 3, position 40 reads 0.
  const TIndexDefinition& index = FHandle->GetIndexDefinition(pos == kPhysicalOrderPos || pos >= 32 ? 0 : pos);
  CaseInsIndex = index.KeyCaseInsensitive;
  IndexFieldCount = index.KeyFieldCount;
  for (int i = 0; i < IndexFieldCount && i < int(IndexFieldMap.size()); ++i) IndexFieldMap[size_t(i)] = index.KeyFields[size_t(i)];
  KeySize = index.KeySize;
}

void TCorvaneRecordDataSet::InternalFieldsBound() {
  for (TField* field : Fields()) {
    bool key = false;
    // Fields numbered 0 or below have no place in the engine's record and are not compared, so
    // they end up as non-key fields.
    for (int i = 0; i < IndexFieldCount && field->FieldNo() > 0; ++i) key = key || IndexFieldMap[size_t(i)] == field->FieldNo();
    field->SetIsIndexField(key);
  }
}

// From Position 0, gmNext gives 1 (grOK) and then 2 (grEOF); from 2, gmPrior gives 1 (grOK) and
// then 0 (grBOF). The buffer is left untouched because field reads go to the bound image.
TGetResult TCorvaneRecordDataSet::GetRecord(TRecordBuf*, TGetMode GetMode, bool) {
  if (FHandle == nullptr) return grError;
  switch (GetMode) {
    case gmCurrent: return Position == 1 ? grOK : Position > 1 ? grEOF : grBOF;
    case gmNext: return ++Position < 2 ? grOK : grEOF;
    case gmPrior: return --Position < 1 ? grBOF : grOK;
  }
  return grError;
}

int TCorvaneRecordDataSet::RecordSize() const { return FHandle ? FHandle->RecordSize() : 0; }

int32_t TCorvaneRecordDataSet::RecordID() {
  return RecordBuffer != nullptr ? TCursorFields::GetRecordID(RecordBuffer) : 0;
}

std::string TCorvaneRecordDataSet::RecordHash() {
  if (FHandle == nullptr || RecordBuffer == nullptr) return std::string();
  TMD5Digest digest;
  FHandle->CalcRecordHash(RecordBuffer, digest);
  return MD5DigestToHex(digest);
}

bool TCorvaneRecordDataSet::GetFieldData(TField* Field, std::string& Data) {
  if (Field->FieldNo() < 1) return TDataSet::GetFieldData(Field, Data);
  if (FHandle == nullptr) return false;
  return ReadEngineField(Field, GetActiveRecordBuffer(), Data);
}

void TCorvaneRecordDataSet::SetFieldData(TField* Field, const std::string* Data) {
  const TDataSetState state = State();
  if (state != dsEdit && state != dsInsert && state != dsSetKey) return;
  if (FHandle == nullptr) return;
  // A field without an engine number writes nothing here but still raises the change event. The
  // event follows the write, so its handlers read the new value.
  if (Field->FieldNo() > 0) WriteEngineField(Field, GetActiveRecordBuffer(), Data);
  DataEvent(deFieldChange, intptr_t(Field));
}

// Returns nullptr outside the old-value state, when the bound old image is not the kept copy, or
// when this BLOB was not kept; both callers then fall back to the base class. The map is keyed by
// engine field number, hence the conversion.
const std::string* TCorvaneRecordDataSet::KeptOldBlob(int FieldNo) const {
  if (State() != dsOldValue || KeptOldBlobs == nullptr || FieldNo < 1) return nullptr;
  auto kept = KeptOldBlobs->find(EngineFieldNum(FieldNo));
  return kept != KeptOldBlobs->end() ? &kept->second : nullptr;
}

std::unique_ptr<TStream> TCorvaneRecordDataSet::CreateBlobStream(TField* Field, TBlobStreamMode Mode) {
  if (const std::string* kept = KeptOldBlob(Field->FieldNo())) return std::make_unique<TMemoryStream>(*kept);
  return TCorvaneBaseDataSet::CreateBlobStream(Field, Mode);
}

int32_t TCorvaneRecordDataSet::GetBlobFieldData(int FieldNo, std::string& Buffer) {
  const std::string* kept = KeptOldBlob(FieldNo);
  if (kept == nullptr) return TCorvaneBaseDataSet::GetBlobFieldData(FieldNo, Buffer);
  Buffer = *kept;
  return int32_t(Buffer.size());
}

// ---- TCorvaneRecord

TCorvaneRecord::TCorvaneRecord() : FRecordDataSet(std::make_unique<TCorvaneRecordDataSet>(nullptr)) {}

TCorvaneRecord::~TCorvaneRecord() = default;

TVariant TCorvaneRecord::GetFieldValue(const std::string& FieldName) const {
  return FRecordDataSet->FieldByName(FieldName)->Value();
}

void TCorvaneRecord::SetFieldValue(const std::string& FieldName, const TVariant& Value) {
  FRecordDataSet->FieldByName(FieldName)->SetValue(Value);
}

std::vector<std::string> TCorvaneRecord::GetFieldNames() const {
  std::vector<std::string> names;
  for (TField* field : FRecordDataSet->Fields()) names.push_back(field->FieldName());
  return names;
}

void TCorvaneRecord::BindRecord(TDataCursor* Cursor, int32_t RecordNumber, bool PhysicalFields,
                                uint8_t* OldRecordBuffer, uint8_t* RecordBuffer) {
  TCorvaneRecordDataSet& d = *FRecordDataSet;
  d.FHandle = Cursor;
  d.RecordNumber = RecordNumber;
  d.PhysicalFields = PhysicalFields;
  d.OldRecordBuffer = OldRecordBuffer;
  d.RecordBuffer = RecordBuffer;
  // FOldKept is tested first because the address of an empty vector may be null and would then
  // match a null OldRecordBuffer.
  d.KeptOldBlobs = FOldKept && OldRecordBuffer == FOldImage.data() ? &FOldBlobs : nullptr;
  if (d.Active()) d.Refresh();
  else d.Open();
}

void TCorvaneRecord::FinishEdit() {
  TCorvaneRecordDataSet& d = *FRecordDataSet;
  if (d.State() != dsEdit) return;
  if (d.Modified()) d.Post();
  else d.Cancel();
}

void TCorvaneRecord::KeepOldRecord(TDataCursor* Cursor, int32_t RecordNumber, bool PhysicalFields,
                                   const uint8_t* OldRecordBuffer) {
  // Done before the null checks, so a call without a cursor or image leaves no earlier copy in
  // place.
  DropOldRecord();
  if (Cursor == nullptr || OldRecordBuffer == nullptr) return;
  FOldImage.assign(OldRecordBuffer, OldRecordBuffer + Cursor->RecordSize());
  const uint16_t count = PhysicalFields ? Cursor->PhysicalFieldCount() : Cursor->FieldCount();
  for (uint16_t pos = 1; pos <= count; ++pos) {
    const TFieldDefinition& field =
        PhysicalFields ? *Cursor->GetPhysicalFieldDefinitionByPos(pos) : *Cursor->GetFieldDefinitionByPos(pos);
    // A BLOB skipped here gets no entry in FOldBlobs, so reading it goes the base class's way.
    if (field.DataType != dtBlob || FOldImage[field.Offset] == 0) continue;
    // Read through a scratch image: opening a BLOB writes its handle into
    // the slot.
    std::vector<uint8_t> scratch = FOldImage;
    try {
      int32_t size = 0;
      Cursor->OpenBlob(field.FieldNum, scratch.data(), bomRead, PhysicalFields, false, size);
      // Created only after OpenBlob succeeded, so only an opened BLOB is freed, also when GetBlob
      // throws. The destructor swallows errors because an exception leaving it would end the
      // program.
      struct TRelease {
        TDataCursor* Cursor;
        const TFieldDefinition& Field;
        uint8_t* Image;
        bool Physical;
        ~TRelease() {
          try {
            Cursor->FreeBlob(Field.FieldNum, Image, Physical, false);
          } catch (...) {
          }
        }
      } release{Cursor, field, scratch.data(), PhysicalFields};
      std::string content(size_t(size < 0 ? 0 : size), '\0');
      uint32_t actual = 0;
      if (!content.empty())
        Cursor->GetBlob(field.FieldNum, scratch.data(), 0, content.data(), uint32_t(content.size()), actual,
                        PhysicalFields);
      // Cut to what was really read: a reported size of 100 with 80 bytes delivered keeps 80. A
      // size of zero or less skips GetBlob and is kept as an empty value.
      content.resize(actual);
      FOldBlobs[field.FieldNum] = std::move(content);
    } catch (const std::exception&) {
      // Left to the table: the value is read from it, if it still can be.
    }
  }
  FOldNumber = RecordNumber;
  // Set last, so a copy broken off by an escaping exception does not count as kept.
  FOldKept = true;
}

uint8_t* TCorvaneRecord::KeptOldRecord(int32_t RecordNumber) {
  // The number must match too, so the copy of one record is not shown as the old image of another.
  return FOldKept && FOldNumber == RecordNumber ? FOldImage.data() : nullptr;
}

void TCorvaneRecord::DropOldRecord() {
  TCorvaneRecordDataSet& d = *FRecordDataSet;
  // The dataset may still point into this copy, so both pointers are detached before the memory is
  // cleared. The old image falls back to the current one, which leaves old-value reads showing the
  // current values.
  if (d.KeptOldBlobs == &FOldBlobs) d.KeptOldBlobs = nullptr;
  if (FOldKept && d.OldRecordBuffer == FOldImage.data()) d.OldRecordBuffer = d.RecordBuffer;
  FOldImage.clear();
  FOldBlobs.clear();
  FOldNumber = 0;
  FOldKept = false;
}

}  // namespace corvane
