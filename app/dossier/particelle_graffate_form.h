// TParticelleGraffateForm: the thin dialog over ParticelleGraffateLogic:
// the grid of the work table and "Appendi nuova particella", "Elimina
// particella", "OK" and "Annulla", with the shared keyboard and grid
// procedures hooked. EditGraffati is its entry.
//
// Threads: the user-interface thread.
#pragma once

#include <QDialog>

#include "app/dossier/particelle_graffate_logic.h"
#include "app/ui/event_handler_host.h"

class QPushButton;
class QTableView;

namespace arv {

class DatasetTableModel;

class TParticelleGraffateForm : public QDialog {
  Q_OBJECT

 public:
  // REQUIRES: Logic outlives the form.
  TParticelleGraffateForm(AppContext& Context, IAppServices& Services, ParticelleGraffateLogic& Logic,
                          QWidget* Parent = nullptr);
  QTableView* Grid() const { return grid_; }

 private:
  EventHandlerHost host_;
  ParticelleGraffateLogic& logic_;
  DatasetTableModel* model_;
  QTableView* grid_;
};

// Edits Graffati (in and out); true when confirmed.
bool EditGraffati(AppContext& Context, IAppServices& Services, QString& Graffati, QWidget* Parent = nullptr);

}  // namespace arv
