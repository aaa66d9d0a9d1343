/*
 * Checks the fees report from the choice of rows to the PDF on disk. Compose runs a FeesReport
 * with cell recording on and returns the cells, while the report itself stays in the fixture so
 * that its document can be examined afterwards. Without a dossier window the rows come from the
 * system folder's table, and the expected values are then read from that same table; with one, the
 * test writes the rows itself. The last tests go through the output file, the messages and the
 * busy cursor.
 */
#include "app/documents/fees/fees_report.h"

#include <gtest/gtest.h>

#include <QFile>

#include "app/documents/ter_toolkit.h"
#include "fees_cells.h"
#include "print_form_fixture.h"

namespace arv {
namespace {

using Values = std::vector<std::pair<std::string, corvane::TVariant>>;

class FeesReportTest : public PrintFormTest {
 protected:
  void TearDown() override {
    ProgramExcelCells() = {};
    PrintFormTest::TearDown();
  }
  QString SystemPath() const { return QString::fromStdString(System()); }
  QString TempPath() const { return QString::fromStdString(Temp()); }
  // The name is written out in full, so a change of the report's title, from which the file name
  // comes, shows up here.
  QString ReportPath() const {
    return TempPath() + QStringLiteral("/Calcolo compensi professionali standard secondo linee guida RPT.PDF");
  }

  // Composes the report with the cells recorded.
  RecordedCells Compose(PraticaDocument* Window, bool Ecobonus, int Units, bool Sismabonus) {
    // Each composition gets a new report, so nothing is left in Toc1 from the one before.
    Report = std::make_unique<FeesReport>(Services, SystemPath(), TempPath());
    // The list is program-wide; cells of an earlier composition would be counted with the new
    // ones.
    ProgramExcelCells().ExcelCells.clear();
    ProgramExcelCells().ExcelOutput = true;
    Report->ComposeFeesReport(Window, Ecobonus, Units, Sismabonus);
    ProgramExcelCells().ExcelOutput = false;
    return RecordedCells(ProgramExcelCells().ExcelCells);
  }
  // The TIPO of the rows of COMPENSIRIGHE in Folder, in primary order.
  static QStringList Types(const std::string& Folder) {
    corvane::TCorvaneTable rows(nullptr);
    OpenDossierTable(rows, nullptr, Folder, "COMPENSIRIGHE", "", false);
    QStringList types;
    for (rows.First(); !rows.Eof(); rows.Next()) types << QString::fromStdString(rows.FieldByName("TIPO")->AsString());
    return types;
  }
  // Replaces the dossier's COMPENSIRIGHE rows.
  void SetDossierRows(const std::vector<Values>& Rows) {
    corvane::TCorvaneTable rows(nullptr);
    OpenDossierTable(rows, Doc->CorvaneSessionPRATICA, Work(), "COMPENSIRIGHE", "", false);
    // Deletes the first row until none is left, which needs no care about where the cursor stands
    // after a deletion.
    while (!rows.IsEmpty()) {
      rows.First();
      rows.Delete();
    }
    int order = 0;
    for (const Values& r : Rows) {
      rows.Append();
      // ORDINE counts from 1 in the order of Rows, and the tests rely on the report printing them
      // in that order.
      rows.FieldByName("ORDINE")->SetAsInteger(++order);
      for (const auto& [name, value] : r) rows.FieldByName(name)->SetAsVariant(value);
      rows.Post();
    }
  }

  std::unique_ptr<FeesReport> Report;
};

struct FilterCase {
  bool Ecobonus, Sismabonus;
  const char* Filter;
  QStringList Types;  // the TIPO values printed
};

class FeesReportFilters : public FeesReportTest, public testing::WithParamInterface<FilterCase> {};

TEST_P(FeesReportFilters, FlagsChooseTheRowsOfTheSystemTable) {
  const FilterCase& c = GetParam();
  EXPECT_EQ(FeesReportFilter(c.Ecobonus, c.Sismabonus), QString::fromLatin1(c.Filter));
  const QStringList all = Types(System());
  int expected = 0;
  // The expected number is counted from the table itself, so the test does not depend on how many
  // rows the system folder holds.
  for (const QString& t : all) expected += c.Types.contains(t) ? 1 : 0;
  // Without at least one matching row the search for the first description below would run to the
  // end of the table.
  ASSERT_GT(expected, 0);
  const RecordedCells cells = Compose(nullptr, c.Ecobonus, 1, c.Sismabonus);
  EXPECT_EQ(cells.Tables(), std::vector<int>{1});
  // The heading row and the totals row come on top of the chosen rows.
  EXPECT_EQ(cells.Rows(1), expected + 2);

  // The rows in primary order: the first printed description is that of
  // the first row of a chosen type.
  corvane::TCorvaneTable rows(nullptr);
  OpenDossierTable(rows, nullptr, System(), "COMPENSIRIGHE", "", false);
  for (rows.First(); !rows.Eof(); rows.Next())
    if (c.Types.contains(QString::fromStdString(rows.FieldByName("TIPO")->AsString()))) break;
  // Row 0 holds the headings, so row 1 is the first line of the calculation: SIGLA in column 0,
  // DESCRIZIONE in column 1.
  EXPECT_EQ(cells.Text(1, 1, 1), QString::fromStdString(rows.FieldByName("DESCRIZIONE")->AsString()));
  EXPECT_EQ(cells.Text(1, 1, 0), QString::fromStdString(rows.FieldByName("SIGLA")->AsString()));
}

// With neither flag there is no filter at all, and the rows printed are those of both types, as
// when both flags are set. As the count covers E and S, that case also requires the system table
// to hold no other type.
INSTANTIATE_TEST_SUITE_P(Table, FeesReportFilters,
                         testing::Values(FilterCase{true, false, "TIPO='E'", {"E"}},
                                         FilterCase{true, true, "TIPO='E' OR TIPO='S'", {"E", "S"}},
                                         FilterCase{false, true, "TIPO='S'", {"S"}},
                                         FilterCase{false, false, "", {"E", "S"}}));

struct HeadingCase {
  int Units;
  const char* Last;
};

class FeesReportHeadings : public FeesReportTest, public testing::WithParamInterface<HeadingCase> {};

// Checks the column list and the printed cells against each other for several numbers of units.
TEST_P(FeesReportHeadings, TheLastHeadingCountsTheUnits) {
  const RecordedCells cells = Compose(nullptr, true, GetParam().Units, false);
  const std::vector<fees::TColonne> columns = FeesReportColumns(GetParam().Units);
  // An ASSERT, because columns[8] is read next.
  ASSERT_EQ(columns.size(), 9u);
  EXPECT_EQ(columns[8].cTitolo, QString::fromUtf8(GetParam().Last));
  int width = 0;
  for (const fees::TColonne& c : columns) width += c.nDimensione;
  // The nine widths must add up to the full table width of 14900.
  EXPECT_EQ(width, 14900);
  // Recorded with CR LF as blanks.
  EXPECT_EQ(cells.Text(1, 0, 8), QString::fromUtf8(GetParam().Last).replace(QStringLiteral("\r\n"), QStringLiteral(" ")));
  EXPECT_EQ(cells.Text(1, 0, 5), QStringLiteral("Sommatoria parametri prestazioni «ΣQi»"));
  EXPECT_EQ(cells.Find(1, 0, 1)->nCellWidth, 5700);
}

// 0 and 1 leave the heading without a count; 4 adds a third line "(4 unità)".
INSTANTIATE_TEST_SUITE_P(Table, FeesReportHeadings,
                         testing::Values(HeadingCase{0, "Corrispettivi\r\n«CP + S»"},
                                         HeadingCase{1, "Corrispettivi\r\n«CP + S»"},
                                         HeadingCase{4, "Corrispettivi\r\n«CP + S»\r\n(4 unità)"}));

TEST_F(FeesReportTest, DossierRowsWithHeadingsEmphasisedAndTotalsOfTheAmounts) {
  // The first row has no SIGLA and no amounts and is printed as a heading within the calculation.
  // The last one is of type S and must drop out, since only the Ecobonus flag is passed.
  SetDossierRows({{{"TIPO", "E"}, {"SIGLA", ""}, {"DESCRIZIONE", "Prestazioni energetiche"}, {"V", 0.0}},
                  {{"TIPO", "E"}, {"SIGLA", "E.20"}, {"DESCRIZIONE", "Progetto opere edili"}, {"V", 100000.0},
                   {"P", 0.0785}, {"G", 0.95}, {"Q", 0.11}, {"CP", 820.33}, {"S", 205.08}, {"CPS", 1025.41}},
                  {{"TIPO", "E"}, {"SIGLA", "IA.02"}, {"DESCRIZIONE", "Progetto impianti"}, {"V", 30000.0},
                   {"P", 0.1234}, {"G", 0.85}, {"Q", 0.03}, {"CP", 94.40}, {"S", 23.60}, {"CPS", 118.00}},
                  {{"TIPO", "S"}, {"SIGLA", "S.03"}, {"DESCRIZIONE", "Verifica sismica"}, {"V", 5000.0},
                   {"CP", 10.0}, {"S", 2.5}, {"CPS", 12.5}}});
  const RecordedCells cells = Compose(Doc.get(), true, 2, false);
  // Column headings, three rows of type E and the totals.
  EXPECT_EQ(cells.Rows(1), 5);
  EXPECT_EQ(cells.Row(1, 1, 9), (QStringList{"", "Prestazioni energetiche", "", "", "", "", "", "", ""}));
  // The decimals differ by column: four for P, two for G and three for Q, so 0.11 prints as 0,110.
  EXPECT_EQ(cells.Row(1, 2, 9), (QStringList{"E.20", "Progetto opere edili", "€ 100.000,00", "0,0785", "0,95", "0,110",
                                             "€ 820,33", "€ 205,08", "€ 1.025,41"}));
  // CP 820,33 + 94,40 = 914,73, S 205,08 + 23,60 = 228,68 and CPS 1.025,41 + 118,00 = 1.143,41.
  // Had the S row been counted, CP would be 924,73. The works' cost V is an amount but gets no
  // total.
  EXPECT_EQ(cells.Row(1, 4, 9), (QStringList{"", "TOTALE", "", "", "", "", "€ 914,73", "€ 228,68", "€ 1.143,41"}));
  // The word TOTALE is set right (2), while descriptions in the same column are set left (0).
  EXPECT_EQ(cells.Find(1, 4, 1)->nAlign, 2);
  EXPECT_EQ(cells.Find(1, 2, 1)->nAlign, 0);
  EXPECT_EQ(cells.Find(1, 2, 2)->nAlign, 2);

  // Bold: the headings, the heading row of the calculation and the totals.
  QMap<QString, bool> bold;
  const RtfDocument& doc = Report->Toc1.Document();
  for (const Section& s : doc.Sections)
    for (const Block& b : s.Blocks)
      if (const Table* t = std::get_if<Table>(&b))
        for (const Row& r : t->Rows)
          for (const Cell& c : r.Cells)
            for (const Paragraph& p : c.Paras)
              for (const Inline& i : p.Inlines)
                if (i.kind == Inline::kRun) bold[i.Text] = i.Format.Bold;
  EXPECT_TRUE(bold.value(QStringLiteral("Id. opere")));
  EXPECT_TRUE(bold.value(QStringLiteral("Prestazioni energetiche")));
  // The default true makes a text that is not in the document fail the check instead of passing as
  // not bold.
  EXPECT_FALSE(bold.value(QStringLiteral("Progetto opere edili"), true));
  EXPECT_FALSE(bold.value(QStringLiteral("€ 100.000,00"), true));
  EXPECT_TRUE(bold.value(QStringLiteral("TOTALE")));
  EXPECT_TRUE(bold.value(QStringLiteral("€ 1.143,41")));
  EXPECT_EQ(Report->Toc1.Document().Sections.at(0).Page.Landscape, true);
}

TEST_F(FeesReportTest, ReportIsWrittenToTheTemporaryFolderOpenedAndItsPathReturned) {
  const QString path = PrintFeesReport(Services, SystemPath(), TempPath(), nullptr, true, true, 3);
  EXPECT_EQ(path, ReportPath());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_TRUE(file.read(5) == "%PDF-");
  // Checked before the second report below, which is opened as well and would lengthen the list.
  EXPECT_EQ(Opened(), QStringList{path});
  // Depth 0 means that each start of the busy cursor was matched by an end.
  EXPECT_EQ(Services.BusyDepth(), 0);
  EXPECT_TRUE(Messages().isEmpty());
  // A second report replaces the first.
  EXPECT_EQ(PrintFeesReport(Services, SystemPath(), TempPath(), nullptr, false, true, 1), path);
  const QString pictures = qEnvironmentVariable("ARV_PRINT_FORM_PICTURES");
  if (!pictures.isEmpty()) {
    QFile::remove(QDir(pictures).filePath(QStringLiteral("fees_report.pdf")));
    QFile::copy(PrintFeesReport(Services, SystemPath(), TempPath(), nullptr, true, true, 3),
                QDir(pictures).filePath(QStringLiteral("fees_report.pdf")));
  }
}

TEST_F(FeesReportTest, MissingBaseDocumentRaisesWritesNothingAndRestoresTheCursor) {
  ASSERT_TRUE(QFile::remove(SystemPath() + QStringLiteral("/FRONTESPIZI/BASE_LANDSCAPE.RTF")));
  std::string message;
  try {
    PrintFeesReport(Services, SystemPath(), TempPath(), nullptr, true, false, 1);
  } catch (const std::runtime_error& e) {
    // The message stays empty if nothing is raised, and the search for the file name below then
    // fails.
    message = e.what();
  }
  EXPECT_NE(message.find("BASE_LANDSCAPE.RTF"), std::string::npos) << message;
  EXPECT_FALSE(QFile::exists(ReportPath()));
  // The cursor must be restored although the composition was left by an exception.
  EXPECT_EQ(Services.BusyDepth(), 0);
  EXPECT_TRUE(Opened().isEmpty());
}

TEST_F(FeesReportTest, UnwritableTemporaryFolderShowsThePdfErrorAndGivesNoPath) {
  // Neither this folder nor its parent exists, so the PDF cannot be created there.
  const QString blocked = TempPath() + QStringLiteral("/absent/deeper");
  FeesReport report(Services, SystemPath(), blocked);
  report.ComposeFeesReport(nullptr, true, 1, false);
  EXPECT_TRUE(report.cPathFileOutput.isEmpty());
  // A failed write is shown and not raised. Joining the messages makes the comparison fail if a
  // second one appears.
  EXPECT_EQ(Messages().join(QLatin1Char('|')).toStdString(), "Errore nella generazione del file PDF.");
  EXPECT_TRUE(Opened().isEmpty());
}

}  // namespace
}  // namespace arv
