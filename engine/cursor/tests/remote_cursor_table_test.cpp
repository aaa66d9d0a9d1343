// Table operations of a remote cursor against the test peer: copying,
// importing, exporting, streaming, flushing, the closed table's header and
// moving to another cursor each send their values in order, and those
// whose reply carries the cursor information take the position back.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "engine/cursor/data_cursor.h"
#include "remote_cursor_fixture.h"

namespace corvane::testpeer {
namespace {

// Runs whole-table operations of a remote cursor against the scripted peer and compares the
// recorded request frames value by value. Operations that differ only in their data are rows of
// TableOperations, run by one parameterized test: script the reply, open, call, compare. The
// header, cursor-to-cursor, create, alter and index operations have tests of their own, since they
// need a closed cursor, a second one or several calls in turn. kMoved is the scripted position
// they share; its record 6 differs from the 0 after an open, so a position taken from a reply can
// be told from one left alone.
const TInfo kMoved{.Sequence = 2, .Record = 6, .Count = 7, .Bookmark = LE32(6)};

// One row: the call, the values it must send and the reply it gets. Positions stands last with a
// default, so that rows whose reply carries the cursor information can leave it out.
struct TTableOperationCase {
  const char* Name;
  uint16_t Code;
  // The version the session connects with. It changes what is sent: the Copy row sends three flags
  // at 44400 and two at 43400.
  int64_t Version;
  std::function<void(TDataCursor&)> Run;
  std::vector<TBytes> Values;  // after the handle
  std::vector<TBytes> Reply;   // before the cursor information
  bool Positions = true;       // the reply ends with the cursor information
};

class RemoteTableOperationTest : public RemoteCursorTest, public testing::WithParamInterface<TTableOperationCase> {};

TEST_P(RemoteTableOperationTest, SendsItsValuesInOrder) {
  const TTableOperationCase& c = GetParam();
  // The row's own values go before the position, in the order the cursor reads them: for
  // SaveToStream the size, the bytes, then the cursor information.
  std::vector<TBytes> reply = c.Reply;
  if (c.Positions) reply = Join({reply, CursorInfo(kMoved)});
  // The two empty arguments keep the standard open reply and script no request; they are needed
  // only to reach the version behind them.
  Start({{c.Code, {ValuesReply(reply)}}}, {}, {}, c.Version);
  Open();
  c.Run(*Cursor);
  // The rows leave out the handle, which leads the request in each of them, so it is put in front
  // here.
  std::vector<TBytes> expected = {LE32(kCursorID)};
  expected.insert(expected.end(), c.Values.begin(), c.Values.end());
  // Whole lists are compared, so one value too many, such as a flag an older peer does not take,
  // fails like a missing one.
  EXPECT_EQ(Sent(c.Code), expected);
  // Record 6 can only come from kMoved. The two flush rows get a reply without a position and must
  // still show the 0 of the open.
  if (c.Positions) EXPECT_EQ(Cursor->CurRecordNumber(), 6u);
  else EXPECT_EQ(Cursor->CurRecordNumber(), 0u);
}

// The 768-byte image of the definition of Codice, as it travels.
TBytes CodiceImage() {
  // Given its full size first, because WriteFieldDefinition receives only a pointer and cannot
  // enlarge the buffer.
  TBytes image(kFieldDefinitionSize);
  WriteFieldDefinition(TableFields()[0], image.data(), TFieldImageKind::fiRemote);
  return image;
}

// In the rows, the bookmark followed by {1}, {0} is the cursor's position: the bookmark, then the
// BOF and EOF flags as the open left them. Copy and the flushes do not depend on a position and
// send none.
std::vector<TTableOperationCase> TableOperations() {
  const TBytes at = LE32(0);  // the opened cursor's bookmark, at BOF
  // Five different bytes, so that a reversed or shortened copy shows; the count sent or received
  // with them is 5.
  const TBytes image = {9, 8, 7, 6, 5};
  return {
      {"Copy", REQUEST_COPYTABLE, 44400,
       [](TDataCursor& c) { c.CopyTable("Archivio", "Clienti2024", true, false, true); },
       {Bytes("Archivio"), Bytes("Clienti2024"), {1}, {0}, {1}}, {}},
      {"CopyToAPeerBefore435", REQUEST_COPYTABLE, 43400,
       [](TDataCursor& c) { c.CopyTable("Archivio", "Clienti2024", false, true, true); },
       {Bytes("Archivio"), Bytes("Clienti2024"), {0}, {1}}, {}},
      {"Import", REQUEST_IMPORTTABLE, 44400,
       [](TDataCursor& c) {
         // The one field definition travels as a count, LE16(1), and then its image; the export
         // below passes an empty list and sends LE16(0) alone. The reply holds nothing but the
         // position, and the result is 0.
         EXPECT_EQ(c.ImportTable("/srv/clienti.csv", ';', {TableFields()[0]}, "dd/mm/yyyy", "hh:mm", ',', true, true),
                   0u);
       },
       {at, {1}, {0}, Bytes("/srv/clienti.csv"), {';'}, LE16(1), CodiceImage(), Bytes("dd/mm/yyyy"), Bytes("hh:mm"),
        {','}, {1}, {1}},
       {}},
      {"Export", REQUEST_EXPORTTABLE, 44400,
       [](TDataCursor& c) { c.ExportTable("/srv/uscita.txt", '\t', {}, "yyyy-mm-dd", "hh:mm:ss", '.', false, false); },
       {at, {1}, {0}, Bytes("/srv/uscita.txt"), {'\t'}, LE16(0), Bytes("yyyy-mm-dd"), Bytes("hh:mm:ss"), {'.'}, {0},
        {0}},
       {}},
      {"SaveToStream", REQUEST_SAVETOSTREAM, 44400,
       [image](TDataCursor& c) {
         // Starts empty: the call itself must size the buffer to the 5 bytes that the reply
         // announces and carries.
         std::vector<uint8_t> buffer;
         uint32_t size = 0;
         c.SaveToStream(buffer, size, 2, true);
         EXPECT_EQ(size, image.size());
         EXPECT_EQ(buffer, image);
       },
       {at, {1}, {0}, {2}, {1}}, {LE32(uint32_t(image.size())), image}},
      {"SaveToStreamOfAPeerBefore417", REQUEST_SAVETOSTREAM, 41600,
       [](TDataCursor& c) {
         // Filled beforehand, so that a call which left the buffer and the size untouched would
         // fail: the announced size of 0 must clear both. The 2 passed below is not sent to a peer
         // of this version, only the false after it.
         std::vector<uint8_t> buffer(3, 1);
         uint32_t size = 9;
         c.SaveToStream(buffer, size, 2, false);
         EXPECT_EQ(size, 0u);
         EXPECT_TRUE(buffer.empty());
       },
       {at, {1}, {0}, {0}}, {LE32(0)}},
      {"LoadFromStream", REQUEST_LOADFROMSTREAM, 44400,
       [image](TDataCursor& c) { c.LoadFromStream(image.data(), uint32_t(image.size()), 1, false, true); },
       {at, {1}, {0}, LE32(uint32_t(image.size())), image, {1}, {0}, {1}}, {}},
      {"LoadFromStreamOfAPeerBefore417", REQUEST_LOADFROMSTREAM, 41600,
       [image](TDataCursor& c) { c.LoadFromStream(image.data(), uint32_t(image.size()), 1, true, true); },
       {at, {1}, {0}, LE32(uint32_t(image.size())), image, {1}}, {}},
      {"FlushBuffers", REQUEST_FLUSHBUFFERS, 44400,
       [](TDataCursor& c) { c.FlushBuffers(true, false, true, false, true); }, {{1}, {0}, {1}, {0}, {1}}, {}, false},
      {"FlushOSBuffers", REQUEST_FLUSHOSBUFFERS, 44400, [](TDataCursor& c) { c.FlushOSBuffers(); }, {}, {}, false},
  };
}

// The row's Name becomes the end of the test's name, so names must be unique within the suite and
// made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Operations, RemoteTableOperationTest, testing::ValuesIn(TableOperations()),
                         [](const testing::TestParamInfo<TTableOperationCase>& i) { return std::string(i.param.Name); });

TEST_F(RemoteCursorTest, AClosedTablesHeaderComesFromThePeerAnOpenOnesFromItsDescription) {
  // A record length of 96 differs from kRecordSize, which the open table reports, so the length
  // alone tells which source answered.
  TDataHeader stored;
  stored.RecordLength = 96;
  stored.FieldCount = 5;
  stored.RecordCount = 12;
  TBytes image(kDataHeaderSize);
  WriteDataHeader(stored, image.data());
  Start({{REQUEST_GETDATAHEADER, {ValuesReply({image, Bytes("segreta")})}}});
  // Built by hand instead of with Open(), because the first read needs a cursor that exists at the
  // peer but has no table open.
  Cursor = std::make_unique<TDataCursor>(*Directory);
  Cursor->SetTableName("Clienti");
  TDataHeader header;
  std::string password;
  Cursor->GetDataHeader(header, password);
  // The request names the table, since the handle of a closed cursor does not say which one is
  // meant.
  EXPECT_EQ(Sent(REQUEST_GETDATAHEADER), (std::vector<TBytes>{LE32(kCursorID), Bytes("Clienti")}));
  EXPECT_EQ(header.RecordLength, 96);
  EXPECT_EQ(header.RecordCount, 12);
  EXPECT_EQ(password, "segreta");
  Cursor->OpenCursor();
  // The same variables are passed again: the password has to be overwritten with an empty text,
  // not left at "segreta".
  Cursor->GetDataHeader(header, password);
  EXPECT_EQ(header.RecordLength, kRecordSize);
  EXPECT_EQ(password, "");
  // Still the one frame of the closed read, so the second header was built here without asking the
  // peer.
  EXPECT_EQ(FramesWithCode(REQUEST_GETDATAHEADER).size(), 1u);
}

TEST_F(RemoteCursorTest, AClosedTablesHeaderOfAnotherSizeRaises) {
  // The header image has 100 bytes, another size than a stored header; it has to be refused before
  // it is read as one.
  Start({{REQUEST_GETDATAHEADER, {ValuesReply({TBytes(100, 0), Bytes("")})}}});
  Cursor = std::make_unique<TDataCursor>(*Directory);
  Cursor->SetTableName("Clienti");
  TDataHeader header;
  std::string password;
  EXPECT_EQ(CodeOf([&] { Cursor->GetDataHeader(header, password); }), CORVANE_UNCOMPRESS);
}

// Moving to another cursor of the same peer sends both positions.
TEST_F(RemoteCursorTest, SetToDataCursorSendsBothPositions) {
  Start({{REQUEST_SETTOCURSOR, {ValuesReply(CursorInfo(kMoved))}}});
  Open();
  // The peer answers each create request with the same handle, so both cursors are number 21 and
  // the expected values name it twice. Being local, this cursor is freed before TearDown closes
  // the directory.
  TDataCursor other(*Directory);
  other.SetTableName("Clienti");
  other.OpenCursor();
  Cursor->SetToDataCursor(other);
  // Two groups of handle, bookmark, BOF and EOF: first the cursor that moves, then the one it
  // moves to. Both stand at BOF with bookmark 0.
  EXPECT_EQ(Sent(REQUEST_SETTOCURSOR),
            (std::vector<TBytes>{LE32(kCursorID), LE32(0), {1}, {0}, LE32(kCursorID), LE32(0), {1}, {0}}));
  EXPECT_EQ(Cursor->CurRecordNumber(), 6u);
  other.CloseCursor(false);
  // A closed cursor has no position to move to, so the call raises here, and the frame count below
  // stays at 1.
  EXPECT_EQ(CodeOf([&] { Cursor->SetToDataCursor(other); }), CORVANE_RECNOTFOUND);
  EXPECT_EQ(FramesWithCode(REQUEST_SETTOCURSOR).size(), 1u);
}

// A table made over a remote session: the definitions are checked here
// and go whole, after the table's settings; nothing is sent for a bad one.
class RemoteCreateTableTest : public RemoteCursorTest {
 protected:
  // Makes a new closed, exclusive cursor for each call, which frees the one before it. An error
  // from CreateTable passes through to the caller, so tests of bad definitions wrap the whole call
  // in CodeOf.
  void Create(std::vector<TFieldDefinition>& fields, const std::vector<std::string>* stop_words) {
    Cursor = std::make_unique<TDataCursor>(*Directory);
    Cursor->SetTableName("Nuova");
    Cursor->SetExclusive(true);
    std::array<TIndexDefinition, kIndexPositions> indexes{};
    // Position 0 holds the primary index, here on field number 1; field numbers count from 1,
    // while the positions in the array count from 0.
    indexes[0].IndexName = "Primaria";
    indexes[0].KeyFieldCount = 1;
    indexes[0].KeyFields[0] = 1;
    TCharSet space, include;
    space.set(' ');
    include.set('-');
    // 4090 and 1020 are deliberately no multiples of 8: they must arrive as 4096 and 1024.
    Cursor->CreateTable(0, 2, 7, false, "", "Clienti 2025", 4090, 1020, 100, stop_words, space, include, true,
                        fields, 0, indexes, false);
    // Copied only after the call, so that the images a test builds from it match the definitions
    // as the call left them.
    Indexes = indexes;
  }
  std::array<TIndexDefinition, kIndexPositions> Indexes{};
};

TEST_F(RemoteCreateTableTest, SendsTheSettingsAndTheCheckedDefinitions) {
  Start();
  std::vector<TFieldDefinition> fields = TableFields();
  const std::vector<std::string> stop_words = {"il", "la"};
  Create(fields, &stop_words);
  const std::vector<TBytes> sent = Sent(REQUEST_CREATETABLE);
  // Expected images are made with the same writers the wire format uses, so the test checks which
  // definitions go and in what order, not their byte layout.
  const auto image = [](const TFieldDefinition& d) {
    TBytes bytes(kFieldDefinitionSize);
    WriteFieldDefinition(d, bytes.data(), TFieldImageKind::fiRemote);
    return bytes;
  };
  const auto index_image = [](const TIndexDefinition& d) {
    TBytes bytes(kIndexDefinitionSize);
    WriteIndexDefinition(d, bytes.data());
    return bytes;
  };
  // The sizes go rounded up to a multiple of 8.
  const std::vector<TBytes> expected = {
      LE32(kCursorID), Bytes("Nuova"), {0}, LE32(0), LE16(2), LE16(7), {0}, Bytes(""), Bytes("Clienti 2025"),
      LE32(4096), LE32(1024), LE32(100), LE32(2), Bytes("il"), Bytes("la"), Bytes(" "), Bytes("-"), {1}, LE16(2),
      image(fields[0]), image(fields[1]), {0}, index_image(Indexes[0]), index_image(Indexes[kTextIndexPos])};
  // Two index images are expected although the index count before them is 0: position 0 and the
  // text index position go in any case.
  EXPECT_EQ(sent, expected);
  EXPECT_FALSE(Cursor->IsOpen());
}

TEST_F(RemoteCreateTableTest, NoStopWordsTravelAsMinusOneAndABadDefinitionSendsNothing) {
  Start();
  std::vector<TFieldDefinition> fields = TableFields();
  Create(fields, nullptr);
  // Value 12 is the stop word count: handle, name and ten settings stand before it. A null list
  // goes as 0xFFFFFFFF, with no words after it.
  EXPECT_EQ(Sent(REQUEST_CREATETABLE).at(12), LE32(0xFFFFFFFFu));
  std::vector<TFieldDefinition> bad = TableFields();
  // Only the second field is bad, so the check has to go through the whole list before the request
  // is written.
  bad[1].Length = 513;
  EXPECT_EQ(CodeOf([&] { Create(bad, nullptr); }), CORVANE_INVALIDFLDTYPE);
  // The one frame is that of the good definitions above.
  EXPECT_EQ(FramesWithCode(REQUEST_CREATETABLE).size(), 1u);
}

// An alteration is checked here and goes in one request: the settings,
// the full-text parameters, its three flags and the definitions.
TEST_F(RemoteCreateTableTest, AnAlterationSendsTheCheckedDefinitionsAndAnOpenCursorSendsNothing) {
  Start();
  Cursor = std::make_unique<TDataCursor>(*Directory);
  Cursor->SetTableName("Clienti");
  Cursor->SetExclusive(true);
  std::vector<TFieldDefinition> fields = TableFields();
  std::array<TIndexDefinition, kIndexPositions> indexes{};
  TCharSet none;
  // Kept as a lambda so that the very same call is made once on the closed cursor and once on the
  // open one.
  const auto alter = [&] {
    return Cursor->AlterTable(0, 3, 1, false, "", "Clienti", 1024, 512, -1, nullptr, none, none, true, true, false,
                              fields, 0, indexes);
  };
  EXPECT_TRUE(alter());
  const std::vector<TBytes> sent = Sent(REQUEST_ALTERTABLE);
  // 18 settings with the field count last, two field images, the index count and two index images
  // make 23. The size is asserted first because the lines below index into the list.
  ASSERT_EQ(sent.size(), 23u);
  const std::vector<TBytes> settings(sent.begin(), sent.begin() + 19);
  // The two 0xFFFFFFFF have different sources: the first is the -1 passed to the call, the second
  // stands for the null stop word list.
  EXPECT_EQ(settings, (std::vector<TBytes>{LE32(kCursorID), Bytes("Clienti"), LE32(0), LE16(3), LE16(1), {0}, Bytes(""),
                                           Bytes("Clienti"), LE32(1024), LE32(512), LE32(0xFFFFFFFFu), LE32(0xFFFFFFFFu),
                                           Bytes(""), Bytes(""), {1}, {1}, {0}, LE16(2), sent[18]}));
  EXPECT_EQ(sent[20], TBytes{0});  // the index count, then definitions 0 and 31
  EXPECT_FALSE(Cursor->IsOpen());
  Cursor->OpenCursor();
  // Altering needs a closed table; the open cursor is refused here and the count below stays at 1.
  EXPECT_EQ(CodeOf(alter), CORVANE_TABLEOPEN);
  EXPECT_EQ(FramesWithCode(REQUEST_ALTERTABLE).size(), 1u);
}

// Indexes of a remote table: the definition, its key size worked out here,
// goes to the peer and then belongs to the description, so that the
// cursor can select it; deleting takes it out again.
TEST_F(RemoteCursorTest, IndexesAddedAndDeletedAtThePeerChangeTheDescription) {
  const TBytes moved = ValuesReply(CursorInfo(kMoved));
  // Each of the four requests gets the same reply, as often as it is made, because the last
  // scripted reply repeats.
  Start({{REQUEST_ADDSECONDARYINDEX, {moved}}, {REQUEST_DELETEINDEX, {moved}}, {REQUEST_DELETEALLINDEXES, {moved}},
         {REQUEST_SETINDEXNAME, {moved}}},
        {}, {}, 42400);
  Cursor = std::make_unique<TDataCursor>(*Directory);
  Cursor->SetTableName("Clienti");
  Cursor->SetExclusive(true);
  Cursor->OpenCursor();
  TIndexDefinition by_name;
  by_name.IndexName = "PerNome";
  by_name.KeyFieldCount = 1;
  by_name.KeyFields[0] = 2;
  EXPECT_TRUE(Cursor->AddSecondaryIndex(by_name, false, true, true));
  EXPECT_EQ(by_name.KeySize, 1 + 10 + 4);  // the flag, the field's 10 bytes, the record's id
  // Written after the call, so the expected image contains the key size of 15 that
  // AddSecondaryIndex has just filled in.
  TBytes image(kIndexDefinitionSize);
  WriteIndexDefinition(by_name, image.data());
  // A peer before 4.25 takes no data-lost flag.
  EXPECT_EQ(Sent(REQUEST_ADDSECONDARYINDEX), (std::vector<TBytes>{LE32(kCursorID), LE32(0), {1}, {0}, image, {1}}));
  EXPECT_EQ(Cursor->CurRecordNumber(), 6u);
  // Index names are checked against the description here, so this passes only because the added
  // index has become part of it.
  Cursor->SetIndexName("PerNome");
  EXPECT_EQ(Cursor->IndexName(), "PerNome");
  EXPECT_EQ(CodeOf([&] { Cursor->DeleteIndex("PerCitta"); }), CORVANE_INVALIDINDEXNAME);
  EXPECT_TRUE(FramesWithCode(REQUEST_DELETEINDEX).empty());
  // The name is matched without regard to case, but the request carries the spelling of the
  // description, "PerNome".
  Cursor->DeleteIndex("pernome");
  EXPECT_EQ(Sent(REQUEST_DELETEINDEX), (std::vector<TBytes>{LE32(kCursorID), Bytes("PerNome")}));
  // The deleted index was the active one; the cursor falls back to the primary index.
  EXPECT_EQ(Cursor->IndexName(), "Primaria");
  EXPECT_EQ(CodeOf([&] { Cursor->SetIndexName("PerNome"); }), CORVANE_INVALIDINDEXNAME);
  Cursor->DeleteAllIndexes();
  EXPECT_EQ(Sent(REQUEST_DELETEALLINDEXES), std::vector<TBytes>{LE32(kCursorID)});
  EXPECT_EQ(Cursor->IndexPos(), 0);
  // Position 0 stays usable after all indexes are deleted: it now describes a primary index with
  // the automatic key size.
  EXPECT_EQ(Cursor->GetIndexDefinition(0).KeySize, kAutoPrimaryKeySize);
}

}  // namespace
}  // namespace corvane::testpeer
