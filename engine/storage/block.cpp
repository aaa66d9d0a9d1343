/*
 * Keeps one BLOB block in memory as a parsed header and a plain data area, and moves it to and
 * from the block image, where the cipher is applied. Changes go through the setters and data
 * calls, which mark the block dirty until Write has built the image. FSize has to follow the
 * header's Length, so code that replaces or changes Length calls FollowLength afterwards.
 */
#include "engine/storage/block.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/storage/blob_file.h"

namespace corvane {

TBlock::TBlock(TBlobFile& owner) : TBuffer(owner) { FollowLength(); }

// The cast holds because the constructor accepts only a TBlobFile.
TBlobFile& TBlock::BlobFile() const { return static_cast<TBlobFile&>(FBufferedFile); }

// The cap matters after Read, when Length is still unchecked: 60,000 in a block with a 494-byte
// buffer gives a size of 494.
void TBlock::FollowLength() { FSize = std::min<int32_t>(FHeader.Length, FBufferSize); }

void TBlock::Copy(const TBuffer& to_copy) {
  // The whole data area, whatever the other's length.
  FIsDirty = to_copy.IsDirty();
  FNumber = to_copy.Number();
  const int32_t count = std::min(FBufferSize, BlobFile().BufferDataSize());
  if (count > 0 && to_copy.Data() != nullptr) {
    const auto* other = dynamic_cast<const TBlock*>(&to_copy);
    // Another block's Size() stops at its Length, so its full buffer size is used to bring over
    // the bytes beyond it as well. A shorter source leaves zeros at the end.
    const int32_t available = other != nullptr ? other->FBufferSize : to_copy.Size();
    std::memset(FBuffer.get(), 0, size_t(count));
    std::memcpy(FBuffer.get(), to_copy.Data(), size_t(std::min(count, available)));
  }
  if (const auto* other = dynamic_cast<const TBlock*>(&to_copy)) FHeader = other->FHeader;
  FollowLength();  Changed();
}

void TBlock::Initialize(int32_t definition_pos) {
  TBuffer::Initialize(definition_pos);
  FHeader = TBlockHeader{};
  FollowLength();
}

void TBlock::Read(const uint8_t* read_buffer) {
  // Reading over a held or dirty block would lose its contents. A set FReadFlag makes one read be
  // skipped and is cleared by it.
  if (FUseCount > 0 || FIsDirty || FReadFlag) {
    FReadFlag = false;
    return;
  }
  Changed();
  TBlobFile& file = BlobFile();
  const int32_t block_size = file.BlockSize();
  const uint8_t* image = read_buffer;
  std::vector<uint8_t> plain;
  if (file.Table().Encrypted()) {
    // Deciphering works in place and the caller's buffer is const, so it runs on a copy.
    plain.assign(read_buffer, read_buffer + block_size);
    file.Table().Decrypt(plain.data(), block_size);
    image = plain.data();
  }
  ReadBlockHeader(image, FHeader);
  // The whole area is taken, not just Length bytes, so a wrong Length does not decide what is
  // loaded.
  const int32_t count = std::min(FBufferSize, block_size - int32_t(kBlockHeaderSize));
  if (count > 0) std::memcpy(FBuffer.get(), image + kBlockHeaderSize, size_t(count));
  FollowLength();
  FIsDirty = false;
}

void TBlock::Write(uint8_t* write_buffer) {
  TBlobFile& file = BlobFile();
  const int32_t block_size = file.BlockSize();
  WriteBlockHeader(FHeader, write_buffer);
  const int32_t count = std::min(FBufferSize, block_size - int32_t(kBlockHeaderSize));
  if (count > 0) std::memcpy(write_buffer + kBlockHeaderSize, FBuffer.get(), size_t(count));
  // Has to come after header and data are both in place, since the cipher runs over the whole
  // image. FBuffer itself stays plain.
  if (file.Table().Encrypted()) file.Table().Encrypt(write_buffer, block_size);
  FWriteFlag = false;
  FIsDirty = false;
}

int32_t TBlock::GetBlockData(int32_t offset, int32_t length_to_get, uint8_t* blob_buffer) const {
  const TBlobFile& file = BlobFile();
  return corvane::GetBlockData(FHeader, FBuffer.get(), file.BlockSize(), offset, length_to_get, blob_buffer,
                               file.ErrorContext());
}

int32_t TBlock::PutBlockData(int32_t offset, int32_t length_to_set, const uint8_t* blob_buffer) {
  const TBlobFile& file = BlobFile();
  const int32_t count = corvane::PutBlockData(FHeader, FBuffer.get(), file.BlockSize(), offset, length_to_set,
                                              blob_buffer, file.ErrorContext());
  // Length has just moved, so the size must follow. Unlike the setters, this marks the block dirty
  // even when the bytes are the same; a raise above leaves the flag as it was.
  FollowLength();
  FIsDirty = true;
  return count;
}

void TBlock::TruncateBlockData(int32_t offset) {
  const TBlobFile& file = BlobFile();
  corvane::TruncateBlockData(FHeader, FBuffer.get(), file.BlockSize(), offset, file.ErrorContext());
  FollowLength();
  FIsDirty = true;
}

void TBlock::SetPrevNumber(int32_t value) {
  if (FHeader.PrevNumber == value) return;
  FHeader.PrevNumber = value;
  FIsDirty = true;
}

void TBlock::SetNextNumber(int32_t value) {
  if (FHeader.NextNumber == value) return;
  FHeader.NextNumber = value;
  FIsDirty = true;
}

void TBlock::SetLength(uint16_t value) {
  if (FHeader.Length == value) return;
  FHeader.Length = value;
  // The one setter that also has to update the size.
  FollowLength();
  FIsDirty = true;
}

void TBlock::SetSignature(int32_t value) {
  if (FHeader.Signature == value) return;
  FHeader.Signature = value;
  FIsDirty = true;
}

void TBlock::SetTotalLength(int32_t value) {
  if (FHeader.TotalLength == value) return;
  FHeader.TotalLength = value;
  FIsDirty = true;
}

}  // namespace corvane
