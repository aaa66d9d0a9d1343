// An index built over existing records (sorted and loaded bottom-up) against
// the same index kept key by key while the same records were appended.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cursor_table_support.h"

namespace corvane {
namespace {

constexpr uint16_t kName = 1, kAmount = 2, kCode = 3, kSerial = 4;

std::vector<TFieldDefinition> BulkFields() {
  return Layout({Field(kName, "Name", dtString, 60), Field(kAmount, "Amount", dtInteger),
                 Field(kCode, "Code", dtString, 12), Field(kSerial, "Serial", dtInteger)});
}

// Windows-1252 words that collate differently by byte, by case and in Italian.
const char* const kCodes[] = {"citt\xE0", "CITT\xC0", "perch\xE9", "Zucca", "\xE0ncora", "acqua",
                              "\xC9lite", "elite", "Acqua", "zucca", "caff\xE8", "caffe"};

struct TValues {
  std::string Name;  // empty: NULL
  bool AmountNull;
  int32_t Amount;
  std::string Code;
  int32_t Serial;
};

// Record I of N: long names sharing prefixes, repeated and NULL values in
// every field but Serial, which is a permutation of 0..N-1.
TValues ValuesOf(int i, int n, bool distinct_names) {
  TValues v;
  if (distinct_names || i % 13 != 0) {
    const int group = distinct_names ? i : i % 37;
    v.Name = std::string(i % 2 ? "Prefisso comune della chiave lunga " : "prefisso comune della chiave lunga ") +
             std::to_string(group * 7 % 41) + (group % 3 ? "a" : "B") + std::to_string(group);
  }
  v.AmountNull = i % 11 == 0;
  v.Amount = (i * 37) % 101 - 50;
  v.Code = i % 17 == 0 ? "" : kCodes[size_t(i) % std::size(kCodes)];
  v.Serial = int32_t((int64_t(i) * 7919) % n);
  return v;
}

struct TBulkCase {
  const char* Label;
  std::vector<uint16_t> Fields;
  bool Unique;
  bool Descending;  // every key field
  bool CaseInsensitive;
  uint8_t Compression;
  bool NoStatistics;
  int32_t Locale;
  size_t BuildMemory;  // 0: the cursor's default
  int Records;
  bool DistinctNames;
};

class IndexBulkBuild : public CursorTableTest, public testing::WithParamInterface<TBulkCase> {
 protected:
  TIndexDefinition Definition() const {
    const TBulkCase& c = GetParam();
    TIndexDefinition d;
    d.IndexName = "Under";
    d.KeyUnique = c.Unique;
    d.KeyCaseInsensitive = c.CaseInsensitive;
    d.KeyCompressionType = c.Compression;
    d.NoKeyStatistics = c.NoStatistics;
    d.KeyDescending = c.Descending;
    for (size_t i = 0; i < c.Fields.size(); ++i) {
      d.KeyFields[i] = c.Fields[i];
      d.KeyDescendingFields[i] = c.Descending;
    }
    return d;
  }
  // A table of the records, with the index from the start (kept key by key
  // by every append) or without it.
  std::unique_ptr<TDataCursor> Filled(const std::string& Name, bool WithIndex) {
    const TBulkCase& c = GetParam();
    auto creator = NewCursor(Name);
    creator->SetExclusive(true);
    std::vector<TFieldDefinition> fields = BulkFields();
    TIndexDefinitions indexes{};
    uint8_t count = 0;
    if (WithIndex) {
      indexes[1] = Definition();
      count = 1;
    }
    creator->CreateTable(c.Locale, 1, 0, false, "", "", 4096, 512, 0, nullptr, {}, {}, false, fields, count, indexes,
                         false);
    auto cursor = NewCursor(Name);
    cursor->SetExclusive(true);
    cursor->OpenCursor();
    std::vector<uint8_t> record(cursor->RecordSize());
    for (int i = 0; i < c.Records; ++i) {
      const TValues v = ValuesOf(i, c.Records, c.DistinctNames);
      cursor->InitRecord(record.data());
      if (!v.Name.empty()) cursor->PutField(kName, record.data(), v.Name.c_str());
      if (!v.AmountNull) cursor->PutField(kAmount, record.data(), &v.Amount);
      if (!v.Code.empty()) cursor->PutField(kCode, record.data(), v.Code.c_str());
      cursor->PutField(kSerial, record.data(), &v.Serial);
      cursor->AppendRecord(record.data());
    }
    return cursor;
  }
  // The record numbers in the order of the active index, and every record
  // found again by its own key.
  static std::vector<uint32_t> Walk(TDataCursor& Cursor) {
    std::vector<uint32_t> order;
    std::vector<uint8_t> record(Cursor.RecordSize()), found(Cursor.RecordSize());
    Cursor.SetToBegin();
    while (Cursor.GetNextRecord(record.data()) == 0) order.push_back(Cursor.CurRecordNumber());
    for (size_t i = 0; i < order.size(); i += 7) {
      Cursor.SetCurrentRecord(order[i]);
      Cursor.GetCurrentRecord(record.data(), false);
      EXPECT_TRUE(Cursor.ExactFind(record.data(), found.data())) << order[i];
    }
    return order;
  }
  static int32_t Leaves(TDataCursor& Cursor) {
    int32_t ic, is, ec, es, keys;
    Cursor.GetIndexSpaceStats(1, ic, is, ec, es, keys);
    EXPECT_EQ(keys, Cursor.TotalRecordCount());
    return ec;
  }
  void ExpectVerified(std::unique_ptr<TDataCursor> Cursor) {
    Cursor->CloseCursor(false);
    EXPECT_TRUE(Cursor->RepairTable(true, false, false, false, false, false));
  }
};

TEST_P(IndexBulkBuild, MatchesTheIndexKeptKeyByKey) {
  const TBulkCase& c = GetParam();
  auto step = Filled("Step", true);
  auto bulk = Filled("Bulk", false);
  if (c.BuildMemory != 0) bulk->SetIndexBuildMemory(c.BuildMemory);
  TIndexDefinition d = Definition();
  ASSERT_TRUE(bulk->AddSecondaryIndex(d, false, false, false));
  EXPECT_EQ(d.KeySize, step->GetIndexDefinition(1).KeySize);

  step->SelectIndex(1);
  bulk->SelectIndex(1);
  const std::vector<uint32_t> expected = Walk(*step);
  EXPECT_EQ(expected.size(), size_t(c.Records));
  EXPECT_EQ(Walk(*bulk), expected);
  // Loaded pages are full where AddKey leaves split halves (a build in
  // runs adds the later runs key by key).
  if (c.BuildMemory == 0) { EXPECT_LE(Leaves(*bulk), Leaves(*step)); }

  // The loaded tree takes further keys as any other.
  std::vector<uint8_t> record(bulk->RecordSize());
  for (auto* cursor : {step.get(), bulk.get()}) {
    for (int i = 0; i < 40; ++i) {
      const TValues v = ValuesOf(i * 5 + 3, c.Records, c.DistinctNames);
      const int32_t serial = c.Records + i;
      cursor->InitRecord(record.data());
      const std::string name = v.Name + (c.Unique ? "x" + std::to_string(i) : "");
      if (!name.empty()) cursor->PutField(kName, record.data(), name.c_str());
      if (!v.AmountNull && !c.Unique) cursor->PutField(kAmount, record.data(), &v.Amount);
      cursor->PutField(kSerial, record.data(), &serial);
      cursor->AppendRecord(record.data());
    }
  }
  EXPECT_EQ(Walk(*bulk), Walk(*step));
  ExpectVerified(std::move(step));
  ExpectVerified(std::move(bulk));
}

const TBulkCase kBulkCases[] = {
    {"AscendingInteger", {kAmount}, false, false, false, kcNone, false, 0, 0, 3000, false},
    {"DescendingInteger", {kAmount}, false, true, false, kcNone, false, 0, 0, 3000, false},
    {"UniqueSerial", {kSerial}, true, false, false, kcNone, false, 0, 0, 5000, false},
    {"UniqueSerialDescending", {kSerial}, true, true, false, kcNone, false, 0, 0, 5000, false},
    {"LongTextWithNulls", {kName}, false, false, false, kcNone, false, 0, 0, 3000, false},
    {"LongTextCaseInsensitive", {kName, kCode}, false, false, true, kcNone, false, 0, 0, 3000, false},
    {"ItalianCollation", {kCode, kName}, false, false, false, kcNone, false, 0x0410, 0, 3000, false},
    {"ItalianCaseInsensitiveDescending", {kCode, kAmount}, false, true, true, kcNone, false, 0x0410, 0, 3000, false},
    {"UniqueTextItalian", {kName, kSerial}, true, false, false, kcNone, false, 0x0410, 0, 3000, true},
    {"LeadingCompression", {kName}, false, false, false, kcLeading, false, 0, 0, 3000, false},
    {"TrailingCompression", {kName, kCode}, false, false, true, kcTrailing, false, 0, 0, 3000, false},
    {"FullCompressionUnique", {kName}, true, false, false, kcFull, false, 0, 0, 3000, true},
    {"NoKeyStatistics", {kName, kAmount}, false, false, false, kcNone, true, 0, 0, 3000, false},
    {"InRunsOfFewKeys", {kName}, false, false, false, kcNone, false, 0, 4000, 3000, false},
    {"UniqueInRunsOfFewKeys", {kSerial}, true, true, false, kcNone, false, 0, 500, 3000, false},
    {"CompressedInRuns", {kCode, kName}, false, false, true, kcFull, false, 0x0410, 3000, 2000, false},
    {"OneRecord", {kName}, false, false, false, kcNone, false, 0, 0, 1, false},
    {"OneLeafAndASecond", {kSerial}, true, false, false, kcNone, false, 0, 0, 460, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, IndexBulkBuild, testing::ValuesIn(kBulkCases),
                         [](const testing::TestParamInfo<TBulkCase>& info) { return std::string(info.param.Label); });

// Duplicates met by a unique build go as a key-by-key build meets them: in
// physical order, each call to the data-lost routine after the progress of
// the slots before it, whatever the size of the runs the keys are sorted in.
class IndexBulkBuildRejects : public CursorTableTest {
 protected:
  struct TLog {
    std::vector<std::string> Events;
  };
  static void OnProgress(void* Data, uint16_t Percent) {
    static_cast<TLog*>(Data)->Events.push_back("P" + std::to_string(Percent));
  }
  static void OnDataLost(void* Data, TDataLossCause Cause, const std::string& Context, bool& Continue, bool&) {
    static_cast<TLog*>(Data)->Events.push_back(std::string(Cause == dlKeyViolation ? "D " : "? ") + Context);
    Continue = true;
  }
  // 100 records whose amounts repeat; a unique index over them built with
  // runs of the given size. Answers the events and the amounts kept.
  std::pair<std::vector<std::string>, std::vector<int32_t>> Build(const std::string& Name, size_t Memory) {
    MakeTable(Name);
    auto cursor = NewCursor(Name);
    cursor->SetExclusive(true);
    cursor->OpenCursor();
    for (int i = 1; i <= 100; ++i) Append(*cursor, Amount(i));
    Session->SetProgress(100);
    TLog log;
    cursor->SetProgressCallback(&log, OnProgress);
    cursor->SetDataLostCallback(&log, OnDataLost);
    if (Memory != 0) cursor->SetIndexBuildMemory(Memory);
    TIndexDefinition unique = IntegerIndex("UniqueAmount", 3, true);
    EXPECT_TRUE(cursor->AddSecondaryIndex(unique, false, true, false));
    std::vector<int32_t> kept;
    std::vector<uint8_t> record(cursor->RecordSize());
    cursor->SelectIndex(0);
    cursor->SetToBegin();
    while (cursor->GetNextRecord(record.data()) == 0) {
      int32_t amount = 0;
      bool blank = false;
      cursor->GetField(3, record.data(), &amount, blank);
      kept.push_back(amount);
    }
    return {log.Events, kept};
  }
  static int32_t Amount(int i) { return (i * 7) % 60; }
};

TEST_F(IndexBulkBuildRejects, ComeInPhysicalOrderBetweenTheProgressSteps) {
  std::vector<std::string> expected;
  std::vector<int32_t> kept;
  std::vector<bool> seen(60, false);
  for (int i = 1; i <= 100; ++i) {
    if (seen[size_t(Amount(i))]) {
      expected.push_back("D UniqueAmount");
    } else {
      seen[size_t(Amount(i))] = true;
      kept.push_back(Amount(i));
    }
    expected.push_back("P" + std::to_string(i));
  }
  for (size_t memory : {size_t{0}, size_t{90}, size_t{9}}) {
    const auto [events, amounts] = Build("Orders" + std::to_string(memory), memory);
    EXPECT_EQ(events, expected) << memory;
    EXPECT_EQ(amounts, kept) << memory;
  }
}

}  // namespace
}  // namespace corvane
