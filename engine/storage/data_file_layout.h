// TDataFileLayout: what an open data file holds in memory besides its record
// cache: the 512-byte header with its counters, the field definitions, and
// the RecordID and RecordHash pseudo-definitions of the record prefix.
//
// The data file (data_file.h) derives from it and moves the bytes; nothing
// here touches a file. Setters mark the header dirty only when the value
// changes; the incrementing operations always mark it. Definitions are kept
// in place: pointers from the look-ups stay valid until DefineFields,
// TakeFieldDefinitions with another count, or FreeFieldDefinitions.
//
// Threads: used under the owning table's serialisation; no locking here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/storage/data_engine_lock_layout.h"
#include "engine/storage/data_header.h"
#include "engine/storage/date_time.h"
#include "engine/storage/field_definition.h"

namespace corvane {

class TDataFileLayout {
 public:
  TDataFileLayout();
  virtual ~TDataFileLayout() = default;

  // --- Header ---
  // The header of a new file: version 6, the engine's signature digest,
  // NextEndingRecord 1, dirty; no definitions.
  void NewHeader(const TMD5Digest& engine_digest);
  // Takes the 512 bytes read from the file; IsDirty is cleared. Returns
  // whether the update stamp differs from the one held before.
  bool TakeHeaderImage(const uint8_t* image);
  // The 512 bytes to write after StampHeader.
  void HeaderImage(uint8_t* image) const;
  // Before a header write: UpdateStamp + 1, LastUpdated := Now.
  void StampHeader(TDateTime now);
  void GetHeader(TDataHeader& header) const { header = FHeader; }
  const TDataHeader& Header() const { return FHeader; }
  bool IsDirty() const { return FHeader.IsDirty; }
  void SetHeaderDirty(bool value) { FHeader.IsDirty = value; }
  void IncUpdateStamp();
  // The counters a table that is emptied starts again with.
  void ClearHeaderCounters();
  // The header fields of table settings; the description is cut to 100
  // characters. Marks the header dirty.
  void UpdateHeader(int32_t NewLocaleID, uint16_t NewUserMajorVersion, uint16_t NewUserMinorVersion,
                    bool NewEncrypted, const TMD5Digest& NewDigest, const std::string& NewDescription,
                    int32_t NewIndexPageSize, int32_t NewBlobBlockSize, int32_t NewLastAutoIncID);

  int32_t RecordCount() const { return FHeader.RecordCount; }
  uint16_t FieldCount() const { return FHeader.FieldCount; }
  uint16_t BlobFieldCount() const { return FHeader.BlobFieldCount; }
  int32_t BlobBlockSize() const { return FHeader.BlobBlockSize; }
  int32_t IndexPageSize() const { return FHeader.IndexPageSize; }
  int32_t LocaleID() const { return FHeader.LocaleID; }
  uint16_t UserMajorVersion() const { return FHeader.UserMajorVersion; }
  uint16_t UserMinorVersion() const { return FHeader.UserMinorVersion; }
  uint8_t VersionNum() const { return FHeader.VersionNum; }
  const std::string& Description() const { return FHeader.Description; }
  // The date-time value of the last header write.
  TDateTime LastUpdated() const { return LastUpdatedDateTime(FHeader); }
  bool Encrypted() const { return FHeader.Encrypted; }
  const TMD5Digest& Digest() const { return FHeader.Digest; }
  uint16_t RecordLength() const { return FHeader.RecordLength; }
  int32_t UpdateStamp() const { return FHeader.UpdateStamp; }
  int32_t NextEndingRecord() const { return FHeader.NextEndingRecord; }
  // Records 1 to this number exist in the file.
  // 0 for a damaged NextEndingRecord below 1.
  int32_t BlocksInUse() const { return FHeader.NextEndingRecord > 0 ? FHeader.NextEndingRecord - 1 : 0; }
  // Bytes before record 1.
  int64_t HeaderAreaSize() const { return DataHeaderAreaSize(FHeader.FieldCount); }

  // --- Counters ---
  // The record a new record takes: the head of the free chain, else the
  // next record at the end.
  int32_t GetNextFreeRecordNumber() const;
  void SetNextFreeRecordNumber(int32_t value);
  // NextEndingRecord + 1 after a record was appended through the cache.
  void NoteRecordAppended();
  void IncRecordCount();
  void DecRecordCount();
  void SetRecordCount(int32_t value);
  int32_t GetLastRecordID() const { return FHeader.LastRecordID; }
  void SetLastRecordID(int32_t value);
  // LastRecordID + 1, 1 after the largest 32-bit integer.
  int32_t GetNextRecordID();
  int32_t GetLastAutoIncID() const { return FHeader.LastAutoIncID; }
  void SetLastAutoIncID(int32_t value);
  int32_t GetLastBlobSignature() const { return FHeader.LastBlobSignature; }
  void SetLastBlobSignature(int32_t value);
  int32_t GetNextBlobSignature();

  // --- Field definitions ---
  // Installs copies of the definitions of a new table (they carry FieldNum,
  // Offset and DataSize) and sets FieldCount, BlobFieldCount and
  // RecordLength. Raises 9498 at a 257th BLOB field, 9477 for a record above
  // 65,534 bytes, 9492 above 1024 fields; nothing changes then.
  void DefineFields(const std::vector<TFieldDefinition>& definitions, const TErrorContext& context);
  // Takes the definitions read from the file (their stored members); the
  // fields stay dirty-free.
  void TakeFieldDefinitions(std::vector<TFieldDefinition>&& definitions);
  void FreeFieldDefinitions();
  const std::vector<TFieldDefinition>& FieldDefinitions() const { return FFieldDefinitions; }
  bool FieldsAreDirty() const { return FFieldsAreDirty; }
  void SetFieldsAreDirty(bool value) { FFieldsAreDirty = value; }

  // -1 and -2 give the RecordID and RecordHash pseudo-definitions; else the
  // definition at that 1-based position, nullptr outside 1..FieldCount.
  TFieldDefinition* GetFieldDefinitionByPos(int32_t FieldIndex);
  // -1 and -2 as above (65535 and 65534 too); else the first definition with
  // that FieldNum, its FieldPos set; nullptr when none has it.
  TFieldDefinition* GetFieldDefinitionByNumber(int32_t FieldNum);
  // "RecordID" and "RecordHash" in any case give the pseudo-definitions;
  // else the first definition of that name ignoring case (not trimmed), its
  // FieldPos set; nullptr when none has it.
  TFieldDefinition* GetFieldDefinitionByName(const std::string& NameOfField);
  // 65535 for "RecordID", 65534 for "RecordHash", else the 1-based position
  // of the field of that name, 0 when absent.
  uint16_t GetFieldNumber(const std::string& NameOfField) const;
  // Copies FieldNum, FieldName, SubType, Description, Required, Minimum,
  // Maximum and Default of Buffer into the definition at that position; the
  // type, sizes and offset stay. Out of range does nothing.
  void UpdateFieldDefinitionByPos(int32_t FieldIndex, const TFieldDefinition& Buffer);

  const TFieldDefinition& RecordIDField() const { return FRecordIDField; }
  const TFieldDefinition& RecordHashField() const { return FRecordHashField; }

 protected:
  TDataHeader FHeader;
  bool FFieldsAreDirty = false;
  std::vector<TFieldDefinition> FFieldDefinitions;  // position i + 1
  TFieldDefinition FRecordIDField;
  TFieldDefinition FRecordHashField;
};

// Whether one more record is refused: BlocksInUse at the engine's maximum
// number of records, or the file would grow beyond its maximum size.
bool DataFileFull(const TDataEngineLockLayout& layout, const TDataFileLayout& file);

}  // namespace corvane
