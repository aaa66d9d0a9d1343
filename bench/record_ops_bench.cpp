// Record operations of a cursor against SQLite: 200,000 records of an
// integer key and a 40-character string appended in one transaction, then
// 100,000 finds of random keys, then a full scan in index order.
//
// The engine side is a table of Key (integer, the unique primary index),
// Name (string of 40) and two secondary indexes: ByName on Name and
// ByKeyDesc on Key descending; index page size 4096, the engine's default
// cache settings, one shared (not exclusive) cursor. Appends run inside one
// directory transaction committed with a forced flush, on a fresh table per
// run. A find builds the key image of the wanted key on the primary index
// and seeks to it with SetToBookmark (exact), then copies the record out.
// The scan walks the ByName index from the begin with GetNextRecord:
// RecordScanByName200k as single navigation calls (each read that misses
// the cache takes the table read lock, checks the header and lets the lock
// go), RecordScanByNamePeriod200k as one run of navigation steps inside a
// read-lock period, as a statement or a dataset's scan holds it (the lock
// let go and taken again every MaxReadLockCount rows).
//
// SQLite settings: one table t(k INTEGER NOT NULL, name TEXT NOT NULL)
// with the unique index t_k ON t(k) standing for the engine's primary
// index, and t_name ON t(name) and t_kdesc ON t(k DESC); so, as on the
// engine, a find goes through an index to the row, and the scan in name
// order reads every row (k is not in t_name: SQLite cannot answer from the
// index alone). The library defaults: page_size 4096, cache_size -2000
// (2 MiB), journal_mode DELETE, synchronous FULL (the engine's commit here
// forces its files to the disk too), no memory mapping. Appends: one
// prepared "INSERT INTO t VALUES(?, ?)" in one BEGIN/COMMIT on a fresh
// table per run. Finds: one prepared "SELECT k, name FROM t WHERE k = ?",
// the text copied out per row. Scan: "SELECT k, name FROM t ORDER BY name"
// (t_name, then the row), the text copied out per row.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_main.h"
#include "engine/cursor/tests/cursor_table_support.h"
#include "engine/storage/read_lock_period.h"

namespace {

using namespace corvane;

constexpr int32_t kRecords = 200'000;
constexpr int32_t kFinds = 100'000;
constexpr uint16_t kKey = 1, kName = 2, kNameLength = 40;

// Keys 1..kRecords with a deterministic 40-letter name each.
const std::vector<std::string>& Names() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> all(kRecords);
    uint32_t x = 2463534242u;
    for (std::string& s : all) {
      s.resize(kNameLength);
      for (char& c : s) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        c = char('a' + x % 26);
      }
    }
    return all;
  }();
  return names;
}

// Random keys to find, the same on both sides.
const std::vector<int32_t>& FindKeys() {
  static const std::vector<int32_t> keys = [] {
    std::vector<int32_t> all(kFinds);
    uint32_t x = 88675123u;
    for (int32_t& k : all) {
      x ^= x << 13, x ^= x >> 17, x ^= x << 5;
      k = int32_t(x % kRecords) + 1;
    }
    return all;
  }();
  return keys;
}

std::vector<TFieldDefinition> Fields() {
  return Layout({Field(kKey, "Key", dtInteger), Field(kName, "Name", dtString, kNameLength)});
}

TIndexDefinition Index(const char* name, uint16_t field, bool unique, bool descending) {
  TIndexDefinition d;
  d.IndexName = name;
  d.KeyUnique = unique;
  d.KeyDescending = descending;
  d.KeyFieldCount = 1;
  d.KeyFields[0] = field;
  d.KeyDescendingFields[0] = descending;
  static const std::vector<TFieldDefinition> fields = Fields();
  d.KeySize = uint16_t(ComputeIndexKeySize(d, [](uint16_t n) { return &fields[n - 1u]; }));
  return d;
}

struct TEngineSide {
  bench::TempFolder Folder;
  TLockEngine Engine;
  TDataSession* Session = nullptr;
  TDataDirectory* Directory = nullptr;
  std::unique_ptr<TDataCursor> Cursor;
  int Generation = 0;

  TEngineSide() {
    Session = Engine.Engine.StartDataSession();
    Directory = static_cast<TDataDirectory*>(Session->OpenDataDirectory("Bench", Folder.Path(), false, false, false));
  }
  // A fresh table under a new name, open on a shared cursor.
  void Create() {
    if (Cursor) Cursor->CloseCursor(true);
    const std::string name = "Records" + std::to_string(++Generation);
    TDataTableCreateParams params;
    params.FieldDefinitions = Fields();
    params.IndexDefinitions = {Index("ByKey", kKey, true, false), Index("ByName", kName, false, false),
                               Index("ByKeyDesc", kKey, false, true)};
    Directory->CloseDataTable(Directory->CreateDataTable(name, params, false), false, false, false, false);
    Cursor = std::make_unique<TDataCursor>(*Directory);
    Cursor->SetTableName(name);
    Cursor->OpenCursor();
  }
  void AppendAll() {
    std::vector<uint8_t> record(Cursor->RecordSize());
    Directory->StartTransaction(false);
    for (int32_t i = 1; i <= kRecords; ++i) {
      Cursor->InitRecord(record.data());
      Cursor->PutField(kKey, record.data(), &i);
      Cursor->PutField(kName, record.data(), Names()[size_t(i - 1)].c_str());
      Cursor->AppendRecord(record.data(), false);
    }
    Directory->CommitTransaction(true, true, false);
  }
  int64_t FindAll() {
    Cursor->SetIndexPos(0);
    std::vector<uint8_t> record(Cursor->RecordSize()), key(Cursor->KeySize());
    char name[kNameLength + 1];
    int64_t found = 0;
    for (int32_t k : FindKeys()) {
      Cursor->InitRecord(record.data());
      Cursor->PutField(kKey, record.data(), &k);
      Cursor->GetKeyValues(record.data(), key.data());
      if (!Cursor->SetToBookmark(key.data(), false)) continue;
      if (Cursor->GetCurrentRecord(record.data(), false) != 0) continue;
      bool blank = false;
      Cursor->GetField(kName, record.data(), name, blank);
      found += !blank;
    }
    return found;
  }
  int64_t ScanAll(bool InPeriod) {
    auto period = InPeriod ? Cursor->BeginReadLockPeriod() : nullptr;
    Cursor->SetIndexPos(1);
    std::vector<uint8_t> record(Cursor->RecordSize());
    char name[kNameLength + 1];
    int64_t rows = 0;
    Cursor->SetToBegin();
    while (Cursor->GetNextRecord(record.data()) == 0) {
      bool blank = false;
      Cursor->GetField(kName, record.data(), name, blank);
      rows += !blank;
      if (period) period->RowDone();
    }
    return rows;
  }
};

TEngineSide& EngineSide() {
  static TEngineSide side;
  return side;
}

struct TSqliteSide : bench::TSqliteFile {
  void AppendAll() {
    bench::SqliteExec(Db, "DROP TABLE IF EXISTS t");
    bench::SqliteExec(Db, "CREATE TABLE t(k INTEGER NOT NULL, name TEXT NOT NULL)");
    bench::SqliteExec(Db, "CREATE UNIQUE INDEX t_k ON t(k)");
    bench::SqliteExec(Db, "CREATE INDEX t_name ON t(name)");
    bench::SqliteExec(Db, "CREATE INDEX t_kdesc ON t(k DESC)");
    bench::SqliteExec(Db, "BEGIN");
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(Db, "INSERT INTO t VALUES(?, ?)", -1, &insert, nullptr);
    for (int32_t i = 1; i <= kRecords; ++i) {
      sqlite3_bind_int(insert, 1, i);
      sqlite3_bind_text(insert, 2, Names()[size_t(i - 1)].c_str(), kNameLength, SQLITE_STATIC);
      if (sqlite3_step(insert) != SQLITE_DONE) std::abort();
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    bench::SqliteExec(Db, "COMMIT");
  }
  int64_t FindAll() {
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(Db, "SELECT k, name FROM t WHERE k = ?", -1, &select, nullptr);
    char name[kNameLength + 1];
    int64_t found = 0;
    for (int32_t k : FindKeys()) {
      sqlite3_bind_int(select, 1, k);
      if (sqlite3_step(select) == SQLITE_ROW) {
        std::memcpy(name, sqlite3_column_text(select, 1), size_t(sqlite3_column_bytes(select, 1)));
        ++found;
      }
      sqlite3_reset(select);
    }
    sqlite3_finalize(select);
    return found;
  }
  int64_t ScanAll() {
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(Db, "SELECT k, name FROM t ORDER BY name", -1, &select, nullptr);
    char name[kNameLength + 1];
    int64_t rows = 0;
    while (sqlite3_step(select) == SQLITE_ROW) {
      std::memcpy(name, sqlite3_column_text(select, 1), size_t(sqlite3_column_bytes(select, 1)));
      ++rows;
    }
    sqlite3_finalize(select);
    return rows;
  }
};

TSqliteSide& SqliteSide() {
  static TSqliteSide side;
  return side;
}

// The table both find and scan runs read: built once per side.
TEngineSide& FilledEngine() {
  static bool filled = false;
  TEngineSide& side = EngineSide();
  if (!filled) {
    side.Create();
    side.AppendAll();
    filled = true;
  }
  return side;
}

TSqliteSide& FilledSqlite() {
  static bool filled = false;
  TSqliteSide& side = SqliteSide();
  if (!filled) {
    side.AppendAll();
    filled = true;
  }
  return side;
}

void Append_Corvane(benchmark::State& state) {
  TEngineSide& side = EngineSide();
  for (auto _ : state) {
    state.PauseTiming();
    side.Create();
    state.ResumeTiming();
    side.AppendAll();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kRecords);
}

void Append_Sqlite(benchmark::State& state) {
  for (auto _ : state) SqliteSide().AppendAll();
  state.SetItemsProcessed(int64_t(state.iterations()) * kRecords);
}

void Find_Corvane(benchmark::State& state) {
  TEngineSide& side = FilledEngine();
  for (auto _ : state)
    if (side.FindAll() != kFinds) std::abort();
  state.SetItemsProcessed(int64_t(state.iterations()) * kFinds);
}

void Find_Sqlite(benchmark::State& state) {
  TSqliteSide& side = FilledSqlite();
  for (auto _ : state)
    if (side.FindAll() != kFinds) std::abort();
  state.SetItemsProcessed(int64_t(state.iterations()) * kFinds);
}

void Scan_Corvane(benchmark::State& state) {
  TEngineSide& side = FilledEngine();
  for (auto _ : state)
    if (side.ScanAll(false) != kRecords) std::abort();
  state.SetItemsProcessed(int64_t(state.iterations()) * kRecords);
}

void ScanPeriod_Corvane(benchmark::State& state) {
  TEngineSide& side = FilledEngine();
  for (auto _ : state)
    if (side.ScanAll(true) != kRecords) std::abort();
  state.SetItemsProcessed(int64_t(state.iterations()) * kRecords);
}

void Scan_Sqlite(benchmark::State& state) {
  TSqliteSide& side = FilledSqlite();
  for (auto _ : state)
    if (side.ScanAll() != kRecords) std::abort();
  state.SetItemsProcessed(int64_t(state.iterations()) * kRecords);
}

}  // namespace

BENCHMARK(Append_Corvane)->Name("RecordAppend200k/corvane")->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(Append_Sqlite)->Name("RecordAppend200k/sqlite")->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(Find_Corvane)->Name("RecordFind100k/corvane")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Find_Sqlite)->Name("RecordFind100k/sqlite")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Scan_Corvane)->Name("RecordScanByName200k/corvane")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Scan_Sqlite)->Name("RecordScanByName200k/sqlite")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ScanPeriod_Corvane)->Name("RecordScanByNamePeriod200k/corvane")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Scan_Sqlite)->Name("RecordScanByNamePeriod200k/sqlite")->Unit(benchmark::kMillisecond)->Iterations(3);
