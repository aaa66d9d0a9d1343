/*
 * Drives an index file on disk through creation, writing, damage and reopening, and checks what
 * its header, index definitions and key pages hold afterwards. The fixture joins a temporary
 * folder, an engine, a test table and the index file. Pages come from the cache through GetPage,
 * go back with PutBuffer and reach the disk with FlushBuffers. Header and definitions are written
 * by separate calls, so a test that reopens the file makes those calls first. Damage is patched in
 * while the file is closed, and a particular error code is then expected.
 */
#include "engine/storage/index_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "engine/storage/le_bytes.h"
#include "engine/storage/page.h"
#include "raised_code.h"
#include "test_folder.h"
#include "test_table_files.h"

namespace corvane {
namespace {

// Page 1 starts right behind the header area, so page n lies at kPagesStart + (n - 1) * page size.
constexpr int64_t kPagesStart = int64_t(kIndexHeaderAreaSize);

class IndexFileTest : public ::testing::Test {
 protected:
  IndexFileTest() {
    FEngine.Initialize("corvane.lck");
    FTable.AddField(1, "ID", dtInteger);
    FTable.AddField(2, "Name", dtString, 20);
    FTable.AddField(3, "Photo", dtBlob);
    FFile.SetFileName(Name());
  }
  std::string Name() const { return FFolder / "t.idx"; }

  // Creates the file as a new table does: the automatic primary index,
  // the full-text index, then header and definitions written.
  void CreateNew() {
    FFile.CreateFile();
    FFile.SetIndexDefinition(0, AutoPrimaryIndexDefinition());
    FFile.SetIndexDefinition(kTextIndexPos, NewTextIndexDefinition());
    FFile.WriteHeader(true);
    FFile.WriteIndexDefinitions(true);
  }
  void Reopen() {
    FFile.CloseFile();
    FFile.OpenFile();
  }
  // A secondary index of KeySize key_size with the given form, at position 1.
  void DefineSecondary(uint16_t key_size, uint8_t compression, bool unique) {
    // Goes around AddSecondaryIndex, so key_size is used as given, whatever the Name field would
    // need.
    TIndexDefinition d;
    d.IndexName = "ByName";
    d.KeySize = key_size;
    d.KeyUnique = unique;
    d.KeyCompressionType = compression;
    d.KeyFieldCount = 1;
    d.KeyFields[0] = 2;
    FFile.SetIndexCount(1);
    FFile.SetIndexDefinition(1, d);
  }
  TPage* Page(int32_t pos, int32_t number) {
    // Asking for the number just after the last page appends that page. The caller hands the page
    // back with PutBuffer.
    TPage* page = nullptr;
    EXPECT_TRUE(FFile.GetPage(nullptr, pos, number, page));
    return page;
  }

  // FTable and FFile are built from members declared above them. Destruction runs in reverse, so
  // both are gone before the engine and the folder.
  TTestFolder FFolder;
  TDataEngine FEngine;
  TTestTableFiles FTable{FEngine};
  TIndexFile FFile{FEngine, FTable};
};

TEST_F(IndexFileTest, NewFileHoldsHeaderAndDefinitionsAndOpensWithTheAutomaticPrimaryIndex) {
  CreateNew();
  FFile.CloseFile();
  const std::vector<uint8_t> bytes = FileBytes(Name());
  ASSERT_EQ(bytes.size(), 25'088u);
  EXPECT_EQ(bytes[8], 6);                                       // VersionNum
  EXPECT_EQ(GetLEInt32(bytes.data() + 29), 1);                  // NextEndingPage
  // This definition starts at 24,320 and ends the file, so it takes 768 bytes; its start is the
  // 512-byte header plus 31 * 768.
  const uint8_t* text = bytes.data() + 24'320;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(text) + 1, text[0]), "Sys Text");
  EXPECT_EQ(GetLE16(text + 61), 68);                            // KeySize
  EXPECT_EQ(text[129], 3);                                      // KeyCompressionType
  EXPECT_EQ(text[515], 1);                                      // NoKeyStatistics

  FFile.OpenFile();
  // The count covers secondary indexes; the primary at position 0 and the text index are outside
  // it.
  EXPECT_EQ(FFile.IndexCount(), 0);
  EXPECT_TRUE(FFile.AutoPrimaryIndex());
  EXPECT_EQ(FFile.GetIndexDefinition(0).KeySize, 5);
  EXPECT_TRUE(FFile.GetIndexDefinition(0).KeyUnique);
  EXPECT_EQ(FFile.GetIndexDefinition(kTextIndexPos).IndexName, "Sys Text");
  EXPECT_EQ(FFile.Header().UpdateStamp, 1);
  EXPECT_FALSE(FFile.HeaderDirty());
  // NextEndingPage is 1, so no page exists yet. 0 still passes, as it is also the root number of
  // an empty index.
  EXPECT_FALSE(FFile.IsValidPageNumber(1));
  EXPECT_TRUE(FFile.IsValidPageNumber(0));
}

TEST_F(IndexFileTest, OpenRefusesOtherVersionsSignaturesAndTooManyIndexes) {
  struct Case {
    int64_t offset;
    std::vector<uint8_t> bytes;
    uint16_t code;
  };
  // Byte 8 holds the version, 6 in a good file, and byte 9 belongs to the signature. Byte 33 holds
  // the index count, where 31 is one above the limit.
  const Case cases[] = {
      {8, {5}, CORVANE_OLDVERSION},
      {8, {7}, CORVANE_BADSIGNATURE},
      {9, {0xFF, 0xEE}, CORVANE_BADSIGNATURE},
      {33, {31}, CORVANE_HEADERCORRUPT},
  };
  for (const Case& c : cases) {
    CreateNew();
    FFile.CloseFile();
    PatchFile(Name(), c.offset, c.bytes);
    uint16_t code = 0;
    try {
      FFile.OpenFile();
    } catch (const ECorvaneEngineError& e) {
      code = e.ErrorCode;
      EXPECT_EQ(e.ErrorTableName, "T");
      EXPECT_EQ(e.ErrorDatabaseName, "db");
    }
    EXPECT_EQ(code, c.code) << "offset " << c.offset;
    FFile.CloseFile();
  }
}

TEST_F(IndexFileTest, DefinitionErrorsNameTheIndexTableAndField) {
  CreateNew();
  TIndexDefinition blob_key;
  blob_key.IndexName = "ByPhoto";
  blob_key.KeyFieldCount = 1;
  blob_key.KeyFields[0] = 3;
  try {
    FFile.AddSecondaryIndex(blob_key);
    ADD_FAILURE() << "no error";
  } catch (const ECorvaneEngineError& e) {
    EXPECT_EQ(e.ErrorCode, CORVANE_SEARCHCOLREQD);
    EXPECT_EQ(e.ErrorIndexName, "ByPhoto");
    EXPECT_EQ(e.ErrorFieldName, "Photo");
    EXPECT_EQ(e.ErrorTableName, "T");
    EXPECT_EQ(e.ErrorDatabaseName, "db");
  }
  TIndexDefinition by_name;
  by_name.IndexName = "ByName";
  by_name.KeySize = 22;
  by_name.KeyFieldCount = 1;
  by_name.KeyFields[0] = 2;
  // The first call may replace the automatic primary index. The second meets a defined one and is
  // refused, and its error says Primary although the definition is called ByName.
  FFile.AddPrimaryIndex(by_name);
  try {
    FFile.AddPrimaryIndex(by_name);
    ADD_FAILURE() << "no error";
  } catch (const ECorvaneEngineError& e) {
    EXPECT_EQ(e.ErrorCode, CORVANE_PRIMARYKEYREDEFINE);
    EXPECT_EQ(e.ErrorIndexName, "Primary");
  }
  EXPECT_TRUE(FFile.IndexesAreDirty());
  EXPECT_TRUE(FFile.HeaderDirty());
}

// Keys of a page through the cache, to disk and back, in every leaf form.
class IndexPageFileTest : public IndexFileTest,
                          public ::testing::WithParamInterface<std::tuple<uint8_t, bool, bool>> {};

TEST_P(IndexPageFileTest, LeafKeysSurviveFlushAndReread) {
  const auto [compression, unique, encrypted] = GetParam();
  FTable.FEncrypted = encrypted;
  CreateNew();
  const uint16_t key_size = 12;
  DefineSecondary(key_size, compression, unique);
  // Shared prefixes, zero tails and an all-zero value part.
  std::vector<std::vector<uint8_t>> keys;
  // Sorted keys in groups of eight that share two bytes: i = 10 gives 'A', 'B', 'c', while i = 8
  // gives 'A', 'B' and a zero.
  for (int i = 0; i < 40; ++i) {
    std::vector<uint8_t> key(key_size, 0);
    key[0] = 'A';
    key[1] = uint8_t('A' + i / 8);
    key[2] = uint8_t(i % 8 == 0 ? 0 : 'a' + i % 8);
    if (!unique) PutLE32(key.data() + key_size - 4, uint32_t(i + 1));  // RecordID tail
    keys.push_back(key);
  }
  keys[0].assign(key_size, 0);
  if (!unique) PutLE32(keys[0].data() + key_size - 4, 77);

  TPage* page = Page(1, 1);
  page->SetPageType(ptRootLeaf);
  // InsertKey puts the key behind position at and moves at onto it, so the loop appends in order.
  uint16_t at = 0;
  for (size_t i = 0; i < keys.size(); ++i) {
    page->InsertKey(keys[i].data(), at);
    page->SetRecordNumber(at, int32_t(100 + i));
    page->AdjustPageKeyCompression(at, true, false);
  }
  // The adjustment after each insert has kept a running size, and a full recount must reach the
  // same number. Without compression the size stays 0.
  const uint16_t incremental = page->CompressedSize();
  page->RecalcPageCompressedSize();
  EXPECT_EQ(page->CompressedSize(), incremental);
  EXPECT_EQ(incremental == 0, compression == kcNone);
  FFile.SetRootPageNumber(1, 1);
  FFile.PutBuffer(page);
  ASSERT_TRUE(FFile.FlushBuffers());
  // Until this write the header on disk is the one from CreateNew, which counts no pages.
  FFile.WriteHeader(false);
  FFile.WriteIndexDefinitions(false);
  Reopen();

  const std::vector<uint8_t> bytes = FileBytes(Name());
  ASSERT_EQ(bytes.size(), size_t(kPagesStart + 4096));
  // The size sits at offset 11, behind a type byte, a two-byte key count and the four-byte left
  // and right numbers. Encrypted bytes would not show it.
  if (!encrypted && compression != kcNone) {
    EXPECT_EQ(GetLE16(bytes.data() + kPagesStart + 11), incremental);  // CompressedSize on disk
  }
  page = Page(1, 1);
  ASSERT_EQ(page->NumberOfKeys(), keys.size());
  EXPECT_EQ(page->CompressedSize(), incremental);
  for (size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(std::memcmp(page->GetKey(uint16_t(i + 1)), keys[i].data(), key_size), 0) << i;
    EXPECT_EQ(page->GetRecordNumber(uint16_t(i + 1)), int32_t(100 + i));
  }
  FFile.PutBuffer(page);
}

// Four compression types, each unique and not unique, make eight plain cases; encryption gets two
// of its own.
INSTANTIATE_TEST_SUITE_P(AllForms, IndexPageFileTest,
                         ::testing::Combine(::testing::Values(uint8_t(kcNone), uint8_t(kcLeading),
                                                              uint8_t(kcTrailing), uint8_t(kcFull)),
                                            ::testing::Bool(), ::testing::Values(false)));
INSTANTIATE_TEST_SUITE_P(Encrypted, IndexPageFileTest,
                         ::testing::Values(std::tuple<uint8_t, bool, bool>{kcFull, false, true},
                                           std::tuple<uint8_t, bool, bool>{kcNone, true, true}));

TEST_F(IndexFileTest, PageEntryOperationsAndCounts) {
  CreateNew();
  DefineSecondary(10, kcNone, true);
  std::unique_ptr<TPage> page = FFile.CreatePage(1);
  page->SetPageType(ptLeaf);
  // Behind the 13-byte page header 4,083 bytes remain. A leaf entry takes 10 key bytes and a
  // 4-byte record number: 4083 / 14 gives 291. An interior entry adds a 4-byte lower key count:
  // 4083 / 18 gives 226.
  EXPECT_EQ(page->MaximumKeys(), 291u);
  page->SetPageType(ptInterior);
  EXPECT_EQ(page->MaximumKeys(), 226u);
  EXPECT_EQ(page->GetRecordNumber(1), 0);  // empty page
  EXPECT_EQ(page->GetLowerKeyCount(1), 0);

  const uint8_t a[10] = {'a'}, b[10] = {'b'}, c[10] = {'c'};
  uint16_t at = 0;
  page->InsertKey(b, at);  // b
  EXPECT_EQ(at, 1);
  at = 0;
  page->InsertKey(a, at);  // a b
  EXPECT_EQ(at, 1);
  at = 2;
  page->InsertKey(c, at);  // a b c
  EXPECT_EQ(at, 3);
  for (uint16_t k = 1; k <= 3; ++k) {
    page->SetRecordNumber(k, 10 * k);
    page->SetLowerKeyCount(k, k);  // 1 2 3
  }
  page->IncLowerKeyCount(3);  // 1 2 4
  EXPECT_EQ(page->GetKey(2)[0], 'b');
  EXPECT_EQ(page->TotalLowerKeyCount(), 7);
  // The page key count sums the lower counts in front of an entry: 1 + 2 for the third, nothing
  // for the first.
  EXPECT_EQ(page->GetPageKeyCount(3), 3);
  EXPECT_EQ(page->GetPageKeyCount(1), 0);
  EXPECT_EQ(uint16_t(RaisedCode([&] { page->GetKey(4); })), CORVANE_INDEXCORRUPT);

  // Deleting moves at back to the entry before the removed one, and the count of 4 leaves the
  // total: 1 + 2 = 3.
  at = 3;
  page->DeleteKey(at);  // a b
  EXPECT_EQ(at, 2);
  EXPECT_EQ(page->GetRecordNumber(2), 20);
  EXPECT_EQ(page->TotalLowerKeyCount(), 3);

  page->SetPageType(ptLeaf);
  EXPECT_EQ(page->GetLowerKeyCount(1), 1);
  EXPECT_EQ(page->TotalLowerKeyCount(), 2);
  // A leaf entry stands for one key, so the 99 is ignored and one key precedes the second entry.
  page->SetLowerKeyCount(1, 99);  // no statistics on a leaf
  EXPECT_EQ(page->GetPageKeyCount(2), 1);
  EXPECT_FALSE(page->PageDataOverflowed());
}

TEST_F(IndexFileTest, DamagedPagesRaiseIndexCorruptEveryTime) {
  struct Case {
    const char* what;
    uint8_t compression;
    std::vector<uint8_t> page;  // the first bytes of page 1
  };
  // Header: type, keys (2), left (4), right (4), compressed size (2).
  const Case cases[] = {
      {"unknown page type", kcNone, {9, 1, 0}},
      {"more keys than fit", kcNone, {2, 0xFF, 0x7F}},
      {"more compressed keys than fit", kcFull, {2, 0xF0, 0x0F, 0, 0, 0, 0, 0, 0, 0, 0, 0x10, 0}},
      {"leading count above the key size", kcLeading,
       {2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 30, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 1, 0, 0, 0, 200}},
      {"trailing count above the key size", kcTrailing, {2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 6, 0, 40}},
      {"compressed size that differs", kcTrailing, {2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 99, 0, 11}},
  };
  // Leading and trailing counts tell how many of the 12 key bytes were left out, so 200 and 40 are
  // impossible. A stored size of 99 is more than the single key can fill.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CreateNew();
    DefineSecondary(12, c.compression, true);
    FFile.SetRootPageNumber(1, 1);
    TPage* page = Page(1, 1);  // appended, so that the file has page 1
    page->SetPageType(ptRootLeaf);
    page->SetDirty(true);
    FFile.PutBuffer(page);
    FFile.FlushBuffers();
    FFile.WriteHeader(false);
    FFile.WriteIndexDefinitions(false);
    FFile.CloseFile();
    PatchFile(Name(), kPagesStart, c.page);
    FFile.OpenFile();
    // The second attempt shows that the refused page was not kept in the cache, where it could be
    // handed out without a check.
    for (int attempt = 0; attempt < 2; ++attempt) {
      page = nullptr;
      EXPECT_EQ(RaisedCode([&] { FFile.GetPage(nullptr, 1, 1, page); }), CORVANE_INDEXCORRUPT);
      EXPECT_EQ(page, nullptr);
      EXPECT_EQ(FFile.CachedBuffer(1), nullptr);
      EXPECT_EQ(FFile.BufferCount(), 0);
    }
    FFile.CloseFile();
  }
}

TEST_F(IndexFileTest, EncryptedFileKeepsNoPlainNamesOnDisk) {
  FTable.FEncrypted = true;
  CreateNew();
  FFile.CloseFile();
  const std::vector<uint8_t> bytes = FileBytes(Name());
  // Encryption leaves the file size alone, and it covers the version byte as well as the names.
  ASSERT_EQ(bytes.size(), 25'088u);
  const std::string all(bytes.begin(), bytes.end());
  EXPECT_EQ(all.find("Sys Text"), std::string::npos);
  EXPECT_NE(bytes[8], 6);
  FFile.OpenFile();
  EXPECT_EQ(FFile.GetIndexDefinition(kTextIndexPos).IndexName, "Sys Text");
  EXPECT_TRUE(FFile.AutoPrimaryIndex());
}

TEST_F(IndexFileTest, RepairRemovesAnIndexWhoseKeysCannotFitThreeToAPage) {
  FTable.FIndexPageSize = 1024;  // three keys of at most 337 bytes
  // A key over this field needs at least 400 bytes, well above the 337 that fit.
  FTable.AddField(4, "Long", dtString, 400);
  CreateNew();
  TIndexDefinition d;
  d.IndexName = "ByLong";
  d.KeyUnique = true;
  d.KeyFieldCount = 1;
  d.KeyFields[0] = 4;
  FFile.AddSecondaryIndex(d);
  // Both writes clear the dirty flags, so a flag set after the verify run would have to come from
  // that run.
  FFile.WriteIndexDefinitions(true);
  FFile.WriteHeader(true);
  EXPECT_EQ(RaisedCode([&] { FFile.CheckHeader(); }), CORVANE_HEADERCORRUPT);

  EXPECT_FALSE(FFile.RepairHeader(nullptr, true));  // verify only: nothing changes
  EXPECT_EQ(FFile.IndexCount(), 1);
  EXPECT_FALSE(FFile.IndexesAreDirty());
  ASSERT_EQ(FTable.FLog.size(), 1u);
  EXPECT_EQ(FTable.FLog[0].rfind("Invalid key size of ", 0), 0u);
  EXPECT_EQ(FTable.FLog[0].find("error fixed"), std::string::npos);

  FTable.FLog.clear();
  // False reports that damage was found, even though it has been repaired; CheckHeader passes
  // afterwards.
  EXPECT_FALSE(FFile.RepairHeader(nullptr, false));
  ASSERT_EQ(FTable.FLog.size(), 1u);
  EXPECT_NE(FTable.FLog[0].find(" for index ByLong, error fixed and index removed"), std::string::npos);
  EXPECT_EQ(FFile.IndexCount(), 0);
  EXPECT_TRUE(FFile.IndexesAreDirty());
  EXPECT_TRUE(FFile.CheckHeader());
}

TEST_F(IndexFileTest, ClearHeaderCutsThePagesAndEmptiesEveryIndex) {
  CreateNew();
  DefineSecondary(10, kcNone, true);
  for (int32_t n = 1; n <= 3; ++n) {
    TPage* page = Page(1, n);
    page->SetPageType(ptLeaf);
    page->SetDirty(true);
    FFile.PutBuffer(page);
  }
  FFile.SetRootPageNumber(1, 2);
  FFile.FlushBuffers();
  FFile.WriteHeader(true);
  EXPECT_EQ(FileBytes(Name()).size(), size_t(kPagesStart + 3 * 4096));
  // Cached pages have to go before the file is cut, or the cache would hold pages that the file no
  // longer has.
  FFile.FreeBuffers();
  FFile.ClearHeader();
  EXPECT_EQ(FileBytes(Name()).size(), size_t(kPagesStart));
  EXPECT_EQ(FFile.GetRootPageNumber(1), 0);
  EXPECT_EQ(FFile.GetNextFreePageNumber(), 1);
  EXPECT_EQ(FFile.IndexCount(), 1);  // the definitions stay
  EXPECT_TRUE(FFile.HeaderDirty());
}

}  // namespace
}  // namespace corvane
