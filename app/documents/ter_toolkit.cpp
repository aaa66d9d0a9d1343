/*
 * Builds report content through the caret of a TerControl: tables, cells, paragraphs, and
 * replacements of marker text by text, pictures or check boxes. The helpers keep no position of
 * their own, so each one moves the caret or selection first and then issues calls that act there.
 * Table and paragraph ids come from counters the caller owns. Cell writes can also be copied into
 * one program-wide record for spreadsheet output.
 */
#include "app/documents/ter_toolkit.h"

namespace arv {

namespace {

unsigned ParagraphFlag(int Align) {
  switch (Align) {
    case 1: return kTerParaCentre;
    case 2: return kTerParaRight;
    case 3: return kTerParaJustify;
    default: return kTerParaLeft;
  }
}

// PrepareCell calls this only for 1 to 3, so the default case serves 3; a VAlign of 0 leaves the
// cell's vertical alignment as it is.
unsigned VerticalFlag(int VAlign) {
  switch (VAlign) {
    case 1: return kTerCellVCentre;
    case 2: return kTerCellVBottom;
    default: return kTerCellVTop;
  }
}

// Steps 1 to 5 of a cell write: caret, width, height, alignments, borders, colours.
// False, changing nothing, when the cell does not exist.
bool PrepareCell(TerControl& Ter, int TableId, int Row, int Column, int Width, int Align, int VAlign, int TopBorder,
                 int BottomBorder, int LeftBorder, int RightBorder, int RowHeight, int BorderColor, int CellColor) {
  // Must come first: the calls below address no cell themselves and work on the one holding the
  // caret.
  if (!Ter.TerPosTable3(TableId, Row, Column, 0, false)) return false;
  Ter.TerCellWidth(0, Width, 90, false);
  if (RowHeight > 0) Ter.TerRowHeight(RowHeight, false, false);
  Ter.SetTerParaFmt(ParagraphFlag(Align), true, false);
  if (VAlign >= 1 && VAlign <= 3) Ter.TerCellVertAlign(0, VerticalFlag(VAlign), false);
  Ter.TerCellBorder(0, TopBorder, BottomBorder, LeftBorder, RightBorder, false);
  // Zero means "leave unchanged" for both colours, while the border widths above are applied even
  // when 0.
  if (BorderColor > 0) Ter.TerCellBorderColor(0, BorderColor, BorderColor, BorderColor, BorderColor, false);
  if (CellColor > 0) Ter.TerCellColor(0, CellColor, false);
  return true;
}

}  // namespace

// The record is created on the first call and shared by all callers, so ExcelOutput and the
// collected cells persist between documents until someone resets them.
ExcelCellRecord& ProgramExcelCells() {
  static ExcelCellRecord record;
  return record;
}

// The id is the counter after the increment: a Counter of 4 gives table 5. Id -1 selects the
// caret's table, which works because creation leaves the caret in the first cell.
void CreateTerTable(TerControl& Ter, int& Counter, int Rows, int Cols) {
  Ter.TerCreateTable(Rows, Cols, false);
  ++Counter;
  Ter.TerSetTableId(-1, Counter);
}

void InsertLineBreaks(TerControl& Ter, int ParaId, int Count) {
  QString breaks;
  for (int i = 0; i < Count; ++i) breaks += QStringLiteral("\r\n");
  Ter.TerInsertText(breaks.toLatin1(), -1, ParaId, false);
}

void WriteTerCell(TerControl& Ter, int TableId, int Row, int Column, int Width, const QString& Text, int Align,
                  int VAlign, int TopBorder, int BottomBorder, int LeftBorder, int RightBorder, int RowHeight,
                  int BorderColor, int CellColor, bool AsCheckBox, const QString& CheckValue) {
  if (!PrepareCell(Ter, TableId, Row, Column, Width, Align, VAlign, TopBorder, BottomBorder, LeftBorder, RightBorder,
                   RowHeight, BorderColor, CellColor))
    return;
  if (!Text.isEmpty()) {
    Ter.TerInsertTextU(Text, -1, -1, false);
    if (AsCheckBox) {
      Ter.SetTerFont(QStringLiteral("Wingdings"), false);
      // Preparing the cell again brings the caret back to its start, so the box lands before the
      // text already inserted.
      PrepareCell(Ter, TableId, Row, Column, Width, Align, VAlign, TopBorder, BottomBorder, LeftBorder, RightBorder,
                  RowHeight, BorderColor, CellColor);
      Ter.TerInsertTextU(CheckValue == QLatin1String("1") ? QStringLiteral("\u00FE ") : QStringLiteral("\u00A8 "), -1,
                         -1, false);
    }
  }
  // Reached for empty text too, but not for a cell that does not exist. The check box state is not
  // recorded.
  ExcelCellRecord& record = ProgramExcelCells();
  if (record.ExcelOutput) {
    QString value = Text;
    value.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    record.ExcelCells.push_back({TableId, Row, Column, value, Width, Align});
  }
}

// Empty text uses up no paragraph id. The paragraph is selected after the insertion so that
// alignment and colour cover it whole.
void WriteTerParagraph(TerControl& Ter, int& Counter, const QString& Text, int Align, int TextColor) {
  if (Text.isEmpty()) return;
  ++Counter;
  Ter.TerInsertTextU(Text, -1, Counter, false);
  Ter.TerSelectParaText(false);
  Ter.SetTerParaFmt(ParagraphFlag(Align), true, false);
  Ter.SetTerColor(TextColor, false);
  Ter.DeselectTerText(false);
}

void SetTerFontAndSize(TerControl& Ter, const QString& FontName, int PointSize) {
  Ter.SetTerFont(FontName, false);
  Ter.SetTerPointSize(PointSize, false);
}

void SetTerStyle(TerControl& Ter, unsigned StyleBit, bool On) { Ter.SetTerCharStyle(StyleBit, On, false); }

int CurrentParagraphId(const TerControl& Ter) {
  int paraId = 0, cellId = 0;
  Ter.TerGetLineInfo(-1, paraId, cellId);
  return paraId;
}

int ReplaceAllInTer(TerControl& Ter, const QString& Search, const QString& Replacement) {
  if (Search.isEmpty()) return 0;
  int start = 0, count = 0;
  for (;;) {
    // 50 is 2 + 16 + 32, a forward, case-sensitive search.
    const int found = Ter.TerSearchReplace2(Search, QString(), 50, start, -1);
    if (found < 0) break;
    // The end is inclusive: three characters found at 10 give the range 10 to 12.
    const int end = Ter.TerSearchReplace2(QString(), Replacement, kTerReplaceRange, found,
                                          found + static_cast<int>(Search.size()) - 1);
    if (end < 0) break;
    ++count;
    // Continuing after the inserted text keeps a Replacement that contains Search from being
    // matched again without end.
    start = end;
  }
  return count;
}

void ReplaceWithPicture(TerControl& Ter, const QString& Search, const QString& FileName, int Width, int Height) {
  if (Search.isEmpty()) return;
  int start = 0;
  for (;;) {
    const int found = Ter.TerSearchReplace2(Search, QString(), kTerSearchForward, start, -1);
    if (found < 0) break;
    // Here the end is exclusive, hence no - 1.
    Ter.SelectTerText(found, -1, found + static_cast<int>(Search.size()), -1, false);
    const int pict = Ter.TerPictureFromFile(FileName, 0, true);
    if (pict > 0 && Width > 0 && Height > 0) Ter.TerSetPictSize(pict, Width, Height);
    // A picture that did not load leaves the text: go past it.
    start = found + (pict > 0 ? 1 : static_cast<int>(Search.size()));
  }
  Ter.DeselectTerText(false);
}

// Handles the first match only.
void ReplaceWithCheckBox(TerControl& Ter, const QString& Placeholder, bool Ticked) {
  if (Placeholder.isEmpty()) return;
  const int found = Ter.TerSearchReplace2(Placeholder, QString(), kTerSearchForward, 0, -1);
  if (found < 0) return;
  Ter.TerSearchReplace2(QString(), QString(), kTerReplaceRange, found, found + static_cast<int>(Placeholder.size()) - 1);
  Ter.TerSetCaretPos(found);
  // Read before the insertion moves the caret, to find the symbol again afterwards.
  int line = 0, column = 0;
  Ter.GetTerCursorPos(line, column);
  Ter.SetTerFont(QStringLiteral("Wingdings"), false);
  Ter.TerInsertTextU(Ticked ? QStringLiteral("\uF0FE ") : QStringLiteral("\uF06F "), -1, -1, false);
  // Selects just the symbol, not the space after it.
  Ter.SelectTerText(line, column, line, column + 1, false);
  Ter.SetTerFont(QStringLiteral("Wingdings"), false);
  Ter.DeselectTerText(false);
}

}  // namespace arv
