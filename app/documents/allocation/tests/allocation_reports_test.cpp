// The summary and the detail of a stage's allocation over the units, on
// allocations computed by the amount engine in the test.
#include "app/documents/allocation/allocation_reports.h"

#include <gtest/gtest.h>

#include "allocation_report_fixture.h"
#include "app/store/number_texts.h"

namespace arv {
namespace {

class AllocationSummaryTest : public AllocationReportTest {};

// Two units share one work by 600 and 400 thousandths. The printed amounts are compared with the
// stored ones, which proves the columns, and then with figures worked out by hand, which proves
// the allocation behind them.
TEST_F(AllocationSummaryTest, UnitRowsReadTheStoredStageAmountsAndTheTotalsRowAddsThem) {
  const int64_t s1 = AddSubject("Rossi", "Anna", "RSSNNA80A41H501U"), s2 = AddSubject("Bruni", "Luca");
  AddNamedUnit("Appartamento 1", 600,
               {{"FOGLIO", std::string("5")}, {"MAPPALE", std::string("210")}, {"SUB", std::string("4")},
                {"IDSOGGETTIBENEFICIARI", Id(s1) + "<50>;" + Id(s2) + "<50>"}});
  AddNamedUnit("Negozio", 400, {{"MAPPALE", std::string("77")}, {"SUB", std::string("2")}});
  AddIntervention("ECOBONUS1", 0, Stage1(20000, 2000, 65));
  Allocate(1);
  // The counter passed in is the last table number already used and the result is the last one
  // written, so one table after 0 returns 1.
  const int last = PrintAllocationSummary(Target(5), 1, 0);
  EXPECT_EQ(last, 1);
  EXPECT_EQ(Title, QStringLiteral("Ripartizione delle spese"));
  const std::vector<WrittenTable> tables = Tables();
  ASSERT_EQ(tables.size(), 1u);
  const WrittenTable& t = tables[0];
  ASSERT_EQ(t.Texts.size(), 4u);
  EXPECT_EQ(t.Texts[0], (QStringList{"", "MILLESIMI\nINVOLUCRO", "MILLESIMI\nIMPIANTI", "IMPONIBILE", "IVA", "TOTALE",
                                     "IMPORTO\nAMMESSO", "IMPORTO\nNON AMMESSO", "DETRAZIONE SPETTANTE"}));
  EXPECT_TRUE(t.Bold[0]);
  // The caption leaves out what is missing: Bruni has no tax code and so no brackets, and the unit
  // below has no sheet number and starts from the parcel. The shares come from the "<50>" after
  // each subject's id.
  EXPECT_EQ(t.Texts[1][0], QStringLiteral("Appartamento 1 (foglio 5, p.lla 210, sub. 4) - Rossi Anna "
                                          "(RSSNNA80A41H501U): 50% - Bruni Luca: 50%"));
  EXPECT_EQ(t.Texts[2][0], QStringLiteral("Negozio (p.lla 77, sub. 2)"));
  EXPECT_FALSE(t.Bold[1]);
  // Every figure is the one the allocation stored, in the column its heading names.
  auto units = FixtureTable("UNITA");
  // Row 0 holds the headings, so the first stored unit is compared with row 1.
  int row = 1;
  for (units->First(); !units->Eof(); units->Next(), ++row) {
    const QStringList& cells = t.Texts[row];
    EXPECT_EQ(cells[3], Money(*units, "PREVENTIVOIMPONIBILE"));
    EXPECT_EQ(cells[4], Money(*units, "PREVENTIVOIVA"));
    EXPECT_EQ(cells[5], Money(*units, "PREVENTIVOIMPORTOTOTALE"));
    EXPECT_EQ(cells[6], Money(*units, "PREVENTIVOIMPORTOAMMESSO"));
    EXPECT_EQ(cells[7], Money(*units, "PREVENTIVOIMPORTONONAMMESSO"));
    EXPECT_EQ(cells[8], Money(*units, "PREVENTIVODETRAZIONEAMMESSA"));
  }
  // The hand figures: 60% and 40% of 20.000 + 2.000.
  EXPECT_EQ(t.Texts[1].mid(1, 5), (QStringList{"600,00", "600,00", "€ 12.000,00", "€ 1.200,00", "€ 13.200,00"}));
  // 400 of 1000 thousandths: 20000 gives 8000, 2000 of VAT gives 800, together 8800.
  EXPECT_EQ(t.Texts[2].mid(1, 5), (QStringList{"400,00", "400,00", "€ 8.000,00", "€ 800,00", "€ 8.800,00"}));
  // The totals row comes last and adds the units: 12000 + 8000 = 20000 and 1200 + 800 = 2000.
  EXPECT_EQ(t.Texts[3].mid(0, 6),
            (QStringList{"TOTALE", "1.000,00", "1.000,00", "€ 20.000,00", "€ 2.000,00", "€ 22.000,00"}));
  for (size_t r = 0; r < t.Texts.size(); ++r) EXPECT_EQ(t.RowWidth(r), 14900) << r;
}

// The number of decimals is a setting used when UNITA is created, so changing it has no effect on
// the table already there. The test drops the table, changes the setting and creates it again.
TEST_F(AllocationSummaryTest, ThousandthsKeepTheirThreeDecimalsInRowsAndTotals) {
  // The document's own cursor has to let go of the table before it is dropped; it is opened again
  // on the new table further down.
  Doc->CorvaneTableUNITA->Close();
  Run("DROP TABLE UNITA");
  Run("UPDATE IMPOSTAZIONI SET MILLESIMIDECIMALI=3");
  corvane::TCorvaneTable& settings = Opened("IMPOSTAZIONI");
  settings.First();
  CreateUnitaTable(Folder.Path(), *Session, settings);
  settings.Close();
  OpenWindowTable(*Doc->CorvaneTableUNITA, "UNITA", "");
  // Three equal units of 333.333 add up to 999.999 and not to 1000. The work of 3000 still divides
  // into 1000 each, because the share is taken on the sum of the thousandths.
  for (const char* name : {"A", "B", "C"}) AddNamedUnit(name, 333.333);
  AddIntervention("ECOBONUS1", 0, Stage1(3000, 0));
  Allocate(1);
  PrintAllocationSummary(Target(5), 1, 0);
  const WrittenTable t = Tables().at(0);
  EXPECT_EQ(t.Texts[1].mid(1, 3), (QStringList{"333,333", "333,333", "€ 1.000,00"}));
  // Row 4 is the totals row, after the headings and three units. Two decimals would show 1.000,00
  // here and hide the missing thousandth.
  EXPECT_EQ(t.Texts[4].mid(1, 3), (QStringList{"999,999", "999,999", "€ 3.000,00"}));
}

// The stage total and the estimate total written to DATI, with the text expected in the percentage
// cell of the totals row.
struct PercentCase {
  double Sal, Estimate;
  const char* Text;
};

// The total percentage comes from the two general totals in DATI, not from the rows of the units:
// 24000 / 60000 gives 40%. When either total is zero the cell stays empty, which also avoids
// dividing by a zero estimate.
TEST_F(AllocationSummaryTest, TheWorksPercentageTotalIsTheStageShareOfTheEstimate) {
  AddNamedUnit("A", 1000);
  AddIntervention("ECOBONUS1", 0, {{"PREVENTIVOIMPONIBILE", 60000.0}, {"SAL1IMPONIBILE", 24000.0},
                                   {"SAL1IMPORTOTOTALE", 24000.0}, {"PREVENTIVOIMPORTOTOTALE", 60000.0}});
  Allocate(2);
  const PercentCase cases[] = {{24000, 60000, "40,00 %"}, {0, 60000, ""}, {24000, 0, ""}};
  for (const PercentCase& c : cases) {
    // DATI is changed before Target is called, because Target refreshes the row that the report
    // reads.
    SetDati({{"SAL1TOTALEGENERALE", c.Sal}, {"PREVENTIVOTOTALEGENERALE", c.Estimate}});
    // The control keeps what was written before, so it is emptied for Tables().at(0) to be the
    // table of the present case.
    Ter.SetTerBuffer(QByteArray());
    PrintAllocationSummary(Target(15), 2, 0);
    const WrittenTable t = Tables().at(0);
    // From stage 2 the summary has twelve columns against the nine of stage 1, the last being the
    // percentage of the works.
    ASSERT_EQ(t.Texts[0].size(), 12);
    EXPECT_EQ(t.Texts[0][11], QStringLiteral("% LAVORI"));
    EXPECT_EQ(t.Texts[2][11], QString::fromUtf8(c.Text)) << c.Sal << " " << c.Estimate;
    // The unit's own share, as stored.
    auto units = FixtureTable("UNITA");
    // The allocation ran once before the loop, so the unit's own percentage stays the same in all
    // three cases while the total changes.
    units->First();
    EXPECT_EQ(t.Texts[1][11], FormatAmount(FloatFormat::Number, 18, 2, units->FieldByName("SAL1PERCLAVORI")->AsFloat(),
                                           false, true));
  }
}

// With no units the counter comes back unchanged and no empty table is written.
TEST_F(AllocationSummaryTest, NoUnitsGiveTheTitleAlone) {
  EXPECT_EQ(PrintAllocationSummary(Target(5), 1, 0), 0);
  EXPECT_TRUE(Tables().empty());
  EXPECT_EQ(Outline(), QStringList{"Ripartizione delle spese"});
}

// The frontispiece option drops the title only while the document is still empty. Later reports
// written into the same control print it again, to separate them from what comes before.
TEST_F(AllocationSummaryTest, TheFrontispieceLeavesOutTheTitleOfANewDocumentAndChainedCallsCountOn) {
  SetOptions({{"FRONTESPIZIO", "True"}});
  AddNamedUnit("A", 1000);
  AddIntervention("ECOBONUS1", 0, Stage1(100, 0));
  Allocate(1);
  EXPECT_EQ(PrintAllocationSummary(Target(5), 1, 0), 1);
  EXPECT_EQ(Outline(), QStringList{"<table 1>"});
  EXPECT_TRUE(Title.isEmpty());
  // The result of one report is the counter for the next: the detail receives 1 and numbers its
  // table 2.
  EXPECT_EQ(PrintAllocationDetail(Target(14), 1, 1), 2);
  // The counter is taken as given and not worked out from the document: 7 makes the next table 8
  // although only two exist.
  EXPECT_EQ(PrintAllocationSummary(Target(5), 1, 7), 8);
  EXPECT_EQ(Outline(), (QStringList{"<table 1>", "Ripartizione delle spese", "<table 2>", "Ripartizione delle spese",
                                    "<table 8>"}));
}

class AllocationDetailTest : public AllocationReportTest {};

// One unit's description, parcel and sub, with the caption expected for them; an empty text stands
// for a missing value.
struct CaptionCase {
  const char* Description;
  const char* Parcel;
  const char* Sub;
  const char* Caption;
};

// The four cases cover parcel and sub present or missing. The spacing differs on purpose of the
// check: "SUB.7" after a parcel, "SUB. 7" alone. The sheet number is stored for all four units and
// must not appear, and accented letters must become capitals too.
TEST_F(AllocationDetailTest, CaptionsAreInCapitalsWithParcelAndSub) {
  const CaptionCase cases[] = {{"Appartamento", "45", "7", "APPARTAMENTO (P.LLA 45, SUB.7)"},
                               {"Box", "", "7", "BOX (SUB. 7)"},
                               {"Cantina", "12", "", "CANTINA (P.LLA 12)"},
                               {"Unità commerciale", "", "", "UNITÀ COMMERCIALE"}};
  for (const CaptionCase& c : cases)
    AddNamedUnit(c.Description, 250,
                 {{"FOGLIO", std::string("9")}, {"MAPPALE", std::string(c.Parcel)}, {"SUB", std::string(c.Sub)}});
  AddIntervention("ECOBONUS1", 0, Stage1(1000, 100));
  Allocate(1);
  // The detail writes one table per unit, so four units starting from 0 end at 4.
  EXPECT_EQ(PrintAllocationDetail(Target(14), 1, 0), 4);
  const std::vector<WrittenTable> tables = Tables();
  ASSERT_EQ(tables.size(), 4u);
  for (size_t k = 0; k < tables.size(); ++k) {
    EXPECT_EQ(tables[k].Id, static_cast<int>(k + 1));
    EXPECT_EQ(tables[k].Texts[0], QStringList{QString::fromUtf8(cases[k].Caption)});
    EXPECT_EQ(tables[k].Widths[0], std::vector<int>{14900});
    EXPECT_TRUE(tables[k].Bold[0]);
    EXPECT_EQ(tables[k].Texts[1].size(), 8);
    EXPECT_EQ(tables[k].RowWidth(1), 14900);
  }
}

// Unit A has 700 thousandths of a shared work and a second work of its own. The printed rows must
// follow the stored ones in order, and those without a description must leave no gap between the
// others.
TEST_F(AllocationDetailTest, RowsAreTheStoredOnesTotalsEmphasisedAndEmptyDescriptionsSkipped) {
  const int64_t s1 = AddSubject("Verdi", "Ugo");
  const int64_t a = AddNamedUnit("A", 700, {{"IDSOGGETTIBENEFICIARI", Id(s1)}});
  AddNamedUnit("B", 300);
  AddIntervention("ECOBONUS1", 0, Stage1(20000, 2000, 65));
  AddIntervention("TRAINATI1", a, Stage1(5000, 500, 65));
  Allocate(1);
  PrintAllocationDetail(Target(14), 1, 0);
  const std::vector<WrittenTable> tables = Tables();
  ASSERT_EQ(tables.size(), 2u);
  EXPECT_EQ(tables[0].Texts[0], QStringList{"A - VERDI UGO"});
  EXPECT_EQ(tables[0].Texts[1],
            (QStringList{"", "IMPONIBILE", "IVA", "TOTALE", "SPESA AMMISSIBILE", "IMPORTO\nAMMESSO",
                         "IMPORTO\nNON AMMESSO", "DETRAZIONE SPETTANTE"}));
  // The rows of the unit as the allocation stored them, empty ones last.
  auto detail = FixtureTable("DETTAGLIOUNITA");
  detail->SetFilter("IDUNITA=" + Id(a));
  detail->SetFiltered(true);
  QList<QStringList> stored;
  for (detail->First(); !detail->Eof(); detail->Next()) {
    const QString description = QString::fromStdString(detail->FieldByName("DESCRIZIONE")->AsString());
    if (description.isEmpty()) continue;
    QStringList row{description};
    for (const char* f : {"IMPONIBILE", "IVA", "IMPORTOTOTALE", "SPESAAMMISSIBILEMAX", "IMPORTOAMMESSO",
                          "IMPORTONONAMMESSO", "DETRAZIONEAMMESSA"})
      row << Money(*detail, f);
    stored << row;
  }
  const int written = static_cast<int>(stored.size());
  ASSERT_GE(written, 3);
  // The table has two heading rows before the data. If it held just those and the written rows, no
  // stored row would have been empty and the skipping would go untested.
  ASSERT_LT(written + 2, static_cast<int>(tables[0].Texts.size())) << "no empty row was skipped";
  for (int k = 0; k < written; ++k) {
    EXPECT_EQ(tables[0].Texts[2 + k], stored[k]) << k;
    EXPECT_EQ(tables[0].Bold[2 + k], stored[k][0].startsWith(QLatin1String("TOTALE"))) << k;
  }
  EXPECT_EQ(stored.back()[0], QStringLiteral("TOTALE A"));
  // The skipped rows still take up space at the end of the table, where they stay blank.
  for (size_t r = 2 + written; r < tables[0].Texts.size(); ++r)
    EXPECT_EQ(tables[0].Texts[r].join(QString()), QString()) << r;
  // Row 3 is the second data row, the work belonging to A alone: its 5000 goes to A in full,
  // without the 700 thousandths.
  EXPECT_EQ(tables[0].Texts[3][1], QStringLiteral("€ 5.000,00"));
}

// Two empty cases that must not be confused: with no detail rows at all the report writes its
// title alone, while a unit without rows among others that have them keeps its own table.
TEST_F(AllocationDetailTest, AUnitWithoutRowsKeepsItsCaptionAndHeadingsAndNoRowsGiveTheTitleAlone) {
  EXPECT_EQ(PrintAllocationDetail(Target(14), 1, 0), 0);
  EXPECT_EQ(Outline(), QStringList{"Ripartizione delle spese"});
  const int64_t a = AddNamedUnit("A", 1000);
  AddIntervention("TRAINATI1", a, Stage1(100, 0));
  Allocate(1);
  // A unit added after the allocation has no rows of its own.
  AddNamedUnit("Soffitta", 0);
  Ter.SetTerBuffer(QByteArray());
  EXPECT_EQ(PrintAllocationDetail(Target(14), 1, 0), 2);
  const WrittenTable t = Tables().at(1);
  ASSERT_EQ(t.Texts.size(), 2u);
  EXPECT_EQ(t.Texts[0], QStringList{"SOFFITTA"});
  EXPECT_EQ(t.Texts[1].size(), 8);
}

// The first work has reached 400 of 1000 and the second 800 of 800. Blanking must hit the first
// and spare the second, while the ALTRO work is dropped even though it is finished.
TEST_F(AllocationDetailTest, TheEmissionLeavesOutOtherWorksAndBlanksUnfinishedPrivateDrivenWorks) {
  const int64_t a = AddNamedUnit("A", 1000);
  // Sets the estimate and the second stage's amount without VAT, so taxable amount and total are
  // the same.
  const auto sal = [](double Project, double Stage) {
    return ColumnValues{{"PREVENTIVOIMPONIBILE", Project}, {"PREVENTIVOIMPORTOTOTALE", Project},
                        {"SAL2IMPONIBILE", Stage},       {"SAL2IMPORTOTOTALE", Stage},
                        {"PERCDETRAZIONE", 65.0}};
  };
  AddIntervention("TRAINATI1", a, sal(1000, 400));
  AddIntervention("TRAINATI2", a, sal(800, 800));
  AddIntervention("ALTRO", a, sal(300, 300));
  Allocate(3);
  // The amounts are allocated once, before the loop. The flag changes what is printed, and ALTRO
  // must stay out with either value.
  for (const bool keepAll : {false, true}) {
    SetDati({{"NONAPPLICAREREGOLESALSB", keepAll}});
    Ter.SetTerBuffer(QByteArray());
    PrintAllocationDetail(Target(26), 3, 0);
    const WrittenTable t = Tables().at(0);
    QStringList descriptions;
    for (size_t r = 2; r < t.Texts.size(); ++r) descriptions << t.Texts[r][0];
    EXPECT_FALSE(descriptions.contains(QStringLiteral("Lavori ALTRO"))) << descriptions.join(u'|').toStdString();
    ASSERT_EQ(t.Texts[2][0], QStringLiteral("Lavori TRAINATI1"));
    ASSERT_EQ(t.Texts[3][0], QStringLiteral("Lavori TRAINATI2"));
    EXPECT_EQ(t.Texts[1].size(), 8);  // no S.A.L. columns in an emission
    // Column 3 is the total of the work done, which is printed in both cases; the blanking
    // concerns the admitted and not admitted amounts and the deduction.
    EXPECT_EQ(t.Texts[2][3], QStringLiteral("€ 400,00"));
    EXPECT_EQ(t.Texts[2][5].isEmpty(), !keepAll);
    // With the flag set it is enough that one of the two cells has a text; without it both must be
    // empty.
    EXPECT_EQ(t.Texts[2][6].isEmpty() && t.Texts[2][7].isEmpty(), !keepAll);
    EXPECT_FALSE(t.Texts[3][5].isEmpty());
    EXPECT_FALSE(t.Texts[3][7].isEmpty());
  }
}

}  // namespace
}  // namespace arv
