// The allocation of a stage's expenses over the units of the building, as
// the print form composes it: PrintAllocationSummary (one table, a row per
// unit and a totals row) and PrintAllocationDetail (a table per unit with
// its allocation rows). Both read what the amount engine stored in UNITA
// and DETTAGLIOUNITA for the stage (CalcolaRipartizioneSpese ran just
// before) and only write into the form's control.
//
// Threads: the user-interface thread, while the print form is modal.
#pragma once

#include <QString>
#include <functional>
#include <vector>

#include "app/documents/allocation/allocation_columns.h"

namespace corvane {
class TDataSet;
class TField;
}  // namespace corvane

namespace arv {

class AppContext;
class PraticaDocument;
class PrintFormLogic;
class TerControl;

// What a report writes into and reads from: the print form's control, the
// dossier window (session and working folder), the kind's GESTIONESTAMPE
// row (FONTNAME, FONTSIZE, FRONTESPIZIO, DESCRIZIONE), the form's DATI
// record, the kind and the form's title.
struct ReportTarget {
  TerControl& Ter;
  PraticaDocument& Window;
  corvane::TDataSet& Options;
  corvane::TDataSet& Dati;
  int nIDStampa;
  QString& cTitoloStampa;
};
ReportTarget TargetOf(PrintFormLogic& Form);

// The start both allocation reports share: FONTNAME at FONTSIZE - 1 as the
// current font (also the control's default with AsDefault) and, when
// FRONTESPIZIO is off or Counter is above 0, the title DESCRIZIONE centred
// in bold underline at FONTSIZE + 6 followed by three line breaks; the
// title becomes cTitoloStampa.
void WriteReportStart(const ReportTarget& Target, int Counter, bool AsDefault);

// A cell of the allocation tables (row height 350, borders 10, no colours):
// a heading is centred on vertical code 1, a text left and a number right
// aligned on vertical code 2.
enum class CellStyle { Heading, Text, Number };
void WriteReportCell(TerControl& Ter, int Table, int Row, int Column, int Width, const QString& Text,
                     CellStyle Style);
// The caret after the table and one line break.
void EndReportTable(TerControl& Ter);
// Row 0 of Table: Caption as one heading cell of the full width; row 1: the
// columns' headings. Both in bold, which stays on.
void WriteCaptionAndHeadings(TerControl& Ter, int Table, const QString& Caption,
                             const std::vector<TColonne>& Columns);
// From row 2 of Table, every row of Detail (from its first) whose
// description Fields[0] is not empty: in bold when it begins with
// "TOTALE", the amounts of Fields[1...] by their columns' kinds, except
// the columns for which Blank answers true, which stay empty. The rows with
// an empty description are skipped; bold is off at the end.
void WriteAmountRows(TerControl& Ter, int Table, corvane::TDataSet& Detail, const std::vector<TColonne>& Columns,
                     const std::vector<corvane::TField*>& Fields, const std::function<bool(size_t Column)>& Blank);

// Stage 1 to 4; Counter is the id of the last table made so far (0 for a
// new document). Both answer the id of the last table made. Engine errors
// pass on; the private tables are freed on every path.
int PrintAllocationSummary(const ReportTarget& Target, int Stage, int Counter);
int PrintAllocationDetail(const ReportTarget& Target, int Stage, int Counter);

// Registers the allocation reports for their kinds: the summary for 5, 15,
// 17, 19, the detail for 14, 16, 18, 20 and the allocation by beneficiary
// for 28 to 31, whose progress goes to Context's progress bar.
// REQUIRES: Context outlives the registrations.
void RegisterAllocationReports(AppContext& Context);

}  // namespace arv
