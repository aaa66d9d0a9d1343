// SuppliersTableLogic: the suppliers table ("Tabella fornitori",
// TTabellaFornitoriForm) without its widgets. It edits the program-wide
// table FORNITORI of SystemPath (INTESTAZIONE, PIVA) and, in choose mode
// (lSelect), answers the chosen supplier as INTESTAZIONE + tab + PIVA.
//
// Threads: the user-interface thread.
#pragma once

#include <QItemSelectionModel>
#include <QString>
#include <functional>
#include <memory>

#include "app/store/app_context.h"
#include "app/store/app_services.h"
#include "app/ui/dataset_table_model.h"

namespace corvane {
class TCorvaneTable;
}

namespace arv {

inline constexpr const char* kSuppliersTableCaption = "Tabella fornitori";
inline constexpr const char* kNewSupplier = "Nuovo fornitore";
inline constexpr const char* kDeleteSupplierQuestion = "Eliminare il fornitore selezionato?";
inline constexpr const char* kDeleteSuppliersQuestion = "Eliminare i fornitori selezionati?";

class SuppliersTableLogic {
 public:
  // REQUIRES: the arguments outlive the logic.
  SuppliersTableLogic(AppContext& Context, IAppServices& Services, bool lSelect);
  ~SuppliersTableLogic();
  SuppliersTableLogic(const SuppliersTableLogic&) = delete;
  SuppliersTableLogic& operator=(const SuppliersTableLogic&) = delete;

  // Opens FORNITORI in SystemPath on its first record; errors pass on.
  void FormShow();
  // Closing, whatever closes the form: posts a pending edit.
  void FormClose();

  bool Select() const { return select_; }
  // The detail group: while the table holds records.
  bool DetailEnabled() const;
  // "OK": only in choose mode, enabled while the table holds records.
  bool OkVisible() const { return select_; }
  bool OkEnabled() const;
  // Called after each record move, post and delete (the form updates).
  std::function<void()> StateChanged;

  corvane::TCorvaneTable& Fornitori() { return *table_; }
  DatasetTableModel& Model() { return *model_; }
  QItemSelectionModel& Selection() { return *selection_; }

  // "Appendi nuovo fornitore": appends "Nuovo fornitore", posts it and
  // selects only its row.
  void Appendi();
  // "Elimina fornitore": the selected rows after "Eliminare il fornitore
  // selezionato?" (for several rows "Eliminare i fornitori selezionati?");
  // true when deleted.
  bool Elimina();
  // "OK": cResult from the current record (posting a pending edit first);
  // nothing on an empty table.
  void Ok();
  QString cResult;

 private:
  void Changed();

  AppContext& context_;
  IAppServices& services_;
  bool select_;
  std::unique_ptr<corvane::TCorvaneTable> table_;
  std::unique_ptr<DatasetTableModel> model_;
  std::unique_ptr<QItemSelectionModel> selection_;
};

}  // namespace arv
