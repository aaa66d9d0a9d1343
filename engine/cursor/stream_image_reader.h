// TStreamImageReader: loads a table stream image into a table through a
// TStreamImageTarget (the cursor's LoadFromStream implements it). Every
// number of the image is checked before use: a damaged or truncated image
// raises 11312 with the check's text and never reads past the image.
// Fields are matched by name (any letter case); values whose type or size
// differ are converted.
//
// In mode 2 each record operation that fails goes to the target's
// CacheError, whose answer re-raises, aborts, retries or skips; a damaged
// image is always raised at once, since nothing after it can be read.
//
// Threads: one thread at a time; the image is only read.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "engine/cursor/delimited_text_progress.h"
#include "engine/cursor/stream_image.h"
#include "engine/storage/field_definition.h"
#include "engine/storage/file_identity.h"

namespace corvane {

// Answers of CacheError.
enum TCacheErrorResponse : int {
  crFail = 0,   // raise the error
  crAbort = 1,  // stop loading without an error
  crRetry = 2,  // try the record's operation again
  crSkip = 3,   // any other value: go on with the next record
};

// OperationType of CacheError.
enum TCacheOperation : uint8_t { coAppend = 0, coModify = 1, coDelete = 2 };

// The flags of an append that differ between the modes.
struct TStreamAppendFlags {
  bool SetRecordHash = false;
  bool CopyRecordNo = false;  // keep the prefix's record number, RecordID and hash
};

class TStreamImageTarget {
 public:
  virtual ~TStreamImageTarget() = default;
  virtual uint16_t RecordLength() const = 0;
  // The table's field of that name (any letter case), or nullptr.
  virtual const TFieldDefinition* FieldByName(const std::string& Name) = 0;

  // Around the records (only when the image holds any): mode 2 switches to
  // physical order without range, mode 1 keeps the image's RecordIDs.
  // EndRecords runs also after a failure and must not raise then.
  virtual void BeginRecords(uint8_t Mode) {}
  virtual void EndRecords(uint8_t Mode) {}

  // Record := the table's defaults.
  virtual void InitRecord(uint8_t* Record) = 0;
  // Stores the stored value at Value (DataSize bytes; nullptr for NULL).
  // The default writes the flag and value at the field's offset.
  virtual void PutField(const TFieldDefinition& Field, uint8_t* Record, const uint8_t* Value);
  virtual void PutBlob(const TFieldDefinition& Field, uint8_t* Record, const uint8_t* Data,
                       uint32_t Length) = 0;
  // The record's hash, computed from its values, into its prefix.
  virtual void CalcRecordHash(uint8_t* Record) = 0;
  virtual void AppendRecord(uint8_t* Record, const TStreamAppendFlags& Flags) = 0;

  // Mode 2: the source record of a change.
  virtual void SetCurrentRecord(uint32_t RecordNumber) = 0;
  // Reads the current record for editing: checks Record's hash against it
  // and locks it.
  virtual void GetCurrentRecord(uint8_t* Record) = 0;
  // Copies the current record buffer into Dest.
  virtual void CopyCurrentRecord(uint8_t* Dest) = 0;
  virtual void ModifyRecord(uint8_t* Record) = 0;
  virtual void DeleteRecord(uint8_t* Record) = 0;
  // A failed mode-2 operation; the answer decides (TCacheErrorResponse).
  // R is the record tried, O the record found in the table.
  virtual int CacheError(uint32_t RecordNumber, uint8_t* R, uint8_t* O, std::exception_ptr Error,
                         uint8_t OperationType, bool Retrying) = 0;
  // After each record: drops the BLOB buffers the puts left.
  virtual void FreeAllBlobs() {}
};

struct TStreamLoadOptions {
  uint8_t Mode = smPlain;
  TAcceptedSignatures Accepted;  // the engine's and the built-in default's digests
  std::string DatabaseName;
  std::string TableName;
  uint16_t ProgressStep = 100;
  TProgressRoutine Progress;
};

class TStreamImageReader {
 public:
  // REQUIRES: Options.Mode is 0, 1 or 2.
  explicit TStreamImageReader(TStreamLoadOptions Options);

  // Loads the Size bytes at Image into Target.
  void Load(const uint8_t* Image, uint32_t Size, TStreamImageTarget& Target);

  // The image's version and field descriptors, after Load.
  int64_t Version() const { return FVersion; }
  const std::vector<TStreamFieldDescriptor>& Descriptors() const { return FDescriptors; }

 private:
  struct TRecordInfo {
    uint32_t Number = 0;
    int32_t RecordID = 0;
    uint8_t Hash[16] = {};
    uint8_t Status = 0;
  };

  [[noreturn]] void StreamError(const std::string& Message, const std::string& FieldName = {});
  size_t Left() const { return FSize - FPos; }
  void ReadHeader();
  void ReadRecords();
  // One record; false when CacheError answered abort.
  bool LoadRecord();
  void ReadRecordInfo(TRecordInfo& Info);
  // Reads the values into Record; a record of status 1 is only checked.
  void ReadValues(uint8_t* Record, uint8_t Status);
  // The value at the read position, of the image's Descriptor, into
  // Record's Field.
  void PutValue(const TStreamFieldDescriptor& Descriptor, const TFieldDefinition& Field, uint8_t* Record);
  void PutHash(uint8_t* Record, const TRecordInfo& Info);
  // Reads the record's values unless an earlier pass read them all.
  bool ParseOnce();
  void RunOperation(const TRecordInfo& Info, bool Retrying, bool& ReadForEdit);

  TStreamLoadOptions FOptions;
  TStreamImageTarget* FTarget = nullptr;
  TPercentProgress FProgress;
  const uint8_t* FImage = nullptr;
  size_t FSize = 0;
  size_t FPos = 0;
  int64_t FVersion = 0;
  bool FStreamFault = false;
  std::vector<TStreamFieldDescriptor> FDescriptors;
  std::vector<TFieldDefinition> FMatched;  // the table field of each descriptor
  size_t FValuesStart = 0;  // where the current record's values begin
  bool FParsed = false;     // the current record's values have been read
  std::vector<uint8_t> FRecord, FSaved, FOld, FValue;
};

}  // namespace corvane
