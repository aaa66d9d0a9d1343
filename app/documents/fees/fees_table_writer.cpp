/*
 * Puts the cells of the fees tables into the text control. Each cell method picks its alignment
 * codes and hands over to Write, which adds the shared borders and row height. Bold and font are
 * settings of the control, not arguments of a cell, so they must be set before the cells they are
 * meant for.
 */
#include "app/documents/fees/fees_table_writer.h"

#include "app/documents/ter_toolkit.h"
#include "app/store/number_texts.h"

namespace arv {

namespace {
constexpr int kRowHeight = 350, kBorder = 10;
}

int FeesTableWriter::Table(int& Counter, int Rows, int Cols) {
  CreateTerTable(ter_, Counter, Rows, Cols);
  return Counter;
}

void FeesTableWriter::Write(int Table, int Row, int Column, int Width, const QString& Text, int Align, int VAlign) {
  WriteTerCell(ter_, Table, Row, Column, Width, Text, Align, VAlign, kBorder, kBorder, kBorder, kBorder, kRowHeight, 0,
               0);
}

void FeesTableWriter::Heading(int Table, int Row, int Column, int Width, const QString& Text) {
  Write(Table, Row, Column, Width, Text, 1, 1);
}

void FeesTableWriter::Label(int Table, int Row, int Column, int Width, const QString& Text, int VAlign) {
  Write(Table, Row, Column, Width, Text, 0, VAlign);
}

void FeesTableWriter::RightLabel(int Table, int Row, int Column, int Width, const QString& Text) {
  Write(Table, Row, Column, Width, Text, 2, 2);
}

void FeesTableWriter::Amount(int Table, int Row, int Column, int Width, double Value) {
  Write(Table, Row, Column, Width, AmountText(Value), 2, 2);
}

void FeesTableWriter::Number(int Table, int Row, int Column, int Width, const QString& Text) {
  Write(Table, Row, Column, Width, Text, 2, 2);
}

// Ends with bold off and the size back at size_, whatever held before, so a caller that wants the
// following cells bold calls Bold(true) after the caption.
void FeesTableWriter::Caption(int Table, const QString& Text) {
  SetTerStyle(ter_, kTerStyleBold, true);
  SetTerFontAndSize(ter_, font_, size_ + 1);
  Write(Table, 0, 0, kFullWidth, Text, 1, 1);
  SetTerFontAndSize(ter_, font_, size_);
  SetTerStyle(ter_, kTerStyleBold, false);
}

void FeesTableWriter::Bold(bool On) { SetTerStyle(ter_, kTerStyleBold, On); }

// The caret leaves the table first, because the break goes in at the paragraph where the caret
// stands.
void FeesTableWriter::AfterTable() {
  ter_.TerPosAfterTable(true, false);
  InsertLineBreaks(ter_, CurrentParagraphId(ter_), 1);
}

QString FeesTableWriter::AmountText(double Value) {
  return FormatAmount(FloatFormat::Currency, 18, 2, Value, false, false);
}

}  // namespace arv
