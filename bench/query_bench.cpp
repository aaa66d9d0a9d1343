// The query component against SQLite: the two-statement upgrade script
// (add a column when missing, then set it on every row) over a 20,000-row
// table, and reading the 100,000 rows of a canned SELECT through the query.
//
// The engine side: a session component with the engine's default cache
// settings and a TCorvaneQuery per workload on a folder database. Table
// Listino (ID integer, the primary index; NOME string of 40; PREZZO float)
// is filled through a table component inside one transaction. The script
// is "ALTER TABLE <t> ADD IF NOT EXISTS SCONTO INTEGER NOBACKUP; UPDATE <t>
// SET SCONTO=5" run with ExecSQL on a fresh 20,000-row table per run (the
// filling untimed). The read opens "SELECT ID, NOME, PREZZO FROM Righe"
// (RequestLive off, so a canned result) and steps it with Next, reading
// the three fields of each row; "open_ms" is the part spent in Open, which
// builds the result table.
//
// SQLite settings: listino(id INTEGER PRIMARY KEY, nome TEXT, prezzo REAL),
// the library defaults: page_size 4096, cache_size -2000 (2 MiB),
// journal_mode DELETE, synchronous FULL, no memory mapping. The script is
// "ALTER TABLE <t> ADD COLUMN sconto INTEGER" and "UPDATE <t> SET sconto=5"
// in autocommit on a fresh table per run (untimed); the read is the same
// SELECT prepared once per run and stepped, reading the three columns.
//
// The look-ups run 200 one-row statements "SELECT NOME FROM <t> WHERE ID =
// <n>" over a 100,000-row table, each opened, read and closed by a new
// query (SQLite: prepared, stepped and finalized each), the private folder
// being the system's temporary folder on both sides. "KeepOpen" runs them
// through a database component that keeps its tables open between
// statements (its own folder and table of the same rows).
//
// "peak_kib" is the process's peak resident set (VmHWM) at the end of the
// run, with the peak reset at its start.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench/bench_main.h"
#include "bench/dataset_bench_support.h"
#include "engine/dataset/corvane_database.h"
#include "engine/dataset/corvane_engine.h"
#include "engine/dataset/corvane_query.h"
#include "engine/dataset/corvane_session.h"
#include "engine/dataset/corvane_table.h"

namespace {

using namespace corvane;
using bench::PeakMemoryKiB;
using bench::ResetPeakMemory;

constexpr int32_t kScriptRows = 20'000;
constexpr int32_t kReadRows = 100'000;

std::string Nome(int32_t i) { return "Articolo di listino numero " + std::to_string(i); }

struct TEngineSide : bench::TBenchSession {
  int Generation = 0;

  std::unique_ptr<TCorvaneQuery> Query(const std::string& SQL) {
    auto query = std::make_unique<TCorvaneQuery>(nullptr);
    query->SetSessionName("Bench");
    query->SetDatabaseName(Folder.Path());
    query->SQL().SetText(SQL);
    return query;
  }
  // A new table of Rows rows; its name.
  std::string Create(const std::string& Prefix, int32_t Rows) {
    const std::string name = Prefix + std::to_string(++Generation);
    auto table = Table(name);
    table->FieldDefs().Add("ID", ftInteger, 0, true);
    table->FieldDefs().Add("NOME", ftString, 40);
    table->FieldDefs().Add("PREZZO", ftFloat);
    table->IndexDefs().Add("", "ID", TIndexOptions{ixPrimary});
    CreateFilled(*table, Rows, [](int32_t i) -> std::vector<TVariant> { return {i, Nome(i), i * 1.25}; });
    return name;
  }
  void Drop(const std::string& Name) { Query("DROP TABLE " + Name)->ExecSQL(); }
};

TEngineSide& EngineSide() {
  static TEngineSide side;
  return side;
}

struct TSqliteSide : bench::TSqliteFile {
  void Create(const std::string& Table, int32_t Rows) {
    bench::SqliteExec(Db, ("DROP TABLE IF EXISTS " + Table).c_str());
    bench::SqliteExec(Db, ("CREATE TABLE " + Table + "(id INTEGER PRIMARY KEY, nome TEXT, prezzo REAL)").c_str());
    bench::SqliteExec(Db, "BEGIN");
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(Db, ("INSERT INTO " + Table + " VALUES (?, ?, ?)").c_str(), -1, &insert, nullptr);
    for (int32_t i = 1; i <= Rows; ++i) {
      const std::string nome = Nome(i);
      sqlite3_bind_int(insert, 1, i);
      sqlite3_bind_text(insert, 2, nome.c_str(), int(nome.size()), SQLITE_TRANSIENT);
      sqlite3_bind_double(insert, 3, i * 1.25);
      if (sqlite3_step(insert) != SQLITE_DONE) std::abort();
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    bench::SqliteExec(Db, "COMMIT");
  }
};

TSqliteSide& SqliteSide() {
  static TSqliteSide side;
  return side;
}

void QueryScript_Corvane(benchmark::State& state) {
  TEngineSide& side = EngineSide();
  ResetPeakMemory();
  int64_t rows = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string name = side.Create("Listino", kScriptRows);
    auto query = side.Query("ALTER TABLE " + name + " ADD IF NOT EXISTS SCONTO INTEGER NOBACKUP;\nUPDATE " + name +
                            " SET SCONTO=5");
    state.ResumeTiming();
    query->ExecSQL();
    rows += query->RowsAffected();
    state.PauseTiming();
    query.reset();
    side.Drop(name);
    state.ResumeTiming();
  }
  state.counters["rows"] = double(rows) / double(state.iterations());
  state.counters["peak_kib"] = PeakMemoryKiB();
}

void QueryScript_Sqlite(benchmark::State& state) {
  TSqliteSide& side = SqliteSide();
  ResetPeakMemory();
  int64_t rows = 0;
  for (auto _ : state) {
    state.PauseTiming();
    side.Create("listino", kScriptRows);
    state.ResumeTiming();
    bench::SqliteExec(side.Db, "ALTER TABLE listino ADD COLUMN sconto INTEGER");
    bench::SqliteExec(side.Db, "UPDATE listino SET sconto=5");
    rows += sqlite3_changes(side.Db);
  }
  state.counters["rows"] = double(rows) / double(state.iterations());
  state.counters["peak_kib"] = PeakMemoryKiB();
}

void QueryCannedRead_Corvane(benchmark::State& state) {
  TEngineSide& side = EngineSide();
  static const std::string name = side.Create("Righe", kReadRows);
  auto query = side.Query("SELECT ID, NOME, PREZZO FROM " + name);
  ResetPeakMemory();
  int64_t rows = 0;
  double open_ms = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    query->Open();
    open_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    TField* id = query->FieldByName("ID");
    TField* nome = query->FieldByName("NOME");
    TField* prezzo = query->FieldByName("PREZZO");
    int64_t sum = 0;
    for (; !query->Eof(); query->Next()) {
      sum += id->AsInteger() + int64_t(nome->AsString().size()) + int64_t(prezzo->AsFloat());
      ++rows;
    }
    benchmark::DoNotOptimize(sum);
    query->Close();
  }
  // The part of the time that builds the result before the first row.
  state.counters["open_ms"] = open_ms / double(state.iterations());
  state.counters["rows"] = double(rows) / double(state.iterations());
  state.counters["peak_kib"] = PeakMemoryKiB();
}

void QueryCannedRead_Sqlite(benchmark::State& state) {
  TSqliteSide& side = SqliteSide();
  static const bool filled = (side.Create("righe", kReadRows), true);
  benchmark::DoNotOptimize(filled);
  ResetPeakMemory();
  int64_t rows = 0;
  for (auto _ : state) {
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(side.Db, "SELECT id, nome, prezzo FROM righe", -1, &select, nullptr);
    int64_t sum = 0;
    while (sqlite3_step(select) == SQLITE_ROW) {
      const auto* text = sqlite3_column_text(select, 1);
      sum += sqlite3_column_int(select, 0) + int64_t(std::string(reinterpret_cast<const char*>(text)).size()) +
             int64_t(sqlite3_column_double(select, 2));
      ++rows;
    }
    sqlite3_finalize(select);
    benchmark::DoNotOptimize(sum);
  }
  state.counters["rows"] = double(rows) / double(state.iterations());
  state.counters["peak_kib"] = PeakMemoryKiB();
}

BENCHMARK(QueryScript_Corvane)->Name("QueryScript/corvane")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(QueryScript_Sqlite)->Name("QueryScript/sqlite")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
// One-row statements: each opens, reads and closes its own result.
constexpr int32_t kLookups = 200;

const std::string& PointTable() {
  static const std::string name = EngineSide().Create("Punti", kReadRows);
  return name;
}

// Runs the kLookups statements on Table of DatabaseName (the folder when empty); the
// sum of the name lengths read, Rows counting the rows.
int64_t RunPointLookups(const std::string& Table, const std::string& DatabaseName, int64_t& Rows) {
  TEngineSide& side = EngineSide();
  int64_t sum = 0;
  for (int32_t i = 0; i < kLookups; ++i) {
    auto query =
        side.Query("SELECT NOME FROM " + Table + " WHERE ID = " + std::to_string(1 + (i * 7919) % kReadRows));
    if (!DatabaseName.empty()) query->SetDatabaseName(DatabaseName);
    query->Open();
    for (; !query->Eof(); query->Next()) {
      sum += int64_t(query->FieldByName("NOME")->AsString().size());
      ++Rows;
    }
    query->Close();
  }
  return sum;
}

void QueryPointLookups_Corvane(benchmark::State& state) {
  PointTable();
  ResetPeakMemory();
  int64_t rows = 0;
  for (auto _ : state) benchmark::DoNotOptimize(RunPointLookups(PointTable(), "", rows));
  state.counters["rows"] = double(rows) / double(state.iterations());
  state.counters["peak_kib"] = PeakMemoryKiB();
}

// The same look-ups through a database component that keeps its shared
// tables open between statements (KeepTablesOpen), on a folder of its own
// (a directory already open on the same folder would be shared, with its
// own setting): the source table's files and definitions stay while no
// statement uses it; its read locks are still released after each statement.
struct TKeepOpenSide {
  bench::TempFolder Folder;
  TCorvaneDatabase Database{nullptr};
  TKeepOpenSide() {
    EngineSide();  // the session
    Database.SetSessionName("Bench");
    Database.SetDatabaseName("PuntiAperti");
    Database.SetDirectory(Folder.Path());
    Database.SetKeepTablesOpen(true);
    Database.Open();
    TCorvaneTable table(nullptr);
    table.SetSessionName("Bench");
    table.SetDatabaseName("PuntiAperti");
    table.SetTableName("PuntiAperti");
    table.FieldDefs().Add("ID", ftInteger, 0, true);
    table.FieldDefs().Add("NOME", ftString, 40);
    table.FieldDefs().Add("PREZZO", ftFloat);
    table.IndexDefs().Add("", "ID", TIndexOptions{ixPrimary});
    bench::TBenchSession::CreateFilled(table, kReadRows,
                                       [](int32_t i) -> std::vector<TVariant> { return {i, Nome(i), i * 1.25}; });
  }
};

void QueryPointLookupsKeepOpen_Corvane(benchmark::State& state) {
  static TKeepOpenSide side;
  ResetPeakMemory();
  int64_t rows = 0;
  for (auto _ : state) benchmark::DoNotOptimize(RunPointLookups("PuntiAperti", side.Database.DatabaseName(), rows));
  state.counters["rows"] = double(rows) / double(state.iterations());
  state.counters["peak_kib"] = PeakMemoryKiB();
}

void QueryPointLookups_Sqlite(benchmark::State& state) {
  TSqliteSide& side = SqliteSide();
  static const bool filled = (side.Create("punti", kReadRows), true);
  benchmark::DoNotOptimize(filled);
  ResetPeakMemory();
  int64_t rows = 0;
  for (auto _ : state) {
    int64_t sum = 0;
    for (int32_t i = 0; i < kLookups; ++i) {
      const std::string sql = "SELECT nome FROM punti WHERE id = " + std::to_string(1 + (i * 7919) % kReadRows);
      sqlite3_stmt* select = nullptr;
      sqlite3_prepare_v2(side.Db, sql.c_str(), -1, &select, nullptr);
      while (sqlite3_step(select) == SQLITE_ROW) {
        sum += int64_t(std::string(reinterpret_cast<const char*>(sqlite3_column_text(select, 0))).size());
        ++rows;
      }
      sqlite3_finalize(select);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.counters["rows"] = double(rows) / double(state.iterations());
  state.counters["peak_kib"] = PeakMemoryKiB();
}

BENCHMARK(QueryCannedRead_Corvane)->Name("QueryCannedRead/corvane")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(QueryCannedRead_Sqlite)->Name("QueryCannedRead/sqlite")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(QueryPointLookups_Corvane)->Name("QueryPointLookups/corvane")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(QueryPointLookups_Sqlite)->Name("QueryPointLookups/sqlite")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(QueryPointLookupsKeepOpen_Corvane)
    ->Name("QueryPointLookupsKeepOpen/corvane")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// SQLite keeps its database file open between statements in any case: its
// side of the comparison is the same run.
BENCHMARK(QueryPointLookups_Sqlite)->Name("QueryPointLookupsKeepOpen/sqlite")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
