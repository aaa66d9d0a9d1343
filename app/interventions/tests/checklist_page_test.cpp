// The check-list page: the grid built from the table and written back, the
// computed formula rows, the exclusive boxes and the focused row.
#include "app/interventions/checklist_page.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "app/store/record_helpers.h"
#include "app/testing/scripted_item_dialogs.h"
#include "app/ui/model_grid_rows.h"
#include "checklist_table_fixture.h"

namespace arv {
namespace {

using Row = ChecklistRow;

// Drives ChecklistPage without widgets: rows go into an in-memory table, CaricaCheckList builds
// the grid model from them, and edits are made on that model as a view would make them.
// SalvaCheckList then writes the grid back and Stored reads the record. The grid is a copy taken
// at load time, so rows must be added before CaricaCheckList, and an edit shows in the table only
// after SalvaCheckList. The derived formula fixture loads its own rows in SetUp, while the plain
// one starts with an open, empty table.
class ChecklistPageTest : public testing::Test {
 protected:
  void SetUp() override { OpenChecklistTable(T); }
  void Add(const Row& R) { AddChecklistRow(T, R); }
  // Moves the table's cursor to the record. It returns a value, so it can use EXPECT but not
  // ASSERT: when the record is missing, the failure is noted and the read goes on from wherever
  // the cursor stands.
  std::string Stored(int Id, const char* Field) {
    EXPECT_TRUE(LocateInteger(T, "IDUNICO", Id));
    corvane::TField* f = T.FieldByName(Field);
    // Null and "" are one value for the engine.
    return f->IsNull() || f->AsString().empty() ? std::string("<empty>") : f->AsString();
  }
  static QString Editor(int Id) { return EditorRowName(kChecklistRows, Id); }
  static QString Category(int Id) { return CategoryRowName(kChecklistRows, Id); }

  corvane::TMemoryDataSet T;
  PropertyGridModel Grid;
  ScriptedItemDialogs Dialogs;
  // Page is built from Grid and Dialogs, so both must stay declared before it.
  ChecklistPage Page{Grid, Dialogs};
};

TEST_F(ChecklistPageTest, ANestedModelBuildsTheSameTree) {
  for (const Row& r : {Row{1, 0, 1, "Involucro"}, Row{2, 1, 1, "Pareti"}, Row{3, 2, 1, "Nord"},
                       Row{4, 3, 2, "Spessore", "N", "12,5"}, Row{5, 3, 3, "Isolate", "", "10"},
                       Row{6, 1, 2, "Note", "M", "nessuna"}})
    Add(r);
  Page.CaricaCheckList(T, QStringLiteral("ECOBONUS"));
  EXPECT_EQ(Grid.ParentName(Category(2)), Category(1));
  EXPECT_EQ(Grid.ParentName(Category(3)), Category(2));
  EXPECT_EQ(Grid.ChildNames(Category(3)), (QStringList{Editor(4), Editor(5)}));
  EXPECT_EQ(Grid.ChildNames(Category(1)), (QStringList{Category(2), Editor(6)}));
  // The stored text has a decimal comma, "12,5", and the grid holds the number 12.5.
  EXPECT_NEAR(Grid.Value(Editor(4)).toDouble(), 12.5, 1e-12);
  EXPECT_EQ(Grid.Value(Editor(5)).toString(), QStringLiteral("10"));
  // Loading again starts from an empty grid.
  Page.CaricaCheckList(T, QStringLiteral("ECOBONUS"));
  // Six records give six grid rows; a load that kept the old rows would give twelve.
  EXPECT_EQ(Grid.RowNames().size(), 6);
}

TEST_F(ChecklistPageTest, TheBoxesOfARowAreAlternatives) {
  Add({1, 0, 1, "Categoria"});
  Add({2, 1, 3, "Presente", "", "10"});
  Page.CaricaCheckList(T, QStringLiteral("ECOBONUS"));
  // Each step starts from what the previous one left. From "10", an edit to "11" means the second
  // box was just ticked, so the first is cleared and "01" remains. "00" is kept: having no box
  // ticked is a legal answer.
  struct Step {
    const char* Now;
    const char* Left;
  } steps[] = {{"11", "01"}, {"00", "00"}, {"10", "10"}, {"11", "01"}};
  for (const Step& s : steps) {
    ASSERT_TRUE(Grid.setData(Grid.IndexOf(Editor(2), 1), QString::fromLatin1(s.Now), Qt::EditRole)) << s.Now;
    EXPECT_EQ(Grid.Value(Editor(2)).toString().toStdString(), s.Left) << s.Now;
  }
  Page.SalvaCheckList(T);
  EXPECT_EQ(Stored(2, "RISPOSTACHECK"), "01");
}

class ChecklistFormulas : public ChecklistPageTest {
 protected:
  void SetUp() override {
    // The base SetUp opens the table, so it must run before the first Add.
    ChecklistPageTest::SetUp();
    Add({1, 0, 1, "Calcoli"});
    Add({2, 1, 2, "A", "N", "10", 100});
    Add({4, 1, 2, "B", "N", "3", 101});
    Add({5, 1, 2, "C", "N", "-2", 101});
    Add({9, 1, 2, "D", "N", nullptr, 102});
    Add({20, 1, 2, "E", "N", "4", 100});
    // The sixth value of a row names the formula row it feeds: 2, 20 and 200 feed row 100. ID2 is
    // also the beginning of ID20 and ID200, so replacing references as plain text would spoil the
    // longer ones. Read properly, the loaded answers give 10 + 4 - 1 = 13.
    Add({100, 1, 2, "Somma", "N", nullptr, 0, "ID2+ID20-ID200"});
    Add({101, 1, 2, "Prodotto", "N", nullptr, 0, "ID4*ID5"});
    // Starts with a stored 55 while row 9 has no answer, so a result that is not cleared can be
    // told from an empty one.
    Add({102, 1, 2, "Vuota", "N", "55", 0, "ID4+ID9"});
    Add({200, 1, 2, "F", "N", "1", 100});
    Page.CaricaCheckList(T, QStringLiteral("ECOBONUS"));
  }
  void Type(int Id, const QVariant& Value) {
    ASSERT_TRUE(Grid.setData(Grid.IndexOf(Editor(Id), 1), Value, Qt::EditRole));
  }
};

TEST_F(ChecklistFormulas, AFedRowComputesItsFormulaAtOnce) {
  // Row 20 already holds 4, so entering the same value must also leave the sum at 13. With 7.5 it
  // becomes 10 + 7.5 - 1 = 16.5.
  Type(20, 4.0);
  EXPECT_NEAR(Grid.Value(Editor(100)).toDouble(), 13, 1e-9);
  Type(20, 7.5);
  EXPECT_NEAR(Grid.Value(Editor(100)).toDouble(), 16.5, 1e-9);
  // A negative reference reads as one factor.
  Type(4, 3.0);
  EXPECT_NEAR(Grid.Value(Editor(101)).toDouble(), -6, 1e-9);
  // The result reaches RISPOSTA on saving.
  Page.SalvaCheckList(T);
  EXPECT_EQ(Stored(101, "RISPOSTA"), "-6");
}

TEST_F(ChecklistFormulas, AFormulaThatFailsLeavesItsRowEmpty) {
  Type(9, 2.0);
  EXPECT_NEAR(Grid.Value(Editor(102)).toDouble(), 5, 1e-9);
  // Row 9 emptied: "ID4+ID9" has nothing to read, the row is left empty.
  Type(9, QVariant());
  // Neither the 5 computed a moment ago nor the loaded 55 may stay; saving then replaces the
  // stored 55 with an empty answer.
  EXPECT_TRUE(Grid.Value(Editor(102)).isNull());
  Page.SalvaCheckList(T);
  EXPECT_EQ(Stored(102, "RISPOSTA"), "<empty>");
}

TEST_F(ChecklistFormulas, AClearedAnswerIsWrittenEmptyAndCaptionsAlways) {
  Type(2, QVariant());
  Grid.SetCaption(Editor(9), QStringLiteral("D rinominata"));
  Grid.SetCaption(Category(1), QStringLiteral("Calcoli rinominati"));
  Page.SalvaCheckList(T);
  EXPECT_EQ(Stored(2, "RISPOSTA"), "<empty>");
  EXPECT_EQ(Stored(9, "ETICHETTA"), "D rinominata");
  EXPECT_EQ(Stored(9, "RISPOSTA"), "<empty>");
  EXPECT_EQ(Stored(1, "ETICHETTA"), "Calcoli rinominati");
  // Rows never touched write what they loaded.
  EXPECT_EQ(Stored(4, "RISPOSTA"), "3");
  EXPECT_EQ(Stored(5, "RISPOSTA"), "-2");
  Page.CaricaCheckList(T, QStringLiteral("ECOBONUS"));
  // A cleared number comes back as no value, not as 0.
  EXPECT_TRUE(Grid.Value(Editor(2)).isNull());
}

TEST_F(ChecklistPageTest, FocusShowsTheCaptionAndTheAttachmentsOfItsList) {
  Add({1, 0, 1, "Strutture"});
  Add({2, 1, 2, "Relazione", "M"});
  struct Case {
    const char* Table;
    const char* Marker;
  } cases[] = {{"ECOBONUS", "$ECB$"}, {"SISMABONUS", "$SMB$"}, {"BONUSFACCIATE", "$BFC$"}};
  for (const Case& c : cases) {
    Page.CaricaCheckList(T, QString::fromLatin1(c.Table));
    const ChecklistPage::Focus item = Page.FocusChanged(Editor(2));
    EXPECT_EQ(item.Id, 2);
    EXPECT_EQ(item.Marker.toStdString(), c.Marker);
    EXPECT_EQ(item.Description, QStringLiteral("Relazione"));
    const ChecklistPage::Focus category = Page.FocusChanged(Category(1));
    // A category has no record to attach to, so its Id is 0 and its marker empty, but its caption
    // is still given.
    EXPECT_EQ(category.Id, 0);
    EXPECT_TRUE(category.Marker.isEmpty());
    EXPECT_EQ(category.Description, QStringLiteral("Strutture"));
  }
}

TEST_F(ChecklistPageTest, ALargeListResetsTheGridOnce) {
  Add({1, 0, 1, "Radice"});
  for (int id = 2; id <= 2000; ++id) Add({id, 1, 2, "Voce", "N", "1"});
  // The spies are created after the rows are added and before the load, so they count only the
  // signals of building the grid. Announcing 2000 rows one by one would show up as rowsInserted.
  QSignalSpy resets(&Grid, &QAbstractItemModel::modelReset);
  QSignalSpy inserts(&Grid, &QAbstractItemModel::rowsInserted);
  Page.CaricaCheckList(T, QStringLiteral("ECOBONUS"));
  EXPECT_EQ(resets.count(), 1);
  EXPECT_EQ(inserts.count(), 0);
  EXPECT_EQ(Grid.ChildNames(Category(1)).size(), 1999);
}

}  // namespace
}  // namespace arv
