/*
 * Replaces the ASSEVERAZIONI rows of one S.A.L. with figures read from the finished INTERVENTI
 * amounts. One pass sorts the works by code prefix: common works go to the record of unit 0,
 * private ones to the record of their own unit. Four running sums of common and private amounts,
 * for the stage and the project estimate, are written to the unit 0 record at the end.
 */
#include "app/store/sworn_statement.h"

#include <memory>
#include <string>

#include "app/store/dossier_tables.h"
#include "app/store/pratica_document.h"
#include "app/store/record_helpers.h"
#include "engine/dataset/corvane_table.h"

namespace arv {

using corvane::TCorvaneTable;
using corvane::TDataSet;
using corvane::TField;

namespace {

// The whole number that follows Prefix at the start of Campo; 0 when none.
int MeasureNumber(const std::string& Campo, const std::string& Prefix) {
  // The caller has already matched the prefix. The bound stops the number at six digits, well
  // before an int could overflow.
  int n = 0;
  for (size_t i = Prefix.size(); i < Campo.size() && Campo[i] >= '0' && Campo[i] <= '9' && n < 100000; ++i)
    n = n * 10 + (Campo[i] - '0');
  return n;
}

bool StartsWith(const std::string& Text, const char* Prefix) { return Text.rfind(Prefix, 0) == 0; }

// Amount + Add, with Null read as 0.
void AddTo(TField* Field, double Add) { Field->SetAsFloat(Field->AsFloat() + Add); }

}  // namespace

void SwornStatementFigures::WriteSwornStatement(PraticaDocument& Window, int nTipo, TCorvaneTable& Interventi) {
  const std::string p = StagePrefix(nTipo);
  // SAL1 is stage 2 and becomes 1 here; SALFINALE, stage 4, becomes 3.
  const int idSal = nTipo - 1;
  auto table = std::make_unique<TCorvaneTable>(nullptr);
  OpenDossierTable(*table, Window.CorvaneSessionPRATICA, Window.cArchivioPath.toStdString(), "ASSEVERAZIONI", "",
                   false);
  TCorvaneTable& sworn = *table;
  sworn.SetRange({corvane::TVariant(int32_t(idSal))}, {corvane::TVariant(int32_t(idSal))});
  while (!sworn.IsEmpty()) {
    sworn.First();
    sworn.Delete();
  }
  sworn.CancelRange();

  const bool noSalRules = Window.CorvaneTableDATI->FieldByName("NONAPPLICAREREGOLESALSB")->AsBoolean();
  const StageWorkColumns w(Interventi, p);

  double commonStage = 0, commonProject = 0, privateStage = 0, privateProject = 0;
  // Called again before each common write, because a private row may have moved the table to
  // another unit's record.
  const auto commonRow = [&] { EnsureSalUnitRecord(sworn, idSal, 0); };
  for (Interventi.First(); !Interventi.Eof(); Interventi.Next()) {
    const std::string code = w.Campo->AsString();
    if (code == "ALTRO") continue;
    const double projectAmount = w.ProjectAmount(), stageAmount = w.StageAmount();
    if (StartsWith(code, "ECOBONUS")) {
      const std::string measure = "ECOBONUS" + std::to_string(MeasureNumber(code, "ECOBONUS"));
      commonRow();
      sworn.FieldByName(measure + "-SPESAAMMISSIBILE")->SetAsFloat(w.Cap->AsFloat());
      sworn.FieldByName(measure + "-IMPORTOLAVORIIVATO")->SetAsFloat(projectAmount);
      sworn.FieldByName(measure + "-SAL")->SetAsFloat(stageAmount);
      commonStage += stageAmount;
      commonProject += projectAmount;
    } else if (StartsWith(code, "TRAINATICOMUNI")) {
      // This branch must precede the TRAINATI one, whose prefix these codes also match; there
      // "TRAINATICOMUNI3" would read as number 0.
      const int n = MeasureNumber(code, "TRAINATICOMUNI");
      const std::string measure = "TRAINATICOMUNI" + std::to_string(n);
      // Leaving here also keeps the row out of the common sums.
      if (sworn.FindField(measure + "-IMPORTOLAVORIIVATO") == nullptr) continue;
      commonRow();
      sworn.FieldByName(measure + "-IMPORTOLAVORIIVATO")->SetAsFloat(projectAmount);
      if (n == 1 || n == 3 || n == 6) {
        sworn.FieldByName(measure + "-SPESAAMMISSIBILE")->SetAsFloat(w.Cap->AsFloat());
        sworn.FieldByName(measure + "-SAL")->SetAsFloat(stageAmount);
      }
      commonStage += stageAmount;
      commonProject += projectAmount;
    } else if (StartsWith(code, "TRAINATI")) {
      const int n = MeasureNumber(code, "TRAINATI");
      // The field belongs to the table, not to a record, so it can be found before the unit's
      // record is selected.
      TField* column = sworn.FindField("TRAINATI" + std::to_string(n) + "-IMPORTOLAVORIIVATO");
      if (column == nullptr) continue;
      EnsureSalUnitRecord(sworn, idSal, w.IdUnita->AsInteger());
      column->SetAsFloat(projectAmount);
      const bool alwaysCounted = n >= 9 && n <= 12;
      // A row counts towards the S.A.L. once its taxable works reach the estimate: with 10,000
      // estimated, 8,000 is left out and 10,000 counts. Measures 9 to 12 skip this test but stay
      // out of the unit's TRAINATI-SAL. A row left out still adds to the project sum.
      if (noSalRules || w.ProjectImponibile->AsFloat() <= w.Imponibile->AsFloat() || alwaysCounted) {
        if (!alwaysCounted) AddTo(sworn.FieldByName("TRAINATI-SAL"), stageAmount);
        if (w.Imponibile->AsFloat() + w.Iva->AsFloat() > 0) privateStage += stageAmount;
      }
      privateProject += projectAmount;
    }
  }
  // Returns to unit 0 for the totals, and gives the S.A.L. that record even when no work matched.
  commonRow();
  sworn.FieldByName("PARTICOMUNI-TOTALEIVATO")->SetAsFloat(commonProject);
  sworn.FieldByName("PARTICOMUNI-SAL")->SetAsFloat(commonStage);
  sworn.FieldByName("PARTIPRIVATE-TOTALEIVATO")->SetAsFloat(privateProject);
  sworn.FieldByName("PARTIPRIVATE-SAL")->SetAsFloat(privateStage);
  sworn.FieldByName("ASSEVERAZIONE-SAL")->SetAsFloat(commonStage + privateStage);
  // No later record change follows, so the totals just written are posted here.
  PostIfEditing(&sworn);
}

}  // namespace arv
