// The table browser on a 1,000,000-record table against SQLite reading the
// same screens.
//
// Data: table UNITA (ID integer, the primary index; DESCRIZIONE string of
// 40; IMPORTO float), filled once inside one transaction through a table
// component of the bench session, in a child process (the peak counts only
// the browsing); SQLite's table is filled in this process.
//
// Engine side, per run: DBBrowserLogic::OpenTable on UNITA.DAT in the
// bench session (a fresh table component, the record count, the caption
// "Database Browser [UNITA.DAT - 1.000.000 records]"), a
// PagedDatasetTableModel over it and the display texts of every column of
// the first 50 rows (the first screen), then of the last 50 (the jump to
// the end): the model reads pages of 64 records by record number.
//
// Peer: SQLite through libsqlite3 on unita(id INTEGER PRIMARY KEY,
// descrizione TEXT, importo REAL), library defaults (page_size 4096,
// cache_size -2000, journal_mode DELETE, synchronous FULL, no mmap); per
// run a fresh connection, "SELECT COUNT(*) FROM unita", the first 50 rows
// "ORDER BY id LIMIT 50" and the last 50 by position "ORDER BY id LIMIT 50
// OFFSET count - 50", each column read as text.
//
// "peak_kib" is the process's peak resident set (VmHWM) at the end of the
// run, with the peak reset at its start.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QString>
#include <cstdlib>
#include <string>

#include "app/shell/db_browser_logic.h"
#include "app/ui/paged_dataset_table_model.h"
#include "bench/bench_app_support.h"
#include "bench/bench_main.h"
#include "bench/dataset_bench_support.h"
#include "engine/dataset/corvane_table.h"

namespace {

using namespace corvane;
using corvane::bench::PeakMemoryKiB;
using corvane::bench::ResetPeakMemory;

constexpr int32_t kRows = 1'000'000;
constexpr int kScreen = 50;

std::string Descr(int32_t i) { return "Unità immobiliare numero " + std::to_string(i); }

// The table is filled by a child process, so that the resident set of
// this one holds only what browsing takes.
struct TEngineSide : corvane::bench::TBenchSession {
  TEngineSide() {
    const pid_t child = fork();
    if (child < 0) std::abort();
    if (child == 0) {
      auto table = Table("UNITA");
      table->FieldDefs().Add("ID", ftInteger, 0, true);
      table->FieldDefs().Add("DESCRIZIONE", ftString, 40);
      table->FieldDefs().Add("IMPORTO", ftFloat);
      table->IndexDefs().Add("", "ID", TIndexOptions{ixPrimary});
      CreateFilled(*table, kRows, [](int32_t i) -> std::vector<TVariant> { return {i, Descr(i), i * 1.25}; });
      table.reset();
      Session.reset();
      _exit(0);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) std::abort();
  }
};

TEngineSide& EngineSide() {
  static TEngineSide side;
  return side;
}

struct TSqliteSide : corvane::bench::TSqliteFile {
  TSqliteSide() {
    corvane::bench::SqliteExec(Db, "CREATE TABLE unita(id INTEGER PRIMARY KEY, descrizione TEXT, importo REAL)");
    corvane::bench::SqliteExec(Db, "BEGIN");
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(Db, "INSERT INTO unita VALUES (?, ?, ?)", -1, &insert, nullptr);
    for (int32_t i = 1; i <= kRows; ++i) {
      const std::string descr = Descr(i);
      sqlite3_bind_int(insert, 1, i);
      sqlite3_bind_text(insert, 2, descr.c_str(), int(descr.size()), SQLITE_TRANSIENT);
      sqlite3_bind_double(insert, 3, i * 1.25);
      if (sqlite3_step(insert) != SQLITE_DONE) std::abort();
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    corvane::bench::SqliteExec(Db, "COMMIT");
  }
};

TSqliteSide& SqliteSide() {
  static TSqliteSide side;
  return side;
}

void BrowserOpenAndJump_Corvane(benchmark::State& state) {
  TEngineSide& side = EngineSide();
  arv::AppContext context;
  arv::bench::BenchServices services;
  const QString file = QString::fromStdString(side.Folder.Path()) + QStringLiteral("/UNITA.DAT");
  ResetPeakMemory();
  int64_t cells = 0;
  for (auto _ : state) {
    arv::DBBrowserLogic logic(context, services, QString(), side.Session.get());
    if (!logic.OpenTable(file)) std::abort();
    arv::PagedDatasetTableModel model(logic.Table());
    const auto read = [&](int From) {
      for (int r = From; r < From + kScreen; ++r)
        for (int c = 0; c < model.columnCount(); ++c) cells += model.data(model.index(r, c)).toString().size();
    };
    read(0);
    read(model.rowCount() - kScreen);
    benchmark::DoNotOptimize(logic.Caption());
  }
  benchmark::DoNotOptimize(cells);
  state.counters["peak_kib"] = PeakMemoryKiB();
}

void BrowserOpenAndJump_Sqlite(benchmark::State& state) {
  TSqliteSide& side = SqliteSide();
  const std::string path = side.Folder.Path() + "/t.db";
  ResetPeakMemory();
  int64_t cells = 0;
  for (auto _ : state) {
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) std::abort();
    sqlite3_stmt* count = nullptr;
    sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM unita", -1, &count, nullptr);
    sqlite3_step(count);
    const int64_t rows = sqlite3_column_int64(count, 0);
    sqlite3_finalize(count);
    sqlite3_stmt* page = nullptr;
    sqlite3_prepare_v2(db, "SELECT id, descrizione, importo FROM unita ORDER BY id LIMIT ? OFFSET ?", -1, &page,
                       nullptr);
    for (const int64_t offset : {int64_t(0), rows - kScreen}) {
      sqlite3_bind_int(page, 1, kScreen);
      sqlite3_bind_int64(page, 2, offset);
      while (sqlite3_step(page) == SQLITE_ROW)
        for (int c = 0; c < 3; ++c) cells += sqlite3_column_bytes(page, c) + (sqlite3_column_text(page, c) ? 0 : 1);
      sqlite3_reset(page);
    }
    sqlite3_finalize(page);
    sqlite3_close(db);
  }
  benchmark::DoNotOptimize(cells);
  state.counters["peak_kib"] = PeakMemoryKiB();
}

}  // namespace

BENCHMARK(BrowserOpenAndJump_Corvane)->Name("BrowserOpenAndJump/corvane")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BrowserOpenAndJump_Sqlite)->Name("BrowserOpenAndJump/sqlite")->Unit(benchmark::kMillisecond)->UseRealTime();
