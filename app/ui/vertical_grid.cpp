/*
 * Wraps text with the font of a grid and turns the lines into row heights and painted captions.
 * WrapLines is the common base: the height functions count its lines, and the header drawing takes
 * its lines cut to the area, so measuring and painting break a caption by the same rule. In
 * VerticalGridView a change of rows, values or width ends in LayoutChanged, whose hook can run
 * VerticalGridLayoutChanged, which reads captions, values and widths back through the interface
 * and sets each height. The counter updates_ keeps that hook silent while heights are being set.
 */
#include "app/ui/vertical_grid.h"

#include <QFontMetrics>
#include <QPainter>
#include <QResizeEvent>
#include <QTextLayout>
#include <algorithm>

namespace arv {

namespace {

constexpr int kCategoryRole = Qt::UserRole + 1;

QTextOption::WrapMode WrapModeOf(int Flags) {
  // Tested first, so it wins when both flags are set.
  if (Flags & Qt::TextWrapAnywhere) return QTextOption::WrapAnywhere;
  // Breaks inside a word only when the word alone is wider than the line.
  if (Flags & Qt::TextWordWrap) return QTextOption::WrapAtWordBoundaryOrAnywhere;
  return QTextOption::NoWrap;
}

// The lines of each paragraph of Text wrapped to Width: (start, length)
// within Text.
std::vector<std::pair<int, int>> WrapLines(const QFont& Font, const QString& Text, int Flags, int Width) {
  std::vector<std::pair<int, int>> lines;
  if (Text.isEmpty() || Width <= 0) return lines;
  QTextOption option;
  option.setWrapMode(WrapModeOf(Flags));
  int start = 0;
  // The test is <= so that a text ending in a line break still gets its last, empty paragraph:
  // "a\n" gives two lines, the second of length 0.
  while (start <= Text.size()) {
    int end = int(Text.indexOf(u'\n', start));
    if (end < 0) end = int(Text.size());
    int length = end - start;
    // Leaves the carriage return of a CR LF pair out of the line: "ab\r\ncd" gives (0, 2) and (4,
    // 2).
    if (length > 0 && Text[start + length - 1] == u'\r') --length;
    QTextLayout layout(Text.mid(start, length), Font);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(Width);
      // textStart counts from the paragraph, so start is added to get a position within Text.
      lines.emplace_back(start + line.textStart(), line.textLength());
    }
    layout.endLayout();
    if (end >= Text.size()) break;
    start = end + 1;
  }
  return lines;
}

}  // namespace

int WrappedLineCount(const QFont& Font, const QString& Text, int Flags, int Width) {
  return int(WrapLines(Font, Text, Flags, Width).size());
}

int WrappedTextHeight(const QFont& Font, const QString& Text, int Flags, int Width) {
  // The same spacing by which VerticalGridDrawRowHeader moves from line to line, so a row of this
  // height holds the lines it draws.
  return WrappedLineCount(Font, Text, Flags, Width) * QFontMetrics(Font).lineSpacing();
}

QStringList WrappedLinesWithEllipsis(const QFont& Font, const QString& Text, const QSize& Area) {
  const auto lines = WrapLines(Font, Text, Qt::TextWordWrap, Area.width());
  const QFontMetrics metrics(Font);
  // Only whole lines count: a height of 40 with a spacing of 15 fits 2. An area lower than one
  // line still gets one.
  const int fit = std::max(1, Area.height() / metrics.lineSpacing());
  QStringList out;
  for (size_t i = 0; i < lines.size() && int(i) < fit; ++i) {
    const auto [start, length] = lines[i];
    if (int(i) + 1 == fit && i + 1 < lines.size()) {
      // Takes everything from this line to the end of the text; breaks become spaces so that words
      // of different paragraphs stay apart on the single line.
      QString rest = Text.mid(start).replace(u'\n', u' ').remove(u'\r');
      // Elide from a text longer than the line, so that the ellipsis shows.
      out << metrics.elidedText(rest, Qt::ElideRight, Area.width());
      break;
    }
    // A wrapped line includes the space it was broken at, which trimmed removes.
    out << Text.mid(start, length).trimmed();
  }
  return out;
}

void VerticalGridLayoutChanged(IVerticalGridRows& Grid) {
  // Pairs BeginUpdate with EndUpdate on every way out, exceptions included. In VerticalGridView
  // this also stops a resize event raised by the new heights from starting the layout again.
  struct Update {
    IVerticalGridRows& Grid;
    explicit Update(IVerticalGridRows& G) : Grid(G) { Grid.BeginUpdate(); }
    ~Update() { Grid.EndUpdate(); }
  } update(Grid);
  const QFont font = Grid.GridFont();
  const int spacing = QFontMetrics(font).lineSpacing();
  for (int row = 0; row < Grid.RowCount(); ++row) {
    const int captionHeight = WrappedTextHeight(font, Grid.RowCaption(row), Qt::TextWordWrap, Grid.HeaderWidth(row));
    int valueHeight = 0;
    // Category rows and null values keep a value height of 0, so the caption alone decides.
    if (!Grid.IsCategoryRow(row) && !Grid.RowValueIsNull(row)) {
      const QString text = Grid.RowValueText(row);
      if (!text.isEmpty())
        valueHeight = WrappedLineCount(font, text, Qt::TextWordWrap, Grid.ValueWidth(row)) * spacing + 5;
    }
    Grid.SetRowHeight(row, std::max(captionHeight, valueHeight));
  }
}

void VerticalGridDrawRowHeader(QPainter& Painter, const VerticalGridHeaderInfo& Header, bool& Handled) {
  // Must come before the fill, which then covers the default caption and leaves the rest of the
  // default cell visible.
  if (Header.DrawDefault) Header.DrawDefault();
  Painter.save();
  Painter.fillRect(Header.CaptionRect, Header.Background);
  Painter.setFont(Header.Font);
  Painter.setPen(Header.TextColor);
  const int spacing = QFontMetrics(Header.Font).lineSpacing();
  int y = Header.CaptionRect.top();
  for (const QString& line : WrappedLinesWithEllipsis(Header.Font, Header.Caption, Header.CaptionRect.size())) {
    Painter.drawText(QRect(Header.CaptionRect.left(), y, Header.CaptionRect.width(), spacing),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, line);
    y += spacing;
  }
  Painter.restore();
  // Keeps the header from painting its default over this drawing.
  Handled = true;
}

// The row header: the captions, drawn through the grid's hook.
class VerticalGridView::Header : public QHeaderView {
 public:
  explicit Header(VerticalGridView& Grid) : QHeaderView(Qt::Vertical, &Grid), grid_(Grid) {}

 protected:
  void paintSection(QPainter* Painter, const QRect& Rect, int Section) const override {
    if (!grid_.OnDrawRowHeader) {
      QHeaderView::paintSection(Painter, Rect, Section);
      return;
    }
    VerticalGridHeaderInfo info;
    info.Bounds = Rect;
    // Inset by the margin on both sides, which gives the width HeaderWidth reports: 140 pixels
    // leave 134. Captions are therefore drawn at the width they were measured for.
    info.CaptionRect = Rect.adjusted(kCellMargin, 0, -kCellMargin, 0);
    info.Caption = grid_.RowCaption(Section);
    info.Font = grid_.font();
    info.Font.setBold(grid_.IsCategoryRow(Section));
    info.Background = palette().color(QPalette::Button);
    info.TextColor = palette().color(QPalette::ButtonText);
    // Captures the arguments of this call by reference, so a hook may call it while it runs but
    // must not keep it for later.
    info.DrawDefault = [&] {
      Painter->save();
      QHeaderView::paintSection(Painter, Rect, Section);
      Painter->restore();
    };
    bool handled = false;
    grid_.OnDrawRowHeader(*Painter, info, handled);
    if (!handled) QHeaderView::paintSection(Painter, Rect, Section);
  }

 private:
  VerticalGridView& grid_;
};

VerticalGridView::VerticalGridView(QWidget* Parent) : QTableView(Parent), header_(new Header(*this)) {
  model_.setColumnCount(1);
  setModel(&model_);
  setVerticalHeader(header_);
  // The user cannot drag the rows; their heights come from SetRowHeight.
  header_->setSectionResizeMode(QHeaderView::Fixed);
  header_->setMinimumSectionSize(1);
  header_->setFixedWidth(140);
  horizontalHeader()->hide();
  // The single column takes all the width beside the header, so columnWidth(0) follows the size of
  // the view and ValueWidth can rely on it.
  horizontalHeader()->setStretchLastSection(true);
  setWordWrap(true);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
}

int VerticalGridView::AddRow(const QString& Caption, const QVariant& Value, bool Category) {
  auto* item = new QStandardItem();
  item->setData(Value, Qt::DisplayRole);
  item->setData(Category, kCategoryRole);
  // Without the selectable and editable flags a category row can be neither selected nor edited.
  if (Category) item->setFlags(Qt::ItemIsEnabled);
  model_.appendRow(item);
  const int row = model_.rowCount() - 1;
  // Only possible after appendRow, since the model refuses header data for a row it does not have.
  // The layout runs last because it measures this caption.
  model_.setHeaderData(row, Qt::Vertical, Caption, Qt::DisplayRole);
  LayoutChanged();
  return row;
}

int VerticalGridView::AddCategoryRow(const QString& Caption) { return AddRow(Caption, QVariant(), true); }
int VerticalGridView::AddEditorRow(const QString& Caption, const QVariant& Value) { return AddRow(Caption, Value, false); }

void VerticalGridView::SetRowValue(int Row, const QVariant& Value) {
  model_.setData(model_.index(Row, 0), Value, Qt::DisplayRole);
  LayoutChanged();
}

void VerticalGridView::SetHeaderWidth(int Width) {
  header_->setFixedWidth(Width);
  LayoutChanged();
}

void VerticalGridView::LayoutChanged() {
  // A change made during an update is not remembered, and EndUpdate does not run the hook: after
  // adding rows inside BeginUpdate and EndUpdate, call LayoutChanged once.
  if (OnLayoutChanged && updates_ == 0) OnLayoutChanged(*this);
}

void VerticalGridView::BeginUpdate() {
  // Calls may nest; only the outermost pair switches repainting off and on.
  if (updates_++ == 0) setUpdatesEnabled(false);
}

void VerticalGridView::EndUpdate() {
  // Needs a matching BeginUpdate, as any count other than 0 keeps the layout hook silent.
  if (--updates_ == 0) setUpdatesEnabled(true);
}

QString VerticalGridView::RowCaption(int Row) const {
  return model_.headerData(Row, Qt::Vertical, Qt::DisplayRole).toString();
}

bool VerticalGridView::IsCategoryRow(int Row) const { return model_.index(Row, 0).data(kCategoryRole).toBool(); }

bool VerticalGridView::RowValueIsNull(int Row) const { return model_.index(Row, 0).data(Qt::DisplayRole).isNull(); }

QString VerticalGridView::RowValueText(int Row) const { return model_.index(Row, 0).data(Qt::DisplayRole).toString(); }

// Goes below 0 for a header narrower than its margins; WrapLines answers such a width with no
// lines.
int VerticalGridView::HeaderWidth(int) const { return header_->width() - 2 * kCellMargin; }

int VerticalGridView::ValueWidth(int) const { return std::max(0, columnWidth(0) - 2 * kCellMargin); }

void VerticalGridView::SetRowHeight(int Row, int Height) { header_->resizeSection(Row, Height); }

void VerticalGridView::resizeEvent(QResizeEvent* Event) {
  // The base class goes first because it lays out the headers, from which the widths are then
  // read.
  QTableView::resizeEvent(Event);
  // Wrapping depends on the width alone, so a change of height needs no new layout.
  if (Event->size().width() != Event->oldSize().width()) LayoutChanged();
}

}  // namespace arv
