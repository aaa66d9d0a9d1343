// The allocation of a stage by beneficiary: for every subject of the
// dossier a table of its rows by unit (DETTAGLIOSOGGETTI), then after a
// page break a table of its rows by intervention
// (DETTAGLIOINTERVENTISOGGETTI), both filled beforehand by the amount
// engine (CalcolaRipartizioneSoggetti). The frame's progress bar follows
// the subjects of each half.
//
// Threads: the user-interface thread, while the print form is modal.
#pragma once

#include "app/documents/allocation/allocation_reports.h"

namespace arv {

class IProgressBar;

// Both halves; Stage (1 to 4) is only the caller's: the tables hold the
// stage allocated last. With Counter 0 the bar is reset to the number of
// subjects and shown. Answers the id of the last table made. The bar is
// hidden at the end whatever happens; engine errors pass on.
int PrintBeneficiaryAllocation(const ReportTarget& Target, IProgressBar& Bar, int Stage, int Counter);
// The second half alone; BarShown: the bar is visible and is reset to 0
// with the number of subjects.
int PrintBeneficiaryInterventionAllocation(const ReportTarget& Target, IProgressBar& Bar, int Counter,
                                           bool BarShown = false);

}  // namespace arv
