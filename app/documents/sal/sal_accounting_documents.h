// The accounting documents of one S.A.L. (invoices, bank transfers, bills
// of quantities, final accounts, others) as the print form composes them:
// a title and one table of the dossier's DOCCONTABILE rows of the stage, in
// date order and, on one date, in the order they were entered.
//
// Threads: the user-interface thread, while the print form is modal.
#pragma once

#include <QString>

#include "app/documents/allocation/allocation_reports.h"

namespace arv {

// The printed type of a document: "FATTURA", "BONIFICO", "COMPUTO METRICO",
// "CONSUNTIVO" for 1 to 4; for 5 the free text Altro with a to z in capitals
// (other characters as they are), "ALTRO" when it is empty; empty otherwise.
QString AccountingDocumentType(int Tipo, const QString& Altro);

// The description cell: "Fornitore: <supplier> (<VAT number>)" when there is
// a supplier, then "Soggetti: <subjects>" when there are subjects, the two
// parts joined by CR LF.
QString AccountingDocumentDescription(const QString& Supplier, const QString& VatNumber, const QString& Subjects);

// Composes the documents of S.A.L. SalNumber (1, 2, 3 final) after the
// table counter Counter, reading the fonts and the title from the target's
// options row: with Counter 0 the control's default font is set and the
// title is left to the frontispiece when FRONTESPIZIO is on; above 0 the
// title is always written and the default font stays. Answers the id of
// the last table made (Counter when the stage has no document). Engine
// errors pass on; the private table is freed on every path.
int PrintSalAccountingDocuments(const ReportTarget& Target, int SalNumber, int Counter);

}  // namespace arv
