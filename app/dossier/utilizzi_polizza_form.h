// TUtilizziPolizzaForm: the thin dialog over UtilizziPolizzaLogic: the
// grid of the uses with its popup PopupMenuUTILIZZI, the footer with the
// sum, "OK" and "Annulla", with the shared keyboard and grid procedures
// hooked. EditPolicyUses is its entry.
//
// Threads: the user-interface thread.
#pragma once

#include <QDialog>

#include "app/dossier/utilizzi_polizza_logic.h"
#include "app/ui/event_handler_host.h"

class QLabel;
class QMenu;
class QTableView;

namespace arv {

class DatasetTableModel;

class TUtilizziPolizzaForm : public QDialog {
  Q_OBJECT

 public:
  // REQUIRES: Logic outlives the form.
  TUtilizziPolizzaForm(AppContext& Context, IAppServices& Services, UtilizziPolizzaLogic& Logic,
                       QWidget* Parent = nullptr);
  QTableView* Grid() const { return grid_; }
  QMenu* PopupMenuUTILIZZI() const { return popup_; }
  QLabel* Footer() const { return footer_; }

 private:
  // Runs a command of the popup, then shows the rows and the sum again;
  // after appending and duplicating only the focused row stays selected.
  void Run(void (UtilizziPolizzaLogic::*Command)(), bool SelectFocused);
  void Refresh();

  EventHandlerHost host_;
  UtilizziPolizzaLogic& logic_;
  DatasetTableModel* model_;
  QTableView* grid_;
  QMenu* popup_;
  QLabel* footer_;
};

// Edits the uses text; true when confirmed, and only then are Utilizzo and
// Importo (the sum) written.
bool EditPolicyUses(AppContext& Context, IAppServices& Services, QString& Utilizzo, double& Importo,
                    QWidget* Parent = nullptr);

}  // namespace arv
