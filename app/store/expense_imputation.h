// The expense imputation that the amount engine runs without a window:
// RecalcExpenseImputation keeps SPESEPERINTERVENTO in step with INTERVENTI
// (one row per intervention code, one "ALTRO|" + IDUNICO row per
// other-bonus intervention) and, in manual mode, compares the rows' stage
// expenses with the stage's expenses in DATI. The expense amounts already
// in the rows are kept.
//
// IExpenseImputation is the seam: the imputation window of the
// interventions subsystem derives from SilentExpenseImputation to show
// what it finds; a PraticaDocument without one uses SilentExpenseImputation.
//
// Threads: the user-interface thread of the dossier window.
#pragma once

#include <QString>

namespace corvane {
class TCorvaneDataSet;
class TDataSet;
}  // namespace corvane

namespace arv {

class PraticaDocument;

class IExpenseImputation {
 public:
  virtual ~IExpenseImputation() = default;
  // The imputation of stage nTipo (1 to 4) in Window's working folder and
  // session. Engine errors pass on.
  virtual void RecalcExpenseImputation(PraticaDocument& Window, int nTipo) = 0;
};

class SilentExpenseImputation : public IExpenseImputation {
 public:
  // Syncs the rows, then sets Window.ImputationWarning: in mode 0 (a Null
  // mode reads as 0) the manual-totals warning, empty in the other modes.
  void RecalcExpenseImputation(PraticaDocument& Window, int nTipo) override;

  // Appends, in INTERVENTI's order, a row (GRUPPO, CAMPO, ORDINE, IDUNITA,
  // DESCRIZIONE of the intervention) for each code other than "ALTRO"
  // without one and for each "ALTRO" intervention without its "ALTRO|" +
  // IDUNICO row; then deletes each row whose code no intervention has, and
  // each "ALTRO|" row whose number is 0 or names no "ALTRO" intervention.
  // REQUIRES: both tables are open; Expenses has no filter or range.
  static void SyncExpenseRows(corvane::TDataSet& Interventions, corvane::TCorvaneDataSet& Expenses);

  // The manual-totals warning of stage Prefix: compares the sums of the
  // stage's SPESEIMPONIBILE and SPESEIVA over the rows other than "ALTRO|"
  // rows with the stage's three expense amounts and three VAT amounts of
  // Dati, all at two decimals; empty when both agree.
  static QString ManualTotalsWarning(corvane::TDataSet& Expenses, corvane::TDataSet& Dati,
                                     const std::string& Prefix);
};

// Runs Window's imputation (Window.ExpenseImputation, else the silent one).
void RecalcExpenseImputation(PraticaDocument& Window, int nTipo);

}  // namespace arv
