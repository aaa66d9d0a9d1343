// A cursor on a remote directory against the test peer: it is created and
// opened by the peer, takes the table's description and the cursor
// information from the replies, reads ahead, and sends its edits, each
// request with its values in order.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/cursor/data_cursor.h"
#include "engine/storage/data_directory.h"
#include "remote_cursor_images.h"
#include "remote_fixture.h"

namespace corvane::testpeer {
namespace {

constexpr uint32_t kDirectoryID = 9, kCursorID = 21;

const TInfo kOpened{.Sequence = 0, .Record = 0, .Bookmark = LE32(0), .BOF = true};

class RemoteCursorTest : public RemoteTest {
 protected:
  // The peer answers the directory's and the cursor's own requests; a
  // request code in Replies gets its replies in turn (the last repeats).
  void Start(std::map<uint16_t, std::vector<TBytes>> replies = {}, TBytes open = {}) {
    if (open.empty()) open = ValuesReply(Join({StaticInfo(false, TableFields()), CursorInfo(kOpened), {{0}}}));
    auto counts = std::make_shared<std::map<uint16_t, size_t>>();
    StartPeer(AnswerEach([replies, open, counts](const TBytes& frame, int) {
      const uint16_t code = FrameCode(frame);
      if (auto it = replies.find(code); it != replies.end()) {
        size_t& n = (*counts)[code];
        return it->second.at(std::min(n++, it->second.size() - 1));
      }
      switch (code) {
        case REQUEST_OPENDATADIR: return ValuesReply({LE32(kDirectoryID), {0}});
        case REQUEST_CREATECURSOR: return ValuesReply({LE32(kCursorID)});
        case REQUEST_OPENCURSOR: return open;
        default: return ReplyFrame({});
      }
    }));
    Connect();
    Directory = dynamic_cast<TDataDirectory*>(Session->OpenDataDirectory("Pratiche", "", false, false, false));
  }
  void TearDown() override {
    Cursor.reset();
    if (Directory) Session->CloseDataDirectory(Directory, true);
    RemoteTest::TearDown();
  }
  void Open() {
    Cursor = std::make_unique<TDataCursor>(*Directory);
    Cursor->SetTableName("Clienti");
    Cursor->OpenCursor();
  }
  // The values of the one request of that code.
  std::vector<TBytes> Sent(uint16_t code, size_t index = 0) {
    return RequestValues(FramesWithCode(code).at(index));
  }
  TDataDirectory* Directory = nullptr;
  std::unique_ptr<TDataCursor> Cursor;
};

TEST_F(RemoteCursorTest, TheOpenTakesTheTablesDescriptionFromThePeer) {
  Start();
  Open();
  EXPECT_EQ(Sent(REQUEST_CREATECURSOR), std::vector<TBytes>{LE32(kDirectoryID)});
  EXPECT_EQ(Cursor->RemoteID(), kCursorID);
  EXPECT_EQ(Sent(REQUEST_OPENCURSOR), (std::vector<TBytes>{LE32(kCursorID), Bytes("Clienti"), {0}, {0}}));
  ASSERT_TRUE(Cursor->IsOpen());
  EXPECT_EQ(Cursor->FieldCount(), 2);
  EXPECT_EQ(Cursor->RecordSize(), kRecordSize);
  ASSERT_NE(Cursor->GetFieldDefinitionByName("Nome"), nullptr);
  EXPECT_EQ(Cursor->GetFieldDefinitionByName("Nome")->Offset, kRecordPrefixSize + 5);
  EXPECT_EQ(Cursor->IndexPos(), 0);
  EXPECT_EQ(Cursor->IndexName(), "Primaria");
  EXPECT_EQ(Cursor->RecordCount(), 3);
  EXPECT_FALSE(Cursor->ReadOnly());
  // The directory finds the cursor by the peer's handle (filter callbacks).
  EXPECT_EQ(Directory->FindCursorByRemoteID(kCursorID), Cursor.get());
  Cursor->CloseCursor(true);
  EXPECT_FALSE(Cursor->IsOpen());
  EXPECT_EQ(Sent(REQUEST_CLOSECURSOR), std::vector<TBytes>{LE32(kCursorID)});
  Cursor.reset();
  EXPECT_EQ(Sent(REQUEST_FREECURSOR), std::vector<TBytes>{LE32(kCursorID)});
}

TEST_F(RemoteCursorTest, ATableMarkedReadOnlyOpensReadOnly) {
  Start({}, ValuesReply(Join({StaticInfo(true, TableFields()), CursorInfo(kOpened), {{0}}})));
  Open();
  EXPECT_TRUE(Cursor->ReadOnly());
  EXPECT_TRUE(Cursor->MarkedReadOnly());
  TBytes record = TableRecord(1, "x");
  EXPECT_EQ(CodeOf([&] { Cursor->AppendRecord(record.data()); }), CORVANE_OSEACCES);
  EXPECT_TRUE(FramesWithCode(REQUEST_APPENDRECORD).empty());
}

struct TBadOpenCase {
  const char* Name;
  std::vector<TBytes> Values;
};

class RemoteCursorOpenTest : public RemoteCursorTest, public testing::WithParamInterface<TBadOpenCase> {};

TEST_P(RemoteCursorOpenTest, ADescriptionBeyondItsBoundsLeavesTheCursorClosed) {
  Start({}, ValuesReply(GetParam().Values));
  Cursor = std::make_unique<TDataCursor>(*Directory);
  Cursor->SetTableName("Clienti");
  EXPECT_EQ(CodeOf([&] { Cursor->OpenCursor(); }), CORVANE_UNCOMPRESS);
  EXPECT_FALSE(Cursor->IsOpen());
}

std::vector<TBadOpenCase> BadOpens() {
  std::vector<TFieldDefinition> outside = TableFields();
  outside[1].DataSize = 40;  // past the 48-byte record
  std::vector<TBytes> short_definitions = StaticInfo(false, TableFields());
  short_definitions.erase(short_definitions.begin() + 5);  // one field definition less
  std::vector<TBytes> no_index_position = Join({StaticInfo(false, TableFields()), CursorInfo(kOpened)});
  return {
      {"AFieldOutsideTheRecord", Join({StaticInfo(false, outside), CursorInfo(kOpened), {{0}}})},
      {"ADefinitionMissing", Join({short_definitions, CursorInfo(kOpened), {{0}}})},
      {"NoIndexPosition", no_index_position},
  };
}

INSTANTIATE_TEST_SUITE_P(Replies, RemoteCursorOpenTest, testing::ValuesIn(BadOpens()),
                         [](const testing::TestParamInfo<TBadOpenCase>& i) { return std::string(i.param.Name); });

TEST_F(RemoteCursorTest, NextRecordsComeAheadInOneReplyAndAreTakenFromIt) {
  const TInfo first{.Sequence = 1, .Record = 4, .Bookmark = LE32(4)};
  const TInfo second{.Sequence = 2, .Record = 7, .Bookmark = LE32(7)};
  const TInfo past{.Sequence = 0, .Record = 0, .Bookmark = LE32(0), .EOF_ = true};
  const TBytes two = ValuesReply(
      Join({{LE16(0)}, CursorInfo(first), {TableRecord(1, "Anna")}, {LE16(0)}, CursorInfo(second), {TableRecord(2, "Bruno")}}));
  const TBytes end = ValuesReply(Join({{LE16(CORVANE_EOF)}, CursorInfo(past), {TBytes(kRecordSize, 0)}}));
  const TBytes prior = ValuesReply(Join({{LE16(0)}, CursorInfo(first), {TableRecord(1, "Anna")}}));
  Start({{REQUEST_GETNEXTRECORD, {two, end}}, {REQUEST_GETPRIORRECORD, {prior}}});
  Open();
  Cursor->Remote()->SetRecordsToRead(2);
  TBytes record(kRecordSize);
  ASSERT_EQ(Cursor->GetNextRecord(record.data()), 0);
  EXPECT_EQ(record, TableRecord(1, "Anna"));
  EXPECT_EQ(Cursor->RecordNumber(), 1);
  EXPECT_EQ(Cursor->CurRecordNumber(), 4u);
  ASSERT_EQ(Cursor->GetNextRecord(record.data()), 0);
  EXPECT_EQ(record, TableRecord(2, "Bruno"));
  EXPECT_EQ(Cursor->RecordNumber(), 2);
  EXPECT_EQ(FramesWithCode(REQUEST_GETNEXTRECORD).size(), 1u);
  EXPECT_EQ(Cursor->GetNextRecord(record.data()), CORVANE_EOF);
  // The request carries the position the last record left.
  EXPECT_EQ(Sent(REQUEST_GETNEXTRECORD, 0), (std::vector<TBytes>{LE32(kCursorID), LE32(0), {1}, {0}, LE32(2)}));
  EXPECT_EQ(Sent(REQUEST_GETNEXTRECORD, 1), (std::vector<TBytes>{LE32(kCursorID), LE32(7), {0}, {0}, LE32(2)}));
  ASSERT_EQ(Cursor->GetPriorRecord(record.data()), 0);
  EXPECT_EQ(Sent(REQUEST_GETPRIORRECORD), (std::vector<TBytes>{LE32(kCursorID), LE32(0), {0}, {1}, LE32(2)}));
  EXPECT_EQ(record, TableRecord(1, "Anna"));
  TBytes bookmark(Cursor->BookmarkSize());
  Cursor->GetBookmark(bookmark.data());
  EXPECT_EQ(bookmark, LE32(4));
}

TEST_F(RemoteCursorTest, AnotherRequestDropsWhatIsLeftOfAReadAhead) {
  const TInfo first{.Sequence = 1, .Record = 4, .Bookmark = LE32(4)};
  const TBytes two = ValuesReply(
      Join({{LE16(0)}, CursorInfo(first), {TableRecord(1, "Anna")}, {LE16(0)}, CursorInfo(first), {TableRecord(2, "Bruno")}}));
  Start({{REQUEST_GETNEXTRECORD, {two}}, {REQUEST_SETTOBEGIN, {ValuesReply(CursorInfo(kOpened))}}});
  Open();
  Cursor->Remote()->SetRecordsToRead(2);
  TBytes record(kRecordSize);
  Cursor->GetNextRecord(record.data());
  Cursor->SetToBegin();
  EXPECT_EQ(Sent(REQUEST_SETTOBEGIN), std::vector<TBytes>{LE32(kCursorID)});
  Cursor->GetNextRecord(record.data());
  EXPECT_EQ(record, TableRecord(1, "Anna"));
  EXPECT_EQ(FramesWithCode(REQUEST_GETNEXTRECORD).size(), 2u);
}

// Each operation's request: its code and values after the cursor's handle
// and the position; the reply's cursor information becomes the position.
struct TOperationCase {
  const char* Name;
  uint16_t Code;
  std::function<void(TDataCursor&, TBytes&)> Run;
  std::vector<TBytes> Values;  // after the handle
  bool RecordComesBack = false;
};

class RemoteCursorOperationTest : public RemoteCursorTest, public testing::WithParamInterface<TOperationCase> {};

TEST_P(RemoteCursorOperationTest, SendsItsValuesAndTakesThePositionBack) {
  const TOperationCase& c = GetParam();
  const TInfo moved{.Sequence = 2, .Record = 9, .Count = 4, .Bookmark = LE32(9)};
  std::vector<TBytes> reply = CursorInfo(moved);
  if (c.RecordComesBack) reply = Join({{LE16(0)}, reply, {TableRecord(5, "Carla")}});
  if (c.Code == REQUEST_SETTOBOOKMARK) reply.insert(reply.begin(), TBytes{1});
  Start({{c.Code, {ValuesReply(reply)}}});
  Open();
  TBytes record = TableRecord(5, "Carla");
  c.Run(*Cursor, record);
  std::vector<TBytes> expected = {LE32(kCursorID)};
  expected.insert(expected.end(), c.Values.begin(), c.Values.end());
  EXPECT_EQ(Sent(c.Code), expected);
  EXPECT_EQ(Cursor->RecordNumber(), 2);
  EXPECT_EQ(Cursor->CurRecordNumber(), 9u);
  EXPECT_EQ(Cursor->RecordCount(), 4);
}

std::vector<TOperationCase> Operations() {
  const TBytes position_bookmark = LE32(0);
  const TBytes record = TableRecord(5, "Carla");
  return {
      {"Append", REQUEST_APPENDRECORD, [](TDataCursor& c, TBytes& r) { c.AppendRecord(r.data(), false); },
       {position_bookmark, {1}, {0}, record, {0}, LE32(0)}},
      {"Modify", REQUEST_MODIFYRECORD, [](TDataCursor& c, TBytes& r) { c.ModifyRecord(r.data(), true, true); },
       {position_bookmark, {1}, {0}, record, {1}, {1}, LE32(0)}},
      {"Delete", REQUEST_DELETERECORD, [](TDataCursor& c, TBytes& r) { c.DeleteRecord(r.data(), true); },
       {position_bookmark, {1}, {0}, record, {1}}},
      {"LockingRead", REQUEST_GETCURRECORD, [](TDataCursor& c, TBytes& r) { c.GetCurrentRecord(r.data(), true); },
       {position_bookmark, {1}, {0}, record, {1}}, true},
      {"ToEnd", REQUEST_SETTOEND, [](TDataCursor& c, TBytes&) { c.SetToEnd(); }, {}},
      {"ToRecordNumber", REQUEST_SETTORECNO, [](TDataCursor& c, TBytes&) { EXPECT_TRUE(c.SetToRecordNumber(2)); },
       {LE32(2)}},
      {"IndexName", REQUEST_SETINDEXNAME, [](TDataCursor& c, TBytes&) { c.SetIndexName("primaria"); },
       {position_bookmark, {1}, {0}, Bytes("primaria")}},
      {"ToBookmark", REQUEST_SETTOBOOKMARK,
       [](TDataCursor& c, TBytes&) {
         const TBytes bookmark = LE32(9);
         EXPECT_TRUE(c.SetToBookmark(bookmark.data(), false));
       },
       {LE32(9), {0}}},
      {"Refresh", REQUEST_REFRESH, [](TDataCursor& c, TBytes&) { c.Refresh(); }, {position_bookmark, {1}, {0}}},
  };
}

INSTANTIATE_TEST_SUITE_P(Requests, RemoteCursorOperationTest, testing::ValuesIn(Operations()),
                         [](const testing::TestParamInfo<TOperationCase>& i) { return std::string(i.param.Name); });

TEST_F(RemoteCursorTest, AnIndexNameTheTableDoesNotHaveIsRefusedBeforeAnythingIsSent) {
  Start();
  Open();
  EXPECT_EQ(CodeOf([&] { Cursor->SetIndexName("PerNome"); }), CORVANE_INVALIDINDEXNAME);
  EXPECT_TRUE(FramesWithCode(REQUEST_SETINDEXNAME).empty());
  EXPECT_EQ(Cursor->IndexName(), "Primaria");
}

TEST_F(RemoteCursorTest, ACloseThatFailsStillClosesTheCursor) {
  Start({{REQUEST_CLOSECURSOR, {ErrorReply(CORVANE_REMOTEINVREQUEST)}}});
  Open();
  Cursor->CloseCursor(true);
  EXPECT_FALSE(Cursor->IsOpen());
  EXPECT_EQ(FramesWithCode(REQUEST_CLOSECURSOR).size(), 1u);
}

}  // namespace
}  // namespace corvane::testpeer
