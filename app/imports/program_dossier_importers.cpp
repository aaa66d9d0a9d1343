/*
 * Hands every import call of a dossier window to the free function of the same name in namespace
 * arv, adding the context, services and parent widget stored at construction. The arv:: prefix is
 * needed: inside a member the unqualified name finds the member itself, which hides the free
 * function. No state is kept between calls, so they may come in any order, and errors pass through
 * to the window.
 */
#include "app/imports/program_dossier_importers.h"

#include "app/imports/elenco_soggetti_form.h"
#include "app/imports/importa_kq1_form.h"
#include "app/imports/importa_kq3_form.h"
#include "app/imports/importa_kq7_form.h"
#include "app/imports/importa_qte_form.h"
#include "app/imports/importa_pf5_form.h"
#include "app/imports/importa_txt_form.h"
#include "app/imports/importa_visure_form.h"
#include "app/imports/pgx_import_logic.h"
#include "app/imports/importa_vuda_form.h"

namespace arv {

// The answer tells whether the survey was read, not what the user did in the dialog. The dialog
// callback runs only after a successful reading and when Units is not null, so a call without
// Units just reads and reports.
bool ProgramDossierImporters::ImportCadastralSurvey(const QString& FileName, corvane::TDataSet* Units,
                                                    corvane::TDataSet* Subjects, bool lXLS, int nTipologia,
                                                    bool lSilent) {
  return arv::ImportCadastralSurvey(context_, services_, FileName, Units, Subjects, lXLS, nTipologia, lSilent,
                                    [this](SurveyImportLogic& Logic) { ShowSurveyDialog(Logic, parent_); });
}

// The dialog goes in as a callback, so the import logic needs no widget type; the lambda only adds
// the parent window.
void ProgramDossierImporters::ImportVudaFile(corvane::TDataSet& Subjects, corvane::TDataSet& Units,
                                             const QString& FileName, int nTipologia) {
  arv::ImportVudaFile(context_, services_, Subjects, Units, FileName, nTipologia,
                      [this](VudaImportLogic& Logic) { ShowVudaDialog(Logic, parent_); });
}

void ProgramDossierImporters::ImportTextWizard(const QString& Source, corvane::TDataSet& Destination,
                                               const QString& DestinationTable) {
  arv::ImportTextWizard(context_, services_, Source, Destination, DestinationTable, parent_);
}

bool ProgramDossierImporters::ImportFromOtherDossier(IDossierWindow& Window, const QString& FileName) {
  return arv::ImportFromOtherDossier(context_, services_, Window, FileName, parent_);
}

bool ProgramDossierImporters::ImportKQ1Document(IDossierWindow& Window, const QString& FileName,
                                                const QString& Caption) {
  return arv::ImportKQ1Document(context_, services_, Window, FileName, Caption, parent_);
}

bool ProgramDossierImporters::ImportKQ3Document(IDossierWindow& Window, const QString& FileName) {
  return arv::ImportKQ3Document(context_, services_, Window, FileName, parent_);
}

bool ProgramDossierImporters::ImportQTEDocument(IDossierWindow& Window, const QString& FileName) {
  return arv::ImportQTEDocument(context_, services_, Window, FileName, parent_);
}

void ProgramDossierImporters::ImportPF5Document(IDossierWindow& Window, int nTipo) {
  arv::ImportPF5Document(context_, services_, Window, nTipo, parent_);
}

// Takes no parent widget, unlike its neighbours.
void ProgramDossierImporters::ImportPGXDocument(IDossierWindow& Window) {
  arv::ImportPGXDocument(context_, services_, Window);
}

void ProgramDossierImporters::ShowSubjectList(corvane::TDataSet& Subjects, const QString& DataFolder) {
  arv::ShowSubjectList(services_, Subjects, DataFolder, parent_);
}

// The caller owns the result and sees only the interface. Parent is kept as a plain pointer and is
// not owned.
std::unique_ptr<IDossierImporters> MakeProgramDossierImporters(AppContext& Context, IAppServices& Services,
                                                               QWidget* Parent) {
  return std::make_unique<ProgramDossierImporters>(Context, Services, Parent);
}

}  // namespace arv
