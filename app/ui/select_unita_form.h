// TSelectUnitaForm: the unit picker ("Selezione unità immobiliari"), a thin
// dialog over SelectUnitaLogic: the title memo, the units grid with the
// tick column and the kW column, the check box of
// DATI.FVLIMITESPESARIDOTTO for the photovoltaic intervention, the popup
// "Seleziona tutto" / "Deseleziona tutto" / "Copia selezione da altro
// intervento" (on the grid and on the grid group's header button) and
// "Chiudi". Every way of closing (Esc, the title bar) takes the "Chiudi"
// path, so the kW rule holds.
//
// Threads: the user-interface thread.
#pragma once

#include <QDialog>
#include <memory>

#include "app/store/app_context.h"
#include "app/ui/select_unita_logic.h"

class QCheckBox;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class QToolButton;

namespace corvane {
class TDataSource;
}

namespace arv {

class CheckColumnsModel;
class EventHandlerHost;

class TSelectUnitaForm : public QDialog {
  Q_OBJECT

 public:
  // REQUIRES: Logic outlives the form.
  TSelectUnitaForm(AppContext& Context, IAppServices& Services, SelectUnitaLogic& Logic, QWidget* Parent = nullptr);
  ~TSelectUnitaForm() override;

  QTableView* Grid() const { return grid_; }
  CheckColumnsModel& Model() const { return *model_; }
  QPlainTextEdit* TitleMemo() const { return title_; }
  QCheckBox* FvLimitBox() const { return fvLimit_; }
  QMenu* Popup() const { return popup_; }
  QMenu* CopyMenu() const { return copyMenu_; }
  QToolButton* HeaderButton() const { return headerButton_; }
  QPushButton* CloseButton() const { return close_; }
  // The grid column of the tick and of the kW.
  int CheckColumn() const;
  int KwColumn() const;

 public slots:
  void done(int Result) override;

 private:
  void PopupMenuSELEZIONEPopup();
  void Guarded(const std::function<void()>& Run);

  IAppServices& services_;
  SelectUnitaLogic& logic_;
  std::unique_ptr<CheckColumnsModel> model_;
  std::unique_ptr<corvane::TDataSource> datiSource_;
  EventHandlerHost* host_ = nullptr;
  QPlainTextEdit* title_ = nullptr;
  QTableView* grid_ = nullptr;
  QCheckBox* fvLimit_ = nullptr;
  QMenu* popup_ = nullptr;
  QMenu* copyMenu_ = nullptr;
  QToolButton* headerButton_ = nullptr;
  QPushButton* close_ = nullptr;
};

// Shows the unit picker over Units modally and answers whether some unit
// has the column CampoCheck true after it closed, whatever closed it.
// Title and CampoKw may be empty; Dati may be null.
bool SelectUnitaEntry(AppContext& Context, IAppServices& Services, corvane::TDataSet& Units, const QString& Title,
                      const QString& CampoCheck, const QString& CampoKw, corvane::TDataSet* Dati,
                      QWidget* Parent = nullptr);

}  // namespace arv
