// The table component against SQLite: 10,000 FindKey calls on the primary
// key of a 100,000-row table, one SetRange over that table reading the
// 1,000 rows of one group, and an AlterTable adding a column to a
// 50,000-row table.
//
// The engine side: a session component with the engine's default cache
// settings and a TCorvaneTable per workload on a folder database; table
// Righe (ID integer, the primary index; GRUPPO integer; DESCR string of 40;
// IMPORTO float) with the secondary index ByGruppo on GRUPPO;ID. The rows
// are appended through the table inside one transaction. FindKey looks up
// 10,000 IDs spread over the table, each resynchronising the dataset's
// buffers; SetRange applies GRUPPO = g to ByGruppo and steps its rows with
// Next, reading ID. The alter takes a fresh copy of a 50,000-row table per
// run (untimed), reads its FieldDefs and IndexDefs, adds NOTE (string of 20)
// and calls AlterTable with SuppressBackups.
//
// SQLite settings: righe(id INTEGER PRIMARY KEY, gruppo INTEGER, descr
// TEXT, importo REAL) with the index righe_gruppo ON righe(gruppo, id), the
// library defaults: page_size 4096, cache_size -2000 (2 MiB), journal_mode
// DELETE, synchronous FULL, no memory mapping. A lookup is the prepared
// "SELECT id, gruppo, descr, importo FROM righe WHERE id = ?"; the range is
// the prepared "SELECT id FROM righe WHERE gruppo = ? ORDER BY gruppo, id"
// stepped; the alter rebuilds the table in one transaction: CREATE TABLE of
// the new layout, INSERT ... SELECT, DROP of the old table, ALTER TABLE ...
// RENAME and CREATE INDEX, on a fresh copy per run (untimed).
//
// "peak_kib" is the process's peak resident set (VmHWM) at the end of the
// run, with the peak reset at its start.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_main.h"
#include "bench/dataset_bench_support.h"
#include "engine/dataset/corvane_database.h"
#include "engine/dataset/corvane_engine.h"
#include "engine/dataset/corvane_session.h"
#include "engine/dataset/corvane_table.h"

namespace {

using namespace corvane;
using bench::PeakMemoryKiB;
using bench::ResetPeakMemory;

constexpr int32_t kRows = 100'000;
constexpr int32_t kAlterRows = 50'000;
constexpr int32_t kGroupSize = 1'000;
constexpr int32_t kFinds = 10'000;

int32_t FindRow(int32_t i) { return int32_t((int64_t(i) * 7919) % kRows) + 1; }
std::string Descr(int32_t i) { return "Riga di computo numero " + std::to_string(i); }

struct TEngineSide : bench::TBenchSession {
  int Generation = 0;

  // A new table of Rows rows; its name.
  std::string Create(int32_t Rows) {
    const std::string name = "Righe" + std::to_string(++Generation);
    auto table = Table(name);
    table->FieldDefs().Add("ID", ftInteger, 0, true);
    table->FieldDefs().Add("GRUPPO", ftInteger);
    table->FieldDefs().Add("DESCR", ftString, 40);
    table->FieldDefs().Add("IMPORTO", ftFloat);
    table->IndexDefs().Add("", "ID", TIndexOptions{ixPrimary});
    table->IndexDefs().Add("ByGruppo", "GRUPPO;ID", TIndexOptions());
    CreateFilled(*table, Rows, [](int32_t i) -> std::vector<TVariant> {
      return {i, (i - 1) / kGroupSize, Descr(i), i * 1.25};
    });
    return name;
  }
  const std::string& Filled() {
    static const std::string name = Create(kRows);
    return name;
  }
};

TEngineSide& EngineSide() {
  static TEngineSide side;
  return side;
}

struct TSqliteSide : bench::TSqliteFile {
  void Create(const char* Table, int32_t Rows) {
    const std::string t = Table;
    bench::SqliteExec(Db, ("DROP TABLE IF EXISTS " + t).c_str());
    bench::SqliteExec(Db, ("CREATE TABLE " + t + "(id INTEGER PRIMARY KEY, gruppo INTEGER, descr TEXT, importo REAL)").c_str());
    bench::SqliteExec(Db, "BEGIN");
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(Db, ("INSERT INTO " + t + " VALUES (?, ?, ?, ?)").c_str(), -1, &insert, nullptr);
    for (int32_t i = 1; i <= Rows; ++i) {
      const std::string descr = Descr(i);
      sqlite3_bind_int(insert, 1, i);
      sqlite3_bind_int(insert, 2, (i - 1) / kGroupSize);
      sqlite3_bind_text(insert, 3, descr.c_str(), int(descr.size()), SQLITE_TRANSIENT);
      sqlite3_bind_double(insert, 4, i * 1.25);
      if (sqlite3_step(insert) != SQLITE_DONE) std::abort();
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    bench::SqliteExec(Db, ("CREATE INDEX " + t + "_gruppo ON " + t + "(gruppo, id)").c_str());
    bench::SqliteExec(Db, "COMMIT");
  }
};

TSqliteSide& SqliteSide() {
  static TSqliteSide side;
  static bool filled = false;
  if (!filled) {
    side.Create("righe", kRows);
    filled = true;
  }
  return side;
}

void TableFindKey_Corvane(benchmark::State& state) {
  TEngineSide& side = EngineSide();
  auto table = side.Table(side.Filled());
  table->Open();
  TField* gruppo = table->FieldByName("GRUPPO");
  ResetPeakMemory();
  int64_t found = 0;
  for (auto _ : state) {
    for (int32_t i = 0; i < kFinds; ++i)
      if (table->FindKey({FindRow(i)})) found += gruppo->AsInteger() == (FindRow(i) - 1) / kGroupSize;
  }
  state.counters["found"] = double(found) / double(state.iterations());
  state.counters["peak_kib"] = PeakMemoryKiB();
}

void TableFindKey_Sqlite(benchmark::State& state) {
  TSqliteSide& side = SqliteSide();
  sqlite3_stmt* select = nullptr;
  sqlite3_prepare_v2(side.Db, "SELECT id, gruppo, descr, importo FROM righe WHERE id = ?", -1, &select, nullptr);
  ResetPeakMemory();
  int64_t found = 0;
  for (auto _ : state) {
    for (int32_t i = 0; i < kFinds; ++i) {
      sqlite3_bind_int(select, 1, FindRow(i));
      if (sqlite3_step(select) == SQLITE_ROW) found += sqlite3_column_int(select, 1) == (FindRow(i) - 1) / kGroupSize;
      sqlite3_reset(select);
    }
  }
  sqlite3_finalize(select);
  state.counters["found"] = double(found) / double(state.iterations());
  state.counters["peak_kib"] = PeakMemoryKiB();
}

void TableSetRange_Corvane(benchmark::State& state) {
  TEngineSide& side = EngineSide();
  auto table = side.Table(side.Filled());
  table->SetIndexName("ByGruppo");
  table->Open();
  TField* id = table->FieldByName("ID");
  ResetPeakMemory();
  int64_t rows = 0;
  int32_t group = 0;
  for (auto _ : state) {
    group = (group + 37) % (kRows / kGroupSize);
    table->SetRange({group}, {group});
    int64_t sum = 0;
    for (; !table->Eof(); table->Next()) {
      sum += id->AsInteger();
      ++rows;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.counters["rows"] = double(rows) / double(state.iterations());
  state.counters["peak_kib"] = PeakMemoryKiB();
}

void TableSetRange_Sqlite(benchmark::State& state) {
  TSqliteSide& side = SqliteSide();
  sqlite3_stmt* select = nullptr;
  sqlite3_prepare_v2(side.Db, "SELECT id FROM righe WHERE gruppo = ? ORDER BY gruppo, id", -1, &select, nullptr);
  ResetPeakMemory();
  int64_t rows = 0;
  int32_t group = 0;
  for (auto _ : state) {
    group = (group + 37) % (kRows / kGroupSize);
    sqlite3_bind_int(select, 1, group);
    int64_t sum = 0;
    while (sqlite3_step(select) == SQLITE_ROW) {
      sum += sqlite3_column_int(select, 0);
      ++rows;
    }
    sqlite3_reset(select);
    benchmark::DoNotOptimize(sum);
  }
  sqlite3_finalize(select);
  state.counters["rows"] = double(rows) / double(state.iterations());
  state.counters["peak_kib"] = PeakMemoryKiB();
}

void TableAlter_Corvane(benchmark::State& state) {
  TEngineSide& side = EngineSide();
  ResetPeakMemory();
  for (auto _ : state) {
    state.PauseTiming();
    auto table = side.Table(side.Create(kAlterRows));
    state.ResumeTiming();
    table->FieldDefs().Update();
    table->IndexDefs().Update();
    table->FieldDefs().Add("NOTE", ftString, 20);
    table->AlterTable(0, 1, 0, false, "", "", 4096, 512, -1, "", nullptr, "", "", true);
    state.PauseTiming();
    table->DeleteTable();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kAlterRows);
  state.counters["peak_kib"] = PeakMemoryKiB();
}

void TableAlter_Sqlite(benchmark::State& state) {
  TSqliteSide& side = SqliteSide();
  ResetPeakMemory();
  for (auto _ : state) {
    state.PauseTiming();
    side.Create("alterata", kAlterRows);
    state.ResumeTiming();
    bench::SqliteExec(side.Db, "BEGIN");
    bench::SqliteExec(side.Db,
                      "CREATE TABLE alterata_nuova(id INTEGER PRIMARY KEY, gruppo INTEGER, descr TEXT, importo REAL, "
                      "note TEXT)");
    bench::SqliteExec(side.Db, "INSERT INTO alterata_nuova SELECT id, gruppo, descr, importo, NULL FROM alterata");
    bench::SqliteExec(side.Db, "DROP TABLE alterata");
    bench::SqliteExec(side.Db, "ALTER TABLE alterata_nuova RENAME TO alterata");
    bench::SqliteExec(side.Db, "CREATE INDEX alterata_gruppo2 ON alterata(gruppo, id)");
    bench::SqliteExec(side.Db, "COMMIT");
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kAlterRows);
  state.counters["peak_kib"] = PeakMemoryKiB();
}

BENCHMARK(TableFindKey_Corvane)->Name("TableFindKey/corvane")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(TableFindKey_Sqlite)->Name("TableFindKey/sqlite")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(TableSetRange_Corvane)->Name("TableSetRange/corvane")->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(TableSetRange_Sqlite)->Name("TableSetRange/sqlite")->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(TableAlter_Corvane)->Name("TableAlter/corvane")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(TableAlter_Sqlite)->Name("TableAlter/sqlite")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
