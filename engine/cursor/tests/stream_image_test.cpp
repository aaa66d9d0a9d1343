// Table stream images: the exact layout, round trips in every mode, older
// versions, matching and conversion of fields, damaged images, and the
// cached-update answers of mode 2.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stream_image_test_target.h"

namespace corvane::testing {
namespace {

// Taking ints lets field types, characters and hex constants stand in one list without a narrowing
// error. Each value keeps only its low 8 bits, so a wider number must be split by the caller, low
// byte first.
std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
  std::vector<uint8_t> b;
  for (int v : values) b.push_back(uint8_t(v));
  return b;
}

// An image opens with the 16 raw bytes of its signature digest. The helpers that build images by
// hand start from these bytes and append the version, the field list and the records.
std::vector<uint8_t> SignatureBytes() {
  std::vector<uint8_t> b(16);
  MD5DigestToBytes(TestSignatures().EngineDigest, b.data());
  return b;
}

// One record of a table of an integer N, numbered Number with RecordID Id.
std::vector<uint8_t> NumberRecord(const TTestTable& table, int32_t value, uint32_t number, int32_t id) {
  auto r = table.NewRecord();
  table.PutInt(r.data(), "N", value);
  SetRecordNumberWord(r.data(), number);
  SetRecordID(r.data(), id);
  uint8_t hash[16];
  // The hash is a recognisable run, 0xA0 to 0xAF, rather than a real digest, so that a test can
  // find it at its exact place in an image and see whether a load kept it or computed a new one.
  for (int i = 0; i < 16; ++i) hash[i] = uint8_t(0xA0 + i);
  SetRecordHashBytes(r.data(), hash);
  return r;
}

TEST(StreamImage, PlainImageOfOneIntegerIsExactly37Bytes) {
  TTestTable table({{"N", dtInteger}});
  const auto image = SaveImage(table, {NumberRecord(table, 7, 1, 1)}, smPlain);
  // The sum is 16 signature bytes, 8 of version, 2 of field count, 6 for the field (type, two-byte
  // size, a zero, name length 1, 'N') and 5 for the record (a 1 meaning not NULL, then the integer
  // 7, low byte first): 16 + 8 + 2 + 6 + 5 = 37.
  std::vector<uint8_t> expected = SignatureBytes();
  for (auto part : {Bytes({0x70, 0xAD, 0, 0, 0, 0, 0, 0}), Bytes({1, 0}), Bytes({6, 4, 0, 0, 1, 'N'}),
                    Bytes({1, 7, 0, 0, 0})})
    expected.insert(expected.end(), part.begin(), part.end());
  ASSERT_EQ(expected.size(), 37u);
  EXPECT_EQ(image, expected);

  // The receiving field is spelled in lower case on purpose: names are matched without regard to
  // case.
  TTestTable back({{"n", dtInteger}});
  TTableStreamTarget target(back);
  LoadImage(image, target, smPlain);
  ASSERT_EQ(back.Records.size(), 1u);
  EXPECT_EQ(back.Int(back.Records[0].data(), "n"), 7);
  EXPECT_EQ(target.Begun, 1);
  EXPECT_EQ(target.Ended, 1);
}

TEST(StreamImage, AllRecordsImageCarriesRecordInformation) {
  TTestTable table({{"N", dtInteger}});
  const auto record = NumberRecord(table, 7, 12, 34);
  const auto image = SaveImage(table, {record}, smAllRecords);
  EXPECT_EQ(image.size(), 62u);
  // The header with one field takes 16 + 8 + 2 + 6 = 32 bytes, so the record information starts at
  // offset 32. It is 25 bytes long: 4 of record number, 4 of RecordID, 16 of hash and a closing
  // zero. With the 5 bytes of the value, the image reaches 32 + 25 + 5 = 62.
  const std::vector<uint8_t> info(image.begin() + 32, image.begin() + 57);
  EXPECT_EQ(info, Bytes({12, 0, 0, 0, 34, 0, 0, 0, 0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9,
                         0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF, 0}));

  TTestTable back({{"N", dtInteger}});
  TTableStreamTarget target(back);
  LoadImage(image, target, smAllRecords);
  ASSERT_EQ(back.Records.size(), 1u);
  // The whole record buffer must match, including number, RecordID and hash. Since the image
  // brings the hash, the load must not compute one.
  EXPECT_EQ(back.Records[0], record);
  EXPECT_EQ(target.HashesCalculated, 0);
}

TEST(StreamImage, ValuesOfEveryKindRoundTrip) {
  TTestTable table({{"S", dtString, 20}, {"B", dtBlob}, {"F", dtFloat}, {"E", dtBlob}, {"I", dtInteger}});
  auto r1 = table.NewRecord();
  table.PutString(r1.data(), "S", "tetto");
  table.PutBlobContent(r1.data(), "B", std::string(70000, 'x'));  // beyond one staging run
  table.PutFloat(r1.data(), "F", 1.25);
  // An empty blob is a value of its own and must not come back as NULL. The second record, left
  // entirely NULL, covers the other side of that distinction.
  table.PutBlobContent(r1.data(), "E", "");
  auto r2 = table.NewRecord();  // all NULL
  const auto image = SaveImage(table, {r1, r2}, smPlain);

  TTestTable back({{"S", dtString, 20}, {"B", dtBlob}, {"F", dtFloat}, {"E", dtBlob}, {"I", dtInteger}});
  // The default is there to be overridden: a field present in the image takes what the image says,
  // even NULL. A default survives only for a field that the image doesn't have.
  back.Defaults["I"] = 99;
  TTableStreamTarget target(back);
  LoadImage(image, target, smPlain);
  ASSERT_EQ(back.Records.size(), 2u);
  const uint8_t* a = back.Records[0].data();
  EXPECT_EQ(back.String(a, "S"), "tetto");
  EXPECT_EQ(back.Blob(a, "B"), std::string(70000, 'x'));
  EXPECT_EQ(back.Float(a, "F"), 1.25);
  EXPECT_FALSE(back.IsNull(a, "E"));
  EXPECT_EQ(back.Blob(a, "E"), "");
  EXPECT_TRUE(back.IsNull(a, "I"));  // NULL in the image overrides the default
  for (const char* name : {"S", "B", "F", "E", "I"}) EXPECT_TRUE(back.IsNull(back.Records[1].data(), name));
  EXPECT_EQ(target.BlobsFreed, 2);
}

// Hundreds of records of varying size cross the writer's staging runs at
// every offset; the image is exactly the sum of its parts and loads back.
TEST(StreamImage, ManyRecordsAcrossStagingRunsRoundTrip) {
  const std::vector<TTestField> fields = {{"S", dtString, 500}, {"B", dtBlob}, {"N", dtInteger}};
  TTestTable table(fields);
  std::vector<std::vector<uint8_t>> records;
  for (int i = 0; i < 300; ++i) {
    auto r = table.NewRecord();
    // The divisors 3, 5 and 7 share no factor, so the records run through all eight combinations
    // of NULL and present fields. Record 0 has a NULL string, a NULL integer and an empty blob
    // that is not NULL.
    if (i % 3 != 0) table.PutString(r.data(), "S", std::string(size_t(i), char('a' + i % 26)));
    if (i % 5 == 0) table.PutBlobContent(r.data(), "B", std::string(size_t(i) * 7, char('A' + i % 26)));
    if (i % 7 != 0) table.PutInt(r.data(), "N", i);
    SetRecordNumberWord(r.data(), uint32_t(i + 1));
    SetRecordID(r.data(), i + 100);
    records.push_back(std::move(r));
  }
  for (uint8_t mode : {smPlain, smAllRecords}) {
    SCOPED_TRACE(int(mode));
    const auto image = SaveImage(table, records, mode);
    // Each of the three fields costs 6 bytes in the header: type 1, size 2, a further byte, name
    // length 1 and a one-letter name.
    size_t expected = kStreamHeaderSize + 3 * (1 + 2 + 1 + 1 + 1);
    for (int i = 0; i < 300; ++i) {
      // Every record has one NULL marker per field, hence the 3, and a NULL field adds nothing
      // more. A string takes its full data size however short its text, while a blob takes a
      // 4-byte length plus its content. Record 0 in plain mode is therefore 3 + 4 = 7 bytes, and
      // record 10 is 3 + the string size + 4 + 70 + 4.
      expected += (mode == smPlain ? 0 : kStreamRecordInfoSize) + 3;
      if (i % 3 != 0) expected += table["S"].DataSize;
      if (i % 5 == 0) expected += 4 + size_t(i) * 7;
      if (i % 7 != 0) expected += 4;
    }
    EXPECT_EQ(image.size(), expected);

    TTestTable back(fields);
    TTableStreamTarget target(back);
    LoadImage(image, target, mode);
    ASSERT_EQ(back.Records.size(), records.size());
    for (int i = 0; i < 300; ++i) {
      const uint8_t* a = records[size_t(i)].data();
      const uint8_t* b = back.Records[size_t(i)].data();
      EXPECT_EQ(back.IsNull(b, "S"), i % 3 == 0) << i;
      EXPECT_EQ(back.String(b, "S"), table.String(a, "S")) << i;
      EXPECT_EQ(back.IsNull(b, "B"), i % 5 != 0) << i;
      if (i % 5 == 0) {
        EXPECT_EQ(back.Blob(b, "B"), table.Blob(a, "B")) << i;
      }
      EXPECT_EQ(back.IsNull(b, "N"), i % 7 == 0) << i;
      if (i % 7 != 0) {
        EXPECT_EQ(back.Int(b, "N"), i) << i;
      }
      if (mode == smAllRecords) {
        EXPECT_EQ(GetRecordID(b), i + 100) << i;
      }
    }
  }
}

TEST(StreamImage, FieldsMatchByNameWithConversions) {
  TTestTable table({{"Name", dtString, 20}, {"Amount", dtInteger}, {"Tail", dtInteger}});
  auto r = table.NewRecord();
  table.PutString(r.data(), "Name", "abcdefghijklmnopqrs");
  table.PutInt(r.data(), "Amount", 1234);
  table.PutInt(r.data(), "Tail", 77);
  const auto image = SaveImage(table, {r}, smPlain);

  // The receiving table differs in field order, case, type and length. The integer 1234 becomes
  // the float 1234.0 and the 19 characters of the name are cut to the 10 that fit. "TAIL" coming
  // out right shows that the reader steps over each value by the size stored in the image, not by
  // the size of the receiving field.
  TTestTable back({{"TAIL", dtInteger}, {"amount", dtFloat}, {"NAME", dtString, 10}, {"Extra", dtInteger}});
  back.Defaults["Extra"] = 5;
  TTableStreamTarget target(back);
  LoadImage(image, target, smPlain);
  ASSERT_EQ(back.Records.size(), 1u);
  const uint8_t* got = back.Records[0].data();
  EXPECT_EQ(back.String(got, "NAME"), "abcdefghij");
  EXPECT_EQ(back.Float(got, "amount"), 1234.0);
  EXPECT_EQ(back.Int(got, "TAIL"), 77);
  EXPECT_EQ(back.Int(got, "Extra"), 5);
}

TEST(StreamImage, UnknownFieldNameRaisesBeforeAnyRecord) {
  TTestTable table({{"N", dtInteger}, {"Missing", dtInteger}});
  const auto image = SaveImage(table, {table.NewRecord()}, smPlain);
  TTestTable back({{"N", dtInteger}});
  TTableStreamTarget target(back);
  const auto e = CatchEngineError([&] { LoadImage(image, target, smPlain); });
  EXPECT_EQ(e.ErrorCode, CORVANE_OUTOFRANGE);
  EXPECT_EQ(e.ErrorFieldName, "Missing");
  EXPECT_TRUE(back.Records.empty());
  // Fields are resolved before the target is told to begin, so a refused field list leaves the
  // table untouched.
  EXPECT_EQ(target.Begun, 0);
}

TEST(StreamImage, BlobFedByAnotherTypeIsInvalid) {
  TTestTable table({{"Doc", dtString, 10}});
  auto r = table.NewRecord();
  table.PutString(r.data(), "Doc", "text");
  const auto image = SaveImage(table, {r}, smPlain);
  TTestTable back({{"Doc", dtBlob}});
  TTableStreamTarget target(back);
  const auto e = CatchEngineError([&] { LoadImage(image, target, smPlain); });
  EXPECT_EQ(e.ErrorCode, CORVANE_LOADSTREAMERROR);
  EXPECT_EQ(e.ErrorMessage, "Invalid data value in stream data");
  EXPECT_EQ(e.ErrorFieldName, "Doc");
  // Here the error comes after the target has begun, while a value is being converted. The closing
  // call must still be made, or the target would stay in its loading state.
  EXPECT_EQ(target.Ended, 1);
}

// An image of Count integer fields F1..Fn and no records.
std::vector<uint8_t> ManyFieldsImage(int count) {
  std::vector<uint8_t> image = SignatureBytes();
  auto add = [&](std::vector<uint8_t> b) { image.insert(image.end(), b.begin(), b.end()); };
  // The count is split into two bytes, low byte first: 1025 is written as 1, 4 and 1024 as 0, 4.
  add(Bytes({0x70, 0xAD, 0, 0, 0, 0, 0, 0, count & 0xFF, count >> 8}));
  for (int i = 1; i <= count; ++i) {
    const std::string name = "F" + std::to_string(i);
    add(Bytes({dtInteger, 4, 0, 0, int(name.size())}));
    image.insert(image.end(), name.begin(), name.end());
  }
  return image;
}

TEST(StreamImage, FieldCountLimitIs1024) {
  std::vector<TTestField> fields;
  std::vector<std::string> names;
  // All names are built before a c_str() is taken from any of them. Growing the vector later could
  // move the strings and leave the earlier pointers dangling.
  for (int i = 1; i <= 1025; ++i) names.push_back("F" + std::to_string(i));
  for (const auto& n : names) fields.push_back({n.c_str(), dtInteger});
  // The table really has 1025 fields, so F1025 would be found by name. The second load can then
  // fail only because of the count.
  TTestTable table(fields);
  TTableStreamTarget target(table);
  EXPECT_NO_THROW(LoadImage(ManyFieldsImage(1024), target, smPlain));
  const auto e = CatchEngineError([&] { LoadImage(ManyFieldsImage(1025), target, smPlain); });
  EXPECT_EQ(e.ErrorCode, CORVANE_LOADSTREAMERROR);
  EXPECT_EQ(e.ErrorMessage, "Invalid field count in stream data");
  EXPECT_NE(std::string(e.what()).find("loading of a stream into the table 't' - Invalid field count"),
            std::string::npos);
}

// A mode-1 image of version Version: 1-byte sizes below 40200, no hash
// below 41800.
std::vector<uint8_t> OldImage(int64_t version) {
  std::vector<uint8_t> image = SignatureBytes();
  uint8_t v[8];
  PutLEInt64(v, version);
  image.insert(image.end(), v, v + 8);
  auto add = [&](std::vector<uint8_t> b) { image.insert(image.end(), b.begin(), b.end()); };
  add(Bytes({2, 0}));
  // Versions from kStreamWideSizeVersion on store the field size in two bytes, older ones in one.
  // The string size is 6 for a field of 5 characters.
  if (version >= kStreamWideSizeVersion) {
    add(Bytes({dtString, 6, 0, 0, 1, 'S', dtInteger, 4, 0, 0, 1, 'N'}));
  } else {
    add(Bytes({dtString, 6, 0, 1, 'S', dtInteger, 4, 0, 1, 'N'}));
  }
  add(Bytes({3, 0, 0, 0, 9, 0, 0, 0}));  // number 3, RecordID 9, no hash
  // The first zero ends the record information. Then come a 1 and the six bytes of "abc" padded
  // with zeros, and a 1 with the integer 42.
  add(Bytes({0, 1, 'a', 'b', 'c', 0, 0, 0, 1, 42, 0, 0, 0}));
  return image;
}

TEST(StreamImage, OlderVersionsLoadAndComputeTheHash) {
  // 40100 has one-byte sizes and 41700 two-byte sizes, and neither carries a hash. Both branches
  // of OldImage are thus covered, and in each the target must compute the hash once for the single
  // record.
  for (int64_t version : {int64_t(40100), int64_t(41700)}) {
    SCOPED_TRACE(version);
    TTestTable back({{"S", dtString, 5}, {"N", dtInteger}});
    TTableStreamTarget target(back);
    LoadImage(OldImage(version), target, smAllRecords);
    ASSERT_EQ(back.Records.size(), 1u);
    const uint8_t* got = back.Records[0].data();
    EXPECT_EQ(back.String(got, "S"), "abc");
    EXPECT_EQ(back.Int(got, "N"), 42);
    EXPECT_EQ(GetRecordNumberWord(got), 3u);
    EXPECT_EQ(GetRecordID(got), 9);
    EXPECT_EQ(target.HashesCalculated, 1);
  }
}

TEST(StreamImage, SignaturesAndEmptyImage) {
  TTestTable table({{"N", dtInteger}});
  TTableStreamTarget target(table);
  std::vector<uint16_t> progress;
  auto options = LoadOptions(smPlain);
  options.Progress = [&](uint16_t p) { progress.push_back(p); };
  // No data at all is accepted as an empty image: nothing is checked for a signature, and progress
  // is reported once, as 100.
  TStreamImageReader(options).Load(nullptr, 0, target);
  EXPECT_EQ(progress, (std::vector<uint16_t>{100}));

  // The default digest is accepted beside the engine's own. Any other is refused, even when the
  // image has no records.
  const auto by_default = SaveImage(table, {NumberRecord(table, 1, 1, 1)}, smPlain, TestSignatures().DefaultDigest);
  LoadImage(by_default, target, smPlain);
  EXPECT_EQ(table.Records.size(), 1u);

  const auto foreign = SaveImage(table, {}, smPlain, MD5DigestOfString("someone else"));
  const auto e = CatchEngineError([&] { LoadImage(foreign, target, smPlain); });
  EXPECT_EQ(e.ErrorMessage, "Invalid signature in stream data");
}

// Every truncation of a valid image either loads or raises 11312; none
// reads past its end (the sanitizer build checks that too).
TEST(StreamImage, EveryTruncationIsRefusedCleanly) {
  TTestTable table({{"S", dtString, 8}, {"B", dtBlob}, {"N", dtInteger}});
  auto r = table.NewRecord();
  table.PutString(r.data(), "S", "abc");
  table.PutBlobContent(r.data(), "B", "blob");
  table.PutInt(r.data(), "N", 3);
  for (uint8_t mode : {smPlain, smAllRecords}) {
    const auto image = SaveImage(table, {r, r}, mode);
    // Size 0 is left out because an empty image is valid. Some cuts are valid as well: the header
    // here is 26 + 3 × 6 = 44 bytes, and a plain image cut exactly there is one without records.
    for (size_t size = 1; size < image.size(); ++size) {
      const std::vector<uint8_t> cut(image.begin(), image.begin() + ptrdiff_t(size));
      TTestTable back({{"S", dtString, 8}, {"B", dtBlob}, {"N", dtInteger}});
      TTableStreamTarget target(back);
      try {
        LoadImage(cut, target, mode);
      } catch (const ECorvaneEngineError& e) {
        EXPECT_EQ(e.ErrorCode, CORVANE_LOADSTREAMERROR) << size;
      }
      EXPECT_LE(back.Records.size(), 2u);
    }
  }
}

TEST(StreamImage, ChangesOnlySkipsUnchangedRecords) {
  TTestTable table({{"N", dtInteger}});
  std::vector<std::vector<uint8_t>> records{NumberRecord(table, 1, 1, 1), NumberRecord(table, 2, 2, 2)};
  const auto header_only = SaveImage(table, records, smChangesOnly);
  // The 32 bytes are the header alone. Unchanged records are not written, and with nothing to
  // apply the target is never begun.
  EXPECT_EQ(header_only.size(), 32u);
  TTableStreamTarget target(table);
  LoadImage(header_only, target, smChangesOnly);
  EXPECT_EQ(target.Begun, 0);
  EXPECT_TRUE(target.Log.empty());
}

// A source table of three records and a changes-only image that deletes
// record 1, changes record 2 to 20 and appends a new one of value 30.
struct CachedUpdates {
  TTestTable Table{{{"N", dtInteger}}};
  std::vector<uint8_t> Image;
  CachedUpdates() {
    // RecordID i sits at index i - 1, so Value(1) reads record 2.
    for (int i = 1; i <= 3; ++i) Table.Records.push_back(NumberRecord(Table, i, uint32_t(i), i));
    auto deleted = NumberRecord(Table, 1, 1, 1);
    SetRecordStatus(deleted.data(), rsFree);
    auto changed = NumberRecord(Table, 20, 2, 2);
    SetRecordStatus(changed.data(), rsCachedChange);
    // RecordID 0 marks a record that has no counterpart in the source, which is what turns a
    // change into an append. A freed record with RecordID 0 has nothing to delete there, so it
    // must leave no trace in the log.
    auto added = NumberRecord(Table, 30, 0, 0);
    SetRecordStatus(added.data(), rsCachedChange);
    auto gone = NumberRecord(Table, 40, 0, 0);  // appended and deleted in the copy
    SetRecordStatus(gone.data(), rsFree);
    Image = SaveImage(Table, {deleted, changed, added, gone}, smChangesOnly);
  }
  int Value(size_t i) const { return int(Table.Int(Table.Records[i].data(), "N")); }
};

TEST(StreamImage, ChangesOnlyAppliesDeletesChangesAndAppends) {
  CachedUpdates c;
  TTableStreamTarget target(c.Table);
  LoadImage(c.Image, target, smChangesOnly);
  EXPECT_EQ(target.Log, (std::vector<std::string>{"delete 1", "modify 2", "append"}));
  // A deleted record keeps its place and is only marked free. The indexes of the others don't
  // shift, and the appended record becomes the fourth, at index 3.
  EXPECT_EQ(GetRecordStatus(c.Table.Records[0].data()), rsFree);
  EXPECT_EQ(c.Value(1), 20);
  ASSERT_EQ(c.Table.Records.size(), 4u);
  EXPECT_EQ(c.Value(3), 30);
  EXPECT_TRUE(target.Errors.empty());
}

// One answer to a failed change and its expected outcome: whether the load raises, which
// operations reach the table, and how often the error handler is asked.
struct AnswerCase {
  const char* Name;
  std::vector<int> Answers;
  bool Raises;
  std::vector<std::string> Log;
  size_t ErrorCalls;
};

// GoogleTest finds this function by argument lookup, so it must stay in the namespace of
// AnswerCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.Name; }

class CachedUpdateAnswers : public ::testing::TestWithParam<AnswerCase> {};

// The change of record 2 fails once in ModifyRecord.
TEST_P(CachedUpdateAnswers, DecideAfterAFailedModify) {
  const AnswerCase& a = GetParam();
  CachedUpdates c;
  TTableStreamTarget target(c.Table);
  target.FailNext("modify", 2);
  target.Answers = a.Answers;
  if (a.Raises) {
    const auto e = CatchEngineError([&] { LoadImage(c.Image, target, smChangesOnly); });
    EXPECT_EQ(e.ErrorCode, CORVANE_KEYORRECDELETED);
  } else {
    EXPECT_NO_THROW(LoadImage(c.Image, target, smChangesOnly));
  }
  EXPECT_EQ(target.Log, a.Log);
  // This must be an ASSERT, because the next line reads the first element.
  ASSERT_EQ(target.Errors.size(), a.ErrorCalls);
  EXPECT_EQ(target.Errors[0], (TTableStreamTarget::TCall{2, coModify, false}));
  // The target is ended exactly once whichever answer was given, including the one that raises.
  EXPECT_EQ(target.Ended, 1);
}

// Fail and Abort both stop at record 2 and leave the append undone, but only Fail passes the error
// on to the caller. Retry runs the change again, and it succeeds because the failure was set for
// one call. Skip drops record 2 and goes on to the append, and an unknown answer such as 7 counts
// as Skip.
INSTANTIATE_TEST_SUITE_P(
    Answers, CachedUpdateAnswers,
    ::testing::Values(AnswerCase{"Fail", {crFail}, true, {"delete 1"}, 1},
                      AnswerCase{"Abort", {crAbort}, false, {"delete 1"}, 1},
                      AnswerCase{"Retry", {crRetry}, false, {"delete 1", "modify 2", "append"}, 1},
                      AnswerCase{"Skip", {crSkip}, false, {"delete 1", "append"}, 1},
                      AnswerCase{"AnyOtherSkips", {7}, false, {"delete 1", "append"}, 1}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(StreamImage, ChangedSourceOfADeleteReportsOperationTwo) {
  CachedUpdates c;
  TTableStreamTarget target(c.Table);
  target.FailNext("delete", 1, 2);
  target.Answers = {crRetry, crSkip};
  LoadImage(c.Image, target, smChangesOnly);
  // One delete asks the handler twice. The first call is answered with a retry, the second arrives
  // with its last flag set and is answered with a skip. Record 1 is then missing from the log,
  // while the change and the append still go through.
  EXPECT_EQ(target.Errors, (std::vector<TTableStreamTarget::TCall>{{1, coDelete, false}, {1, coDelete, true}}));
  EXPECT_EQ(target.Log, (std::vector<std::string>{"modify 2", "append"}));
}

TEST(StreamImage, RetryAfterAFailedReadDoesNotReadAgain) {
  CachedUpdates c;
  TTableStreamTarget target(c.Table);
  target.FailNext("read", 2);
  target.FailNext("read", 2);  // a second read would fail again
  // There is one answer for two prepared read failures. The retry must go straight to the modify,
  // which then writes the 20 from the image.
  target.Answers = {crRetry};
  LoadImage(c.Image, target, smChangesOnly);
  EXPECT_EQ(target.Log, (std::vector<std::string>{"delete 1", "modify 2", "append"}));
  EXPECT_EQ(c.Value(1), 20);
}

TEST(StreamImage, DamagedChangesOnlyImageIsNotACachedUpdateError) {
  CachedUpdates c;
  auto image = c.Image;
  image.resize(image.size() - 3);
  TTableStreamTarget target(c.Table);
  // If the damage were handed to the error handler, these answers would skip over it and the load
  // would seem to succeed. The error must reach the caller with the handler never asked, since
  // answers apply to failed updates and not to unreadable data.
  target.Answers = {crSkip, crSkip, crSkip};
  const auto e = CatchEngineError([&] { LoadImage(image, target, smChangesOnly); });
  EXPECT_EQ(e.ErrorCode, CORVANE_LOADSTREAMERROR);
  EXPECT_TRUE(target.Errors.empty());
}

}  // namespace
}  // namespace corvane::testing
