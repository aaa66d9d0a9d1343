// The generated dossier of the amount-engine benchmarks: 300 units with
// general and plant thousandths between 1 and 7, every tenth owned by a VAT
// subject; 2,000 interventions cycling through 28 codes: ECOBONUS1,
// ECOBONUS2, SISMABONUS and TRAINATICOMUNI1 to 12 on the common parts
// (general or plant table), TRAINATI1 to 12 and ALTRO on the units in
// turn; a project taxable amount from 1,000 to 9,999.99 and 40 %, 70 % and
// 100 % of it in the three S.A.L. stages, at 10 % or 22 % VAT. DATI holds
// the three expense groups of every stage; split mode 1. EngineDossier
// builds it with the dossier builders in a folder of its own, under a
// PraticaDocument whose session and DATI, UNITA and INTERVENTI tables are
// open on it.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <string>

#include "app/store/dossier_creation.h"
#include "app/store/dossier_tables.h"
#include "app/store/expense_imputation.h"
#include "app/store/pratica_document.h"
#include "app/store/null_pratica_window.h"
#include "app/store/stage_totals.h"
#include "bench/bench_dossier.h"
#include "bench/bench_main.h"
#include "engine/dataset/corvane_session.h"
#include "engine/dataset/corvane_table.h"

namespace arv::bench {

constexpr int kUnits = 300;
constexpr int kInterventions = 2000;
constexpr const char* kSqlStages[] = {"p", "s1", "s2", "sf"};
constexpr double kStageShare[] = {1.0, 0.4, 0.7, 1.0};

// ---- the generated dossier

struct Unit {
  double Millesimi, Impianti;
  bool VatSubject;
};
struct Work {
  std::string Campo;
  int IdUnita, Table;
  double Project, Rate;
};

inline Unit UnitOf(int i) { return {1.0 + (i * 5) % 7, 1.0 + (i * 3) % 6, i % 10 == 0}; }

inline Work WorkOf(int i) {
  const int k = i % 28;
  Work w;
  if (k < 3) w.Campo = k == 0 ? "ECOBONUS1" : k == 1 ? "ECOBONUS2" : "SISMABONUS";
  else if (k < 15) w.Campo = "TRAINATICOMUNI" + std::to_string(k - 2);
  else if (k < 27) w.Campo = "TRAINATI" + std::to_string(k - 14);
  else w.Campo = "ALTRO";
  w.IdUnita = k < 15 ? 0 : 1 + i % kUnits;
  w.Table = k % 2 == 0 ? 2 : 1;
  w.Project = 1000 + (i * 3719 % 899999) / 100.0;
  w.Rate = i % 3 == 0 ? 22 : 10;
  return w;
}

// The stage's amount, at two decimals as the columns keep it.
inline double StageAmount(const Work& W, int Stage) { return static_cast<int64_t>(W.Project * kStageShare[Stage] * 100) / 100.0; }

// ---- engine side

struct EngineDossier {
  corvane::bench::TempFolder Root;
  NullPraticaWindow Window;
  std::unique_ptr<PraticaDocument> Doc;

  EngineDossier() {
    const std::string folder = Root.Path();
    Doc = std::make_unique<PraticaDocument>(Window);
    StartBenchDossier(*Doc, folder, QStringLiteral("PraticaBench"));
    corvane::TCorvaneSession& session = *Doc->CorvaneSessionPRATICA;
    CreateSpesePerInterventoTable(folder, session);
    OpenDossierTable(*Doc->CorvaneTableINTERVENTI, &session, folder, "INTERVENTI", "", false);

    corvane::TCorvaneTable& units = *Doc->CorvaneTableUNITA;
    for (int i = 0; i < kUnits; ++i) {
      const Unit u = UnitOf(i);
      units.Append();
      units.FieldByName("ORDINE")->SetAsInteger(i + 1);
      units.FieldByName("MILLESIMI")->SetAsFloat(u.Millesimi);
      units.FieldByName("MILLESIMIIMPIANTI")->SetAsFloat(u.Impianti);
      units.FieldByName("SOGGETTOPASSIVOIVA")->SetAsBoolean(u.VatSubject);
      units.Post();
    }
    corvane::TCorvaneTable& works = *Doc->CorvaneTableINTERVENTI;
    for (int i = 0; i < kInterventions; ++i) {
      const Work w = WorkOf(i);
      works.Append();
      works.FieldByName("ORDINE")->SetAsInteger(i + 1);
      works.FieldByName("CAMPO")->SetAsString(w.Campo);
      works.FieldByName("GRUPPO")->SetAsString("Lavori");
      works.FieldByName("IDUNITA")->SetAsInteger(w.IdUnita);
      works.FieldByName("TABELLARIPARTIZIONE")->SetAsInteger(w.Table);
      works.FieldByName("PERCDETRAZIONE")->SetAsFloat(i % 2 == 0 ? 110 : 65);
      works.FieldByName("SPESAAMMISSIBILEMAX")->SetAsFloat(i % 5 == 0 ? 5000 : 0);
      for (int s = 0; s < 4; ++s) {
        works.FieldByName(StagePrefix(s + 1) + "IMPONIBILE")->SetAsFloat(StageAmount(w, s));
        works.FieldByName(StagePrefix(s + 1) + "ALIQUOTAIVA")->SetAsFloat(w.Rate);
      }
      works.Post();
    }
    {
      corvane::TCorvaneTable interventions(nullptr), expenses(nullptr);
      OpenDossierTable(interventions, &session, folder, "INTERVENTI", "", false);
      OpenDossierTable(expenses, &session, folder, "SPESEPERINTERVENTO", "", false);
      SilentExpenseImputation::SyncExpenseRows(interventions, expenses);
    }
    corvane::TCorvaneTable& dati = *Doc->CorvaneTableDATI;
    dati.First();
    dati.Edit();
    for (int s = 0; s < 4; ++s) {
      const std::string p = StagePrefix(s + 1);
      dati.FieldByName(p + "SPESEPROFESSIONALI")->SetAsFloat(20000 * kStageShare[s]);
      dati.FieldByName(p + "SPESEPROFESSIONALIIVA")->SetAsFloat(22);
      dati.FieldByName(p + "VISTOCONFORMITA")->SetAsFloat(3000 * kStageShare[s]);
      dati.FieldByName(p + "VISTOCONFORMITAIVA")->SetAsFloat(22);
      dati.FieldByName(p + "ALTRESPESE")->SetAsFloat(500 * kStageShare[s]);
      AttachFieldIMPORTIChange(*Doc, p);
    }
    Doc->QesalImponibileFieldName = QStringLiteral("PREVENTIVOIMPONIBILE");
  }
};

}  // namespace arv::bench
