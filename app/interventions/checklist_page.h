// The check-list page of the dossier window: the vertical grid of one check
// list (ECOBONUS, SISMABONUS or BONUSFACCIATE), built from its table and
// written back to it, the computed rows of its formulas, the exclusive
// boxes and what a focus change shows. The grid rows are named by their
// prefix and IDUNICO; that name is the only link to the table.
//
// The table is an open dataset of the dossier, ordered by ORDINE; the page
// moves its cursor. Threads: the user-interface thread.
#pragma once

#include <QString>
#include <cstdint>

#include "app/ui/property_grid_model.h"
#include "engine/dataset/dataset.h"

namespace arv {

class ChecklistPage {
 public:
  // REQUIRES: Grid outlives the page.
  explicit ChecklistPage(PropertyGridModel& Grid);

  // The grid built anew from every row of Table, inside one grid update
  // (the views are reset once). TableName picks the attachments' marker.
  void CaricaCheckList(corvane::TDataSet& Table, const QString& TableName);
  // Every grid row written back to its table row: a changed caption into
  // ETICHETTA, the answer into RISPOSTA or RISPOSTACHECK. A cleared answer
  // is written empty; a row whose record is missing is skipped.
  void SalvaCheckList(corvane::TDataSet& Table);

  // The value of the editor row Name was posted: when its row feeds a
  // formula (IDFORMULA), that formula row is computed again from the
  // grid's values. A formula that fails leaves its row empty.
  void ValuePosted(corvane::TDataSet& Table, const QString& Name);

  // What the page shows for the focused row Name.
  struct Focus {
    int64_t Id = 0;           // IDUNICO of an editor row; 0 for a category
    QString Marker;           // attachments marker of an editor row
    QString Description;      // the row's caption
  };
  Focus FocusChanged(const QString& Name) const;

  const QString& TableName() const { return tableName_; }
  // "$ECB$", "$SMB$" or "$BFC$" for the check list named.
  static QString AttachmentMarker(const QString& TableName);

 private:
  PropertyGridModel& grid_;
  corvane::TDataSet* table_ = nullptr;  // the table of the last load
  QString tableName_;
};

}  // namespace arv
