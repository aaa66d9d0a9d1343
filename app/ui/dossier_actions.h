// The dossier command catalogue: the 81 actions of the dossier window's
// action list in their fixed order. Command code n is entry n - 1; the frame
// (menus, toolbar, dispatch) and the dossier window both read this table,
// so a frame item and the window action it runs cannot drift apart.
//
// Caption: the text of the action's menu items ("&&" shows one "&").
// Handler: the execute handler; actions that share one tell their runs
// apart by the sender. Hint: the hint the action starts with (the first
// command replaces it). Image: a freedesktop icon name, or null.
//
// Threads: any (constant data).
#pragma once

#include <array>
#include <string_view>

namespace arv {

// Describes the dossier window's actions as constant data and finds an action's position by its
// name. The position in the table is the only link between an action and its command code, as no
// entry stores a number: ActionTaglia is entry 0 and so command 1. Inserting, removing or
// reordering entries therefore renumbers the commands behind that place, while a new entry at the
// end leaves the earlier codes alone. The members point to string literals, which live as long as
// the program, so nothing has to be copied or freed.
struct DossierActionSpec {
  // The key DossierActionIndex searches by. It must not be null, because the search reads it as
  // text, and it must stay unique, because the search stops at the first match and a second entry
  // of the same name could not be reached.
  const char* Name;
  // Not fit to identify an action: ActionImportazioneTXT_IMMOBILI and
  // ActionImportazioneTXT_SOGGETTI both read "Importa da file di testo ...". Several print
  // actions, such as ActionStampaQE, simply carry their name here. A literal ampersand has to be
  // doubled, as in the caption of ActionImportaKQ3.
  const char* Caption;
  // Often the name followed by "Execute", but it cannot be built that way: ActionCopia and
  // ActionIncolla run ActionTagliaExecute, and the check list prints ending in SMB and BFC run
  // ActionStampaCheckListECBExecute. Changing what such a handler does affects all the actions
  // that name it.
  const char* Handler;
  // Null except in the first nine entries, so test it before turning it into a string. It may
  // differ from the caption: ActionSpostaSu reads "Sposta in Alto" but hints "Sposta su".
  const char* Hint;
  // Null for actions without an icon, such as ActionRinomina's neighbour ActionAppendiArchivio.
  // Icons repeat, for instance "edit-copy" for both ActionCopia and ActionDuplica, so they do not
  // tell actions apart.
  const char* Image;
};

// Must change together with the table. With too many entries the array does not compile, but with
// too few it does: the remaining entries are then filled with null pointers, and
// DossierActionIndex would read a null name as text when it reached one.
inline constexpr int kDossierActionCount = 81;

// The strings in each entry go by position: name, caption, handler, hint, image. All five have the
// same type, so two swapped strings compile without a word. Related actions are not always
// neighbours: the check list prints are commands 10, 12 and 81, while the four copy sources are
// commands 57 to 60. Do not regroup entries for looks, since that changes their codes. The outer
// braces belong to std::array and the second pair to the plain array inside it.
inline constexpr std::array<DossierActionSpec, kDossierActionCount> kDossierActionSpecs = {{
    {"ActionTaglia", "Taglia", "ActionTagliaExecute", "Taglia", "edit-cut"},
    {"ActionCopia", "Copia", "ActionTagliaExecute", "Copia", "edit-copy"},
    {"ActionIncolla", "Incolla", "ActionTagliaExecute", "Incolla", "edit-paste"},
    {"ActionDuplica", "Duplica", "ActionDuplicaExecute", "Duplica", "edit-copy"},
    {"ActionAppendi", "Appendi", "ActionAppendiExecute", "Appendi", "list-add"},
    {"ActionInserisci", "Inserisci", "ActionAppendiExecute", "Inserisci", "list-add"},
    {"ActionElimina", "Elimina", "ActionEliminaExecute", "Elimina", "list-remove"},
    {"ActionSpostaSu", "Sposta in Alto", "ActionSpostaSuExecute", "Sposta su", "go-up"},
    {"ActionSpostaGiu", "Sposta in Basso", "ActionSpostaSuExecute", "Sposta giu", "go-down"},
    {"ActionStampaCheckListSMB", "ActionStampaCheckListSMB", "ActionStampaCheckListECBExecute", nullptr, "document-print"},
    {"ActionStampaBrogliaccioImmobili", "Stampa brogliaccio immobili ...", "ActionStampaBrogliaccioImmobiliExecute", nullptr, "document-print"},
    {"ActionStampaCheckListECB", "ActionStampaCheckListECB", "ActionStampaCheckListECBExecute", nullptr, "document-print"},
    {"ActionImportaVisuraPDF", "Importa da visura catastale (PDF) ...", "ActionImportaVisuraPDFExecute", nullptr, "document-open"},
    {"ActionImportazioneKEVO", "Importa da KEVO Studio Tecnico ...", "ActionImportazioneKEVOExecute", nullptr, "document-open"},
    {"ActionImportazioneTecnicoKEVO", "Importa da KEVO Studio Tecnico ...", "ActionImportazioneTecnicoKEVOExecute", nullptr, "document-open"},
    {"ActionImportaVUDA", "Importa da VU.D.A. ...", "ActionImportaVUDAExecute", nullptr, "document-open"},
    {"ActionStampaFascicoloPratica", "ActionStampaFascicoloPratica", "ActionStampaFascicoloPraticaExecute", nullptr, "document-print"},
    {"ActionImportaPGX", "Importa da Pelagon Certificazione Energetica ...", "ActionImportaPGXExecute", nullptr, "document-open"},
    {"ActionImportazioneDaAltraPraticaKQ7", "Importa da altra pratica ...", "ActionImportazioneDaAltraPraticaKQ7Execute", nullptr, "document-open"},
    {"ActionImportaKQ1", "Importa da Arvenia Trasferimenti Immobiliari ...", "ActionImportaKQ1Execute", nullptr, "document-open"},
    {"ActionImportaKQ3", "Importa da Arvenia Stime && Esecuzioni Immobiliari ..", "ActionImportaKQ3Execute", nullptr, "document-open"},
    {"ActionComposizioneTestiBase", "ActionComposizioneTestiBase", "ActionComposizioneTestiBaseExecute", nullptr, nullptr},
    {"ActionImportaKQ6", "Importa da Arvenia Due Diligence Immobiliare ...", "ActionImportaKQ6Execute", nullptr, "document-open"},
    {"ActionRinomina", "Rinomina ...", "ActionRinominaExecute", nullptr, "document-edit"},
    {"ActionAppendiArchivio", "Importa da archivio ...", "ActionAppendiArchivioExecute", nullptr, nullptr},
    {"ActionVisualizzaEditor", "Visualizza dettaglio ...", "ActionVisualizzaEditorExecute", nullptr, "document-properties"},
    {"ActionRicercaImmobile", "Ricerca immobile ...", "ActionRicercaImmobileExecute", nullptr, "edit-find"},
    {"ActionInserisciArchivioProfessionista", "Inserisci in archivio professionisti", "ActionInserisciArchivioProfessionistaExecute", nullptr, nullptr},
    {"ActionImportazioneOrgKEVO", "Importa soggetto da KEVO Studio Tecnico ...", "ActionImportazioneOrgKEVOExecute", nullptr, "document-open"},
    {"ActionImportaPF5", "Importa da Pelagon Computo ...", "ActionImportaPF5Execute", nullptr, "document-open"},
    {"ActionStampaMassimali", "ActionStampaMassimali", "ActionStampaMassimaliExecute", nullptr, "document-print"},
    {"ActionStampaSAL1RIEPILOGO", "ActionStampaSAL1RIEPILOGO", "ActionStampaSAL1RIEPILOGOExecute", nullptr, "document-print"},
    {"ActionStampaRipartizioneSpeseRiepilogo", "ActionStampaRipartizioneSpeseRiepilogo", "ActionStampaRipartizioneSpeseRiepilogoExecute", nullptr, "document-print"},
    {"ActionStampaFascicoloAllegati", "ActionStampaFascicoloAllegati", "ActionStampaFascicoloAllegatiExecute", nullptr, "document-print"},
    {"ActionStampaSAL1QE", "ActionStampaSAL1QE", "ActionStampaSAL1QEExecute", nullptr, "document-print"},
    {"ActionStampaSAL2QE", "ActionStampaSAL2QE", "ActionStampaSAL2QEExecute", nullptr, "document-print"},
    {"ActionStampaSALFINALEQE", "ActionStampaSALFINALEQE", "ActionStampaSALFINALEQEExecute", nullptr, "document-print"},
    {"ActionStampaAsseverazioneENEASALFINALE", "ActionStampaAsseverazioneENEASALFINALE", "ActionStampaAsseverazioneENEASALFINALEExecute", nullptr, "document-print"},
    {"ActionWizardInterventi", "Aggiorna elenco tipologie interventi Superbonus ...", "ActionWizardInterventiExecute", nullptr, nullptr},
    {"ActionStampaQE", "ActionStampaQE", "ActionStampaQEExecute", nullptr, "document-print"},
    {"ActionStampaAsseverazioneENEASAL1", "ActionStampaAsseverazioneENEASAL1", "ActionStampaAsseverazioneENEASAL1Execute", nullptr, "document-print"},
    {"ActionStampaAsseverazioneENEASAL2", "ActionStampaAsseverazioneENEASAL2", "ActionStampaAsseverazioneENEASAL2Execute", nullptr, "document-print"},
    {"ActionStampaRipartizioneSpeseDettaglio", "ActionStampaRipartizioneSpeseDettaglio", "ActionStampaRipartizioneSpeseDettaglioExecute", nullptr, "document-print"},
    {"ActionEsportaGridXLS", "Esporta in Excel ...", "ActionEsportaGridXLSExecute", nullptr, "x-office-spreadsheet"},
    {"ActionImportaQT5", "Importa da Quotalis V ...", "ActionImportaQT5Execute", nullptr, "document-open"},
    {"ActionStampaSAL1DETTAGLIO", "ActionStampaSAL1DETTAGLIO", "ActionStampaSAL1DETTAGLIOExecute", nullptr, "document-print"},
    {"ActionStampaSAL2RIEPILOGO", "ActionStampaSAL2RIEPILOGO", "ActionStampaSAL2RIEPILOGOExecute", nullptr, "document-print"},
    {"ActionStampaSAL2DETTAGLIO", "ActionStampaSAL2DETTAGLIO", "ActionStampaSAL2DETTAGLIOExecute", nullptr, "document-print"},
    {"ActionStampaSALFINALERIEPILOGO", "ActionStampaSALFINALERIEPILOGO", "ActionStampaSALFINALERIEPILOGOExecute", nullptr, "document-print"},
    {"ActionStampaSALFINALEDETTAGLIO", "ActionStampaSALFINALEDETTAGLIO", "ActionStampaSALFINALEDETTAGLIOExecute", nullptr, "document-print"},
    {"ActionCARICACHL", "Carica un diverso modello di check list ...", "ActionCARICACHLExecute", nullptr, nullptr},
    {"ActionStampaSAL1DOC", "ActionStampaSAL1DOC", "ActionStampaSAL1DOCExecute", nullptr, "document-print"},
    {"ActionStampaSAL2DOC", "ActionStampaSAL2DOC", "ActionStampaSAL2DOCExecute", nullptr, "document-print"},
    {"ActionStampaSALFDOC", "ActionStampaSALFDOC", "ActionStampaSALFDOCExecute", nullptr, "document-print"},
    {"ActionStampaSAL1SUPERBONUS", "ActionStampaSAL1SUPERBONUS", "ActionStampaSAL1SUPERBONUSExecute", nullptr, "document-print"},
    {"ActionApriSAL", "Apri documento ...", "ActionApriSALExecute", nullptr, "document-open"},
    {"ActionCopiaDaProgetto", "Progetto", "ActionCopiaDaProgettoExecute", nullptr, nullptr},
    {"ActionCopiaDaSAL1", "S.A.L. n. 1", "ActionCopiaDaProgettoExecute", nullptr, nullptr},
    {"ActionCopiaDaSAL2", "S.A.L. n. 2", "ActionCopiaDaProgettoExecute", nullptr, nullptr},
    {"ActionCopiaDaSALFinale", "S.A.L. finale", "ActionCopiaDaProgettoExecute", nullptr, nullptr},
    {"ActionAzzeraImporti", "Azzera importi", "ActionAzzeraImportiExecute", nullptr, "edit-clear"},
    {"ActionStampaPreventivoRipartizioneSoggetti", "Stampa ripartizione per soggetto ...", "ActionStampaPreventivoRipartizioneSoggettiExecute", nullptr, "document-print"},
    {"ActionStampaSAL1RipartizioneSoggetti", "Stampa ripartizione per soggetto ...", "ActionStampaSAL1RipartizioneSoggettiExecute", nullptr, "document-print"},
    {"ActionStampaSAL2RipartizioneSoggetti", "Stampa ripartizione per soggetto ...", "ActionStampaSAL2RipartizioneSoggettiExecute", nullptr, "document-print"},
    {"ActionStampaSALFINALERipartizioneSoggetti", "Stampa ripartizione per soggetto ...", "ActionStampaSALFINALERipartizioneSoggettiExecute", nullptr, "document-print"},
    {"ActionStampaAsseverazioneSismaBonus", "Stampa asseverazione Sismabonus", "ActionStampaAsseverazioneSismaBonusExecute", nullptr, "document-print"},
    {"ActionStampaSALSismaBonus", "Stampa SAL Sismabonus", "ActionStampaSALSismaBonusExecute", nullptr, "document-print"},
    {"ActionStampaAttestazioneDLSismaBonus", "Stampa attestazione DL Sismabonus", "ActionStampaAttestazioneDLSismaBonusExecute", nullptr, "document-print"},
    {"ActionStampaAttestazioneCollaudoSismaBonus", "Stampa attestazione collaudatore Sismabonus", "ActionStampaAttestazioneCollaudoSismaBonusExecute", nullptr, "document-print"},
    {"ActionExportPQ4", "ActionExportPQ4", "ActionExportPQ4Execute", nullptr, nullptr},
    {"ActionImportazioneKPL", "Importa da KEVO Parcelle LT ...", "ActionImportazioneKPLExecute", nullptr, "document-open"},
    {"ActionImportazioneTXT_IMMOBILI", "Importa da file di testo ...", "ActionImportazioneTXT_IMMOBILIExecute", nullptr, "document-open"},
    {"ActionImportazioneTXT_SOGGETTI", "Importa da file di testo ...", "ActionImportazioneTXT_SOGGETTIExecute", nullptr, "document-open"},
    {"ActionImportazioneMEM_IMMOBILI", "Importa da blocco degli appunti ...", "ActionImportazioneMEM_IMMOBILIExecute", nullptr, "document-open"},
    {"ActionImportazioneMEM_SOGGETTI", "Importa da blocco degli appunti ...", "ActionImportazioneMEM_SOGGETTIExecute", nullptr, "document-open"},
    {"ActionStampaCILAS", "ActionStampaCILAS", "ActionStampaCILASExecute", nullptr, "document-print"},
    {"ActionAggiornaDatiCILAS", "Aggiorna dati CILA Superbonus", "ActionAggiornaDatiCILASExecute", nullptr, nullptr},
    {"ActionAppendiCILASSOGGETTI", "Nuovo modello \"Altri soggetti coinvolti\"", "ActionAppendiCILASSOGGETTIExecute", nullptr, nullptr},
    {"ActionEliminaCILASSOGGETTI", "Elimina modello \"Altri soggetti coinvolti\" selezionato", "ActionEliminaCILASSOGGETTIExecute", nullptr, nullptr},
    {"ActionImportazioneOrgKEVOFULL", "Importa da pratica di KEVO Studio Tecnico ...", "ActionImportazioneOrgKEVOFULLExecute", nullptr, "document-open"},
    {"ActionStampaCheckListBFC", "ActionStampaCheckListBFC", "ActionStampaCheckListECBExecute", nullptr, "document-print"},
}};

// The index of the action Name in kDossierActionSpecs; -1 when none.
constexpr int DossierActionIndex(std::string_view Name) {
  // Compares the whole name, case included, from the first entry on: "ActionIncolla" stops at i =
  // 2, which is command 3, while "actionincolla" runs through all 81 entries without a match.
  // Captions and handler names are not searched. Being constexpr, the function can also be
  // evaluated at compile time, for instance to check in a static_assert that a name exists.
  for (int i = 0; i < kDossierActionCount; ++i)
    if (Name == kDossierActionSpecs[static_cast<size_t>(i)].Name) return i;
  // Callers have to test for this before using the result. Adding 1 to get a command code would
  // give 0, which belongs to no action because codes start at 1, and casting -1 to size_t to index
  // the table would land far outside it.
  return -1;
}

}  // namespace arv
