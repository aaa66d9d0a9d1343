// The allocation reports through the print form on a dossier of the seed:
// registered for their kinds, written as XLSX and as PDF.
#include <gtest/gtest.h>

#include <QFile>
#include <QSet>
#include <cstdlib>

#include "app/documents/allocation/allocation_reports.h"
#include "app/documents/print/report_routines.h"
#include "app/documents/ter_toolkit.h"
#include "app/store/app_context.h"
#include "app/store/record_helpers.h"
#include "print_form_fixture.h"
#include "xlsx_contents.h"

namespace arv {
namespace {

// Runs each test once for kind 15 and once for kind 29 on a dossier built fresh in SetUp: two
// units of 500 thousandths, one subject per unit and a single work estimated at 40000 with 12000
// done in the first stage.
class AllocationPrintKinds : public PrintFormTest, public testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    PrintFormTest::SetUp();
    RegisterAllocationReports(Context);
    const std::string work = Work();
    OpenDossierTable(*Doc->CorvaneTableUNITA, Doc->CorvaneSessionPRATICA, work, "UNITA", "", false);
    OpenDossierTable(*Doc->CorvaneTableINTERVENTI, Doc->CorvaneSessionPRATICA, work, "INTERVENTI", "", false);
    corvane::TCorvaneTable subjects(nullptr);
    OpenDossierTable(subjects, Doc->CorvaneSessionPRATICA, work, "SOGGETTI", "", false);
    QStringList ids;
    for (const char* surname : {"Rossi", "Bianchi"}) {
      subjects.Append();
      subjects.FieldByName("COGNOME-RAGSOC")->SetAsString(surname);
      subjects.FieldByName("NOME")->SetAsString("Maria");
      subjects.Post();
      // The id is read back after Post and kept as text, because a unit names its beneficiaries in
      // a text field.
      ids << QString::number(subjects.FieldByName("IDUNICO")->AsLargeInt());
    }
    corvane::TCorvaneTable& units = *Doc->CorvaneTableUNITA;
    int order = 0;
    for (const char* name : {"Appartamento 1", "Appartamento 2"}) {
      units.Append();
      units.FieldByName("ORDINE")->SetAsInteger(++order);
      units.FieldByName("DESCRIZIONE")->SetAsString(name);
      units.FieldByName("FOGLIO")->SetAsString("5");
      units.FieldByName("MILLESIMI")->SetAsFloat(500);
      units.FieldByName("MILLESIMIIMPIANTI")->SetAsFloat(500);
      // order was already raised for ORDINE, so the index goes back by one: the first unit has
      // order 1 and takes ids[0], Rossi.
      units.FieldByName("IDSOGGETTIBENEFICIARI")->SetAsString(ids[order - 1].toStdString());
      units.Post();
    }
    corvane::TCorvaneTable& works = *Doc->CorvaneTableINTERVENTI;
    works.Append();
    works.FieldByName("ORDINE")->SetAsInteger(1);
    works.FieldByName("CAMPO")->SetAsString("ECOBONUS1");
    // Unit 0 ties the work to no single unit, so its cost is shared by thousandths: 12000 at 500
    // of 1000 gives 6000 to each unit.
    works.FieldByName("IDUNITA")->SetAsLargeInt(0);
    works.FieldByName("DESCRIZIONE")->SetAsString("Cappotto termico");
    works.FieldByName("PREVENTIVOIMPONIBILE")->SetAsFloat(40000);
    works.FieldByName("PREVENTIVOIMPORTOTOTALE")->SetAsFloat(40000);
    works.FieldByName("SAL1IMPONIBILE")->SetAsFloat(12000);
    works.FieldByName("SAL1IMPORTOTOTALE")->SetAsFloat(12000);
    works.FieldByName("PERCDETRAZIONE")->SetAsFloat(110);
    works.Post();
    // Stage 2 is the one that reads the SAL1 amounts set above. The reports print stored rows, so
    // both allocations must run before a test shows the form.
    Doc->CalcolaRipartizioneSpese(2, false);
    Doc->CalcolaRipartizioneSoggetti(2);
    PostIfEditing(Doc->CorvaneTableDATI);
  }
  void TearDown() override {
    // The routines are registered outside the fixture and would outlive it. Empty ones replace
    // them so that a later test does not find those registered with this Context.
    for (int code : {5, 14, 15, 16, 17, 18, 19, 20, 28, 29, 30, 31}) RegisterReportRoutine(code, {});
    PrintFormTest::TearDown();
  }
  // The cells of the document's tables, "table/row/column" of each.
  QSet<QString> DocumentCells() const {
    // Rows are counted from 0 and columns are the cell indexes given by VisibleCells, so "1/0/2"
    // is table 1, first row, cell 2. The cells recorded for the spreadsheet must count the same
    // way for the comparison to hold.
    QSet<QString> out;
    for (const Section& s : Logic->Toc1.Document().Sections)
      for (const Block& b : s.Blocks)
        if (const auto* t = std::get_if<Table>(&b))
          for (size_t r = 0; r < t->Rows.size(); ++r)
            for (int c : VisibleCells(*t, t->Rows[r])) out << QStringLiteral("%1/%2/%3").arg(t->Id).arg(r).arg(c);
    return out;
  }

  AppContext Context;
};

TEST_P(AllocationPrintKinds, TheSpreadsheetListsEveryCellOfTheTables) {
  PrintFormLogic& form = Show(GetParam());
  form.SetOutputKindIndex(2);
  const QString path = form.BuildDocument();
  ASSERT_FALSE(path.isEmpty());
  EXPECT_TRUE(path.endsWith(QLatin1String(".XLSX")));
  // The list belongs to the program and not to the form, so it is read after BuildDocument has
  // filled it for this document.
  const std::vector<TCelle4Excel>& cells = ProgramExcelCells().ExcelCells;
  QSet<QString> recorded;
  for (const TCelle4Excel& c : cells) recorded << QStringLiteral("%1/%2/%3").arg(c.nIdTabella).arg(c.nRiga).arg(c.nColonna);
  EXPECT_FALSE(recorded.isEmpty());
  // Every cell written is in a table; the empty rows of a detail are not written.
  EXPECT_TRUE(DocumentCells().contains(recorded));
  const Workbook book(path);
  for (const TCelle4Excel& c : cells) {
    // An XLSX keeps its texts in the shared strings. Empty cells and those with nAlign 2 are left
    // out of the lookup.
    if (c.nAlign != 2 && !c.cValore.isEmpty()) {
      EXPECT_TRUE(book.SharedStrings.contains(c.cValore)) << c.cValore.toStdString();
    }
  }
  // A heading known in advance keeps the test from passing when the loop above had nothing to look
  // up.
  EXPECT_TRUE(book.SharedStrings.contains(QStringLiteral("IMPONIBILE")));
}

TEST_P(AllocationPrintKinds, ThePdfIsLandscapeA4AndTheTablesFullWidth) {
  PrintFormLogic& form = Show(GetParam());
  form.SetOutputKindIndex(0);
  const QString path = form.BuildDocument();
  ASSERT_FALSE(path.isEmpty());
  EXPECT_TRUE(QFile::exists(path));
  const RtfDocument& doc = form.Toc1.Document();
  const PageSetup& page = doc.Sections.back().Page;
  EXPECT_TRUE(page.Landscape);
  // 16838 twips are the 297 mm of the long side of A4: 297 / 25.4 * 1440.
  EXPECT_EQ(page.PaperWidth, 16838);
  int tables = 0;
  for (const Section& s : doc.Sections)
    for (const Block& b : s.Blocks)
      if (const auto* t = std::get_if<Table>(&b)) {
        ++tables;
        for (const Row& r : t->Rows) {
          int width = 0;
          // Only visible cells count towards the width, so rows with different numbers of cells
          // must still reach the same 14900.
          for (int c : VisibleCells(*t, r)) width += r.Cells[c].Width;
          EXPECT_EQ(width, 14900) << t->Id;
        }
      }
  // Without a table the width checks above would never run and the test would pass on an empty
  // document.
  EXPECT_GT(tables, 0);
  // ARV_KEEP_PDF names a folder where the written file is kept for a look.
  if (const char* keep = std::getenv("ARV_KEEP_PDF"))
    QFile::copy(path, QString::fromUtf8(keep) + QStringLiteral("/kind%1.pdf").arg(GetParam()));
}

// Both kinds are printed for stage 2 in the tests of the single reports, which is the stage SetUp
// allocates.
INSTANTIATE_TEST_SUITE_P(Kinds, AllocationPrintKinds, testing::Values(15, 29));

}  // namespace
}  // namespace arv
