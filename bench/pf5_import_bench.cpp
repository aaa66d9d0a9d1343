// The bill-of-quantities import against SQLite, on a generated bill of
// 50,000 priced items over 40 units.
//
// Data (the same on both sides, made once per process): 50 chapters of 10
// sub-chapters each, and 50,000 priced items below them; item i has the
// deduction category of a cycle of 14 (1, 2, 4, 5, 6, 7, 8, 9, 13, 14, 16,
// 17, 28 and 0, "none"), every seventh no unit reference and the others the
// sub 1 to 40 (written "100/<sub>" or "<sub>" in turn), and ten totals
// from 10 to 9,999.99. The dossier is a condominium of 40 units with
// TRAINATI1, 2, 3 and 6 on each unit and the building's interventions on
// the common parts.
//
// Engine side ("Pf5SummaryImport"): one run is the whole import of the bill
// at the first price: the archive unpacked, VOCI upgraded and read, the
// summary by deduction category (a MEMORY copy of CATDETFIS, the items
// without a deduction into ALTREVOCIIMPORTCM), the amounts written into
// INTERVENTI and the stage's totals recomputed, the unpacked folder
// deleted. "peak_kib" is the process's peak resident set during the runs.
//
// Peer: SQLite grouping the same rows by category and sub in one statement
// (SELECT catdetfis, sub, SUM(totale1) ... GROUP BY catdetfis, sub) over a
// table voci loaded once, with the library defaults: page_size 4096,
// cache_size -2000 (2 MiB), journal_mode DELETE, synchronous FULL, no
// memory mapping, no index.
//
// Both sides report "total" (the sum of the first price over the items
// with a deduction category other than 28 and 0), which agree.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "app/imports/pf5_import_logic.h"
#include "app/store/app_context.h"
#include "app/store/dossier_packer.h"
#include "bench/bench_app_support.h"
#include "bench/bench_dossier.h"
#include "bench/bench_main.h"
#include "engine/dataset/corvane_table.h"
#include "app/store/null_pratica_window.h"

namespace arv {
namespace {

using corvane::bench::PeakMemoryKiB;
using corvane::bench::ResetPeakMemory;
using corvane::bench::SqliteExec;

constexpr int kItems = 50000;
constexpr int kUnits = 40;
constexpr int kCategories[] = {1, 2, 4, 5, 6, 7, 8, 9, 13, 14, 16, 17, 28, 0};

struct BillItem {
  int Id, Parent, Category;
  std::string Sub;
  double Totals[10];
};

BillItem ItemOf(int i) {
  BillItem item;
  item.Id = 1000 + i;
  item.Parent = 51 + i % 500;
  item.Category = kCategories[i % 14];
  const int sub = 1 + i % kUnits;
  item.Sub = i % 7 == 0 ? "" : (i % 2 == 0 ? "100/" + std::to_string(sub) : std::to_string(sub));
  for (int p = 0; p < 10; ++p) item.Totals[p] = 10 + ((i + 1) * 7919 * (p + 1) % 999000) / 100.0;
  return item;
}

double ExpectedTotal() {
  double total = 0;
  for (int i = 0; i < kItems; ++i) {
    const BillItem item = ItemOf(i);
    if (item.Category != 28 && item.Category != 0) total += item.Totals[0];
  }
  return total;
}

struct Pf5Setup {
  corvane::bench::TempFolder Root;
  std::unique_ptr<QCoreApplication> Application;
  AppContext Context;
  bench::BenchServices Services;
  NullPraticaWindow Window;
  std::unique_ptr<PraticaDocument> Doc;
  QString Archive;

  Pf5Setup() {
    static int argc = 1;
    static char name[] = "pf5_import_bench";
    static char* argv[] = {name, nullptr};
    namespace fs = std::filesystem;
    bench::UsePrivateFolders(Root.Path());
    Application = std::make_unique<QCoreApplication>(argc, argv);
    const std::string system = Root.Path() + "/system", temp = Root.Path() + "/temp",
                      dossier = Root.Path() + "/dossier", staging = Root.Path() + "/staging";
    for (const std::string& folder : {system, temp, dossier, staging}) fs::create_directories(folder);
    fs::copy(ARV_SEED_DIR, system, fs::copy_options::recursive);
    Context.SystemPath = QString::fromStdString(system);
    Context.TempPath = QString::fromStdString(temp);

    Doc = std::make_unique<PraticaDocument>(Window);
    bench::StartBenchDossier(*Doc, dossier, QStringLiteral("PraticaPf5"));
    corvane::TCorvaneSession& session = *Doc->CorvaneSessionPRATICA;
    CreateSpesePerInterventoTable(dossier, session);
    CreateAltreVociImportCmTable(dossier, session);
    OpenDossierTable(*Doc->CorvaneTableINTERVENTI, &session, dossier, "INTERVENTI", "", false);
    corvane::TCorvaneTable& dati = *Doc->CorvaneTableDATI;
    dati.First();
    dati.Edit();
    dati.FieldByName("TIPOLOGIA")->SetAsInteger(1);
    dati.Post();
    corvane::TCorvaneTable& units = *Doc->CorvaneTableUNITA;
    for (int u = 1; u <= kUnits; ++u) {
      units.Append();
      units.FieldByName("ORDINE")->SetAsInteger(u);
      units.FieldByName("MAPPALE")->SetAsString("100");
      units.FieldByName("SUB")->SetAsString(std::to_string(u));
      units.FieldByName("MILLESIMI")->SetAsFloat(25);
      units.Post();
    }
    corvane::TCorvaneTable& works = *Doc->CorvaneTableINTERVENTI;
    int order = 0;
    auto work = [&](const std::string& Campo, int Unit, int Code) {
      works.Append();
      works.FieldByName("ORDINE")->SetAsInteger(++order);
      works.FieldByName("CAMPO")->SetAsString(Campo);
      works.FieldByName("IDUNITA")->SetAsInteger(Unit);
      if (Code != 0) works.FieldByName("CODICEINTERVENTOADE")->SetAsInteger(Code);
      works.Post();
    };
    for (const char* campo : {"ECOBONUS1", "ECOBONUS2", "SISMABONUS", "TRAINATICOMUNI1", "TRAINATICOMUNI2",
                              "TRAINATICOMUNI3", "TRAINATICOMUNI6"})
      work(campo, 0, 0);
    work("ALTRO", 0, 16);
    work("ALTRO", 0, 17);
    for (int u = 1; u <= kUnits; ++u)
      for (const char* campo : {"TRAINATI1", "TRAINATI2", "TRAINATI3", "TRAINATI6"}) work(campo, u, 0);
    for (int u = 1; u <= kUnits; ++u) {
      work("ALTRO", u, 16);
      work("ALTRO", u, 17);
    }

    corvane::TCorvaneTable voci(nullptr);
    voci.SetDatabaseName(staging);
    voci.SetTableName("VOCI");
    voci.FieldDefs().Add("IDUNICO", corvane::ftInteger);
    voci.FieldDefs().Add("PADRE", corvane::ftInteger);
    voci.FieldDefs().Add("TIPOVOCE", corvane::ftInteger);
    voci.FieldDefs().Add("CODICETARIFFA", corvane::ftString, 30);
    voci.FieldDefs().Add("DESCRIZIONEESTESA", corvane::ftMemo);
    voci.FieldDefs().Add("CATDETFIS", corvane::ftInteger);
    voci.FieldDefs().Add("SUB", corvane::ftString, 10);
    for (int p = 1; p <= 10; ++p) voci.FieldDefs().Add("TOTALE" + std::to_string(p), corvane::ftBCD, 2);
    voci.FieldDefs().Add("ORIGINE", corvane::ftString, 100);
    voci.IndexDefs().Add("CodIndex", "IDUNICO", corvane::TIndexOptions{corvane::ixPrimary, corvane::ixUnique});
    voci.CreateTable();
    voci.Open();
    for (int c = 1; c <= 550; ++c) {
      voci.Append();
      voci.FieldByName("IDUNICO")->SetAsInteger(c);
      voci.FieldByName("PADRE")->SetAsInteger(c <= 50 ? 0 : 1 + (c - 51) / 10);
      voci.FieldByName("TIPOVOCE")->SetAsInteger(c <= 50 ? 1 : 2);
      voci.FieldByName("DESCRIZIONEESTESA")->SetAsString("Capitolo " + std::to_string(c));
      voci.Post();
    }
    for (int i = 0; i < kItems; ++i) {
      const BillItem item = ItemOf(i);
      voci.Append();
      voci.FieldByName("IDUNICO")->SetAsInteger(item.Id);
      voci.FieldByName("PADRE")->SetAsInteger(item.Parent);
      voci.FieldByName("TIPOVOCE")->SetAsInteger(3);
      voci.FieldByName("CODICETARIFFA")->SetAsString("T." + std::to_string(i));
      voci.FieldByName("DESCRIZIONEESTESA")->SetAsString("Voce di computo " + std::to_string(i));
      voci.FieldByName("CATDETFIS")->SetAsInteger(item.Category);
      voci.FieldByName("SUB")->SetAsString(item.Sub);
      for (int p = 0; p < 10; ++p) voci.FieldByName("TOTALE" + std::to_string(p + 1))->SetAsFloat(item.Totals[p]);
      voci.FieldByName("ORIGINE")->SetAsString("Prezzario regionale");
      voci.Post();
    }
    voci.Close();
    Archive = QString::fromStdString(Root.Path() + "/Computo.PKM");
    SaveDossierFile(Context, Services, QString::fromStdString(staging), Archive);
  }

  double ImportedTotal() {
    corvane::TCorvaneTable works(nullptr);
    OpenDossierTable(works, Doc->CorvaneSessionPRATICA, Doc->cArchivioPath.toStdString(), "INTERVENTI", "", false);
    double total = 0;
    for (works.First(); !works.Eof(); works.Next())
      if (!works.FieldByName("PREVENTIVOIMPONIBILE")->IsNull()) total += works.FieldByName("PREVENTIVOIMPONIBILE")->AsFloat();
    works.Close();
    return total;
  }
};

void Pf5SummaryImport_Corvane(benchmark::State& state) {
  static Pf5Setup setup;
  ResetPeakMemory();
  for (auto _ : state) {
    Pf5ImportLogic logic(setup.Context, setup.Services, *setup.Doc, 1);
    if (!logic.PrepareFile(setup.Archive)) {
      state.SkipWithError("the bill was refused");
      break;
    }
    logic.Import();
  }
  state.counters["peak_kib"] = PeakMemoryKiB();
  state.counters["total"] = setup.ImportedTotal();
}

void Pf5Grouping_Sqlite(benchmark::State& state) {
  static corvane::bench::TSqliteFile file("voci.db");
  static bool loaded = false;
  if (!loaded) {
    SqliteExec(file.Db,
               "CREATE TABLE voci (idunico INTEGER PRIMARY KEY, padre INTEGER, tipovoce INTEGER, catdetfis INTEGER, "
               "sub TEXT, totale1 REAL, totale2 REAL, totale3 REAL, totale4 REAL, totale5 REAL, totale6 REAL, "
               "totale7 REAL, totale8 REAL, totale9 REAL, totale10 REAL)");
    SqliteExec(file.Db, "BEGIN");
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(file.Db, "INSERT INTO voci VALUES (?, ?, 3, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)", -1, &insert,
                       nullptr);
    for (int i = 0; i < kItems; ++i) {
      const BillItem item = ItemOf(i);
      sqlite3_bind_int(insert, 1, item.Id);
      sqlite3_bind_int(insert, 2, item.Parent);
      sqlite3_bind_int(insert, 3, item.Category);
      sqlite3_bind_text(insert, 4, item.Sub.c_str(), -1, SQLITE_TRANSIENT);
      for (int p = 0; p < 10; ++p) sqlite3_bind_double(insert, 5 + p, item.Totals[p]);
      sqlite3_step(insert);
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    SqliteExec(file.Db, "COMMIT");
    loaded = true;
  }
  sqlite3_stmt* group = nullptr;
  sqlite3_prepare_v2(file.Db,
                     "SELECT catdetfis, sub, SUM(totale1) FROM voci WHERE tipovoce = 3 GROUP BY catdetfis, sub", -1,
                     &group, nullptr);
  double total = 0;
  ResetPeakMemory();
  for (auto _ : state) {
    total = 0;
    while (sqlite3_step(group) == SQLITE_ROW)
      if (sqlite3_column_int(group, 0) != 28 && sqlite3_column_int(group, 0) != 0) total += sqlite3_column_double(group, 2);
    sqlite3_reset(group);
  }
  sqlite3_finalize(group);
  state.counters["peak_kib"] = PeakMemoryKiB();
  state.counters["total"] = total;
  state.counters["expected"] = ExpectedTotal();
}

BENCHMARK(Pf5SummaryImport_Corvane)->Name("Pf5SummaryImport/corvane")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Pf5Grouping_Sqlite)->Name("Pf5SummaryImport/sqlite")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace arv
