// The small set of operations through which every report writes into the
// print form's TerControl: tables and their cells, paragraphs, fonts and
// styles, line breaks, the placeholder replacements, and the record of
// written cells (TCelle4Excel) that lets the same report feed a spreadsheet.
//
// Every call passes repaint off and checks no result of the control: a cell
// outside a table or a table id that does not exist is ignored and the next
// call proceeds. Threads: the user-interface thread.
#pragma once

#include <QString>
#include <vector>

#include "app/documents/ter_control.h"

namespace arv {

// One written table cell.
struct TCelle4Excel {
  int nIdTabella = 0;
  int nRiga = 0;
  int nColonna = 0;
  QString cValore;  // CR LF as one blank
  int nCellWidth = 0;
  int nAlign = 0;
  bool operator==(const TCelle4Excel&) const = default;
};

// The program-wide record of written cells: filled by WriteTerCell only
// while ExcelOutput is set; emptied by the print dispatcher before every
// document.
struct ExcelCellRecord {
  bool ExcelOutput = false;
  std::vector<TCelle4Excel> ExcelCells;
};
ExcelCellRecord& ProgramExcelCells();

// A table of Rows x Cols at the caret; Counter + 1 becomes its id.
void CreateTerTable(TerControl& Ter, int& Counter, int Rows, int Cols);
// Count times CR LF in the current font, with paragraph id ParaId.
void InsertLineBreaks(TerControl& Ter, int ParaId, int Count);
// Alignment codes: 0 left, 1 centre, 2 right, 3 justified; vertical 0 none,
// 1 to 3. A check box is written after the text at the start of the cell,
// so it stands before it: "þ " (ticked, CheckValue "1") or "¨ " in
// Wingdings; the caller restores its font afterwards. A cell that does not
// exist is not written (nor recorded) and nothing else changes.
void WriteTerCell(TerControl& Ter, int TableId, int Row, int Column, int Width, const QString& Text, int Align,
                  int VAlign, int TopBorder, int BottomBorder, int LeftBorder, int RightBorder, int RowHeight,
                  int BorderColor, int CellColor, bool AsCheckBox = false, const QString& CheckValue = {});
// An empty text does nothing; otherwise Counter + 1 is the paragraph's id.
void WriteTerParagraph(TerControl& Ter, int& Counter, const QString& Text, int Align, int TextColor);
void SetTerFontAndSize(TerControl& Ter, const QString& FontName, int PointSize);
void SetTerStyle(TerControl& Ter, unsigned StyleBit, bool On);
int CurrentParagraphId(const TerControl& Ter);
// Every occurrence, the search resuming after the inserted text (a
// replacement holding the search text is not searched again); an empty
// replacement deletes. Returns the number of replacements.
int ReplaceAllInTer(TerControl& Ter, const QString& Search, const QString& Replacement);
// Every occurrence replaced by the picture of the file, sized Width x Height
// (twips) when both are above 0 and the picture loaded.
void ReplaceWithPicture(TerControl& Ter, const QString& Search, const QString& FileName, int Width, int Height);
// The first occurrence replaced by a ticked (U+F0FE) or empty (U+F06F) box
// in Wingdings and a blank.
void ReplaceWithCheckBox(TerControl& Ter, const QString& Placeholder, bool Ticked);

}  // namespace arv
