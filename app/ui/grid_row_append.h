// Appending and inserting rows of the check-list and CILAS property grids
// and of their tables: where a new category or entry goes for the focused
// row and the command that asked for it, the new record's fields, and its
// grid row put in place. Used by the model editors and the dossier
// window's check-list page, which ask the label and kind first.
//
// Threads: the user-interface thread.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

#include "app/ui/property_grid_model.h"
#include "engine/dataset/dataset.h"

namespace arv {

// The three forms of the "Categoria" and "Voce" commands: beside the
// focused row and last, before the focused row, one level down.
enum class RowCommand { Appendi, Inserisci, Sotto };

// The command of a click on Sender: the menu items by name
// (MenuItemAPPENDICAT, MenuItemINSERISCICAT, MenuItemAPPENDISOTTOCAT and
// the three VOCE items), a toolbar button by the "OP_" form of those names
// in its upper-cased name; any other sender is one level down.
RowCommand RowCommandOfSender(const QString& Sender, bool Category);

// Where a new record goes.
struct RowPlacement {
  int64_t Parent = -1;  // its PADRE; -1: nowhere (nothing is appended)
  int64_t Order = 0;    // its ORDINE; 0: after the last (its IDUNICO)
  int GridIndex = -1;   // its row's index among its siblings; -1: last
  std::optional<int64_t> Model;  // IDMODELLO, where the table has copies
};

// The placement of a new category (Category) or entry for the focused row
// Focused, whose record Table is on when Located. Not located: a category
// goes to the top, an entry nowhere. Appendi: beside the focused row (an
// entry on a top-level category goes inside it); Sotto: inside a focused
// category, else beside; Inserisci: beside, taking the focused row's
// ORDINE and grid index after the focused and every later row have been
// shifted down by one.
RowPlacement PlaceNewRow(const PropertyGridModel& Grid, corvane::TDataSet& Table, const QString& Focused,
                         bool Located, RowCommand Which, bool Category);

// The fields of a new category or entry (TIPO 3 with the box captions for
// Kind "3", else TIPO 2 with TIPOCAMPO), the label in LabelField.
void FillNewCategory(corvane::TDataSet& Table, const char* LabelField, const QString& Label);
void FillNewEntry(corvane::TDataSet& Table, const char* LabelField, const QString& Label, const QString& Kind,
                  const QString& Question1, const QString& Question2);

// Appends and posts a record at Where (Fill sets its own fields), then adds
// its grid row with AddRow and moves it to Where.GridIndex. Returns the
// row's name (empty when AddRow added none).
QString AppendPlacedRecord(PropertyGridModel& Grid, corvane::TDataSet& Table, const RowPlacement& Where,
                           const std::function<void()>& Fill, const std::function<QString()>& AddRow);

}  // namespace arv
