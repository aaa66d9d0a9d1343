// The interventions wizard through its real widgets. With ARV_SHOT_DIR set,
// the walk through every page also saves a picture of each page there.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QToolButton>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>

#include "app/interventions/wizard_interventi_form.h"
#include "app/testing/modal_waiter.h"
#include "wizard_fixture.h"

namespace arv::interventions {
namespace {

// Drives the wizard dialog by clicking its real widgets, found by object name, and checks the page
// shown, the dossier's DATI record and the intervention rows written at the end. A test prepares
// the dossier, calls Show() to create the logic and then Form() to put the dialog over it; Form()
// dereferences the wizard, so that order is required. The unit picker is scripted through the
// Dialogs member of the base fixture. The last test instead runs the whole modal call.
class WizardFormTest : public WizardTest {
 protected:
  TWizardInterventiForm& Form() {
    form_ = std::make_unique<TWizardInterventiForm>(Context, Services, *Doc, *Wizard);
    form_->show();
    return *form_;
  }
  // Looks in the form made by the last Form() call, so that call must come first. A missing or
  // differently typed widget fails the test by name, but the null pointer is still returned to the
  // caller.
  template <class W>
  W* Child(const char* Name) {
    W* widget = form_->findChild<W*>(QString::fromLatin1(Name));
    EXPECT_NE(widget, nullptr) << Name;
    return widget;
  }
  // Does nothing unless ARV_SHOT_DIR is set. Pending events are processed before the grab so that
  // layout and page changes are already in the picture.
  void Shot(const QString& Name) {
    const QByteArray dir = qgetenv("ARV_SHOT_DIR");
    if (dir.isEmpty()) return;
    QCoreApplication::processEvents();
    form_->grab().save(QString::fromLocal8Bit(dir) + "/" + Name + ".png");
  }
  // The form keeps a reference to the wizard, which the base TearDown destroys, so the form has to
  // go first.
  void TearDown() override {
    form_.reset();
    WizardTest::TearDown();
  }
  std::unique_ptr<TWizardInterventiForm> form_;
};

TEST_F(WizardFormTest, TickEcobonusThenShadingOnOneUnitAndFinish) {
  Choose(1, {});
  const int64_t unit = AddChosenUnit("Appartamento 1", true, {});
  Show();
  // Setting this after Show() still works: the scripted dialogs hold a pointer to the Dialogs
  // object and read Tick when the picker is called.
  Dialogs.Tick = {unit};
  TWizardInterventiForm& form = Form();
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Wizard interventi"));
  EXPECT_EQ(form.size(), QSize(1020, 735));

  // With nothing ticked, Avanti shows a message and leaves the wizard on the first page.
  QTest::mouseClick(form.NextButton(), Qt::LeftButton);
  EXPECT_EQ(form.Pages()->currentIndex(), 0);
  EXPECT_EQ(Std(InfoTexts()), Std(QStringList{Shown(kNoChoiceMessage)}));
  auto* ecobonus = Child<QCheckBox>("cxDBCheckBoxECOBONUS1");
  ecobonus->click();
  EXPECT_TRUE(DatiFlag("ECOBONUS1"));
  // Enter moves on and presses no button.
  ecobonus->setFocus();
  QTest::keyClick(ecobonus, Qt::Key_Return);
  EXPECT_EQ(form.Pages()->currentIndex(), 0);
  EXPECT_TRUE(form.isVisible());

  QTest::mouseClick(form.NextButton(), Qt::LeftButton);
  EXPECT_EQ(form.Pages()->currentIndex(), static_cast<int>(WizardPage::TrainatiComuni));
  QTest::mouseClick(form.NextButton(), Qt::LeftButton);
  EXPECT_EQ(form.Pages()->currentIndex(), static_cast<int>(WizardPage::TrainatiUnita));
  // Altri bonus was not ticked, so the pages of the other bonuses are out of the path and this is
  // the last one.
  EXPECT_FALSE(form.NextButton()->isEnabled());

  Child<QCheckBox>("cxDBCheckBoxTRAINATI6")->click();
  Child<QAbstractButton>("cxButtonEditButtonTRAINATI6")->click();
  EXPECT_EQ(Child<QLineEdit>("cxButtonEditTRAINATI6")->text(), QStringLiteral("Appartamento 1"));
  // For a building the power editor is hidden and the units editor is used instead. isHidden()
  // reads the widget's own flag, whichever page is in front.
  EXPECT_TRUE(Child<QLineEdit>("cxDBTextEditFOTOVOLTAICOKW")->isHidden());

  QTest::mouseClick(form.FinishButton(), Qt::LeftButton);
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_TRUE(Wizard->Result());
  // The building's measure is stored once under unit 0 and the shading under the chosen unit,
  // which makes two rows.
  EXPECT_EQ(AllRows().size(), 2u);
  EXPECT_EQ(Amounts(RowOf("ECOBONUS1", 0)), (std::vector<std::string>{"20000.00", "20000.00", "22000.00", "1"}));
  EXPECT_EQ(Amounts(RowOf("TRAINATI6", unit)), (std::vector<std::string>{"8000.00", "8000.00", "8800.00", "-"}));
}

// The tick on SISMABONUS reaches DATI at once, before any button is pressed. Annulla must
// therefore take it back, and must write no intervention rows.
TEST_F(WizardFormTest, AnnullaClosesWithoutResult) {
  Choose(2, {{"ECOBONUS1", true}});
  Show();
  TWizardInterventiForm& form = Form();
  EXPECT_FALSE(Child<QLineEdit>("cxDBTextEditNUMALTREUISISMABONUS")->isHidden());
  Child<QCheckBox>("cxDBCheckBoxSISMABONUS")->click();
  EXPECT_TRUE(DatiFlag("SISMABONUS"));
  QTest::mouseClick(form.CancelButton(), Qt::LeftButton);
  EXPECT_EQ(form.result(), QDialog::Rejected);
  EXPECT_FALSE(Wizard->Result());
  EXPECT_FALSE(DatiFlag("SISMABONUS"));
  EXPECT_TRUE(AllRows().empty());
}

TEST_F(WizardFormTest, EveryPageInTurn) {
  Choose(1, {{"ECOBONUS1", true}, {"ALTRIBONUS", true}, {"TRAINATI2", true}, {"TRAINATICOMUNI9", true},
             {"FOTOVOLTAICOKW", 20.0}});
  const int64_t a = AddChosenUnit("Appartamento 1", true, {{"TRAINATI2", true}});
  const int64_t b = AddChosenUnit("Appartamento 2", true, {{"TRAINATI2", true}});
  // Unit 0 puts an other-bonus row on the common list; a unit's id puts it on the units list. This
  // gives one common row, one for the first unit and two for the second, the counts checked below.
  AddIntervention("ALTRO", 0, {{"DESCRIZIONE", std::string("Rifacimento facciata")}, {"ORDINE", int32_t(100)}});
  AddIntervention("ALTRO", a, {{"DESCRIZIONE", std::string("Bonus mobili")}, {"ORDINE", int32_t(101)}});
  AddIntervention("ALTRO", b, {{"DESCRIZIONE", std::string("Ristrutturazione bagno")}, {"ORDINE", int32_t(102)}});
  AddIntervention("ALTRO", b, {{"DESCRIZIONE", std::string("Sostituzione caldaia")}, {"ORDINE", int32_t(103)}});
  Show();
  TWizardInterventiForm& form = Form();
  const char* names[] = {"1-trainanti", "2-trainati-comuni", "3-trainati-unita", "4-altri-comuni", "5-altri-unita"};
  for (int page = 0; page < kWizardPages; ++page) {
    EXPECT_EQ(form.Pages()->currentIndex(), page);
    Shot(QString::fromLatin1(names[page]));
    // No click on the last page, so the loop ends there and BackButton below leads to the common
    // list.
    if (page + 1 < kWizardPages) QTest::mouseClick(form.NextButton(), Qt::LeftButton);
  }
  EXPECT_EQ(Child<QLineEdit>("cxButtonEditTRAINATI2")->text(), QStringLiteral("Appartamento 1; Appartamento 2"));
  EXPECT_EQ(Child<QTableView>("cxGridALTRIINTERVENTIDBTableView1")->model()->rowCount(), 1);
  auto* tree = Child<QTreeWidget>("cxGridALTRIINTERVENTI_UNITADBTableView1");
  ASSERT_EQ(tree->topLevelItemCount(), 2);
  EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("Appartamento 1"));
  EXPECT_TRUE(tree->topLevelItem(0)->font(0).bold());
  EXPECT_EQ(tree->topLevelItem(1)->childCount(), 2);
  EXPECT_TRUE(tree->topLevelItem(1)->isExpanded());
  form.BackButton()->click();
  EXPECT_EQ(form.Pages()->currentIndex(), static_cast<int>(WizardPage::AltriComuni));
}

// A single dwelling has no common parts, so Avanti goes from the first page straight to the unit
// measures. With the seismic bonus alone, measures 1 and 6 are disabled while 9 and 12 stay
// available. The size editors take the place of the units editor.
TEST_F(WizardFormTest, SingleUnitOnlySismabonusShowsSizesAndDisablesEnergyMeasures) {
  Choose(2, {{"SISMABONUS", true}});
  Show();
  TWizardInterventiForm& form = Form();
  QTest::mouseClick(form.NextButton(), Qt::LeftButton);
  EXPECT_EQ(form.Pages()->currentIndex(), static_cast<int>(WizardPage::TrainatiUnita));
  Shot(QStringLiteral("6-trainati-unifamiliare-sismabonus"));
  EXPECT_FALSE(Child<QCheckBox>("cxDBCheckBoxTRAINATI1")->isEnabled());
  EXPECT_FALSE(Child<QCheckBox>("cxDBCheckBoxTRAINATI6")->isEnabled());
  EXPECT_FALSE(Child<QToolButton>("cxButtonINFO6")->isEnabled());
  EXPECT_TRUE(Child<QCheckBox>("cxDBCheckBoxTRAINATI9")->isEnabled());
  EXPECT_TRUE(Child<QCheckBox>("cxDBCheckBoxTRAINATI12")->isEnabled());
  // isVisible() needs the page to be in front as well, which holds here after the click on Avanti.
  EXPECT_TRUE(Child<QLineEdit>("cxDBTextEditFOTOVOLTAICOKW")->isVisible());
  EXPECT_TRUE(Child<QCheckBox>("cxDBCheckBoxFVLIMITESPESARIDOTTO")->isVisible());
  EXPECT_FALSE(Child<QLineEdit>("cxButtonEditTRAINATI9")->isVisible());
}

// OnModal has to be set up before each run, because RunInterventionsWizard blocks in the dialog
// until a button closes it. The same dossier is used twice: the cancelled run leaves no rows
// behind, and the second one writes a single ECOBONUS1 row.
TEST_F(WizardFormTest, RunAnswersTrueOnlyAfterFine) {
  Choose(2, {{"ECOBONUS1", true}});
  OnModal<TWizardInterventiForm>([](TWizardInterventiForm& Form) { Form.CancelButton()->click(); });
  EXPECT_FALSE(RunInterventionsWizard(Context, Services, *Doc, Dialogs.Make()));
  EXPECT_TRUE(AllRows().empty());
  OnModal<TWizardInterventiForm>([](TWizardInterventiForm& Form) { Form.FinishButton()->click(); });
  EXPECT_TRUE(RunInterventionsWizard(Context, Services, *Doc, Dialogs.Make()));
  EXPECT_EQ(RowsOf("ECOBONUS1", 0).size(), 1u);
}

}  // namespace
}  // namespace arv::interventions
