/*
 * Turns the BLOB file header and block headers into structs and back, and does the arithmetic,
 * checks and repair on them. The read functions take the bytes as they are; checking is a separate
 * call, and the block-number tests rest on IsValidBlockNumber, which measures a number against
 * NextEndingBlock. Nothing is kept between calls: the caller owns the headers and buffers and
 * brings changed ones to the file.
 */
#include "engine/storage/blob_header.h"

#include <algorithm>
#include <cstring>

#include "engine/storage/le_bytes.h"

namespace corvane {

namespace bo = blob_header_offsets;
namespace ko = block_header_offsets;

// Fields are fetched by byte offset because the layout is packed: the numbers at 25 and 29 are
// unaligned, so the struct cannot be laid over the bytes.
void ReadBlobHeader(const uint8_t* p, TBlobHeader& h) {
  h.UpdateStamp = GetLEInt32(p + bo::UpdateStamp);
  h.VersionNum = GetU8(p + bo::VersionNum);
  h.FileSignature = MD5DigestFromBytes(p + bo::FileSignature);
  h.NextFreeBlock = GetLEInt32(p + bo::NextFreeBlock);
  h.NextEndingBlock = GetLEInt32(p + bo::NextEndingBlock);
  h.IsDirty = GetBool(p + bo::IsDirty);
}

void WriteBlobHeader(const TBlobHeader& h, uint8_t* p) {
  // Clears the two gaps, bytes 4 to 7 and 34 to 511, which no field below fills.
  std::memset(p, 0, kBlobHeaderSize);
  PutLEInt32(p + bo::UpdateStamp, h.UpdateStamp);
  PutU8(p + bo::VersionNum, h.VersionNum);
  MD5DigestToBytes(h.FileSignature, p + bo::FileSignature);
  PutLEInt32(p + bo::NextFreeBlock, h.NextFreeBlock);
  PutLEInt32(p + bo::NextEndingBlock, h.NextEndingBlock);
  PutBool(p + bo::IsDirty, h.IsDirty);
}

void ReadBlockHeader(const uint8_t* p, TBlockHeader& h) {
  h.PrevNumber = GetLEInt32(p + ko::PrevNumber);
  h.NextNumber = GetLEInt32(p + ko::NextNumber);
  h.Length = GetLE16(p + ko::Length);
  h.Signature = GetLEInt32(p + ko::Signature);
  h.TotalLength = GetLEInt32(p + ko::TotalLength);
}

// Needs no clearing first: the five fields fill all 18 bytes. The data area behind them is left
// alone.
void WriteBlockHeader(const TBlockHeader& h, uint8_t* p) {
  PutLEInt32(p + ko::PrevNumber, h.PrevNumber);
  PutLEInt32(p + ko::NextNumber, h.NextNumber);
  PutLE16(p + ko::Length, h.Length);
  PutLEInt32(p + ko::Signature, h.Signature);
  PutLEInt32(p + ko::TotalLength, h.TotalLength);
}

TBlobHeader NewBlobHeader(const TMD5Digest& engine_digest) {
  TBlobHeader h;
  h.VersionNum = kCurrentVersionNum;
  h.FileSignature = engine_digest;
  // The struct's default of 0 would fail CheckBlobHeader; 1 means no blocks yet.
  h.NextEndingBlock = 1;
  h.IsDirty = true;
  return h;
}

// FileSignature is kept, so the emptied file still carries its identity.
void ClearBlobHeader(TBlobHeader& h) {
  h.VersionNum = kCurrentVersionNum;
  h.UpdateStamp = 0;
  h.NextEndingBlock = 1;
  h.NextFreeBlock = 0;
  h.IsDirty = true;
}

void CheckBlobHeaderOnOpen(const TBlobHeader& h, const TAcceptedSignatures& accepted,
                           const TErrorContext& context) {
  CheckFileIdentity(h.VersionNum, h.FileSignature, accepted, context);
}

int64_t BlobBlocksNeeded(int64_t stored_length, int32_t blob_block_size) {
  const int64_t room = BlockDataSize(blob_block_size);
  // Rounds up. With 512-byte blocks the room is 494: 494 bytes need 1 block, 495 need (495 + 493)
  // / 494 = 2.
  return stored_length <= 0 ? 0 : (stored_length + room - 1) / room;
}

bool IsValidBlockNumber(const TBlobHeader& h, int32_t number) {
  if (number == 0) return true;
  // Also catches a damaged zero or negative count, so the subtraction below cannot overflow.
  if (h.NextEndingBlock <= 1) return false;
  return number >= 1 && number <= h.NextEndingBlock - 1;
}

// Tests each number only against the file's range. The block's own number is not known here, so a
// chain that loops passes and has to be caught by the walk.
void CheckBlockHeader(const TBlobHeader& file_header, const TBlockHeader& b, int32_t blob_block_size,
                      const TErrorContext& context) {
  if (b.Length > BlockDataSize(blob_block_size) || b.TotalLength < 0 ||
      !IsValidBlockNumber(file_header, b.PrevNumber) || !IsValidBlockNumber(file_header, b.NextNumber))
    RaiseError(CORVANE_MEMOCORRUPT, context);
}

int32_t GetBlockData(const TBlockHeader& b, const uint8_t* data, int32_t blob_block_size, int32_t offset,
                     int32_t length_to_get, uint8_t* out, const TErrorContext& context) {
  const int32_t room = BlockDataSize(blob_block_size);
  if (length_to_get < 0 || length_to_get > room || offset < 0 || offset > room)
    RaiseError(CORVANE_INVALIDBLOBLEN, context);
  // Length is capped at the room, so a damaged one cannot lead the copy past the data area. With
  // Length 100, offset 80 and 50 bytes wanted, 20 are copied; from offset 100 on, none.
  const int32_t available = std::max(0, std::min<int32_t>(b.Length, room) - offset);
  const int32_t count = std::min(length_to_get, available);
  if (count > 0) std::memcpy(out, data + offset, static_cast<size_t>(count));
  return count;
}

int32_t PutBlockData(TBlockHeader& b, uint8_t* data, int32_t blob_block_size, int32_t offset,
                     int32_t length_to_set, const uint8_t* in, const TErrorContext& context) {
  const int32_t room = BlockDataSize(blob_block_size);
  // Subtracting from room, after length_to_set is known to fit, avoids the overflow that offset +
  // length_to_set could have.
  if (length_to_set < 0 || offset < 0 || length_to_set > room || offset > room - length_to_set)
    RaiseError(CORVANE_INVALIDBLOBLEN, context);
  // The end of this write becomes the Length even when the block held more: 10 bytes put at offset
  // 0 turn a Length of 100 into 10.
  b.Length = static_cast<uint16_t>(offset + length_to_set);
  if (length_to_set > 0) std::memcpy(data + offset, in, static_cast<size_t>(length_to_set));
  return length_to_set;
}

void TruncateBlockData(TBlockHeader& b, uint8_t* data, int32_t blob_block_size, int32_t offset,
                       const TErrorContext& context) {
  const int32_t room = BlockDataSize(blob_block_size);
  // Unlike the two copies, an offset equal to room is refused here.
  if (offset < 0 || offset >= room) RaiseError(CORVANE_INVALIDBLOBLEN, context);
  b.Length = static_cast<uint16_t>(offset);
  std::memset(data + offset, 0, static_cast<size_t>(room - offset));
}

void CheckBlobHeader(const TBlobHeader& h, const TErrorContext& context) {
  // NextEndingBlock needs its own test because a NextFreeBlock of 0 is valid whatever the count.
  if (h.NextEndingBlock < 1 || !IsValidBlockNumber(h, h.NextFreeBlock)) RaiseError(CORVANE_HEADERCORRUPT, context);
}

// Compares the header with the file's real size. For 3,000 bytes and 1,024-byte blocks, 2,488
// follow the header: two blocks and 440 left over, so the file is to be cut to 2,560 and
// NextEndingBlock becomes 3.
TBlobHeaderRepair RepairBlobHeader(TBlobHeader& h, int64_t file_size, int32_t blob_block_size,
                                   bool verify_only, const std::function<void(const std::string&)>& log) {
  TBlobHeaderRepair result;
  auto report = [&](const std::string& line) {
    // Valid reports what was found, so it stays false even when the finding is corrected.
    result.Valid = false;
    if (log) log(verify_only ? line : line + ", error fixed");
  };
  const int64_t block_size = blob_block_size > 0 ? blob_block_size : 1;
  const int64_t data_bytes = file_size > static_cast<int64_t>(kBlobHeaderSize)
                                 ? file_size - static_cast<int64_t>(kBlobHeaderSize)
                                 : 0;
  const int64_t remainder = data_bytes % block_size;
  if (remainder != 0) {
    report("BLOB blocks not aligned on even block size boundaries");
    if (!verify_only) result.TruncateFileTo = file_size - remainder;
  }
  const int64_t ending = data_bytes / block_size + 1;
  if (h.NextEndingBlock != ending) {
    report("Physical BLOB block count not correct");
    if (!verify_only) h.NextEndingBlock = static_cast<int32_t>(std::min<int64_t>(ending, INT32_MAX));
  }
  // Comes after the count is corrected, so a repair judges the pointer by the real number of
  // blocks; with verify_only the header's own count still applies.
  if (!IsValidBlockNumber(h, h.NextFreeBlock)) {
    report("Invalid free BLOB block pointer in header");
    // Gives up the free chain; NextFreeBlockNumber then answers NextEndingBlock and new blocks are
    // appended.
    if (!verify_only) h.NextFreeBlock = 0;
  }
  // Runs without any finding too, so every repair leaves the header dirty.
  if (!verify_only) {
    h.VersionNum = kCurrentVersionNum;
    h.IsDirty = true;
  }
  return result;
}

}  // namespace corvane
