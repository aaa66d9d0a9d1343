// How text flows on the page: a long paragraph across pages, page breaks,
// alignment within the text width and within cells.
#include <gtest/gtest.h>

#include <QDir>
#include <QStringList>
#include <QTemporaryDir>

#include "app/documents/render/pdf_exporter.h"
#include "app/documents/ter_toolkit.h"
#include "pdf_probe.h"
#include "report_fixtures.h"

namespace arv {
namespace {

using namespace testing_pdf;
using namespace testing_render;

// Twips in a point: the layout's measures are in twips and the words' boxes are compared in
// points.
constexpr double kPt = 20.0;

// Writes a control's document and reads the words back from the file; pages_ keeps the page count
// of the latest export.
class PageFlowTest : public ::testing::Test {
 protected:
  std::vector<Word> Export(const TerControl& Ter) {
    const QString path = dir_.filePath(QStringLiteral("flow.pdf"));
    const QString error = PdfExporter::Write(Ter.Document(), path, PdfInfo::FromSettings(QStringLiteral("Flusso")));
    // EXPECT rather than ASSERT, since ASSERT needs a function that returns void; after a failed
    // write the reading still goes on.
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    pages_ = PdfPageCount(path);
    return Words(path);
  }
  QTemporaryDir dir_{QDir::temp().filePath(QStringLiteral("flow-XXXXXX"))};
  int pages_ = 0;
};

// The words are numbered in sequence, so a lost, doubled or displaced one shows as a wrong text at
// its index.
TEST_F(PageFlowTest, ALongParagraphFlowsAcrossPagesLosingNoLine) {
  TerControl ter;
  Portrait(ter);
  SetTerFontAndSize(ter, QStringLiteral("Arial"), 11);
  QString text;
  const int count = 3000;
  for (int i = 1; i <= count; ++i) text += QStringLiteral("w%1 ").arg(i, 4, 10, QLatin1Char('0'));
  ter.TerInsertTextU(text.trimmed(), -1, -1, false);
  const std::vector<Word> words = Export(ter);
  ASSERT_EQ(words.size(), static_cast<size_t>(count));
  // In points the text area runs from 47.65 down to 794.25 and ends at 547.65 on the right; half a
  // point of slack covers rounding.
  const double top = 953 / kPt, bottom = (16838 - 953) / kPt, right = (11906 - 953) / kPt;
  for (int i = 0; i < count; ++i) {
    const Word& w = words[i];
    ASSERT_EQ(w.Text, QStringLiteral("w%1").arg(i + 1, 4, 10, QLatin1Char('0')));
    EXPECT_GE(w.YMin, top - 0.5);
    EXPECT_LE(w.YMax, bottom + 0.5);
    EXPECT_LE(w.XMax, right + 0.5);
    // Only neighbours on different pages are examined here. A line of 11-point text is less than
    // 14 points high, so the bounds below allow about one line at the top of the new page and two
    // at the foot of the old one.
    if (i > 0 && w.Page != words[i - 1].Page) {
      EXPECT_EQ(w.Page, words[i - 1].Page + 1);
      EXPECT_LT(w.YMin, top + 14);                    // the next line opens the next page ...
      EXPECT_GT(words[i - 1].YMax, bottom - 2 * 14);  // ... after the previous one filled its page
    }
  }
  EXPECT_GE(pages_, 3);
  // Word pages count from 0, so the last word on page pages_ - 1 means that no blank page follows
  // the text.
  EXPECT_EQ(words.back().Page, pages_ - 1);
}

// Two breaks in a row leave the page with index 2 without words: the three words sit on pages 0, 1
// and 3 of a file of four.
TEST_F(PageFlowTest, APageBreakStartsANewPage) {
  TerControl ter;
  ter.TerInsertTextU(QStringLiteral("Prima"), -1, -1, false);
  ter.TerPageBreak(false);
  ter.TerInsertTextU(QStringLiteral("Seconda"), -1, -1, false);
  ter.TerPageBreak(false);
  ter.TerPageBreak(false);
  ter.TerInsertTextU(QStringLiteral("Quarta"), -1, -1, false);
  const std::vector<Word> words = Export(ter);
  ASSERT_EQ(words.size(), 3u);
  EXPECT_EQ(words[0].Page, 0);
  EXPECT_EQ(words[1].Page, 1);
  EXPECT_EQ(words[2].Page, 3);
  EXPECT_EQ(pages_, 4);
  EXPECT_EQ(PdfExporter::PageCount(ter.Document()), 4);
}

// Horizontal alignment codes in the text width (portrait, margins 953).
TEST_F(PageFlowTest, ParagraphAlignmentWithinTheTextWidth) {
  struct Case {
    int Align;
    const char* Text;
  };
  const Case cases[] = {{0, "Sinistra"}, {1, "Centro"}, {2, "Destra"}};
  TerControl ter;
  Portrait(ter);
  int paras = 1;
  for (const Case& c : cases) {
    WriteTerParagraph(ter, paras, QString::fromLatin1(c.Text), c.Align, 0);
    InsertLineBreaks(ter, paras, 1);
  }
  const std::vector<Word> words = Export(ter);
  ASSERT_EQ(words.size(), 3u);
  // The edges are at 47.65 and 547.65 points, so the centred word's middle is expected at 297.65.
  const double left = 953 / kPt, right = (11906 - 953) / kPt;
  EXPECT_NEAR(words[0].XMin, left, 1);
  EXPECT_NEAR((words[1].XMin + words[1].XMax) / 2, (left + right) / 2, 1);
  EXPECT_NEAR(words[2].XMax, right, 1);
}

// Vertical alignment codes in a row of 1,500 twips: 0 and 3 at the top,
// 1 in the middle, 2 at the bottom.
TEST_F(PageFlowTest, VerticalAlignmentWithinTheRow) {
  TerControl ter;
  const int tables = PortraitTable(ter, 1, 4, 10);
  const char* texts[] = {"Nessuno", "Centro", "Basso", "Alto"};
  // The counter serves both as the column and as the vertical alignment code, so the cell in
  // column 2 carries code 2.
  for (int c = 0; c < 4; ++c)
    WriteTerCell(ter, tables, 0, c, 2500, QString::fromLatin1(texts[c]), 0, c, 10, 10, 10, 10, 1500, 0, 0);
  std::vector<Word> words;
  // Words are gathered in the order of texts, not of the file, so that words[i] belongs to
  // alignment code i. The document is exported again for each text.
  for (const char* text : texts)
    for (const Word& w : Export(ter))
      if (w.Text == QLatin1String(text)) words.push_back(w);
  ASSERT_EQ(words.size(), 4u);
  // The row of 1,500 twips is 75 points high: it runs from 47.65 to 122.65, with its middle at
  // 85.15.
  const double top = 953 / kPt, bottom = top + 1500 / kPt;
  EXPECT_LT(words[0].YMin - top, 4);
  EXPECT_NEAR((words[1].YMin + words[1].YMax) / 2, (top + bottom) / 2, 2);
  EXPECT_LT(bottom - words[2].YMax, 4);
  EXPECT_GT(words[2].YMin, (top + bottom) / 2);
  EXPECT_NEAR(words[3].YMin, words[0].YMin, 0.1);
}

// A row taller than a page: the tall cell's lines go on over the next
// pages, none lost or below the bottom margin; the short cell stays on the
// first page; the table goes on after the row.
TEST_F(PageFlowTest, ARowTallerThanAPageGoesOnOverPages) {
  TerControl ter;
  const int tables = PortraitTable(ter, 2, 2, 10);
  QStringList lines;
  const int count = 150;
  for (int i = 1; i <= count; ++i) lines << QStringLiteral("riga%1").arg(i, 3, 10, QLatin1Char('0'));
  WriteTerCell(ter, tables, 0, 0, 5000, lines.join(QStringLiteral("\r\n")), 0, 0, 10, 10, 10, 10, 0, 0, 0);
  WriteTerCell(ter, tables, 0, 1, 5000, QStringLiteral("Breve"), 0, 0, 10, 10, 10, 10, 0, 0, 0);
  WriteTerCell(ter, tables, 1, 0, 5000, QStringLiteral("Dopo"), 0, 0, 10, 10, 10, 10, 0, 0, 0);
  const std::vector<Word> words = Export(ter);
  const double bottom = (16838 - 953) / kPt;
  // next is the number of the line expected next, and lastPage the page of the latest line met;
  // together they follow the tall cell through the file.
  int next = 1, lastPage = 0;
  for (const Word& w : words) {
    EXPECT_LE(w.YMax, bottom + 0.5) << w.Text.toStdString();
    if (w.Text == QStringLiteral("Breve")) {
      EXPECT_EQ(w.Page, 0);
    }
    // By the time the second row's word is met, next must have reached 151. Its page must be that
    // of the last line, so the table goes on there without starting a new page.
    if (w.Text == QStringLiteral("Dopo")) {
      EXPECT_EQ(w.Page, lastPage);
      EXPECT_EQ(next, count + 1);
    }
    // The other cells' words are checked above and must not advance next.
    if (!w.Text.startsWith(QStringLiteral("riga"))) continue;
    // Without its first four letters riga007 gives 7.
    EXPECT_EQ(w.Text.mid(4).toInt(), next) << w.Text.toStdString();
    EXPECT_GE(w.Page, lastPage);
    lastPage = w.Page;
    ++next;
  }
  EXPECT_EQ(next, count + 1);
  EXPECT_GE(lastPage, 2);
  // The tall cell's last line is on the file's last page, so neither the long row nor the one
  // after it adds a page.
  EXPECT_EQ(pages_, lastPage + 1);
}

}  // namespace
}  // namespace arv
