// TWizardInterventiForm: the widgets of the interventions wizard over an
// InterventionsWizard: a dialog of 1020 x 735 with the five pages in a
// stacked widget and its own "&Indietro", "A&vanti", "&Fine" and
// "&Annulla". The check boxes and size editors are bound to the dossier's
// DATI; the other-bonus lists are the wizard's in-memory table, the
// common parts in a grid, the units grouped by unit. Enter moves to the next
// control and presses no button.
//
// RunInterventionsWizard is the entry the dossier window calls.
//
// Threads: the user-interface thread.
#pragma once

#include <QDialog>
#include <array>
#include <memory>

#include "app/interventions/interventions_wizard.h"

class QAbstractButton;
class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTableView;
class QToolButton;
class QTreeWidget;
class QWidget;

namespace arv {
class DatasetTableModel;
class FieldBinder;
}  // namespace arv

namespace arv::interventions {

class TWizardInterventiForm : public QDialog {
  Q_OBJECT

 public:
  // REQUIRES: Logic's FormShow ran; everything outlives the form.
  TWizardInterventiForm(AppContext& Context, IAppServices& Services, PraticaDocument& Doc, InterventionsWizard& Logic,
                        QWidget* Parent = nullptr);
  ~TWizardInterventiForm() override;

  QPushButton* BackButton() const { return back_; }
  QPushButton* NextButton() const { return next_; }
  QPushButton* FinishButton() const { return finish_; }
  QPushButton* CancelButton() const { return cancel_; }
  QStackedWidget* Pages() const { return pages_; }
  // Shows the wizard's state again (page, captions, enablement, lists).
  void UpdateWidgets();

 protected:
  void reject() override;

 private:
  struct MeasureRow;
  struct ListPage;
  QWidget* BuildFirstPage();
  QWidget* BuildDrivenPage(bool Common);
  QWidget* BuildListPage(WizardPage Page);
  MeasureRow* AddMeasure(QWidget* Parent, const std::string& Campo, const QString& Caption, const QString& Reference,
                         const std::string& Key, const QString& AgencyCodes);
  QLabel* LinksLabel(QWidget* Parent, const QString& Reference, const std::string& Key, const QString& AgencyCodes);
  QLineEdit* SizeEditor(QWidget* Parent, const std::string& Field);
  void FillUnitsTree();
  // Moves the units list to the row chosen in its tree.
  void FollowUnitsTree();
  void ListCommand(WizardPage Page, int Command);
  void Guarded(const std::function<void()>& Run);

  AppContext& context_;
  IAppServices& services_;
  PraticaDocument& doc_;
  InterventionsWizard& logic_;
  std::unique_ptr<FieldBinder> binder_;
  QLabel* title_ = nullptr;
  QLabel* description_ = nullptr;
  QStackedWidget* pages_ = nullptr;
  QPushButton *back_ = nullptr, *next_ = nullptr, *finish_ = nullptr, *cancel_ = nullptr;
  std::vector<std::unique_ptr<MeasureRow>> rows_;
  QLabel* ecobonus2Links_ = nullptr;
  QWidget* otherUnits_ = nullptr;  // NUMALTREUISISMABONUS with its caption
  std::vector<QWidget*> sizeWidgets_;  // the units page's kW editors, labels, reduced-limit box
  std::array<QLineEdit*, 12> unitEditors_{};
  std::array<std::unique_ptr<ListPage>, 2> lists_;
  DatasetTableModel* commonModel_ = nullptr;
};

// Shows the wizard modally over Parent and answers true only after a
// successful "Fine".
bool RunInterventionsWizard(AppContext& Context, IAppServices& Services, PraticaDocument& Doc, WizardDialogs Dialogs,
                            QWidget* Parent = nullptr);

}  // namespace arv::interventions
