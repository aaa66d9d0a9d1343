// The unit picker over MEMORY tables shaped like UNITA and DATI: its pure
// rules (copy submenu, captions, kW refusal), what the dialog shows for the
// column being ticked, the kW rule on every way of closing, the copy and
// select-all commands, the entry's answer, and a click on a tick cell
// through the real grid offscreen.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QHeaderView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include "app/store/app_context.h"
#include "app/testing/fake_app_services.h"
#include "app/ui/check_columns_model.h"
#include "app/ui/select_unita_form.h"
#include "app/ui/select_unita_logic.h"
#include "engine/dataset/corvane_table.h"
#include "engine_fixture.h"

namespace arv {
namespace {

// Intervention n sits at index n - 1. With 1, 4, 6 and 9 set and TRAINATI6 being ticked, 6 drops
// out as the column itself and 4 is never offered, which leaves 1 and 9 in ascending order.
TEST(UnitaPickerLogic, CopyMenuOffersTheDossiersOtherInterventionsButNeverFour) {
  std::array<bool, 12> dati{};
  for (int n : {1, 4, 6, 9}) dati[n - 1] = true;
  const std::vector<CopyMenuItem> items = CopyMenuItems(dati, "TRAINATI6");
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].Tag, 1);
  EXPECT_EQ(items[0].Caption, TrainatoCaption(1));
  EXPECT_TRUE(items[0].Caption.startsWith("Interventi riguardanti strutture opache verticali"));
  EXPECT_EQ(items[1].Tag, 9);
  EXPECT_EQ(items[1].Caption, QString::fromUtf8("Installazione di impianti solari fotovoltaici"));

  std::array<bool, 12> onlyOwnAndFour{};
  // Indexes 3 and 5 are interventions 4 and 6, the two that cannot be offered here, so the list is
  // empty.
  onlyOwnAndFour[3] = onlyOwnAndFour[5] = true;
  EXPECT_TRUE(CopyMenuItems(onlyOwnAndFour, "TRAINATI6").empty());
  // TRAINATI1 is not the same column as TRAINATI10.
  std::array<bool, 12> ten{};
  ten[0] = ten[9] = true;
  // Comparing names by prefix would drop 10 along with 1 and leave nothing; 10 has to remain.
  EXPECT_EQ(CopyMenuItems(ten, "TRAINATI1").size(), 1u);
}

TEST(UnitaPickerLogic, EveryInterventionButFourHasACaption) {
  // The check works both ways: 4 must have no caption and the other numbers from 1 to 12 must have
  // one. Numbers just outside the range give an empty text as well.
  for (int n = 1; n <= 12; ++n) EXPECT_EQ(TrainatoCaption(n).isEmpty(), n == 4) << n;
  EXPECT_TRUE(TrainatoCaption(0).isEmpty());
  EXPECT_TRUE(TrainatoCaption(13).isEmpty());
}

// Closing is refused when the kW column is shown and a ticked unit has a power of zero or less. An
// unticked unit may stay at 0, a hidden column switches the rule off, and an empty list refuses
// nothing.
TEST(UnitaPickerLogic, KwRuleRefusesATickedUnitWithoutPower) {
  const struct {
    bool Shown;
    std::vector<UnitaTick> Units;
    bool Refused;
  } cases[] = {
      {true, {{true, 0}, {false, 0}}, true},
      {true, {{true, -1}}, true},
      {true, {{true, 3.5}, {false, 0}}, false},
      {false, {{true, 0}}, false},
      {true, {}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(KwRefusesClose(c.Shown, c.Units), c.Refused);
}

// A unit: its description, its TRAINATI1 and TRAINATI6 ticks, its kW.
struct Unit {
  const char* Descrizione;
  bool Trainati1, Trainati6;
  double Kw;
};

// Gives each test two fresh in-memory tables, one for the units and one for the dossier with its
// single record. The tests change the tables directly and then look at what the logic and the form
// make of them, so the position and edit state of `units` are part of what is tested.
class SelectUnitaTest : public corvane::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    units.SetDatabaseName("MEMORY");
    units.SetTableName("UNITA_PICKER");
    for (const char* text : {"DESCRIZIONE", "FOGLIO", "MAPPALE", "SUB"}) units.FieldDefs().Add(text, corvane::ftString, 40);
    for (int n = 1; n <= 12; ++n) units.FieldDefs().Add("TRAINATI" + std::to_string(n), corvane::ftBoolean, 0);
    units.FieldDefs().Add("FOTOVOLTAICOKW", corvane::ftBCD, 2);
    units.CreateTable();
    units.Open();
    dati.SetDatabaseName("MEMORY");
    dati.SetTableName("DATI_PICKER");
    for (int n = 1; n <= 12; ++n) dati.FieldDefs().Add("TRAINATI" + std::to_string(n), corvane::ftBoolean, 0);
    dati.FieldDefs().Add("FVLIMITESPESARIDOTTO", corvane::ftBoolean, 0);
    dati.CreateTable();
    dati.Open();
    // The dossier table needs one record, since SetDati and the limit box edit the current one.
    dati.Append();
    dati.Post();
  }
  void TearDown() override {
    // The tables are closed before they are deleted, and both steps come before the engine's own
    // teardown.
    for (corvane::TCorvaneTable* t : {&units, &dati}) {
      t->Close();
      t->DeleteTable();
    }
    EngineTest::TearDown();
  }
  // Sheets are numbered from 1 in the order given. The other tick columns are not set, and the
  // cursor ends on the first unit; an empty list adds nothing.
  void AddUnits(std::initializer_list<Unit> Units) {
    int sheet = 1;
    for (const Unit& u : Units) {
      units.Append();
      units.FieldByName("DESCRIZIONE")->SetAsString(u.Descrizione);
      units.FieldByName("FOGLIO")->SetAsString(std::to_string(sheet++));
      units.FieldByName("TRAINATI1")->SetAsBoolean(u.Trainati1);
      units.FieldByName("TRAINATI6")->SetAsBoolean(u.Trainati6);
      units.FieldByName("FOTOVOLTAICOKW")->SetAsFloat(u.Kw);
      units.Post();
    }
    units.First();
  }
  // The column's ticks, unit by unit.
  std::vector<bool> Ticks(const char* Column) {
    // This moves the cursor to the end of the table. Check the current unit before calling it, or
    // go back to a known unit afterwards.
    std::vector<bool> out;
    for (units.First(); !units.Eof(); units.Next()) out.push_back(units.FieldByName(Column)->AsBoolean());
    return out;
  }
  // Sets flags and clears none, so a second call adds to the first.
  void SetDati(std::initializer_list<int> Trainati) {
    dati.Edit();
    for (int n : Trainati) dati.FieldByName("TRAINATI" + std::to_string(n))->SetAsBoolean(true);
    dati.Post();
  }
  std::string Current() { return units.FieldByName("DESCRIZIONE")->AsString(); }

  AppContext context;
  FakeAppServices services;
  corvane::TCorvaneTable units{nullptr}, dati{nullptr};
};

// The kW column is shown when a kW field is named and the title when it is not empty. The limit
// box depends on the column alone: TRAINATI9 shows it even without a kW field, TRAINATI10 does not
// show it even with one.
TEST_F(SelectUnitaTest, WhatTheDialogShowsFollowsTheColumnTheKwAndTheTitle) {
  AddUnits({{"Appartamento 1", false, false, 0}});
  const struct {
    const char* Check;
    const char* Kw;
    const char* Title;
    bool KwShown, TitleShown, FvShown;
  } cases[] = {
      {"TRAINATI6", "", "", false, false, false},
      {"TRAINATI9", "FOTOVOLTAICOKW", "Installazione di impianti solari fotovoltaici", true, true, true},
      {"TRAINATI9", "", "", false, false, true},
      {"TRAINATI10", "FOTOVOLTAICOKW", "Accumulo", true, true, false},
  };
  for (const auto& c : cases) {
    SelectUnitaLogic logic(services, units, QString::fromUtf8(c.Title), QString::fromLatin1(c.Check),
                           QString::fromLatin1(c.Kw), &dati);
    TSelectUnitaForm form(context, services, logic);
    EXPECT_EQ(form.windowTitle(), QString::fromUtf8("Selezione unità immobiliari"));
    EXPECT_EQ(!form.Grid()->isColumnHidden(form.KwColumn()), c.KwShown) << c.Check << c.Kw;
    // The form is not shown in this test, so isVisible() would be false for all its children.
    // isHidden() tells whether the widget itself was hidden.
    EXPECT_EQ(!form.TitleMemo()->isHidden(), c.TitleShown) << c.Check;
    EXPECT_EQ(form.TitleMemo()->toPlainText(), QString::fromUtf8(c.Title));
    EXPECT_EQ(!form.FvLimitBox()->isHidden(), c.FvShown) << c.Check;
    EXPECT_EQ(form.Model().headerData(form.KwColumn(), Qt::Horizontal).toString(), QStringLiteral("kW"));
  }
  EXPECT_EQ(QString::fromUtf8(kFvLimiteSpesaRidottoCaption),
            QString::fromUtf8("Limite spesa ridotto (Interventi art. 3 c. 1, lett. d) e) f) DPR 380/2001)"));
}

TEST_F(SelectUnitaTest, TheEntryAnswersWhetherSomeUnitIsTickedAfterClosing) {
  const struct {
    std::initializer_list<Unit> Units;
    bool Answer;
  } cases[] = {
      {{{"A", false, false, 0}, {"B", false, false, 0}}, false},
      {{{"A", false, false, 0}, {"B", false, true, 0}}, true},
      {{}, false},
  };
  for (const auto& c : cases) {
    // The table outlives the loop pass, so the units of the previous case are removed first.
    while (!units.IsEmpty()) {
      units.First();
      units.Delete();
    }
    AddUnits(c.Units);
    SelectUnitaLogic logic(services, units, QString(), QStringLiteral("TRAINATI6"), QString(), &dati);
    // No kW field is named here, so the power rule cannot refuse and Close succeeds although the
    // units have 0 kW. In the second case one tick, on the last unit, is enough for a true answer.
    EXPECT_TRUE(logic.Close());
    EXPECT_EQ(logic.AnyTicked(), c.Answer);
  }
}

TEST_F(SelectUnitaTest, ATickedUnitWithoutPowerKeepsTheDialogOpenOnEveryWayOfClosing) {
  AddUnits({{"Appartamento 1", false, false, 0}, {"Appartamento 2", false, false, 4.5}});
  SelectUnitaLogic logic(services, units, QString(), QStringLiteral("TRAINATI9"), QStringLiteral("FOTOVOLTAICOKW"),
                         &dati);
  TSelectUnitaForm form(context, services, logic);
  form.show();
  // The checks below read isVisible(), so the form must really be on screen before the first
  // attempt to close it.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  // Both units ticked, the first at 0 kW; DATI edited through the box.
  units.Edit();
  units.FieldByName("TRAINATI9")->SetAsBoolean(true);
  // Moving on posts the first unit's edit. The second unit's edit stays open, so closing has a
  // pending change to post.
  units.Next();
  units.Edit();
  units.FieldByName("TRAINATI9")->SetAsBoolean(true);
  form.FvLimitBox()->click();
  // The message box adds the final period.
  const QString refusal = QString::fromUtf8("Indicare i kW di potenza per tutte le unità selezionate.");

  // With ARV_GRAB_DIR set a picture of the form is saved there; without it this step does nothing.
  if (const QString grabs = qEnvironmentVariable("ARV_GRAB_DIR"); !grabs.isEmpty())
    form.grab().save(grabs + QStringLiteral("/select_unita_kw.png"));
  form.CloseButton()->click();
  EXPECT_TRUE(form.isVisible());
  // The fake services keep the text of each dialog, so the list grows by one with each refused
  // attempt and holds three at the end.
  EXPECT_EQ(services.DialogTexts(), QStringList{refusal});
  // The pending edits were posted before the refusal.
  EXPECT_EQ(units.State(), corvane::dsBrowse);
  EXPECT_EQ(dati.State(), corvane::dsBrowse);
  EXPECT_TRUE(dati.FieldByName("FVLIMITESPESARIDOTTO")->AsBoolean());
  // Esc and close() reach the form by other paths than the button, yet both must meet the same
  // rule and leave the window open.
  QTest::keyClick(&form, Qt::Key_Escape);
  EXPECT_TRUE(form.isVisible());
  form.close();
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(services.DialogTexts(), (QStringList{refusal, refusal, refusal}));

  // The first unit was the one at 0 kW. Its new power is left unposted, and closing must post it
  // before the rule is applied, or the old 0 would refuse once more.
  units.First();
  units.Edit();
  units.FieldByName("FOTOVOLTAICOKW")->SetAsFloat(3);
  form.CloseButton()->click();
  EXPECT_FALSE(form.isVisible());
  // Still three texts: the accepted close adds no message.
  EXPECT_EQ(services.DialogTexts().size(), 3);
  EXPECT_EQ(units.State(), corvane::dsBrowse);
  EXPECT_EQ(Ticks("TRAINATI9"), (std::vector<bool>{true, true}));
  EXPECT_TRUE(logic.AnyTicked());
}

TEST_F(SelectUnitaTest, TheCopySubmenuOffersTheDossiersOtherInterventionsAndCopiesTheirTicks) {
  AddUnits({{"A", true, false, 0}, {"B", false, true, 0}, {"C", true, true, 0}});
  SetDati({1, 4, 6, 9});
  SelectUnitaLogic logic(services, units, QString(), QStringLiteral("TRAINATI6"), QString(), &dati);
  TSelectUnitaForm form(context, services, logic);
  // The signal is sent by hand because the submenu is filled in answer to it. This avoids opening
  // the real popup.
  emit form.Popup()->aboutToShow();
  QStringList captions;
  for (QAction* action : form.CopyMenu()->actions()) captions << action->text();
  EXPECT_EQ(captions, (QStringList{TrainatoCaption(1), TrainatoCaption(9)}));
  EXPECT_TRUE(form.CopyMenu()->menuAction()->isVisible());
  EXPECT_EQ(form.CopyMenu()->title(), QStringLiteral("Copia selezione da altro intervento"));

  units.Next();  // B stays the current unit
  // The first action copies intervention 1 into TRAINATI6. The copy replaces the old ticks instead
  // of adding to them: B was ticked for 6 but not for 1, so it ends unticked.
  form.CopyMenu()->actions().at(0)->trigger();
  // Read before Ticks, which would move the cursor away from B.
  EXPECT_EQ(Current(), "B");
  EXPECT_EQ(units.State(), corvane::dsBrowse);
  EXPECT_EQ(Ticks("TRAINATI6"), (std::vector<bool>{true, false, true}));
  EXPECT_EQ(Ticks("TRAINATI1"), (std::vector<bool>{true, false, true}));

  // Only the column being ticked and 4 set: nothing to offer, no submenu.
  dati.Edit();
  // With 1 and 9 cleared, 4 and 6 stay set and the submenu has to be filled again by the same
  // signal.
  for (int n : {1, 9}) dati.FieldByName("TRAINATI" + std::to_string(n))->SetAsBoolean(false);
  dati.Post();
  emit form.Popup()->aboutToShow();
  EXPECT_TRUE(form.CopyMenu()->isEmpty());
  EXPECT_FALSE(form.CopyMenu()->menuAction()->isVisible());
}

TEST_F(SelectUnitaTest, SelectAllAndDeselectAllSetEveryUnitAndKeepTheCurrentOne) {
  AddUnits({{"A", false, false, 0}, {"B", false, true, 0}, {"C", false, false, 0}});
  SelectUnitaLogic logic(services, units, QString(), QStringLiteral("TRAINATI6"), QString(), &dati);
  TSelectUnitaForm form(context, services, logic);
  // The last unit, row 2, is made current, so a command that walks the table and does not return
  // would be noticed.
  units.Last();
  const struct {
    const char* Item;
    bool Value;
  } steps[] = {{"MenuItemSELEZIONATUTTO", true}, {"MenuItemDESELEZIONATUTTO", false}};
  for (const auto& step : steps) {
    form.Popup()->findChild<QAction*>(QLatin1String(step.Item))->trigger();
    EXPECT_EQ(Current(), "C") << step.Item;
    EXPECT_EQ(form.Model().CurrentRow(), 2);
    // Ticks leaves the cursor at the end, so the result is stored and the cursor is put back on C
    // before the model is read and the next step begins.
    const std::vector<bool> ticks = Ticks("TRAINATI6");
    units.Last();
    EXPECT_EQ(ticks, std::vector<bool>(3, step.Value)) << step.Item;
    for (int r = 0; r < 3; ++r)
      EXPECT_EQ(form.Model().data(form.Model().index(r, form.CheckColumn()), Qt::CheckStateRole).toInt(),
                step.Value ? Qt::Checked : Qt::Unchecked);
  }
}

TEST_F(SelectUnitaTest, AClickOnATickCellSetsTheFieldThroughTheGrid) {
  AddUnits({{"A", false, false, 0}, {"B", false, false, 0}});
  SelectUnitaLogic logic(services, units, QStringLiteral("Schermature solari e chiusure oscuranti"),
                         QStringLiteral("TRAINATI6"), QString(), &dati);
  TSelectUnitaForm form(context, services, logic);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  QTableView* grid = form.Grid();
  // The second row is clicked while the first is current, so the tick must go to the row under the
  // mouse.
  const QModelIndex cell = form.Model().index(1, form.CheckColumn());
  EXPECT_TRUE(form.Model().flags(cell) & Qt::ItemIsUserCheckable);
  EXPECT_FALSE(form.Model().flags(cell) & Qt::ItemIsEditable);
  // The tick cell has no display value, so no text is drawn beside the box.
  EXPECT_FALSE(form.Model().data(cell, Qt::DisplayRole).isValid());
  // visualRect needs the laid-out grid, which is why the form is shown first. The same click
  // repeated below must take the tick away again.
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
  EXPECT_EQ(Ticks("TRAINATI6"), (std::vector<bool>{false, true}));
  EXPECT_EQ(units.State(), corvane::dsBrowse);
  if (const QString grabs = qEnvironmentVariable("ARV_GRAB_DIR"); !grabs.isEmpty())
    form.grab().save(grabs + QStringLiteral("/select_unita.png"));
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
  EXPECT_EQ(Ticks("TRAINATI6"), (std::vector<bool>{false, false}));
}

}  // namespace
}  // namespace arv
