// IDossierServices: what the opening and closing of a dossier window's
// tables asks of the check-list, CILAS and interventions code: loading the
// check-list and CILAS grids from their tables, storing them back, and
// rebuilding the interventions for the building type. DossierServicesStandIn
// is the plain implementation every dossier window starts with: it opens
// the tables and hands them to the window's grids, posts on saving, and
// counts the regenerations. The interventions subsystem replaces it.
//
// Threads: the user-interface thread.
#pragma once

#include <functional>

namespace arv {

class PraticaDocument;

class IDossierServices {
 public:
  virtual ~IDossierServices() = default;
  // When Doc.cCheckListTableName is set: opens CorvaneTableCHECKLIST on it
  // in the window's session and working folder (primary index) and rebuilds
  // the check-list grid from its rows; otherwise nothing.
  virtual void CaricaCheckList(PraticaDocument& Doc) = 0;
  // Writes the check-list grid's answers into CorvaneTableCHECKLIST and
  // posts it; the table stays open.
  virtual void SalvaCheckList(PraticaDocument& Doc) = 0;
  // The same for CorvaneTableCILAS over cCILASTableName and the CILAS grid
  // of page PageIndex.
  virtual void CaricaCILAS(PraticaDocument& Doc, int PageIndex) = 0;
  virtual void SalvaCILAS(PraticaDocument& Doc) = 0;
  // Rebuilds the dossier's interventions from the interventions wizard's
  // rules without showing the wizard.
  virtual void RegenerateInterventions(PraticaDocument& Doc) = 0;
};

class DossierServicesStandIn : public IDossierServices {
 public:
  void CaricaCheckList(PraticaDocument& Doc) override;
  // The window writes its grid back into the open table; a pending edit
  // is posted. The table stays open for the page's further edits.
  void SalvaCheckList(PraticaDocument& Doc) override;
  void CaricaCILAS(PraticaDocument& Doc, int PageIndex) override;
  // The window stores its CILAS grid (StoreCILASGrid), then the table is
  // posted and closed.
  void SalvaCILAS(PraticaDocument& Doc) override;
  // Counts the call and runs the installed interventions rebuild, whose
  // errors pass on; without one only counts.
  void RegenerateInterventions(PraticaDocument& Doc) override;

  int Regenerations = 0;
};

// The interventions rebuild of every dossier window's stand-in, installed
// by the program's main (and by tests) from the interventions layer; an
// empty function removes it. Threads: the user-interface thread.
using InterventionsRegenerator = std::function<void(PraticaDocument& Doc)>;
void SetInterventionsRegenerator(InterventionsRegenerator Regenerator);

}  // namespace arv
