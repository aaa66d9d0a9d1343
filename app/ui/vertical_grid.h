// Vertical grids: property grids with one row per value, the caption in the
// row's header on the left and the value on the right. The layout procedure
// gives every row the height its word-wrapped caption or value needs
// (measured with the grid's font), the drawing procedure draws a header's
// caption word-wrapped, with an ellipsis when it does not fit.
//
// The procedures work on IVerticalGridRows, which a grid implements;
// VerticalGridView is the plain vertical grid of the forms (a table view
// with one value column and the captions in its row header).
//
// Threads: the user-interface thread.
#pragma once

#include <QColor>
#include <QFont>
#include <QHeaderView>
#include <QRect>
#include <QStandardItemModel>
#include <QString>
#include <QStringList>
#include <QTableView>
#include <QVariant>
#include <functional>

class QPainter;

namespace arv {

// What the layout procedure reads and sets of a vertical grid.
class IVerticalGridRows {
 public:
  virtual ~IVerticalGridRows() = default;
  virtual void BeginUpdate() = 0;
  virtual void EndUpdate() = 0;
  virtual QFont GridFont() const = 0;
  virtual int RowCount() const = 0;
  virtual QString RowCaption(int Row) const = 0;
  // A category row groups the rows under it and has no value.
  virtual bool IsCategoryRow(int Row) const = 0;
  virtual bool RowValueIsNull(int Row) const = 0;
  virtual QString RowValueText(int Row) const = 0;
  // Widths of the row's caption area and value area, in pixels.
  virtual int HeaderWidth(int Row) const = 0;
  virtual int ValueWidth(int Row) const = 0;
  virtual void SetRowHeight(int Row, int Height) = 0;
};

// Lines Text takes wrapped to Width in Font (Flags: Qt::TextWordWrap or
// Qt::TextWrapAnywhere; neither: only at line breaks). 0 for an empty text
// or a Width not above 0.
int WrappedLineCount(const QFont& Font, const QString& Text, int Flags, int Width);
// WrappedLineCount times the font's line spacing.
int WrappedTextHeight(const QFont& Font, const QString& Text, int Flags, int Width);
// The lines drawn of Text word-wrapped into Area: as many as fit (at least
// one), the last ending in an ellipsis when text is left over.
QStringList WrappedLinesWithEllipsis(const QFont& Font, const QString& Text, const QSize& Area);

// Every row's height: the larger of its caption's wrapped height over the
// header width and, for an editor row with a value text, the value's lines
// wrapped over the value width times the line spacing, plus 5.
void VerticalGridLayoutChanged(IVerticalGridRows& Grid);

struct VerticalGridHeaderInfo {
  QRect Bounds;       // the whole header cell
  QRect CaptionRect;  // the area of the caption
  QString Caption;
  QFont Font;
  QColor Background, TextColor;
  std::function<void()> DrawDefault;  // the header as the grid draws it
};
// Draws the default header, then the caption word-wrapped with an ellipsis
// over a fill of the header's background; Handled := true.
void VerticalGridDrawRowHeader(QPainter& Painter, const VerticalGridHeaderInfo& Header, bool& Handled);

class VerticalGridView : public QTableView, public IVerticalGridRows {
  Q_OBJECT

 public:
  explicit VerticalGridView(QWidget* Parent = nullptr);

  // Appends a row; returns its index.
  int AddCategoryRow(const QString& Caption);
  int AddEditorRow(const QString& Caption, const QVariant& Value = QVariant());
  void SetRowValue(int Row, const QVariant& Value);
  void SetHeaderWidth(int Width);

  // Hooks: the layout procedure, run after rows, values or the size change,
  // and the drawing of a row header (default drawing when not handled).
  std::function<void(VerticalGridView& Grid)> OnLayoutChanged;
  std::function<void(QPainter& Painter, const VerticalGridHeaderInfo& Header, bool& Handled)> OnDrawRowHeader;
  // Runs OnLayoutChanged.
  void LayoutChanged();

  // IVerticalGridRows
  void BeginUpdate() override;
  void EndUpdate() override;
  QFont GridFont() const override { return font(); }
  int RowCount() const override { return model_.rowCount(); }
  QString RowCaption(int Row) const override;
  bool IsCategoryRow(int Row) const override;
  bool RowValueIsNull(int Row) const override;
  QString RowValueText(int Row) const override;
  int HeaderWidth(int Row) const override;
  int ValueWidth(int Row) const override;
  void SetRowHeight(int Row, int Height) override;

  // Margin around a caption and a value inside their cells.
  static constexpr int kCellMargin = 3;

 protected:
  void resizeEvent(QResizeEvent* Event) override;

 private:
  class Header;
  int AddRow(const QString& Caption, const QVariant& Value, bool Category);

  QStandardItemModel model_;
  Header* header_;
  int updates_ = 0;
};

}  // namespace arv
