// TImportPF5FORM: "Importazione dati da Pelagon Rezozoz & Overididoda", the
// thin dialog over Pf5ImportLogic: the price chooser, the grid of the
// deduction categories with their amounts, the grid of the items not
// connected to a deduction with the context menu that shares them out,
// "OK" (imports, then closes) and "Annulla". ImportPF5Document is its
// entry from the dossier window's import command.
//
// Threads: the user-interface thread.
#pragma once

#include <QDialog>

#include "app/imports/pf5_import_logic.h"

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QTableView;

namespace arv {

class DatasetTableModel;
class IDossierWindow;

class TImportPF5FORM : public QDialog {
  Q_OBJECT

 public:
  // REQUIRES: Logic was prepared and outlives the form.
  TImportPF5FORM(AppContext& Context, IAppServices& Services, Pf5ImportLogic& Logic, QWidget* Parent = nullptr);

  Pf5ImportLogic& Logic() { return logic_; }
  QComboBox* PriceBox() const { return price_; }
  QTableView* CategoriesGrid() const { return categories_; }
  QTableView* OtherItemsGrid() const { return others_; }
  QLabel* EmptyText() const { return empty_; }
  QGroupBox* OtherItemsGroup() const { return othersGroup_; }
  QPushButton *cxButtonOK = nullptr, *cxButtonANNULLA = nullptr;
  QAction *MenuItemASSEGNA = nullptr, *MenuItemELIMINA = nullptr, *MenuItemSELEZIONATUTTO = nullptr,
          *MenuItemDESELEZIONATUTTO = nullptr;
  // The IDVOCE of the selected rows of the other items' grid, in order.
  std::vector<int64_t> SelectedItems() const;

 private:
  void Refresh();

  AppContext& context_;
  IAppServices& services_;
  Pf5ImportLogic& logic_;
  QComboBox* price_;
  QTableView *categories_, *others_;
  DatasetTableModel *categoriesModel_, *othersModel_;
  QLabel* empty_;
  QGroupBox* othersGroup_;
};

// Prepares the import of a bill for stage nTipo (1 to 4) into Window's
// dossier and, when that succeeds, shows the dialog modally; the unpacked
// bill and the work tables go afterwards.
void ImportPF5Document(AppContext& Context, IAppServices& Services, IDossierWindow& Window, int nTipo,
                       QWidget* Parent);

}  // namespace arv
