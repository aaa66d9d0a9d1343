// The field types of the dataset layer and the conversions between the
// engine's codes and the component layer's types: field data types and
// subtypes, rights words, statement codes, and the size rule of every
// field definition.
//
// Pure functions; safe from any thread.
#pragma once

#include <bitset>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "engine/storage/data_session.h"
#include "engine/storage/field_definition.h"

namespace corvane {

// In the platform's order: later code tests ranges of it.
enum TFieldType : uint8_t {
  ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency, ftBCD,
  ftDate, ftTime, ftDateTime, ftBytes, ftVarBytes, ftAutoInc, ftBlob, ftMemo, ftGraphic,
  ftFmtMemo, ftParadoxOle, ftDBaseOle, ftTypedBinary, ftCursor, ftFixedChar, ftWideString,
  ftLargeint, ftADT, ftArray, ftReference, ftDataSet, ftOraBlob, ftOraClob, ftGuid, ftTimeStamp
};

// The engine's rights, in the engine's bit order (drRead is bit 0).
using TDatabaseRight = TDataRight;
inline constexpr size_t kDatabaseRightCount = drRestore + 1;

// A small set of enumeration values, kept as bits.
template <class TValue, size_t Count>
class TEnumSet {
 public:
  TEnumSet() = default;
  TEnumSet(std::initializer_list<TValue> values) {
    for (TValue v : values) Include(v);
  }
  void Include(TValue v) { FBits.set(size_t(v)); }
  void Exclude(TValue v) { FBits.reset(size_t(v)); }
  bool Contains(TValue v) const { return FBits.test(size_t(v)); }
  bool Empty() const { return FBits.none(); }
  bool operator==(const TEnumSet&) const = default;

 private:
  std::bitset<Count> FBits;
};

using TDatabaseRights = TEnumSet<TDatabaseRight, kDatabaseRightCount>;

enum TProcedureRight : uint8_t { prExecute };
using TProcedureRights = TEnumSet<TProcedureRight, 1>;

enum TSQLStatementType : uint8_t {
  stUnknown, stSelect, stInsert, stUpdate, stDelete, stCreateTable, stCreateIndex, stAlterTable,
  stEmptyTable, stOptimizeTable, stExportTable, stImportTable, stVerifyTable, stRepairTable,
  stUpgradeTable, stDropIndex, stDropTable, stRenameTable, stStartTransaction,
  stRollbackTransaction, stCommitTransaction, stBackup, stRestore
};

// What a field definition of the dataset layer takes from the engine's;
// texts are UTF-8.
struct TUnpackedFieldDefinition {
  uint16_t FieldNo = 0;
  std::string Name;
  TFieldType DataType = ftUnknown;
  uint16_t Size = 0;
  bool Required = false;
  std::string Default, Minimum, Maximum, Description;
  uint8_t CharCase = 0;
  uint8_t Compression = 0;
};

// The field type of an engine data type and subtype; codes 24 and above
// give ftUnknown.
TFieldType FieldTypeFromEngine(uint8_t data_type, uint8_t sub_type);
TUnpackedFieldDefinition UnpackFieldDefinition(const TFieldDefinition& definition);

// The engine's data type and subtype of a field type (0 and 0 for the types
// the engine has no form of).
struct TEngineFieldType {
  uint8_t DataType = 0, SubType = 0;
};
TEngineFieldType FieldTypeToEngine(TFieldType type);

// Raises EDatabaseError "Invalid field size" unless size suits the type:
// 1 to 512 for the text and byte types, 0 to 32 for ftBCD, 0 otherwise.
void CheckFieldSize(TFieldType data_type, uint16_t size);

TDatabaseRights RightsFromEngine(uint16_t rights);
uint16_t RightsToEngine(const TDatabaseRights& rights);
TProcedureRights ProcedureRightsFromEngine(uint16_t rights);
uint16_t ProcedureRightsToEngine(const TProcedureRights& rights);

// The statement type of an engine statement code; stUnknown for others.
TSQLStatementType StatementTypeFromEngine(uint8_t code);

}  // namespace corvane
