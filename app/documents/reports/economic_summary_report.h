// The economic summary of one stage of a dossier (estimate or S.A.L.),
// composed into the print form's Toc1: the detail tables of the
// interventions (driving, driven on common parts, driven unit by unit, other
// interventions), a page break and the summary tables of the stage. With
// MODALITARIPARTIZIONESPESE 2 the technical-fees table of the stage follows
// in a new section, through a seam that the fees report fills.
//
// The amounts are read as stored: the dossier window has recomputed the
// stage (CalcolaTotaliInterventi) before the print form opens.
// Threads: the user-interface thread.
#pragma once

#include <QString>
#include <functional>

namespace arv {

class PrintFormLogic;

// A column of a generated table: heading, INTERVENTI field, width in twips
// and running total.
struct TColonne {
  QString cTitolo;
  QString cCampo;
  int nDimensione = 0;
  double nTotale = 0;
};

// The field prefix of a stage (1 PREVENTIVO, 2 SAL1, 3 SAL2, 4 SALFINALE)
// and the heading of its taxable-amount column; empty outside 1 to 4.
QString StagePrefix(int Stage);
QString StageAmountHeading(int Stage);

// The technical-fees table of Stage, written after the table counter
// Counter; answers the counter after its last table.
using TechnicalFeesTableRoutine = std::function<int(PrintFormLogic& Form, int Stage, int Counter)>;
// Sets the fees table (empty: none, the counter passes unchanged).
void SetTechnicalFeesTable(TechnicalFeesTableRoutine Routine);

// Composes the summary of Stage (1..4) after the table counter Counter,
// with its title block when WithTitle; answers the counter after the last
// table. The form's kind steers it: the S.A.L. emissions 25 to 27 apply the
// works-not-finished rule and leave out the other interventions. Engine
// errors (a missing field or table) pass on with the temporary tables
// closed. REQUIRES: Form was shown (its GESTIONESTAMPE stands on its kind).
int PrintEconomicSummary(PrintFormLogic& Form, int Stage, int Counter, bool WithTitle);

// Registers the report for the kinds 11 (estimate) and 6, 7, 8 (S.A.L. 1,
// 2 and final).
void RegisterEconomicSummaryReport();

}  // namespace arv
