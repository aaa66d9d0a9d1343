/*
 * Drives the print logic over a dossier on disk and checks what it shows, what it writes back to
 * the tables, which files it leaves and what it passes to the report routines. The print tests
 * first put their options in the GESTIONESTAMPE row with SetRow, then call Show, which builds a
 * fresh logic for the kind, and then Print or BuildDocument. Dialogs, opened files and the clock
 * go through the fake services, so they can be asserted too. Routines are registered process-wide,
 * so each test that registers one also removes it.
 */
#include "app/documents/print/print_form_logic.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QBuffer>
#include <QFileInfo>
#include <QImage>

#include "app/documents/print/print_kinds.h"
#include "app/documents/print/report_routines.h"
#include "app/documents/ter_toolkit.h"
#include "app/store/italian_format.h"
#include "engine/dataset/field.h"
#include "print_form_fixture.h"

namespace arv {
namespace {

QString Field(corvane::TDataSet& Table, const char* Name) { return QString::fromStdString(Table.FieldByName(Name)->AsString()); }

// ---- what the form shows

struct LayoutCase {
  int Code;
  const char* Caption;
  bool PictureTab, OutputKindItem, FrontispieceEnabled, PlaceDateGroup, SalDateItem, AttachmentGroup;
  int OutputKinds;
  const char* SalDateField;
  const char* SalDateCaption;
  const char* PrintButton;
};

class PrintLayoutCases : public PrintFormTest, public testing::WithParamInterface<LayoutCase> {};

TEST_P(PrintLayoutCases, TheLayoutFollowsTheKind) {
  const LayoutCase& c = GetParam();
  const PrintLayout& l = Show(c.Code).Layout();
  EXPECT_EQ(l.Caption, QString::fromUtf8(c.Caption));
  EXPECT_EQ(l.PictureTab, c.PictureTab);
  EXPECT_EQ(l.OutputKindItem, c.OutputKindItem);
  EXPECT_EQ(l.FrontispieceEnabled, c.FrontispieceEnabled);
  EXPECT_EQ(l.PlaceDateGroup, c.PlaceDateGroup);
  EXPECT_EQ(l.SalDateItem, c.SalDateItem);
  EXPECT_EQ(l.AttachmentGroup, c.AttachmentGroup);
  EXPECT_EQ(l.OutputKinds.size(), c.OutputKinds);
  EXPECT_EQ(l.SalDateField, QString::fromLatin1(c.SalDateField));
  EXPECT_EQ(l.SalDateCaption, QString::fromLatin1(c.SalDateCaption));
  EXPECT_EQ(l.PrintButtonCaption, QString::fromLatin1(c.PrintButton));
}

// For the stage kinds the number in the title, the date field and its caption must agree: 12 goes
// with DATAEMISSIONESAL1, 26 with DATAEMISSIONESAL2. Only the emission, 26, has the button
// "Emetti". 99 is a code without a title: its caption stops after "Stampa " and the rest takes the
// general layout.
INSTANTIATE_TEST_SUITE_P(
    Kinds, PrintLayoutCases,
    testing::Values(LayoutCase{-2, "Stampa Check list Bonus facciate", true, true, true, false, false, false, 2, "", "", "Stampa"},
                    LayoutCase{-1, "Stampa Check list Sismabonus", true, true, true, false, false, false, 2, "", "", "Stampa"},
                    LayoutCase{1, "Stampa Check list Ecobonus", true, true, true, false, false, false, 2, "", "", "Stampa"},
                    LayoutCase{9, "Stampa Fascicolo degli allegati", false, false, false, false, false, true, 2, "", "", "Stampa"},
                    LayoutCase{11, "Stampa Quadro economico preventivo", true, true, true, false, false, false, 3, "", "", "Stampa"},
                    LayoutCase{12, "Stampa Asseverazione ENEA S.A.L. n. 1", false, true, true, true, true, false, 2,
                               "DATAEMISSIONESAL1", "Data di emissione S.A.L. numero 1:", "Stampa"},
                    LayoutCase{26, "Emissione S.A.L. n. 2", true, false, true, false, true, false, 3,
                               "DATAEMISSIONESAL2", "Data di emissione S.A.L. numero 2:", "Emetti"},
                    LayoutCase{99, "Stampa ", true, true, true, false, false, false, 3, "", "", "Stampa"}));

TEST_F(PrintFormTest, AsseverationTakesThePlaceOfTheStudioAndTodaysDate) {
  SetFirst(Work(), "PROFESSIONISTA", {{"LSEDELEG", "Bergamo"}});
  // SetFirst wrote through a table object of its own while the dossier's table was already open,
  // so that one has to be reread before the logic takes the place from it.
  Doc->CorvaneTablePROFESSIONISTA->Refresh();
  const PrintLayout& l = Show(12).Layout();
  EXPECT_EQ(l.Place, QStringLiteral("Bergamo"));
  EXPECT_EQ(l.PrintDate, Services.Now());
  EXPECT_FALSE(l.TitleGroup);
  EXPECT_FALSE(l.LetterheadGroup);
  EXPECT_FALSE(l.FontItem);
}

TEST_F(PrintFormTest, AnEmissionSetsAnEmptyDateToTodayAndKeepsASetOne) {
  // The browse state shows that the date was posted and not left in an open edit. The second Show
  // runs with the clock on 1 December and still finds 05/11/2024, so the stored date wins over
  // today's. The field is looked up again there because the first pointer belongs to the logic
  // that Show has just destroyed.
  Show(26);
  corvane::TField* date = Logic->CorvaneTableDATI().FieldByName("DATAEMISSIONESAL2");
  EXPECT_EQ(Logic->CorvaneTableDATI().State(), corvane::dsBrowse);
  EXPECT_EQ(ItalianFormat::FormatDate(date->AsDateTime()), QStringLiteral("05/11/2024"));
  Services.SetNow(QDateTime(QDate(2024, 12, 1), QTime(8, 0)));
  Show(26);
  EXPECT_EQ(ItalianFormat::FormatDate(Logic->CorvaneTableDATI().FieldByName("DATAEMISSIONESAL2")->AsDateTime()),
            QStringLiteral("05/11/2024"));
  // Emitting stage 2 must not touch the date of stage 1.
  EXPECT_TRUE(Logic->CorvaneTableDATI().FieldByName("DATAEMISSIONESAL1")->IsNull());
}

TEST_F(PrintFormTest, AnEmptyLetterheadIsFilledFromTheOfficeAndAFilledOneKept) {
  SetOffice();
  Show(11);
  // Each line is composed from several office fields: street and number become "Via Garibaldi n.
  // 12", postcode, town and province become "24121 - Bergamo (BG)". The browse state means the
  // lines were posted to the row.
  corvane::TCorvaneTable& row = Logic->CorvaneTableGESTIONESTAMPE();
  EXPECT_EQ(Field(row, "IDSTAMPA"), QStringLiteral("11"));
  EXPECT_EQ(Field(row, "INTESTA1"), QStringLiteral("Studio Verdi"));
  EXPECT_EQ(Field(row, "INTESTA2"), QStringLiteral("Via Garibaldi n. 12"));
  EXPECT_EQ(Field(row, "INTESTA3"), QStringLiteral("24121 - Bergamo (BG)"));
  EXPECT_EQ(Field(row, "INTESTA4"), QStringLiteral("Telefono 035 123456 - Fax 035 654321"));
  EXPECT_EQ(Field(row, "INTESTA5"), QStringLiteral("e-mail studio@verdi.example"));
  EXPECT_EQ(row.State(), corvane::dsBrowse);

  // A row that already has a letterhead of its own keeps it, although the office is still filled
  // in and could supply other values.
  SetRow(3, {{"INTESTA1", "Ing. Neri"}, {"INTESTA2", "Piazza Vecchia 1"}});
  Show(3);
  EXPECT_EQ(Field(Logic->CorvaneTableGESTIONESTAMPE(), "INTESTA1"), QStringLiteral("Ing. Neri"));
  EXPECT_EQ(Field(Logic->CorvaneTableGESTIONESTAMPE(), "INTESTA2"), QStringLiteral("Piazza Vecchia 1"));
}

// ---- output files

struct OutputCase {
  int TipoStampa;
  const char* File;
};

class PrintOutputCases : public PrintFormTest, public testing::WithParamInterface<OutputCase> {};

TEST_P(PrintOutputCases, KindElevenWritesTheDatedFileOpensItAndASecondPrintReplacesIt) {
  const OutputCase& c = GetParam();
  SetRow(11, {{"TIPOSTAMPA", std::to_string(c.TipoStampa)}, {"FRONTESPIZIO", "false"}});
  // The counter is copied into a local because Args is const and CreateTerTable moves the counter
  // on.
  RegisterReportRoutine(11, [](PrintFormLogic& Form, const ReportArgs& Args) {
    int table = Args.TableCounter;
    CreateTerTable(Form.Toc1, table, 1, 2);
    WriteTerCell(Form.Toc1, table, 0, 0, 5000, QStringLiteral("Totale"), 0, 2, 10, 10, 10, 10, 0, 0, 0);
    WriteTerCell(Form.Toc1, table, 0, 1, 5000, QStringLiteral("1.234,50"), 2, 2, 10, 10, 10, 10, 0, 0, 0);
  });
  const QString expected = WorkFile(QString::fromLatin1(c.File));
  // Both rounds print on the same fake day, so they arrive at the same file name. The checks after
  // the loop then expect one dated file but two openings: the second print replaced the first. A
  // busy depth of 0 means each wait state begun was also ended.
  for (int round = 0; round < 2; ++round) {
    Show(11);
    EXPECT_TRUE(Logic->Print());
    EXPECT_EQ(Logic->cPathFileOutput, expected);
  }
  RegisterReportRoutine(11, {});
  EXPECT_EQ(WorkFiles(QStringLiteral("2024.11.05.*")), QStringList{QString::fromLatin1(c.File)});
  EXPECT_EQ(Opened(), QStringList({expected, expected}));
  EXPECT_EQ(Services.BusyDepth(), 0);
  const QString pictures = qEnvironmentVariable("ARV_PRINT_FORM_PICTURES");
  if (!pictures.isEmpty()) QFile::copy(expected, QDir(pictures).filePath(QFileInfo(expected).fileName()));
  QFile written(expected);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  const QByteArray head = written.read(5);
  // The first five bytes tell the format apart from the extension: the PDF and RTF signatures, or
  // the zip header, since an XLSX file is a zip archive.
  EXPECT_EQ(head, c.TipoStampa == 1 ? QByteArray("%PDF-") : c.TipoStampa == 2 ? QByteArray("{\\rtf") : QByteArray("PK\x03\x04", 4).append('\x14'));
}

INSTANTIATE_TEST_SUITE_P(Outputs, PrintOutputCases,
                         testing::Values(OutputCase{1, "2024.11.05.Quadro economico preventivo.PDF"},
                                         OutputCase{2, "2024.11.05.Quadro economico preventivo.RTF"},
                                         OutputCase{3, "2024.11.05.Quadro economico preventivo.XLSX"}));

// Kind 25 emits stage 1 under a fixed name without the date, so a later emission of the stage
// arrives at the same file. The caller gets the path in cPathFileOutput and nothing is opened for
// the user.
TEST_F(PrintFormTest, AnEmissionWritesItsStageFileOpensNothingAndAnswersThePath) {
  SetRow(25, {{"FRONTESPIZIO", "false"}});
  Show(25);
  EXPECT_TRUE(Logic->Print());
  EXPECT_EQ(Logic->cPathFileOutput, WorkFile(QStringLiteral("_SAL1.PDF")));
  EXPECT_TRUE(QFile::exists(WorkFile(QStringLiteral("_SAL1.PDF"))));
  EXPECT_TRUE(Opened().isEmpty());
  EXPECT_TRUE(WorkFiles(QStringLiteral("2024.*")).isEmpty());
}

TEST_F(PrintFormTest, ATitleWithPathCharactersStaysInsideTheWorkingFolder) {
  SetRow(11, {{"DESCRIZIONE", "Lavori 1/2: prova"}, {"FRONTESPIZIO", "false"}});
  Show(11);
  EXPECT_TRUE(Logic->Print());
  EXPECT_EQ(Logic->cPathFileOutput, WorkFile(QStringLiteral("2024.11.05.Lavori 1_2_ prova.PDF")));
  EXPECT_TRUE(QFile::exists(Logic->cPathFileOutput));
  struct Case {
    const char* Title;
    const char* Safe;
  };
  // In the first case the leading dots go and each backslash becomes "_", so "..\..\x" ends as
  // "_.._x": the dots left in the middle can no longer climb out of the folder. Tabs and line
  // breaks are replaced like the reserved characters.
  for (const Case& c : {Case{"..\\..\\x", "_.._x"}, Case{"a*b?c\"d<e>f|g", "a_b_c_d_e_f_g"},
                        Case{"...nascosto", "nascosto"}, Case{"riga\tdue\nfine", "riga_due_fine"}})
    EXPECT_EQ(SafeFileTitle(QString::fromUtf8(c.Title)), QString::fromUtf8(c.Safe)) << c.Title;
}

TEST_F(PrintFormTest, AnUnwritableWorkingFolderShowsTheMessageAndAnswersNothing) {
  const std::pair<const char*, const char*> cases[] = {{"1", "Errore nella generazione del file PDF."},
                                                       {"2", "Errore nella generazione del file RTF."},
                                                       {"3", "Errore nella generazione del file XLSX."}};
  for (const auto& [kind, message] : cases) {
    SCOPED_TRACE(kind);
    SetRow(11, {{"FRONTESPIZIO", "false"}, {"TIPOSTAMPA", kind}});
    Show(11);
    // Drops the calls of the earlier rounds, so that exactly one message is expected for each
    // output kind.
    Services.ClearCalls();
    // The folder is locked only after Show, which may still write to the tables in it, and
    // unlocked before the checks, so that the next round and the clean-up can write again.
    // Permission bits do not stop the root user, so this needs an ordinary account.
    ASSERT_EQ(::chmod(Work().c_str(), 0555), 0);
    const QString path = Logic->BuildDocument();
    ::chmod(Work().c_str(), 0755);
    EXPECT_EQ(path, QString());
    EXPECT_EQ(Logic->cPathFileOutput, QString());
    EXPECT_EQ(Messages(), QStringList{QString::fromUtf8(message)});
    EXPECT_TRUE(WorkFiles(QStringLiteral("2024.*")).isEmpty());
    EXPECT_TRUE(Opened().isEmpty());
  }
}

TEST_F(PrintFormTest, AMissingFrontispieceStopsThePrintNamingTheFile) {
  ASSERT_TRUE(QFile::remove(FrontispieceFile()));
  SetRow(11, {{"FRONTESPIZIO", "true"}});
  Show(11);
  // The print must stop before any output is written, with a single message that names the missing
  // file, and the busy state must be closed on this path as well.
  EXPECT_FALSE(Logic->Print());
  ASSERT_EQ(Messages().size(), 1);
  EXPECT_TRUE(Messages().front().contains(FrontispieceFile())) << Messages().front().toStdString();
  EXPECT_EQ(Services.BusyDepth(), 0);
  EXPECT_TRUE(WorkFiles(QStringLiteral("2024.*")).isEmpty());
  EXPECT_EQ(Logic->cPathFileOutput, QString());
}

// ---- paper and margins

TEST_F(PrintFormTest, PortraitAndLandscapeLeaveTheReportWidths) {
  struct Case {
    const char* Alignment;
    bool Landscape;
    int Left, Right, Top, Bottom, TextWidth;
    const char* Dump;
  };
  // The margins are what is left of the paper around a fixed text width: 11906 - 2 x 953 = 10000
  // in portrait, 16838 - 2 x 919 = 15000 in landscape. The value 0 gives landscape just like 2.
  for (const Case& c : {Case{"1", false, 953, 953, 953, 953, 10000, "section 0 paper 11906x16838 portrait margins 953 953 953 953"},
                        Case{"2", true, 919, 919, 953, 953, 15000, "section 0 paper 16838x11906 landscape margins 919 919 953 953"},
                        Case{"0", true, 919, 919, 953, 953, 15000, "section 0 paper 16838x11906 landscape margins 919 919 953 953"}}) {
    SCOPED_TRACE(c.Alignment);
    SetRow(11, {{"ALLINEAMENTOSTAMPA", c.Alignment}, {"FRONTESPIZIO", "false"}, {"TIPOSTAMPA", "2"}});
    Show(11);
    Logic->BuildDocument();
    const PageSetup& page = Logic->Toc1.Document().Sections.back().Page;
    EXPECT_EQ(page.Landscape, c.Landscape);
    EXPECT_EQ(page.MarginLeft, c.Left);
    EXPECT_EQ(page.MarginRight, c.Right);
    EXPECT_EQ(page.MarginTop, c.Top);
    EXPECT_EQ(page.MarginBottom, c.Bottom);
    EXPECT_EQ(page.TextWidth(), c.TextWidth);
    EXPECT_TRUE(Logic->Toc1.DumpStructure().contains(QString::fromLatin1(c.Dump))) << Logic->Toc1.DumpStructure().toStdString();
  }
}

// ---- the dispatcher

TEST_F(PrintFormTest, TheRoutineOfTheKindGetsItsArgumentsAndAnUnknownKindComposesNothing) {
  std::vector<std::pair<int, ReportArgs>> calls;
  for (int code : {6, 12, 28})
    RegisterReportRoutine(code, [&calls, code](PrintFormLogic&, const ReportArgs& Args) { calls.push_back({code, Args}); });
  for (int code : {6, 12, 28, 99}) {
    // SetRow asserts that the row exists, so for 99 the options are written to row 11 instead.
    SetRow(code == 99 ? 11 : code, {{"FRONTESPIZIO", "false"}, {"TIPOSTAMPA", "2"}});
    Show(code);
    Logic->BuildDocument();
  }
  // The routines hold a reference to the local calls vector, so they must be gone before this test
  // returns.
  for (int code : {6, 12, 28}) RegisterReportRoutine(code, {});
  const std::vector<std::pair<int, ReportArgs>> expected = {
      {6, ReportArgs{2, 0, 0, true}}, {12, ReportArgs{0, 1, 0, false}}, {28, ReportArgs{1, 0, 0, false}}};
  EXPECT_EQ(calls, expected);
  // The logic at hand is the one shown last, for 99: no routine ran, so its document has no text,
  // and the expected list above has no entry for it.
  EXPECT_EQ(Logic->Toc1.Text().trimmed(), QString());
}

TEST_F(PrintFormTest, SpreadsheetCellsAreRecordedOnlyForTheSpreadsheetOutput) {
  RegisterReportRoutine(5, [](PrintFormLogic& Form, const ReportArgs&) {
    int table = 0;
    CreateTerTable(Form.Toc1, table, 1, 1);
    WriteTerCell(Form.Toc1, table, 0, 0, 10000, QStringLiteral("a\r\nb"), 1, 1, 10, 10, 10, 10, 350, 0, 0);
  });
  SetRow(5, {{"FRONTESPIZIO", "false"}, {"TIPOSTAMPA", "2"}});
  Show(5);
  Logic->BuildDocument();
  EXPECT_TRUE(ProgramExcelCells().ExcelCells.empty());
  SetRow(5, {{"TIPOSTAMPA", "3"}});
  Show(5);
  Logic->BuildDocument();
  RegisterReportRoutine(5, {});
  // The table's id is 1 because CreateTerTable counts on from 0, and the line break inside the
  // text has become one space. The cells are still there after the build, while the recording flag
  // is already off again.
  const std::vector<TCelle4Excel> expected = {{1, 0, 0, QStringLiteral("a b"), 10000, 1}};
  EXPECT_EQ(ProgramExcelCells().ExcelCells, expected);
  EXPECT_FALSE(ProgramExcelCells().ExcelOutput);
}

TEST(TerParagraphs, AnEmptyTextLeavesTheCounterAndATextTakesTheNextId) {
  TerControl ter;
  int counter = 4;
  const QString before = ter.Text();
  // An empty text uses up no paragraph id and leaves the document untouched, so callers can pass
  // optional texts without testing them first.
  WriteTerParagraph(ter, counter, QString(), 1, 0);
  EXPECT_EQ(counter, 4);
  EXPECT_EQ(ter.Text(), before);
  WriteTerParagraph(ter, counter, QStringLiteral("Titolo"), 1, 0);
  EXPECT_EQ(counter, 5);
  EXPECT_EQ(CurrentParagraphId(ter), 5);
}

TEST_F(PrintFormTest, OtherExpensesSumTheStageColumnsOfTheAltroRows) {
  corvane::TCorvaneTable table(nullptr);
  table.SetDatabaseName(Work());
  table.SetTableName("SPESEPERINTERVENTO");
  table.Open();
  struct Row {
    const char* Campo;
    double Taxable, Vat;
  };
  // Only names that begin with ALTRO count: 100.5 + 200 = 300.5 taxable and 22.11 + 44 = 66.11
  // VAT. The SUPERBONUS row is there to be left out.
  for (const Row& r : {Row{"ALTRO1", 100.5, 22.11}, Row{"ALTROBONUS", 200, 44}, Row{"SUPERBONUS", 999, 99}}) {
    table.Append();
    table.FieldByName("CAMPO")->SetAsString(r.Campo);
    table.FieldByName("SAL1SPESEIMPONIBILE")->SetAsFloat(r.Taxable);
    table.FieldByName("SAL1SPESEIVA")->SetAsFloat(r.Vat);
    table.Post();
  }
  table.Close();
  Show(6);
  double taxable = -1, vat = -1;
  Logic->SumOtherExpenses(QStringLiteral("SAL1"), taxable, vat);
  EXPECT_DOUBLE_EQ(taxable, 300.5);
  EXPECT_DOUBLE_EQ(vat, 66.11);
  // The two variables still hold the SAL1 sums, so the zeros expected here show that the results
  // are set anew on each call and not added to what the caller passed in.
  Logic->SumOtherExpenses(QStringLiteral("SAL2"), taxable, vat);
  EXPECT_DOUBLE_EQ(taxable, 0);
  EXPECT_DOUBLE_EQ(vat, 0);
}

}  // namespace
}  // namespace arv
