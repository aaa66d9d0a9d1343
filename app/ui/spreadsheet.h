// A spreadsheet held in memory: sheets of cells with text or number, number
// format, font, colours, borders and merged areas, saved as XLSX with
// libxlsxwriter. WriteSpreadsheetCell fills it cell by cell as the print
// forms write their reports. Rows and columns count from 0 (B2 is row 1,
// column 1). Colours are 0x00BBGGRR values as the forms keep them.
//
// Threads: one object, one thread.
#pragma once

#include <QString>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace arv {

inline constexpr unsigned kColorBlack = 0x000000;
inline constexpr unsigned kColorWhite = 0xFFFFFF;

enum class TCellAlign { General, Left, Center, Right };

// Font style bits.
inline constexpr int kFontBold = 1, kFontItalic = 2, kFontUnderline = 4, kFontStrikeOut = 8;

struct TCellBorders {
  int Top = 0, Bottom = 0, Left = 0, Right = 0;  // 0 none, else the spreadsheet's border style
};

struct TSheetCell {
  QString Text;
  std::optional<double> Number;  // set when Text reads as an Italian number
  int BuiltInFormat = 0;         // used when FormatText is empty
  QString FormatText;
  TCellAlign Align = TCellAlign::General;
  bool WordWrap = false;
  unsigned FontColor = kColorBlack;
  int FontSize = 10;
  QString FontName;  // empty: the workbook's default
  int FontStyle = 0;
  std::optional<unsigned> BackColor;
  TCellBorders Borders;
};

struct TMergedArea {
  int FirstRow, FirstColumn, LastRow, LastColumn;
};

struct TSheet {
  QString Name;
  std::map<std::pair<int, int>, TSheetCell> Cells;  // by (row, column)
  std::vector<TMergedArea> Merges;
  std::map<int, int> ColumnPixels;  // column widths set, in pixels
  TSheetCell& Cell(int Row, int Column) { return Cells[{Row, Column}]; }
};

class TSpreadsheet {
 public:
  TSpreadsheet();
  // The sheet of Index, added (named "Foglio<n>") when missing.
  TSheet& Sheet(int Index);
  int SheetCount() const { return static_cast<int>(sheets_.size()); }
  // Writes the workbook to Path; false when it cannot be written.
  bool SaveXlsx(const QString& Path) const;

 private:
  std::vector<TSheet> sheets_;
};

// The number Text stands for in the Italian form ("1.234,50", "-7", "0,5"),
// with thousands dots only in groups of three; nothing otherwise.
std::optional<double> ItalianNumber(const QString& Text);

// One cell as the print forms write it: formats 100 to 104 are the
// built-in 1, "#,#0.0", the built-in 4, "#,###0.000" and "#,####0.0000",
// other codes the built-in format of that number; with Merge the area from
// (Row, Column) to (Row + MergeRows, Column + MergeColumns) is merged and,
// when MergeBorder is not 0, the cells of its first row and first column
// get it on all four sides; without Merge the four borders apply. Column
// moves on by one.
void WriteSpreadsheetCell(TSpreadsheet& Sheet, int SheetIndex, const QString& Text, int Row, int& Column,
                          TCellAlign AlignHorz, unsigned FontColor, int FontSize, int FontStyle, unsigned BackColor,
                          int FormatCode, int TopBorder, int BottomBorder, int LeftBorder, int RightBorder, bool Merge,
                          int MergeColumns, int MergeRows, int MergeBorder, bool WordWrap);

}  // namespace arv
