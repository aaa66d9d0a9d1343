/*
 * Writes works, units and dossier totals into a test dossier, composes the economic summary for
 * one stage and checks the recorded cells and the text of Toc1. Stage 1 is the estimate and reads
 * the PREVENTIVO fields; stages 2 to 4 are the progress reports and read the fields of their own
 * prefix. Detail tables come first, one for each group of works that has rows, and the summary
 * tables follow. Expected sums are either taken from the stored rows or worked out from distinct
 * amounts, so that a wrong source field changes the result. Later tests cover the fees annex,
 * registration, failures and the spreadsheet.
 */
#include "app/documents/reports/economic_summary_report.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <algorithm>
#include <map>
#include <numeric>

#include "engine/dataset/corvane_query.h"
#include "engine/storage/engine_error.h"
#include "engine/storage/os_file.h"

#include "app/documents/print/report_routines.h"
#include "app/documents/ter_toolkit.h"
#include "app/store/number_texts.h"
#include "child_lock.h"
#include "recorded_cells.h"
#include "report_dossier_fixture.h"
#include "xlsx_contents.h"

namespace arv {
namespace {

// Shared base of the summary tests: it prepares the options of the printed kinds, composes
// directly without the dispatcher, and keeps the last answer of PrintEconomicSummary in Result.
class EconomicSummaryTest : public ReportDossierTest {
 protected:
  void SetUp() override {
    ReportDossierTest::SetUp();
    // Each kind gets a title with its own number, so a test can tell whose options were used for
    // the title block.
    for (int key : {11, 6, 7, 8, 25, 26, 27})
      SetRow(key, {{"FONTNAME", "Arial"}, {"FONTSIZE", "9"}, {"FRONTESPIZIO", "false"},
                   {"DESCRIZIONE", "Riepilogo " + std::to_string(key)}});
  }
  void TearDown() override {
    // The fees hook is global and the tests install lambdas that refer to their local variables,
    // so it must be emptied before the next test composes anything.
    SetTechnicalFeesTable({});
    ReportDossierTest::TearDown();
  }

  // Composes Stage with the logic of Kind; the cells recorded.
  Cells Compose(int Kind, int Stage, int Counter = 0, bool Title = true) {
    // Kind chooses the options row and Stage the amounts; the two are passed separately because
    // the emission kind 26 prints stage 3 just as kind 7 does.
    Show(Kind);
    ProgramExcelCells().ExcelCells.clear();
    ProgramExcelCells().ExcelOutput = true;
    // Recorder and document are both emptied, so the second composition of a test is judged on its
    // own output.
    Logic->Toc1.SetTerBuffer(QByteArray());
    Result = PrintEconomicSummary(*Logic, Stage, Counter, Title);
    ProgramExcelCells().ExcelOutput = false;
    return Cells(ProgramExcelCells().ExcelCells);
  }
  // The id of the last table made, annex included; not updated when the report throws.
  int Result = 0;
};

// ---- detail tables

TEST_F(EconomicSummaryTest, CondominiumEstimateListsItsTablesInOrderWithTheirColumnsAndTotals) {
  AddCondominium();
  const Cells cells = Compose(11, 1);
  std::vector<QString> captions;
  // A first cell of 14900, the full width, is the caption of a detail table. The summary tables
  // have narrower first cells, so this picks out the detail tables in printing order.
  for (int id : cells.Tables())
    if (cells.Width(id, 0, 0) == 14900) captions.push_back(cells.Text(id, 0, 0));
  // A unit without a sub number is captioned by its name alone, and a unit without other
  // interventions gets no table for them: "Negozio" appears once.
  EXPECT_EQ(captions, (std::vector<QString>{"INTERVENTI TRAINANTI", "INTERVENTI TRAINATI SU PARTI COMUNI",
                                            "INTERVENTI TRAINATI - Appartamento 1 (sub. 3)",
                                            "INTERVENTI TRAINATI - Negozio", "ALTRI INTERVENTI SU PARTI COMUNI",
                                            "ALTRI INTERVENTI - Appartamento 1 (sub. 3)"}));
  // Row 0 of a detail table is the caption, row 1 the headings, and the works start at row 2.
  const int driving = cells.Captioned("INTERVENTI TRAINANTI");
  std::vector<int> widths;
  for (int c = 0; c < 8; ++c) widths.push_back(cells.Width(driving, 1, c));
  EXPECT_EQ(widths, (std::vector<int>{5600, 1300, 1300, 1300, 1300, 1350, 1450, 1300}));
  EXPECT_EQ(std::accumulate(widths.begin(), widths.end(), 0), 14900);
  EXPECT_EQ(cells.Row(driving, 1, 8),
            (std::vector<QString>{"", "PREVENTIVO LAVORI IMPRESA", "IVA", "IMPORTO CON IVA E SPESE TECNICHE",
                                  "SPESA MASSIMA AMMISSIBILE", "IMPORTO AMMESSO", "IMPORTO NON AMMESSO",
                                  "DETRAZIONI SPETTANTI"}));
  // A "TOTALI" row closes the tables of sections A to C only.
  for (const char* caption : {"INTERVENTI TRAINANTI", "INTERVENTI TRAINATI SU PARTI COMUNI",
                              "INTERVENTI TRAINATI - Appartamento 1 (sub. 3)", "INTERVENTI TRAINATI - Negozio"}) {
    // Each of these tables holds one work: caption, headings, work and totals make four rows, and
    // the total in column 1 must equal the work's own amount.
    const int id = cells.Captioned(QString::fromUtf8(caption));
    EXPECT_EQ(cells.Rows(id), 4) << caption;
    EXPECT_EQ(cells.Text(id, 3, 0), QStringLiteral("TOTALI")) << caption;
    EXPECT_EQ(cells.Text(id, 3, 1), cells.Text(id, 2, 1)) << caption;
  }
  for (const char* caption : {"ALTRI INTERVENTI SU PARTI COMUNI", "ALTRI INTERVENTI - Appartamento 1 (sub. 3)"}) {
    const int id = cells.Captioned(QString::fromUtf8(caption));
    // Without a totals row, the last of the three rows is the work itself.
    EXPECT_EQ(cells.Rows(id), 3) << caption;
    EXPECT_NE(cells.Text(id, 2, 0), QStringLiteral("TOTALI")) << caption;
  }
  // The driving row: its stored amounts, the cap of zero left empty.
  EXPECT_EQ(cells.Text(driving, 2, 0), QStringLiteral("Lavori ECOBONUS1 1"));
  EXPECT_EQ(cells.Text(driving, 2, 1), Money(20000));
  EXPECT_EQ(cells.Text(driving, 2, 2), Money(2000));
  EXPECT_EQ(cells.Text(driving, 2, 4), QString());
  // The expected amount is summed from the stored rows, so the test does not repeat the rules that
  // worked it out.
  EXPECT_EQ(cells.Text(driving, 2, 5), Money(SumWorks("PREVENTIVOIMPORTOAMMESSO", [](corvane::TDataSet& w) {
              return w.FieldByName("CAMPO")->AsString() == "ECOBONUS1";
            })));
  EXPECT_FALSE(Text().contains(QStringLiteral("TRAINATI3")));
}

TEST_F(EconomicSummaryTest, AdmittedTotalsAreTheSumsOfEveryRowShownAndSkipAGoneUnit) {
  AddCondominium();
  const Cells cells = Compose(11, 1);
  // WithLabel answers 0 when no table matches, which is why the id is asserted before it is used.
  const int t3 = cells.WithLabel(0, QStringLiteral("TOTALE IMPORTI AMMESSI"));
  ASSERT_NE(t3, 0);
  // Leaves out works whose unit is not in the dossier. The totals must do the same, or they would
  // include amounts that no detail table shows.
  const auto known = [this](corvane::TDataSet& w) { return KnownUnit(w); };
  EXPECT_EQ(cells.Text(t3, 0, 1), Money(SumWorks("PREVENTIVOIMPORTOAMMESSO", known)));
  EXPECT_EQ(cells.Text(t3, 1, 0), QStringLiteral("TOTALE IMPORTI NON AMMESSI"));
  EXPECT_EQ(cells.Text(t3, 1, 1), Money(SumWorks("PREVENTIVOIMPORTONONAMMESSO", known)));
  EXPECT_EQ(cells.Text(t3, 2, 0), QStringLiteral("TOTALE DETRAZIONI SPETTANTI"));
  EXPECT_EQ(cells.Text(t3, 2, 1), Money(SumWorks("PREVENTIVODETRAZIONEAMMESSA", known)));
  // The gone unit's row was stored with an amount, and counted nowhere.
  EXPECT_GT(SumWorks("PREVENTIVOIMPORTOAMMESSO", [](corvane::TDataSet& w) {
              return w.FieldByName("IDUNITA")->AsLargeInt() == 999;
            }),
            0);
}

// The decision hangs on the stored total of the other interventions: above zero T1 carries their
// block from row 5 on, at zero T1 ends after row 3.
TEST_F(EconomicSummaryTest, EstimateT1HasTheOtherInterventionsOnlyWhenTheyCost) {
  AddCondominium();
  Cells cells = Compose(11, 1);
  int t1 = cells.WithLabel(0, QStringLiteral("INTERVENTI SUPERBONUS"));
  ASSERT_NE(t1, 0);
  ASSERT_GT(Doc->CorvaneTableDATI->FieldByName("PREVENTIVOTOTALEALTRIINTERVENTIIVATO")->AsFloat(), 0);
  double s = 0, v = 0;
  // Fills s with the net amount and v with the VAT; the row must show both and their sum.
  Logic->SumOtherExpenses(QStringLiteral("PREVENTIVO"), s, v);
  EXPECT_EQ(cells.Text(t1, 5, 0), QStringLiteral("ALTRE TIPOLOGIE DI INTERVENTO"));
  EXPECT_EQ(cells.Row(t1, 6, 4), (std::vector<QString>{"SPESE PROFESSIONALI ED ALTRI ONERI", Money(s), Money(v),
                                                        Money(s + v)}));
  EXPECT_EQ(cells.Text(t1, 8, 0), QStringLiteral("TOTALI"));
  EXPECT_EQ(cells.Text(t1, 3, 3),
            Money(Doc->CorvaneTableDATI->FieldByName("PREVENTIVOTOTALEGENERALE")->AsFloat()));

  // The works themselves stay in the dossier, so this shows that the total in DATI decides and not
  // the presence of rows.
  SetDati({{"PREVENTIVOTOTALEALTRIINTERVENTIIVATO", 0.0}});
  cells = Compose(11, 1);
  t1 = cells.WithLabel(0, QStringLiteral("INTERVENTI SUPERBONUS"));
  EXPECT_EQ(cells.Rows(t1), 4);  // row 4 of five stays empty
  EXPECT_EQ(cells.WithLabel(0, QStringLiteral("ALTRE TIPOLOGIE DI INTERVENTO")), 0);
}

TEST_F(EconomicSummaryTest, SingleUnitBuildingHasOneDrivenTableAndCountsACommonRowOnce) {
  // TIPOLOGIA 2 is the single-unit building. Its works carry unit 0, so unit numbers cannot tell
  // common works from those of the dwelling, and the captions name no unit.
  SetDati({{"TIPOLOGIA", int32_t(2)}});
  AddWork(1, "ECOBONUS1", 0, {{"PERCDETRAZIONE", 110.0}, {"PREVENTIVOIMPONIBILE", 10000.0}});
  AddWork(17, "TRAINATICOMUNI2", 0, {{"PERCDETRAZIONE", 110.0}, {"PREVENTIVOIMPONIBILE", 4000.0}});
  AddWork(4, "TRAINATI1", 0, {{"PERCDETRAZIONE", 110.0}, {"PREVENTIVOIMPONIBILE", 3000.0}});
  AddWork(100, "ALTRO", 0, {{"PERCDETRAZIONE", 50.0}, {"PREVENTIVOIMPONIBILE", 700.0}});
  Recompute(1);
  const Cells cells = Compose(11, 1);
  std::vector<QString> captions;
  for (int id : cells.Tables())
    if (cells.Width(id, 0, 0) == 14900) captions.push_back(cells.Text(id, 0, 0));
  EXPECT_EQ(captions, (std::vector<QString>{"INTERVENTI TRAINANTI", "INTERVENTI TRAINATI SU PARTI COMUNI",
                                            "INTERVENTI TRAINATI", "ALTRI INTERVENTI"}));
  const int driven = cells.Captioned(QStringLiteral("INTERVENTI TRAINATI"));
  // Caption, headings, TRAINATI1 and totals: a common work repeated in this table would make a
  // fifth row.
  EXPECT_EQ(cells.Rows(driven), 4);
  EXPECT_EQ(cells.Text(driven, 2, 0), QStringLiteral("Lavori TRAINATI1 4"));
  EXPECT_EQ(Text().count(QStringLiteral("Lavori TRAINATICOMUNI2 17")), 1);
  const int t3 = cells.WithLabel(0, QStringLiteral("TOTALE IMPORTI AMMESSI"));
  // All works are counted here, the other intervention included, and the common work must enter
  // the sum once although the building has a single unit.
  EXPECT_EQ(cells.Text(t3, 0, 1), Money(SumWorks("PREVENTIVOIMPORTOAMMESSO", [](corvane::TDataSet&) { return true; })));
}

TEST_F(EconomicSummaryTest, OtherInterventionWithoutUnitIsInNoTable) {
  SetDati({{"TIPOLOGIA", int32_t(1)}});
  AddWork(102, "ALTRO", 0, {{"PREVENTIVOIMPONIBILE", 500.0}});
  // The work was stored with unit 0, which would put it among the common parts. Clearing the field
  // makes it null, which is neither the common parts nor a unit. Last finds the row because it is
  // the only one in the table.
  Doc->CorvaneTableINTERVENTI->Last();
  Doc->CorvaneTableINTERVENTI->Edit();
  Doc->CorvaneTableINTERVENTI->FieldByName("IDUNITA")->Clear();
  Doc->CorvaneTableINTERVENTI->Post();
  const Cells cells = Compose(11, 1);
  EXPECT_FALSE(Text().contains(QStringLiteral("Lavori ALTRO 102")));
  // These are the three summary tables of an estimate; no detail table was made.
  EXPECT_EQ(cells.Tables().size(), 3u);
}

TEST_F(EconomicSummaryTest, DossierWithoutInterventionsGivesTitlePageBreakAndSummary) {
  const Cells cells = Compose(11, 1);
  EXPECT_TRUE(Text().startsWith(QStringLiteral("Riepilogo 11")));
  EXPECT_TRUE(Text().contains(QStringLiteral("RIEPILOGO IMPORTI DI PROGETTO")));
  // No table may have the full-width caption cell, so empty groups leave no headings behind.
  for (int id : cells.Tables()) EXPECT_NE(cells.Width(id, 0, 0), 14900) << cells.Text(id, 0, 0).toStdString();
  EXPECT_EQ(cells.Tables().size(), 3u);
  // With Counter 0 the answer equals the number of tables, here the three of the summary.
  EXPECT_EQ(Result, 3);
}

// ---- S.A.L. titles

struct TitleCase {
  // Works is the amount done at Stage and Base the estimated amount, both for the driving works,
  // the only group these cases fill.
  int Kind, Stage;
  double Works, Base;
  const char* Title;
};

class SalTitleCases : public EconomicSummaryTest, public testing::WithParamInterface<TitleCase> {};

TEST_P(SalTitleCases, TitleShowsThePercentageOfWorksDone) {
  const TitleCase& c = GetParam();
  // The prefix selects the stage's field, for example SAL2 for stage 3, which is also the report
  // titled N. 2.
  const std::string p = StagePrefix(c.Stage).toStdString();
  SetDati({{p + "IMPONIBILELAVORITRAINANTI", c.Works}, {"PREVENTIVOIMPONIBILELAVORITRAINANTI", c.Base}});
  Compose(c.Kind, c.Stage);
  // The text is cut into lines so that the title must match a whole line, not a part of one.
  const QStringList lines = Text().split(QRegularExpression(QStringLiteral("[\r\n]+")));
  EXPECT_TRUE(lines.contains(QString::fromUtf8(c.Title))) << Text().toStdString();
}

// The percentage is works over estimate: 30 000 of 80 000 gives 37,50%. The brackets stay empty
// when the estimate is zero, which avoids the division, and also when nothing has been done yet.
INSTANTIATE_TEST_SUITE_P(
    Table, SalTitleCases,
    testing::Values(TitleCase{6, 2, 30000, 80000, "RIEPILOGO IMPORTI STATO DI AVANZAMENTO LAVORI N. 1 (37,50%)"},
                    TitleCase{6, 2, 30000, 0, "RIEPILOGO IMPORTI STATO DI AVANZAMENTO LAVORI N. 1 ()"},
                    TitleCase{7, 3, 0, 80000, "RIEPILOGO IMPORTI STATO DI AVANZAMENTO LAVORI N. 2 ()"},
                    TitleCase{8, 4, 91000, 100000, "RIEPILOGO IMPORTI STATO DI AVANZAMENTO LAVORI FINALE (91,00%)"}));

// ---- S.A.L. emission

class EmissionTest : public EconomicSummaryTest {
 protected:
  // A driving row in full and a private driven row at 4 000 of its 10 000.
  void AddStage(bool KeepRule) {
    // KeepRule true switches off the special treatment of unfinished private works. The finished
    // works (1 234) and all works (9 999) differ on purpose, so a test sees which of the two
    // fields was read.
    SetDati({{"TIPOLOGIA", int32_t(1)}, {"NONAPPLICAREREGOLESALSB", KeepRule}, {"SAL2TOTALEGENERALE", 50000.0},
             {"SAL2IMPONIBILELAVORITRAINATIPP_DONE", 1234.0}, {"SAL2IMPONIBILELAVORITRAINATIPP", 9999.0},
             {"SAL2TOTALEALTRIINTERVENTIIVATO", 800.0}});
    const int64_t unit = AddUnit("Appartamento 1", "3");
    // Estimate and stage amount are equal, so this work counts as finished and its amounts enter
    // the totals whether or not the rule applies.
    AddWork(1, "ECOBONUS1", 0, {{"PREVENTIVOIMPONIBILE", 30000.0}, {"SAL2IMPONIBILE", 30000.0},
                                {"SAL2IMPORTOAMMESSO", 40000.0}, {"SAL2IMPORTONONAMMESSO", 5000.0},
                                {"SAL2DETRAZIONEAMMESSA", 44000.0}});
    // 4 000 of 10 000 is unfinished. The row still has admitted, non-admitted and deduction
    // amounts stored, so leaving them out must be the report's doing.
    AddWork(4, "TRAINATI1", unit, {{"PREVENTIVOIMPONIBILE", 10000.0}, {"SAL2IMPONIBILE", 4000.0},
                                   {"SAL2IVA", 400.0}, {"SAL2IMPORTOTOTALE", 4400.0},
                                   {"SPESAAMMISSIBILEMAX", 9000.0}, {"SAL2IMPORTOAMMESSO", 4400.0},
                                   {"SAL2IMPORTONONAMMESSO", 700.0}, {"SAL2DETRAZIONEAMMESSA", 4840.0}});
    // One other work on the common parts and one in the unit, enough for both tables of other
    // interventions wherever the report prints them.
    AddWork(100, "ALTRO", 0, {{"SAL2IMPONIBILE", 800.0}});
    AddWork(101, "ALTRO", unit, {{"SAL2IMPONIBILE", 300.0}});
  }
};

TEST_F(EmissionTest, UnfinishedPrivateRowShowsFourAmountsAndCountsInNoAdmittedTotal) {
  AddStage(false);
  const Cells cells = Compose(26, 3, 0, false);
  const int unit = cells.Captioned(QStringLiteral("INTERVENTI TRAINATI - Appartamento 1 (sub. 3)"));
  ASSERT_NE(unit, 0);
  EXPECT_EQ(cells.Row(unit, 2, 8), (std::vector<QString>{"Lavori TRAINATI1 4", Money(4000), Money(400), Money(4400),
                                                          Money(9000), "", "", ""}));
  // The totals leave the last three columns empty as well, not at zero, since no work of the table
  // contributes to them.
  EXPECT_EQ(cells.Row(unit, 3, 8),
            (std::vector<QString>{"TOTALI", Money(4000), Money(400), Money(4400), Money(9000), "", "", ""}));
  EXPECT_EQ(cells.Text(unit, 1, 1), QStringLiteral("IMPORTO LAVORI S.A.L. 2"));
  for (const char* absent : {"ALTRI INTERVENTI SU PARTI COMUNI", "ALTRI INTERVENTI - Appartamento 1 (sub. 3)"})
    EXPECT_EQ(cells.Captioned(QString::fromUtf8(absent)), 0) << absent;
  EXPECT_EQ(cells.WithLabel(0, QStringLiteral("ALTRE TIPOLOGIE DI INTERVENTO")), 0);
  // T2's private row reads the finished works.
  const int t2 = cells.WithLabel(3, QStringLiteral("TOTALE INTERVENTI TRAINATI SULLE PARTI PRIVATE"));
  ASSERT_NE(t2, 0);
  EXPECT_EQ(cells.Text(t2, 3, 1), Money(1234));
  const int t5 = cells.WithLabel(0, QStringLiteral("TOTALE IMPORTI AMMESSI"));
  // 45 000 is the stage total of 50 000 less the 5 000 not admitted, and 49 500 is 110 % of that.
  // The driving work's stored amounts would give 40 000 and 44 000 instead, and the unfinished
  // work's 700 is not deducted.
  EXPECT_EQ(cells.Row(t5, 0, 2), (std::vector<QString>{"TOTALE IMPORTI AMMESSI", Money(45000)}));
  EXPECT_EQ(cells.Row(t5, 1, 2), (std::vector<QString>{"TOTALE IMPORTI NON AMMESSI", Money(5000)}));
  EXPECT_EQ(cells.Row(t5, 2, 2), (std::vector<QString>{"TOTALE DETRAZIONI SPETTANTI", Money(49500)}));
}

TEST_F(EmissionTest, RuleSwitchedOffPrintsTheRowInFull) {
  // Same data as the test before with the rule off: the unfinished row shows all seven amounts and
  // its 700 joins the 5 000 not admitted, giving 5 700.
  AddStage(true);
  const Cells cells = Compose(26, 3, 0, false);
  const int unit = cells.Captioned(QStringLiteral("INTERVENTI TRAINATI - Appartamento 1 (sub. 3)"));
  EXPECT_EQ(cells.Row(unit, 2, 8), (std::vector<QString>{"Lavori TRAINATI1 4", Money(4000), Money(400), Money(4400),
                                                          Money(9000), Money(4400), Money(700), Money(4840)}));
  const int t5 = cells.WithLabel(0, QStringLiteral("TOTALE IMPORTI AMMESSI"));
  EXPECT_EQ(cells.Text(t5, 1, 1), Money(5700));
}

TEST_F(EmissionTest, PlainSalShowsOtherInterventionsAndStoredDeductions) {
  AddStage(false);
  // Kind 7 prints the same stage as an ordinary progress report. The emission's treatment does not
  // apply even with the rule on: other interventions are shown, T2 reads all private works (9 999)
  // and deductions are summed as stored, 44 000 + 4 840.
  const Cells cells = Compose(7, 3);
  EXPECT_NE(cells.Captioned(QStringLiteral("ALTRI INTERVENTI SU PARTI COMUNI")), 0);
  EXPECT_NE(cells.Captioned(QStringLiteral("ALTRI INTERVENTI - Appartamento 1 (sub. 3)")), 0);
  EXPECT_NE(cells.WithLabel(0, QStringLiteral("ALTRE TIPOLOGIE DI INTERVENTO")), 0);
  const int t2 = cells.WithLabel(3, QStringLiteral("TOTALE INTERVENTI TRAINATI SULLE PARTI PRIVATE"));
  EXPECT_EQ(cells.Text(t2, 3, 1), Money(9999));
  const int t5 = cells.WithLabel(0, QStringLiteral("TOTALE IMPORTI AMMESSI"));
  EXPECT_EQ(cells.Text(t5, 2, 1), Money(44000 + 4840));
}

TEST_F(EmissionTest, ProjectAgainstStageComparesTheFinishedPrivateWorks) {
  AddStage(false);
  // Added to the values of AddStage, whose 1 234 of finished private works stays in force and
  // enters the stage column below.
  SetDati({{"PREVENTIVOIMPONIBILELAVORITRAINANTI", 30000.0}, {"PREVENTIVOIVATRAINANTI", 3000.0},
           {"SAL2IMPONIBILELAVORITRAINANTI", 15000.0}, {"SAL2IMPONIBILESPESETRAINANTI", 500.0},
           {"PREVENTIVOIMPONIBILELAVORITRAINATIPP_DONE_SAL2", 100.0}, {"PREVENTIVOIVATRAINATIPP_DONE_SAL2", 10.0},
           {"PREVENTIVOIMPONIBILESPESETRAINATIPP_DONE_SAL2", 1.0}, {"SAL2IVATRAINATIPP_DONE", 120.0}});
  const Cells cells = Compose(7, 3);
  int t4 = 0;
  // This table is found by the heading of its second column.
  for (int id : cells.Tables())
    if (cells.Text(id, 0, 1) == QStringLiteral("PROGETTO")) t4 = id;
  ASSERT_NE(t4, 0);
  EXPECT_EQ(cells.Row(t4, 0, 3), (std::vector<QString>{"INTERVENTI SUPERBONUS", "PROGETTO", "S.A.L."}));
  // Each amount is works plus VAT plus expenses: 30 000 + 3 000 for the project and 15 000 + 500
  // for the stage.
  EXPECT_EQ(cells.Row(t4, 1, 3), (std::vector<QString>{"TOTALE INTERVENTI TRAINANTI", Money(33000), Money(15500)}));
  // The project column takes the estimate of the finished private works alone, 100 + 10 + 1,
  // against 1 234 + 120 at the stage, so both columns cover the same works.
  EXPECT_EQ(cells.Row(t4, 3, 3),
            (std::vector<QString>{"TOTALE INTERVENTI TRAINATI SULLE PARTI PRIVATE", Money(111), Money(1354)}));
  EXPECT_EQ(cells.Row(t4, 4, 3), (std::vector<QString>{"TOTALI", Money(33111), Money(16854)}));
  // 15 000 + 1 234 done of 30 000 + 100.
  EXPECT_TRUE(Text().contains(QStringLiteral("RIEPILOGO IMPORTI STATO DI AVANZAMENTO LAVORI N. 2 (53,93%)")));
}

// ---- title block and table counter

TEST_F(EconomicSummaryTest, FrontispieceLeavesTheTitleToAPositiveCounter) {
  // With the frontispiece on, a report that starts at Counter 0 leaves its title out, even though
  // Title is true. A positive Counter brings the title back.
  SetRow(11, {{"FRONTESPIZIO", "true"}});
  AddWork(1, "ECOBONUS1", 0, {{"PREVENTIVOIMPONIBILE", 1000.0}});
  Compose(11, 1, 0, true);
  EXPECT_FALSE(Text().contains(QStringLiteral("Riepilogo 11")));
  const Cells cells = Compose(11, 1, 4, true);
  EXPECT_TRUE(Text().startsWith(QStringLiteral("Riepilogo 11")));
  EXPECT_EQ(Logic->cTitoloStampa, QStringLiteral("Riepilogo 11"));
  // Numbering goes on from the given Counter: after 4 the first table is 5, and the answer is the
  // id of the last one.
  EXPECT_EQ(cells.Tables().front(), 5);
  EXPECT_EQ(cells.Text(5, 0, 0), QStringLiteral("INTERVENTI TRAINANTI"));
  EXPECT_EQ(Result, cells.Tables().back());
}

// ---- fees annex

struct AnnexCase {
  // Options is the IDSTAMPA of the options row that must be current while the fees table is
  // composed.
  int Kind, Stage, Options;
};

class AnnexCases : public EconomicSummaryTest, public testing::WithParamInterface<AnnexCase> {};

TEST_P(AnnexCases, SplitByCategoriesAppendsTheFeesTableOnItsOptions) {
  const AnnexCase& c = GetParam();
  // The value 2 selects the split of expenses by categories, the condition for the annex.
  SetDati({{"MODALITARIPARTIZIONESPESE", int32_t(2)}});
  std::vector<std::tuple<int, int, int>> calls;
  SetTechnicalFeesTable([&calls](PrintFormLogic& Form, int Stage, int Counter) {
    // The current options row is read inside the call, because the report moves back to its own
    // row afterwards.
    calls.emplace_back(Stage, Counter, Form.CorvaneTableGESTIONESTAMPE().FieldByName("IDSTAMPA")->AsInteger());
    return Counter + 2;
  });
  Compose(c.Kind, c.Stage, 0, true);
  // A progress report has one summary table more than the estimate, the comparison of project and
  // stage.
  const int summaryTables = c.Stage == 1 ? 3 : 4;
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], std::make_tuple(c.Stage, summaryTables + 1, c.Options));
  EXPECT_EQ(Result, summaryTables + 3);
  // Row and title must both be those of the printed kind again, or whatever runs next would use
  // the options of the annex.
  EXPECT_EQ(Logic->CorvaneTableGESTIONESTAMPE().FieldByName("IDSTAMPA")->AsInteger(), c.Kind);
  EXPECT_EQ(Logic->cTitoloStampa, QStringLiteral("Riepilogo ") + QString::number(c.Kind));
}

INSTANTIATE_TEST_SUITE_P(Table, AnnexCases,
                         testing::Values(AnnexCase{11, 1, 32}, AnnexCase{6, 2, 33}, AnnexCase{7, 3, 34},
                                         AnnexCase{8, 4, 35}));

TEST_F(EconomicSummaryTest, FailingFeesTablePassesOnWithTheOptionsBackOnThePrintedKind) {
  SetDati({{"MODALITARIPARTIZIONESPESE", int32_t(2)}});
  // Thrown while the annex's options row is current, so the step back to row 7 has to happen
  // during unwinding as well.
  SetTechnicalFeesTable([](PrintFormLogic&, int, int) -> int { throw std::runtime_error("compenso"); });
  EXPECT_THROW(Compose(7, 3), std::runtime_error);
  EXPECT_EQ(Logic->CorvaneTableGESTIONESTAMPE().FieldByName("IDSTAMPA")->AsInteger(), 7);
}

TEST_F(EconomicSummaryTest, SplitByAmountsHasNoAnnex) {
  // The split is left as the fixture sets it. The flag shows that the installed hook is not even
  // called, which the answer alone would not reveal.
  bool called = false;
  SetTechnicalFeesTable([&called](PrintFormLogic&, int, int Counter) {
    called = true;
    return Counter;
  });
  Compose(11, 1);
  EXPECT_FALSE(called);
}

// ---- registration

TEST_F(EconomicSummaryTest, RegisteredKindsComposeTheirStage) {
  RegisterEconomicSummaryReport();
  for (int kind : {11, 6, 7, 8}) {
    Show(kind);
    ProgramExcelCells().ExcelCells.clear();
    ProgramExcelCells().ExcelOutput = true;
    Logic->Toc1.SetTerBuffer(QByteArray());
    // The routine gets the arguments listed for the kind, as no stage is passed here. The heading
    // then tells whether they led to the estimate or to a progress report.
    FindReportRoutine(kind)(*Logic, FindPrintKind(kind)->Args);
    ProgramExcelCells().ExcelOutput = false;
    EXPECT_TRUE(Text().contains(kind == 11 ? QStringLiteral("RIEPILOGO IMPORTI DI PROGETTO")
                                           : QStringLiteral("RIEPILOGO IMPORTI STATO DI AVANZAMENTO LAVORI")))
        << kind;
  }
  // The registry is global, so the routines are taken out again for the tests that follow.
  for (int kind : {11, 6, 7, 8}) RegisterReportRoutine(kind, {});
}

// ---- failures

TEST_F(EconomicSummaryTest, MissingFieldReachesTheCallerWithTheTablesClosed) {
  AddWork(1, "ECOBONUS1", 0, {{"PREVENTIVOIMPONIBILE", 1000.0}});
  // The dossier's own tables are closed so that the structure of INTERVENTI can be changed.
  Doc->CorvaneTableINTERVENTI->Close();
  Doc->CorvaneTableUNITA->Close();
  {
    // The inner block destroys the query before the report runs, so it cannot be what holds the
    // files in the lock check below.
    corvane::TCorvaneQuery query(nullptr);
    query.SetDatabaseName(Work());
    // The dropped field belongs to stage 3, which is therefore the stage composed below.
    query.SQL().Add("ALTER TABLE INTERVENTI DROP SAL2IMPORTOAMMESSO");
    query.ExecSQL();
  }
  std::string message;
  try {
    Compose(7, 3);
  } catch (const corvane::EDatabaseError& e) {
    message = e.what();
  }
  // The message has to name the field, so the engine's error must arrive as it was raised and not
  // be replaced on the way.
  EXPECT_NE(message.find("SAL2IMPORTOAMMESSO"), std::string::npos) << message;
  EXPECT_NE(message.find("not found"), std::string::npos) << message;
  for (const char* table : {"INTERVENTI", "UNITA"})
    for (const char* ext : {".DAT", ".IDX"}) {
      const QString file = QString::fromStdString(corvane::ResolveOSFileName(Work() + "/" + table + ext));
      ASSERT_TRUE(QFile::exists(file)) << file.toStdString();
      // An exclusive lock can be had when nobody holds the file any more, so this shows that the
      // failed report closed its tables.
      EXPECT_TRUE(ChildLocksExclusively(file.toStdString())) << table << ext;
    }
}

// ---- output

TEST_F(EconomicSummaryTest, SpreadsheetOfTheEstimateHoldsEveryTableCell) {
  AddCondominium();
  RegisterEconomicSummaryReport();
  // TIPOSTAMPA 3 asks for the spreadsheet; this test goes through Print, so the report must be
  // registered first.
  SetRow(11, {{"TIPOSTAMPA", "3"}});
  Show(11);
  ASSERT_TRUE(Logic->Print());
  // Copied at once, since any later printing may change the shared recorder.
  const std::vector<TCelle4Excel> recorded = ProgramExcelCells().ExcelCells;
  for (int kind : {11, 6, 7, 8}) RegisterReportRoutine(kind, {});
  ASSERT_FALSE(Logic->cPathFileOutput.isEmpty());
  const Workbook book(Logic->cPathFileOutput);
  // Amounts carry the currency text, so every cell stays a text.
  QStringList texts;
  // Empty cells are left out on both sides. The workbook and the recorder list their cells in
  // different orders, so the texts are sorted and compared as a whole, duplicates included.
  for (auto c = book.Cells.begin(); c != book.Cells.end(); ++c)
    if (!book.Text(c.key()).isEmpty()) texts << book.Text(c.key());
  QStringList written;
  for (const TCelle4Excel& cell : recorded)
    if (!cell.cValore.isEmpty()) written << cell.cValore;
  // Keeps the comparison from passing on two empty or nearly empty lists.
  EXPECT_GT(written.size(), 40);
  texts.sort();
  written.sort();
  EXPECT_EQ(texts, written);
  // Optional: when the variable names a folder, the same summary is also printed as a PDF and
  // copied there for viewing. Nothing is checked in this part.
  const QString pictures = qEnvironmentVariable("ARV_PRINT_FORM_PICTURES");
  if (!pictures.isEmpty()) {
    SetRow(11, {{"TIPOSTAMPA", "1"}, {"ALLINEAMENTOSTAMPA", "2"}});
    // The routines were taken out above, so they are registered again for this second print and
    // removed once more after it.
    RegisterEconomicSummaryReport();
    Show(11);
    Logic->Print();
    QFile::copy(Logic->cPathFileOutput, QDir(pictures).filePath(QStringLiteral("economic_summary.pdf")));
    for (int kind : {11, 6, 7, 8}) RegisterReportRoutine(kind, {});
  }
}

}  // namespace
}  // namespace arv
