// TSetRipartizioneInterventiForm: "Ripartizione interventi", the thin
// dialog over AllocationLogic: the item's description (hidden when none),
// the grid of the categories offered with their shares, "OK" and
// "Annulla". AskInterventionAllocation is its entry.
//
// Threads: the user-interface thread.
#pragma once

#include <QDialog>

#include "app/dossier/allocation_logic.h"
#include "app/ui/event_handler_host.h"

class QGroupBox;
class QPushButton;
class QTableView;

namespace arv {

class DatasetTableModel;

class TSetRipartizioneInterventiForm : public QDialog {
  Q_OBJECT

 public:
  // REQUIRES: Logic outlives the form. Description null: none.
  TSetRipartizioneInterventiForm(AppContext& Context, IAppServices& Services, AllocationLogic& Logic,
                                 const QString* Description, QWidget* Parent = nullptr);
  QTableView* Grid() const { return grid_; }
  DatasetTableModel* Model() const { return model_; }
  QGroupBox* DescriptionGroup() const { return description_; }
  QPushButton *cxButtonOK = nullptr, *cxButtonANNULLA = nullptr;

 private:
  EventHandlerHost host_;
  AllocationLogic& logic_;
  DatasetTableModel* model_;
  QTableView* grid_;
  QGroupBox* description_;
};

// Shows the dialog over the categories of CATDETFIS (in Context.SystemPath)
// that Filter offers; on OK Allocation is rewritten and the result is true;
// on "Annulla" it keeps the text given. Engine errors pass on.
bool AskInterventionAllocation(AppContext& Context, IAppServices& Services, QString& Allocation,
                               const QString* Description, const QString& Filter, QWidget* Parent = nullptr);

}  // namespace arv
