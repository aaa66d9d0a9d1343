// The check-list page of the dossier window: the vertical grid of one check
// list (ECOBONUS, SISMABONUS or BONUSFACCIATE), built from its table and
// written back to it, the computed rows of its formulas, the exclusive
// boxes and what a focus change shows. The grid rows are named by their
// prefix and IDUNICO; that name is the only link to the table.
//
// The table is an open dataset of the dossier, ordered by ORDINE; the page
// moves its cursor. The "Categoria" and "Voce" commands ask their rows with
// the item dialog. MakeProgramCheckListPage is the maker the program
// installs for its dossier windows. Threads: the user-interface thread.
#pragma once

#include <QString>
#include <cstdint>

#include "app/ui/checklist_page_maker.h"
#include "app/ui/item_dialog.h"
#include "app/ui/property_grid_model.h"
#include "engine/dataset/dataset.h"

namespace arv {

class ChecklistPage : public ICheckListPage {
 public:
  // REQUIRES: Grid and Dialogs outlive the page.
  ChecklistPage(PropertyGridModel& Grid, IItemDialogs& Dialogs);

  // The grid built anew from every row of Table, inside one grid update
  // (the views are reset once). TableName picks the attachments' marker.
  void CaricaCheckList(corvane::TDataSet& Table, const QString& TableName) override;
  // Every grid row written back to its table row: a changed caption into
  // ETICHETTA, the answer into RISPOSTA or RISPOSTACHECK. A cleared answer
  // is written empty; a row whose record is missing is skipped.
  void SalvaCheckList(corvane::TDataSet& Table) override;

  // The value of the editor row Name was posted: when its row feeds a
  // formula (IDFORMULA), that formula row is computed again from the
  // grid's values. A formula that fails leaves its row empty.
  void ValuePosted(corvane::TDataSet& Table, const QString& Name);

  Focus FocusChanged(const QString& Name) override;

  // "Categoria" (AskNewCategory) and "Voce" (AskNewItem): the record is
  // placed as PlaceNewRow says, posted, and its grid row added. An entry
  // needs a focused row whose record exists.
  QString AppendCategory(corvane::TDataSet& Table, RowCommand Which, const QString& Focused) override;
  QString AppendItem(corvane::TDataSet& Table, RowCommand Which, const QString& Focused) override;

  const QString& TableName() const { return tableName_; }
  // "$ECB$", "$SMB$" or "$BFC$" for the check list named.
  static QString AttachmentMarker(const QString& TableName);

 private:
  QString Append(corvane::TDataSet& Table, RowCommand Which, const QString& Focused, bool Category,
                 const std::function<void()>& Fill);

  PropertyGridModel& grid_;
  IItemDialogs& dialogs_;
  corvane::TDataSet* table_ = nullptr;  // the table of the last load
  QString tableName_;
};

// The program's check-list page maker (SetCheckListPageMaker).
std::unique_ptr<ICheckListPage> MakeProgramCheckListPage(PropertyGridModel& Grid, IItemDialogs& Dialogs);

}  // namespace arv
