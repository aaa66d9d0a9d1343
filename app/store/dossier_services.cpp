/*
 * Moves check-list and CILAS data between a dossier's tables and the window's grids, and forwards
 * interventions rebuilds to an installed function. Loading opens the table before the grid is
 * built from it. That function is shared by all instances, while Regenerations counts per object.
 */
#include "app/store/dossier_services.h"

#include "app/store/dossier_tables.h"
#include "app/store/pratica_document.h"
#include "app/store/record_helpers.h"
#include "engine/dataset/corvane_table.h"

namespace arv {

namespace {

// Opens Table on Name in Doc's session and working folder; false for an
// empty name.
bool OpenShownTable(PraticaDocument& Doc, corvane::TCorvaneTable& Table, const QString& Name) {
  if (Name.isEmpty()) return false;
  OpenDossierTable(Table, Doc.CorvaneSessionPRATICA, Doc.cArchivioPath.toStdString(), Name.toStdString(), "", false);
  return true;
}

// Being local, the static is constructed on first use, so installing a function works even during
// start-up. The reference lets SetInterventionsRegenerator assign through it.
InterventionsRegenerator& Regenerator() {
  static InterventionsRegenerator regenerator;
  return regenerator;
}

void PostAndClose(corvane::TCorvaneTable& Table) {
  PostIfEditing(&Table);
  Table.Close();
}

}  // namespace

void DossierServicesStandIn::CaricaCheckList(PraticaDocument& Doc) {
  if (OpenShownTable(Doc, *Doc.CorvaneTableCHECKLIST, Doc.cCheckListTableName))
    Doc.Window().RebuildCheckListGrid(*Doc.CorvaneTableCHECKLIST);
}

void DossierServicesStandIn::SalvaCheckList(PraticaDocument& Doc) {
  corvane::TCorvaneTable* table = Doc.CorvaneTableCHECKLIST;
  // Saving without an open check-list is allowed and does nothing.
  if (table == nullptr || !table->Active()) return;
  PostIfEditing(table);
  Doc.Window().WriteCheckListGrid(*table);
}

void DossierServicesStandIn::CaricaCILAS(PraticaDocument& Doc, int PageIndex) {
  if (OpenShownTable(Doc, *Doc.CorvaneTableCILAS, Doc.cCILASTableName))
    Doc.Window().RebuildCILASGrid(*Doc.CorvaneTableCILAS, PageIndex);
}

void DossierServicesStandIn::SalvaCILAS(PraticaDocument& Doc) {
  // The grid is stored first, because PostAndClose then closes the table.
  Doc.Window().StoreCILASGrid();
  PostAndClose(*Doc.CorvaneTableCILAS);
}

void DossierServicesStandIn::RegenerateInterventions(PraticaDocument& Doc) {
  // Counted before the call, so a rebuild that throws is counted too.
  ++Regenerations;
  if (Regenerator()) Regenerator()(Doc);
}

void SetInterventionsRegenerator(InterventionsRegenerator Value) { Regenerator() = std::move(Value); }

}  // namespace arv
