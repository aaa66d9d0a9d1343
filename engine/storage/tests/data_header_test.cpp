/*
 * Tests the table header and field definitions as bytes in a file, the checks made when a table is
 * opened, and the verify or repair pass over a damaged header. A test typically makes a new
 * header, gives its fields offsets with Layout, and lets DefineFieldLayout derive the record
 * length and the counts. It then writes the image and reads it back, or spoils a value and looks
 * at the raised code or the logged line. Damage has to come after DefineFieldLayout, which sets
 * such values itself, and file sizes are computed from the record length it leaves.
 */
#include "engine/storage/data_header.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/storage/data_engine.h"
#include "engine/storage/data_password.h"
#include "engine/storage/field_value.h"
#include "engine/storage/le_bytes.h"
#include "engine/storage/tests/raised_code.h"
#include "engine/storage/tests/table_fields.h"

namespace corvane {
namespace {

const TMD5Digest kEngine = MD5DigestOfString("engine signature");
const TMD5Digest kDefault = MD5DigestOfString("default signature");
// Opening accepts a file that carries either of these two signatures. They come from different
// texts, so a test can tell which one let a header through.
const TAcceptedSignatures kAccepted{kEngine, kDefault};
// Supplies the names for error messages; the version test below looks for this table name in the
// text.
const TErrorContext kTable{.DatabaseName = "db", .TableName = "T"};

// Hands the definitions back through the parameter because callers need them next to the header.
// The integer takes 4 bytes at offset 25, ending at 29, and the record length is rounded up to the
// next multiple of 8, which is 32.
TDataHeader OneIntegerTable(std::vector<TFieldDefinition>& fields) {
  TDataHeader h = NewDataHeader(kEngine);
  // The open check refuses a page size of 0 and a block size of 18, so both are given usable
  // values before a test damages just one thing.
  h.IndexPageSize = 4096;
  h.BlobBlockSize = 512;
  fields = Layout({Field(1, "ID", dtInteger)});
  DefineFieldLayout(h, fields, kTable);
  return h;
}

TEST(DataHeader, OneIntegerTableImageHasItsFieldsAtTheirOffsets) {
  std::vector<TFieldDefinition> fields;
  TDataHeader h = OneIntegerTable(fields);
  std::vector<uint8_t> file(kDataHeaderSize);
  WriteDataHeader(h, file.data());
  const std::vector<uint8_t> area = WriteFieldDefinitionArea(fields, {});
  file.insert(file.end(), area.begin(), area.end());

  // The header's 512 bytes and one definition of 768 make 1,280, and record 1 starts exactly
  // there: records are numbered from 1 and follow the definitions without a gap. ASSERT rather
  // than EXPECT, because the reads below would run past a shorter buffer.
  ASSERT_EQ(file.size(), 1280u);
  EXPECT_EQ(RecordFileOffset(h, 1), 1280);
  EXPECT_EQ(file[8], 6);
  uint8_t digest[16];
  // The image keeps the digest as 16 plain bytes at 9 to 24, directly after the version byte at 8,
  // so it is compared in byte form.
  MD5DigestToBytes(kEngine, digest);
  EXPECT_EQ(std::memcmp(file.data() + 9, digest, 16), 0);
  EXPECT_EQ(GetLEInt32(file.data() + 29), 1);
  EXPECT_EQ(GetLE16(file.data() + 45), 32);
  EXPECT_EQ(GetLE16(file.data() + 47), 1);
  // From here on, the second number is a position inside the definition, which begins where the
  // header ends.
  EXPECT_EQ(GetLE16(file.data() + 512 + 0), 1);      // FieldNum
  EXPECT_EQ(file[512 + 2], 2);                        // name length
  EXPECT_EQ(file[512 + 164], dtInteger);
  EXPECT_EQ(GetLE16(file.data() + 512 + 169), 4);    // DataSize
  EXPECT_EQ(GetLE16(file.data() + 512 + 172), 25);   // Offset

  TDataHeader back;
  ReadDataHeader(file.data(), back);
  EXPECT_EQ(back.RecordLength, 32);
  EXPECT_EQ(back.FileSignature, kEngine);
  // The header read back is passed along because definitions are checked against its record
  // length. The empty function argument means the area is not enciphered.
  const auto read = ReadFieldDefinitionArea(back, file.data() + 512, area.size(), {}, kTable);
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].FieldName, "ID");
  EXPECT_EQ(read[0].Offset, 25);
}

TEST(DataHeader, LastUpdatedIsStoredMinusTheBiasAsAFloatAtOffset63) {
  TDataHeader h = NewDataHeader(kEngine);
  SetLastUpdatedDateTime(h, 45292.75);  // 2024-01-01 18:00
  uint8_t image[kDataHeaderSize];
  WriteDataHeader(h, image);
  // 45292.75 - 693594 is -648301.25, so a date like this one is negative in the file. Reading adds
  // the bias back, and quarters are exact in a double, so nothing is lost on the way.
  EXPECT_DOUBLE_EQ(GetLEFloat64(image + 63), 45292.75 - 693594.0);
  TDataHeader back;
  ReadDataHeader(image, back);
  EXPECT_DOUBLE_EQ(LastUpdatedDateTime(back), 45292.75);
}

TEST(DataHeader, OpenChecksRaiseThePartsCodes) {
  // One row for each way a header can be spoiled. Code 0 means that nothing was raised, as for the
  // untouched header and for the default signature. An older version has a code of its own, while
  // a newer one is reported like a foreign signature.
  struct Case {
    const char* what;
    std::function<void(TDataHeader&)> damage;
    uint16_t code;
  } cases[] = {
      {"current", [](TDataHeader&) {}, 0},
      {"default signature", [](TDataHeader& h) { h.FileSignature = kDefault; }, 0},
      {"version 5", [](TDataHeader& h) { h.VersionNum = 5; }, CORVANE_OLDVERSION},
      {"version 7", [](TDataHeader& h) { h.VersionNum = 7; }, CORVANE_BADSIGNATURE},
      {"foreign signature", [](TDataHeader& h) { h.FileSignature = MD5DigestOfString("x"); }, CORVANE_BADSIGNATURE},
      {"1025 fields", [](TDataHeader& h) { h.FieldCount = 1025; }, CORVANE_HEADERCORRUPT},
      {"record length 0", [](TDataHeader& h) { h.RecordLength = 0; }, CORVANE_HEADERCORRUPT},
      {"no ending record", [](TDataHeader& h) { h.NextEndingRecord = 0; }, CORVANE_HEADERCORRUPT},
      {"page size 0", [](TDataHeader& h) { h.IndexPageSize = 0; }, CORVANE_HEADERCORRUPT},
      {"block size 18", [](TDataHeader& h) { h.BlobBlockSize = 18; }, CORVANE_HEADERCORRUPT},
  };
  for (const Case& c : cases) {
    std::vector<TFieldDefinition> fields;
    // Built anew for each row, so that damages do not add up and the code can only stem from the
    // row's own change.
    TDataHeader h = OneIntegerTable(fields);
    c.damage(h);
    EXPECT_EQ(RaisedCode([&] { CheckDataHeaderOnOpen(h, kAccepted, kTable); }), c.code) << c.what;
  }
  std::vector<TFieldDefinition> fields;
  TDataHeader h = OneIntegerTable(fields);
  h.VersionNum = 5;
  // RaisedCode gives just the number, so the message is caught by hand here. FAIL covers the case
  // where nothing is raised, in which the catch block and its check would be skipped unnoticed.
  try {
    CheckDataHeaderOnOpen(h, kAccepted, kTable);
    FAIL();
  } catch (const ECorvaneEngineError& e) {
    EXPECT_NE(std::string(e.what()).find("The table 'T' is not the correct version"), std::string::npos);
  }
}

TEST(DataHeader, FilesOfTheEngineSignatureOrTheDefaultOneOpen) {
  TDataEngine engine;
  engine.SetSignature("our own signature");
  // Reads the signature the engine has at this moment, so SetSignature must come first.
  const TAcceptedSignatures accepted = EngineAcceptedSignatures(engine);
  std::vector<TFieldDefinition> fields;
  TDataHeader h = OneIntegerTable(fields);
  for (const char* signature : {"our own signature", kDefaultEngineSignature}) {
    h.FileSignature = MD5DigestOfString(signature);
    EXPECT_NO_THROW(CheckDataHeaderOnOpen(h, accepted, kTable)) << signature;
  }
  // Nothing but the signature differs from the header accepted just before, so the refusal can
  // have no other cause.
  h.FileSignature = MD5DigestOfString("another engine");
  EXPECT_EQ(RaisedCode([&] { CheckDataHeaderOnOpen(h, accepted, kTable); }), CORVANE_BADSIGNATURE);
}

TEST(DataHeader, DefinitionsThatLeaveTheRecordAreRefusedOnOpen) {
  std::vector<TFieldDefinition> fields;
  TDataHeader h = OneIntegerTable(fields);
  // Three ways to leave a 32-byte record: 30 + 4 ends at 34, offset 10 lies before the first field
  // position of 25, and 2 bytes are not the 4 of an integer. The plus sign turns each lambda into
  // a function pointer; without it the three would have different types and the list could not be
  // deduced.
  for (auto damage : {+[](TFieldDefinition& f) { f.Offset = 30; },
                      +[](TFieldDefinition& f) { f.Offset = 10; },
                      +[](TFieldDefinition& f) { f.DataSize = 2; }}) {
    std::vector<TFieldDefinition> bad = fields;
    damage(bad[0]);
    // Writing stores the bad values as they are. The check sits in the reader, so a definition is
    // judged when the table is opened.
    const std::vector<uint8_t> area = WriteFieldDefinitionArea(bad, {});
    EXPECT_EQ(RaisedCode([&] { ReadFieldDefinitionArea(h, area.data(), area.size(), {}, kTable); }),
              CORVANE_HEADERCORRUPT);
  }
}

TEST(DataHeader, DefineFieldLayoutLimits) {
  TDataHeader h = NewDataHeader(kEngine);
  std::vector<TFieldDefinition> blobs;
  for (uint16_t i = 1; i <= 256; ++i) blobs.push_back(Field(i, "B" + std::to_string(i), dtBlob));
  DefineFieldLayout(h, Layout(blobs), kTable);
  EXPECT_EQ(h.BlobFieldCount, 256);
  // Each BLOB field takes 9 bytes behind the first 25, and 2,336 is 292 times 8.
  EXPECT_EQ(h.RecordLength, 25 + 256 * 9 + 7);  // 2,329 rounded up to 2,336
  // 256 BLOB fields are the most a table may have; one more is refused although the record would
  // still be short.
  blobs.push_back(Field(257, "B257", dtBlob));
  EXPECT_EQ(RaisedCode([&] { DefineFieldLayout(h, Layout(blobs), kTable); }), CORVANE_BLOBLIMIT);

  std::vector<TFieldDefinition> wide;
  // 128 strings of 512 characters need 65,536 bytes before anything else is added, which is
  // already more than the 16 bits of the record length in the file can express.
  for (uint16_t i = 1; i <= 128; ++i) wide.push_back(Field(i, "S" + std::to_string(i), dtString, 512));
  EXPECT_EQ(RaisedCode([&] { DefineFieldLayout(h, Layout(wide), kTable); }), CORVANE_RECTOOBIG);
}

TEST(DataHeader, IdsWrapToOneAndNamesResolve) {
  TDataHeader h = NewDataHeader(kEngine);
  // The highest positive 32-bit value. The next number starts again at 1, so it becomes neither
  // negative nor 0. Taking a number also marks the header dirty, which is why the flag is cleared
  // first.
  h.LastRecordID = 2147483647;
  h.IsDirty = false;
  EXPECT_EQ(NextRecordID(h), 1);
  EXPECT_TRUE(h.IsDirty);
  h.LastBlobSignature = 2147483647;
  EXPECT_EQ(NextBlobSignature(h), 1);

  const auto fields = Layout({Field(1, "ID", dtInteger), Field(2, "Name", dtString, 20)});
  // The two built-in names resolve to numbers at the top of the 16-bit range, far from ordinary
  // fields. Case is ignored, and 0 can mean "not found" because fields are numbered from 1.
  EXPECT_EQ(FieldNumberByName(fields, "recordid"), 65535);
  EXPECT_EQ(FieldNumberByName(fields, "RECORDHASH"), 65534);
  EXPECT_EQ(FieldNumberByName(fields, "name"), 2);
  EXPECT_EQ(FieldNumberByName(fields, "missing"), 0);
}

TEST(DataHeader, EncryptedDefinitionsNeedThePasswordTheHeaderDoesNot) {
  std::vector<TFieldDefinition> fields;
  TDataHeader h = OneIntegerTable(fields);
  // The flag is stored in the header, which is written in the clear, so a reader learns from it
  // that a password is needed before it touches the definitions.
  h.Encrypted = true;
  TDataPassword password(nullptr);
  password.Initialize("secret");
  auto encipher = [&](uint8_t* data, size_t size) { password.Encrypt(data, static_cast<int64_t>(size)); };
  auto decipher = [&](uint8_t* data, size_t size) { password.Decrypt(data, static_cast<int64_t>(size)); };

  uint8_t image[kDataHeaderSize];
  WriteDataHeader(h, image);
  // Only this area goes through the cipher, by way of the function passed in. The reader must get
  // the matching decipher function, or an empty one for plain data.
  const std::vector<uint8_t> area = WriteFieldDefinitionArea(fields, encipher);
  TDataHeader back;
  ReadDataHeader(image, back);
  EXPECT_TRUE(back.Encrypted);
  EXPECT_EQ(back.RecordLength, 32);

  // Without the password the reader may either raise an error or return a wrong name, depending on
  // what the enciphered bytes happen to look like. Both count as unreadable, so the test does not
  // depend on which of them occurs.
  bool readable_without = true;
  try {
    readable_without = ReadFieldDefinitionArea(back, area.data(), area.size(), {}, kTable)[0].FieldName == "ID";
  } catch (const ECorvaneEngineError&) {
    readable_without = false;
  }
  EXPECT_FALSE(readable_without);
  const auto read = ReadFieldDefinitionArea(back, area.data(), area.size(), decipher, kTable);
  EXPECT_EQ(read[0].FieldName, "ID");
  EXPECT_EQ(read[0].DataSize, 4);
}

TEST(DataHeader, RuntimeMembersStayOutOfTheFileImage) {
  TFieldDefinition f = Field(1, "Amount", dtBCD);
  f.Decimals = 2;
  f.ExpressionField = true;
  f.FieldOrigin = "T.Amount";
  f.OriginFieldNum = 7;
  // Left uninitialised, so the zeros expected below must have been written by
  // WriteFieldDefinition.
  uint8_t image[kFieldDefinitionSize];
  WriteFieldDefinition(f, image);
  EXPECT_EQ(image[480], 0);
  EXPECT_EQ(image[486], 0);
  TFieldDefinition back;
  ReadFieldDefinition(image, back);
  EXPECT_FALSE(back.ExpressionField);
  EXPECT_EQ(back.Decimals, 2);
  // The remote form carries the members that the file form leaves out, and the reader has to be
  // told the same form as the writer.
  WriteFieldDefinition(f, image, TFieldImageKind::fiRemote);
  ReadFieldDefinition(image, back, TFieldImageKind::fiRemote);
  EXPECT_TRUE(back.ExpressionField);
  EXPECT_EQ(back.FieldOrigin, "T.Amount");
  EXPECT_EQ(back.OriginFieldNum, 7);
}

// Repair: every finding of the table from one crafted damage each.
struct RepairCase {
  const char* damage_name;
  // Gets header, definitions and file size by reference, since a finding may lie in any of the
  // three.
  std::function<void(TDataHeader&, std::vector<TFieldDefinition>&, int64_t&)> damage;
  // The exact first line logged by a run that only verifies; the line after it is its counterpart
  // from a repairing run, which adds whether the error could be fixed.
  std::string verify_line;
  std::string fixed_line;
};

class DataHeaderRepair : public ::testing::TestWithParam<RepairCase> {};

TEST_P(DataHeaderRepair, LogsTheFindingAndFixesIt) {
  const RepairCase& c = GetParam();
  TDataHeader h = NewDataHeader(kEngine);
  h.IndexPageSize = 4096;
  h.BlobBlockSize = 512;
  std::vector<TFieldDefinition> fields =
      Layout({Field(1, "ID", dtInteger), Field(2, "Name", dtString, 20), Field(3, "Memo", dtBlob, 0, stMemo)});
  DefineFieldLayout(h, fields, kTable);
  // Computed before the damage is applied, so a spoiled record length or count disagrees with the
  // file instead of changing its size as well.
  int64_t file_size = DataHeaderAreaSize(3) + 3 * h.RecordLength;
  // One past the last record: three records are in the file, so the next one would be number 4.
  h.NextEndingRecord = 4;
  c.damage(h, fields, file_size);

  // Both runs start from copies of the same damaged state, so the verifying run cannot influence
  // the repairing one.
  for (bool verify_only : {true, false}) {
    TDataHeader work = h;
    std::vector<TFieldDefinition> work_fields = fields;
    std::vector<std::string> lines;
    const TDataHeaderRepair r = RepairDataHeader(work, work_fields, file_size, verify_only,
                                                 [&](const std::string& l) { lines.push_back(l); });
    // A repair also answers false here: Valid tells whether findings were met, not whether they
    // were put right.
    EXPECT_FALSE(r.Valid);
    ASSERT_FALSE(lines.empty());
    // Only the first line is compared, since one damage may cause further findings after it.
    EXPECT_EQ(lines[0], verify_only ? c.verify_line : c.fixed_line);
    if (verify_only) continue;
    // The fixed header and definitions pass a second verification,
    // once the file is cut as told.
    const int64_t fixed_size = r.TruncateFileTo >= 0 ? r.TruncateFileTo : file_size;
    std::vector<std::string> again;
    const bool clean = RepairDataHeader(work, work_fields, fixed_size, true,
                                        [&](const std::string& l) { again.push_back(l); }).Valid;
    // Unfixable findings stay; a duplicate renamed with its number in front
    // is unique but starts with a digit, which a second pass reports.
    const std::string name = c.damage_name;
    // The name was copied into a std::string so that these comparisons look at the text; on the
    // char pointer they would compare addresses.
    if (name != "type 0" && name != "length 0" && name != "duplicate") {
      EXPECT_TRUE(clean) << (again.empty() ? "" : again[0]);
    }
  }
}

// Each row pairs one damage with its two log lines. The duplicate row names ID although the second
// field was changed, because the first field already has a namesake when its turn comes.
INSTANTIATE_TEST_SUITE_P(
    Findings, DataHeaderRepair,
    ::testing::Values(
        RepairCase{"blank name", [](auto&, auto& f, auto&) { f[1].FieldName = ""; },
                   "Invalid field name (blank) for field # 2 in table header",
                   "Invalid field name (blank) for field # 2 in table header, error fixed"},
        RepairCase{"first character", [](auto&, auto& f, auto&) { f[1].FieldName = "1Name"; },
                   "Invalid field name (first character) for field 1Name in table header",
                   "Invalid field name (first character) for field 1Name in table header, error fixed"},
        RepairCase{"too long", [](auto&, auto& f, auto&) { f[1].FieldName = std::string(61, 'N'); },
                   "Invalid field name (too long) for field " + std::string(61, 'N') + " in table header",
                   "Invalid field name (too long) for field " + std::string(61, 'N') + " in table header, error fixed"},
        RepairCase{"duplicate", [](auto&, auto& f, auto&) { f[1].FieldName = "id"; },
                   "Invalid field name (duplicate) for field ID in table header",
                   "Invalid field name (duplicate) for field ID in table header, error fixed"},
        RepairCase{"type 0", [](auto&, auto& f, auto&) { f[0].DataType = 0; },
                   "Invalid field data type (Unknown) for field ID in table header",
                   "Invalid field data type (Unknown) for field ID in table header, error cannot be fixed"},
        RepairCase{"length above 512", [](auto&, auto& f, auto&) { f[1].Length = 600; },
                   "Invalid field length for field Name in table header (600)",
                   "Invalid field length for field Name in table header (600), error fixed"},
        RepairCase{"length 0", [](auto&, auto& f, auto&) { f[1].Length = 0; },
                   "Invalid field length for field Name in table header (0)",
                   "Invalid field length for field Name in table header (0), error cannot be fixed"},
        RepairCase{"length on integer", [](auto&, auto& f, auto&) { f[0].Length = 4; },
                   "Invalid field length for field ID in table header",
                   "Invalid field length for field ID in table header, error fixed"},
        RepairCase{"default", [](auto&, auto& f, auto&) { f[0].Default = "abc"; },
                   "Invalid default value for field ID in table header",
                   "Invalid default value for field ID in table header, error fixed"},
        RepairCase{"minimum", [](auto&, auto& f, auto&) { f[0].Minimum = "1.5"; },
                   "Invalid minimum value for field ID in table header",
                   "Invalid minimum value for field ID in table header, error fixed"},
        RepairCase{"maximum", [](auto&, auto& f, auto&) { f[2].Maximum = "x"; },
                   "Invalid maximum value for field Memo in table header",
                   "Invalid maximum value for field Memo in table header, error fixed"},
        RepairCase{"decimals", [](auto&, auto& f, auto&) { f[0].Decimals = 2; },
                   "Invalid field decimals for field ID in table header",
                   "Invalid field decimals for field ID in table header, error fixed"},
        RepairCase{"offset", [](auto&, auto& f, auto&) { f[1].Offset = 31; },
                   "Invalid field offset for field Name in table header",
                   "Invalid field offset for field Name in table header, error fixed"},
        RepairCase{"field number", [](auto&, auto& f, auto&) { f[2].FieldNum = 9; },
                   "Invalid field number for field Memo in table header",
                   "Invalid field number for field Memo in table header, error fixed"},
        RepairCase{"record length", [](auto& h, auto&, auto&) { h.RecordLength = 80; },
                   "Invalid physical record length in table header",
                   "Invalid physical record length in table header, error fixed"},
        RepairCase{"half-written record", [](auto&, auto&, int64_t& size) { size += 10; },
                   "Physical records not aligned on even record size boundaries",
                   "Physical records not aligned on even record size boundaries, error fixed"},
        RepairCase{"record count", [](auto& h, auto&, auto&) { h.NextEndingRecord = 9; },
                   "Physical record count not correct", "Physical record count not correct, error fixed"},
        RepairCase{"free pointer", [](auto& h, auto&, auto&) { h.NextFreeRecord = 5; },
                   "Invalid next free record pointer", "Invalid next free record pointer, error fixed"},
        RepairCase{"negative free pointer", [](auto& h, auto&, auto&) { h.NextFreeRecord = -1; },
                   "Invalid next free record pointer", "Invalid next free record pointer, error fixed"},
        RepairCase{"blob count", [](auto& h, auto&, auto&) { h.BlobFieldCount = 0; },
                   "Invalid BLOB field count in table header",
                   "Invalid BLOB field count in table header, error fixed"}),
    [](const auto& info) {
      std::string name = info.param.damage_name;
      // Test names may hold only letters, digits and underscores, so "length above 512" becomes
      // "length_above_512". The cast matters because isalnum is undefined for negative char
      // values.
      for (char& c : name)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

// Duplicate names, case ignored: verification reports every field that has a
// namesake; repair renames as it goes, so a later field is judged against the
// names already repaired.
TEST(DataHeader, DuplicateNamesAreJudgedAgainstTheNamesAsTheyStand) {
  // With A, a, A a repair renames the first because of the others, then the second because of the
  // third, and the third is left alone, hence two lines against three when verifying. The accented
  // pair counts as equal but differs from the plain "area". In the blank-name row both runs expect
  // the duplicate, so verification also considers the replacement name.
  struct {
    std::vector<std::string> Names;
    std::vector<std::string> Verified, Repaired;
  } const cases[] = {
      {{"ID", "Name", "id", "NAME"}, {"ID", "Name", "id", "NAME"}, {"ID", "Name"}},
      {{"A", "a", "A"}, {"A", "a", "A"}, {"A", "a"}},
      {{"Alfa", "Beta", "Gamma", "ALFA"}, {"Alfa", "ALFA"}, {"Alfa"}},
      {{"\xE0rea", "\xC0REA", "area"}, {"\xE0rea", "\xC0REA"}, {"\xE0rea"}},
      // A blank name is repaired to one that another field already bears.
      {{"Repaired_Fld2", ""}, {"Repaired_Fld2"}, {"Repaired_Fld2"}},
      {{"ID", "Name", "Memo"}, {}, {}},
  };
  const std::string prefix = "Invalid field name (duplicate) for field ";
  for (const auto& c : cases) {
    std::vector<TFieldDefinition> defined;
    // The size is taken before the new element is added, so numbers run from 1 upwards.
    for (const std::string& name : c.Names) defined.push_back(Field(uint16_t(defined.size() + 1), name, dtInteger));
    defined = Layout(defined);
    TDataHeader h = NewDataHeader(kEngine);
    DefineFieldLayout(h, defined, kTable);
    for (bool verify_only : {true, false}) {
      TDataHeader work = h;
      std::vector<TFieldDefinition> fields = defined;
      std::vector<std::string> named;
      RepairDataHeader(work, fields, DataHeaderAreaSize(uint16_t(fields.size())), verify_only,
                       [&](const std::string& line) {
                         // rfind with position 0 tests for the prefix at the start only. The
                         // prefix has 41 characters, so for field ID the text after the name is
                         // found at 43 and 2 characters are kept; the ending about the fix falls
                         // away in both modes.
                         if (line.rfind(prefix, 0) == 0)
                           named.push_back(line.substr(prefix.size(), line.find(" in table header") - prefix.size()));
                       });
      EXPECT_EQ(named, verify_only ? c.Verified : c.Repaired) << c.Names[0] << (verify_only ? " verify" : " repair");
    }
  }
}

TEST(DataHeader, RepairCorrectionsAreThoseOfTheTable) {
  TDataHeader h = NewDataHeader(kEngine);
  h.IndexPageSize = 4096;
  h.BlobBlockSize = 512;
  std::vector<TFieldDefinition> fields = Layout({Field(1, "", dtInteger), Field(2, "Name", dtString, 20)});
  DefineFieldLayout(h, fields, kTable);
  // Needs the record length from DefineFieldLayout, so it has to stay below that call.
  const int64_t whole = DataHeaderAreaSize(2) + 2 * h.RecordLength;
  h.NextEndingRecord = 3;
  h.VersionNum = 6;
  h.NextFreeRecord = 2;
  // The 5 extra bytes are less than a record, so the repair asks for a cut back to the two whole
  // ones. An empty log function is accepted.
  const TDataHeaderRepair r = RepairDataHeader(h, fields, whole + 5, false, {});
  EXPECT_FALSE(r.Valid);
  EXPECT_EQ(r.TruncateFileTo, whole);
  EXPECT_EQ(fields[0].FieldName, "Repaired_Fld1");
  EXPECT_EQ(h.NextFreeRecord, 0);  // the table repair rebuilds the chain
  EXPECT_TRUE(h.IsDirty);

  // Verify only changes nothing.
  std::vector<TFieldDefinition> untouched = Layout({Field(1, "", dtInteger)});
  TDataHeader v = NewDataHeader(kEngine);
  DefineFieldLayout(v, untouched, kTable);
  // Together with the blank name and the 7 stray bytes this gives the pass several things to
  // correct, yet header and definitions must come out as they went in.
  v.RecordLength = 99;
  RepairDataHeader(v, untouched, DataHeaderAreaSize(1) + 7, true, {});
  EXPECT_EQ(untouched[0].FieldName, "");
  EXPECT_EQ(v.RecordLength, 99);
}

TEST(DataHeader, VerificationCheckRaisesForLocaleThenForAnyFinding) {
  std::vector<TFieldDefinition> fields;
  TDataHeader h = OneIntegerTable(fields);
  const int64_t size = DataHeaderAreaSize(1);
  // Claims that no locale is available. The new header still passes, so its own locale does not
  // depend on this answer, whereas 1040 does.
  auto none = [](int32_t) { return false; };
  EXPECT_EQ(RaisedCode([&] { CheckDataHeader(h, fields, size, none, kTable); }), 0);
  TDataHeader local = h;
  local.LocaleID = 1040;
  EXPECT_EQ(RaisedCode([&] { CheckDataHeader(local, fields, size, none, kTable); }), CORVANE_CANNOTLOADLDDRV);
  // Three bytes behind the definitions are no whole record. What repair would log as a finding is
  // raised here as a single error code.
  EXPECT_EQ(RaisedCode([&] { CheckDataHeader(h, fields, size + 3, none, kTable); }), CORVANE_HEADERCORRUPT);
}

}  // namespace
}  // namespace corvane
