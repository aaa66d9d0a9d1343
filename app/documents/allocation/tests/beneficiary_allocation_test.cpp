// The allocation by beneficiary: both halves, their headings, the page
// break between them and the frame's progress bar, on allocations computed
// by the amount engine in the test.
#include "app/documents/allocation/beneficiary_allocation.h"

#include <gtest/gtest.h>

#include "allocation_report_fixture.h"
#include "app/store/frame_objects.h"
#include "engine/dataset/dataset_errors.h"

namespace arv {
namespace {

// Build must run before a report is printed, because it also allocates stage 1. Tests that need a
// dossier without rows skip it and add their subjects themselves.
class BeneficiaryAllocationTest : public AllocationReportTest {
 protected:
  // Two subjects sharing unit A, a third one without units.
  void Build(bool VatUnit) {
    // Names are in small letters so that the headings show the change to capitals, and the
    // subjects are not added in alphabetical order, so that the sorting shows as well.
    s1 = AddSubject("de nicolò", "luca", "DNCLCU80A01H501Z");
    s2 = AddSubject("conti", "sara");
    lonely = AddSubject("zanetti", "mai");
    a = AddNamedUnit("A", 1000, {{"IDSOGGETTIBENEFICIARI", Id(s1) + "<50>;" + Id(s2) + "<50>"}}, VatUnit);
    AddIntervention("TRAINATI1", a, Stage1(1000, 100, 65));
    Allocate(1);
  }
  int64_t s1 = 0, s2 = 0, lonely = 0, a = 0;
  RecordingProgressBar Bar;
};

// The first half lists each subject's units and the second the works. Table numbers run on across
// the page break, so three subjects give 1 to 3 and then 4 to 6.
TEST_F(BeneficiaryAllocationTest, EachSubjectGetsATablePerHalfWithThePageBreakAndTheTitleRepeated) {
  Build(false);
  const int last = PrintBeneficiaryAllocation(Target(28), Bar, 1, 0);
  EXPECT_EQ(last, 6);
  const QStringList outline = Outline();
  EXPECT_EQ(outline, (QStringList{"Ripartizione delle spese", "<table 1>", "<table 2>", "<table 3>", "<page>",
                                  "Ripartizione delle spese", "<table 4>", "<table 5>", "<table 6>"}));
  const std::vector<WrittenTable> tables = Tables();
  ASSERT_EQ(tables.size(), 6u);
  // SOGGETTI's order: surname, name.
  const QStringList headings = {"CONTI SARA", "DE NICOLÒ LUCA (DNCLCU80A01H501Z)", "ZANETTI MAI"};
  // Both halves list the subjects in the same order, so table k belongs to subject k % 3: tables 1
  // and 4 are both De Nicolò's.
  for (size_t k = 0; k < tables.size(); ++k) {
    const WrittenTable& t = tables[k];
    EXPECT_EQ(t.Texts[0], QStringList{headings[k % 3]}) << k;
    EXPECT_EQ(t.Widths[0], std::vector<int>{14900});
    EXPECT_EQ(t.Texts[1], (QStringList{"", "IMPONIBILE", "IVA", "TOTALE", "IMPORTO\nAMMESSO", "IMPORTO\nNON AMMESSO",
                                       "DETRAZIONE SPETTANTE"}));
    // The first column takes what the amounts leave: 14900 - 7700 = 7200 for six columns, 1200
    // each on average.
    EXPECT_EQ(t.Widths[1].front(), 7700);
    EXPECT_EQ(t.RowWidth(1), 14900);
  }
  // A subject without rows has its two heading rows only.
  EXPECT_EQ(tables[2].Texts.size(), 2u);
  EXPECT_EQ(tables[5].Texts.size(), 2u);
  // The rows are the stored ones; the total row is emphasised.
  auto perUnit = FixtureTable("DETTAGLIOSOGGETTI");
  // The range keeps the stored rows of s1, which are those of tables[1], since Conti comes first
  // in the order of the names.
  perUnit->SetRange({corvane::TVariant(s1)}, {corvane::TVariant(s1)});
  int row = 2;
  for (perUnit->First(); !perUnit->Eof(); perUnit->Next(), ++row) {
    const QStringList& cells = tables[1].Texts.at(row);
    EXPECT_EQ(cells[0], QString::fromStdString(perUnit->FieldByName("DESCRIZIONE")->AsString()));
    EXPECT_EQ(cells[1], Money(*perUnit, "IMPONIBILE"));
    EXPECT_EQ(cells[3], Money(*perUnit, "IMPORTOTOTALE"));
    EXPECT_EQ(cells[6], Money(*perUnit, "DETRAZIONEAMMESSA"));
    EXPECT_EQ(tables[1].Bold[row], cells[0].startsWith(QLatin1String("TOTALE")));
  }
  // Half of the 1000 of the work, by the 50% share of unit A.
  EXPECT_EQ(tables[1].Texts[2][1], QStringLiteral("€ 500,00"));
  EXPECT_EQ(tables[1].Texts.back()[0], QStringLiteral("TOTALE DE NICOLÒ LUCA (DNCLCU80A01H501Z)"));
  EXPECT_TRUE(tables[1].Bold.back());
  EXPECT_EQ(tables[4].Texts[2][0], QStringLiteral("Lavori TRAINATI1"));
}

// One unit with deductible VAT is enough to add the column to all tables, including those of the
// subject who has no unit.
TEST_F(BeneficiaryAllocationTest, AVatUnitAddsTheDeductibleVatColumn) {
  Build(true);
  PrintBeneficiaryAllocation(Target(28), Bar, 1, 0);
  for (const WrittenTable& t : Tables()) {
    ASSERT_EQ(t.Texts[1].size(), 8);
    EXPECT_EQ(t.Texts[1].back(), QStringLiteral("IVA DETRAIBILE"));
    // The added column takes its 1200 from the first one, 7700 - 1200 = 6500, and the row keeps
    // its full width.
    EXPECT_EQ(t.Widths[1].front(), 6500);
    EXPECT_EQ(t.RowWidth(1), 14900);
  }
}

// The maximum is the number of subjects, those without rows included. The bar is shown once and
// goes back to 0 for the second half without being hidden in between.
TEST_F(BeneficiaryAllocationTest, TheBarFollowsTheSubjectsOfBothHalvesAndIsHiddenAtTheEnd) {
  Build(false);
  PrintBeneficiaryAllocation(Target(29), Bar, 2, 0);
  EXPECT_EQ(Bar.Log, (QStringList{"Position 0", "Maximum 3", "Visible 1", "Position 1", "Position 2", "Position 3",
                                  "Position 0", "Maximum 3", "Position 1", "Position 2", "Position 3", "Visible 0"}));
  EXPECT_FALSE(Bar.Visible);
  // Handed a running counter, the bar is left alone until the end.
  Bar.Log.clear();
  // A counter other than 0 means that the report follows another one, so the bar's range is not
  // set again. Six tables after 10 end at 16.
  EXPECT_EQ(PrintBeneficiaryAllocation(Target(29), Bar, 2, 10), 16);
  EXPECT_EQ(Bar.Log.filter(QStringLiteral("Maximum")), QStringList{});
  EXPECT_EQ(Bar.Log.last(), QStringLiteral("Visible 0"));
}

// The table of the second half is replaced by one without the IVA column, so the first half
// succeeds and the second fails while reading its row.
TEST_F(BeneficiaryAllocationTest, AFailingSecondHalfHidesTheBarAndTheErrorNamesTheField) {
  Build(false);
  Run("DROP TABLE DETTAGLIOINTERVENTISOGGETTI");
  Run("CREATE TABLE DETTAGLIOINTERVENTISOGGETTI (IDSOGGETTO INTEGER, CAMPO VARCHAR(20), DESCRIZIONE VARCHAR(250), "
      "IMPONIBILE DECIMAL(0,2))");
  // The row is needed for the failure: a subject without rows gets headings only, and no amount
  // column would be read.
  Run("INSERT INTO DETTAGLIOINTERVENTISOGGETTI (IDSOGGETTO, CAMPO, DESCRIZIONE, IMPONIBILE) VALUES (" + Id(s1) +
      ", 'CTRAINATI01', 'Lavori TRAINATI1', 500)");
  try {
    PrintBeneficiaryAllocation(Target(28), Bar, 1, 0);
    ADD_FAILURE() << "no error";
  } catch (const corvane::EDatabaseError& e) {
    EXPECT_NE(std::string(e.what()).find("IVA"), std::string::npos) << e.what();
  }
  // The error reaches the caller, yet the bar must already be hidden; otherwise it would stay on
  // the window after a failed print.
  EXPECT_FALSE(Bar.Visible);
  EXPECT_EQ(Bar.Log.last(), QStringLiteral("Visible 0"));
  // The first half was written in full before the page break.
  EXPECT_EQ(Outline().mid(0, 5),
            (QStringList{"Ripartizione delle spese", "<table 1>", "<table 2>", "<table 3>", "<page>"}));
}

// The subject exists but nothing was allocated, so neither half writes a table. The page break is
// still there between the two titles.
TEST_F(BeneficiaryAllocationTest, NoRowsGiveTheTitlesAndThePageBreak) {
  AddSubject("conti", "sara");
  EXPECT_EQ(PrintBeneficiaryAllocation(Target(28), Bar, 1, 0), 0);
  EXPECT_EQ(Outline(), (QStringList{"Ripartizione delle spese", "<page>", "Ripartizione delle spese"}));
  EXPECT_FALSE(Bar.Visible);
  // With the frontispiece a new document has no title at all.
  SetOptions({{"FRONTESPIZIO", "True"}});
  Ter.SetTerBuffer(QByteArray());
  // The option applies to both halves here, since no table was written before the second title.
  PrintBeneficiaryAllocation(Target(28), Bar, 1, 0);
  EXPECT_EQ(Outline(), QStringList{"<page>"});
}

// The total row repeats the heading of its table, so a missing tax code must leave no empty
// brackets in either place.
TEST_F(BeneficiaryAllocationTest, AHeadingWithoutTaxCodeHasNoBrackets) {
  Build(false);
  PrintBeneficiaryAllocation(Target(28), Bar, 1, 0);
  const WrittenTable t = Tables().at(0);
  EXPECT_EQ(t.Texts[0], QStringList{"CONTI SARA"});
  EXPECT_EQ(t.Texts.back()[0], QStringLiteral("TOTALE CONTI SARA"));
}

}  // namespace
}  // namespace arv
