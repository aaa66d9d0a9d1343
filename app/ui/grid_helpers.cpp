/*
 * Serves table views that show a dataset: it finds the dataset's model behind a view, hides
 * columns by key, deletes selected records and sets up new grids. Row numbers come from the
 * selection model, while deletion goes through bookmarks and ends by reducing the selection to the
 * focused row. Hidden column keys are kept on the view itself as a property and applied again
 * after the model is reset or gains columns.
 */
#include "app/ui/grid_helpers.h"

#include <QAbstractProxyModel>
#include <QApplication>
#include <QHeaderView>
#include <QTableView>
#include <set>

#include "app/store/message_boxes.h"
#include "app/store/record_helpers.h"

namespace arv {

namespace {

constexpr const char* kHiddenColumns = "arvHiddenColumns";

// Hides the columns whose keys are in the view's kHiddenColumns.
void ApplyHiddenColumns(QTableView* View) {
  const DatasetTableModel* model = DatasetModelOf(View);
  if (model == nullptr) return;
  const QStringList hidden = View->property(kHiddenColumns).toStringList();
  // c counts the dataset model's columns but is used on the view, so a proxy in between has to
  // keep the column order. Columns not listed are shown again.
  for (int c = 0; c < model->columnCount(); ++c)
    View->setColumnHidden(c, hidden.contains(model->ColumnKey(c), Qt::CaseInsensitive));
}

}  // namespace

DatasetTableModel* DatasetModelOf(const QAbstractItemView* View) {
  if (View == nullptr) return nullptr;
  if (auto* proxy = qobject_cast<QAbstractProxyModel*>(View->model()))
    return qobject_cast<DatasetTableModel*>(proxy->sourceModel());
  return qobject_cast<DatasetTableModel*>(View->model());
}

void SetGridColumnShown(QTableView* View, const QString& Key, bool Shown) {
  // The property also tells whether the signals are connected, so it is read before being set; an
  // emptied list still counts as set, and repeated calls connect once.
  const bool hooked = View->property(kHiddenColumns).isValid();
  QStringList hidden = View->property(kHiddenColumns).toStringList();
  hidden.removeAll(Key);
  if (!Shown) hidden << Key;
  View->setProperty(kHiddenColumns, hidden);
  if (!hooked)
    if (DatasetTableModel* model = DatasetModelOf(View)) {
      QObject::connect(model, &QAbstractItemModel::modelReset, View, [View] { ApplyHiddenColumns(View); });
      QObject::connect(model, &QAbstractItemModel::columnsInserted, View, [View] { ApplyHiddenColumns(View); });
    }
  ApplyHiddenColumns(View);
}

QList<int> SelectedRows(const QItemSelectionModel& Selection) {
  // The set drops repeats and sorts: cells in rows 4, 1 and 4 give 1, 4.
  std::set<int> rows;
  for (const QModelIndex& i : Selection.selectedIndexes()) rows.insert(i.row());
  return QList<int>(rows.begin(), rows.end());
}

bool DeleteSelectedRecords(IAppServices& Services, DatasetTableModel& Model, QItemSelectionModel& Selection,
                           const QString& TextOne, const QString& TextMany) {
  corvane::TDataSet* table = Model.DataSet();
  if (table == nullptr || !table->Active() || table->IsEmpty()) return false;
  const QList<int> rows = SelectedRows(Selection);
  // No selected row also takes TextOne.
  const QString& text = rows.size() < 2 ? TextOne : TextMany;
  if (!text.isEmpty() && !AskYesNo(Services, text, MsgDlgBtn::No)) return false;
  // Row numbers shift with each deletion (after row 2 goes, row 3 becomes row 2), so the bookmarks
  // are taken beforehand.
  std::vector<corvane::TBookmark> doomed;
  for (int r : rows)
    if (!Model.BookmarkAt(r).empty()) doomed.push_back(Model.BookmarkAt(r));
  {
    ControlsDisabled disabled(*table);
    for (const corvane::TBookmark& b : doomed) {
      if (!table->BookmarkValid(b)) continue;
      table->GotoBookmark(b);
      table->Delete();
    }
  }
  SelectFocusedRowOnly(Selection);
  return true;
}

void SelectFocusedRowOnly(QItemSelectionModel& Selection) {
  QModelIndex focused = Selection.currentIndex();
  if (!focused.isValid())
    if (const auto* model = qobject_cast<const DatasetTableModel*>(Selection.model()); model && model->CurrentRow() >= 0)
      focused = model->index(model->CurrentRow(), 0);
  Selection.clearSelection();
  if (focused.isValid())
    Selection.setCurrentIndex(focused, QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

bool IsGridFocused(const QAbstractItemView* View) {
  for (const QWidget* w = QApplication::focusWidget(); w != nullptr; w = w->parentWidget()) {
    // Climbing from the focused widget makes a cell editor count as its grid; the nearest item
    // view decides.
    const auto* grid = qobject_cast<const QAbstractItemView*>(w);
    if (grid == nullptr) continue;
    if (qobject_cast<const DatasetTableModel*>(grid->model()) == nullptr) return false;
    return View == nullptr || grid == View;
  }
  return false;
}

void FitGridColumns(QTableView* View, int MaxWidth) {
  View->resizeColumnsToContents();
  QHeaderView* header = View->horizontalHeader();
  // With a limit of 400, a column of 620 shrinks to 400 and one of 180 stays.
  for (int c = 0; c < header->count(); ++c)
    if (header->sectionSize(c) > MaxWidth) header->resizeSection(c, MaxWidth);
}

QTableView* NewDataGrid(QWidget* Parent) {
  auto* view = new QTableView(Parent);
  view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                        QAbstractItemView::AnyKeyPressed);
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setAlternatingRowColors(true);
  view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
  // Fitting the columns to their contents reads the first rows only.
  view->horizontalHeader()->setResizeContentsPrecision(50);
  return view;
}

}  // namespace arv
