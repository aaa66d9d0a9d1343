// TElencoSoggettiForm: the subject list ("Elenco soggetti"), a thin widget
// layer over SubjectListLogic: the quick-search box above a grid of the fee
// program's clients (several rows may be chosen), "OK" (enabled while a row
// is chosen) copies the chosen clients into the dossier's subjects,
// "Chiudi" closes without copying. Typing on the grid searches.
//
// ShowSubjectList opens it modally (the dossier window's import command).
//
// Threads: the user-interface thread.
#pragma once

#include <QDialog>
#include <memory>

#include "app/imports/subject_list_logic.h"

class QLineEdit;
class QPushButton;
class QTableView;

namespace arv {

class DatasetTableModel;

class TElencoSoggettiForm : public QDialog {
  Q_OBJECT

 public:
  // Opens the clients (FormShow); its errors pass on. REQUIRES: the
  // arguments outlive the window.
  TElencoSoggettiForm(IAppServices& Services, corvane::TDataSet& Subjects, const QString& DataFolder,
                      QWidget* Parent = nullptr);
  ~TElencoSoggettiForm() override;

  SubjectListLogic& Logic() { return logic_; }
  QTableView* Grid() const { return grid_; }
  QLineEdit* SearchBox() const { return search_; }
  QPushButton* OkButton() const { return ok_; }
  QPushButton* CloseButton() const { return close_; }

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void ShowSearch(bool Found);
  void CopyChosen();

  SubjectListLogic logic_;
  std::unique_ptr<DatasetTableModel> model_;
  QTableView* grid_ = nullptr;
  QLineEdit* search_ = nullptr;
  QPushButton *ok_ = nullptr, *close_ = nullptr;
};

// Shows the subject list over DataFolder modally; what it raises passes on.
void ShowSubjectList(IAppServices& Services, corvane::TDataSet& Subjects, const QString& DataFolder, QWidget* Parent);

}  // namespace arv
