/*
 * Checks the cursor calls that read, add, update, delete and refresh records in blocks, laid out
 * as flat arrays of records and bookmarks. For the reads, the count goes in as the number wanted
 * and comes back as the number delivered, so it is set again before each call; a short block
 * returns CORVANE_EOF or CORVANE_BOF. Next and prior reads go on from the block before them. The
 * other calls report failures in the status and number word of each result record, which the tests
 * inspect after the call.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cursor_table_support.h"
#include "engine/storage/le_bytes.h"
#include "engine/storage/record_image.h"

namespace corvane {
namespace {

// Orders with amounts 1..10, and Notes (Code unique integer, Text memo).
class RecordBlocks : public CursorTableTest {
 protected:
  RecordBlocks() {
    MakeTable("Orders");
    Cursor = NewCursor("Orders");
    Cursor->OpenCursor();
    // Amounts follow the order of appending, so the record with amount n is also record number n.
    for (int32_t amount = 1; amount <= 10; ++amount) Append(*Cursor, amount);
  }
  struct TBlock {
    std::vector<uint8_t> Records, Bookmarks;
  };
  // A read writes up to the number of entries asked for, so count must be no smaller than the n
  // passed with the block.
  TBlock Block(TDataCursor& cursor, int32_t count) {
    return {std::vector<uint8_t>(size_t(count) * cursor.RecordSize()),
            std::vector<uint8_t>(size_t(count) * cursor.BookmarkSize())};
  }
  // The amounts of the first count records of a block.
  std::vector<int32_t> Amounts(const TBlock& block, int32_t count) {
    std::vector<int32_t> amounts;
    for (int32_t i = 0; i < count; ++i) {
      int32_t amount = 0;
      bool blank = false;
      Cursor->GetField(3, block.Records.data() + size_t(i) * Cursor->RecordSize(), &amount, blank);
      amounts.push_back(amount);
    }
    return amounts;
  }
  std::unique_ptr<TDataCursor> Cursor;
};

TEST_F(RecordBlocks, BlockReadsFillForwardAndBackward) {
  using V = std::vector<int32_t>;
  TBlock block = Block(*Cursor, 10);
  int32_t n = 4;
  EXPECT_EQ(Cursor->ReadFirstRecordBlock(n, block.Records.data(), block.Bookmarks.data()), 0);
  EXPECT_EQ(Amounts(block, n), (V{1, 2, 3, 4}));
  n = 4;
  EXPECT_EQ(Cursor->ReadNextRecordBlock(n, block.Records.data(), block.Bookmarks.data()), 0);
  EXPECT_EQ(Amounts(block, n), (V{5, 6, 7, 8}));
  n = 4;
  EXPECT_EQ(Cursor->ReadNextRecordBlock(n, block.Records.data(), block.Bookmarks.data()), CORVANE_EOF);
  EXPECT_EQ(Amounts(block, n), (V{9, 10}));

  n = 3;
  // The next prior read goes on before the first record of this block, 8, and so ends at 7.
  EXPECT_EQ(Cursor->ReadLastRecordBlock(n, block.Records.data(), block.Bookmarks.data()), 0);
  EXPECT_EQ(Amounts(block, n), (V{8, 9, 10}));
  // Fewer than asked: the records read move to the front, in order.
  n = 10;
  EXPECT_EQ(Cursor->ReadPriorRecordBlock(n, block.Records.data(), block.Bookmarks.data()), CORVANE_BOF);
  EXPECT_EQ(Amounts(block, n), (V{1, 2, 3, 4, 5, 6, 7}));

  n = 2;
  EXPECT_EQ(Cursor->ReadAbsoluteRecordBlock(5, n, block.Records.data(), block.Bookmarks.data()), 0);
  EXPECT_EQ(Amounts(block, n), (V{5, 6}));
  n = 3;
  EXPECT_EQ(Cursor->ReadAbsoluteRecordBlock(1, n, block.Records.data(), block.Bookmarks.data()), 0);
  EXPECT_EQ(Amounts(block, n), (V{1, 2, 3}));
}

TEST_F(RecordBlocks, BookmarkBlockReadStartsAfterTheOffsetAndCanReturn) {
  using V = std::vector<int32_t>;
  TBlock block = Block(*Cursor, 3);
  int32_t n = 3;
  Cursor->ReadFirstRecordBlock(n, block.Records.data(), block.Bookmarks.data());
  // Copies the third bookmark, two sizes into the array, because the following read overwrites the
  // block.
  std::vector<uint8_t> third(block.Bookmarks.begin() + 2 * Cursor->BookmarkSize(),
                             block.Bookmarks.begin() + 3 * Cursor->BookmarkSize());
  n = 2;
  // Offset 1 starts one record after the bookmarked one, so 4 and 5 come back. The true makes the
  // cursor end on the bookmarked record 3 and not on the last one read; offset 0 below includes
  // record 3 itself.
  EXPECT_EQ(Cursor->ReadBookmarkRecordBlock(1, third.data(), true, n, block.Records.data(), block.Bookmarks.data()),
            0);
  EXPECT_EQ(Amounts(block, n), (V{4, 5}));
  std::vector<uint8_t> here(Cursor->BookmarkSize());
  Cursor->GetBookmark(here.data());
  EXPECT_EQ(here, third);
  n = 2;
  EXPECT_EQ(Cursor->ReadBookmarkRecordBlock(0, third.data(), false, n, block.Records.data(), block.Bookmarks.data()),
            0);
  EXPECT_EQ(Amounts(block, n), (V{3, 4}));
}

// A parameter record for Orders: ID NULL, Name, Amount.
std::vector<uint8_t> OrderParams(TDataCursor& cursor, const std::string& name, int32_t amount) {
  // The buffer starts as zeros, and a flag of 0 means NULL. Each field takes one flag byte and its
  // DataSize bytes, so Name begins at 1 + the size of ID and Amount another 1 + name_size further
  // on.
  std::vector<uint8_t> params(cursor.ParamRecordLength());
  const uint16_t name_size = cursor.GetFieldDefinitionByPos(2)->DataSize;
  size_t at = 1u + cursor.GetFieldDefinitionByPos(1)->DataSize;  // ID stays NULL: assigned on append
  params[at] = 1;
  // A longer name is cut to the field, so it cannot run into the flag of Amount.
  std::memcpy(&params[at + 1], name.c_str(), std::min<size_t>(name.size(), name_size));
  at += 1u + name_size;
  params[at] = 1;
  std::memcpy(&params[at + 1], &amount, 4);
  return params;
}

TEST_F(RecordBlocks, AddUpdateDeleteAndRefreshReportPerRecord) {
  std::vector<uint8_t> record(Cursor->RecordSize()), bookmark(Cursor->BookmarkSize());
  int32_t done = 0;
  std::vector<uint8_t> params = OrderParams(*Cursor, "Rossi", 77);
  Cursor->AddRecordBlock(done, params.data(), uint32_t(params.size()), record.data(), bookmark.data());
  EXPECT_EQ(done, 1);
  EXPECT_EQ(GetRecordStatus(record.data()), 0);
  EXPECT_EQ(Cursor->RecordCount(), 11);
  ASSERT_TRUE(Cursor->SetToBookmark(bookmark.data(), false));
  Cursor->GetCurrentRecord(record.data(), false);
  char name[21] = {};
  bool blank = true;
  Cursor->GetField(2, record.data(), name, blank);
  EXPECT_STREQ(name, "Rossi");

  params = OrderParams(*Cursor, "Bianchi", 78);
  // The bookmark written by AddRecordBlock tells the call which record to update; the parameters
  // leave ID NULL.
  Cursor->UpdateRecordBlock(done, params.data(), uint32_t(params.size()), record.data(), bookmark.data());
  EXPECT_EQ(done, 1);
  int32_t amount = 0;
  Cursor->GetField(3, record.data(), &amount, blank);
  EXPECT_EQ(amount, 78);

  // Two bookmarks, the second of a record already gone.
  TBlock block = Block(*Cursor, 2);
  std::memcpy(block.Bookmarks.data(), bookmark.data(), bookmark.size());
  // Both entries hold the same bookmark, so deleting through the first makes the second point at a
  // missing record.
  std::memcpy(block.Bookmarks.data() + bookmark.size(), bookmark.data(), bookmark.size());
  Cursor->DeleteRecordBlock(1, done, block.Records.data(), block.Bookmarks.data());
  EXPECT_EQ(done, 1);
  EXPECT_EQ(Cursor->RecordCount(), 10);
  Cursor->DeleteRecordBlock(1, done, block.Records.data() + Cursor->RecordSize(),
                            block.Bookmarks.data() + bookmark.size());
  EXPECT_EQ(done, 0);
  // Status 1 marks a record that is gone, and the number word then carries the error code. Other
  // failures use another status: the key violation in the next test gives 2.
  EXPECT_EQ(GetRecordStatus(block.Records.data() + Cursor->RecordSize()), 1);
  EXPECT_EQ(GetRecordNumberWord(block.Records.data() + Cursor->RecordSize()), CORVANE_KEYORRECDELETED);

  // An update of the deleted record reports it gone; a refresh likewise.
  Cursor->UpdateRecordBlock(done, params.data(), uint32_t(params.size()), record.data(), bookmark.data());
  EXPECT_EQ(done, 0);
  EXPECT_EQ(GetRecordStatus(record.data()), 1);
  Cursor->RefreshRecordBlock(1, record.data(), bookmark.data());
  EXPECT_EQ(GetRecordStatus(record.data()), 1);

  // A refresh of a live record reads it.
  int32_t n = 1;
  Cursor->ReadFirstRecordBlock(n, block.Records.data(), block.Bookmarks.data());
  Cursor->RefreshRecordBlock(1, block.Records.data(), block.Bookmarks.data());
  EXPECT_EQ(GetRecordStatus(block.Records.data()), 0);
  EXPECT_EQ(Amounts(block, 1), std::vector<int32_t>{1});
}

TEST_F(RecordBlocks, FailuresAreReportedInTheRecordNotRaised) {
  MakeTable("Notes", [] {
    TDataTableCreateParams p;
    p.FieldDefinitions = Layout({Field(1, "Code", dtInteger), Field(2, "Text", dtBlob, 0, stMemo)});
    TIndexDefinition primary;
    primary.KeyUnique = true;
    // Flag byte and 4 bytes of integer; a unique key has no RecordID tail.
    primary.KeySize = 5;
    primary.KeyFieldCount = 1;
    primary.KeyFields[0] = 1;
    p.IndexDefinitions = {primary};
    return p;
  }());
  auto notes = NewCursor("Notes");
  notes->OpenCursor();
  const std::string text = "Superbonus 110%";
  // Code, then the BLOB's byte, length and offset, then its bytes.
  std::vector<uint8_t> params(notes->ParamRecordLength());
  const int32_t code = 7;
  params[0] = 1;
  std::memcpy(&params[1], &code, 4);
  PutLE32(&params[6], uint32_t(text.size()));
  // The offset counts from the start of the buffer. It is taken before the text is appended,
  // because the text begins where the fixed part ends now.
  PutLE32(&params[10], uint32_t(params.size()));
  params.insert(params.end(), text.begin(), text.end());
  std::vector<uint8_t> record(notes->RecordSize()), bookmark(notes->BookmarkSize());
  int32_t done = 0;
  notes->AddRecordBlock(done, params.data(), uint32_t(params.size()), record.data(), bookmark.data());
  ASSERT_EQ(done, 1);
  notes->SetToBookmark(bookmark.data(), false);
  notes->GetCurrentRecord(record.data(), false);
  int32_t size = 0;
  // The BLOB is opened before it is read and freed afterwards; the last check of the test expects
  // none left open.
  notes->OpenBlob(2, record.data(), 1, false, false, size);
  ASSERT_EQ(size, int32_t(text.size()));
  std::string back(text.size(), '\0');
  uint32_t read = 0;
  notes->GetBlob(2, record.data(), 0, back.data(), uint32_t(back.size()), read, false);
  notes->FreeBlob(2, record.data(), false, false);
  EXPECT_EQ(back, text);

  // The same code again: a key violation in the result record.
  notes->AddRecordBlock(done, params.data(), uint32_t(params.size()), record.data(), bookmark.data());
  EXPECT_EQ(done, 0);
  EXPECT_EQ(GetRecordStatus(record.data()), 2);
  EXPECT_EQ(GetRecordNumberWord(record.data()), CORVANE_KEYVIOL);
  // A BLOB reaching past the parameter buffer is refused the same way.
  PutLE32(&params[10], uint32_t(params.size()));
  // The offset now equals the size of the whole buffer, so the 15 bytes of text would begin at its
  // very end. Code 7 is still a duplicate, but the BLOB error is the one reported.
  notes->AddRecordBlock(done, params.data(), uint32_t(params.size()), record.data(), bookmark.data());
  EXPECT_EQ(GetRecordNumberWord(record.data()), CORVANE_REMOTEINVREQUEST);
  EXPECT_EQ(notes->RecordCount(), 1);
  // The two refused adds must leave no BLOB open behind them.
  EXPECT_EQ(notes->OpenBlobCount(), 0u);
}

}  // namespace
}  // namespace corvane
