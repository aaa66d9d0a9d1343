// The dossier bundle (document kind 21): in one document the dossier's
// descriptive tables (subject of the works, drafting technician,
// organisation chart, beneficiaries) and every economic report it has data
// for: the buildings draft, the spending caps, the estimate's summary in
// landscape, and for each S.A.L. with a stored total its summary; for a
// building of several units also the allocations of each stage printed.
// Each embedded report runs on its own GESTIONESTAMPE row; the options
// stand on record 21 again afterwards, however the composition ends.
//
// Threads: the user-interface thread, while the print form is modal.
#pragma once

#include <vector>

namespace arv {

class PrintFormLogic;

// The GESTIONESTAMPE rows the bundle's reports run on.
inline constexpr int kBundleRow = 21, kBuildingsDraftRow = 4, kSpendingCapsRow = 3, kEstimateSummaryRow = 11;
inline constexpr int kEstimateAllocationSummaryRow = 5, kEstimateAllocationDetailRow = 14;
// For S.A.L. 1, 2 and final: the stage, its DATI total and its three rows.
struct BundleSal {
  int Stage;
  const char* TotalField;
  int SummaryRow, AllocationSummaryRow, AllocationDetailRow;
};
inline constexpr BundleSal kBundleSals[] = {
    {2, "SAL1TOTALEINTERVENTI", 6, 15, 16},
    {3, "SAL2TOTALEINTERVENTI", 7, 17, 18},
    {4, "SALFINALETOTALEINTERVENTI", 8, 19, 20},
};

// The S.A.L. stages whose stored total in the window's DATI is above 0, in
// order, read before any recomputation.
std::vector<int> BundleSalStages(PrintFormLogic& Form);

// Composes the bundle into Form.Toc1 after the frontispiece. A S.A.L. that
// is printed is first recomputed on the dossier window (stage totals and,
// for a building of several units, the allocation over units), so its
// totals stay in DATI. A row of the options that does not exist raises
// std::runtime_error naming it; engine errors pass on.
// REQUIRES: Form was shown for kind 21; the window's SOGGETTI, UNITA,
// INTERVENTI, DETTAGLIOUNITA, ORGANIGRAMMA and PROFESSIONISTA are open.
void ComposeDossierBundle(PrintFormLogic& Form);

// Registers the bundle for kind 21.
void RegisterDossierBundle();

}  // namespace arv
