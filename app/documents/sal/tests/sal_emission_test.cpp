// The emission of a S.A.L. through the print form: the document's sections,
// the options row each part used, the title, and the stage file written
// whole or not at all with nothing else of the working folder touched.
#include "app/documents/sal/sal_emission.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QPushButton>
#include <cstdlib>
#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-page.h>

#include "app/documents/print/print_form.h"
#include "app/store/frame_objects.h"
#include "app/store/italian_format.h"
#include "engine/dataset/corvane_query.h"
#include "sal_fixture.h"

namespace arv {
namespace {

// ---- the document

struct SectionCase {
  // Posted to DATI before the stage is prepared. In the table below, 1 and 4 bring the two
  // allocation reports and the beneficiaries into the document, while 2 and 3 leave just the
  // stage's summary and the estimate's.
  int Tipologia;
  int Kind;
  std::vector<int> Rows;  // the options row of each section, in order
};

class EmissionSections : public SalTest, public testing::WithParamInterface<SectionCase> {};

// Works because the fixture gives every options row a font named after its key: the font found in
// section s tells which row that section was composed with, whatever its text says.
TEST_P(EmissionSections, EachSectionIsComposedWithItsOwnRowAndTheLastIsLandscape) {
  const SectionCase& c = GetParam();
  SetDati({{"TIPOLOGIA", int32_t(c.Tipologia)}});
  SetRow(c.Kind, {{"ALLINEAMENTOSTAMPA", "1"}, {"TITOLO1", "Emissione di prova"}});
  // Kinds 25, 26 and 27 belong to stages 2, 3 and 4, since stage 1 is the estimate; kind 25
  // therefore prepares stage 25 - 23 = 2.
  Prepare(c.Kind - 23);
  ASSERT_TRUE(Emit(c.Kind)) << Messages().join(u'|').toStdString();

  const RtfDocument& doc = Logic->Toc1.Document();
  ASSERT_EQ(doc.Sections.size(), c.Rows.size());
  for (size_t s = 0; s < c.Rows.size(); ++s) {
    SCOPED_TRACE(s);
    // The title is left out of the font check, as it uses the font of the emission's row and would
    // add a second name to the set of section 0.
    const Section& section = doc.Sections[s];
    // The emission's title in its own font, then the report in the row's.
    EXPECT_EQ(SectionFonts(section, QStringLiteral("Emissione di prova")), std::set<QString>{RowFontName(c.Rows[s])});
    const QStringList paragraphs = SectionParagraphs(section);
    // The stage's summary has no title block; every later report has its own.
    const QString title = QStringLiteral("Titolo %1").arg(c.Rows[s]);
    EXPECT_EQ(paragraphs.contains(title), s > 0) << paragraphs.join(u'|').toStdString();
    // With five rows the last section is s = 4, the estimate's summary. It is landscape although
    // ALLINEAMENTOSTAMPA "1" makes the sections before it portrait.
    const bool last = s + 1 == c.Rows.size();
    EXPECT_EQ(section.Page.Landscape, last);
    // An A4 sheet in twips is 11906 by 16838, so a landscape page must have its sides swapped as
    // well as its flag set.
    EXPECT_EQ(section.Page.PaperWidth, last ? 16838 : 11906);
    if (last) {
      EXPECT_EQ((std::array{section.Page.MarginLeft, section.Page.MarginRight, section.Page.MarginTop,
                            section.Page.MarginBottom}),
                (std::array{919, 919, 953, 953}));
    }
  }
  EXPECT_EQ(SectionParagraphs(doc.Sections[0]).front(), QStringLiteral("Emissione di prova"));
  // Each part moved the options table to a row of its own; by the end it must stand on the
  // emission's row again, because the form goes on reading its options from there.
  EXPECT_EQ(OptionsKey(), c.Kind);
  EXPECT_EQ(Logic->cTitoloStampa, QStringLiteral("Titolo %1").arg(c.Kind));
}

// Each inner list is the expected section order. The three kinds differ in every row but the last:
// row 11, the estimate's summary, closes them all.
INSTANTIATE_TEST_SUITE_P(Table, EmissionSections,
                         testing::Values(SectionCase{1, 25, {6, 15, 16, 29, 11}}, SectionCase{4, 25, {6, 15, 16, 29, 11}},
                                         SectionCase{2, 25, {6, 11}}, SectionCase{3, 25, {6, 11}},
                                         SectionCase{1, 26, {7, 17, 18, 30, 11}}, SectionCase{2, 27, {8, 11}},
                                         SectionCase{4, 27, {8, 19, 20, 31, 11}}));

TEST_F(SalTest, TheRowsOfTheStagesAreTheEmissionPlusTheReportsOfTheStage) {
  struct Case {
    int Sal;
    SalEmissionRows Rows;
  };
  // EmissionRows takes the number of the S.A.L., 1 to 3, and not the stage number 2 to 4 that
  // Prepare takes; S.A.L. 1 is stage 2 and kind 25.
  for (const Case& c : {Case{1, {25, 6, 15, 16, 29, 11}}, Case{2, {26, 7, 17, 18, 30, 11}},
                        Case{3, {27, 8, 19, 20, 31, 11}}}) {
    const SalEmissionRows r = EmissionRows(c.Sal);
    EXPECT_EQ((std::array{r.Emission, r.StageSummary, r.AllocationSummary, r.AllocationDetail, r.Beneficiaries,
                          r.EstimateSummary}),
              (std::array{c.Rows.Emission, c.Rows.StageSummary, c.Rows.AllocationSummary, c.Rows.AllocationDetail,
                          c.Rows.Beneficiaries, c.Rows.EstimateSummary}))
        << c.Sal;
  }
}

// The fixture's TIPOLOGIA of 1 gives the full five sections, so each index below stands for one
// report: stage summary, allocation summary, allocation detail, beneficiaries, estimate.
TEST_F(SalTest, TheSectionsHoldTheStagesFiguresAndTheEstimatesLast) {
  Prepare(2);
  ASSERT_TRUE(Emit(25));
  const RtfDocument& doc = Logic->Toc1.Document();
  ASSERT_EQ(doc.Sections.size(), 5u);
  // Puts one section into a document of its own so that Text() returns that section alone. The
  // font table goes along because the runs refer to their fonts by index.
  const auto text = [&](size_t S) {
    RtfDocument one;
    one.Fonts = doc.Fonts;
    one.Sections = {doc.Sections[S]};
    return one.Text();
  };
  EXPECT_TRUE(text(0).contains(QStringLiteral("IMPORTO LAVORI S.A.L. 1")));
  EXPECT_TRUE(text(0).contains(QStringLiteral("Cappotto termico")));
  // The fixture numbers the subs from the flat's order plus 2, so flat 2 has sub. 4. The detail in
  // section 2 prints the same label in capitals.
  EXPECT_TRUE(text(1).contains(QStringLiteral("Appartamento 2 (sub. 4)"))) << text(1).toStdString();
  EXPECT_TRUE(text(2).contains(QStringLiteral("APPARTAMENTO 2 (SUB. 4)"))) << text(2).toStdString();
  EXPECT_TRUE(text(3).contains(QStringLiteral("ROSSI MARIA")));
  EXPECT_TRUE(text(3).contains(QStringLiteral("BIANCHI LUCA")));
  EXPECT_TRUE(text(4).contains(QStringLiteral("PREVENTIVO LAVORI IMPRESA")));
  // The estimate must not repeat the stage's heading, which would show that it was composed from
  // the stage's figures.
  EXPECT_FALSE(text(4).contains(QStringLiteral("IMPORTO LAVORI S.A.L. 1")));
  // The allocation by beneficiary went through the frame's bar, hidden at the end.
  const auto* bar = dynamic_cast<RecordingProgressBar*>(Context.ProgressBar());
  // The cast gives null if the context holds another kind of bar; the assertion stops the test
  // before the pointer is used.
  ASSERT_NE(bar, nullptr);
  EXPECT_FALSE(bar->Log.isEmpty());
  EXPECT_FALSE(bar->Visible);
}

// ---- the title

TEST_F(SalTest, WithoutFrontispieceTheTitleIsResolvedAndWithItOnlyTheFrontispieceCarriesIt) {
  // The date in the title is a placeholder, so this also proves that the resolver installed by the
  // fixture runs on TITOLO1 before the title is written.
  SetRow(25, {{"TITOLO1", "S.A.L. n. 1 del $DATASAL1$"}});
  Prepare(2);
  ASSERT_TRUE(Emit(25));
  const RtfDocument& doc = Logic->Toc1.Document();
  const QString title = QStringLiteral("S.A.L. n. 1 del 05/11/2024");
  ASSERT_FALSE(SectionParagraphs(doc.Sections[0]).isEmpty());
  EXPECT_EQ(SectionParagraphs(doc.Sections[0]).front(), title);
  const auto& first = std::get<Paragraph>(doc.Sections[0].Blocks.front());
  // Alignment 1 is centred, the value that TerControl::SetTerParaFmt stores for the centre style.
  EXPECT_EQ(first.Format.Align, 1);
  ASSERT_FALSE(first.Inlines.empty());
  const CharFormat& f = first.Inlines.front().Format;
  EXPECT_TRUE(f.Bold && f.Underline);
  // Row 25 has size 10 and the title is 7 points larger; run sizes are held in half-points, so (10
  // + 7) * 2 = 34.
  EXPECT_EQ(f.HalfPoints, (10 + 7) * 2);
  EXPECT_EQ(doc.Fonts[f.Font].Name, RowFontName(25));
  EXPECT_EQ(doc.Sections.size(), 5u);

  SetRow(25, {{"FRONTESPIZIO", "true"}});
  // The clock moves on to December, yet the title expected below still carries 05/11/2024: a
  // second emission must keep the date stored by the first.
  Services.SetNow(QDateTime(QDate(2024, 12, 1), QTime(10, 0)));
  // Asserting the removal also proves that the first emission wrote its file, and it lets the
  // second start with no stage file in the folder.
  ASSERT_TRUE(QFile::remove(WorkFile(QStringLiteral("_SAL1.PDF"))));
  ASSERT_TRUE(Emit(25)) << Messages().join(u'|').toStdString();
  const RtfDocument& again = Logic->Toc1.Document();
  // The frontispiece, then the five sections; no title paragraph of ours.
  ASSERT_EQ(again.Sections.size(), 6u);
  EXPECT_EQ(again.Text().count(title), 1) << again.Text().toStdString();
  // Section 0 is the frontispiece and holds the one copy of the title counted above, so the loop
  // starts at 1.
  for (size_t s = 1; s < again.Sections.size(); ++s)
    EXPECT_FALSE(SectionParagraphs(again.Sections[s]).contains(title)) << s;
  // No exception is passed for the title here: with a frontispiece the stage summary has no title
  // paragraph, and row 6's font must be the only one.
  EXPECT_TRUE(SectionFonts(again.Sections[1]) == std::set<QString>{RowFontName(6)});
}

// TITOLO1 and the alignment are not set by this test, so it checks the values the seed itself
// gives to rows 25, 26 and 27. The fixture overrides just fonts, sizes, frontispiece and
// description.
TEST_F(SalTest, TheSeededEmissionRowsAreLandscapeAndTitledWithTheirDate) {
  struct Case {
    int Kind;
    const char* Title;
  };
  for (const Case& c : {Case{25, "S.A.L. N. 1 DEL 05/11/2024"}, Case{26, "S.A.L. N. 2 DEL 05/11/2024"},
                        Case{27, "S.A.L. FINALE DEL 05/11/2024"}}) {
    SCOPED_TRACE(c.Kind);
    SetDati({{"TIPOLOGIA", int32_t(2)}});
    Prepare(c.Kind - 23);
    ASSERT_TRUE(Emit(c.Kind)) << Messages().join(u'|').toStdString();
    const RtfDocument& doc = Logic->Toc1.Document();
    EXPECT_EQ(SectionParagraphs(doc.Sections[0]).front(), QString::fromUtf8(c.Title));
    // The seeded alignment makes every section landscape, not just the last as in the tests that
    // set ALLINEAMENTOSTAMPA to "1".
    for (const Section& s : doc.Sections) EXPECT_TRUE(s.Page.Landscape);
  }
}

// ---- the options row afterwards

TEST_F(SalTest, TheOptionsStandOnTheEmissionRowAlsoWhenTheAllocationDetailRaises) {
  // The figures are computed while the column still exists; what fails later is then the composing
  // of the report and not its preparation.
  Prepare(2);
  // A field the detail reads is gone: the detail raises, after the
  // allocation summary was written.
  Doc->CorvaneTableDETTAGLIOUNITA->Close();
  {
    // The inner block ends the query's life before the form is shown, so it holds nothing open
    // while the emission reads the table.
    corvane::TCorvaneQuery query(nullptr);
    query.SetDatabaseName(Work());
    query.SQL().Add("ALTER TABLE DETTAGLIOUNITA DROP PREVENTIVOIMPORTOTOTALE");
    query.ExecSQL();
  }
  Show(25);
  EXPECT_FALSE(Logic->Print());
  EXPECT_EQ(Messages().size(), 1);
  // The failure happened while the detail's row 16 was in use, so finding 25 here shows that the
  // row is restored on the way out of an error too.
  EXPECT_EQ(OptionsKey(), 25);
  EXPECT_FALSE(QFile::exists(WorkFile(QStringLiteral("_SAL1.PDF"))));
  // What was composed stops at the detail: the summary's section is there.
  EXPECT_EQ(Logic->Toc1.Document().Sections.size(), 3u);
  // Section 1 is the allocation summary, complete in the font of row 15; the third section was
  // begun for the detail that raised.
  EXPECT_EQ(SectionFonts(Logic->Toc1.Document().Sections[1]), std::set<QString>{RowFontName(15)});
}

TEST_F(SalTest, AMissingRowOfAnEmbeddedReportIsNamedAndWritesNothing) {
  Prepare(2);
  {
    corvane::TCorvaneTable table(nullptr);
    table.SetDatabaseName(Work());
    table.SetTableName("GESTIONESTAMPE");
    table.Open();
    // Row 29 is the beneficiaries' report embedded in kind 25. The emission's own row stays in
    // place, so the form can be shown and the failure comes from the embedded part.
    ASSERT_TRUE(table.FindKey({corvane::TVariant(int32_t(29))}));
    table.Delete();
  }
  EXPECT_FALSE(Emit(25));
  ASSERT_EQ(Messages().size(), 1);
  // The message has to give the number of the missing row, as the user sees only that the emission
  // of 25 failed.
  EXPECT_TRUE(Messages().front().contains(QStringLiteral("n. 29"))) << Messages().front().toStdString();
  EXPECT_EQ(OptionsKey(), 25);
  EXPECT_FALSE(QFile::exists(WorkFile(QStringLiteral("_SAL1.PDF"))));
}

// ---- the file

class EmissionFile : public SalTest {
 protected:
  // Stage 3 is the one kind 26 emits, to _SAL2.PDF. The file of the first S.A.L. is present from
  // the start, so an emission that wrote to the wrong stage's name would show up as a change.
  void SetUp() override {
    SalTest::SetUp();
    Prepare(3);
    // Other documents of the dossier, among them the first S.A.L.
    for (const auto& [name, bytes] : {std::pair{"_SAL1.PDF", "%PDF-1.4 primo"}, std::pair{"2024.10.01.Relazione.PDF", "%PDF-1.4 r"},
                                      std::pair{"Nota.txt", "testo"}}) {
      QFile file(WorkFile(QString::fromLatin1(name)));
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(bytes);
    }
  }
  // The folder without the stage file: what an emission must leave alone.
  std::vector<std::string> Others() const { return Folder(QStringLiteral("_SAL2.PDF")); }
  // Lists the stage file under any spelling of case and among hidden entries too, returning names
  // as they stand on disk. A leftover such as _sal2.pdf would therefore be reported.
  QStringList IssuedNames() const {
    QStringList out;
    for (const QString& name : QDir(QString::fromStdString(Work())).entryList(QDir::AllEntries | QDir::Hidden))
      if (name.compare(QStringLiteral("_SAL2.PDF"), Qt::CaseInsensitive) == 0) out << name;
    return out;
  }
};

TEST_F(EmissionFile, KindTwentySixWritesTheStageFileOnlyAndOpensNothing) {
  SetRow(26, {{"ALLINEAMENTOSTAMPA", "1"}});
  Show(26);
  // Taken after Show and before Print, because showing the form may store the emission date in
  // DATI; the comparison then measures the printing alone.
  const std::vector<std::string> before = Others();
  // Drops the calls recorded so far, so that the checks on opened files and messages speak of
  // Print and not of Show.
  Services.ClearCalls();
  ASSERT_TRUE(Logic->Print());
  EXPECT_EQ(Logic->cPathFileOutput, WorkFile(QStringLiteral("_SAL2.PDF")));
  EXPECT_TRUE(Opened().isEmpty());
  EXPECT_TRUE(Messages().isEmpty());
  // Every other file keeps its bytes and its time; nothing is added.
  EXPECT_EQ(Changes(before, Others()), std::vector<std::string>());
  // A dated name is what an emission stored as RTF gets; the stage's PDF must not leave such a
  // second copy.
  EXPECT_EQ(WorkFiles(QStringLiteral("2024.11.*")), QStringList());

  poppler::document* pdf = poppler::document::load_from_file(Logic->cPathFileOutput.toStdString());
  ASSERT_NE(pdf, nullptr);
  // Five sections, each starting on a new page, give at least five pages; long tables may add
  // more.
  const int pages = pdf->pages();
  EXPECT_GE(pages, 5);
  std::unique_ptr<poppler::page> first(pdf->create_page(0)), last(pdf->create_page(pages - 1));
  // Checks in the finished PDF what the first test checks in the document: portrait at the start,
  // landscape for the estimate at the end.
  EXPECT_LT(first->page_rect().width(), first->page_rect().height());
  EXPECT_GT(last->page_rect().width(), last->page_rect().height());
  delete pdf;
  // ARV_KEEP_PDF names a folder where the written file is kept for a look.
  if (const char* keep = std::getenv("ARV_KEEP_PDF"))
    QFile::copy(Logic->cPathFileOutput, QString::fromUtf8(keep) + QStringLiteral("/_SAL2.PDF"));
}

TEST_F(EmissionFile, AFinalStoredAsRtfGetsTheDatedNameAndIsNoIssuedStage) {
  SetRow(27, {{"TIPOSTAMPA", "2"}});
  // SetUp prepared stage 3, but kind 27 emits stage 4, which needs its own totals and allocation.
  Prepare(4);
  Show(27);
  const std::vector<std::string> before = Folder();
  ASSERT_TRUE(Logic->Print());
  // The name is made of the emission date in year, month, day order and the row's DESCRIPTION
  // text, "Titolo 27".
  EXPECT_EQ(Logic->cPathFileOutput, WorkFile(QStringLiteral("2024.11.05.Titolo 27.RTF")));
  EXPECT_TRUE(QFile::exists(Logic->cPathFileOutput));
  EXPECT_FALSE(QFile::exists(WorkFile(QStringLiteral("_SALFINALE.PDF"))));
  EXPECT_TRUE(Opened().isEmpty());
  // The new RTF is left out of the second listing, so an empty result means that everything else
  // kept its name, size, time and bytes.
  EXPECT_EQ(Changes(before, Folder(QStringLiteral("2024.11.05.Titolo 27.RTF"))), std::vector<std::string>());
}

TEST_F(EmissionFile, AnUnwritableWorkingFolderLeavesNoStageFileAndNoTemporaryFile) {
  Show(26);
  const std::vector<std::string> before = Folder();
  // Without write permission on the folder no file can be created in it, not even a temporary one.
  // The mode binds an ordinary user; root is not held by it.
  ASSERT_EQ(::chmod(Work().c_str(), 0555), 0);
  // The result is kept and checked after the mode is restored, so that no failing check can leave
  // the folder read-only for the clean-up.
  const bool printed = Logic->Print();
  ::chmod(Work().c_str(), 0755);
  // Print returns true although no file was written: the document was composed, and the failed
  // write shows in the empty output path and the message.
  EXPECT_TRUE(printed);
  EXPECT_EQ(Logic->cPathFileOutput, QString());
  EXPECT_EQ(Messages(), QStringList{QStringLiteral("Errore nella generazione del file PDF.")});
  EXPECT_EQ(Changes(before, Folder()), std::vector<std::string>());
  EXPECT_TRUE(IssuedNames().isEmpty());
}

TEST_F(EmissionFile, AnExporterFailingHalfWayLeavesNoStageFileAndAKillThereNone) {
  Show(26);
  const std::vector<std::string> before = Folder();
  // What a process killed half-way through the write would leave.
  QStringList atTheKill;
  bool called = false;
  // The exporter calls this hook with the target path in the middle of its write, and a return of
  // true makes the write fail there. The flag proves the hook ran, without which the empty list
  // would mean nothing.
  PdfExporter::SetWriteFault([&](const QString& Path) {
    called = true;
    EXPECT_EQ(Path, WorkFile(QStringLiteral("_SAL2.PDF")));
    atTheKill = IssuedNames();
    return true;
  });
  EXPECT_TRUE(Logic->Print());
  EXPECT_TRUE(called);
  EXPECT_TRUE(atTheKill.isEmpty()) << atTheKill.join(u'|').toStdString();
  EXPECT_EQ(Logic->cPathFileOutput, QString());
  EXPECT_EQ(Messages(), QStringList{QStringLiteral("Errore nella generazione del file PDF.")});
  EXPECT_EQ(Changes(before, Folder()), std::vector<std::string>());

  // The same write without the fault completes.
  PdfExporter::SetWriteFault([](const QString&) { return false; });
  Services.ClearCalls();
  Show(26);
  EXPECT_TRUE(Logic->Print());
  EXPECT_EQ(Logic->cPathFileOutput, WorkFile(QStringLiteral("_SAL2.PDF")));
  EXPECT_EQ(IssuedNames(), QStringList{QStringLiteral("_SAL2.PDF")});
}

TEST_F(EmissionFile, AStageFileThereIsReplacedWholeAndKeptWhenTheNewOneFails) {
  {
    // The block closes the file, and so flushes it, before its digest is taken below.
    QFile old(WorkFile(QStringLiteral("_SAL2.PDF")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("%PDF-1.4 precedente");
  }
  PdfExporter::SetWriteFault([](const QString&) { return true; });
  Show(26);
  const std::vector<std::string> earlier = Folder();
  EXPECT_TRUE(Logic->Print());
  EXPECT_EQ(Logic->cPathFileOutput, QString());
  // The digest and time of the old _SAL2.PDF are part of the listing, so no change means that the
  // failed write never touched it.
  EXPECT_EQ(Changes(earlier, Folder()), std::vector<std::string>());

  PdfExporter::SetWriteFault({});
  Show(26);
  EXPECT_TRUE(Logic->Print());
  QFile written(WorkFile(QStringLiteral("_SAL2.PDF")));
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  const QByteArray bytes = written.readAll();
  // Header and end mark together show a complete PDF, and the missing word of the old content
  // shows that nothing of it survived.
  EXPECT_TRUE(bytes.startsWith("%PDF-"));
  EXPECT_TRUE(bytes.trimmed().endsWith("%%EOF"));
  EXPECT_FALSE(bytes.contains("precedente"));
  EXPECT_EQ(IssuedNames(), QStringList{QStringLiteral("_SAL2.PDF")});
}

// ---- the form

TEST_F(SalTest, ShowingTheFormTwiceKeepsTheFirstDateAndAnnullaWritesNothing) {
  Prepare(3);
  // Opens a table of its own at each call, so it reads the stored record and not the buffer of the
  // dossier window's table.
  const auto storedDate = [this] {
    corvane::TCorvaneTable dati(nullptr);
    dati.SetDatabaseName(Work());
    dati.SetTableName("DATI");
    dati.Open();
    dati.First();
    return ItalianFormat::FormatDate(dati.FieldByName("DATAEMISSIONESAL2")->AsDateTime());
  };
  // The first pass stores 5 November when the form is shown; the second, on 20 December, must find
  // that date and leave it.
  for (const QDate& day : {QDate(2024, 11, 5), QDate(2024, 12, 20)}) {
    Services.SetNow(QDateTime(day, QTime(9, 0)));
    PrintFormLogic logic(Services, *Doc, QString::fromStdString(System()), QString::fromStdString(Temp()), 26);
    TStampaForm form(logic, Services, nullptr);
    EXPECT_EQ(form.StampaButton()->text(), QStringLiteral("Emetti"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Emissione Titolo 26"));
    EXPECT_EQ(storedDate(), QStringLiteral("05/11/2024"));
    // Rejecting the dialog is what Annulla does. The date stored on showing stays, while no output
    // path is set and no stage file appears.
    form.reject();
    EXPECT_EQ(logic.cPathFileOutput, QString());
    EXPECT_TRUE(WorkFiles(QStringLiteral("_SAL*")).isEmpty());
    EXPECT_EQ(storedDate(), QStringLiteral("05/11/2024"));
  }
  // The window's table may still hold the record as it was before the forms wrote to it, so it is
  // read again before the comparison.
  Doc->CorvaneTableDATI->Refresh();
  EXPECT_EQ(ItalianFormat::FormatDate(Doc->CorvaneTableDATI->FieldByName("DATAEMISSIONESAL2")->AsDateTime()),
            QStringLiteral("05/11/2024"));
}

}  // namespace
}  // namespace arv
