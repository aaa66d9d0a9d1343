// Building a secondary index over 200,000 records against SQLite's
// CREATE INDEX.
//
// Both sides hold the same table of Key (integer, unique primary index)
// and Name (string of 40, deterministic random letters). The engine side
// opens the table on an exclusive cursor and builds the non-unique index
// ByName with AddSecondaryIndex, then drops it again outside the timing;
// index page size 4096, the engine's default cache settings.
//
// SQLite settings: t(k INTEGER PRIMARY KEY, name TEXT NOT NULL) filled in
// one transaction; the timed step is "CREATE INDEX t_name ON t(name)",
// followed by an untimed DROP INDEX; library defaults (page_size 4096,
// cache_size -2000, journal_mode DELETE, synchronous FULL).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_main.h"
#include "engine/cursor/tests/cursor_table_support.h"

namespace {

using namespace corvane;

constexpr int32_t kRecords = 200'000;
constexpr uint16_t kKey = 1, kName = 2, kNameLength = 40;

std::string NameOf(int32_t i) {
  uint32_t x = 2463534242u ^ uint32_t(i) * 2654435761u;
  std::string s(kNameLength, 'a');
  for (char& c : s) {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    c = char('a' + x % 26);
  }
  return s;
}

std::vector<TFieldDefinition> Fields() {
  return Layout({Field(kKey, "Key", dtInteger), Field(kName, "Name", dtString, kNameLength)});
}

TIndexDefinition Index(const char* name, uint16_t field, bool unique) {
  static const std::vector<TFieldDefinition> fields = Fields();
  TIndexDefinition d;
  d.IndexName = name;
  d.KeyUnique = unique;
  d.KeyFieldCount = 1;
  d.KeyFields[0] = field;
  d.KeySize = uint16_t(ComputeIndexKeySize(d, [](uint16_t n) { return &fields[n - 1u]; }));
  return d;
}

struct TEngineSide {
  bench::TempFolder Folder;
  TLockEngine Engine;
  TDataDirectory* Directory = nullptr;
  std::unique_ptr<TDataCursor> Cursor;

  TEngineSide() {
    TDataSession* session = Engine.Engine.StartDataSession();
    Directory = static_cast<TDataDirectory*>(session->OpenDataDirectory("Bench", Folder.Path(), false, false, false));
    TDataTableCreateParams params;
    params.FieldDefinitions = Fields();
    params.IndexDefinitions = {Index("ByKey", kKey, true)};
    Directory->CloseDataTable(Directory->CreateDataTable("Records", params, false), false, false, false, false);
    Cursor = std::make_unique<TDataCursor>(*Directory);
    Cursor->SetTableName("Records");
    Cursor->SetExclusive(true);
    Cursor->OpenCursor();
    std::vector<uint8_t> record(Cursor->RecordSize());
    for (int32_t i = 1; i <= kRecords; ++i) {
      Cursor->InitRecord(record.data());
      Cursor->PutField(kKey, record.data(), &i);
      Cursor->PutField(kName, record.data(), NameOf(i).c_str());
      Cursor->AppendRecord(record.data(), false);
    }
    Cursor->FlushBuffers(true, false, true, true, true);
  }
  void Build() {
    TIndexDefinition index = Index("ByName", kName, false);
    Cursor->AddSecondaryIndex(index, false, false, false);
  }
  void Drop() { Cursor->DeleteIndex("ByName"); }
};

struct TSqliteSide : bench::TSqliteFile {
  TSqliteSide() {
    bench::SqliteExec(Db, "CREATE TABLE t(k INTEGER PRIMARY KEY, name TEXT NOT NULL)");
    bench::SqliteExec(Db, "BEGIN");
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(Db, "INSERT INTO t VALUES(?, ?)", -1, &insert, nullptr);
    for (int32_t i = 1; i <= kRecords; ++i) {
      const std::string name = NameOf(i);
      sqlite3_bind_int(insert, 1, i);
      sqlite3_bind_text(insert, 2, name.c_str(), kNameLength, SQLITE_TRANSIENT);
      if (sqlite3_step(insert) != SQLITE_DONE) std::abort();
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    bench::SqliteExec(Db, "COMMIT");
  }
};

void Build_Corvane(benchmark::State& state) {
  static TEngineSide side;
  for (auto _ : state) {
    side.Build();
    state.PauseTiming();
    side.Drop();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kRecords);
}

void Build_Sqlite(benchmark::State& state) {
  static TSqliteSide side;
  for (auto _ : state) {
    bench::SqliteExec(side.Db, "CREATE INDEX t_name ON t(name)");
    state.PauseTiming();
    bench::SqliteExec(side.Db, "DROP INDEX t_name");
    state.ResumeTiming();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kRecords);
}

}  // namespace

BENCHMARK(Build_Corvane)->Name("IndexBuild200k/corvane")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Build_Sqlite)->Name("IndexBuild200k/sqlite")->Unit(benchmark::kMillisecond)->Iterations(3);
