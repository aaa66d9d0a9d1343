/*
 * Stores BLOB values as chains of fixed-size blocks in a cached file and keeps that file's header.
 * Reading and writing a chain both fetch blocks through GetBlock, which checks each block's
 * header, and hold them in a scope object that returns them to the cache on every exit. New blocks
 * come off the free list whose head is in the header, so header changes gather in memory, marked
 * dirty, until WriteHeader stores them. OpenFile must have read and checked the header before
 * blocks are used.
 */
#include "engine/storage/blob_file.h"

#include <algorithm>
#include <unordered_set>

#include "engine/storage/block.h"
#include "engine/storage/data_engine.h"
#include "engine/storage/data_header.h"
#include "engine/storage/data_session.h"

namespace corvane {

namespace {

// Holds one block of the cache and gives it back on every path.
class THeldBlock {
 public:
  explicit THeldBlock(TBlobFile& file) : FFile(file) {}
  ~THeldBlock() { Release(); }
  THeldBlock(const THeldBlock&) = delete;
  THeldBlock& operator=(const THeldBlock&) = delete;

  // A reference is handed out so that GetBlock can fill the slot and WriteChain can swap two of
  // them.
  TBlock*& Slot() { return FBlock; }
  TBlock* operator->() const { return FBlock; }
  void Release() {
    FFile.PutBuffer(FBlock);
    // Cleared so that the destructor does not give the same block back twice.
    FBlock = nullptr;
  }

 private:
  TBlobFile& FFile;
  TBlock* FBlock = nullptr;
};

// The read-ahead count of a chain walk, back to 1 on every path.
class TReadAheadScope {
 public:
  // The chain's length is unknown until its first block is read, so the walk starts with a count
  // of 1.
  explicit TReadAheadScope(TBlobFile& file) : FFile(file) { FFile.SetReadAheadCount(1); }
  ~TReadAheadScope() { FFile.SetReadAheadCount(1); }
  TReadAheadScope(const TReadAheadScope&) = delete;
  TReadAheadScope& operator=(const TReadAheadScope&) = delete;

 private:
  TBlobFile& FFile;
};

int32_t BlocksFor(int64_t bytes, int32_t area) {
  // Rounds up and never answers less than 1: with an area of 500, 1001 bytes need 3 blocks and 0
  // bytes still give 1.
  return bytes <= 0 ? 1 : int32_t(std::min<int64_t>((bytes + area - 1) / area, INT32_MAX));
}

}  // namespace

TBlobFile::TBlobFile(TDataEngine& engine, TBlobFileOwner& owner) : TBufferedFile(engine, owner), FOwner(owner) {}

// Closed here because virtual calls made from the base destructor would no longer reach this
// class.
TBlobFile::~TBlobFile() { CloseFile(); }

std::string TBlobFile::ErrorFileName() const { return FOwner.GetProperTableName(); }

TErrorContext TBlobFile::ErrorContext() const {
  return {.DatabaseName = FOwner.DatabaseName(), .TableName = ErrorFileName()};
}

void TBlobFile::CheckBlockSize() const {
  // The data header's check admits only these; anything else would make
  // every block offset meaningless.
  const int32_t size = FOwner.BlobBlockSize();
  if (size < kMinBlobBlockSize || size > kMaxBlobBlockSize || size % 8 != 0)
    RaiseError(CORVANE_HEADERCORRUPT, ErrorContext());
}

void TBlobFile::CreateFile() {
  // Checked before the file is created, so a bad block size leaves no file behind.
  CheckBlockSize();
  TBufferedFile::CreateFile();
  FHeader = NewBlobHeader(FDataEngine.SignatureDigest());
}

void TBlobFile::OpenFile() {
  // A repeated call must not reread the header, which would discard changes not yet written.
  if (IsOpen()) return;
  CheckBlockSize();
  TBufferedFile::OpenFile();
  FHeader = TBlobHeader{};
  ReadHeader();
  CheckBlobHeaderOnOpen(FHeader, FDataEngine.AcceptedSignatures(), ErrorContext());
  InitializeBuffers();
}

// --- Cache slots ---

std::unique_ptr<TBuffer> TBlobFile::NewBuffer() { return std::make_unique<TBlock>(*this); }

void TBlobFile::RaiseBuffersCorrupt() { RaiseError(CORVANE_MEMOCORRUPT, ErrorContext()); }

void TBlobFile::CheckFileLimits() {
  // Requires room for one more whole block, and keeps the increment in NoteBlockAppended from
  // overflowing.
  if (GetFileSize() + BlockSize() > FDataEngine.LockLayout().MaximumFileSize ||
      FHeader.NextEndingBlock == INT32_MAX)
    RaiseError(CORVANE_TABLEFULL, ErrorContext());
}

void TBlobFile::NoteBlockAppended() {
  ++FHeader.NextEndingBlock;
  FHeader.IsDirty = true;
}

int32_t TBlobFile::MaxBufferCount() {
  const TDataEngineSettings& s = FDataEngine.Settings();
  return CacheLimit(s.MaxBlobBufferSize, s.MaxBlobBufferCount, BufferDataSize());
}

int32_t TBlobFile::ReadAheadBlocks(TDataCursor* /*data_cursor*/, TReadDirection /*direction*/) {
  return FReadAheadCount;
}

// --- Header ---

void TBlobFile::ReadHeader() {
  uint8_t image[kBlobHeaderSize];
  ReadHeaderImage(image, int32_t(kBlobHeaderSize));
  // The image is decrypted before it is parsed; WriteHeader mirrors this by encrypting as its last
  // step before the write.
  if (FOwner.Encrypted()) FOwner.Decrypt(image, int64_t(kBlobHeaderSize));
  ReadBlobHeader(image, FHeader);
  FHeader.IsDirty = false;
}

bool TBlobFile::WriteHeader(bool force_header) {
  if (!force_header && !FHeader.IsDirty) return false;
  // The addition is unsigned so that the stamp wraps instead of overflowing. A failed write keeps
  // the raised stamp, and the next attempt raises it again.
  FHeader.UpdateStamp = int32_t(uint32_t(FHeader.UpdateStamp) + 1u);
  FHeader.IsDirty = false;
  uint8_t image[kBlobHeaderSize];
  WriteBlobHeader(FHeader, image);
  if (FOwner.Encrypted()) FOwner.Encrypt(image, int64_t(kBlobHeaderSize));
  try {
    WriteHeaderImage(image, int32_t(kBlobHeaderSize));
  } catch (...) {
    FHeader.IsDirty = true;  // still to be written
    throw;
  }
  return true;
}

void TBlobFile::UpdateHeaderStamp() {
  FHeader.UpdateStamp = int32_t(uint32_t(FHeader.UpdateStamp) + 1u);
  FHeader.IsDirty = true;
  FOwner.SetWrittenTo();
}

void TBlobFile::ClearHeader() {
  TBufferedFile::ClearHeader();
  ClearBlobHeader(FHeader);
}

bool TBlobFile::CheckHeader() {
  CheckBlobHeader(FHeader, ErrorContext());
  return true;
}

bool TBlobFile::RepairHeader(TDataCursor* data_cursor, bool verify_only) {
  const TBlobHeaderRepair repair =
      RepairBlobHeader(FHeader, GetSize(), BlockSize(), verify_only,
                       [&](const std::string& line) { FOwner.CursorLog(data_cursor, line); });
  // A negative TruncateFileTo means there is nothing to cut.
  if (!verify_only && repair.TruncateFileTo >= 0) {
    {
      TEngineFileLock lock(*this);
      if (Seek(repair.TruncateFileTo, kSeekFromStart) != repair.TruncateFileTo)
        RaiseError(CORVANE_WRITEERR, ErrorContext());
      // A write of zero bytes ends the file at the position just sought, so the seek has to be
      // confirmed first.
      Write(nullptr, 0);
    }
    if (FOwner.DataSession().ForceBufferFlush() && !Flush()) RaiseError(CORVANE_WRITEERR, ErrorContext());
    FOwner.SetWrittenTo();
  }
  return repair.Valid;
}

std::array<uint8_t, kBlobHeaderSize> TBlobFile::GetHeader() const {
  std::array<uint8_t, kBlobHeaderSize> image;
  WriteBlobHeader(FHeader, image.data());
  return image;
}

void TBlobFile::SetNextFreeBlockNumber(int32_t value) {
  if (FHeader.NextFreeBlock == value) return;
  FHeader.NextFreeBlock = value;
  FHeader.IsDirty = true;
}

// --- Blocks ---

bool TBlobFile::GetBlock(TDataCursor* data_cursor, int32_t block_num, bool read_ahead, TReadDirection direction,
                         TBlock*& block_to_get) {
  block_to_get = nullptr;
  TBuffer* buffer = nullptr;
  if (!GetBuffer(data_cursor, 0, block_num, read_ahead, direction, buffer)) return false;
  auto* block = static_cast<TBlock*>(buffer);
  try {
    CheckBlockHeader(FHeader, block->Header(), BlockSize(), ErrorContext());
  } catch (...) {
    // The caller's slot is still null at this point, so the block has to be given back here.
    PutBuffer(block);
    throw;
  }
  block_to_get = block;
  return true;
}

bool TBlobFile::TakeNewBlock(TDataCursor* data_cursor, TBlock*& block_to_get) {
  block_to_get = nullptr;
  TBlock* block = nullptr;
  if (!GetBlock(data_cursor, GetNextFreeBlockNumber(), false, rdNone, block)) return false;
  // The block's link to the next free one becomes the new list head, and must be taken before
  // Initialize prepares the block for its new use.
  SetNextFreeBlockNumber(block->NextNumber());
  block->Initialize(0);
  block->SetDirty(true);
  block_to_get = block;
  return true;
}

// --- Chains ---

TBlobChainResult TBlobFile::ReadChain(TDataCursor* data_cursor, int32_t first_block, int32_t signature,
                                      std::vector<uint8_t>& value) {
  value.clear();
  // Block number 0 stands for no chain, which reads as an empty value.
  if (first_block == 0) return bcDone;
  const int32_t area = BufferDataSize();
  TReadAheadScope read_ahead(*this);
  THeldBlock block(*this);
  if (!GetBlock(data_cursor, first_block, true, rdForward, block.Slot())) return bcChanged;
  if (block->Signature() != signature) return bcSignatureMismatch;
  const int64_t size = block->TotalLength();
  // No chain in this file holds more than all its blocks.
  if (size > int64_t(BlocksInUse()) * area) RaiseError(CORVANE_ENDOFBLOB, ErrorContext());
  // Allocated only after the length passed the limit above, so a damaged length cannot demand
  // memory the file could never fill.
  value.resize(size_t(size));
  // Block numbers already seen, so that a chain linked back into itself raises an error instead of
  // looping.
  std::unordered_set<int32_t> visited{first_block};
  int64_t read = 0;
  while (true) {
    const int32_t wanted = int32_t(std::min<int64_t>(area, size - read));
    read += block->GetBlockData(0, wanted, value.data() + read);
    const int32_t next = block->NextNumber();
    block.Release();
    // The length decides the end, not the links: WriteChain can leave surplus blocks attached
    // after a shorter value. With an area of 500, a value of 1200 is read as 500, 500 and 200.
    if (read >= size || next == 0) break;
    if (!visited.insert(next).second) RaiseBuffersCorrupt();
    SetReadAheadCount(BlocksFor(size - read, area));
    if (!GetBlock(data_cursor, next, true, rdForward, block.Slot())) {
      // Drops the part already read, so the caller does not take it for the value.
      value.clear();
      return bcChanged;
    }
  }
  // The links ran out before the promised length was reached.
  if (read != size) RaiseError(CORVANE_ENDOFBLOB, ErrorContext());
  return bcDone;
}

// Overwrites the existing chain block by block and takes free blocks once its links end. Blocks
// beyond a shorter value stay linked.
TBlobChainResult TBlobFile::WriteChain(TDataCursor* data_cursor, int32_t& first_block, int32_t signature,
                                       const uint8_t* data, int32_t size, bool empty_chain) {
  const int32_t area = BufferDataSize();
  TReadAheadScope read_ahead(*this);
  THeldBlock block(*this);
  if (first_block != 0) {
    if (!GetBlock(data_cursor, first_block, true, rdForward, block.Slot())) return bcChanged;
  } else {
    if (size <= 0 && !empty_chain) return bcDone;
    if (!TakeNewBlock(data_cursor, block.Slot())) return bcChanged;
    // Handed out at once, so the caller knows the chain's start even when a later block cannot be
    // had.
    first_block = block->Number();
  }
  // The old length tells how far the existing chain is worth reading ahead.
  const int64_t old_total = block->TotalLength();
  // The signature and total length belong to the first block; ReadChain relies on both before it
  // follows any link.
  block->SetSignature(signature);
  block->SetTotalLength(std::max(size, 0));
  if (size <= 0) return bcDone;
  std::unordered_set<int32_t> visited{block->Number()};
  int64_t written = 0;
  while (true) {
    const int32_t count = int32_t(std::min<int64_t>(area, size - written));
    block->PutBlockData(0, count, data + written);
    written += count;
    if (written >= size) break;
    const int32_t current = block->Number();
    const int32_t next = block->NextNumber();
    THeldBlock following(*this);
    if (next != 0) {
      // When the new value has outgrown the old length the difference is zero or negative, and
      // BlocksFor answers 1.
      SetReadAheadCount(BlocksFor(old_total - written, area));
      if (!GetBlock(data_cursor, next, true, rdForward, following.Slot())) return bcChanged;
    } else {
      if (!TakeNewBlock(data_cursor, following.Slot())) return bcChanged;
      block->SetNextNumber(following->Number());
    }
    if (!visited.insert(following->Number()).second) RaiseBuffersCorrupt();
    following->SetPrevNumber(current);
    // Later blocks carry signature 0, so reading from the middle of a chain with a nonzero
    // signature gives bcSignatureMismatch.
    following->SetSignature(0);
    following->SetTotalLength(0);
    // After the swap, following holds the finished block and returns it as the iteration ends, so
    // the walk holds at most two blocks at a time.
    std::swap(block.Slot(), following.Slot());
  }
  return bcDone;
}

}  // namespace corvane
