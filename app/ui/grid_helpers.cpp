#include "app/ui/grid_helpers.h"

#include <QApplication>
#include <QHeaderView>
#include <QTableView>
#include <set>

#include "app/store/message_boxes.h"
#include "app/store/record_helpers.h"

namespace arv {

QList<int> SelectedRows(const QItemSelectionModel& Selection) {
  std::set<int> rows;
  for (const QModelIndex& i : Selection.selectedIndexes()) rows.insert(i.row());
  return QList<int>(rows.begin(), rows.end());
}

bool DeleteSelectedRecords(IAppServices& Services, DatasetTableModel& Model, QItemSelectionModel& Selection,
                           const QString& TextOne, const QString& TextMany) {
  corvane::TDataSet* table = Model.DataSet();
  if (table == nullptr || !table->Active() || table->IsEmpty()) return false;
  const QList<int> rows = SelectedRows(Selection);
  const QString& text = rows.size() < 2 ? TextOne : TextMany;
  if (!text.isEmpty() && !AskYesNo(Services, text, MsgDlgBtn::No)) return false;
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
    const auto* grid = qobject_cast<const QAbstractItemView*>(w);
    if (grid == nullptr) continue;
    if (qobject_cast<const DatasetTableModel*>(grid->model()) == nullptr) return false;
    return View == nullptr || grid == View;
  }
  return false;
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
