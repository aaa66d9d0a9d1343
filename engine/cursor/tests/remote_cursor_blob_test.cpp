// BLOBs of a remote cursor against the test peer: the peer opens a value
// and sends it whole, reads and writes work on the local buffer, a posted
// record carries its changed values, and freeing tells the peer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/cursor/data_cursor.h"
#include "remote_cursor_fixture.h"

namespace corvane::testpeer {
namespace {

constexpr uint16_t kNoteField = 2;
constexpr uint32_t kPeerHandle = 77;

TBytes BlobOpen() { return ValuesReply(Join({StaticInfo(false, NoteFields()), CursorInfo(kOpened), {{0}}})); }

// A record with Codice and the Note slot: flag, 32-bit value, signature.
TBytes BlobRecord(uint8_t codice, int32_t slot, uint32_t signature, bool has_value = true) {
  TBytes r(kRecordSize, 0);
  r[kRecordPrefixSize] = 1;
  r[kRecordPrefixSize + 1] = codice;
  r[kNoteOffset] = has_value ? 1 : 0;
  const TBytes value = LE32(uint32_t(slot)), sig = LE32(signature);
  std::copy(value.begin(), value.end(), r.begin() + kNoteOffset + 1);
  std::copy(sig.begin(), sig.end(), r.begin() + kNoteOffset + 5);
  return r;
}

int32_t SlotOf(const TBytes& record) { return int32_t(ReadLE32(record, kNoteOffset + 1)); }

// The peer's reply to an open: its record image (its handle in the slot),
// the size and the content.
TBytes OpenReply(uint8_t codice, uint32_t handle, const std::string& content) {
  std::vector<TBytes> values = {BlobRecord(codice, -int32_t(handle), 4), LE32(uint32_t(content.size()))};
  if (!content.empty()) values.push_back(Bytes(content));
  return ValuesReply(values);
}

class RemoteBlobTest : public RemoteCursorTest {
 protected:
  void StartWith(std::map<uint16_t, std::vector<TBytes>> replies) {
    Start(std::move(replies), BlobOpen());
    Open();
  }
  std::string Content(TBytes& record) {
    uint32_t size = 0;
    Cursor->GetBlobSize(kNoteField, record.data(), size, false);
    std::string text(size, '\0');
    uint32_t got = 0;
    Cursor->GetBlob(kNoteField, record.data(), 0, text.data(), size, got, false);
    text.resize(got);
    return text;
  }
};

TEST_F(RemoteBlobTest, AnOpenBringsTheWholeValueAndTheLastFreeTellsThePeer) {
  StartWith({{REQUEST_OPENBLOB, {OpenReply(3, kPeerHandle, "nota di cantiere")}}});
  TBytes record = BlobRecord(3, 5, 4);
  const TBytes sent_image = record;
  int32_t size = 0;
  Cursor->OpenBlob(kNoteField, record.data(), bomRead, false, false, size);
  EXPECT_EQ(size, 16);
  EXPECT_EQ(Sent(REQUEST_OPENBLOB),
            (std::vector<TBytes>{LE32(kCursorID), LE16(kNoteField), sent_image, {bomRead}, {0}, {0}}));
  EXPECT_EQ(Content(record), "nota di cantiere");
  EXPECT_LT(SlotOf(record), 0);  // the local handle
  EXPECT_NE(-SlotOf(record), int32_t(kPeerHandle));
  // A second open shares the buffer and asks the peer nothing.
  Cursor->OpenBlob(kNoteField, record.data(), bomRead, false, false, size);
  EXPECT_EQ(FramesWithCode(REQUEST_OPENBLOB).size(), 1u);
  Cursor->FreeBlob(kNoteField, record.data(), false, false);
  EXPECT_TRUE(FramesWithCode(REQUEST_FREEBLOB).empty());
  Cursor->FreeBlob(kNoteField, record.data(), false, false);
  EXPECT_EQ(Sent(REQUEST_FREEBLOB), (std::vector<TBytes>{LE32(kCursorID), LE16(kNoteField),
                                                         BlobRecord(3, -int32_t(kPeerHandle), 4), {0}, {0}}));
  // The slot holds the block number the record came with again.
  EXPECT_EQ(record, sent_image);
  EXPECT_EQ(Cursor->OpenBlobCount(), 0u);
}

// A posted record carries each changed value: count, then handle, engine
// flag, size and content (none for an empty value); after the post no
// buffer is left and the slot is as the record came.
struct TBlobPostCase {
  const char* Name;
  uint16_t Code;
  int32_t Slot;           // the slot before the open
  std::string Written;    // "" truncates to nothing
  std::vector<TBytes> BlobValues;  // expected after the record's flags
};

class RemoteBlobPostTest : public RemoteBlobTest, public testing::WithParamInterface<TBlobPostCase> {};

TEST_P(RemoteBlobPostTest, SendsTheChangedValueWithTheRecord) {
  const TBlobPostCase& c = GetParam();
  const TInfo moved{.Sequence = 1, .Record = 4, .Count = 4, .Bookmark = LE32(4)};
  StartWith({{REQUEST_OPENBLOB, {OpenReply(6, kPeerHandle, "vecchio")}}, {c.Code, {ValuesReply(CursorInfo(moved))}}});
  TBytes record = BlobRecord(6, c.Slot, 4, c.Slot != 0);
  const TBytes before = record;
  int32_t size = 0;
  Cursor->OpenBlob(kNoteField, record.data(), bomReadWrite, false, false, size);
  Cursor->TruncateBlob(kNoteField, record.data(), 0, false);
  if (!c.Written.empty())
    Cursor->PutBlob(kNoteField, record.data(), 0, c.Written.data(), uint32_t(c.Written.size()), false);
  const TBytes posted = record;
  if (c.Code == REQUEST_APPENDRECORD) Cursor->AppendRecord(record.data(), true);
  else Cursor->ModifyRecord(record.data(), true, false);
  std::vector<TBytes> values = Sent(c.Code);
  ASSERT_GE(values.size(), c.BlobValues.size());
  const std::vector<TBytes> tail(values.end() - long(c.BlobValues.size()), values.end());
  EXPECT_EQ(tail, c.BlobValues);
  EXPECT_EQ(values.at(4), posted);  // the record goes with the local handle in its slot
  EXPECT_EQ(Cursor->OpenBlobCount(), 0u);
  EXPECT_TRUE(FramesWithCode(REQUEST_FREEALLBLOBS).empty());  // the peer frees its own with the post
  EXPECT_EQ(SlotOf(record), SlotOf(before));
  EXPECT_EQ(Cursor->CurRecordNumber(), 4u);
}

INSTANTIATE_TEST_SUITE_P(
    Posts, RemoteBlobPostTest,
    testing::Values(
        TBlobPostCase{"ModifyAStoredValue", REQUEST_MODIFYRECORD, 5, "nuovo testo",
                      {LE32(1), LE32(kPeerHandle), {0}, LE32(11), Bytes("nuovo testo")}},
        TBlobPostCase{"AppendANewValue", REQUEST_APPENDRECORD, 0, "prima nota",
                      {LE32(1), LE32(kPeerHandle), {0}, LE32(10), Bytes("prima nota")}},
        TBlobPostCase{"ModifyToAnEmptyValue", REQUEST_MODIFYRECORD, 5, "", {LE32(1), LE32(kPeerHandle), {0}, LE32(0)}}),
    [](const testing::TestParamInfo<TBlobPostCase>& i) { return std::string(i.param.Name); });

TEST_F(RemoteBlobTest, AReadOnlyOpenTravelsAsNoChange) {
  StartWith({{REQUEST_OPENBLOB, {OpenReply(6, kPeerHandle, "solo lettura")}},
             {REQUEST_MODIFYRECORD, {ValuesReply(CursorInfo(kOpened))}}});
  TBytes record = BlobRecord(6, 5, 4);
  int32_t size = 0;
  Cursor->OpenBlob(kNoteField, record.data(), bomRead, false, false, size);
  Cursor->PutBlob(kNoteField, record.data(), 0, "x", 1, false);  // nothing: opened for reading
  Cursor->ModifyRecord(record.data(), true, false);
  const std::vector<TBytes> values = Sent(REQUEST_MODIFYRECORD);
  EXPECT_EQ(values.back(), LE32(0));
}

TEST_F(RemoteBlobTest, FreeAllTellsThePeerAndAFailedFreeStillFreesHere) {
  StartWith({{REQUEST_OPENBLOB, {OpenReply(3, kPeerHandle, "abc")}},
             {REQUEST_FREEBLOB, {ErrorReply(CORVANE_INVALIDBLOBHANDLE)}}});
  TBytes record = BlobRecord(3, 5, 4);
  int32_t size = 0;
  Cursor->OpenBlob(kNoteField, record.data(), bomRead, false, false, size);
  EXPECT_EQ(CodeOf([&] { Cursor->FreeBlob(kNoteField, record.data(), false, false); }), CORVANE_INVALIDBLOBHANDLE);
  EXPECT_EQ(Cursor->OpenBlobCount(), 0u);
  EXPECT_EQ(SlotOf(record), 5);
  Cursor->FreeAllBlobs(true);
  EXPECT_EQ(Sent(REQUEST_FREEALLBLOBS), (std::vector<TBytes>{LE32(kCursorID), {1}}));
}

// A reply that does not hold what it announces raises 15002, leaves no
// buffer and the record as it was.
struct TBadBlobReplyCase {
  const char* Name;
  std::vector<TBytes> Values;
};

class RemoteBadBlobReplyTest : public RemoteBlobTest, public testing::WithParamInterface<TBadBlobReplyCase> {};

TEST_P(RemoteBadBlobReplyTest, RaisesAndKeepsNothing) {
  StartWith({{REQUEST_OPENBLOB, {ValuesReply(GetParam().Values)}}});
  TBytes record = BlobRecord(3, 5, 4);
  const TBytes before = record;
  int32_t size = 0;
  EXPECT_EQ(CodeOf([&] { Cursor->OpenBlob(kNoteField, record.data(), bomRead, false, false, size); }),
            CORVANE_UNCOMPRESS);
  EXPECT_EQ(Cursor->OpenBlobCount(), 0u);
  EXPECT_EQ(record, before);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, RemoteBadBlobReplyTest,
    testing::Values(
        TBadBlobReplyCase{"ContentShorterThanItsSize", {BlobRecord(3, -77, 4), LE32(20), Bytes("corto")}},
        TBadBlobReplyCase{"ContentMissing", {BlobRecord(3, -77, 4), LE32(5)}},
        TBadBlobReplyCase{"SizeMissing", {BlobRecord(3, -77, 4)}},
        TBadBlobReplyCase{"ASizeBeyondAnyValue", {BlobRecord(3, -77, 4), LE32(0x80000000u), Bytes("x")}},
        TBadBlobReplyCase{"ARecordOfAnotherSize", {TBytes(12, 0), LE32(0)}}),
    [](const testing::TestParamInfo<TBadBlobReplyCase>& i) { return std::string(i.param.Name); });

// A cancelled edit gives up the clean buffers and tells the peer.
TEST_F(RemoteBlobTest, CancellingTheBlobsOfARecordFreesTheCleanOnes) {
  StartWith({{REQUEST_OPENBLOB, {OpenReply(3, kPeerHandle, "abc")}}});
  TBytes record = BlobRecord(3, 5, 4);
  int32_t size = 0;
  Cursor->OpenBlob(kNoteField, record.data(), bomRead, false, false, size);
  Cursor->CancelAllBlobs(record.data());
  EXPECT_EQ(Cursor->OpenBlobCount(), 0u);
  EXPECT_EQ(FramesWithCode(REQUEST_FREEBLOB).size(), 1u);
  EXPECT_EQ(SlotOf(record), 5);
}

// A clone of the current record comes from the peer; its value is opened
// there and goes with the new record's post.
TEST_F(RemoteBlobTest, ACloneCarriesItsValueIntoTheAppendedRecord) {
  const TInfo on6{.Sequence = 1, .Record = 6, .Bookmark = LE32(6)};
  StartWith({{REQUEST_CLONECURRECORD, {ValuesReply(Join({{LE16(0)}, CursorInfo(on6), {BlobRecord(6, 5, 4)}}))}},
             {REQUEST_OPENBLOB, {OpenReply(6, kPeerHandle, "da copiare")}},
             {REQUEST_APPENDRECORD, {ValuesReply(CursorInfo(on6))}}});
  TBytes record(kRecordSize, 0);
  EXPECT_EQ(Cursor->CloneCurrentRecord(record.data()), 0);
  EXPECT_EQ(Sent(REQUEST_CLONECURRECORD), (std::vector<TBytes>{LE32(kCursorID), LE32(0), {1}, {0}}));
  EXPECT_EQ(Cursor->CurRecordNumber(), 6u);
  EXPECT_EQ(Content(record), "da copiare");
  Cursor->AppendRecord(record.data(), false);
  const std::vector<TBytes> values = Sent(REQUEST_APPENDRECORD);
  const std::vector<TBytes> blob(values.end() - 5, values.end());
  EXPECT_EQ(blob, (std::vector<TBytes>{LE32(1), LE32(kPeerHandle), {0}, LE32(10), Bytes("da copiare")}));
}

}  // namespace
}  // namespace corvane::testpeer
