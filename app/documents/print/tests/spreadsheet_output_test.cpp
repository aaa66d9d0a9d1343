/*
 * Checks the workbook written from a flat list of table cells by reading the finished file back.
 * Each cell gives its table, row and column, its text, a width in twips and a style code; in these
 * cases 1 comes out bold and 2 as an amount. WriteCellsToSpreadsheet turns the list into a file
 * whose name also supplies the sheet name, and the tests read its XML through Workbook and the two
 * helpers. Pixel widths and font names are checked on the model that LayOutCells fills instead.
 * Files go to a temporary directory owned by the fixture.
 */
#include "app/documents/print/spreadsheet_output.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "xlsx_contents.h"

namespace arv {
namespace {

// The widths of the sheet's columns, "index:width" in column order.
QStringList ColumnWidths(const QString& Path) {
  // Only the min attribute is reported, so one entry covering several columns would shorten the
  // list. atEnd also turns true after an XML error, which ends the loop on a damaged sheet.
  QStringList out;
  QXmlStreamReader sheet(ZipEntry(Path, "xl/worksheets/sheet1.xml"));
  while (!sheet.atEnd())
    if (sheet.readNext() == QXmlStreamReader::StartElement && sheet.name() == QLatin1String("col"))
      out << sheet.attributes().value("min").toString() + u':' + sheet.attributes().value("width").toString();
  return out;
}

// The name of the first sheet listed, or a null string if there is none.
QString SheetName(const QString& Path) {
  QXmlStreamReader book(ZipEntry(Path, "xl/workbook.xml"));
  while (!book.atEnd())
    if (book.readNext() == QXmlStreamReader::StartElement && book.name() == QLatin1String("sheet"))
      return book.attributes().value("name").toString();
  return {};
}

class SpreadsheetOutput : public testing::Test {
 protected:
  QString File(const QString& Name) const { return QDir(dir_.path()).filePath(Name); }
  QTemporaryDir dir_;
};

TEST_F(SpreadsheetOutput, ACaptionRowIsMergedOverTheTableAndTablesStandTwoRowsApart) {
  // Rows and columns count from 0 within each table. Table 1 has three columns but a single cell
  // in row 0, which makes that cell a caption spread over A1:C1.
  const std::vector<TCelle4Excel> cells = {
      {1, 0, 0, QStringLiteral("Riparto delle spese"), 5600, 1},
      {1, 1, 0, QStringLiteral("Unità"), 5600, 1},
      {1, 1, 1, QStringLiteral("Importo"), 1300, 1},
      {1, 1, 2, QStringLiteral("Nota"), 200, 1},
      {1, 2, 0, QStringLiteral("Alloggio 1"), 5600, 0},
      {1, 2, 1, QStringLiteral("1.234,50"), 1300, 2},
      {1, 2, 2, QStringLiteral("x"), 200, 0},
      {2, 0, 0, QStringLiteral("Totale"), 5600, 0},
      {2, 0, 1, QStringLiteral("10,00"), 1300, 2},
  };
  const QString path = File(QStringLiteral("2024.11.05.Riparto.XLSX"));
  ASSERT_TRUE(WriteCellsToSpreadsheet(cells, path));
  const Workbook book(path);
  EXPECT_EQ(SheetName(path), QStringLiteral("Riparto"));
  EXPECT_EQ(book.Merges, QStringList{QStringLiteral("A1:C1")});
  EXPECT_EQ(book.Text(QStringLiteral("A1")), QStringLiteral("Riparto delle spese"));
  EXPECT_TRUE(book.Cells.value(QStringLiteral("A1")).Bold);
  EXPECT_EQ(book.Text(QStringLiteral("A2")), QStringLiteral("Unità"));
  EXPECT_TRUE(book.Cells.value(QStringLiteral("B2")).Bold);
  EXPECT_TRUE(book.Cells.value(QStringLiteral("A3")).Wrap);
  // An amount is a number with two decimals, right-aligned, not wrapped.
  const Workbook::Cell amount = book.Cells.value(QStringLiteral("B3"));
  // A cell without a type attribute is numeric in this format, and number format 4 is the built-in
  // one with two decimals. The Italian text 1.234,50 has thus become the value 1234.5.
  EXPECT_EQ(amount.Type, QString());
  EXPECT_EQ(amount.Value, QStringLiteral("1234.5"));
  EXPECT_EQ(amount.Xf.value(QStringLiteral("numFmtId")), QStringLiteral("4"));
  EXPECT_FALSE(amount.Wrap);
  EXPECT_TRUE(amount.Bordered);
  // Rows 4 and 5 stay empty; the second table starts on row 6, without a merge.
  EXPECT_FALSE(book.Cells.contains(QStringLiteral("A4")));
  EXPECT_FALSE(book.Cells.contains(QStringLiteral("A5")));
  EXPECT_EQ(book.Text(QStringLiteral("A6")), QStringLiteral("Totale"));
  EXPECT_EQ(book.Cells.value(QStringLiteral("B6")).Value, QStringLiteral("10"));
  // Widths of 5600, 1300 and 200 twips: 439, 102 and the least, 20 pixels.
  QStringList widths = ColumnWidths(path);
  ASSERT_EQ(widths.size(), 3);
  TSpreadsheet model;
  LayOutCells(cells, model);
  const std::map<int, int> pixels = {{0, 439}, {1, 102}, {2, 20}};
  EXPECT_EQ(model.Sheet(0).ColumnPixels, pixels);
  for (const auto& [row, cell] : model.Sheet(0).Cells) EXPECT_EQ(cell.FontName, QStringLiteral("Tahoma")) << row.first;
}

TEST_F(SpreadsheetOutput, ATableWithoutCaptionIsNotMerged) {
  // Row 0 has as many cells as the table has columns, so it counts as a header and not as a
  // caption.
  const std::vector<TCelle4Excel> cells = {{1, 0, 0, QStringLiteral("A"), 1000, 1}, {1, 0, 1, QStringLiteral("B"), 1000, 1},
                                           {1, 1, 0, QStringLiteral("c"), 1000, 0}, {1, 1, 1, QStringLiteral("d"), 1000, 0}};
  const QString path = File(QStringLiteral("2024.11.05.Tabella.XLSX"));
  ASSERT_TRUE(WriteCellsToSpreadsheet(cells, path));
  EXPECT_TRUE(Workbook(path).Merges.isEmpty());
}

TEST(SpreadsheetSheetNames, NamesAreCutAndCleanedAsTheFormatRequires) {
  struct Case {
    const char* File;
    const char* Sheet;
  };
  // The date prefix and the extension are dropped, forbidden characters become underscores and
  // outer apostrophes go. The second case fills the limit of 31 exactly: "Ripartizione_" takes 13,
  // " spese" 6, the next space 1 and "_dettaglio_" 11. An empty title falls back to Foglio1.
  const Case cases[] = {
      {"/w/2024.11.05.Riparto.XLSX", "Riparto"},
      {"/w/2024.11.05.Ripartizione: spese [dettaglio] * S.A.L. finale 2.XLSX", "Ripartizione_ spese _dettaglio_"},
      {"/w/2024.11.05.a?b\\c.XLSX", "a_b_c"},
      {"/w/2024.11.05..XLSX", "Foglio1"},
      {"/w/2024.11.05.'citato'.XLSX", "citato"},
  };
  for (const Case& c : cases) {
    const QString name = SpreadsheetSheetName(QString::fromUtf8(c.File));
    EXPECT_EQ(name, QString::fromUtf8(c.Sheet)) << c.File;
    EXPECT_LE(name.size(), 31);
  }
}

TEST_F(SpreadsheetOutput, ALongTitleWithAColonStillGivesAWorkbook) {
  const QString path = File(QStringLiteral("2024.11.05.Quadro economico: riepilogo di tutti gli S.A.L..XLSX"));
  ASSERT_TRUE(WriteCellsToSpreadsheet({{1, 0, 0, QStringLiteral("x"), 1000, 0}}, path));
  // The cut falls after 31 characters, so the space behind "di" stays at the end.
  EXPECT_EQ(SheetName(path), QStringLiteral("Quadro economico_ riepilogo di "));
}

TEST_F(SpreadsheetOutput, AnUnwritablePathAnswersFalse) {
  // The directory "manca" is never created, so the file cannot be opened, and the return value has
  // to tell.
  EXPECT_FALSE(WriteCellsToSpreadsheet({{1, 0, 0, QStringLiteral("x"), 1000, 0}},
                                       File(QStringLiteral("manca/2024.11.05.X.XLSX"))));
}

}  // namespace
}  // namespace arv
