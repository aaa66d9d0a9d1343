// The CILAS page once through its real widgets, offscreen: the property
// grid in the tab group of the page, over a dossier made by the program's
// builders.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>

#include "app/interventions/cilas_page.h"
#include "app/store/app_context.h"
#include "app/testing/fake_app_services.h"
#include "app/ui/cilas_tab_group.h"
#include "app/ui/model_grid_rows.h"
#include "app/ui/property_grid.h"
#include "cilas_fixture.h"

namespace arv::interventions {
namespace {

// Seeds a dossier, loads its answers into the real property grid, types and clicks in the cell
// editors, switches tabs and back, then saves and reads the stored answers. The tab group moves
// one grid between two tab pages, and its OnTabChanging hook tells the page to switch tables. A
// typed value therefore has to outlive both the move of the grid and the change of table before
// SalvaCILAS stores it.
class CilasPageWidgets : public CilasTest {};

TEST_F(CilasPageWidgets, ATypedAnswerSurvivesATabChangeAndIsSaved) {
  SetDati({{"TIPOLOGIA", int32_t(1)}, {"COMUNE", std::string("Como")}});
  AppContext context;
  context.SystemPath = QString::fromStdString(System());
  FakeAppServices services;
  QWidget window;
  window.resize(900, 700);
  auto* layout = new QVBoxLayout(&window);
  auto* tabs = new QTabWidget(&window);
  tabs->setObjectName(QStringLiteral("dxLayoutGroupCILAS_PC"));
  layout->addWidget(tabs);
  auto* grid = new PropertyGrid(&window);
  grid->SetHeaderWidth(420);
  CilasTabGroup group(*tabs, *grid);
  CilasPage page(CilasPageParts{*Doc, context, services, grid->Model(), group, {}});
  // The hook can be set only once both objects exist: page is built from group, and the lambda
  // captures page by reference.
  group.OnTabChanging = [&page](int Tab) { page.dxLayoutGroupCILAS_PCTabChanging(Tab); };

  // Shown as the navigation shows it.
  page.FillCilasFromDossier(false);
  // The main table is named before the load. The tab click later changes this name to
  // CILASSOGGETTI, which shows which table the page is on.
  Doc->cCILASTableName = QStringLiteral("CILASMODELLO");
  page.CaricaCILAS(0);
  window.show();
  // The clicks on the tab bar need real geometry, so nothing is driven until the window is
  // exposed.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  ASSERT_EQ(tabs->count(), 2);
  EXPECT_EQ(tabs->tabText(1), QStringLiteral("Altri soggetti coinvolti (Mod. 1)"));
  EXPECT_EQ(grid->parentWidget(), tabs->widget(0));

  // The building's street, typed: "C" rows keep at most DIMMAX upper-case
  // characters (the VAT number 11).
  QString street, vat, box;
  // The kind is tested along with the tag, so a check group with tag 67 or 26 is not taken for the
  // text row. If several rows matched, the last would win.
  for (const QString& name : grid->Model().RowNames()) {
    if (grid->Model().IsCategoryRow(name)) continue;
    const GridRowEditor& e = grid->Model().Editor(name);
    if (e.Tag == 67 && e.Kind != GridEditorKind::CheckGroup) street = name;
    if (e.Tag == 26 && e.Kind != GridEditorKind::CheckGroup) vat = name;
    if (e.Tag == 56 && e.Kind == GridEditorKind::CheckGroup) box = name;
  }
  ASSERT_FALSE(street.isEmpty());
  ASSERT_FALSE(vat.isEmpty());
  ASSERT_FALSE(box.isEmpty());
  for (const auto& [row, typed] : {std::pair{street, QStringLiteral("via dei mille")},
                                   std::pair{vat, QStringLiteral("it0123456789012")}}) {
    const QModelIndex cell = grid->Model().IndexOf(row, 1);
    grid->scrollTo(cell);
    grid->setCurrentIndex(cell);
    auto* editor = qobject_cast<QLineEdit*>(grid->indexWidget(cell));
    ASSERT_NE(editor, nullptr) << row.toStdString();
    // Selecting first makes the keys replace whatever the cell already holds instead of adding to
    // it.
    editor->selectAll();
    QTest::keyClicks(editor, typed);
  }
  // Fifteen characters are typed, raised to upper case and cut to 11, so it0123456789012 becomes
  // IT012345678. The model holds this before any tab change or save.
  EXPECT_EQ(grid->Model().Value(vat).toString(), QStringLiteral("IT012345678"));
  const QModelIndex boxCell = grid->Model().IndexOf(box, 1);
  grid->scrollTo(boxCell);
  QWidget* boxes = grid->indexWidget(boxCell);
  ASSERT_NE(boxes, nullptr);
  auto* si = boxes->findChild<QCheckBox*>(QStringLiteral("SI"));
  ASSERT_NE(si, nullptr);
  // Ticking SI is what gives the stored answer 10 checked at the end.
  si->click();
  // Pictures are written only when ARV_GRAB_DIR is set; a normal run leaves none.
  const QString folder = qEnvironmentVariable("ARV_GRAB_DIR");
  if (!folder.isEmpty()) window.grab().save(folder + QStringLiteral("/cilas_page_main.png"));

  // To the annex copy and back by the tab bar.
  QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(1).center());
  // One click has to move three things together: the current tab, the parent of the grid and the
  // table name.
  EXPECT_EQ(tabs->currentIndex(), 1);
  EXPECT_EQ(grid->parentWidget(), tabs->widget(1));
  EXPECT_EQ(Doc->cCILASTableName, QStringLiteral("CILASSOGGETTI"));
  if (!folder.isEmpty()) window.grab().save(folder + QStringLiteral("/cilas_page_annex.png"));
  QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(0).center());
  EXPECT_EQ(grid->Model().Value(street).toString(), QStringLiteral("VIA DEI MILLE"));
  page.SalvaCILAS();
  EXPECT_EQ(Answer("TESTO_67"), "VIA DEI MILLE");
  EXPECT_EQ(Answer("TESTO_26"), "IT012345678");
  EXPECT_EQ(Answer("CHECK_56"), "10");
  // This field was never typed into: Como comes from COMUNE in the seeded DATI, so saving has to
  // keep prefilled answers too.
  EXPECT_EQ(Answer("TESTO_1"), "Como");
}

}  // namespace
}  // namespace arv::interventions
