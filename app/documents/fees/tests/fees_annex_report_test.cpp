/*
 * Checks the tables of the technical fees annex, composed alone, as a spreadsheet and behind the
 * economic summary. The fixture seeds the print rows, the tests fill the dossier's fee fields and
 * intervention rows, and Compose runs the annex and gives back its cells by table id, row and
 * column. Table ids continue from the counter handed in, so the ids expected in a test follow from
 * that number. The recorded cells and the registered routines are shared by the whole program and
 * have to be emptied after use.
 */
#include "app/documents/fees/fees_annex_report.h"

#include <gtest/gtest.h>

#include "app/documents/print/report_routines.h"
#include "app/documents/reports/economic_summary_report.h"
#include "app/documents/ter_toolkit.h"
#include "fees_cells.h"
#include "print_form_fixture.h"
#include "xlsx_contents.h"

namespace arv {
namespace {

using Values = std::vector<std::pair<std::string, corvane::TVariant>>;

class FeesAnnexTest : public PrintFormTest {
 protected:
  // The base fixture comes first, since SetRow writes into what it prepares. The key is part of
  // DESCRIZIONE and TITOLO1, so a printed title tells which row it was taken from: "Spese tecniche
  // 32" can only be TITOLO1 of row 32.
  void SetUp() override {
    PrintFormTest::SetUp();
    for (int key : {11, 32, 33})
      SetRow(key, {{"FONTNAME", "Arial"}, {"FONTSIZE", "9"}, {"FRONTESPIZIO", "false"},
                   {"DESCRIZIONE", "Riepilogo " + std::to_string(key)},
                   {"TITOLO1", "Spese tecniche " + std::to_string(key)}});
  }
  // The fees table hook and the recorded cells outlive the fixture object, so they are reset here;
  // otherwise the next test would start with them.
  void TearDown() override {
    SetTechnicalFeesTable({});
    ProgramExcelCells() = {};
    PrintFormTest::TearDown();
  }
  void SetDati(const Values& Fields) {
    corvane::TCorvaneTable& dati = *Doc->CorvaneTableDATI;
    // Edit is called only from the browse state; a record already being edited is simply
    // continued. Fields that are not listed keep their values.
    if (dati.State() == corvane::dsBrowse) dati.Edit();
    for (const auto& [name, value] : Fields) dati.FieldByName(name)->SetAsVariant(value);
    dati.Post();
  }
  // Adds one intervention through a table object of its own on the dossier's session. The running
  // number gives CAMPO "C1", "C2" and ORDINE 1, 2, so the rows stay distinct and in the order they
  // were added. Fields is applied last and may therefore replace one of the fixed values.
  void AddExpenseRow(const std::string& Description, const std::string& Shares, const Values& Fields) {
    corvane::TCorvaneTable rows(nullptr);
    OpenDossierTable(rows, Doc->CorvaneSessionPRATICA, Work(), "SPESEPERINTERVENTO", "", false);
    rows.Append();
    rows.FieldByName("GRUPPO")->SetAsString("G");
    rows.FieldByName("CAMPO")->SetAsString("C" + std::to_string(++expenseRows_));
    rows.FieldByName("ORDINE")->SetAsInteger(expenseRows_);
    rows.FieldByName("DESCRIZIONE")->SetAsString(Description);
    rows.FieldByName("CATEGORIETARIFFARIO")->SetAsString(Shares);
    for (const auto& [name, value] : Fields) rows.FieldByName(name)->SetAsVariant(value);
    rows.Post();
  }
  // The estimate's fees: the category rows add to 9.000,00, not 10.000,00.
  void SetEstimateFees() {
    // IVA is 22% of each base, for example 2.200 on 10.000. The category rows come to 5.000 +
    // 3.000 + 1.000 = 9.000 with IVA 1.980, so a total added up from them would differ from the
    // stored 10.000 and 2.200. No structural amount is set, which leaves that row blank in print.
    SetDati({{"PREVENTIVOSPESEPROFESSIONALI", 10000.0}, {"PREVENTIVOSPESEPROFESSIONALIIVAIMPORTO", 2200.0},
             {"PREVENTIVOSPESEPROFESSIONALIIVATO", 12200.0}, {"PREVENTIVOVISTOCONFORMITA", 1000.0},
             {"PREVENTIVOVISTOCONFORMITAIVAIMPORTO", 220.0}, {"PREVENTIVOVISTOCONFORMITAIVATO", 1220.0},
             {"PREVENTIVOALTRESPESE", 500.0}, {"PREVENTIVOALTRESPESEIVAIMPORTO", 110.0},
             {"PREVENTIVOALTRESPESEIVATO", 610.0}, {"PREVENTIVOSPESEEDILIIMPORTO", 5000.0},
             {"PREVENTIVOSPESEEDILIIVA", 1100.0}, {"PREVENTIVOSPESEIMPTERMICOIMPORTO", 3000.0},
             {"PREVENTIVOSPESEIMPTERMICOIVA", 660.0}, {"PREVENTIVOSPESEIMPELETTRICOIMPORTO", 1000.0},
             {"PREVENTIVOSPESEIMPELETTRICOIVA", 220.0}});
  }
  // The works carry 10% IVA (6.000 on 60.000) and the fees 22% (660 on 3.000). The stored overall
  // fees differ from the parts given beside them, 5.500 against 5.000 and 1.400 against 400, so a
  // summary that added the parts instead of reading PREVENTIVOSPESEIMPONIBILE would be noticed.
  void AddTwoInterventions() {
    AddExpenseRow("Cappotto termico", "EDI60;TER40;",
                  {{"PREVENTIVOEDIIMPONIBILE", 60000.0}, {"PREVENTIVOEDIIVA", 6000.0},
                   {"PREVENTIVOTERIMPONIBILE", 40000.0}, {"PREVENTIVOTERIVA", 4000.0},
                   {"PREVENTIVOSPESEEDIIMPONIBILE", 3000.0}, {"PREVENTIVOSPESEEDIIVA", 660.0},
                   {"PREVENTIVOSPESEPROFIMPONIBILE", 5000.0}, {"PREVENTIVOSPESEPROFIVA", 1100.0},
                   {"PREVENTIVOSPESEIMPONIBILE", 5500.0}, {"PREVENTIVOSPESEIVA", 1210.0}});
    AddExpenseRow("Rinforzo solai", "STR100;",
                  {{"PREVENTIVOSTRIMPONIBILE", 20000.0}, {"PREVENTIVOSTRIVA", 2000.0},
                   {"PREVENTIVOSPESEVISTOIMPONIBILE", 400.0}, {"PREVENTIVOSPESEVISTOIVA", 88.0},
                   {"PREVENTIVOSPESEIMPONIBILE", 1400.0}, {"PREVENTIVOSPESEIVA", 308.0}});
  }
  // The annex of Stage on the options row Options, after Counter; the cells
  // recorded for a spreadsheet, else those of the composed document.
  RecordedCells Compose(int Stage, int Options, int Counter, bool Excel = true) {
    Show(11);
    // The annex reads the print row the table stands on, so the cursor is moved from row 11 to
    // Options after Show. This is an EXPECT because an ASSERT cannot be used in a function that
    // returns a value.
    EXPECT_TRUE(Logic->CorvaneTableGESTIONESTAMPE().FindKey({corvane::TVariant(int32_t(Options))}));
    // Cells of an earlier composition would otherwise mix with the new ones, and recording is
    // switched on only around the call.
    ProgramExcelCells().ExcelCells.clear();
    ProgramExcelCells().ExcelOutput = Excel;
    // The document is emptied after Show, so that Text() and CellsOfDocument see nothing but the
    // annex.
    Logic->Toc1.SetTerBuffer(QByteArray());
    Result = PrintTechnicalFeesTable(*Logic, Stage, Counter);
    ProgramExcelCells().ExcelOutput = false;
    return RecordedCells(Excel ? ProgramExcelCells().ExcelCells : CellsOfDocument());
  }
  // Without spreadsheet output the cells are not recorded: they are read
  // back from the tables of the composed document.
  std::vector<TCelle4Excel> CellsOfDocument() const {
    std::vector<TCelle4Excel> cells;
    const RtfDocument& doc = Logic->Toc1.Document();
    for (const Section& s : doc.Sections)
      for (const Block& b : s.Blocks)
        if (const Table* t = std::get_if<Table>(&b))
          for (size_t r = 0; r < t->Rows.size(); ++r)
            for (size_t c = 0; c < t->Rows[r].Cells.size(); ++c) {
              const Cell& cell = t->Rows[r].Cells[c];
              if (!cell.WidthSet) continue;
              QStringList paras;
              for (const Paragraph& p : cell.Paras) {
                QString text;
                for (const Inline& i : p.Inlines)
                  if (i.kind == Inline::kRun) text += i.Text;
                paras << text;
              }
              // Paragraphs are joined with a blank, which makes a cell of two shares read "EDI:
              // 60% TER: 40%" just as in the recorded cells. The last member is a fixed 0 and is
              // not read from the document.
              cells.push_back({t->Id, int(r), int(c), paras.join(QLatin1Char(' ')), cell.Width, 0});
            }
    return cells;
  }

  // What PrintTechnicalFeesTable returned in the last Compose; the tests expect it to be the id of
  // the last table written.
  int Result = 0;

 private:
  int expenseRows_ = 0;
};

TEST_F(FeesAnnexTest, FeesAndCategoriesTablesTotalTheFeesNotTheCategoryRows) {
  SetEstimateFees();
  // Counter 4 gives the ids 5 and 6. No intervention rows are added here, so the three tables per
  // intervention do not appear.
  const RecordedCells cells = Compose(1, 32, 4, true);
  EXPECT_EQ(cells.Tables(), (std::vector<int>{5, 6}));
  EXPECT_EQ(Result, 6);
  EXPECT_EQ(Logic->cTitoloStampa, QStringLiteral("Spese tecniche 32"));
  EXPECT_TRUE(Logic->Toc1.Text().startsWith(QStringLiteral("Spese tecniche 32\n")));

  EXPECT_EQ(cells.Text(5, 0, 0), QStringLiteral("TABELLA SPESE TECNICHE E PROFESSIONALI"));
  EXPECT_EQ(cells.Row(5, 1, 4), (QStringList{"", "IMPONIBILE", "IVA", "TOTALE"}));
  EXPECT_EQ(cells.Row(5, 2, 4), (QStringList{"SPESE PROFESSIONALI", "€ 10.000,00", "€ 2.200,00", "€ 12.200,00"}));
  EXPECT_EQ(cells.Row(5, 3, 4), (QStringList{"VISTO DI CONFORMITA'", "€ 1.000,00", "€ 220,00", "€ 1.220,00"}));
  EXPECT_EQ(cells.Row(5, 4, 4), (QStringList{"ALTRE SPESE ED ONERI", "€ 500,00", "€ 110,00", "€ 610,00"}));
  // The totals add the three rows above: 10.000 + 1.000 + 500 = 11.500, IVA 2.200 + 220 + 110 =
  // 2.530, together 14.030.
  EXPECT_EQ(cells.Row(5, 5, 4), (QStringList{"TOTALI", "€ 11.500,00", "€ 2.530,00", "€ 14.030,00"}));
  EXPECT_EQ(cells.Find(5, 5, 0)->nAlign, 2);
  EXPECT_EQ(cells.Find(5, 2, 0)->nAlign, 0);
  EXPECT_EQ(cells.Find(5, 0, 0)->nCellWidth, 14900);
  // The label column and the three amount columns fill the width of the caption: 11000 + 3 x 1300
  // = 14900.
  EXPECT_EQ(cells.Find(5, 1, 0)->nCellWidth, 11000);
  EXPECT_EQ(cells.Find(5, 1, 3)->nCellWidth, 1300);

  EXPECT_EQ(cells.Text(6, 0, 0), QStringLiteral("SUDDIVISIONE SPESE PROFESSIONALI IN CATEGORIE"));
  EXPECT_EQ(cells.Row(6, 2, 4), (QStringList{"(EDI) OPERE EDILI", "€ 5.000,00", "€ 1.100,00", "€ 6.100,00"}));
  EXPECT_EQ(cells.Row(6, 3, 4),
            (QStringList{"(TER) OPERE IMPIANTISTICHE TERMOTECNICHE", "€ 3.000,00", "€ 660,00", "€ 3.660,00"}));
  EXPECT_EQ(cells.Row(6, 4, 4), (QStringList{"(ELE) OPERE IMPIANTISTICHE ELETTRICHE", "€ 1.000,00", "€ 220,00", "€ 1.220,00"}));
  EXPECT_EQ(cells.Row(6, 5, 4), (QStringList{"(STR) OPERE STRUTTURALI", "", "", ""}));
  // The total repeats the stored professional fees. Added up, the rows above would give € 9.000,00
  // and € 1.980,00.
  EXPECT_EQ(cells.Row(6, 6, 4), (QStringList{"TOTALI", "€ 10.000,00", "€ 2.200,00", "€ 12.200,00"}));
}

TEST_F(FeesAnnexTest, InterventionTablesShowSharesAmountsAndTotals) {
  SetEstimateFees();
  AddTwoInterventions();
  const RecordedCells cells = Compose(1, 32, 1, true);
  // From counter 1 the fees and categories tables take 2 and 3, and the three tables per
  // intervention take 4, 5 and 6.
  EXPECT_EQ(cells.Tables(), (std::vector<int>{2, 3, 4, 5, 6}));
  EXPECT_EQ(Result, 6);
  // Caption, two heading rows, two interventions and the totals.
  EXPECT_EQ(cells.Rows(4), 6);
  EXPECT_EQ(cells.Text(4, 0, 0), QStringLiteral("SUDDIVISIONE IMPORTI INTERVENTI PER CATEGORIE DI OPERE"));
  // Columns 2 to 9 are pairs of base and IVA in the order EDI, TER, ELE, STR; a category without
  // an amount stays blank.
  EXPECT_EQ(cells.Row(4, 3, 10), (QStringList{"Cappotto termico", "EDI: 60% TER: 40%", "€ 60.000,00", "€ 6.000,00",
                                              "€ 40.000,00", "€ 4.000,00", "", "", "", ""}));
  EXPECT_EQ(cells.Row(4, 4, 10),
            (QStringList{"Rinforzo solai", "STR: 100%", "", "", "", "", "", "", "€ 20.000,00", "€ 2.000,00"}));
  EXPECT_EQ(cells.Row(4, 5, 10), (QStringList{"TOTALI", "", "€ 60.000,00", "€ 6.000,00", "€ 40.000,00", "€ 4.000,00", "", "",
                                              "€ 20.000,00", "€ 2.000,00"}));
  // The columns fill the full width: 4300 + 1000 + 8 x 1200 = 14900.
  EXPECT_EQ(cells.Find(4, 3, 0)->nCellWidth, 4300);
  EXPECT_EQ(cells.Find(4, 3, 1)->nCellWidth, 1000);
  EXPECT_EQ(cells.Find(4, 3, 9)->nCellWidth, 1200);

  EXPECT_EQ(cells.Text(5, 0, 0),
            QStringLiteral("SUDDIVISIONE SPESE PROFESSIONALI PER INTERVENTI E CATEGORIE DI OPERE"));
  EXPECT_EQ(cells.Row(5, 3, 4), (QStringList{"Cappotto termico", "EDI: 60% TER: 40%", "€ 3.000,00", "€ 660,00"}));

  EXPECT_EQ(cells.Text(6, 0, 0), QStringLiteral("RIEPILOGO SPESE TECNICHE E PROFESSIONALI PER INTERVENTO"));
  EXPECT_EQ(cells.Row(6, 2, 10), (QStringList{"", "IMPONIBILE", "IVA", "IMPONIBILE", "IVA", "IMPONIBILE", "IVA",
                                              "IMPONIBILE", "IVA", "TOTALE"}));
  // Column 9: SPESEIMPONIBILE + SPESEIVA.
  EXPECT_EQ(cells.Row(6, 3, 10), (QStringList{"Cappotto termico", "€ 5.000,00", "€ 1.100,00", "", "", "", "", "€ 5.500,00",
                                              "€ 1.210,00", "€ 6.710,00"}));
  EXPECT_EQ(cells.Row(6, 4, 10),
            (QStringList{"Rinforzo solai", "", "", "€ 400,00", "€ 88,00", "", "", "€ 1.400,00", "€ 308,00", "€ 1.708,00"}));
  // The totals run down the columns: 5.500 + 1.400 = 6.900, 1.210 + 308 = 1.518, and 6.710 + 1.708
  // = 8.418. The third pair has no amounts, so its totals stay blank too.
  EXPECT_EQ(cells.Row(6, 5, 10), (QStringList{"TOTALI", "€ 5.000,00", "€ 1.100,00", "€ 400,00", "€ 88,00", "", "", "€ 6.900,00",
                                              "€ 1.518,00", "€ 8.418,00"}));
  // Here the first column is narrower than in table 4, as nine columns of 1200 follow it: 4100 +
  // 10800 = 14900.
  EXPECT_EQ(cells.Find(6, 3, 0)->nCellWidth, 4100);

  // In the document the shares are two paragraphs of the cell.
  EXPECT_TRUE(Logic->Toc1.Text().contains(QStringLiteral("EDI: 60%\nTER: 40%\n")));
}

// One kind of output with the headings and widths expected in heading row 1. Columns are counted
// by cell, so a heading that covers several amount columns in the document still takes one place
// in these lists.
struct HeadingCase {
  bool Excel;
  QStringList Categories;  // row 1 of the two category tables, columns 2 on
  QStringList Summary;     // row 1 of the summary table, columns 1 on
  std::vector<int> CategoryWidths, SummaryWidths;
};

class FeesAnnexHeadings : public FeesAnnexTest, public testing::WithParamInterface<HeadingCase> {};

TEST_P(FeesAnnexHeadings, SpreadsheetsGetOneShortHeadingPerColumn) {
  const HeadingCase& c = GetParam();
  SetEstimateFees();
  AddTwoInterventions();
  // With counter 0 the two category tables get the ids 3 and 4 and the summary gets 5.
  const RecordedCells cells = Compose(1, 32, 0, c.Excel);
  for (int table : {3, 4}) {
    QStringList headings;
    std::vector<int> widths;
    for (int col = 2; col < 2 + int(c.Categories.size()); ++col) {
      headings << cells.Text(table, 1, col);
      // A missing cell is noted as width -1, so the comparison fails with a readable list instead
      // of following a null pointer.
      widths.push_back(cells.Find(table, 1, col) ? cells.Find(table, 1, col)->nCellWidth : -1);
    }
    EXPECT_EQ(headings, c.Categories) << table;
    EXPECT_EQ(widths, c.CategoryWidths) << table;
  }
  QStringList summary;
  std::vector<int> widths;
  for (int col = 1; col < 1 + int(c.Summary.size()); ++col) {
    summary << cells.Text(5, 1, col);
    widths.push_back(cells.Find(5, 1, col) ? cells.Find(5, 1, col)->nCellWidth : -1);
  }
  EXPECT_EQ(summary, c.Summary);
  EXPECT_EQ(widths, c.SummaryWidths);
}

// Both forms cover the same width. Over the categories 8 x 1200 equals 4 x 2400; over the summary
// 9 x 1200 equals 3 x 2400 + 3600, the last heading standing over three columns because the totals
// also have a sum of base and IVA.
INSTANTIATE_TEST_SUITE_P(
    Outputs, FeesAnnexHeadings,
    testing::Values(
        HeadingCase{true,
                    {"(EDI)", "(EDI)", "(TER)", "(TER)", "(ELE)", "(ELE)", "(STR)", "(STR)"},
                    {"(SP)", "(SP)", "(VC)", "(VC)", "(AS)", "(AS)", "(TOT)", "(TOT)", "(TOT)"},
                    std::vector<int>(8, 1200),
                    std::vector<int>(9, 1200)},
        HeadingCase{false,
                    {"(EDI) OPERE EDILI", "(TER) OPERE IMPIANTISTICHE TERMOTECNICHE",
                     "(ELE) OPERE IMPIANTISTICHE ELETTRICHE", "(STR) OPERE STRUTTURALI"},
                    {"SPESE PROFESSIONALI", "VISTO DI CONFORMITA'", "ALTRE SPESE ED ONERI", "TOTALI"},
                    std::vector<int>(4, 2400),
                    {2400, 2400, 2400, 3600}}));

// Takes the whole way through Print and reads the finished workbook back, where the other tests
// look at cells in memory.
TEST_F(FeesAnnexTest, TheWrittenSpreadsheetHasAHeadingOverEveryAmountColumn) {
  SetEstimateFees();
  AddTwoInterventions();
  SetDati({{"MODALITARIPARTIZIONESPESE", int32_t(2)}});
  RegisterEconomicSummaryReport();
  RegisterTechnicalFeesTable();
  // The routines are registered before Print, which finds them by kind. With TIPOSTAMPA 3 the
  // output expected is an .XLSX file.
  SetRow(11, {{"TIPOSTAMPA", "3"}});
  Show(11);
  ASSERT_TRUE(Logic->Print());
  // Registrations last beyond this test, so these kinds are emptied as soon as the workbook is
  // written.
  for (int kind : {11, 6, 7, 8}) RegisterReportRoutine(kind, {});
  ASSERT_TRUE(Logic->cPathFileOutput.endsWith(QStringLiteral(".XLSX"))) << Logic->cPathFileOutput.toStdString();
  const Workbook book(Logic->cPathFileOutput);
  QMap<QString, int> headings;
  // Counts how many cells hold the same text, wherever they stand in the workbook.
  for (auto c = book.Cells.begin(); c != book.Cells.end(); ++c) ++headings[book.Text(c.key())];
  // Two category tables with a base and an IVA column each make four cells per code.
  for (const char* code : {"(EDI)", "(TER)", "(ELE)", "(STR)"}) EXPECT_EQ(headings.value(QLatin1String(code)), 4) << code;
  for (const char* code : {"(SP)", "(VC)", "(AS)"}) EXPECT_EQ(headings.value(QLatin1String(code)), 2) << code;
  // The totals of the summary have three columns: base, IVA and their sum.
  EXPECT_EQ(headings.value(QStringLiteral("(TOT)")), 3);
  EXPECT_EQ(headings.value(QStringLiteral("(EDI) OPERE EDILI")), 1);  // the row of the categories table only
  // Once in each of the two category tables; the line break between the shares is expected back as
  // a blank.
  EXPECT_EQ(headings.value(QStringLiteral("EDI: 60% TER: 40%")), 2);
}

struct SharesCase {
  const char* Stored;
  const char* Printed;
};

class CategoryShares : public testing::TestWithParam<SharesCase> {};

// Each stored share is a code and a number closed by a semicolon. It becomes "code: number%", with
// CR LF between shares and none after the last, so "EDI60;TER40;" prints as two lines and an empty
// text stays empty.
TEST_P(CategoryShares, CodesArePrefixedAndTheLastBreakDropped) {
  EXPECT_EQ(CategorySharesText(QString::fromUtf8(GetParam().Stored)), QString::fromUtf8(GetParam().Printed));
}

INSTANTIATE_TEST_SUITE_P(Table, CategoryShares,
                         testing::Values(SharesCase{"EDI60;TER40;", "EDI: 60%\r\nTER: 40%"},
                                         SharesCase{"STR100;", "STR: 100%"},
                                         SharesCase{"EDI25;TER25;ELE25;STR25;",
                                                    "EDI: 25%\r\nTER: 25%\r\nELE: 25%\r\nSTR: 25%"},
                                         SharesCase{"", ""}));

TEST_F(FeesAnnexTest, EconomicSummaryAppendsTheAnnexInANewSection) {
  SetEstimateFees();
  SetDati({{"MODALITARIPARTIZIONESPESE", int32_t(2)}});
  RegisterTechnicalFeesTable();
  Show(11);
  // The buffer is emptied after Show, so the sections and tables counted below come from this
  // composition alone.
  Logic->Toc1.SetTerBuffer(QByteArray());
  const int last = PrintEconomicSummary(*Logic, 1, 0, true);
  const QString text = Logic->Toc1.Text();
  EXPECT_TRUE(text.contains(QStringLiteral("Spese tecniche 32")));
  EXPECT_TRUE(text.contains(QStringLiteral("SUDDIVISIONE SPESE PROFESSIONALI IN CATEGORIE")));
  EXPECT_LT(text.indexOf(QStringLiteral("RIEPILOGO IMPORTI DI PROGETTO")), text.indexOf(QStringLiteral("Spese tecniche 32")));
  EXPECT_EQ(Logic->Toc1.Document().Sections.size(), 2u);
  // The summary returns the id of the last table, annex included: that id exists in the document
  // and the next one does not.
  EXPECT_NE(Logic->Toc1.Document().FindTable(last), nullptr);
  EXPECT_EQ(Logic->Toc1.Document().FindTable(last + 1), nullptr);
  // Composed alone, the annex leaves its own title in cTitoloStampa. Behind the summary the title
  // must still be that of row 11.
  EXPECT_EQ(Logic->cTitoloStampa, QStringLiteral("Riepilogo 11"));
  // Only when this variable names a folder is a PDF kept there for looking at; otherwise the test
  // ends with the checks above.
  const QString pictures = qEnvironmentVariable("ARV_PRINT_FORM_PICTURES");
  if (!pictures.isEmpty()) {
    // The interventions are added after the checks, so the kept PDF also shows the tables per
    // intervention.
    AddTwoInterventions();
    RegisterEconomicSummaryReport();
    SetRow(11, {{"TIPOSTAMPA", "1"}, {"ALLINEAMENTOSTAMPA", "2"}});
    Show(11);
    Logic->Print();
    // QFile::copy does not overwrite, so a PDF of an earlier run has to go first.
    QFile::remove(QDir(pictures).filePath(QStringLiteral("fees_annex.pdf")));
    QFile::copy(Logic->cPathFileOutput, QDir(pictures).filePath(QStringLiteral("fees_annex.pdf")));
    for (int kind : {11, 6, 7, 8}) RegisterReportRoutine(kind, {});
  }
}

}  // namespace
}  // namespace arv
