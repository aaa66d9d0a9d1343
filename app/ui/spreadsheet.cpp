/*
 * Turns the cells the print forms write into sheets held in memory, and those sheets into an XLSX
 * file. WriteSpreadsheetCell finds or makes the sheet and the cell, settles format, borders and
 * merge, and keeps the text beside the number ItalianNumber reads from it. Nothing reaches the
 * disk until SaveXlsx, which walks the sheets in order and makes a library format for each cell
 * with FormatOf. Writing a cell again reuses its entry, so colours and borders a call does not
 * give stay as they were.
 */
#include "app/ui/spreadsheet.h"

#include <QRegularExpression>
#include <xlsxwriter.h>

#include "app/store/italian_format.h"

namespace arv {

namespace {

// Swaps the red and blue bytes and leaves green in place: the forms' red 0x0000FF becomes the
// library's 0xFF0000.
uint32_t ToRgb(unsigned Bgr) { return ((Bgr & 0xFF) << 16) | (Bgr & 0xFF00) | ((Bgr >> 16) & 0xFF); }

uint8_t ToAlign(TCellAlign Align) {
  switch (Align) {
    case TCellAlign::Left: return LXW_ALIGN_LEFT;
    case TCellAlign::Center: return LXW_ALIGN_CENTER;
    case TCellAlign::Right: return LXW_ALIGN_RIGHT;
    case TCellAlign::General: break;
  }
  return LXW_ALIGN_NONE;
}

// Makes a new format for each cell; Book owns it and frees it on closing. A format text wins over
// a built-in number, and numbers outside 1 to 255 set no number format.
lxw_format* FormatOf(lxw_workbook* Book, const TSheetCell& Cell) {
  lxw_format* Format = workbook_add_format(Book);
  if (!Cell.FormatText.isEmpty())
    format_set_num_format(Format, Cell.FormatText.toStdString().c_str());
  else if (Cell.BuiltInFormat > 0 && Cell.BuiltInFormat < 256)
    format_set_num_format_index(Format, static_cast<uint8_t>(Cell.BuiltInFormat));
  if (Cell.FontStyle & kFontBold) format_set_bold(Format);
  if (Cell.FontStyle & kFontItalic) format_set_italic(Format);
  if (Cell.FontStyle & kFontUnderline) format_set_underline(Format, LXW_UNDERLINE_SINGLE);
  if (Cell.FontStyle & kFontStrikeOut) format_set_font_strikeout(Format);
  if (!Cell.FontName.isEmpty()) format_set_font_name(Format, Cell.FontName.toStdString().c_str());
  if (Cell.FontSize > 0) format_set_font_size(Format, Cell.FontSize);
  if (Cell.FontColor != kColorBlack) format_set_font_color(Format, ToRgb(Cell.FontColor));
  if (Cell.BackColor) {
    format_set_pattern(Format, LXW_PATTERN_SOLID);
    format_set_bg_color(Format, ToRgb(*Cell.BackColor));
  }
  if (Cell.Borders.Top) format_set_top(Format, static_cast<uint8_t>(Cell.Borders.Top));
  if (Cell.Borders.Bottom) format_set_bottom(Format, static_cast<uint8_t>(Cell.Borders.Bottom));
  if (Cell.Borders.Left) format_set_left(Format, static_cast<uint8_t>(Cell.Borders.Left));
  if (Cell.Borders.Right) format_set_right(Format, static_cast<uint8_t>(Cell.Borders.Right));
  if (Cell.Align != TCellAlign::General) format_set_align(Format, ToAlign(Cell.Align));
  // The library keeps horizontal and vertical alignment apart, so this does not undo the one set
  // above.
  format_set_align(Format, LXW_ALIGN_VERTICAL_CENTER);
  if (Cell.WordWrap) format_set_text_wrap(Format);
  return Format;
}

}  // namespace

TSpreadsheet::TSpreadsheet() { Sheet(0); }

// REQUIRES: Index is 0 or more. Fills the gap up to Index: asking a new workbook for 2 adds
// Foglio2 and Foglio3. Adding can move the vector's sheets, so a reference taken before it must
// not be used afterwards.
TSheet& TSpreadsheet::Sheet(int Index) {
  while (static_cast<int>(sheets_.size()) <= Index) {
    TSheet Added;
    Added.Name = QStringLiteral("Foglio%1").arg(sheets_.size() + 1);
    sheets_.push_back(std::move(Added));
  }
  return sheets_[static_cast<size_t>(Index)];
}

bool TSpreadsheet::SaveXlsx(const QString& Path) const {
  lxw_workbook* Book = workbook_new(Path.toStdString().c_str());
  if (Book == nullptr) return false;
  for (const TSheet& Sheet : sheets_) {
    lxw_worksheet* Page = workbook_add_worksheet(Book, Sheet.Name.toStdString().c_str());
    // A sheet name the library refuses, such as a repeated one, ends the save; the book must still
    // be closed to free it.
    if (Page == nullptr) {
      workbook_close(Book);
      return false;
    }
    for (const auto& [Column, Pixels] : Sheet.ColumnPixels)
      worksheet_set_column_pixels(Page, static_cast<lxw_col_t>(Column), static_cast<lxw_col_t>(Column),
                                  static_cast<uint32_t>(Pixels), nullptr);
    // Merging writes blanks into the area; the cells written after it keep
    // their own formats.
    for (const TMergedArea& Area : Sheet.Merges)
      worksheet_merge_range(Page, Area.FirstRow, Area.FirstColumn, Area.LastRow, Area.LastColumn, "", nullptr);
    for (const auto& [Where, Cell] : Sheet.Cells) {
      // A number wins over its text, so "1.234,50" is saved as the value 1234.5. A cell with
      // neither is written as a blank, which keeps its fill and borders.
      lxw_format* Format = FormatOf(Book, Cell);
      const auto Row = static_cast<lxw_row_t>(Where.first);
      const auto Column = static_cast<lxw_col_t>(Where.second);
      if (Cell.Number)
        worksheet_write_number(Page, Row, Column, *Cell.Number, Format);
      else if (Cell.Text.isEmpty())
        worksheet_write_blank(Page, Row, Column, Format);
      else
        worksheet_write_string(Page, Row, Column, Cell.Text.toStdString().c_str(), Format);
    }
  }
  // The library writes the file on closing, so a path that cannot be written shows here.
  return workbook_close(Book) == LXW_NO_ERROR;
}

std::optional<double> ItalianNumber(const QString& Text) {
  static const QRegularExpression Shape(QStringLiteral("^\\s*[-+]?(\\d{1,3}(\\.\\d{3})+|\\d+)(,\\d+)?\\s*$"));
  if (!Shape.match(Text).hasMatch()) return std::nullopt;
  double Value = 0;
  QString Plain = Text;
  // Shape lets dots through as thousands marks alone, so dropping them loses no decimals:
  // "1.234,50" becomes "1234,50", while "1.5" has already been turned away.
  Plain.remove(QLatin1Char('.'));
  if (!ItalianFormat::TryParseFloat(Plain, Value)) return std::nullopt;
  return Value;
}

void WriteSpreadsheetCell(TSpreadsheet& Sheet, int SheetIndex, const QString& Text, int Row, int& Column,
                          TCellAlign AlignHorz, unsigned FontColor, int FontSize, int FontStyle, unsigned BackColor,
                          int FormatCode, int TopBorder, int BottomBorder, int LeftBorder, int RightBorder, bool Merge,
                          int MergeColumns, int MergeRows, int MergeBorder, bool WordWrap) {
  TSheet& Page = Sheet.Sheet(SheetIndex);
  if (Merge) {
    // MergeRows and MergeColumns count what lies beyond the first row and column: Column 1 with
    // MergeColumns 2 covers 1 to 3. Looking a cell up creates it, so the first row and column get
    // entries even without a border.
    Page.Merges.push_back({Row, Column, Row + MergeRows, Column + MergeColumns});
    for (int c = Column; c <= Column + MergeColumns; ++c) Page.Cell(Row, c);
    for (int r = Row; r <= Row + MergeRows; ++r) Page.Cell(r, Column);
  }
  TSheetCell& Cell = Page.Cell(Row, Column);
  // Both are reset because a format text left from an earlier write would win over the built-in
  // number chosen here.
  Cell.FormatText.clear();
  Cell.BuiltInFormat = 0;
  switch (FormatCode) {
    case 100: Cell.BuiltInFormat = 1; break;
    case 101: Cell.FormatText = QStringLiteral("#,#0.0"); break;
    case 102: Cell.BuiltInFormat = 4; break;
    case 103: Cell.FormatText = QStringLiteral("#,###0.000"); break;
    case 104: Cell.FormatText = QStringLiteral("#,####0.0000"); break;
    default: Cell.BuiltInFormat = FormatCode; break;
  }
  Cell.FontStyle = FontStyle;
  Cell.FontSize = FontSize;
  // Black text and a white background count as not given: a new cell keeps black and no fill, a
  // rewritten one its earlier colours.
  if (FontColor != 0) Cell.FontColor = FontColor;
  if (BackColor != kColorWhite) Cell.BackColor = BackColor;
  if (!Merge) {
    if (TopBorder) Cell.Borders.Top = TopBorder;
    if (BottomBorder) Cell.Borders.Bottom = BottomBorder;
    if (LeftBorder) Cell.Borders.Left = LeftBorder;
    if (RightBorder) Cell.Borders.Right = RightBorder;
  }
  Cell.Align = AlignHorz;
  Cell.WordWrap = WordWrap;
  Cell.Text = Text;
  Cell.Number = ItalianNumber(Text);
  if (Merge && MergeBorder != 0) {
    const TCellBorders All{MergeBorder, MergeBorder, MergeBorder, MergeBorder};
    for (int c = Column; c <= Column + MergeColumns; ++c) Page.Cell(Row, c).Borders = All;
    for (int r = Row; r <= Row + MergeRows; ++r) Page.Cell(r, Column).Borders = All;
  }
  ++Column;
}

}  // namespace arv
