// Upgrade of tables in the older file formats, written by the old-table
// fixture writer, and the refusals and failure paths of the upgrade.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <random>
#include <set>

#include "engine/cursor/btree_index.h"
#include "engine/cursor/btree_pages.h"
#include "engine/cursor/old_data_converter.h"
#include "engine/storage/bcd.h"
#include "engine/storage/blob_buffer.h"
#include "engine/storage/index_file.h"
#include "engine/storage/locale_settings.h"
#include "cursor_table_support.h"
#include "tests/fixtures/file_damage.h"
#include "tests/fixtures/old_table_writer.h"

namespace corvane {
namespace {

constexpr uint16_t kID = 1, kName = 2, kAmount = 3, kNotes = 4, kStamp = 5, kOldRecordID = 6, kExtra = 7;

std::string Pattern(size_t size, char first) {
  std::string s;
  for (size_t i = 0; i < size; ++i) s.push_back(char(first + int(i % 23)));
  return s;
}

// "3.00" tables already store constraint texts in their current form.
std::vector<TOldField> SampleFields(uint8_t version = kOldVersion200) {
  return {
      {.Name = "ID", .DataType = dtInteger, .SubType = stAutoInc},
      {.Name = "Name", .DataType = dtString, .Length = 20},
      {.Name = "Amount", .DataType = dtBCD, .Decimals = 2},
      {.Name = "Notes", .DataType = dtBlob, .SubType = stMemo},
      {.Name = "Stamp", .DataType = dtTimeStamp, .Default = version < kOldVersion300 ? "NOW" : "CURRENT_TIMESTAMP"},
      {.Name = "recordid", .DataType = dtInteger},
      {.Name = "Extra", .DataType = dtBlob, .SubType = 23},  // no longer a BLOB subtype
  };
}

const double kStampValue = double(DateToDayNumber(2003, 11, 27)) * 86400000.0 + 37800000.0;

// Record 3 is deleted, record 4 carries RecordID 9; the BLOBs span several
// 82-byte blocks.
std::vector<TOldRecord> SampleRecords() {
  return {
      {.Values = {OldInt(1), OldText("delta words"), OldBCDValue(1250, 2), OldBlobValue("alpha notes " + Pattern(300, 'a')),
                  OldFloat(kStampValue), OldInt(11), OldBlobValue(Pattern(90, 'K'))}},
      {.Values = {OldInt(2), OldText("Bravo"), OldBCDValue(-35, 1), OldNull(), OldNull(), OldInt(12),
                  OldBlobValue("x")}},
      {.Values = {OldInt(3), OldText("Gone"), OldBCDValue(5, 0), OldBlobValue("deleted text"), OldNull(), OldInt(13),
                  OldNull()},
       .Deleted = true},
      {.Values = {OldInt(4), OldText("alpha"), OldBCDValue(1234500, 4), OldBlobValue("bravo charlie"),
                  OldFloat(kStampValue + 1000), OldNull(), OldNull()},
       .RecordID = 9},
      {.Values = {OldInt(5), OldNull(), OldNull(), OldBlobValue(Pattern(170, 'A')), OldNull(), OldInt(15),
                  OldBlobValue(Pattern(500, 'b'))}},
  };
}

std::vector<TOldIndex> SampleIndexes() {
  return {{.Name = "ID", .KeyFields = {kID}, .Unique = true},
          {.Name = "ByName", .KeyFields = {kName}, .CaseInsensitive = true},
          {.Name = "ByAmount", .KeyFields = {kAmount}, .Descending = true}};
}

TCurrency CurrencyOf(const TOldBCD& value) {
  TCurrency c = value.Digits;
  for (int p = value.Places; p < 4; ++p) c *= 10;
  for (int p = 4; p < value.Places; ++p) c /= 10;
  return c;
}

void CollectLog(void* ClientData, const std::string& Line) {
  static_cast<std::vector<std::string>*>(ClientData)->push_back(Line);
}

using TSteps = std::vector<std::pair<std::string, uint16_t>>;
void CollectStep(void* ClientData, const std::string& Step, uint16_t PercentDone) {
  static_cast<TSteps*>(ClientData)->emplace_back(Step, PercentDone);
}

class TableUpgradeTest : public CursorTableTest {
 protected:
  TableUpgradeTest() {
    std::filesystem::create_directory(Folder / "work");
    Session->SetPrivateDirectory(Folder / "work");
  }

  TOldTableFiles WriteSample(const std::string& name, uint8_t version, bool with_text_index = true) {
    TOldTableOptions options;
    if (version == kOldVersion300 && with_text_index) options.TextIndex.KeyFields = {kName, kNotes};
    return WriteOldTable(Folder.Path(), name, version, SampleFields(version), SampleIndexes(), SampleRecords(),
                         options);
  }

  // Runs the upgrade on a closed exclusive cursor, collecting the log.
  void Upgrade(const std::string& name) {
    auto cursor = NewCursor(name);
    cursor->SetExclusive(true);
    cursor->SetLogCallback(&Log, &CollectLog);
    cursor->SetSteppedProgressCallback(&Steps, &CollectStep);
    cursor->UpgradeTable(true, true);
  }

  bool Logged(const std::string& line) const { return std::find(Log.begin(), Log.end(), line) != Log.end(); }
  bool LoggedPrefix(const std::string& prefix) const {
    return std::any_of(Log.begin(), Log.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
  }

  std::map<std::string, std::vector<uint8_t>> Snapshot(const std::string& sub = "") const {
    std::map<std::string, std::vector<uint8_t>> files;
    for (const auto& entry : std::filesystem::directory_iterator(Folder / sub))
      if (entry.is_regular_file()) files[entry.path().filename().string()] = ReadFileBytes(entry.path().string());
    return files;
  }

  std::vector<std::string> Log;
  TSteps Steps;
};

// ---- Tables left alone -------------------------------------------------

struct TLeftAloneCase {
  const char* Name;
  int VersionByte;  // -1: a table of the current format
  const char* Line;
};

const TLeftAloneCase kLeftAlone[] = {
    {"Current", -1, "Current is already at the highest table version of 4.00, upgrade aborted"},
    {"Newer", 7, "Newer is already at a higher table version then the current engine version, upgrade aborted"},
    {"Newest", 200, "Newest is already at a higher table version then the current engine version, upgrade aborted"},
};

class TableUpgradeLeftAloneTest : public TableUpgradeTest, public testing::WithParamInterface<TLeftAloneCase> {};

TEST_P(TableUpgradeLeftAloneTest, LogsWhyAndTouchesNothing) {
  const TLeftAloneCase& c = GetParam();
  if (c.VersionByte < 0) {
    MakeTable(c.Name);
  } else {
    const TOldTableFiles files = WriteSample(c.Name, kOldVersion300);
    PatchFileBytes(files.DataPath, 8, {uint8_t(c.VersionByte)});
  }
  const auto before = Snapshot();
  Upgrade(c.Name);
  EXPECT_EQ(Log, std::vector<std::string>{c.Line});
  EXPECT_EQ(Snapshot(), before);
  EXPECT_TRUE(Snapshot("work").empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, TableUpgradeLeftAloneTest, testing::ValuesIn(kLeftAlone),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---- Cursor state refused ----------------------------------------------

struct TRefusalCase {
  const char* Name;
  bool Open, Exclusive, ReadOnly;
  uint16_t Code;
};

const TRefusalCase kRefusals[] = {
    {"Open", true, true, false, CORVANE_TABLEOPEN},
    {"Shared", false, false, false, CORVANE_NEEDEXCLACCESS},
    {"ReadOnly", false, true, true, CORVANE_OSEACCES},
};

class TableUpgradeRefusalTest : public TableUpgradeTest, public testing::WithParamInterface<TRefusalCase> {};

TEST_P(TableUpgradeRefusalTest, RaisesBeforeReadingTheTable) {
  const TRefusalCase& c = GetParam();
  MakeTable("T");
  auto cursor = NewCursor("T");
  cursor->SetExclusive(c.Exclusive);
  cursor->SetReadOnly(c.ReadOnly);
  if (c.Open) cursor->OpenCursor();
  EXPECT_EQ(RaisedCode([&] { cursor->UpgradeTable(false, false); }), c.Code);
}

INSTANTIATE_TEST_SUITE_P(Cases, TableUpgradeRefusalTest, testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---- Every old version -------------------------------------------------

class TableUpgradeVersionTest : public TableUpgradeTest, public testing::WithParamInterface<uint8_t> {
 protected:
  // Every active record read back in physical order against the records
  // written, by physical number.
  void CheckRecords(TDataCursor& cursor, const std::vector<TOldRecord>& records) {
    cursor.SetIndexPos(kPhysicalOrderPos);
    cursor.SetToBegin();
    std::vector<uint8_t> record(cursor.RecordSize());
    std::set<uint32_t> seen;
    while (cursor.GetNextRecord(record.data()) == 0) {
      const uint32_t number = cursor.CurRecordNumber();
      ASSERT_GE(number, 1u);
      ASSERT_LE(number, records.size());
      seen.insert(number);
      const TOldRecord& old = records[number - 1];
      EXPECT_FALSE(old.Deleted);
      EXPECT_EQ(GetRecordID(record.data()), old.RecordID.value_or(int32_t(number)));
      bool blank = false;
      int32_t id = 0;
      cursor.GetField(kID, record.data(), &id, blank);
      EXPECT_EQ(id, std::get<int64_t>(old.Values[kID - 1]));
      char name[21] = {};
      cursor.GetField(kName, record.data(), name, blank);
      if (const auto* text = std::get_if<std::string>(&old.Values[kName - 1])) {
        EXPECT_FALSE(blank);
        EXPECT_EQ(std::string(name), *text);
      } else {
        EXPECT_TRUE(blank);
      }
      uint8_t bcd[ENGINE_BCD_SIZE] = {};
      cursor.GetField(kAmount, record.data(), bcd, blank);
      if (const auto* amount = std::get_if<TOldBCD>(&old.Values[kAmount - 1])) {
        EXPECT_FALSE(blank);
        EXPECT_EQ(EngineBCDToCurrency(bcd), CurrencyOf(*amount)) << "record " << number;
      } else {
        EXPECT_TRUE(blank);
      }
      double stamp = 0;
      cursor.GetField(kStamp, record.data(), &stamp, blank);
      if (const auto* value = std::get_if<double>(&old.Values[kStamp - 1])) {
        EXPECT_EQ(stamp, *value);
      } else {
        EXPECT_TRUE(blank);
      }
      for (uint16_t field : {kNotes, kExtra}) {
        const auto* blob = std::get_if<TOldBlob>(&old.Values[field - 1]);
        EXPECT_EQ(ReadBlob(cursor, field, record.data()), blob != nullptr ? blob->Bytes : std::string())
            << "record " << number << " field " << field;
      }
    }
    std::set<uint32_t> active;
    for (size_t i = 0; i < records.size(); ++i)
      if (!records[i].Deleted) active.insert(uint32_t(i + 1));
    EXPECT_EQ(seen, active);
  }

  static std::string ReadBlob(TDataCursor& cursor, uint16_t field, uint8_t* record) {
    int32_t size = 0;
    cursor.OpenBlob(field, record, bomRead, false, false, size);
    std::string bytes(size_t(std::max(size, 0)), '\0');
    uint32_t got = 0;
    if (size > 0) cursor.GetBlob(field, record, 0, bytes.data(), uint32_t(size), got, false);
    cursor.FreeBlob(field, record, false, false);
    bytes.resize(got);
    return bytes;
  }

  // The active records by physical number.
  static std::vector<std::pair<uint32_t, std::vector<uint8_t>>> ActiveRecords(TDataCursor& cursor) {
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> records;
    cursor.SetIndexPos(kPhysicalOrderPos);
    cursor.SetToBegin();
    std::vector<uint8_t> record(cursor.RecordSize());
    while (cursor.GetNextRecord(record.data()) == 0) records.emplace_back(cursor.CurRecordNumber(), record);
    return records;
  }

  // Each B-tree sound by the tree checks, holding one key per active
  // record, each found on its path.
  void CheckIndexes(TDataCursor& cursor, int32_t active) {
    TDataTable& table = *cursor.DataTable();
    const auto records = ActiveRecords(cursor);
    ASSERT_EQ(int32_t(records.size()), active);
    for (uint8_t pos = 0; pos <= cursor.IndexCount(); ++pos) {
      SCOPED_TRACE(int(pos));
      cursor.SelectIndex(pos);
      const TBTreeIndexState state{.IndexPos = pos, .KeySize = cursor.KeySize(), .KeyUnique = cursor.KeyUnique(),
                                   .NoKeyStatistics = cursor.NoKeyStatistics(), .IndexName = cursor.IndexName()};
      TIndexFilePages pages(table.IndexFile(), &cursor);
      TBTreeIndex tree(pages, cursor, state);
      const int32_t root = pages.GetRootPageNumber(pos);
      ASSERT_NE(root, 0);
      EXPECT_TRUE(tree.VerifyIndexPage(root, nullptr, active, table.PhysicalRecordsUsed()));
      std::vector<uint8_t> key(cursor.KeySize());
      for (const auto& [number, record] : records) {
        std::fill(key.begin(), key.end(), 0);
        cursor.GetKeyValues(record.data(), key.data());
        EXPECT_TRUE(tree.VerifyKeyPath(key.data(), int32_t(number))) << "record " << number;
      }
      int32_t ic = 0, is = 0, ec = 0, es = 0, keys = 0;
      cursor.GetIndexSpaceStats(pos, ic, is, ec, es, keys);
      EXPECT_EQ(keys, active);
    }
  }
};

TEST_P(TableUpgradeVersionTest, RecordsBlobsAndIndexesComeThrough) {
  const uint8_t version = GetParam();
  const TOldTableFiles files = WriteSample("Old", version);
  const auto before = Snapshot();
  Upgrade("Old");

  EXPECT_TRUE(LoggedPrefix("Upgrade of table Old to version 4.00 started at "));
  EXPECT_TRUE(Logged("Field name 'recordid' is a reserved field name and has been changed to '_recordid'"));
  EXPECT_TRUE(Logged("Field definitions of Old upgraded to latest table version 4.00"));
  EXPECT_TRUE(Logged("5 records of Old upgraded to latest table version 4.00"));
  EXPECT_TRUE(Logged("Index definitions of Old upgraded to latest table version 4.00"));
  EXPECT_TRUE(Logged("BLOB header of Old upgraded to latest table version 4.00"));
  EXPECT_TRUE(LoggedPrefix("Repair of table Old started at "));
  EXPECT_TRUE(Logged("Indexes do not match record data and are invalid, starting to fix indexes"));
  EXPECT_TRUE(Logged("Invalid total record count of 0, error fixed"));
  EXPECT_TRUE(LoggedPrefix("Upgrade of table Old to version 4.00 completed at "));
  ASSERT_FALSE(Log.empty());
  EXPECT_EQ(Log.back().rfind("Upgrade of table Old to version 4.00 completed at ", 0), 0u);

  // Each phase reports rising percentages and 100 once, in phase order:
  // the conversion's, then the final repair's.
  const std::vector<std::string> phases = {"Upgrading field definitions for Old",
                                           "Upgrading records for Old",
                                           "Upgrading index definitions for Old",
                                           "Upgrading BLOB blocks for Old",
                                           "Repairing headers",
                                           "Repairing record, index, and BLOB data",
                                           "Repairing indexes"};
  std::vector<std::string> seen;
  for (size_t i = 0; i < Steps.size(); ++i) {
    if (seen.empty() || seen.back() != Steps[i].first) seen.push_back(Steps[i].first);
    if (i > 0 && Steps[i - 1].first == Steps[i].first) {
      EXPECT_GT(Steps[i].second, Steps[i - 1].second);
    }
    if (Steps[i].second == 100) {
      EXPECT_TRUE(i + 1 == Steps.size() || Steps[i + 1].first != Steps[i].first);
    }
  }
  EXPECT_EQ(seen, phases);
  for (const std::string& phase : phases)
    EXPECT_EQ(std::count(Steps.begin(), Steps.end(), std::make_pair(phase, uint16_t(100))), 1) << phase;

  // The old files are kept under the upgrade extensions; no work file stays.
  EXPECT_EQ(ReadFileBytes(Folder / "Old.dup"), before.at("Old.dat"));
  EXPECT_EQ(ReadFileBytes(Folder / "Old.iup"), before.at("Old.idx"));
  EXPECT_EQ(ReadFileBytes(Folder / "Old.bup"), before.at("Old.blb"));
  EXPECT_TRUE(Snapshot("work").empty());

  auto cursor = NewCursor("Old");
  cursor->SetExclusive(true);
  cursor->OpenCursor();
  EXPECT_EQ(cursor->VersionNum(), "4.00");
  EXPECT_EQ(cursor->TotalRecordCount(), 4);
  EXPECT_EQ(cursor->LastAutoIncID(), 9);
  EXPECT_EQ(cursor->GetFieldDefinition(kOldRecordID)->FieldName, "_recordid");
  EXPECT_EQ(cursor->GetFieldDefinition(kStamp)->Default, "CURRENT_TIMESTAMP");
  EXPECT_EQ(cursor->GetFieldDefinition(kNotes)->SubType, stMemo);
  EXPECT_EQ(cursor->GetFieldDefinition(kExtra)->SubType, stNone);
  EXPECT_EQ(cursor->IndexCount(), 2);
  EXPECT_EQ(cursor->GetIndexDefinition(1).IndexName, "ByName");
  EXPECT_TRUE(cursor->GetIndexDefinition(1).KeyCaseInsensitive);
  EXPECT_TRUE(cursor->GetIndexDefinition(2).KeyDescending);

  CheckRecords(*cursor, SampleRecords());
  CheckIndexes(*cursor, 4);

  if (version == kOldVersion300) {
    // The full-text index holds every word of the records' text fields.
    for (const auto& [number, record] : ActiveRecords(*cursor))
      EXPECT_TRUE(cursor->VerifyTextWords(record.data(), int32_t(number))) << "record " << number;
    EXPECT_NE(cursor->DataTable()->IndexFile().GetRootPageNumber(kTextIndexPos), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Versions, TableUpgradeVersionTest,
                         testing::Values(kOldVersion100, kOldVersion102, kOldVersion104, kOldVersion108,
                                         kOldVersion200, kOldVersion300),
                         [](const auto& info) { return "V" + std::to_string(int(info.param)); });

// ---- Stored full-text parameters of "3.00" tables ------------------------

// Parameter pages as a table of the current format stores them, taken from
// such a table's index file: two pages of stop words.
std::vector<std::vector<uint8_t>> ParameterPages(TDataCursor& cursor, const std::vector<std::string>& stop_words) {
  cursor.SetExclusive(true);
  cursor.OpenCursor();
  TStringList list;
  for (const std::string& word : stop_words) list.Add(word);
  const TTextIndexParams defaults = TEngineHooks::GetDefaultTextIndexParams();
  cursor.SetTextIndexParams(&list, defaults.SpaceChars, defaults.IncludeChars);
  cursor.WriteTextIndexParams();
  TDataTable& table = *cursor.DataTable();
  const int32_t first = table.GetDataRootPageNumber(kTextIndexPos);
  const std::string index_path = table.IndexFile().FileName();
  cursor.CloseCursor(false);
  const std::vector<uint8_t> file = ReadFileBytes(index_path);
  std::vector<std::vector<uint8_t>> pages;
  for (int32_t number = first; number != 0;) {
    const size_t at = kIndexHeaderAreaSize + size_t(number - 1) * 4096;
    pages.emplace_back(file.begin() + ptrdiff_t(at), file.begin() + ptrdiff_t(at + 4096));
    number = GetLEInt32(pages.back().data() + 7);
  }
  return pages;
}

TEST_F(TableUpgradeTest, StoredTextParametersAreCopiedInChainOrderAndRead) {
  std::vector<std::string> stop_words;
  for (int i = 0; i < 600; ++i) stop_words.push_back("stop" + std::to_string(1000 + i));
  stop_words.push_back("charlie");
  MakeTable("Params");
  const auto pages = ParameterPages(*NewCursor("Params"), stop_words);
  ASSERT_EQ(pages.size(), 2u);

  TOldTableOptions options;
  // Old pages 5 then 2: the chain does not follow the page numbers.
  options.TextIndex = {.KeyFields = {kName, kNotes}, .ParamPages = {{5, pages[0]}, {2, pages[1]}}};
  WriteOldTable(Folder.Path(), "Old", kOldVersion300, SampleFields(kOldVersion300), SampleIndexes(), SampleRecords(),
                options);
  Upgrade("Old");

  // The final repair writes the parameters anew; every stop word of both
  // old pages, read in chain order, is there.
  auto cursor = NewCursor("Old");
  cursor->SetExclusive(true);
  cursor->OpenCursor();
  EXPECT_NE(cursor->DataTable()->GetDataRootPageNumber(kTextIndexPos), 0);
  const TLocaleStringList& words = cursor->TextStopWords();
  EXPECT_EQ(words.Count(), int(stop_words.size()));
  for (const std::string& word : stop_words) {
    int at = 0;
    EXPECT_TRUE(words.Find(word, at)) << word;
  }
  // The words of the records are indexed without the stop words.
  std::vector<uint8_t> record(cursor->RecordSize());
  cursor->SetIndexPos(kPhysicalOrderPos);
  cursor->SetToBegin();
  while (cursor->GetNextRecord(record.data()) == 0)
    EXPECT_TRUE(cursor->VerifyTextWords(record.data(), int32_t(cursor->CurRecordNumber())));
}

// ---- Old BCD values ----------------------------------------------------

struct TBCDCase {
  int64_t Digits;
  uint8_t Places;
};

const TBCDCase kBCDCases[] = {{0, 0}, {7, 0}, {1250, 2}, {-1250, 2}, {-35, 1}, {123456789, 4}, {1, 4},
                              {-922337203685, 3}, {99999, 0}};

class TableUpgradeBCDTest : public TableUpgradeTest, public testing::WithParamInterface<uint8_t> {};

TEST_P(TableUpgradeBCDTest, OldValuesDecode) {
  std::vector<TOldField> fields = {{.Name = "Amount", .DataType = dtBCD, .Decimals = 4}};
  std::vector<TOldRecord> records;
  for (const TBCDCase& c : kBCDCases) records.push_back({.Values = {OldBCDValue(c.Digits, c.Places)}});
  WriteOldTable(Folder.Path(), "Money", GetParam(), fields, {}, records);
  Upgrade("Money");
  EXPECT_FALSE(std::filesystem::exists(Folder / "Money.blb"));  // no BLOB field, no BLOB file
  EXPECT_FALSE(std::filesystem::exists(Folder / "Money.bup"));
  auto cursor = NewCursor("Money");
  cursor->OpenCursor();
  cursor->SetIndexPos(kPhysicalOrderPos);
  cursor->SetToBegin();
  std::vector<uint8_t> record(cursor->RecordSize());
  for (const TBCDCase& c : kBCDCases) {
    ASSERT_EQ(cursor->GetNextRecord(record.data()), 0);
    uint8_t bcd[ENGINE_BCD_SIZE] = {};
    bool blank = true;
    cursor->GetField(1, record.data(), bcd, blank);
    EXPECT_FALSE(blank);
    EXPECT_EQ(EngineBCDToCurrency(bcd), CurrencyOf({c.Digits, c.Places})) << c.Digits << " / 10^" << int(c.Places);
  }
}

INSTANTIATE_TEST_SUITE_P(Versions, TableUpgradeBCDTest, testing::Values(kOldVersion100, kOldVersion108, kOldVersion200),
                         [](const auto& info) { return "V" + std::to_string(int(info.param)); });

// ---- Constraint texts --------------------------------------------------

struct TConstraintCase {
  const char* Text;
  uint8_t DataType;
  const char* Expected;
};

// Read with a day-first local date format and a comma as decimal separator.
const TConstraintCase kConstraintCases[] = {
    {"NOW", dtTimeStamp, "CURRENT_TIMESTAMP"},
    {"now", dtTimeStamp, "CURRENT_TIMESTAMP"},
    {"DATE", dtTimeStamp, "CURRENT_DATE"},
    {"TIME", dtTimeStamp, "CURRENT_TIME"},
    {"Date", dtDate, "CURRENT_DATE"},
    {"TIME", dtTime, "CURRENT_TIME"},
    {"05/03/2024", dtDate, "2024-03-05"},
    {"05/03/2024", dtTimeStamp, "2024-03-05 00:00"},  // read as a date and time
    {"31/02/2024", dtDate, "31/02/2024"},  // not a date: kept
    {"12,5", dtFloat, "12.5"},
    {"12,5", dtBCD, "12.5"},
    {"NOW", dtString, "NOW"},
    {"12,5", dtInteger, "12,5"},
    {"", dtDate, ""},
};

class ConstraintTextTest : public testing::TestWithParam<TConstraintCase> {
 protected:
  ConstraintTextTest() : FSaved(CurrentLocaleSettings()) {
    TLocaleSettings local = AnsiLocaleSettings();
    local.ShortDateFormat = "dd/mm/yyyy";
    local.DateSeparator = '/';
    local.DecimalSeparator = ',';
    SetCurrentLocaleSettings(local);
  }
  ~ConstraintTextTest() override { SetCurrentLocaleSettings(FSaved); }
  TLocaleSettings FSaved;
};

TEST_P(ConstraintTextTest, BecomesItsCurrentForm) {
  const TConstraintCase& c = GetParam();
  EXPECT_EQ(TOldDataConverter::ConvertConstraintText(c.Text, c.DataType), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ConstraintTextTest, testing::ValuesIn(kConstraintCases));

// ---- Failures leave the table as it was --------------------------------

struct TDamageCase {
  const char* Name;
  const char* File;  // extension of the damaged file
  int64_t KeepBytes;  // negative: that many bytes fewer than the file has
  uint16_t Code;
};

const TDamageCase kDamage[] = {
    {"IndexHeaderCut", ".idx", 1000, CORVANE_READERR},
    {"IndexEmpty", ".idx", 0, CORVANE_READERR},
    {"BlobBlocksCut", ".blb", 700, CORVANE_MEMOCORRUPT},
    {"DataRecordsCut", ".dat", -10, CORVANE_FILECORRUPT},
    {"DataDefinitionsCut", ".dat", 300, CORVANE_HEADERCORRUPT},
};

class TableUpgradeDamageTest : public TableUpgradeTest, public testing::WithParamInterface<TDamageCase> {};

TEST_P(TableUpgradeDamageTest, RaisesAndKeepsAllThreeOriginals) {
  const TDamageCase& c = GetParam();
  WriteSample("Old", kOldVersion200);
  const std::string damaged = Folder / (std::string("Old") + c.File);
  TruncateFileTo(damaged, c.KeepBytes >= 0 ? c.KeepBytes : FileSize(damaged) + c.KeepBytes);
  const auto before = Snapshot();
  EXPECT_EQ(RaisedCode([&] { Upgrade("Old"); }), c.Code);
  EXPECT_EQ(Snapshot(), before);
  EXPECT_TRUE(Snapshot("work").empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, TableUpgradeDamageTest, testing::ValuesIn(kDamage),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(TableUpgradeTest, ASwapRefusedHalfwayPutsTheOldFilesBack) {
  WriteSample("Old", kOldVersion200);
  // The index file cannot take its upgrade name: the data file was already
  // renamed to its own and must come back.
  std::filesystem::create_directory(Folder / "Old.iup");
  const auto before = Snapshot();
  EXPECT_NE(RaisedCode([&] { Upgrade("Old"); }), 0);
  EXPECT_EQ(Snapshot(), before);
  EXPECT_TRUE(Snapshot("work").empty());
  EXPECT_FALSE(LoggedPrefix("Upgrade of table Old to version 4.00 completed at "));
}

// Random damage to any of the three old files: the upgrade either completes
// or raises an engine error, and a completed table reads back.
TEST_F(TableUpgradeTest, RandomDamageNeverEscapesAsAnythingButAnEngineError) {
  const uint8_t versions[] = {kOldVersion100, kOldVersion108, kOldVersion200, kOldVersion300};
  const char* extensions[] = {".dat", ".idx", ".blb"};
  std::mt19937 random(20);
  int completed = 0, refused = 0;
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    const std::string name = "Hurt" + std::to_string(round);
    WriteSample(name, versions[round % 4]);
    const std::string path = Folder / (name + extensions[random() % 3]);
    const int64_t size = FileSize(path);
    for (int flips = 0; flips < 3; ++flips) FlipFileBytes(path, int64_t(random() % uint64_t(size)), 1 + random() % 4);
    try {
      Upgrade(name);
      auto cursor = NewCursor(name);
      cursor->SetExclusive(true);
      cursor->OpenCursor();
      cursor->SetIndexPos(kPhysicalOrderPos);
      cursor->SetToBegin();
      std::vector<uint8_t> record(cursor->RecordSize());
      while (cursor->GetNextRecord(record.data()) == 0) {
        int32_t blob_size = 0;
        cursor->OpenBlob(kNotes, record.data(), bomRead, false, false, blob_size);
        cursor->FreeBlob(kNotes, record.data(), false, false);
      }
      ++completed;
    } catch (const ECorvaneEngineError&) {
      ++refused;
    }
  }
  EXPECT_EQ(completed + refused, 60);
  EXPECT_GT(refused, 0);
}

// ---- Encrypted old tables ----------------------------------------------

struct TPasswordCase {
  const char* Name;
  int Answer;  // -1: no prompt installed; 0: the prompt gives up; 1: it adds a password
  uint16_t Code;
};

bool GivePassword(void* ClientData) {
  static_cast<TDataSession*>(ClientData)->AddPassword("guess");
  return true;
}
bool GiveUp(void*) { return false; }

const TPasswordCase kPasswordCases[] = {
    {"NoPrompt", -1, CORVANE_NOTSUFFTABLERIGHTS},
    {"Refused", 0, CORVANE_NOTSUFFTABLERIGHTS},
    {"Given", 1, CORVANE_OLDVERSION},
};

class TableUpgradeEncryptedTest : public TableUpgradeTest, public testing::WithParamInterface<TPasswordCase> {};

TEST_P(TableUpgradeEncryptedTest, CannotBeReadAndStaysAsItWas) {
  const TPasswordCase& c = GetParam();
  TOldTableOptions options;
  options.Encrypted = true;
  WriteOldTable(Folder.Path(), "Secret", kOldVersion200, SampleFields(), SampleIndexes(), SampleRecords(), options);
  if (c.Answer == 0) Session->SetPasswordCallback(Session, &GiveUp);
  if (c.Answer == 1) Session->SetPasswordCallback(Session, &GivePassword);
  const auto before = Snapshot();
  std::string message;
  try {
    Upgrade("Secret");
    ADD_FAILURE() << "upgraded";
  } catch (const ECorvaneEngineError& e) {
    EXPECT_EQ(e.ErrorCode, c.Code);
    message = e.ErrorMessage;
  }
  if (c.Code == CORVANE_OLDVERSION) {
    EXPECT_EQ(message, "Encrypted tables of older versions cannot be read or upgraded");
    EXPECT_TRUE(Logged("Encrypted tables of older versions cannot be read or upgraded, upgrade of table Secret aborted"));
  }
  EXPECT_EQ(Snapshot(), before);
  EXPECT_TRUE(Snapshot("work").empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, TableUpgradeEncryptedTest, testing::ValuesIn(kPasswordCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---- The final repair ----------------------------------------------------

constexpr uint16_t kRCode = 2, kRName = 3, kRNotes = 4;

std::vector<TOldField> RepairFields() {
  return {{.Name = "ID", .DataType = dtInteger, .SubType = stAutoInc},
          {.Name = "Code", .DataType = dtInteger},
          {.Name = "Name", .DataType = dtString, .Length = 10},
          {.Name = "Notes", .DataType = dtBlob, .SubType = stMemo}};
}

// Records 1 and 2 share their unique primary key, records 3 and 4 their
// unique secondary key; records 1 and 3 carry RecordID 0, record 4 the
// RecordID of record 2; the stored counter (3) lies below the RecordIDs
// (up to 8) and the auto-increment values (up to 40).
std::vector<TOldRecord> RepairRecords() {
  return {{.Values = {OldInt(1), OldInt(10), OldText("alpha"), OldBlobValue("first of ten")}, .RecordID = 0},
          {.Values = {OldInt(2), OldInt(10), OldText("bravo"), OldBlobValue("second of ten")}},
          {.Values = {OldInt(3), OldInt(30), OldText("carla"), OldNull()}, .RecordID = 0},
          {.Values = {OldInt(40), OldInt(40), OldText("CARLA"), OldBlobValue("twin name")}, .RecordID = 2},
          {.Values = {OldInt(5), OldInt(50), OldText("echo"), OldNull()}, .RecordID = 8}};
}

std::vector<TOldIndex> RepairIndexes() {
  return {{.Name = "Code", .KeyFields = {kRCode}, .Unique = true},
          {.Name = "ByName", .KeyFields = {kRName}, .CaseInsensitive = true, .Unique = true}};
}

class TableUpgradeRepairTest : public TableUpgradeTest, public testing::WithParamInterface<uint8_t> {
 protected:
  void WriteRepairSample() {
    TOldTableOptions options;
    options.LastRecordID = 3;
    WriteOldTable(Folder.Path(), "Old", GetParam(), RepairFields(), RepairIndexes(), RepairRecords(), options);
  }
};

TEST_P(TableUpgradeRepairTest, UniqueKeysRecordIDsAndCountersComeOutSound) {
  WriteRepairSample();
  Upgrade("Old");
  EXPECT_EQ(std::count_if(Log.begin(), Log.end(),
                          [](const std::string& l) {
                            return l.rfind("Error rebuilding index keys for physical record # ", 0) == 0 &&
                                   l.ends_with("error fixed but physical record deleted");
                          }),
            2);
  EXPECT_TRUE(Logged("Record ID 0 for physical record # 1 is invalid, error fixed"));
  EXPECT_TRUE(Logged("Record ID 0 for physical record # 3 is invalid, error fixed"));
  EXPECT_TRUE(LoggedPrefix("Upgrade of table Old to version 4.00 completed at "));

  // A verification afterwards finds nothing.
  std::vector<std::string> verify_log;
  {
    auto cursor = NewCursor("Old");
    cursor->SetExclusive(true);
    cursor->SetLogCallback(&verify_log, &CollectLog);
    EXPECT_TRUE(cursor->RepairTable(true, false, false, true, false, false));
  }
  EXPECT_EQ(verify_log.size(), 2u) << testing::PrintToString(verify_log);

  auto cursor = NewCursor("Old");
  cursor->SetExclusive(true);
  cursor->OpenCursor();
  EXPECT_EQ(cursor->TotalRecordCount(), 3);
  std::multiset<int32_t> codes;
  std::multiset<std::string> names;
  std::set<int32_t> ids;
  int32_t largest_auto = 0;
  cursor->SetIndexPos(kPhysicalOrderPos);
  cursor->SetToBegin();
  std::vector<uint8_t> record(cursor->RecordSize());
  int records = 0;
  while (cursor->GetNextRecord(record.data()) == 0) {
    ++records;
    const int32_t id = GetRecordID(record.data());
    EXPECT_NE(id, 0);
    EXPECT_TRUE(ids.insert(id).second) << "RecordID " << id << " twice";
    bool blank = false;
    int32_t value = 0;
    cursor->GetField(kRCode, record.data(), &value, blank);
    codes.insert(value);
    cursor->GetField(1, record.data(), &value, blank);
    largest_auto = std::max(largest_auto, value);
    char name[11] = {};
    cursor->GetField(kRName, record.data(), name, blank);
    std::string folded = name;
    for (char& ch : folded) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    names.insert(folded);
  }
  EXPECT_EQ(records, 3);
  EXPECT_EQ(codes.count(10), 1u);
  EXPECT_EQ(names.count("carla"), 1u);
  ASSERT_FALSE(ids.empty());
  EXPECT_GE(cursor->LastRecordID(), *ids.rbegin());
  EXPECT_GE(cursor->LastAutoIncID(), largest_auto);
  // New records get RecordIDs and auto-increment values above every one.
  cursor->InitRecord(record.data());
  int32_t code = 99;
  cursor->PutField(kRCode, record.data(), &code);
  cursor->PutField(kRName, record.data(), "new");
  cursor->AppendRecord(record.data());
  ASSERT_EQ(cursor->GetCurrentRecord(record.data(), false), 0);
  EXPECT_GT(GetRecordID(record.data()), *ids.rbegin());
}

// The repair is the last step: when it fails, the old files are back,
// unchanged, and the table can be upgraded again.
TEST_P(TableUpgradeRepairTest, ARepairFailingAtTheEndLeavesTheOldTable) {
  WriteRepairSample();
  const auto before = Snapshot();
  auto cursor = NewCursor("Old");
  cursor->SetExclusive(true);
  cursor->SetLogCallback(nullptr, [](void*, const std::string& line) {
    if (line.rfind("Repair of table Old completed at ", 0) == 0) throw std::runtime_error("log refused");
  });
  EXPECT_THROW(cursor->UpgradeTable(false, true), std::runtime_error);
  EXPECT_EQ(Snapshot(), before);
  EXPECT_TRUE(Snapshot("work").empty());
  EXPECT_EQ(cursor->VersionNum(), TDataEngine::VersionToStr(GetParam()));
  Upgrade("Old");
  EXPECT_EQ(NewCursor("Old")->VersionNum(), "4.00");
}

INSTANTIATE_TEST_SUITE_P(Versions, TableUpgradeRepairTest, testing::Values(kOldVersion104, kOldVersion200, kOldVersion300),
                         [](const auto& info) { return "V" + std::to_string(int(info.param)); });

// ---- Closed old tables ---------------------------------------------------

TEST_F(TableUpgradeTest, AClosedOldTableReadsItsHeaderAndCanBeRenamedAndDeleted) {
  TOldTableOptions options;
  options.Description = "Vecchia";
  options.LocaleID = 0x00020410;
  options.UserMajorVersion = 3;
  options.UserMinorVersion = 14;
  options.BlobBlockSize = 100;
  options.LastRecordID = 42;
  WriteOldTable(Folder.Path(), "Old", kOldVersion300, SampleFields(kOldVersion300), SampleIndexes(), SampleRecords(),
                options);
  auto cursor = NewCursor("Old");
  EXPECT_EQ(cursor->VersionNum(), "3.00");
  EXPECT_EQ(cursor->Description(), "Vecchia");
  EXPECT_EQ(cursor->LocaleID(), 0x00020410);
  EXPECT_EQ(cursor->UserMajorVersion(), 3);
  EXPECT_EQ(cursor->UserMinorVersion(), 14);
  EXPECT_EQ(cursor->BlobBlockSize(), 100);
  EXPECT_EQ(cursor->IndexPageSize(), 4096);
  EXPECT_EQ(cursor->LastAutoIncID(), 42);
  EXPECT_FALSE(cursor->Encrypted());
  // Opening it still refuses the old format.
  EXPECT_EQ(RaisedCode([&] { cursor->OpenCursor(); }), CORVANE_OLDVERSION);

  cursor->RenameTable("Renamed");
  EXPECT_FALSE(std::filesystem::exists(Folder / "Old.dat"));
  EXPECT_TRUE(std::filesystem::exists(Folder / "Renamed.dat"));
  EXPECT_TRUE(std::filesystem::exists(Folder / "Renamed.idx"));
  EXPECT_TRUE(std::filesystem::exists(Folder / "Renamed.blb"));
  auto renamed = NewCursor("Renamed");
  EXPECT_EQ(renamed->Description(), "Vecchia");
  renamed->DeleteTable();
  for (const char* file : {"Renamed.dat", "Renamed.idx", "Renamed.blb"})
    EXPECT_FALSE(std::filesystem::exists(Folder / file)) << file;
}

TEST_F(TableUpgradeTest, AClosedEncryptedOldTableIsRefusedWithItsReason) {
  TOldTableOptions options;
  options.Encrypted = true;
  WriteOldTable(Folder.Path(), "Secret", kOldVersion200, SampleFields(), SampleIndexes(), SampleRecords(), options);
  Session->SetPasswordCallback(Session, &GivePassword);
  auto cursor = NewCursor("Secret");
  try {
    cursor->Description();
    ADD_FAILURE() << "read";
  } catch (const ECorvaneEngineError& e) {
    EXPECT_EQ(e.ErrorCode, CORVANE_OLDVERSION);
    EXPECT_EQ(e.ErrorMessage, "Encrypted tables of older versions cannot be read or upgraded");
  }
}

}  // namespace
}  // namespace corvane
