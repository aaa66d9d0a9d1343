// TImportaVudaForm: the succession-document import dialog, a thin widget
// layer over VudaImportLogic: a stack of two pages without tabs, the
// subjects ("Elenco dei soggetti") and the properties ("Dati catastali
// dell'immobile oggetto del contratto"), each a grid whose IMPORT check
// box is the only editable column, over a read-only detail of the row
// selected. "Avanti >>" moves to the properties and there inserts (the
// dialog stays open when the single-family rule refuses), "<< Indietro"
// goes back, "Annulla" closes inserting nothing.
//
// ShowVudaDialog is the program's VudaDialogOpener: the form, modally.
//
// Threads: the user-interface thread.
#pragma once

#include <QDialog>
#include <memory>
#include <vector>

#include "app/imports/vuda_import_logic.h"

class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTableView;

namespace arv {

class DatasetTableModel;

class TImportaVudaForm : public QDialog {
  Q_OBJECT

 public:
  // REQUIRES: Logic has read and outlives the form.
  explicit TImportaVudaForm(VudaImportLogic& Logic, QWidget* Parent = nullptr);
  ~TImportaVudaForm() override;

  VudaImportLogic& Logic() { return logic_; }
  QStackedWidget* Pages() const { return pages_; }
  QTableView* SubjectsGrid() const { return subjectsGrid_; }
  QTableView* PropertiesGrid() const { return propertiesGrid_; }
  QPushButton* NextButton() const { return next_; }
  QPushButton* BackButton() const { return back_; }
  QPushButton* CancelButton() const { return cancel_; }
  // The detail's text of Field on the page of the grid (0 subjects, 1
  // properties); empty for a field not shown.
  QString DetailText(int Page, const QString& Field) const;

 private:
  // One read-only line of a detail: the field it shows and its editor.
  struct DetailLine {
    QString Field;
    QLineEdit* Editor;
  };
  QWidget* NewPage(const QString& Title, QTableView*& Grid, DatasetTableModel& Model, const char* GridName,
                   const QString& DetailTitle, const std::vector<std::pair<QString, QString>>& Details,
                   std::vector<DetailLine>& Lines);
  void ShowDetail(int Page);
  void ShowPage();
  void Next();
  void Back();

  VudaImportLogic& logic_;
  std::unique_ptr<DatasetTableModel> subjectsModel_, propertiesModel_;
  QStackedWidget* pages_ = nullptr;
  QTableView *subjectsGrid_ = nullptr, *propertiesGrid_ = nullptr;
  std::vector<DetailLine> subjectLines_, propertyLines_;
  QPushButton *next_ = nullptr, *back_ = nullptr, *cancel_ = nullptr;
};

void ShowVudaDialog(VudaImportLogic& Logic, QWidget* Parent);

}  // namespace arv
