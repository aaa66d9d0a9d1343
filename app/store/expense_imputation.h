// The expense imputation that the amount engine runs without a window:
// RecalcExpenseImputation keeps SPESEPERINTERVENTO in step with INTERVENTI
// (one row per intervention code, one "ALTRO|" + IDUNICO row per
// other-bonus intervention); in manual mode it compares the rows' stage
// expenses with the stage's expenses in DATI, and in mode 2 it charges the
// professional fees of each category of works by the rows' category shares
// (ExpenseImputation). The expense amounts typed on "ALTRO|" rows are kept.
//
// IExpenseImputation is the seam: the imputation window of the
// interventions subsystem derives from SilentExpenseImputation to show
// what it finds; a PraticaDocument without one uses SilentExpenseImputation.
//
// Threads: the user-interface thread of the dossier window.
#pragma once

#include <QString>
#include <cstdint>

namespace corvane {
class TCorvaneDataSet;
class TDataSet;
}  // namespace corvane

namespace arv {

class PraticaDocument;

// Mode 2 of one stage: from each row's CATEGORIETARIFFARIO, the works of
// each category (first pass), then each category's fees of DATI charged in
// proportion to them, with the "visto" and the other expenses in proportion
// to the row's works (second pass). Everything goes through the rows'
// 2-decimal fields; every divisor is tested before it divides. The second
// pass writes only Superbonus rows: what was typed on "ALTRO|" rows stays.
class ExpenseImputation {
 public:
  struct Outcome {
    double FeesTaxable = 0, FeesVat = 0;  // the four category fees of DATI, summed
    // The category fees against the summary's professional fees; empty
    // when both totals agree.
    QString FeesWarning;
    // The estimate stage's per-category warnings, one per line; empty in a
    // S.A.L. stage or when none applies.
    QString CategoryWarning;
  };

  // REQUIRES: the tables are open and outlive the object; Expenses has no
  // filter; Dati is on the dossier record (an edit buffer is read as it is).
  ExpenseImputation(corvane::TDataSet& Interventions, corvane::TCorvaneDataSet& Expenses, corvane::TDataSet& Dati,
                    int nTipo);

  // The computation (FieldIMPORTIChange of the imputation window); every
  // expense row is edited and posted; the current row is kept. Engine
  // errors pass on.
  Outcome FieldIMPORTIChange();

 private:
  corvane::TDataSet& interventions_;
  corvane::TCorvaneDataSet& expenses_;
  corvane::TDataSet& dati_;
  int nTipo_;
};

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
  // In mode 2 the rows are computed by ExpenseImputation.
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
