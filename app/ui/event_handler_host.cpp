/*
 * Gives the widgets of a window shared keyboard, wheel and focus behaviour through one event
 * filter. HookSharedProcedures installs the filter on the window and its present descendants, and
 * eventFilter then routes key presses, wheel turns and focus losses to their handlers. In-place
 * grid editors do not exist yet at that time, so they are caught as children added to a viewport
 * and marked with a property that KeyPress tests first. Leaving an editor commits its field
 * binding and then runs the commands in its hint, which are handed the same dataset.
 */
#include "app/ui/event_handler_host.h"

#include <QAbstractProxyModel>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTableView>
#include <QTextEdit>
#include <QTreeView>
#include <QWheelEvent>

#include "app/store/hint_commands.h"
#include "app/store/italian_format.h"
#include "app/store/message_boxes.h"
#include "app/ui/dataset_table_model.h"
#include "app/ui/paged_dataset_table_model.h"
#include "app/ui/field_binder.h"
#include "app/ui/property_grid.h"
#include "app/ui/vertical_grid.h"

namespace arv {

namespace {

// The in-place editors of grids carry this property (true).
constexpr const char* kCellEditorProperty = "arvCellEditor";

// Grids that keep Enter for themselves.
constexpr const char* kGridsWithOwnKeys[] = {"cxGridUNITADBTableView1", "cxGridINTERVENTI_QESALDBTableView1"};

// The names count only for item views; another widget that shares one of them still has Enter
// turned into Tab.
bool KeepsOwnKeys(const QWidget* Widget) {
  if (qobject_cast<const QAbstractItemView*>(Widget) == nullptr) return false;
  for (const char* name : kGridsWithOwnKeys)
    if (Widget->objectName() == QLatin1String(name)) return true;
  return false;
}

bool IsDecimalField(const corvane::TField* Field) {
  return Field != nullptr && (Field->DataType() == corvane::ftFloat || Field->DataType() == corvane::ftBCD);
}

// The window or MDI child whose tab order Widget is in.
QWidget* FormOf(QWidget* Widget) {
  // An MDI child is not a window to isWindow(), hence the separate test for Qt::SubWindow. Without
  // it the walk would go on to the main frame, and Tab could leave the child.
  QWidget* w = Widget;
  while (w->parentWidget() != nullptr && !w->isWindow() && w->windowType() != Qt::SubWindow) w = w->parentWidget();
  return w;
}

// The property lets a view count as data-bound whatever its model is; otherwise the model beneath
// all proxies decides.
bool IsDataBound(const QAbstractItemView* View) {
  if (View->property(kDataBoundProperty).toBool()) return true;
  const QAbstractItemModel* model = View->model();
  while (const auto* proxy = qobject_cast<const QAbstractProxyModel*>(model)) model = proxy->sourceModel();
  return qobject_cast<const DatasetTableModel*>(model) != nullptr ||
         qobject_cast<const PagedDatasetTableModel*>(model) != nullptr;
}

// The field of View's column Column, through proxies; nullptr when the view
// is not over a dataset.
corvane::TField* FieldOfColumn(const QAbstractItemView* View, const QModelIndex& Index) {
  QModelIndex index = Index;
  const QAbstractItemModel* model = View->model();
  // The index is mapped before stepping down, since mapToSource accepts only indexes of that same
  // proxy. If a proxy hides source column 0, the view's column 2 is source column 3, and FieldAt
  // must be given 3.
  while (const auto* proxy = qobject_cast<const QAbstractProxyModel*>(model)) {
    index = proxy->mapToSource(index);
    model = proxy->sourceModel();
  }
  if (!index.isValid()) return nullptr;
  if (const auto* table = qobject_cast<const DatasetTableModel*>(model)) return table->FieldAt(index.column());
  if (const auto* paged = qobject_cast<const PagedDatasetTableModel*>(model)) return paged->FieldAt(index.column());
  return nullptr;
}

bool IsEditor(const QWidget* Widget) {
  return qobject_cast<const QLineEdit*>(Widget) || qobject_cast<const QComboBox*>(Widget) ||
         qobject_cast<const QAbstractSpinBox*>(Widget) || qobject_cast<const QPlainTextEdit*>(Widget) ||
         qobject_cast<const QTextEdit*>(Widget);
}

}  // namespace

EventHandlerHost::EventHandlerHost(AppContext& Context, IAppServices& Services, QObject* Parent)
    : QObject(Parent), context_(Context), services_(Services) {}

// findChildren sees only the widgets that exist now, so call this once the window's controls have
// been built.
void EventHandlerHost::HookSharedProcedures(QWidget* Window) {
  Hook(Window);
  for (QWidget* w : Window->findChildren<QWidget*>()) Hook(w);
}

void EventHandlerHost::Hook(QWidget* Widget) {
  Widget->installEventFilter(this);
  // Wheel events and new in-place editors arrive at the viewport, not at the view, so both carry
  // the filter.
  if (auto* view = qobject_cast<QAbstractItemView*>(Widget)) view->viewport()->installEventFilter(this);
  if (auto* grid = qobject_cast<VerticalGridView*>(Widget)) {
    grid->OnLayoutChanged = [](VerticalGridView& Grid) { VerticalGridLayoutChanged(Grid); };
    grid->OnDrawRowHeader = VerticalGridDrawRowHeader;
    // Comes after the callbacks are set, so that this first layout pass already finds them.
    grid->LayoutChanged();
  }
  if (auto* grid = qobject_cast<PropertyGrid*>(Widget)) {
    grid->OnLayoutChanged = [](PropertyGrid& Grid) { VerticalGridLayoutChanged(Grid); };
    grid->OnDrawRowHeader = VerticalGridDrawRowHeader;
    grid->LayoutChanged();
  }
}

// Commits and hint commands run inside Qt's event delivery, which exceptions must not cross, so a
// std::exception ends here as a message to the user.
void EventHandlerHost::Guarded(const std::function<void()>& Run) {
  try {
    Run();
  } catch (const std::exception& e) {
    ShowError(services_, QString::fromUtf8(e.what()));
  }
}

bool EventHandlerHost::eventFilter(QObject* Watched, QEvent* Event) {
  auto* widget = qobject_cast<QWidget*>(Watched);
  if (widget == nullptr) return false;
  switch (Event->type()) {
    case QEvent::KeyPress: return KeyPress(widget, static_cast<QKeyEvent*>(Event));
    case QEvent::Wheel: return Wheel(widget, static_cast<QWheelEvent*>(Event));
    case QEvent::FocusOut: {
      const Qt::FocusReason reason = static_cast<QFocusEvent*>(Event)->reason();
      // A popup, such as a context menu, or a switch to another window takes the focus only for a
      // while, so the edit is not over and nothing is committed. Returning false lets the widget
      // process its own focus loss as well.
      if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) Exit(widget);
      return false;
    }
    case QEvent::ChildAdded: {
      // A grid's delegate creates its in-place editors in the viewport.
      auto* view = qobject_cast<QAbstractItemView*>(widget->parentWidget());
      QObject* child = static_cast<QChildEvent*>(Event)->child();
      // Qt sends ChildAdded while the child may still be under construction, so nothing beyond
      // isWidgetType is asked of it; a cast to a concrete editor class could fail here.
      if (view != nullptr && view->viewport() == widget && child->isWidgetType()) {
        child->setProperty(kCellEditorProperty, true);
        child->installEventFilter(this);
      }
      return false;
    }
    default: return false;
  }
}

// Typing 12.5 enters 12,5: the dot is swallowed and a new key press with the Italian separator is
// sent in its place. That event passes this filter again, but its text is no longer a dot, so it
// goes through to the target instead of looping.
bool EventHandlerHost::DecimalKey(QObject* Target, QKeyEvent* Event) {
  if (Event->text() != QStringLiteral(".")) return false;
  const QString separator = QString(QChar(ItalianFormat::DecimalSeparator));
  QKeyEvent replaced(QEvent::KeyPress, Qt::Key_Comma, Event->modifiers() & ~Qt::KeypadModifier, separator,
                     Event->isAutoRepeat(), ushort(Event->count()));
  QCoreApplication::sendEvent(Target, &replaced);
  return true;
}

bool EventHandlerHost::KeyPress(QWidget* Widget, QKeyEvent* Event) {
  // Taken before the Enter rule, so that Enter in an in-place editor stays with the grid and its
  // delegate.
  if (Widget->property(kCellEditorProperty).toBool()) return GridEditorKeyPress(Widget, Event);
  // Enter with Ctrl or Alt is passed on, while Shift+Enter counts as plain Enter. Multi-line text
  // edits are not exempt, so Enter leaves them too.
  const bool enter = Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter;
  // Only where the key was typed: a key that the focused control passed on
  // reaches its parents too.
  if (enter && !(Event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) && Widget->hasFocus() &&
      !KeepsOwnKeys(Widget)) {
    // The window's own Tab handling moves the focus along its tab chain.
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QCoreApplication::sendEvent(FormOf(Widget), &tab);
    return true;
  }
  // Spin boxes need no binding for this. A bound text editor converts the dot only over a float or
  // BCD field, so a dot typed into a text field stays a dot.
  if (qobject_cast<QSpinBox*>(Widget) || qobject_cast<QDoubleSpinBox*>(Widget)) return DecimalKey(Widget, Event);
  if (const FieldBinding* binding = FieldBinding::Of(Widget);
      binding != nullptr && binding->Kind() == EditorKind::Text && IsDecimalField(binding->Field()))
    return DecimalKey(Widget, Event);
  return false;
}

// The in-place editor edits the view's current cell.
bool EventHandlerHost::GridEditorKeyPress(QWidget* Editor, QKeyEvent* Event) {
  // Expects the chain editor, viewport, view. With any other nesting, or when no cell is current,
  // the key goes on unchanged.
  QWidget* viewport = Editor->parentWidget();
  auto* view = viewport ? qobject_cast<QAbstractItemView*>(viewport->parentWidget()) : nullptr;
  if (view == nullptr || !IsDecimalField(FieldOfColumn(view, view->currentIndex()))) return false;
  return DecimalKey(Editor, Event);
}

bool EventHandlerHost::Wheel(QWidget* Viewport, QWheelEvent* Event) {
  auto* view = qobject_cast<QAbstractItemView*>(Viewport->parentWidget());
  // Only a turn over the view's own viewport counts. Headers and trees without a dataset keep
  // their normal scrolling, whereas returning true replaces scrolling by a move of the current
  // row.
  if (view == nullptr || view->viewport() != Viewport) return false;
  const int delta = Event->angleDelta().y();
  if (qobject_cast<QTableView*>(view)) {
    GridMouseWheel(view, delta);
    return true;
  }
  if (qobject_cast<QTreeView*>(view) && IsDataBound(view)) {
    TreeListMouseWheel(view, delta);
    return true;
  }
  return false;
}

void EventHandlerHost::GridMouseWheel(QAbstractItemView* View, int WheelDelta) {
  QItemSelectionModel* selection = View->selectionModel();
  const QAbstractItemModel* model = View->model();
  if (selection == nullptr || model == nullptr) return;
  // clearSelection keeps the current index, which the step below starts from.
  selection->clearSelection();
  const QModelIndex current = View->currentIndex();
  if (!current.isValid()) return;
  int row = current.row();
  // Only the sign of the delta matters, so one event moves one row at most. With 5 rows, turning
  // down from row 4 stays on 4, and turning up from row 0 stays on 0.
  if (WheelDelta > 0 && row > 0) --row;
  if (WheelDelta < 0 && row + 1 < model->rowCount(current.parent())) ++row;
  const QModelIndex next = model->index(row, current.column(), current.parent());
  selection->setCurrentIndex(next, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  View->scrollTo(next);
}

void EventHandlerHost::TreeListMouseWheel(QAbstractItemView* View, int WheelDelta) {
  auto* tree = qobject_cast<QTreeView*>(View);
  if (tree == nullptr) return;
  const QModelIndex current = tree->currentIndex();
  // These follow the rows as displayed, entering expanded branches and passing over collapsed
  // ones. Beyond either end they give an invalid index, and the current row stays.
  const QModelIndex next = WheelDelta <= 0 ? tree->indexBelow(current) : tree->indexAbove(current);
  if (!next.isValid()) return;
  tree->setCurrentIndex(next);
  tree->scrollTo(next);
}

void EventHandlerHost::Exit(QWidget* Editor) {
  if (!IsEditor(Editor) || qobject_cast<QCheckBox*>(Editor)) return;
  Guarded([&] {
    // The commit goes first so that the hint commands work with what was just typed. If it throws,
    // Guarded shows the error and the commands are skipped.
    if (FieldBinding* binding = FieldBinding::Of(Editor)) binding->Commit();
    RunHintCommands(Editor);
  });
}

void EventHandlerHost::RunHintCommands(QWidget* Editor) {
  const QString hint = FieldBinder::HintCommand(Editor);
  if (hint.isEmpty()) return;
  const FieldBinding* binding = FieldBinding::Of(Editor);
  corvane::TDataSet* table = binding ? binding->DataSet() : nullptr;
  // An editor bound to a closed table runs none of the commands, since they work on the table's
  // current record.
  const bool bound = table != nullptr && table->Active();
  const bool boundText = bound && binding->Kind() == EditorKind::Text;
  // The commands are tested one by one, not as alternatives, so a hint that holds several can run
  // more than one on the same exit.
  if (HintHasCommand(hint, kHintCalcolaCF) && boundText)
    FillFiscalCode(context_, services_, HintParameters(hint, kHintCalcolaCF), *table);
  if (HintHasCommand(hint, kHintTrovaProvincia) && bound && binding->Kind() == EditorKind::LookupCombo)
    FillProvinceFromTown(context_, HintParameters(hint, kHintTrovaProvincia), *table);
  // A bound text editor fills the postal code through its table. An unbound line edit has no
  // table, so the town is read from a combo box instead.
  if (HintHasCommand(hint, kHintTrovaCap)) {
    if (boundText) FillPostalCodeFromTown(context_, HintParameters(hint, kHintTrovaCap), *table);
    else if (binding == nullptr && qobject_cast<QLineEdit*>(Editor))
      FillPostalCodeFromCombo(HintParameters(hint, kHintTrovaCap), Editor);
  }
}

void EventHandlerHost::FillPostalCodeFromCombo(const QString& Parameters, QWidget* Editor) {
  const QStringList parts = SplitHintParameters(Parameters);
  auto* edit = qobject_cast<QLineEdit*>(Editor);
  // Only the third part is used here, as the object name of the town's combo box; a shorter list
  // leaves the editor as it is.
  if (parts.size() < 3 || edit == nullptr) return;
  // The search starts at the editor's own window or MDI child, so a combo box of the same name in
  // another open dossier is not picked up.
  const auto* combo = FormOf(Editor)->findChild<QComboBox*>(parts[2]);
  if (combo == nullptr) return;
  QString cap;
  // The text is replaced only when the lookup succeeds, so an unknown town does not wipe a code
  // typed by hand.
  if (PostalCodeOfTown(context_, combo->currentText(), cap)) edit->setText(cap);
}

}  // namespace arv
