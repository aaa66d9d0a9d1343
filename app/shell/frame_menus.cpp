/*
 * Builds the command menus and the toolbar's record items out of QActions kept by name in items_,
 * then refills a few submenus on demand. The constructor makes the menus before the toolbar,
 * because the toolbar shows the very same actions and finds them through Item. A chosen command
 * leaves through Trigger and a chosen file button through FileTrigger; both are looked up at that
 * moment, so they may be set after construction. Submenus that depend on the active window or on a
 * folder start empty and are cleared and filled by siOPERAZIONIPopup and AggiungiMenu.
 */
#include "app/shell/frame_menus.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include "app/shell/command_catalogue.h"
#include "app/shell/frame_commands.h"
#include "app/store/pratica_window.h"

namespace arv {

namespace {

// Bar is given as the menu's parent because inserting a QMenu into a menu bar does not pass
// ownership; this way the menu is deleted with the bar.
QMenu* TopMenu(QMenuBar* Bar, QAction* Before, const QString& Caption) {
  auto* menu = new QMenu(Caption, Bar);
  if (Before)
    Bar->insertMenu(Before, menu);
  else
    Bar->addMenu(menu);
  return menu;
}

// Group starts are told by object name alone, case-sensitively, and not by QAction::isSeparator.
// Such an item only yields a separator in the copy; its text and icon are dropped.
bool IsGroupStart(const QAction* Item) { return Item->objectName().startsWith(QLatin1String("SEP_")); }

// The new name keeps what follows the 8 characters of "MenuItem": "MenuItemALLINEAMENTOALLEGATO"
// gives at = 0 and so "btnOP_ALLINEAMENTOALLEGATO". Anything before the marker is lost, and a name
// without it gives the bare "btnOP_", so copies can share a name.
QAction* CopyButton(const QAction* Item, QMenu& Target, bool Enabled, const MenuItemRunner& Run) {
  QAction* button = Target.addAction(Item->icon(), Item->text());
  const QString name = Item->objectName();
  const qsizetype at = name.indexOf(QLatin1String("MenuItem"));
  button->setObjectName(QStringLiteral("btnOP_") + (at < 0 ? QString() : name.mid(at + 8)));
  button->setEnabled(Enabled);
  // Item is the context object, so the connection ends when the source item is destroyed and a
  // surviving copy then does nothing. Run is captured by value because the copy is chosen long
  // after CopyPopupMenu has returned.
  QObject::connect(button, &QAction::triggered, Item, [Item = const_cast<QAction*>(Item), name = button->objectName(), Run] {
    // The empty test comes first because calling an empty std::function throws.
    if (!Run || !Run(Item, name)) Item->trigger();
  });
  return button;
}

}  // namespace

// The copy goes one submenu deep: a sub-item with a menu of its own becomes a plain button.
// Visibility is tested on top-level items only. Separators and submenus do not count, so a popup
// with one plain item, a "SEP_" item and a submenu of three answers 4, and an empty submenu adds
// nothing.
int CopyPopupMenu(const QMenu& Source, QMenu& Target, const QAction* CheckedGroup, const MenuItemRunner& Run) {
  int made = 0;
  for (const QAction* item : Source.actions()) {
    if (!item->isVisible()) continue;
    if (IsGroupStart(item)) {
      Target.addSeparator();
    } else if (const QMenu* sub = item->menu()) {
      QMenu* copy = Target.addMenu(item->icon(), item->text());
      for (const QAction* subItem : sub->actions()) {
        if (IsGroupStart(subItem)) {
          copy->addSeparator();
          continue;
        }
        QAction* button = CopyButton(subItem, *copy, item->isEnabled(), Run);
        // The group is matched by address, so a nullptr CheckedGroup matches no item and no check
        // buttons are made.
        if (item == CheckedGroup) {
          // Checkable comes first, since a check mark shows only on a checkable action. Setting
          // the state here does not emit triggered, so copying never runs the source item.
          button->setCheckable(true);
          button->setChecked(subItem->isChecked());
        }
        ++made;
      }
    } else {
      CopyButton(item, Target, item->isEnabled(), Run);
      ++made;
    }
  }
  return made;
}

// The early return comes before clear, so without a dossier window the submenu keeps its last
// content. Otherwise it is emptied first, and repeated popups do not pile up copies.
void FrameMenus::siOPERAZIONIPopup(const FrameChildState& State) {
  if (State.ChildCount < 1 || State.Dossier == nullptr) return;
  QAction* subItem = Item(QStringLiteral("dxBarSubItemOPERAZIONI"));
  QMenu* target = subItem->menu();
  target->clear();
  IDossierWindow& window = *State.Dossier;
  // A copy runs its item with itself as the sender.
  const MenuItemRunner run = [w = &window](QAction* Item, const QString& Button) { return w->RunMenuItem(Item, Button); };
  int made = 0;
  // On this page the viewer's popup is the only source: when it is nullptr, made stays 0 and the
  // submenu is hidden, with no fallback to the operations popup.
  if (window.ActivePageName() == QLatin1String("cxTabSheetSALSUPERBONUS")) {
    if (const QMenu* pdf = window.PopupMenuPDFVIEWER()) made = CopyPopupMenu(*pdf, *target, nullptr, run);
  } else if (const QMenu* operations = window.PopupMenuOPERAZIONI()) {
    // Both handlers run before the copy, so whatever they change in the popup is what gets copied.
    // Afterwards would be too late, because the buttons take over states once and do not follow
    // their source.
    if (IPraticaWindow* pratica = window.Pratica()) {
      pratica->PopupMenuOPERAZIONIPopup();
      pratica->MenuItemALLINEAMENTOALLEGATOClick();
    }
    made = CopyPopupMenu(*operations, *target, window.MenuItemALLINEAMENTOALLEGATO(), run);
  }
  // Visibility follows the number of buttons, not of entries, so a popup holding nothing but
  // separators is hidden too. A later popup with buttons shows it again.
  subItem->setVisible(made > 0);
}

// These names must match the ones BuildStrumenti and BuildStampe pass to AddMenu: the result of
// Item is used without a null test. ComponiTestiBase takes the last branch, whose menu sits under
// "&Stampe".
QMenu* FrameMenus::FileMenu(FileSubmenu Submenu) const {
  const char* name = Submenu == FileSubmenu::ModificaTestiBase   ? "siMODIFICATESTIBASE"
                     : Submenu == FileSubmenu::ModificaCheckList ? "siMODIFICACHL"
                                                                 : "siCOMPOSIZIONE";
  return Item(QLatin1String(name))->menu();
}

// File buttons are not entered in items_, so Item and ApplyEnabled cannot reach them, and clear
// leaves no stale pointers behind there.
void FrameMenus::AggiungiMenu(FileSubmenu Submenu, const QString& Folder, const QString& Ext, const QString& Ext2) {
  QMenu* menu = FileMenu(Submenu);
  menu->clear();
  for (const FileButton& button : FileSubmenuButtons(Submenu, Folder, Ext, Ext2)) {
    if (button.BeginGroup) menu->addSeparator();
    QAction* action = menu->addAction(button.Caption);
    action->setObjectName(button.Name);
    action->setStatusTip(button.Description);
    // The button is captured by value, since the list it comes from is gone after the loop.
    connect(action, &QAction::triggered, this, [this, Submenu, button] {
      if (FileTrigger) FileTrigger(Submenu, button);
    });
  }
}

// Each menu goes directly before the same Before action, so the menus stand in the order of these
// calls.
FrameMenus::FrameMenus(QMenuBar* Bar, QAction* Before, QToolBar* Tools, QAction* ToolsBefore, QObject* Parent)
    : QObject(Parent) {
  BuildModifica(Bar, Before);
  BuildOperazioni(Bar, Before);
  BuildStampe(Bar, Before);
  BuildStrumenti(Bar, Before);
  BuildHelp(Bar);
  // Tools may be nullptr; the menus are then built without a toolbar. Sharing the actions means
  // that disabling one greys it in both places, and choosing it in either place takes the same
  // route.
  if (Tools) {
    for (const char* name : {"|", "btnTaglia", "btnCopia", "btnIncolla", "|", "btnAppendi", "btnInserisci",
                             "btnElimina", "btnDuplica", "|", "btnSpostaSu", "btnSpostaGiu", "|", "btnHelp",
                             "btnAssistenzaRemota"}) {
      if (name[0] == '|')
        Tools->insertSeparator(ToolsBefore);
      else
        Tools->insertAction(ToolsBefore, Item(QLatin1String(name)));
    }
  }
}

// The text is Caption when given, else the command table's caption, else the name itself. A name
// outside the table still gets an action that Item can find, but choosing it does not call
// Trigger. Names must be unique, because a second insert would replace the first action in items_.
QAction* FrameMenus::AddCommand(QMenu* Menu, const char* Name, const char* Caption) {
  const DossierCommand* command = FindDossierCommand(Name);
  const char* text = Caption ? Caption : command ? command->Caption : Name;
  QAction* action = Menu->addAction(QString::fromUtf8(text));
  action->setObjectName(QLatin1String(Name));
  items_.insert(QLatin1String(Name), action);
  if (command) {
    const QString item = QLatin1String(Name);
    connect(action, &QAction::triggered, this, [this, item] {
      if (Trigger) Trigger(item, QString());
    });
  }
  return action;
}

// What is registered is the menu's own action: Item(Name)->menu() leads back to the menu, and
// disabling or hiding that action affects the whole submenu. Submenus added with a plain addMenu
// have no such handle.
QMenu* FrameMenus::AddMenu(QMenu* Parent, const char* Name, const QString& Caption) {
  QMenu* menu = Parent->addMenu(Caption);
  menu->menuAction()->setObjectName(QLatin1String(Name));
  items_.insert(QLatin1String(Name), menu->menuAction());
  return menu;
}

// Names without an action here are passed over, such as "btnSalva" and "btnChiudi" from
// kUpdatedItems, and actions missing from Enabled keep their state.
void FrameMenus::ApplyEnabled(const QHash<QString, bool>& Enabled) {
  for (auto it = Enabled.begin(); it != Enabled.end(); ++it)
    if (QAction* action = Item(it.key())) action->setEnabled(it.value());
}

// No captions are passed, so the texts come from the command table.
void FrameMenus::BuildModifica(QMenuBar* Bar, QAction* Before) {
  QMenu* menu = TopMenu(Bar, Before, QStringLiteral("&Modifica"));
  items_.insert(QStringLiteral("siMODIFICA"), menu->menuAction());
  for (const char* name : {"btnTaglia", "btnCopia", "btnIncolla", "btnDuplica"}) AddCommand(menu, name);
  menu->addSeparator();
  for (const char* name : {"btnAppendi", "btnInserisci", "btnElimina"}) AddCommand(menu, name);
  menu->addSeparator();
  for (const char* name : {"btnSpostaSu", "btnSpostaGiu"}) AddCommand(menu, name);
}

void FrameMenus::BuildOperazioni(QMenuBar* Bar, QAction* Before) {
  QMenu* menu = TopMenu(Bar, Before, QStringLiteral("Operazioni"));
  items_.insert(QStringLiteral("siOPERAZIONI"), menu->menuAction());
  // Stays empty until siOPERAZIONIPopup fills it; that method looks it up by this name.
  AddMenu(menu, "dxBarSubItemOPERAZIONI", QStringLiteral("Operazioni sulla sezione corrente"));
  const std::initializer_list<const char*> groups[] = {
      {"btnImportaAltraPraticaKQ7"},
      {"btnImportaKQ1", "btnImportaKQ3", "btnImportaKQ6"},
      {"btnImportazioneVUDA"},
      {"btnImportazioneQT5"},
      {"btnImportazioneKEVO", "btnImportazioneKPL", "btnImportazioneTecnicoKEVO", "btnImportazioneOrgKEVO",
       "btnImportazioneOrgKEVOFULL"},
      {"btnImportaVisura"},
      {"btnImportazioneTXT_IMMOBILI", "btnImportazioneCLIPBOARD_IMMOBILI"},
      {"btnImportazioneTXT_SOGGETTI", "btnImportazioneCLIPBOARD_SOGGETTI"},
      {"btnExportPQ4"}};
  // The separator precedes every group, the first included, which sets the imports apart from the
  // submenu above.
  for (const auto& group : groups) {
    menu->addSeparator();
    for (const char* name : group) AddCommand(menu, name);
  }
}

void FrameMenus::BuildStampe(QMenuBar* Bar, QAction* Before) {
  QMenu* menu = TopMenu(Bar, Before, QStringLiteral("&Stampe"));
  items_.insert(QStringLiteral("siSTAMPE"), menu->menuAction());
  AddCommand(menu, "btnStampaFascicoloPratica");
  AddCommand(menu, "btnStampaFascicoloAllegati");
  QMenu* checkList = menu->addMenu(QStringLiteral("Stampa check list"));
  for (const char* name : {"btnStampaCheckListECB", "btnStampaCheckListSMB", "btnStampaCheckListBFC"})
    AddCommand(checkList, name);
  menu->addSeparator();
  AddCommand(menu, "btnStampaCILAS");
  menu->addSeparator();
  QMenu* enea = menu->addMenu(QStringLiteral("Stampa asseverazione ecobonus ENEA "));
  for (const char* name : {"btnStampaAsseverazioneENEASAL1", "btnStampaAsseverazioneENEASAL2",
                           "btnStampaAsseverazioneENEASALFINALE"})
    AddCommand(enea, name);
  menu->addSection(QStringLiteral("Progetto"));
  AddCommand(menu, "btnStampaMassimali");
  AddCommand(menu, "btnStampaQE");
  // "Riepilogativa", "Dettagliata", | "Per soggetto".
  const auto ripartizione = [this](QMenu* Parent, const char* Summary, const char* Detail, const char* Subjects,
                                   const QString& Caption) {
    QMenu* sub = Parent->addMenu(Caption);
    AddCommand(sub, Summary);
    AddCommand(sub, Detail);
    sub->addSeparator();
    AddCommand(sub, Subjects);
  };
  // Used here for the whole project and again below for each stage, so these submenus share one
  // layout.
  ripartizione(menu, "btnStampaRipartizioneSpeseRiepilogo", "btnStampaRipartizioneSpeseDettaglio",
               "btnStampaPreventivoRipartizioneSoggetti", QStringLiteral("Stampa ripartizione spese"));
  menu->addSection(QStringLiteral("Stati di avanzamento lavori"));
  // The item names are written out because they follow no single pattern: the last stage uses
  // "SALF" in four of them but "SALFINALE" in the one per subject.
  const struct {
    const char *caption, *qe, *summary, *detail, *subjects, *doc;
  } stages[] = {
      {"Stampa contabilità S.A.L. n. 1", "btnStampaSAL1QE", "btnStampaSAL1RIEPILOGO", "btnStampaSAL1DETTAGLIO",
       "btnStampaSAL1RipartizioneSoggetti", "btnStampaSAL1DOC"},
      {"Stampa contabilità S.A.L. n. 2", "btnStampaSAL2QE", "btnStampaSAL2RIEPILOGO", "btnStampaSAL2DETTAGLIO",
       "btnStampaSAL2RipartizioneSoggetti", "btnStampaSAL2DOC"},
      {"Stampa contabilità S.A.L. finale", "btnStampaSALFQE", "btnStampaSALFRIEPILOGO", "btnStampaSALFDETTAGLIO",
       "btnStampaSALFINALERipartizioneSoggetti", "btnStampaSALFDOC"},
  };
  for (const auto& stage : stages) {
    QMenu* sub = menu->addMenu(QString::fromUtf8(stage.caption));
    AddCommand(sub, stage.qe);
    ripartizione(sub, stage.summary, stage.detail, stage.subjects, QStringLiteral("Ripartizione spese"));
    sub->addSeparator();
    AddCommand(sub, stage.doc);
  }
  menu->addSection(QStringLiteral("Sismabonus"));
  for (const char* name : {"btnStampaAsseverazioneSismaBonus", "btnStampaSALSismaBonus",
                           "btnStampaAttestazioneDLSismaBonus", "btnStampaAttestazioneCollaudoSismaBonus"})
    AddCommand(menu, name);
  menu->addSection(QStringLiteral("Utilità"));
  AddCommand(menu, "btnStampaBrogliaccioImmobili");
  menu->addSeparator();
  // Empty until AggiungiMenu is called for ComponiTestiBase.
  AddMenu(menu, "siCOMPOSIZIONE", QStringLiteral("Composizione documenti integrativi"));
}

// The captions given here win over those of the command table. The base-text and check-list
// submenus are left empty for AggiungiMenu, while the CILA one has fixed items and is registered
// so that it can be reached by name.
void FrameMenus::BuildStrumenti(QMenuBar* Bar, QAction* Before) {
  QMenu* menu = TopMenu(Bar, Before, QStringLiteral("Strumenti"));
  items_.insert(QStringLiteral("siSTRUMENTI"), menu->menuAction());
  AddCommand(menu, "btnImpostazioni", "Impostazioni generali ...");
  menu->addSeparator();
  AddMenu(menu, "siMODIFICATESTIBASE", QStringLiteral("Modifica testi base"));
  AddMenu(menu, "siMODIFICACHL", QStringLiteral("Modifica check list"));
  QMenu* cilas = AddMenu(menu, "siMODIFICACILAS", QStringLiteral("Modifica CILA Superbonus"));
  AddCommand(cilas, "btnModificaCILAS_Modello", "Modello ...");
  AddCommand(cilas, "btnModificaCILAS_Soggetti", "Soggetti ...");
  QMenu* system = menu->addMenu(QStringLiteral("Tabelle di sistema"));
  AddCommand(system, "btnComuni", "Comuni ...");
  AddCommand(system, "btnTabellaProfessionisti", "Professionisti ...");
  AddCommand(system, "btnTabellaFornitori", "Fornitori ...");
  system->addSeparator();
  AddCommand(system, "btnAltriInterventi", "Altri interventi ...");
  menu->addSeparator();
  AddCommand(menu, "btnCalcolaCompensiExt",
             "Calcola compensi professionali \"standard\" secondo linee guida RPT ...");
  menu->addSeparator();
  AddCommand(menu, "btnDatabaseBrowser", "Database browser ...");
  AddCommand(menu, "btnInfoSistema", "Informazioni di sistema ...");
  menu->addSeparator();
  AddCommand(menu, "btnRicercaAggiornamentiInternet", "Ricerca aggiornamenti su internet ...");
}

// Passing nullptr puts this menu at the end of the bar, whatever Before was. It must be built
// before the toolbar, which takes "btnHelp" and "btnAssistenzaRemota" from it.
void FrameMenus::BuildHelp(QMenuBar* Bar) {
  QMenu* menu = TopMenu(Bar, nullptr, QStringLiteral("&?"));
  items_.insert(QStringLiteral("siHELP"), menu->menuAction());
  AddCommand(menu, "btnHelp", "Help");
  AddCommand(menu, "btnManuale", "Manuale d'uso in PDF (download) ...");
  menu->addSeparator();
  QMenu* support = menu->addMenu(QStringLiteral("Assistenza tecnica"));
  AddCommand(support, "btnAssistenzaRemota", "Avvia assistenza remota ...");
  AddCommand(support, "btnAssistenza", "Apri ticket di assistenza tecnica ...");
  AddCommand(support, "btnConsultaFAQ", "Consulta le F.A.Q. ()");
  AddCommand(menu, "btnUltimeNovita", "Ultime novità introdotte ...");
  menu->addSeparator();
  AddCommand(menu, "btnNormativa", "Visualizza normativa e prassi di riferimento ...");
  menu->addSeparator();
  AddCommand(menu, "btnAbout", "Informazioni sul programma ...");
}

}  // namespace arv
