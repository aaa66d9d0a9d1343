/*
 * Exercises the header area of an index file in memory, without a disk: the header, the index
 * definitions and their root pages, as TIndexHeaderArea stores, serialises, checks and repairs
 * them. Fields supplies table fields through a lookup, and NewArea builds the state of a new file,
 * with an automatic primary index at position 0 and the text index at kTextIndexPos. Secondary
 * indexes fill the positions from 1 up. The check methods raise an error with a code, while
 * RepairHeader returns false and describes its findings to a callback.
 */
#include "engine/storage/index_header.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "engine/storage/field_value.h"
#include "engine/storage/le_bytes.h"

namespace corvane {
namespace {

// The same digest goes into Create and CheckOnOpen, so the signature matches and a refusal must
// have another cause.
const TMD5Digest kEngine = MD5DigestOfString("engine signature");
const TErrorContext kTable{.DatabaseName = "db", .TableName = "T"};

// Gives 0 when the action raises nothing, and index_name is then left unchanged. Exceptions of
// other types pass through and fail the test.
uint16_t RaisedCode(const std::function<void()>& action, std::string* index_name = nullptr) {
  try {
    action();
  } catch (const ECorvaneEngineError& e) {
    if (index_name) *index_name = e.ErrorIndexName;
    return e.ErrorCode;
  }
  return 0;
}

// Fields 1 ID integer, 2 Name VARCHAR(20), 3 Notes MEMO, 4 Photo BLOB.
struct Fields {
  // Map elements stay where they are, so the pointers handed out by Lookup survive later
  // insertions.
  std::map<uint16_t, TFieldDefinition> by_number;
  Fields() {
    auto add = [&](uint16_t n, const char* name, uint8_t type, uint16_t length, uint8_t sub) {
      TFieldDefinition f;
      f.FieldNum = n;
      f.FieldName = name;
      f.DataType = type;
      f.Length = length;
      f.SubType = sub;
      SetFieldDataSize(f);
      by_number[n] = f;
    };
    add(1, "ID", dtInteger, 0, 0);
    add(2, "Name", dtString, 20, 0);
    add(3, "Notes", dtBlob, 0, stMemo);
    add(4, "Photo", dtBlob, 0, 0);
  }
  TFieldLookup Lookup() const {
    // Captures this, so the lookup must not outlive the Fields object. A null result marks an
    // unknown field, which is how repair recognises field number 99.
    return [this](uint16_t n) -> const TFieldDefinition* {
      auto it = by_number.find(n);
      return it == by_number.end() ? nullptr : &it->second;
    };
  }
};

TIndexDefinition Secondary(const std::string& name, std::initializer_list<uint16_t> key_fields) {
  // KeySize stays at its default here, so a test that needs the index to pass CheckHeader assigns
  // it afterwards.
  TIndexDefinition d;
  d.IndexName = name;
  size_t i = 0;
  for (uint16_t n : key_fields) d.KeyFields[i++] = n;
  d.KeyFieldCount = static_cast<uint8_t>(i);
  d.KeyUnique = true;
  return d;
}

TIndexHeaderArea NewArea(const Fields& fields) {
  TIndexHeaderArea area;
  area.Create(kEngine);
  area.SetIndexDefinition(0, AutoPrimaryIndexDefinition());
  area.SetIndexDefinition(kTextIndexPos, NewTextIndexDefinition());
  return area;
}

TEST(IndexHeader, NewFileImageHoldsAutoPrimaryAndTextIndexAtTheirOffsets) {
  Fields fields;
  TIndexHeaderArea area = NewArea(fields);
  std::vector<uint8_t> file(kIndexHeaderSize);
  const auto header = area.HeaderBytes({});
  std::copy(header.begin(), header.end(), file.begin());
  const auto definitions = area.DefinitionBytes({});
  file.insert(file.end(), definitions.begin(), definitions.end());

  ASSERT_EQ(file.size(), 25088u);
  EXPECT_EQ(file[8], 6);
  EXPECT_EQ(GetLEInt32(file.data() + 29), 1);
  EXPECT_EQ(GetLE16(file.data() + 512 + 61), 5);        // primary KeySize
  EXPECT_EQ(file[512 + 128], 1);                         // unique
  EXPECT_EQ(GetLE16(file.data() + 512 + 259), 65535);   // RecordID
  // This is 512 + 31 * 768. A name is stored as a length byte, here 8, followed by its characters.
  const size_t text = 24320;
  EXPECT_EQ(file[text], 8);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&file[text + 1]), 8), "Sys Text");
  EXPECT_EQ(GetLE16(file.data() + text + 61), 68);
  EXPECT_EQ(file[text + 129], 3);
  EXPECT_EQ(file[text + 515], 1);

  // A second area starts without content, so what it reports below comes from the bytes alone.
  TIndexHeaderArea back;
  back.ReadHeaderBytes(file.data(), {});
  back.CheckOnOpen({kEngine, kEngine}, kTable);
  back.ReadDefinitionBytes(file.data() + 512, {});
  EXPECT_TRUE(back.AutoPrimaryIndex());
  EXPECT_EQ(back.Definitions[kTextIndexPos].IndexName, "Sys Text");
  EXPECT_NO_THROW(back.CheckHeader(fields.Lookup(), 4096, kTable));
}

// Reading another file's definitions, or closing, leaves no trace of the
// definitions before: each position reads as a new definition does.
TEST(IndexHeader, ClearedDefinitionsAreLikeNewOnes) {
  std::array<uint8_t, kIndexDefinitionSize> fresh{};
  WriteIndexDefinition(TIndexDefinition{}, fresh.data());
  TIndexHeaderArea area;
  // Moves members away from their defaults, including the last array slots beyond the two keys in
  // use, so a clear that stopped at KeyFieldCount would show.
  for (TIndexDefinition& d : area.Definitions) {
    d = Secondary("Ix", {1, 2});
    d.KeySize = 77;
    d.KeyForeign = true;
    d.KeyForeignRule = 2;
    d.KeyForeignTable = "Other";
    d.KeyDescending = d.KeyCaseInsensitive = true;
    d.KeyCompressionType = kcFull;
    d.KeyDescendingFields[0] = d.KeyDescendingFields[kMaxKeyFields - 1] = true;
    d.KeyFields[kMaxKeyFields - 1] = 9;
    d.NoKeyStatistics = d.IndexChanged = d.RemoveIndex = true;
  }
  area.DefinitionsDirty = true;
  area.ClearDefinitions();
  EXPECT_TRUE(area.DefinitionsDirty) << "clearing the definitions is not writing them";
  for (size_t pos = 0; pos < kIndexPositions; ++pos) {
    std::array<uint8_t, kIndexDefinitionSize> image{};
    WriteIndexDefinition(area.Definitions[pos], image.data());
    EXPECT_EQ(image, fresh) << "position " << pos;
    EXPECT_TRUE(area.Definitions[pos].IndexName.empty() && area.Definitions[pos].KeyForeignTable.empty());
  }
  area.Header.IndexCount = 3;
  // Unlike ClearDefinitions, Clear also resets the header and the dirty flag.
  area.Clear();
  EXPECT_EQ(area.Header.IndexCount, 0);
  EXPECT_FALSE(area.DefinitionsDirty);
}

TEST(IndexHeader, OpenRefusesMoreThanThirtyIndexes) {
  TIndexHeaderArea area;
  area.Create(kEngine);
  area.Header.IndexCount = 31;
  EXPECT_EQ(RaisedCode([&] { area.CheckOnOpen({kEngine, kEngine}, kTable); }), CORVANE_HEADERCORRUPT);
  // Back in range, so that the old version is the sole reason for the next refusal.
  area.Header.IndexCount = 0;
  area.Header.VersionNum = 4;
  EXPECT_EQ(RaisedCode([&] { area.CheckOnOpen({kEngine, kEngine}, kTable); }), CORVANE_OLDVERSION);
}

TEST(IndexHeader, DefinitionErrors) {
  Fields fields;
  struct Case {
    const char* what;
    // The last call inside an action is the one that has to raise; calls before it prepare the
    // state and must succeed.
    std::function<void(TIndexHeaderArea&)> action;
    uint16_t code;
    const char* index_name;
  } cases[] = {
      {"31st secondary",
       [&](TIndexHeaderArea& a) {
         for (int i = 1; i <= 30; ++i) a.AddSecondaryIndex(Secondary("I" + std::to_string(i), {1}), fields.Lookup(), kTable);
         a.AddSecondaryIndex(Secondary("Extra", {1}), fields.Lookup(), kTable);
       },
       CORVANE_INDEXLIMIT, "Extra"},
      {"empty name", [&](TIndexHeaderArea& a) { a.AddSecondaryIndex(Secondary("", {1}), fields.Lookup(), kTable); },
       CORVANE_INDEXNAMEREQUIRED, ""},
      {"digit first", [&](TIndexHeaderArea& a) { a.AddSecondaryIndex(Secondary("1abc", {1}), fields.Lookup(), kTable); },
       CORVANE_INVALIDINDEXNAME, "1abc"},
      {"duplicate ignoring case",
       [&](TIndexHeaderArea& a) {
         a.AddSecondaryIndex(Secondary("ByName", {2}), fields.Lookup(), kTable);
         // Letter case and the trailing space don't make the name a new one, but the error returns
         // it exactly as given.
         a.AddSecondaryIndex(Secondary("BYNAME ", {1}), fields.Lookup(), kTable);
       },
       CORVANE_INDEXEXISTS, "BYNAME "},
      {"blob key", [&](TIndexHeaderArea& a) { a.AddSecondaryIndex(Secondary("P", {1, 4}), fields.Lookup(), kTable); },
       CORVANE_SEARCHCOLREQD, "P"},
      {"primary twice",
       [&](TIndexHeaderArea& a) {
         // A primary index needs no name; the error about it says Primary.
         TIndexDefinition primary = Secondary("", {1});
         primary.KeySize = 5;
         a.AddPrimaryIndex(primary, fields.Lookup(), kTable);
         a.AddPrimaryIndex(Secondary("", {2}), fields.Lookup(), kTable);
       },
       CORVANE_PRIMARYKEYREDEFINE, "Primary"},
  };
  for (const Case& c : cases) {
    // A fresh area for each case keeps indexes from piling up toward the limit of 30.
    TIndexHeaderArea area = NewArea(fields);
    std::string index_name;
    EXPECT_EQ(RaisedCode([&] { c.action(area); }, &index_name), c.code) << c.what;
    EXPECT_EQ(index_name, c.index_name) << c.what;
  }
}

TEST(IndexHeader, DeletingIndexThreeOfFiveMovesTheRestDownWithTheirRoots) {
  Fields fields;
  TIndexHeaderArea area = NewArea(fields);
  for (int i = 1; i <= 5; ++i) {
    area.AddSecondaryIndex(Secondary("I" + std::to_string(i), {1}), fields.Lookup(), kTable);
    area.SetRootPageNumber(static_cast<uint8_t>(i), 100 + i);
  }
  // I4 and I5 move down to positions 3 and 4 and take roots 104 and 105 along, and position 5
  // loses its root. A root left behind would tie an index to another one's pages.
  area.DeleteIndex(3, true);
  EXPECT_EQ(area.Header.IndexCount, 4);
  EXPECT_EQ(area.Definitions[3].IndexName, "I4");
  EXPECT_EQ(area.Definitions[4].IndexName, "I5");
  EXPECT_EQ(area.RootPageNumber(3), 104);
  EXPECT_EQ(area.RootPageNumber(4), 105);
  EXPECT_EQ(area.RootPageNumber(5), 0);
  EXPECT_TRUE(area.IndexExists("i5"));
  EXPECT_FALSE(area.IndexExists("I3"));

  area.AddPrimaryIndex(Secondary("", {2}), fields.Lookup(), kTable);
  area.SetRootPageNumber(0, 7);
  // Removing a defined primary index brings the automatic one back, without pages.
  area.DeleteIndex(0, true);
  EXPECT_TRUE(area.AutoPrimaryIndex());
  EXPECT_EQ(area.RootPageNumber(0), 0);
}

TEST(IndexHeader, PageNumberValidity) {
  TIndexHeaderArea area;
  area.Create(kEngine);
  // Valid numbers run from 0 up to, but not including, NextEndingPage. 0 is also the root of an
  // index without pages.
  EXPECT_TRUE(area.IsValidPageNumber(0));
  EXPECT_FALSE(area.IsValidPageNumber(1));
  area.Header.NextEndingPage = 4;
  EXPECT_TRUE(area.IsValidPageNumber(3));
  EXPECT_FALSE(area.IsValidPageNumber(4));
  EXPECT_FALSE(area.IsValidPageNumber(-1));
}

TEST(IndexHeader, RepairRemovesAnIndexWhoseKeyCannotFitThreeToAPage) {
  Fields fields;
  for (uint16_t n = 5; n <= 8; ++n) {
    TFieldDefinition f;
    f.FieldNum = n;
    f.FieldName = "Long" + std::to_string(n);
    f.DataType = dtString;
    f.Length = 400;
    SetFieldDataSize(f);
    fields.by_number[n] = f;
  }
  TIndexHeaderArea area = NewArea(fields);
  TIndexDefinition wide = Secondary("Wide", {5, 6, 7, 8});
  // Four fields of 400 characters with two extra bytes each make 4 * 402. Three such keys would
  // need 4,824 bytes, more than the whole 4,096-byte page.
  wide.KeySize = static_cast<uint16_t>(ComputeIndexKeySize(wide, fields.Lookup()));  // 1,608
  area.AddSecondaryIndex(Secondary("ByName", {2}), fields.Lookup(), kTable);
  // 20 characters plus two, so this index passes and Wide alone is reported.
  area.Definitions[1].KeySize = 22;
  area.AddSecondaryIndex(wide, fields.Lookup(), kTable);
  EXPECT_EQ(RaisedCode([&] { area.CheckHeader(fields.Lookup(), 4096, kTable); }), CORVANE_HEADERCORRUPT);

  std::vector<std::string> lines;
  // Working on a copy keeps area as it is for the repair below, even if the verify run did change
  // something.
  TIndexHeaderArea verify = area;
  EXPECT_FALSE(verify.RepairHeader(fields.Lookup(), 4096, true, [&](const std::string& l) { lines.push_back(l); }));
  EXPECT_EQ(lines, std::vector<std::string>{"Invalid key size of 1608 for index Wide"});
  EXPECT_EQ(verify.Header.IndexCount, 2);

  lines.clear();
  // Still false: the result tells whether damage was found, not whether it remains. ByName is
  // kept, so the count drops from 2 to 1.
  EXPECT_FALSE(area.RepairHeader(fields.Lookup(), 4096, false, [&](const std::string& l) { lines.push_back(l); }));
  EXPECT_EQ(lines, std::vector<std::string>{"Invalid key size of 1608 for index Wide, error fixed and index removed"});
  EXPECT_EQ(area.Header.IndexCount, 1);
  EXPECT_NO_THROW(area.CheckHeader(fields.Lookup(), 4096, kTable));
}

TEST(IndexHeader, RepairFindings) {
  Fields fields;
  struct Case {
    // Damage is done to the valid area built in the loop. With NextEndingPage at 3, free page 3
    // and root 5 are out of range. A name of 61 characters is one too long. Filling key slot 2
    // while slot 1 is 0 leaves a gap, reported as field number 0. A second "byname" is reported
    // under the name of the first holder, ByName.
    std::function<void(TIndexHeaderArea&)> damage;
    std::string fixed_line;
  } cases[] = {
      {[](auto& a) { a.Header.NextFreePage = 3; }, "Invalid free index page pointer, error fixed"},
      {[](auto& a) { a.Definitions[1].IndexName = "9x"; }, "Invalid index name for index 9x, error fixed"},
      {[](auto& a) { a.Definitions[1].IndexName = std::string(61, 'x'); },
       "Invalid index name (too long) for index " + std::string(61, 'x') + ", error fixed"},
      {[](auto& a) { a.Definitions[2].IndexName = "byname"; }, "Duplicate index name for index ByName, error fixed"},
      {[](auto& a) { a.Definitions[0].KeyUnique = false; }, "Invalid primary index definition, error fixed"},
      {[](auto& a) { a.Definitions[1].KeyFields[1] = 99; a.Definitions[1].KeyFieldCount = 2; },
       "Invalid field number 99 in index ByName, error fixed and field removed from index"},
      {[](auto& a) { a.Definitions[1].KeyFields[2] = 1; }, "Invalid field number 0 in index ByName, error fixed and field removed from index"},
      {[](auto& a) { a.Definitions[1].KeySize = 30; }, "Invalid key size of 30 for index ByName, error fixed"},
      {[](auto& a) { a.Definitions[1].KeyFieldCount = 3; }, "Invalid key field count of 3 for index ByName, error fixed"},
      {[](auto& a) { a.Header.RootPages[1] = 5; }, "Invalid root page pointer for index ByName, error fixed"},
      {[](auto& a) { a.Header.DataRootPages[1] = -2; }, "Invalid data root page pointer for index ByName, error fixed"},
      {[](auto& a) { a.Definitions[kTextIndexPos].KeySize = 60; }, "Invalid index definition for index Sys Text, error fixed"},
      {[](auto& a) { a.Definitions[kTextIndexPos].KeyFields[0] = 1; a.Definitions[kTextIndexPos].KeyFieldCount = 1; },
       "Invalid field type INTEGER in index Sys Text, error fixed and field removed from index"},
  };
  for (const Case& c : cases) {
    TIndexHeaderArea area = NewArea(fields);
    area.AddSecondaryIndex(Secondary("ByName", {2}), fields.Lookup(), kTable);
    area.Definitions[1].KeySize = 22;
    area.AddSecondaryIndex(Secondary("ById", {1}), fields.Lookup(), kTable);
    area.Definitions[2].KeySize = 5;
    // Notes is a memo, which the text index accepts; the integer ID used in one case is rejected.
    area.Definitions[kTextIndexPos].KeyFields[0] = 3;
    area.Definitions[kTextIndexPos].KeyFieldCount = 1;
    area.Header.NextEndingPage = 3;
    // The area has to pass before it is damaged, so that a later finding can be put down to the
    // damage.
    ASSERT_TRUE(area.RepairHeader(fields.Lookup(), 4096, true, {})) << c.fixed_line;
    c.damage(area);
    std::vector<std::string> lines;
    EXPECT_FALSE(area.RepairHeader(fields.Lookup(), 4096, false, [&](const std::string& l) { lines.push_back(l); }));
    ASSERT_FALSE(lines.empty()) << c.fixed_line;
    // The first line alone is compared, since one piece of damage may lead to further findings,
    // such as a key size that no longer matches once a field is removed.
    EXPECT_EQ(lines[0], c.fixed_line);
  }
}

}  // namespace
}  // namespace corvane
