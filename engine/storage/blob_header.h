// The BLOB file's 512-byte TBlobHeader and the 18-byte TBlockHeader that
// opens every block, with the routines on them that need only bytes: reading
// and writing, the open checks, block-number validity, the header check and
// repair, and the bounded copies in and out of a block's data area.
//
// File layout: header at 0, then blocks of BlobBlockSize bytes from block 1
// at offset 512. The BLOB file and block buffer classes hold these and call
// the routines under their own sections; nothing here locks.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "engine/storage/engine_error.h"
#include "engine/storage/file_identity.h"

namespace corvane {

constexpr size_t kBlobHeaderSize = 512;
constexpr size_t kBlockHeaderSize = 18;

struct TBlobHeader {
  int32_t UpdateStamp = 0;
  uint8_t VersionNum = 0;
  TMD5Digest FileSignature;
  int32_t NextFreeBlock = 0;
  int32_t NextEndingBlock = 0;
  bool IsDirty = false;
};

namespace blob_header_offsets {
constexpr size_t UpdateStamp = 0, EmptySpace1 = 4, VersionNum = 8, FileSignature = 9,
                 NextFreeBlock = 25, NextEndingBlock = 29, IsDirty = 33, EmptySpace = 34;
constexpr size_t EmptySpaceSize = 478;
}  // namespace blob_header_offsets
static_assert(blob_header_offsets::EmptySpace + blob_header_offsets::EmptySpaceSize == kBlobHeaderSize);

struct TBlockHeader {
  int32_t PrevNumber = 0;
  int32_t NextNumber = 0;
  uint16_t Length = 0;
  int32_t Signature = 0;    // first block of a chain only
  int32_t TotalLength = 0;  // first block of a chain only
};

namespace block_header_offsets {
constexpr size_t PrevNumber = 0, NextNumber = 4, Length = 8, Signature = 10, TotalLength = 14;
}
static_assert(block_header_offsets::TotalLength + 4 == kBlockHeaderSize);

void ReadBlobHeader(const uint8_t* image, TBlobHeader& header);
void WriteBlobHeader(const TBlobHeader& header, uint8_t* image);
void ReadBlockHeader(const uint8_t* image, TBlockHeader& header);
void WriteBlockHeader(const TBlockHeader& header, uint8_t* image);

// CreateFile's header: version 6, the signature, NextEndingBlock 1, dirty.
TBlobHeader NewBlobHeader(const TMD5Digest& engine_digest);
// ClearHeader: version 6, stamp 0, NextEndingBlock 1, no free block, dirty.
void ClearBlobHeader(TBlobHeader& header);

// Open checks: 12035 for an older version, else 12036 for another version or
// a signature that is not accepted.
void CheckBlobHeaderOnOpen(const TBlobHeader& header, const TAcceptedSignatures& accepted,
                           const TErrorContext& context);

// Bytes of a block's data area, and the blocks a stored value of Length
// bytes fills. REQUIRES: BlobBlockSize > 18.
inline int32_t BlockDataSize(int32_t blob_block_size) { return blob_block_size - static_cast<int32_t>(kBlockHeaderSize); }
int64_t BlobBlocksNeeded(int64_t stored_length, int32_t blob_block_size);

inline int32_t NextFreeBlockNumber(const TBlobHeader& h) {
  return h.NextFreeBlock != 0 ? h.NextFreeBlock : h.NextEndingBlock;
}
// 0 always; otherwise 1 to NextEndingBlock - 1, and nothing in a file
// without blocks.
bool IsValidBlockNumber(const TBlobHeader& header, int32_t number);

// Raises 8963 when a block header read from a file cannot describe the block:
// a Length beyond the data area, a negative TotalLength, or a chain number
// outside the file.
void CheckBlockHeader(const TBlobHeader& file_header, const TBlockHeader& block, int32_t blob_block_size,
                      const TErrorContext& context);

// Block data copies (TBlock): 10029 for a length or offset beyond the data
// area. GetBlockData copies min(LengthToGet, Length - Offset) bytes and
// returns the count; PutBlockData sets Length to Offset + LengthToSet;
// TruncateBlockData sets Length to Offset and zeroes the rest.
// REQUIRES: Data holds BlockDataSize(BlobBlockSize) bytes.
int32_t GetBlockData(const TBlockHeader& block, const uint8_t* data, int32_t blob_block_size, int32_t offset,
                     int32_t length_to_get, uint8_t* out, const TErrorContext& context);
int32_t PutBlockData(TBlockHeader& block, uint8_t* data, int32_t blob_block_size, int32_t offset,
                     int32_t length_to_set, const uint8_t* in, const TErrorContext& context);
void TruncateBlockData(TBlockHeader& block, uint8_t* data, int32_t blob_block_size, int32_t offset,
                       const TErrorContext& context);

// CheckHeader: 8961 when NextFreeBlock is not a valid block number.
void CheckBlobHeader(const TBlobHeader& header, const TErrorContext& context);

struct TBlobHeaderRepair {
  bool Valid = true;
  int64_t TruncateFileTo = -1;  // when >= 0, the file must be cut to this size
};
// RepairHeader: one log line per finding; unless VerifyOnly the header is
// corrected (and VersionNum 6, dirty). The caller performs the truncation.
TBlobHeaderRepair RepairBlobHeader(TBlobHeader& header, int64_t file_size, int32_t blob_block_size,
                                   bool verify_only, const std::function<void(const std::string&)>& log);

}  // namespace corvane
