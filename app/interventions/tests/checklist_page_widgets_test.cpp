// The check-list page once through the real property grid, offscreen.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QTest>

#include "app/interventions/checklist_page.h"
#include "app/store/record_helpers.h"
#include "app/testing/scripted_item_dialogs.h"
#include "app/ui/model_grid_rows.h"
#include "app/ui/property_grid.h"
#include "checklist_table_fixture.h"

namespace arv {
namespace {

// Types a number and ticks a box in the real editors of a shown PropertyGrid, saves the page and
// checks the two records. A second page over a bare model then loads the same table, which shows
// that the saved texts can be read back.
TEST(ChecklistPageWidgets, ATypedAnswerAndATickedBoxReachTheTable) {
  corvane::TMemoryDataSet t;
  OpenChecklistTable(t);
  ScriptedItemDialogs dialogs;
  AddChecklistRow(t, {1, 0, 1, "Dati generali"});
  AddChecklistRow(t, {2, 1, 2, "Superficie (mq)", "N"});
  AddChecklistRow(t, {3, 1, 3, "Edificio vincolato", "", "00"});

  const QString area = EditorRowName(kChecklistRows, 2), bound = EditorRowName(kChecklistRows, 3);
  {
    PropertyGrid grid;
    grid.resize(600, 300);
    ChecklistPage page(grid.Model(), dialogs);
    page.CaricaCheckList(t, QStringLiteral("ECOBONUS"));
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    EXPECT_TRUE(grid.isExpanded(grid.Model().IndexOf(CategoryRowName(kChecklistRows, 1))));
    const QModelIndex cell = grid.Model().IndexOf(area, 1);
    grid.setCurrentIndex(cell);
    auto* spin = qobject_cast<QDoubleSpinBox*>(grid.indexWidget(cell));
    ASSERT_NE(spin, nullptr);
    // Selecting the text first makes the typed keys replace what the editor shows instead of
    // adding to it.
    spin->selectAll();
    QTest::keyClicks(spin, QStringLiteral("120,5"));
    QWidget* boxes = grid.indexWidget(grid.Model().IndexOf(bound, 1));
    ASSERT_NE(boxes, nullptr);
    auto* si = boxes->findChild<QCheckBox*>(QStringLiteral("SI"));
    ASSERT_NE(si, nullptr);
    si->click();
    // A picture of the grid is saved only when this variable names a folder; the checks don't
    // depend on it.
    const QString folder = qEnvironmentVariable("ARV_GRAB_DIR");
    if (!folder.isEmpty()) grid.grab().save(folder + QStringLiteral("/checklist_page.png"));
    // No Enter or Tab follows the typing, so the number must reach the table without one.
    page.SalvaCheckList(t);
  }
  ASSERT_TRUE(LocateInteger(t, "IDUNICO", 2));
  // Compared as a number, so the test doesn't fix how the decimals are written in the text.
  EXPECT_NEAR(LenientTextToFloat(t.FieldByName("RISPOSTA")->AsString()), 120.5, 1e-9);
  ASSERT_TRUE(LocateInteger(t, "IDUNICO", 3));
  EXPECT_EQ(t.FieldByName("RISPOSTACHECK")->AsString(), "10");
  // Opened again, the grid shows what was saved.
  PropertyGridModel again;
  ChecklistPage reopened(again, dialogs);
  reopened.CaricaCheckList(t, QStringLiteral("ECOBONUS"));
  EXPECT_NEAR(again.Value(area).toDouble(), 120.5, 1e-9);
  EXPECT_EQ(again.Value(bound).toString(), QStringLiteral("10"));
}

}  // namespace
}  // namespace arv
