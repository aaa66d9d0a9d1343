/*
 * Checks how a value is cut into a chain of linked blocks in a BLOB file, read back, rewritten,
 * repaired, encrypted and compressed. The fixture creates a fresh file with 512-byte blocks for
 * each test; Write and Read go through the block cache, while OnDisk and PatchBlock work on the
 * file's bytes. Tests that look at the disk therefore call Reopen first, which writes out what the
 * cache holds. Block numbers start at 1, and 0 means no block.
 */
#include "engine/storage/blob_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/storage/blob_buffer.h"
#include "engine/storage/block.h"
#include "engine/storage/le_bytes.h"
#include "raised_code.h"
#include "test_folder.h"
#include "test_table_files.h"

namespace corvane {
namespace {

constexpr int32_t kBlockSize = 512;
// The block header takes 18 bytes: previous and next number (4 each), length (2), signature (4)
// and total length (4).
constexpr int32_t kArea = kBlockSize - 18;  // 494

// The i / 300 term breaks the 256-byte period of i * 7, so data read from a wrong offset or block
// does not match by chance. The seed tells one value from another.
std::vector<uint8_t> Value(size_t size, uint8_t seed = 1) {
  std::vector<uint8_t> v(size);
  for (size_t i = 0; i < size; ++i) v[i] = uint8_t(seed + i * 7 + i / 300);
  return v;
}

class BlobFileTest : public ::testing::Test {
 protected:
  BlobFileTest() {
    FEngine.Initialize("corvane.lck");
    FFile.SetFileName(Name());
    FFile.CreateFile();
    FFile.WriteHeader(true);
  }
  std::string Name() const { return FFolder / "t.blb"; }

  // With first 0 WriteChain allocates a new chain and stores its first block number in first,
  // which is why the parameter is returned.
  int32_t Write(const std::vector<uint8_t>& value, int32_t signature, int32_t first = 0) {
    EXPECT_EQ(FFile.WriteChain(nullptr, first, signature, value.data(), int32_t(value.size())), bcDone);
    return first;
  }
  // Flushes everything and starts again from the disk.
  void Reopen() {
    FFile.FlushBuffers();
    FFile.WriteHeader(false);
    FFile.CloseFile();
    FFile.OpenFile();
  }
  std::vector<uint8_t> Read(int32_t first, int32_t signature) {
    std::vector<uint8_t> value;
    EXPECT_EQ(FFile.ReadChain(nullptr, first, signature, value), bcDone);
    return value;
  }
  // The header of block n on disk.
  TBlockHeader OnDisk(int32_t n) {
    // The leading 512 is the file header, which here happens to equal the block size: block 3
    // starts at 512 + 2 * 512 = 1536.
    const std::vector<uint8_t> bytes = FileBytes(Name());
    TBlockHeader h;
    ReadBlockHeader(bytes.data() + 512 + size_t(n - 1) * kBlockSize, h);
    return h;
  }
  // Changes only the disk, so the file should be closed first; a cached copy of the block would
  // hide the patch.
  void PatchBlock(int32_t n, size_t offset, const std::vector<uint8_t>& bytes) {
    PatchFile(Name(), 512 + int64_t(n - 1) * kBlockSize + int64_t(offset), bytes);
  }

  // The order matters: FFile refers to FTable and FEngine, so it is built after them and destroyed
  // before them.
  TTestFolder FFolder;
  TDataEngine FEngine;
  TTestTableFiles FTable{FEngine};
  TBlobFile FFile{FEngine, FTable};
};

TEST_F(BlobFileTest, ValuesFillWholeBlocksAndOnlyTheFirstCarriesSignatureAndLength) {
  struct Case {
    size_t size;
    int32_t blocks;
    uint16_t last_length;
  };
  // The sizes sit around the 494-byte area: 494 fills one block without opening a second, 495
  // spills one byte, and 1500 is 3 * 494 + 18. The values stay in the file, so they start at
  // blocks 1, 2, 3, 5 and 7, and the file ends with 10 blocks.
  const Case cases[] = {{1, 1, 1}, {494, 1, 494}, {495, 2, 1}, {988, 2, 494}, {1500, 4, 18}};
  int32_t next_block = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    const std::vector<uint8_t> value = Value(c.size, uint8_t(c.size));
    const int32_t first = Write(value, int32_t(1000 + c.size));
    EXPECT_EQ(first, next_block);
    next_block += c.blocks;
    EXPECT_EQ(FFile.BlocksInUse(), next_block - 1);
    Reopen();
    EXPECT_EQ(FileBytes(Name()).size(), size_t(512 + (next_block - 1) * kBlockSize));
    for (int32_t i = 0; i < c.blocks; ++i) {
      const TBlockHeader h = OnDisk(first + i);
      EXPECT_EQ(h.Signature, i == 0 ? int32_t(1000 + c.size) : 0);
      EXPECT_EQ(h.TotalLength, i == 0 ? int32_t(c.size) : 0);
      EXPECT_EQ(h.PrevNumber, i == 0 ? 0 : first + i - 1);
      EXPECT_EQ(h.NextNumber, i + 1 == c.blocks ? 0 : first + i + 1);
      EXPECT_EQ(h.Length, i + 1 == c.blocks ? c.last_length : kArea);
    }
    EXPECT_EQ(Read(first, int32_t(1000 + c.size)), value);
  }
}

TEST_F(BlobFileTest, RewritesReuseTheChainAndKeepTheTailLinked) {
  const int32_t first = Write(Value(1400), 7);  // blocks 1 to 3
  // 600 bytes need two of the three blocks, and the third stays allocated. The 2000 bytes below
  // need five (4 * 494 + 24), so the chain takes all three again and adds two.
  EXPECT_EQ(Write(Value(600, 9), 8, first), first);
  EXPECT_EQ(FFile.BlocksInUse(), 3);
  Reopen();
  EXPECT_EQ(Read(first, 8), Value(600, 9));
  EXPECT_EQ(OnDisk(2).NextNumber, 3);  // the tail stays behind the last block written
  EXPECT_EQ(Write(Value(2000, 3), 9, first), first);
  EXPECT_EQ(FFile.BlocksInUse(), 5);
  Reopen();
  EXPECT_EQ(Read(first, 9), Value(2000, 3));
  // An empty value keeps its blocks and stores length 0.
  EXPECT_EQ(Write({}, 10, first), first);
  Reopen();
  EXPECT_EQ(OnDisk(1).TotalLength, 0);
  EXPECT_TRUE(Read(first, 10).empty());
  // Without a chain to reuse, an empty value allocates nothing and the number stays 0.
  int32_t none = 0;
  EXPECT_EQ(FFile.WriteChain(nullptr, none, 11, nullptr, 0), bcDone);
  EXPECT_EQ(none, 0);
}

TEST_F(BlobFileTest, AnotherSignatureIsAMismatchNotAValue) {
  const int32_t first = Write(Value(700), 5);
  std::vector<uint8_t> value{1, 2};
  EXPECT_EQ(FFile.ReadChain(nullptr, first, 6, value), bcSignatureMismatch);
  EXPECT_TRUE(value.empty());
  // The block read to compare signatures must be released on this path too.
  EXPECT_EQ(FFile.CachedBuffer(first)->UseCount(), 0);
}

TEST_F(BlobFileTest, NewBlocksComeFromTheFreeChainFirst) {
  Write(Value(494 * 3), 1);  // blocks 1 to 3
  // Blocks 3 then 2 form the free chain.
  FFile.SetNextFreeBlockNumber(3);
  TBlock* block = nullptr;
  ASSERT_TRUE(FFile.GetBlock(nullptr, 3, false, rdNone, block));
  block->SetPrevNumber(0);
  block->SetNextNumber(2);
  FFile.PutBuffer(block);
  ASSERT_TRUE(FFile.GetBlock(nullptr, 2, false, rdNone, block));
  block->SetPrevNumber(0);
  block->SetNextNumber(0);
  FFile.PutBuffer(block);

  const int32_t first = Write(Value(600), 2);
  EXPECT_EQ(first, 3);
  // With the header's NextFreeBlock at 0, the next free number is the one after the last block, 3
  // + 1.
  EXPECT_EQ(FFile.GetNextFreeBlockNumber(), 4);  // chain used up: the end comes next
  EXPECT_EQ(FFile.Header().NextFreeBlock, 0);
  EXPECT_EQ(FFile.BlocksInUse(), 3);
  EXPECT_EQ(Read(3, 2), Value(600));
}

TEST_F(BlobFileTest, DamagedChainsRaiseAndNeverLoop) {
  struct Case {
    const char* what;
    int32_t block;
    size_t offset;
    // Little-endian bytes written over the header field: {0xF0, 0x01} reads as 496, two more than
    // the area holds, and {0, 0, 0, 0x80} is the lowest int32.
    std::vector<uint8_t> bytes;
    uint16_t code;
  };
  // A value of three blocks at 1..3; block header offsets: prev 0, next 4,
  // length 8, signature 10, total length 14.
  const Case cases[] = {
      {"a chain that returns to its start", 2, 4, {1, 0, 0, 0}, CORVANE_MEMOCORRUPT},
      {"a link beyond the file", 2, 4, {50, 0, 0, 0}, CORVANE_MEMOCORRUPT},
      {"a negative link", 2, 4, {0xFF, 0xFF, 0xFF, 0xFF}, CORVANE_MEMOCORRUPT},
      {"a length beyond the data area", 2, 8, {0xF0, 0x01}, CORVANE_MEMOCORRUPT},
      {"a negative total length", 1, 14, {0, 0, 0, 0x80}, CORVANE_MEMOCORRUPT},
      {"a total length beyond the file", 1, 14, {0, 0, 0, 0x10}, CORVANE_ENDOFBLOB},
      {"a chain that ends early", 2, 4, {0, 0, 0, 0}, CORVANE_ENDOFBLOB},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FFile.CreateFile();
    FFile.WriteHeader(true);
    const int32_t first = Write(Value(494 * 2 + 100), 4);
    Reopen();
    // Closed before the patch and opened after it, so ReadChain meets the damaged bytes and not
    // cached blocks.
    FFile.CloseFile();
    PatchBlock(c.block, c.offset, c.bytes);
    FFile.OpenFile();
    std::vector<uint8_t> value;
    // An impossible link or length raises CORVANE_MEMOCORRUPT; a chain that runs out before its
    // total length is reached raises CORVANE_ENDOFBLOB. Either way the loop below finds no buffer
    // still in use.
    EXPECT_EQ(RaisedCode([&] { FFile.ReadChain(nullptr, first, 4, value); }), c.code);
    for (TBuffer* b = FFile.FirstBuffer(); b != nullptr; b = b->NextBuffer()) EXPECT_EQ(b->UseCount(), 0);
    FFile.CloseFile();
  }
}

TEST_F(BlobFileTest, ChainWritesRefuseAChainThatReturnsToABlock) {
  const int32_t first = Write(Value(494 * 3), 4);
  TBlock* block = nullptr;
  ASSERT_TRUE(FFile.GetBlock(nullptr, 2, false, rdNone, block));
  block->SetNextNumber(1);
  FFile.PutBuffer(block);
  int32_t again = first;
  // Four blocks of data on the chain 1, 2, 1 would come back to block 1 for the third part and
  // overwrite the start of the same value.
  const std::vector<uint8_t> longer = Value(494 * 4);
  EXPECT_EQ(RaisedCode([&] { FFile.WriteChain(nullptr, again, 5, longer.data(), int32_t(longer.size())); }),
            CORVANE_MEMOCORRUPT);
}

TEST_F(BlobFileTest, RepairCutsAHalfWrittenTailAndVerifyOnlyWritesNothing) {
  Write(Value(494 * 2), 1);
  Reopen();
  FFile.CloseFile();
  PatchFile(Name(), 512 + 2 * kBlockSize, std::vector<uint8_t>(200, 0xAB));  // half a third block
  FFile.OpenFile();
  // With true, the damage is only logged and the 200 stray bytes stay. The result tells whether
  // the file was in order, not whether it was fixed, so the repairing call below returns false as
  // well.
  EXPECT_FALSE(FFile.RepairHeader(nullptr, true));
  EXPECT_EQ(FileBytes(Name()).size(), size_t(512 + 2 * kBlockSize + 200));
  ASSERT_EQ(FTable.FLog.size(), 1u);
  EXPECT_EQ(FTable.FLog[0], "BLOB blocks not aligned on even block size boundaries");

  FTable.FLog.clear();
  EXPECT_FALSE(FFile.RepairHeader(nullptr, false));
  ASSERT_EQ(FTable.FLog.size(), 1u);
  EXPECT_EQ(FTable.FLog[0], "BLOB blocks not aligned on even block size boundaries, error fixed");
  EXPECT_EQ(FileBytes(Name()).size(), size_t(512 + 2 * kBlockSize));
  EXPECT_EQ(FFile.BlocksInUse(), 2);
  EXPECT_TRUE(FFile.Header().IsDirty);

  // A file of only its header needs no cut.
  FTable.FLog.clear();
  FFile.CreateFile();
  FFile.WriteHeader(true);
  EXPECT_TRUE(FFile.RepairHeader(nullptr, false));
  EXPECT_TRUE(FTable.FLog.empty());
  EXPECT_EQ(FileBytes(Name()).size(), 512u);
}

TEST_F(BlobFileTest, EncryptedBlocksAndHeaderAreEncipheredOnDisk) {
  // Set before CreateFile, so that the header is enciphered like the blocks.
  FTable.FEncrypted = true;
  FFile.CreateFile();
  FFile.WriteHeader(true);
  const std::vector<uint8_t> value(1000, 'z');
  const int32_t first = Write(value, 3);
  Reopen();
  const std::vector<uint8_t> bytes = FileBytes(Name());
  // Eight letters are one whole cipher block, so finding them would mean that a block reached the
  // disk in plain form.
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()).find("zzzzzzzz"), std::string::npos);
  EXPECT_EQ(Read(first, 3), value);
  FTable.FEncrypted = false;
  FFile.CloseFile();
  EXPECT_NE(RaisedCode([&] { FFile.OpenFile(); }), 0);  // the plain reading is no header
  FFile.CloseFile();
}

TEST_F(BlobFileTest, CompressedValuesStoreTheCompressorsOutput) {
  TFieldDefinition field;
  field.DataType = dtBlob;
  const std::vector<uint8_t> original(20'000, 'q');
  for (uint8_t level : {uint8_t(0), uint8_t(6)}) {
    SCOPED_TRACE(int(level));
    field.Compression = level;
    TBlobBuffer blob(FEngine, nullptr);
    blob.SetFieldDefinition(&field);
    blob.SetSize(int32_t(original.size()));
    std::copy(original.begin(), original.end(), blob.Buffer());
    EXPECT_TRUE(blob.IsDirty());
    blob.CompressData();
    if (level == 0) {
      EXPECT_EQ(blob.Size(), int32_t(original.size()));
    } else {
      EXPECT_LT(blob.Size(), 200);
      EXPECT_EQ(blob.Buffer()[0], 0x78);  // a zlib stream
    }
    int32_t first = 0;
    ASSERT_EQ(FFile.WriteChain(nullptr, first, 12, blob.Buffer(), blob.Size()), bcDone);
    TBlock* block = nullptr;
    ASSERT_TRUE(FFile.GetBlock(nullptr, first, false, rdNone, block));
    // The chain records the stored size: under 200 bytes at level 6, the full 20000 at level 0.
    // The reader has to decompress to learn the original size.
    EXPECT_EQ(block->TotalLength(), blob.Size());
    FFile.PutBuffer(block);

    TBlobBuffer reread(FEngine, nullptr);
    reread.SetFieldDefinition(&field);
    std::vector<uint8_t> stored;
    ASSERT_EQ(FFile.ReadChain(nullptr, first, 12, stored), bcDone);
    reread.TakeContent(std::move(stored));
    reread.DecompressData();
    EXPECT_EQ(std::vector<uint8_t>(reread.Buffer(), reread.Buffer() + reread.Size()), original);
  }
}

TEST_F(BlobFileTest, DamagedCompressedValuesRaiseUncompress) {
  TFieldDefinition field;
  field.DataType = dtBlob;
  field.Compression = 3;
  TBlobBuffer blob(FEngine, nullptr);
  blob.SetFieldDefinition(&field);
  // The first two bytes are a valid zlib header, but 0xFF then selects the reserved deflate block
  // type, so the failure comes from the data itself.
  blob.TakeContent({0x78, 0x9C, 0xFF, 0xFF, 0x00});
  EXPECT_EQ(RaisedCode([&] { blob.DecompressData(); }), CORVANE_UNCOMPRESS);
}

TEST_F(BlobFileTest, BlockDataOutsideTheAreaRaisesInvalidBlobLength) {
  TBlock* block = nullptr;
  ASSERT_TRUE(FFile.TakeNewBlock(nullptr, block));
  // One byte longer than the area, so the source is long enough for the refused calls. Both puts
  // would end at byte 495, one past the limit: 0 + 495 and 10 + 485.
  uint8_t bytes[kArea + 1] = {};
  EXPECT_EQ(RaisedCode([&] { block->PutBlockData(0, kArea + 1, bytes); }), CORVANE_INVALIDBLOBLEN);
  EXPECT_EQ(RaisedCode([&] { block->PutBlockData(10, kArea - 9, bytes); }), CORVANE_INVALIDBLOBLEN);
  EXPECT_EQ(RaisedCode([&] { block->TruncateBlockData(kArea); }), CORVANE_INVALIDBLOBLEN);
  EXPECT_EQ(block->PutBlockData(10, 20, bytes), 20);
  // The length is the end of the written range, 10 + 20, so the gap before offset 10 counts too.
  EXPECT_EQ(block->Length(), 30);
  EXPECT_EQ(block->Size(), 30);
  block->TruncateBlockData(5);
  EXPECT_EQ(block->Size(), 5);
  FFile.PutBuffer(block);
}

}  // namespace
}  // namespace corvane
