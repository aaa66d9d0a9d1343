// Filter activation against SQLite's COUNT(*) with the same WHERE: 200,000
// records and three conditions, an indexed equality matching about 1%
// ("Code = 42"), a scanning "Name LIKE '%x%'" (about 10% pass) and their AND.
//
// The engine side is a table of ID (auto-increment, the primary index),
// Code integer (secondary index ByCode) and Name string of 16, on one
// exclusive cursor with the engine's default cache settings; the records
// are appended in one transaction in the setup. A timed run adds the
// filter from its text, activates it (which builds its bitmap) and reads
// the cursor's record count; the drop afterwards is not timed. The counter
// "bitmap_bytes/rec" is the bitmap memory of the active filter state (the
// filter's bitmap, the combined bitmap and the range bitmap) per record.
//
// SQLite settings: t(id INTEGER PRIMARY KEY, code INTEGER NOT NULL, name
// TEXT NOT NULL) with CREATE INDEX t_code ON t(code), loaded in one
// transaction; the library defaults otherwise: page_size 4096, cache_size
// -2000 (2 MiB), journal_mode DELETE, synchronous FULL, no memory mapping,
// LIKE case-insensitive (the names hold lower-case letters only, so both
// sides match the same records). A timed run prepares "SELECT COUNT(*)
// FROM t WHERE <condition>", steps it once and finalises it.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_main.h"
#include "engine/cursor/filter_list.h"
#include "engine/cursor/tests/cursor_table_support.h"

namespace {

using namespace corvane;

constexpr int32_t kRecords = 200'000;
constexpr uint16_t kNameLength = 16;

struct TRow {
  int32_t Code;
  std::string Name;
};

// Codes uniform in 0..99; names of 6 to 15 letters a..w, every tenth (at
// random) with one 'x' at a random place.
const std::vector<TRow>& Rows() {
  static const std::vector<TRow> rows = [] {
    std::vector<TRow> out(kRecords);
    uint32_t x = 2463534242u;
    auto next = [&x] {
      x ^= x << 13, x ^= x >> 17, x ^= x << 5;
      return x;
    };
    for (TRow& r : out) {
      r.Code = int32_t(next() % 100);
      const uint32_t length = 6 + next() % 10;
      for (uint32_t i = 0; i < length; ++i) r.Name.push_back(char('a' + next() % 23));
      if (next() % 10 == 0) r.Name[next() % length] = 'x';
    }
    return out;
  }();
  return rows;
}

struct TWorkload {
  const char* Name;
  const char* EngineFilter;
  const char* SqliteWhere;
  bool (*Passes)(const TRow&);
};

const TWorkload kWorkloads[] = {
    {"FilterIndexedEq200k", "Code = 42", "code = 42", [](const TRow& r) { return r.Code == 42; }},
    {"FilterLikeScan200k", "Name LIKE '%x%'", "name LIKE '%x%'",
     [](const TRow& r) { return r.Name.find('x') != std::string::npos; }},
    {"FilterEqAndLike200k", "Code = 42 AND Name LIKE '%x%'", "code = 42 AND name LIKE '%x%'",
     [](const TRow& r) { return r.Code == 42 && r.Name.find('x') != std::string::npos; }},
};

int64_t Expected(const TWorkload& w) {
  int64_t n = 0;
  for (const TRow& r : Rows()) n += w.Passes(r);
  return n;
}

std::vector<TFieldDefinition> Fields() {
  return Layout({Field(1, "ID", dtInteger, 0, stAutoInc), Field(2, "Code", dtInteger),
                 Field(3, "Name", dtString, kNameLength)});
}

struct TEngineSide {
  bench::TempFolder Folder;
  TLockEngine Engine;
  TDataSession* Session = nullptr;
  TDataDirectory* Directory = nullptr;
  std::unique_ptr<TDataCursor> Cursor;

  TEngineSide() {
    Session = Engine.Engine.StartDataSession();
    Directory = static_cast<TDataDirectory*>(Session->OpenDataDirectory("Bench", Folder.Path(), false, false, false));
    const std::vector<TFieldDefinition> fields = Fields();
    TIndexDefinition byCode;
    byCode.IndexName = "ByCode";
    byCode.KeyFieldCount = 1;
    byCode.KeyFields[0] = 2;
    byCode.KeySize = uint16_t(ComputeIndexKeySize(byCode, [&](uint16_t n) { return &fields[n - 1u]; }));
    TDataTableCreateParams params;
    params.FieldDefinitions = fields;
    params.IndexDefinitions = {AutoPrimaryIndexDefinition(), byCode};
    Directory->CloseDataTable(Directory->CreateDataTable("Items", params, false), false, false, false, false);
    Cursor = std::make_unique<TDataCursor>(*Directory);
    Cursor->SetTableName("Items");
    Cursor->SetExclusive(true);
    Cursor->OpenCursor();
    std::vector<uint8_t> record(Cursor->RecordSize());
    Directory->StartTransaction(false);
    for (const TRow& r : Rows()) {
      Cursor->InitRecord(record.data());
      Cursor->PutField(2, record.data(), &r.Code);
      Cursor->PutField(3, record.data(), r.Name.c_str());
      Cursor->AppendRecord(record.data(), false);
    }
    Directory->CommitTransaction(true, true, false);
    if (Cursor->RecordCount() != kRecords) std::abort();
  }
  // Bytes of the bitmaps the active filter state holds.
  uint64_t BitmapBytes() {
    auto bytes = [](const TDataBitmap& b) { return (uint64_t(b.BitCount()) + 31) / 32 * 4; };
    TFilterList& list = Cursor->FilterList();
    uint64_t total = bytes(list.FilterBitmap()) + bytes(list.RangeBitmap());
    for (const auto& f : list.Filters()) total += bytes(f->FilterBitmap());
    return total;
  }
};

TEngineSide& EngineSide() {
  static TEngineSide side;
  return side;
}

struct TSqliteSide : bench::TSqliteFile {
  TSqliteSide() {
    bench::SqliteExec(Db, "CREATE TABLE t(id INTEGER PRIMARY KEY, code INTEGER NOT NULL, name TEXT NOT NULL)");
    bench::SqliteExec(Db, "CREATE INDEX t_code ON t(code)");
    bench::SqliteExec(Db, "BEGIN");
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(Db, "INSERT INTO t(code, name) VALUES(?, ?)", -1, &insert, nullptr);
    for (const TRow& r : Rows()) {
      sqlite3_bind_int(insert, 1, r.Code);
      sqlite3_bind_text(insert, 2, r.Name.c_str(), int(r.Name.size()), SQLITE_STATIC);
      if (sqlite3_step(insert) != SQLITE_DONE) std::abort();
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    bench::SqliteExec(Db, "COMMIT");
  }
  int64_t Count(const std::string& sql) {
    sqlite3_stmt* select = nullptr;
    if (sqlite3_prepare_v2(Db, sql.c_str(), -1, &select, nullptr) != SQLITE_OK) std::abort();
    if (sqlite3_step(select) != SQLITE_ROW) std::abort();
    const int64_t n = sqlite3_column_int64(select, 0);
    sqlite3_finalize(select);
    return n;
  }
};

TSqliteSide& SqliteSide() {
  static TSqliteSide side;
  return side;
}

void Filter_Corvane(benchmark::State& state, const TWorkload* w) {
  TEngineSide& side = EngineSide();
  const int64_t expected = Expected(*w);
  int64_t count = 0;
  double bitmapBytes = 0;
  for (auto _ : state) {
    const int32_t h = side.Cursor->AddFilter(nullptr, w->EngineFilter, nullptr, false, nullptr, false, true, false, false);
    side.Cursor->ActivateFilter(h);
    count = side.Cursor->RecordCount();
    state.PauseTiming();
    bitmapBytes = double(side.BitmapBytes());
    side.Cursor->DropFilter(h);
    state.ResumeTiming();
  }
  if (count != expected) {
    std::fprintf(stderr, "%s: engine counted %lld, expected %lld\n", w->Name, (long long)count, (long long)expected);
    std::abort();
  }
  state.counters["count"] = double(count);
  state.counters["bitmap_bytes/rec"] = bitmapBytes / kRecords;
}

void Filter_Sqlite(benchmark::State& state, const TWorkload* w) {
  TSqliteSide& side = SqliteSide();
  const std::string sql = std::string("SELECT COUNT(*) FROM t WHERE ") + w->SqliteWhere;
  const int64_t expected = Expected(*w);
  int64_t count = 0;
  for (auto _ : state) count = side.Count(sql);
  if (count != expected) {
    std::fprintf(stderr, "%s: sqlite counted %lld, expected %lld\n", w->Name, (long long)count, (long long)expected);
    std::abort();
  }
  state.counters["count"] = double(count);
}

const bool kRegistered = [] {
  for (const TWorkload& w : kWorkloads) {
    benchmark::RegisterBenchmark((std::string(w.Name) + "/corvane").c_str(), Filter_Corvane, &w)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((std::string(w.Name) + "/sqlite").c_str(), Filter_Sqlite, &w)
        ->Unit(benchmark::kMicrosecond);
  }
  return true;
}();

}  // namespace
