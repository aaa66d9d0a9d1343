// The cap rules of one row, case by case: the rule of the measure's
// ORDINE over a catalogue row and the building.
#include "app/interventions/interventions_caps.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cmath>

namespace arv::interventions {
namespace {

// Feeds hand-built catalogue entries and building inputs to ComputeCaps and checks the amounts,
// unit count and description it returns. The small builders make one entry per kind of measure,
// Multi and Single make the building, and kCases pairs them with expected results that a single
// parameterized test walks through. Two plain tests then cover the rounding of the deduction and
// the mapping from measure codes to order numbers and catalogue keys. The cases are independent of
// each other and need no dossier or table.
CatalogueEntry Driving() {
  CatalogueEntry e;
  e.SpesaMono = 50000;
  e.SpesaCondo1 = 20000;
  e.SpesaCondo2 = 15000;
  return e;
}
// SpesaCondo2 is 1 so that a wrongly tiered count shows up: 12 units would give 8 * 96000 + 4 * 1
// = 768004 instead of the expected 1152000.
CatalogueEntry Seismic() {
  CatalogueEntry e;
  e.SpesaMono = 90000;
  e.SpesaCondo1 = 96000;
  e.SpesaCondo2 = 1;  // never used: every unit counts at SPESACONDO1
  return e;
}
// The amount per kW times the size gives the cap, and SpesaMono or SpesaCondo1 is then its
// ceiling. The two ceilings differ, so a case shows which one was applied.
CatalogueEntry PerKw(const char* Field, double Amount, double Reduced) {
  CatalogueEntry e;
  e.SpesaMono = 30000;
  e.SpesaCondo1 = 25000;
  e.NumCampo = Field;
  e.NumImporto = Amount;
  e.NumImportoRidotto = Reduced;
  return e;
}
// NumImporto is left unset because charging points are priced from the three Spesa amounts, per
// point instead of per kW.
CatalogueEntry Charging() {
  CatalogueEntry e;
  e.SpesaMono = 2000;
  e.SpesaCondo1 = 1500;
  e.SpesaCondo2 = 1200;
  e.NumCampo = "NUMCOLONNINE";
  return e;
}
CatalogueEntry Flat() {
  CatalogueEntry e;
  e.SpesaMono = 10000;
  e.SpesaCondo1 = 8000;
  e.SpesaCondo2 = 7000;
  return e;
}

// Rows are filled by position, so a new field must go in the same place in every row of kCases.
// NumUnita is compared only when WritesNumUnita is true.
struct CapCase {
  const char* Name;
  const char* Campo;
  CatalogueEntry Entry;
  CapInputs In;
  double Uni, Max, Detrazione;
  bool WritesNumUnita;
  int NumUnita;  // -1: cleared
  const char* Description;  // nullptr: kept
};

// Size means kW or number of charging points, depending on the entry's NumCampo. The 110 percent
// makes each expected Detrazione 1.1 times Max.
CapInputs Multi(int Units, bool Zone = false, double Size = 0) {
  CapInputs in;
  in.MultiUnit = true;
  in.UnitCount = Units;
  in.SeismicZone = Zone;
  in.Size = Size;
  in.PercDetrazione = 110;
  return in;
}
CapInputs Single(int OtherUnits = 0, double Size = 0, bool Reduced = false) {
  CapInputs in;
  in.OtherUnits = OtherUnits;
  in.Size = Size;
  in.ReducedLimit = Reduced;
  in.PercDetrazione = 110;
  return in;
}

// Names the case in test output instead of its bytes.
void PrintTo(const CapCase& Case, std::ostream* Out) { *Out << Case.Name; }

// Up to eight units count at SpesaCondo1 and the rest at SpesaCondo2: 12 units give 8 * 20000 + 4
// * 15000 = 220000, and 10 charging points give 8 * 1500 + 2 * 1200 = 14400. A seismic zone raises
// Max by half but leaves Uni alone, so 220000 becomes 330000. For a single family, SISMABONUS
// multiplies by the other units plus one, 90000 * 2 = 180000, while the flat measure ignores them.
// Per kW, 12.5 * 1500 = 18750, and 20 * 2000 = 40000 is lowered to 30000.
const CapCase kCases[] = {
    {"CondominiumOf12", "ECOBONUS1", Driving(), Multi(12), 220000.0 / 12, 220000, 242000, true, 12, nullptr},
    {"CondominiumOf12InSeismicZone", "ECOBONUS1", Driving(), Multi(12, true), 220000.0 / 12, 330000, 363000, true,
     12, nullptr},
    {"CondominiumOf6", "ECOBONUS1", Driving(), Multi(6), 20000, 120000, 132000, true, 6, nullptr},
    {"CondominiumOf8StaysOnFirstTier", "ECOBONUS2", Driving(), Multi(8), 20000, 160000, 176000, true, 8, nullptr},
    {"SeismicCountsEveryUnitAlike", "SISMABONUS", Seismic(), Multi(12), 96000, 12 * 96000.0, 1267200,
     true, 12, nullptr},
    {"SingleFamilySeismicWithOneMoreUnit", "SISMABONUS", Seismic(), Single(1), 180000, 180000, 198000, false, 0,
     nullptr},
    {"SingleFamilyDriving", "ECOBONUS1", Driving(), Single(), 50000, 50000, 55000, false, 0, nullptr},
    {"PhotovoltaicReduced", "TRAINATI9", PerKw("FOTOVOLTAICOKW", 2000, 1500), Single(0, 12.5, true), 18750, 18750,
     20625, false, 0,
     "Installazione di impianti solari fotovoltaici (potenza nominale 12,5 kW)"},
    {"PhotovoltaicFull", "TRAINATI9", PerKw("FOTOVOLTAICOKW", 2000, 1500), Single(0, 12.5), 25000, 25000, 27500,
     false, 0, "Installazione di impianti solari fotovoltaici (potenza nominale 12,5 kW)"},
    {"PhotovoltaicLoweredToSingleCap", "TRAINATI9", PerKw("FOTOVOLTAICOKW", 2000, 1500), Single(0, 20), 30000,
     30000, 33000, false, 0, "Installazione di impianti solari fotovoltaici (potenza nominale 20 kW)"},
    {"ReducedAmountZeroFallsBackToFull", "TRAINATI9", PerKw("FOTOVOLTAICOKW", 2000, 0), Single(0, 10, true), 20000,
     20000, 22000, false, 0, "Installazione di impianti solari fotovoltaici (potenza nominale 10 kW)"},
    {"StorageOnAUnitLoweredToCondoCap", "TRAINATI10", PerKw("ACCUMULOKW", 1000, 0), Multi(4, false, 30), 25000,
     25000, 27500, false, 0,
     "Installazione di sistemi di accumulo integrati negli impianti solari fotovoltaici (capacità di accumulo 30 kW)"},
    {"ChargingOnCommonPartsThree", "TRAINATICOMUNI11", Charging(), Multi(20, false, 3), 4500, 4500, 4950, true, -1,
     "Installazione di infrastrutture per la ricarica di veicoli elettrici (n. 3 colonnine)"},
    {"ChargingOnCommonPartsOne", "TRAINATICOMUNI11", Charging(), Multi(20, false, 1), 1500, 1500, 1650, true, -1,
     "Installazione di infrastrutture per la ricarica di veicoli elettrici (n. 1 colonnina)"},
    {"ChargingBeyondEightPoints", "TRAINATICOMUNI11", Charging(), Multi(20, false, 10), 14400, 14400, 15840, true,
     -1, "Installazione di infrastrutture per la ricarica di veicoli elettrici (n. 10 colonnine)"},
    {"ChargingOnAUnit", "TRAINATI11", Charging(), Multi(20, false, 7), 1500, 1500, 1650, true, -1,
     "Installazione di infrastrutture per la ricarica di veicoli elettrici (n. 1 colonnina)"},
    {"ChargingSingleFamily", "TRAINATI11", Charging(), Single(), 2000, 2000, 2200, false, 0,
     "Installazione di infrastrutture per la ricarica di veicoli elettrici (n. 1 colonnina)"},
    {"ChargingInSeismicZoneKeepsUni", "TRAINATICOMUNI11", Charging(), Multi(20, true, 2), 3000, 4500, 4950, true, -1,
     "Installazione di infrastrutture per la ricarica di veicoli elettrici (n. 2 colonnine)"},
    {"FlatOnCommonPartsCountsUnits", "TRAINATICOMUNI1", Flat(), Multi(5), 8000, 40000, 44000, true, 5, nullptr},
    {"FlatOnAUnit", "TRAINATI1", Flat(), Multi(5), 8000, 8000, 8800, false, 0, nullptr},
    {"FlatSingleFamily", "TRAINATI1", Flat(), Single(3), 10000, 10000, 11000, false, 0, nullptr},
};

class CapRuleTest : public testing::TestWithParam<CapCase> {};

TEST_P(CapRuleTest, ComputesTheRowsCaps) {
  const CapCase& c = GetParam();
  const InterventionChoice* choice = FindChoice(c.Campo);
  ASSERT_NE(choice, nullptr);
  const Caps caps = ComputeCaps(*choice, c.Entry, c.In);
  // Uni can be a quotient without a finite decimal form, such as 220000 / 12, hence the tolerance.
  EXPECT_NEAR(caps.Uni, c.Uni, 1e-6);
  EXPECT_NEAR(caps.Max, c.Max, 1e-6);
  EXPECT_DOUBLE_EQ(caps.Detrazione, c.Detrazione);
  EXPECT_EQ(caps.WriteNumUnita, c.WritesNumUnita);
  if (c.WritesNumUnita) {
    // An empty NumUnita together with WriteNumUnita means the field is to be cleared. It reads as
    // -1 here, which no real count can equal.
    EXPECT_EQ(caps.NumUnita.value_or(-1), c.NumUnita);
  }
  if (c.Description == nullptr) EXPECT_FALSE(caps.Description.has_value());
  else EXPECT_EQ(caps.Description.value_or(""), c.Description);
}

INSTANTIATE_TEST_SUITE_P(Rules, CapRuleTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<CapCase>& info) { return std::string(info.param.Name); });

// The result is a whole amount. 500.5 must give 501, which tells this rule from rounding halves to
// even, where it would be 500.
TEST(CapRuleTest, DeductionRoundsHalvesAwayFromZero) {
  EXPECT_EQ(DeductionOf(1000.45, 50), 500);   // 500.225
  EXPECT_EQ(DeductionOf(1001, 50), 501);      // 500.5
  EXPECT_EQ(DeductionOf(18333.33, 110), 20167);  // 20166.663
}

// Unit measures take orders 4 to 15 and common-part measures 16 to 27, so the two ranges do not
// overlap.
TEST(InterventionChoicesTest, OrdersFollowTheCodes) {
  for (int n = 1; n <= 12; ++n) {
    EXPECT_EQ(DrivenUnitChoice(n).Campo, "TRAINATI" + std::to_string(n));
    EXPECT_EQ(DrivenUnitChoice(n).Ordine, 3 + n);
    EXPECT_EQ(DrivenCommonChoice(n).Campo, "TRAINATICOMUNI" + std::to_string(n));
    EXPECT_EQ(DrivenCommonChoice(n).Ordine, 15 + n);
    EXPECT_EQ(DrivenCommonChoice(n).Caption, DrivenUnitChoice(n).Caption);
  }
  // The flag chooses between the two ECOBONUS2 entries. Common-part codes share the entry of the
  // unit measure with the same number, whatever the flag.
  EXPECT_EQ(CatalogueKey("ECOBONUS2", true), "ECOBONUS2_1");
  EXPECT_EQ(CatalogueKey("ECOBONUS2", false), "ECOBONUS2_2");
  EXPECT_EQ(CatalogueKey("TRAINATICOMUNI11", true), "TRAINATI11");
  EXPECT_EQ(CatalogueKey("TRAINATI11", true), "TRAINATI11");
  // ALTRO rows have no choice behind them, so callers must handle a null result.
  EXPECT_EQ(FindChoice("ALTRO"), nullptr);
}

}  // namespace
}  // namespace arv::interventions
