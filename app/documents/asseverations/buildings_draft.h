// The buildings draft of a dossier (document kind 4, also a piece of the
// dossier bundle): one table with a row per cadastral unit in UNITA's
// primary order, with its description, land-registry identifiers, surface,
// thousandths (condominium) or factors (two to four units) and its
// beneficiaries with their quotas; 9900 twips wide in both layouts.
//
// Threads: the user-interface thread, while the print form is modal.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace arv {

class PrintFormLogic;

// The heading of each column for DATI.TIPOLOGIA, in order; the single-unit
// layout has no thousandths columns.
QStringList BuildingsDraftHeadings(int Tipologia);
// The widths in twips, in the same order.
std::vector<int> BuildingsDraftWidths(int Tipologia);
// A surface or thousandths value: "0" for zero, else the number with
// Decimals decimals and thousands separators.
QString DraftNumberText(double Value, int Decimals);

// Composes the draft into Form.Toc1 after the table counter Counter (the
// new table takes Counter + 1), with the title block when FRONTESPIZIO is
// off or Counter is above 0. Engine errors pass on with the private UNITA
// closed. REQUIRES: Form was shown; the window's SOGGETTI is open.
void PrintBuildingsDraft(PrintFormLogic& Form, int Counter);

}  // namespace arv
