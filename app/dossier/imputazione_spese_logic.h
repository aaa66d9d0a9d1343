// The state and rules of the expense-imputation dialog of one stage: the
// expense rows of SPESEPERINTERVENTO kept in step with the interventions
// (the amount engine's own SyncExpenseRows), the three modes of
// DATI.MODALITARIPARTIZIONESPESE and what each lets the user edit, the
// manual-totals check, the VAT buttons, mode 2's computation
// (ExpenseImputation) whenever one of the stage's eight category fee fields
// of DATI changes, and the closing question.
//
// While the logic lives, those eight fields carry its change handler (and
// show in the currency form); what they had comes back when it goes, on
// every path.
//
// Threads: the user-interface thread of the dossier window.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/store/app_services.h"

namespace corvane {
class TCorvaneTable;
class TDataSet;
class TField;
}  // namespace corvane

namespace arv {

class PraticaDocument;

class ImputazioneSpeseLogic {
 public:
  // Opens the stage's expense rows and syncs them, remembers the mode, puts
  // the change handler on the eight category fee fields, applies the mode
  // and runs the manual-totals check. REQUIRES: Window's session and DATI
  // are open; Window and Services outlive the logic. Engine errors pass on.
  ImputazioneSpeseLogic(PraticaDocument& Window, IAppServices& Services, int nTipo);
  ~ImputazioneSpeseLogic();
  ImputazioneSpeseLogic(const ImputazioneSpeseLogic&) = delete;
  ImputazioneSpeseLogic& operator=(const ImputazioneSpeseLogic&) = delete;

  // "Calcolo delle spese tecniche e professionali" and " [PROGETTO]",
  // " [SAL N. 1]", " [SAL N. 2]" or " [SAL FINALE]".
  QString Caption() const;
  const std::string& Prefix() const { return prefix_; }
  corvane::TCorvaneTable& Expenses() { return *expenses_; }
  corvane::TDataSet& Dati();

  int Mode() const;
  // The mode combo: MODALITARIPARTIZIONESPESE written and posted, the rows
  // filtered to the other bonuses in mode 1; in mode 2 chosen by the user
  // the computation runs. The manual-totals check follows.
  void SetMode(int Mode, bool FromUser);
  bool CategoryGroupEnabled() const { return Mode() == 2; }
  bool CategoriesColumnShown() const { return Mode() == 2; }

  // What the current row lets the user edit: the amounts on an "ALTRO"
  // row in every mode and on any row in mode 0; the categories on rows
  // whose code does not contain "ALTRO".
  bool AmountsEditable() const;
  bool CategoriesEditable() const;

  // The unit column of a row: "Intero edificio" for unit 0, the unit's long
  // description for an "ALTRO|" row, else "Unità immobiliari interessate".
  QString UnitText(int64_t IdUnita, const QString& Campo) const;
  // The categories column: one line per category, "Opere edili 60%".
  static QString CategoriesText(const QString& Shares);

  // The manual warning (ManualWarning): in mode 0, when the current row is
  // not an "ALTRO|" row, the rows' totals against the summary's expenses.
  void ManualTotalsCheck();
  // Mode 2's computation (nothing in the other modes): the rows, the
  // totals line and the warnings below. The current row is kept.
  void FieldIMPORTIChange();

  // The VAT buttons: "Calcolo importo IVA" asks "Aliquota IVA (%):"
  // (prefilled with VAT x 100 / taxable when both are above 0), a number
  // only; VAT = taxable x rate / 100 is written and posted. False when
  // cancelled. Of the current row (then the manual-totals check), or of
  // category 0 to 3 of DATI (then its change handler recomputes).
  bool RowVat();
  bool CategoryVat(int Category);

  // The categories button of the current row: the category dialog, and
  // when confirmed the row posted and the computation run.
  bool EditCategories();
  // REQUIRES for EditCategoryShares: a row to show it on. The dialog's
  // entry; tests replace it.
  std::function<bool(corvane::TDataSet& Expenses)> EditCategoryShares;

  // "Chiudi": the rows posted; after a change to mode 1 the question about
  // the typed amounts, and on Yes SPESEIMPONIBILE and SPESEIVA of the four
  // stages cleared on every row whose code does not contain "ALTRO".
  void Close();

  // Runs after each computation (the dialog shows the new figures).
  std::function<void()> Computed;

  QString ManualWarning;
  QString TotalTaxable, TotalVat;  // the totals line; empty when not above 0
  QString FeesWarning, CategoryWarning;
  int nModalitaRipartizioneSpese = 0;  // the mode when the rows were synced

 private:
  class CategoryHandlers;
  void ApplyFilter();
  std::string CurrentCampo() const;
  bool AskVat(double Taxable, double Vat, double& Rate);

  PraticaDocument& window_;
  IAppServices& services_;
  int nTipo_;
  std::string prefix_;
  std::unique_ptr<corvane::TCorvaneTable> interventions_, expenses_, units_;
  std::unique_ptr<CategoryHandlers> handlers_;
};

}  // namespace arv
