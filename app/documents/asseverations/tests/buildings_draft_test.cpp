/*
 * Checks the table of units that the buildings draft writes into the print form's text control.
 * The fixture stores a dossier with three units, shows print kind 4, runs the draft and flattens
 * the first table found into plain texts and widths, which the cases compare with literal values.
 * Most cases call the draft directly; the last one goes through the form's own print, which needs
 * the report routines registered first. The counter passed to the draft decides both the title and
 * the table id.
 */
#include "app/documents/asseverations/buildings_draft.h"

#include <gtest/gtest.h>

#include <numeric>

#include "app/documents/print/report_routines.h"
#include "app/documents/asseverations/asseveration_composer.h"
#include "asseveration_fixture.h"

namespace arv {
namespace {

// The first table of the control: per row the cells' texts (paragraphs
// joined by "\n") and widths.
struct DraftTable {
  // Stays 0 when no table was found; the ids expected from the draft start at 1.
  int Id = 0;
  // Row 0 holds the headings, and the units follow from row 1. Widths has the same row and cell
  // indexes.
  std::vector<QStringList> Texts;
  std::vector<std::vector<int>> Widths;
};

// Walks the sections and blocks in order and returns at the first table, so later tables are
// ignored. Without a table the result is empty, which is how the test without units recognises
// that nothing was written.
DraftTable FirstTable(const TerControl& Ter) {
  DraftTable out;
  for (const Section& s : Ter.Document().Sections)
    for (const Block& b : s.Blocks) {
      const auto* t = std::get_if<Table>(&b);
      if (!t) continue;
      out.Id = t->Id;
      for (const Row& r : t->Rows) {
        QStringList texts;
        std::vector<int> widths;
        // VisibleCells yields indexes into r.Cells, so the columns counted here are the visible
        // ones and may differ from the raw cell positions.
        for (int k : VisibleCells(*t, r)) {
          QStringList paras;
          for (const Paragraph& p : r.Cells[k].Paras) {
            QString text;
            // Plain runs make up the text; symbols and other inline kinds are left out.
            for (const Inline& i : p.Inlines)
              if (i.kind == Inline::kRun) text += i.Text;
            paras << text;
          }
          texts << paras.join(u'\n');
          widths.push_back(r.Cells[k].Width);
        }
        out.Texts.push_back(texts);
        out.Widths.push_back(widths);
      }
      return out;
    }
  return out;
}

class BuildingsDraftTest : public AsseverationTest {
 protected:
  // Each unit covers a different case: the first has every value and two beneficiaries (60 and 40
  // percent, separated by a semicolon), the second has a zero surface and neither shares nor
  // beneficiaries, the third has a surface large enough to need a thousands separator.
  void Building(int Tipologia) {
    SetDati({{"TIPOLOGIA", int32_t(Tipologia)}});
    const int64_t rossi = AddSubject("ROSSI", "MARIO", "RSSMRA70A01A794X");
    const int64_t bianchi = AddSubject("BIANCHI", "ANNA", "BNCNNA75B41A794Y");
    const std::string two = std::to_string(rossi) + "<60>;" + std::to_string(bianchi) + "<40>";
    AddUnit({{"DESCRIZIONE", "Appartamento A"}, {"CATEGORIA", "A/2"}, {"FOGLIO", "12"}, {"MAPPALE", "345"},
             {"SUB", "1"}, {"SUPERFICIE", 85.5}, {"MILLESIMI", 333.33}, {"MILLESIMIIMPIANTI", 250.0},
             {"IDSOGGETTIBENEFICIARI", two}});
    AddUnit({{"DESCRIZIONE", "Cantina"}, {"CATEGORIA", "C/2"}, {"FOGLIO", "12"}, {"MAPPALE", "345"},
             {"SUB", "2"}, {"SUPERFICIE", 0.0}});
    AddUnit({{"DESCRIZIONE", "Autorimessa"}, {"CATEGORIA", "C/6"}, {"SUPERFICIE", 1234.0},
             {"IDSOGGETTIBENEFICIARI", std::to_string(bianchi) + "<100>"}});
  }
  // Calls the draft without going through registration or Print. The result is a copy, independent
  // of the form's control.
  DraftTable Draft(int Counter = 0) {
    PrintFormLogic& form = Show(4);
    PrintBuildingsDraft(form, Counter);
    return FirstTable(form.Toc1);
  }
};

struct LayoutCase {
  int Tipologia;
  std::vector<const char*> Headings;
};

class DraftLayouts : public BuildingsDraftTest, public ::testing::WithParamInterface<LayoutCase> {};

// Four rows are expected: the headings and the three units of Building. Every row must have as
// many cells as headings and fill the same total width of 9900, whatever the number of columns.
TEST_P(DraftLayouts, HaveTheColumnsOfTheBuildingType) {
  Building(GetParam().Tipologia);
  const DraftTable t = Draft();
  ASSERT_EQ(t.Texts.size(), 4u);
  QStringList expected;
  for (const char* h : GetParam().Headings) expected << QString::fromUtf8(h);
  EXPECT_EQ(t.Texts[0], expected);
  for (size_t r = 0; r < t.Widths.size(); ++r) {
    EXPECT_EQ(t.Widths[r].size(), expected.size()) << r;
    EXPECT_EQ(std::accumulate(t.Widths[r].begin(), t.Widths[r].end(), 0), 9900) << r;
  }
  // Ties the published width list to the table actually written, here by its first unit row.
  EXPECT_EQ(BuildingsDraftWidths(GetParam().Tipologia), t.Widths[1]);
}

// Types 1 and 4 have ten columns and differ in two headings, "Millesimi" against "Fattore". Type 2
// drops those two columns and has eight.
INSTANTIATE_TEST_SUITE_P(
    Types, DraftLayouts,
    ::testing::Values(LayoutCase{1, {"#", "Descrizione", "Cat.", "Fgl.", "Num.", "Sub.", "Sup.", "Millesimi involucro",
                                     "Millesimi impianti", "Soggetti beneficiari"}},
                      LayoutCase{4, {"#", "Descrizione", "Cat.", "Fgl.", "Num.", "Sub.", "Sup.", "Fattore involucro",
                                     "Fattore impianti", "Soggetti beneficiari"}},
                      LayoutCase{2, {"#", "Descrizione", "Cat.", "Fgl.", "Num.", "Sub.", "Sup.",
                                     "Soggetti beneficiari"}}));

TEST_F(BuildingsDraftTest, RowsShowTheUnitsWithZeroSurfacesAndTwoBeneficiaryLines) {
  Building(1);
  const DraftTable t = Draft();
  ASSERT_EQ(t.Texts.size(), 4u);
  EXPECT_EQ(t.Texts[1], QStringList({"1", "Appartamento A", "A/2", "12", "345", "1", "85,50", "333,33", "250,00",
                                     "ROSSI MARIO (RSSMRA70A01A794X): 60%\nBIANCHI ANNA (BNCNNA75B41A794Y): 40%"}));
  // A zero surface and unset shares both print as "0", not "0,00", and missing beneficiaries leave
  // an empty cell.
  EXPECT_EQ(t.Texts[2], QStringList({"2", "Cantina", "C/2", "12", "345", "2", "0", "0", "0", ""}));
  EXPECT_EQ(t.Texts[3][6], QStringLiteral("1.234,00"));
  EXPECT_EQ(t.Texts[3][9], QStringLiteral("BIANCHI ANNA (BNCNNA75B41A794Y): 100%"));
}

TEST_F(BuildingsDraftTest, TitleAndTableIdFollowTheCounter) {
  Building(2);
  // The seed prints a frontispiece for kind 4: no title from the draft at 0.
  PrintFormLogic& form = Show(4);
  PrintBuildingsDraft(form, 0);
  EXPECT_FALSE(form.Toc1.Text().contains(QStringLiteral("Bozza degli edifici")));
  EXPECT_EQ(FirstTable(form.Toc1).Id, 1);
  // Within a bundle (counter above 0) the title is written and the id follows.
  PrintFormLogic& again = Show(4);
  PrintBuildingsDraft(again, 7);
  EXPECT_TRUE(again.Toc1.Text().startsWith(QStringLiteral("Bozza degli edifici\n")));
  EXPECT_EQ(again.cTitoloStampa, QStringLiteral("Bozza degli edifici"));
  // The table id is the counter plus one: 0 gave 1 above, and 7 gives 8.
  EXPECT_EQ(FirstTable(again.Toc1).Id, 8);
}

// With no units not even the heading row is written, so the flattened table has no rows at all.
TEST_F(BuildingsDraftTest, NoUnitsWriteNoTable) {
  SetDati({{"TIPOLOGIA", int32_t(1)}});
  PrintFormLogic& form = Show(4);
  PrintBuildingsDraft(form, 0);
  EXPECT_EQ(FirstTable(form.Toc1).Texts.size(), 0u);
}

TEST_F(BuildingsDraftTest, KindFourPrintsThroughTheForm) {
  RegisterAsseverationReports();
  Building(1);
  // The frontispiece, on in the seeded row, is switched off before Show reads kind 4.
  SetRow(4, {{"TIPOSTAMPA", "2"}, {"FRONTESPIZIO", "false"}});
  PrintFormLogic& form = Show(4);
  ASSERT_TRUE(form.Print()) << Messages().join(u'|').toStdString();
  // The file name is made of a date, the title of the draft and the extension, joined by dots.
  EXPECT_EQ(WorkFiles(QStringLiteral("*.RTF")), QStringList({"2024.11.05.Bozza degli edifici.RTF"}));
  EXPECT_EQ(FirstTable(form.Toc1).Texts.size(), 4u);
  RegisterReportRoutine(4, {});
}

}  // namespace
}  // namespace arv
