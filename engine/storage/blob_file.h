// TBlobFile: the BLOB file of a table, a buffered file whose blocks are
// BLOB blocks (TBlock, block.h), one chain of blocks per stored value.
//
// The file is the 512-byte header, then blocks of BlobBlockSize bytes
// numbered from 1. A chain's first block carries the value's signature
// and stored length; the value's bytes follow in chain order, every block
// but the last full. The header lives in memory while the file is open;
// the shared table writes it back with WriteHeader. An encrypted table
// enciphers the header and every block. Every error names the table and
// its database directory.
//
// ReadChain and WriteChain are the block walks of the cursor's BLOB I/O:
// every block number and length they meet is checked before use, so a
// damaged chain raises 8963 (or 8711 when it ends early) and never loops,
// overreads or allocates beyond what the file can hold.
//
// Threads: owned by one shared table and used under its serialisation;
// each seek-and-transfer runs in one hold of the file section.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/storage/blob_header.h"
#include "engine/storage/buffered_file.h"
#include "engine/storage/engine_error.h"
#include "engine/storage/table_file_owner.h"

namespace corvane {

class TBlock;

// What the BLOB file needs of its shared table beyond the common needs.
class TBlobFileOwner : public TTableFileOwner {
 public:
  // The table's block size (its data header's; 64 to 65,536).
  virtual int32_t BlobBlockSize() const = 0;
};

// How a chain walk ended.
enum TBlobChainResult : uint8_t {
  bcDone = 0,
  bcChanged = 1,            // the table changed (GetBuffer): re-synchronise, retry
  bcSignatureMismatch = 2,  // the first block belongs to another value now
};

class TBlobFile : public TBufferedFile {
 public:
  TBlobFile(TDataEngine& engine, TBlobFileOwner& owner);
  ~TBlobFile() override;

  // The table's proper name.
  std::string ErrorFileName() const override;
  // Creates the file with a new header (version 6, the engine signature,
  // NextEndingBlock 1, dirty).
  void CreateFile() override;
  // Opens, reads and checks the header (12035, 12036) and sizes the
  // cache. After a raise the caller closes.
  void OpenFile() override;

  // --- Cache slots ---
  std::unique_ptr<TBuffer> NewBuffer() override;
  [[noreturn]] void RaiseBuffersCorrupt() override;  // 8963
  void CheckFileLimits() override;                    // 9479
  void NoteBlockAppended() override;
  int32_t MaxBufferCount() override;
  int32_t ReadAheadReserve() override { return 1; }
  int32_t BlockSize() const override { return FOwner.BlobBlockSize(); }
  int32_t BufferDataSize() const override { return BlockDataSize(FOwner.BlobBlockSize()); }
  int64_t HeaderAreaSize() const override { return int64_t(kBlobHeaderSize); }
  // 0 for a damaged NextEndingBlock below 1 (the header check raises then).
  int32_t BlocksInUse() const override { return FHeader.NextEndingBlock > 0 ? FHeader.NextEndingBlock - 1 : 0; }
  int32_t CurrentUpdateStamp() const override { return FHeader.UpdateStamp; }
  uint8_t RecentScanDepth() const override { return 4; }
  uint8_t BufferGrowStep() const override { return 32; }
  // The count set with SetReadAheadCount.
  int32_t ReadAheadBlocks(TDataCursor* data_cursor, TReadDirection direction) override;
  // The blocks the next forward fetch may read at once (at least 1).
  void SetReadAheadCount(int32_t value) { FReadAheadCount = value < 1 ? 1 : value; }

  // --- Header ---
  void ReadHeader() override;
  // When forced or dirty: UpdateStamp + 1, the (enciphered) header written
  // at 0, the table written to, clean; true. Else false.
  bool WriteHeader(bool force_header) override;
  void UpdateHeaderStamp() override;
  // The file cut back to its header; no blocks, no free chain.
  void ClearHeader() override;
  // The verification check: 8961 for an invalid free-block number.
  bool CheckHeader() override;
  // Logs one line per finding to the cursor; unless verify_only corrects
  // the header (dirty then) and cuts a half-written last block off the
  // file. True when nothing was wrong.
  bool RepairHeader(TDataCursor* data_cursor, bool verify_only);
  bool RepairHeader() override { return RepairHeader(nullptr, false); }
  // The 512 header bytes as held in memory (plain).
  std::array<uint8_t, kBlobHeaderSize> GetHeader() const;
  const TBlobHeader& Header() const { return FHeader; }

  // NextFreeBlock when the free chain is not empty, else NextEndingBlock.
  int32_t GetNextFreeBlockNumber() const { return NextFreeBlockNumber(FHeader); }
  // Marks the header dirty when the value changes.
  void SetNextFreeBlockNumber(int32_t value);
  // 0 always; else 1 to BlocksInUse(), nothing in a file without blocks.
  bool IsValidBlockNumber(int32_t number) const { return corvane::IsValidBlockNumber(FHeader, number); }

  // --- Blocks ---
  // The cached block block_num, held (give it back with PutBuffer); block
  // BlocksInUse() + 1 is appended empty. False (and no block) when the
  // table changed. 8963 for a number outside the file or a block whose
  // header does not fit the file (a length beyond the data area, a
  // negative total length, chain numbers outside the file).
  bool GetBlock(TDataCursor* data_cursor, int32_t block_num, bool read_ahead, TReadDirection direction,
                TBlock*& block_to_get);
  // A block taken from the free-block chain (or appended), held, its
  // header and data zeroed and dirty; NextFreeBlock moves on to the
  // block's former next number.
  bool TakeNewBlock(TDataCursor* data_cursor, TBlock*& block_to_get);

  // --- Chains ---
  // Reads the stored bytes of the chain at first_block (0: an empty value)
  // into value. bcSignatureMismatch (value empty) when the first block's
  // signature is not signature. 8711 when the chain holds fewer bytes
  // than its total length (checked against the file before allocating),
  // 8963 for a chain that returns to a block or leaves the file.
  TBlobChainResult ReadChain(TDataCursor* data_cursor, int32_t first_block, int32_t signature,
                             std::vector<uint8_t>& value);
  // Writes size stored bytes into the chain at first_block, or into a new
  // chain (first_block then names it) when it is 0. The first block gets
  // signature and TotalLength size; later blocks signature and total
  // length 0. The chain is continued into the blocks it already links,
  // then into new blocks; blocks beyond the new end stay linked. A size
  // of 0 only marks an existing first block empty, or with empty_chain
  // takes a new first block of length 0 (an empty value that is not NULL).
  // 8963 for a chain that returns to a block or leaves the file.
  TBlobChainResult WriteChain(TDataCursor* data_cursor, int32_t& first_block, int32_t signature,
                              const uint8_t* data, int32_t size, bool empty_chain = false);

  TBlobFileOwner& Table() const { return FOwner; }
  // The table and database names of this file's errors.
  TErrorContext ErrorContext() const;

 private:
  void CheckBlockSize() const;

  TBlobFileOwner& FOwner;
  TBlobHeader FHeader;
  int32_t FReadAheadCount = 1;
};

}  // namespace corvane
