/*
 * Checks the spending caps report by printing it from rows written straight into the dossier and
 * reading back the cells it recorded. A test first sets the building type and adds its units and
 * works, then calls Compose, which prints once, hands back the cells and leaves the returned table
 * counter in Result. The expectations cover which tables appear and in what order, their
 * numbering, headings and widths, and when the title is written.
 */
#include "app/documents/reports/spending_caps_report.h"

#include <gtest/gtest.h>

#include "app/documents/print/report_routines.h"
#include "recorded_cells.h"
#include "report_dossier_fixture.h"

namespace arv {
namespace {

class SpendingCapsTest : public ReportDossierTest {
 protected:
  // Row 3 starts with the frontispiece on, which decides about the title when the counter is 0;
  // the last test turns it off.
  void SetUp() override {
    ReportDossierTest::SetUp();
    SetRow(3, {{"FONTNAME", "Arial"}, {"FONTSIZE", "9"}, {"FRONTESPIZIO", "true"},
               {"DESCRIZIONE", "Massimali di spesa"}});
  }
  // The caps go in as finished figures and no stage is recomputed, so the cells can be compared
  // with the very numbers passed here.
  static Values Caps(double PerUnit, int Units, double Max, double Deduction) {
    return {{"SPESAAMMISSIBILEUNI", PerUnit}, {"NUMUNITA", int32_t(Units)}, {"SPESAAMMISSIBILEMAX", Max},
            {"DETRAZIONEMAX", Deduction}};
  }
  // Recording is on only while the report prints, and the earlier cells, title and text are
  // emptied first, so that what a test reads comes from this one composition.
  Cells Compose(int Counter) {
    Show(3);
    Logic->cTitoloStampa.clear();
    ProgramExcelCells().ExcelCells.clear();
    ProgramExcelCells().ExcelOutput = true;
    Logic->Toc1.SetTerBuffer(QByteArray());
    Result = PrintSpendingCaps(*Logic, Counter);
    ProgramExcelCells().ExcelOutput = false;
    return Cells(ProgramExcelCells().ExcelCells);
  }
  // Captions come in ascending table number, because Cells keeps its cells in an ordered map.
  std::vector<QString> Captions(const Cells& C) const {
    std::vector<QString> captions;
    for (int id : C.Tables()) captions.push_back(C.Text(id, 0, 0));
    return captions;
  }

  // The number of the last table written: a start at 5 with six tables gives 11.
  int Result = 0;
};

TEST_F(SpendingCapsTest, CondominiumHasFiveDrivingColumnsAndOneTablePerUnitNumberedAfterTheCounter) {
  SetDati({{"TIPOLOGIA", int32_t(1)}});
  const int64_t flat = AddUnit("Appartamento 1", "3"), shop = AddUnit("Negozio", "");
  AddWork(1, "ECOBONUS1", 0, Caps(40000, 2, 80000, 88000));
  AddWork(17, "TRAINATICOMUNI2", 0, Caps(0, 0, 30000, 33000));
  AddWork(4, "TRAINATI1", flat, Caps(0, 0, 5000, 5500));
  AddWork(5, "TRAINATI2", shop, Caps(0, 0, 4000, 4400));
  // 999, like 998 below, is an IDUNITA that none of the added units is meant to have.
  AddWork(6, "TRAINATI3", 999, Caps(0, 0, 1000, 1100));
  AddWork(100, "ALTRO", 0, Caps(0, 0, 2000, 1000));
  AddWork(101, "ALTRO", flat, Caps(0, 0, 800, 400));
  AddWork(102, "ALTRO", 998, Caps(0, 0, 700, 350));

  const Cells cells = Compose(5);
  EXPECT_EQ(cells.Tables(), (std::vector<int>{6, 7, 8, 9, 10, 11}));
  EXPECT_EQ(Captions(cells),
            (std::vector<QString>{"INTERVENTI TRAINANTI", "INTERVENTI TRAINATI SU PARTI COMUNI",
                                  "INTERVENTI TRAINATI - Appartamento 1 (sub. 3)", "INTERVENTI TRAINATI - Negozio",
                                  "ALTRI INTERVENTI SU PARTI COMUNI", "ALTRI INTERVENTI - Appartamento 1 (sub. 3)"}));
  EXPECT_EQ(Result, 11);

  EXPECT_EQ(cells.Width(6, 0, 0), 10000);
  EXPECT_EQ(cells.Row(6, 1, 5), (std::vector<QString>{"", "SPESA AMMISSIBILE", "Unità", "SPESA TOTALE AMMISSIBILE",
                                                       "DETRAZIONE MASSIMA"}));
  // The five widths add up to the 10000 of the caption cell. The tables with three columns give
  // 7400 to the first, which is 5600 + 1200 + 600.
  std::vector<int> widths;
  for (int c = 0; c < 5; ++c) widths.push_back(cells.Width(6, 1, c));
  EXPECT_EQ(widths, (std::vector<int>{5600, 1200, 600, 1300, 1300}));
  EXPECT_EQ(cells.Row(6, 2, 5), (std::vector<QString>{"Lavori ECOBONUS1 1", Money(40000), "2", Money(80000),
                                                       Money(88000)}));
  for (int c = 1; c < 5; ++c) EXPECT_EQ(cells.Align(6, 2, c), 2) << c;
  EXPECT_EQ(cells.Align(6, 2, 0), 0);

  // Three rows are the caption, the headings and a single work.
  for (int id : {7, 8, 9, 10, 11}) {
    EXPECT_EQ(cells.Rows(id), 3) << id;
    EXPECT_EQ(cells.Row(id, 1, 3), (std::vector<QString>{"", "SPESA TOTALE AMMISSIBILE", "DETRAZIONE MASSIMA"})) << id;
    EXPECT_EQ(cells.Width(id, 1, 0), 7400) << id;
  }
  EXPECT_EQ(cells.Row(8, 2, 3), (std::vector<QString>{"Lavori TRAINATI1 4", Money(5000), Money(5500)}));
  // A unit without its record is left out, driven or other.
  EXPECT_FALSE(Logic->Toc1.Text().contains(QStringLiteral("TRAINATI3")));
  EXPECT_FALSE(Logic->Toc1.Text().contains(QStringLiteral("ALTRO 102")));
  // With a counter above 0 the title stands first although the frontispiece is on.
  EXPECT_EQ(Logic->cTitoloStampa, QStringLiteral("Massimali di spesa"));
  EXPECT_TRUE(Logic->Toc1.Text().startsWith(QStringLiteral("Massimali di spesa")));
}

TEST_F(SpendingCapsTest, SingleUnitBuildingWritesOneDrivenTableWithoutTheCommonRows) {
  SetDati({{"TIPOLOGIA", int32_t(2)}});
  const int64_t home = AddUnit("Villetta", "1");
  AddWork(1, "ECOBONUS1", 0, Caps(50000, 1, 50000, 55000));
  AddWork(17, "TRAINATICOMUNI2", 0, Caps(0, 0, 9000, 9900));
  AddWork(4, "TRAINATI1", 0, Caps(0, 0, 3000, 3300));
  AddWork(5, "TRAINATI2", home, Caps(0, 0, 2000, 2200));
  AddWork(100, "ALTRO", 0, Caps(0, 0, 700, 350));

  const Cells cells = Compose(0);
  EXPECT_EQ(Captions(cells), (std::vector<QString>{"INTERVENTI TRAINANTI", "INTERVENTI TRAINATI SU PARTI COMUNI",
                                                   "INTERVENTI TRAINATI", "ALTRI INTERVENTI"}));
  EXPECT_EQ(Result, 4);
  EXPECT_EQ(cells.Row(1, 1, 3), (std::vector<QString>{"", "SPESA TOTALE AMMISSIBILE", "DETRAZIONE MASSIMA"}));
  // Captioned compares the whole text, so the longer caption of the common parts does not match.
  const int driven = cells.Captioned(QStringLiteral("INTERVENTI TRAINATI"));
  EXPECT_EQ(cells.Rows(driven), 4);
  EXPECT_EQ(cells.Text(driven, 2, 0), QStringLiteral("Lavori TRAINATI1 4"));
  EXPECT_EQ(cells.Text(driven, 3, 0), QStringLiteral("Lavori TRAINATI2 5"));
  EXPECT_EQ(Logic->Toc1.Text().count(QStringLiteral("Lavori TRAINATICOMUNI2 17")), 1);
  // Counter 0 with the frontispiece on: no title.
  EXPECT_TRUE(Logic->cTitoloStampa.isEmpty());
  EXPECT_FALSE(Logic->Toc1.Text().contains(QStringLiteral("Massimali di spesa")));
}

// Without works no table number is used up, so the counter returns as it came.
TEST_F(SpendingCapsTest, EmptyInterventionsGiveTheTitleAloneAndTheCounterBack) {
  SetRow(3, {{"FRONTESPIZIO", "false"}});
  const Cells cells = Compose(2);
  EXPECT_TRUE(cells.Tables().empty());
  EXPECT_EQ(Result, 2);
  EXPECT_EQ(Logic->Toc1.Text().trimmed(), QStringLiteral("Massimali di spesa"));
}

}  // namespace
}  // namespace arv
