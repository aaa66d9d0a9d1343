// The amount engine of a dossier against SQLite: one edit of an estimate
// expense, which recomputes the four stages, on a generated dossier of 300
// units and 2,000 interventions.
//
// Data (the same on both sides, made once per process): 300 units with
// general and plant thousandths between 1 and 7, every tenth owned by a VAT
// subject; 2,000 interventions cycling through 28 codes: ECOBONUS1,
// ECOBONUS2, SISMABONUS and TRAINATICOMUNI1 to 12 on the common parts
// (general or plant table), TRAINATI1 to 12 and ALTRO on the units in
// turn; a project taxable amount from 1,000 to 9,999.99 and 40 %, 70 % and
// 100 % of it in the three S.A.L. stages, at 10 % or 22 % VAT. DATI holds
// the three expense groups of every stage; split mode 1.
//
// Engine side: the dossier tables made by the dossier builders in a folder,
// a PraticaDocument over them with its session and window tables, the nine
// expense columns of every stage carrying FieldIMPORTIChange and the grid
// on the estimate. One run writes a new amount into
// PREVENTIVOSPESEPROFESSIONALI: the change handler runs
// CalcolaTotaliInterventi for the stages 1, 2, 3 and 4, each of which
// recomputes and posts every INTERVENTI and SPESEPERINTERVENTO row (VAT,
// VAT to exclude, expense shares, admission, stage and category sums) and
// writes DATI. That is also the time of one estimate edit.
//
// Peer: SQLite computing the same first-pass figures with UPDATE
// statements, per stage: the per-code totals of spese, the per-row VAT
// (ROUND(imponibile x rate / 100, 2)), the VAT to exclude by the units'
// thousandths or VAT status, and the stage sums of dati (incentive taxable
// and VAT, other bonuses, the three categories' works and net VAT). Each
// stage's statements run in one BEGIN/COMMIT. Tables interventi (idunico
// INTEGER PRIMARY KEY, the index interventi_campo on campo), unita
// (idunico INTEGER PRIMARY KEY), spese, dati and thousandths (one row),
// with the library defaults: page_size 4096, cache_size -2000 (2 MiB),
// journal_mode DELETE, synchronous FULL, no memory mapping.
//
// A second engine run, "transaction", makes the same edit inside one
// transaction of the dossier's database (committed without a forced
// flush), as a peer of the first: the part of the edit that is the per-post
// locking and header writing of a shared table outside a transaction.
//
// Both sides report "ti_sal1" (the SAL1 incentive taxable total) and
// "tv_sal1" (its VAT), which agree; "peak_kib" is the process's peak
// resident set (VmHWM) at the end of the run, reset at its start.
#include <benchmark/benchmark.h>

#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_main.h"
#include "bench/stage_dossier.h"
#include "engine/dataset/corvane_database.h"
#include "engine/dataset/corvane_session.h"
#include "engine/dataset/corvane_table.h"

namespace arv {
namespace {

using corvane::bench::PeakMemoryKiB;
using corvane::bench::ResetPeakMemory;
using corvane::bench::SqliteExec;
using namespace arv::bench;

// One dossier per process: its session name is taken once.
EngineDossier& Dossier() {
  static EngineDossier dossier;
  return dossier;
}

void EstimateEdit_Corvane(benchmark::State& state) {
  EngineDossier& dossier = Dossier();
  corvane::TField* edited = dossier.Doc->CorvaneTableDATI->FieldByName("PREVENTIVOSPESEPROFESSIONALI");
  ResetPeakMemory();
  int run = 0;
  for (auto _ : state) edited->SetAsFloat(20000 + (++run % 2));
  state.counters["ti_sal1"] = dossier.Doc->CorvaneTableDATI->FieldByName("SAL1TOTALEINTERVENTI")->AsFloat();
  state.counters["tv_sal1"] = dossier.Doc->CorvaneTableDATI->FieldByName("SAL1TOTALEINTERVENTIIVAIMPORTO")->AsFloat();
  state.counters["peak_kib"] = PeakMemoryKiB();
}

// The same edit inside one transaction of the dossier's database, committed
// without a forced flush: what the per-post locks and header writes cost
// outside a transaction.
void EstimateEditInTransaction_Corvane(benchmark::State& state) {
  EngineDossier& dossier = Dossier();
  corvane::TField* edited = dossier.Doc->CorvaneTableDATI->FieldByName("PREVENTIVOSPESEPROFESSIONALI");
  corvane::TCorvaneDatabase& database = *dossier.Doc->CorvaneTableINTERVENTI->Database();
  ResetPeakMemory();
  int run = 0;
  for (auto _ : state) {
    database.StartTransaction();
    edited->SetAsFloat(20000 + (++run % 2));
    database.Commit(false);
  }
  state.counters["ti_sal1"] = dossier.Doc->CorvaneTableDATI->FieldByName("SAL1TOTALEINTERVENTI")->AsFloat();
  state.counters["tv_sal1"] = dossier.Doc->CorvaneTableDATI->FieldByName("SAL1TOTALEINTERVENTIIVAIMPORTO")->AsFloat();
  state.counters["peak_kib"] = PeakMemoryKiB();
}

// ---- SQLite side

std::string StageStatements(const std::string& s) {
  const std::string vatOut =
      "CASE WHEN idunita <> 0 THEN (SELECT CASE WHEN u.vat THEN interventi.iva_" + s +
      " END FROM unita u WHERE u.idunico = interventi.idunita) WHEN tabella = 2 THEN (SELECT CASE WHEN mi > 0 THEN "
      "ROUND(interventi.iva_" + s + " * miv / mi, 2) END FROM thousandths) ELSE (SELECT CASE WHEN m > 0 THEN "
      "ROUND(interventi.iva_" + s + " * mv / m, 2) END FROM thousandths) END";
  const auto sum = [&](const std::string& what, const std::string& where) {
    return "(SELECT COALESCE(ROUND(SUM(" + what + "), 2), 0) FROM interventi WHERE " + where + ")";
  };
  const std::string net = "COALESCE(iva_" + s + ", 0) - COALESCE(ivaout_" + s + ", 0)";
  const std::string driving = "campo IN ('ECOBONUS1', 'ECOBONUS2', 'SISMABONUS')";
  const std::string common = "campo LIKE '%TRAINATICOMUNI%'";
  const std::string priv = "NOT (" + driving + ") AND NOT (" + common + ") AND campo <> 'ALTRO'";
  return "BEGIN;"
         "UPDATE thousandths SET m = (SELECT SUM(millesimi) FROM unita), mv = (SELECT COALESCE(SUM(millesimi), 0) "
         "FROM unita WHERE vat), mi = (SELECT SUM(impianti) FROM unita), miv = (SELECT COALESCE(SUM(impianti), 0) "
         "FROM unita WHERE vat);"
         "UPDATE spese SET totale_" + s + " = (SELECT COALESCE(SUM(imp_" + s + " + COALESCE(iva_" + s +
         ", 0)), 0) FROM interventi i WHERE i.campo = spese.campo);"
         "UPDATE interventi SET iva_" + s + " = ROUND(imp_" + s + " * aliq_" + s + " / 100, 2) WHERE aliq_" + s +
         " > 0;"
         "UPDATE interventi SET ivaout_" + s + " = " + vatOut + ";"
         "UPDATE dati SET ti_" + s + " = " + sum("imp_" + s, "campo <> 'ALTRO'") + ", tv_" + s + " = " +
         sum("iva_" + s, "campo <> 'ALTRO'") + ", ai_" + s + " = " + sum("imp_" + s, "campo = 'ALTRO'") + ", av_" +
         s + " = " + sum("iva_" + s, "campo = 'ALTRO'") + ", lt_" + s + " = " + sum("imp_" + s, driving) + ", lc_" +
         s + " = " + sum("imp_" + s, common) + ", lp_" + s + " = " + sum("imp_" + s, priv) + ", vt_" + s + " = " +
         sum(net, driving) + ", vc_" + s + " = " + sum(net, common) + ", vp_" + s + " = " + sum(net, priv) + ";"
         "COMMIT;";
}

struct SqliteDossier {
  corvane::bench::TSqliteFile File{"dossier.db"};
  std::vector<std::string> Stages;

  SqliteDossier() {
    std::string works = "CREATE TABLE interventi (idunico INTEGER PRIMARY KEY, ordine INTEGER, idunita INTEGER, "
                        "campo TEXT, tabella INTEGER";
    std::string spese = "CREATE TABLE spese (idunico INTEGER PRIMARY KEY, campo TEXT";
    std::string dati = "CREATE TABLE dati (id INTEGER PRIMARY KEY";
    for (const std::string s : kSqlStages) {
      works += ", imp_" + s + " REAL, aliq_" + s + " REAL, iva_" + s + " REAL, ivaout_" + s + " REAL";
      spese += ", totale_" + s + " REAL";
      for (const char* c : {"ti_", "tv_", "ai_", "av_", "lt_", "lc_", "lp_", "vt_", "vc_", "vp_"})
        dati += std::string(", ") + c + s + " REAL";
    }
    SqliteExec(File.Db, (works + ");").c_str());
    SqliteExec(File.Db, "CREATE INDEX interventi_campo ON interventi (campo);");
    SqliteExec(File.Db, (spese + ");").c_str());
    SqliteExec(File.Db, (dati + "); INSERT INTO dati (id) VALUES (1);").c_str());
    SqliteExec(File.Db,
               "CREATE TABLE unita (idunico INTEGER PRIMARY KEY, millesimi REAL, impianti REAL, vat INTEGER);"
               "CREATE TABLE thousandths (m REAL, mv REAL, mi REAL, miv REAL); INSERT INTO thousandths VALUES "
               "(0, 0, 0, 0);");
    std::string load = "BEGIN;";
    for (int i = 0; i < kUnits; ++i) {
      const Unit u = UnitOf(i);
      char line[160];
      std::snprintf(line, sizeof line, "INSERT INTO unita VALUES (%d, %.2f, %.2f, %d);", i + 1, u.Millesimi,
                    u.Impianti, u.VatSubject ? 1 : 0);
      load += line;
    }
    for (int i = 0; i < kInterventions; ++i) {
      const Work w = WorkOf(i);
      char line[320];
      std::snprintf(line, sizeof line,
                    "INSERT INTO interventi (idunico, ordine, idunita, campo, tabella, imp_p, aliq_p, imp_s1, aliq_s1, "
                    "imp_s2, aliq_s2, imp_sf, aliq_sf) VALUES (%d, %d, %d, '%s', %d, %.2f, %.0f, %.2f, %.0f, %.2f, "
                    "%.0f, %.2f, %.0f);",
                    i + 1, i + 1, w.IdUnita, w.Campo.c_str(), w.Table, StageAmount(w, 0), w.Rate, StageAmount(w, 1),
                    w.Rate, StageAmount(w, 2), w.Rate, StageAmount(w, 3), w.Rate);
      load += line;
    }
    load += "INSERT INTO spese (campo) SELECT DISTINCT campo FROM interventi WHERE campo <> 'ALTRO';"
            "INSERT INTO spese (campo) SELECT 'ALTRO|' || idunico FROM interventi WHERE campo = 'ALTRO';"
            "COMMIT;";
    SqliteExec(File.Db, load.c_str());
    for (const std::string s : kSqlStages) Stages.push_back(StageStatements(s));
  }

  double Value(const char* Column) {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(File.Db, (std::string("SELECT ") + Column + " FROM dati").c_str(), -1, &statement, nullptr);
    double value = 0;
    if (sqlite3_step(statement) == SQLITE_ROW) value = sqlite3_column_double(statement, 0);
    sqlite3_finalize(statement);
    return value;
  }
};

void EstimateEdit_Sqlite(benchmark::State& state) {
  static SqliteDossier dossier;
  ResetPeakMemory();
  for (auto _ : state)
    for (const std::string& stage : dossier.Stages) SqliteExec(dossier.File.Db, stage.c_str());
  state.counters["ti_sal1"] = dossier.Value("ti_s1");
  state.counters["tv_sal1"] = dossier.Value("tv_s1");
  state.counters["peak_kib"] = PeakMemoryKiB();
}

BENCHMARK(EstimateEdit_Corvane)->Name("StageTotalsEstimateEdit/corvane")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(EstimateEditInTransaction_Corvane)
    ->Name("StageTotalsEstimateEdit/transaction")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(EstimateEdit_Sqlite)->Name("StageTotalsEstimateEdit/sqlite")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace arv
