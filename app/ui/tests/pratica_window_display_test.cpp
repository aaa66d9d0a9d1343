/*
 * Exercises PraticaWindowDisplay, which finds a window's widgets by object name and changes what
 * they show: the current page, open groups, visible detail groups and selected rows. The fixture
 * supplies an empty window with a layout, a test adds the few widgets it needs under the expected
 * names, and then calls Display and looks at the widgets. Widgets of different classes can stand
 * under the same name: the navigation bar is a NavBar in one test and a QToolBox in another.
 */
#include "app/ui/pratica_window_display.h"

#include <gtest/gtest.h>

#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolBox>
#include <QTreeView>
#include <QVBoxLayout>

#include "app/store/app_context.h"
#include "app/store/null_pratica_window.h"
#include "app/testing/fake_app_services.h"
#include "app/ui/event_handler_host.h"
#include "app/ui/nav_bar.h"

namespace arv {
namespace {

// The window's own operations do nothing here.
using DisplayOnlyWindow = NullWindowOperations<PraticaWindowDisplay>;

// Sets the object name, which is what Display searches by, and hands the widget to the parent,
// which deletes it. The parent must already have a layout; the fixture's constructor gives Window
// one.
template <class W>
W* Add(QWidget& Parent, const char* Name) {
  auto* w = new W(&Parent);
  w->setObjectName(QString::fromLatin1(Name));
  Parent.layout()->addWidget(w);
  return w;
}

// A two-level model: Groups rows with two children each.
void FillGroups(QStandardItemModel& Model, int Groups) {
  for (int g = 0; g < Groups; ++g) {
    auto* group = new QStandardItem(QStringLiteral("Gruppo %1").arg(g));
    group->appendRow(new QStandardItem(QStringLiteral("a")));
    group->appendRow(new QStandardItem(QStringLiteral("b")));
    Model.appendRow(group);
  }
}

class PraticaWindowDisplayTest : public testing::Test {
 protected:
  PraticaWindowDisplayTest() : Host(Context, Services), Display(Window, Host) { new QVBoxLayout(&Window); }

  // The order of these members matters: Host is built from Context and Services, and Display from
  // Window and Host, so those have to be constructed first.
  AppContext Context;
  FakeAppServices Services;
  QWidget Window;
  EventHandlerHost Host;
  DisplayOnlyWindow Display;
};

TEST_F(PraticaWindowDisplayTest, ANavBarHasItsFirstLinkChosenAndItsGroupsExpanded) {
  auto* bar = new NavBar(QString::fromLatin1(kNavigationBar), &Window);
  Window.layout()->addWidget(bar);
  for (const char* name : {kNavGroupSal1, kNavGroupSal2}) {
    NavBarGroup* group = bar->AddGroup(QString::fromLatin1(name), QStringLiteral("Gruppo"), false);
    group->AddLink(QString::fromLatin1(name) + QStringLiteral("Link"), QStringLiteral("Voce"));
  }
  Display.SelectFirstPages();
  EXPECT_EQ(bar->SelectedLink(), QString::fromLatin1(kNavGroupSal1) + QStringLiteral("Link"));
  Display.ExpandNavGroup(QString::fromLatin1(kNavGroupSal2));
  // Opening one group does not open the others: the first one holds the chosen link and still
  // stays closed.
  EXPECT_FALSE(bar->Group(QString::fromLatin1(kNavGroupSal1))->Expanded());
  EXPECT_TRUE(bar->Group(QString::fromLatin1(kNavGroupSal2))->Expanded());
}

TEST_F(PraticaWindowDisplayTest, DetailGroupsAndGridViewsAreFoundByTheirNames) {
  auto* group = Add<QGroupBox>(Window, kGroupDettaglioUnita);
  auto* tree = Add<QTreeView>(Window, "cxGridDETTAGLIOUNITADBTableView1");
  auto* other = Add<QTreeView>(Window, "cxGridINTERVENTI_MAXDBTableView1");
  // The models are local and die before the views, which belong to the window; a Qt view lets go
  // of a model that is destroyed.
  QStandardItemModel model, otherModel;
  FillGroups(model, 3);
  FillGroups(otherModel, 2);
  tree->setModel(&model);
  other->setModel(&otherModel);
  Window.show();

  Display.SetDetailGroupVisible(QString::fromLatin1(kGroupDettaglioUnita), false);
  // isHidden tells the widget's own state, whereas isVisible would also depend on its parents.
  EXPECT_TRUE(group->isHidden());
  Display.SetDetailGroupVisible(QString::fromLatin1(kGroupDettaglioUnita), true);
  EXPECT_FALSE(group->isHidden());

  Display.ExpandGridGroups(QStringLiteral("cxGridDETTAGLIOUNITADBTableView1"));
  for (int g = 0; g < 3; ++g) EXPECT_TRUE(tree->isExpanded(model.index(g, 0))) << g;
  // The second grid has groups too and stays closed, so the name picks out one view and not every
  // tree in the window.
  EXPECT_FALSE(other->isExpanded(otherModel.index(0, 0)));
  // Names no widget carries are skipped.
  Display.ExpandGridGroups(QStringLiteral("cxGridNESSUNA"));
  Display.SetDetailGroupVisible(QStringLiteral("nessuno"), false);
  Display.SelectFocusedRowOnly(QStringLiteral("nessuna"));
}

TEST_F(PraticaWindowDisplayTest, OnlyTheFocusedRowStaysSelected) {
  auto* grid = Add<QTableView>(Window, "cxGridSOGGETTIDBTableView1");
  QStandardItemModel model(4, 2);
  grid->setModel(&model);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  QItemSelectionModel& selection = *grid->selectionModel();
  for (int row : {0, 1, 3}) selection.select(model.index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  // NoUpdate moves the current cell without touching the selection, so rows 0, 1 and 3 are all
  // still selected when the call below starts.
  selection.setCurrentIndex(model.index(1, 1), QItemSelectionModel::NoUpdate);
  Display.SelectFocusedRowOnly(QStringLiteral("cxGridSOGGETTIDBTableView1"));
  ASSERT_EQ(selection.selectedRows().size(), 1);
  // Row 1 is left because it holds the current cell, not because it is first or last among the
  // selected ones.
  EXPECT_EQ(selection.selectedRows().first().row(), 1);
}

TEST_F(PraticaWindowDisplayTest, PageGroupsStartOnTheirFirstPageAndNavigationGroupsOpen) {
  // A tool box shows one page at a time, so opening a group means making its page the current one.
  auto* navigation = Add<QToolBox>(Window, kNavigationBar);
  QWidget* pages[3];
  for (const char* name : {kNavGroupSal1, kNavGroupSal2, kNavGroupSalFinale}) {
    auto* page = new QLabel(QString::fromLatin1(name));
    page->setObjectName(QString::fromLatin1(name));
    // The count is read before the page is added, so the three pages land at 0, 1 and 2, the same
    // as their positions in the tool box.
    pages[navigation->count()] = page;
    navigation->addItem(page, QString::fromLatin1(name));
  }
  auto* building = Add<QTabWidget>(Window, kPageGroupBuilding);
  auto* condominium = Add<QStackedWidget>(Window, kPageGroupCondominium);
  auto* cilas = Add<QTabWidget>(Window, kPageGroupCilas);
  for (int i = 0; i < 3; ++i) {
    building->addTab(new QWidget, QStringLiteral("p%1").arg(i));
    condominium->addWidget(new QWidget);
    cilas->addTab(new QWidget, QStringLiteral("c%1").arg(i));
  }
  // All four widgets are moved off their first page, as otherwise a reset to page 0 could not be
  // told from no change.
  navigation->setCurrentIndex(2);
  building->setCurrentIndex(2);
  condominium->setCurrentIndex(1);
  cilas->setCurrentIndex(2);

  Display.SelectFirstPages();
  EXPECT_EQ(navigation->currentIndex(), 0);
  EXPECT_EQ(building->currentIndex(), 0);
  // The reset works on the stacked widget as well as on the tool box and the tab widget.
  EXPECT_EQ(condominium->currentIndex(), 0);
  EXPECT_EQ(cilas->currentIndex(), 2) << "the CILAS pages keep theirs";
  EXPECT_EQ(Display.CILASPageIndex(), 2);

  Display.ExpandNavGroup(QString::fromLatin1(kNavGroupSal2));
  EXPECT_EQ(navigation->currentWidget(), pages[1]);
  Display.ExpandNavGroup(QString::fromLatin1(kNavGroupSalFinale));
  EXPECT_EQ(navigation->currentWidget(), pages[2]);
}

TEST_F(PraticaWindowDisplayTest, HookingGivesTheWindowsControlsTheSharedProcedures) {
  auto* spin = Add<QDoubleSpinBox>(Window, "cxDBSpinEditMILLESIMI");
  // The Italian locale uses the comma for decimals and the point for thousands, so typing 3.5 does
  // not mean three and a half by itself.
  spin->setLocale(QLocale(QLocale::Italian, QLocale::Italy));
  spin->setDecimals(2);
  Window.show();
  spin->setFocus();
  // Starts from zero with all text selected, so the typed keys replace the old text and the second
  // run takes nothing over from the first. The result is the number the spin box made of the keys.
  const auto type = [spin] {
    spin->setValue(0);
    spin->selectAll();
    QTest::keyClicks(spin, QStringLiteral("3.5"));
    return spin->value();
  };
  EXPECT_NE(type(), 3.5) << "an Italian spin box takes '.' for thousands on its own";
  // After this call the same keys give 3.5. The check before it proves that the difference comes
  // from the hook.
  Display.HookSharedProcedures();
  EXPECT_EQ(type(), 3.5);
}

// The window holds no widgets at all, so the search finds nothing and the answer has to be 0, not
// a negative index.
TEST_F(PraticaWindowDisplayTest, WithoutACilasPageGroupThePageIsTheFirst) { EXPECT_EQ(Display.CILASPageIndex(), 0); }

}  // namespace
}  // namespace arv
