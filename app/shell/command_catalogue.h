// The dossier command codes: the contract between the frame and the dossier
// window. Code n runs entry n - 1 of the window's ordered action list
// (kDossierActionSpecs of app/ui, whose names kDossierActions lists);
// kDossierCommands says which frame item sends which code. Both the frame
// (dispatch, menus) and the dossier windows read these tables; nothing else
// repeats them.
//
// Threads: any (constant data).
#pragma once

#include <array>
#include <string_view>

#include "app/ui/dossier_actions.h"

namespace arv {

// The dossier window's action list, in its fixed order: the names of the
// catalogue the window builds its actions from.
inline constexpr std::array<const char*, kDossierActionCount> kDossierActions = [] {
  std::array<const char*, kDossierActionCount> names{};
  for (size_t i = 0; i < names.size(); ++i) names[i] = kDossierActionSpecs[i].Name;
  return names;
}();

// A frame item that sends a dossier command with an empty parameter.
struct DossierCommand {
  int Code;
  const char* Item;
  const char* Caption;
  const char* Action;
};

// The code every file button of "Composizione documenti integrativi" sends,
// with the file's full path as parameter.
inline constexpr int kCodeComposizioneTestiBase = 22;

inline constexpr DossierCommand kDossierCommands[] = {
    {1, "btnTaglia", "&Taglia", "ActionTaglia"},
    {2, "btnCopia", "&Copia", "ActionCopia"},
    {3, "btnIncolla", "&Incolla", "ActionIncolla"},
    {4, "btnDuplica", "Duplica", "ActionDuplica"},
    {5, "btnAppendi", "Appendi", "ActionAppendi"},
    {6, "btnInserisci", "Inserisci", "ActionInserisci"},
    {7, "btnElimina", "Elimina", "ActionElimina"},
    {8, "btnSpostaSu", "Sposta su", "ActionSpostaSu"},
    {9, "btnSpostaGiu", "Sposta giù", "ActionSpostaGiu"},
    {10, "btnStampaCheckListSMB", "Check list Sismabonus ...", "ActionStampaCheckListSMB"},
    {11, "btnStampaBrogliaccioImmobili", "Stampa elenco unità immobiliari", "ActionStampaBrogliaccioImmobili"},
    {12, "btnStampaCheckListECB", "Check list Ecobonus ...", "ActionStampaCheckListECB"},
    {13, "btnImportaVisura", "Importazione dati da visura catastale (PDF) ...", "ActionImportaVisuraPDF"},
    {14, "btnImportazioneKEVO", "Importazione soggetti beneficiari da KEVO Studio Tecnico ...",
     "ActionImportazioneKEVO"},
    {15, "btnImportazioneTecnicoKEVO", "Importazione dati del tecnico da KEVO Studio Tecnico ...",
     "ActionImportazioneTecnicoKEVO"},
    {16, "btnImportazioneVUDA", "Importazione dati da VU.D.A. ...", "ActionImportaVUDA"},
    {17, "btnStampaFascicoloPratica", "Stampa fascicolo pratica ...", "ActionStampaFascicoloPratica"},
    {19, "btnImportaAltraPraticaKQ7", "Importazione dati da altra pratica ...",
     "ActionImportazioneDaAltraPraticaKQ7"},
    {20, "btnImportaKQ1", "Importazione dati da Arvenia Trasferimenti Immobiliari ...", "ActionImportaKQ1"},
    {21, "btnImportaKQ3", "Importazione dati da Arvenia Stime && Esecuzioni Immobiliari ...", "ActionImportaKQ3"},
    {23, "btnImportaKQ6", "Importazione dati da Arvenia Due Diligence Immobiliare ...", "ActionImportaKQ6"},
    {29, "btnImportazioneOrgKEVO", "Importazione soggetto organigramma da KEVO Studio Tecnico ...",
     "ActionImportazioneOrgKEVO"},
    {31, "btnStampaMassimali", "Stampa massimali di spesa ...", "ActionStampaMassimali"},
    {32, "btnStampaSAL1RIEPILOGO", "Riepilogativa ...", "ActionStampaSAL1RIEPILOGO"},
    {33, "btnStampaRipartizioneSpeseRiepilogo", "Riepilogativa ...", "ActionStampaRipartizioneSpeseRiepilogo"},
    {34, "btnStampaFascicoloAllegati", "Stampa fascicolo allegati ...", "ActionStampaFascicoloAllegati"},
    {35, "btnStampaSAL1QE", "Quadro economico ...", "ActionStampaSAL1QE"},
    {36, "btnStampaSAL2QE", "Quadro economico ...", "ActionStampaSAL2QE"},
    {37, "btnStampaSALFQE", "Quadro economico ...", "ActionStampaSALFINALEQE"},
    {38, "btnStampaAsseverazioneENEASALFINALE", "S.A.L. finale ...", "ActionStampaAsseverazioneENEASALFINALE"},
    {40, "btnStampaQE", "Stampa quadro economico ...", "ActionStampaQE"},
    {41, "btnStampaAsseverazioneENEASAL1", "S.A.L. numero 1 ...", "ActionStampaAsseverazioneENEASAL1"},
    {42, "btnStampaAsseverazioneENEASAL2", "S.A.L. numero 2 ...", "ActionStampaAsseverazioneENEASAL2"},
    {43, "btnStampaRipartizioneSpeseDettaglio", "Dettagliata ...", "ActionStampaRipartizioneSpeseDettaglio"},
    {45, "btnImportazioneQT5", "Importazione dati da Quotalis V ...", "ActionImportaQT5"},
    {46, "btnStampaSAL1DETTAGLIO", "Dettagliata ...", "ActionStampaSAL1DETTAGLIO"},
    {47, "btnStampaSAL2RIEPILOGO", "Riepilogativa", "ActionStampaSAL2RIEPILOGO"},
    {48, "btnStampaSAL2DETTAGLIO", "Dettagliata ...", "ActionStampaSAL2DETTAGLIO"},
    {49, "btnStampaSALFRIEPILOGO", "Riepilogativa ...", "ActionStampaSALFINALERIEPILOGO"},
    {50, "btnStampaSALFDETTAGLIO", "Dettagliata ...", "ActionStampaSALFINALEDETTAGLIO"},
    {52, "btnStampaSAL1DOC", "Documentazione contabile ...", "ActionStampaSAL1DOC"},
    {53, "btnStampaSAL2DOC", "Documentazione contabile ...", "ActionStampaSAL2DOC"},
    {54, "btnStampaSALFDOC", "Documentazione contabile ...", "ActionStampaSALFDOC"},
    {62, "btnStampaPreventivoRipartizioneSoggetti", "Per soggetto ...", "ActionStampaPreventivoRipartizioneSoggetti"},
    {63, "btnStampaSAL1RipartizioneSoggetti", "Per soggetto ...", "ActionStampaSAL1RipartizioneSoggetti"},
    {64, "btnStampaSAL2RipartizioneSoggetti", "Per soggetto ...", "ActionStampaSAL2RipartizioneSoggetti"},
    {65, "btnStampaSALFINALERipartizioneSoggetti", "Per soggetto ...", "ActionStampaSALFINALERipartizioneSoggetti"},
    {66, "btnStampaAsseverazioneSismaBonus", "Stampa asseverazione (allegato B)",
     "ActionStampaAsseverazioneSismaBonus"},
    {67, "btnStampaSALSismaBonus", "Stampa stato avanzamento lavori (allegato 1)", "ActionStampaSALSismaBonus"},
    {68, "btnStampaAttestazioneDLSismaBonus", "Stampa attestazione del Direttore dei lavori (allegato B1)",
     "ActionStampaAttestazioneDLSismaBonus"},
    {69, "btnStampaAttestazioneCollaudoSismaBonus",
     "Stampa attestazione del Collaudatore statico (allegato B2)", "ActionStampaAttestazioneCollaudoSismaBonus"},
    {70, "btnExportPQ4", "Creazione PSC per Pelagon Sicurezza Cantieri", "ActionExportPQ4"},
    {71, "btnImportazioneKPL", "Importazione soggetti beneficiari da KEVO Parcelle LT ...", "ActionImportazioneKPL"},
    {72, "btnImportazioneTXT_IMMOBILI", "Importazione unità immobiliari da file di testo ...",
     "ActionImportazioneTXT_IMMOBILI"},
    {73, "btnImportazioneTXT_SOGGETTI", "Importazione soggetti beneficiari da file di testo ...",
     "ActionImportazioneTXT_SOGGETTI"},
    {74, "btnImportazioneCLIPBOARD_IMMOBILI", "Importazione unità immobiliari da blocco degli appunti ...",
     "ActionImportazioneMEM_IMMOBILI"},
    {75, "btnImportazioneCLIPBOARD_SOGGETTI", "Importazione soggetti beneficiari da blocco degli appunti ...",
     "ActionImportazioneMEM_SOGGETTI"},
    {76, "btnStampaCILAS", "Stampa CILA Superbonus", "ActionStampaCILAS"},
    {80, "btnImportazioneOrgKEVOFULL", "Importazione organigramma da pratica di KEVO Studio Tecnico ...",
     "ActionImportazioneOrgKEVOFULL"},
    {81, "btnStampaCheckListBFC", "Check list Bonus facciate ...", "ActionStampaCheckListBFC"},
};

// The codes whose actions only the dossier window's own controls reach.
inline constexpr int kCodesNeverSent[] = {18, 24, 25, 26, 27, 28, 30, 39, 44, 51,
                                          55, 56, 57, 58, 59, 60, 61, 77, 78, 79};

namespace catalogue_detail {
constexpr bool ActionsAgree() {
  for (const DossierCommand& c : kDossierCommands) {
    if (c.Code < 1 || c.Code > static_cast<int>(kDossierActions.size())) return false;
    if (std::string_view(kDossierActions[c.Code - 1]) != c.Action) return false;
    for (int never : kCodesNeverSent)
      if (never == c.Code) return false;
  }
  return true;
}
}  // namespace catalogue_detail
static_assert(catalogue_detail::ActionsAgree(), "a command's action must be entry code - 1 of the action list");

// The command sent by frame item Item; nullptr when Item sends none.
const DossierCommand* FindDossierCommand(std::string_view Item);
// The code of Action in the action list; 0 when it has none.
int DossierActionCode(std::string_view Action);

}  // namespace arv
