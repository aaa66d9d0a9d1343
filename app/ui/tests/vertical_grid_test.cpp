/*
 * Checks how row heights are worked out from wrapped text, and how captions are broken into lines
 * and drawn. FakeRows feeds the layout code plain data and records the heights and calls it gets
 * back, so most tests need no widget. The last test runs the same layout function on a
 * VerticalGridView and looks for dark pixels in its picture. Expected heights are multiples of the
 * font's line spacing, so the fixture first makes sure that the intended font is in use.
 */
#include "app/ui/vertical_grid.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <vector>

namespace arv {
namespace {

QFont DejaVu() {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPointSize(10);
  return font;
}

// Rows as plain data.
class FakeRows : public IVerticalGridRows {
 public:
  struct Row {
    QString Caption;
    bool Category = false;
    bool Null = false;
    QString Value;
    // Stays -1 until the layout code sets a height, so a skipped row shows up in the comparison.
    int Height = -1;
  };
  void BeginUpdate() override { Log.push_back("begin"); }
  void EndUpdate() override { Log.push_back("end"); }
  QFont GridFont() const override { return Font; }
  int RowCount() const override { return int(Rows.size()); }
  QString RowCaption(int R) const override { return Rows[size_t(R)].Caption; }
  bool IsCategoryRow(int R) const override { return Rows[size_t(R)].Category; }
  bool RowValueIsNull(int R) const override { return Rows[size_t(R)].Null; }
  QString RowValueText(int R) const override { return Rows[size_t(R)].Value; }
  // The row number is ignored: all rows share one header width and one value width.
  int HeaderWidth(int) const override { return Header; }
  int ValueWidth(int) const override { return Value; }
  void SetRowHeight(int R, int H) override {
    Rows[size_t(R)].Height = H;
    Log.push_back("height");
  }

  QFont Font = DejaVu();
  int Header = 0, Value = 400;
  std::vector<Row> Rows;
  std::vector<std::string> Log;
};

class VerticalGridTest : public testing::Test {
 protected:
  void SetUp() override {
    // A substituted font would have other widths and break lines elsewhere. A fatal failure in
    // SetUp keeps the test body from running.
    ASSERT_EQ(QFontInfo(Font).family(), QStringLiteral("DejaVu Sans"));
    // A header just wide enough for the widest word: one word per line.
    const QFontMetrics m(Font);
    Rows.Header = std::max({m.horizontalAdvance(QStringLiteral("Superficie")), m.horizontalAdvance(QStringLiteral("utile")),
                            m.horizontalAdvance(QStringLiteral("calpestabile"))}) + 2;
    // Guards the assumption above: if the last two words shared a line, the caption would not take
    // three.
    ASSERT_LT(Rows.Header, m.horizontalAdvance(QStringLiteral("utile calpestabile")));
    Spacing = m.lineSpacing();
    // The value margin is 5, so a two-line value needs 2 * Spacing + 5. That stays below a
    // three-line caption only when Spacing is above 5, as the first case of the row height test
    // needs.
    ASSERT_GT(Spacing, 5);
  }
  QFont Font = DejaVu();
  FakeRows Rows;
  int Spacing = 0;
};

const QString kThreeLineCaption = QStringLiteral("Superficie utile calpestabile");

TEST_F(VerticalGridTest, WrappedTextHeightCountsTheWrappedLines) {
  EXPECT_EQ(WrappedTextHeight(Font, kThreeLineCaption, Qt::TextWordWrap, Rows.Header), 3 * Spacing);
  EXPECT_EQ(WrappedTextHeight(Font, kThreeLineCaption, Qt::TextWordWrap, 4000), Spacing);
  // The pair \r\n counts as one line break, so this text has three lines, not four.
  EXPECT_EQ(WrappedTextHeight(Font, QStringLiteral("uno\r\ndue\ntre"), Qt::TextWordWrap, 4000), 3 * Spacing);
  // A width of zero or less gives height 0, as does an empty text.
  EXPECT_EQ(WrappedTextHeight(Font, kThreeLineCaption, Qt::TextWordWrap, 0), 0);
  EXPECT_EQ(WrappedTextHeight(Font, kThreeLineCaption, Qt::TextWordWrap, -5), 0);
  EXPECT_EQ(WrappedTextHeight(Font, QString(), Qt::TextWordWrap, 100), 0);
}

TEST_F(VerticalGridTest, RowsTakeTheTallerOfCaptionAndValue) {
  using Row = FakeRows::Row;
  struct Case {
    const char* Name;
    Row Input;
    int Lines;    // caption or value lines
    int Margin;   // 5 when the value decides
  };
  const Case cases[] = {
      {"caption over a two-line value", {kThreeLineCaption, false, false, QStringLiteral("uno\ndue")}, 3, 0},
      {"empty value", {kThreeLineCaption, false, false, QString()}, 3, 0},
      {"null value", {kThreeLineCaption, false, true, QStringLiteral("ignorato\na\nb\nc")}, 3, 0},
      {"category", {kThreeLineCaption, true, false, QStringLiteral("a\nb\nc\nd")}, 3, 0},
      {"four-line value", {QStringLiteral("Note"), false, false, QStringLiteral("a\nb\nc\nd")}, 4, 5},
      {"three-line value", {QStringLiteral("Note"), false, false, QStringLiteral("a\nb\nc")}, 3, 5},
  };
  // With a spacing of 16, the first case compares a caption of 48 with a value of 2 * 16 + 5 = 37
  // and takes 48. The four-line value gives 69 against a caption of 16. Null and category rows
  // carry a long value text to show that it is ignored.
  for (const Case& c : cases) Rows.Rows.push_back(c.Input);
  VerticalGridLayoutChanged(Rows);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].Name);
    EXPECT_EQ(Rows.Rows[i].Height, cases[i].Lines * Spacing + cases[i].Margin);
  }
  // Checked first because front() and back() need a non-empty log. The height changes must lie
  // between one begin and one end.
  ASSERT_GE(Rows.Log.size(), 2u);
  EXPECT_EQ(Rows.Log.front(), "begin");
  EXPECT_EQ(Rows.Log.back(), "end");
}

TEST_F(VerticalGridTest, AValueWrapsOverTheValueWidth) {
  const QFontMetrics m(Font);
  // Just wide enough for the longest word, so the value breaks into three lines while the caption
  // needs one.
  Rows.Value = m.horizontalAdvance(QStringLiteral("calpestabile")) + 2;
  Rows.Rows.push_back({QStringLiteral("Note"), false, false, kThreeLineCaption});
  VerticalGridLayoutChanged(Rows);
  EXPECT_EQ(Rows.Rows[0].Height, 3 * Spacing + 5);
}

TEST_F(VerticalGridTest, ACaptionThatDoesNotFitEndsInAnEllipsis) {
  // Room for two whole lines and one spare pixel, so the third word has to be cut.
  const QSize twoLines(Rows.Header, 2 * Spacing + 1);
  const QStringList lines = WrappedLinesWithEllipsis(Font, kThreeLineCaption, twoLines);
  ASSERT_EQ(lines.size(), 2);
  EXPECT_EQ(lines[0], QStringLiteral("Superficie"));
  EXPECT_TRUE(lines[1].endsWith(QChar(0x2026))) << lines[1].toStdString();
  EXPECT_EQ(WrappedLinesWithEllipsis(Font, kThreeLineCaption, QSize(Rows.Header, 3 * Spacing)),
            (QStringList{"Superficie", "utile", "calpestabile"}));
  // Even a height too small for one line still yields a line.
  EXPECT_EQ(WrappedLinesWithEllipsis(Font, kThreeLineCaption, QSize(Rows.Header, 1)).size(), 1);
}

// Rows of Image (from Top to Bottom) in which Column range holds a dark pixel.
std::vector<int> InkRows(const QImage& Image, int Left, int Right, int Top, int Bottom) {
  std::vector<int> rows;
  for (int y = Top; y < Bottom; ++y)
    for (int x = Left; x < Right; ++x)
      if (qGray(Image.pixel(x, y)) < 110) {
        // Each y is added at most once, as the inner loop stops at its first dark pixel. Right and
        // Bottom are exclusive.
        rows.push_back(y);
        break;
      }
  return rows;
}

TEST_F(VerticalGridTest, TheGridDrawsWrappedCaptionsInRowsOfTheirHeight) {
  VerticalGridView grid;
  grid.setFont(Font);
  grid.resize(360, 220);
  // The handlers are set before the rows are added, and LayoutChanged() below then sets the
  // heights through them.
  grid.OnLayoutChanged = [](VerticalGridView& g) { VerticalGridLayoutChanged(g); };
  grid.OnDrawRowHeader = VerticalGridDrawRowHeader;
  // A margin on both sides is added so that the text itself gets the width the fixture measured.
  grid.SetHeaderWidth(Rows.Header + 2 * VerticalGridView::kCellMargin);
  grid.AddCategoryRow(QStringLiteral("Dati"));
  const int caption = grid.AddEditorRow(kThreeLineCaption, QStringLiteral("uno\ndue"));
  const int value = grid.AddEditorRow(QStringLiteral("Note"), QStringLiteral("a\nb\nc"));
  grid.show();
  grid.LayoutChanged();

  // The category row has a one-line caption and gets no value margin.
  EXPECT_EQ(grid.verticalHeader()->sectionSize(0), Spacing);
  EXPECT_EQ(grid.verticalHeader()->sectionSize(caption), 3 * Spacing);
  EXPECT_EQ(grid.verticalHeader()->sectionSize(value), 3 * Spacing + 5);

  const QImage image = grid.grab().toImage();
  // Setting this variable to a file path keeps the picture for inspection.
  if (const QByteArray path = qgetenv("ARV_GRID_PNG"); !path.isEmpty()) image.save(QString::fromLocal8Bit(path));
  // The section position is relative to the viewport, while the picture covers the whole grid, so
  // the viewport's offset is added.
  const int top = grid.verticalHeader()->sectionViewportPosition(caption) + grid.viewport()->y();
  // The last pixel column of the header is left out, so that a dividing line there cannot count as
  // text.
  const std::vector<int> ink =
      InkRows(image, VerticalGridView::kCellMargin, grid.verticalHeader()->width() - 1, top, top + 3 * Spacing);
  ASSERT_FALSE(ink.empty());
  // Ink in each of the three line bands of the caption.
  for (int line = 0; line < 3; ++line) {
    SCOPED_TRACE(line);
    EXPECT_TRUE(std::any_of(ink.begin(), ink.end(), [&](int y) {
      return y >= top + line * Spacing && y < top + (line + 1) * Spacing;
    }));
  }
}

}  // namespace
}  // namespace arv
