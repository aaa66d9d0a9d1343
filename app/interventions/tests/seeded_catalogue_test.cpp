// The catalogue INTERVENTI that the program ships (data/system, built by
// the seeder): every key the rules look up, with the caps of the law.
#include <gtest/gtest.h>

#include <ostream>

#include <set>

#include "app/interventions/intervention_choices.h"
#include "interventions_fixture.h"

namespace arv::interventions {
namespace {

// Checks the catalogue in ARV_SEED_DIR from two sides: one test opens the table itself and walks
// its rows, the others go through an InterventionsBuilder pointed at that folder but working on
// the fixture's dossier. The parameterized cases add units, store the choices, build the
// interventions and read back the caps of the resulting row. The units and choices must be in the
// dossier before Build runs, because the expected amounts depend on both.
class SeededCatalogueTest : public InterventionsTest {
 protected:
  InterventionsBuilder SeededBuilder() { return InterventionsBuilder(*Doc, ARV_SEED_DIR); }
};

// Collects the keys in a set while checking the columns of each row, then looks up the choices in
// it. The row checks are EXPECTs with the key as message, so one run reports all the faulty rows.
TEST_F(SeededCatalogueTest, HoldsEveryKeyTheRulesLookUp) {
  corvane::TCorvaneTable catalogue(nullptr);
  catalogue.SetDatabaseName(ARV_SEED_DIR);
  catalogue.SetTableName(kCatalogueTable);
  catalogue.Open();
  std::set<std::string> keys;
  for (catalogue.First(); !catalogue.Eof(); catalogue.Next()) {
    const std::string key = catalogue.FieldByName(kCatalogueKeyField)->AsString();
    keys.insert(key);
    EXPECT_GT(catalogue.FieldByName("SPESAMONO")->AsFloat(), 0) << key;
    EXPECT_GT(catalogue.FieldByName("SPESACONDO1")->AsFloat(), 0) << key;
    EXPECT_FALSE(catalogue.FieldByName("TITOLO")->AsString().empty()) << key;
    EXPECT_FALSE(catalogue.FieldByName("TESTO")->AsString().empty()) << key;
    // NUMCAMPO may be empty; otherwise it must be one of three size columns, the same names the
    // law cases below put into the dossier's data.
    const std::string size = catalogue.FieldByName("NUMCAMPO")->AsString();
    EXPECT_TRUE(size.empty() || size == "FOTOVOLTAICOKW" || size == "ACCUMULOKW" || size == "NUMCOLONNINE") << key;
  }
  for (const InterventionChoice& choice : kInterventionChoices) {
    if (!choice.HasCheckBox) continue;
    // A set counts a key as 0 or 1, so 1u means present. The flag of CatalogueKey picks the
    // building form when true and the single-unit form when false, and a measure needs both.
    EXPECT_EQ(keys.count(CatalogueKey(choice.Campo, true)), 1u) << choice.Campo;
    EXPECT_EQ(keys.count(CatalogueKey(choice.Campo, false)), 1u) << choice.Campo;
  }
}

// ECOBONUS2 has a different reference text for a single unit and for a building, so both entries
// are compared with the constants. The pointers are asserted before use because an unknown key
// gives null, as the last line shows with TRAINATI4.
TEST_F(SeededCatalogueTest, LinksFindTheirTexts) {
  InterventionsBuilder builder = SeededBuilder();
  const CatalogueEntry* heating = builder.FindCatalogueEntry(CatalogueKey("ECOBONUS2", false));
  ASSERT_NE(heating, nullptr);
  EXPECT_EQ(heating->Titolo, std::string(kEcobonus2SingleReference));
  EXPECT_NE(heating->InterventiAde.find("Codice 2"), std::string::npos);
  const CatalogueEntry* condominium = builder.FindCatalogueEntry(CatalogueKey("ECOBONUS2", true));
  ASSERT_NE(condominium, nullptr);
  EXPECT_EQ(condominium->Titolo, std::string(kEcobonus2MultiReference));
  EXPECT_EQ(builder.FindCatalogueEntry("TRAINATI4"), nullptr);
}

// One row of the table of limits. Units may be 0, which adds no unit to the dossier; Dati holds
// the extra columns a case needs, such as a power in kW; Uni and Max are compared as text, so they
// carry two decimals.
struct LawCase {
  const char* Name;
  int Tipologia, Units;
  ColumnValues Dati;
  const char* Campo;
  const char* Uni;
  const char* Max;
};

// Names the case in test output instead of its bytes.
void PrintTo(const LawCase& Case, std::ostream* Out) { *Out << Case.Name; }

class SeededCapsTest : public SeededCatalogueTest, public testing::WithParamInterface<LawCase> {};

// The expected totals follow the brackets. Ten units of isolation give 8 x 40000 + 2 x 30000 =
// 380000, or 38000 a unit; ten of heating give 8 x 20000 + 2 x 15000 = 190000, or 19000 a unit. A
// 30 kW plant would reach 30 x 2400 = 72000 and is cut to 48000.
TEST_P(SeededCapsTest, FollowTheLaw) {
  const LawCase& c = GetParam();
  for (int i = 0; i < c.Units; ++i) AddChosenUnit("U" + std::to_string(i), true, {});
  ColumnValues dati = {{"ECOBONUS1", true}, {c.Campo, true}};
  dati.insert(dati.end(), c.Dati.begin(), c.Dati.end());
  Choose(c.Tipologia, dati);
  SeededBuilder().Build(true, nullptr);
  // The row is looked up under unit 0, not under one of the units added above. It is asserted to
  // be non-empty first, since at() throws on a missing column.
  const auto row = RowOf(c.Campo, 0);
  ASSERT_FALSE(row.empty());
  EXPECT_EQ(row.at("SPESAAMMISSIBILEUNI"), c.Uni);
  EXPECT_EQ(row.at("SPESAAMMISSIBILEMAX"), c.Max);
}

// Art. 119 D.L. 34/2020: isolation 50.000 / 40.000 up to eight units /
// 30.000 beyond; heating 30.000 single-unit, 20.000 / 15.000 in buildings;
// photovoltaics 2.400 per kW (1.600 reduced) up to 48.000; charging points
// 2.000 in a house, 1.500 up to eight in a building.
INSTANTIATE_TEST_SUITE_P(
    Law, SeededCapsTest,
    testing::Values(LawCase{"IsolationHouse", 2, 0, {}, "ECOBONUS1", "50000.00", "50000.00"},
                    LawCase{"IsolationTenUnits", 1, 10, {}, "ECOBONUS1", "38000.00", "380000.00"},
                    LawCase{"HeatingHouse", 3, 0, {}, "ECOBONUS2", "30000.00", "30000.00"},
                    LawCase{"HeatingTenUnits", 1, 10, {}, "ECOBONUS2", "19000.00", "190000.00"},
                    LawCase{"SeismicFourUnits", 4, 4, {}, "SISMABONUS", "96000.00", "384000.00"},
                    LawCase{"PhotovoltaicReduced", 2, 0, {{"FOTOVOLTAICOKW", 6.0}, {"FVLIMITESPESARIDOTTO", true}},
                            "TRAINATI9", "9600.00", "9600.00"},
                    LawCase{"PhotovoltaicCapped", 2, 0, {{"FOTOVOLTAICOKW", 30.0}}, "TRAINATI9", "48000.00",
                            "48000.00"},
                    LawCase{"ChargingHouse", 2, 0, {}, "TRAINATI11", "2000.00", "2000.00"},
                    LawCase{"ChargingBuilding", 1, 6, {{"NUMCOLONNINE", int32_t(4)}}, "TRAINATICOMUNI11", "6000.00",
                            "6000.00"}),
    [](const testing::TestParamInfo<LawCase>& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace arv::interventions
