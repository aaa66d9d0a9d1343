// The dossier window's CILAS page through its real widgets, offscreen,
// over a page whose work records what the window asks of it: the grid in
// the tab group, the navigation link, the tabs the user picks, the button
// and the context-menu commands. Without a maker the page stays inert.
#include <gtest/gtest.h>

#include <QAction>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include "app/dossier/cilas_page_widgets.h"
#include "app/dossier/navigation_host.h"
#include "app/dossier/navigation_logic.h"
#include "app/dossier/pratica_commands.h"
#include "app/ui/cilas_page_maker.h"
#include "app/ui/property_grid.h"
#include "open_window_fixture.h"

namespace arv {
namespace {

// Stands in for the page's work and logs each call, so the tests can compare exact calls in their
// exact order. Two methods also touch the tab group: a tab change moves the grid, and a fill adds
// the second tab. The log belongs to the fixture and is held by reference, so it must outlive the
// page. With no maker set the page has no work, and the fill that would have been asked of it is
// listed as pending.
class RecordingCilasPage : public ICilasPage {
 public:
  RecordingCilasPage(const CilasPageParts& Parts, QStringList& Log) : parts_(Parts), log_(Log) {}
  void CaricaCILAS(int Tab) override { log_ << QStringLiteral("Carica %1 %2").arg(parts_.Doc.cCILASTableName).arg(Tab); }
  void RebuildGrid(corvane::TDataSet&, int Tab) override { log_ << QStringLiteral("Rebuild %1").arg(Tab); }
  void SalvaCILAS() override { log_ << QStringLiteral("Salva"); }
  void dxLayoutGroupCILAS_PCTabChanging(int NewTab) override {
    log_ << QStringLiteral("Tab %1").arg(NewTab);
    // One grid widget serves both tabs, so it has to be moved under the tab just picked.
    parts_.Tabs.AttachGrid(NewTab);
  }
  void FillCilasFromDossier(bool Force) override {
    log_ << QStringLiteral("Fill %1").arg(Force);
    // The count guard keeps repeated fills from adding the same tab twice.
    if (parts_.Tabs.TabCount() == 1)
      parts_.Tabs.AppendTab(QStringLiteral("dxLayoutItemCILAS_SOGGETTI_1"), QStringLiteral("Altri soggetti coinvolti (Mod. 1)"));
  }
  void ActionAggiornaDatiCILASExecute() override { log_ << QStringLiteral("Aggiorna"); }
  void ActionAppendiCILASSOGGETTIExecute() override { log_ << QStringLiteral("Appendi"); }
  void ActionEliminaCILASSOGGETTIExecute() override { log_ << QStringLiteral("Elimina"); }
  void MenuItemPROGARCHClick(const QString& Sender) override { log_ << QStringLiteral("Menu ") + Sender; }
  void ActionStampaCILASExecute() override { log_ << QStringLiteral("Stampa"); }

 private:
  CilasPageParts parts_;
  QStringList& log_;
};

class CilasPageWindowTest : public OpenWindowTest {
 protected:
  void SetUp() override {
    SetCilasPageMaker([this](const CilasPageParts& Parts) { return std::make_unique<RecordingCilasPage>(Parts, Log); });
    OpenWindowTest::SetUp();
  }
  void TearDown() override {
    OpenWindowTest::TearDown();
    SetCilasPageMaker({});
  }
  QTabWidget* Tabs() const { return Child<QTabWidget>("dxLayoutGroupCILAS_PC"); }

  QStringList Log;
};

TEST_F(CilasPageWindowTest, TheGridSitsInTheTabOnShow) {
  auto* grid = Child<PropertyGrid>("cxVerticalGridCILAS");
  ASSERT_NE(grid, nullptr);
  ASSERT_NE(Tabs(), nullptr);
  EXPECT_EQ(form->findChildren<QWidget*>(QStringLiteral("cxVerticalGridCILAS")).size(), 1);
  ASSERT_EQ(Tabs()->count(), 1);
  EXPECT_EQ(Tabs()->tabText(0), QStringLiteral("Modello"));
  EXPECT_EQ(Tabs()->widget(0)->objectName(), QStringLiteral("dxLayoutItemCILAS_MODELLO"));
  EXPECT_EQ(grid->parentWidget(), Tabs()->widget(0));

  form->Navigation().LinkClick(QStringLiteral("dxNavBar1ItemCILAS"));
  // The grid is stored first, then the page is filled without force (0 is false), and tab 0 of
  // CILASMODELLO is loaded last.
  EXPECT_EQ(Log, (QStringList{"Salva", "Fill 0", "Carica CILASMODELLO 0"}));
  EXPECT_EQ(form->CurrentPage(), QStringLiteral("cxTabSheetCILAS"));
  EXPECT_TRUE(Tabs()->isVisible());
  Grab(*form, QStringLiteral("cilas_window_page"));

  // The user's tab runs the page's tab change; the grid follows it.
  Log.clear();
  // Tab 1 exists only since the fill above added it. A real mouse click is used because the user's
  // choice is what must call the page.
  QTest::mouseClick(Tabs()->tabBar(), Qt::LeftButton, {}, Tabs()->tabBar()->tabRect(1).center());
  EXPECT_EQ(Log, QStringList{"Tab 1"});
  EXPECT_EQ(grid->parentWidget(), Tabs()->widget(1));
  // The page's own tab changes do not.
  Log.clear();
  // Selecting a tab from code logs nothing, so the page can switch tabs without being called back
  // by its own change.
  form->Cilas().Tabs().SelectTab(0);
  EXPECT_TRUE(Log.isEmpty());
}

TEST_F(CilasPageWindowTest, TheCommandsReachThePage) {
  auto* button = Child<QPushButton>("cxButtonAGGIORNADATICILAS");
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->text(), QStringLiteral("Aggiorna dati CILA Superbonus"));
  EXPECT_TRUE(button->isEnabled());
  button->click();
  for (const char* action : {"ActionAppendiCILASSOGGETTI", "ActionEliminaCILASSOGGETTI", "ActionStampaCILAS"}) {
    ASSERT_TRUE(Child<QAction>(action)->isEnabled()) << action;
    Child<QAction>(action)->trigger();
  }
  // The three items share one handler, which gets the item's object name and can tell them apart
  // by it.
  for (const char* item : {"MenuItemPRELEVATITOLARE", "MenuItemPROGARCH", "MenuItemIMPRESA"}) {
    QAction* entry = form->Commands().MenuItem(QLatin1String(item));
    ASSERT_NE(entry, nullptr) << item;
    EXPECT_TRUE(entry->isEnabled()) << item;
    entry->trigger();
  }
  EXPECT_EQ(Log, (QStringList{"Aggiorna", "Appendi", "Elimina", "Stampa", "Menu MenuItemPRELEVATITOLARE", "Menu MenuItemPROGARCH",
                              "Menu MenuItemIMPRESA"}));
}

TEST_F(CilasPageWindowTest, ClosingTheTablesStoresTheGrid) {
  form->ChiudiTutto();
  // The log holds nothing but the save, so building the window alone asks nothing of the page.
  EXPECT_EQ(Log, QStringList{"Salva"});
  form->ApriTutto();
}

// Sets no maker of its own; it counts on the other fixture's TearDown having cleared the one it
// set.
class InertCilasPageTest : public OpenWindowTest {};

TEST_F(InertCilasPageTest, WithoutAMakerThePageHasNoWork) {
  EXPECT_EQ(form->Cilas().Work(), nullptr);
  ASSERT_NE(Child<PropertyGrid>("cxVerticalGridCILAS"), nullptr);
  EXPECT_FALSE(Child<QAction>("ActionAggiornaDatiCILAS")->isEnabled());
  EXPECT_FALSE(Child<QAction>("ActionEliminaCILASSOGGETTI")->isEnabled());
  EXPECT_FALSE(Child<QAction>("ActionStampaCILAS")->isEnabled());
  form->Navigation().LinkClick(QStringLiteral("dxNavBar1ItemCILAS"));
  // The link still works without a page: the fill is noted in Pending instead, with 0 for not
  // forced.
  EXPECT_TRUE(form->NavigationSide().Pending().contains(QStringLiteral("FillCilasFromDossier 0")));
}

}  // namespace
}  // namespace arv
