// The text import of 100,000 semicolon-delimited lines into the units
// table, through the wizard's logic, against SQLite inserting the same
// split rows.
//
// Data: a generated file of 100,000 lines "Unità n;foglio;particella;
// subalterno;categoria" (about 4 MB), the same for both sides.
//
// Engine side: TextImportLogic from FormShow (the file read into
// MEMORY_TABLE1) through page 1's and page 2's Next (the split into
// MEMORY_TABLE2 and the field map) to Finish (the definition file, then one
// record per line appended and posted, with RISCALDATA true and ORDINE =
// IDUNICO), into a table UNITA of the units table's fields that the import
// writes (IDUNICO, ORDINE, DESCRIZIONE, FOGLIO, PARTICELLA, SUBALTERNO,
// CATEGORIA, RISCALDATA), emptied before each run.
//
// Peer: the file read and split the same way (SplitDelimitedLine), then
// one INSERT per row of a prepared statement into a table of the same
// columns (ordine set from the rowid in the same statement's values), in one
// transaction. Default settings otherwise (journal_mode DELETE,
// synchronous FULL, page cache 2 MB).
//
// "peak_kib" is the process's peak resident set at the end of the run,
// reset before it.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/imports/text_import_logic.h"
#include "bench/bench_app_support.h"
#include "bench/bench_main.h"
#include "engine/dataset/corvane_table.h"

namespace arv {
namespace {

constexpr int kLines = 100000;
constexpr const char* kFields[] = {"DESCRIZIONE", "FOGLIO", "PARTICELLA", "SUBALTERNO", "CATEGORIA"};

struct Setup {
  corvane::bench::TempFolder Root;
  std::unique_ptr<QCoreApplication> Application;
  AppContext Context;
  bench::BenchServices Services;
  QString File;
  std::string Dossier;

  Setup() {
    static int argc = 1;
    static char name[] = "text_import_bench";
    static char* argv[] = {name, nullptr};
    bench::UsePrivateFolders(Root.Path());
    Application = std::make_unique<QCoreApplication>(argc, argv);
    Context.SystemPath = QString::fromStdString(Root.Path() + "/system");
    Context.TempPath = QString::fromStdString(Root.Path() + "/temp");
    Dossier = Root.Path() + "/dossier";
    for (const QString& folder : {Context.SystemPath, Context.TempPath})
      std::filesystem::create_directories(folder.toStdString());
    std::filesystem::create_directories(Dossier);
    File = Context.TempPath + QStringLiteral("/unita.csv");
    QFile file(File);
    if (!file.open(QIODevice::WriteOnly)) std::abort();
    for (int i = 1; i <= kLines; ++i)
      file.write(QStringLiteral("Unità %1;%2;%3;%4;A/%5\n").arg(i).arg(i % 40 + 1).arg(i % 900 + 1).arg(i % 30 + 1)
                     .arg(i % 9 + 1).toUtf8());
    corvane::TCorvaneTable unita(nullptr);
    unita.SetDatabaseName(Dossier);
    unita.SetTableName("UNITA");
    unita.FieldDefs().Add("IDUNICO", corvane::ftAutoInc);
    unita.FieldDefs().Add("ORDINE", corvane::ftInteger);
    unita.FieldDefs().Add("DESCRIZIONE", corvane::ftString, 100);
    for (const char* f : {"FOGLIO", "PARTICELLA", "SUBALTERNO", "CATEGORIA"}) unita.FieldDefs().Add(f, corvane::ftString, 10);
    unita.FieldDefs().Add("RISCALDATA", corvane::ftBoolean);
    unita.IndexDefs().Add("", "IDUNICO", corvane::TIndexOptions{corvane::ixPrimary});
    unita.CreateTable();
  }
};

Setup& TheSetup() {
  static Setup setup;
  return setup;
}

void Import_Corvane(benchmark::State& state) {
  Setup& s = TheSetup();
  int appended = 0;
  for (auto _ : state) {
    state.PauseTiming();
    corvane::TCorvaneTable unita(nullptr);
    unita.SetDatabaseName(s.Dossier);
    unita.SetTableName("UNITA");
    unita.EmptyTable();
    unita.Open();
    corvane::bench::ResetPeakMemory();
    state.ResumeTiming();
    TextImportLogic logic(s.Context, s.Services, s.File, unita, QStringLiteral("UNITA"));
    logic.FormShow();
    logic.Settings.Delimiter = TextDelimiter::Semicolon;
    logic.Settings.Qualifier = TextQualifier::None;
    logic.NextFromPage1();
    logic.NextFromPage2();
    for (int i = 0; i < 5; ++i) logic.SetDestination(i, QString::fromLatin1(kFields[i]));
    appended = logic.Finish();
  }
  state.counters["rows"] = double(appended);
  state.counters["peak_kib"] = corvane::bench::PeakMemoryKiB();
}

void Import_Sqlite(benchmark::State& state) {
  Setup& s = TheSetup();
  int64_t rows = 0;
  for (auto _ : state) {
    state.PauseTiming();
    corvane::bench::TSqliteFile peer;
    corvane::bench::SqliteExec(peer.Db,
                               "CREATE TABLE unita(idunico INTEGER PRIMARY KEY, ordine INTEGER, descrizione TEXT, "
                               "foglio TEXT, particella TEXT, subalterno TEXT, categoria TEXT, riscaldata INTEGER)");
    corvane::bench::ResetPeakMemory();
    state.ResumeTiming();
    QFile file(s.File);
    if (!file.open(QIODevice::ReadOnly)) std::abort();
    const QStringList lines = TextFileLines(file.readAll());
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(peer.Db,
                       "INSERT INTO unita VALUES(?1, ?1, ?2, ?3, ?4, ?5, ?6, 1)", -1, &insert, nullptr);
    corvane::bench::SqliteExec(peer.Db, "BEGIN");
    rows = 0;
    for (const QString& line : lines) {
      const QStringList pieces = SplitDelimitedLine(line, QStringLiteral(";"), TextQualifier::None);
      sqlite3_bind_int64(insert, 1, ++rows);
      for (int i = 0; i < 5; ++i) {
        const std::string text = i < pieces.size() ? pieces.at(i).trimmed().toStdString() : std::string();
        sqlite3_bind_text(insert, i + 2, text.c_str(), int(text.size()), SQLITE_TRANSIENT);
      }
      if (sqlite3_step(insert) != SQLITE_DONE) std::abort();
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    corvane::bench::SqliteExec(peer.Db, "COMMIT");
  }
  state.counters["rows"] = double(rows);
  state.counters["peak_kib"] = corvane::bench::PeakMemoryKiB();
}

BENCHMARK(Import_Corvane)->Name("TextImport100k/corvane")->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(Import_Sqlite)->Name("TextImport100k/sqlite")->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
}  // namespace arv
