// TImportaVisureForm: the cadastral survey dialog, a thin widget layer over
// SurveyImportLogic: the tabs "Dati catastali" (the units grid) and
// "Soggetti" (the holders grid), each grid with its IMPORT check box as the
// only editable column (posted at once) and the popup "Seleziona tutti" /
// "Deseleziona tutti"; "OK" inserts (the dialog stays open when the
// single-family rule refuses), "Annulla" closes.
//
// ShowSurveyDialog is the program's SurveyDialogOpener: the form, modally.
//
// Threads: the user-interface thread.
#pragma once

#include <QDialog>
#include <memory>

#include "app/imports/survey_import_logic.h"

class QAbstractItemModel;
class QMenu;
class QPushButton;
class QTabWidget;
class QTableView;

namespace arv {

class DatasetTableModel;

class TImportaVisureForm : public QDialog {
  Q_OBJECT

 public:
  // REQUIRES: Logic has read and outlives the form.
  explicit TImportaVisureForm(SurveyImportLogic& Logic, QWidget* Parent = nullptr);
  ~TImportaVisureForm() override;

  SurveyImportLogic& Logic() { return logic_; }
  QTabWidget* Tabs() const { return tabs_; }
  QTableView* UnitsGrid() const { return unitsGrid_; }
  QTableView* HoldersGrid() const { return holdersGrid_; }
  QMenu* Popup() const { return popup_; }
  QPushButton* OkButton() const { return ok_; }
  QPushButton* CancelButton() const { return cancel_; }
  // The popup's items on the current tab.
  void SelectAll(bool Checked);

 private:
  QTableView* NewGrid(const char* Name, DatasetTableModel& Model, QAbstractItemModel*& View);
  void Insert();

  SurveyImportLogic& logic_;
  std::unique_ptr<DatasetTableModel> unitsModel_, holdersModel_;
  QAbstractItemModel *unitsView_ = nullptr, *holdersView_ = nullptr;
  QTabWidget* tabs_ = nullptr;
  QTableView *unitsGrid_ = nullptr, *holdersGrid_ = nullptr;
  QMenu* popup_ = nullptr;
  QPushButton *ok_ = nullptr, *cancel_ = nullptr;
};

void ShowSurveyDialog(SurveyImportLogic& Logic, QWidget* Parent);

}  // namespace arv
