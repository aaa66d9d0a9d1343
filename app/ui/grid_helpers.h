// Helpers for the data grids of the windows: deleting the selected records
// after a confirmation, keeping only the focused row selected, columns
// hidden by name across reloads, and asking
// whether the keyboard focus is in a data grid. A data grid is an item view
// over a DatasetTableModel; its selection model holds the selected and the
// focused (current) row.
//
// Threads: the user-interface thread.
#pragma once

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QString>

class QTableView;

#include "app/store/app_services.h"
#include "app/ui/dataset_table_model.h"

namespace arv {

// The rows that have a selected cell, in ascending order.
QList<int> SelectedRows(const QItemSelectionModel& Selection);

// False when the dataset is empty. Asks TextOne (fewer than two rows
// selected) or TextMany with AskYesNo, No being the default, unless that
// text is empty; No answers false. Otherwise deletes the selected records one
// after another, leaves only the focused row selected and answers true.
// REQUIRES: Selection's model is Model.
bool DeleteSelectedRecords(IAppServices& Services, DatasetTableModel& Model, QItemSelectionModel& Selection,
                           const QString& TextOne, const QString& TextMany);

// Clears the selection and selects the focused row (for a DatasetTableModel
// without a current index, the row of the dataset's current record).
void SelectFocusedRowOnly(QItemSelectionModel& Selection);

// A new grid of whole rows, alternating colours and rows one line high,
// whose cells are edited by a double click, F2 or typing (the edit is
// posted when the cell is left); fitting its columns to their contents
// reads the first 50 rows.
QTableView* NewDataGrid(QWidget* Parent);

// Fits View's columns to their captions and contents, none wider than
// MaxWidth pixels (a long description is cut short, the columns after it
// stay in sight).
void FitGridColumns(QTableView* View, int MaxWidth = 400);

// The DatasetTableModel View shows, also under a proxy; nullptr for none.
DatasetTableModel* DatasetModelOf(const QAbstractItemView* View);

// Shows or hides the column of Key (DatasetTableModel::ColumnKey) in
// View, also each time the model is read anew.
void SetGridColumnShown(QTableView* View, const QString& Key, bool Shown);

// True when the focus is in a data grid or in an editor inside one and,
// when View is given, that grid is View.
bool IsGridFocused(const QAbstractItemView* View = nullptr);

}  // namespace arv
