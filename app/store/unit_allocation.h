// The allocation of a stage over the units of the building
// (PraticaDocument::CalcolaRipartizioneSpese, defined in unit_allocation.cpp)
// and over the units' beneficiaries (CalcolaRipartizioneSoggetti, in
// subject_allocation.cpp). Both read the amounts the stage totals have just
// written and rebuild their detail tables (DETTAGLIOUNITA; DETTAGLIOSOGGETTI
// and DETTAGLIOINTERVENTISOGGETTI), which hold the stage allocated last.
//
// Threads: the user-interface thread of the dossier window.
#pragma once

#include <memory>
#include <string>

namespace corvane {
class TCorvaneTable;
}

namespace arv {

class PraticaDocument;

// A table object of an allocation run's own: Name of Window's working
// folder in its session, open on IndexName (empty: the primary index).
std::unique_ptr<corvane::TCorvaneTable> OpenRunTable(PraticaDocument& Window, const std::string& Name,
                                                     const std::string& IndexName, bool Exclusive);

// Multi-unit buildings (DATI.TIPOLOGIA 1 "Condominio" and 4) share the
// common parts by thousandths; every other type is a single-unit building.
inline bool IsMultiUnitBuilding(int Tipologia) { return Tipologia == 1 || Tipologia == 4; }

// The sort key of a DETTAGLIOINTERVENTISOGGETTI code: the driven works on
// common parts ("B"), then the driving and private driven works ("C"), both
// with a two-digit number, then the other bonuses ("Z"); other keys (the
// "ZZZZZ" total) unchanged.
std::string SubjectCodeSortKey(const std::string& Key);

}  // namespace arv
