// TBlobBuffer: the in-memory copy of one open BLOB value of one cursor,
// with the compression step between the value and its stored form.
//
// A cursor keeps its open values in a handle container (the handle is the
// value's key in the record slot while it is open). The content is read
// from and written to its block chain whole (TBlobFile::ReadChain and
// WriteChain); a field with a Compression level stores the engine
// compressor's output (the compression hook, or zlib), so the first
// block's TotalLength is the compressed length.
//
// Threads: belongs to its cursor and is used on that cursor's thread.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/storage/field_definition.h"
#include "engine/storage/handle_objects.h"

namespace corvane {

class TBlobFile;
class TDataCursor;
class TDataEngine;

// Open modes of a BLOB value.
enum TBlobOpenMode : uint8_t {
  bomRead = 1,
  bomReadWrite = 2,  // the only mode in which the content may change
  bomCopy = 3,       // carries a value into another record
};

// The largest content a value may inflate to.
inline constexpr int32_t kMaxBlobSize = INT32_MAX;

class TBlobBuffer : public THandleObject {
 public:
  // Size and old size 0, clean. The engine compresses and decompresses.
  TBlobBuffer(TDataEngine& engine, TDataCursor* owner);
  ~TBlobBuffer() override = default;

  int32_t Size() const { return int32_t(FBuffer.size()); }
  // When different: dirty, the content resized (growth zero-fills).
  void SetSize(int32_t value);
  uint8_t* Buffer() { return FBuffer.data(); }
  const uint8_t* Buffer() const { return FBuffer.data(); }
  // Replaces the content (not marked dirty: the caller decides).
  void TakeContent(std::vector<uint8_t>&& content) { FBuffer = std::move(content); }

  // Makes the old content a copy of the current one.
  void SaveBuffer() { FOldBuffer = FBuffer; }
  int32_t OldSize() const { return int32_t(FOldBuffer.size()); }
  const std::vector<uint8_t>& OldBuffer() const { return FOldBuffer; }

  // With a field Compression level and content: the content becomes the
  // engine compressor's output (15001 on failure).
  void CompressData();
  // With a field Compression level and content: the content becomes the
  // inflated stored form (15002 on failure, and for output beyond
  // kMaxBlobSize).
  void DecompressData();

  uint16_t UseCount() const { return FUseCount; }
  void IncUseCount() { ++FUseCount; }
  // Never below 0.
  void DecUseCount() {
    if (FUseCount > 0) --FUseCount;
  }

  TDataCursor* DataCursor() const { return FDataCursor; }
  bool IsDirty() const { return FIsDirty; }
  void SetDirty(bool value) { FIsDirty = value; }
  int32_t Signature() const { return FSignature; }
  void SetSignature(int32_t value) { FSignature = value; }
  const TFieldDefinition* FieldDefinition() const { return FFieldDefinition; }
  // REQUIRES: field outlives this buffer.
  void SetFieldDefinition(const TFieldDefinition* field) { FFieldDefinition = field; }
  int32_t BlockNumber() const { return FBlockNumber; }
  void SetBlockNumber(int32_t value) { FBlockNumber = value; }
  int32_t RecordNumber() const { return FRecordNumber; }
  void SetRecordNumber(int32_t value) { FRecordNumber = value; }
  uint8_t OpenMode() const { return FOpenMode; }
  void SetOpenMode(uint8_t value) { FOpenMode = value; }
  bool EngineAllocated() const { return FEngineAllocated; }
  void SetEngineAllocated(bool value) { FEngineAllocated = value; }
  int32_t RemoteID() const { return FRemoteID; }
  void SetRemoteID(int32_t value) { FRemoteID = value; }
  // An empty content that is a value, not NULL: it is written as a first
  // block of length 0, which a record's non-NULL slot needs.
  bool EmptyValue() const { return FEmptyValue; }
  void SetEmptyValue(bool value) { FEmptyValue = value; }

 private:
  bool Compressed() const;

  TDataEngine& FDataEngine;
  TDataCursor* FDataCursor;
  bool FIsDirty = false;
  int32_t FSignature = 0;
  const TFieldDefinition* FFieldDefinition = nullptr;
  int32_t FBlockNumber = 0;
  int32_t FRecordNumber = 0;
  std::vector<uint8_t> FBuffer;
  std::vector<uint8_t> FOldBuffer;
  uint8_t FOpenMode = bomRead;
  uint16_t FUseCount = 0;
  bool FEngineAllocated = false;
  int32_t FRemoteID = 0;
  bool FEmptyValue = false;
};

}  // namespace corvane
