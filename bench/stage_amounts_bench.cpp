// Taking 50 % of the project into S.A.L. 1 against SQLite, on a generated
// dossier of 2,000 interventions and 2,000 expense rows.
//
// Data (the same on both sides, made once per process): the amount
// engine's dossier of stage_dossier.h (300 units, 2,000 interventions over
// 28 codes, project amounts from 1,000 to 9,999.99 at 10 % or 22 % VAT, the
// three expense groups of every stage in DATI), with the project's fee
// categories in DATI and SPESEPERINTERVENTO filled up to 2,000 rows, each
// with project taxable, VAT and total.
//
// Engine side: StageAmountsLogic over a PraticaDocument whose common-part
// and unit-part cursors are open and filtered as the window has them. One
// run is the command: both cursors, DATI and the expense rows written in
// one transaction of the dossier's database with the amount handlers
// detached, then the amount engine once for S.A.L. 1 ("StageAmountsCopy").
// "StageAmountsCopyWrites" replaces the amount engine by nothing: the bulk
// writes alone, what the SQLite statements do.
//
// Peer: SQLite in one BEGIN/COMMIT, the same column updates as UPDATE
// statements: interventi (imp_s1, iva_s1 = project x 0.5, aliq_s1 copied),
// dati (fourteen columns scaled, three rates copied), spese (three columns
// scaled). Tables interventi, spese (idunico INTEGER PRIMARY KEY) and dati
// (one row), with the library defaults: page_size 4096, cache_size -2000
// (2 MiB), journal_mode DELETE, synchronous FULL, no memory mapping.
//
// Both sides report "sal1" (the sum of S.A.L. 1 taxable amounts of the
// interventions after the run) and "spese_sal1" (that of the expense rows),
// which agree.
#include <benchmark/benchmark.h>

#include <QString>
#include <cstdio>
#include <span>
#include <string_view>
#include <string>
#include <vector>

#include "app/dossier/stage_amounts_logic.h"
#include "bench/bench_app_support.h"
#include "bench/bench_main.h"
#include "bench/stage_dossier.h"
#include "engine/dataset/corvane_table.h"

namespace arv {
namespace {

using corvane::bench::SqliteExec;
using namespace arv::bench;

constexpr int kExpenseRows = 2000;

// The fourteen DATI columns a copy scales, and the three rates it copies.
std::span<const char* const> DatiColumns(bool Rates) {
  for (const StageColumns& c : CopiedColumns())
    if (std::string_view(c.Table) == "DATI") return Rates ? c.Rates : c.Scaled;
  return {};
}

double ExpenseAmount(int i) { return 100 + (i * 7919 % 90000) / 100.0; }
double DatiAmount(int c) { return 1000.0 * (c + 1); }

struct CopyDossier {
  EngineDossier Engine;
  BenchServices Services;
  std::unique_ptr<StageAmountsLogic> Logic;

  CopyDossier() {
    PraticaDocument& doc = *Engine.Doc;
    const std::string folder = doc.cArchivioPath.toStdString();
    OpenDossierTable(*doc.CorvaneTableINTERVENTIUNITA, doc.CorvaneSessionPRATICA, folder, "INTERVENTI", "", false);
    for (auto [table, filter] : {std::pair{doc.CorvaneTableINTERVENTI, "IDUNITA=0"},
                                 std::pair{doc.CorvaneTableINTERVENTIUNITA, "IDUNITA>0"}}) {
      table->SetFilter(filter);
      table->SetFiltered(true);
    }
    corvane::TCorvaneTable& dati = *doc.CorvaneTableDATI;
    if (dati.State() == corvane::dsBrowse) dati.Edit();
    for (size_t c = 0; c < DatiColumns(false).size(); ++c)
      dati.FieldByName(std::string("PREVENTIVO") + DatiColumns(false)[c])->SetAsFloat(DatiAmount(int(c)));
    dati.Post();
    corvane::TCorvaneTable expenses(nullptr);
    OpenDossierTable(expenses, doc.CorvaneSessionPRATICA, folder, "SPESEPERINTERVENTO", "", false);
    int rows = 0;
    for (expenses.First(); !expenses.Eof(); expenses.Next()) ++rows;
    for (; rows < kExpenseRows; ++rows) {
      expenses.Append();
      expenses.FieldByName("CAMPO")->SetAsString("RIGA" + std::to_string(rows));
      expenses.Post();
    }
    int i = 0;
    for (expenses.First(); !expenses.Eof(); expenses.Next(), ++i) {
      expenses.Edit();
      expenses.FieldByName("PREVENTIVOSPESEIMPONIBILE")->SetAsFloat(ExpenseAmount(i));
      expenses.FieldByName("PREVENTIVOSPESEIVA")->SetAsFloat(ExpenseAmount(i) / 10);
      expenses.FieldByName("PREVENTIVOTOTALE")->SetAsFloat(ExpenseAmount(i) * 1.1);
      expenses.Post();
    }
    // The intervention VAT of the project, as the amount engine keeps it.
    doc.CalcolaTotaliInterventi(1, false, false);
    Logic = std::make_unique<StageAmountsLogic>(doc, Services);
    Logic->AskPercentage = [](const QString&) { return 50.0; };
  }

  double Sum(const char* Table, const char* Column) {
    corvane::TCorvaneTable table(nullptr);
    OpenDossierTable(table, Engine.Doc->CorvaneSessionPRATICA, Engine.Doc->cArchivioPath.toStdString(), Table, "",
                     false);
    double sum = 0;
    for (table.First(); !table.Eof(); table.Next()) sum += table.FieldByName(Column)->AsFloat();
    return sum;
  }
  void Report(benchmark::State& state) {
    state.counters["sal1"] = Sum("INTERVENTI", "SAL1IMPONIBILE");
    state.counters["spese_sal1"] = Sum("SPESEPERINTERVENTO", "SAL1SPESEIMPONIBILE");
  }
};

CopyDossier& Dossier() {
  static CopyDossier dossier;
  return dossier;
}

void ProjectIntoSal1_Corvane(benchmark::State& state) {
  CopyDossier& dossier = Dossier();
  dossier.Logic->CalcolaTotaliInterventi = [&dossier](int nTipo) {
    dossier.Engine.Doc->CalcolaTotaliInterventi(nTipo, false, false);
  };
  for (auto _ : state)
    if (!dossier.Logic->CopyAmounts(QStringLiteral("ActionCopiaDaProgetto"), 2)) state.SkipWithError("copy failed");
  dossier.Report(state);
}

void ProjectIntoSal1Writes_Corvane(benchmark::State& state) {
  CopyDossier& dossier = Dossier();
  dossier.Logic->CalcolaTotaliInterventi = [](int) {};
  for (auto _ : state)
    if (!dossier.Logic->CopyAmounts(QStringLiteral("ActionCopiaDaProgetto"), 2)) state.SkipWithError("copy failed");
  dossier.Report(state);
}

// ---- SQLite side

struct SqliteDossier {
  corvane::bench::TSqliteFile File{"dossier.db"};
  std::string Copy;

  SqliteDossier() {
    std::string dati = "CREATE TABLE dati (id INTEGER PRIMARY KEY";
    for (const std::string s : {"p", "s1"}) {
      for (bool rates : {false, true})
        for (const char* c : DatiColumns(rates)) dati += ", " + s + "_" + c + " REAL";
    }
    SqliteExec(File.Db, (dati + "); INSERT INTO dati (id) VALUES (1);").c_str());
    SqliteExec(File.Db,
               "CREATE TABLE interventi (idunico INTEGER PRIMARY KEY, idunita INTEGER, campo TEXT, imp_p REAL, "
               "aliq_p REAL, iva_p REAL, imp_s1 REAL, aliq_s1 REAL, iva_s1 REAL);"
               "CREATE TABLE spese (idunico INTEGER PRIMARY KEY, campo TEXT, imp_p REAL, iva_p REAL, tot_p REAL, "
               "imp_s1 REAL, iva_s1 REAL, tot_s1 REAL);");
    std::string load = "BEGIN;";
    for (int i = 0; i < kInterventions; ++i) {
      const Work w = WorkOf(i);
      const double imp = StageAmount(w, 0);
      char line[240];
      std::snprintf(line, sizeof line,
                    "INSERT INTO interventi (idunico, idunita, campo, imp_p, aliq_p, iva_p) VALUES (%d, %d, '%s', "
                    "%.2f, %.0f, ROUND(%.2f * %.0f / 100, 2));",
                    i + 1, w.IdUnita, w.Campo.c_str(), imp, w.Rate, imp, w.Rate);
      load += line;
    }
    for (int i = 0; i < kExpenseRows; ++i) {
      char line[200];
      std::snprintf(line, sizeof line,
                    "INSERT INTO spese (idunico, campo, imp_p, iva_p, tot_p) VALUES (%d, 'RIGA%d', %.2f, %.4f, %.4f);",
                    i + 1, i, ExpenseAmount(i), ExpenseAmount(i) / 10, ExpenseAmount(i) * 1.1);
      load += line;
    }
    std::string rates = "UPDATE dati SET ";
    for (size_t c = 0; c < DatiColumns(false).size(); ++c) {
      char set[120];
      std::snprintf(set, sizeof set, "%sp_%s = %.2f", c ? ", " : "", DatiColumns(false)[c], DatiAmount(int(c)));
      rates += set;
    }
    for (const char* c : DatiColumns(true)) rates += std::string(", p_") + c + " = 22";
    load += rates + "; COMMIT;";
    SqliteExec(File.Db, load.c_str());

    Copy = "BEGIN; UPDATE interventi SET imp_s1 = imp_p * 0.5, iva_s1 = iva_p * 0.5, aliq_s1 = aliq_p; UPDATE dati SET ";
    for (size_t c = 0; c < DatiColumns(false).size(); ++c)
      Copy += std::string(c ? ", " : "") + "s1_" + DatiColumns(false)[c] + " = p_" + DatiColumns(false)[c] + " * 0.5";
    for (const char* c : DatiColumns(true)) Copy += std::string(", s1_") + c + " = p_" + c;
    Copy += "; UPDATE spese SET imp_s1 = imp_p * 0.5, iva_s1 = iva_p * 0.5, tot_s1 = tot_p * 0.5; COMMIT;";
  }

  double Sum(const char* Table) {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(File.Db, (std::string("SELECT SUM(imp_s1) FROM ") + Table).c_str(), -1, &statement, nullptr);
    double value = 0;
    if (sqlite3_step(statement) == SQLITE_ROW) value = sqlite3_column_double(statement, 0);
    sqlite3_finalize(statement);
    return value;
  }
};

void ProjectIntoSal1_Sqlite(benchmark::State& state) {
  static SqliteDossier dossier;
  for (auto _ : state) SqliteExec(dossier.File.Db, dossier.Copy.c_str());
  state.counters["sal1"] = dossier.Sum("interventi");
  state.counters["spese_sal1"] = dossier.Sum("spese");
}

BENCHMARK(ProjectIntoSal1_Corvane)->Name("StageAmountsCopy/corvane")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ProjectIntoSal1Writes_Corvane)->Name("StageAmountsCopyWrites/corvane")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ProjectIntoSal1_Sqlite)->Name("StageAmountsCopy/sqlite")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace arv
