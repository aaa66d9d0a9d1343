// The rebuild of a dossier's INTERVENTI from its choices, on engine tables:
// the rows the measures get, their caps through the BCD fields, the rows
// that go, the group letters and the other bonuses.
#include "app/interventions/interventions_builder.h"

#include <gtest/gtest.h>

#include <ostream>

#include <set>

#include "app/interventions/intervention_choices.h"
#include "app/interventions/other_bonus_list.h"
#include "interventions_fixture.h"

namespace arv::interventions {
namespace {

using Row = std::map<std::string, std::string>;

// The tests seed choices and units in the tables, run the builder and compare the INTERVENTI rows
// it leaves. Rows are looked up by CAMPO and unit id, with 0 for the common parts. A run adds rows
// for new choices, refreshes caps and group letters on kept rows and removes rows whose choice or
// unit is gone; several tests therefore run it twice on the same dossier. Amounts are listed as
// cap per unit, total cap, deduction and number of units. This helper reads a null field as false,
// so a cleared choice and an unticked one count alike.
bool BoolOf(corvane::TDataSet& Record, std::string_view Name) {
  const corvane::TField* field = Record.FieldByName(std::string(Name));
  return !field->IsNull() && field->AsBoolean();
}

TEST_F(InterventionsTest, CondominiumOfTwelveUnitsGetsTieredCaps) {
  for (int i = 0; i < 12; ++i) AddChosenUnit("Unità " + std::to_string(i + 1), true, {});
  Choose(1, {{"ECOBONUS1", true}});
  EXPECT_TRUE(Builder().Build(true, nullptr));
  const Row row = RowOf("ECOBONUS1", 0);
  // The first figure is the total shared out: 220000 / 12 = 18333.33, below the 20000 that each of
  // six units gets. The deduction is 110 percent of the total, 242000.
  EXPECT_EQ(Amounts(row), (std::vector<std::string>{"18333.33", "220000.00", "242000.00", "12"}));
  EXPECT_EQ(row.at("ORDINE"), "1");
  EXPECT_EQ(row.at("GRUPPO"), "A) INTERVENTI ENERGETICI TRAINANTI");
  EXPECT_EQ(row.at("DESCRIZIONE"), std::string(DrivingChoice(1).Caption));
  EXPECT_EQ(row.at("ARTICOLO"), "Titolo ECOBONUS1");
  EXPECT_EQ(row.at("TESTO"), "Testo ECOBONUS1");

  SetDati({{"ZONASISMICA", true}});
  EXPECT_TRUE(Builder().Regenerate());
  // The earthquake flag raises the total by half, 220000 to 330000, and the deduction follows at
  // 110 percent, 363000. The cap per unit stays as it was.
  EXPECT_EQ(Amounts(RowOf("ECOBONUS1", 0)), (std::vector<std::string>{"18333.33", "330000.00", "363000.00", "12"}));
}

TEST_F(InterventionsTest, CondominiumOfSixUnitsStaysOnTheFirstTier) {
  for (int i = 0; i < 6; ++i) AddChosenUnit("U" + std::to_string(i), true, {});
  Choose(4, {{"ECOBONUS1", true}});
  Builder().Build(true, nullptr);
  // Six units at 20000 give 120000, and 110 percent of that is 132000. Building type 4 is treated
  // here as a building of several units, like type 1.
  EXPECT_EQ(Amounts(RowOf("ECOBONUS1", 0)), (std::vector<std::string>{"20000.00", "120000.00", "132000.00", "6"}));
}

TEST_F(InterventionsTest, SingleFamilySeismicCountsTheFurtherUnits) {
  Choose(2, {{"SISMABONUS", true}, {"NUMALTREUISISMABONUS", int32_t(1)}});
  Builder().Build(true, nullptr);
  const Row row = RowOf("SISMABONUS", 0);
  // On a single house the cap per unit equals the total, and the last figure is a dash instead of
  // a number of units. The deduction is 180000 x 1.10 = 198000.
  EXPECT_EQ(Amounts(row), (std::vector<std::string>{"180000.00", "180000.00", "198000.00", "-"}));
  EXPECT_EQ(row.at("GRUPPO"), "A) INTERVENTI ANTISISMICI TRAINANTI");
}

TEST_F(InterventionsTest, SingleUnitPreparationClearsCommonPartChoices) {
  Choose(3, {{"ECOBONUS1", true}, {"TRAINATICOMUNI1", true}, {"TRAINATI1", true}});
  // A row left from an earlier choice, so the run has to clear the choice in DATI and also remove
  // the row that belonged to it.
  AddIntervention("TRAINATICOMUNI1", 0, {});
  Builder().Regenerate();
  // The choice is set to null, not to false, and the state checked next shows that the record was
  // posted and not left in edit.
  EXPECT_TRUE(Doc->CorvaneTableDATI->FieldByName("TRAINATICOMUNI1")->IsNull());
  EXPECT_EQ(Doc->CorvaneTableDATI->State(), corvane::dsBrowse);
  EXPECT_TRUE(RowsOf("TRAINATICOMUNI1", 0).empty());
  EXPECT_EQ(RowOf("TRAINATI1", 0).at("GRUPPO"), "B) INTERVENTI TRAINATI");
}

TEST_F(InterventionsTest, MultiUnitPreparationListsTheUnitsOfEachMeasure) {
  AddChosenUnit("Appartamento 1", true, {{"TRAINATI1", true}, {"TRAINATI6", true}});
  AddChosenUnit("Negozio", true, {{"TRAINATI1", true}});
  AddChosenUnit("Box", false, {{"TRAINATI6", true}});
  Choose(1, {{"TRAINATI1", true}, {"NUMALTREUISISMABONUS", int32_t(2)}});
  // Prepare is called alone: it tidies the choices and gathers the unit names without the test
  // asking for any rows.
  const PreparedPages pages = Builder().Prepare(true);
  EXPECT_TRUE(pages.MultiUnit);
  // UnitsOfMeasure counts from 0, so entry 0 belongs to TRAINATI1 and entry 5 to TRAINATI6. Names
  // are joined with a semicolon in the order the units were added.
  EXPECT_EQ(pages.UnitsOfMeasure[0], QStringLiteral("Appartamento 1; Negozio"));
  // Two units have this measure ticked, but the choice in DATI decides first.
  EXPECT_TRUE(pages.UnitsOfMeasure[5].isEmpty());  // not chosen in DATI
  // The number of further units counts for a single-family house, so it is cleared in a building
  // of several units.
  EXPECT_TRUE(Doc->CorvaneTableDATI->FieldByName("NUMALTREUISISMABONUS")->IsNull());
}

// One measure on a single house. Campo is the choice to tick, Dati holds its size columns, and Uni
// is expected both as cap per unit and as total, since there is one dwelling.
struct SizedCase {
  const char* Name;
  const char* Campo;
  ColumnValues Dati;
  const char* Uni;
  const char* Description;
};

// Names the case in test output instead of its bytes.
void PrintTo(const SizedCase& Case, std::ostream* Out) { *Out << Case.Name; }

// Joins the table fixture with the parameter, so each case starts from its own fresh dossier.
class SizedMeasureTest : public InterventionsTest, public testing::WithParamInterface<SizedCase> {};

TEST_P(SizedMeasureTest, CapFollowsTheSize) {
  const SizedCase& c = GetParam();
  ColumnValues dati = {{"ECOBONUS1", true}, {c.Campo, true}};
  dati.insert(dati.end(), c.Dati.begin(), c.Dati.end());
  Choose(2, dati);
  Builder().Build(true, nullptr);
  const Row row = RowOf(c.Campo, 0);
  EXPECT_EQ(row.at("SPESAAMMISSIBILEUNI"), c.Uni);
  EXPECT_EQ(row.at("SPESAAMMISSIBILEMAX"), c.Uni);
  EXPECT_EQ(row.at("DESCRIZIONE"), c.Description);
}

// Storage shows the sum plainly: 6,5 kW give 6500.00. The size goes into the description with a
// decimal comma, and a whole number has no decimals, as in 20 kW. The charging point has no size
// column and falls back to one point. The closing lambda puts the case name into the test name.
INSTANTIATE_TEST_SUITE_P(
    PerKw, SizedMeasureTest,
    testing::Values(
        SizedCase{"ReducedAmount", "TRAINATI9", {{"FOTOVOLTAICOKW", 12.5}, {"FVLIMITESPESARIDOTTO", true}}, "18750.00",
                  "Installazione di impianti solari fotovoltaici (potenza nominale 12,5 kW)"},
        SizedCase{"FullAmount", "TRAINATI9", {{"FOTOVOLTAICOKW", 12.5}}, "25000.00",
                  "Installazione di impianti solari fotovoltaici (potenza nominale 12,5 kW)"},
        SizedCase{"LoweredToTheCap", "TRAINATI9", {{"FOTOVOLTAICOKW", 20.0}}, "30000.00",
                  "Installazione di impianti solari fotovoltaici (potenza nominale 20 kW)"},
        SizedCase{"Storage", "TRAINATI10", {{"ACCUMULOKW", 6.5}, {"FVLIMITESPESARIDOTTO", true}}, "6500.00",
                  "Installazione di sistemi di accumulo integrati negli impianti solari fotovoltaici (capacità di "
                  "accumulo 6,5 kW)"},
        SizedCase{"ChargingPointOfTheHouse", "TRAINATI11", {}, "2000.00",
                  "Installazione di infrastrutture per la ricarica di veicoli elettrici (n. 1 colonnina)"}),
    [](const testing::TestParamInfo<SizedCase>& info) { return std::string(info.param.Name); });

TEST_F(InterventionsTest, ChargingPointsOnTheCommonParts) {
  for (int i = 0; i < 4; ++i) AddChosenUnit("U" + std::to_string(i), true, {});
  const struct {
    int Points;
    const char* Tail;
    const char* Amount;
    const char* Deduction;
  } cases[] = {{3, " (n. 3 colonnine)", "4500.00", "4950.00"}, {1, " (n. 1 colonnina)", "1500.00", "1650.00"}};
  // Both cases run on one dossier, so the second build has to rewrite the existing row: 3 points
  // at 1500 give 4500 and a deduction of 4950, then 1 point gives 1500 and 1650. The caption
  // changes from plural to singular with it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Points);
    Choose(1, {{"ECOBONUS1", true}, {"TRAINATICOMUNI11", true}, {"NUMCOLONNINE", int32_t(c.Points)}});
    Builder().Build(true, nullptr);
    const Row row = RowOf("TRAINATICOMUNI11", 0);
    EXPECT_EQ(row.at("DESCRIZIONE"), std::string(kChargingCaption) + c.Tail);
    // The cap follows the number of points and not the four units, so the cap per unit repeats the
    // total and the number of units is a dash.
    EXPECT_EQ(Amounts(row), (std::vector<std::string>{c.Amount, c.Amount, c.Deduction, "-"}));
  }
}

TEST_F(InterventionsTest, DrivenMeasureReachesOnlyHeatedUnits) {
  const int64_t heated = AddChosenUnit("Appartamento", true, {{"TRAINATI1", true}});
  const int64_t cold = AddChosenUnit("Cantina", false, {{"TRAINATI1", true}});
  // A row already standing on the unheated unit, to show that the run removes it and does not
  // merely avoid making one.
  AddIntervention("TRAINATI1", cold, {});
  Choose(1, {{"ECOBONUS1", true}, {"TRAINATI1", true}});
  Builder().Build(true, nullptr);
  EXPECT_TRUE(RowsOf("TRAINATI1", cold).empty());
  const Row row = RowOf("TRAINATI1", heated);
  EXPECT_EQ(row.at("ORDINE"), "4");
  // One unit at 8000 with a deduction of 110 percent, 8800. The row belongs to a single unit, so
  // there is no number of units to show.
  EXPECT_EQ(Amounts(row), (std::vector<std::string>{"8000.00", "8000.00", "8800.00", "-"}));
  EXPECT_EQ(row.at("GRUPPO"), "B) INTERVENTI TRAINATI SU UNITÀ RISCALDATE");
}

TEST_F(InterventionsTest, NewRowsGetDefaultsAndExistingRowsKeepTheUsersPercentage) {
  for (int i = 0; i < 2; ++i) AddChosenUnit("U" + std::to_string(i), true, {});
  // An existing row with the user's own percentage, VAT rate and division table, and a cap of 1.0
  // that is out of date and has to be worked out again.
  const int64_t old = AddIntervention("TRAINATICOMUNI3", 0,
                                      {{"ORDINE", int32_t(18)},
                                       {"PERCDETRAZIONE", 90.0},
                                       {"SPESAAMMISSIBILEMAX", 1.0},
                                       {"TABELLARIPARTIZIONE", int32_t(1)},
                                       {"PREVENTIVOALIQUOTAIVA", 22.0}});
  Choose(1, {{"ECOBONUS1", true}, {"TRAINATICOMUNI1", true}, {"TRAINATICOMUNI3", true}});
  Builder().Build(true, nullptr);

  const Row fresh = RowOf("TRAINATICOMUNI1", 0);
  EXPECT_EQ(fresh.at("PERCDETRAZIONE"), "110.00");
  // A new row gets the same VAT rate for the estimate, both progress stages and the final one.
  for (const char* rate : {"PREVENTIVOALIQUOTAIVA", "SAL1ALIQUOTAIVA", "SAL2ALIQUOTAIVA", "SALFINALEALIQUOTAIVA"})
    EXPECT_EQ(fresh.at(rate), "10.00") << rate;
  EXPECT_EQ(fresh.at("TABELLARIPARTIZIONE"), "1");
  // Two units at 8000 make 16000, and the default 110 percent gives 17600.
  EXPECT_EQ(Amounts(fresh), (std::vector<std::string>{"8000.00", "16000.00", "17600.00", "2"}));

  const Row kept = RowOf("TRAINATICOMUNI3", 0);
  // The same id shows that the row was updated in place and not deleted and made again, which
  // would have lost the user's values.
  EXPECT_EQ(kept.at("IDUNICO"), std::to_string(old));
  EXPECT_EQ(kept.at("PERCDETRAZIONE"), "90.00");
  EXPECT_EQ(kept.at("PREVENTIVOALIQUOTAIVA"), "22.00");
  EXPECT_EQ(kept.at("TABELLARIPARTIZIONE"), "1");
  // The cap is refreshed from 1.0 to 16000, but the deduction uses the percentage kept in the row:
  // 16000 x 0.90 = 14400.
  EXPECT_EQ(Amounts(kept), (std::vector<std::string>{"8000.00", "16000.00", "14400.00", "2"}));

  // A new row of a plant measure divides by the plant thousandths.
  SetDati({{"TRAINATICOMUNI3", false}});
  // Dropping the choice deletes the row together with the user's values. Choosing the measure
  // again makes a row with defaults, so table 1 and 90 percent become 2 and 110.
  Builder().Build(true, nullptr);
  EXPECT_TRUE(RowsOf("TRAINATICOMUNI3", 0).empty());
  SetDati({{"TRAINATICOMUNI3", true}});
  Builder().Build(true, nullptr);
  EXPECT_EQ(RowOf("TRAINATICOMUNI3", 0).at("TABELLARIPARTIZIONE"), "2");
  EXPECT_EQ(RowOf("TRAINATICOMUNI3", 0).at("PERCDETRAZIONE"), "110.00");
}

TEST_F(InterventionsTest, GroupLettersRunWithoutGaps) {
  for (int i = 0; i < 2; ++i) AddChosenUnit("U" + std::to_string(i), true, {{"TRAINATI12", true}});
  Choose(1, {{"SISMABONUS", true}, {"TRAINATI12", true}});
  Builder().Build(true, nullptr);
  std::set<std::string> groups;
  // The two units have a row each in the same group; the set reduces them to one heading.
  for (const auto& [id, row] : AllRows()) groups.insert(row.at("GRUPPO"));
  // With no energy measure the earthquake group takes the letter A, so a letter belongs to the
  // groups present and not to a kind of measure.
  EXPECT_EQ(groups, (std::set<std::string>{"A) INTERVENTI ANTISISMICI TRAINANTI",
                                           "B) INTERVENTI TRAINATI SU UNITÀ RISCALDATE"}));

  // Adding an energy measure moves the letters on.
  SetDati({{"ECOBONUS1", true}});
  Builder().Build(true, nullptr);
  groups.clear();
  for (const auto& [id, row] : AllRows()) groups.insert(row.at("GRUPPO"));
  // Rows that already existed are relabelled too: the earthquake group moves from A to B and the
  // driven measures from B to C.
  EXPECT_EQ(groups, (std::set<std::string>{"A) INTERVENTI ENERGETICI TRAINANTI",
                                           "B) INTERVENTI ANTISISMICI TRAINANTI",
                                           "C) INTERVENTI TRAINATI SU UNITÀ RISCALDATE"}));
}

TEST_F(InterventionsTest, PruningFollowsTheBuildingType) {
  const int64_t a = AddChosenUnit("A", true, {{"TRAINATI1", true}});
  const int64_t b = AddChosenUnit("B", true, {{"TRAINATI1", true}});
  Choose(1, {{"ECOBONUS1", true}, {"TRAINATI1", true}});
  AddIntervention("ALTRO", a, {{"ORDINE", int32_t(100)}});
  const int64_t commonAltro = AddIntervention("ALTRO", 0, {{"ORDINE", int32_t(101)}});
  AddIntervention("TRAINATI1", 0, {});  // left over from a single-unit past
  OtherBonusList list(*Doc->CorvaneTableINTERVENTI);
  // The list is loaded again before each build in this test, so the builder gets the other bonuses
  // as they stand in the table at that moment.
  list.Load(*Doc->CorvaneTableINTERVENTI);
  Builder().Build(true, &list);
  EXPECT_EQ(RowsOf("TRAINATI1", a).size(), 1u);
  EXPECT_EQ(RowsOf("TRAINATI1", b).size(), 1u);
  // In a building of several units a driven measure belongs to the units, so its row on the common
  // parts goes.
  EXPECT_TRUE(RowsOf("TRAINATI1", 0).empty());

  // The unit B goes: its row goes with it, in any building.
  Doc->CorvaneTableUNITA->Locate("IDUNICO", corvane::TVariant(b), {});
  // Delete acts on the current record, so the Locate has to come first.
  Doc->CorvaneTableUNITA->Delete();
  list.Load(*Doc->CorvaneTableINTERVENTI);
  Builder().Build(true, &list);
  EXPECT_TRUE(RowsOf("TRAINATI1", b).empty());
  // The other bonus of unit A stays, because its unit is still there.
  EXPECT_EQ(RowsOf("ALTRO", a).size(), 1u);

  // Turned into a single-family house: the unit rows go, the common ones stay.
  Choose(2, {});
  list.Load(*Doc->CorvaneTableINTERVENTI);
  Builder().Build(true, &list);
  EXPECT_TRUE(RowsOf("TRAINATI1", a).empty());
  EXPECT_TRUE(RowsOf("ALTRO", a).empty());
  EXPECT_EQ(RowOf("ALTRO", 0).at("IDUNICO"), std::to_string(commonAltro));
  // The rule is now turned round: a single house has its driven measures on id 0. Choose changed
  // only the building type, so TRAINATI1 is still ticked and gets a new row there, behind the
  // energy group with letter A.
  EXPECT_EQ(RowOf("TRAINATI1", 0).at("GRUPPO"), "B) INTERVENTI TRAINATI");
}

TEST_F(InterventionsTest, OnlyOtherBonusesClearsTheSuperbonus) {
  AddChosenUnit("A", true, {{"TRAINATI1", true}});
  Choose(1, {{"ECOBONUS1", true}, {"TRAINATI1", true}, {"TRAINATICOMUNI2", true}});
  Builder().Build(true, nullptr);
  // One row on the common parts for ECOBONUS1, one for TRAINATICOMUNI2 and one on the unit for
  // TRAINATI1.
  ASSERT_EQ(AllRows().size(), 3u);
  // The columns cover a code, money, a percentage, a text of two lines and a flag, so a value lost
  // or rounded on the way would show.
  const int64_t altro = AddIntervention("ALTRO", 0,
                                        {{"ORDINE", int32_t(100)},
                                         {"CODICEINTERVENTOADE", int32_t(17)},
                                         {"SPESAAMMISSIBILEMAX", 1234.56},
                                         {"PERCDETRAZIONE", 50.0},
                                         {"SAL1IMPONIBILE", 99.99},
                                         {"TESTO", std::string("Una nota\nsu due righe")},
                                         {"SPESANONAMMESSA", true}});
  const Row before = RowOf("ALTRO", 0);

  // Only ECOBONUS1 is unticked here; TRAINATI1 and TRAINATICOMUNI2 are left ticked, so the builder
  // has to clear those itself.
  Choose(1, {{"ECOBONUS1", false}, {"ALTRIBONUS", true}});
  OtherBonusList list(*Doc->CorvaneTableINTERVENTI);
  list.Load(*FixtureTable("INTERVENTI"));
  Builder().Build(true, &list);
  corvane::TCorvaneTable& dati = *Doc->CorvaneTableDATI;
  // Runs through the whole table of choices instead of the three ticked above, so a choice added
  // there later is covered too.
  for (const InterventionChoice& choice : kInterventionChoices)
    EXPECT_FALSE(BoolOf(dati, choice.Campo)) << choice.Campo;
  const auto rows = AllRows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows.begin()->first, altro);
  // Comparing the complete row, id included, shows that the other bonus came through the build
  // without any change.
  EXPECT_EQ(rows.begin()->second, before);
}

}  // namespace
}  // namespace arv::interventions
