// The check-list report (document kinds 1, -1 and -2): the dossier's check
// list ECOBONUS, SISMABONUS or BONUSFACCIATE laid out as one table per
// top-level category, composed into the print form's Toc1. A category row
// is one light blue cell; sub-categories and their items follow with the
// items indented; value items show their answer (amounts in the currency
// form), check items their two boxes.
//
// Threads: the user-interface thread, while the print form is modal.
#pragma once

#include <QString>

namespace arv {

class PrintFormLogic;

// The check-list table of a kind: "ECOBONUS" for 1, "SISMABONUS" for -1,
// "BONUSFACCIATE" for any other.
QString ChecklistTableName(int Kind);
// The text of a numeric answer: the number in the currency form with two
// decimals ("€ 1.234,50"), empty for 0; the answer may be written with a
// "." or an Italian "," decimal. A text that is no number stays as it is.
QString ChecklistAmountText(const QString& Answer);

// Composes the check list of Form.nIDStampa after its title block (when
// FRONTESPIZIO is off). An empty check list gives the title alone. Engine
// errors pass on with the private tables closed.
// REQUIRES: Form was shown (its GESTIONESTAMPE stands on the kind's row).
void PrintChecklist(PrintFormLogic& Form);

// Registers the report for the kinds 1, -1 and -2.
void RegisterChecklistReport();

}  // namespace arv
