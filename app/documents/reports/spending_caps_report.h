// The spending caps of a dossier (document kind 3, also a chapter of the
// dossier bundle): for the groups of interventions of INTERVENTI the
// admissible expense and the maximum deduction, in up to five sections
// (driving, driven on common parts, driven per unit, other on common parts,
// other per unit), composed into the print form's Toc1.
//
// Threads: the user-interface thread, while the print form is modal.
#pragma once

namespace arv {

class PrintFormLogic;

// Composes the caps with the tables numbered from Counter + 1, with the
// title block when FRONTESPIZIO is off or Counter is above 0 (the title,
// DESCRIZIONE, becomes cTitoloStampa); answers the id of the last table
// (Counter when none is made). A single-unit building writes one table of
// its driven rows, without the common-part rows of the second section.
// Engine errors pass on with the private tables closed.
// REQUIRES: Form was shown (its GESTIONESTAMPE stands on the row to use).
int PrintSpendingCaps(PrintFormLogic& Form, int Counter);

// Registers the report for kind 3.
void RegisterSpendingCapsReport();

}  // namespace arv
