// TImputazioneSpeseForm: "Calcolo delle spese tecniche e professionali",
// the thin dialog over ImputazioneSpeseLogic: the mode combo, the grid of
// the expense rows (categories and VAT buttons in their cells, footer
// sums), the category group with its fee editors, VAT buttons and totals
// line, the warnings and "Chiudi". ShowExpenseImputation is its entry.
//
// Threads: the user-interface thread.
#pragma once

#include <QDialog>
#include <array>
#include <memory>

#include "app/dossier/imputazione_spese_logic.h"
#include "app/ui/event_handler_host.h"

class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QTableView;

namespace corvane {
class TDataSource;
}

namespace arv {

class DatasetTableModel;
class FieldBinder;

class TImputazioneSpeseForm : public QDialog {
  Q_OBJECT

 public:
  // REQUIRES: Logic outlives the form.
  TImputazioneSpeseForm(AppContext& Context, IAppServices& Services, ImputazioneSpeseLogic& Logic,
                        QWidget* Parent = nullptr);
  ~TImputazioneSpeseForm() override;

  QComboBox* Mode = nullptr;
  QTableView* Grid = nullptr;
  DatasetTableModel* Model = nullptr;
  QLabel *Footer = nullptr, *ManualWarning = nullptr, *Warning = nullptr, *CategoryWarning = nullptr;
  QGroupBox* CategoryGroup = nullptr;
  std::array<QDoubleSpinBox*, 4> Fees{}, FeesVat{};
  QLabel *TotalTaxable = nullptr, *TotalVat = nullptr;
  QPushButton* Chiudi = nullptr;

  // The grid's cell buttons, also called directly: the categories dialog
  // and the VAT box of the row shown at Row.
  void CategoriesButton(int Row);
  void VatButton(int Row);
  // Shows the logic's state again (warnings, totals, mode rules, rows).
  void Refresh();

 private:
  EventHandlerHost host_;
  ImputazioneSpeseLogic& logic_;
  std::unique_ptr<corvane::TDataSource> dati_;
  std::unique_ptr<FieldBinder> binder_;
};

// Shows the dialog of stage nTipo (1 to 4) over Window's tables, modally.
// Engine errors pass on; the category handlers are off again either way.
void ShowExpenseImputation(AppContext& Context, IAppServices& Services, PraticaDocument& Window, int nTipo,
                           QWidget* Parent = nullptr);

}  // namespace arv
