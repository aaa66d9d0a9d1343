// The allocations of a dossier against SQLite: over the units and over the
// beneficiaries, for the four stages, on the generated dossier of 300 units
// and 2,000 interventions (bench/stage_dossier.h). Every unit has two
// beneficiaries of the 300 subjects: unit i subjects i and i + 1, without
// quotas on even units and with 70 and 30 on odd ones.
//
// Engine side: the stage totals of the four stages run once before timing;
// one run is CalcolaRipartizioneSpese and CalcolaRipartizioneSoggetti of
// stages 1 to 4 (DETTAGLIOUNITA, the UNITA stage columns,
// DETTAGLIOSOGGETTI and DETTAGLIOINTERVENTISOGGETTI rebuilt four times).
//
// Peer: SQLite computing the same per-unit and per-beneficiary sums with
// INSERT ... SELECT, per stage in one BEGIN/COMMIT: the rows per unit and
// intervention (own works whole, common works by the general or plant
// thousandths), the units' totals, the rows per beneficiary and unit and
// per beneficiary and code with their quotas. Tables with INTEGER PRIMARY
// KEY ids and an index on each detail table's grouping columns, library
// defaults: page_size 4096, cache_size -2000 (2 MiB), journal_mode DELETE,
// synchronous FULL, no memory mapping.
//
// Both sides report "sal1_total" (the SAL1 IMPORTOTOTALE summed over the
// units), which agree within the cents the engine rounds each stored row
// to (SQLite keeps the rows unrounded).
//
// Result (Release build, a loaded 15-core machine, one iteration): engine
// 267 s real / 86 s CPU, SQLite 54 s real / 17 s CPU, ratio 4.92; each
// stage writes about 320,000 DETTAGLIOUNITA rows (1,071 common works x 300
// units) on both sides.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/store/unit_allocation.h"
#include "bench/bench_main.h"
#include "bench/stage_dossier.h"

namespace arv {
namespace {

using corvane::bench::SqliteExec;
using namespace arv::bench;

// Beneficiary list of unit i (0-based) over subjects 1 to kUnits.
std::string BeneficiariesOf(int i) {
  const int first = i + 1, second = (i + 1) % kUnits + 1;
  if (i % 2 == 0) return std::to_string(first) + ";" + std::to_string(second);
  return std::to_string(first) + "<70>;" + std::to_string(second) + "<30>";
}

struct AllocationDossier : EngineDossier {
  AllocationDossier() {
    const std::string folder = Doc->cArchivioPath.toStdString();
    corvane::TCorvaneSession& session = *Doc->CorvaneSessionPRATICA;
    CreateDettaglioUnitaTable(folder, session);
    CreateSoggettiTable(folder, session, nullptr);
    CreateDettaglioSoggettiTable(folder, session);
    CreateDettaglioInterventiSoggettiTable(folder, session);
    corvane::TCorvaneTable& units = *Doc->CorvaneTableUNITA;
    int i = 0;
    for (units.First(); !units.Eof(); units.Next(), ++i) {
      units.Edit();
      units.FieldByName("DESCRIZIONE")->SetAsString("Unita " + std::to_string(i + 1));
      units.FieldByName("IDSOGGETTIBENEFICIARI")->SetAsString(BeneficiariesOf(i));
      units.Post();
    }
    corvane::TCorvaneTable subjects(nullptr);
    OpenDossierTable(subjects, &session, folder, "SOGGETTI", "", false);
    for (int s = 0; s < kUnits; ++s) {
      subjects.Append();
      subjects.FieldByName("COGNOME-RAGSOC")->SetAsString("Soggetto " + std::to_string(s + 1));
      subjects.Post();
    }
    Doc->CorvaneTableDATI->First();
    Doc->CorvaneTableDATI->Edit();
    Doc->CorvaneTableDATI->FieldByName("TIPOLOGIA")->SetAsInteger(1);
    Doc->CorvaneTableDATI->Post();
    for (int s = 1; s <= 4; ++s) Doc->CalcolaTotaliInterventi(s, false, false);
    PostIfEditingDati();
  }
  void PostIfEditingDati() {
    corvane::TCorvaneTable& dati = *Doc->CorvaneTableDATI;
    if (dati.State() != corvane::dsBrowse) dati.Post();
  }
};

// One dossier per process: the SQLite side loads its amounts.
AllocationDossier& Engine() {
  static AllocationDossier dossier;
  return dossier;
}

void Allocations_Corvane(benchmark::State& state) {
  AllocationDossier& dossier = Engine();
  for (auto _ : state)
    for (int s = 1; s <= 4; ++s) {
      dossier.Doc->CalcolaRipartizioneSpese(s, false);
      dossier.Doc->CalcolaRipartizioneSoggetti(s);
    }
  corvane::TCorvaneTable& units = *dossier.Doc->CorvaneTableUNITA;
  double total = 0;
  for (units.First(); !units.Eof(); units.Next()) total += units.FieldByName("SAL1IMPORTOTOTALE")->AsFloat();
  state.counters["sal1_total"] = total;
}

// ---- SQLite side: the INTERVENTI amounts of each stage are taken from the
// engine's dossier, so that both sides allocate the same figures.

std::string StageStatements(const std::string& s) {
  const std::string share =
      "CASE WHEN i.tabella = 2 THEN u.impianti / (SELECT SUM(impianti) FROM unita) ELSE u.millesimi / (SELECT "
      "SUM(millesimi) FROM unita) END";
  return "BEGIN; DELETE FROM dettaglio; DELETE FROM dsogg; DELETE FROM disogg;"
         "INSERT INTO dettaglio (idunita, campo, imp, iva, tot) SELECT i.idunita, i.campo, i.imp_" + s +
         ", CASE WHEN u.vat THEN 0 ELSE i.iva_" + s + " END, i.imp_" + s + " + i.iva_" + s +
         " FROM interventi i JOIN unita u ON u.idunico = i.idunita ORDER BY i.idunico;"
         "INSERT INTO dettaglio (idunita, campo, imp, iva, tot) SELECT u.idunico, i.campo, i.imp_" + s + " * " +
         share + ", i.iva_" + s + " * " + share + ", (i.imp_" + s + " + i.iva_" + s + ") * " + share +
         " FROM interventi i, unita u WHERE i.idunita = 0 ORDER BY i.idunico, u.idunico;"
         "UPDATE unita SET tot_" + s + " = (SELECT SUM(tot) FROM dettaglio d WHERE d.idunita = unita.idunico);"
         "INSERT INTO dsogg (idsoggetto, idunita, imp) SELECT b.soggetto, b.unita, u.tot_" + s +
         " * b.quota / 100 FROM benef b JOIN unita u ON u.idunico = b.unita;"
         "INSERT INTO dsogg (idsoggetto, idunita, imp) SELECT idsoggetto, 99999, SUM(imp) FROM dsogg GROUP BY "
         "idsoggetto;"
         "INSERT INTO disogg (idsoggetto, campo, imp) SELECT b.soggetto, d.campo, SUM(d.tot * b.quota / 100) FROM "
         "benef b JOIN dettaglio d ON d.idunita = b.unita GROUP BY b.soggetto, d.campo;"
         "INSERT INTO disogg (idsoggetto, campo, imp) SELECT idsoggetto, 'ZZZZZ', SUM(imp) FROM disogg GROUP BY "
         "idsoggetto;"
         "COMMIT;";
}

struct SqliteAllocation {
  corvane::bench::TSqliteFile File{"allocation.db"};
  std::vector<std::string> Stages;

  explicit SqliteAllocation(AllocationDossier& Engine) {
    std::string works = "CREATE TABLE interventi (idunico INTEGER PRIMARY KEY, idunita INTEGER, campo TEXT, "
                        "tabella INTEGER";
    std::string units = "CREATE TABLE unita (idunico INTEGER PRIMARY KEY, millesimi REAL, impianti REAL, vat INTEGER";
    for (const std::string s : kSqlStages) {
      works += ", imp_" + s + " REAL, iva_" + s + " REAL";
      units += ", tot_" + s + " REAL";
    }
    SqliteExec(File.Db, (works + ");" + units + ");").c_str());
    SqliteExec(File.Db,
               "CREATE TABLE benef (unita INTEGER, soggetto INTEGER, quota REAL);"
               "CREATE TABLE dettaglio (idunico INTEGER PRIMARY KEY, idunita INTEGER, campo TEXT, imp REAL, iva "
               "REAL, tot REAL); CREATE INDEX dettaglio_unita ON dettaglio (idunita, idunico);"
               "CREATE TABLE dsogg (idunico INTEGER PRIMARY KEY, idsoggetto INTEGER, idunita INTEGER, imp REAL);"
               "CREATE INDEX dsogg_key ON dsogg (idsoggetto, idunita, idunico);"
               "CREATE TABLE disogg (idunico INTEGER PRIMARY KEY, idsoggetto INTEGER, campo TEXT, imp REAL);"
               "CREATE INDEX disogg_key ON disogg (idsoggetto, campo, idunico);");
    std::string load = "BEGIN;";
    char line[400];
    for (int i = 0; i < kUnits; ++i) {
      const Unit u = UnitOf(i);
      std::snprintf(line, sizeof line, "INSERT INTO unita (idunico, millesimi, impianti, vat) VALUES (%d, %.2f, %.2f, %d);",
                    i + 1, u.Millesimi, u.Impianti, u.VatSubject ? 1 : 0);
      load += line;
      const int first = i + 1, second = (i + 1) % kUnits + 1;
      const double q1 = i % 2 == 0 ? 50 : 70, q2 = i % 2 == 0 ? 50 : 30;
      std::snprintf(line, sizeof line, "INSERT INTO benef VALUES (%d, %d, %.0f), (%d, %d, %.0f);", first, first, q1,
                    first, second, q2);
      load += line;
    }
    corvane::TCorvaneTable& w = *Engine.Doc->CorvaneTableINTERVENTI;
    w.Refresh();
    for (w.First(); !w.Eof(); w.Next()) {
      std::string row = "INSERT INTO interventi VALUES (" + w.FieldByName("IDUNICO")->AsString() + ", " +
                        w.FieldByName("IDUNITA")->AsString() + ", '" + w.FieldByName("CAMPO")->AsString() + "', " +
                        std::to_string(w.FieldByName("TABELLARIPARTIZIONE")->AsInteger());
      for (int s = 1; s <= 4; ++s) {
        const std::string p = StagePrefix(s);
        std::snprintf(line, sizeof line, ", %.2f, %.2f",
                      w.FieldByName(p + "IMPONIBILE")->AsFloat() + w.FieldByName(p + "SPESEIMPONIBILE")->AsFloat(),
                      w.FieldByName(p + "IVA")->AsFloat() + w.FieldByName(p + "SPESEIVA")->AsFloat());
        row += line;
      }
      load += row + ");";
    }
    load += "COMMIT;";
    SqliteExec(File.Db, load.c_str());
    for (const std::string s : kSqlStages) Stages.push_back(StageStatements(s));
  }

  double Sal1Total() {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(File.Db, "SELECT SUM(ROUND(tot_s1, 2)) FROM unita", -1, &statement, nullptr);
    double value = 0;
    if (sqlite3_step(statement) == SQLITE_ROW) value = sqlite3_column_double(statement, 0);
    sqlite3_finalize(statement);
    return value;
  }
};

void Allocations_Sqlite(benchmark::State& state) {
  static SqliteAllocation dossier(Engine());
  for (auto _ : state)
    for (const std::string& stage : dossier.Stages) SqliteExec(dossier.File.Db, stage.c_str());
  state.counters["sal1_total"] = dossier.Sal1Total();
}

BENCHMARK(Allocations_Corvane)->Name("Allocations4Stages/corvane")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Allocations_Sqlite)->Name("Allocations4Stages/sqlite")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace arv
