// The technical-fees annex of the economic summary: for one stage the
// professional fees, the "visto di conformità" and the other expenses, their
// split over the four categories of works and, when the dossier has
// SPESEPERINTERVENTO rows, the works amounts and fees of every intervention
// by category. The economic summary calls it (through its fees-table seam)
// after a section break, with the stage's options row of GESTIONESTAMPE
// current.
//
// Threads: the user-interface thread.
#pragma once

#include <QString>

namespace arv {

class PrintFormLogic;

// Writes the annex of Stage (1 to 4) after the table counter Counter;
// answers the counter after its last table. Engine errors (a missing field
// or table) pass on with the temporary table closed.
// REQUIRES: Form's GESTIONESTAMPE stands on the annex's options (32 to 35).
int PrintTechnicalFeesTable(PrintFormLogic& Form, int Stage, int Counter);

// The category shares of CATEGORIETARIFFARIO as printed: "EDI60;TER40;"
// gives "EDI: 60%", CR LF, "TER: 40%".
QString CategorySharesText(const QString& Shares);

// Installs PrintTechnicalFeesTable as the economic summary's fees table.
void RegisterTechnicalFeesTable();

}  // namespace arv
