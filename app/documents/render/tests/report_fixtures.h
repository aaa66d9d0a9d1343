// Documents the render tests (and the benchmark) print, composed through the
// report toolkit as the report code does: portrait A4 with margins of 953
// (text width 10,000), landscape A4 with side margins of 919 (15,000).
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>

#include "app/documents/ter_control.h"
#include "app/documents/ter_toolkit.h"

namespace arv::testing_render {

inline void Portrait(TerControl& Ter) {
  Ter.TerSetPaper(9, 1, false);
  Ter.TerSetMargin(953, 953, 953, 953, false);
}

inline void Landscape(TerControl& Ter) {
  Ter.TerSetPaper(9, 2, false);
  Ter.TerSetMargin(919, 919, 953, 953, false);
}

// A new table of Rows x Cols at the caret of a portrait page, in Arial of
// PointSize; its id.
inline int PortraitTable(TerControl& Ter, int Rows, int Cols, int PointSize) {
  Portrait(Ter);
  SetTerFontAndSize(Ter, QStringLiteral("Arial"), PointSize);
  int tables = 0;
  CreateTerTable(Ter, tables, Rows, Cols);
  return tables;
}

// A PNG of Width x Height pixels in one colour.
inline QByteArray SolidPng(int Width, int Height, QColor Color) {
  QImage image(Width, Height, QImage::Format_RGB32);
  image.fill(Color);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// The cell texts of row R of the data tables.
inline QString RowLabel(int R) { return QStringLiteral("R%1").arg(R, 3, 10, QLatin1Char('0')); }

// A table of Rows rows at the caret, columns of Widths, each row at least
// RowHeight high: a grey centred heading row, then data rows whose first
// cell is RowLabel(r) (r from 1) with a description and a right-aligned
// amount. The caret ends after the table.
inline void DataTable(TerControl& Ter, int& Tables, int Rows, const std::vector<int>& Widths, int RowHeight = 350) {
  const int cols = static_cast<int>(Widths.size());
  CreateTerTable(Ter, Tables, Rows + 1, cols);
  for (int c = 0; c < cols; ++c)
    WriteTerCell(Ter, Tables, 0, c, Widths[c], c == 0 ? QStringLiteral("N.") : QStringLiteral("Colonna %1").arg(c), 1, 1,
                 10, 10, 10, 10, RowHeight, 0, 0xC0C0C0);
  for (int r = 1; r <= Rows; ++r)
    for (int c = 0; c < cols; ++c) {
      const QString text = c == 0                ? RowLabel(r)
                           : c == cols - 1       ? QStringLiteral("%1,00").arg(r * 37)
                                                 : QStringLiteral("Voce %1 di spesa").arg(r);
      WriteTerCell(Ter, Tables, r, c, Widths[c], text, c == cols - 1 ? 2 : 0, 2, 10, 10, 10, 10, RowHeight, 0, 0);
    }
  Ter.TerPosAfterTable(true, false);
}

// The sample report: a title, a table of TableRows rows over pages, check
// boxes, a picture of PictureFile (300 x 150 pixels shown 4,500 x 2,250
// twips), then a landscape section with a wide table.
inline void SampleReport(TerControl& Ter, int TableRows, const QString& PictureFile) {
  int tables = 0, paras = CurrentParagraphId(Ter) + 1;
  Portrait(Ter);
  SetTerFontAndSize(Ter, QStringLiteral("Arial"), 14);
  SetTerStyle(Ter, kTerStyleBold, true);
  WriteTerParagraph(Ter, paras, QStringLiteral("Computo metrico estimativo"), 1, 0);
  SetTerStyle(Ter, kTerStyleBold, false);
  InsertLineBreaks(Ter, paras, 1);
  SetTerFontAndSize(Ter, QStringLiteral("Arial"), 9);
  WriteTerParagraph(Ter, paras, QStringLiteral("Interventi trainanti e trainati, importi in euro."), 3, 0);
  InsertLineBreaks(Ter, paras, 1);
  DataTable(Ter, tables, TableRows, {1000, 5000, 2000, 2000});

  CreateTerTable(Ter, tables, 2, 1);
  WriteTerCell(Ter, tables, 0, 0, 10000, QStringLiteral("Lavori conclusi"), 0, 1, 0, 0, 0, 0, 350, 0, 0, true, "1");
  SetTerFontAndSize(Ter, QStringLiteral("Arial"), 9);
  WriteTerCell(Ter, tables, 1, 0, 10000, QStringLiteral("Collaudo eseguito"), 0, 1, 0, 0, 0, 0, 350, 0, 0, true, "0");
  SetTerFontAndSize(Ter, QStringLiteral("Times New Roman"), 11);
  Ter.TerPosAfterTable(true, false);
  WriteTerParagraph(Ter, paras, QStringLiteral("Documentazione fotografica:"), 0, 0x0000C0);
  InsertLineBreaks(Ter, paras, 1);
  const int pict = Ter.TerPictureFromFile(PictureFile, 0, true);
  Ter.TerSetPictSize(pict, 4500, 2250);
  InsertLineBreaks(Ter, paras, 1);

  Ter.TerSectBreak(false);
  Landscape(Ter);
  SetTerFontAndSize(Ter, QStringLiteral("Calibri"), 10);
  WriteTerParagraph(Ter, paras, QStringLiteral("Riepilogo per unità immobiliare"), 1, 0);
  InsertLineBreaks(Ter, paras, 1);
  DataTable(Ter, tables, 20, {1500, 6500, 2500, 2500, 2000});
}

}  // namespace arv::testing_render
