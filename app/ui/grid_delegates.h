// Item delegates of the data grids over a DatasetTableModel:
// - CheckCellDelegate draws a tick cell (Qt::CheckStateRole, see
//   CheckColumnsModel) with its box centred and toggles it with a click
//   anywhere in the cell or with the space bar;
// - DecimalSpinDelegate edits a number column in a QDoubleSpinBox with the
//   Italian separators ("33,33") whatever the machine's locale: it starts at
//   the field's value and writes it back as the field's text;
// - ReadOnlyCellDelegate opens no editor and paints the cell in the style of
//   the cells that take no focus.
//
// Threads: the user-interface thread.
#pragma once

#include <QStyledItemDelegate>

class QAbstractItemView;

namespace arv {

// Ends an in-place edit open in Grid, its value written to the model (the
// focus goes back to the grid); nothing when no editor is open.
void CommitGridEditor(QAbstractItemView& Grid);

class CheckCellDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override;

 protected:
  bool editorEvent(QEvent* Event, QAbstractItemModel* Model, const QStyleOptionViewItem& Option,
                   const QModelIndex& Index) override;
};

class DecimalSpinDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  DecimalSpinDelegate(int Decimals, double Minimum, double Maximum, QObject* Parent = nullptr)
      : QStyledItemDelegate(Parent), decimals_(Decimals), minimum_(Minimum), maximum_(Maximum) {}

  QWidget* createEditor(QWidget* Parent, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override;
  void setEditorData(QWidget* Editor, const QModelIndex& Index) const override;
  void setModelData(QWidget* Editor, QAbstractItemModel* Model, const QModelIndex& Index) const override;
  // A value still in the field's own form ("4.5") shows in the Italian one
  // ("4,50"), 0 as an empty cell; other texts show as they are.
  QString displayText(const QVariant& Value, const QLocale& Locale) const override;

 private:
  int decimals_;
  double minimum_, maximum_;
};

class ReadOnlyCellDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  QWidget* createEditor(QWidget* Parent, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override;

 protected:
  void initStyleOption(QStyleOptionViewItem* Option, const QModelIndex& Index) const override;
};

}  // namespace arv
