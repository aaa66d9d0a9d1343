/*
 * Writes cells through WriteSpreadsheetCell, saves the book as XLSX and checks the file that
 * results, not the book in memory. Each test fills the fixture's Book, and Saved() writes it to a
 * temporary folder and parses it again as a Workbook. Rows and columns are zero-based when
 * written, while the checks use sheet references, so row 0, column 0 is read back as A1.
 */
#include "app/ui/spreadsheet.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "xlsx_contents.h"

namespace arv {
namespace {

// One cell with the defaults of the print forms.
void Write(TSpreadsheet& Book, const QString& Text, int Row, int& Column, int FormatCode = 0, unsigned FontColor = 0,
           unsigned BackColor = kColorWhite, bool WordWrap = false, int FontStyle = 0) {
  // Column is passed on by reference and moves one to the right with each cell, so successive
  // calls fill a row.
  WriteSpreadsheetCell(Book, 0, Text, Row, Column, TCellAlign::Left, FontColor, 10, FontStyle, BackColor, FormatCode, 0,
                       0, 0, 0, false, 0, 0, 0, WordWrap);
}

class SpreadsheetTest : public ::testing::Test {
 protected:
  Workbook Saved() {
    const QString Path = dir_.filePath("foglio.xlsx");
    // EXPECT is used because ASSERT cannot return from a function with a result. After a failed
    // save the reader finds no archive and the Workbook stays empty.
    EXPECT_TRUE(Book.SaveXlsx(Path));
    return Workbook(Path);
  }
  QTemporaryDir dir_;
  TSpreadsheet Book;
};

TEST_F(SpreadsheetTest, FormatCodesGiveBuiltInAndCustomFormats) {
  const struct {
    int Code;
    const char* Ref;
    const char* BuiltIn;  // numFmtId when built in
    const char* Custom;   // format string otherwise
  } cases[] = {{100, "A1", "1", ""},
               {101, "B1", nullptr, "#,#0.0"},
               {102, "C1", "4", ""},
               {103, "D1", nullptr, "#,###0.000"},
               {104, "E1", nullptr, "#,####0.0000"},
               {14, "F1", "14", ""}};
  int Column = 0;
  // The cases must stay in column order: the first is written to A1 and the sixth to F1, which
  // leaves Column at 6.
  for (const auto& c : cases) Write(Book, QStringLiteral("12,5"), 0, Column, c.Code);
  EXPECT_EQ(Column, 6);
  const Workbook Read = Saved();
  for (const auto& c : cases) {
    // Read is const, so looking up a missing reference gives an empty Cell and the checks fail
    // without a crash.
    const auto& Cell = Read.Cells[c.Ref];
    if (c.BuiltIn)
      EXPECT_EQ(Cell.Xf.value("numFmtId"), c.BuiltIn) << c.Code;
    else
      EXPECT_EQ(Cell.NumberFormat, c.Custom) << c.Code;
    EXPECT_EQ(Cell.Value, "12.5") << c.Code;
  }
}

TEST_F(SpreadsheetTest, ItalianNumbersAreWrittenAsNumbers) {
  const struct {
    const char* Text;
    bool Number;
    // The dot only groups thousands and the comma marks decimals. So "1.234,50" is 1234.5, while
    // "12.34" is refused because two digits follow its dot.
    double Value;
  } cases[] = {{"1.234,50", true, 1234.5}, {"-7", true, -7},   {"0,25", true, 0.25}, {"1.2.3", false, 0},
               {"12.34", false, 0},        {"Totale", false, 0}, {"", false, 0},     {"1.234.567", true, 1234567}};
  for (const auto& c : cases) {
    const auto Number = ItalianNumber(QString::fromUtf8(c.Text));
    ASSERT_EQ(Number.has_value(), c.Number) << c.Text;
    if (c.Number) EXPECT_DOUBLE_EQ(*Number, c.Value) << c.Text;
  }
  int Column = 0;
  Write(Book, QStringLiteral("1.234,50"), 0, Column);
  Write(Book, QStringLiteral("Totale"), 0, Column);
  const Workbook Read = Saved();
  EXPECT_EQ(Read.Cells["A1"].Type, "");  // a number cell
  EXPECT_EQ(Read.Cells["A1"].Value, "1234.5");
  EXPECT_EQ(Read.Cells["B1"].Type, "s");
}

TEST_F(SpreadsheetTest, MergedAreaIsBorderedOnItsFirstRowAndColumn) {
  int Column = 1;
  // Row 1, column 1 is B2, and the merge reaches two columns and one row further, to D3. Column
  // still advances by one, not by the merged width.
  WriteSpreadsheetCell(Book, 0, QStringLiteral("Intestazione"), 1, Column, TCellAlign::Center, 0, 12, kFontBold,
                       kColorWhite, 0, 0, 0, 0, 0, true, 2, 1, 1, false);
  EXPECT_EQ(Column, 2);
  const Workbook Read = Saved();
  EXPECT_EQ(Read.Merges, QStringList{"B2:D3"});
  for (const char* Ref : {"B2", "C2", "D2", "B3"}) EXPECT_TRUE(Read.Cells[Ref].Bordered) << Ref;
  // C3 lies in neither the first row nor the first column of the area.
  EXPECT_FALSE(Read.Cells["C3"].Bordered);
  EXPECT_TRUE(Read.Cells["B2"].Bold);
  EXPECT_EQ(Read.Cells["B2"].Xf.value("applyAlignment"), "1");
}

TEST_F(SpreadsheetTest, ColoursAndWrapAreKept) {
  int Column = 0;
  // Colours hold red in the lowest byte: 0x0000FF is red and is saved as FFFF0000, with alpha
  // first. 0x00FFFF is red plus green, saved as FFFFFF00.
  Write(Book, QStringLiteral("rosso su giallo"), 0, Column, 0, 0x0000FF, 0x00FFFF, true);
  Write(Book, QStringLiteral("normale"), 0, Column);
  const Workbook Read = Saved();
  EXPECT_EQ(Read.Cells["A1"].FontColor, "FFFF0000");
  EXPECT_EQ(Read.Cells["A1"].Fill, "FFFFFF00");
  EXPECT_TRUE(Read.Cells["A1"].Wrap);
  // The default white background must not be written as a fill colour.
  EXPECT_EQ(Read.Cells["B1"].Fill, "");
  EXPECT_FALSE(Read.Cells["B1"].Wrap);
}

}  // namespace
}  // namespace arv
