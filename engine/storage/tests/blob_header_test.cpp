/*
 * Pins down the byte images of the BLOB file header and block header, the splitting of values into
 * blocks, and the checks and repairs made on bad headers. The tests build headers in memory with
 * NewBlobHeader, alter a field and run one check, so no file is opened. Errors are compared as
 * codes, with 0 standing for none.
 */
#include "engine/storage/blob_header.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/storage/le_bytes.h"

namespace corvane {
namespace {

const TMD5Digest kEngine = MD5DigestOfString("engine signature");
const TErrorContext kTable{.TableName = "T"};

// Turns an engine error into its code; 0 means the action returned normally. Other exception types
// pass through and fail the test.
uint16_t RaisedCode(const std::function<void()>& action) {
  try {
    action();
  } catch (const ECorvaneEngineError& e) {
    return e.ErrorCode;
  }
  return 0;
}

TEST(BlobHeader, HeaderAndBlockImagesHaveTheirFieldsAtTheirOffsets) {
  TBlobHeader h = NewBlobHeader(kEngine);
  h.NextFreeBlock = 3;
  uint8_t image[kBlobHeaderSize];
  WriteBlobHeader(h, image);
  EXPECT_EQ(image[8], 6);
  EXPECT_EQ(GetLEInt32(image + 25), 3);
  EXPECT_EQ(GetLEInt32(image + 29), 1);
  EXPECT_EQ(image[33], 1);
  TBlobHeader back;
  ReadBlobHeader(image, back);
  EXPECT_EQ(back.FileSignature, kEngine);
  EXPECT_NO_THROW(CheckBlobHeaderOnOpen(back, {kEngine, kEngine}, kTable));
  back.VersionNum = 7;
  EXPECT_EQ(RaisedCode([&] { CheckBlobHeaderOnOpen(back, {kEngine, kEngine}, kTable); }), CORVANE_BADSIGNATURE);

  // Five distinct values, so that two swapped fields would show. The last starts at offset 14 and
  // takes 4 bytes, which makes 18 bytes of header and leaves 512 - 18 = 494 for data.
  const TBlockHeader block{4, 9, 494, 77, 495};
  uint8_t block_image[kBlockHeaderSize];
  WriteBlockHeader(block, block_image);
  EXPECT_EQ(GetLEInt32(block_image + 0), 4);
  EXPECT_EQ(GetLEInt32(block_image + 4), 9);
  EXPECT_EQ(GetLE16(block_image + 8), 494);
  EXPECT_EQ(GetLEInt32(block_image + 10), 77);
  EXPECT_EQ(GetLEInt32(block_image + 14), 495);
}

TEST(BlobHeader, ValuesFillBlocksOfTheDataAreaSize) {
  EXPECT_EQ(BlobBlocksNeeded(494, 512), 1);
  EXPECT_EQ(BlobBlocksNeeded(495, 512), 2);
  EXPECT_EQ(BlobBlocksNeeded(0, 512), 0);

  // The second block of a 495-byte value holds one byte.
  std::vector<uint8_t> value(495, 0x5A), data(BlockDataSize(512));
  TBlockHeader second;
  EXPECT_EQ(PutBlockData(second, data.data(), 512, 0, 1, value.data() + 494, kTable), 1);
  EXPECT_EQ(second.Length, 1);
  uint8_t out[494];
  // Asking for 494 bytes gives 1: a read is cut to the Length the block holds.
  EXPECT_EQ(GetBlockData(second, data.data(), 512, 0, 494, out, kTable), 1);
  EXPECT_EQ(out[0], 0x5A);
}

TEST(BlobHeader, BlockDataOutsideTheAreaRaisesInvalidBlobLength) {
  std::vector<uint8_t> data(BlockDataSize(512));
  TBlockHeader b;
  uint8_t in[600] = {};
  EXPECT_EQ(RaisedCode([&] { PutBlockData(b, data.data(), 512, 0, 495, in, kTable); }), CORVANE_INVALIDBLOBLEN);
  // Offset and count are checked together: 400 + 100 = 500 passes the 494 bytes of the area,
  // though either alone would fit.
  EXPECT_EQ(RaisedCode([&] { PutBlockData(b, data.data(), 512, 400, 100, in, kTable); }), CORVANE_INVALIDBLOBLEN);
  EXPECT_EQ(RaisedCode([&] { GetBlockData(b, data.data(), 512, 0, 495, in, kTable); }), CORVANE_INVALIDBLOBLEN);
  EXPECT_EQ(RaisedCode([&] { TruncateBlockData(b, data.data(), 512, 494, kTable); }), CORVANE_INVALIDBLOBLEN);
  PutBlockData(b, data.data(), 512, 0, 100, in, kTable);
  TruncateBlockData(b, data.data(), 512, 10, kTable);
  EXPECT_EQ(b.Length, 10);

  TBlobHeader file = NewBlobHeader(kEngine);
  // Blocks 1 and 2 exist. A length of 495 is over the data area, and block 3 in the second field
  // is not below NextEndingBlock; block 2 passes.
  file.NextEndingBlock = 3;
  TBlockHeader damaged{0, 0, 495, 1, 10};
  EXPECT_EQ(RaisedCode([&] { CheckBlockHeader(file, damaged, 512, kTable); }), CORVANE_MEMOCORRUPT);
  damaged = {0, 3, 10, 1, 10};
  EXPECT_EQ(RaisedCode([&] { CheckBlockHeader(file, damaged, 512, kTable); }), CORVANE_MEMOCORRUPT);
  damaged = {0, 2, 10, 1, 10};
  EXPECT_EQ(RaisedCode([&] { CheckBlockHeader(file, damaged, 512, kTable); }), 0);
}

TEST(BlobHeader, EmptyFileAcceptsOnlyBlockZero) {
  TBlobHeader h = NewBlobHeader(kEngine);
  EXPECT_TRUE(IsValidBlockNumber(h, 0));
  EXPECT_FALSE(IsValidBlockNumber(h, 1));
  h.NextFreeBlock = 1;
  EXPECT_EQ(RaisedCode([&] { CheckBlobHeader(h, kTable); }), CORVANE_HEADERCORRUPT);
}

TEST(BlobHeader, RepairCutsAHalfWrittenTailAndRecountsBlocks) {
  // With a 512-byte header, 1536 bytes hold two blocks and the next ending block is 3; 100 bytes
  // more are a partial block to cut off. A truncate_to of -1 means the file keeps its size.
  struct Case {
    int64_t file_size;
    int32_t next_ending, next_free;
    std::vector<std::string> fixed_lines;
    int64_t truncate_to;
  } cases[] = {
      {512, 1, 0, {}, -1},
      {512 + 2 * 512, 3, 0, {}, -1},
      {512 + 2 * 512 + 100, 3, 0, {"BLOB blocks not aligned on even block size boundaries, error fixed"}, 512 + 2 * 512},
      {512 + 2 * 512, 5, 0, {"Physical BLOB block count not correct, error fixed"}, -1},
      {512 + 2 * 512, 3, 4, {"Invalid free BLOB block pointer in header, error fixed"}, -1},
  };
  for (const Case& c : cases) {
    TBlobHeader h = NewBlobHeader(kEngine);
    h.NextEndingBlock = c.next_ending;
    h.NextFreeBlock = c.next_free;
    std::vector<std::string> verify_lines, fixed_lines;
    // The copy runs in verify mode, which reports the same faults but must leave NextEndingBlock
    // as it was, even when it is wrong.
    TBlobHeader verify = h;
    RepairBlobHeader(verify, c.file_size, 512, true, [&](const std::string& l) { verify_lines.push_back(l); });
    EXPECT_EQ(verify.NextEndingBlock, c.next_ending);
    const TBlobHeaderRepair r =
        RepairBlobHeader(h, c.file_size, 512, false, [&](const std::string& l) { fixed_lines.push_back(l); });
    EXPECT_EQ(fixed_lines, c.fixed_lines);
    EXPECT_EQ(r.Valid, c.fixed_lines.empty());
    EXPECT_EQ(r.TruncateFileTo, c.truncate_to);
    ASSERT_EQ(verify_lines.size(), fixed_lines.size());
    for (size_t i = 0; i < verify_lines.size(); ++i) EXPECT_EQ(verify_lines[i] + ", error fixed", fixed_lines[i]);
    // Two whole blocks give 3 and a file of just the header gives 1, whatever the header said
    // before.
    EXPECT_EQ(h.NextEndingBlock, 3 - (c.file_size == 512 ? 2 : 0));
    EXPECT_EQ(h.NextFreeBlock, 0);
  }
}

}  // namespace
}  // namespace corvane
