// Filters over memo fields (the content read whole), TEXTSEARCH answered
// from the full-text index, and the table read lock given up during long
// filter scans.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "blob_table_support.h"
#include "engine/storage/tests/child_process.h"
#include "engine/cursor/filter_list.h"

namespace corvane {
namespace {

constexpr uint16_t kMemo = 2, kTag = 3;

struct TMemoRecord {
  const char* Tag;
  const char* Notes;  // nullptr: NULL
};

const TMemoRecord kMemoRecords[] = {
    {"a", "flat roof"},          {"b", "Roof tiles and gutters"}, {"c", "garden wall"},
    {"d", nullptr},              {"e", "roofing felt, the best"}, {"f", "the roof of the flat"},
    {"g", "walls and a garden"}, {"h", "ROOF"},
};

class MemoFilters : public BlobTableTest {
 protected:
  void SetUp() override {
    BlobTableTest::SetUp();
    Indexed = MakeMemoTable("Indexed", true);
    Plain = MakeMemoTable("Plain", false);
  }

  // ID auto-increment, Notes memo, Tag string of 10; with TextIndex the
  // full-text index holds the words of Notes.
  std::unique_ptr<TDataCursor> MakeMemoTable(const std::string& name, bool text_index) {
    auto fields = Layout({Field(1, "ID", dtInteger, 0, stAutoInc), Field(kMemo, "Notes", dtBlob, 0, stMemo),
                          Field(kTag, "Tag", dtString, 10)});
    std::array<TIndexDefinition, kIndexPositions> indexes{};
    if (text_index) {
      indexes[kTextIndexPos].KeyFieldCount = 1;
      indexes[kTextIndexPos].KeyFields[0] = kMemo;
    }
    auto made = NewCursor(name);
    made->SetExclusive(true);
    made->CreateTable(0, 1, 0, false, "", "", 1024, 128, 0, nullptr, {}, {}, true, fields, 0, indexes, false);
    made.reset();
    auto cursor = NewCursor(name);
    cursor->OpenCursor();
    for (const TMemoRecord& r : kMemoRecords) {
      auto record = NewRecord(*cursor);
      cursor->PutField(kTag, record.data(), r.Tag);
      if (r.Notes != nullptr) SetBlob(*cursor, record, kMemo, r.Notes);
      cursor->AppendRecord(record.data());
    }
    return cursor;
  }

  struct TReads {
    int32_t Data = 0, Blob = 0;
  };
  // The tags of the records the filter lets through, in tag order, and the
  // reads of the data and BLOB files the activation made from an empty
  // cache.
  static std::string Tags(TDataCursor& cursor, const std::string& filter, TReads* reads = nullptr,
                          TOptimizeLevel* level = nullptr) {
    TDataTable& table = *cursor.DataTable();
    table.FreeBuffers(false, true, true);
    const TReads before{table.DataFile().Reads(), table.BlobFile().Reads()};
    const int32_t h = cursor.AddFilter(nullptr, filter.c_str(), nullptr, false, nullptr, false, true, false, false);
    if (level != nullptr) *level = cursor.FindFilter(h)->OptimizeLevel();
    cursor.ActivateFilter(h);
    if (reads != nullptr)
      *reads = {table.DataFile().Reads() - before.Data, table.BlobFile().Reads() - before.Blob};
    std::string tags;
    std::vector<uint8_t> record(cursor.RecordSize());
    for (cursor.SetToBegin(); cursor.GetNextRecord(record.data()) == 0;) {
      char tag[11] = {};
      bool blank = true;
      cursor.GetField(kTag, record.data(), tag, blank);
      tags += tag;
    }
    EXPECT_EQ(cursor.RecordCount(), int32_t(tags.size())) << filter;
    cursor.DropFilter(h);
    std::sort(tags.begin(), tags.end());
    return tags;
  }

  std::unique_ptr<TDataCursor> Indexed, Plain;
};

struct TMemoCase {
  const char* Filter;
  const char* Tags;
  bool FromTextIndex;  // answered by the full-text index alone
};

const TMemoCase kMemoCases[] = {
    {"Notes LIKE '%roof%'", "aef", false},
    {"Notes LIKE 'ROOF'", "h", false},
    {"Notes = 'garden wall'", "c", false},
    {"Notes > 'r'", "efg", false},
    {"Notes IS NULL", "d", false},
    {"Notes IS NOT NULL", "abcefgh", false},
    {"TEXTSEARCH('roof' IN Notes)", "abfh", true},
    {"TEXTSEARCH('Roof flat' IN Notes)", "af", true},
    {"TEXTSEARCH('roof*' IN Notes)", "abefh", true},
    {"TEXTSEARCH('garden wall' IN Notes)", "c", true},
    {"TEXTSEARCH('slate' IN Notes)", "", true},
    {"TEXTSEARCH('the' IN Notes)", "abcdefgh", false},  // stop words only: every record
    {"NOT TEXTSEARCH('roof' IN Notes)", "cdeg", false},
    {"TEXTSEARCH('roof' IN Notes) AND Tag <> 'a'", "bfh", false},
    {"TEXTSEARCH('garden' IN Notes) OR Notes LIKE 'ROOF'", "cgh", false},
};

class MemoFilterCases : public MemoFilters, public testing::WithParamInterface<TMemoCase> {};

TEST_P(MemoFilterCases, GiveWhatTheEvaluatorGives) {
  const TMemoCase& c = GetParam();
  TReads indexed_reads, plain_reads;
  TOptimizeLevel level = olNone;
  EXPECT_EQ(Tags(*Indexed, c.Filter, &indexed_reads, &level), c.Tags);
  EXPECT_EQ(Tags(*Plain, c.Filter, &plain_reads), c.Tags);
  if (c.FromTextIndex) {
    EXPECT_EQ(level, olFull);
    // No memo is read and fewer records: the words come from the index.
    EXPECT_EQ(indexed_reads.Blob, 0);
    EXPECT_GT(plain_reads.Blob, 0);
    EXPECT_LT(indexed_reads.Data, plain_reads.Data);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, MemoFilterCases, testing::ValuesIn(kMemoCases), [](const auto& info) {
  std::string name;
  for (const char* p = info.param.Filter; *p; ++p)
    if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
  return name + "_" + std::to_string(info.index);
});

TEST_F(MemoFilters, TextSearchFollowsAppendsModifiesAndDeletes) {
  const int32_t h = Indexed->AddFilter(nullptr, "TEXTSEARCH('gutter*' IN Notes)", nullptr, false, nullptr, false,
                                       true, false, false);
  Indexed->ActivateFilter(h);
  EXPECT_EQ(Indexed->RecordCount(), 1);
  auto record = NewRecord(*Indexed);
  Indexed->PutField(kTag, record.data(), "i");
  SetBlob(*Indexed, record, kMemo, "new gutters");
  Indexed->AppendRecord(record.data());
  EXPECT_EQ(Indexed->RecordCount(), 2);
  std::vector<uint8_t> current(Indexed->RecordSize());
  Indexed->SetToBegin();
  ASSERT_EQ(Indexed->GetNextRecord(current.data()), 0);
  ASSERT_EQ(Indexed->GetCurrentRecord(current.data(), true), 0);
  SetBlob(*Indexed, current, kMemo, "no more");
  Indexed->ModifyRecord(current.data());
  EXPECT_EQ(Indexed->RecordCount(), 1);
  Indexed->DropFilter(h);
}

TEST_F(MemoFilters, OpenBlobUnderStrictChangeDetectionKeepsNoReadLockOfItsOwn) {
  Session->SetStrictChangeDetection(true);
  TDataTable& table = *Indexed->DataTable();
  const auto read_locked = [&] { return table.DataTableLocks()->LockStates().Contains(lsReadLocked); };
  std::vector<uint8_t> record(Indexed->RecordSize());
  Indexed->SetToBegin();
  ASSERT_EQ(Indexed->GetNextRecord(record.data()), 0);
  ASSERT_FALSE(read_locked());
  int32_t size = 0;
  Indexed->OpenBlob(kMemo, record.data(), bomRead, false, false, size);
  EXPECT_EQ(size, 9);  // "flat roof"
  EXPECT_FALSE(read_locked());
  Indexed->FreeBlob(kMemo, record.data(), false, false);
  // A lock the caller holds stays held.
  table.ReadLockTable();
  Indexed->OpenBlob(kMemo, record.data(), bomRead, false, false, size);
  EXPECT_TRUE(read_locked());
  Indexed->FreeBlob(kMemo, record.data(), false, false);
  table.ReadUnlockTable();
}

// ---- The read lock during long scans -----------------------------------

class FilterScanLocks : public CursorTableTest {
 protected:
  // The other process: opens the table, answers 'r', waits for 'g', then
  // makes up to Attempts tries for the table's write lock (each with the
  // test engine's few lock retries) and answers 'w' (got it, released
  // again) or 'n'; ends at the next message.
  static int TryWriteLock(const TPipeChannel& pipe, const std::string& folder, int attempts) {
    TLockEngine engine;
    TDataSession* session = engine.Engine.StartDataSession();
    auto* directory =
        static_cast<TDataDirectory*>(session->OpenDataDirectory("Tables", folder, false, false, false));
    TDataCursor c(*directory);
    c.SetTableName("Orders");
    c.OpenCursor();
    pipe.Send('r');
    if (pipe.Receive() != 'g') return 2;
    TDataTable& table = *c.DataTable();
    bool locked = false;
    for (int attempt = 0; attempt < attempts && !locked; ++attempt) {
      try {
        table.WriteLockTable();
        locked = true;
      } catch (const ECorvaneEngineError&) {
      }
    }
    pipe.Send(locked ? 'w' : 'n');
    if (locked) table.WriteUnlockTable();
    pipe.Receive();
    return 0;
  }

  // A callback filter over every record that sends 'g' at visit GoAt and
  // waits for the answer at visit AskAt.
  struct TScan {
    const TChildProcess* Other;
    int GoAt, AskAt;
    int Visited = 0;
    char Answer = 0;
  };
  static bool ScanRecord(void* client, TFilterHost*, uint32_t, const uint8_t*, uint32_t) {
    TScan& s = *static_cast<TScan*>(client);
    ++s.Visited;
    if (s.Visited == s.GoAt) s.Other->Send('g');
    if (s.Visited == s.AskAt) s.Answer = s.Other->Receive();
    return true;
  }

  // Runs the scan over Records records against the other process.
  char ScanWhileOtherTries(int records, int go_at, int ask_at, int attempts) {
    MakeTable("Orders");
    auto cursor = NewCursor("Orders");
    cursor->OpenCursor();
    for (int i = 0; i < records; ++i) Append(*cursor, i);
    const std::string folder = Folder.Path();
    TChildProcess other([&](const TPipeChannel& pipe) { return TryWriteLock(pipe, folder, attempts); });
    EXPECT_EQ(other.Receive(), 'r');
    TScan scan{&other, go_at, ask_at};
    const int32_t h = cursor->AddFilter(&scan, nullptr, nullptr, false, &ScanRecord, false, false, false, false);
    cursor->ActivateFilter(h);
    EXPECT_EQ(cursor->RecordCount(), records);
    other.Send('x');
    EXPECT_EQ(other.Wait(), 0);
    return scan.Answer;
  }
};

// A scan of 400 records releases the read lock after every
// 400 / MaxReadLockCount (100) = 4 records: the other process, trying from
// the first record on, has the write lock by the record after the first
// release.
TEST_F(FilterScanLocks, AnotherProcessWritesDuringALongScan) {
  ASSERT_EQ(Engine.Engine.Settings().MaxReadLockCount, 100);
  EXPECT_EQ(ScanWhileOtherTries(400, 1, 5, 100), 'w');
}

// Under strict change detection the operation keeps its read lock for the
// whole scan: the other process gives up.
TEST_F(FilterScanLocks, StrictChangeDetectionKeepsTheLock) {
  Session->SetStrictChangeDetection(true);
  EXPECT_EQ(ScanWhileOtherTries(40, 20, 20, 1), 'n');
}

// An engine of its own on the test folder, with one setting changed.
class TSettingEngine {
 public:
  explicit TSettingEngine(const std::string& folder, uint8_t threshold) {
    TDataEngineSettings settings = Engine.Settings();
    settings.ReadLockRetries = settings.WriteLockRetries = settings.TransLockRetries = kTestLockRetries;
    settings.ReadLockWaitTime = settings.WriteLockWaitTime = settings.TransLockWaitTime = 1;
    settings.FilterIndexThreshhold = threshold;
    Engine.SetSettings(settings);
    Engine.Initialize("corvane.lck");
    TDataSession* session = Engine.StartDataSession();
    Directory = static_cast<TDataDirectory*>(session->OpenDataDirectory("Tables", folder, false, false, false));
  }
  TDataEngine Engine;
  TDataDirectory* Directory = nullptr;
};

TEST_F(FilterScanLocks, TheKeyListThresholdIsTheEngineSetting) {
  MakeTable("Orders");
  {
    auto cursor = NewCursor("Orders");
    cursor->OpenCursor();
    for (int i = 0; i < 200; ++i) Append(*cursor, i);
  }
  // 4 of 200 pass: 2 %, above the default threshold of 1 %, below 5 %.
  for (const auto& [threshold, keys] : {std::pair<uint8_t, size_t>{1, 0}, {5, 4}}) {
    TSettingEngine engine(Folder.Path(), threshold);
    TDataCursor cursor(*engine.Directory);
    cursor.SetTableName("Orders");
    cursor.OpenCursor();
    cursor.SetIndexPos(0);
    const int32_t h = cursor.AddFilter(nullptr, "Amount < 4", nullptr, false, nullptr, false, true, false, false);
    cursor.ActivateFilter(h);
    EXPECT_EQ(cursor.FilterList().FilterKeys().size(), keys) << int(threshold);
    EXPECT_EQ(cursor.RecordCount(), 4);
  }
}

}  // namespace
}  // namespace corvane
