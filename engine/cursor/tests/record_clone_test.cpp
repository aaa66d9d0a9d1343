/*
 * Checks that a cloned record can be appended as a record of its own, BLOB included, and that a
 * cursor takes over a position from a bookmark. The helpers share the one cursor C: Add writes a
 * row, At makes a numbered row current and returns its bytes, and Int, Blank and Note decode such
 * a buffer. Because At moves C, a test that needs a certain current record has to position C again
 * afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cursor_table_support.h"

namespace corvane {
namespace {

// Parts: ID auto-increment, Name string of 20, Amount integer, Note BLOB.
class RecordClone : public CursorTableTest {
 protected:
  void SetUp() override {
    TDataTableCreateParams p;
    p.FieldDefinitions = Layout({Field(1, "ID", dtInteger, 0, stAutoInc), Field(2, "Name", dtString, 20),
                                 Field(3, "Amount", dtInteger), Field(4, "Note", dtBlob)});
    MakeTable("Parts", p);
    C = NewCursor("Parts");
    C->OpenCursor();
  }
  // Appends a record; an empty note leaves the BLOB NULL, a null name NULL.
  void Add(const char* name, int32_t amount, const std::string& note) {
    std::vector<uint8_t> r(C->RecordSize());
    C->InitRecord(r.data());
    if (name) C->PutField(2, r.data(), name);
    C->PutField(3, r.data(), &amount);
    if (!note.empty()) {
      int32_t size = 0;
      C->OpenBlob(4, r.data(), bomReadWrite, false, false, size);
      C->PutBlob(4, r.data(), 0, note.data(), uint32_t(note.size()), false);
    }
    C->AppendRecord(r.data());
  }
  // A NULL field comes back as -1, so the tests keep to amounts and IDs that are not negative.
  int32_t Int(const std::vector<uint8_t>& r, uint16_t field) {
    int32_t v = 0;
    bool blank = false;
    C->GetField(field, r.data(), &v, blank);
    return blank ? -1 : v;
  }
  // Passing no destination asks GetField for the NULL flag alone.
  bool Blank(std::vector<uint8_t>& r, uint16_t field) {
    bool blank = false;
    C->GetField(field, r.data(), nullptr, blank);
    return blank;
  }
  // NULL is told apart before the BLOB is opened. The text is cut to the count GetBlob reports,
  // and FreeBlob closes what OpenBlob opened, so reading a note leaves no open BLOB behind.
  std::string Note(std::vector<uint8_t>& r) {
    if (Blank(r, 4)) return "<null>";
    int32_t size = 0;
    C->OpenBlob(4, r.data(), bomRead, false, false, size);
    std::string text(size_t(size), '\0');
    uint32_t got = 0;
    if (size > 0) C->GetBlob(4, r.data(), 0, text.data(), uint32_t(size), got, false);
    C->FreeBlob(4, r.data(), false, false);
    return text.substr(0, got);
  }
  // The record with RecordNumber-th position in physical order.
  std::vector<uint8_t> At(int32_t number) {
    std::vector<uint8_t> r(C->RecordSize());
    EXPECT_TRUE(C->SetToRecordNumber(number));
    EXPECT_EQ(C->GetCurrentRecord(r.data(), false), 0);
    return r;
  }
  std::unique_ptr<TDataCursor> C;
};

TEST_F(RecordClone, CopyAppendsAsNewRecordWithOwnBlob) {
  const std::string note(3000, 'n');
  Add("first", 7, note);
  Add(nullptr, 9, "");
  C->SetIndexPos(kPhysicalOrderPos);
  // The append makes another record current, so each round positions C anew. Rows 1 and 2 become
  // rows 3 and 4, and the clone of row 1 receives ID 3 because its ID was blank.
  for (int32_t number : {1, 2}) {
    ASSERT_TRUE(C->SetToRecordNumber(number));
    std::vector<uint8_t> copy(C->RecordSize());
    ASSERT_EQ(C->CloneCurrentRecord(copy.data()), 0);
    EXPECT_TRUE(Blank(copy, 1)) << "auto-increment left for the append";
    EXPECT_EQ(Int(copy, 3), number == 1 ? 7 : 9);
    EXPECT_EQ(Blank(copy, 2), number == 2);
    C->AppendRecord(copy.data());
  }
  EXPECT_EQ(C->RecordCount(), 4);
  EXPECT_EQ(C->OpenBlobCount(), 0u);
  std::vector<uint8_t> original = At(1), cloned = At(3), plain = At(4);
  EXPECT_EQ(Int(cloned, 1), 3);
  char name[21] = {};
  bool blank = false;
  C->GetField(2, cloned.data(), name, blank);
  EXPECT_STREQ(name, "first");
  EXPECT_EQ(Note(cloned), note);
  EXPECT_EQ(Note(original), note);
  EXPECT_EQ(Note(plain), "<null>");
  // Separate chains: shortening the copy's BLOB leaves the original's.
  C->SetToRecordNumber(3);
  // The row is read with a lock before its BLOB is opened for writing, as ModifyRecord below
  // needs.
  ASSERT_EQ(C->GetCurrentRecord(cloned.data(), true), 0);
  int32_t size = 0;
  C->OpenBlob(4, cloned.data(), bomReadWrite, false, false, size);
  C->TruncateBlob(4, cloned.data(), 10, false);
  C->ModifyRecord(cloned.data());
  cloned = At(3);
  original = At(1);
  EXPECT_EQ(Note(cloned), note.substr(0, 10));
  EXPECT_EQ(Note(original), note);
}

TEST_F(RecordClone, NoCurrentRecordClearsBuffer) {
  // The two buffers start with different fill bytes, so they can only match if both were
  // overwritten over their whole length.
  std::vector<uint8_t> copy(C->RecordSize(), 0xAB), cleared(C->RecordSize(), 0xCD);
  C->ClearRecord(cleared.data());
  C->SetToBegin();
  EXPECT_EQ(C->CloneCurrentRecord(copy.data()), CORVANE_NOCURRREC);
  EXPECT_EQ(copy, cleared);
}

TEST_F(RecordClone, BookmarkPositionFollowsPeer) {
  for (int32_t i = 1; i <= 6; ++i) Add("n", i * 10, "");
  for (uint8_t pos : {uint8_t(0), uint8_t(kPhysicalOrderPos)}) {
    C->SetIndexPos(pos);
    std::vector<uint8_t> r = At(3), bookmark(C->BookmarkSize());
    C->GetBookmark(bookmark.data());
    // Called only to move C away from row 3, so that the bookmark has a position to restore.
    At(5);
    C->VerifyBookmarkPosition(bookmark.data(), false, false);
    EXPECT_EQ(C->RecordNumber(), 3) << int(pos);
    // Same bookmark: only the flags change.
    C->VerifyBookmarkPosition(bookmark.data(), false, true);
    EXPECT_TRUE(C->IsEOF()) << int(pos);
    EXPECT_FALSE(C->IsBOF()) << int(pos);
    std::vector<uint8_t> now(C->BookmarkSize());
    C->GetBookmark(now.data());
    EXPECT_EQ(now, bookmark) << int(pos);
  }
}

}  // namespace
}  // namespace corvane
