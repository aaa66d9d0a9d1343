// PropertyGrid: the vertical property grid of the forms, a tree view over a
// PropertyGridModel. Category rows span both columns, show their caption
// and are expanded when added; editor rows show their caption on the left
// and their value on the right, edited in place by the row's editor kind:
//   Memo: a pop-up plain-text editor (GridRowEditor::PopupWidth wide);
//   Text: a line editor with a maximum length, optionally upper-casing;
//   Date: a date editor whose calendar opens as soon as it is activated;
//   Float: a number editor without buttons, Italian separators, shown as
//          "1.234,50";
//   CheckGroup: one box per caption side by side, always live; Delete
//          clears every box.
// Every editor posts its value at once (PropertyGridModel::setData).
//
// Row heights and captions come from the two hooks, as in VerticalGridView
// (vertical_grid.h): OnLayoutChanged runs after rows, values or widths
// change, outside BeginUpdate/EndUpdate brackets; OnDrawRowHeader draws a
// row's caption cell. Read-only mode (SetReadOnly) stops every edit.
//
// Threads: the user-interface thread.
#pragma once

#include <QTreeView>
#include <functional>

#include "app/ui/property_grid_model.h"
#include "app/ui/vertical_grid.h"

namespace arv {

class PropertyGrid : public QTreeView, public IVerticalGridRows {
  Q_OBJECT

 public:
  explicit PropertyGrid(QWidget* Parent = nullptr);
  ~PropertyGrid() override;

  PropertyGridModel& Model() { return model_; }
  const PropertyGridModel& Model() const { return model_; }

  void SetReadOnly(bool Value);
  bool ReadOnly() const { return model_.ReadOnly(); }
  void SetHeaderWidth(int Width);

  // The focused row's name; empty when none.
  QString FocusedRowName() const;
  void SetFocusedRow(const QString& Name);
  std::function<void(const QString& Name)> OnFocusedRowChanged;

  std::function<void(PropertyGrid& Grid)> OnLayoutChanged;
  std::function<void(QPainter& Painter, const VerticalGridHeaderInfo& Header, bool& Handled)> OnDrawRowHeader;
  // Runs OnLayoutChanged unless inside an update bracket.
  void LayoutChanged();

  // IVerticalGridRows, over the rows in tree order.
  void BeginUpdate() override;
  void EndUpdate() override;
  QFont GridFont() const override { return font(); }
  int RowCount() const override;
  QString RowCaption(int Row) const override;
  bool IsCategoryRow(int Row) const override;
  bool RowValueIsNull(int Row) const override;
  QString RowValueText(int Row) const override;
  int HeaderWidth(int Row) const override;
  int ValueWidth(int Row) const override;
  void SetRowHeight(int Row, int Height) override;

  static constexpr int kCellMargin = VerticalGridView::kCellMargin;

 protected:
  void keyPressEvent(QKeyEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;

 private:
  class Delegate;
  friend class Delegate;
  void RowsAdded(const QModelIndex& Parent, int First, int Last);
  // Spans and expands a category row, opens a check group's boxes.
  void PrepareRow(const QModelIndex& At);
  QString NameAt(int Row) const;
  int Depth(const QString& Name) const;

  PropertyGridModel model_;
  Delegate* delegate_;
  mutable QStringList rows_;  // tree order, rebuilt when dirty
  mutable bool rowsDirty_ = true;
  int updates_ = 0;
  bool laying_ = false;
};

}  // namespace arv
