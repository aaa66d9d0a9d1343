/*
 * Follows BLOB values from an open on a record image, through a post, to the read back, and checks
 * what failing opens leave behind. The fixture's Post writes the open BLOBs into block chains,
 * puts the image into a table slot and frees the buffers; Stored fetches that image again. The
 * image carries the state between calls: its BLOB slot holds the number of the first block, or the
 * negated handle while a buffer is open. So the same image has to go to OpenBlob, the reads and
 * writes, and FreeBlob.
 */
#include <gtest/gtest.h>

#include "blob_table_support.h"
#include "engine/storage/data_engine.h"

namespace corvane {
namespace {

using BlobIO = BlobTableTest;

// A write of zero bytes does not turn null into an empty value: after the post the field is still
// blank, its slot holds block 0 and no block was taken.
TEST_F(BlobIO, ANullBlobOpensEmptyAndStaysNullWhenNothingIsWritten) {
  auto record = NewRecord(*A);
  int32_t size = -1;
  A->OpenBlob(kNotes, record.data(), bomReadWrite, false, false, size);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(A->OpenBlobCount(), 1u);
  A->PutBlob(kNotes, record.data(), 0, "", 0, false);
  const int32_t number = Post(*A, record);
  const auto stored = Stored(*A, number);
  bool blank = false;
  A->GetField(kNotes, stored.data(), nullptr, blank);
  EXPECT_TRUE(blank);
  EXPECT_EQ(SlotBlock(*A, stored, kNotes), 0);
  EXPECT_EQ(A->PhysicalBlocksUsed(), 0);
  EXPECT_EQ(A->GetBlobSpaceUsed(), 0);
}

struct TBlockCase {
  int32_t Bytes;
  int32_t Blocks;
};

class BlobBlocks : public BlobTableTest, public testing::WithParamInterface<TBlockCase> {};

TEST_P(BlobBlocks, ContentFillsBlocksOf494Bytes) {
  auto record = NewRecord(*A);
  const std::string content(size_t(GetParam().Bytes), 'x');
  SetBlob(*A, record, kNotes, content);
  const int32_t number = Post(*A, record);
  EXPECT_EQ(A->PhysicalBlocksUsed(), GetParam().Blocks);
  // Space counts whole 512-byte blocks, 18 bytes of each not being content: a value of 495 bytes
  // counts as 1,024.
  EXPECT_EQ(A->GetBlobSpaceUsed(), int64_t(GetParam().Blocks) * 512);
  EXPECT_EQ(ReadBlob(*A, Stored(*A, number), kNotes), content);
}

// 494 is the largest one-block value and 495 the smallest that needs two; 2,000 bytes fill four
// blocks (1,976) and leave 24 for a fifth.
INSTANTIATE_TEST_SUITE_P(Sizes, BlobBlocks,
                         testing::Values(TBlockCase{1, 1}, TBlockCase{494, 1}, TBlockCase{495, 2},
                                         TBlockCase{2000, 5}));

TEST_F(BlobIO, ReadsStopAtTheEndAndReadOnlyBuffersIgnoreWritesAndOpensShareOneBuffer) {
  auto record = NewRecord(*A);
  std::string content(1000, '\0');
  for (size_t i = 0; i < content.size(); ++i) content[i] = char('a' + i % 26);
  SetBlob(*A, record, kNotes, content);
  const int32_t number = Post(*A, record);
  auto stored = Stored(*A, number);
  const int32_t block = SlotBlock(*A, stored, kNotes);

  int32_t size = 0;
  A->OpenBlob(kNotes, stored.data(), bomRead, false, false, size);
  ASSERT_EQ(size, 1000);
  char bytes[300];
  uint32_t got = 7;
  A->GetBlob(kNotes, stored.data(), 2000, bytes, 10, got, false);
  EXPECT_EQ(got, 0u);
  A->GetBlob(kNotes, stored.data(), 900, bytes, 200, got, false);
  EXPECT_EQ(got, 100u);
  EXPECT_EQ(std::string(bytes, 100), content.substr(900));
  // On a bomRead buffer neither call raises or changes anything: the size stays 1,000 and the text
  // still starts with abc.
  A->PutBlob(kNotes, stored.data(), 0, "ZZZ", 3, false);
  A->TruncateBlob(kNotes, stored.data(), 1, false);
  uint32_t now = 0;
  A->GetBlobSize(kNotes, stored.data(), now, false);
  EXPECT_EQ(now, 1000u);
  A->GetBlob(kNotes, stored.data(), 0, bytes, 3, got, false);
  EXPECT_EQ(std::string(bytes, 3), "abc");

  // The slot already holds a handle, so this open raises the use count instead of making a second
  // buffer. Both opens need their own FreeBlob; the last one closes the buffer and puts the block
  // number back into the slot.
  A->OpenBlob(kNotes, stored.data(), bomRead, false, false, size);
  EXPECT_EQ(A->OpenBlobCount(), 1u);
  TBlobBuffer* buffer = A->FindBlobBuffer(-SlotBlock(*A, stored, kNotes));
  EXPECT_EQ(buffer->UseCount(), 2);
  A->FreeBlob(kNotes, stored.data(), false, false);
  EXPECT_TRUE(A->ValidBlobHandle(kNotes, stored.data(), false));
  A->FreeBlob(kNotes, stored.data(), false, false);
  EXPECT_FALSE(A->ValidBlobHandle(kNotes, stored.data(), false));
  EXPECT_EQ(A->OpenBlobCount(), 0u);
  EXPECT_EQ(SlotBlock(*A, stored, kNotes), block);
}

// A's image still carries the signature of the first text, yet an open through it gives what b
// posted later. Once the record's slot is free, the same open raises and leaves no buffer.
TEST_F(BlobIO, AnotherCursorsRewriteIsReadAndItsDeleteRaises8708) {
  auto record = NewRecord(*A);
  SetBlob(*A, record, kNotes, "first text");
  const int32_t number = Post(*A, record);
  const auto seen_by_a = Stored(*A, number);

  auto b = NewCursor("Docs");
  b->OpenCursor();
  auto changed = Stored(*b, number);
  SetBlob(*b, changed, kNotes, "second, longer text");
  Post(*b, changed, number);
  EXPECT_NE(b->GetBlobSignature(kNotes, changed.data(), false), A->GetBlobSignature(kNotes, seen_by_a.data(), false));

  auto image = seen_by_a;
  EXPECT_EQ(ReadBlob(*A, image, kNotes), "second, longer text");

  TDataTable& table = *b->DataTable();
  TRecord* slot = nullptr;
  ASSERT_TRUE(table.GetRecord(nullptr, number, false, rdNone, slot));
  slot->SetStatus(rsFree);
  table.PutRecord(slot);
  int32_t size = 0;
  auto stale = seen_by_a;
  EXPECT_EQ(RaisedCode([&] { A->OpenBlob(kNotes, stale.data(), bomRead, false, false, size); }),
            CORVANE_KEYORRECDELETED);
  EXPECT_EQ(A->OpenBlobCount(), 0u);
}

TEST_F(BlobIO, ACompressedFieldRoundTripsAndStoresTheCompressedLength) {
  auto record = NewRecord(*A);
  std::string content;
  for (int i = 0; i < 400; ++i) content += "line " + std::to_string(i % 7) + "\n";
  SetBlob(*A, record, kPic, content);
  const int32_t number = Post(*A, record);
  const auto stored = Stored(*A, number);
  EXPECT_EQ(ReadBlob(*A, stored, kPic), content);

  void* out = nullptr;
  int32_t out_bytes = 0;
  // Level 6 is that of the Pic field, so this yields the length expected in the first block:
  // TotalLength counts the stored bytes, not those the caller wrote.
  Engine.Engine.Hooks().Compress(content.data(), int32_t(content.size()), 6, out, out_bytes);
  std::free(out);
  TBlock* first = nullptr;
  TBlobFile& file = A->DataTable()->BlobFile();
  ASSERT_TRUE(file.GetBlock(nullptr, SlotBlock(*A, stored, kPic), false, rdNone, first));
  EXPECT_EQ(first->TotalLength(), out_bytes);
  EXPECT_LT(first->TotalLength(), int32_t(content.size()));
  file.PutBuffer(first);
}

struct TDamageCase {
  const char* Name;
  void (*Damage)(TBlock& first, TBlock& second);
  uint16_t Code;
};

class BlobDamage : public BlobTableTest, public testing::WithParamInterface<TDamageCase> {};

TEST_P(BlobDamage, ABrokenChainRaisesAndLeavesNoBuffer) {
  auto record = NewRecord(*A);
  SetBlob(*A, record, kNotes, std::string(1200, 'q'));  // blocks 1, 2, 3
  const int32_t number = Post(*A, record);
  TBlobFile& file = A->DataTable()->BlobFile();
  TBlock* first = nullptr;
  TBlock* second = nullptr;
  ASSERT_TRUE(file.GetBlock(nullptr, 1, false, rdNone, first));
  ASSERT_TRUE(file.GetBlock(nullptr, 2, false, rdNone, second));
  GetParam().Damage(*first, *second);
  first->SetDirty(true);
  second->SetDirty(true);
  file.PutBuffer(second);
  file.PutBuffer(first);
  auto stored = Stored(*A, number);
  int32_t size = 0;
  EXPECT_EQ(RaisedCode([&] { A->OpenBlob(kNotes, stored.data(), bomRead, false, false, size); }), GetParam().Code);
  EXPECT_EQ(A->OpenBlobCount(), 0u);
  // The failed open left no handle in the slot, so the image still names its first block.
  EXPECT_EQ(SlotBlock(*A, stored, kNotes), 1);
}

// The intact chain holds 494 + 494 + 212 bytes. Loop sends block 2 back to block 1, PastTheFile
// names block 999 of a three-block file, and HugeTotal claims over two billion bytes. Short ends
// the chain after 988 of 1,200 bytes, which has a code of its own.
INSTANTIATE_TEST_SUITE_P(
    Chains, BlobDamage,
    testing::Values(TDamageCase{"Loop", [](TBlock&, TBlock& s) { s.SetNextNumber(1); }, CORVANE_MEMOCORRUPT},
                    TDamageCase{"PastTheFile", [](TBlock&, TBlock& s) { s.SetNextNumber(999); }, CORVANE_MEMOCORRUPT},
                    TDamageCase{"Short", [](TBlock&, TBlock& s) { s.SetNextNumber(0); }, CORVANE_ENDOFBLOB},
                    TDamageCase{"HugeTotal", [](TBlock& f, TBlock&) { f.SetTotalLength(0x7FFFFFF0); },
                                CORVANE_MEMOCORRUPT}),
    [](const testing::TestParamInfo<TDamageCase>& info) { return std::string(info.param.Name); });

TEST_F(BlobIO, AForgedHandleIsRefused) {
  auto record = NewRecord(*A);
  // A negative slot stands for a handle, here 77, but no buffer is open under it. Reads and writes
  // raise for the unknown handle, while OpenBlob rejects the slot itself with another code.
  PutLEInt32(record.data() + A->GetFieldDefinition(kNotes)->Offset + 1, -77);
  char byte = 0;
  uint32_t got = 0;
  EXPECT_EQ(RaisedCode([&] { A->GetBlob(kNotes, record.data(), 0, &byte, 1, got, false); }),
            CORVANE_INVALIDBLOBHANDLE);
  EXPECT_EQ(RaisedCode([&] { A->PutBlob(kNotes, record.data(), 0, &byte, 1, false); }), CORVANE_INVALIDBLOBHANDLE);
  EXPECT_EQ(RaisedCode([&] { A->FindBlobBuffer(5); }), CORVANE_INVALIDBLOBHANDLE);
  int32_t size = 0;
  EXPECT_EQ(RaisedCode([&] { A->OpenBlob(kNotes, record.data(), bomRead, false, false, size); }),
            CORVANE_INVALIDBLOBOFFSET);
  EXPECT_EQ(A->OpenBlobCount(), 0u);
}

}  // namespace
}  // namespace corvane
