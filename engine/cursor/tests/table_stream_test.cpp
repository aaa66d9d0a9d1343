// SaveToStream and LoadFromStream of a cursor on real tables: exact image
// sizes, round trips in modes 0 and 1, field matching and conversion, older
// versions, BLOBs, and refusals before any record is appended.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cursor_table_support.h"
#include "engine/cursor/stream_image.h"
#include "engine/storage/le_bytes.h"
#include "engine/storage/md5_digest.h"
#include "engine/storage/os_file.h"

namespace corvane {
namespace {

// Shares the helpers for making tables, saving and loading images, and building image headers by
// hand, so that tests can feed in layouts and versions that a save here would not produce.
class TableStream : public CursorTableTest {
 protected:
  // Creates the table, opens a shared cursor on it and points its progress reports at Progress.
  // Cursors made by one test all add to the same vector, and nothing clears it between operations.
  std::unique_ptr<TDataCursor> Make(const std::string& name, std::vector<TFieldDefinition> fields) {
    TDataTableCreateParams p;
    p.FieldDefinitions = Layout(std::move(fields));
    MakeTable(name, p);
    auto c = NewCursor(name);
    c->OpenCursor();
    c->SetProgressCallback(&Progress, [](void* data, uint16_t percent) {
      static_cast<std::vector<uint16_t>*>(data)->push_back(percent);
    });
    return c;
  }
  // Besides returning the image, checks in each save that the reported size equals the length of
  // the buffer.
  std::vector<uint8_t> Save(TDataCursor& c, uint8_t mode) {
    std::vector<uint8_t> image;
    uint32_t size = 0;
    c.SaveToStream(image, size, mode, false);
    EXPECT_EQ(size, image.size());
    return image;
  }
  void Load(TDataCursor& c, const std::vector<uint8_t>& image, uint8_t mode) {
    c.LoadFromStream(image.data(), uint32_t(image.size()), mode, false, false);
  }
  // A zeroed buffer of the cursor's own record size. It fits only tables of the same layout, so
  // tests with two tables keep one buffer for each.
  std::vector<uint8_t> Record(TDataCursor& c) { return std::vector<uint8_t>(c.RecordSize()); }
  // Gives -1 for NULL, so tests must not use -1 as a real value where the difference matters.
  int32_t Int(TDataCursor& c, const std::vector<uint8_t>& r, uint16_t field) {
    int32_t v = 0;
    bool blank = false;
    c.GetField(field, r.data(), &v, blank);
    return blank ? -1 : v;
  }
  // The image header of the engine's signature and Version, then Fields.
  std::vector<uint8_t> Header(int64_t version, const std::vector<TStreamFieldDescriptor>& fields) {
    // The fixed part has 26 bytes: 16 for the digest, 8 for the version and 2 for the field count,
    // the numbers in little-endian order.
    std::vector<uint8_t> b(16 + 8 + 2);
    MD5DigestToBytes(Engine.Engine.SignatureDigest(), b.data());
    PutLEInt64(b.data() + 16, version);
    PutLE16(b.data() + 24, uint16_t(fields.size()));
    for (const auto& f : fields) {
      b.push_back(f.DataType);
      // From kStreamWideSizeVersion on, the field size takes two bytes, low byte first; earlier
      // versions have room for one. A size of 300 would be stored as 44, 1 in the wide form.
      if (version >= kStreamWideSizeVersion) {
        b.push_back(uint8_t(f.DataSize));
        b.push_back(uint8_t(f.DataSize >> 8));
      } else {
        b.push_back(uint8_t(f.DataSize));
      }
      b.push_back(f.DataDecimals);
      // The name follows its one-byte length without a terminator, so it can have at most 255
      // bytes.
      b.push_back(uint8_t(f.FieldName.size()));
      b.insert(b.end(), f.FieldName.begin(), f.FieldName.end());
    }
    return b;
  }
  // Returns the code of the engine error, or 0 when the load succeeds, in which case message is
  // left as it was. Other exceptions pass through.
  uint16_t LoadError(TDataCursor& c, const std::vector<uint8_t>& image, uint8_t mode, std::string* message) {
    try {
      Load(c, image, mode);
    } catch (const ECorvaneEngineError& e) {
      *message = e.ErrorMessage;
      return e.ErrorCode;
    }
    return 0;
  }

  std::vector<uint16_t> Progress;
};

TEST_F(TableStream, ImageOfOneIntegerIs37BytesPlainAnd62WithRecordInformation) {
  auto c = Make("T", {Field(1, "N", dtInteger)});
  auto r = Record(*c);
  c->InitRecord(r.data());
  const int32_t seven = 7;
  c->PutField(1, r.data(), &seven);
  c->AppendRecord(r.data());

  const auto plain = Save(*c, smPlain);
  std::vector<uint8_t> expected(16);
  MD5DigestToBytes(Engine.Engine.SignatureDigest(), expected.data());
  // After the 16 digest bytes come the version in 8 bytes, the field count 1, the descriptor
  // (type, size 4 in two bytes, decimals 0, name length 1, 'N'), the flag 1 for a value that is
  // not NULL, and 7 in four bytes. That makes 16 + 21 = 37.
  for (int b : {0x70, 0xAD, 0, 0, 0, 0, 0, 0, 1, 0, 6, 4, 0, 0, 1, int('N'), 1, 7, 0, 0, 0})
    expected.push_back(uint8_t(b));
  EXPECT_EQ(plain.size(), 37u);
  EXPECT_EQ(plain, expected);
  EXPECT_EQ(Progress.back(), 100);

  const auto all = Save(*c, smAllRecords);
  // Each record gains 25 bytes before its values: number 4, RecordID 4, hash 16 and status 1.
  // Header and descriptor take 32 and the value 5, so 32 + 25 + 5 = 62.
  ASSERT_EQ(all.size(), 62u);
  c->SetToBegin();
  ASSERT_EQ(c->GetNextRecord(r.data()), 0);
  EXPECT_EQ(GetLE32(all.data() + 32), 1u);                             // physical record number
  EXPECT_EQ(GetLEInt32(all.data() + 36), TCursorFields::GetRecordID(r.data()));
  EXPECT_TRUE(std::equal(all.begin() + 40, all.begin() + 56, RecordHashBytes(r.data())));
  EXPECT_EQ(all[56], rsInUse);
  // The values themselves are the same in both modes; they start at 57 here and at 32 in the plain
  // image.
  EXPECT_TRUE(std::equal(all.begin() + 57, all.end(), plain.begin() + 32));
}

TEST_F(TableStream, AllRecordsRoundTripKeepsRecordIDsAndHashes) {
  auto c = Make("T", {Field(1, "N", dtInteger), Field(2, "S", dtString, 12)});
  auto r = Record(*c);
  for (int32_t i = 1; i <= 300; ++i) {
    c->InitRecord(r.data());
    c->PutField(1, r.data(), &i);
    c->PutField(2, r.data(), ("s" + std::to_string(i)).c_str());
    c->AppendRecord(r.data());
  }
  // A gap in the RecordIDs: the copy must keep them, not renumber.
  c->SetToRecordNumber(10);
  c->GetCurrentRecord(r.data(), false);
  c->GetCurrentRecord(r.data(), true);
  // Removes the tenth of 300 records, so 299 are saved and the IDs have a hole in the middle.
  c->DeleteRecord(r.data());
  const auto image = Save(*c, smAllRecords);

  auto copy = Make("Copy", {Field(1, "N", dtInteger), Field(2, "S", dtString, 12)});
  Load(*copy, image, smAllRecords);
  ASSERT_EQ(copy->RecordCount(), 299);
  c->SetToBegin();
  copy->SetToBegin();
  auto o = Record(*copy);
  // Walks both tables in step. The check after the loop makes sure that the copy ends at the same
  // point and holds no extra records.
  while (c->GetNextRecord(r.data()) == 0) {
    ASSERT_EQ(copy->GetNextRecord(o.data()), 0);
    EXPECT_EQ(TCursorFields::GetRecordID(o.data()), TCursorFields::GetRecordID(r.data()));
    EXPECT_EQ(TCursorFields::GetRecordHash(o.data()), TCursorFields::GetRecordHash(r.data()));
    EXPECT_EQ(Int(*copy, o, 1), Int(*c, r, 1));
  }
  EXPECT_EQ(copy->GetNextRecord(o.data()), CORVANE_EOF);
}

TEST_F(TableStream, FieldsMatchByNameWithConversions) {
  auto c = Make("T", {Field(1, "Code", dtString, 20), Field(2, "Qty", dtInteger), Field(3, "After", dtInteger)});
  auto r = Record(*c);
  c->InitRecord(r.data());
  const int32_t qty = 42, after = 99;
  // Nineteen letters fit the source field of 20 but not the target of 10, so the load has to
  // shorten them.
  c->PutField(1, r.data(), "abcdefghijklmnopqrs");
  c->PutField(2, r.data(), &qty);
  c->PutField(3, r.data(), &after);
  c->AppendRecord(r.data());
  const auto image = Save(*c, smPlain);

  // Another order and letter case, narrower string, float for the integer,
  // and a field the image does not name.
  auto d = Make("D", {Field(1, "AFTER", dtInteger), Field(2, "extra", dtInteger), Field(3, "qty", dtFloat),
                      Field(4, "code", dtString, 10)});
  Load(*d, image, smPlain);
  ASSERT_EQ(d->RecordCount(), 1);
  auto o = Record(*d);
  d->SetToBegin();
  ASSERT_EQ(d->GetNextRecord(o.data()), 0);
  bool blank = false;
  double value = 0;
  d->GetField(3, o.data(), &value, blank);
  EXPECT_EQ(value, 42.0);
  char code[16] = {};
  d->GetField(4, o.data(), code, blank);
  // Compares against a prefix as long as the loaded text, so any clean cut passes; the two checks
  // below then hold the length to 9 or 10.
  EXPECT_EQ(std::string(code), std::string("abcdefghijklmnopqrs").substr(0, strlen(code)));
  EXPECT_GE(strlen(code), 9u);
  EXPECT_LE(strlen(code), 10u);
  EXPECT_EQ(Int(*d, o, 1), 99);
  // The image has no field of this name, so it stays NULL, which Int returns as -1.
  EXPECT_EQ(Int(*d, o, 2), -1);
}

// Values of the table field's own type and size still pass the field's
// rules: the last byte of a full string is not text, trailing blanks go,
// the letter case is applied, a logical value is 0 or 1. The image ends
// right after a full string (the sanitizer build checks nothing past it is
// read).
TEST_F(TableStream, ValuesOfTheFieldsOwnTypeKeepTheFieldsRules) {
  TFieldDefinition upper = Field(3, "S", dtString, 8);
  // Makes the field store its text in upper case, which is why the expected texts below are in
  // capitals.
  upper.CharCase = 2;
  auto d = Make("D", {Field(1, "L", dtBoolean), Field(2, "N", dtInteger), upper});
  const uint16_t text_size = d->GetFieldDefinitionByPos(3)->DataSize;
  // Eight characters and one byte more. The values in the cases are written out for this size, so
  // a different one would shift everything after them.
  ASSERT_EQ(text_size, 9);
  struct TCase {
    std::vector<uint8_t> Values;  // L, N, S as the image holds them
    int Logical;                  // -1: NULL
    int32_t Number;
    std::string Text;
  };
  // Each value starts with a flag byte, and a NULL has nothing after it. In the first row the
  // logical 5 becomes 1 and the ninth letter, 'i', is dropped. In the second the logical is NULL,
  // F6 FF FF FF is -10 and the blanks after "ab" go. In the third the number is NULL and the text
  // ends at the first zero byte, so 'y' is lost.
  const std::vector<TCase> cases = {
      {{1, 5, 0, 1, 7, 0, 0, 0, 1, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i'}, 1, 7, "ABCDEFGH"},
      {{0, 1, 0xF6, 0xFF, 0xFF, 0xFF, 1, 'a', 'b', ' ', ' ', ' ', ' ', ' ', ' ', ' '}, -1, -10, "AB"},
      {{1, 0, 0, 0, 1, 'x', 0, 'y', 0, 0, 0, 0, 0, 0}, 0, -1, "X"},
  };
  for (const TCase& tc : cases) {
    std::vector<uint8_t> image =
        Header(kStreamImageVersion, {{dtBoolean, 2, 0, "L"}, {dtInteger, 4, 0, "N"}, {dtString, text_size, 0, "S"}});
    image.insert(image.end(), tc.Values.begin(), tc.Values.end());
    Load(*d, image, smPlain);
  }
  ASSERT_EQ(d->RecordCount(), int32_t(cases.size()));
  auto o = Record(*d);
  d->SetToBegin();
  for (const TCase& tc : cases) {
    ASSERT_EQ(d->GetNextRecord(o.data()), 0);
    bool blank = false;
    // Starts at a value that is neither 0 nor 1, so a GetField that wrote nothing would be
    // noticed.
    uint16_t logical = 9;
    d->GetField(1, o.data(), &logical, blank);
    EXPECT_EQ(blank ? -1 : int(logical), tc.Logical) << tc.Text;
    EXPECT_EQ(Int(*d, o, 2), tc.Number) << tc.Text;
    char text[16] = {};
    d->GetField(3, o.data(), text, blank);
    EXPECT_EQ(std::string(text), tc.Text);
  }
}

// Lock and unlock calls that reach the OS.
int gLockCalls = 0;
// Installed as the OS fault hook during a save. It just counts; returning 0 reports no fault, so
// the save runs on as usual.
int CountLocks(TOSFileOperation Operation, TOSHandle, int32_t&) {
  if (Operation == foLock) ++gLockCalls;
  return 0;
}

// A save of a shared table reads its records inside a read-lock period: the
// table lock is taken and let go about once per MaxReadLockCount records,
// not once per read of the file, and the image is the same.
TEST_F(TableStream, ASharedSaveTakesTheReadLockOncePerLockPeriod) {
  constexpr int32_t kCount = 2000;
  auto c = Make("T", {Field(1, "N", dtInteger), Field(2, "S", dtString, 200)});
  // The limit checked below concerns a shared table, so the test stops here if the cursor turns
  // out to be exclusive.
  ASSERT_FALSE(c->Exclusive());
  auto r = Record(*c);
  for (int32_t i = 1; i <= kCount; ++i) {
    c->InitRecord(r.data());
    c->PutField(1, r.data(), &i);
    c->PutField(2, r.data(), std::string(size_t(i % 150), 'x').c_str());
    c->AppendRecord(r.data());
  }
  // Saved before the hook is set, to have an image to compare with.
  const auto reference = Save(*c, smPlain);
  for (uint8_t mode : {smPlain, smChangesOnly}) {
    SCOPED_TRACE(int(mode));
    // Gives up the buffers filled by the save before, so that the next one has to go to the file
    // again.
    c->FreeBuffers(false, false, false);
    gLockCalls = 0;
    SetOSFaultHook(&CountLocks);
    const auto image = Save(*c, mode);
    SetOSFaultHook(nullptr);
    // Only the plain mode can be compared, since a changes-only save does not write the same
    // records.
    if (mode == smPlain) EXPECT_EQ(image, reference);
    const int periods = kCount / Engine.Engine.Settings().MaxReadLockCount;
    // Allows two calls for each lock period and four periods to spare. With a MaxReadLockCount of
    // 100, for example, 2000 records make 20 periods and a limit of 48 calls, far below one lock
    // for each record.
    EXPECT_LE(gLockCalls, 2 * (periods + 4)) << gLockCalls;
  }
}

TEST_F(TableStream, RefusalsComeBeforeAnyRecord) {
  auto c = Make("T", {Field(1, "N", dtInteger), Field(2, "B", dtInteger)});
  auto r = Record(*c);
  c->InitRecord(r.data());
  const int32_t one = 1;
  c->PutField(1, r.data(), &one);
  c->PutField(2, r.data(), &one);
  c->AppendRecord(r.data());
  const auto image = Save(*c, smPlain);

  struct TCase {
    std::vector<TFieldDefinition> Fields;
    uint16_t Code;
    std::string Message;
  };
  // The image names two integer fields. The first table lacks the second of them, and the second
  // table has a BLOB where the image has an integer; each is refused with its own code.
  const std::vector<TCase> cases = {
      {{Field(1, "N", dtInteger)}, CORVANE_OUTOFRANGE, ""},
      {{Field(1, "N", dtInteger), Field(2, "B", dtBlob, 0, stMemo)}, CORVANE_LOADSTREAMERROR,
       "Invalid data value in stream data"},
  };
  int n = 0;
  for (const TCase& tc : cases) {
    // A new table for each case, so the record count of 0 below cannot be affected by the case
    // before.
    auto d = Make("D" + std::to_string(++n), tc.Fields);
    std::string message;
    EXPECT_EQ(LoadError(*d, image, smPlain, &message), tc.Code) << n;
    EXPECT_EQ(message, tc.Message) << n;
    EXPECT_EQ(d->RecordCount(), 0) << n;
  }
}

TEST_F(TableStream, FieldCountAbove1024IsRefused) {
  std::vector<TFieldDefinition> fields;
  std::vector<TStreamFieldDescriptor> descriptors;
  for (uint16_t i = 1; i <= 1024; ++i) {
    fields.push_back(Field(i, "F" + std::to_string(i), dtSmallInt));
    descriptors.push_back({dtSmallInt, 2, 0, "F" + std::to_string(i)});
  }
  auto c = Make("Wide", fields);
  auto image = Header(kStreamImageVersion, descriptors);
  // Writes one record in which field i holds the value i, as a flag and two bytes, low byte first.
  // Field 1024 becomes 1, 0, 4, so reading it back shows that no field was skipped on the way.
  for (uint16_t i = 1; i <= 1024; ++i) {
    image.push_back(1);
    image.push_back(uint8_t(i));
    image.push_back(uint8_t(i >> 8));
  }
  Load(*c, image, smPlain);
  ASSERT_EQ(c->RecordCount(), 1);
  auto r = Record(*c);
  c->SetToBegin();
  ASSERT_EQ(c->GetNextRecord(r.data()), 0);
  int16_t last = 0;
  bool blank = true;
  c->GetField(1024, r.data(), &last, blank);
  EXPECT_EQ(last, 1024);

  descriptors.push_back({dtSmallInt, 2, 0, "F1025"});
  std::string message;
  // The image is a header with no records at all, yet the field count is what the load complains
  // about, so the count is checked before any record is looked for.
  EXPECT_EQ(LoadError(*c, Header(kStreamImageVersion, descriptors), smPlain, &message), CORVANE_LOADSTREAMERROR);
  EXPECT_EQ(message, "Invalid field count in stream data");
  // The one record is from the load with 1024 fields; the refused load added nothing.
  EXPECT_EQ(c->RecordCount(), 1);
}

TEST_F(TableStream, OlderVersionsLoadWithTheHashComputed) {
  struct TCase {
    int64_t Version;
  };
  int n = 0;
  for (const TCase tc : {TCase{40100}, TCase{41700}}) {
    auto c = Make("Old" + std::to_string(++n), {Field(1, "N", dtInteger)});
    // Header picks the one-byte or two-byte size from the version, so both layouts can be read
    // here. The name "n" also has to find field "N".
    auto image = Header(tc.Version, {{dtInteger, 4, 0, "n"}});
    // Record information without a hash: number 3, RecordID 77, status 0.
    for (int b : {3, 0, 0, 0, 77, 0, 0, 0, 0, 1, 21, 0, 0, 0}) image.push_back(uint8_t(b));
    Load(*c, image, smAllRecords);
    ASSERT_EQ(c->RecordCount(), 1) << tc.Version;
    auto r = Record(*c);
    c->SetToBegin();
    ASSERT_EQ(c->GetNextRecord(r.data()), 0);
    EXPECT_EQ(Int(*c, r, 1), 21);
    EXPECT_EQ(TCursorFields::GetRecordID(r.data()), 77);
    TMD5Digest computed;
    c->CalcRecordHash(r.data(), computed);
    // The image brings no hash, so the load must work one out; it has to equal the hash calculated
    // afresh from the loaded record.
    EXPECT_EQ(TCursorFields::GetRecordHash(r.data()), computed) << tc.Version;
  }
}

TEST_F(TableStream, BlobsRoundTripLargeSmallAndNull) {
  auto c = Make("T", {Field(1, "N", dtInteger), Field(2, "Memo", dtBlob, 0, stMemo)});
  // Writing nothing into a NULL BLOB leaves it NULL; "<empty>" is an empty
  // value, which loads as one (not as NULL).
  const std::vector<std::string> contents = {std::string(70000, 'm'), "x", "", "<empty>", "<null>"};
  auto r = Record(*c);
  for (size_t i = 0; i < contents.size(); ++i) {
    c->InitRecord(r.data());
    const int32_t n = int32_t(i);
    c->PutField(1, r.data(), &n);
    // An explicit write of zero bytes makes an empty value, whereas the open and PutBlob of zero
    // bytes below leave the field NULL. "<null>" takes neither path.
    if (contents[i] == "<empty>") {
      c->WriteBlobValue(2, r.data(), "", 0, false);
    } else if (contents[i] != "<null>") {
      int32_t size = 0;
      c->OpenBlob(2, r.data(), bomReadWrite, false, false, size);
      c->PutBlob(2, r.data(), 0, contents[i].data(), uint32_t(contents[i].size()), false);
    }
    c->AppendRecord(r.data());
  }
  const auto image = Save(*c, smPlain);
  // The save opens BLOBs to read them and must close them again; the same is asked of the load
  // below.
  EXPECT_EQ(c->OpenBlobCount(), 0u);

  auto d = Make("D", {Field(1, "N", dtInteger), Field(2, "Memo", dtBlob, 0, stMemo)});
  Load(*d, image, smPlain);
  EXPECT_EQ(d->OpenBlobCount(), 0u);
  ASSERT_EQ(d->RecordCount(), int32_t(contents.size()));
  d->SetToBegin();
  auto o = Record(*d);
  for (const std::string& expected : contents) {
    ASSERT_EQ(d->GetNextRecord(o.data()), 0);
    bool blank = false;
    // Only the NULL flag is wanted, so no buffer is passed for the value.
    d->GetField(2, o.data(), nullptr, blank);
    EXPECT_EQ(blank, expected.empty() || expected == "<null>");
    if (blank) continue;
    // Starts at -1 so that the 0 expected for the empty value has to come from OpenBlob.
    int32_t size = -1;
    d->OpenBlob(2, o.data(), bomRead, false, false, size);
    std::string got(size_t(size), '\0');
    uint32_t actual = 0;
    // Skipped for the empty value, which has no bytes to fetch; the BLOB was opened all the same
    // and is freed below.
    if (size > 0) d->GetBlob(2, o.data(), 0, got.data(), uint32_t(size), actual, false);
    d->FreeBlob(2, o.data(), false, false);
    EXPECT_EQ(got, expected == "<empty>" ? "" : expected);
  }
}

TEST_F(TableStream, EmptyImageLoadsNothingAndReports100Once) {
  auto c = Make("T", {Field(1, "N", dtInteger)});
  c->LoadFromStream(nullptr, 0, smPlain, false, false);
  EXPECT_EQ(c->RecordCount(), 0);
  EXPECT_EQ(Progress, std::vector<uint16_t>{100});
}

TEST_F(TableStream, PlainSaveHonoursTheRangeAndChangesOnlyRestoresIt) {
  TDataTableCreateParams p;
  p.FieldDefinitions = Layout({Field(1, "N", dtInteger)});
  p.IndexDefinitions = {IntegerIndex("ByN", 1, true)};
  MakeTable("R", p);
  auto c = NewCursor("R");
  c->OpenCursor();
  auto r = Record(*c);
  for (int32_t i = 1; i <= 10; ++i) {
    c->InitRecord(r.data());
    c->PutField(1, r.data(), &i);
    c->AppendRecord(r.data());
  }
  std::vector<uint8_t> low(c->RecordSize()), high(c->RecordSize());
  const int32_t three = 3, five = 5;
  c->InitRecord(low.data());
  c->PutField(1, low.data(), &three);
  c->InitRecord(high.data());
  c->PutField(1, high.data(), &five);
  // The range takes in the keys 3 to 5, which leaves 3 of the 10 records.
  c->SetRange(false, low.data(), 1, high.data(), 1);
  ASSERT_EQ(c->RecordCount(), 3);
  // The descriptor has 6 bytes: type 1, size 2, decimals 1, name length 1 and the name 1. A record
  // adds 5, a flag and four bytes of value, so the plain image below has 32 + 15 = 47 bytes.
  const size_t header = 26 + 6;  // one descriptor "N"
  EXPECT_EQ(Save(*c, smPlain).size(), header + 3 * 5);
  // Nothing changed: header and descriptor only; the range is back after.
  EXPECT_EQ(Save(*c, smChangesOnly).size(), header);
  EXPECT_TRUE(c->RangeInEffect());
  EXPECT_EQ(c->RecordCount(), 3);
  EXPECT_EQ(c->IndexPos(), 0);

  // Both saves leave the cursor on its record.
  ASSERT_TRUE(c->SetToRecordNumber(2));
  for (uint8_t mode : {smPlain, smChangesOnly}) {
    Save(*c, mode);
    ASSERT_EQ(c->GetCurrentRecord(r.data(), false), 0);
    int32_t n = 0;
    bool blank = true;
    c->GetField(1, r.data(), &n, blank);
    EXPECT_EQ(n, 4) << int(mode);
  }
}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

// A plain load into an empty table on an exclusive cursor builds the
// indexes once at the end: the same index as a load kept key by key, also
// when the load stops in the middle.
class TableStreamIndexes : public TableStream {
 protected:
  std::unique_ptr<TDataCursor> WithIndex(const std::string& Name, bool Exclusive) {
    auto creator = NewCursor(Name);
    creator->SetExclusive(true);
    std::vector<TFieldDefinition> fields = Layout({Field(1, "N", dtInteger), Field(2, "S", dtString, 30)});
    // The definition goes into slot 1 and the call below passes an index count of 1; slot 0 keeps
    // its default values.
    TIndexDefinitions indexes{};
    indexes[1].IndexName = "ByN";
    indexes[1].KeyFields[0] = 1;
    creator->CreateTable(0, 1, 0, false, "", "", 4096, 512, 0, nullptr, {}, {}, false, fields, 1, indexes, false);
    auto cursor = NewCursor(Name);
    cursor->SetExclusive(Exclusive);
    cursor->OpenCursor();
    return cursor;
  }
  // Record numbers in the order of ByN, and the verification of the table.
  std::pair<std::vector<uint32_t>, bool> Examine(std::unique_ptr<TDataCursor> Cursor) {
    std::vector<uint32_t> order;
    auto r = Record(*Cursor);
    Cursor->SetIndexName("ByN");
    Cursor->SetToBegin();
    while (Cursor->GetNextRecord(r.data()) == 0) order.push_back(Cursor->CurRecordNumber());
    EXPECT_EQ(order.size(), size_t(Cursor->RecordCount()));
    Cursor->CloseCursor(false);
    Cursor->SetExclusive(true);
    return {order, Cursor->RepairTable(true, false, false, false, false, false)};
  }
};

TEST_F(TableStreamIndexes, APlainLoadBuildsThemAtTheEndAsAppendsWould) {
  auto source = WithIndex("Source", false);
  auto r = Record(*source);
  for (int i = 0; i < 700; ++i) {
    source->InitRecord(r.data());
    // 37 and 50 have no common factor, so the keys run through all 50 values in mixed order: 0,
    // 37, 24, 11 and so on. Over 700 records each key occurs 14 times, which tests the order among
    // equal keys as well.
    const int32_t n = (i * 37) % 50;
    source->PutField(1, r.data(), &n);
    source->PutField(2, r.data(), ("name " + std::to_string(i)).c_str());
    source->AppendRecord(r.data());
  }
  const auto image = Save(*source, smPlain);

  auto shared = WithIndex("Shared", false);
  // On the shared cursor this load gives the order that the exclusive load has to match.
  Load(*shared, image, smPlain);
  const auto [expected, shared_sound] = Examine(std::move(shared));
  EXPECT_EQ(expected.size(), 700u);
  EXPECT_TRUE(shared_sound);
  auto exclusive = WithIndex("Exclusive", true);
  Load(*exclusive, image, smPlain);
  const auto [order, sound] = Examine(std::move(exclusive));
  EXPECT_EQ(order, expected);
  EXPECT_TRUE(sound);

  // Cut inside the records: the load fails, and what it appended is in
  // every index.
  auto cut = WithIndex("Cut", true);
  const std::vector<uint8_t> part(image.begin(), image.begin() + ptrdiff_t(image.size() / 2));
  std::string message;
  // Any error code will do here; what matters is the state the failed load leaves behind.
  EXPECT_NE(LoadError(*cut, part, smPlain, &message), 0);
  // Read now, because Examine takes the cursor away and closes it.
  const uint32_t loaded = uint32_t(cut->RecordCount());
  EXPECT_GT(loaded, 0u);
  const auto [cut_order, cut_sound] = Examine(std::move(cut));
  EXPECT_TRUE(cut_sound);
  std::vector<uint32_t> first;
  // The cut table holds the first records of the image, numbered 1 to loaded. Leaving the higher
  // numbers out of the full order gives the order its index must have: with three loaded, 5, 2, 4,
  // 1, 3 would become 2, 1, 3.
  for (uint32_t number : expected)
    if (number <= loaded) first.push_back(number);
  EXPECT_EQ(cut_order, first);
}

}  // namespace
}  // namespace corvane
