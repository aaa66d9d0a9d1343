// CalcolaTotaliInterventi on dossiers worked out by hand: every expected
// amount below is written as the arithmetic that gives it, rounded to the
// cent the way the 2-decimal columns store it.
#include "app/store/stage_totals.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/testing/recording_sworn_statement.h"
#include "engine/storage/tests/raised_code.h"
#include "stage_totals_fixture.h"

namespace arv {
namespace {

using Rows = std::vector<std::vector<std::string>>;
using Texts = std::vector<std::string>;

const std::vector<std::string> kRowColumns = {"IVA",          "IVADAESCLUDERE", "SPESEIMPONIBILE",
                                              "SPESEIVA",     "SPESEIVADAESCLUDERE", "IMPORTOTOTALE",
                                              "IMPORTOAMMESSO", "IMPORTONONAMMESSO", "DETRAZIONEAMMESSA"};
const std::vector<std::string> kDatiExpenseColumns = {
    "SPESEPROFESSIONALIIVAIMPORTO", "SPESEPROFESSIONALIIVATO", "VISTOCONFORMITAIVAIMPORTO",
    "VISTOCONFORMITAIVATO",         "ALTRESPESEIVAIMPORTO",    "ALTRESPESEIVATO"};
const std::vector<std::string> kDatiTotalColumns = {
    "TOTALEINTERVENTI",      "TOTALEINTERVENTIIVAIMPORTO",      "TOTALEINTERVENTIIVATO",
    "TOTALEGENERALE",        "TOTALEALTRIINTERVENTI",           "TOTALEALTRIINTERVENTIIVAIMPORTO",
    "TOTALEALTRIINTERVENTIIVATO"};
const std::vector<std::string> kDatiCategoryColumns = {
    "IMPONIBILELAVORITRAINANTI", "IMPONIBILELAVORITRAINATIPC", "IMPONIBILELAVORITRAINATIPP",
    "IVATRAINANTI",              "IVATRAINATIPC",              "IVATRAINATIPP",
    "IMPONIBILESPESETRAINANTI",  "IMPONIBILESPESETRAINATIPC",  "IMPONIBILESPESETRAINATIPP"};
const std::vector<std::string> kDatiDoneColumns = {"IMPONIBILELAVORITRAINATIPP_DONE", "IVATRAINATIPP_DONE",
                                                   "IMPONIBILESPESETRAINATIPP_DONE"};

// The worked two-unit dossier of the fixture (AddWorkedDossier).
class WorkedDossierTest : public StageTotalsTest {
 protected:
  void SetUp() override {
    StageTotalsTest::SetUp();
    Altro = AddWorkedDossier().Altro;
  }

  Rows InterventionRows(const std::string& Prefix, bool Sal) {
    std::vector<std::string> columns = kRowColumns;
    if (Sal) columns.push_back("PERCLAVORI");
    return StoredRows(*Doc->CorvaneTableINTERVENTI, Prefix, columns);
  }

  // Stage 1. EI = 1500 + 1500 + 200 = 3200, EV = 330 + 45 + 20 = 395.
  // TI = 10000 + 4000 + 2000 + 4000 = 20000, TV = 2000, TT = 22000.
  // Mode 1 shares W x 3200 / 22000 and W x 395 / 22000.
  void ExpectStage1() {
    const Rows rows = {
        // W 11000: 1600, 197.50; VAT out 1000 x 250/1000, 197.50 x 250/1000 = 49.375;
        // total 10000 + 1000 + 1600 + 197.50 - 250 - 49.38; no cap; 110 % of it.
        {"1000.00", "250.00", "1600.00", "197.50", "49.38", "12498.12", "12498.12", "-", "13747.93"},
        // W 4400: 640, 79; plant share 400/1000 of 400 and of 79; total 4927.40;
        // cap 3000, 65 % of it 1950, which is also what stays admitted.
        {"400.00", "160.00", "640.00", "79.00", "31.60", "4927.40", "1950.00", "2977.40", "1950.00"},
        // W 2200: 320, 39.50; no VAT out; total 2559.50, 50 % of it.
        {"200.00", "-", "320.00", "39.50", "-", "2559.50", "1279.75", "1279.75", "1279.75"},
        // W 4400 on the VAT subject: all VAT out; total 4640, not admitted.
        {"400.00", "400.00", "640.00", "79.00", "79.00", "4640.00", "0.00", "4640.00", "0.00"},
        // its own row's 100 and 22; all VAT out; total 1600; cap 1000, 50 %.
        {"150.00", "150.00", "100.00", "22.00", "22.00", "1600.00", "500.00", "1100.00", "500.00"}};
    EXPECT_EQ(InterventionRows("PREVENTIVO", false), rows);
    EXPECT_EQ(StoredRows(*Doc->CorvaneTableINTERVENTI, "", {"SPESAAMMISSIBILEMAX"}),
              (Rows{{"-"}, {"3000.00"}, {"-"}, {"0.00"}, {"1000.00"}}));
    EXPECT_EQ(DatiRow("PREVENTIVO", kDatiExpenseColumns),
              (Texts{"330.00", "1830.00", "45.00", "1545.00", "20.00", "220.00"}));
    // TOTALEGENERALE = 22000 + 1830 + 1545 + 220; the other bonus apart.
    EXPECT_EQ(DatiRow("PREVENTIVO", kDatiTotalColumns),
              (Texts{"20000.00", "2000.00", "22000.00", "25595.00", "1500.00", "150.00", "1650.00"}));
    // VAT net: 1000 - 250 + 197.50 - 49.38; 400 - 160 + 79 - 31.60;
    // 200 + 39.50 + (400 - 400 + 79 - 79).
    EXPECT_EQ(DatiRow("PREVENTIVO", kDatiCategoryColumns),
              (Texts{"10000.00", "4000.00", "6000.00", "898.12", "287.40", "239.50", "1600.00", "640.00", "960.00"}));
  }

  // SAL1. EI = 1000 + 100 = 1100, EV = 220; TI 10000, TV 1000, TT 11000:
  // shares W / 10 and W / 50.
  void ExpectSal1() {
    const Rows rows = {
        // W 5500; VAT out 125 and 27.50; total 6007.50; 110 %.
        {"500.00", "125.00", "550.00", "110.00", "27.50", "6007.50", "6007.50", "-", "6608.25", "50.00"},
        // W 2200; 80 and 17.60; total 2366.40 within the cap; 65 % is 1538.16.
        {"200.00", "80.00", "220.00", "44.00", "17.60", "2366.40", "1538.16", "828.24", "1538.16", "50.00"},
        {"100.00", "-", "110.00", "22.00", "-", "1232.00", "616.00", "616.00", "616.00", "50.00"},
        {"200.00", "200.00", "220.00", "44.00", "44.00", "2220.00", "0.00", "2220.00", "0.00", "50.00"},
        // nothing in SAL1: its VAT stays empty, the VAT subject's 0 is out, 0 of 1500 done.
        {"-", "0.00", "-", "-", "0.00", "0.00", "0.00", "-", "0.00", "0.00"}};
    EXPECT_EQ(InterventionRows("SAL1", true), rows);
    EXPECT_EQ(DatiRow("SAL1", kDatiExpenseColumns), (Texts{"220.00", "1220.00", "-", "0.00", "-", "100.00"}));
    EXPECT_EQ(DatiRow("SAL1", kDatiTotalColumns),
              (Texts{"10000.00", "1000.00", "11000.00", "12320.00", "0.00", "0.00", "0.00"}));
    // VAT net: 500 - 125 + 110 - 27.50; 200 - 80 + 44 - 17.60; 100 + 22.
    EXPECT_EQ(DatiRow("SAL1", kDatiCategoryColumns),
              (Texts{"5000.00", "2000.00", "3000.00", "457.50", "146.40", "122.00", "550.00", "220.00", "330.00"}));
    EXPECT_EQ(DatiRow("SAL1", kDatiDoneColumns), (Texts{"3000.00", "122.00", "330.00"}));
    // The estimate's figures of the same rows: 2000 + 4000; 200 + 39.50; 320 + 640.
    EXPECT_EQ(DatiRow("PREVENTIVO",
                      {"IMPONIBILELAVORITRAINATIPP_DONE_SAL1", "IVATRAINATIPP_DONE_SAL1",
                       "IMPONIBILESPESETRAINATIPP_DONE_SAL1"}),
              (Texts{"6000.00", "239.50", "960.00"}));
  }

  int64_t Altro = 0;
};

TEST_F(WorkedDossierTest, EstimateThenSalGiveTheHandFiguresAndARepeatedRunTheSame) {
  const std::string altro = "ALTRO|" + std::to_string(Altro);
  RunStage(1);
  ExpectStage1();
  // The code totals use the VAT stored when the run started: none yet.
  EXPECT_EQ(ExpenseRows("PREVENTIVO"), (Texts{altro + " 0.00 100.00 22.00", "ECOBONUS1 10000.00 - -",
                                              "TRAINATI1 6000.00 - -", "TRAINATICOMUNI2 4000.00 - -"}));
  EXPECT_EQ(Doc->CorvaneTableDATI->State(), corvane::dsEdit);
  EXPECT_TRUE(Window.Log.isEmpty());
  // Stage 1 writes no S.A.L. column.
  EXPECT_EQ(DatiRow("SAL1", kDatiDoneColumns), (Texts{"-", "-", "-"}));
  EXPECT_EQ(StoredRows(*Doc->CorvaneTableINTERVENTI, "SAL1", {"PERCLAVORI", "IVA"}),
            (Rows{{"-", "-"}, {"-", "-"}, {"-", "-"}, {"-", "-"}, {"-", "-"}}));

  RunStage(1);
  ExpectStage1();
  EXPECT_EQ(ExpenseRows("PREVENTIVO"), (Texts{altro + " 0.00 100.00 22.00", "ECOBONUS1 11000.00 - -",
                                              "TRAINATI1 6600.00 - -", "TRAINATICOMUNI2 4400.00 - -"}));

  RunStage(2);
  ExpectSal1();
  EXPECT_EQ(ExpenseRows("SAL1"), (Texts{altro + " 0.00 - -", "ECOBONUS1 5000.00 - -", "TRAINATI1 3000.00 - -",
                                        "TRAINATICOMUNI2 2000.00 - -"}));
  // Base 10000 + 4000 + 6000, done 5000 + 2000 + 3000.
  EXPECT_EQ(Window.Log, (QStringList{QStringLiteral("Progress 50 50,00%"),
                                     QStringLiteral("Caption SAL1 Quadro economico (50,00%)")}));
  // Only the stage's columns were written.
  ExpectStage1();

  RunStage(2);
  ExpectSal1();
  EXPECT_EQ(ExpenseRows("SAL1"), (Texts{altro + " 0.00 - -", "ECOBONUS1 5500.00 - -", "TRAINATI1 3300.00 - -",
                                        "TRAINATICOMUNI2 2200.00 - -"}));
  ExpectStage1();
}

TEST_F(StageTotalsTest, ExpenseGroupsComputeTheirVatOnlyWithAPositiveRate) {
  SetDati({{"PREVENTIVOSPESEPROFESSIONALI", 1500.0}, {"PREVENTIVOSPESEPROFESSIONALIIVA", 22.0},
           {"PREVENTIVOVISTOCONFORMITA", 1500.0}, {"PREVENTIVOVISTOCONFORMITAIVA", 0.0},
           {"PREVENTIVOVISTOCONFORMITAIVAIMPORTO", 45.0}, {"PREVENTIVOALTRESPESE", 3.35},
           {"PREVENTIVOALTRESPESEIVA", 10.0}, {"SALFINALESPESEPROFESSIONALI", 1000.0},
           {"SALFINALESPESEPROFESSIONALIIVA", 22.0}, {"SALFINALESPESEPROFESSIONALIIVAIMPORTO", 999.0},
           {"SALFINALEVISTOCONFORMITA", 100.0}, {"SALFINALEVISTOCONFORMITAIVA", -5.0},
           {"SALFINALEVISTOCONFORMITAIVAIMPORTO", 12.0}});
  RunStage(1);
  RunStage(4);
  // 1500 x 22 / 100; the typed 45 stays; 3.35 x 10 / 100 = 0.335 stores 0.34.
  EXPECT_EQ(DatiRow("PREVENTIVO", kDatiExpenseColumns),
            (Texts{"330.00", "1830.00", "45.00", "1545.00", "0.34", "3.69"}));
  // Without interventions the general total is the three groups with VAT.
  EXPECT_EQ(DatiRow("PREVENTIVO", kDatiTotalColumns),
            (Texts{"0.00", "0.00", "0.00", "3378.69", "0.00", "0.00", "0.00"}));
  // A positive rate replaces a typed VAT; a negative one keeps it.
  EXPECT_EQ(DatiRow("SALFINALE", kDatiExpenseColumns), (Texts{"220.00", "1220.00", "12.00", "112.00", "-", "0.00"}));
  EXPECT_EQ(DatiRow("SALFINALE", {"TOTALEGENERALE"}), (Texts{"1332.00"}));
}

TEST_F(StageTotalsTest, AmountsReachTheTwoDecimalColumnsThroughTheFourDecimalCurrency) {
  // A double goes to the currency of four decimals (halves away from zero),
  // which the column rounds to two, halves away from zero again.
  const std::pair<double, const char*> cases[] = {{0.335, "0.34"},  {0.33499, "0.34"}, {0.33494, "0.33"},
                                                  {-0.335, "-0.34"}, {1.005, "1.01"},   {2.675, "2.68"},
                                                  {1e6 / 3, "333333.33"}};
  corvane::TCorvaneTable& dati = *Doc->CorvaneTableDATI;
  dati.Edit();
  for (const auto& [value, stored] : cases) {
    SCOPED_TRACE(value);
    dati.FieldByName("PREVENTIVOTOTALEGENERALE")->SetAsFloat(value);
    EXPECT_EQ(Stored(dati.FieldByName("PREVENTIVOTOTALEGENERALE")), stored);
  }
  dati.Cancel();
}

TEST(IncentiveTotals, TheVatSumIsRoundedAfterEveryAdditionButNotWhenARowIsTakenOut) {
  IncentiveTotals totals;
  totals.Add(100, 0.1);
  totals.Add(200, 0.2);
  EXPECT_NE(0.1 + 0.2, 0.3);
  EXPECT_EQ(totals.Vat, 0.3);
  EXPECT_EQ(totals.Taxable, 300);
  totals.Remove(100, 0.1);
  EXPECT_EQ(totals.Vat, 0.3 - 0.1);
  EXPECT_NE(totals.Vat, 0.2);
  EXPECT_EQ(totals.Taxable, 200);
}

TEST_F(StageTotalsTest, AHalfCentOfVatIsStoredAwayFromZero) {
  AddIntervention("ECOBONUS1", 0, {{"PREVENTIVOIMPONIBILE", 3.35}, {"PREVENTIVOALIQUOTAIVA", 10.0}});
  AddIntervention("ECOBONUS2", 0, {{"PREVENTIVOIMPONIBILE", 3.35}, {"PREVENTIVOALIQUOTAIVA", 10.0}});
  RunStage(1);
  EXPECT_EQ(StoredRows(*Doc->CorvaneTableINTERVENTI, "PREVENTIVO", {"IVA"}), (Rows{{"0.34"}, {"0.34"}}));
  // TV adds the stored VAT: 0.34 + 0.34, not 2 x 0.335.
  EXPECT_EQ(DatiRow("PREVENTIVO", {"TOTALEINTERVENTI", "TOTALEINTERVENTIIVAIMPORTO", "TOTALEINTERVENTIIVATO"}),
            (Texts{"6.70", "0.68", "7.38"}));
}

// One intervention (taxable 10 000, VAT 20 % = 2 000) that takes all the
// stage's expenses (1 000, VAT 100) in mode 1, on the units of the case.
struct ExclusionCase {
  const char* Name;
  std::vector<std::array<double, 3>> Units;  // general, plant thousandths, VAT subject (0/1)
  int Unit;                                  // 0: common parts; k: the k-th unit; -1: no such unit
  int Table;                                 // TABELLARIPARTIZIONE
  const char* VatOut;
  const char* ExpenseVatOut;
  const char* Total;  // 10000 + 2000 + 1000 + 100 less both
};

class VatToExcludeTest : public StageTotalsTest, public testing::WithParamInterface<ExclusionCase> {};

const std::vector<std::array<double, 3>> kTwoOwners = {{750, 600, 0}, {250, 400, 1}};
const ExclusionCase kExclusionCases[] = {
    // 2000 x 250 / 1000 and 100 x 250 / 1000.
    {"CommonGeneralThousandths", kTwoOwners, 0, 1, "500.00", "25.00", "12575.00"},
    {"AnyOtherTableIsGeneral", kTwoOwners, 0, 3, "500.00", "25.00", "12575.00"},
    // 2000 x 400 / 1000 and 100 x 400 / 1000.
    {"CommonPlantThousandths", kTwoOwners, 0, 2, "800.00", "40.00", "12260.00"},
    {"UnitOfAVatSubject", kTwoOwners, 2, 1, "2000.00", "100.00", "11000.00"},
    {"UnitOfAnotherOwner", kTwoOwners, 1, 1, "-", "-", "13100.00"},
    {"AllThousandthsZero", {{0, 0, 1}, {0, 0, 0}}, 0, 1, "-", "-", "13100.00"},
    {"AllPlantThousandthsZero", {{500, 0, 1}, {500, 0, 0}}, 0, 2, "-", "-", "13100.00"},
    {"NoSuchUnit", kTwoOwners, -1, 1, "-", "-", "13100.00"},
    {"NoUnits", {}, 0, 1, "-", "-", "13100.00"},
};

TEST_P(VatToExcludeTest, IsTheVatSubjectsPart) {
  const ExclusionCase& c = GetParam();
  std::vector<int64_t> ids;
  for (const auto& unit : c.Units) ids.push_back(AddUnit(unit[0], unit[1], unit[2] != 0));
  const int64_t unit = c.Unit == 0 ? 0 : c.Unit < 0 ? 999 : ids[c.Unit - 1];
  AddIntervention("ECOBONUS1", unit,
                  {{"TABELLARIPARTIZIONE", int32_t(c.Table)}, {"PREVENTIVOIMPONIBILE", 10000.0},
                   {"PREVENTIVOALIQUOTAIVA", 20.0}});
  SetDati({{"PREVENTIVOSPESEPROFESSIONALI", 1000.0}, {"PREVENTIVOSPESEPROFESSIONALIIVA", 10.0}});
  RunStage(1);
  EXPECT_EQ(StoredRows(*Doc->CorvaneTableINTERVENTI, "PREVENTIVO",
                       {"IVA", "IVADAESCLUDERE", "SPESEIMPONIBILE", "SPESEIVA", "SPESEIVADAESCLUDERE", "IMPORTOTOTALE"}),
            (Rows{{"2000.00", c.VatOut, "1000.00", "100.00", c.ExpenseVatOut, c.Total}}));
}

INSTANTIATE_TEST_SUITE_P(Owners, VatToExcludeTest, testing::ValuesIn(kExclusionCases),
                         [](const testing::TestParamInfo<ExclusionCase>& info) { return std::string(info.param.Name); });

TEST_F(StageTotalsTest, ModeOneSharesTheExpensesByTheWorksAndClearsThemWithoutWorks) {
  AddIntervention("ECOBONUS2", 0, {{"PREVENTIVOIMPONIBILE", 3000.0}});
  AddIntervention("TRAINATICOMUNI1", 0, {{"PREVENTIVOIMPONIBILE", 9000.0}});
  const int64_t altro = AddIntervention("ALTRO", 0, {{"PREVENTIVOIMPONIBILE", 500.0}});
  AddExpenseRow("ALTRO|" + std::to_string(altro), {{"PREVENTIVOSPESEIMPONIBILE", 40.0}, {"PREVENTIVOSPESEIVA", 8.8}});
  SetDati({{"PREVENTIVOSPESEPROFESSIONALI", 600.0}, {"PREVENTIVOSPESEPROFESSIONALIIVA", 22.0}});
  RunStage(1);
  // EI 600, EV 132, TT 3000 + 9000: 3000 x 600 / 12000, 3000 x 132 / 12000;
  // 9000 likewise; the other bonus keeps its own row's amounts.
  EXPECT_EQ(StoredRows(*Doc->CorvaneTableINTERVENTI, "PREVENTIVO", {"SPESEIMPONIBILE", "SPESEIVA"}),
            (Rows{{"150.00", "33.00"}, {"450.00", "99.00"}, {"40.00", "8.80"}}));

  corvane::TCorvaneTable& works = *Doc->CorvaneTableINTERVENTI;
  for (works.First(); !works.Eof(); works.Next()) {
    if (works.FieldByName("CAMPO")->AsString() == "ALTRO") continue;
    works.Edit();
    works.FieldByName("PREVENTIVOIMPONIBILE")->SetAsFloat(0);
    works.Post();
  }
  RunStage(1);
  EXPECT_EQ(StoredRows(works, "PREVENTIVO", {"SPESEIMPONIBILE", "SPESEIVA"}),
            (Rows{{"-", "-"}, {"-", "-"}, {"40.00", "8.80"}}));
}

// Modes 0 and 2 share each code's expenses over its rows by their works.
class CodeExpensesTest : public StageTotalsTest, public testing::WithParamInterface<int> {};

TEST_P(CodeExpensesTest, UnitRowsShareTheirCodesAmountsAndCommonRowsTakeThemWhole) {
  const int mode = GetParam();  // -1: Null
  const int64_t a = AddUnit(500, 500, false);
  const int64_t b = AddUnit(500, 500, false);
  AddIntervention("TRAINATI2", a, {{"PREVENTIVOIMPONIBILE", 200.0}});
  AddIntervention("TRAINATI2", b, {{"PREVENTIVOIMPONIBILE", 600.0}});
  AddIntervention("TRAINATICOMUNI1", 0, {{"PREVENTIVOIMPONIBILE", 1000.0}});
  // Rows without their code's row, holding the shares of an earlier run.
  AddIntervention("TRAINATICOMUNI3", 0,
                  {{"PREVENTIVOIMPONIBILE", 500.0}, {"PREVENTIVOSPESEIMPONIBILE", 999.0}, {"PREVENTIVOSPESEIVA", 99.0}});
  AddIntervention("TRAINATI4", a,
                  {{"PREVENTIVOIMPONIBILE", 100.0}, {"PREVENTIVOSPESEIMPONIBILE", 5.0}, {"PREVENTIVOSPESEIVA", 1.0}});
  const int64_t altro = AddIntervention("ALTRO", a, {{"PREVENTIVOIMPONIBILE", 50.0}});
  const std::string altroKey = "ALTRO|" + std::to_string(altro);
  AddExpenseRow("TRAINATI2", {{"PREVENTIVOSPESEIMPONIBILE", 80.0}, {"PREVENTIVOSPESEIVA", 17.6}});
  AddExpenseRow("TRAINATICOMUNI1", {{"PREVENTIVOSPESEIMPONIBILE", 300.0}, {"PREVENTIVOSPESEIVA", 66.0}});
  AddExpenseRow(altroKey, {{"PREVENTIVOSPESEIMPONIBILE", 40.0}, {"PREVENTIVOSPESEIVA", 8.8}});
  AddExpenseRow("TRAINATI5", {{"PREVENTIVOSPESEIMPONIBILE", 7.0}, {"PREVENTIVOSPESEIVA", 1.0}});
  if (mode < 0) SetDati({{"MODALITARIPARTIZIONESPESE", corvane::TVariant()}});
  else SetDati({{"MODALITARIPARTIZIONESPESE", int32_t(mode)}});
  RunStage(1);

  // TRAINATI2's row: TOTALE 200 + 600 = 800, so 200 x 80 / 800, 200 x 17.60 / 800, ...
  // In mode 2 the Superbonus rows are charged by their category shares,
  // which none has here (and DATI holds no category fees): 0 each.
  const Rows typed = {{"20.00", "4.40"}, {"60.00", "13.20"}, {"300.00", "66.00"}, {"-", "-"}, {"-", "-"},
                      {"40.00", "8.80"}};
  const Rows byCategories = {{"0.00", "0.00"}, {"0.00", "0.00"}, {"0.00", "0.00"}, {"0.00", "0.00"}, {"-", "-"},
                             {"40.00", "8.80"}};
  EXPECT_EQ(StoredRows(*Doc->CorvaneTableINTERVENTI, "PREVENTIVO", {"SPESEIMPONIBILE", "SPESEIVA"}),
            mode == 2 ? byCategories : typed);
  // Mode 2 first adds the codes' missing rows and drops the stale one, then
  // computes the Superbonus rows and keeps the "ALTRO|" row as typed; the
  // others leave the rows alone.
  const Texts kept = {altroKey + " 0.00 40.00 8.80", "TRAINATI2 800.00 80.00 17.60", "TRAINATI5 0.00 7.00 1.00",
                      "TRAINATICOMUNI1 1000.00 300.00 66.00"};
  const Texts synced = {"TRAINATI4 - 0.00 0.00", "TRAINATICOMUNI3 - 0.00 0.00", altroKey + " 0.00 40.00 8.80",
                        "TRAINATI2 800.00 0.00 0.00", "TRAINATICOMUNI1 1000.00 0.00 0.00"};
  EXPECT_EQ(ExpenseRows("PREVENTIVO"), mode == 2 ? synced : kept);
}

INSTANTIATE_TEST_SUITE_P(Modes, CodeExpensesTest, testing::Values(0, 2, -1),
                         [](const testing::TestParamInfo<int>& info) {
                           return info.param < 0 ? std::string("Null") : "Mode" + std::to_string(info.param);
                         });

TEST_F(StageTotalsTest, TheAdmissionRuleCapsAndReducesByTheRate) {
  struct Case {
    double Total, Cap;
    double Rate;
    bool NotAdmitted;
    Texts Expected;  // admitted, not admitted, deduction, cap afterwards
  };
  const Case cases[] = {
      // 8000 of 10000, 65 % of it: deduction 5200, which is what stays admitted.
      {10000, 8000, 65, false, {"5200.00", "4800.00", "5200.00", "8000.00"}},
      // no cap; 110 % leaves the admitted amount.
      {3000, 0, 110, false, {"3000.00", "-", "3300.00", "0.00"}},
      {6000, 5000, 0, false, {"5000.00", "1000.00", "0.00", "5000.00"}},
      {6000, 7000, 100, false, {"6000.00", "-", "6000.00", "7000.00"}},
      {6000, 6000, 0, false, {"6000.00", "-", "0.00", "6000.00"}},
      {1000, 0, 50, false, {"500.00", "500.00", "500.00", "0.00"}},
      {2000, 1500, 65, true, {"0.00", "2000.00", "0.00", "0.00"}},
  };
  for (const Case& c : cases)
    AddIntervention("ECOBONUS1", 0,
                    {{"PREVENTIVOIMPONIBILE", c.Total}, {"SPESAAMMISSIBILEMAX", c.Cap}, {"PERCDETRAZIONE", c.Rate},
                     {"SPESANONAMMESSA", c.NotAdmitted}});
  SetDati({{"MODALITARIPARTIZIONESPESE", int32_t(0)}});
  RunStage(1);
  Rows expected;
  for (const Case& c : cases) expected.push_back(c.Expected);
  EXPECT_EQ(StoredRows(*Doc->CorvaneTableINTERVENTI, "",
                       {"PREVENTIVOIMPORTOAMMESSO", "PREVENTIVOIMPORTONONAMMESSO", "PREVENTIVODETRAZIONEAMMESSA",
                        "SPESAAMMISSIBILEMAX"}),
            expected);
}

// lRegoleENEA in SAL1: a TRAINATI6 row of project 1 200 with SAL1 taxable
// Stage, at 10 % VAT, beside ECOBONUS1 (SAL1 3 000), TRAINATI10 (project
// 1 600, SAL1 400 + 40 VAT) and TRAINATI3 (project 0, SAL1 100); SAL1
// expenses 4 860 without VAT, split in mode 1.
struct EneaCase {
  double Stage;
  bool Counted;
  Texts Row;   // TRAINATI6: SPESEIMPONIBILE, PERCLAVORI
  Texts Dati;  // TOTALEINTERVENTI, TOTALEINTERVENTIIVAIMPORTO, IMPONIBILELAVORITRAINATIPP, _DONE three, PREVENTIVO..._DONE_SAL1
};

class SalRulesTest : public StageTotalsTest, public testing::WithParamInterface<EneaCase> {};

const EneaCase kEneaCases[] = {
    // 900 < 1200: out of TI (3000 + 400 + 100) and TV (40), TT 3540, no
    // share. Shares of the others: 440 x 4860 / 3540 = 604.07, 100 x 4860 /
    // 3540 = 137.29.
    {900, false, {"-", "75.00"}, {"3500.00", "40.00", "1400.00", "500.00", "40.00", "741.36", "1600.00"}},
    // TT 4700 + 160 = 4860: every row gets its own W.
    {1200, true, {"1320.00", "100.00"}, {"4700.00", "160.00", "1700.00", "1700.00", "160.00", "1860.00", "2800.00"}},
};

TEST_P(SalRulesTest, APrivateDrivenWorkBelowItsProjectIsLeftOut) {
  const EneaCase& c = GetParam();
  const int64_t a = AddUnit(1000, 1000, false);
  AddIntervention("ECOBONUS1", 0, {{"PREVENTIVOIMPONIBILE", 10000.0}, {"SAL1IMPONIBILE", 3000.0}});
  AddIntervention("TRAINATI6", a,
                  {{"PREVENTIVOIMPONIBILE", 1200.0}, {"SAL1IMPONIBILE", c.Stage}, {"SAL1ALIQUOTAIVA", 10.0}});
  AddIntervention("TRAINATI10", a,
                  {{"PREVENTIVOIMPONIBILE", 1600.0}, {"SAL1IMPONIBILE", 400.0}, {"SAL1ALIQUOTAIVA", 10.0}});
  AddIntervention("TRAINATI3", a, {{"SAL1IMPONIBILE", 100.0}});
  SetDati({{"SAL1SPESEPROFESSIONALI", 4860.0}});
  RunStage(2, true);
  corvane::TCorvaneTable& works = *Doc->CorvaneTableINTERVENTI;
  const Rows rows = StoredRows(works, "SAL1", {"SPESEIMPONIBILE", "PERCLAVORI"});
  EXPECT_EQ(rows[1], c.Row);
  // TRAINATI10 counts and has 400 of 1600 done; a project of 0 clears it.
  EXPECT_EQ(rows[2][1], "25.00");
  EXPECT_EQ(rows[3][1], "-");
  EXPECT_EQ(rows[0][1], "30.00");
  EXPECT_EQ(DatiRow("SAL1", {"TOTALEINTERVENTI", "TOTALEINTERVENTIIVAIMPORTO", "IMPONIBILELAVORITRAINATIPP",
                             "IMPONIBILELAVORITRAINATIPP_DONE", "IVATRAINATIPP_DONE", "IMPONIBILESPESETRAINATIPP_DONE"}),
            Texts(c.Dati.begin(), c.Dati.begin() + 6));
  EXPECT_EQ(DatiRow("PREVENTIVO", {"IMPONIBILELAVORITRAINATIPP_DONE_SAL1"}), Texts{c.Dati[6]});

  // The estimate stage never applies the rule: every row counts.
  RunStage(1, true);
  EXPECT_EQ(DatiRow("PREVENTIVO", {"TOTALEINTERVENTI", "IMPONIBILELAVORITRAINATIPP"}),
            (Texts{"12800.00", "2800.00"}));
}

INSTANTIATE_TEST_SUITE_P(Trainati6, SalRulesTest, testing::ValuesIn(kEneaCases),
                         [](const testing::TestParamInfo<EneaCase>& info) {
                           return info.param.Counted ? std::string("Reached") : std::string("Below");
                         });

}  // namespace
}  // namespace arv
