// TImportaTXTForm: the text and clipboard import wizard ("Importazione
// guidata testo"), a QWizard of four pages over TextImportLogic: the kind
// of text with a preview of its lines, the delimiters with a preview of the
// split, the column widths of fixed-width text, and the field map whose
// destinations are picked from a list. Back returns to the page shown
// before; Cancel imports nothing; Finish imports.
//
// Threads: the user-interface thread.
#pragma once

#include <QWizard>
#include <memory>

#include "app/imports/text_import_logic.h"

class QComboBox;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QTableView;

namespace arv {

class DatasetTableModel;
class EventHandlerHost;

class TImportaTXTForm : public QWizard {
  Q_OBJECT

 public:
  enum Page { PageType = 1, PageDelimited = 2, PageFixed = 3, PageMap = 4 };

  // Reads the source (FormShow); its errors pass on and nothing opens.
  // REQUIRES: the arguments outlive the window.
  TImportaTXTForm(AppContext& Context, IAppServices& Services, const QString& Source, corvane::TDataSet& Destination,
                  const QString& DestinationTable, QWidget* Parent = nullptr);
  ~TImportaTXTForm() override;

  TextImportLogic& Logic() { return logic_; }
  QRadioButton* TypeButton(TextImportType Type) const { return types_[int(Type)]; }
  QRadioButton* DelimiterButton(TextDelimiter Delimiter) const { return delimiters_[int(Delimiter)]; }
  QLineEdit* OtherDelimiter() const { return other_; }
  QComboBox* Qualifier() const { return qualifier_; }
  QSpinBox* FirstRow() const { return firstRow_; }
  QSpinBox* Columns() const { return columns_; }
  QTableView* SplitPreview() const { return splitPreview_; }
  QTableView* FieldMapGrid() const { return mapGrid_; }

  int nextId() const override;
  bool validateCurrentPage() override;

 private:
  QWizardPage* BuildTypePage();
  QWizardPage* BuildDelimitedPage();
  QWizardPage* BuildFixedPage();
  QWizardPage* BuildMapPage();
  QTableView* NewPreview(QWidget* Parent, DatasetTableModel* Model);
  void ReadControls();
  void SplitChanged();
  bool Guarded(const std::function<void()>& Run);

  IAppServices& services_;
  TextImportLogic logic_;
  std::unique_ptr<DatasetTableModel> linesModel_, splitModel_, widthsModel_, mapModel_;
  EventHandlerHost* host_ = nullptr;
  QRadioButton* types_[2] = {};
  QRadioButton* delimiters_[5] = {};
  QLineEdit* other_ = nullptr;
  QComboBox* qualifier_ = nullptr;
  QSpinBox *firstRow_ = nullptr, *columns_ = nullptr;
  QTableView *splitPreview_ = nullptr, *mapGrid_ = nullptr;
  bool quiet_ = false;
};

// Shows the wizard modally; errors of its opening pass on.
void ImportTextWizard(AppContext& Context, IAppServices& Services, const QString& Source,
                      corvane::TDataSet& Destination, const QString& DestinationTable, QWidget* Parent);

}  // namespace arv
