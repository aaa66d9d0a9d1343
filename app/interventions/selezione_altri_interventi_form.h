// TSelezioneAltriInterventiForm: the catalogue of other bonuses, a thin
// dialog over OtherInterventionsCatalog: the editing toolbar (add, delete,
// up, down), the two-level tree (groups bold, fully expanded; the cap and
// percentage columns with 2 decimals), the group "Dettaglio intervento
// selezionato" bound to the focused row, "OK" and "Annulla" ("Chiudi" when
// browsing).
//
// SelectOtherIntervention chooses a bonus type ("Selezione avanzata" of the
// detail dialog); ShowOtherInterventionsTable browses the catalogue (the
// frame's "Altri interventi ..."), editable only in developer mode.
//
// Threads: the user-interface thread.
#pragma once

#include <QDialog>
#include <memory>

#include "app/interventions/other_interventions_catalog.h"

class QAction;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QToolBar;
class QTreeView;

namespace corvane {
class TDataSource;
}

namespace arv {
class EventHandlerHost;
}

namespace arv::interventions {

class TSelezioneAltriInterventiForm : public QDialog {
  Q_OBJECT

 public:
  // Opens the catalogue (FormShow); its errors pass on. REQUIRES: the
  // arguments outlive the window.
  TSelezioneAltriInterventiForm(AppContext& Context, IAppServices& Services, OtherInterventionsCatalog::Mode Mode,
                                bool DeveloperMode, QWidget* Parent = nullptr);
  ~TSelezioneAltriInterventiForm() override;

  OtherInterventionsCatalog& Logic() { return *logic_; }
  QTreeView* Tree() const { return tree_; }
  QStandardItemModel* Model() const { return model_; }
  QGroupBox* Detail() const { return detail_; }
  QLineEdit* CapEditor() const { return cap_; }
  QLineEdit* PercentEditor() const { return percent_; }
  QToolBar* ToolBar() const { return toolBar_; }
  QAction* AddAction() const { return add_; }
  QAction* DeleteAction() const { return delete_; }
  QAction* UpAction() const { return up_; }
  QAction* DownAction() const { return down_; }
  QPushButton* OkButton() const { return ok_; }
  QPushButton* CancelButton() const { return cancel_; }
  // Makes the tree's node of row Id current.
  void FocusNode(int64_t Id);

 public slots:
  void done(int Result) override;

 private:
  void Rebuild();
  void UpdateState();
  void Guarded(const std::function<void()>& Run);

  IAppServices& services_;
  std::unique_ptr<OtherInterventionsCatalog> logic_;
  std::unique_ptr<corvane::TDataSource> source_;
  EventHandlerHost* host_ = nullptr;
  QToolBar* toolBar_ = nullptr;
  QAction *add_ = nullptr, *delete_ = nullptr, *up_ = nullptr, *down_ = nullptr;
  QTreeView* tree_ = nullptr;
  QStandardItemModel* model_ = nullptr;
  QGroupBox* detail_ = nullptr;
  QLineEdit *description_ = nullptr, *cap_ = nullptr, *percent_ = nullptr;
  QPushButton *ok_ = nullptr, *cancel_ = nullptr;
  bool rebuilding_ = false;
};

// The catalogue as a chooser; true and Choice when a bonus type was
// confirmed. Errors are shown; the answer is then false.
bool SelectOtherIntervention(AppContext& Context, IAppServices& Services, OtherBonusChoice& Choice,
                             QWidget* Parent = nullptr);
// The catalogue for browsing, editable in the program's developer mode.
void ShowOtherInterventionsTable(AppContext& Context, IAppServices& Services, QWidget* Parent = nullptr);

}  // namespace arv::interventions
