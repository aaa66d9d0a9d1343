// TFieldDefinition: the 768-byte description of one table field, as kept in
// the data file after its header and in memory by files, cursors and result
// sets. The engine's data-type and subtype codes live here too.
//
// The in-memory record holds every member, run-time ones included; the file
// image carries only the stored members (the others are written as zero and
// not taken over on reading). Plain value type; no locking.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace corvane {

struct TExpToken;  // expression tree of a computed result-set field

// Engine data-type codes (the byte DataType).
enum TEngineDataType : uint8_t {
  dtString = 1,
  dtDate = 2,
  dtBlob = 3,
  dtBoolean = 4,
  dtSmallInt = 5,
  dtInteger = 6,
  dtFloat = 7,
  dtBCD = 8,
  dtBytes = 9,
  dtTime = 10,
  dtTimeStamp = 11,
  dtWord = 12,
  dtVarBytes = 15,
  dtLargeInt = 18,
};

// Engine subtype codes (the byte SubType).
enum TEngineSubType : uint8_t {
  stNone = 0,
  stMoney = 21,
  stMemo = 22,
  stGraphic = 26,
  stAutoInc = 29,
  stFixedChar = 31,
  stWideChar = 32,
  stGUID = 50,
  stRecordHash = 100,
};

// True for the codes a table may hold.
bool IsValidDataType(uint8_t data_type);

constexpr size_t kFieldDefinitionSize = 768;
constexpr size_t kMaxFieldNameLength = 60;
constexpr size_t kMaxFieldDescriptionLength = 100;
constexpr size_t kMaxFieldConstantLength = 100;  // Minimum, Maximum, Default
constexpr size_t kMaxFieldOriginLength = 100;

// Field numbers of the two pseudo-fields of the record prefix.
constexpr uint16_t kRecordIDFieldNum = 65535;
constexpr uint16_t kRecordHashFieldNum = 65534;

struct TFieldDefinition {
  // Stored in the file.
  uint16_t FieldNum = 0;
  std::string FieldName;
  std::string Description;
  uint8_t DataType = 0;
  uint8_t SubType = 0;
  uint16_t Length = 0;
  uint8_t Decimals = 0;
  uint16_t DataSize = 0;
  uint8_t DataDecimals = 0;
  uint16_t Offset = 0;
  bool Required = false;
  uint8_t CharCase = 0;  // 0 as entered, 1 lower case, 2 upper case
  std::string Minimum;
  std::string Maximum;
  std::string Default;
  uint8_t Compression = 0;
  bool Hidden = false;
  // Run-time only.
  bool ExpressionField = false;
  TExpToken* ExpressionTokens = nullptr;  // not owned by the definition
  std::string FieldOrigin;
  uint16_t OriginFieldNum = 0;
  uint16_t FieldPos = 0;
  std::string FieldDatabaseOrigin;
};

// Byte offsets of the members in the 768-byte image.
namespace field_definition_offsets {
constexpr size_t FieldNum = 0, FieldName = 2, Description = 63, DataType = 164,
                 SubType = 165, Length = 166, Decimals = 168, DataSize = 169,
                 DataDecimals = 171, Offset = 172, Required = 174, CharCase = 175,
                 Minimum = 176, Maximum = 277, Default = 378, Compression = 479,
                 ExpressionField = 480, ExpressionTokens = 481, Hidden = 485,
                 FieldOrigin = 486, OriginFieldNum = 587, FieldPos = 589,
                 FieldDatabaseOrigin = 591, EmptySpace = 692;
constexpr size_t EmptySpaceSize = 76;
}  // namespace field_definition_offsets
static_assert(field_definition_offsets::EmptySpace + field_definition_offsets::EmptySpaceSize ==
              kFieldDefinitionSize);
static_assert(field_definition_offsets::FieldDatabaseOrigin + 1 + kMaxFieldOriginLength ==
              field_definition_offsets::EmptySpace);

// Which members an image carries.
enum class TFieldImageKind {
  fiStored,  // the file image: stored members only
  fiRemote,  // a remote reply: stored members plus the result-set members
};

// Reads the members of Kind from the 768 bytes at Image into Definition; the
// other members of Definition are left as they are (ExpressionTokens is
// cleared for a remote image).
void ReadFieldDefinition(const uint8_t* image, TFieldDefinition& definition,
                         TFieldImageKind kind = TFieldImageKind::fiStored);

// Writes the 768-byte image of Definition: the members of Kind, zero elsewhere.
// Texts longer than their field are cut.
void WriteFieldDefinition(const TFieldDefinition& definition, uint8_t* image,
                          TFieldImageKind kind = TFieldImageKind::fiStored);

// The pseudo-definitions of the RecordID and RecordHash parts of the prefix.
TFieldDefinition RecordIDFieldDefinition();
TFieldDefinition RecordHashFieldDefinition();

}  // namespace corvane
