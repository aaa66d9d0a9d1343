// ICheckListPage: the check-list page of a dossier window as the window
// drives it: the grid built from the check-list table and written back,
// what a focused row shows, and the "Categoria" and "Voce" commands. The
// page lives in a layer beside the window's (app/interventions) and works
// on the window's PropertyGridModel; the window keeps the widgets.
//
// MakeCheckListPage: the program sets the maker once at start-up; each
// dossier window makes its own page. Until a maker is set there is none and
// the window's check-list grid stays empty.
//
// Threads: the user-interface thread.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "app/ui/grid_row_append.h"

namespace corvane {
class TDataSet;
}

namespace arv {

class IItemDialogs;
class PropertyGridModel;

class ICheckListPage {
 public:
  virtual ~ICheckListPage() = default;

  // The grid built anew from every row of Table (open on the check list
  // TableName: "ECOBONUS", "SISMABONUS" or "BONUSFACCIATE").
  virtual void CaricaCheckList(corvane::TDataSet& Table, const QString& TableName) = 0;
  // The grid's captions and answers written back to Table.
  virtual void SalvaCheckList(corvane::TDataSet& Table) = 0;

  // What the page shows for the focused row Name.
  struct Focus {
    int64_t Id = 0;        // IDUNICO of an editor row; 0 for a category
    QString Marker;        // attachments marker of an editor row
    QString Description;   // the row's caption
  };
  virtual Focus FocusChanged(const QString& Name) = 0;

  // "Categoria" and "Voce" for the focused row Focused (empty: none): asks
  // the item dialog, appends the record to Table and adds its grid row.
  // Returns the new row's name; empty when nothing was appended.
  virtual QString AppendCategory(corvane::TDataSet& Table, RowCommand Which, const QString& Focused) = 0;
  virtual QString AppendItem(corvane::TDataSet& Table, RowCommand Which, const QString& Focused) = 0;
};

// REQUIRES: Grid and Dialogs outlive what is made.
using CheckListPageMaker = std::function<std::unique_ptr<ICheckListPage>(PropertyGridModel& Grid, IItemDialogs& Dialogs)>;

// An empty maker leaves the windows without a page again.
void SetCheckListPageMaker(CheckListPageMaker Maker);
// Nullptr when no maker is set.
std::unique_ptr<ICheckListPage> MakeCheckListPage(PropertyGridModel& Grid, IItemDialogs& Dialogs);

}  // namespace arv
