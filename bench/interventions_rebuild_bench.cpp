// The silent rebuild of a dossier's interventions against SQLite: a
// condominium of 300 units, every heated unit (nine in ten) taking all
// twelve driven measures, the three driving measures chosen in DATI, the
// catalogue the program ships (the seed's INTERVENTI).
//
// One run is one change of the dossier record followed by the rebuild,
// alternating: the earthquake-damage flag on and measure 12 off (its 270
// rows are deleted, every other row's caps are recomputed), then the flag
// off and measure 12 on (the 270 rows are inserted again). So every run
// looks up each of the about 3,300 rows by measure and unit, updates the
// ones that stay, inserts or deletes a measure's rows, and letters the
// groups; all of it in one transaction.
//
// Engine side: the dossier tables made by the dossier builders in a
// folder, a PraticaDocument over them, and InterventionsBuilder::Regenerate
// (the catalogue read into memory, INTERVENTI through the index on
// CAMPO;IDUNITA;IDUNICO, UNITA in its order, the caps written through the
// BCD fields and read back for the deduction), inside one transaction of
// the dossier's database committed with a forced flush; the change of
// the record is posted just before, outside it.
//
// Peer: SQLite running the same sequence from C++ with prepared
// statements, between BEGIN and COMMIT: the dossier record updated and read,
// the catalogue read into memory, the units read in their order, per row a
// SELECT on (campo, idunita) through an index and an UPDATE by rowid, or an
// INSERT, or a DELETE, the caps computed by the same ComputeCaps; then the
// groups read and the changed ones updated. Tables interventi (idunico
// INTEGER PRIMARY KEY, index on (campo, idunita)), unita, dati, catalogo,
// with the library defaults: page_size 4096, cache_size -2000 (2 MiB),
// journal_mode DELETE, synchronous FULL, no memory mapping.
//
// Both sides report "rows" (the interventions after the last run) and
// "max_sum" (the sum of their SPESAAMMISSIBILEMAX), which agree.
#include <benchmark/benchmark.h>

#include <QString>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/interventions/intervention_choices.h"
#include "app/interventions/interventions_builder.h"
#include "app/interventions/interventions_caps.h"
#include "app/store/dossier_creation.h"
#include "app/store/dossier_predicates.h"
#include "app/store/dossier_tables.h"
#include "app/store/null_pratica_window.h"
#include "app/store/pratica_document.h"
#include "bench/bench_dossier.h"
#include "bench/bench_main.h"
#include "engine/dataset/corvane_session.h"
#include "engine/dataset/corvane_table.h"

namespace arv {
namespace {

using corvane::bench::SqliteExec;
using namespace arv::interventions;

constexpr int kUnits = 300;
constexpr int kMeasures = 12;

struct UnitData {
  bool Heated;
  double Kw, Storage;
};
UnitData UnitOf(int i) { return {i % 10 != 0, 3.0 + i % 5, 2.0 + i % 3}; }

// The run's change of the dossier record: odd runs set the flag and drop
// measure 12, even runs the reverse.
bool ZoneOf(int Run) { return Run % 2 == 1; }
bool Measure12Of(int Run) { return Run % 2 == 0; }

// ---- engine side

struct EngineDossier {
  corvane::bench::TempFolder Root;
  NullPraticaWindow Window;
  std::unique_ptr<PraticaDocument> Doc;

  EngineDossier() {
    Doc = std::make_unique<PraticaDocument>(Window);
    bench::StartBenchDossier(*Doc, Root.Path(), QStringLiteral("InterventiBench"));
    corvane::TCorvaneTable& units = *Doc->CorvaneTableUNITA;
    for (int i = 0; i < kUnits; ++i) {
      const UnitData u = UnitOf(i);
      units.Append();
      units.FieldByName("ORDINE")->SetAsInteger(i + 1);
      units.FieldByName("DESCRIZIONE")->SetAsString("Unità " + std::to_string(i + 1));
      units.FieldByName("RISCALDATA")->SetAsBoolean(u.Heated);
      units.FieldByName("FOTOVOLTAICOKW")->SetAsFloat(u.Kw);
      units.FieldByName("ACCUMULOKW")->SetAsFloat(u.Storage);
      for (int n = 1; n <= kMeasures; ++n) units.FieldByName("TRAINATI" + std::to_string(n))->SetAsBoolean(true);
      units.Post();
    }
    corvane::TCorvaneTable& dati = *Doc->CorvaneTableDATI;
    dati.First();
    dati.Edit();
    dati.FieldByName("TIPOLOGIA")->SetAsInteger(1);
    for (const char* driving : {"ECOBONUS1", "ECOBONUS2", "SISMABONUS"}) dati.FieldByName(driving)->SetAsBoolean(true);
    for (int n = 1; n <= kMeasures; ++n) dati.FieldByName("TRAINATI" + std::to_string(n))->SetAsBoolean(true);
    dati.Post();
    InterventionsBuilder(*Doc, ARV_SEED_DIR).Build(true, nullptr);
  }

  void Run(int Run) {
    corvane::TCorvaneTable& dati = *Doc->CorvaneTableDATI;
    dati.Edit();
    dati.FieldByName("ZONASISMICA")->SetAsBoolean(ZoneOf(Run));
    dati.FieldByName("TRAINATI12")->SetAsBoolean(Measure12Of(Run));
    dati.Post();
    InterventionsBuilder(*Doc, ARV_SEED_DIR).Regenerate();
  }

  void Report(benchmark::State& State) {
    corvane::TCorvaneTable rows(nullptr);
    OpenDossierTable(rows, Doc->CorvaneSessionPRATICA, Doc->cArchivioPath.toStdString(), "INTERVENTI", "", false);
    double sum = 0;
    for (rows.First(); !rows.Eof(); rows.Next()) sum += rows.FieldByName("SPESAAMMISSIBILEMAX")->AsFloat();
    State.counters["rows"] = rows.RecordCount();
    State.counters["max_sum"] = sum;
  }
};

void Rebuild_Corvane(benchmark::State& state) {
  static EngineDossier dossier;
  int run = 0;
  for (auto _ : state) dossier.Run(++run);
  dossier.Report(state);
}

// ---- SQLite side

class Statement {
 public:
  Statement(sqlite3* Db, const char* Sql) {
    if (sqlite3_prepare_v2(Db, Sql, -1, &statement_, nullptr) != SQLITE_OK) std::abort();
  }
  ~Statement() { sqlite3_finalize(statement_); }
  Statement& Bind(int i, double v) { return sqlite3_bind_double(statement_, i, v), *this; }
  Statement& Bind(int i, int64_t v) { return sqlite3_bind_int64(statement_, i, v), *this; }
  Statement& Bind(int i, const std::string& v) {
    return sqlite3_bind_text(statement_, i, v.c_str(), int(v.size()), SQLITE_TRANSIENT), *this;
  }
  Statement& BindNull(int i) { return sqlite3_bind_null(statement_, i), *this; }
  bool Step() {
    const int rc = sqlite3_step(statement_);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) std::abort();
    return rc == SQLITE_ROW;
  }
  void Run() {
    Step();
    Reset();
  }
  void Reset() {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
  }
  double Double(int c) { return sqlite3_column_double(statement_, c); }
  int64_t Int(int c) { return sqlite3_column_int64(statement_, c); }
  bool Null(int c) { return sqlite3_column_type(statement_, c) == SQLITE_NULL; }
  std::string Text(int c) {
    const auto* text = sqlite3_column_text(statement_, c);
    return text == nullptr ? std::string() : reinterpret_cast<const char*>(text);
  }

 private:
  sqlite3_stmt* statement_ = nullptr;
};

std::string DatiColumns() {
  std::string columns = "tipologia, zona, ridotto, altre, kw, acc, colonnine, eco1, eco2, sisma";
  for (int n = 1; n <= kMeasures; ++n) columns += ", t" + std::to_string(n) + ", tc" + std::to_string(n);
  return columns;
}
std::string UnitColumns() {
  std::string columns = "idunico, riscaldata, kw, acc";
  for (int n = 1; n <= kMeasures; ++n) columns += ", t" + std::to_string(n);
  return columns;
}

struct SqliteDossier {
  corvane::bench::TSqliteFile File{"interventi.db"};
  std::unique_ptr<Statement> SetDati, ReadDati, CountUnits, ReadUnits, ReadCatalogue, Find, Update, Insert, Delete,
      ReadGroups, UpdateGroup;

  SqliteDossier() {
    std::string dati = "CREATE TABLE dati (tipologia INTEGER, zona INTEGER, ridotto INTEGER, altre INTEGER, kw REAL, "
                       "acc REAL, colonnine INTEGER, eco1 INTEGER, eco2 INTEGER, sisma INTEGER";
    std::string unita = "CREATE TABLE unita (idunico INTEGER PRIMARY KEY, ordine INTEGER, riscaldata INTEGER, kw REAL, "
                        "acc REAL";
    for (int n = 1; n <= kMeasures; ++n) {
      dati += ", t" + std::to_string(n) + " INTEGER, tc" + std::to_string(n) + " INTEGER";
      unita += ", t" + std::to_string(n) + " INTEGER";
    }
    SqliteExec(File.Db, (dati + ");").c_str());
    SqliteExec(File.Db, (unita + "); CREATE INDEX unita_ordine ON unita (ordine, idunico);").c_str());
    SqliteExec(File.Db,
               "CREATE TABLE catalogo (chiave TEXT PRIMARY KEY, titolo TEXT, testo TEXT, spesamono REAL, "
               "spesacondo1 REAL, spesacondo2 REAL, numcampo TEXT, numimporto REAL, numimportoridotto REAL);"
               "CREATE TABLE interventi (idunico INTEGER PRIMARY KEY, ordine INTEGER, idunita INTEGER, campo TEXT, "
               "gruppo TEXT, descrizione TEXT, uni REAL, numunita INTEGER, max REAL, detr REAL, perc REAL, "
               "articolo TEXT, testo TEXT, aliq_p REAL, aliq_s1 REAL, aliq_s2 REAL, aliq_sf REAL, tabella INTEGER);"
               "CREATE INDEX interventi_campo ON interventi (campo, idunita);");
    std::string load = "BEGIN; INSERT INTO dati (tipologia, eco1, eco2, sisma";
    for (int n = 1; n <= kMeasures; ++n) load += ", t" + std::to_string(n);
    load += ") VALUES (1, 1, 1, 1";
    for (int n = 1; n <= kMeasures; ++n) load += ", 1";
    load += ");";
    for (int i = 0; i < kUnits; ++i) {
      const UnitData u = UnitOf(i);
      char line[96];
      std::snprintf(line, sizeof line, "INSERT INTO unita (idunico, ordine, riscaldata, kw, acc) VALUES (%d, %d, %d, "
                    "%.2f, %.2f);", i + 1, i + 1, u.Heated ? 1 : 0, u.Kw, u.Storage);
      load += line;
    }
    load += "UPDATE unita SET t1 = 1";
    for (int n = 2; n <= kMeasures; ++n) load += ", t" + std::to_string(n) + " = 1";
    load += "; COMMIT;";
    SqliteExec(File.Db, load.c_str());
    LoadCatalogue();

    SetDati = std::make_unique<Statement>(File.Db, "UPDATE dati SET zona = ?1, t12 = ?2");
    ReadDati = std::make_unique<Statement>(File.Db, ("SELECT " + DatiColumns() + " FROM dati").c_str());
    CountUnits = std::make_unique<Statement>(File.Db, "SELECT COUNT(*) FROM unita");
    ReadUnits =
        std::make_unique<Statement>(File.Db, ("SELECT " + UnitColumns() + " FROM unita ORDER BY ordine, idunico").c_str());
    ReadCatalogue = std::make_unique<Statement>(
        File.Db, "SELECT chiave, titolo, testo, spesamono, spesacondo1, spesacondo2, numcampo, numimporto, "
                 "numimportoridotto FROM catalogo");
    Find = std::make_unique<Statement>(File.Db,
                                       "SELECT idunico, perc FROM interventi WHERE campo = ?1 AND idunita = ?2 "
                                       "ORDER BY idunico LIMIT 1");
    Update = std::make_unique<Statement>(
        File.Db, "UPDATE interventi SET descrizione = COALESCE(?2, descrizione), numunita = CASE WHEN ?3 THEN ?4 ELSE "
                 "numunita END, uni = ?5, max = ?6, detr = ?7 WHERE idunico = ?1");
    Insert = std::make_unique<Statement>(
        File.Db, "INSERT INTO interventi (ordine, idunita, campo, perc, aliq_p, aliq_s1, aliq_s2, aliq_sf, articolo, "
                 "testo, descrizione, gruppo, tabella) VALUES (?1, ?2, ?3, 110, 10, 10, 10, 10, ?4, ?5, ?6, ?7, ?8)");
    Delete = std::make_unique<Statement>(File.Db,
                                         "DELETE FROM interventi WHERE idunico = (SELECT idunico FROM interventi WHERE "
                                         "campo = ?1 AND idunita = ?2 ORDER BY idunico LIMIT 1)");
    ReadGroups = std::make_unique<Statement>(File.Db, "SELECT idunico, gruppo FROM interventi");
    UpdateGroup = std::make_unique<Statement>(File.Db, "UPDATE interventi SET gruppo = ?2 WHERE idunico = ?1");
    Rebuild(true, true);  // the starting rows, as the engine's first build
  }

  // The seed's catalogue, copied row by row.
  void LoadCatalogue() {
    corvane::TCorvaneTable catalogue(nullptr);
    catalogue.SetDatabaseName(ARV_SEED_DIR);
    catalogue.SetTableName(kCatalogueTable);
    catalogue.Open();
    Statement insert(File.Db, "INSERT INTO catalogo VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
    SqliteExec(File.Db, "BEGIN");
    for (catalogue.First(); !catalogue.Eof(); catalogue.Next()) {
      const auto text = [&](const char* f) { return catalogue.FieldByName(f)->AsString(); };
      const auto number = [&](const char* f) {
        corvane::TField* field = catalogue.FieldByName(f);
        return field->IsNull() ? 0.0 : field->AsFloat();
      };
      insert.Bind(1, text(kCatalogueKeyField)).Bind(2, text("TITOLO")).Bind(3, text("TESTO"));
      insert.Bind(4, number("SPESAMONO")).Bind(5, number("SPESACONDO1")).Bind(6, number("SPESACONDO2"));
      insert.Bind(7, text("NUMCAMPO")).Bind(8, number("NUMIMPORTO")).Bind(9, number("NUMIMPORTORIDOTTO"));
      insert.Run();
    }
    SqliteExec(File.Db, "COMMIT");
  }

  struct Record {
    std::map<std::string, double> Values;  // by the engine's field names
    bool Flag(const std::string& f) const {
      auto it = Values.find(f);
      return it != Values.end() && it->second != 0;
    }
    double Number(const std::string& f) const {
      auto it = Values.find(f);
      return it == Values.end() ? 0 : it->second;
    }
  };

  std::map<std::string, CatalogueEntry> catalogue_;
  Record dati_;
  int unitCount_ = 0;

  void WriteRow(const Record& Source, const InterventionChoice& Choice, bool Heated, bool Chosen, int64_t Unit) {
    const std::string campo(Choice.Campo);
    const auto drop = [&] {
      Delete->Bind(1, campo).Bind(2, Unit);
      Delete->Run();
    };
    if (!Chosen || !Source.Flag(campo)) return drop();
    const auto entry = catalogue_.find(CatalogueKey(Choice.Campo, true));
    if (entry == catalogue_.end()) return;
    if (!Heated && IsDrivenUnitCode(Choice.Campo)) return drop();
    Find->Bind(1, campo).Bind(2, Unit);
    int64_t id = 0;
    double perc = 110;
    if (Find->Step()) {
      id = Find->Int(0);
      perc = Find->Null(1) ? 0 : Find->Double(1);
    }
    Find->Reset();
    if (id == 0) {
      Insert->Bind(1, int64_t(Choice.Ordine)).Bind(2, Unit).Bind(3, campo).Bind(4, entry->second.Titolo);
      Insert->Bind(5, entry->second.Testo).Bind(6, std::string(Choice.Caption));
      Insert->Bind(7, std::string(GroupOf(Choice.Campo, true))).Bind(8, int64_t(IsPlantIntervention(QString::fromStdString(campo)) ? 2 : 1));
      Insert->Run();
      id = sqlite3_last_insert_rowid(File.Db);
    }
    CapInputs in;
    in.MultiUnit = true;
    in.UnitCount = unitCount_;
    in.OtherUnits = int(dati_.Number("NUMALTREUISISMABONUS"));
    in.Size = entry->second.NumCampo.empty() ? 0.0 : Source.Number(entry->second.NumCampo);
    in.ReducedLimit = dati_.Flag("FVLIMITESPESARIDOTTO");
    in.SeismicZone = dati_.Flag("ZONASISMICA");
    in.PercDetrazione = perc;
    const Caps caps = ComputeCaps(Choice, entry->second, in);
    Update->Bind(1, id);
    if (caps.Description) Update->Bind(2, *caps.Description);
    else Update->BindNull(2);
    Update->Bind(3, int64_t(caps.WriteNumUnita));
    if (caps.NumUnita) Update->Bind(4, int64_t(*caps.NumUnita));
    else Update->BindNull(4);
    const double max = int64_t(caps.Max * 100 + 0.5) / 100.0;  // the column's two decimals
    Update->Bind(5, int64_t(caps.Uni * 100 + 0.5) / 100.0).Bind(6, max).Bind(7, DeductionOf(max, perc));
    Update->Run();
  }

  void Rebuild(bool Zone, bool Measure12) {
    SqliteExec(File.Db, "BEGIN");
    SetDati->Bind(1, int64_t(Zone)).Bind(2, int64_t(Measure12));
    SetDati->Run();
    catalogue_.clear();
    while (ReadCatalogue->Step()) {
      CatalogueEntry e;
      e.Titolo = ReadCatalogue->Text(1);
      e.Testo = ReadCatalogue->Text(2);
      e.SpesaMono = ReadCatalogue->Double(3);
      e.SpesaCondo1 = ReadCatalogue->Double(4);
      e.SpesaCondo2 = ReadCatalogue->Double(5);
      e.NumCampo = ReadCatalogue->Text(6);
      e.NumImporto = ReadCatalogue->Double(7);
      e.NumImportoRidotto = ReadCatalogue->Double(8);
      catalogue_[ReadCatalogue->Text(0)] = e;
    }
    ReadCatalogue->Reset();
    ReadDati->Step();
    dati_.Values = {{"TIPOLOGIA", ReadDati->Double(0)}, {"ZONASISMICA", ReadDati->Double(1)},
                    {"FVLIMITESPESARIDOTTO", ReadDati->Double(2)}, {"NUMALTREUISISMABONUS", ReadDati->Double(3)},
                    {"FOTOVOLTAICOKW", ReadDati->Double(4)}, {"ACCUMULOKW", ReadDati->Double(5)},
                    {"NUMCOLONNINE", ReadDati->Double(6)}, {"ECOBONUS1", ReadDati->Double(7)},
                    {"ECOBONUS2", ReadDati->Double(8)}, {"SISMABONUS", ReadDati->Double(9)}};
    for (int n = 1; n <= kMeasures; ++n) {
      dati_.Values["TRAINATI" + std::to_string(n)] = ReadDati->Double(8 + 2 * n);
      dati_.Values["TRAINATICOMUNI" + std::to_string(n)] = ReadDati->Double(9 + 2 * n);
    }
    ReadDati->Reset();
    CountUnits->Step();
    unitCount_ = int(CountUnits->Int(0));
    CountUnits->Reset();

    for (int n = 1; n <= 3; ++n) WriteRow(dati_, DrivingChoice(n), true, dati_.Flag(std::string(DrivingChoice(n).Campo)), 0);
    Record unit;
    while (ReadUnits->Step()) {
      const int64_t id = ReadUnits->Int(0);
      const bool heated = ReadUnits->Int(1) != 0;
      unit.Values = {{"FOTOVOLTAICOKW", ReadUnits->Double(2)}, {"ACCUMULOKW", ReadUnits->Double(3)}};
      for (int n = 1; n <= kMeasures; ++n) unit.Values["TRAINATI" + std::to_string(n)] = ReadUnits->Double(3 + n);
      for (int n = 1; n <= kMeasures; ++n) {
        const InterventionChoice& choice = DrivenUnitChoice(n);
        const std::string field(choice.Campo);
        WriteRow(unit, choice, heated, dati_.Flag(field) && unit.Flag(field), id);
      }
    }
    ReadUnits->Reset();
    for (int n = 1; n <= kMeasures; ++n)
      WriteRow(dati_, DrivenCommonChoice(n), true, dati_.Flag(std::string(DrivenCommonChoice(n).Campo)), 0);

    const std::string_view groups[] = {kGroupEnergy, kGroupSeismic, kGroupDrivenCommon, kGroupDrivenUnits};
    const auto groupOf = [&](const std::string& text) {
      for (int g = 0; g < 4; ++g)
        if (text.size() >= groups[g].size() && text.compare(text.size() - groups[g].size(), groups[g].size(), groups[g]) == 0)
          return g;
      return -1;
    };
    std::vector<std::pair<int64_t, std::string>> rows;
    bool present[4] = {false, false, false, false};
    while (ReadGroups->Step()) {
      rows.emplace_back(ReadGroups->Int(0), ReadGroups->Text(1));
      if (const int g = groupOf(rows.back().second); g >= 0) present[g] = true;
    }
    ReadGroups->Reset();
    std::string lettered[4];
    char letter = 'A';
    for (int g = 0; g < 4; ++g)
      if (present[g]) lettered[g] = std::string(1, letter++) + ") " + std::string(groups[g]);
    for (const auto& [id, text] : rows) {
      const int g = groupOf(text);
      if (g < 0 || text == lettered[g]) continue;
      UpdateGroup->Bind(1, id).Bind(2, lettered[g]);
      UpdateGroup->Run();
    }
    SqliteExec(File.Db, "COMMIT");
  }

  void Report(benchmark::State& State) {
    Statement count(File.Db, "SELECT COUNT(*), SUM(max) FROM interventi");
    count.Step();
    State.counters["rows"] = double(count.Int(0));
    State.counters["max_sum"] = count.Double(1);
  }
};

void Rebuild_Sqlite(benchmark::State& state) {
  static SqliteDossier dossier;
  int run = 0;
  for (auto _ : state) {
    ++run;
    dossier.Rebuild(ZoneOf(run), Measure12Of(run));
  }
  dossier.Report(state);
}

// An even number of runs on both sides, so that both end in the same state.
BENCHMARK(Rebuild_Corvane)
    ->Name("InterventionsRebuild/corvane")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10);
BENCHMARK(Rebuild_Sqlite)
    ->Name("InterventionsRebuild/sqlite")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10);

}  // namespace
}  // namespace arv
