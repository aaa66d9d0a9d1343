// The interventions wizard's rules: pages, enablement, validation, the units
// of a driven measure, the other-bonus list, "Fine", "Annulla" and links.
#include <gtest/gtest.h>

#include "app/interventions/intervention_choices.h"
#include "app/interventions/interventions_wizard.h"
#include "wizard_fixture.h"

namespace arv::interventions {
namespace {

using P = WizardPage;

// Next and Finish both depend on the first page's check. With no choice ticked, Next returns false
// and Current stays on Trainanti. The message list is read before Finish is tried, so it holds
// just the one text of the refused Next.
TEST_F(WizardTest, FirstPageWithNothingTickedStaysWithItsMessage) {
  Choose(1, {});
  InterventionsWizard& w = Show();
  EXPECT_FALSE(w.Next());
  EXPECT_EQ(w.Current(), P::Trainanti);
  EXPECT_EQ(Std(InfoTexts()), Std(QStringList{Shown(kNoChoiceMessage)}));
  // "Fine" checks the same page and writes nothing.
  EXPECT_FALSE(w.Finish());
  EXPECT_FALSE(w.Result());
  EXPECT_TRUE(AllRows().empty());
}

// One building and its ticked columns with the pages expected for them. Visible is indexed by the
// page number cast to WizardPage, so its order is Trainanti, TrainatiComuni, TrainatiUnita,
// AltriComuni, AltriUnita, and a new page in the enum needs a new entry in each case.
struct VisibilityCase {
  const char* Name;
  int Tipologia;
  std::vector<const char*> Choices;
  std::array<bool, kWizardPages> Visible;  // after "Avanti" on the first page
};

class WizardVisibilityTest : public WizardTest, public ::testing::WithParamInterface<VisibilityCase> {};

// Ticks the named columns, leaves the first page and compares the visibility of the five pages
// with the table. The page reached must agree with the same table, so visibility and navigation
// are checked against one source.
TEST_P(WizardVisibilityTest, PagesFollowBuildingAndChoices) {
  const VisibilityCase& c = GetParam();
  ColumnValues values;
  for (const char* choice : c.Choices) values.push_back({choice, true});
  Choose(c.Tipologia, values);
  InterventionsWizard& w = Show();
  // Types 1 and 4 have several units, types 2 and 3 a single one. The editors for units and those
  // for sizes exclude each other: a building shows one kind or the other, already before "Avanti"
  // is pressed.
  const bool multi = c.Tipologia == 1 || c.Tipologia == 4;
  EXPECT_EQ(w.UnitEditorsVisible(), multi);
  EXPECT_EQ(w.SizeEditorsVisible(), !multi);
  // This has to stop the test on failure, because the flags and the current page read below are
  // those that hold after the first page has been left.
  ASSERT_TRUE(w.Next());
  for (int page = 0; page < kWizardPages; ++page)
    EXPECT_EQ(w.PageVisible(static_cast<P>(page)), c.Visible[page]) << "page " << page;
  // "Avanti" went to the first page shown after the first one.
  int expected = 1;
  while (!c.Visible[expected]) ++expected;
  // With {true, false, false, true, true} the search passes 1 and 2 and stops at 3, so "Avanti"
  // must land on AltriComuni. A case has to show at least one page after the first, since the
  // search has no other end.
  EXPECT_EQ(static_cast<int>(w.Current()), expected);
  EXPECT_TRUE(w.CanGoBack());
}

// The rule behind the rows: an Ecobonus, Sismabonus or IMMOBILEVINCOLATO choice opens the driven
// pages, ALTRIBONUS the last two. In both groups a single-unit building loses one page: the common
// parts of the driven measures, but the units page of the other bonuses.
INSTANTIATE_TEST_SUITE_P(
    Cases, WizardVisibilityTest,
    ::testing::Values(
        VisibilityCase{"SingleFamilyEcobonus", 2, {"ECOBONUS1"}, {true, false, true, false, false}},
        VisibilityCase{"IndependentUnitListed", 3, {"IMMOBILEVINCOLATO"}, {true, false, true, false, false}},
        VisibilityCase{"CondominiumEcobonus", 1, {"ECOBONUS1"}, {true, true, true, false, false}},
        VisibilityCase{"CondominiumOnlyOtherBonuses", 1, {"ALTRIBONUS"}, {true, false, false, true, true}},
        VisibilityCase{"SingleFamilyOnlyOtherBonuses", 2, {"ALTRIBONUS"}, {true, false, false, true, false}},
        VisibilityCase{"CondominiumEcobonusAndOthers", 1, {"ECOBONUS2", "ALTRIBONUS"}, {true, true, true, true, true}},
        VisibilityCase{"FourUnitsSismabonusAndOthers", 4, {"SISMABONUS", "ALTRIBONUS"}, {true, true, true, true, true}},
        VisibilityCase{"SingleFamilySismabonusAndOthers", 2, {"SISMABONUS", "ALTRIBONUS"},
                       {true, false, true, true, false}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// Show itself cleans DATI according to the building. Type 2 loses its TRAINATICOMUNI flags and
// keeps NUMALTREUISISMABONUS at 2; type 1 keeps the flags and has the count set to Null, not to 0.
TEST_F(WizardTest, SingleFamilyLosesCommonPartChoicesOnShowCondominiumItsExtraUnits) {
  Choose(2, {{"TRAINATICOMUNI3", true}, {"TRAINATICOMUNI9", true}, {"NUMALTREUISISMABONUS", int32_t(2)}});
  Show();
  EXPECT_FALSE(DatiFlag("TRAINATICOMUNI3"));
  EXPECT_FALSE(DatiFlag("TRAINATICOMUNI9"));
  EXPECT_EQ(Doc->CorvaneTableDATI->FieldByName("NUMALTREUISISMABONUS")->AsInteger(), 2);
  // The first wizard goes away before DATI is rewritten for a type 1 building, so the second Show
  // works on the new values and not on what the first one read.
  Wizard.reset();
  Choose(1, {{"TRAINATICOMUNI3", true}, {"NUMALTREUISISMABONUS", int32_t(2)}});
  Show();
  EXPECT_TRUE(DatiFlag("TRAINATICOMUNI3"));
  EXPECT_TRUE(Doc->CorvaneTableDATI->FieldByName("NUMALTREUISISMABONUS")->IsNull());
}

// Visibility is not settled by the first "Avanti". After going back, the ticks are changed and the
// next "Avanti" works the pages out again: the route Trainanti to AltriComuni becomes Trainanti to
// TrainatiComuni to TrainatiUnita.
TEST_F(WizardTest, BackFromOtherBonusesAndUntickingThemBringsTheDrivenPagesBack) {
  Choose(1, {{"ALTRIBONUS", true}});
  InterventionsWizard& w = Show();
  ASSERT_TRUE(w.Next());
  EXPECT_EQ(w.Current(), P::AltriComuni);
  w.Back();
  EXPECT_EQ(w.Current(), P::Trainanti);
  Tick("ECOBONUS1");
  Tick("ALTRIBONUS", false);
  ASSERT_TRUE(w.Next());
  EXPECT_EQ(w.Current(), P::TrainatiComuni);
  EXPECT_TRUE(w.PageVisible(P::TrainatiUnita));
  EXPECT_FALSE(w.PageVisible(P::AltriComuni));
  ASSERT_TRUE(w.Next());
  EXPECT_EQ(w.Current(), P::TrainatiUnita);
  // TrainatiUnita is now the last page shown, because unticking ALTRIBONUS hid both pages after
  // it. CanGoNext must look at visible pages, not at the highest page number.
  EXPECT_FALSE(w.CanGoNext());
}

// With SISMABONUS as the only driving choice, measures 1, 2, 3, 5, 6 and 7 are disabled, while 4
// and 8 to 12 stay enabled. Adding ECOBONUS1 or IMMOBILEVINCOLATO enables the six again, and
// ECOBONUS2 without SISMABONUS never disables them.
TEST_F(WizardTest, OnlySismabonusDisablesTheEnergyDrivenMeasures) {
  struct Case {
    std::vector<const char*> Choices;
    std::set<int> Disabled;
  } cases[] = {
      {{"SISMABONUS"}, {1, 2, 3, 5, 6, 7}},
      {{"SISMABONUS", "ECOBONUS1"}, {}},
      {{"SISMABONUS", "IMMOBILEVINCOLATO"}, {}},
      {{"ECOBONUS2"}, {}},
  };
  for (const Case& c : cases) {
    // The dossier is shared by the four cases, so the choices of the previous one are first set to
    // false. A chosen column then appears twice in the list, false and later true, and the later
    // entry has to win.
    ColumnValues values = {{"ECOBONUS1", false}, {"ECOBONUS2", false}, {"SISMABONUS", false},
                           {"IMMOBILEVINCOLATO", false}};
    for (const char* choice : c.Choices) values.push_back({choice, true});
    Choose(1, values);
    InterventionsWizard& w = Show();
    ASSERT_TRUE(w.Next());
    for (int n = 1; n <= 12; ++n)
      EXPECT_EQ(w.Measure(n).Enabled, c.Disabled.count(n) == 0) << c.Choices.size() << " choices, measure " << n;
  }
}

// One page check: the building type, the page to validate and the DATI values it finds. Columns
// that are not named in Dati stay as the fixture made them, so a missing amount is tested by
// leaving its column out.
struct ValidationCase {
  const char* Name;
  int Tipologia;
  P Page;
  ColumnValues Dati;
  const char* Message;  // empty: passes
};

class WizardValidationTest : public WizardTest, public ::testing::WithParamInterface<ValidationCase> {};

// Validate is called directly for the page, without walking to it. The page need not be visible
// for that: the cases on the other-bonus pages don't even tick ALTRIBONUS.
TEST_P(WizardValidationTest, PageCheck) {
  const ValidationCase& c = GetParam();
  Choose(c.Tipologia, c.Dati);
  InterventionsWizard& w = Show();
  EXPECT_EQ(w.Validate(c.Page).toStdString(), std::string(c.Message));
}

// The building decides what a ticked unit measure needs. Types 2 and 3 need the size of
// photovoltaic and storage systems and no units; types 1 and 4 need units, except for TRAINATI8.
// An amount of 0.0 counts as missing, like an unset one. With type 1 an empty common list passes
// on its own page, and the units page then reports both lists together.
INSTANTIATE_TEST_SUITE_P(
    Cases, WizardValidationTest,
    ::testing::Values(
        ValidationCase{"CommonChargingWithoutCount", 1, P::TrainatiComuni, {{"TRAINATICOMUNI11", true}},
                       "Indicare il numero di colonnine per la ricarica di veicoli elettrici"},
        ValidationCase{"CommonChargingWithCount", 1, P::TrainatiComuni,
                       {{"TRAINATICOMUNI11", true}, {"NUMCOLONNINE", int32_t(2)}}, ""},
        ValidationCase{"CommonPhotovoltaicWithoutKw", 1, P::TrainatiComuni, {{"TRAINATICOMUNI9", true}},
                       "Indicare i kW per gli impianti solari fotovoltaici"},
        ValidationCase{"CommonStorageWithoutKw", 1, P::TrainatiComuni,
                       {{"TRAINATICOMUNI10", true}, {"FOTOVOLTAICOKW", 0.0}},
                       "Indicare i kW per i sistemi di accumulo integrati negli impianti solari fotovoltaici"},
        ValidationCase{"SingleUnitStorageWithoutKwh", 2, P::TrainatiUnita, {{"TRAINATI10", true}},
                       "Indicare la potenza per i sistemi di accumulo integrati negli impianti solari fotovoltaici"},
        ValidationCase{"SingleUnitPhotovoltaicWithoutKw", 3, P::TrainatiUnita, {{"TRAINATI9", true}},
                       "Indicare la potenza per gli impianti solari fotovoltaici"},
        ValidationCase{"SingleUnitPhotovoltaicWithKw", 2, P::TrainatiUnita,
                       {{"TRAINATI9", true}, {"FOTOVOLTAICOKW", 4.5}}, ""},
        ValidationCase{"SingleUnitNeedsNoUnits", 2, P::TrainatiUnita, {{"TRAINATI2", true}}, ""},
        ValidationCase{"CondominiumCollectorsWithoutUnits", 1, P::TrainatiUnita, {{"TRAINATI2", true}},
                       "Indicare le unità interessate all'installazione di collettori solari per la produzione di "
                       "acqua calda"},
        ValidationCase{"CondominiumOpaqueWithoutUnits", 4, P::TrainatiUnita, {{"TRAINATI1", true}},
                       "Indicare le unità interessate agli interventi riguardanti strutture opache verticali, "
                       "strutture opache orizzontali (coperture e pavimenti), finestre comprensive di infissi"},
        ValidationCase{"CondominiumShadingWithoutUnits", 1, P::TrainatiUnita, {{"TRAINATI6", true}},
                       "Indicare le unità interessate alle schermature solari e chiusure oscuranti"},
        ValidationCase{"CondominiumCogenerationWithoutUnits", 1, P::TrainatiUnita, {{"TRAINATI7", true}},
                       "Indicare le unità interessate a micro-cogeneratori in sostituzione di impianti esistenti"},
        ValidationCase{"CondominiumBiomassIsNotChecked", 1, P::TrainatiUnita, {{"TRAINATI8", true}}, ""},
        ValidationCase{"SingleUnitCommonOtherBonusesEmpty", 2, P::AltriComuni, {},
                       "Indicare uno o più tipologie di intervento sulle parti comuni non riconducibili al "
                       "Superbonus"},
        ValidationCase{"CondominiumCommonOtherBonusesLeaveItToTheUnitsPage", 1, P::AltriComuni, {}, ""},
        ValidationCase{"BothOtherBonusListsEmpty", 1, P::AltriUnita, {},
                       "Indicare uno o più tipologie di intervento sulle parti comuni o sulle singole unità non "
                       "riconducibili al Superbonus"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// The editor's text is rebuilt from the flags in the unit rows: the descriptions of the units with
// TRAINATI2 set, joined with "; ". Appartamento 2 has no flag and is left out. This text is enough
// for the page check to pass without opening the picker again.
TEST_F(WizardTest, UnitsAlreadyTickedFillTheirEditorOnShow) {
  Choose(1, {{"TRAINATI2", true}});
  AddChosenUnit("Appartamento 1", true, {{"TRAINATI2", true}});
  AddChosenUnit("Appartamento 2", true, {});
  AddChosenUnit("Negozio", true, {{"TRAINATI2", true}});
  InterventionsWizard& w = Show();
  EXPECT_EQ(w.Measure(2).Units, QStringLiteral("Appartamento 1; Negozio"));
  EXPECT_TRUE(w.Validate(P::TrainatiUnita).isEmpty());
}

// The false given to AddChosenUnit makes the unit unheated. As it is the only one, ChooseUnits
// ends with a message before the picker is opened, and TRAINATI3 stays unset.
TEST_F(WizardTest, UnitsButtonWithoutHeatedUnitsSaysSo) {
  Choose(1, {{"ECOBONUS1", true}});
  AddChosenUnit("Box", false, {});
  InterventionsWizard& w = Show();
  w.ChooseUnits(3);
  EXPECT_EQ(Std(InfoTexts()), Std(QStringList{Shown(kNoHeatedUnitsMessage)}));
  EXPECT_TRUE(Dialogs.PickerCalls.isEmpty());
  EXPECT_FALSE(DatiFlag("TRAINATI3"));
}

// Follows one button press from start to end: the rows are filtered to the heated units, the
// picker ticks them, the editor's text is built from the ticks, the measure's own flag in DATI is
// set and the filter is taken off.
TEST_F(WizardTest, UnitsButtonTicksHeatedUnitsAndSetsTheMeasure) {
  Choose(1, {{"ECOBONUS1", true}});
  const int64_t a = AddChosenUnit("Appartamento 1", true, {});
  AddChosenUnit("Cantina", false, {});
  const int64_t b = AddChosenUnit("Appartamento 2", true, {});
  InterventionsWizard& w = Show();
  // The keys the fake picker will tick. They must be set before ChooseUnits, which runs the picker
  // to its end before returning.
  Dialogs.Tick = {a, b};
  w.ChooseUnits(9);
  // The recorded call reads caption, flag column and size column, separated by "|". The
  // photovoltaic measure has a size per unit, so FOTOVOLTAICOKW is passed beside TRAINATI9.
  EXPECT_EQ(Dialogs.PickerCalls,
            QStringList{QString::fromUtf8(kPhotovoltaicCaption) + QStringLiteral("|TRAINATI9|FOTOVOLTAICOKW")});
  EXPECT_EQ(Dialogs.PickerRows, 2);  // only the heated units were offered
  EXPECT_EQ(w.Measure(9).Units, QStringLiteral("Appartamento 1; Appartamento 2"));
  EXPECT_TRUE(DatiFlag("TRAINATI9"));
  // The picker received the table itself, so its state after the call can be inspected. It offered
  // two rows while filtered; now the filter must be off and the three units, Cantina included,
  // must be visible to other users of the table.
  auto* cursor = dynamic_cast<corvane::TCorvaneTable*>(Dialogs.PickerUnits);
  ASSERT_NE(cursor, nullptr);
  EXPECT_FALSE(cursor->Filtered());
  EXPECT_EQ(cursor->RecordCount(), 3);

  // A picker closed with no unit ticked empties the editor.
  Dialogs.Tick.clear();
  w.ChooseUnits(9);
  EXPECT_TRUE(w.Measure(9).Units.isEmpty());
  EXPECT_FALSE(cursor->Filtered());
}

// Shared start for the tests of the two other-bonus lists. ALTRIBONUS is the only choice, so the
// driven pages are hidden and a single "Avanti" reaches AltriComuni. The unit keys are 0 until
// ShowLists has run, so tests must call it before using them.
class WizardListTest : public WizardTest {
 protected:
  // A condominium with other bonuses chosen and two units, the list shown.
  InterventionsWizard& ShowLists() {
    Choose(1, {{"ALTRIBONUS", true}});
    unitA = AddChosenUnit("Appartamento 1", true, {});
    unitB = AddChosenUnit("Appartamento 2", true, {});
    // The row appended on the units page is later expected under this unit, so the fake detail has
    // to know it before Append is called.
    Dialogs.FirstUnit = unitA;
    InterventionsWizard& w = Show();
    EXPECT_TRUE(w.Next());
    EXPECT_EQ(w.Current(), P::AltriComuni);
    return w;
  }
  int64_t unitA = 0, unitB = 0;
};

// The refusal depends on the row's CAMPO: SISMABONUS is refused where ALTRO is accepted in the
// tests below. Both calls act on the current row, hence First. No answer is queued because the
// refusal comes before any question, and the detail isn't opened for a copy.
TEST_F(WizardListTest, SuperbonusRowsCannotBeDeletedOrDuplicated) {
  InterventionsWizard& w = ShowLists();
  AddListRow(*w.CommonList(), "SISMABONUS", 0, "Interventi volti alla riduzione del rischio sismico");
  w.CommonList()->First();
  EXPECT_FALSE(w.Delete(P::AltriComuni));
  EXPECT_FALSE(w.Duplicate(P::AltriComuni));
  EXPECT_EQ(Std(InfoTexts()), Std((QStringList{Shown(kDeleteSuperbonusMessage),
                                      Shown(kDuplicateSuperbonusMessage)})));
  EXPECT_EQ(Descriptions(w.CommonList()).size(), 1);
  EXPECT_TRUE(Dialogs.DetailCalls.isEmpty());
}

// The same row is tried twice. After No it is still there and still current, so the second Delete
// needs no new positioning. The question is recorded both times, which shows that neither call
// deleted without asking.
TEST_F(WizardListTest, DeleteAsksAndNoKeepsTheRow) {
  InterventionsWizard& w = ShowLists();
  AddListRow(*w.CommonList(), "ALTRO", 0, "Ponteggi");
  w.CommonList()->First();
  Services.QueueAnswer(ModalResult::No);
  EXPECT_FALSE(w.Delete(P::AltriComuni));
  EXPECT_EQ(Std(Descriptions(w.CommonList())), Std(QStringList{"Ponteggi"}));
  Services.QueueAnswer(ModalResult::Yes);
  EXPECT_TRUE(w.Delete(P::AltriComuni));
  EXPECT_TRUE(Descriptions(w.CommonList()).isEmpty());
  EXPECT_EQ(Std(InfoTexts()), Std((QStringList{QString::fromUtf8(kDeleteQuestion), QString::fromUtf8(kDeleteQuestion)})));
  // The list is empty now, so there is no current row and the row buttons must be off.
  EXPECT_FALSE(w.CanEditRows(P::AltriComuni));
}

// Duplicate posts the copy first and then opens the detail on it, so a cancelled detail means that
// a row already in the list must be taken out again. The return value tells only that a copy was
// offered: it is true after the cancel too.
TEST_F(WizardListTest, DuplicateOpensTheDetailOnTheCopyAndACancelRemovesIt) {
  InterventionsWizard& w = ShowLists();
  AddListRow(*w.UnitsList(), "ALTRO", unitB, "Ponteggi");
  w.UnitsList()->First();
  Dialogs.DetailAnswers = {false};
  EXPECT_TRUE(w.Duplicate(P::AltriUnita));
  ASSERT_EQ(Dialogs.DetailCalls.size(), 1);
  // The recorded call reads row key, unit key and description. A key other than 0 shows that the
  // copy was already a row of its own, and the unit key shows that it kept the unit of its source.
  const QStringList call = Dialogs.DetailCalls.front().split('|');
  EXPECT_NE(call[0], "0");
  EXPECT_EQ(call[1], QString::number(unitB));
  EXPECT_EQ(call[2], "Copia di Ponteggi");
  EXPECT_EQ(Std(Descriptions(w.UnitsList())), Std(QStringList{"Ponteggi"}));
  // The removed copy may have left the cursor elsewhere, so the source row is made current again
  // before the second attempt.
  w.UnitsList()->First();
  Dialogs.DetailAnswers = {true};
  EXPECT_TRUE(w.Duplicate(P::AltriUnita));
  // Sorted so that the comparison depends on which rows exist and not on where the list places the
  // copy.
  QStringList rows = Descriptions(w.UnitsList());
  rows.sort();
  EXPECT_EQ(rows, (QStringList{"Copia di Ponteggi (modificato)", "Ponteggi"}));
}

// The lists are a working copy: additions and changes reach INTERVENTI only through Finish. The
// four answers are used in call order, two for the appended rows, one for the accepted change of
// the common row and a final false that cancels the change of the unit row.
TEST_F(WizardListTest, AppendAndDetailTouchOnlyTheListUntilFine) {
  InterventionsWizard& w = ShowLists();
  const auto before = AllRows();
  Dialogs.DetailAnswers = {true, true, true, false};
  EXPECT_TRUE(w.Append(P::AltriComuni));
  EXPECT_TRUE(w.Append(P::AltriUnita));
  EXPECT_EQ(Std(Descriptions(w.CommonList())), Std(QStringList{"Nuovo intervento"}));
  EXPECT_EQ(Std(Descriptions(w.UnitsList())), Std(QStringList{"Nuovo intervento"}));
  w.CommonList()->First();
  EXPECT_TRUE(w.ShowDetail(P::AltriComuni));
  w.UnitsList()->First();
  EXPECT_FALSE(w.ShowDetail(P::AltriUnita));
  // A new row is opened with row key 0. The unit key tells the pages apart: 0 for the common
  // parts, -1 for the units page, where several units can be chosen. The later calls carry keys
  // given at run time, so only the first two are compared.
  EXPECT_EQ(Std(Dialogs.DetailCalls.mid(0, 2)), Std((QStringList{"0|0|", "0|-1|"})));
  EXPECT_EQ(Std(Descriptions(w.CommonList())), Std(QStringList{"Nuovo intervento (modificato)"}));
  EXPECT_EQ(AllRows(), before);

  ASSERT_TRUE(w.Next());  // the units page passes with rows in the lists
  ASSERT_TRUE(w.Finish());
  EXPECT_TRUE(w.Result());
  EXPECT_EQ(RowOf("ALTRO", 0).at("DESCRIZIONE"), "Nuovo intervento (modificato)");
  EXPECT_EQ(RowOf("ALTRO", unitA).at("DESCRIZIONE"), "Nuovo intervento");
}

// The dialog is removed before the wizard is constructed, so this test builds its own instead of
// using Show. Without a detail, Append and Duplicate must refuse before they touch the list, or an
// unedited row would be left behind.
TEST_F(WizardListTest, WithoutADetailDialogTheListCannotBeEdited) {
  Choose(1, {{"ALTRIBONUS", true}});
  WizardDialogs dialogs = Dialogs.Make();
  dialogs.EditOtherIntervention = nullptr;
  InterventionsWizard w(Context, Services, *Doc, dialogs);
  w.FormShow();
  ASSERT_TRUE(w.Next());
  EXPECT_FALSE(w.CanAppend());
  EXPECT_FALSE(w.Append(P::AltriComuni));
  AddListRow(*w.CommonList(), "ALTRO", 0, "Ponteggi");
  w.CommonList()->First();
  EXPECT_FALSE(w.Duplicate(P::AltriComuni));
  EXPECT_EQ(Std(Descriptions(w.CommonList())), Std(QStringList{"Ponteggi"}));
}

// Cancel must undo what Show did as well as what was ticked afterwards. Show clears the
// common-part flag of this type 2 building and posts it, so a wizard that only dropped its pending
// edits would fail here.
TEST_F(WizardTest, AnnullaLeavesDatiUnitsAndInterventionsAsTheyWere) {
  Choose(2, {{"ECOBONUS1", true}, {"TRAINATICOMUNI5", true}});
  Builder().Build(true, nullptr);
  AddIntervention("ALTRO", 0, {{"DESCRIZIONE", std::string("Facciata")}});
  // Both snapshots are taken before Show, because afterwards DATI already differs from what the
  // user opened.
  const auto rows = AllRows();
  const auto dati = DatiBytes();
  InterventionsWizard& w = Show();  // clears TRAINATICOMUNI5 and posts DATI
  Tick("SISMABONUS");
  Tick("ALTRIBONUS");
  Tick("TRAINATI12");
  ASSERT_TRUE(w.Next());
  w.Cancel();
  EXPECT_FALSE(w.Result());
  EXPECT_EQ(DatiBytes(), dati);
  EXPECT_EQ(AllRows(), rows);
}

// Ticks made by the picker are written to UNITA while the wizard is open. Cancel therefore has to
// restore the unit rows as well as DATI, including a flag that was set before and has been
// removed.
TEST_F(WizardTest, AnnullaPutsBackTheUnitsTheWizardTicked) {
  Choose(1, {{"ECOBONUS1", true}, {"TRAINATI3", true}});
  const int64_t a = AddChosenUnit("Appartamento 1", true, {{"TRAINATI3", true}});
  const int64_t b = AddChosenUnit("Appartamento 2", true, {});
  // Gives "TRAINATI3/TRAINATI9" for each unit, read through a table of its own, so the comparison
  // rests on stored values and doesn't move the wizard's cursor.
  auto unitFlags = [&] {
    auto units = FixtureTable("UNITA");
    std::vector<std::string> flags;
    for (units->First(); !units->Eof(); units->Next())
      flags.push_back(units->FieldByName("TRAINATI3")->AsString() + "/" + units->FieldByName("TRAINATI9")->AsString());
    return flags;
  };
  const auto before = unitFlags();
  const auto dati = DatiBytes();
  InterventionsWizard& w = Show();
  // Moves TRAINATI3 from the first unit to the second, so one flag is lost and one gained. The
  // next choice sets TRAINATI9 on both units.
  Dialogs.Tick = {b};
  w.ChooseUnits(3);
  Dialogs.Tick = {a, b};
  w.ChooseUnits(9);
  // Proves that the ticks really reached the table. Without it, the equality after Cancel would
  // also hold if nothing had ever been written.
  EXPECT_NE(unitFlags(), before);
  w.Cancel();
  EXPECT_EQ(unitFlags(), before);
  EXPECT_EQ(DatiBytes(), dati);
}

// Finish can be used from the first page, without visiting the lists. It must still keep the
// common row and the unit row when ALTRIBONUS is set, and drop both when it isn't. The ECOBONUS1
// row is built exactly once in either case.
TEST_F(WizardTest, FineOnTheFirstPageKeepsTheOtherBonusesWhenTheyAreChosen) {
  struct Case {
    bool OtherBonuses;
    size_t Kept;
  } cases[] = {{true, 2}, {false, 0}};
  for (const Case& c : cases) {
    Choose(1, {{"ECOBONUS1", true}, {"ALTRIBONUS", c.OtherBonuses}});
    // Empties INTERVENTI between the cases, so the counts below come from the current case alone.
    // The keys are collected once before the loop starts, and each row is then found and deleted
    // through its own table.
    for (const auto& [id, row] : AllRows()) {
      auto table = FixtureTable("INTERVENTI");
      if (table->Locate("IDUNICO", corvane::TVariant(id), {})) table->Delete();
    }
    const int64_t unit = AddChosenUnit("Appartamento", true, {});
    AddIntervention("ALTRO", 0, {{"DESCRIZIONE", std::string("Facciata")}, {"CODICEINTERVENTOADE", int32_t(3)}});
    AddIntervention("ALTRO", unit, {{"DESCRIZIONE", std::string("Bonus mobili")}});
    InterventionsWizard& w = Show();
    ASSERT_TRUE(w.Finish());
    EXPECT_EQ(RowsOf("ALTRO", 0).size() + RowsOf("ALTRO", unit).size(), c.Kept) << c.OtherBonuses;
    EXPECT_EQ(RowsOf("ECOBONUS1", 0).size(), 1u);
  }
}

// The warning needs two things: SISMABONUS as the only driving choice and some further row, here
// TRAINATI12. It is information only, so Finish still returns true and the result is accepted.
TEST_F(WizardTest, FineWithOnlySismabonusAndOtherRowsWarnsAboutTheCaps) {
  struct Case {
    ColumnValues Choices;
    bool Warned;
  } cases[] = {
      {{{"SISMABONUS", true}, {"TRAINATI12", true}}, true},
      {{{"SISMABONUS", true}}, false},
      {{{"SISMABONUS", true}, {"ECOBONUS1", true}}, false},
  };
  for (const Case& c : cases) {
    // Resets the two columns that another case may have set. The case's own values follow in the
    // list and override them.
    ColumnValues values = {{"ECOBONUS1", false}, {"TRAINATI12", false}};
    values.insert(values.end(), c.Choices.begin(), c.Choices.end());
    Choose(2, values);
    // Texts recorded for the previous case would otherwise be counted again, and the second case
    // expects none.
    Services.ClearCalls();
    InterventionsWizard& w = Show();
    ASSERT_TRUE(w.Finish());
    EXPECT_TRUE(w.Result());
    const QStringList texts = InfoTexts();
    ASSERT_EQ(texts.size(), c.Warned ? 1 : 0);
    if (!c.Warned) continue;
    EXPECT_TRUE(texts[0].startsWith(QStringLiteral(
        "Attenzione è stato selezionato l'intervento trainante Sismabonus e uno o più altri interventi.\n\n")));
    // The message itself ends with a closing quotation mark, and the period is added when it is
    // shown. The shown text is therefore compared with the period, while the ending below is
    // checked without it.
    EXPECT_EQ(texts[0], WithFinalPeriod(SismabonusOnlyMessage()));
    EXPECT_TRUE(SismabonusOnlyMessage().endsWith(QStringLiteral("dalla sezione \"Massimali di spesa | Visualizza dettaglio\"")));
  }
}

TEST_F(WizardTest, LinksShowTheCatalogueTexts) {
  {
    // The catalogue is changed through a separate table that is posted and closed in this block,
    // before the wizard exists, so CodeLink finds the new text.
    corvane::TCorvaneTable catalogue(nullptr);
    catalogue.SetDatabaseName(System.Path());
    catalogue.SetTableName(kCatalogueTable);
    catalogue.Open();
    ASSERT_TRUE(catalogue.Locate(kCatalogueKeyField, corvane::TVariant(std::string("TRAINATI9")), {}));
    catalogue.Edit();
    catalogue.FieldByName("INTERVENTIADE")->SetAsString("19 - Fotovoltaico");
    catalogue.Post();
    catalogue.Close();
  }
  Choose(2, {});
  InterventionsWizard& w = Show();
  w.ReferenceLink("TRAINATI9");
  w.CodeLink("TRAINATI9");
  // Unknown keys must open nothing: the four calls leave exactly two recorded texts.
  w.ReferenceLink("NONESISTE");
  w.CodeLink("NONESISTE");
  EXPECT_EQ(Std(Dialogs.LongTexts), Std((QStringList{"Titolo TRAINATI9|Testo TRAINATI9|600|500|10|0",
                                            "Codici intervento AdE|19 - Fotovoltaico|600|300|10|1"})));
}

// The question is asked at both presses, and only Yes leads on to the sheet. No comes first, so a
// wizard that ignored the answer would record two openings instead of one.
TEST_F(WizardTest, ShadingButtonOpensTheConfiguredSheetOnYesOnly) {
  Choose(2, {});
  InterventionsWizard& w = Show();
  Services.QueueAnswer(ModalResult::No);
  w.ShadingInfo();
  Services.QueueAnswer(ModalResult::Yes);
  w.ShadingInfo();
  QStringList opened;
  // The fake records every kind of service call in one list, the questions included, so the
  // openings are picked out by name.
  for (const FakeCall& call : Services.Calls())
    if (call.Name == "OpenUrl") opened << call.Text;
  EXPECT_EQ(opened, QStringList{Context.ShadingSheetUrl});
  ASSERT_EQ(InfoTexts().size(), 2);
  EXPECT_EQ(InfoTexts()[0], ShadingQuestion());
  EXPECT_TRUE(ShadingQuestion().endsWith(QStringLiteral("Si desidera visualizzare una scheda tecnica esplicativa?")));
}

// The texts are chosen by the kind of building. Type 2 uses the key ECOBONUS2_2, "lettera c)" and
// wording for a single unit; type 4 uses ECOBONUS2_1, "lettera b)" and wording for common parts.
// Key and reference have to change together.
TEST_F(WizardTest, PageTextsFollowTheBuilding) {
  Choose(2, {});
  InterventionsWizard& w = Show();
  EXPECT_EQ(w.Ecobonus2Key(), "ECOBONUS2_2");
  EXPECT_TRUE(w.Ecobonus2Reference().contains(QStringLiteral("lettera c)")));
  EXPECT_EQ(w.PageDescription(P::TrainatiUnita),
            QStringLiteral("Selezionare gli interventi trainati da realizzarsi sull'unità immobiliare"));
  EXPECT_TRUE(w.PageDescription(P::AltriComuni).contains(QStringLiteral("sull'UNITÀ IMMOBILIARE")));
  Wizard.reset();
  Choose(4, {});
  InterventionsWizard& m = Show();
  EXPECT_EQ(m.Ecobonus2Key(), "ECOBONUS2_1");
  EXPECT_TRUE(m.Ecobonus2Reference().contains(QStringLiteral("lettera b)")));
  EXPECT_TRUE(m.PageDescription(P::AltriComuni).contains(QStringLiteral("sulle PARTI COMUNI")));
}

}  // namespace
}  // namespace arv::interventions
