// The spreadsheet output of the print form: the table cells a report wrote
// (TCelle4Excel, recorded while ExcelOutput was on) laid out on the first
// sheet of a spreadsheet and saved as XLSX. Only table cells reach the
// sheet; titles and free paragraphs do not.
//
// Threads: the user-interface thread.
#pragma once

#include <QString>
#include <vector>

#include "app/documents/ter_toolkit.h"
#include "app/ui/spreadsheet.h"

namespace arv {

// The sheet's name for an output file: its name without the extension,
// from the 12th character on (the dotted date and its point go), cut to 31
// characters, with each of [ ] : * ? / \ made "_"; "Foglio1" when nothing
// is left.
QString SpreadsheetSheetName(const QString& FilePath);

// Lays Cells out on the first sheet of Book: one sheet row per table row,
// two empty rows between tables, a one-cell caption row merged over its
// table's widest row, formats by nAlign (centre: bold and wrapped; right
// and justified: "#,##0.00", a text in the Italian number form becoming a
// number; left: wrapped), Tahoma 10 with thin borders everywhere, and each
// column nCellWidth / 12.75 pixels wide, at least 20.
void LayOutCells(const std::vector<TCelle4Excel>& Cells, TSpreadsheet& Book);

// LayOutCells into a new spreadsheet named after FilePath, saved to
// FilePath; false when it cannot be written.
bool WriteCellsToSpreadsheet(const std::vector<TCelle4Excel>& Cells, const QString& FilePath);

}  // namespace arv
