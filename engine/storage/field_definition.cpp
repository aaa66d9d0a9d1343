/*
 * Converts a field definition between its in-memory form and a fixed 768-byte image, and supplies
 * the definitions of the two record-prefix pseudo-fields. Reading and writing use the same offset
 * table, so a member added to one must be added to the other at the same offset. The image kind
 * decides whether the result-set members take part.
 */
#include "engine/storage/field_definition.h"

#include <cstring>

#include "engine/storage/le_bytes.h"

namespace corvane {

namespace fo = field_definition_offsets;

// Only the type code is judged, not its subtype or length. The gaps in the numbering, such as 13,
// 14, 16 and 17, are refused like 0.
bool IsValidDataType(uint8_t data_type) {
  switch (data_type) {
    case dtString: case dtDate: case dtBlob: case dtBoolean: case dtSmallInt:
    case dtInteger: case dtFloat: case dtBCD: case dtBytes: case dtTime:
    case dtTimeStamp: case dtWord: case dtVarBytes: case dtLargeInt:
      return true;
    default:
      return false;
  }
}

void ReadFieldDefinition(const uint8_t* p, TFieldDefinition& d, TFieldImageKind kind) {
  constexpr size_t n = kFieldDefinitionSize;
  d.FieldNum = GetLE16(p + fo::FieldNum);
  d.FieldName = GetShortText(p, fo::FieldName, n);
  d.Description = GetShortText(p, fo::Description, n);
  d.DataType = GetU8(p + fo::DataType);
  d.SubType = GetU8(p + fo::SubType);
  d.Length = GetLE16(p + fo::Length);
  d.Decimals = GetU8(p + fo::Decimals);
  d.DataSize = GetLE16(p + fo::DataSize);
  d.DataDecimals = GetU8(p + fo::DataDecimals);
  d.Offset = GetLE16(p + fo::Offset);
  d.Required = GetBool(p + fo::Required);
  d.CharCase = GetU8(p + fo::CharCase);
  d.Minimum = GetShortText(p, fo::Minimum, n);
  d.Maximum = GetShortText(p, fo::Maximum, n);
  d.Default = GetShortText(p, fo::Default, n);
  d.Compression = GetU8(p + fo::Compression);
  d.Hidden = GetBool(p + fo::Hidden);
  if (kind == TFieldImageKind::fiRemote) {
    d.ExpressionField = GetBool(p + fo::ExpressionField);
    // An address from another process means nothing here. ExpressionField can therefore be true
    // while this pointer is null.
    d.ExpressionTokens = nullptr;
    d.FieldOrigin = GetShortText(p, fo::FieldOrigin, n);
    d.OriginFieldNum = GetLE16(p + fo::OriginFieldNum);
    d.FieldPos = GetLE16(p + fo::FieldPos);
    d.FieldDatabaseOrigin = GetShortText(p, fo::FieldDatabaseOrigin, n);
  }
}

void WriteFieldDefinition(const TFieldDefinition& d, uint8_t* p, TFieldImageKind kind) {
  // Clearing first gives fixed content to the bytes that no Put call below covers: the unused
  // tail, the ExpressionTokens slot and, for a stored image, the result-set members.
  std::memset(p, 0, kFieldDefinitionSize);
  PutLE16(p + fo::FieldNum, d.FieldNum);
  // Each text takes its maximum length plus one byte: FieldName starts at 2, and 2 + 1 + 60 = 63
  // is where Description begins. Raising a limit without moving the offsets would overlap the next
  // member.
  PutShortText(p + fo::FieldName, d.FieldName, kMaxFieldNameLength);
  PutShortText(p + fo::Description, d.Description, kMaxFieldDescriptionLength);
  PutU8(p + fo::DataType, d.DataType);
  PutU8(p + fo::SubType, d.SubType);
  PutLE16(p + fo::Length, d.Length);
  PutU8(p + fo::Decimals, d.Decimals);
  PutLE16(p + fo::DataSize, d.DataSize);
  PutU8(p + fo::DataDecimals, d.DataDecimals);
  PutLE16(p + fo::Offset, d.Offset);
  PutBool(p + fo::Required, d.Required);
  PutU8(p + fo::CharCase, d.CharCase);
  PutShortText(p + fo::Minimum, d.Minimum, kMaxFieldConstantLength);
  PutShortText(p + fo::Maximum, d.Maximum, kMaxFieldConstantLength);
  PutShortText(p + fo::Default, d.Default, kMaxFieldConstantLength);
  PutU8(p + fo::Compression, d.Compression);
  PutBool(p + fo::Hidden, d.Hidden);
  if (kind == TFieldImageKind::fiRemote) {
    // The expression tree is a local address and never travels.
    PutBool(p + fo::ExpressionField, d.ExpressionField);
    PutShortText(p + fo::FieldOrigin, d.FieldOrigin, kMaxFieldOriginLength);
    PutLE16(p + fo::OriginFieldNum, d.OriginFieldNum);
    PutLE16(p + fo::FieldPos, d.FieldPos);
    PutShortText(p + fo::FieldDatabaseOrigin, d.FieldDatabaseOrigin, kMaxFieldOriginLength);
  }
}

TFieldDefinition RecordIDFieldDefinition() {
  TFieldDefinition d;
  d.FieldNum = kRecordIDFieldNum;
  d.FieldName = "RecordID";
  d.DataType = dtInteger;
  d.DataSize = 4;
  // Four bytes from offset 5 end at 9, exactly where RecordHash starts; its 16 bytes then end at
  // 25. Changing one offset or size means checking the other.
  d.Offset = 5;
  return d;
}

TFieldDefinition RecordHashFieldDefinition() {
  TFieldDefinition d;
  d.FieldNum = kRecordHashFieldNum;
  d.FieldName = "RecordHash";
  d.DataType = dtBytes;
  d.SubType = stRecordHash;
  d.Length = 16;
  d.DataSize = 16;
  d.Offset = 9;
  return d;
}

}  // namespace corvane
