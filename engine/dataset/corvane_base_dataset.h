// TCorvaneBaseDataSet: the dataset over an engine cursor (TDataCursor) or
// over records the engine holds. It keeps the cursor (Handle), turns the
// cursor's field definitions into the layer's, moves field values between
// the engine's record images and the field layer's bytes (engine text is
// Windows-1252, the layer's UTF-8) and hands out BLOB streams
// (TCorvaneBlobStream) over the cursor's BLOB operations.
//
// A subclass says which record image field access uses in each state
// (GetActiveRecordBuffer) and whether its field numbers are the cursor's
// physical ones (UsesPhysicalFields).
//
// Threads: a dataset and its cursor belong to one thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/dataset/dataset.h"

namespace corvane {

class TDataCursor;
struct TFieldDefinition;

class TCorvaneBaseDataSet : public TDataSet {
 public:
  explicit TCorvaneBaseDataSet(TComponent* AOwner) : TDataSet(AOwner) {}

  // The engine cursor; nullptr while there is none. The subclass that
  // makes it owns it.
  TDataCursor* Handle() const { return FHandle; }

  // The record image that field access uses in the current state, nullptr
  // when there is none.
  virtual uint8_t* GetActiveRecordBuffer() = 0;

  // Appends the definition of an engine field (values as the engine's
  // definition unpacks them) inside one update bracket; nothing for
  // ftUnknown. An auto-increment field is never required.
  virtual void AddFieldDefinition(uint16_t FieldNum, const std::string& Name, uint8_t Compression,
                                  uint8_t CharCase, const std::string& Description, const std::string& Minimum,
                                  const std::string& Maximum, const std::string& Default, bool Required,
                                  uint16_t Size, TFieldType DataType);

  // The whole BLOB of field FieldNo of the active record into Buffer (grown
  // when shorter); answers its size, 0 without an active record. The BLOB
  // is opened and released again, also on error.
  virtual int32_t GetBlobFieldData(int FieldNo, std::string& Buffer);
  std::unique_ptr<TStream> CreateBlobStream(TField* Field, TBlobStreamMode Mode) override;
  // Releases the cursor's open BLOB of Field in the active record.
  void CloseBlob(TField* Field);

  std::string MemoTextFromBlob(const std::string& Stored) const override;
  std::string MemoTextToBlob(const std::string& Text) const override;

  // Field numbers are the cursor's physical ones (record triggers) instead
  // of its mapped ones.
  virtual bool UsesPhysicalFields() const { return false; }
  // A write stream outside edit, insert and set-key raises (else it reads).
  virtual bool BlobWritesNeedEditing() const { return false; }
  // The engine's number of field FieldNo for the BLOB and field calls, in
  // the numbering UsesPhysicalFields names.
  uint16_t EngineFieldNum(int FieldNo) const;

 protected:
  // The definitions of the cursor's fields 1..n (physical or mapped), the
  // hidden ones left out, through AddFieldDefinition.
  void AddEngineFieldDefinitions();
  // The engine definition of field FieldNo; nullptr when none.
  const TFieldDefinition* EngineFieldDefinition(int FieldNo) const;
  // The field's value in Record as the field layer's bytes (a BLOB's whole
  // content, a memo's as UTF-8); false when blank.
  bool ReadEngineField(TField* Field, const uint8_t* Record, std::string& Data);
  // Stores the field layer's bytes (nullptr: NULL) into Record.
  void WriteEngineField(TField* Field, uint8_t* Record, const std::string* Data);

  TDataCursor* FHandle = nullptr;
};

}  // namespace corvane
