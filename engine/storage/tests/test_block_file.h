// A minimal buffered file kind for the cache tests: a 512-byte header with
// the update stamp at 0 and the next-ending block number at 4, then blocks
// of a chosen size. Every transfer through the engine file is recorded
// (position and size), which is how the tests count the reads and writes
// that reach the file object. Its buffers raise the corrupt code from Read
// or Write for the block the file names, as a kind does for an image that
// does not unpack or contents that do not pack.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/storage/buffered_file.h"
#include "engine/storage/data_engine.h"
#include "engine/storage/data_session.h"
#include "engine/storage/engine_error.h"
#include "engine/storage/le_bytes.h"

namespace corvane {

class TTestTable : public TBufferedFileOwner {
 public:
  explicit TTestTable(TDataEngine& engine) : FSession(engine) {}
  TDataSession& DataSession() const override { return FSession; }
  bool InTransaction() const override { return FInTransaction; }
  bool WrittenTo() const override { return FWrittenTo; }
  void SetWrittenTo() override { FWrittenTo = true; }
  bool CursorLockTableForRead(TDataCursor*) override {
    ++FReadLocks;
    return FReportChange;
  }

  mutable TDataSession FSession;
  bool FInTransaction = false;
  bool FWrittenTo = false;
  bool FReportChange = false;
  int FReadLocks = 0;
};

struct TTransfer {
  int64_t Position;
  int32_t Size;
  bool operator==(const TTransfer&) const = default;
};

inline constexpr int64_t kTestHeaderSize = 512;

class TTestBlockFile : public TBufferedFile {
 public:
  TTestBlockFile(TDataEngine& engine, TTestTable& table, int32_t block_size)
      : TBufferedFile(engine, table), FBlockSize(block_size) {}
  ~TTestBlockFile() override { CloseFile(); }

  std::unique_ptr<TBuffer> NewBuffer() override;
  [[noreturn]] void RaiseBuffersCorrupt() override {
    RaiseError(CORVANE_FILECORRUPT, {.TableName = ErrorFileName()});
  }
  void CheckFileLimits() override {
    if (BlocksInUse() >= FMaxBlocks) RaiseError(CORVANE_TABLEFULL, {.TableName = ErrorFileName()});
  }
  void NoteBlockAppended() override {
    ++FNextEnding;
    FHeaderDirty = true;
  }
  int32_t MaxBufferCount() override { return FMaxBuffers; }
  int32_t ReadAheadReserve() override { return FReserve; }
  int32_t BlockSize() const override { return FBlockSize; }
  int32_t BufferDataSize() const override { return FBlockSize; }
  int64_t HeaderAreaSize() const override { return kTestHeaderSize; }
  int32_t BlocksInUse() const override { return FNextEnding - 1; }
  int32_t CurrentUpdateStamp() const override { return FStamp; }
  uint8_t RecentScanDepth() const override { return 4; }
  uint8_t BufferGrowStep() const override { return 64; }
  int32_t ReadAheadBlocks(TDataCursor*, TReadDirection) override { return FReadAhead; }

  void ReadHeader() override {
    uint8_t image[kTestHeaderSize] = {};
    ReadHeaderImage(image, int32_t(kTestHeaderSize));
    FStamp = GetLEInt32(image);
    FNextEnding = GetLEInt32(image + 4);
    FHeaderDirty = false;
  }
  bool WriteHeader(bool force_header) override {
    if (!force_header && !FHeaderDirty) return false;
    ++FStamp;
    uint8_t image[kTestHeaderSize] = {};
    PutLE32(image, uint32_t(FStamp));
    PutLE32(image + 4, uint32_t(FNextEnding));
    WriteHeaderImage(image, int32_t(kTestHeaderSize));
    FHeaderDirty = false;
    return true;
  }
  void UpdateHeaderStamp() override {
    ++FStamp;
    FHeaderDirty = true;
    DataTable().SetWrittenTo();
  }
  bool CheckHeader() override { return FNextEnding >= 1; }
  bool RepairHeader() override {
    if (FNextEnding < 1) FNextEnding = 1;
    return true;
  }

  int32_t Read(void* buffer, int32_t num_bytes, bool ignore_less_bytes) override {
    FReads.push_back({GetPos(), num_bytes});
    return TBufferedFile::Read(buffer, num_bytes, ignore_less_bytes);
  }
  void Write(const void* buffer, int32_t num_bytes) override {
    FWrites.push_back({GetPos(), num_bytes});
    TBufferedFile::Write(buffer, num_bytes);
  }
  int32_t ReadAt(int64_t position, void* buffer, int32_t num_bytes, bool ignore_less_bytes) override {
    FReads.push_back({position, num_bytes});
    return TBufferedFile::ReadAt(position, buffer, num_bytes, ignore_less_bytes);
  }
  void WriteAt(int64_t position, const void* buffer, int32_t num_bytes) override {
    FWrites.push_back({position, num_bytes});
    TBufferedFile::WriteAt(position, buffer, num_bytes);
  }

  int64_t Position(int32_t block) const { return kTestHeaderSize + int64_t(block - 1) * FBlockSize; }
  void ClearTransfers() {
    FReads.clear();
    FWrites.clear();
  }

  int32_t FBlockSize;
  int32_t FNextEnding = 1;
  int32_t FStamp = 0;
  bool FHeaderDirty = false;
  int32_t FMaxBuffers = 100;
  int32_t FReserve = 25;
  int32_t FReadAhead = 1;
  int32_t FMaxBlocks = 1'000'000;
  int32_t FFailRead = 0;   // Read of this block fills the buffer, then raises
  int32_t FFailWrite = 0;  // Write of this block raises before staging it
  std::vector<TTransfer> FReads, FWrites;
};

class TTestBuffer : public TBuffer {
 public:
  explicit TTestBuffer(TTestBlockFile& owner) : TBuffer(owner), FFile(owner) {}
  void Read(const uint8_t* read_buffer) override {
    bool fills = UseCount() == 0 && !IsDirty() && !ReadFlag();
    TBuffer::Read(read_buffer);
    if (fills && Number() == FFile.FFailRead) FFile.RaiseBuffersCorrupt();
  }
  void Write(uint8_t* write_buffer) override {
    if (Number() == FFile.FFailWrite) FFile.RaiseBuffersCorrupt();
    TBuffer::Write(write_buffer);
  }

 private:
  TTestBlockFile& FFile;
};

inline std::unique_ptr<TBuffer> TTestBlockFile::NewBuffer() {
  return std::make_unique<TTestBuffer>(*this);
}

// The bytes block n holds on disk in the tests: its number, then n & 0xFF.
inline std::vector<uint8_t> BlockImage(int32_t n, int32_t block_size) {
  std::vector<uint8_t> image(size_t(block_size), uint8_t(n & 0xFF));
  PutLE32(image.data(), uint32_t(n));
  return image;
}

// Creates the file with a header and blocks 1..blocks, then reopens it as
// the test asks (exclusive or shared) with the cache initialised and no
// transfers recorded.
inline void MakeBlockFile(TTestBlockFile& file, const std::string& name, int32_t blocks,
                          bool exclusive) {
  file.SetFileName(name);
  file.CreateFile();
  file.FNextEnding = blocks + 1;
  file.WriteHeader(true);
  for (int32_t n = 1; n <= blocks; ++n) {
    std::vector<uint8_t> image = BlockImage(n, file.FBlockSize);
    file.Write(image.data(), int32_t(image.size()));
  }
  file.CloseFile();
  file.SetExclusive(exclusive);
  file.OpenFile();
  file.ReadHeader();
  file.InitializeBuffers();
  file.ClearTransfers();
}

}  // namespace corvane
