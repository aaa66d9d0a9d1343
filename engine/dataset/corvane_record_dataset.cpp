#include "engine/dataset/corvane_record_dataset.h"

#include "engine/cursor/data_cursor.h"
#include "engine/dataset/dataset_messages.h"
#include "engine/storage/md5_digest.h"

namespace corvane {

inline constexpr const char* SNoCursorHandle = "Error creating table handle";

TCorvaneRecordDataSet::TCorvaneRecordDataSet(TComponent* AOwner) : TCorvaneBaseDataSet(AOwner) {}

TCorvaneRecordDataSet::~TCorvaneRecordDataSet() {
  Destroying();
  Close();
}

uint8_t* TCorvaneRecordDataSet::GetActiveRecordBuffer() {
  return State() == dsOldValue ? OldRecordBuffer : RecordBuffer;
}

void TCorvaneRecordDataSet::InternalOpen() {
  if (FHandle == nullptr) DatabaseError(ComponentMessage(this, SNoCursorHandle));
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
  const TIndexDefinition& index = FHandle->GetIndexDefinition(pos == kPhysicalOrderPos || pos >= 32 ? 0 : pos);
  CaseInsIndex = index.KeyCaseInsensitive;
  IndexFieldCount = index.KeyFieldCount;
  for (int i = 0; i < IndexFieldCount && i < int(IndexFieldMap.size()); ++i) IndexFieldMap[size_t(i)] = index.KeyFields[size_t(i)];
  KeySize = index.KeySize;
}

void TCorvaneRecordDataSet::InternalFieldsBound() {
  for (TField* field : Fields()) {
    bool key = false;
    for (int i = 0; i < IndexFieldCount && field->FieldNo() > 0; ++i) key = key || IndexFieldMap[size_t(i)] == field->FieldNo();
    field->SetIsIndexField(key);
  }
}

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
  if (Field->FieldNo() > 0) WriteEngineField(Field, GetActiveRecordBuffer(), Data);
  DataEvent(deFieldChange, intptr_t(Field));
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
  if (d.Active()) d.Refresh();
  else d.Open();
}

void TCorvaneRecord::FinishEdit() {
  TCorvaneRecordDataSet& d = *FRecordDataSet;
  if (d.State() != dsEdit) return;
  if (d.Modified()) d.Post();
  else d.Cancel();
}

}  // namespace corvane
