/*
 * Manages the two field lists of a cursor and moves values between caller buffers and record
 * images. The physical list belongs to the table and is only pointed to; the exposed list is a
 * private copy that a mapping may replace, with expression fields behind the physical record.
 * LoadFieldDefinitions must bind both before fields are looked up by position or name. Reads go
 * from a lookup to ReadValue, writes to StoreValue, and a write to an ordinary field then
 * recalculates the expression fields in the same record buffer.
 */
#include "engine/cursor/cursor_fields.h"

#include <cstring>

#include "engine/storage/bcd.h"
#include "engine/storage/error_catalogue.h"
#include "engine/storage/le_bytes.h"
#include "engine/storage/locale_compare.h"
#include "engine/storage/memory_errors.h"
#include "engine/storage/record_image.h"
#include "engine/storage/table_names.h"

namespace corvane {

namespace {

// These two numbers resolve to definitions the cursor holds itself, outside both lists. They can
// be read through the field routines, while writes to them are ignored.
bool IsSystemFieldNum(uint16_t number) {
  return number == kRecordIDFieldNum || number == kRecordHashFieldNum;
}

// Bytes of a field's value that field access moves: a BLOB's handle only.
uint16_t AccessSize(const TFieldDefinition& field) {
  // A BLOB's slot also holds a signature, which has its own get and put routines, so only the
  // first 4 bytes of the value are moved.
  return field.DataType == dtBlob ? 4 : field.DataSize;
}

// Sets a flag for the lifetime of the guard.
class TFlagGuard {
 public:
  // The destructor sets the flag to false rather than to its earlier value, so a guard may only be
  // made while the flag is false. It also clears the flag when an exception leaves the scope.
  explicit TFlagGuard(bool& flag) : FFlag(flag) { FFlag = true; }
  ~TFlagGuard() { FFlag = false; }
  TFlagGuard(const TFlagGuard&) = delete;
  TFlagGuard& operator=(const TFlagGuard&) = delete;

 private:
  bool& FFlag;
};

}  // namespace

// --- Binding ---

void TCursorFields::LoadFieldDefinitions(const std::vector<TFieldDefinition>& PhysicalFields,
                                         uint16_t PhysicalRecordSize, int32_t LocaleID,
                                         TFieldOriginKind Origin, const std::string& TableName,
                                         const std::string& DatabaseOrigin) {
  // Only the address is kept: the vector must outlive this binding, until FreeFieldDefinitions or
  // another load replaces it.
  FPhysicalFields = &PhysicalFields;
  FPhysicalRecordSize = PhysicalRecordSize;
  FRecordSize = PhysicalRecordSize;
  FLocaleID = LocaleID;
  // The exposed list is a copy, so origins and later mappings do not alter the table's own
  // definitions.
  FFieldDefinitions = PhysicalFields;
  FFieldCount = static_cast<uint16_t>(FFieldDefinitions.size());
  SummariseFields();
  for (TFieldDefinition& f : FFieldDefinitions) SetFieldOrigin(f, Origin, TableName, DatabaseOrigin);
  FHashWorkBuffer.assign(FRecordSize, 0);
}

// Rebuilds the four flags from nothing, so it must run again whenever the exposed list is
// replaced. FHasExpressionFields depends on the exposed fields alone; the others can also be set
// by physical fields the cursor does not show.
void TCursorFields::SummariseFields() {
  FHasValidityChecks = FHasDefaultValues = FHasExpressionFields = FHasAutoIncFields = false;
  auto rules = [this](const TFieldDefinition& f) {
    if (f.DataType == dtInteger && f.SubType == stAutoInc) FHasAutoIncFields = true;
    if (f.Required || !f.Minimum.empty() || !f.Maximum.empty()) FHasValidityChecks = true;
    if (!f.Default.empty()) FHasDefaultValues = true;
  };
  for (const TFieldDefinition& f : FFieldDefinitions) {
    rules(f);
    if (f.ExpressionField) FHasExpressionFields = true;
  }
  // A table's records keep the table's defaults, checks and auto-increment
  // values (the rules work on the physical fields) whatever fields show.
  if (FPhysicalFields && HoldsTableRecords())
    for (const TFieldDefinition& f : *FPhysicalFields) rules(f);
}

void TCursorFields::SetFieldOrigin(TFieldDefinition& Field, TFieldOriginKind Origin, const std::string& TableName,
                                   const std::string& DatabaseOrigin) {
  switch (Origin) {
    case TFieldOriginKind::foTable:
      // A field Qty of table Orders gets the origin Orders.Qty, cut to kMaxFieldOriginLength.
      Field.FieldOrigin = (TableName + "." + Field.FieldName).substr(0, kMaxFieldOriginLength);
      Field.OriginFieldNum = Field.FieldNum;
      Field.FieldDatabaseOrigin = DatabaseOrigin.substr(0, kMaxFieldOriginLength);
      break;
    case TFieldOriginKind::foResultSet:
      // Only the number is set here; the origin texts already in the definition stay.
      Field.OriginFieldNum = Field.FieldNum;
      break;
    case TFieldOriginKind::foSourceTable:
      break;
  }
}

// Drops the pointer to the physical fields without freeing them. Afterwards the physical count is
// 0 and only the two system fields can still be found as physical ones.
void TCursorFields::FreeFieldDefinitions() {
  FFieldDefinitions.clear();
  FPhysicalFields = nullptr;
  FFieldCount = FRecordSize = FPhysicalRecordSize = 0;
  FLocaleID = 0;
  FHasValidityChecks = FHasDefaultValues = FHasExpressionFields = FHasAutoIncFields = false;
  FHashWorkBuffer.clear();
}

uint16_t TCursorFields::PhysicalFieldCount() const {
  return FPhysicalFields ? static_cast<uint16_t>(FPhysicalFields->size()) : 0;
}

// Counts the table's own BLOB fields, whether or not the cursor exposes them.
uint16_t TCursorFields::BlobFieldCount() const {
  uint16_t count = 0;
  if (FPhysicalFields)
    for (const TFieldDefinition& f : *FPhysicalFields)
      if (f.DataType == dtBlob) ++count;
  return count;
}

// --- Errors ---

void TCursorFields::RaiseFieldError(uint16_t Code, const std::string& FieldName,
                                    const std::string& IndexName) const {
  TErrorContext context = CursorErrorContext();
  context.FieldName = FieldName;
  context.IndexName = IndexName;
  RaiseError(Code, context);
}

// --- Definitions of the cursor's fields ---

TFieldDefinition* TCursorFields::GetFieldDefinition(uint16_t FieldNum) {
  // While the structure is being altered, FieldNum is matched against each definition's own
  // number; at other times it is a position from 1. With fields numbered 1, 2 and 4, the value 3
  // finds the third field by position but raises an error by number.
  return FAlteringStructure ? GetFieldDefinitionByNumber(FieldNum) : GetFieldDefinitionByPos(FieldNum);
}

TFieldDefinition* TCursorFields::GetFieldDefinitionByNumber(uint16_t FieldNum) {
  for (TFieldDefinition& f : FFieldDefinitions)
    if (f.FieldNum == FieldNum) return &f;
  RaiseFieldError(CORVANE_OUTOFRANGE, std::to_string(FieldNum));
}

// The pointer leads into FFieldDefinitions and is no longer valid once that list is replaced or
// cleared.
TFieldDefinition* TCursorFields::GetFieldDefinitionByPos(uint16_t FieldPos) {
  if (FieldPos < 1 || FieldPos > FFieldCount)
    RaiseFieldError(CORVANE_OUTOFRANGE, "", std::to_string(FieldPos));
  return &FFieldDefinitions[FieldPos - 1];
}

TFieldDefinition* TCursorFields::GetFieldDefinitionByName(const std::string& FieldName) {
  for (TFieldDefinition& f : FFieldDefinitions)
    if (SameNameIgnoringCase(f.FieldName, FieldName)) return &f;
  RaiseFieldError(CORVANE_OUTOFRANGE, FieldName);
}

bool TCursorFields::FieldExists(const std::string& FieldName) const {
  for (const TFieldDefinition& f : FFieldDefinitions)
    if (SameNameIgnoringCase(f.FieldName, FieldName)) return true;
  return false;
}

void TCursorFields::UpdateFieldDefinitionByPos(uint16_t FieldPos, const TFieldDefinition& Definition) {
  *GetFieldDefinitionByPos(FieldPos) = Definition;
}

// --- Physical definitions ---

const TFieldDefinition* TCursorFields::FindPhysicalField(uint16_t FieldNum) const {
  // The system fields are resolved first, so they are found even when no table is bound.
  if (FieldNum == kRecordIDFieldNum) return &FRecordIDField;
  if (FieldNum == kRecordHashFieldNum) return &FRecordHashField;
  if (FPhysicalFields == nullptr) return nullptr;
  const std::vector<TFieldDefinition>& fields = *FPhysicalFields;
  // Field numbers are positions unless a restructure renumbered them.
  if (FieldNum >= 1 && FieldNum <= fields.size() && fields[FieldNum - 1].FieldNum == FieldNum)
    return &fields[FieldNum - 1];
  // Reached when the number is not the position: with fields numbered 1, 2 and 4, asking for 4 is
  // past the size of 3 and is found here.
  for (const TFieldDefinition& f : fields)
    if (f.FieldNum == FieldNum) return &f;
  return nullptr;
}

const TFieldDefinition* TCursorFields::GetPhysicalFieldDefinition(uint16_t FieldNum) const {
  return GetPhysicalFieldDefinitionByNumber(FieldNum);
}

const TFieldDefinition* TCursorFields::GetPhysicalFieldDefinitionByNumber(uint16_t FieldNum) const {
  const TFieldDefinition* f = FindPhysicalField(FieldNum);
  if (f == nullptr) RaiseFieldError(CORVANE_OUTOFRANGE, std::to_string(FieldNum));
  return f;
}

const TFieldDefinition* TCursorFields::GetPhysicalFieldDefinitionByPos(uint16_t FieldPos) const {
  if (FieldPos < 1 || FieldPos > PhysicalFieldCount())
    RaiseFieldError(CORVANE_OUTOFRANGE, "", std::to_string(FieldPos));
  return &(*FPhysicalFields)[FieldPos - 1];
}

const TFieldDefinition* TCursorFields::GetPhysicalFieldDefinitionByName(const std::string& FieldName) const {
  const uint16_t number = GetPhysicalFieldNumber(FieldName);
  if (number == 0) RaiseFieldError(CORVANE_OUTOFRANGE, FieldName);
  return GetPhysicalFieldDefinitionByNumber(number);
}

const TFieldDefinition* TCursorFields::GetPhysicalFieldDefinitionForFieldName(const std::string& FieldName) {
  const TFieldDefinition* field = GetFieldDefinitionByName(FieldName);
  // An origin number of 0 means no physical field stands behind this one. Callers must expect null
  // here, although an unknown name raises an error.
  if (field->OriginFieldNum == 0) return nullptr;
  return GetPhysicalFieldDefinitionByNumber(field->OriginFieldNum);
}

// Returns 0 for an unknown name, which GetPhysicalFieldDefinitionByName turns into an error. The
// system names are tested first and win over a table field of the same name.
uint16_t TCursorFields::GetPhysicalFieldNumber(const std::string& FieldName) const {
  if (SameNameIgnoringCase(FieldName, FRecordIDField.FieldName)) return kRecordIDFieldNum;
  if (SameNameIgnoringCase(FieldName, FRecordHashField.FieldName)) return kRecordHashFieldNum;
  if (FPhysicalFields)
    for (const TFieldDefinition& f : *FPhysicalFields)
      if (SameNameIgnoringCase(f.FieldName, FieldName)) return f.FieldNum;
  return 0;
}

// --- Field values ---

namespace {

void ReadValue(const TFieldDefinition& field, const uint8_t* record, void* buffer, bool& is_blank) {
  // A null field still has its bytes copied, so callers must go by is_blank and not by the buffer.
  // A null buffer asks only whether the field is blank.
  is_blank = FieldIsNull(record, field);
  if (buffer != nullptr) std::memcpy(buffer, FieldValue(record, field), AccessSize(field));
}

}  // namespace

void TCursorFields::GetField(uint16_t FieldNum, const uint8_t* RecordBuffer, void* FieldBuffer,
                             bool& IsBlank) {
  const TFieldDefinition& field =
      IsSystemFieldNum(FieldNum) ? *FindPhysicalField(FieldNum) : *GetFieldDefinition(FieldNum);
  ReadValue(field, RecordBuffer, FieldBuffer, IsBlank);
}

void TCursorFields::GetPhysicalField(uint16_t FieldNum, const uint8_t* RecordBuffer, void* FieldBuffer,
                                     bool& IsBlank) const {
  ReadValue(*GetPhysicalFieldDefinitionByNumber(FieldNum), RecordBuffer, FieldBuffer, IsBlank);
}

// Writes one value and its null flag without recalculating expressions; the public put routines do
// that afterwards. A null buffer stores null.
void TCursorFields::StoreValue(const TFieldDefinition& field, uint8_t* record, const void* buffer,
                               bool blob_empty) const {
  uint8_t* value = FieldValue(record, field);
  if (buffer == nullptr) {
    // A BLOB keeps its slot bytes when it is set to null; other types are zeroed, so no old value
    // stays in the record.
    if (field.DataType != dtBlob) std::memset(value, 0, field.DataSize);
    SetFieldNull(record, field, true);
    return;
  }
  switch (field.DataType) {
    case dtString: {
      // Clearing the whole slot first leaves zeros behind a shorter text and ends it, as the
      // copies below write no terminator.
      std::memset(value, 0, field.DataSize);
      if (field.DataSize == 0) {
        SetFieldNull(record, field, true);
        return;
      }
      const char* text = static_cast<const char*>(buffer);
      bool empty;
      if (field.SubType == stWideChar) {
        // Two bytes per character; a zero character ends the text.
        size_t units = 0;
        // One byte is held back before halving: a DataSize of 21 or 22 gives at most 10
        // characters.
        const size_t max_units = (field.DataSize - 1u) / 2u;
        while (units < max_units && (text[2 * units] != 0 || text[2 * units + 1] != 0)) ++units;
        while (units > 0 && text[2 * units - 2] == ' ' && text[2 * units - 1] == 0) --units;
        std::memcpy(value, text, 2 * units);
        empty = units == 0;
      } else {
        // At most DataSize - 1 bytes are read, so the text may fill the slot without a terminator
        // of its own: a DataSize of 21 takes 20 characters.
        size_t length = strnlen(text, field.DataSize - 1u);
        // Trailing spaces are part of a fixed-length value. For other strings "ab  " is stored as
        // "ab", and a text of spaces alone becomes empty.
        if (field.SubType != stFixedChar)
          while (length > 0 && text[length - 1] == ' ') --length;
        std::memcpy(value, text, length);
        char* stored = reinterpret_cast<char*>(value);
        // The case change works in place and relies on the zero byte left behind the text. Wide
        // text does not pass through here and keeps its case.
        if (field.CharCase == 1) LocaleLowerText(FLocaleID, stored);
        else if (field.CharCase == 2) LocaleUpperText(FLocaleID, stored);
        empty = length == 0;
      }
      // An empty text and a null are the same in a record: storing "" sets the null flag.
      SetFieldNull(record, field, empty);
      return;
    }
    case dtBlob: {
      std::memcpy(value, buffer, 4);
      // The null flag follows blob_empty only for a negative handle; with any other handle it
      // stays as it was.
      if (GetLEInt32(value) < 0) SetFieldNull(record, field, blob_empty);
      return;
    }
    case dtBoolean:
      // Stored as exactly 0 or 1, so equal truth values have equal bytes: a caller's 0xFFFF
      // becomes 1.
      PutLE16(value, GetLE16(static_cast<const uint8_t*>(buffer)) != 0 ? 1 : 0);
      SetFieldNull(record, field, false);
      return;
    default:
      // Copies DataSize bytes unchecked, so the caller's buffer must be at least that long.
      std::memcpy(value, buffer, field.DataSize);
      SetFieldNull(record, field, false);
      return;
  }
}

void TCursorFields::PutField(uint16_t FieldNum, uint8_t* RecordBuffer, const void* FieldBuffer,
                             bool WriteToExpressions, bool BlobEmpty) try {
  if (IsSystemFieldNum(FieldNum)) return;
  const TFieldDefinition& field = *GetFieldDefinition(FieldNum);
  // An ordinary write to an expression field is dropped without an error; only a caller passing
  // WriteToExpressions can store into it.
  if (field.ExpressionField && !WriteToExpressions) return;
  // A decimal is stored only when it reads back as the value it holds.
  TCurrency decimal = 0;
  // Tested before StoreValue, so a refused decimal leaves the record as it was. The top bit of the
  // second byte decides between the minimum and the maximum error.
  if (FieldBuffer != nullptr && field.DataType == dtBCD &&
      !TryEngineBCDToCurrency(static_cast<const uint8_t*>(FieldBuffer), decimal))
    RaiseFieldError((static_cast<const uint8_t*>(FieldBuffer)[1] & 0x80) != 0 ? CORVANE_MINVALERR : CORVANE_MAXVALERR,
                    field.FieldName);
  StoreValue(field, RecordBuffer, FieldBuffer, BlobEmpty);
  // Runs after the store, so the expressions see the new value. Writing an expression field does
  // not start a recalculation.
  if (!field.ExpressionField) CalculateExpressionFields(RecordBuffer);
} CORVANE_MEMORY_ERRORS

void TCursorFields::PutPhysicalField(uint16_t FieldNum, uint8_t* RecordBuffer, const void* FieldBuffer,
                                     bool BlobEmpty) try {
  if (IsSystemFieldNum(FieldNum)) return;
  // Looked up by the table's field number, so it reaches fields the cursor does not expose and
  // does not depend on FAlteringStructure.
  const TFieldDefinition& field = *GetPhysicalFieldDefinitionByNumber(FieldNum);
  StoreValue(field, RecordBuffer, FieldBuffer, BlobEmpty);
  if (!field.ExpressionField) CalculateExpressionFields(RecordBuffer);
} CORVANE_MEMORY_ERRORS

void TCursorFields::CalculateExpressionFields(uint8_t* RecordBuffer) {
  // A calculator that stores fields through PutField would come back here; FCalculatingFields ends
  // that second call at once instead of recursing.
  if (!FHasExpressionFields || FCalculatingFields || FExpressionFieldCalculator == nullptr) return;
  TFlagGuard calculating(FCalculatingFields);
  FExpressionFieldCalculator->CalculateExpressionFields(RecordBuffer);
}

// --- Record prefix ---

uint32_t TCursorFields::GetRecordNo(const uint8_t* RecordBuffer) { return GetRecordNumberWord(RecordBuffer); }
void TCursorFields::PutRecordNo(uint8_t* RecordBuffer, uint32_t RecordNo) {
  SetRecordNumberWord(RecordBuffer, RecordNo);
}
int32_t TCursorFields::GetRecordID(const uint8_t* RecordBuffer) { return corvane::GetRecordID(RecordBuffer); }
void TCursorFields::PutRecordID(uint8_t* RecordBuffer, int32_t RecordID) {
  corvane::SetRecordID(RecordBuffer, RecordID);
}
TMD5Digest TCursorFields::GetRecordHash(const uint8_t* RecordBuffer) {
  return MD5DigestFromBytes(RecordHashBytes(RecordBuffer));
}
// The digest goes through a byte array because the record prefix holds the hash as plain bytes.
void TCursorFields::PutRecordHash(uint8_t* RecordBuffer, const TMD5Digest& RecordHash) {
  uint8_t bytes[MD5_DIGEST_BYTES];
  MD5DigestToBytes(RecordHash, bytes);
  SetRecordHashBytes(RecordBuffer, bytes);
}

// With UsePhysicalFields the number is a physical field number; otherwise it is read as
// GetFieldDefinition does, normally as a position. The same field can therefore need different
// numbers in the two modes.
const TFieldDefinition& TCursorFields::BlobField(uint16_t FieldNum, bool UsePhysicalFields) {
  return UsePhysicalFields ? *GetPhysicalFieldDefinitionByNumber(FieldNum) : *GetFieldDefinition(FieldNum);
}

// Slot layout of a BLOB field: flag byte, 32-bit first block, 32-bit signature.
int32_t TCursorFields::GetBlobSignature(uint16_t FieldNum, const uint8_t* RecordBuffer,
                                        bool UsePhysicalFields) {
  // The signature follows the flag byte and the 4-byte block number: for a slot at offset 40 it
  // takes bytes 45 to 48.
  return GetLEInt32(RecordBuffer + BlobField(FieldNum, UsePhysicalFields).Offset + 5);
}

void TCursorFields::PutBlobSignature(uint16_t FieldNum, uint8_t* RecordBuffer, int32_t Signature,
                                     bool UsePhysicalFields) {
  PutLEInt32(RecordBuffer + BlobField(FieldNum, UsePhysicalFields).Offset + 5, Signature);
}

void TCursorFields::ResetBlobNull(uint16_t FieldNum, uint8_t* RecordBuffer, bool UsePhysicalFields) {
  // Only the flag byte is written; the block number and signature in the slot stay.
  RecordBuffer[BlobField(FieldNum, UsePhysicalFields).Offset] = 1;
}

void TCursorFields::ClearRecord(uint8_t* RecordBuffer) const {
  // Clears FRecordSize bytes, which covers the prefix and the expression slots too, so the buffer
  // must have the full size of the exposed record and not just the physical one.
  std::memset(RecordBuffer, 0, FRecordSize);
}

}  // namespace corvane
