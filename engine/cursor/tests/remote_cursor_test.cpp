// A cursor on a remote directory against the test peer: it is created and
// opened by the peer, takes the table's description and the cursor
// information from the replies, reads ahead, and sends its edits, each
// request with its values in order.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/cursor/data_cursor.h"
#include "engine/storage/data_directory.h"
#include "remote_cursor_fixture.h"

namespace corvane::testpeer {
namespace {

// Drives a remote cursor through its life at the scripted peer: open, read, edit, search, lock,
// maintain and close. Most tests script the replies by request code, make the calls, then check
// both the recorded frames and the state the cursor keeps here. That state comes from the cursor
// information in the replies, and the next request that needs a position sends it back as
// bookmark, BOF and EOF. The later tests use a script that writes callback frames before the final
// reply, so the client must serve and answer them in the middle of its own request.
TEST_F(RemoteCursorTest, TheOpenTakesTheTablesDescriptionFromThePeer) {
  Start();
  Open();
  // Creating the cursor is a request of its own, sent with the directory's handle; the handle it
  // returns leads the requests that follow.
  EXPECT_EQ(Sent(REQUEST_CREATECURSOR), std::vector<TBytes>{LE32(kDirectoryID)});
  EXPECT_EQ(Cursor->RemoteID(), kCursorID);
  EXPECT_EQ(Sent(REQUEST_OPENCURSOR), (std::vector<TBytes>{LE32(kCursorID), Bytes("Clienti"), {0}, {0}}));
  ASSERT_TRUE(Cursor->IsOpen());
  EXPECT_EQ(Cursor->FieldCount(), 2);
  EXPECT_EQ(Cursor->RecordSize(), kRecordSize);
  ASSERT_NE(Cursor->GetFieldDefinitionByName("Nome"), nullptr);
  // Codice comes first and takes 5 bytes, its flag byte and 4 bytes of value, so Nome starts 5
  // bytes after the record's prefix.
  EXPECT_EQ(Cursor->GetFieldDefinitionByName("Nome")->Offset, kRecordPrefixSize + 5);
  EXPECT_EQ(Cursor->IndexPos(), 0);
  // The last value of the open reply, {0}, is the active index position, and position 0 is the
  // primary index.
  EXPECT_EQ(Cursor->IndexName(), "Primaria");
  EXPECT_EQ(Cursor->RecordCount(), 3);
  EXPECT_FALSE(Cursor->ReadOnly());
  // The directory finds the cursor by the peer's handle (filter callbacks).
  EXPECT_EQ(Directory->FindCursorByRemoteID(kCursorID), Cursor.get());
  // Closing ends the use of the table but keeps the peer's handle; only destroying the cursor,
  // below, sends the request that frees it.
  Cursor->CloseCursor(true);
  EXPECT_FALSE(Cursor->IsOpen());
  EXPECT_EQ(Sent(REQUEST_CLOSECURSOR), std::vector<TBytes>{LE32(kCursorID)});
  Cursor.reset();
  EXPECT_EQ(Sent(REQUEST_FREECURSOR), std::vector<TBytes>{LE32(kCursorID)});
}

TEST_F(RemoteCursorTest, ATableMarkedReadOnlyOpensReadOnly) {
  // The first argument of StaticInfo marks the table read-only. The cursor did not ask for that
  // mode; it takes it from the description.
  Start({}, ValuesReply(Join({StaticInfo(true, TableFields()), CursorInfo(kOpened), {{0}}})));
  Open();
  EXPECT_TRUE(Cursor->ReadOnly());
  EXPECT_TRUE(Cursor->MarkedReadOnly());
  TBytes record = TableRecord(1, "x");
  // The edit is refused from what the open reply said, so no append request is sent.
  EXPECT_EQ(CodeOf([&] { Cursor->AppendRecord(record.data()); }), CORVANE_OSEACCES);
  EXPECT_TRUE(FramesWithCode(REQUEST_APPENDRECORD).empty());
}

// One open reply that breaks a bound of the description. Values is the whole reply, in place of
// the standard one.
struct TBadOpenCase {
  const char* Name;
  std::vector<TBytes> Values;
};

class RemoteCursorOpenTest : public RemoteCursorTest, public testing::WithParamInterface<TBadOpenCase> {};

TEST_P(RemoteCursorOpenTest, ADescriptionBeyondItsBoundsLeavesTheCursorClosed) {
  Start({}, ValuesReply(GetParam().Values));
  // Set up step by step, so that CodeOf wraps the open alone and an error from creating the cursor
  // is not taken for the expected one.
  Cursor = std::make_unique<TDataCursor>(*Directory);
  Cursor->SetTableName("Clienti");
  EXPECT_EQ(CodeOf([&] { Cursor->OpenCursor(); }), CORVANE_UNCOMPRESS);
  // The error comes while the description is being read; nothing of a half-read one may leave the
  // cursor open.
  EXPECT_FALSE(Cursor->IsOpen());
}

std::vector<TBadOpenCase> BadOpens() {
  std::vector<TFieldDefinition> outside = TableFields();
  outside[1].DataSize = 40;  // past the 48-byte record
  std::vector<TBytes> short_definitions = StaticInfo(false, TableFields());
  // With this definition gone, the values after it move up one place, and the index header stands
  // where the second field is expected.
  short_definitions.erase(short_definitions.begin() + 5);  // one field definition less
  // Ends after the cursor information, without the single byte that gives the active index
  // position.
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
  // Bookmarks 4, 7 and 0 are all different, so the requests checked below show which reply the
  // cursor last took its position from.
  const TInfo first{.Sequence = 1, .Record = 4, .Bookmark = LE32(4)};
  const TInfo second{.Sequence = 2, .Record = 7, .Bookmark = LE32(7)};
  const TInfo past{.Sequence = 0, .Record = 0, .Bookmark = LE32(0), .EOF_ = true};
  // Each record in a reply is a group of three: a status word, the cursor information and the
  // record image. Two groups make a reply of two records.
  const TBytes two = ValuesReply(
      Join({{LE16(0)}, CursorInfo(first), {TableRecord(1, "Anna")}, {LE16(0)}, CursorInfo(second), {TableRecord(2, "Bruno")}}));
  // The end of the table comes as a status word in a normal reply, not as an error reply, with a
  // position and a zeroed record behind it.
  const TBytes end = ValuesReply(Join({{LE16(CORVANE_EOF)}, CursorInfo(past), {TBytes(kRecordSize, 0)}}));
  const TBytes prior = ValuesReply(Join({{LE16(0)}, CursorInfo(first), {TableRecord(1, "Anna")}}));
  Start({{REQUEST_GETNEXTRECORD, {two, end}}, {REQUEST_GETPRIORRECORD, {prior}}});
  Open();
  // Sets how many records each read asks for; it is the LE32(2) at the end of the requests below.
  Cursor->Remote()->SetRecordsToRead(2);
  TBytes record(kRecordSize);
  ASSERT_EQ(Cursor->GetNextRecord(record.data()), 0);
  EXPECT_EQ(record, TableRecord(1, "Anna"));
  // The two numbers have different sources: RecordNumber is the Sequence of the cursor
  // information, CurRecordNumber its Record.
  EXPECT_EQ(Cursor->RecordNumber(), 1);
  EXPECT_EQ(Cursor->CurRecordNumber(), 4u);
  // Served from the second group of the first reply. The position must follow it all the same,
  // which the checks below and the bookmark 7 in the next request show.
  ASSERT_EQ(Cursor->GetNextRecord(record.data()), 0);
  EXPECT_EQ(record, TableRecord(2, "Bruno"));
  EXPECT_EQ(Cursor->RecordNumber(), 2);
  EXPECT_EQ(FramesWithCode(REQUEST_GETNEXTRECORD).size(), 1u);
  // Nothing is left of the first reply, so this call goes to the peer and gets the second scripted
  // one.
  EXPECT_EQ(Cursor->GetNextRecord(record.data()), CORVANE_EOF);
  // The request carries the position the last record left.
  EXPECT_EQ(Sent(REQUEST_GETNEXTRECORD, 0), (std::vector<TBytes>{LE32(kCursorID), LE32(0), {1}, {0}, LE32(2)}));
  EXPECT_EQ(Sent(REQUEST_GETNEXTRECORD, 1), (std::vector<TBytes>{LE32(kCursorID), LE32(7), {0}, {0}, LE32(2)}));
  ASSERT_EQ(Cursor->GetPriorRecord(record.data()), 0);
  // Reaching the end moved the position too: bookmark 0 with EOF set. The prior read starts from
  // there and asks for 2 records, but takes a reply that holds only one.
  EXPECT_EQ(Sent(REQUEST_GETPRIORRECORD), (std::vector<TBytes>{LE32(kCursorID), LE32(0), {0}, {1}, LE32(2)}));
  EXPECT_EQ(record, TableRecord(1, "Anna"));
  TBytes bookmark(Cursor->BookmarkSize());
  Cursor->GetBookmark(bookmark.data());
  // The bookmark is that of the record just read, 4, not the 0 that was sent.
  EXPECT_EQ(bookmark, LE32(4));
}

TEST_F(RemoteCursorTest, AnotherRequestDropsWhatIsLeftOfAReadAhead) {
  const TInfo first{.Sequence = 1, .Record = 4, .Bookmark = LE32(4)};
  const TBytes two = ValuesReply(
      Join({{LE16(0)}, CursorInfo(first), {TableRecord(1, "Anna")}, {LE16(0)}, CursorInfo(first), {TableRecord(2, "Bruno")}}));
  // Only one reply is scripted for the next-record request; it repeats, so a fresh request starts
  // again with "Anna", while a leftover record would be "Bruno".
  Start({{REQUEST_GETNEXTRECORD, {two}}, {REQUEST_SETTOBEGIN, {ValuesReply(CursorInfo(kOpened))}}});
  Open();
  Cursor->Remote()->SetRecordsToRead(2);
  TBytes record(kRecordSize);
  Cursor->GetNextRecord(record.data());
  Cursor->SetToBegin();
  // Moving to the beginning does not depend on where the cursor stands, so only the handle goes.
  EXPECT_EQ(Sent(REQUEST_SETTOBEGIN), std::vector<TBytes>{LE32(kCursorID)});
  Cursor->GetNextRecord(record.data());
  EXPECT_EQ(record, TableRecord(1, "Anna"));
  // The second frame confirms that the record came from a new request and not from the group left
  // over before SetToBegin.
  EXPECT_EQ(FramesWithCode(REQUEST_GETNEXTRECORD).size(), 2u);
}

// Each operation's request: its code and values after the cursor's handle
// and the position; the reply's cursor information becomes the position.
struct TOperationCase {
  const char* Name;
  uint16_t Code;
  // Gets the cursor and a record buffer, which the edits send and the locking read sends and fills
  // again.
  std::function<void(TDataCursor&, TBytes&)> Run;
  std::vector<TBytes> Values;  // after the handle
  // The reply has the form of a read: a status word first, the record image last.
  bool RecordComesBack = false;
  // The reply opens with the found flag and ends with the record.
  bool FoundAndRecord = false;
};

class RemoteCursorOperationTest : public RemoteCursorTest, public testing::WithParamInterface<TOperationCase> {};

TEST_P(RemoteCursorOperationTest, SendsItsValuesAndTakesThePositionBack) {
  const TOperationCase& c = GetParam();
  const TInfo moved{.Sequence = 2, .Record = 9, .Count = 4, .Bookmark = LE32(9)};
  // Every operation's reply contains the cursor information; the lines below put around it what
  // the operation's own reply has besides.
  std::vector<TBytes> reply = CursorInfo(moved);
  if (c.RecordComesBack) reply = Join({{LE16(0)}, reply, {TableRecord(5, "Carla")}});
  // A move to a bookmark is answered with a flag byte before the position; the 1 is what makes
  // SetToBookmark return true.
  if (c.Code == REQUEST_SETTOBOOKMARK) reply.insert(reply.begin(), TBytes{1});
  // Found flag, position, record. "Dora" differs from the record sent, so the test sees that the
  // returned image is used.
  if (c.FoundAndRecord) reply = Join({{{1}}, reply, {TableRecord(6, "Dora")}});
  Start({{c.Code, {ValuesReply(reply)}}});
  Open();
  TBytes record = TableRecord(5, "Carla");
  c.Run(*Cursor, record);
  std::vector<TBytes> expected = {LE32(kCursorID)};
  expected.insert(expected.end(), c.Values.begin(), c.Values.end());
  EXPECT_EQ(Sent(c.Code), expected);
  // Three fields of the cursor information end in three places: Sequence 2, Record 9 and Count 4.
  // None of them is the value the open left.
  EXPECT_EQ(Cursor->RecordNumber(), 2);
  EXPECT_EQ(Cursor->CurRecordNumber(), 9u);
  EXPECT_EQ(Cursor->RecordCount(), 4);
}

std::vector<TOperationCase> Operations() {
  const TBytes position_bookmark = LE32(0);
  // The same image as the buffer the test hands to Run, since the record travels unchanged.
  const TBytes record = TableRecord(5, "Carla");
  // Two field numbers take 4 bytes; zeros fill the list up to its fixed 256 bytes, 128 numbers of
  // 2 bytes each.
  TBytes field_list = Concat({LE16(2), LE16(1)});
  field_list.resize(256, 0);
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
         // The bookmark given is sent in place of the cursor's own position, which is why the
         // expected values have no BOF and EOF flags.
         const TBytes bookmark = LE32(9);
         EXPECT_TRUE(c.SetToBookmark(bookmark.data(), false));
       },
       {LE32(9), {0}}},
      {"Refresh", REQUEST_REFRESH, [](TDataCursor& c, TBytes&) { c.Refresh(); }, {position_bookmark, {1}, {0}}},
      {"LockTable", REQUEST_LOCKTABLE, [](TDataCursor& c, TBytes&) { c.LockTable(); }, {}},
      {"ResetRange", REQUEST_RESETRANGE,
       [](TDataCursor& c, TBytes&) {
         c.ResetRange();
         EXPECT_FALSE(c.RangeInEffect());
       },
       {position_bookmark, {1}, {0}}},
      // Nome then Codice, case-insensitive, the last on 3 characters: the
      // list holds 128 field numbers.
      {"Locate", REQUEST_LOCATE,
       [](TDataCursor& c, TBytes& r) {
         // Field numbers in the order of the search, not of the table. The count 2 goes
         // separately, because the list itself has a fixed length.
         const uint16_t fields[] = {2, 1};
         TBytes found(kRecordSize);
         // A buffer for the found record is passed, so the last flag sent is 1 and the image in
         // the reply is copied into it.
         EXPECT_TRUE(c.Locate(2, fields, r.data(), true, 3, found.data()));
         EXPECT_EQ(found, TableRecord(6, "Dora"));
       },
       {position_bookmark, {1}, {0}, LE16(2), field_list, record, {1}, LE16(3), {1}},
       false,
       true},
  };
}

INSTANTIATE_TEST_SUITE_P(Requests, RemoteCursorOperationTest, testing::ValuesIn(Operations()),
                         [](const testing::TestParamInfo<TOperationCase>& i) { return std::string(i.param.Name); });

// Requests whose replies carry no position: their values, and the
// semaphores' answers.
TEST_F(RemoteCursorTest, UnlocksAndSemaphoresSendTheirValues) {
  // Each answer is one byte, 1 for done and 0 for not done, and becomes the call's result.
  Start({{REQUEST_LOCKSEMAPHORE, {ValuesReply({{1}})}}, {REQUEST_UNLOCKSEMAPHORE, {ValuesReply({{0}})}}});
  Open();
  Cursor->UnlockTable();
  Cursor->UnlockRecord(7);
  // The second argument keeps the unlock on this side, so the frame count below must not rise.
  Cursor->UnlockRecord(8, true);
  EXPECT_TRUE(Cursor->LockSemaphore(5));
  EXPECT_FALSE(Cursor->UnlockSemaphore(5));
  EXPECT_EQ(Sent(REQUEST_UNLOCKTABLE), std::vector<TBytes>{LE32(kCursorID)});
  // Unlocking one record sends the position and the record's number; unlocking the table needs the
  // handle alone.
  EXPECT_EQ(Sent(REQUEST_UNLOCKRECORD), (std::vector<TBytes>{LE32(kCursorID), LE32(0), {1}, {0}, LE32(7)}));
  EXPECT_EQ(FramesWithCode(REQUEST_UNLOCKRECORD).size(), 1u);  // not for the local-only unlock
  EXPECT_EQ(Sent(REQUEST_LOCKSEMAPHORE), (std::vector<TBytes>{LE32(kCursorID), LE32(5)}));
  EXPECT_EQ(Sent(REQUEST_UNLOCKSEMAPHORE), (std::vector<TBytes>{LE32(kCursorID), LE32(5)}));
}

// The description with its primary index on Codice (unique, key size 1 +
// 4), so that a record image becomes a key image.
TBytes KeyedOpen() {
  // Starts from the standard description and exchanges a single value, so all that the other
  // checks of the open rely on stays as it was.
  std::vector<TBytes> info = StaticInfo(false, TableFields());
  TIndexDefinition d;
  d.IndexName = "Primaria";
  d.KeyFieldCount = 1;
  d.KeyFields[0] = 1;
  d.KeyUnique = true;
  // 1 flag byte and the 4 bytes of Codice. Key images built from a record must have exactly this
  // length.
  d.KeySize = 5;
  TBytes image(kIndexDefinitionSize);
  WriteIndexDefinition(d, image.data());
  info.at(7) = image;  // flags, data header, password, two fields, index header: then position 0
  return ValuesReply(Join({info, CursorInfo(kOpened), {{0}}}));
}

TEST_F(RemoteCursorTest, SearchesAndRangesSendKeyImagesOfTheActiveIndex) {
  const TInfo moved{.Sequence = 2, .Record = 9, .Count = 2, .Bookmark = LE32(9)};
  // The first answer finds a record and brings it; the second has the flag 0 and no record, but
  // still a position.
  Start({{REQUEST_FIND, {ValuesReply(Join({{{1}}, CursorInfo(moved), {TableRecord(3, "Dario")}})),
                         ValuesReply(Join({{{0}}, CursorInfo(moved)}))}},
         {REQUEST_SETRANGE, {ValuesReply(CursorInfo(moved))}}},
        KeyedOpen());
  Open();
  // Codice 3: the flag byte, then 3 big-endian with the top bit inverted.
  const TBytes key3 = {1, 0x80, 0, 0, 3};
  TBytes record = TableRecord(3, "Dario"), found(kRecordSize);
  // With false the buffer is a record, and the cursor takes the key out of it. The buffer for the
  // result makes the last flag sent 1.
  EXPECT_TRUE(Cursor->Find(false, record.data(), 1, false, 0, found.data()));
  EXPECT_EQ(found, TableRecord(3, "Dario"));
  EXPECT_EQ(Sent(REQUEST_FIND), (std::vector<TBytes>{LE32(kCursorID), LE32(0), {1}, {0}, key3, LE32(1), {0}, LE16(0),
                                                     {1}}));
  // A key image goes as given; no record is asked for.
  const TBytes key7 = {1, 0x80, 0, 0, 7};
  // With true the buffer already is a key and goes as it stands. The request starts from bookmark
  // 9, the position of the first search, and the null buffer makes its last flag 0.
  EXPECT_FALSE(Cursor->Find(true, key7.data(), 1, true, 2, nullptr));
  EXPECT_EQ(Sent(REQUEST_FIND, 1), (std::vector<TBytes>{LE32(kCursorID), LE32(9), {0}, {0}, key7, LE32(1), {1},
                                                        LE16(2), {0}}));
  // The names do not matter: only Codice is in the index, so the keys are those of 2 and 4.
  TBytes low = TableRecord(2, "x"), high = TableRecord(4, "y");
  // Each bound goes as a key image with its own count of fields. The upper count is 0, yet its
  // image is sent all the same.
  Cursor->SetRange(false, low.data(), 1, high.data(), 0);
  EXPECT_TRUE(Cursor->RangeInEffect());
  EXPECT_EQ(Sent(REQUEST_SETRANGE), (std::vector<TBytes>{LE32(kCursorID), LE32(9), {0}, {0}, TBytes{1, 0x80, 0, 0, 2},
                                                         LE32(1), TBytes{1, 0x80, 0, 0, 4}, LE32(0)}));
  // The count is the one in the reply, which after a range is set tells how many records lie in
  // it.
  EXPECT_EQ(Cursor->RecordCount(), 2);
}

// Delete and rename name the table of a closed cursor; emptying takes the
// position of an exclusive open one.
TEST_F(RemoteCursorTest, TableOperationsSendTheTablesNames) {
  // The position of an empty table: both flags set, no record and a count of 0.
  const TInfo empty{.Sequence = 0, .Record = 0, .Count = 0, .Bookmark = LE32(0), .BOF = true, .EOF_ = true};
  Start({{REQUEST_EMPTYTABLE, {ValuesReply(CursorInfo(empty))}}});
  Cursor = std::make_unique<TDataCursor>(*Directory);
  Cursor->SetTableName("Clienti");
  // The cursor keeps the table name it was given: the delete that follows still names "Clienti",
  // not the new name.
  Cursor->RenameTable("Clienti2024");
  Cursor->DeleteTable();
  EXPECT_EQ(Sent(REQUEST_RENAMETABLE), (std::vector<TBytes>{LE32(kCursorID), Bytes("Clienti"), Bytes("Clienti2024")}));
  EXPECT_EQ(Sent(REQUEST_DELETETABLE), (std::vector<TBytes>{LE32(kCursorID), Bytes("Clienti")}));
  // Exclusive access is chosen while the cursor is closed, before the open that uses it.
  Cursor->SetExclusive(true);
  Cursor->OpenCursor();
  Cursor->EmptyTable();
  // The open cursor already stands for its table at the peer, so the handle is enough and no name
  // is sent.
  EXPECT_EQ(Sent(REQUEST_EMPTYTABLE), std::vector<TBytes>{LE32(kCursorID)});
  EXPECT_EQ(Cursor->RecordCount(), 0);
  // Emptying needs the table exclusively, here as on a local table.
  Cursor->CloseCursor(false);
  Cursor->SetExclusive(false);
  Cursor->OpenCursor();
  EXPECT_EQ(CodeOf([&] { Cursor->EmptyTable(); }), CORVANE_NEEDEXCLACCESS);
  // The refused call adds no frame to the one sent while the table was open exclusively.
  EXPECT_EQ(FramesWithCode(REQUEST_EMPTYTABLE).size(), 1u);
}

TEST_F(RemoteCursorTest, ALocateOfTooManyFieldsIsRefusedBeforeAnythingIsSent) {
  Start();
  Open();
  // One field more than a locate accepts. Each entry is the valid field 1, so the number of fields
  // is the only thing to refuse.
  const std::vector<uint16_t> fields(TDataCursor::kMaxLocateFields + 1, 1);
  TBytes record = TableRecord(1, "x");
  EXPECT_EQ(CodeOf([&] { Cursor->Locate(uint16_t(fields.size()), fields.data(), record.data(), false, 0, nullptr); }),
            CORVANE_FLDLIMIT);
  EXPECT_TRUE(FramesWithCode(REQUEST_LOCATE).empty());
}

TEST_F(RemoteCursorTest, AnIndexNameTheTableDoesNotHaveIsRefusedBeforeAnythingIsSent) {
  Start();
  Open();
  // The name is looked up in the description taken at the open, so an unknown one costs no request
  // and leaves the active index as it was.
  EXPECT_EQ(CodeOf([&] { Cursor->SetIndexName("PerNome"); }), CORVANE_INVALIDINDEXNAME);
  EXPECT_TRUE(FramesWithCode(REQUEST_SETINDEXNAME).empty());
  EXPECT_EQ(Cursor->IndexName(), "Primaria");
}

// The text-index parameters come from the peer once per open; a count of
// stop words the reply does not hold raises 15002.
TEST_F(RemoteCursorTest, TheTextIndexParametersComeFromThePeerOncePerOpen) {
  // The first reply is a count of 2, the two words, the space characters and the include
  // characters. The second announces 3 words and holds none.
  Start({{REQUEST_TEXTINDEXPARAMS,
          {ValuesReply({LE32(2), Bytes("della"), Bytes("il"), Bytes(" ,."), Bytes("-")}), ValuesReply({LE32(3)})}}});
  Open();
  // The first question fetches the whole set of parameters; the two sets of characters below are
  // answered from the same reply.
  EXPECT_EQ(Cursor->TextStopWords().Count(), 2);
  EXPECT_TRUE(Cursor->TextSpaceChars().test(','));
  EXPECT_FALSE(Cursor->TextSpaceChars().test('-'));
  EXPECT_TRUE(Cursor->TextIncludeChars().test('-'));
  EXPECT_EQ(Sent(REQUEST_TEXTINDEXPARAMS), std::vector<TBytes>{LE32(kCursorID)});
  EXPECT_EQ(FramesWithCode(REQUEST_TEXTINDEXPARAMS).size(), 1u);
  // Closing drops the parameters, so the next question after the reopening asks the peer again and
  // meets the second reply.
  Cursor->CloseCursor(false);
  Cursor->OpenCursor();
  EXPECT_EQ(CodeOf([&] { Cursor->TextStopWords(); }), CORVANE_UNCOMPRESS);
  EXPECT_EQ(FramesWithCode(REQUEST_TEXTINDEXPARAMS).size(), 2u);
}

// The locks a remote cursor holds are recorded here as its requests take
// and give them up: a locking read under the pessimistic protocol, the
// table lock; a modify that unlocks, a cancel, a delete, an unlock and the
// close give them up.
TEST_F(RemoteCursorTest, TheLocksTheCursorHoldsAtThePeerAreRecordedHere) {
  // One position for all the replies: the cursor stays on record 4, so each step changes nothing
  // but the locks.
  const TInfo on4{.Sequence = 1, .Record = 4, .Bookmark = LE32(4)};
  const TBytes read = ValuesReply(Join({{LE16(0)}, CursorInfo(on4), {TableRecord(4, "Dora")}}));
  const TBytes at4 = ValuesReply(CursorInfo(on4));
  Start({{REQUEST_GETCURRECORD, {read}}, {REQUEST_MODIFYRECORD, {at4}}, {REQUEST_DELETERECORD, {at4}},
         {REQUEST_LOCKTABLE, {at4}}});
  // The protocol decides whether a locking read is recorded as a lock, so it is set before the
  // first one.
  Session->SetLockProtocol(lpPessimistic);
  Open();
  TBytes record = TableRecord(4, "Dora");
  // Takes the record lock afresh before each way of giving it up. A failed assertion here leaves
  // only the lambda, not the test.
  const auto locking_read = [&] {
    ASSERT_EQ(Cursor->GetCurrentRecord(record.data(), true), 0);
    EXPECT_TRUE(Cursor->RecordIsLocked());
  };
  locking_read();
  // The second argument asks for the lock to be given up with the edit; with false, below, it
  // outlives the edit.
  Cursor->ModifyRecord(record.data(), true, false);
  EXPECT_FALSE(Cursor->RecordIsLocked());
  locking_read();
  Cursor->ModifyRecord(record.data(), false, false);  // kept for the next edit
  EXPECT_TRUE(Cursor->RecordIsLocked());
  // The lock kept by the last modify is still held here, and cancelling the edit gives it up.
  Cursor->CancelRecord();
  EXPECT_FALSE(Cursor->RecordIsLocked());
  locking_read();
  Cursor->UnlockRecord();
  EXPECT_FALSE(Cursor->RecordIsLocked());
  locking_read();
  Cursor->DeleteRecord(record.data(), false);
  EXPECT_FALSE(Cursor->RecordIsLocked());
  EXPECT_FALSE(Cursor->TableIsLocked());
  Cursor->LockTable();
  EXPECT_TRUE(Cursor->TableIsLocked());
  Cursor->UnlockTable();
  EXPECT_FALSE(Cursor->TableIsLocked());
  // Both kinds of lock are held when the cursor closes, so one close shows that it clears both
  // records.
  locking_read();
  Cursor->LockTable();
  Cursor->CloseCursor(false);
  Cursor->OpenCursor();
  // Checked only after the reopening: a new open must not inherit locks from the one before.
  EXPECT_FALSE(Cursor->TableIsLocked());
  EXPECT_FALSE(Cursor->RecordIsLocked());
  // Under the optimistic protocol a locking read holds nothing.
  Session->SetLockProtocol(lpOptimistic);
  // The same call with the same reply as in locking_read; only the protocol differs.
  ASSERT_EQ(Cursor->GetCurrentRecord(record.data(), true), 0);
  EXPECT_FALSE(Cursor->RecordIsLocked());
}

TEST_F(RemoteCursorTest, ACloseThatFailsStillClosesTheCursor) {
  // The peer refuses the close with an error reply.
  Start({{REQUEST_CLOSECURSOR, {ErrorReply(CORVANE_REMOTEINVREQUEST)}}});
  Open();
  // The error does not reach the caller: an exception here would fail the test.
  Cursor->CloseCursor(true);
  EXPECT_FALSE(Cursor->IsOpen());
  // One request only: the failed close is not sent again.
  EXPECT_EQ(FramesWithCode(REQUEST_CLOSECURSOR).size(), 1u);
}

// ---- Callback frames the peer sends while it serves a cursor's request

TBytes CallbackFrame(const std::vector<TBytes>& values) {
  // Each value gets its own framing. The result code is what tells a callback from the final
  // reply, so the client knows that it must go on reading.
  std::vector<TBytes> framed;
  for (const TBytes& v : values) framed.push_back(Value(v));
  return ReplyFrame({.Result = CORVANE_REMOTECALLBACK, .Values = framed});
}

// The context of a peer's error as an error reply carries it: eight texts,
// then line and column.
std::vector<TBytes> PeerError(uint16_t Code, const std::string& Table, const std::string& Index) {
  // Among the eight texts the table is the third and the index the fifth; they come out as
  // ErrorTableName and ErrorIndexName in the cache error routine.
  return {LE16(Code), Bytes(""), Bytes("Pratiche"), Bytes(Table), Bytes(""), Bytes(Index), Bytes(""),
          Bytes(""),  Bytes(""), LE32(0),           LE32(0)};
}

// What the cursor's callbacks heard, and how they answer.
struct THeard {
  // One text per call in order of arrival, from all the routines, so that a single comparison
  // checks the order as well as the arguments.
  std::vector<std::string> Calls;
  // Handed back by the cache error routine and sent to the peer as one byte.
  int CacheResponse = 3;
  bool FilterRaises = false;
};

bool HeardFilter(void* d, TFilterHost*, uint32_t size, const uint8_t* record, uint32_t number) {
  auto& heard = *static_cast<THeard*>(d);
  // Thrown before anything is noted, so a filter that raises leaves no entry in Calls.
  if (heard.FilterRaises) throw std::runtime_error("filtro guasto");
  // The text of Nome starts 6 bytes after the prefix: 5 bytes of Codice, then Nome's own flag
  // byte. It is read up to its zero byte.
  const std::string name(reinterpret_cast<const char*>(record) + kRecordPrefixSize + 6);
  heard.Calls.push_back("filter " + std::to_string(number) + " " + std::to_string(size) + " " + name);
  // Looks at the lowest byte of Codice, just behind the flag byte: the record with Codice 3 is
  // kept and answered with 1.
  return record[kRecordPrefixSize + 1] == 3;
}

// Registers every routine with the address of the same THeard, which must therefore live as long
// as requests can call them.
void Listen(TDataCursor& Cursor, THeard& Heard) {
  Cursor.AddFilter(&Heard, nullptr, nullptr, false, HeardFilter, false, false, false, false);
  Cursor.SetProgressCallback(&Heard, [](void* d, uint16_t p) {
    static_cast<THeard*>(d)->Calls.push_back("progress " + std::to_string(p));
  });
  Cursor.SetSteppedProgressCallback(&Heard, [](void* d, const std::string& step, uint16_t p) {
    static_cast<THeard*>(d)->Calls.push_back(step + " " + std::to_string(p));
  });
  Cursor.SetLogCallback(&Heard, [](void* d, const std::string& m) { static_cast<THeard*>(d)->Calls.push_back(m); });
  Cursor.SetDataLostCallback(&Heard, [](void* d, TDataLossCause cause, const std::string& context, bool& go_on,
                                        bool& stop_asking) {
    static_cast<THeard*>(d)->Calls.push_back("lost " + std::to_string(cause) + " " + context);
    // Both answers are set to the opposite of what the peer's frame proposes, {1} and {0}, so the
    // {0}, {1} sent back shows that they were taken from here.
    go_on = false;
    stop_asking = true;
  });
  Cursor.SetCacheErrorCallback(&Heard, [](void* d, uint32_t number, uint16_t size, int& response, bool retrying,
                                          uint8_t operation, const std::exception_ptr& e, uint8_t* old_record,
                                          uint8_t* record) {
    auto& heard = *static_cast<THeard*>(d);
    std::string error;
    // The error arrives as an exception pointer; it has to be thrown again to get at its code,
    // table and index.
    try {
      std::rethrow_exception(e);
    } catch (const ECorvaneEngineError& x) {
      error = std::to_string(x.ErrorCode) + " " + x.ErrorTableName + " " + x.ErrorIndexName;
    }
    // Notes the change as old>new by the lowest byte of Codice: a record that went from 5 to 6
    // ends the text with "5>6".
    heard.Calls.push_back("cache " + std::to_string(number) + " " + std::to_string(size) + " op " +
                          std::to_string(operation) + (retrying ? " retrying " : " ") + error + " " +
                          std::to_string(old_record[kRecordPrefixSize + 1]) + ">" +
                          std::to_string(record[kRecordPrefixSize + 1]));
    response = heard.CacheResponse;
  });
}

// Every kind of callback during one refresh, from a current peer: each
// reaches its routine, the three that wait get their answers, the one of
// an unknown kind is passed over, and the request ends with its reply.
TEST_F(RemoteCursorTest, TheCallbacksOfARequestReachTheCursorAndThoseWaitingAreAnswered) {
  const TInfo moved{.Sequence = 2, .Record = 9, .Bookmark = LE32(9)};
  // The script plays the whole exchange of one refresh. It reads a frame after each callback that
  // waits for an answer and after no other; a missed read would leave the answer in the stream, to
  // be taken for the next request.
  Start({}, {}, {{REQUEST_REFRESH, [moved](TPeerConnection& c) {
                    c.Write(CallbackFrame({LE16(1), TableRecord(3, "Dario"), LE32(12), LE32(kCursorID)}));
                    c.ReadFrame();
                    // Progress, stepped progress and log lines are only reported, so the script
                    // writes on without waiting.
                    c.Write(CallbackFrame({LE16(2), LE32(30)}));
                    c.Write(CallbackFrame({LE16(4), Bytes("Indici"), LE16(70)}));
                    c.Write(CallbackFrame({LE16(5), Bytes("riga 4 scartata")}));
                    // Cause 9 is none the client knows. Only the number is replaced; the context
                    // and the two flags still reach the routine.
                    c.Write(CallbackFrame({LE16(6), LE32(9), Bytes("Primaria"), {1}, {0}}));
                    c.ReadFrame();
                    // The new record, Codice 6, comes before the old one, Codice 5, while the
                    // routine receives the old one first. The error's context ends the frame.
                    c.Write(CallbackFrame(Join({{LE16(8), TableRecord(6, "Elena"), TableRecord(5, "Elena"), LE32(17),
                                                 {1}, {1}},
                                                PeerError(CORVANE_KEYVIOL, "Clienti", "Primaria")})));
                    c.ReadFrame();
                    // Kind 99 is unknown to the client. It must neither answer nor stop, or the
                    // final reply behind it would be lost.
                    c.Write(CallbackFrame({LE16(99), Bytes("?")}));
                    c.Write(ValuesReply(CursorInfo(moved)));
                  }}});
  Open();
  THeard heard;
  Listen(*Cursor, heard);
  Cursor->Refresh();
  // An unknown data-loss cause counts as dlUnknown.
  EXPECT_EQ(heard.Calls, (std::vector<std::string>{"filter 12 48 Dario", "progress 30", "Indici 70", "riga 4 scartata",
                                                   "lost 0 Primaria", "cache 17 48 op 1 retrying 9729 Clienti Primaria 5>6"}));
  const std::vector<TBytes> answers = FramesWithCode(REQUEST_CALLBACKRESPONSE);
  ASSERT_EQ(answers.size(), 3u);
  // The answers in order: the filter keeps the record, the data loss gets its two flags, the cache
  // error gets the 3 of CacheResponse.
  EXPECT_EQ(RequestValues(answers[0]), std::vector<TBytes>{{1}});
  EXPECT_EQ(RequestValues(answers[1]), (std::vector<TBytes>{{0}, {1}}));
  EXPECT_EQ(RequestValues(answers[2]), std::vector<TBytes>{{3}});
  // The final reply after six callbacks and the unknown one is still read as the refresh's own.
  EXPECT_EQ(Cursor->CurRecordNumber(), 9u);
}

// Repair, optimize and upgrade of a closed exclusive cursor go to the peer,
// and the reports it sends meanwhile reach the cursor's routines.
TEST_F(RemoteCursorTest, MaintenanceGoesToThePeerAndItsReportsReachTheCursor) {
  // Repair and upgrade have scripts that report before they reply. Optimize has none and gets the
  // peer's plain empty reply.
  Start({}, {},
        {{REQUEST_REPAIRTABLE,
          [](TPeerConnection& c) {
            c.Write(CallbackFrame({LE16(4), Bytes("Verifying headers"), LE16(10)}));
            c.Write(CallbackFrame({LE16(5), Bytes("Record 3 deleted")}));
            c.Write(ValuesReply({{0}}));
          }},
         {REQUEST_UPGRADETABLE, [](TPeerConnection& c) {
            c.Write(CallbackFrame({LE16(2), LE32(50)}));
            c.Write(ReplyFrame({}));
          }}});
  // The table stays closed: these requests name it themselves, with the handle of a cursor that
  // has only been created.
  Cursor = std::make_unique<TDataCursor>(*Directory);
  Cursor->SetTableName("Clienti");
  Cursor->SetExclusive(true);
  THeard heard;
  Cursor->SetProgressCallback(&heard, [](void* d, uint16_t p) {
    static_cast<THeard*>(d)->Calls.push_back("progress " + std::to_string(p));
  });
  Cursor->SetSteppedProgressCallback(&heard, [](void* d, const std::string& step, uint16_t p) {
    static_cast<THeard*>(d)->Calls.push_back(step + " " + std::to_string(p));
  });
  Cursor->SetLogCallback(&heard, [](void* d, const std::string& m) { static_cast<THeard*>(d)->Calls.push_back(m); });
  // The result false is the {0} in the reply. Six flags are passed but only the first five go to
  // the peer, as the expected values show.
  EXPECT_FALSE(Cursor->RepairTable(true, false, true, true, false, true));
  EXPECT_EQ(Cursor->OptimizeTable("Primaria", true, false), 0);
  Cursor->UpgradeTable(true, false);
  EXPECT_EQ(Sent(REQUEST_REPAIRTABLE),
            (std::vector<TBytes>{LE32(kCursorID), Bytes("Clienti"), {1}, {0}, {1}, {1}, {0}}));
  EXPECT_EQ(Sent(REQUEST_OPTIMIZETABLE),
            (std::vector<TBytes>{LE32(kCursorID), Bytes("Clienti"), Bytes("Primaria"), {1}, {0}}));
  EXPECT_EQ(Sent(REQUEST_UPGRADETABLE), (std::vector<TBytes>{LE32(kCursorID), Bytes("Clienti"), {1}, {0}}));
  // The reports stand in the order of the calls: two from the repair, none from the optimize, one
  // from the upgrade.
  EXPECT_EQ(heard.Calls, (std::vector<std::string>{"Verifying headers 10", "Record 3 deleted", "progress 50"}));
}

// A peer before 4.19 names no cursor in a filter callback (this one's is
// meant) and sends no retrying flag; a handle no cursor has refuses.
TEST_F(RemoteCursorTest, OlderPeersSendLessWithTheirCallbacks) {
  Start({}, {}, {{REQUEST_REFRESH, [](TPeerConnection& c) {
                    // The frame ends after the record number 2, without a cursor handle. The
                    // version given to Start tells the client not to expect one.
                    c.Write(CallbackFrame({LE16(1), TableRecord(3, "Dario"), LE32(2)}));
                    c.ReadFrame();
                    // After the record number comes only the operation, 2, and then the error.
                    // Read as a newer frame, the first byte of the error would be taken for the
                    // flag.
                    c.Write(CallbackFrame(Join({{LE16(8), TableRecord(6, "Elena"), TableRecord(5, "Elena"), LE32(4),
                                                 {2}},
                                                PeerError(CORVANE_KEYVIOL, "Clienti", "")})));
                    c.ReadFrame();
                    c.Write(ValuesReply(CursorInfo(kOpened)));
                  }}},
        41800);
  Open();
  THeard heard;
  // Another answer than the default 3, so the byte sent back is seen to follow the routine.
  heard.CacheResponse = 1;
  Listen(*Cursor, heard);
  Cursor->Refresh();
  // The two spaces before "5>6" surround the empty index name of the error.
  EXPECT_EQ(heard.Calls, (std::vector<std::string>{"filter 2 48 Dario", "cache 4 48 op 2 9729 Clienti  5>6"}));
  const std::vector<TBytes> answers = FramesWithCode(REQUEST_CALLBACKRESPONSE);
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(RequestValues(answers[0]), std::vector<TBytes>{{1}});
  EXPECT_EQ(RequestValues(answers[1]), std::vector<TBytes>{{1}});
}

TEST_F(RemoteCursorTest, AFilterCallbackForACursorNotOpenHereIsRefused) {
  Start({}, {}, {{REQUEST_REFRESH, [](TPeerConnection& c) {
                    // The handle is 22, while the only cursor here is 21.
                    c.Write(CallbackFrame({LE16(1), TableRecord(3, "Dario"), LE32(2), LE32(kCursorID + 1)}));
                    // The peer waits even for a refused callback, so the client has to answer or
                    // the refresh would never end.
                    c.ReadFrame();
                    c.Write(ValuesReply(CursorInfo(kOpened)));
                  }}});
  Open();
  THeard heard;
  Listen(*Cursor, heard);
  Cursor->Refresh();
  // The cursor's own filter must not be asked about a record that belongs to another cursor.
  EXPECT_TRUE(heard.Calls.empty());
  const std::vector<TBytes> answers = FramesWithCode(REQUEST_CALLBACKRESPONSE);
  ASSERT_EQ(answers.size(), 1u);
  // Refusing means answering 0, the record is not kept; the refresh itself ends without an error.
  EXPECT_EQ(RequestValues(answers[0]), std::vector<TBytes>{{0}});
}

// A callback that cannot be served still gets its default answer, so the
// peer goes on; the request reads its own reply and then raises, and the
// next request gets its own reply, not a stale one.
struct TFailedCallbackCase {
  const char* Name;
  std::vector<TBytes> Frame;
  TBytes Answer;  // the 1-byte values of the answer
  uint16_t Code;  // the engine error raised, 0 for the filter's own
};

class RemoteCursorFailedCallbackTest : public RemoteCursorTest,
                                       public testing::WithParamInterface<TFailedCallbackCase> {};

TEST_P(RemoteCursorFailedCallbackTest, IsAnsweredAndRaisedAfterTheReply) {
  const TFailedCallbackCase& p = GetParam();
  const TInfo moved{.Sequence = 2, .Record = 9, .Bookmark = LE32(9)};
  // Copied so that the script holds its own frame when the peer runs it.
  const std::vector<TBytes> frame = p.Frame;
  Start({{REQUEST_SETTOBEGIN, {ValuesReply(CursorInfo(moved))}}}, {},
        {{REQUEST_REFRESH, [frame](TPeerConnection& c) {
            c.Write(CallbackFrame(frame));
            c.ReadFrame();
            c.Write(ValuesReply(CursorInfo(kOpened)));
          }}});
  Open();
  THeard heard;
  // Set in all the cases, but it matters only where the filter is reached; the other frames fail
  // before a routine is called.
  heard.FilterRaises = true;
  Listen(*Cursor, heard);
  // The filter's own exception must come through with its type, not turned into an engine error,
  // so it is tested apart from the codes.
  if (p.Code == 0) {
    EXPECT_THROW(Cursor->Refresh(), std::runtime_error);
  } else {
    EXPECT_EQ(CodeOf([&] { Cursor->Refresh(); }), p.Code);
  }
  const std::vector<TBytes> answers = FramesWithCode(REQUEST_CALLBACKRESPONSE);
  ASSERT_EQ(answers.size(), 1u);
  std::vector<TBytes> expected;
  // Each byte is a value of its own: the answer {0, 1} to a data loss is two values of one byte,
  // not one value of two.
  for (uint8_t b : p.Answer) expected.push_back({b});
  EXPECT_EQ(RequestValues(answers[0]), expected);
  // The refresh's reply leaves record 0 and the reply to this request gives 9, so 9 proves that
  // the stream is in step again after the error.
  Cursor->SetToBegin();
  EXPECT_EQ(Cursor->CurRecordNumber(), 9u);
}

// The filter case has a sound frame and fails in the routine. The others have bad frames: a record
// of 12 bytes instead of 48, a data loss without its two flags, a cache error without the error's
// context.
INSTANTIATE_TEST_SUITE_P(
    Callbacks, RemoteCursorFailedCallbackTest,
    testing::Values(
        TFailedCallbackCase{"AFilterThatRaises", {LE16(1), TableRecord(3, "Dario"), LE32(2), LE32(kCursorID)}, {0}, 0},
        TFailedCallbackCase{"ARecordOfAnotherSize", {LE16(1), TBytes(12, 0), LE32(2), LE32(kCursorID)}, {0},
                            CORVANE_UNCOMPRESS},
        TFailedCallbackCase{"ADataLostFrameCutShort", {LE16(6), LE32(1), Bytes("Primaria")}, {0, 1}, CORVANE_UNCOMPRESS},
        TFailedCallbackCase{"ACacheErrorWithoutItsError",
                            {LE16(8), TableRecord(6, "Elena"), TableRecord(5, "Elena"), LE32(4), {1}, {0}},
                            {0},
                            CORVANE_UNCOMPRESS}),
    [](const testing::TestParamInfo<TFailedCallbackCase>& i) { return std::string(i.param.Name); });

}  // namespace
}  // namespace corvane::testpeer
