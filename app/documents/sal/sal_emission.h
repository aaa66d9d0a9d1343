// The emission document of a S.A.L. (kinds 25, 26, 27): the title of the
// emission's print options, then one section per embedded report of the
// stage: its economic summary, and for a building of several units the
// allocation summary, the allocation detail and the allocation by
// beneficiary; last, in landscape, the economic summary of the estimate.
// Each report runs with the print options on its own GESTIONESTAMPE row
// and takes its fonts and title from it; the options stand on the
// emission's row again afterwards, and the form's title is the emission's,
// also when a report raises. The print form's dispatcher writes the result
// into the stage's fixed file.
//
// RegisterSalReports registers it, with the accounting documents of kinds
// 22 to 24. Threads: the user-interface thread, while the print form is modal.
#pragma once

namespace arv {

class AppContext;
class IProgressBar;
class PrintFormLogic;

// The GESTIONESTAMPE rows of the emission of SalNumber (1, 2, 3 final) and
// of its embedded reports, in the order the document uses them.
struct SalEmissionRows {
  int Emission;            // 25, 26, 27
  int StageSummary;        // 6, 7, 8
  int AllocationSummary;   // 15, 17, 19
  int AllocationDetail;    // 16, 18, 20
  int Beneficiaries;       // 29, 30, 31
  int EstimateSummary;     // 11
};
SalEmissionRows EmissionRows(int SalNumber);

// Appends the emission document of SalNumber to Form's Toc1. Bar shows the
// progress of the allocation by beneficiary. A row of the options that does
// not exist raises std::runtime_error naming it; engine errors pass on.
// REQUIRES: Form was shown for the emission kind; SalNumber 1 to 3.
void ComposeSalEmission(PrintFormLogic& Form, int SalNumber, IProgressBar& Bar);

// Registers the emission for 25 to 27 (the progress on Context's bar) and
// the accounting documents for 22 to 24. REQUIRES: Context outlives them.
void RegisterSalReports(AppContext& Context);

}  // namespace arv
