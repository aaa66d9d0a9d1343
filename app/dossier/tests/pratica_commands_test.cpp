// The dossier window's commands through its real widgets, offscreen: the 81
// QActions of ActionList1, Trafficator on the window (hints, a refused
// code), the operations menu applying the page rules when it is about to
// show, the grid groups' header buttons (focus first, then the menu under
// the button), the page buttons and the PDF viewer's menu, and the frame's
// "Operazioni" bar copying the same items and running them with its own
// buttons as senders, and what a handler raises shown, never escaping a
// control's signal. With ARV_GRAB_DIR set the test also writes pictures
// of the menu and of the economic page's group buttons there.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFileInfo>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include "app/dossier/pratica_commands.h"
#include "app/dossier/pratica_form.h"
#include "app/shell/frame_menus.h"
#include "app/ui/dossier_actions.h"
#include "open_window_fixture.h"

namespace arv {
namespace {

// The fixture swaps chosen handlers for recorders, so a test sees which handler ran and under what
// sender name without the handler's real work. The usual course is Record, then a click, trigger
// or code, then a comparison of Runs with the whole expected list.
class PraticaCommandsTest : public OpenWindowTest {
 protected:
  // Records "handler|sender" for each run of the seams Handlers.
  void Record(std::initializer_list<const char*> Handlers) {
    // The lambda copies name because it runs long after this loop has moved on. It reaches Runs
    // through this, so a recorder may run just as long as the fixture lives.
    for (const char* handler : Handlers) {
      const QString name = QLatin1String(handler);
      form->Commands().Actions().SetHandler(name, [this, name](const CommandSender& Sender) {
        // Triggering MenuItemAPPENDI, for example, adds "ActionAppendiExecute|ActionAppendi".
        // Handler names contain no bar, so the part after the first one is the sender.
        Runs << name + u'|' + Sender.Name;
      });
    }
  }
  void ShowPage(const char* Page) { form->ShowPage(QLatin1String(Page)); }
  // The menu's on-popup event as the QMenu sends it.
  void AboutToShow() { emit form->PopupMenuOPERAZIONI()->aboutToShow(); }
  // The visible items of the operations menu's first level.
  QStringList VisibleItems() const {
    // QAction::isVisible is the action's own flag, so the list can be read while the menu is off
    // screen. The names keep the menu's order, which is why two results can be compared as lists.
    QStringList out;
    for (const QAction* item : form->PopupMenuOPERAZIONI()->actions())
      if (item->isVisible() && !item->isSeparator()) out << item->objectName();
    return out;
  }
  // Grows in the order of the runs and is not cleared between steps, so an expected list must hold
  // the test's entire history, and an unwanted run shows as an extra entry.
  QStringList Runs;
};

// Walks the catalogue and looks up each action in two ways, as a child of the window and through
// Commands(), then checks the enabled state of a few that differ in whether they have a handler.
TEST_F(PraticaCommandsTest, ActionList1HoldsTheCataloguesActionsWithTheirCaptions) {
  for (const DossierActionSpec& spec : kDossierActionSpecs) {
    QAction* action = Child<QAction>(spec.Name);
    ASSERT_NE(action, nullptr) << spec.Name;
    // The pointers are compared, not just the names: a second QAction with the same name and
    // caption would look right in the window but would not be the one the commands act on.
    EXPECT_EQ(action, form->Commands().Action(QLatin1String(spec.Name)));
    EXPECT_EQ(action->text(), QString::fromUtf8(spec.Caption));
  }
  // The companion's requests, the grid export and the record commands have
  // their work, with the menu items bound to them; the CILAS print waits
  // for its own.
  EXPECT_TRUE(Child<QAction>("ActionImportazioneKEVO")->isEnabled());
  EXPECT_TRUE(Child<QAction>("ActionEsportaGridXLS")->isEnabled());
  EXPECT_TRUE(Child<QAction>("ActionTaglia")->isEnabled());
  EXPECT_FALSE(Child<QAction>("ActionStampaCILAS")->isEnabled());
  EXPECT_TRUE(Child<QAction>("MenuItemDUPLICA")->isEnabled());
  // The frame's checked group: the four positions, checkable.
  QAction* positions = form->MenuItemALLINEAMENTOALLEGATO();
  // A null here must stop the test, since the loop below goes through positions->menu().
  ASSERT_NE(positions, nullptr);
  ASSERT_NE(positions->menu(), nullptr);
  QStringList names;
  for (const QAction* item : positions->menu()->actions()) {
    EXPECT_TRUE(item->isCheckable());
    names << item->objectName();
  }
  // The order counts as well as the names: the two positions ending in AS and AD come before those
  // ending in BS and BD.
  EXPECT_EQ(names, (QStringList{"MenuItemALLINEAMENTOALLEGATOAS", "MenuItemALLINEAMENTOALLEGATOAD",
                                "MenuItemALLINEAMENTOALLEGATOBS", "MenuItemALLINEAMENTOALLEGATOBD"}));
}

// Sends codes to Trafficator with two handlers recorded. Code 22 leads to
// ActionComposizioneTestiBase and code 5 to ActionAppendi, and in both cases the second argument
// becomes the action's status tip.
TEST_F(PraticaCommandsTest, TrafficatorSetsTheHintOnTheWidgetActionAndRefusesCodesOutsideTheList) {
  Record({"ActionComposizioneTestiBaseExecute", "ActionAppendiExecute"});
  const QString path = QStringLiteral("/tmp/testi/Relazione tecnica.RTF");
  form->Display().Trafficator(22, path);
  EXPECT_EQ(Child<QAction>("ActionComposizioneTestiBase")->statusTip(), path);
  // With 81 actions in the list, 0 and 82 lie just past its two ends, and -3 stands for a negative
  // code. They must be refused by an exception and leave no entry in Runs.
  for (int code : {0, 82, -3})
    EXPECT_THROW(form->Display().Trafficator(code, QStringLiteral("x")), EDossierCommand) << code;
  // An empty hint is accepted too. Qt treats a null and an empty QString as equal, so the
  // comparison below holds for either.
  form->Display().Trafficator(5, QString());
  EXPECT_EQ(Child<QAction>("ActionAppendi")->statusTip(), QString());
  // Two entries for five calls: the three refused codes ran nothing. A code's run carries the
  // action's own name as its sender.
  EXPECT_EQ(Runs, (QStringList{QStringLiteral("ActionComposizioneTestiBaseExecute|ActionComposizioneTestiBase"),
                               QStringLiteral("ActionAppendiExecute|ActionAppendi")}));
  // Neither the runs nor the three exceptions may leave the window disabled or keep it from
  // closing.
  EXPECT_TRUE(form->isEnabled());
  EXPECT_TRUE(form->RequestClose());
}

// The order of the pages carries the proof. The first page leaves the menu empty, so what shows on
// cxTabSheetDATI was turned on by that page's rules, and the same list on cxTabSheetSALSUPERBONUS
// can only be left over from it.
TEST_F(PraticaCommandsTest, TheMenuFollowsThePageAndTheSalPageKeepsWhatThePreviousPageShowed) {
  ShowPage("cxTabSheetRIPARTIZIONESPESE");
  AboutToShow();
  EXPECT_EQ(VisibleItems(), QStringList());
  ShowPage("cxTabSheetDATI");
  AboutToShow();
  const QStringList units = VisibleItems();
  EXPECT_TRUE(units.contains(QStringLiteral("MenuItemRICERCAIMMOBILE")));
  EXPECT_FALSE(units.contains(QStringLiteral("MenuItemCOPIA")));
  ShowPage("cxTabSheetSALSUPERBONUS");
  // Read after the page change and before the popup event, so the comparison below measures the
  // event alone.
  const bool appendEnabled = Child<QAction>("MenuItemAPPENDI")->isEnabled();
  AboutToShow();
  EXPECT_EQ(VisibleItems(), units);
  // Only the visibility changes, never the enabled state.
  EXPECT_EQ(Child<QAction>("MenuItemAPPENDI")->isEnabled(), appendEnabled);
}

// Starts with the focus in the attachments grid, where the menu offers MenuItemRINOMINA, then
// clicks the header button of the subjects grid. The page rules depend on the focused grid, so
// with the menu applied before the focus moved, the attachments' items would still show.
TEST_F(PraticaCommandsTest, TheSubjectsHeaderButtonFocusesTheGridBeforeTheMenuAndTheFrameBarFollows) {
  ShowPage("cxTabSheetSOGGETTI");
  QApplication::processEvents();
  auto* attachments = Child<QTableView>("cxGridSOGALLEGATITableView1");
  auto* subjects = Child<QTableView>("cxGridSOGGETTIDBTableView1");
  attachments->setFocus();
  QApplication::processEvents();
  // Without the focus really in the attachments grid, the later change of items would say nothing
  // about the button's effect on the focus.
  ASSERT_EQ(QApplication::focusWidget(), attachments);
  AboutToShow();
  EXPECT_TRUE(VisibleItems().contains(QStringLiteral("MenuItemRINOMINA")));

  QToolButton* button = form->Commands().GroupButton(QStringLiteral("dxLayoutControlSOGGETTIGroupGRID"));
  ASSERT_NE(button, nullptr);
  ASSERT_TRUE(button->isVisible());
  // The click returns while the menu is still open, as the visibility check below relies on. A
  // menu run modally would hold the test here until someone closed it.
  button->click();
  QApplication::processEvents();
  EXPECT_EQ(QApplication::focusWidget(), subjects);
  QMenu* menu = form->PopupMenuOPERAZIONI();
  EXPECT_TRUE(menu->isVisible());
  const QPoint corner = button->mapToGlobal(button->rect().bottomLeft());
  // Under the button's bottom-left corner, moved left only as far as the
  // screen's edge needs.
  EXPECT_EQ(menu->y(), corner.y());
  // QRect::right() is the last pixel inside, hence the + 1. On a screen 800 wide starting at 0,
  // right() is 799; a menu 200 wide under a corner at 700 gets min(700, 799 + 1 - 200) = 600 and
  // ends at the edge.
  EXPECT_EQ(menu->x(), std::min(corner.x(), menu->screen()->geometry().right() + 1 - menu->width()));
  // Taken with the menu opened by the button, so it reflects the subjects grid. The frame bar's
  // copies are compared with this list further down.
  const QStringList grid = VisibleItems();
  EXPECT_TRUE(grid.contains(QStringLiteral("MenuItemCOPIA")));
  EXPECT_FALSE(grid.contains(QStringLiteral("MenuItemRINOMINA")));
  Grab(*menu, QStringLiteral("operations-menu-subjects"));
  menu->hide();

  QMenuBar bar;
  FrameMenus menus(&bar, nullptr, nullptr, nullptr, nullptr);
  // One child window, with the form given for both pointers. The call fills the bar's submenu from
  // the form's operations menu, so it has to come before the items are read.
  menus.siOPERAZIONIPopup(FrameChildState{1, form, form});
  QStringList copies;
  for (const QAction* item : menus.Item(QStringLiteral("dxBarSubItemOPERAZIONI"))->menu()->actions())
    if (!item->isSeparator()) copies << item->objectName();
  QStringList expected;
  // mid(8) drops the eight letters of "MenuItem": MenuItemCOPIA becomes btnOP_COPIA. The copies
  // must match in order too, not just in content.
  for (const QString& item : grid) expected << QStringLiteral("btnOP_") + item.mid(8);
  EXPECT_EQ(copies, expected);
}

// Runs one handler in four ways, from two bar buttons and two menu items. Insert and append share
// ActionAppendiExecute, so the sender's name is what tells the handler which of the two is meant.
TEST_F(PraticaCommandsTest, AFrameBarButtonReachesTheSharedAppendHandlerAsItsSender) {
  Record({"ActionAppendiExecute"});
  ShowPage("cxTabSheetDATI");
  QMenuBar bar;
  FrameMenus menus(&bar, nullptr, nullptr, nullptr, nullptr);
  menus.siOPERAZIONIPopup(FrameChildState{1, form, form});
  QMenu* copies = menus.Item(QStringLiteral("dxBarSubItemOPERAZIONI"))->menu();
  auto* insert = copies->findChild<QAction*>(QStringLiteral("btnOP_INSERISCI"));
  auto* append = copies->findChild<QAction*>(QStringLiteral("btnOP_APPENDI"));
  ASSERT_NE(insert, nullptr);
  ASSERT_NE(append, nullptr);
  // Qt ignores trigger() on a disabled action, so a disabled copy would show up later as a missing
  // run; checking it here names the cause.
  EXPECT_TRUE(insert->isEnabled());
  insert->trigger();
  append->trigger();
  Child<QAction>("MenuItemAPPENDI")->trigger();
  Child<QAction>("MenuItemINSERISCI")->trigger();
  // A bar button reports its own name, while a menu item reports the action bound to it.
  // AppendModeOf therefore has to know both btnOP_INSERISCI and ActionInserisci as Insert.
  ASSERT_EQ(Runs, (QStringList{QStringLiteral("ActionAppendiExecute|btnOP_INSERISCI"),
                               QStringLiteral("ActionAppendiExecute|btnOP_APPENDI"),
                               QStringLiteral("ActionAppendiExecute|ActionAppendi"),
                               QStringLiteral("ActionAppendiExecute|ActionInserisci")}));
  // In the order of Runs. The ASSERT_EQ above fixes Runs at four entries, so the index in the loop
  // stays inside this array.
  const AppendMode modes[] = {AppendMode::Insert, AppendMode::Append, AppendMode::Append, AppendMode::Insert};
  for (int i = 0; i < Runs.size(); ++i)
    EXPECT_EQ(AppendModeOf(CommandSender{Runs[i].section(u'|', 1)}), modes[i]) << Runs[i].toStdString();
}

// A handler that throws is reached by a menu item, a page button, RunMenuItem and a code. The
// first three end at a control and show a box; the code has a calling program, which receives the
// exception itself.
TEST_F(PraticaCommandsTest, AnErrorOfAHandlerRunByTheWindowsControlsIsShownAndTheCallerOfACodeGetsIt) {
  int runs = 0;
  // The lambda refers to the local runs, so it must not be called once the test's body has ended.
  form->Commands().Actions().SetHandler(QStringLiteral("ActionAppendiExecute"), [&](const CommandSender&) {
    ++runs;
    throw std::runtime_error("Disco pieno");
  });
  Child<QAction>("MenuItemAPPENDI")->trigger();
  Child<QAbstractButton>("cxButtonEMETTISAL")->click();
  // The result is true although the handler threw: it tells that the item was run, not that its
  // work succeeded.
  EXPECT_TRUE(form->RunMenuItem(Child<QAction>("MenuItemINSERISCI"), QStringLiteral("btnOP_INSERISCI")));
  EXPECT_EQ(runs, 3);
  QStringList shown;
  for (const FakeCall& call : Services.Dialogs()) shown << call.Text;
  // An error box ends its text with a full stop.
  EXPECT_EQ(shown, (QStringList{"Disco pieno.", "Disco pieno.", "Disco pieno."}));
  // The same exception passes through Trafficator unchanged, and the count of dialogs stays at 3.
  // A caller that sends codes has to deal with the error itself.
  EXPECT_THROW(form->Display().Trafficator(5, QString()), std::runtime_error);
  EXPECT_EQ(Services.Dialogs().size(), 3u);
  EXPECT_TRUE(form->RequestClose());
}

TEST_F(PraticaCommandsTest, PageButtonsAndThePdfViewersMenuRunTheirActions) {
  auto* open = Child<QAbstractButton>("cxButtonAPRISAL");
  ASSERT_NE(open, nullptr);
  EXPECT_FALSE(open->isEnabled());
  // Giving ActionApriSALExecute a handler is what turns the button from disabled to enabled. The
  // recorders must come before the clicks, since click() on a disabled button does nothing.
  Record({"ActionApriSALExecute", "ActionAppendiExecute", "ActionEliminaExecute", "ActionWizardInterventiExecute",
          "ActionImportaPF5Execute", "ActionImportaPGXExecute"});
  EXPECT_TRUE(open->isEnabled());
  for (const char* button : {"cxButtonAPRISAL", "cxButtonEMETTISAL", "cxButtonELIMINASAL", "cxButtonWIZARDINTERVENTI",
                             "cxButtonIMPORTAPF5", "cxButtonIMPORTAPGX"})
    Child<QAbstractButton>(button)->click();
  // The viewer's menu has the same three commands as the first three buttons, so the list below
  // ends with a repeat of its first three entries.
  for (QAction* item : form->PopupMenuPDFVIEWER()->actions()) item->trigger();
  EXPECT_EQ(Child<QAbstractButton>("cxButtonIMPORTAPGX")->text(),
            QStringLiteral("Importa da Pelagon Certificazione Energetica ..."));
  // Five of the buttons run through an action and report that action's name;
  // cxButtonWIZARDINTERVENTI reports its own. A handler that looks at its sender has to allow for
  // both forms.
  EXPECT_EQ(Runs, (QStringList{QStringLiteral("ActionApriSALExecute|ActionApriSAL"),
                               QStringLiteral("ActionAppendiExecute|ActionAppendi"),
                               QStringLiteral("ActionEliminaExecute|ActionElimina"),
                               QStringLiteral("ActionWizardInterventiExecute|cxButtonWIZARDINTERVENTI"),
                               QStringLiteral("ActionImportaPF5Execute|ActionImportaPF5"),
                               QStringLiteral("ActionImportaPGXExecute|ActionImportaPGX"),
                               QStringLiteral("ActionApriSALExecute|ActionApriSAL"),
                               QStringLiteral("ActionAppendiExecute|ActionAppendi"),
                               QStringLiteral("ActionEliminaExecute|ActionElimina")}));
}

TEST_F(PraticaCommandsTest, ThePdfGroupsButtonPopsUpTheViewersMenu) {
  ShowPage("cxTabSheetSALSUPERBONUS");
  QApplication::processEvents();
  // The header button of this group opens the viewer's own menu, unlike the subjects' group, whose
  // button opens the operations menu. The check on the second menu guards against both opening.
  form->Commands().GroupButton(QStringLiteral("dxLayoutGroupPDF"))->click();
  EXPECT_TRUE(form->PopupMenuPDFVIEWER()->isVisible());
  EXPECT_FALSE(form->PopupMenuOPERAZIONI()->isVisible());
  form->PopupMenuPDFVIEWER()->hide();
}

// The export takes its grid from the sender's name. The test first uses the real handler, to see
// when a file name is asked for, and then a recorder, to see which names arrive.
TEST_F(PraticaCommandsTest, AnEconomicGroupsButtonExportsItsGridAndTheActionAloneExportsNothing) {
  ShowPage("cxTabSheetQUADROECONOMICOSAL");
  QApplication::processEvents();
  Grab(*form, QStringLiteral("dossier-economic-buttons"));
  // Triggered by itself, the action names no group, so there is no grid to export and no file
  // dialog may open.
  Child<QAction>("ActionEsportaGridXLS")->trigger();
  EXPECT_FALSE(Services.CallNames().contains(QStringLiteral("ChooseSaveFile")));
  // No file chosen: nothing is written.
  form->Commands().GroupButton(QStringLiteral("dxLayoutGroupGRIDINTERVENTI_CM"))->click();
  EXPECT_EQ(Services.CallNames().count(QStringLiteral("ChooseSaveFile")), 1);
  // Set this late on purpose: the two checks above need the real handler, which this call
  // replaces.
  Record({"ActionEsportaGridXLSExecute"});
  for (const char* group : {"dxLayoutGroupGRIDINTERVENTI_CM", "dxLayoutGroupGRIDINTERVENTI_CMUNITA",
                            "dxLayoutGroupGRIDUNITA_RIPARTIZIONE", "dxLayoutGroupGRIDDETTAGLIOUNITA"}) {
    // The button passes its group's name as the sender. ExportedGridOf turns that name into the
    // name of a grid view, which must exist in this window for the export to find it.
    form->Commands().GroupButton(QLatin1String(group))->click();
    EXPECT_NE(ExportedGridOf(QLatin1String(group)), nullptr);
    EXPECT_NE(Child<QTableView>(ExportedGridOf(QLatin1String(group))), nullptr) << group;
  }
  EXPECT_EQ(Runs, (QStringList{QStringLiteral("ActionEsportaGridXLSExecute|dxLayoutGroupGRIDINTERVENTI_CM"),
                               QStringLiteral("ActionEsportaGridXLSExecute|dxLayoutGroupGRIDINTERVENTI_CMUNITA"),
                               QStringLiteral("ActionEsportaGridXLSExecute|dxLayoutGroupGRIDUNITA_RIPARTIZIONE"),
                               QStringLiteral("ActionEsportaGridXLSExecute|dxLayoutGroupGRIDDETTAGLIOUNITA")}));
}

}  // namespace
}  // namespace arv
