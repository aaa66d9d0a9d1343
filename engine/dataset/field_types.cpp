/*
 * Translates between the engine's numeric codes and the dataset layer's enumerations, mostly by
 * indexing constant tables. Codes past a table's end give the unknown value instead of an error;
 * only CheckFieldSize raises. UnpackFieldDefinition builds on FieldTypeFromEngine to turn a stored
 * definition into the dataset layer's form. The tables depend on position, so a change to an
 * enumeration's order or to the engine's codes must be matched here.
 */
#include "engine/dataset/field_types.h"

#include <array>

#include "engine/dataset/dataset_messages.h"
#include "engine/storage/win1252.h"

namespace corvane {
namespace {

// Field type of each engine data type code 0 to 23.
constexpr std::array<TFieldType, 24> kEngineDataTypes = {
    ftUnknown,  ftString,   ftDate,    ftBlob,    ftBoolean,   ftSmallint, ftInteger, ftFloat,
    ftBCD,      ftBytes,    ftTime,    ftDateTime, ftWord,     ftInteger,  ftUnknown, ftVarBytes,
    ftUnknown,  ftUnknown,  ftLargeint, ftLargeint, ftADT,     ftArray,    ftReference, ftDataSet};

// BLOB subtypes 22 to 36.
constexpr std::array<TFieldType, 15> kBlobSubTypes = {
    ftMemo, ftBlob, ftMemo, ftBlob, ftGraphic, ftBlob, ftBlob, ftBlob,
    ftBlob, ftBlob, ftBlob, ftMemo, ftBlob,    ftBlob, ftBlob};

// Statement type of each engine statement code 0 to 22.
constexpr std::array<TSQLStatementType, 23> kEngineStatements = {
    stUnknown,      stSelect,          stInsert,         stUpdate,
    stDelete,       stCreateTable,     stAlterTable,     stEmptyTable,
    stOptimizeTable, stExportTable,    stImportTable,    stVerifyTable,
    stRepairTable,  stUpgradeTable,    stDropTable,      stRenameTable,
    stCreateIndex,  stDropIndex,       stStartTransaction, stRollbackTransaction,
    stCommitTransaction, stBackup,     stRestore};

// These two must agree with the subtypes kEngineTypes gives ftFixedChar and ftGuid, or those types
// would not survive a trip to the engine and back.
constexpr uint8_t kFixedLengthSubType = 31;
constexpr uint8_t kGuidSubType = 50;

}  // namespace

namespace {

// The engine's data type and subtype of each field type, in TFieldType order.
constexpr std::array<TEngineFieldType, ftTimeStamp + 1> kEngineTypes = {{
    {0, 0},   // ftUnknown
    {1, 0},   // ftString
    {5, 0},   // ftSmallint
    {6, 0},   // ftInteger
    {12, 0},  // ftWord
    {4, 0},   // ftBoolean
    {7, 0},   // ftFloat
    {7, 21},  // ftCurrency
    {8, 0},   // ftBCD
    {2, 0},   // ftDate
    {10, 0},  // ftTime
    {11, 0},  // ftDateTime
    {9, 0},   // ftBytes
    {15, 0},  // ftVarBytes
    {6, 29},  // ftAutoInc
    {3, 0},   // ftBlob
    {3, 22},  // ftMemo
    {3, 26},  // ftGraphic
    {3, 22},  // ftFmtMemo
    {3, 0},   // ftParadoxOle
    {3, 0},   // ftDBaseOle
    {3, 0},   // ftTypedBinary
    {17, 0},  // ftCursor
    {1, 31},  // ftFixedChar
    {1, 0},   // ftWideString
    {18, 0},  // ftLargeint
    {20, 0},  // ftADT
    {21, 0},  // ftArray
    {22, 0},  // ftReference
    {23, 0},  // ftDataSet
    {3, 0},   // ftOraBlob
    {3, 0},   // ftOraClob
    {1, 50},  // ftGuid
    {0, 0},   // ftTimeStamp
}};

}  // namespace

// The mapping is not reversible for every type: ftFmtMemo shares {3, 22} with ftMemo and comes
// back as ftMemo, and ftWideString comes back as ftString.
TEngineFieldType FieldTypeToEngine(TFieldType type) {
  return type < kEngineTypes.size() ? kEngineTypes[type] : TEngineFieldType{};
}

TFieldType FieldTypeFromEngine(uint8_t data_type, uint8_t sub_type) {
  // Guards the table lookup at the end, which every case without a special subtype reaches.
  if (data_type >= kEngineDataTypes.size()) return ftUnknown;
  switch (data_type) {
    case dtString:
    case dtBytes:
    case dtVarBytes:
      // Tested for the byte types too, so a byte column with either subtype is reported as
      // ftFixedChar or ftGuid, not as bytes.
      if (sub_type == kFixedLengthSubType) return ftFixedChar;
      if (sub_type == kGuidSubType) return ftGuid;
      break;
    case dtBlob:
      // The table starts at subtype 22, so 26 reads entry 4, ftGraphic. Subtypes outside 22 to 36
      // fall back to the type's plain entry.
      if (sub_type >= 22 && sub_type <= 36) return kBlobSubTypes[sub_type - 22];
      break;
    case dtInteger:
      if (sub_type == stAutoInc) return ftAutoInc;
      break;
    case dtFloat:
      if (sub_type == stMoney) return ftCurrency;
      break;
    default:
      break;
  }
  return kEngineDataTypes[data_type];
}

TUnpackedFieldDefinition UnpackFieldDefinition(const TFieldDefinition& d) {
  TUnpackedFieldDefinition u;
  u.FieldNo = d.FieldNum;
  u.Name = Win1252ToUtf8(d.FieldName);
  u.DataType = FieldTypeFromEngine(d.DataType, d.SubType);
  // Tests the engine's type, not the converted one, so ftFixedChar and ftGuid columns also take
  // their length. For BCD the size is the number of decimals; other types keep 0, the one size
  // CheckFieldSize accepts for them.
  if (d.DataType == dtString || d.DataType == dtBytes || d.DataType == dtVarBytes) {
    u.Size = d.Length;
  } else if (d.DataType == dtBCD) {
    u.Size = d.Decimals;
  }
  u.Required = d.Required;
  u.Default = Win1252ToUtf8(d.Default);
  u.Minimum = Win1252ToUtf8(d.Minimum);
  u.Maximum = Win1252ToUtf8(d.Maximum);
  u.Description = Win1252ToUtf8(d.Description);
  u.CharCase = d.CharCase;
  u.Compression = d.Compression;
  return u;
}

void CheckFieldSize(TFieldType data_type, uint16_t size) {
  bool valid;
  switch (data_type) {
    case ftString:
    case ftFixedChar:
    case ftWideString:
    case ftGuid:
    case ftBytes:
    case ftVarBytes:
      valid = size >= 1 && size <= 512;
      break;
    case ftBCD:
      // The size is unsigned, so 0 is the implied lower bound: a BCD field may have no decimals,
      // whereas a text field of size 0 is refused.
      valid = size <= 32;
      break;
    default:
      valid = size == 0;
      break;
  }
  if (!valid) DatabaseError(SInvalidFieldSize);
}

TDatabaseRights RightsFromEngine(uint16_t rights) {
  TDatabaseRights result;
  // Each right's enumeration value is its bit number, so word 1 gives just drRead. Bits at or
  // above kDatabaseRightCount are dropped and do not return through RightsToEngine.
  for (size_t bit = 0; bit < kDatabaseRightCount; ++bit)
    if (rights & (1u << bit)) result.Include(TDatabaseRight(bit));
  return result;
}

uint16_t RightsToEngine(const TDatabaseRights& rights) {
  uint16_t word = 0;
  for (size_t bit = 0; bit < kDatabaseRightCount; ++bit)
    if (rights.Contains(TDatabaseRight(bit))) word |= uint16_t(1u << bit);
  return word;
}

TProcedureRights ProcedureRightsFromEngine(uint16_t rights) {
  TProcedureRights result;
  // Only bit 0 counts: word 3 gives prExecute, which converts back to 1.
  if (rights & 1u) result.Include(prExecute);
  return result;
}

uint16_t ProcedureRightsToEngine(const TProcedureRights& rights) {
  return rights.Contains(prExecute) ? 1 : 0;
}

TSQLStatementType StatementTypeFromEngine(uint8_t code) {
  // A cast would not do, because the enumeration is ordered differently from the engine's codes:
  // code 6 is stAlterTable, while the enumerator with value 6 is stCreateIndex.
  return code < kEngineStatements.size() ? kEngineStatements[code] : stUnknown;
}

}  // namespace corvane
