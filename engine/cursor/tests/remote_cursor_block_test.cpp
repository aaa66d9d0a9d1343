// Record blocks of a remote cursor against the test peer: each block read
// and block edit is one request with its values in order, and the records
// and bookmarks of the reply land in the caller's arrays.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/cursor/data_cursor.h"
#include "remote_cursor_fixture.h"

namespace corvane::testpeer {
namespace {

// The position every reply in these tests reports. No record or bookmark below holds 8, so a
// CurRecordNumber of 8 can only come from the reply's cursor information and not from the rows
// delivered with it.
const TInfo kMoved{.Sequence = 2, .Record = 8, .Count = 5, .Bookmark = LE32(8)};

// The reply of a block read: result, cursor information, the count, the
// records, the bookmarks.
TBytes BlockReply(uint16_t result, const std::vector<TBytes>& records, const std::vector<TBytes>& bookmarks) {
  // Join flattens the groups into one list, with one value for each record and one for each
  // bookmark, all records before all bookmarks. The count is taken from records.size(), so a reply
  // whose count disagrees with its records has to be put together by hand, as
  // ACountWithoutItsRecords does.
  return ValuesReply(Join({{LE16(result)}, CursorInfo(kMoved), {LE32(uint32_t(records.size()))}, records, bookmarks}));
}

// One block read and the request it must become. The reads differ in their leading arguments, so
// Run hides those behind one signature and the test body can be shared.
struct TBlockReadCase {
  const char* Name;
  uint16_t Code;
  // Takes the cursor, the count (in and out), the record array and the bookmark array, and returns
  // the read's result code.
  std::function<uint16_t(TDataCursor&, int32_t&, uint8_t*, uint8_t*)> Run;
  std::vector<TBytes> Values;  // after the handle
};

class RemoteBlockReadTest : public RemoteCursorTest, public testing::WithParamInterface<TBlockReadCase> {};

// Three records are asked for and two arrive with CORVANE_EOF. A short block is a normal outcome:
// the code comes back as the return value, nothing is raised, and the count drops to what was
// delivered.
TEST_P(RemoteBlockReadTest, SendsItsValuesAndFillsTheArrays) {
  const TBlockReadCase& c = GetParam();
  Start({{c.Code, {BlockReply(CORVANE_EOF, {TableRecord(1, "Anna"), TableRecord(2, "Bruno")}, {LE32(4), LE32(7)})}}});
  Open();
  // Goes out as the LE32(3) that ends each case's Values and comes back as 2.
  int32_t count = 3;
  // Room for three slots, bookmarks being 4 bytes each. The 0xEE filler shows which bytes the read
  // wrote.
  TBytes records(3 * kRecordSize, 0xEE), bookmarks(3 * 4, 0xEE);
  EXPECT_EQ(c.Run(*Cursor, count, records.data(), bookmarks.data()), CORVANE_EOF);
  std::vector<TBytes> expected = {LE32(kCursorID)};
  expected.insert(expected.end(), c.Values.begin(), c.Values.end());
  EXPECT_EQ(Sent(c.Code), expected);
  EXPECT_EQ(count, 2);
  // Records lie back to back, kRecordSize apart, so the two delivered ones fill exactly the first
  // 2 * kRecordSize bytes.
  EXPECT_EQ(TBytes(records.begin(), records.begin() + 2 * kRecordSize),
            Concat({TableRecord(1, "Anna"), TableRecord(2, "Bruno")}));
  EXPECT_EQ(records[2 * kRecordSize], 0xEE);  // the slot not delivered stays as it was
  EXPECT_EQ(TBytes(bookmarks.begin(), bookmarks.begin() + 8), Concat({LE32(4), LE32(7)}));
  // The cursor stands where the peer says, at 8, although the last record delivered has bookmark
  // 7.
  EXPECT_EQ(Cursor->CurRecordNumber(), 8u);
  EXPECT_EQ(Cursor->RecordCount(), 5);
}

INSTANTIATE_TEST_SUITE_P(
    Reads, RemoteBlockReadTest,
    testing::Values(
        TBlockReadCase{"First", REQUEST_READFIRSTRECORDBLOCK,
                       [](TDataCursor& c, int32_t& n, uint8_t* r, uint8_t* b) { return c.ReadFirstRecordBlock(n, r, b); },
                       {LE32(3)}},
        TBlockReadCase{"Next", REQUEST_READNEXTRECORDBLOCK,
                       [](TDataCursor& c, int32_t& n, uint8_t* r, uint8_t* b) { return c.ReadNextRecordBlock(n, r, b); },
                       {LE32(3)}},
        TBlockReadCase{"Prior", REQUEST_READPRIORRECORDBLOCK,
                       [](TDataCursor& c, int32_t& n, uint8_t* r, uint8_t* b) { return c.ReadPriorRecordBlock(n, r, b); },
                       {LE32(3)}},
        TBlockReadCase{"Last", REQUEST_READLASTRECORDBLOCK,
                       [](TDataCursor& c, int32_t& n, uint8_t* r, uint8_t* b) { return c.ReadLastRecordBlock(n, r, b); },
                       {LE32(3)}},
        TBlockReadCase{"Absolute", REQUEST_READABSOLUTERECORDBLOCK,
                       [](TDataCursor& c, int32_t& n, uint8_t* r, uint8_t* b) {
                         // The position 6 travels before the count, hence LE32(6), LE32(3).
                         return c.ReadAbsoluteRecordBlock(6, n, r, b);
                       },
                       {LE32(6), LE32(3)}},
        TBlockReadCase{"Bookmark", REQUEST_READBOOKMARKRECORDBLOCK,
                       [](TDataCursor& c, int32_t& n, uint8_t* r, uint8_t* b) {
                         const TBytes bookmark = LE32(9);
                         // The arguments keep their order on the wire: 2 as 32 bits, the bookmark
                         // as its 4 raw bytes without a length, true as one byte, then the count.
                         return c.ReadBookmarkRecordBlock(2, bookmark.data(), true, n, r, b);
                       },
                       {LE32(2), LE32(9), {1}, LE32(3)}}),
    [](const testing::TestParamInfo<TBlockReadCase>& i) { return std::string(i.param.Name); });

// A reply that holds more than was asked for, or values of other sizes,
// raises 15002 and writes nothing into the arrays.
struct TBadBlockCase {
  const char* Name;
  // The complete reply and not its parts, so that a case can also break the count.
  TBytes Reply;
};

class RemoteBadBlockTest : public RemoteCursorTest, public testing::WithParamInterface<TBadBlockCase> {};

// The whole reply has to be checked before the first copy. ABookmarkOfAnotherSize shows why: its
// record is valid and comes first, so copying while reading would already have overwritten the
// record array when the 2-byte bookmark is found.
TEST_P(RemoteBadBlockTest, RaisesAndLeavesTheArrays) {
  Start({{REQUEST_READNEXTRECORDBLOCK, {GetParam().Reply}}});
  Open();
  int32_t count = 2;
  TBytes records(2 * kRecordSize, 0xEE), bookmarks(2 * 4, 0xEE);
  EXPECT_EQ(CodeOf([&] { Cursor->ReadNextRecordBlock(count, records.data(), bookmarks.data()); }), CORVANE_UNCOMPRESS);
  EXPECT_EQ(records, TBytes(2 * kRecordSize, 0xEE));
  EXPECT_EQ(bookmarks, TBytes(2 * 4, 0xEE));
  // The caller's number survives as well; MoreRecordsThanAskedFor announces 3, which must not
  // reach it.
  EXPECT_EQ(count, 2);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, RemoteBadBlockTest,
    testing::Values(
        TBadBlockCase{"MoreRecordsThanAskedFor",
                      BlockReply(0, {TableRecord(1, "a"), TableRecord(2, "b"), TableRecord(3, "c")},
                                 {LE32(1), LE32(2), LE32(3)})},
        TBadBlockCase{"ARecordOfAnotherSize", BlockReply(0, {TBytes(10, 1)}, {LE32(1)})},
        TBadBlockCase{"ABookmarkOfAnotherSize", BlockReply(0, {TableRecord(1, "a")}, {LE16(1)})},
        TBadBlockCase{"ACountWithoutItsRecords",
                      ValuesReply(Join({{LE16(0)}, CursorInfo(kMoved), {LE32(2)}, {TableRecord(1, "a")}}))}),
    [](const testing::TestParamInfo<TBadBlockCase>& i) { return std::string(i.param.Name); });

// Add and update share one record and one bookmark buffer, and the order matters: the update sends
// the bookmark that the add left there.
TEST_F(RemoteCursorTest, BlockEditsSendTheParameterRecordAndTakeBackTheOutcome) {
  // Field values without the record prefix, each behind a flag byte: 1 and Codice 11, then 1 and
  // the name padded with zeros to 9 bytes, 15 bytes in all. They travel as a single value.
  const TBytes param = Concat({TBytes{1}, LE32(11), TBytes{1}, Bytes("Carla"), TBytes(4, 0)});
  TBytes added = TableRecord(11, "Carla");
  TBytes failed = TableRecord(0, "");
  failed[0] = 2;  // status: failed, with the error in the record-number field
  // Here the cursor information closes the reply, after the count, the record and the bookmark; in
  // a block read it comes before the records.
  Start({{REQUEST_ADDRECORDBLOCK, {ValuesReply(Join({{LE32(1), added, LE32(12)}, CursorInfo(kMoved)}))}},
         {REQUEST_UPDATERECORDBLOCK, {ValuesReply(Join({{LE32(0), failed, LE32(12)}, CursorInfo(kMoved)}))}}});
  Open();
  TBytes record(kRecordSize), bookmark(4);
  // Neither outcome is -1, so both the 1 and the later 0 must have been written by the calls.
  int32_t done = -1;
  Cursor->AddRecordBlock(done, param.data(), uint32_t(param.size()), record.data(), bookmark.data());
  EXPECT_EQ(Sent(REQUEST_ADDRECORDBLOCK), (std::vector<TBytes>{LE32(kCursorID), param}));
  EXPECT_EQ(done, 1);
  EXPECT_EQ(record, added);
  EXPECT_EQ(bookmark, LE32(12));
  EXPECT_EQ(Cursor->CurRecordNumber(), 8u);
  // The LE32(12) in this request is the bookmark taken back from the add.
  Cursor->UpdateRecordBlock(done, param.data(), uint32_t(param.size()), record.data(), bookmark.data());
  EXPECT_EQ(Sent(REQUEST_UPDATERECORDBLOCK), (std::vector<TBytes>{LE32(kCursorID), LE32(12), param}));
  // An edit the peer could not make raises nothing. The caller learns of it from the count 0 and
  // the status in the returned record's first byte.
  EXPECT_EQ(done, 0);
  EXPECT_EQ(record[0], 2);
}

// The bookmark array is input and output for a refresh but only input for a delete, whose reply
// holds a count and the records and no bookmarks.
TEST_F(RemoteCursorTest, BlockRefreshAndDeleteSendTheBookmarks) {
  TBytes gone = TBytes(kRecordSize, 0);
  // Status 1 in the first byte marks a record that is no longer there; the refresh reply pairs it
  // with the bookmark 0.
  gone[0] = 1;
  Start({{REQUEST_REFRESHRECORDBLOCK,
          {ValuesReply(Join({{TableRecord(1, "Anna"), gone, LE32(4), LE32(0)}, CursorInfo(kMoved)}))}},
         {REQUEST_DELETERECORDBLOCK, {ValuesReply(Join({{LE32(1), gone, gone}, CursorInfo(kMoved)}))}}});
  Open();
  TBytes records(2 * kRecordSize), bookmarks = Concat({LE32(4), LE32(5)});
  // Sends the count and then each bookmark as a value of its own, 4 and 5, and takes back 4 and 0
  // in the same array.
  Cursor->RefreshRecordBlock(2, records.data(), bookmarks.data());
  EXPECT_EQ(Sent(REQUEST_REFRESHRECORDBLOCK), (std::vector<TBytes>{LE32(kCursorID), LE32(2), LE32(4), LE32(5)}));
  EXPECT_EQ(records, Concat({TableRecord(1, "Anna"), gone}));
  EXPECT_EQ(bookmarks, Concat({LE32(4), LE32(0)}));
  int32_t deleted = 0;
  const TBytes doomed = Concat({LE32(4), LE32(6)});
  // The refresh has overwritten the second bookmark with 0, so the array is filled anew before the
  // delete.
  bookmarks = doomed;
  Cursor->DeleteRecordBlock(2, deleted, records.data(), bookmarks.data());
  EXPECT_EQ(Sent(REQUEST_DELETERECORDBLOCK), (std::vector<TBytes>{LE32(kCursorID), LE32(2), LE32(4), LE32(6)}));
  // The number is the peer's own. Both records come back with status 1, so counting statuses here
  // would give 2.
  EXPECT_EQ(deleted, 1);
  EXPECT_EQ(records, Concat({gone, gone}));
  EXPECT_EQ(Cursor->CurRecordNumber(), 8u);
}

}  // namespace
}  // namespace corvane::testpeer
