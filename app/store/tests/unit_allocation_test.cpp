// The allocation of a stage over the units (CalcolaRipartizioneSpese) and
// over the beneficiaries (CalcolaRipartizioneSoggetti), on amounts written
// straight into INTERVENTI as the stage totals leave them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/store/dossier_creation.h"
#include "app/store/unit_allocation.h"
#include "engine/dataset/dataset_errors.h"
#include "stage_totals_fixture.h"

namespace arv {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// IDUNITA, then the eight amounts of a detail row. DetailRows puts DESCRIZIONE in front, so a row
// read with this list has ten cells and an expected row must follow the same order.
const std::vector<std::string> kRowColumns = {"IDUNITA",       "IMPONIBILE",     "IVA",
                                              "IVADETRAIBILE", "IMPORTOTOTALE",  "SPESAAMMISSIBILEMAX",
                                              "IMPORTOAMMESSO", "IMPORTONONAMMESSO", "DETRAZIONEAMMESSA"};

// Each test fills UNITA and INTERVENTI, runs the allocation on Doc, then reads DETTAGLIOUNITA and
// UNITA back through tables of its own, so the expectations are about what was stored. The stage
// number picks the column prefix: 1 is PREVENTIVO, 2 is SAL1. In the expected rows "-" and "0.00"
// are different results, so one can't stand in for the other.
class UnitAllocationTest : public StageTotalsTest {
 protected:
  // TIPOLOGIA 1 leaves the units' own thousandths and VAT flags in force. Tests of 2 or 3 set DATI
  // again before they allocate, since those values make the allocation rewrite or add units.
  void SetUp() override {
    StageTotalsTest::SetUp();
    CreateAllocationTables();
    SetDati({{"TIPOLOGIA", int32_t(1)}});
  }

  // A unit with a description and its id.
  int64_t AddNamedUnit(const std::string& Description, double Millesimi, bool VatSubject = false,
                       const std::string& Beneficiaries = "") {
    // The Edit below has no search before it, so it relies on AddUnit leaving the document's UNITA
    // table on the row just added. The 0 leaves the unit without plant thousandths, which the test
    // of a plant work depends on.
    const int64_t id = AddUnit(Millesimi, 0, VatSubject);
    corvane::TCorvaneTable& units = *Doc->CorvaneTableUNITA;
    units.Edit();
    units.FieldByName("DESCRIZIONE")->SetAsString(Description);
    // Beneficiaries are subject ids separated by semicolons, each with an optional percentage in
    // angle brackets, as in "12<25>;13<25>". An empty text gives the unit no beneficiaries.
    units.FieldByName("IDSOGGETTIBENEFICIARI")->SetAsString(Beneficiaries);
    units.Post();
    return id;
  }

  // Stage-1 amounts of a work: taxable, expenses, VAT, expenses' VAT, and
  // the total with VAT as the stage totals store it.
  static ColumnValues Stage1(double Imponibile, double Spese, double Iva, double SpeseIva) {
    // The total is computed here from the four parts because these tests skip the stage totals
    // that would store it: Stage1(20000, 2000, 2000, 200) gives 24200. SAL1 columns are left out,
    // so a test of stage 2 has to push its own.
    return {{"PREVENTIVOIMPONIBILE", Imponibile},
            {"PREVENTIVOSPESEIMPONIBILE", Spese},
            {"PREVENTIVOIVA", Iva},
            {"PREVENTIVOSPESEIVA", SpeseIva},
            {"PREVENTIVOIMPORTOTOTALE", Imponibile + Spese + Iva + SpeseIva}};
  }

  // Rows come back in the table's own order, with DESCRIZIONE first and then Columns. Comparing
  // the whole result therefore checks the order of works, totals and blank rows as well as their
  // figures.
  Rows DetailRows(const std::vector<std::string>& Columns) {
    auto detail = FixtureTable("DETTAGLIOUNITA");
    Rows rows;
    for (detail->First(); !detail->Eof(); detail->Next()) {
      std::vector<std::string> row = {detail->FieldByName("DESCRIZIONE")->AsString()};
      for (const std::string& c : Columns) {
        const corvane::TField* field = detail->FieldByName(c);
        // Amounts go through Stored, which gives text such as "15400.00" or "-"; ids and codes are
        // taken as plain text, so an id compares equal to Id(a).
        row.push_back(field->DataType() == corvane::ftBCD ? Stored(field) : field->AsString());
      }
      rows.push_back(row);
    }
    return rows;
  }
  std::string Id(int64_t V) { return std::to_string(V); }
};

// Works and expenses are shared together: A gets (20000 + 2000) x 700 / 1000 = 15400 taxable and
// (2000 + 200) x 0.7 = 1540 VAT, and B the remaining 6600 and 660.
TEST_F(UnitAllocationTest, CommonWorkIsSharedByTheGeneralThousandths) {
  const int64_t a = AddNamedUnit("A", 700), b = AddNamedUnit("B", 300);
  AddIntervention("ECOBONUS1", 0, Stage1(20000, 2000, 2000, 200));
  Doc->CalcolaRipartizioneSpese(1, false);
  const std::vector<std::string> cols = {"IDUNITA", "IMPONIBILE", "IVA", "IVADETRAIBILE", "IMPORTOTOTALE"};
  // A unit's group is its works, a TOTALE row and a blank row that still carries the unit's id.
  // Neither unit is a VAT subject, so the deductible VAT is "-" on the work but 0.00 on the total.
  const Rows expected = {{"Lavori ECOBONUS1", Id(a), "15400.00", "1540.00", "-", "16940.00"},
                         {"TOTALE A", Id(a), "15400.00", "1540.00", "0.00", "16940.00"},
                         {"", Id(a), "-", "-", "-", "-"},
                         {"Lavori ECOBONUS1", Id(b), "6600.00", "660.00", "-", "7260.00"},
                         {"TOTALE B", Id(b), "6600.00", "660.00", "0.00", "7260.00"},
                         {"", Id(b), "-", "-", "-", "-"}};
  EXPECT_EQ(DetailRows(cols), expected);
  auto units = FixtureTable("UNITA");
  // StoredRows puts the prefix in front of each column name, so these are PREVENTIVOIMPONIBILE,
  // PREVENTIVOIVA and PREVENTIVOIMPORTOTOTALE, one inner row per unit.
  EXPECT_EQ(StoredRows(*units, "PREVENTIVO", {"IMPONIBILE", "IVA", "IMPORTOTOTALE"}),
            (Rows{{"15400.00", "1540.00", "16940.00"}, {"6600.00", "660.00", "7260.00"}}));
}

// The divisor is the sum of the units' thousandths, here 150 + 350 = 500, not a fixed 1000. A gets
// 1000 x 150 / 500 = 300 and B 700, so the whole work is given out.
TEST_F(UnitAllocationTest, SharesFollowThousandthsThatDoNotAddUpToAThousand) {
  AddNamedUnit("A", 150);
  AddNamedUnit("B", 350);
  AddIntervention("ECOBONUS1", 0, Stage1(1000, 0, 100, 0));
  Doc->CalcolaRipartizioneSpese(1, false);
  auto units = FixtureTable("UNITA");
  EXPECT_EQ(StoredRows(*units, "PREVENTIVO", {"IMPONIBILE", "IVA"}), (Rows{{"300.00", "30.00"}, {"700.00", "70.00"}}));
}

// The 440 of VAT is deductible for this unit, so the 65 % applies to 2000 and not to 2440: 1300 is
// admitted and 700 is not. The total still shows the VAT.
TEST_F(UnitAllocationTest, AVatSubjectsAdmittedAmountsAreNetOfVat) {
  const int64_t a = AddNamedUnit("A", 1000, true);
  ColumnValues work = Stage1(2000, 0, 440, 0);
  work.push_back({"PERCDETRAZIONE", 65.0});
  AddIntervention("TRAINATI1", a, work);
  Doc->CalcolaRipartizioneSpese(1, false);
  const Rows rows = DetailRows(kRowColumns);
  // The size is a fatal assertion because rows[0] is read next, and indexing an empty vector would
  // be undefined. Three rows are the work, the unit's total and the blank row.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"Lavori TRAINATI1", Id(a), "2000.00", "440.00", "440.00", "2440.00",
                                               "-", "1300.00", "700.00", "1300.00"}));
  auto units = FixtureTable("UNITA");
  units->First();
  // The estimate's total stays the unit's stage total.
  EXPECT_EQ(StoredRow(*units, {"PREVENTIVOIMPORTOTOTALE", "PREVENTIVOIVADETRAIBILE", "PREVENTIVOIMPORTOAMMESSO"}),
            (std::vector<std::string>{"2440.00", "440.00", "1300.00"}));
}

TEST_F(UnitAllocationTest, CommonCapFollowsTheUnitsPartAndAnEmptyPlantTableGivesEmptyRows) {
  // A's part of the capped work is 80000 x 0.25 = 20000, a quarter of the total, so it gets a
  // quarter of the 40000 cap. The 110 % doesn't raise the admitted amount above that cap: 10000
  // for A and 30000 for B.
  const int64_t a = AddNamedUnit("A", 250), b = AddNamedUnit("B", 750);
  ColumnValues capped = Stage1(80000, 0, 0, 0);
  capped.push_back({"SPESAAMMISSIBILEMAX", 40000.0});
  capped.push_back({"PERCDETRAZIONE", 110.0});
  AddIntervention("ECOBONUS1", 0, capped);
  ColumnValues plant = Stage1(5000, 0, 0, 0);
  // Value 2 shares the work by the plant thousandths instead of the general ones. These units have
  // none, so the work keeps a row in each group with no amounts, and the 5000 enters neither
  // unit's total.
  plant.push_back({"TABELLARIPARTIZIONE", int32_t(2)});
  AddIntervention("ECOBONUS2", 0, plant);
  Doc->CalcolaRipartizioneSpese(1, false);
  const Rows rows = DetailRows({"IDUNITA", "IMPORTOTOTALE", "SPESAAMMISSIBILEMAX", "IMPORTOAMMESSO"});
  const Rows expected = {{"Lavori ECOBONUS1", Id(a), "20000.00", "10000.00", "10000.00"},
                         {"Lavori ECOBONUS2", Id(a), "-", "-", "-"},
                         {"TOTALE A", Id(a), "20000.00", "-", "10000.00"},
                         {"", Id(a), "-", "-", "-"},
                         {"Lavori ECOBONUS1", Id(b), "60000.00", "30000.00", "30000.00"},
                         {"Lavori ECOBONUS2", Id(b), "-", "-", "-"},
                         {"TOTALE B", Id(b), "60000.00", "-", "30000.00"},
                         {"", Id(b), "-", "-", "-"}};
  EXPECT_EQ(rows, expected);
}

// With TIPOLOGIA 2 the entered 300 and 700 are replaced: the first unit gets 1000 in both tables
// of thousandths and the other is left with none.
TEST_F(UnitAllocationTest, SingleUnitBuildingPutsTheThousandthsOnTheFirstUnit) {
  SetDati({{"TIPOLOGIA", int32_t(2)}});
  const int64_t a = AddNamedUnit("A", 300, true), b = AddNamedUnit("B", 700, true);
  ColumnValues work = Stage1(1000, 0, 100, 0);
  work.push_back({"SAL1IMPONIBILE", 500.0});
  work.push_back({"SAL1IMPORTOTOTALE", 500.0});
  AddIntervention("ECOBONUS1", 0, work);
  Doc->CalcolaRipartizioneSpese(2, false);
  auto units = FixtureTable("UNITA");
  EXPECT_EQ(StoredRows(*units, "", {"MILLESIMI", "MILLESIMIIMPIANTI", "SAL1IMPONIBILE"}),
            (Rows{{"1000.00", "1000.00", "500.00"}, {"-", "-", "500.00"}}));
  // Both units were added as VAT subjects, so a false flag on each shows that the allocation
  // itself cleared and stored it.
  for (units->First(); !units->Eof(); units->Next()) EXPECT_FALSE(units->FieldByName("SOGGETTOPASSIVOIVA")->AsBoolean());
  const Rows rows = DetailRows({"IDUNITA", "PREVENTIVOIMPORTOTOTALE", "DIFF", "PERCLAVORI"});
  // DIFF is the project total less the stage total, and PERCLAVORI the stage total as a percentage
  // of the project: 1100 - 500 = 600 and 500 / 1100 = 45.45 %.
  EXPECT_EQ(rows[0], (std::vector<std::string>{"Lavori ECOBONUS1", Id(a), "1100.00", "600.00", "45.45"}));
  EXPECT_EQ(rows[3], (std::vector<std::string>{"Lavori ECOBONUS1", Id(b), "0.00", "-500.00", "-"}));
}

// With TIPOLOGIA 3 and an empty UNITA the allocation adds a unit holding all 1000 thousandths, so
// the common work has somewhere to go and its full 1100 lands there.
TEST_F(UnitAllocationTest, SingleUnitBuildingWithoutUnitsGetsOne) {
  SetDati({{"TIPOLOGIA", int32_t(3)}});
  AddIntervention("ECOBONUS1", 0, Stage1(1000, 0, 100, 0));
  Doc->CalcolaRipartizioneSpese(1, false);
  auto units = FixtureTable("UNITA");
  // A fatal check, because First and the field reads below need a row to stand on.
  ASSERT_EQ(units->RecordCount(), 1);
  units->First();
  EXPECT_EQ(units->FieldByName("DESCRIZIONE")->AsString(), "Edificio monofamiliare o assimilato");
  EXPECT_EQ(StoredRow(*units, {"MILLESIMI", "PREVENTIVOIMPORTOTOTALE"}), (std::vector<std::string>{"1000.00", "1100.00"}));
}

TEST_F(UnitAllocationTest, AnEstimateWritesNoProgressAndTheWindowShowsTheFirstRow) {
  const int64_t a = AddNamedUnit("A", 1000);
  AddIntervention("TRAINATI1", a, Stage1(1000, 0, 0, 0));
  // No unit has the id 777. The row is expected after A's group with its total of 500 + 50 = 550,
  // and it gets neither a TOTALE nor a blank row, which is why four rows are counted and not six.
  AddIntervention("TRAINATI2", 777, Stage1(500, 0, 50, 0));
  Doc->CalcolaRipartizioneSpese(1, false);
  const Rows rows = DetailRows({"IDUNITA", "IMPORTOTOTALE", "PREVENTIVOIMPORTOTOTALE", "DIFF", "PERCLAVORI"});
  ASSERT_EQ(rows.size(), 4u);
  // An unknown unit keeps its row, with the VAT of one that is no VAT subject.
  EXPECT_EQ(rows[0], (std::vector<std::string>{"Lavori TRAINATI1", Id(a), "1000.00", "-", "-", "-"}));
  EXPECT_EQ(rows[1], (std::vector<std::string>{"TOTALE A", Id(a), "1000.00", "-", "-", "-"}));
  EXPECT_EQ(rows[3], (std::vector<std::string>{"Lavori TRAINATI2", "777", "550.00", "-", "-", "-"}));
  // From here the document's own table is checked, the one the window shows: after the run it must
  // be open and back on its first record, with the grid's groups expanded.
  corvane::TCorvaneTable& detail = *Doc->CorvaneTableDETTAGLIOUNITA;
  ASSERT_TRUE(detail.Active());
  EXPECT_EQ(detail.RecNo(), 1);
  EXPECT_TRUE(Window.Log.contains(QStringLiteral("ExpandGridGroups cxGridDETTAGLIOUNITADBTableView1")));
  // Display text is formatted the Italian way, with a point for thousands and a comma for
  // decimals. The work carries no VAT, and its cell shows empty text instead of a zero amount.
  EXPECT_EQ(detail.FieldByName("IMPONIBILE")->DisplayText(), "€ 1.000,00");
  EXPECT_EQ(detail.FieldByName("IVA")->DisplayText(), "");
}

// A S.A.L. under the Superbonus rules: a unit's own "ALTRO" work and its
// driven work below the project amount carry nothing, a common "ALTRO" work
// is shared in full; a VAT subject's unit gets its summed project totals.
TEST_F(UnitAllocationTest, SalRulesLeaveOutAUnitsOwnWorksBelowTheProject) {
  const int64_t a = AddNamedUnit("A", 1000, true);
  // Builds a work without VAT or expenses, so the stage's taxable amount and its total are the
  // same figure. The estimate's total column is not filled, so project totals have to come from
  // PREVENTIVOIMPONIBILE.
  const auto sal = [](double Project, double Stage) {
    return ColumnValues{{"PREVENTIVOIMPONIBILE", Project},
                        {"SAL1IMPONIBILE", Stage},
                        {"SAL1IMPORTOTOTALE", Stage}};
  };
  AddIntervention("ALTRO", a, sal(300, 300));
  AddIntervention("TRAINATI1", a, sal(1000, 400));
  AddIntervention("TRAINATI2", a, sal(800, 800));
  AddIntervention("ALTRO", 0, sal(200, 100));
  // The second argument turns the Superbonus rules on. TRAINATI1 has 400 of 1000 done and is left
  // out, while TRAINATI2 has reached its full 800 and counts.
  Doc->CalcolaRipartizioneSpese(2, true);
  const Rows rows = DetailRows({"IMPONIBILE", "IMPORTOTOTALE", "PREVENTIVOIMPORTOTOTALE", "DIFF", "PERCLAVORI"});
  // A work left out shows "-" as taxable and 0.00 as total, yet its project still counts in the
  // unit's: 300 + 1000 + 800 + 200 = 2300. Only 800 + 100 = 900 is done, so 1400 is outstanding
  // and the progress is 900 / 2300 = 39.13 %.
  const Rows expected = {{"Lavori ALTRO", "-", "0.00", "300.00", "300.00", "0.00"},
                         {"Lavori TRAINATI1", "-", "0.00", "1000.00", "1000.00", "0.00"},
                         {"Lavori TRAINATI2", "800.00", "800.00", "800.00", "0.00", "100.00"},
                         {"Lavori ALTRO", "100.00", "100.00", "200.00", "100.00", "50.00"},
                         {"TOTALE A", "900.00", "900.00", "2300.00", "1400.00", "39.13"},
                         {"", "-", "-", "-", "-", "-"}};
  EXPECT_EQ(rows, expected);
  auto units = FixtureTable("UNITA");
  // No estimate was allocated in this test, so the 2300.00 in the unit's PREVENTIVOIMPORTOTOTALE
  // was written by the SAL run.
  units->First();
  EXPECT_EQ(StoredRow(*units, {"PREVENTIVOIMPORTOTOTALE", "SAL1IMPORTOTOTALE", "SAL1DIFF", "SAL1PERCLAVORI"}),
            (std::vector<std::string>{"2300.00", "900.00", "1400.00", "39.13"}));
}

// After the stage totals, the units' taxable amounts and VAT add up to the
// interventions' (works and expenses), to the cent of each stored row.
TEST_F(UnitAllocationTest, UnitTotalsAddUpToTheInterventionsAfterTheStageTotals) {
  // 333 and 667 thousandths of 12345.67 don't give whole cents, so the common work puts the
  // rounding of each stored share to the test.
  const int64_t a = AddNamedUnit("A", 333), b = AddNamedUnit("B", 667);
  AddIntervention("ECOBONUS1", 0, {{"PREVENTIVOIMPONIBILE", 12345.67}, {"PREVENTIVOALIQUOTAIVA", 10.0}});
  AddIntervention("TRAINATI3", a, {{"PREVENTIVOIMPONIBILE", 2500.0}, {"PREVENTIVOALIQUOTAIVA", 22.0}});
  AddIntervention("TRAINATI4", b, {{"PREVENTIVOIMPONIBILE", 999.99}, {"PREVENTIVOALIQUOTAIVA", 10.0}});
  for (const char* code : {"ECOBONUS1", "TRAINATI3", "TRAINATI4"}) AddExpenseRow(code, {});
  SetDati({{"PREVENTIVOSPESEPROFESSIONALI", 1000.0}, {"PREVENTIVOSPESEPROFESSIONALIIVA", 22.0}});
  // The order matters: the stage totals write the expenses and VAT that the allocation shares out,
  // and DATI is posted so that its pending edit is stored before the allocation runs.
  RunStage(1);
  Doc->CorvaneTableDATI->Post();
  Doc->CalcolaRipartizioneSpese(1, false);
  double works = 0, vat = 0, units = 0, unitsVat = 0;
  auto interventions = FixtureTable("INTERVENTI");
  for (interventions->First(); !interventions->Eof(); interventions->Next()) {
    works += interventions->FieldByName("PREVENTIVOIMPONIBILE")->AsFloat() +
             interventions->FieldByName("PREVENTIVOSPESEIMPONIBILE")->AsFloat();
    vat += interventions->FieldByName("PREVENTIVOIVA")->AsFloat() +
           interventions->FieldByName("PREVENTIVOSPESEIVA")->AsFloat();
  }
  auto unitRows = FixtureTable("UNITA");
  for (unitRows->First(); !unitRows->Eof(); unitRows->Next()) {
    units += unitRows->FieldByName("PREVENTIVOIMPONIBILE")->AsFloat();
    unitsVat += unitRows->FieldByName("PREVENTIVOIVA")->AsFloat();
  }
  // 12345.67 + 2500 + 999.99 = 15845.66, plus the 1000 of fees. The tolerance of 0.011 lets one
  // cent of rounding through, with a little room for floating-point error, but not two cents.
  EXPECT_NEAR(works, 15845.66 + 1000, 0.011);  // the professional fees were shared out
  EXPECT_NEAR(units, works, 0.011);
  EXPECT_NEAR(unitsVat, vat, 0.011);
}

// The stage totals' worked dossier, allocated after its stage 1 and its
// SAL1. Every figure is the stored value the steps read back, rounded to the
// cent half away from zero; shares are 750 and 250 of the general
// thousandths, 600 and 400 of the plant ones.
class WorkedAllocationTest : public UnitAllocationTest {
 protected:
  // Gives the two units of the worked dossier the texts their TOTALE rows are built from. Only A
  // gets a FOGLIO and a MAPPALE, so both forms appear: "TOTALE Appartamento (foglio 3, p.lla 77)"
  // and plain "TOTALE Negozio".
  void SetUp() override {
    UnitAllocationTest::SetUp();
    Dossier = AddWorkedDossier();
    corvane::TCorvaneTable& units = *Doc->CorvaneTableUNITA;
    for (units.First(); !units.Eof(); units.Next()) {
      units.Edit();
      const bool a = units.FieldByName("IDUNICO")->AsLargeInt() == Dossier.A;
      Write(units, {{"DESCRIZIONE", std::string(a ? "Appartamento" : "Negozio")},
                    {"FOGLIO", std::string(a ? "3" : "")},
                    {"MAPPALE", std::string(a ? "77" : "")}});
      units.Post();
    }
  }
  // Runs one stage from its totals to its allocation. A SAL also needs the estimate's columns in
  // INTERVENTI for its project totals, so Allocate(1) has to come before Allocate(2).
  void Allocate(int nTipo) {
    RunStage(nTipo);
    Doc->CorvaneTableDATI->Post();
    Doc->CalcolaRipartizioneSpese(nTipo, false);
  }
  // One row per unit with the eight amounts of the stage that Prefix names. Extra takes the
  // columns checked just for a SAL, DIFF and PERCLAVORI.
  Rows UnitColumns(const std::string& Prefix, const std::vector<std::string>& Extra = {}) {
    std::vector<std::string> columns = {"IMPONIBILE",          "IVA",           "IVADETRAIBILE",
                                        "IMPORTOTOTALE",       "SPESAAMMISSIBILEMAX", "IMPORTOAMMESSO",
                                        "IMPORTONONAMMESSO",   "DETRAZIONEAMMESSA"};
    columns.insert(columns.end(), Extra.begin(), Extra.end());
    auto units = FixtureTable("UNITA");
    return StoredRows(*units, Prefix, columns);
  }

  // Thirteen columns, so an expected row has fourteen cells with the description in front. The
  // last three compare a stage with its project and stay "-" for an estimate.
  const std::vector<std::string> kDetailColumns = {"IDUNITA",      "CAMPO",   "IMPONIBILE",      "IVA",
                                                   "IVADETRAIBILE", "IMPORTOTOTALE", "SPESAAMMISSIBILEMAX",
                                                   "IMPORTOAMMESSO", "IMPORTONONAMMESSO", "DETRAZIONEAMMESSA",
                                                   "PREVENTIVOIMPORTOTOTALE", "DIFF", "PERCLAVORI"};
  // The stored Columns of every row of Table, summed in cents.
  int64_t Cents(const std::string& Table, const std::vector<std::string>& Columns) {
    auto t = FixtureTable(Table);
    // Scaled holds ten-thousandths, so dividing by 100 gives whole cents: 898.13 is 8981300 and
    // becomes 89813. Summing integers lets the callers test for a difference of exactly one cent,
    // which a sum of doubles could blur.
    int64_t sum = 0;
    for (t->First(); !t->Eof(); t->Next())
      for (const std::string& c : Columns) sum += t->FieldByName(c)->AsCurrency().Scaled / 100;
    return sum;
  }

  // Holds the ids of units A and B, set in SetUp; the tests use them to name the expected rows.
  WorkedDossier Dossier;
};

// Stage 1 of INTERVENTI (taxable + expenses, VAT + expenses' VAT, total net
// of the VAT to exclude): ECOBONUS1 11600, 1197.50, 12498.12; TRAINATICOMUNI2
// 4640, 479, 4927.40; TRAINATI1 of A 2320, 239.50; TRAINATI1 of B 4640, 479;
// ALTRO of B 1600, 172.
TEST_F(WorkedAllocationTest, EstimateRowsAndUnitColumnsAreTheHandFigures) {
  Allocate(1);
  const std::string a = Id(Dossier.A), b = Id(Dossier.B);
  const std::string e = "ECOBONUS1", c = "TRAINATICOMUNI2", t = "TRAINATI1";
  // TOTALE rows add up the rounded rows above them: 898.13 + 287.40 + 239.50 = 1425.03 VAT for the
  // Appartamento. Their cap cell stays "-", although UNITA stores the sum of the caps.
  const Rows expected = {
      // 11600 x 0.75; 1197.50 x 0.75 = 898.125; no cap (0 x share); 110 % deduction.
      {"Lavori ECOBONUS1", a, e, "8700.00", "898.13", "-", "9598.13", "0.00", "9598.13", "-", "10557.94", "-", "-", "-"},
      // 4640 x 0.6, 479 x 0.6; cap 3000 x 3071.40 / 4927.40 = 1869.993; 65 % of
      // the cap is both the deduction and the admitted amount.
      {"Lavori TRAINATICOMUNI2", a, c, "2784.00", "287.40", "-", "3071.40", "1869.99", "1215.49", "1855.91",
       "1215.49", "-", "-", "-"},
      // its own work; no cap; 50 % of 2559.50.
      {"Lavori TRAINATI1", a, t, "2320.00", "239.50", "-", "2559.50", "-", "1279.75", "1279.75", "1279.75", "-", "-",
       "-"},
      {"TOTALE Appartamento (foglio 3, p.lla 77)", a, "", "13804.00", "1425.03", "0.00", "15229.03", "-", "12093.37",
       "3135.66", "13053.18", "-", "-", "-"},
      {"", a, "", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-"},
      // The VAT subject: 1197.50 x 0.25 = 299.375 deductible; admitted on 2900
      // net of it, shown with it.
      {"Lavori ECOBONUS1", b, e, "2900.00", "299.38", "299.38", "3199.38", "0.00", "2900.00", "-", "3190.00", "-", "-",
       "-"},
      // 4640 x 0.4, 479 x 0.4; cap 3000 x 1856 / 4927.40 = 1130.007; 65 %.
      {"Lavori TRAINATICOMUNI2", b, c, "1856.00", "191.60", "191.60", "2047.60", "1130.01", "734.51", "1121.49",
       "734.51", "-", "-", "-"},
      // expense not admitted: the cap the stage totals set to 0, nothing admitted.
      {"Lavori TRAINATI1", b, t, "4640.00", "479.00", "479.00", "5119.00", "0.00", "0.00", "4640.00", "0.00", "-", "-",
       "-"},
      // cap 1000 of 1600, 50 % of it.
      {"Lavori ALTRO", b, "ALTRO", "1600.00", "172.00", "172.00", "1772.00", "1000.00", "500.00", "1100.00", "500.00",
       "-", "-", "-"},
      {"TOTALE Negozio", b, "", "10996.00", "1141.98", "1141.98", "12137.98", "-", "4134.51", "6861.49", "4424.51", "-",
       "-", "-"},
      {"", b, "", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-"}};
  EXPECT_EQ(DetailRows(kDetailColumns), expected);
  // The sums of the rows, the caps' sum too (1869.99 + 0 = 1869.99; 0 +
  // 1130.01 + 0 + 1000); the VAT subject's estimate total is its stage total.
  const Rows units = {{"13804.00", "1425.03", "0.00", "15229.03", "1869.99", "12093.37", "3135.66", "13053.18"},
                      {"10996.00", "1141.98", "1141.98", "12137.98", "2130.01", "4134.51", "6861.49", "4424.51"}};
  EXPECT_EQ(UnitColumns("PREVENTIVO"), units);
  // The units' totals against the interventions': taxable 24800 and caps
  // 4000 exactly; the VAT (2567.00), the admitted amounts (16227.87) and the
  // deductions (17477.68) one cent over, as both shares of ECOBONUS1's
  // 1197.50 (898.125 and 299.375) are stored rounded up.
  EXPECT_EQ(Cents("UNITA", {"PREVENTIVOIMPONIBILE"}),
            Cents("INTERVENTI", {"PREVENTIVOIMPONIBILE", "PREVENTIVOSPESEIMPONIBILE"}));
  // Shares of a cap close exactly here: 1869.99 + 1130.01 = 3000 for TRAINATICOMUNI2, and the 1000
  // of ALTRO goes whole to B.
  EXPECT_EQ(Cents("UNITA", {"PREVENTIVOSPESAAMMISSIBILEMAX"}), Cents("INTERVENTI", {"SPESAAMMISSIBILEMAX"}));
  EXPECT_EQ(Cents("UNITA", {"PREVENTIVOIVA"}), Cents("INTERVENTI", {"PREVENTIVOIVA", "PREVENTIVOSPESEIVA"}) + 1);
  // The extra cent is ECOBONUS1's again: A's 9598.13 and B's 2900.00 make 12498.13 admitted,
  // against 12498.12 for the whole work. At 110 % that is 13747.94 against 13747.93.
  for (const char* column : {"PREVENTIVOIMPORTOAMMESSO", "PREVENTIVODETRAZIONEAMMESSA"})
    EXPECT_EQ(Cents("UNITA", {column}), Cents("INTERVENTI", {column}) + 1) << column;
}

// SAL1 of INTERVENTI: ECOBONUS1 5550, 610, total 6007.50; TRAINATICOMUNI2
// 2220, 244, 2366.40; TRAINATI1 of A 1110, 122; of B 2220, 244; ALTRO of B
// nothing. Project totals come from the estimate's columns of each row.
TEST_F(WorkedAllocationTest, SalRowsAndUnitColumnsAreTheHandFigures) {
  Allocate(1);
  // Taken between the two runs, so that the comparison at the end can show that allocating the SAL
  // leaves the estimate's unit columns unchanged.
  const Rows estimate = UnitColumns("PREVENTIVO");
  Allocate(2);
  const std::string a = Id(Dossier.A), b = Id(Dossier.B);
  const std::string e = "ECOBONUS1", c = "TRAINATICOMUNI2", t = "TRAINATI1";
  // Every row of the stage is 48.13 % of its project, but the ALTRO row.
  const Rows expected = {
      // 5550 x 0.75, 610 x 0.75; project 11600 x 0.75 + 1197.50 x 0.75 rounded
      // half by half: 8700 + 898.13; 4620 / 9598.13 = 48.134 %.
      {"Lavori ECOBONUS1", a, e, "4162.50", "457.50", "-", "4620.00", "0.00", "4620.00", "-", "5082.00", "9598.13",
       "4978.13", "48.13"},
      // cap 3000 x 1478.40 / 2366.40 = 1874.239, above the total; 65 %.
      {"Lavori TRAINATICOMUNI2", a, c, "1332.00", "146.40", "-", "1478.40", "1874.24", "960.96", "517.44", "960.96",
       "3071.40", "1593.00", "48.13"},
      // project 2000 + 320 + 200 + 39.50.
      {"Lavori TRAINATI1", a, t, "1110.00", "122.00", "-", "1232.00", "-", "616.00", "616.00", "616.00", "2559.50",
       "1327.50", "48.13"},
      // 7330.40 of 15229.03.
      {"TOTALE Appartamento (foglio 3, p.lla 77)", a, "", "6604.50", "725.90", "0.00", "7330.40", "-", "6196.96",
       "1133.44", "6658.96", "15229.03", "7898.63", "48.13"},
      {"", a, "", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-"},
      // 5550 x 0.25, 610 x 0.25 deductible; project 2900 + 299.38.
      {"Lavori ECOBONUS1", b, e, "1387.50", "152.50", "152.50", "1540.00", "0.00", "1387.50", "-", "1526.25", "3199.38",
       "1659.38", "48.13"},
      // cap 3000 x 888 / 2366.40 = 1125.76; project 1856 + 191.60.
      {"Lavori TRAINATICOMUNI2", b, c, "888.00", "97.60", "97.60", "985.60", "1125.76", "577.20", "310.80", "577.20",
       "2047.60", "1062.00", "48.13"},
      {"Lavori TRAINATI1", b, t, "2220.00", "244.00", "244.00", "2464.00", "0.00", "0.00", "2220.00", "0.00", "5119.00",
       "2655.00", "48.13"},
      // nothing done yet: its cap 1000 stays, nothing to admit; project 1772.
      {"Lavori ALTRO", b, "ALTRO", "0.00", "0.00", "0.00", "0.00", "1000.00", "0.00", "-", "0.00", "1772.00", "1772.00",
       "0.00"},
      // 4989.60 of 12137.98.
      {"TOTALE Negozio", b, "", "4495.50", "494.10", "494.10", "4989.60", "-", "1964.70", "2530.80", "2103.45",
       "12137.98", "7148.38", "41.11"},
      {"", b, "", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-"}};
  EXPECT_EQ(DetailRows(kDetailColumns), expected);
  // A keeps the estimate's total 15229.03 as its project total; B, the VAT
  // subject, gets its summed project totals, here the same 12137.98.
  const Rows units = {
      {"6604.50", "725.90", "0.00", "7330.40", "1874.24", "6196.96", "1133.44", "6658.96", "7898.63", "48.13"},
      {"4495.50", "494.10", "494.10", "4989.60", "2125.76", "1964.70", "2530.80", "2103.45", "7148.38", "41.11"}};
  // DIFF and PERCLAVORI on UNITA repeat the TOTALE rows: 15229.03 - 7330.40 = 7898.63 outstanding
  // for A.
  EXPECT_EQ(UnitColumns("SAL1", {"DIFF", "PERCLAVORI"}), units);
  auto unitRows = FixtureTable("UNITA");
  EXPECT_EQ(StoredRows(*unitRows, "", {"PREVENTIVOIMPORTOTOTALE"}), (Rows{{"15229.03"}, {"12137.98"}}));
  EXPECT_EQ(UnitColumns("PREVENTIVO"), estimate);
  // Here every share is whole cents: the units' sums are the interventions'.
  EXPECT_EQ(Cents("UNITA", {"SAL1IMPONIBILE"}), Cents("INTERVENTI", {"SAL1IMPONIBILE", "SAL1SPESEIMPONIBILE"}));
  // 725.90 + 494.10 = 1220, the same as 610 + 244 + 122 + 244 over the interventions, so no cent
  // of tolerance is needed as it was for the estimate.
  EXPECT_EQ(Cents("UNITA", {"SAL1IVA"}), Cents("INTERVENTI", {"SAL1IVA", "SAL1SPESEIVA"}));
  for (const char* column : {"SAL1IMPORTOAMMESSO", "SAL1DETRAZIONEAMMESSA"})
    EXPECT_EQ(Cents("UNITA", {column}), Cents("INTERVENTI", {column})) << column;
}

TEST_F(UnitAllocationTest, AFailedRunLeavesTheWindowsDetailOpen) {
  AddNamedUnit("A", 1000);
  // A second table object holds DETTAGLIOUNITA open while the allocation runs, which is what makes
  // the run throw.
  auto held = std::make_unique<corvane::TCorvaneTable>(nullptr);
  OpenDossierTable(*held, Session.get(), Folder.Path(), "DETTAGLIOUNITA", "", false);
  EXPECT_ANY_THROW(Doc->CalcolaRipartizioneSpese(1, false));
  // The hold is dropped before the check. The document's own table must be open again even though
  // the run ended in an exception.
  held.reset();
  EXPECT_TRUE(Doc->CorvaneTableDETTAGLIOUNITA->Active());
}

// The first letter sets the group: B for the common driven works, C for the other bonus codes, Z
// for ALTRO. One-digit numbers get a leading zero so that 7 sorts before 12 as text. "ZZZZZ" is
// the key of a subject's total row; it stays as it is and sorts after every "ZALTRO" key.
TEST(SubjectCodeSortKey, OrdersCommonThenPrivateThenOtherBonuses) {
  const std::pair<const char*, const char*> cases[] = {
      {"TRAINATI7", "CTRAINATI07"},          {"TRAINATI12", "CTRAINATI12"},
      {"TRAINATICOMUNI9", "BTRAINATICOMUNI09"}, {"TRAINATICOMUNI10", "BTRAINATICOMUNI10"},
      {"ECOBONUS1", "CECOBONUS01"},          {"SISMABONUS", "CSISMABONUS"},
      {"ALTROPompa di calore", "ZALTROPompa di calore"}, {"ZZZZZ", "ZZZZZ"}};
  for (const auto& [key, sorted] : cases) EXPECT_EQ(SubjectCodeSortKey(key), sorted) << key;
}

// Covers the second step, which splits the allocated amounts among beneficiaries into two tables:
// DETTAGLIOSOGGETTI by unit and DETTAGLIOINTERVENTISOGGETTI by work code. In both, a subject's
// rows end with a TOTALE row, so the two totals of a subject can be compared.
class SubjectAllocationTest : public UnitAllocationTest {
 protected:
  // IDSOGGETTO, KeyColumn, DESCRIZIONE and IMPONIBILE of every row of Table.
  Rows TargetRows(const std::string& Table, const std::string& KeyColumn) {
    // KeyColumn is the one column that differs between the two tables, IDUNITA or CAMPO. Rows keep
    // the stored order, so the expectations also check how subjects and codes are sorted.
    auto t = FixtureTable(Table);
    Rows rows;
    for (t->First(); !t->Eof(); t->Next())
      rows.push_back({t->FieldByName("IDSOGGETTO")->AsString(), t->FieldByName(KeyColumn)->AsString(),
                      t->FieldByName("DESCRIZIONE")->AsString(), Stored(t->FieldByName("IMPONIBILE"))});
    return rows;
  }
  Rows PerUnit() { return TargetRows("DETTAGLIOSOGGETTI", "IDUNITA"); }
  Rows PerCode() { return TargetRows("DETTAGLIOINTERVENTISOGGETTI", "CAMPO"); }
  // The units come first because a subject's figures are quotas of what each unit was allocated.
  void Allocate() {
    Doc->CalcolaRipartizioneSpese(1, false);
    Doc->CalcolaRipartizioneSoggetti(1);
  }
};

TEST_F(SubjectAllocationTest, EqualSharesAreNotRoundedBeforeStoring) {
  const int64_t s1 = AddSubject("Rossi", "Anna"), s2 = AddSubject("Bruni", "Luca"), s3 = AddSubject("Verdi", "Ugo");
  const int64_t a = AddNamedUnit("A", 1000, false, Id(s1) + ";" + Id(s2) + ";" + Id(s3));
  AddIntervention("TRAINATI1", a, Stage1(100000, 0, 0, 0));
  Allocate();
  const Rows rows = PerUnit();
  // Three subjects with two rows each, one for the unit and one for the total.
  ASSERT_EQ(rows.size(), 6u);
  // A quota rounded to 33,33 would give 33330.00.
  EXPECT_EQ(rows[0], (std::vector<std::string>{Id(s1), Id(a), "A (quota 33,33%)", "33333.33"}));
  // Total rows carry 99999 in place of a unit id, and the subject's name in capitals.
  EXPECT_EQ(rows[1], (std::vector<std::string>{Id(s1), "99999", "TOTALE ROSSI ANNA", "33333.33"}));
}

TEST_F(SubjectAllocationTest, QuotasAreAppliedAsWrittenAndTotalsCloseEachSubject) {
  const int64_t s1 = AddSubject("Fabbri", "Niccolò"), s2 = AddSubject("Conti", "Sara", "CNTSRA80A41H501X");
  // No unit lists this subject, so it must appear in neither table, not even with a total of zero.
  const int64_t lonely = AddSubject("Nessuno", "Mai");
  // The quotas add up to 50 and are not scaled up to 100: each subject gets 250 of A's 1000 and
  // the other 500 goes to no one. In B the single entry has no quota and takes 100 %.
  const int64_t a = AddNamedUnit("A", 500, false, Id(s1) + "<25>;" + Id(s2) + "<25>");
  const int64_t b = AddNamedUnit("B", 500, false, Id(s1));
  AddIntervention("TRAINATI1", a, Stage1(1000, 0, 0, 0));
  AddIntervention("TRAINATI1", b, Stage1(400, 0, 0, 0));
  AddIntervention("ALTRO", b, Stage1(200, 0, 0, 0));
  Allocate();
  const Rows expected = {{Id(s1), Id(a), "A (quota 25,00%)", "250.00"},
                         {Id(s1), Id(b), "B (quota 100,00%)", "600.00"},
                         {Id(s1), "99999", "TOTALE FABBRI NICCOLÒ", "850.00"},
                         {Id(s2), Id(a), "A (quota 25,00%)", "250.00"},
                         {Id(s2), "99999", "TOTALE CONTI SARA (CNTSRA80A41H501X)", "250.00"}};
  EXPECT_EQ(PerUnit(), expected);
  // Works with the same code are merged across units: 250 from A and 400 from B make the 650 of
  // TRAINATI1. An ALTRO key also contains the description, which keeps different works of that
  // code apart.
  const Rows codes = {{Id(s1), "CTRAINATI01", "Lavori TRAINATI1", "650.00"},
                      {Id(s1), "ZALTROLavori ALTRO", "Lavori ALTRO", "200.00"},
                      {Id(s1), "ZZZZZ", "TOTALE FABBRI NICCOLÒ", "850.00"},
                      {Id(s2), "CTRAINATI01", "Lavori TRAINATI1", "250.00"},
                      {Id(s2), "ZZZZZ", "TOTALE CONTI SARA (CNTSRA80A41H501X)", "250.00"}};
  EXPECT_EQ(PerCode(), codes);
  (void)lonely;
}

TEST_F(SubjectAllocationTest, OtherBonusKeysAreCutToTheCodeWidthAndMissingSubjectsSkipped) {
  const int64_t s1 = AddSubject("Rossi", "Anna");
  // No subject has the id 4242, but it still counts when the unit is divided, so the first subject
  // gets half of each work and not all of it.
  const int64_t a = AddNamedUnit("A", 1000, false, Id(s1) + ";4242");
  AddIntervention("TRAINATICOMUNI3", 0, Stage1(10, 0, 0, 0));
  AddIntervention("TRAINATI12", a, Stage1(20, 0, 0, 0));
  ColumnValues pump = Stage1(30, 0, 0, 0);
  // This description ends up in the sort key: "ZALTROPompa di calore" has 21 characters and is
  // stored cut to 20, while DESCRIZIONE keeps the full text.
  pump.push_back({"DESCRIZIONE", std::string("Pompa di calore")});
  AddIntervention("ALTRO", a, pump);
  Allocate();
  // Without quotas the missing subject keeps its half, given to no one.
  const Rows codes = {{Id(s1), "BTRAINATICOMUNI03", "Lavori TRAINATICOMUNI3", "5.00"},
                      {Id(s1), "CTRAINATI12", "Lavori TRAINATI12", "10.00"},
                      {Id(s1), "ZALTROPompa di calor", "Pompa di calore", "15.00"},
                      {Id(s1), "ZZZZZ", "TOTALE ROSSI ANNA", "30.00"}};
  EXPECT_EQ(PerCode(), codes);
  // The unit row and the total row of the one existing subject; 4242 gets none.
  EXPECT_EQ(PerUnit().size(), 2u);
}

TEST_F(SubjectAllocationTest, ABadEntryLeavesBothTablesAsTheyWere) {
  const int64_t s1 = AddSubject("Rossi", "Anna");
  const int64_t a = AddNamedUnit("A", 1000, false, Id(s1));
  AddIntervention("TRAINATI1", a, Stage1(100, 0, 0, 0));
  Allocate();
  // Both tables are copied while they hold good rows. The check that follows keeps the final
  // comparison from passing on two empty results.
  const Rows perUnit = PerUnit(), perCode = PerCode();
  ASSERT_FALSE(perUnit.empty());
  // The bad entry comes after a valid one and in the last unit, so the error arises when there are
  // already good entries to process. Neither table may show a trace of them.
  AddNamedUnit("B", 0, false, Id(s1) + ";x7");
  try {
    Doc->CalcolaRipartizioneSoggetti(1);
    ADD_FAILURE() << "no error";
  } catch (const corvane::EConvertError& e) {
    // The message must name the entry that failed. An exception of another type would escape this
    // catch and fail the test as well.
    EXPECT_STREQ(e.what(), "'x7' is not a valid integer value");
  }
  EXPECT_EQ(PerUnit(), perUnit);
  EXPECT_EQ(PerCode(), perCode);
}

}  // namespace
}  // namespace arv
