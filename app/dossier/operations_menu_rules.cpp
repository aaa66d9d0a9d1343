/*
 * Holds the operations menu as a constant table and works out, for a page and the state of its
 * controls, which entries show. Visibility seeds an Answer with each first-level item hidden,
 * takes the branch of the active page, which turns on what that page offers, and hands the map
 * over. A later setting overwrites an earlier one for the same name. Separators never enter the
 * map, and a sub-item enters it when a branch names it.
 */
#include "app/dossier/operations_menu_rules.h"

#include <QStringList>
#include <initializer_list>

namespace arv {

namespace {

using I = OperationsMenuItem;

// The four helpers fill OperationsMenuItem by position: Name, Parent, Action, Caption, Handler,
// Separator, Checkable. The first five are plain strings, so a reordering of the struct would
// still compile and put captions or handlers in the wrong member.
constexpr I Sep(const char* Name) { return {Name, nullptr, nullptr, nullptr, nullptr, true, false}; }
constexpr I Act(const char* Name, const char* Action, const char* Parent = nullptr) {
  return {Name, Parent, Action, nullptr, nullptr, false, false};
}
constexpr I Sub(const char* Name, const char* Caption) { return {Name, nullptr, nullptr, Caption, nullptr, false, false}; }
constexpr I Own(const char* Name, const char* Parent, const char* Caption, const char* Handler,
                bool Checkable = false) {
  return {Name, Parent, nullptr, Caption, Handler, false, Checkable};
}

// Handler names that several entries share: kCat, for instance, serves the append and the insert
// of a category and also the append of a sub-category, so a handler name does not identify one
// entry.
constexpr const char* kCat = "MenuItemAPPENDICATClick";
constexpr const char* kVoce = "MenuItemAPPENDIVOCEClick";
constexpr const char* kPos = "MenuItemALLINEAMENTOALLEGATOASClick";
constexpr const char* kCilas = "MenuItemPROGARCHClick";

// Menu order is table order, and a parent has to come before its sub-items. Parent matters to
// Answer too, which gives a default to entries without one, so moving an entry into a submenu
// takes it out of the hidden-by-default set.
constexpr I kItems[] = {
    Act("MenuItemWIZARDINTERVENTI", "ActionWizardInterventi"),
    Sep("SEP_1"),
    Act("MenuItemAPPENDI", "ActionAppendi"),
    Act("MenuItemINSERISCI", "ActionInserisci"),
    Sub("MenuItemAPPENDICHL", "Appendi"),
    Own("MenuItemAPPENDICAT", "MenuItemAPPENDICHL", "Categoria", kCat),
    Own("MenuItemAPPENDISOTTOCAT", "MenuItemAPPENDICHL", "Sottocategoria", kCat),
    Own("MenuItemAPPENDIVOCE", "MenuItemAPPENDICHL", "Voce", kVoce),
    Own("MenuItemAPPENDISOTTOVOCE", "MenuItemAPPENDICHL", "Sottovoce", kVoce),
    Sub("MenuItemINSERISCICHL", "Inserisci"),
    Own("MenuItemINSERISCICAT", "MenuItemINSERISCICHL", "Categoria", kCat),
    Own("MenuItemINSERISCIVOCE", "MenuItemINSERISCICHL", "Voce", kVoce),
    Act("MenuItemDUPLICA", "ActionDuplica"),
    Act("MenuItemELIMINA", "ActionElimina"),
    Sep("SEP_2"),
    Act("MenuItemCOPIA", "ActionCopia"),
    Act("MenuItemINCOLLA", "ActionIncolla"),
    Sep("SEP_3"),
    Act("MenuItemRINOMINA", "ActionRinomina"),
    Act("MenuItemRICERCAIMMOBILE", "ActionRicercaImmobile"),
    Sep("SEP_4"),
    Act("MenuItemAPPENDIARCHIVIO", "ActionAppendiArchivio"),
    Act("MenuItemINSERISCIARCHIVIO", "ActionInserisciArchivioProfessionista"),
    Sep("SEP_5"),
    Act("MenuItemIMPORTAKQ7", "ActionImportazioneDaAltraPraticaKQ7"),
    Act("MenuItemIMPORTAKQ1", "ActionImportaKQ1"),
    Act("MenuItemIMPORTAKQ3", "ActionImportaKQ3"),
    Act("MenuItemIMPORTAKQ6", "ActionImportaKQ6"),
    Act("MenuItemIMPORTAVUDA", "ActionImportaVUDA"),
    Act("MenuItemIMPORTAQT5", "ActionImportaQT5"),
    Act("MenuItemIMPORTAKEVO1", "ActionImportazioneTecnicoKEVO"),
    Act("MenuItemIMPORTAKEVO2", "ActionImportazioneKEVO"),
    Act("MenuItemIMPORTAKEVO3", "ActionImportazioneOrgKEVO"),
    Act("MenuItemIMPORTAKEVO4", "ActionImportazioneOrgKEVOFULL"),
    Act("MenuItemIMPORTAKPL", "ActionImportazioneKPL"),
    Act("MenuItemIMPORTAVISURAPDF", "ActionImportaVisuraPDF"),
    Act("MenuItemIMPORTATXTUNITA", "ActionImportazioneTXT_IMMOBILI"),
    Act("MenuItemIMPORTATXTSOGGETTI", "ActionImportazioneTXT_SOGGETTI"),
    Act("MenuItemIMPORTAMEMUNITA", "ActionImportazioneMEM_IMMOBILI"),
    Act("MenuItemIMPORTAMEMSOGGETTI", "ActionImportazioneMEM_SOGGETTI"),
    Sep("SEP_6"),
    Sub(kMenuItemAllineamentoAllegato, "Allineamento identificativo allegato"),
    Own("MenuItemALLINEAMENTOALLEGATOAS", kMenuItemAllineamentoAllegato, "In alto a sinistra", kPos, true),
    Own("MenuItemALLINEAMENTOALLEGATOAD", kMenuItemAllineamentoAllegato, "In alto a destra", kPos, true),
    Own("MenuItemALLINEAMENTOALLEGATOBS", kMenuItemAllineamentoAllegato, "In basso a sinistra", kPos, true),
    Own("MenuItemALLINEAMENTOALLEGATOBD", kMenuItemAllineamentoAllegato, "In basso a destra", kPos, true),
    Sep("SEP_7"),
    Act("MenuItemVISUALIZZAEDITOR", "ActionVisualizzaEditor"),
    Sep("SEP_8"),
    Act("MenuItemIMPORTAPF5", "ActionImportaPF5"),
    Act("MenuItemIMPORTAPGX", "ActionImportaPGX"),
    Act("MenuItemCARICACHL", "ActionCARICACHL"),
    Sep("SEP_9"),
    Sub("MenuItemPRELEVAIMPORTI", "Preleva importi da"),
    Act("MenuItemPROGETTO", "ActionCopiaDaProgetto", "MenuItemPRELEVAIMPORTI"),
    Act("MenuItemSAL1", "ActionCopiaDaSAL1", "MenuItemPRELEVAIMPORTI"),
    Act("MenuItemSAL2", "ActionCopiaDaSAL2", "MenuItemPRELEVAIMPORTI"),
    Act("MenuItemSALFINALE", "ActionCopiaDaSALFinale", "MenuItemPRELEVAIMPORTI"),
    Act("MenuItemAZZERAIMPORTI", "ActionAzzeraImporti"),
    Sep("SEP_10"),
    Act("MenuItemAGGIORNADATICILAS", "ActionAggiornaDatiCILAS"),
    Act("MenuItemAPPENDICILASSOGGETTI", "ActionAppendiCILASSOGGETTI"),
    Act("MenuItemELIMINACILASSOGGETTI", "ActionEliminaCILASSOGGETTI"),
    Sep("SEP_11"),
    Own("MenuItemPRELEVATITOLARE", nullptr, "Preleva dati del titolare", kCilas),
    Sub("MenuItemPRELEVAORGANIGRAMMA", "Preleva da organigramma"),
    Own("MenuItemAMMINISTRATORE", "MenuItemPRELEVAORGANIGRAMMA", "Amministratore di condominio", kCilas),
    Own("MenuItemPROGARCH", "MenuItemPRELEVAORGANIGRAMMA", "Progettista delle opere architettoniche", kCilas),
    Own("MenuItemDIRARCH", "MenuItemPRELEVAORGANIGRAMMA", "Direttore dei lavori delle opere architettoniche", kCilas),
    Own("MenuItemPROGSTRU", "MenuItemPRELEVAORGANIGRAMMA", "Progettista delle opere strutturali", kCilas),
    Own("MenuItemDIRSTRU", "MenuItemPRELEVAORGANIGRAMMA", "Direttore dei lavori delle opere strutturali", kCilas),
    Own("MenuItemALTRITECNICI", "MenuItemPRELEVAORGANIGRAMMA", "Altri tecnici incaricati", kCilas),
    Own("MenuItemIMPRESA", "MenuItemPRELEVAORGANIGRAMMA", "Impresa", kCilas),
};

// The sub-items of the stage copy, with the stage prefix that hides each.
struct StageItem {
  const char* Item;
  const char* Prefix;
};
constexpr StageItem kStageItems[] = {{"MenuItemPROGETTO", "PREVENTIVO"},
                                     {"MenuItemSAL1", "SAL1"},
                                     {"MenuItemSAL2", "SAL2"},
                                     {"MenuItemSALFINALE", "SALFINALE"}};

// The entries of MenuItemPRELEVAORGANIGRAMMA that show on the tabs after the first;
// MenuItemAMMINISTRATORE, in the same submenu, takes the opposite condition.
constexpr const char* kCilasTechnicians[] = {"MenuItemPROGARCH", "MenuItemDIRARCH",      "MenuItemPROGSTRU",
                                             "MenuItemDIRSTRU",  "MenuItemALTRITECNICI", "MenuItemIMPRESA"};

class Answer {
 public:
  // A sub-item gets no default, so a page that shows a submenu has to set each sub-item whose
  // state differs from page to page.
  Answer() {
    for (const I& item : kItems)
      if (item.Parent == nullptr && !item.Separator) items_.insert(QLatin1String(item.Name), false);
  }
  // Writes When for each name, adding names that are not there yet. A misspelt name would
  // therefore not fail: it would add a key that matches no menu item, and the intended item would
  // stay hidden.
  void Show(std::initializer_list<const char*> Items, bool When = true) {
    for (const char* item : Items) items_[QLatin1String(item)] = When;
  }
  // Moves the map out, so this has to be the last call on an Answer.
  QMap<QString, bool> Take() { return std::move(items_); }

 private:
  QMap<QString, bool> items_;
};

bool IsPage(const OperationsMenuState& State, const char* Page) { return State.Page == QLatin1String(Page); }

// Each stage item is hidden when the page is bound to that stage.
void StageCopyItems(Answer& Out, const QString& Field) {
  // With the field SAL1IMPONIBILE, MenuItemSAL1 is hidden and the other three show, so a stage is
  // not offered as a source for itself. A field that contains none of the prefixes, an empty one
  // included, shows all four.
  for (const StageItem& stage : kStageItems) Out.Show({stage.Item}, !Field.contains(QLatin1String(stage.Prefix)));
}

// Combines the focus with the kind of row. On a focused category row (a false, r true, v false)
// the two submenus, delete, rename and load show while duplicate is hidden. In the attachments of
// an item row (all three true) append, alignment, delete and rename show, and the submenus,
// duplicate and load are hidden.
void CheckListItems(const OperationsMenuState& State, Answer& Out) {
  const bool a = State.AttachmentsFocused;
  const bool r = State.CheckListRowFocused;
  const bool v = State.CheckListItemRow;
  Out.Show({"MenuItemAPPENDICHL", "MenuItemINSERISCICHL"}, !a && r);
  Out.Show({"MenuItemAPPENDI", "MenuItemALLINEAMENTOALLEGATO"}, a && r && v);
  Out.Show({"MenuItemDUPLICA"}, !a && r && v);
  // Outside the attachments these show whatever the row, even with none focused; inside them they
  // need an item row.
  Out.Show({"MenuItemELIMINA", "MenuItemRINOMINA"}, !a || (r && v));
  Out.Show({"MenuItemCARICACHL"}, !a);
  Out.Show({"MenuItemPRELEVAIMPORTI"}, !a && State.CheckListTable != QLatin1String("BONUSFACCIATE"));
  // Sets the four stage entries outright, because the economic page sets the same four from its
  // field: an entry left out here would have no answer for this page. They are set even when their
  // parent is hidden.
  Out.Show({"MenuItemPROGETTO"}, false);
  Out.Show({"MenuItemSAL1", "MenuItemSAL2", "MenuItemSALFINALE"});
}

}  // namespace

// The span views a constant with static storage, so it stays valid for the whole run.
std::span<const OperationsMenuItem> OperationsMenuItems() { return kItems; }

// Pages are matched by their exact name, case included. A known page that offers nothing still
// gets an answer, with each first-level item hidden, whereas an unknown name gets none; callers
// have to keep the two apart.
std::optional<QMap<QString, bool>> OperationsMenuRules::Visibility(const OperationsMenuState& State) {
  Answer out;
  if (IsPage(State, "cxTabSheetSOGGETTI")) {
    // Append, delete and the PDF import show wherever the focus is; rename and alignment go with
    // the attachment list, and the last group with the subjects themselves.
    const bool attachments = State.AttachmentsFocused;
    out.Show({"MenuItemAPPENDI", "MenuItemELIMINA", "MenuItemIMPORTAVISURAPDF"});
    out.Show({"MenuItemRINOMINA", kMenuItemAllineamentoAllegato}, attachments);
    out.Show({"MenuItemINSERISCI", "MenuItemDUPLICA", "MenuItemCOPIA", "MenuItemINCOLLA", "MenuItemIMPORTAKEVO2",
              "MenuItemIMPORTAVUDA", "MenuItemIMPORTAKQ1", "MenuItemIMPORTAKQ3", "MenuItemIMPORTAKQ6",
              "MenuItemIMPORTAKQ7", "MenuItemIMPORTAKPL", "MenuItemIMPORTATXTSOGGETTI", "MenuItemIMPORTAMEMSOGGETTI"},
             !attachments);
  } else if (IsPage(State, "cxTabSheetDATI")) {
    out.Show({"MenuItemAPPENDI", "MenuItemINSERISCI", "MenuItemDUPLICA", "MenuItemELIMINA", "MenuItemIMPORTAVISURAPDF",
              "MenuItemIMPORTAVUDA", "MenuItemIMPORTAKQ1", "MenuItemIMPORTAKQ3", "MenuItemIMPORTAKQ6",
              "MenuItemIMPORTAKQ7", "MenuItemRICERCAIMMOBILE", "MenuItemIMPORTAQT5", "MenuItemIMPORTATXTUNITA",
              "MenuItemIMPORTAMEMUNITA"});
  } else if (IsPage(State, "cxTabSheetCHECKLIST")) {
    CheckListItems(State, out);
  } else if (IsPage(State, "cxTabSheetALLEGATI")) {
    out.Show({"MenuItemAPPENDI", "MenuItemELIMINA"});
  } else if (IsPage(State, "cxTabSheetTECNICO")) {
    out.Show({"MenuItemAPPENDIARCHIVIO", "MenuItemINSERISCIARCHIVIO", "MenuItemIMPORTAKEVO1"});
  } else if (IsPage(State, "cxTabSheetORGANIGRAMMA")) {
    out.Show({"MenuItemAPPENDIARCHIVIO", "MenuItemAPPENDI", "MenuItemINSERISCI", "MenuItemDUPLICA", "MenuItemELIMINA",
              "MenuItemIMPORTAKEVO3", "MenuItemIMPORTAKEVO4"});
    out.Show({"MenuItemVISUALIZZAEDITOR"}, !State.TecnicoRedattore);
  } else if (IsPage(State, "cxTabSheetINTERVENTI")) {
    out.Show({"MenuItemAPPENDI", "MenuItemDUPLICA", "MenuItemELIMINA", "MenuItemWIZARDINTERVENTI",
              "MenuItemVISUALIZZAEDITOR"});
  } else if (IsPage(State, "cxTabSheetMASSIMALI")) {
    out.Show({"MenuItemAPPENDI", "MenuItemDUPLICA", "MenuItemELIMINA", "MenuItemVISUALIZZAEDITOR"});
  } else if (IsPage(State, "cxTabSheetQUADROECONOMICOSAL")) {
    out.Show({"MenuItemAPPENDI", "MenuItemDUPLICA", "MenuItemELIMINA", "MenuItemIMPORTAPF5", "MenuItemPRELEVAIMPORTI",
              "MenuItemAZZERAIMPORTI"});
    StageCopyItems(out, State.EconomicField);
  } else if (IsPage(State, "cxTabSheetDATIENERGETICI")) {
    out.Show({"MenuItemIMPORTAPGX"});
  } else if (IsPage(State, "cxTabSheetDOCCONTABILE")) {
    out.Show({"MenuItemAPPENDI", "MenuItemELIMINA"});
    // Duplicate and rename exclude each other here: the focus decides which one shows.
    out.Show({"MenuItemDUPLICA"}, !State.AttachmentsFocused);
    out.Show({"MenuItemRINOMINA"}, State.AttachmentsFocused);
  } else if (IsPage(State, "cxTabSheetRIPARTIZIONESPESE")) {
    // Nothing on the allocation page.
  } else if (IsPage(State, "cxTabSheetCILAS")) {
    // A negative index counts as the first tab.
    const bool firstTab = State.CilasTabIndex <= 0;
    out.Show({"MenuItemAGGIORNADATICILAS", "MenuItemAPPENDICILASSOGGETTI", "MenuItemPRELEVAORGANIGRAMMA",
              "MenuItemPRELEVATITOLARE"});
    out.Show({"MenuItemELIMINACILASSOGGETTI"}, !firstTab);
    out.Show({"MenuItemAMMINISTRATORE"}, firstTab);
    for (const char* item : kCilasTechnicians) out.Show({item}, !firstTab);
  } else {
    return std::nullopt;
  }
  return out.Take();
}

}  // namespace arv
