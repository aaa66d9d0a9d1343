// TCursorFields: a cursor's view of the fields of its table or result set,
// and everything done to a record buffer through them: reading and writing
// field values, new records with their defaults, the required / minimum /
// maximum checks, the automatic RecordID and auto-increment values and the
// record hash.
//
// It holds the cursor's own copies of the field definitions (position i in
// slot i, their offsets in the cursor's record image) and refers to the
// table's physical definitions, which the table keeps alive while the cursor
// is open. The data cursor derives from it and supplies the names its errors
// carry. Counters that belong to the table (LastRecordID, LastAutoIncID) are
// passed in and out by the caller, so that these rules never touch a file.
//
// Threads: used by the cursor's thread only; no locking.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/storage/engine_error.h"
#include "engine/storage/field_definition.h"
#include "engine/storage/md5_digest.h"

namespace corvane {

// Computes the expression fields of a result set's record image. Installed
// by the result-set code; a cursor without one has no expression fields.
class TExpressionFieldCalculator {
 public:
  virtual void CalculateExpressionFields(uint8_t* RecordBuffer) = 0;

 protected:
  ~TExpressionFieldCalculator() = default;
};

// Whose origins the loaded definitions get.
enum class TFieldOriginKind : uint8_t {
  foTable,        // a table cursor: table.field and the directory
  foResultSet,    // a result set that is not a source table: OriginFieldNum only
  foSourceTable,  // a source-table result set: stored origins kept
};

class TCursorFields {
 public:
  TCursorFields() = default;
  virtual ~TCursorFields() = default;
  TCursorFields(const TCursorFields&) = delete;
  TCursorFields& operator=(const TCursorFields&) = delete;

  // --- Binding ---
  // Copies every physical definition into the cursor's slots and sets the
  // four summary flags and the origins. RecordSize starts as the physical
  // record size.
  // REQUIRES: PhysicalFields outlives the binding (until
  // FreeFieldDefinitions); each field lies inside PhysicalRecordSize bytes.
  void LoadFieldDefinitions(const std::vector<TFieldDefinition>& PhysicalFields,
                            uint16_t PhysicalRecordSize, int32_t LocaleID, TFieldOriginKind Origin,
                            const std::string& TableName, const std::string& DatabaseOrigin);
  // Drops the copies and the binding; counts and flags return to 0.
  void FreeFieldDefinitions();
  void SetExpressionFieldCalculator(TExpressionFieldCalculator* Calculator) {
    FExpressionFieldCalculator = Calculator;
  }

  // --- Field mapping (cursor_field_mapping.cpp) ---
  // Each expression field of the cursor's list gets its slot behind the
  // physical record, in list order (Offset := the size so far, which grows
  // by DataSize + 1); RecordSize becomes the physical size plus those
  // slots. Origins as LoadFieldDefinitions gives them for Origin. 9477 when
  // the slots pass the largest record.
  void SetDefaultFieldMapping(TFieldOriginKind Origin, const std::string& TableName,
                              const std::string& DatabaseOrigin);
  // The cursor's list becomes a checked copy of the NewNumberOfFields
  // definitions (names 10038, types and numbers 10000, constants 10006, as
  // for a new table but with expression fields allowed and offsets kept),
  // with the four summary flags taken from it and the expression fields
  // placed as above. A field that is not an expression field must lie
  // inside the physical record (10000); 0 or more than 1,024 fields raise
  // 9492. A failed check leaves the list unchanged.
  // REQUIRES: bound (LoadFieldDefinitions).
  void SetFieldMapping(uint16_t NewNumberOfFields, const TFieldDefinition* NewFieldDefinitions);

  uint16_t FieldCount() const { return FFieldCount; }
  uint16_t RecordSize() const { return FRecordSize; }
  int32_t LocaleID() const { return FLocaleID; }
  bool HasValidityChecks() const { return FHasValidityChecks; }
  bool HasDefaultValues() const { return FHasDefaultValues; }
  bool HasExpressionFields() const { return FHasExpressionFields; }
  bool HasAutoIncFields() const { return FHasAutoIncFields; }
  uint16_t PhysicalFieldCount() const;
  uint16_t PhysicalRecordSize() const { return FPhysicalRecordSize; }
  uint16_t BlobFieldCount() const;

  // --- Definitions of the cursor's own fields ---
  // By number while a restructure runs, by position otherwise.
  TFieldDefinition* GetFieldDefinition(uint16_t FieldNum);
  // Each raises 9985 when nothing matches: the number as the field name,
  // the position as the index name, the name as the field name.
  TFieldDefinition* GetFieldDefinitionByNumber(uint16_t FieldNum);
  TFieldDefinition* GetFieldDefinitionByPos(uint16_t FieldPos);
  TFieldDefinition* GetFieldDefinitionByName(const std::string& FieldName);
  bool FieldExists(const std::string& FieldName) const;
  // Replaces the whole definition at the position (9985 outside 1..count).
  void UpdateFieldDefinitionByPos(uint16_t FieldPos, const TFieldDefinition& Definition);

  // --- Physical definitions ---
  // 65535 and 65534 give the RecordID and RecordHash pseudo-definitions.
  // Raise 9985 like the cursor's getters.
  const TFieldDefinition* GetPhysicalFieldDefinition(uint16_t FieldNum) const;
  const TFieldDefinition* GetPhysicalFieldDefinitionByNumber(uint16_t FieldNum) const;
  const TFieldDefinition* GetPhysicalFieldDefinitionByPos(uint16_t FieldPos) const;
  const TFieldDefinition* GetPhysicalFieldDefinitionByName(const std::string& FieldName) const;
  // The physical definition behind a field of the cursor (its
  // OriginFieldNum); nullptr when that is 0. Raises 9985 for an unknown name.
  const TFieldDefinition* GetPhysicalFieldDefinitionForFieldName(const std::string& FieldName);
  // 65535 "RecordID", 65534 "RecordHash", the physical number of the field
  // of that name, 0 when none has it.
  uint16_t GetPhysicalFieldNumber(const std::string& FieldName) const;

  // --- Field values ---
  // IsBlank: the field is NULL (never for the system fields). The value
  // (DataSize bytes; 4 for a BLOB: its handle) is copied when FieldBuffer
  // is given.
  // REQUIRES: RecordBuffer holds RecordSize bytes; FieldBuffer, when given,
  // has room for the value.
  void GetField(uint16_t FieldNum, const uint8_t* RecordBuffer, void* FieldBuffer, bool& IsBlank);
  void GetPhysicalField(uint16_t FieldNum, const uint8_t* RecordBuffer, void* FieldBuffer,
                        bool& IsBlank) const;
  // FieldBuffer nullptr stores NULL. A string is a NUL-terminated text (at
  // most DataSize - 1 characters are taken), a BLOB its 4-byte handle, any
  // other type DataSize bytes. A packed decimal that does not read as a
  // currency value (a bad digit, beyond the range) raises 9731, or 9730 when
  // negative, and changes nothing.
  void PutField(uint16_t FieldNum, uint8_t* RecordBuffer, const void* FieldBuffer,
                bool WriteToExpressions = false, bool BlobEmpty = false);
  void PutPhysicalField(uint16_t FieldNum, uint8_t* RecordBuffer, const void* FieldBuffer,
                        bool BlobEmpty = false);

  // --- Record prefix (no checking; REQUIRES: a whole record image) ---
  static uint8_t GetRecordStatus(const uint8_t* RecordBuffer) { return RecordBuffer[0]; }
  static void PutRecordStatus(uint8_t* RecordBuffer, uint8_t Status) { RecordBuffer[0] = Status; }
  // The next free record of a free record, the original number otherwise.
  static uint32_t GetRecordNo(const uint8_t* RecordBuffer);
  static void PutRecordNo(uint8_t* RecordBuffer, uint32_t RecordNo);
  static int32_t GetRecordID(const uint8_t* RecordBuffer);
  static void PutRecordID(uint8_t* RecordBuffer, int32_t RecordID);
  static TMD5Digest GetRecordHash(const uint8_t* RecordBuffer);
  static void PutRecordHash(uint8_t* RecordBuffer, const TMD5Digest& RecordHash);

  // A BLOB field's slot: flag, first block, signature. UsePhysicalFields:
  // FieldNum is a physical field number, else one of the cursor's fields.
  int32_t GetBlobSignature(uint16_t FieldNum, const uint8_t* RecordBuffer, bool UsePhysicalFields);
  void PutBlobSignature(uint16_t FieldNum, uint8_t* RecordBuffer, int32_t Signature,
                        bool UsePhysicalFields);
  // The field's flag becomes 1 (not NULL).
  void ResetBlobNull(uint16_t FieldNum, uint8_t* RecordBuffer, bool UsePhysicalFields);

  // --- Records ---
  // REQUIRES for each: RecordBuffer holds RecordSize bytes.
  void ClearRecord(uint8_t* RecordBuffer) const;
  // Zeroed, then every physical default stored. A default text that does
  // not convert raises the converter's EConvertError.
  void InitRecord(uint8_t* RecordBuffer);
  // Raises 9732 for a required field left NULL, 9730 / 9731 for a value
  // below the minimum / above the maximum, naming the field.
  void CheckRecordValidity(const uint8_t* RecordBuffer) const;
  // Increment false: every NULL auto-increment field gets LastAutoIncID + 1
  // (1 after 2,147,483,647). Increment true: LastAutoIncID takes each
  // field's value when it stands at 2,147,483,647, else the larger of both.
  void SetAutoIncFields(uint8_t* RecordBuffer, bool Increment, int32_t& LastAutoIncID) const;
  // Increment false: the prefix RecordID := LastRecordID + 1 (1 after
  // 2,147,483,647) unless SuppressRecordIDs. Increment true: LastRecordID
  // := the larger of itself and the record's RecordID.
  void SetRecordID(uint8_t* RecordBuffer, bool Increment, bool SuppressRecordIDs,
                   int32_t& LastRecordID) const;
  // A table without BLOB fields: MD5 of bytes 25 to the end of the physical
  // record. Otherwise (BLOB fields, or a result set) MD5 from byte 25 of a
  // work image that holds the field regions except BLOB, hidden and
  // expression fields (so a physical image and a cursor image agree): of
  // the table's physical fields for a table's records (HoldsTableRecords),
  // of the cursor's fields for a result set's own.
  void CalcRecordHash(const uint8_t* RecordBuffer, TMD5Digest& Digest);
  // The bytes CalcRecordHash digests for RecordBuffer: equal images give
  // equal hashes. Valid until the next call of either on this cursor.
  std::string_view RecordHashImage(const uint8_t* RecordBuffer);

 protected:
  // The table and directory names every error of the cursor carries.
  virtual TErrorContext CursorErrorContext() const = 0;
  [[noreturn]] void RaiseFieldError(uint16_t Code, const std::string& FieldName,
                                    const std::string& IndexName = "") const;
  // The physical definition of a field number, or nullptr.
  const TFieldDefinition* FindPhysicalField(uint16_t FieldNum) const;
  // Every expression field of the record image computed again (nothing
  // without a calculator, or while computing).
  void CalculateExpressionFields(uint8_t* RecordBuffer);
  // The records are a table's own (a table cursor, or a result set over a
  // source table): they are hashed by the table's physical fields whatever
  // fields the cursor shows.
  virtual bool HoldsTableRecords() const { return !FResultSet; }

  // Set by the cursor: the cursor is a result set; a restructure is running.
  bool FResultSet = false;
  bool FAlteringStructure = false;

  std::vector<TFieldDefinition> FFieldDefinitions;  // position i in slot i - 1
  uint16_t FFieldCount = 0;
  uint16_t FRecordSize = 0;
  int32_t FLocaleID = 0;
  bool FHasValidityChecks = false;
  bool FHasDefaultValues = false;
  bool FHasExpressionFields = false;
  bool FHasAutoIncFields = false;
  bool FCalculatingFields = false;

 private:
  void StoreValue(const TFieldDefinition& Field, uint8_t* RecordBuffer, const void* FieldBuffer,
                  bool BlobEmpty) const;
  void StoreDefault(const TFieldDefinition& Field, uint8_t* RecordBuffer);
  void CheckBounds(const TFieldDefinition& Field, const uint8_t* RecordBuffer) const;
  void SummariseFields();
  static void SetFieldOrigin(TFieldDefinition& Field, TFieldOriginKind Origin, const std::string& TableName,
                             const std::string& DatabaseOrigin);
  void PlaceExpressionFields();
  const TFieldDefinition& BlobField(uint16_t FieldNum, bool UsePhysicalFields);

  const std::vector<TFieldDefinition>* FPhysicalFields = nullptr;
  uint16_t FPhysicalRecordSize = 0;
  TFieldDefinition FRecordIDField = RecordIDFieldDefinition();
  TFieldDefinition FRecordHashField = RecordHashFieldDefinition();
  std::vector<uint8_t> FHashWorkBuffer;
  TExpressionFieldCalculator* FExpressionFieldCalculator = nullptr;
};

}  // namespace corvane
