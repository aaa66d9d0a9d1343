/*
 * Copies an old BLOB file block by block into the current layout; each block keeps its number, so
 * links and record references stay right. Convert checks and writes the header, then the blocks,
 * and calls PackChains last if the block size changed. Block sizes and chain signatures come from
 * the shared upgrade state, which the data conversion must have filled before.
 */
#include "engine/cursor/old_blob_converter.h"

#include <algorithm>
#include <set>
#include <vector>

#include "engine/cursor/old_table_file.h"
#include "engine/storage/blob_header.h"
#include "engine/storage/data_engine.h"
#include "engine/storage/le_bytes.h"

namespace corvane {

namespace {

constexpr size_t kOldHeaderSize = 512;
constexpr size_t kUpdateStamp = 0, kNextFreeBlock = 9, kNextEndingBlock = 13;

}  // namespace

// Zero means no block and passes through, as do references that are block numbers already. With
// 200-byte blocks, offset 912 gives (912 - 512) / 200 + 1 = 3; an offset inside the header or
// between two block starts raises the error.
int32_t TOldBlobConverter::BlockNumberOf(int32_t Reference) const {
  if (Reference == 0 || !FState.UsesByteOffsets()) return Reference;
  const int64_t size = FState.OldBlobBlockSize();
  if (Reference < int32_t(kOldHeaderSize) || (int64_t(Reference) - int64_t(kOldHeaderSize)) % size != 0)
    RaiseError(CORVANE_MEMOCORRUPT, FState.Context);
  return int32_t((int64_t(Reference) - int64_t(kOldHeaderSize)) / size + 1);
}

void TOldBlobConverter::Convert(TOldTableFile& Old, TOldTableFile& New) {
  const int32_t old_size = FState.OldBlobBlockSize();
  const int32_t new_size = FState.NewBlobBlockSize;
  std::vector<uint8_t> image(kOldHeaderSize);
  Old.ReadAt(0, image.data(), image.size());

  TBlobHeader header = NewBlobHeader(FEngine.SignatureDigest());
  header.UpdateStamp = GetLEInt32(image.data() + kUpdateStamp);
  header.VersionNum = kCurrentVersion;
  header.NextFreeBlock = BlockNumberOf(GetLEInt32(image.data() + kNextFreeBlock));
  header.NextEndingBlock = BlockNumberOf(GetLEInt32(image.data() + kNextEndingBlock));
  header.IsDirty = false;
  // The division drops an incomplete last block, so that one does not count as present.
  const int64_t blocks_in_file = (Old.GetSize() - int64_t(kOldHeaderSize)) / old_size;
  // NextEndingBlock is one past the last block in use: 1 means no blocks, 5 needs four whole
  // blocks in the file. The free list is empty at 0 and must otherwise start below that end.
  if (header.NextEndingBlock < 1 || int64_t(header.NextEndingBlock) - 1 > blocks_in_file ||
      header.NextFreeBlock < 0 || header.NextFreeBlock >= header.NextEndingBlock)
    RaiseError(CORVANE_MEMOCORRUPT, FState.Context);
  std::vector<uint8_t> out(kBlobHeaderSize, 0);
  WriteBlobHeader(header, out.data());
  New.WriteAt(0, out.data(), out.size());
  FReporter.Log("BLOB header of " + FState.TableName + UpgradedToLatestText());

  const int32_t count = header.NextEndingBlock - 1;
  std::vector<uint8_t> block(static_cast<size_t>(old_size));
  out.assign(size_t(new_size), 0);
  FReporter.BeginPhase("Upgrading BLOB blocks for " + FState.TableName);
  for (int32_t number = 1; number <= count; ++number) {
    Old.ReadAt(int64_t(kOldHeaderSize) + int64_t(number - 1) * old_size, block.data(), block.size());
    TBlockHeader links;
    ReadBlockHeader(block.data(), links);
    links.PrevNumber = BlockNumberOf(links.PrevNumber);
    links.NextNumber = BlockNumberOf(links.NextNumber);
    if (links.PrevNumber < 0 || links.PrevNumber > count || links.NextNumber < 0 || links.NextNumber > count ||
        links.Length > BlockDataSize(old_size))
      RaiseError(CORVANE_MEMOCORRUPT, FState.Context);
    if (auto signature = FState.BlobSignatures.find(number); signature != FState.BlobSignatures.end())
      links.Signature = signature->second;
    // The buffer is reused, so it is cleared first; the bytes gained by rounding then stay zero
    // behind the old data.
    std::fill(out.begin(), out.end(), 0);
    WriteBlockHeader(links, out.data());
    std::copy(block.begin() + kBlockHeaderSize, block.end(), out.begin() + kBlockHeaderSize);
    New.WriteAt(int64_t(kBlobHeaderSize) + int64_t(number - 1) * new_size, out.data(), out.size());
    FReporter.Progress(number, count);
  }
  if (new_size != old_size) PackChains(New, count);
  FReporter.EndPhase();
  FReporter.Log(std::to_string(count) + " BLOB blocks of " + FState.TableName + UpgradedToLatestText());
}

// Each chain is gathered whole in memory and then dealt out again over the same blocks. If
// rounding added 4 bytes per block, the second block's first 4 data bytes move into the first
// block, and 8 bytes of the third into the second.
void TOldBlobConverter::PackChains(TOldTableFile& New, int32_t Count) const {
  const int32_t block_size = FState.NewBlobBlockSize;
  const size_t area = size_t(BlockDataSize(block_size));
  auto at = [&](int32_t number) { return int64_t(kBlobHeaderSize) + int64_t(number - 1) * block_size; };
  std::vector<uint8_t> block(static_cast<size_t>(block_size));
  for (const auto& chain : FState.BlobSignatures) {
    const int32_t first = chain.first;
    // The chain as converted; a damaged one is left to the final repair.
    std::vector<int32_t> blocks;
    std::vector<uint8_t> data;
    std::set<int32_t> seen;
    int64_t total = -1;
    // The set of seen numbers ends the walk when links form a loop; a link of 0 ends it normally.
    for (int32_t number = first; number >= 1 && number <= Count && seen.insert(number).second;) {
      New.ReadAt(at(number), block.data(), block.size());
      TBlockHeader links;
      ReadBlockHeader(block.data(), links);
      if (number == first) total = links.TotalLength;
      blocks.push_back(number);
      data.insert(data.end(), block.begin() + kBlockHeaderSize,
                  block.begin() + ptrdiff_t(kBlockHeaderSize + std::min<size_t>(links.Length, area)));
      number = links.NextNumber;
    }
    // A chain holding fewer bytes than its first block promises is skipped before anything in it
    // is rewritten.
    if (total < 0 || int64_t(data.size()) < total) continue;
    size_t done = 0;
    for (const int32_t number : blocks) {
      New.ReadAt(at(number), block.data(), block.size());
      TBlockHeader links;
      ReadBlockHeader(block.data(), links);
      // Once all bytes are placed the length is 0, which empties the remaining blocks while their
      // links stay. The data always fits, since no block gave more than one area.
      const size_t length = std::min(area, size_t(total) - done);
      links.Length = uint16_t(length);
      std::fill(block.begin() + kBlockHeaderSize, block.end(), 0);
      std::copy(data.begin() + ptrdiff_t(done), data.begin() + ptrdiff_t(done + length),
                block.begin() + kBlockHeaderSize);
      WriteBlockHeader(links, block.data());
      New.WriteAt(at(number), block.data(), block.size());
      done += length;
    }
  }
}

}  // namespace corvane
