/*
 * Checks table files on disk, from creation through opening, record caching, encryption,
 * verification and repair to locking between two open files. CreateTable writes an empty table and
 * AppendRecords adds records through the buffer cache; tests then read the raw bytes with Contents
 * or damage them with Patch and Append before opening the file again. Records become visible to
 * other readers once the buffers are flushed and the header is written. Offsets in the tests
 * follow one layout: a 512-byte header, 768 bytes for each field definition, then the records.
 */
#include "engine/storage/data_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/storage/data_password.h"
#include "engine/storage/le_bytes.h"
#include "engine/storage/record.h"
#include "engine/storage/record_image.h"
#include "engine/storage/tests/raised_code.h"
#include "engine/storage/tests/table_fields.h"
#include "engine/storage/tests/test_data_table.h"
#include "engine/storage/tests/test_folder.h"

namespace corvane {
namespace {

using Bytes = std::vector<uint8_t>;

class DataFileTest : public ::testing::Test {
 protected:
  DataFileTest() { FEngine.Initialize("corvane.lck"); }

  // The file object keeps working with the table passed in, so the table has to be declared first
  // and outlive it. Nothing is opened or created yet.
  std::unique_ptr<TDataFile> NewFile(TTestDataTable& table) {
    auto file = std::make_unique<TDataFile>(FEngine, table);
    file->SetFileName(FName);
    return file;
  }
  // A new table of these fields, written and closed.
  void CreateTable(const std::vector<TFieldDefinition>& fields, TDataPassword* password = nullptr) {
    // Table and file are local, so a test starts from what is on disk and shares no cached state
    // with the creator.
    TTestDataTable table(FEngine);
    table.FPassword = password;
    auto file = NewFile(table);
    file->CreateFile();
    file->DefineFields(Layout(fields));
    // A password marks the table as encrypted and puts its digest into the header; without one the
    // table is plain.
    file->UpdateHeader(0, 1, 2, password != nullptr,
                       password != nullptr ? password->EncryptedDigest() : TMD5Digest{}, "table", 4096,
                       512, 0);
    file->WriteHeader(true);
    file->WriteFieldDefinitions();
  }
  // Appends records with these ids through the cache and flushes.
  static void AppendRecords(TDataFile& file, const std::vector<int32_t>& ids) {
    // The first field must be an integer. It receives ten times the ID, so that a mix-up of the
    // two values shows in the bytes: ID 7 is stored with 70.
    for (int32_t id : ids) {
      TBuffer* buffer = nullptr;
      // Asking for the block just past the last one in use creates a new record. A failed ASSERT
      // leaves just this helper, and the calling test goes on.
      ASSERT_TRUE(file.GetBuffer(nullptr, 0, file.BlocksInUse() + 1, false, rdNone, buffer));
      auto* record = static_cast<TRecord*>(buffer);
      record->SetStatus(rsInUse);
      record->SetOriginalNumber(static_cast<uint32_t>(record->Number()));
      record->SetID(id);
      const TFieldDefinition& first = *file.GetFieldDefinitionByPos(1);
      SetFieldNull(record->Data(), first, false);
      PutLEInt32(FieldValue(record->Data(), first), id * 10);
      // Hands the buffer back to the cache. The tests pair each successful GetBuffer with a
      // PutBuffer.
      file.PutBuffer(buffer);
      file.IncRecordCount();
    }
    // The records go out before the header that counts them. Without the header write, a later
    // open would still find the old number of records.
    file.FlushBuffers();
    file.WriteHeader(false);
  }
  Bytes Contents() const {
    std::ifstream in(FName, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  void Patch(size_t offset, const Bytes& bytes) const {
    // Opened for reading and writing, because a plain output stream would cut the file to nothing
    // before the patch.
    std::fstream io(FName, std::ios::binary | std::ios::in | std::ios::out);
    io.seekp(static_cast<std::streamoff>(offset));
    io.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  void Append(size_t count) const {
    std::ofstream out(FName, std::ios::binary | std::ios::app);
    out << std::string(count, '\x5A');
  }

  // Members are built in the order of declaration, so the folder must come before the name made
  // from it. The engine exists by the time the constructor body initializes it.
  TTestFolder FFolder;
  std::string FName = FFolder / "t.dat";
  TDataEngine FEngine;
};

TEST_F(DataFileTest, OneIntegerTableIsA1280ByteFileAndRecordOneFollows) {
  CreateTable({Field(1, "ID", dtInteger)});
  Bytes bytes = Contents();
  ASSERT_EQ(bytes.size(), 1280u);
  EXPECT_EQ(bytes[8], 6);
  uint8_t digest[16];
  MD5DigestToBytes(FEngine.SignatureDigest(), digest);
  EXPECT_EQ(Bytes(bytes.begin() + 9, bytes.begin() + 25), Bytes(digest, digest + 16));
  // The next record number, 1 in an empty table; it becomes 2 once a record has been appended.
  EXPECT_EQ(GetLEInt32(&bytes[29]), 1);
  EXPECT_EQ(GetLE16(&bytes[45]), 32);
  EXPECT_EQ(GetLE16(&bytes[47]), 1);
  // Definitions start at byte 512. The first field sits at 25 in the record, right after the
  // prefix.
  EXPECT_EQ(GetLE16(&bytes[512 + 172]), 25);  // Offset
  EXPECT_EQ(GetLE16(&bytes[512 + 169]), 4);   // DataSize
  EXPECT_EQ(GetLEInt32(&bytes[0]), 1);        // one header write

  TTestDataTable table(FEngine);
  auto file = NewFile(table);
  file->OpenFile();
  // The cache: 32,768 bytes of 32-byte records and their objects, a quarter
  // of it kept for read-ahead.
  EXPECT_EQ(file->BufferLimit(), 32768 / (32 + kBufferObjectSize));
  EXPECT_EQ(file->ReadAheadBuffers(), file->BufferLimit() / 4);
  AppendRecords(*file, {7});
  file->CloseFile();
  bytes = Contents();
  // One 32-byte record directly follows the definitions. Its 25-byte prefix begins at 1,280, the
  // null flag is at 1,305 and the value at 1,306.
  ASSERT_EQ(bytes.size(), 1280u + 32u);
  EXPECT_EQ(GetLEInt32(&bytes[29]), 2);
  EXPECT_EQ(bytes[1280], rsInUse);
  EXPECT_EQ(GetLE32(&bytes[1280 + 1]), 1u);  // its own number
  EXPECT_EQ(GetLEInt32(&bytes[1280 + 5]), 7);
  EXPECT_EQ(bytes[1280 + 25], 1);  // the field's null flag: a value
  EXPECT_EQ(GetLEInt32(&bytes[1280 + 26]), 70);
}

TEST_F(DataFileTest, LastUpdatedIsTheTimeOfTheLastHeaderWrite) {
  CreateTable({Field(1, "ID", dtInteger)});
  const TDateTime now = Now();
  const Bytes bytes = Contents();
  // Times are counted in days, so 1/86,400 allows a difference of one second between the write and
  // the clock read after it.
  EXPECT_NEAR(GetLEFloat64(&bytes[63]), now - 693594.0, 1.0 / 86400);
  TTestDataTable table(FEngine);
  auto file = NewFile(table);
  file->OpenFile();
  EXPECT_NEAR(file->LastUpdated(), now, 1.0 / 86400);
  EXPECT_EQ(file->Description(), "table");
  EXPECT_EQ(file->UserMinorVersion(), 2);
}

TEST_F(DataFileTest, OpenRefusesOtherVersionsSignaturesAndDamagedCounts) {
  // Each case patches a few bytes into a fresh table. A null message means that the error code
  // alone is compared.
  struct Case {
    const char* what;
    size_t offset;
    Bytes bytes;
    uint16_t code;
    const char* message;
  } cases[] = {
      {"version 5", 8, {5}, CORVANE_OLDVERSION, "The table 'T' is not the correct version"},
      {"version 7", 8, {7}, CORVANE_BADSIGNATURE, "The table or backup file 'T' is not valid"},
      {"foreign signature", 9, {0xDE, 0xAD}, CORVANE_BADSIGNATURE, nullptr},
      {"1025 fields", 47, {0x01, 0x04}, CORVANE_HEADERCORRUPT, "Header information corrupt in the table 'T'"},
      {"record length 0", 45, {0, 0}, CORVANE_HEADERCORRUPT, nullptr},
      {"field outside the record", 512 + 172, {40, 0}, CORVANE_HEADERCORRUPT, nullptr},
  };
  for (const Case& c : cases) {
    CreateTable({Field(1, "ID", dtInteger)});
    Patch(c.offset, c.bytes);
    TTestDataTable table(FEngine);
    auto file = NewFile(table);
    try {
      file->OpenFile();
      ADD_FAILURE() << c.what << " opened";
    } catch (const ECorvaneEngineError& e) {
      EXPECT_EQ(e.ErrorCode, c.code) << c.what;
      EXPECT_EQ(e.ErrorTableName, "T") << c.what;
      EXPECT_EQ(e.ErrorDatabaseName, "db") << c.what;
      if (c.message != nullptr) {
        EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
      }
    }
    // Closed before the next case creates a table under the same name.
    file->CloseFile();
  }
  TTestDataTable table(FEngine);
  auto missing = NewFile(table);
  missing->SetFileName(FFolder / "none.dat");
  EXPECT_EQ(RaisedCode([&] { missing->OpenFile(); }), CORVANE_OSENOENT);
}

TEST_F(DataFileTest, RecordsKeepTheirPrefixAcrossAFlushAndAReopen) {
  CreateTable({Field(1, "ID", dtInteger), Field(2, "Name", dtString, 20)});
  TTestDataTable table(FEngine);
  auto file = NewFile(table);
  file->OpenFile();
  AppendRecords(*file, {11, 12, 13});
  TBuffer* buffer = nullptr;
  ASSERT_TRUE(file->GetBuffer(nullptr, 0, 2, false, rdNone, buffer));
  auto* record = static_cast<TRecord*>(buffer);
  record->SetOriginalNumber(2);
  EXPECT_FALSE(record->IsDirty());  // the original number does not mark it
  EXPECT_EQ(record->NextFreeNumber(), 0u);
  record->SetStatus(rsFree);
  // Zero ends the chain of free records. Together with the header's pointer to record 2, set
  // below, this makes a free list of one entry.
  record->SetNextFreeNumber(0);
  TMD5Digest hash = MD5DigestOfString("record 2");
  record->SetHash(hash);
  EXPECT_TRUE(record->IsDirty());
  file->PutBuffer(buffer);
  file->SetNextFreeRecordNumber(2);
  file->FlushBuffers();
  file->WriteHeader(false);
  file->CloseFile();

  file->OpenFile();
  EXPECT_EQ(file->GetNextFreeRecordNumber(), 2);
  // Marking a record as free does not lower the count; that takes a separate DecRecordCount, which
  // is not called here.
  EXPECT_EQ(file->RecordCount(), 3);
  ASSERT_TRUE(file->GetBuffer(nullptr, 0, 2, false, rdNone, buffer));
  record = static_cast<TRecord*>(buffer);
  EXPECT_EQ(record->Status(), rsFree);
  // Freeing changes the status and the link but leaves the rest of the prefix, so the ID is still
  // readable after the reopen.
  EXPECT_EQ(record->ID(), 12);
  EXPECT_TRUE(SameMD5Digest(record->Hash(), hash));
  file->PutBuffer(buffer);
  ASSERT_TRUE(file->GetBuffer(nullptr, 0, 3, false, rdNone, buffer));
  EXPECT_EQ(static_cast<TRecord*>(buffer)->ID(), 13);
  EXPECT_EQ(static_cast<TRecord*>(buffer)->OriginalNumber(), 3u);
  file->PutBuffer(buffer);
  // Record numbers start at 1, so a request for block 0 is reported as damage instead of reading
  // header bytes as a record.
  EXPECT_EQ(RaisedCode([&] { file->GetBuffer(nullptr, 0, 0, false, rdNone, buffer); }),
            CORVANE_FILECORRUPT);
}

TEST_F(DataFileTest, EncryptedTableHeaderOpensWithoutThePasswordItsDefinitionsDoNot) {
  TDataSession owner_session(FEngine);
  owner_session.AddPassword("secret");
  TDataPassword* password = owner_session.GetDataPassword("secret");
  const std::vector<TFieldDefinition> fields = {Field(1, "ID", dtInteger), Field(2, "Name", dtString, 20)};
  CreateTable(fields, password);
  {
    TTestDataTable writer(FEngine);
    // The writer has a session of its own and must add the password there; the one held by the
    // creating session does not reach it.
    writer.FSession.AddPassword("secret");
    auto file = NewFile(writer);
    file->OpenFile();
    AppendRecords(*file, {41});
  }
  const Bytes bytes = Contents();
  // The same definitions as they would look without encryption. The area on disk must differ from
  // it in the first definition.
  const std::vector<uint8_t> plain = WriteFieldDefinitionArea(Layout(fields), {});
  EXPECT_NE(Bytes(bytes.begin() + 512, bytes.begin() + 512 + 768), Bytes(plain.begin(), plain.begin() + 768));
  // Two definitions follow the header, so the first record starts at 512 + 1,536 = 2,048, and its
  // ID would be at 2,053 in plain form.
  const size_t record = 512 + 2 * 768;
  EXPECT_NE(GetLEInt32(&bytes[record + 5]), 41);  // the record is enciphered too

  TTestDataTable stranger(FEngine);
  auto file = NewFile(stranger);
  // The qualified call runs just the base class open. The table's own OpenFile would go on to the
  // definitions and fail before the header could be looked at.
  file->TEngineFile::OpenFile();
  file->ReadHeader();  // the header is plain
  EXPECT_TRUE(file->Encrypted());
  EXPECT_EQ(file->FieldCount(), 2);
  // 25 bytes of prefix, 5 for the integer and 22 for the string make 52, rounded up to 56.
  EXPECT_EQ(file->RecordLength(), 56);
  EXPECT_EQ(RaisedCode([&] { file->ReadFieldDefinitions(); }), CORVANE_NOTSUFFTABLERIGHTS);
  file->CloseFile();
  EXPECT_EQ(RaisedCode([&] { file->OpenFile(); }), CORVANE_NOTSUFFTABLERIGHTS);
  file->CloseFile();

  // The same file object opens once its session knows the password, so the earlier refusals leave
  // nothing behind that blocks it.
  stranger.FSession.AddPassword("secret");
  file->OpenFile();
  ASSERT_EQ(file->FieldDefinitions().size(), 2u);
  for (size_t i = 0; i < fields.size(); ++i) {
    EXPECT_EQ(file->FieldDefinitions()[i].FieldName, fields[i].FieldName);
    EXPECT_EQ(file->FieldDefinitions()[i].DataSize, fields[i].DataSize);
  }
  TBuffer* buffer = nullptr;
  ASSERT_TRUE(file->GetBuffer(nullptr, 0, 1, false, rdNone, buffer));
  EXPECT_EQ(static_cast<TRecord*>(buffer)->ID(), 41);
  file->PutBuffer(buffer);
}

TEST_F(DataFileTest, RepairCutsAHalfWrittenRecordOffTheFile) {
  CreateTable({Field(1, "ID", dtInteger)});
  {
    TTestDataTable table(FEngine);
    auto file = NewFile(table);
    file->OpenFile();
    AppendRecords(*file, {1, 2});
  }
  // Ten stray bytes stand for an append that was interrupted: the file has 1,354 bytes where whole
  // records end at 1,344.
  Append(10);
  const size_t whole = 1280 + 2 * 32;
  TTestDataTable table(FEngine);
  auto file = NewFile(table);
  file->OpenFile();
  // CheckHeader raises an error at the finding, whereas RepairHeader logs it and returns false.
  EXPECT_EQ(RaisedCode([&] { file->CheckHeader(); }), CORVANE_HEADERCORRUPT);

  // The second argument selects verification without changes. It has to run before the repair,
  // which would leave it nothing to find.
  EXPECT_FALSE(file->RepairHeader(nullptr, true));
  EXPECT_EQ(table.FLog, (std::vector<std::string>{"Physical records not aligned on even record size boundaries"}));
  EXPECT_EQ(Contents().size(), whole + 10);  // verification writes nothing

  table.FLog.clear();
  // False means that something was wrong, even when it has been fixed. Another pass is needed to
  // get true.
  EXPECT_FALSE(file->RepairHeader(nullptr, false));
  EXPECT_EQ(table.FLog,
            (std::vector<std::string>{"Physical records not aligned on even record size boundaries, error fixed"}));
  // The file is cut during the repair itself, with no header write needed. The two whole records
  // stay.
  EXPECT_EQ(Contents().size(), whole);
  EXPECT_TRUE(file->CheckHeader());
  table.FLog.clear();
  EXPECT_TRUE(file->RepairHeader(nullptr, true));
  EXPECT_TRUE(table.FLog.empty());
}

TEST_F(DataFileTest, RepairFindingsFromCraftedHeadersAreWrittenBack) {
  // These damages, unlike those refused on opening, still let the table open, so that the repair
  // can reach them. Each must give exactly one log line, with no follow-on findings.
  struct Case {
    const char* what;
    size_t offset;
    Bytes bytes;
    std::string line;
  } cases[] = {
      {"blank name", 512 + 768 + 2, {0}, "Invalid field name (blank) for field # 2 in table header, error fixed"},
      {"record count", 29, {9, 0, 0, 0}, "Physical record count not correct, error fixed"},
      {"free pointer", 25, {7, 0, 0, 0}, "Invalid next free record pointer, error fixed"},
      {"blob count", 49, {3, 0}, "Invalid BLOB field count in table header, error fixed"},
      {"decimals", 512 + 168, {2}, "Invalid field decimals for field ID in table header, error fixed"},
  };
  for (const Case& c : cases) {
    CreateTable({Field(1, "ID", dtInteger), Field(2, "Name", dtString, 20)});
    Patch(c.offset, c.bytes);
    TTestDataTable table(FEngine);
    auto file = NewFile(table);
    file->OpenFile();
    EXPECT_FALSE(file->RepairHeader(nullptr, false)) << c.what;
    ASSERT_EQ(table.FLog.size(), 1u) << c.what;
    EXPECT_EQ(table.FLog[0], c.line);
    // The repair corrected the copy in memory. Header and definitions are written separately, and
    // both are needed because the cases damage one or the other.
    file->WriteHeader(false);
    file->WriteFieldDefinitions();
    file->CloseFile();

    // Reading the file again proves that the fix reached the disk and not just the object.
    file->OpenFile();
    EXPECT_TRUE(file->CheckHeader()) << c.what;
    if (std::string(c.what) == "blank name") {
      // A blank name cannot be recovered, so the repair makes one up from the field number.
      EXPECT_EQ(file->GetFieldDefinitionByPos(2)->FieldName, "Repaired_Fld2");
    }
  }
}

TEST_F(DataFileTest, VerificationNamesAMissingLocale) {
  CreateTable({Field(1, "ID", dtInteger)});
  // The four bytes read as locale 0x000FFFFF. Opening accepts it, and the missing locale comes to
  // light when CheckHeader is called.
  Patch(189, {0xFF, 0xFF, 0x0F, 0x00});
  TTestDataTable table(FEngine);
  auto file = NewFile(table);
  file->OpenFile();
  EXPECT_EQ(RaisedCode([&] { file->CheckHeader(); }), CORVANE_CANNOTLOADLDDRV);
}

TEST_F(DataFileTest, ClearHeaderEmptiesTheTableAndKeepsItsSettings) {
  CreateTable({Field(1, "ID", dtInteger)});
  TTestDataTable table(FEngine);
  auto file = NewFile(table);
  file->OpenFile();
  AppendRecords(*file, {1, 2});
  // AppendRecords sets IDs directly and does not move the header's counters. These two calls bring
  // both to 1, so the checks below can tell the one that is reset from the one that is kept.
  file->GetNextRecordID();
  file->GetNextBlobSignature();
  file->ClearHeader();
  // Cached records belong to the old contents and have to go, or a later flush could put them back
  // into the emptied table.
  file->FreeBuffers();
  file->WriteHeader(false);
  EXPECT_EQ(Contents().size(), 1280u);
  EXPECT_EQ(file->NextEndingRecord(), 1);
  EXPECT_EQ(file->RecordCount(), 0);
  EXPECT_EQ(file->GetLastRecordID(), 0);
  EXPECT_EQ(file->GetLastBlobSignature(), 1);
  EXPECT_EQ(file->FieldCount(), 1);
  EXPECT_EQ(file->IndexPageSize(), 4096);
}

TEST_F(DataFileTest, AnotherWritersHeaderIsNoticedAndLocksExcludeEachOther) {
  CreateTable({Field(1, "ID", dtInteger)});
  TTestDataTable first_table(FEngine), second_table(FEngine);
  auto first = NewFile(first_table);
  auto second = NewFile(second_table);
  first->OpenFile();
  second->OpenFile();
  // Both files have read the same header, so there is nothing new yet.
  EXPECT_FALSE(second->CheckForChanges());
  AppendRecords(*first, {5});
  // The check compares the header on disk with the one held and takes it over if it differs. The
  // block count is therefore current afterwards, and a second check finds no change.
  EXPECT_TRUE(second->CheckForChanges());
  EXPECT_EQ(second->BlocksInUse(), 1);
  EXPECT_FALSE(second->CheckForChanges());

  EXPECT_TRUE(first->LockRecord(1));
  // Locks count between two file objects even inside one process. A lock held elsewhere gives
  // false here, not an exception.
  EXPECT_FALSE(second->LockRecord(1));
  EXPECT_TRUE(second->LockRecord(2));
  // Record locks stand in the way of a table lock, so both are released before the next attempt.
  EXPECT_FALSE(second->LockTable());
  EXPECT_TRUE(first->UnlockRecord(1));
  EXPECT_TRUE(second->UnlockRecord(2));
  EXPECT_TRUE(second->LockTable());
  // The table lock covers all record numbers, including 3, which does not exist yet.
  EXPECT_FALSE(first->LockRecord(3));
  EXPECT_TRUE(second->UnlockTable());
  EXPECT_TRUE(first->LockSemaphore(1));
  EXPECT_FALSE(second->LockSemaphore(1));
  EXPECT_TRUE(second->LockSemaphore(2));
  EXPECT_TRUE(first->LockRecord(1));  // semaphores lie outside the records
  EXPECT_TRUE(first->UnlockSemaphore(1));
  EXPECT_TRUE(second->UnlockSemaphore(2));
  EXPECT_TRUE(first->UnlockRecord(1));
}

}  // namespace
}  // namespace corvane
