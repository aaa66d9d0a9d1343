// TRipartizioneCategorieForm: "Ripartizione per categorie di opere", the
// thin dialog over CategorySharesLogic: the row's description, four share
// editors, the read-only total with its state icon, "OK" (enabled only at
// a total of 100) and "Annulla". EditCategoryShares is its entry.
//
// Threads: the user-interface thread.
#pragma once

#include <QDialog>
#include <array>

#include "app/dossier/category_shares_logic.h"

class QDoubleSpinBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace corvane {
class TDataSet;
}

namespace arv {

class TRipartizioneCategorieForm : public QDialog {
  Q_OBJECT

 public:
  // REQUIRES: Logic and Expenses outlive the form; Expenses is on a row.
  TRipartizioneCategorieForm(CategorySharesLogic& Logic, corvane::TDataSet& Expenses, QWidget* Parent = nullptr);

  std::array<QDoubleSpinBox*, 4> Shares{};
  QDoubleSpinBox* Total = nullptr;
  QLabel* TotalIcon = nullptr;  // property "image": 1 when OK is enabled, else 0
  QPlainTextEdit* Description = nullptr;
  QPushButton *cxButtonOK = nullptr, *cxButtonANNULLA = nullptr;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void SharesChanged();

  CategorySharesLogic& logic_;
};

// Shows the dialog on the current row of Expenses; true when confirmed with
// OK (the row is then in edit with its new CATEGORIETARIFFARIO).
bool EditCategoryShares(corvane::TDataSet& Expenses, QWidget* Parent = nullptr);

}  // namespace arv
