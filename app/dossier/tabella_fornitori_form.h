// TTabellaFornitoriForm: the suppliers table ("Tabella fornitori"), a thin
// dialog over SuppliersTableLogic: the grid of the suppliers with its popup
// and buttons "Appendi nuovo fornitore" and "Elimina fornitore", the group
// "Dettaglio fornitore selezionato" bound to the current supplier, "OK"
// (choose mode only) and "Chiudi". Closing posts a pending edit.
//
// ShowSuppliersTable opens it modally: the frame's "Fornitori ..." (edit
// mode) and the supplier field of an accounting document (choose mode).
//
// Threads: the user-interface thread.
#pragma once

#include <QDialog>
#include <memory>

#include "app/dossier/tabella_fornitori_logic.h"

class QGroupBox;
class QMenu;
class QPushButton;
class QTableView;

namespace corvane {
class TDataSource;
}

namespace arv {

class EventHandlerHost;

class TTabellaFornitoriForm : public QDialog {
  Q_OBJECT

 public:
  // Opens the table (FormShow); its errors pass on. REQUIRES: the
  // arguments outlive the window.
  TTabellaFornitoriForm(AppContext& Context, IAppServices& Services, bool lSelect, QWidget* Parent = nullptr);
  ~TTabellaFornitoriForm() override;

  SuppliersTableLogic& Logic() { return *logic_; }
  QTableView* Grid() const { return grid_; }
  QGroupBox* Detail() const { return detail_; }
  QMenu* Popup() const { return popup_; }
  QPushButton* AddButton() const { return add_; }
  QPushButton* DeleteButton() const { return delete_; }
  QPushButton* OkButton() const { return ok_; }
  QPushButton* CloseButton() const { return close_; }

 public slots:
  void done(int Result) override;

 private:
  void UpdateState();
  void Guarded(const std::function<void()>& Run);

  IAppServices& services_;
  std::unique_ptr<SuppliersTableLogic> logic_;
  std::unique_ptr<corvane::TDataSource> source_;
  EventHandlerHost* host_ = nullptr;
  QTableView* grid_ = nullptr;
  QGroupBox* detail_ = nullptr;
  QMenu* popup_ = nullptr;
  QPushButton *add_ = nullptr, *delete_ = nullptr, *ok_ = nullptr, *close_ = nullptr;
};

// Shows the suppliers table modally; with lSelect the chosen supplier
// ("INTESTAZIONE\tPIVA"), else or after "Chiudi" "". Errors of its opening
// pass on.
QString ShowSuppliersTable(AppContext& Context, IAppServices& Services, bool lSelect, QWidget* Parent = nullptr);

}  // namespace arv
