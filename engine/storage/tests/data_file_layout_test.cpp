/*
 * Checks the in-memory picture of a table's header and field definitions, with no file on disk. A
 * test calls NewHeader first and then DefineFields, which computes offsets, record length and
 * header size, or fills the object from a header image instead. Two separate dirty flags, one for
 * the header and one for the definitions, tell the owner what still has to be written, so much of
 * the checking is about which calls set or clear them. The rest covers the limits: blob fields,
 * record size, counter wrap-around and a full table.
 */
#include "engine/storage/data_file_layout.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/storage/field_value.h"
#include "engine/storage/le_bytes.h"
#include "engine/storage/tests/raised_code.h"
#include "engine/storage/tests/table_fields.h"

namespace corvane {
namespace {

const TMD5Digest kEngine = MD5DigestOfString("engine signature");
const TErrorContext kTable{.DatabaseName = "db", .TableName = "T"};

TEST(DataFileLayout, NewFileHasNoRecordsAndHandsOutRecordOne) {
  TDataFileLayout file;
  file.NewHeader(kEngine);
  EXPECT_EQ(file.NextEndingRecord(), 1);
  EXPECT_EQ(file.BlocksInUse(), 0);
  EXPECT_EQ(file.RecordCount(), 0);
  EXPECT_EQ(file.GetNextFreeRecordNumber(), 1);
  EXPECT_EQ(file.VersionNum(), 6);
  EXPECT_TRUE(file.IsDirty());

  file.DefineFields(Layout({Field(1, "ID", dtInteger)}), kTable);
  EXPECT_EQ(file.RecordLength(), 32);  // 25 + 5 rounded up to 8
  // The header takes 512 bytes and each field definition 768, so one field gives 1,280.
  EXPECT_EQ(file.HeaderAreaSize(), 1280);
  EXPECT_TRUE(file.FieldsAreDirty());

  file.NoteRecordAppended();
  // Zero means that no freed record is waiting. The next number then comes from the end of the
  // file, here 2 after one append; a value other than zero is handed out first, so that freed
  // space is used again.
  file.SetNextFreeRecordNumber(0);
  EXPECT_EQ(file.GetNextFreeRecordNumber(), 2);
  file.SetNextFreeRecordNumber(1);
  EXPECT_EQ(file.GetNextFreeRecordNumber(), 1);
}

TEST(DataFileLayout, DefinitionLimitsLeaveTheFileAsItWas) {
  TDataFileLayout file;
  file.NewHeader(kEngine);
  file.DefineFields(Layout({Field(1, "ID", dtInteger)}), kTable);

  std::vector<TFieldDefinition> blobs;
  for (uint16_t i = 1; i <= 256; ++i) blobs.push_back(Field(i, "B" + std::to_string(i), dtBlob));
  TDataFileLayout wide;
  wide.NewHeader(kEngine);
  // 256 blob fields are the most a table may have. The accepted case stands beside the refused one
  // with 257, so a limit that is off by one fails either way.
  EXPECT_EQ(RaisedCode([&] { wide.DefineFields(Layout(blobs), kTable); }), 0);
  EXPECT_EQ(wide.BlobFieldCount(), 256);

  blobs.push_back(Field(257, "B257", dtBlob));
  EXPECT_EQ(RaisedCode([&] { file.DefineFields(Layout(blobs), kTable); }), CORVANE_BLOBLIMIT);
  // 128 strings of 512 bytes: 25 + 128 x 514 bytes.
  std::vector<TFieldDefinition> big;
  for (uint16_t i = 1; i <= 128; ++i) big.push_back(Field(i, "S" + std::to_string(i), dtString, 512));
  // Each string takes 512 + 1 data bytes and a null flag, so the record would need 25 + 65,792 =
  // 65,817 bytes. The header keeps the record length in 16 bits, which end at 65,535.
  EXPECT_EQ(RaisedCode([&] { file.DefineFields(Layout(big), kTable); }), CORVANE_RECTOOBIG);
  // Both refused calls must leave the earlier one-field definition whole, so the limits have to be
  // checked before anything is replaced.
  EXPECT_EQ(file.FieldCount(), 1);
  EXPECT_EQ(file.RecordLength(), 32);
  ASSERT_EQ(file.FieldDefinitions().size(), 1u);
}

TEST(DataFileLayout, LookUpsByPositionNumberAndName) {
  TDataFileLayout file;
  file.NewHeader(kEngine);
  file.DefineFields(Layout({Field(1, "ID", dtInteger), Field(2, "Name", dtString, 20)}), kTable);

  // The two system fields have no place in the definition list and use the numbers -1 and -2,
  // which read as 65535 and 65534 in 16 bits. Names are matched without regard to case, and 0
  // means not found.
  EXPECT_EQ(file.GetFieldNumber("recordid"), 65535);
  EXPECT_EQ(file.GetFieldNumber("RecordHash"), 65534);
  EXPECT_EQ(file.GetFieldNumber("NAME"), 2);
  EXPECT_EQ(file.GetFieldNumber("missing"), 0);

  // Zero in pos means that the position is not compared, as for the system fields.
  struct Case {
    const char* what;
    TFieldDefinition* got;
    const char* name;  // nullptr: none
    uint16_t pos;
  } cases[] = {
      {"pos -1", file.GetFieldDefinitionByPos(-1), "RecordID", 0},
      {"pos -2", file.GetFieldDefinitionByPos(-2), "RecordHash", 0},
      {"pos 2", file.GetFieldDefinitionByPos(2), "Name", 0},
      {"pos 0", file.GetFieldDefinitionByPos(0), nullptr, 0},
      {"pos 3", file.GetFieldDefinitionByPos(3), nullptr, 0},
      {"number 65535", file.GetFieldDefinitionByNumber(65535), "RecordID", 0},
      {"number -2", file.GetFieldDefinitionByNumber(-2), "RecordHash", 0},
      {"number 1", file.GetFieldDefinitionByNumber(1), "ID", 1},
      {"number 7", file.GetFieldDefinitionByNumber(7), nullptr, 0},
      {"name recordhash", file.GetFieldDefinitionByName("recordhash"), "RecordHash", 0},
      {"name name", file.GetFieldDefinitionByName("name"), "Name", 2},
      {"name untrimmed", file.GetFieldDefinitionByName(" Name"), nullptr, 0},
  };
  for (const Case& c : cases) {
    if (c.name == nullptr) {
      EXPECT_EQ(c.got, nullptr) << c.what;
      continue;
    }
    ASSERT_NE(c.got, nullptr) << c.what;
    EXPECT_EQ(c.got->FieldName, c.name) << c.what;
    if (c.pos != 0) {
      EXPECT_EQ(c.got->FieldPos, c.pos) << c.what;
    }
  }
  const TFieldDefinition* id = file.GetFieldDefinitionByPos(-1);
  // The record prefix is a status byte, a 4-byte number, the ID at 5 and the 16-byte hash at 9. It
  // ends at 25, where the first field begins.
  EXPECT_EQ(id->Offset, 5);
  EXPECT_EQ(id->DataSize, 4);
  const TFieldDefinition* hash = file.GetFieldDefinitionByPos(-2);
  EXPECT_EQ(hash->Offset, 9);
  EXPECT_EQ(hash->SubType, stRecordHash);
}

TEST(DataFileLayout, UpdatingADefinitionKeepsItsPlaceInTheRecord) {
  TDataFileLayout file;
  file.NewHeader(kEngine);
  file.DefineFields(Layout({Field(1, "ID", dtInteger), Field(2, "Name", dtString, 20)}), kTable);
  file.SetFieldsAreDirty(false);
  TFieldDefinition* before = file.GetFieldDefinitionByPos(2);

  // The change also asks for another type and offset. Both must be dropped, because records
  // already stored depend on them; only name, description, the required flag and the default are
  // seen to change.
  TFieldDefinition change = Field(2, "Title", dtInteger);
  change.Description = "title";
  change.Required = true;
  change.Default = "x";
  change.Offset = 99;
  file.UpdateFieldDefinitionByPos(2, change);
  const TFieldDefinition* after = file.GetFieldDefinitionByPos(2);
  // The address stays the same, so callers that hold a definition pointer see the new values and
  // are not left with a dangling one.
  EXPECT_EQ(after, before);
  EXPECT_EQ(after->FieldName, "Title");
  EXPECT_EQ(after->Description, "title");
  EXPECT_TRUE(after->Required);
  EXPECT_EQ(after->Default, "x");
  EXPECT_EQ(after->DataType, dtString);
  EXPECT_EQ(after->DataSize, 21);
  // The prefix takes 25 bytes and the ID field 5, a null flag and 4 data bytes, so the second
  // field starts at 30.
  EXPECT_EQ(after->Offset, 30);
  EXPECT_TRUE(file.FieldsAreDirty());

  // Definitions read back again stay where the look-ups found them.
  std::vector<TFieldDefinition> read = file.FieldDefinitions();
  read[1].FieldName = "Again";
  file.TakeFieldDefinitions(std::move(read));
  EXPECT_EQ(file.GetFieldDefinitionByPos(2), before);
  EXPECT_EQ(before->FieldName, "Again");
  // Taking definitions counts as reading them from the file, so the flag set by the update above
  // is cleared.
  EXPECT_FALSE(file.FieldsAreDirty());
}

TEST(DataFileLayout, SettersMarkTheHeaderOnlyWhenTheValueChanges) {
  struct Case {
    const char* what;
    // The first call sets the value that a new header already holds and must not mark it. It is
    // null for methods that change the header on each call.
    std::function<void(TDataFileLayout&)> same, changed;
  } cases[] = {
      {"record count", [](auto& f) { f.SetRecordCount(0); }, [](auto& f) { f.SetRecordCount(3); }},
      {"last id", [](auto& f) { f.SetLastRecordID(0); }, [](auto& f) { f.SetLastRecordID(9); }},
      {"auto inc", [](auto& f) { f.SetLastAutoIncID(0); }, [](auto& f) { f.SetLastAutoIncID(2); }},
      {"blob signature", [](auto& f) { f.SetLastBlobSignature(0); }, [](auto& f) { f.SetLastBlobSignature(4); }},
      {"next free", [](auto& f) { f.SetNextFreeRecordNumber(0); }, [](auto& f) { f.SetNextFreeRecordNumber(1); }},
      {"inc count", nullptr, [](auto& f) { f.IncRecordCount(); }},
      {"dec count", nullptr, [](auto& f) { f.DecRecordCount(); }},
      {"next id", nullptr, [](auto& f) { f.GetNextRecordID(); }},
      {"next signature", nullptr, [](auto& f) { f.GetNextBlobSignature(); }},
  };
  for (const Case& c : cases) {
    TDataFileLayout file;
    file.NewHeader(kEngine);
    if (c.same) {
      file.SetHeaderDirty(false);
      c.same(file);
      EXPECT_FALSE(file.IsDirty()) << c.what;
    }
    // Cleared again so that the flag seen below can come only from the changing call.
    file.SetHeaderDirty(false);
    c.changed(file);
    EXPECT_TRUE(file.IsDirty()) << c.what;
  }
}

TEST(DataFileLayout, IdsWrapToOneAndCountersDoNotOverflow) {
  TDataFileLayout file;
  file.NewHeader(kEngine);
  file.SetLastRecordID(2147483647);
  // After the largest 32-bit value the sequence restarts at 1, skipping 0 and the negative
  // numbers. Blob signatures follow the same rule.
  EXPECT_EQ(file.GetNextRecordID(), 1);
  EXPECT_EQ(file.GetNextRecordID(), 2);
  file.SetLastBlobSignature(2147483647);
  EXPECT_EQ(file.GetNextBlobSignature(), 1);
  file.SetRecordCount(2147483647);
  file.IncRecordCount();  // a damaged count wraps, no overflow
  EXPECT_EQ(file.RecordCount(), INT32_MIN);
}

TEST(DataFileLayout, HeaderImageStampsAndChangeDetection) {
  TDataFileLayout file;
  file.NewHeader(kEngine);
  file.DefineFields(Layout({Field(1, "ID", dtInteger)}), kTable);
  const TDateTime now = Now();
  file.StampHeader(now);
  EXPECT_EQ(file.UpdateStamp(), 1);
  EXPECT_NEAR(file.LastUpdated(), now, 1.0 / 86400);
  uint8_t image[kDataHeaderSize];
  file.HeaderImage(image);
  // The stored time is the in-memory one less 693594, so code that reads offset 63 directly has to
  // add it back.
  EXPECT_DOUBLE_EQ(GetLEFloat64(image + 63), now - 693594.0);
  EXPECT_EQ(image[197], 1);  // IsDirty as held

  TDataFileLayout other;
  // The return value tells whether the image differs from the one held. The same bytes a second
  // time give false, and a new update stamp in the first four bytes is enough to give true.
  EXPECT_TRUE(other.TakeHeaderImage(image));
  // The image carries 1 in its dirty byte, but a header just taken has no changes to write, so the
  // flag is not carried over.
  EXPECT_FALSE(other.IsDirty());
  EXPECT_FALSE(other.TakeHeaderImage(image));
  PutLEInt32(image, 2);
  EXPECT_TRUE(other.TakeHeaderImage(image));

  other.SetLastRecordID(5);
  other.SetLastBlobSignature(7);
  other.ClearHeaderCounters();
  EXPECT_EQ(other.UpdateStamp(), 0);
  EXPECT_EQ(other.NextEndingRecord(), 1);
  EXPECT_EQ(other.GetLastRecordID(), 0);
  // Clearing resets the record ID but keeps the blob signature, so signatures go on from 7 and
  // those given out before are not repeated.
  EXPECT_EQ(other.GetLastBlobSignature(), 7);
  EXPECT_EQ(other.FieldCount(), 1);
  EXPECT_TRUE(other.IsDirty());

  other.UpdateHeader(1040, 2, 3, true, kEngine, std::string(120, 'd'), 4096, 1024, 11);
  // A description of 120 characters is cut to 100 instead of being refused.
  EXPECT_EQ(other.Description().size(), 100u);
  EXPECT_TRUE(other.Encrypted());
  EXPECT_EQ(other.LocaleID(), 1040);
  EXPECT_EQ(other.GetLastAutoIncID(), 11);
}

TEST(DataFileLayout, FullTable) {
  TDataFileLayout file;
  file.NewHeader(kEngine);
  file.DefineFields(Layout({Field(1, "ID", dtInteger)}), kTable);
  TDataEngineLockLayout layout = TDataEngineLockLayout::For(false);
  layout.MaximumNumRecords = 2;
  // Room for exactly three 32-byte records after the 1,280-byte header, 1,376 bytes in all. The
  // record limit of 2 is reached first and is then raised, so that the size limit is tested alone.
  layout.MaximumFileSize = 1280 + 3 * 32;
  EXPECT_FALSE(DataFileFull(layout, file));
  file.NoteRecordAppended();
  EXPECT_FALSE(DataFileFull(layout, file));
  file.NoteRecordAppended();
  EXPECT_TRUE(DataFileFull(layout, file));  // the record limit
  layout.MaximumNumRecords = 10;
  // With two records stored, a third would end at 1,376, which is still allowed. After it, a
  // fourth would end at 1,408.
  EXPECT_FALSE(DataFileFull(layout, file));
  file.NoteRecordAppended();
  EXPECT_TRUE(DataFileFull(layout, file));  // a fourth record passes the size
}

}  // namespace
}  // namespace corvane
