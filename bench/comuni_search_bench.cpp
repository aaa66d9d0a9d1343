// The municipalities window's search box typed letter by letter, against
// SQLite's indexed prefix query on the same rows.
//
// Data: the full COMUNI of the build's seed (current and suppressed
// municipalities and foreign states, about 10,000 rows), installed into a
// private configuration; 500 names taken at even steps through the table.
// One iteration types every name, one letter more per step, and asks for
// the first municipality that begins with the text typed so far.
//
// Engine side: TabellaComuniLogic::SearchChanged on the frame's
// CorvaneTableCOMUNI (open on its primary index COMUNE;SOPPRESSO;CODICE):
// a case-insensitive partial-key Locate, then the grid's selection reduced
// to the found row (the grid's model is built once, outside the timing).
//
// Peer: a table comuni(codice, comune COLLATE NOCASE, provincia, cap,
// soppresso) with an index on comune, filled from the same rows; per step
// `SELECT rowid FROM comuni WHERE comune LIKE ?1 ORDER BY comune LIMIT 1`
// with ?1 = the text + '%' (LIKE is case-insensitive and, on a NOCASE
// column with an index, runs as a range search on the index), prepared
// once. Default settings otherwise (journal_mode DELETE, synchronous FULL,
// page cache 2 MB); the search only reads.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/comuni_table_logic.h"
#include "app/shell/install.h"
#include "bench/bench_app_support.h"
#include "bench/bench_main.h"
#include "engine/dataset/corvane_table.h"

namespace arv {
namespace {

namespace fs = std::filesystem;

void Fail(const char* What) {
  std::fprintf(stderr, "comuni_search_bench: %s\n", What);
  std::abort();
}

struct Setup {
  corvane::bench::TempFolder Root;
  std::unique_ptr<QCoreApplication> Application;
  AppContext Context;
  bench::BenchServices Services;
  std::unique_ptr<corvane::TCorvaneTable> Comuni;
  std::unique_ptr<TabellaComuniLogic> Logic;
  std::unique_ptr<corvane::bench::TSqliteFile> Peer;
  // The texts typed, in order: every prefix of every chosen name.
  std::vector<std::string> Typed;
  size_t Names = 0;

  Setup() {
    static int argc = 1;
    static char name[] = "comuni_search_bench";
    static char* argv[] = {name, nullptr};
    bench::UsePrivateFolders(Root.Path());
    Application = std::make_unique<QCoreApplication>(argc, argv);
    if (!RunInstall(QStringLiteral(ARV_SEED_DIR), QString::fromStdString(Root.Path())).Error.isEmpty())
      Fail("the install failed");
    Context.Load();
    Comuni = std::make_unique<corvane::TCorvaneTable>(nullptr);
    Comuni->SetDatabaseName(Context.SystemPath.toStdString());
    Comuni->SetTableName("COMUNI");
    Comuni->Open();
    Context.CorvaneTableCOMUNI = Comuni.get();
    Logic = std::make_unique<TabellaComuniLogic>(Context, Services);

    Peer = std::make_unique<corvane::bench::TSqliteFile>();
    corvane::bench::SqliteExec(Peer->Db,
                               "CREATE TABLE comuni(codice TEXT, comune TEXT COLLATE NOCASE, provincia TEXT, cap TEXT, "
                               "soppresso INTEGER); CREATE INDEX comuni_comune ON comuni(comune);");
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(Peer->Db, "INSERT INTO comuni VALUES(?1, ?2, ?3, ?4, ?5)", -1, &insert, nullptr);
    corvane::bench::SqliteExec(Peer->Db, "BEGIN");
    std::vector<std::string> all;
    for (Comuni->First(); !Comuni->Eof(); Comuni->Next()) {
      const std::string comune = Comuni->FieldByName("COMUNE")->AsString();
      all.push_back(comune);
      int column = 1;
      for (const char* field : {"CODICE", "COMUNE", "PROVINCIA", "CAP"}) {
        const std::string text = Comuni->FieldByName(field)->AsString();
        sqlite3_bind_text(insert, column++, text.c_str(), int(text.size()), SQLITE_TRANSIENT);
      }
      sqlite3_bind_int(insert, 5, Comuni->FieldByName("SOPPRESSO")->AsBoolean() ? 1 : 0);
      if (sqlite3_step(insert) != SQLITE_DONE) Fail("the peer's insert failed");
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    corvane::bench::SqliteExec(Peer->Db, "COMMIT");
    if (all.size() < 5000) Fail("the seed's COMUNI is not the full list");
    const size_t step = all.size() / 500;
    for (size_t i = 0; i < all.size() && Names < 500; i += step, ++Names) {
      // Typed in lower case, as a user does.
      std::string lower = QString::fromStdString(all[i]).toLower().toStdString();
      for (size_t k = 1; k <= lower.size(); ++k)
        if ((lower[k - 1] & 0xC0) != 0x80) Typed.push_back(lower.substr(0, k));
    }
  }
};

Setup& TheSetup() {
  static Setup setup;
  return setup;
}

void Search_Corvane(benchmark::State& state) {
  Setup& s = TheSetup();
  for (auto _ : state)
    for (const std::string& text : s.Typed) s.Logic->SearchChanged(QString::fromStdString(text));
  state.counters["names"] = double(s.Names);
  state.counters["steps"] = double(s.Typed.size());
  state.counters["rows"] = double(s.Logic->Model().rowCount());
}

void Search_Sqlite(benchmark::State& state) {
  Setup& s = TheSetup();
  sqlite3_stmt* query = nullptr;
  sqlite3_prepare_v2(s.Peer->Db, "SELECT rowid FROM comuni WHERE comune LIKE ?1 ORDER BY comune LIMIT 1", -1, &query,
                     nullptr);
  int64_t found = 0;
  for (auto _ : state)
    for (const std::string& text : s.Typed) {
      const std::string pattern = text + "%";
      sqlite3_bind_text(query, 1, pattern.c_str(), int(pattern.size()), SQLITE_TRANSIENT);
      if (sqlite3_step(query) == SQLITE_ROW) found += sqlite3_column_int64(query, 0) != 0;
      sqlite3_reset(query);
    }
  sqlite3_finalize(query);
  benchmark::DoNotOptimize(found);
  state.counters["steps"] = double(s.Typed.size());
}

BENCHMARK(Search_Corvane)->Name("ComuniSearch500/corvane")->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(Search_Sqlite)->Name("ComuniSearch500/sqlite")->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
}  // namespace arv
