// The catalogue and the detail dialog once through their real widgets,
// offscreen: choosing a bonus type by double click, browsing with and
// without developer editing, saving a one-unit row, a Superbonus row's
// reduced form with the sismabonus note, and "Selezione avanzata" through
// the chooser. With ARV_GRAB_DIR set, each window is saved there as PNG.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <filesystem>

#include "app/interventions/dettaglio_altri_interventi_form.h"
#include "app/interventions/selezione_altri_interventi_form.h"
#include "app/ui/check_columns_model.h"
#include "app/ui/select_unita_form.h"
#include "app/testing/fake_app_services.h"
#include "app/store/record_helpers.h"
#include "app/testing/modal_waiter.h"
#include "engine/dataset/corvane_table.h"
#include "stage_totals_fixture.h"

namespace arv::interventions {
namespace {

using Mode = OtherInterventionsCatalog::Mode;

// Drives the chooser and the detail dialog with real mouse and key events, then checks what the
// widgets show and what was stored. The fixture supplies a document to which tests add units and
// interventions, plus a separate system folder holding the bonus table. A form is shown and
// exposed before input is sent to it. Where a click opens a second dialog, its OnModal handler is
// registered first, because the click does not return until that dialog closes. Saved rows are
// read back through FixtureTable rather than from the form.
void Grab(QWidget& Window, const char* Name) {
  const QString folder = qEnvironmentVariable("ARV_GRAB_DIR");
  if (!folder.isEmpty()) Window.grab().save(folder + u'/' + QLatin1String(Name) + QStringLiteral(".png"));
}

// The index of the tree's node whose text is Text (depth first).
QModelIndex NodeIndex(const QStandardItemModel& Model, const QString& Text, const QModelIndex& Parent = {}) {
  // Each row is tested before its children, and the search recurses with that row as the new
  // parent. Only column 0 is compared. No match gives an invalid index, and a found one should be
  // used before the model changes.
  for (int r = 0; r < Model.rowCount(Parent); ++r) {
    const QModelIndex index = Model.index(r, 0, Parent);
    if (index.data().toString() == Text) return index;
    if (const QModelIndex found = NodeIndex(Model, Text, index); found.isValid()) return found;
  }
  return {};
}

void DoubleClick(QTreeView& Tree, const QModelIndex& Index) {
  // Scrolling comes first because a row outside the view has no usable rectangle to click. Events
  // go to the viewport, whose coordinates visualRect uses.
  Tree.scrollTo(Index);
  const QPoint at = Tree.visualRect(Index).center();
  // The plain click makes the row the pressed and current one, since an item view accepts a double
  // click only on the item that was pressed before it.
  QTest::mouseClick(Tree.viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(Tree.viewport(), Qt::LeftButton, {}, at);
}

class OtherInterventionFormsTest : public StageTotalsTest {
 protected:
  void SetUp() override {
    StageTotalsTest::SetUp();
    namespace fs = std::filesystem;
    // Copies every seed file of this table into the folder the context will name, so edits made
    // through the developer form stay out of the seed.
    for (const fs::directory_entry& entry : fs::directory_iterator(ARV_SEED_DIR))
      if (entry.path().stem() == kOtherInterventionsTable) fs::copy(entry.path(), System.Path());
    context.SystemPath = QString::fromStdString(System.Path());
  }
  // Adds a unit and then names it. The row is not located again before Edit(), so this relies on
  // AddUnit leaving the new record current.
  int64_t Unit(const std::string& Description) {
    const int64_t id = AddUnit(100, 100, false);
    corvane::TCorvaneTable& units = *Doc->CorvaneTableUNITA;
    units.Edit();
    Write(units, {{"DESCRIZIONE", Description}});
    units.Post();
    return id;
  }
  // Selecting everything first makes the keys replace the old text instead of extending it. Real
  // key events also pass through the editor's validation and edit signals, which setText would
  // partly skip.
  static void Type(QLineEdit* Editor, const QString& Text) {
    Editor->setFocus();
    Editor->selectAll();
    QTest::keyClicks(Editor, Text);
  }

  corvane::TTestFolder System;
  AppContext context;
  FakeAppServices services;
};

// Walks from a group, which must change nothing, to a type, which must close the form with a
// result.
TEST_F(OtherInterventionFormsTest, TheChooserPicksABonusTypeByDoubleClickAndIgnoresAGroup) {
  TSelezioneAltriInterventiForm form(context, services, Mode::Choose, false);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Selezione interventi"));
  // The detail panel is hidden in this mode, yet its cap editor still follows the current row.
  // That is why its enabled state is checked below although it cannot be seen.
  EXPECT_FALSE(form.ToolBar()->isVisible());
  EXPECT_FALSE(form.Detail()->isVisible());
  EXPECT_TRUE(form.OkButton()->isVisible());
  // Fully expanded, groups bold.
  const QModelIndex group = form.Model()->index(0, 0);
  EXPECT_TRUE(form.Tree()->isExpanded(group));
  EXPECT_TRUE(group.data(Qt::FontRole).value<QFont>().bold());
  EXPECT_FALSE(form.Model()->index(0, 0, group).data(Qt::FontRole).value<QFont>().bold());

  DoubleClick(*form.Tree(), group);
  EXPECT_TRUE(form.isVisible());
  // A tree view normally folds a node on double click, so this checks that the group stays open as
  // well as that the form does.
  EXPECT_TRUE(form.Tree()->isExpanded(group));
  EXPECT_FALSE(form.OkButton()->isEnabled());
  EXPECT_FALSE(form.CapEditor()->isEnabled());
  // The group is ignored without a message; the disabled OK button already shows that it cannot be
  // chosen.
  EXPECT_TRUE(services.DialogTexts().isEmpty());

  const QModelIndex type = NodeIndex(*form.Model(), QStringLiteral("Sostituzione di finestre comprensive di infissi"));
  ASSERT_TRUE(type.isValid());
  form.Tree()->setCurrentIndex(type);
  EXPECT_TRUE(form.OkButton()->isEnabled());
  EXPECT_TRUE(form.CapEditor()->isEnabled());
  // Columns 1 and 2 carry the cap and the percentage as formatted text, while Result below holds
  // the plain numbers 120000 and 50.
  EXPECT_EQ(type.siblingAtColumn(1).data().toString(), QStringLiteral("€ 120.000,00"));
  EXPECT_EQ(type.siblingAtColumn(2).data().toString(), QStringLiteral("50,00%"));
  Grab(form, "selezione_altri_interventi");
  DoubleClick(*form.Tree(), type);
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_FALSE(form.isVisible());
  // The form is a local object, so its logic and Result can still be read after the window has
  // closed.
  EXPECT_EQ(form.Logic().Result.Descrizione, QStringLiteral("Sostituzione di finestre comprensive di infissi"));
  EXPECT_EQ(form.Logic().Result.CodiceAde, 3);
  EXPECT_EQ(form.Logic().Result.SpesaMax, 120000.0);
  EXPECT_EQ(form.Logic().Result.PercDetrazione, 50.0);
}

TEST_F(OtherInterventionFormsTest, BrowsingShowsEditingOnlyInDeveloperMode) {
  {
    TSelezioneAltriInterventiForm form(context, services, Mode::Browse, false);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Tabella altri interventi"));
    EXPECT_FALSE(form.OkButton()->isVisible());
    EXPECT_EQ(form.CancelButton()->text(), QStringLiteral("Chiudi"));
    EXPECT_FALSE(form.ToolBar()->isVisible());
    EXPECT_FALSE(form.Detail()->isVisible());
    // Double-clicks the first type of the first group: when browsing, even a valid type must not
    // close the window.
    DoubleClick(*form.Tree(), form.Model()->index(0, 0, form.Model()->index(0, 0)));
    EXPECT_TRUE(form.isVisible());
  }
  TSelezioneAltriInterventiForm form(context, services, Mode::Browse, true);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  EXPECT_TRUE(form.ToolBar()->isVisible());
  EXPECT_TRUE(form.Detail()->isVisible());
  const QModelIndex group = form.Model()->index(2, 0);
  // The count is taken before adding, because the same group is compared with it afterwards.
  const int types = form.Model()->rowCount(group);
  form.Tree()->setCurrentIndex(group);
  EXPECT_FALSE(form.DeleteAction()->isEnabled());
  form.AddAction()->trigger();
  // The form makes the new row current, so the test finds it through the tree. Its parent is
  // compared with a newly fetched index, as the earlier group index may not survive a change to
  // the model.
  const QModelIndex added = form.Tree()->currentIndex();
  EXPECT_EQ(added.data().toString(), QStringLiteral("Nuovo intervento"));
  EXPECT_EQ(added.parent(), form.Model()->index(2, 0));
  EXPECT_EQ(form.Model()->rowCount(form.Model()->index(2, 0)), types + 1);
  // A detail edit shows in the tree once posted.
  form.PercentEditor()->setFocus();
  Type(form.PercentEditor(), QStringLiteral("55"));
  // Taking focus away ends the edit in the field. FormClose is then called on the logic alone, so
  // the window stays open and its tree can be read: the typed 55 appears as "55,00%".
  form.Tree()->setFocus();
  form.Logic().FormClose();
  EXPECT_EQ(form.Tree()->currentIndex().siblingAtColumn(2).data().toString(), QStringLiteral("55,00%"));
  Grab(form, "tabella_altri_interventi");
}

TEST_F(OtherInterventionFormsTest, TheDetailSavesAOneUnitRow) {
  Unit("Appartamento");
  const int64_t shop = Unit("Negozio");
  // Row id 0 opens a new intervention, and the shop's id preselects its unit. The other unit
  // exists so that the preselection is a real choice between two.
  TDettaglioAltriInterventiForm form(context, services, *Doc, 0, shop, nullptr);
  ASSERT_TRUE(form.Shown());
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Nuovo intervento"));
  EXPECT_TRUE(form.RowShown(form.UnitCombo()));
  // With a single unit there is nothing to divide, so the allocation row is hidden.
  EXPECT_FALSE(form.RowShown(form.AllocationCombo()));
  EXPECT_EQ(form.UnitCombo()->currentText(), QStringLiteral("Negozio"));
  EXPECT_FALSE(form.Note()->isVisible());
  // The description combo is editable, so free text goes in through its inner line edit and need
  // not match a listed entry.
  Type(form.DescriptionCombo()->lineEdit(), QStringLiteral("Rifacimento degli impianti"));
  Type(form.CapEditor(), QStringLiteral("12000"));
  Type(form.PercentEditor(), QStringLiteral("50"));
  Grab(form, "dettaglio_altri_interventi");
  QTest::mouseClick(form.OkButton(), Qt::LeftButton);
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_TRUE(form.Logic().lResult);

  auto table = FixtureTable("INTERVENTI");
  ASSERT_EQ(table->RecordCount(), 1);
  table->First();
  EXPECT_EQ(table->FieldByName("DESCRIZIONE")->AsString(), "Rifacimento degli impianti");
  EXPECT_EQ(table->FieldByName("IDUNITA")->AsLargeInt(), shop);
  // 12000 at 50% gives a maximum deduction of 6000.00. The only unit takes the whole cap, hence
  // 12000.00 in the per-unit field.
  EXPECT_EQ(Stored(table->FieldByName("DETRAZIONEMAX")), "6000.00");
  EXPECT_EQ(Stored(table->FieldByName("SPESAAMMISSIBILEUNI")), "12000.00");
}

TEST_F(OtherInterventionFormsTest, SeveralUnitsAreChosenInTheUnitPickerAndGetARowEach) {
  Unit("A");
  const int64_t b = Unit("B");
  Unit("C");
  const int64_t d = Unit("D");
  // A unit argument of -1 opens the form for several units: the unit combo gives way to a text
  // field and a button that opens the picker.
  TDettaglioAltriInterventiForm form(context, services, *Doc, 0, -1, nullptr);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  EXPECT_FALSE(form.RowShown(form.UnitCombo()));
  EXPECT_TRUE(form.UnitsEditor()->isVisible());
  // Set inside the handler, so the test fails if the picker never opened instead of going on with
  // no units.
  bool picked = false;
  OnModal<TSelectUnitaForm>([&](TSelectUnitaForm& Picker) {
    picked = true;
    // No title and no kW column.
    EXPECT_FALSE(Picker.TitleMemo()->isVisible());
    // Either is accepted: the column may be absent from the model, shown by a negative number, or
    // present but hidden.
    EXPECT_TRUE(Picker.KwColumn() < 0 || Picker.Grid()->isColumnHidden(Picker.KwColumn()));
    CheckColumnsModel& model = Picker.Model();
    for (int row = 0; row < model.rowCount(); ++row) {
      const QString name = model.index(row, model.ColumnOf(QStringLiteral("DESCRIZIONE"))).data().toString();
      // Boxes are ticked through the model's check role. B and D are not neighbours, so a picker
      // that took a continuous range would be noticed.
      if (name == QLatin1String("B") || name == QLatin1String("D"))
        model.setData(model.index(row, Picker.CheckColumn()), Qt::Checked, Qt::CheckStateRole);
    }
    Grab(Picker, "selezione_unita_altri_interventi");
    Picker.CloseButton()->click();
  });
  QTest::mouseClick(form.UnitsButton(), Qt::LeftButton);
  ASSERT_TRUE(picked);
  // The field lists the chosen names joined by a semicolon and a space.
  EXPECT_EQ(form.UnitsEditor()->text(), QStringLiteral("B; D"));
  Type(form.PercentEditor(), QStringLiteral("50"));
  Grab(form, "dettaglio_piu_unita");
  QTest::mouseClick(form.OkButton(), Qt::LeftButton);
  EXPECT_EQ(form.result(), QDialog::Accepted);
  auto table = FixtureTable("INTERVENTI");
  std::vector<int64_t> units;
  for (table->First(); !table->Eof(); table->Next()) units.push_back(table->FieldByName("IDUNITA")->AsLargeInt());
  // One row per chosen unit, in unit order, and none for A or C. Comparing the whole vector also
  // catches duplicates.
  EXPECT_EQ(units, (std::vector<int64_t>{b, d}));
}

TEST_F(OtherInterventionFormsTest, ASuperbonusRowKeepsOnlyTheCapAndTheUnitFields) {
  AddIntervention("SISMABONUS", 0, {});
  const int64_t row = AddIntervention("ECOBONUS1", 0, {{"SPESAAMMISSIBILEMAX", 50000.0}});
  // A non-zero row id opens the existing intervention, so the title changes from new to detail.
  TDettaglioAltriInterventiForm form(context, services, *Doc, row, 0, nullptr);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Dettaglio intervento"));
  EXPECT_FALSE(form.DescriptionCombo()->isVisible());
  // The editable combo is replaced by a read-only field, so the description of such a row can be
  // seen but not changed.
  EXPECT_TRUE(form.DescriptionText()->isVisible());
  EXPECT_TRUE(form.DescriptionText()->isReadOnly());
  EXPECT_EQ(form.DescriptionText()->text(), QStringLiteral("Lavori ECOBONUS1"));
  EXPECT_FALSE(form.RowShown(form.CodeCombo()));
  EXPECT_FALSE(form.RowShown(form.PercentEditor()));
  EXPECT_FALSE(form.AdvancedButton()->isVisible());
  EXPECT_TRUE(form.RowShown(form.AllocationCombo()));
  EXPECT_TRUE(form.Note()->isVisible());
  // The note must be set as rich text, otherwise the bold tags around the word would appear
  // literally.
  EXPECT_EQ(form.Note()->textFormat(), Qt::RichText);
  EXPECT_TRUE(form.Note()->text().contains(QStringLiteral("<b>sismabonus</b>")));
  EXPECT_TRUE(form.CapEditor()->isEnabled());
  // Marking the expense as not admissible disables the cap editor at once, before anything is
  // saved.
  form.NonAdmissibleBox()->click();
  EXPECT_FALSE(form.CapEditor()->isEnabled());
  Grab(form, "dettaglio_superbonus");
  QTest::mouseClick(form.CancelButton(), Qt::LeftButton);
  EXPECT_EQ(form.result(), QDialog::Rejected);
  auto table = FixtureTable("INTERVENTI");
  // The document holds two interventions, so the edited one is located by its key before its flag
  // is read. Cancel must leave that flag false although the box was ticked.
  ASSERT_TRUE(LocateInteger(*table, "IDUNICO", row));
  EXPECT_FALSE(table->FieldByName("SPESANONAMMESSA")->AsBoolean());
}

// Covers the hand-over from chooser to detail form; nothing is saved, so only the editors are
// checked.
TEST_F(OtherInterventionFormsTest, AdvancedSelectionFillsTheRowFromTheChooser) {
  TDettaglioAltriInterventiForm form(context, services, *Doc, 0, 0, nullptr);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  OnModal<TSelezioneAltriInterventiForm>([](TSelezioneAltriInterventiForm& Chooser) {
    const QModelIndex type = NodeIndex(*Chooser.Model(), QStringLiteral("Recupero o restauro della facciata degli edifici esistenti"));
    // Selects the row and presses OK, the other way to choose besides a double click.
    Chooser.Tree()->setCurrentIndex(type);
    QTest::mouseClick(Chooser.OkButton(), Qt::LeftButton);
  });
  QTest::mouseClick(form.AdvancedButton(), Qt::LeftButton);
  EXPECT_EQ(form.DescriptionCombo()->currentText(), QStringLiteral("Recupero o restauro della facciata degli edifici esistenti"));
  // Only the first four characters are compared, so the wording after the code is free to change.
  EXPECT_EQ(form.CodeCombo()->currentText().left(4), QStringLiteral("(18)"));
  EXPECT_EQ(form.PercentEditor()->text(), QStringLiteral("60,00"));
  // This bonus type has no cap, so the editor must be left empty and not show a zero amount.
  EXPECT_TRUE(form.CapEditor()->text().isEmpty());
}

}  // namespace
}  // namespace arv::interventions
