/*
 * Runs BLOB fields through the cursor's own append, modify and delete, and checks three things
 * afterwards: the stored value, the blocks in the BLOB file and the words in the full-text index.
 * A value is first put into an open buffer on the record image; the post then writes it, frees the
 * buffer and updates the index. The helpers act on the cursor's current record, so a cursor has to
 * be positioned before a memo is modified or a record deleted.
 */
#include <gtest/gtest.h>

#include "blob_table_support.h"

namespace corvane {
namespace {

// BLOBs and full-text words kept by AppendRecord, ModifyRecord and
// DeleteRecord on a real table.
class BlobRecordOps : public TextTableTest {
 protected:
  // Appends a record whose memo holds text; the cursor stays on it.
  std::vector<uint8_t> AppendMemo(TDataCursor& cursor, const std::string& text) {
    auto record = NewRecord(cursor);
    SetBlob(cursor, record, kNotes, text);
    cursor.AppendRecord(record.data());
    // Reads the image back from the table, so callers get the stored block numbers and signatures
    // rather than the image they posted.
    return Current(cursor);
  }
  static std::vector<uint8_t> Current(TDataCursor& cursor) {
    std::vector<uint8_t> record(cursor.RecordSize());
    EXPECT_EQ(cursor.GetCurrentRecord(record.data(), false), 0);
    return record;
  }
  // Locks the current record, gives its memo new text and posts it.
  static void ModifyMemo(TDataCursor& cursor, const std::string& text) {
    auto record = Current(cursor);
    // Reads again under the lock, so the new text goes into the image the lock covers. A failed
    // ASSERT leaves only this helper; the calling test runs on.
    ASSERT_EQ(cursor.GetCurrentRecord(record.data(), true), 0);
    SetBlob(cursor, record, kNotes, text);
    cursor.ModifyRecord(record.data());
  }
  int32_t TotalLength(int32_t block_number) {
    TBlobFile& file = A->DataTable()->BlobFile();
    TBlock* block = nullptr;
    EXPECT_TRUE(file.GetBlock(nullptr, block_number, false, rdNone, block));
    const int32_t length = int32_t(block->TotalLength());
    file.PutBuffer(block);
    return length;
  }
};

TEST_F(BlobRecordOps, AppendedBlobsReadBackAfterReopening) {
  std::string picture(3000, '\0');
  // The bytes run through all values from 0 to 250 and repeat every 251, so zero bytes or a
  // shifted piece would show in the comparison.
  for (size_t i = 0; i < picture.size(); ++i) picture[i] = char(i * 7 % 251);
  auto record = NewRecord(*A);
  SetBlob(*A, record, kNotes, "kept notes");
  SetBlob(*A, record, kPic, picture);
  A->AppendRecord(record.data());
  EXPECT_EQ(A->OpenBlobCount(), 0u);
  A->CloseCursor(true);
  A.reset();

  auto reopened = NewCursor("Docs");
  reopened->OpenCursor();
  reopened->SetToBegin();
  std::vector<uint8_t> stored(reopened->RecordSize());
  ASSERT_EQ(reopened->GetNextRecord(stored.data()), 0);
  EXPECT_EQ(ReadBlob(*reopened, stored, kNotes), "kept notes");
  EXPECT_EQ(ReadBlob(*reopened, stored, kPic), picture);
}

struct TBlockCase {
  int32_t Bytes;
  int32_t Blocks;
};

class AppendedBlobBlocks : public BlobRecordOps, public testing::WithParamInterface<TBlockCase> {};

TEST_P(AppendedBlobBlocks, TakeOneBlockPer494Bytes) {
  const std::string content(size_t(GetParam().Bytes), 'x');
  const auto stored = AppendMemo(*A, content);
  // The table was empty and Pic is not set, so every block in the file belongs to this memo; the
  // index words lie in a file of their own.
  EXPECT_EQ(A->PhysicalBlocksUsed(), GetParam().Blocks);
  EXPECT_EQ(ReadBlob(*A, stored, kNotes), content);
}

INSTANTIATE_TEST_SUITE_P(Sizes, AppendedBlobBlocks, testing::Values(TBlockCase{494, 1}, TBlockCase{495, 2}));

// The caller's record image after a post holds the stored first blocks and
// signatures, not the handles of the freed buffers: its BLOBs open and read
// the posted values from it, as a dataset does before it reads the record
// again.
struct PostedImageCase {
  const char* Name;
  // True posts over an existing, locked record; false appends a new one.
  bool Modify;
  size_t Bytes;
};

class PostedImage : public BlobRecordOps, public testing::WithParamInterface<PostedImageCase> {};

TEST_P(PostedImage, TheCallersImageOpensThePostedBlobs) {
  const PostedImageCase& c = GetParam();
  std::string picture(c.Bytes, '\0');
  for (size_t i = 0; i < picture.size(); ++i) picture[i] = char(i * 7 % 251);
  std::vector<uint8_t> record;
  if (c.Modify) {
    AppendMemo(*A, "old notes");
    record = Current(*A);
    ASSERT_EQ(A->GetCurrentRecord(record.data(), true), 0);
  } else {
    record = NewRecord(*A);
  }
  SetBlob(*A, record, kNotes, "posted notes");
  SetBlob(*A, record, kPic, picture);
  if (c.Modify) A->ModifyRecord(record.data());
  else A->AppendRecord(record.data());
  // With all buffers freed, a handle left in the image would lead nowhere. The loop below
  // therefore compares its slots with those of the stored record.
  ASSERT_EQ(A->OpenBlobCount(), 0u);
  const auto stored = Current(*A);
  for (uint16_t field : {kNotes, kPic}) {
    SCOPED_TRACE(field);
    EXPECT_EQ(SlotBlock(*A, record, field), SlotBlock(*A, stored, field));
    EXPECT_EQ(A->GetBlobSignature(field, record.data(), false), A->GetBlobSignature(field, stored.data(), false));
  }
  EXPECT_EQ(ReadBlob(*A, record, kNotes), "posted notes");
  EXPECT_EQ(ReadBlob(*A, record, kPic), picture);
  EXPECT_EQ(A->OpenBlobCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Posts, PostedImage,
                         testing::Values(PostedImageCase{"Append", false, 3000},
                                         PostedImageCase{"AppendEmptyPicture", false, 0},
                                         PostedImageCase{"Modify", true, 3000},
                                         PostedImageCase{"ModifyLargePicture", true, 100 * 1024}),
                         [](const testing::TestParamInfo<PostedImageCase>& Info) { return Info.param.Name; });

// From "red green" to "green blue", RED goes, BLUE comes and GREEN stays. Keys are looked up in
// upper case, so "GREEN Blue" has the same two words and only the stored text differs.
TEST_F(BlobRecordOps, ModifyMovesOnlyTheChangedWordsAndACaseChangeNone) {
  AppendMemo(*A, "red green");
  ModifyMemo(*A, "green blue");
  auto record = Current(*A);
  EXPECT_EQ(ReadBlob(*A, record, kNotes), "green blue");
  EXPECT_FALSE(HasKey(kNotes, "RED", record));
  EXPECT_TRUE(HasKey(kNotes, "GREEN", record));
  EXPECT_TRUE(HasKey(kNotes, "BLUE", record));

  ModifyMemo(*A, "GREEN Blue");
  record = Current(*A);
  EXPECT_EQ(ReadBlob(*A, record, kNotes), "GREEN Blue");
  EXPECT_TRUE(HasKey(kNotes, "GREEN", record));
  EXPECT_TRUE(HasKey(kNotes, "BLUE", record));
  EXPECT_TRUE(A->VerifyTextWords(record.data(), int32_t(A->CurRecordNumber())));
}

TEST_F(BlobRecordOps, DeleteEmptiesTheChainsAndRemovesTheWords) {
  // No stop words were given: the defaults apply and "the" makes no key.
  EXPECT_EQ(A->TextStopWords().Count(), 22);
  auto record = AppendMemo(*A, "the red");
  // Noted before the delete, because the block is examined once the record is gone. The old image
  // also supplies the record ID for the last HasKey.
  const int32_t first = SlotBlock(*A, record, kNotes);
  ASSERT_GT(first, 0);
  EXPECT_TRUE(HasKey(kNotes, "RED", record));
  EXPECT_FALSE(HasKey(kNotes, "THE", record));
  EXPECT_EQ(A->GetBlobSpaceUsed(), 512);

  A->DeleteRecord(record.data());
  EXPECT_EQ(A->RecordCount(), 0);
  EXPECT_EQ(A->OpenBlobCount(), 0u);
  EXPECT_FALSE(HasKey(kNotes, "RED", record));
  // The block can still be fetched after the delete, but its length is 0 and it no longer counts
  // as used space.
  EXPECT_EQ(TotalLength(first), 0);
  EXPECT_EQ(A->GetBlobSpaceUsed(), 0);
}

TEST_F(BlobRecordOps, AnotherCursorsRewriteIsReadAndItsDeleteRaises8708) {
  const auto seen_by_a = AppendMemo(*A, "first text");
  auto b = NewCursor("Docs");
  b->OpenCursor();
  b->SetToBegin();
  std::vector<uint8_t> scratch(b->RecordSize());
  // Puts b on the record; ModifyMemo and DeleteRecord work on the current one.
  ASSERT_EQ(b->GetNextRecord(scratch.data()), 0);
  ModifyMemo(*b, "second, longer text");
  EXPECT_EQ(ReadBlob(*A, seen_by_a, kNotes), "second, longer text");

  auto current = Current(*b);
  b->DeleteRecord(current.data());
  // OpenBlob needs a writable image, and seen_by_a is const.
  auto stale = seen_by_a;
  int32_t size = 0;
  EXPECT_EQ(RaisedCode([&] { A->OpenBlob(kNotes, stale.data(), bomRead, false, false, size); }),
            CORVANE_KEYORRECDELETED);
  EXPECT_EQ(A->OpenBlobCount(), 0u);
}

}  // namespace
}  // namespace corvane
