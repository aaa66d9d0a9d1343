// The expense imputation by categories of works (mode 2) against SQLite,
// over a generated dossier of 500 expense rows, four stages.
//
// Data (the same on both sides, made once per process): 500 intervention
// codes, each with one to three interventions (1,000 in all) whose stage
// taxable amounts run from 1,000 to 9,999.99 (40 %, 70 % and 100 % of the
// project in the three S.A.L. stages) at 10 % VAT; one expense row per code
// with its category shares cycling through "EDI100;", "EDI50;TER50;",
// "EDI70;ELE30;", "EDI40;TER30;ELE20;STR10;" and, every tenth row, shares
// that miss 100 ("EDI50;TER49,99;"). DATI holds every stage's four category
// fees and their VAT, the "visto", the other expenses and the works totals.
//
// Engine side: ExpenseImputation::FieldIMPORTIChange for the stages 1 to 4
// over the dossier tables made by the dossier builders: per stage the
// per-code works, each row's category works from its share text, the visto
// and other-expense shares (first pass, one post per row), then the
// category fees charged by the category sums (second pass, one post per
// row).
//
// Peer: SQLite computing the same figures with UPDATE statements per stage,
// in one BEGIN/COMMIT per stage: the per-code sums of interventi into
// spese, the category works from the shares (held parsed, as four REAL
// columns, where the engine parses the text each time), visto and other
// expenses, then the category fees by the sums of the category works and
// the row totals. Tables interventi (idunico INTEGER PRIMARY KEY, index on
// campo), spese (idunico INTEGER PRIMARY KEY), dati and sums (the category
// works sums of the second pass; one row each), with the
// library defaults: page_size 4096, cache_size -2000 (2 MiB), journal_mode
// DELETE, synchronous FULL, no memory mapping.
//
// Both sides report "spese_sal1" (the sum of the rows' S.A.L. 1 charged
// expenses) and "prof_pre" (that of the project's professional fees), which
// agree.
#include <benchmark/benchmark.h>

#include <QString>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/store/expense_imputation.h"
#include "bench/bench_dossier.h"
#include "bench/bench_main.h"
#include "app/store/null_pratica_window.h"
#include "app/store/stage_totals.h"
#include "engine/dataset/corvane_session.h"
#include "engine/dataset/corvane_table.h"

namespace arv {
namespace {

using corvane::bench::SqliteExec;

constexpr int kCodes = 500;
constexpr double kStageShare[] = {1.0, 0.4, 0.7, 1.0};
constexpr const char* kSqlStages[] = {"p", "s1", "s2", "sf"};
constexpr const char* kCodesOfCategories[] = {"EDI", "TER", "ELE", "STR"};
constexpr const char* kDatiFees[] = {"SPESEEDILIIMPORTO", "SPESEIMPTERMICOIMPORTO", "SPESEIMPELETTRICOIMPORTO",
                                     "SPESESTRUTTURALIIMPORTO"};
constexpr const char* kDatiFeesVat[] = {"SPESEEDILIIVA", "SPESEIMPTERMICOIVA", "SPESEIMPELETTRICOIVA",
                                        "SPESESTRUTTURALIIVA"};

struct Shares {
  const char* Text;
  double Parts[4];
};
constexpr Shares kShares[] = {{"EDI100;", {100, 0, 0, 0}},
                              {"EDI50;TER50;", {50, 50, 0, 0}},
                              {"EDI70;ELE30;", {70, 0, 30, 0}},
                              {"EDI40;TER30;ELE20;STR10;", {40, 30, 20, 10}}};
constexpr Shares kMissed = {"EDI50;TER49,99;", {50, 49.99, 0, 0}};

const Shares& SharesOf(int Code) { return Code % 10 == 9 ? kMissed : kShares[Code % 4]; }
std::string CodeName(int Code) {
  char name[16];
  std::snprintf(name, sizeof name, "C%03d", Code);
  return name;
}
int UnitsOf(int Code) { return 1 + Code % 3; }
double Project(int Code, int Unit) { return 1000 + ((Code * 3 + Unit) * 3719 % 899999) / 100.0; }
double StageAmount(int Code, int Unit, int Stage) {
  return static_cast<int64_t>(Project(Code, Unit) * kStageShare[Stage] * 100) / 100.0;
}
double Fee(int Stage, int Category) { return (20000.0 - 4000 * Category) * kStageShare[Stage]; }

struct EngineDossier {
  corvane::bench::TempFolder Root;
  NullPraticaWindow Window;
  std::unique_ptr<PraticaDocument> Doc;
  std::unique_ptr<corvane::TCorvaneTable> Interventions, Expenses;

  EngineDossier() {
    const std::string folder = Root.Path();
    Doc = std::make_unique<PraticaDocument>(Window);
    bench::StartBenchDossier(*Doc, folder, QStringLiteral("ImputationBench"));
    corvane::TCorvaneSession& session = *Doc->CorvaneSessionPRATICA;
    CreateSpesePerInterventoTable(folder, session);
    Interventions = std::make_unique<corvane::TCorvaneTable>(nullptr);
    Expenses = std::make_unique<corvane::TCorvaneTable>(nullptr);
    OpenDossierTable(*Interventions, &session, folder, "INTERVENTI", "", false);
    OpenDossierTable(*Expenses, &session, folder, "SPESEPERINTERVENTO", "", false);
    corvane::TCorvaneTable& works = *Interventions;
    int order = 0;
    for (int code = 0; code < kCodes; ++code)
      for (int unit = 0; unit < UnitsOf(code); ++unit) {
        works.Append();
        works.FieldByName("ORDINE")->SetAsInteger(++order);
        works.FieldByName("CAMPO")->SetAsString(CodeName(code));
        works.FieldByName("GRUPPO")->SetAsString("Lavori");
        works.FieldByName("IDUNITA")->SetAsInteger(unit);
        for (int s = 0; s < 4; ++s) {
          const double amount = StageAmount(code, unit, s);
          works.FieldByName(StagePrefix(s + 1) + "IMPONIBILE")->SetAsFloat(amount);
          works.FieldByName(StagePrefix(s + 1) + "IVA")->SetAsFloat(amount / 10);
        }
        works.Post();
      }
    SilentExpenseImputation::SyncExpenseRows(works, *Expenses);
    for (Expenses->First(); !Expenses->Eof(); Expenses->Next()) {
      const int code = std::stoi(Expenses->FieldByName("CAMPO")->AsString().substr(1));
      Expenses->Edit();
      Expenses->FieldByName("CATEGORIETARIFFARIO")->SetAsString(SharesOf(code).Text);
      Expenses->Post();
    }
    corvane::TCorvaneTable& dati = *Doc->CorvaneTableDATI;
    dati.First();
    dati.Edit();
    for (int s = 0; s < 4; ++s) {
      const std::string p = StagePrefix(s + 1);
      double works = 0;
      for (int code = 0; code < kCodes; ++code)
        for (int unit = 0; unit < UnitsOf(code); ++unit) works += StageAmount(code, unit, s);
      for (int c = 0; c < 4; ++c) {
        dati.FieldByName(p + kDatiFees[c])->SetAsFloat(Fee(s, c));
        dati.FieldByName(p + kDatiFeesVat[c])->SetAsFloat(Fee(s, c) * 0.22);
      }
      dati.FieldByName(p + "VISTOCONFORMITA")->SetAsFloat(3000 * kStageShare[s]);
      dati.FieldByName(p + "VISTOCONFORMITAIVAIMPORTO")->SetAsFloat(660 * kStageShare[s]);
      dati.FieldByName(p + "ALTRESPESE")->SetAsFloat(500 * kStageShare[s]);
      dati.FieldByName(p + "TOTALEINTERVENTI")->SetAsFloat(works);
      dati.FieldByName(p + "TOTALEINTERVENTIIVAIMPORTO")->SetAsFloat(works / 10);
    }
    dati.Post();
  }
  double Sum(const std::string& Column) {
    double sum = 0;
    for (Expenses->First(); !Expenses->Eof(); Expenses->Next()) sum += Expenses->FieldByName(Column)->AsFloat();
    return sum;
  }
};

void ModeTwo_Corvane(benchmark::State& state) {
  static EngineDossier dossier;
  for (auto _ : state)
    for (int stage = 1; stage <= 4; ++stage)
      ExpenseImputation(*dossier.Interventions, *dossier.Expenses, *dossier.Doc->CorvaneTableDATI, stage)
          .FieldIMPORTIChange();
  state.counters["spese_sal1"] = dossier.Sum("SAL1SPESEIMPONIBILE");
  state.counters["prof_pre"] = dossier.Sum("PREVENTIVOSPESEPROFIMPONIBILE");
}

// ---- SQLite side

std::string StageStatements(int Stage) {
  const std::string s = kSqlStages[Stage];
  std::string sql = "BEGIN; UPDATE spese SET v_" + s + " = (SELECT SUM(imp_" + s +
                    ") FROM interventi i WHERE i.campo = spese.campo), u_" + s + " = (SELECT SUM(iva_" + s +
                    ") FROM interventi i WHERE i.campo = spese.campo);";
  // First pass: category works, visto and other expenses.
  sql += "UPDATE spese SET ";
  for (int c = 0; c < 4; ++c) {
    const std::string cat = kCodesOfCategories[c], share = "p" + std::to_string(c);
    sql += std::string(c ? ", " : "") + cat + "_" + s + " = CASE WHEN ok AND " + share + " > 0 THEN " + share + " * v_" +
           s + " / 100 END, " + cat + "iva_" + s + " = CASE WHEN ok AND " + share + " > 0 THEN u_" + s + " * " + share +
           " / 100 END";
  }
  // Rows whose shares miss 100 keep their visto and other expenses.
  sql += ", visto_" + s + " = CASE WHEN ok THEN (SELECT CASE WHEN works_" + s + " > 0 THEN visto_" + s + " * spese.v_" +
         s + " / works_" + s + " END FROM dati) ELSE visto_" + s + " END, altre_" + s +
         " = CASE WHEN ok THEN (SELECT CASE WHEN works_" + s + " > 0 THEN altre_" + s + " * spese.v_" + s + " / works_" +
         s + " END FROM dati) ELSE altre_" + s + " END;";
  // Second pass: the sums of the category works first (one row of their
  // own), then the category fees by them.
  sql += "UPDATE sums SET ";
  for (int c = 0; c < 4; ++c)
    for (const std::string kind : {"", "iva"}) {
      const std::string col = std::string(kCodesOfCategories[c]) + kind + "_" + s;
      sql += std::string(c || !kind.empty() ? ", " : "") + col + " = (SELECT SUM(" + col + ") FROM spese)";
    }
  sql += "; UPDATE spese SET ";
  for (int c = 0; c < 4; ++c) {
    const std::string cat = kCodesOfCategories[c];
    for (const std::string kind : {"", "iva"}) {
      const std::string col = cat + kind + "_" + s;
      sql += std::string(c || !kind.empty() ? ", " : "") + "spese" + col + " = (SELECT CASE WHEN sums." + col +
             " > 0 THEN spese." + col + " * dati.fee" + kind + std::to_string(c) + "_" + s + " / sums." + col +
             " END FROM sums, dati)";
    }
  }
  sql += "; UPDATE spese SET prof_" + s + " = COALESCE(speseEDI_" + s + ", 0) + COALESCE(speseTER_" + s +
         ", 0) + COALESCE(speseELE_" + s + ", 0) + COALESCE(speseSTR_" + s + ", 0); UPDATE spese SET spese_" + s +
         " = prof_" + s + " + COALESCE(visto_" + s + ", 0) + COALESCE(altre_" + s + ", 0); COMMIT;";
  return sql;
}

struct SqliteDossier {
  corvane::bench::TSqliteFile File{"imputation.db"};
  std::vector<std::string> Stages;

  SqliteDossier() {
    std::string works = "CREATE TABLE interventi (idunico INTEGER PRIMARY KEY, campo TEXT";
    std::string spese = "CREATE TABLE spese (idunico INTEGER PRIMARY KEY, campo TEXT, ok INTEGER, p0 REAL, p1 REAL, "
                        "p2 REAL, p3 REAL";
    std::string dati = "CREATE TABLE dati (id INTEGER PRIMARY KEY";
    for (const std::string s : kSqlStages) {
      works += ", imp_" + s + " REAL, iva_" + s + " REAL";
      spese += ", v_" + s + " REAL, u_" + s + " REAL, visto_" + s + " REAL, altre_" + s + " REAL, prof_" + s +
               " REAL, spese_" + s + " REAL";
      for (const char* cat : kCodesOfCategories)
        for (const std::string kind : {"", "iva"})
          spese += std::string(", ") + cat + kind + "_" + s + " REAL, spese" + cat + kind + "_" + s + " REAL";
      dati += ", works_" + s + " REAL, visto_" + s + " REAL, altre_" + s + " REAL";
      for (int c = 0; c < 4; ++c)
        dati += ", fee" + std::to_string(c) + "_" + s + " REAL, feeiva" + std::to_string(c) + "_" + s + " REAL";
    }
    SqliteExec(File.Db, (works + "); CREATE INDEX interventi_campo ON interventi (campo);").c_str());
    SqliteExec(File.Db, (spese + ");").c_str());
    SqliteExec(File.Db, (dati + "); INSERT INTO dati (id) VALUES (1);").c_str());
    std::string sums = "CREATE TABLE sums (id INTEGER PRIMARY KEY";
    for (const std::string s : kSqlStages)
      for (const char* cat : kCodesOfCategories)
        for (const std::string kind : {"", "iva"}) sums += std::string(", ") + cat + kind + "_" + s + " REAL";
    SqliteExec(File.Db, (sums + "); INSERT INTO sums (id) VALUES (1);").c_str());
    std::string load = "BEGIN;";
    for (int code = 0; code < kCodes; ++code) {
      for (int unit = 0; unit < UnitsOf(code); ++unit) {
        char line[300];
        std::snprintf(line, sizeof line,
                      "INSERT INTO interventi (campo, imp_p, iva_p, imp_s1, iva_s1, imp_s2, iva_s2, imp_sf, iva_sf) "
                      "VALUES ('%s', %.2f, %.2f, %.2f, %.2f, %.2f, %.2f, %.2f, %.2f);",
                      CodeName(code).c_str(), StageAmount(code, unit, 0), StageAmount(code, unit, 0) / 10,
                      StageAmount(code, unit, 1), StageAmount(code, unit, 1) / 10, StageAmount(code, unit, 2),
                      StageAmount(code, unit, 2) / 10, StageAmount(code, unit, 3), StageAmount(code, unit, 3) / 10);
        load += line;
      }
      const Shares& shares = SharesOf(code);
      const double total = shares.Parts[0] + shares.Parts[1] + shares.Parts[2] + shares.Parts[3];
      char line[200];
      std::snprintf(line, sizeof line, "INSERT INTO spese (campo, ok, p0, p1, p2, p3) VALUES ('%s', %d, %g, %g, %g, %g);",
                    CodeName(code).c_str(), total > 99.995 && total < 100.005 ? 1 : 0, shares.Parts[0],
                    shares.Parts[1], shares.Parts[2], shares.Parts[3]);
      load += line;
    }
    for (int s = 0; s < 4; ++s) {
      double works = 0;
      for (int code = 0; code < kCodes; ++code)
        for (int unit = 0; unit < UnitsOf(code); ++unit) works += StageAmount(code, unit, s);
      char line[200];
      const std::string p = kSqlStages[s];
      std::snprintf(line, sizeof line, "UPDATE dati SET works_%s = %.2f, visto_%s = %.2f, altre_%s = %.2f;", p.c_str(),
                    works, p.c_str(), 3000 * kStageShare[s], p.c_str(), 500 * kStageShare[s]);
      load += line;
      for (int c = 0; c < 4; ++c) {
        std::snprintf(line, sizeof line, "UPDATE dati SET fee%d_%s = %.2f, feeiva%d_%s = %.2f;", c, p.c_str(), Fee(s, c),
                      c, p.c_str(), Fee(s, c) * 0.22);
        load += line;
      }
    }
    SqliteExec(File.Db, (load + "COMMIT;").c_str());
    for (int s = 0; s < 4; ++s) Stages.push_back(StageStatements(s));
  }
  double Sum(const char* Column) {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(File.Db, (std::string("SELECT SUM(") + Column + ") FROM spese").c_str(), -1, &statement,
                       nullptr);
    double value = 0;
    if (sqlite3_step(statement) == SQLITE_ROW) value = sqlite3_column_double(statement, 0);
    sqlite3_finalize(statement);
    return value;
  }
};

void ModeTwo_Sqlite(benchmark::State& state) {
  static SqliteDossier dossier;
  for (auto _ : state)
    for (const std::string& stage : dossier.Stages) SqliteExec(dossier.File.Db, stage.c_str());
  state.counters["spese_sal1"] = dossier.Sum("spese_s1");
  state.counters["prof_pre"] = dossier.Sum("prof_p");
}

BENCHMARK(ModeTwo_Corvane)->Name("ExpenseImputationModeTwo/corvane")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ModeTwo_Sqlite)->Name("ExpenseImputationModeTwo/sqlite")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace arv
