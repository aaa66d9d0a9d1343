/*
 * Draws and edits the special cells of the data grids: centred tick boxes, decimal numbers and
 * locked cells. The tick delegate opens no editor for a toggle but writes the new state straight
 * to the model from the mouse or key event. The decimal delegate goes through the usual cycle of
 * creating an editor, loading it and storing its value, exchanging text with "." before the
 * decimals while the user sees ",".
 */
#include "app/ui/grid_delegates.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

namespace arv {

namespace {

// Only the indicator's size is taken from the style; its place is the centre of the cell. An
// option without a widget uses the application's style.
QRect CheckRect(const QStyleOptionViewItem& Option) {
  const QStyle* style = Option.widget != nullptr ? Option.widget->style() : QApplication::style();
  QStyleOptionButton box;
  const QRect indicator = style->subElementRect(QStyle::SE_CheckBoxIndicator, &box, Option.widget);
  return QStyle::alignedRect(Option.direction, Qt::AlignCenter, indicator.size(), Option.rect);
}

}  // namespace

void CommitGridEditor(QAbstractItemView& Grid) {
  // The delegate writes its editor's value when the editor loses the focus.
  QWidget* focused = QApplication::focusWidget();
  // In-place editors are children of the viewport, so a focus elsewhere, even on the grid itself,
  // is left alone.
  if (focused != nullptr && Grid.viewport()->isAncestorOf(focused)) Grid.setFocus();
}

void CheckCellDelegate::paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const {
  const QVariant state = Index.data(Qt::CheckStateRole);
  if (!state.isValid()) {
    QStyledItemDelegate::paint(Painter, Option, Index);
    return;
  }
  QStyleOptionViewItem cell = Option;
  initStyleOption(&cell, Index);
  // Indicator and text are taken out so that the style draws only the cell's background and
  // selection; otherwise a second box would appear at its usual place beside the centred one.
  cell.features &= ~QStyleOptionViewItem::HasCheckIndicator;
  cell.text.clear();
  const QStyle* style = Option.widget != nullptr ? Option.widget->style() : QApplication::style();
  style->drawControl(QStyle::CE_ItemViewItem, &cell, Painter, Option.widget);
  QStyleOptionButton box;
  box.rect = CheckRect(Option);
  box.state = QStyle::State_Enabled | (state.toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
  // A cell that cannot be toggled shows a greyed box, matching the test in editorEvent.
  if (!(Index.flags() & Qt::ItemIsUserCheckable)) box.state &= ~QStyle::State_Enabled;
  style->drawControl(QStyle::CE_CheckBox, &box, Painter, Option.widget);
}

bool CheckCellDelegate::editorEvent(QEvent* Event, QAbstractItemModel* Model, const QStyleOptionViewItem& Option,
                                    const QModelIndex& Index) {
  if (!(Index.flags() & Qt::ItemIsUserCheckable) || !Index.data(Qt::CheckStateRole).isValid())
    return QStyledItemDelegate::editorEvent(Event, Model, Option, Index);
  bool toggle = false;
  if (Event->type() == QEvent::MouseButtonRelease) {
    const auto* mouse = static_cast<QMouseEvent*>(Event);
    toggle = mouse->button() == Qt::LeftButton && Option.rect.contains(mouse->position().toPoint());
  } else if (Event->type() == QEvent::MouseButtonDblClick) {
    return true;  // a double click toggles once, on its release
  } else if (Event->type() == QEvent::KeyPress) {
    toggle = static_cast<QKeyEvent*>(Event)->key() == Qt::Key_Space;
  }
  // Events such as the mouse press are reported as unhandled, so the view goes on with its own
  // selection work.
  if (!toggle) return false;
  const bool checked = Index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
  // The model may refuse the change; its answer becomes the result of the event.
  return Model->setData(Index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

QWidget* DecimalSpinDelegate::createEditor(QWidget* Parent, const QStyleOptionViewItem&, const QModelIndex&) const {
  auto* spin = new QDoubleSpinBox(Parent);
  spin->setObjectName(QStringLiteral("arvDecimalSpinEditor"));
  spin->setLocale(QLocale(QLocale::Italian, QLocale::Italy));
  spin->setDecimals(decimals_);
  spin->setRange(minimum_, maximum_);
  spin->setGroupSeparatorShown(false);
  spin->setButtonSymbols(QAbstractSpinBox::NoButtons);
  spin->setFrame(false);
  return spin;
}

void DecimalSpinDelegate::setEditorData(QWidget* Editor, const QModelIndex& Index) const {
  // The edit role is the field's own text: "." before the decimals.
  bool ok = false;
  const double value = Index.data(Qt::EditRole).toString().toDouble(&ok);
  static_cast<QDoubleSpinBox*>(Editor)->setValue(ok ? value : 0.0);
}

void DecimalSpinDelegate::setModelData(QWidget* Editor, QAbstractItemModel* Model, const QModelIndex& Index) const {
  auto* spin = static_cast<QDoubleSpinBox*>(Editor);
  // Text still being typed has to be turned into the value before value() is read. With two
  // decimals, "4,5" is then written to the model as "4.50".
  spin->interpretText();
  Model->setData(Index, QString::number(spin->value(), 'f', decimals_), Qt::EditRole);
}

QString DecimalSpinDelegate::displayText(const QVariant& Value, const QLocale& Locale) const {
  bool ok = false;
  const double value = Value.toString().toDouble(&ok);
  if (!ok) return QStyledItemDelegate::displayText(Value, Locale);
  return value == 0 ? QString() : QLocale(QLocale::Italian, QLocale::Italy).toString(value, 'f', decimals_);
}

QWidget* ReadOnlyCellDelegate::createEditor(QWidget*, const QStyleOptionViewItem&, const QModelIndex&) const {
  return nullptr;
}

void ReadOnlyCellDelegate::initStyleOption(QStyleOptionViewItem* Option, const QModelIndex& Index) const {
  QStyledItemDelegate::initStyleOption(Option, Index);
  // Runs after the base class, which fills the brush from the model. Selected cells keep their
  // highlight.
  if (!(Option->state & QStyle::State_Selected)) Option->backgroundBrush = Option->palette.window();
}

}  // namespace arv
