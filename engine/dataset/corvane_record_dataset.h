// TCorvaneRecordDataSet: a dataset over one record image that the engine
// owns (a trigger's new and old record, a record whose cached update
// failed). Every record buffer shows that one image; field reads and writes
// go straight to it through the cursor, so a handler that changes a field
// changes the engine's record. TCorvaneRecord hands such a record to
// application handlers: it makes its record dataset, binds each new record
// (BindRecord), puts it in edit and finishes the edit afterwards.
//
// The bound images must stay valid while they are bound; the dataset never
// frees them. Field writes are taken only in the edit, insert and set-key
// states and ignored elsewhere, the old-value state included.
//
// Threads: used by the thread that runs the engine operation.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/dataset/corvane_base_dataset.h"

namespace corvane {

class TCorvaneRecordDataSet : public TCorvaneBaseDataSet {
 public:
  explicit TCorvaneRecordDataSet(TComponent* AOwner);
  ~TCorvaneRecordDataSet() override;

  uint8_t* GetActiveRecordBuffer() override;
  bool UsesPhysicalFields() const override { return PhysicalFields; }

  // The cursor's record identifier and MD5 digest (32 upper-case
  // hexadecimal digits) of the bound record.
  int32_t RecordID();
  std::string RecordHash();
  int RecordSize() const;
  void ClearFieldDefinitions();

  bool GetFieldData(TField* Field, std::string& Data) override;
  void SetFieldData(TField* Field, const std::string* Data) override;
  // In the old-value state, a BLOB whose content TCorvaneRecord kept is
  // read from that copy.
  std::unique_ptr<TStream> CreateBlobStream(TField* Field, TBlobStreamMode Mode) override;
  int32_t GetBlobFieldData(int FieldNo, std::string& Buffer) override;

  // The bound record; set through TCorvaneRecord::BindRecord.
  bool PhysicalFields = false;
  // 0 before the record, 1 on it, 2 and more after it.
  int32_t Position = 0;
  std::array<uint16_t, 128> IndexFieldMap{};
  bool CaseInsIndex = false;
  uint16_t KeySize = 0;
  int32_t RecordNumber = 0;
  uint8_t* RecordBuffer = nullptr;
  uint8_t* OldRecordBuffer = nullptr;
  int32_t IndexFieldCount = 0;
  // The old BLOB contents by engine field number, while the old record is
  // the kept copy.
  const std::map<uint16_t, std::string>* KeptOldBlobs = nullptr;

 protected:
  friend class TCorvaneRecord;
  std::unique_ptr<TRecordBuf> AllocRecordBuffer() override { return std::make_unique<TRecordBuf>(); }
  void InternalOpen() override;
  void InternalClose() override;
  bool IsCursorOpen() const override { return FHandle != nullptr; }
  void InternalInitFieldDefs() override;
  void InternalFieldsBound() override;
  void InternalFirst() override { Position = 0; }
  void InternalLast() override { Position = 2; }
  TGetResult GetRecord(TRecordBuf* Buffer, TGetMode GetMode, bool DoCheck) override;
  void InternalSetToRecord(TRecordBuf*) override {}
  void InternalGotoBookmark(const TBookmark&) override {}
  void InternalInitRecord(TRecordBuf*) override {}
  void InitRecord(TRecordBuf*) override {}
  void InternalPost() override {}
  void InternalDelete() override {}
  void StoreFieldData(TField*, const std::string*) override {}
  int GetRecordCount() override { return 1; }
  int GetRecNo() override { return RecordNumber; }
  bool GetCanModify() override { return true; }
  TBookmarkFlag GetBookmarkFlag(TRecordBuf*) override { return bfCurrent; }
  void SetBookmarkFlag(TRecordBuf*, TBookmarkFlag) override {}

 private:
  void ReadIndexInformation();
  // The kept content of FieldNo's BLOB in the old-value state, else nullptr.
  const std::string* KeptOldBlob(int FieldNo) const;
};

class TCorvaneRecord {
 public:
  TCorvaneRecord();
  ~TCorvaneRecord();
  TCorvaneRecord(const TCorvaneRecord&) = delete;
  TCorvaneRecord& operator=(const TCorvaneRecord&) = delete;

  TCorvaneRecordDataSet* RecordDataSet() const { return FRecordDataSet.get(); }

  TVariant FieldValues(const std::string& FieldName) const { return GetFieldValue(FieldName); }
  void SetFieldValues(const std::string& FieldName, const TVariant& Value) { SetFieldValue(FieldName, Value); }
  TVariant GetFieldValue(const std::string& FieldName) const;
  void SetFieldValue(const std::string& FieldName, const TVariant& Value);
  int FieldCount() const { return FRecordDataSet->FieldCount(); }
  TFields& Fields() const { return FRecordDataSet->Fields(); }
  bool Modified() const { return FRecordDataSet->Modified(); }
  int RecNo() const { return FRecordDataSet->RecNo(); }
  int32_t RecordID() const { return FRecordDataSet->RecordID(); }
  std::string RecordHash() const { return FRecordDataSet->RecordHash(); }
  int RecordSize() const { return FRecordDataSet->RecordSize(); }
  std::unique_ptr<TStream> CreateBlobStream(TField* Field, TBlobStreamMode Mode) const {
    return FRecordDataSet->CreateBlobStream(Field, Mode);
  }
  TField* FieldByName(const std::string& FieldName) const { return FRecordDataSet->FieldByName(FieldName); }
  TField* FindField(const std::string& FieldName) const { return FRecordDataSet->FindField(FieldName); }
  int32_t GetBlobFieldData(int FieldNo, std::string& Buffer) const {
    return FRecordDataSet->GetBlobFieldData(FieldNo, Buffer);
  }
  std::vector<std::string> GetFieldNames() const;

  // Binds the record images (Cursor's, not owned), then refreshes the open
  // record dataset or opens it.
  void BindRecord(TDataCursor* Cursor, int32_t RecordNumber, bool PhysicalFields, uint8_t* OldRecordBuffer,
                  uint8_t* RecordBuffer);
  // Copies OldRecordBuffer and the contents of its BLOBs into the record's
  // own memory, before a change rewrites or frees the chains: bound
  // afterwards with KeptOldRecord as its old image, the record shows the
  // old BLOBs whatever became of the table's. A BLOB that cannot be read
  // is left to the table. Only for a cursor with BLOB fields.
  void KeepOldRecord(TDataCursor* Cursor, int32_t RecordNumber, bool PhysicalFields, const uint8_t* OldRecordBuffer);
  // The copy kept for RecordNumber; nullptr when there is none.
  uint8_t* KeptOldRecord(int32_t RecordNumber);
  void DropOldRecord();
  void EditRecord() { FRecordDataSet->Edit(); }
  // Posts a modified edit, cancels an unmodified one; nothing outside edit.
  void FinishEdit();
  bool IsEditing() const { return FRecordDataSet->State() == dsEdit; }

 private:
  std::unique_ptr<TCorvaneRecordDataSet> FRecordDataSet;
  std::vector<uint8_t> FOldImage;
  std::map<uint16_t, std::string> FOldBlobs;
  int32_t FOldNumber = 0;
  bool FOldKept = false;
};

}  // namespace corvane
