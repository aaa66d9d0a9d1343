/*
 * Turns the flat list of recorded cells into rows and columns of sheet 0 in a single pass: a
 * change of row number starts a new row, a change of table id a new block. Cells must therefore
 * come in writing order, table by table and row by row. A caption can be merged only once the
 * widest row of its table is known, so its row and text are remembered and it is written a second
 * time when the table ends.
 */
#include "app/documents/print/spreadsheet_output.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>

namespace arv {

namespace {

constexpr int kThinBorder = 1;
constexpr int kNumberFormat = 102;  // the built-in "#,##0.00"
const QString kSheetFont = QStringLiteral("Tahoma");
constexpr int kSheetFontSize = 10;

struct CellStyle {
  TCellAlign Align;
  bool WordWrap;
  int FontStyle;
  int FormatCode;
};

CellStyle StyleOf(int Align) {
  switch (Align) {
    case 1: return {TCellAlign::Center, true, kFontBold, 0};
    case 2:
    case 3: return {TCellAlign::Right, false, 0, kNumberFormat};
    default: return {TCellAlign::Left, true, 0, 0};
  }
}

void SetFont(TSheet& Sheet, int Row, int Column) { Sheet.Cell(Row, Column).FontName = kSheetFont; }

void WriteCaption(TSpreadsheet& Book, int Row, const QString& Text, int Widest) {
  int column = 0;
  const int span = std::max(Widest - 1, 0);
  WriteSpreadsheetCell(Book, 0, Text, Row, column, TCellAlign::Center, kColorBlack, kSheetFontSize, kFontBold,
                       kColorWhite, 0, kThinBorder, kThinBorder, kThinBorder, kThinBorder, span > 0, span, 0,
                       kThinBorder, false);
  TSheet& sheet = Book.Sheet(0);
  for (int c = 0; c <= span; ++c) {
    sheet.Cell(Row, c).Borders = {kThinBorder, kThinBorder, kThinBorder, kThinBorder};
    SetFont(sheet, Row, c);
  }
}

}  // namespace

QString SpreadsheetSheetName(const QString& FilePath) {
  // "2024.11.05.Quadro economico preventivo.XLSX" gives "Quadro economico preventivo": the date
  // with its points is 11 characters. The cut to 31 comes before the apostrophes are stripped, so
  // one that the cut leaves at the end goes too.
  QString name = QFileInfo(FilePath).completeBaseName().mid(11).left(31);
  for (QChar& c : name)
    if (QStringLiteral("[]:*?/\\").contains(c)) c = QLatin1Char('_');
  // A sheet name may not begin or end with an apostrophe.
  while (name.startsWith(QLatin1Char('\''))) name.remove(0, 1);
  while (name.endsWith(QLatin1Char('\''))) name.chop(1);
  return name.isEmpty() ? QStringLiteral("Foglio1") : name;
}

void LayOutCells(const std::vector<TCelle4Excel>& Cells, TSpreadsheet& Book) {
  TSheet& sheet = Book.Sheet(0);
  if (Cells.empty()) return;
  // The first cell starts the sheet at row 0, whatever its table and row.
  int row = 0, column = 0, widest = 0, table = Cells.front().nIdTabella, previousRow = Cells.front().nRiga;
  int captionRow = -1;
  QString captionText;
  const TCelle4Excel* previous = nullptr;
  for (const TCelle4Excel& cell : Cells) {
    if (cell.nIdTabella != table) {
      if (captionRow >= 0) WriteCaption(Book, captionRow, captionText, widest);
      // Two empty rows after the table before; the first table starts at the top.
      if (previous) row += 3;
      column = 0;
      widest = 0;
      captionRow = -1;
      table = cell.nIdTabella;
      previousRow = cell.nRiga;
    } else if (cell.nRiga != previousRow) {
      ++row;
      column = 0;
      // True while no row of this table has had more than one cell, so the last of the leading
      // one-cell rows becomes the caption. A table of a single row never gets here and has none.
      if (widest == 1 && previous) {
        captionRow = row - 1;
        captionText = previous->cValore;
      }
      previousRow = cell.nRiga;
    }
    const CellStyle style = StyleOf(cell.nAlign);
    const int written = column;
    WriteSpreadsheetCell(Book, 0, cell.cValore, row, column, style.Align, kColorBlack, kSheetFontSize,
                         style.FontStyle, kColorWhite, style.FormatCode, kThinBorder, kThinBorder, kThinBorder,
                         kThinBorder, false, 0, 0, 0, style.WordWrap);
    SetFont(sheet, row, written);
    // A cell 10000 wide gives 784 pixels, one 200 wide gives 16 and is raised to 20. Tables share
    // the sheet's columns, so the last cell written in a column sets its width.
    sheet.ColumnPixels[written] = std::max(20, static_cast<int>(std::lround(cell.nCellWidth / 12.75)));
    widest = std::max(widest, column);
    previous = &cell;
  }
  if (captionRow >= 0) WriteCaption(Book, captionRow, captionText, widest);
}

bool WriteCellsToSpreadsheet(const std::vector<TCelle4Excel>& Cells, const QString& FilePath) {
  TSpreadsheet book;
  book.Sheet(0).Name = SpreadsheetSheetName(FilePath);
  LayOutCells(Cells, book);
  return book.SaveXlsx(FilePath);
}

}  // namespace arv
