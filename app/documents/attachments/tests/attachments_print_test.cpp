/*
 * Exercises the attachments print from table rows to finished PDF: rows go into ALLEGATI, small
 * PDFs go into the working folder, Show opens kind 9 and Logic->Print composes the dossier. The
 * output is then read back, words and positions through poppler and fonts through the probe, while
 * the fixture's recorded messages and opened files show what the user would have seen. Options,
 * files and rows are put in place before Show.
 */
#include "app/documents/attachments/attachments_print.h"

#include <gtest/gtest.h>

#include <QDir>

#include "app/documents/print/report_routines.h"
#include "app/store/attachments_table.h"
#include "app/store/message_boxes.h"
#include "attachments_test_pdfs.h"
#include "pdf_probe.h"
#include "poppler_pages.h"
#include "print_form_fixture.h"

namespace arv {
namespace {

using namespace testing_attachments;
namespace probe = testing_pdf;
namespace poppler_pages = testing_poppler;

// Kind 9 on the print form: the options of its GESTIONESTAMPE row, the
// seed's frontispiece, the dossier's ALLEGATI.
class AttachmentsPrintTest : public PrintFormTest {
 protected:
  // The base set-up runs first because Work() and Doc come from it. ALLEGATI then starts empty, so
  // a test sees only its own rows.
  void SetUp() override {
    PrintFormTest::SetUp();
    RegisterAttachmentsDossier();
    CreateOrEmptyAllegatiTable(Work(), *Doc->CorvaneSessionPRATICA);
  }
  void TearDown() override {
    RegisterReportRoutine(9, {});
    PrintFormTest::TearDown();
  }
  // Opens ALLEGATI through a local table for each row, so none stays open here while the form
  // prints. Tipo and Id pair the row with its file: $SOG$ and 12 go with $SOG$00012-carta.pdf.
  void AddRow(const char* Capitolo, int Paragrafo, const char* Tipo, const char* TipoDescrizione,
              const char* Descrizione, int Id) {
    corvane::TCorvaneTable table(nullptr);
    OpenDossierTable(table, Doc->CorvaneSessionPRATICA, Work(), "ALLEGATI", "", false);
    table.Append();
    table.FieldByName("CAPITOLO")->SetAsString(Capitolo);
    table.FieldByName("PARAGRAFO")->SetAsInteger(Paragrafo);
    table.FieldByName("TIPO")->SetAsString(Tipo);
    table.FieldByName("TIPODESCRIZIONE")->SetAsString(TipoDescrizione);
    table.FieldByName("DESCRIZIONE")->SetAsString(Descrizione);
    table.FieldByName("ID")->SetAsInteger(Id);
    table.Post();
  }
  QStringList TempPdfs() const {
    return QDir(QString::fromStdString(Temp())).entryList({QStringLiteral("*.PDF"), QStringLiteral("*.pdf")}, QDir::Files);
  }
};

TEST_F(AttachmentsPrintTest, StampaRunsTheDossierWithTheRowsOptionsAndOpensIt) {
  SetRow(9, {{"FONTNAME", "DejaVu Serif"}, {"STAMPAIDALLEGATO", "true"}, {"STAMPAIDALLEGATOEVERYPAGE", "true"}});
  WriteTextPdf(WorkFile(QStringLiteral("$SOG$00012-carta.pdf")), {QStringLiteral("CartaUno"), QStringLiteral("CartaDue")});
  AddRow("A", 1, "$SOG$", "Soggetti", "Rossi Mario", 12);
  Show(9);
  ASSERT_TRUE(Logic->Print());
  const QString output = WorkFile(QStringLiteral("2024.11.05.Fascicolo degli allegati.PDF"));
  EXPECT_EQ(Logic->cPathFileOutput, output);
  EXPECT_EQ(Opened(), QStringList{output});
  EXPECT_TRUE(Messages().isEmpty()) << Messages().join(QLatin1Char('|')).toStdString();
  // The chapter page over the frontispiece's first page, then both stamped pages.
  const std::vector<poppler_pages::PdfPage> pages = poppler_pages::ReadPages(output);
  // Guards the unsigned subtractions below: with two pages, size() - 3 would wrap to a huge index.
  // Counting from the end makes the checks independent of how many pages precede the chapter.
  ASSERT_GE(pages.size(), 3u);
  const poppler_pages::PdfPage& chapter = pages[pages.size() - 3];
  EXPECT_TRUE(chapter.Text.contains(QStringLiteral("A. SOGGETTI")));
  EXPECT_TRUE(chapter.Text.contains(QStringLiteral("A.1 - Rossi Mario")));
  // The title centred in the box at 15, 130 mm (180 mm wide).
  const poppler_pages::PageWord* letter = poppler_pages::FindWord(chapter, QStringLiteral("A."));
  const poppler_pages::PageWord* title = poppler_pages::FindWord(chapter, QStringLiteral("SOGGETTI"));
  ASSERT_NE(letter, nullptr);
  ASSERT_NE(title, nullptr);
  const double mm = 72.0 / 25.4;
  EXPECT_GE(title->Top, 130 * mm - 1);
  EXPECT_LE(title->Top + title->Height, 160 * mm);
  // The title is at least two words, so its centre is taken midway between the left edge of "A."
  // and the right edge of "SOGGETTI". The expected 105 mm is about 297.6 points, the middle of the
  // page.
  EXPECT_NEAR((letter->Left + title->Left + title->Width) / 2, (15 + 90) * mm, 3);
  for (size_t n : {pages.size() - 2, pages.size() - 1}) {
    const poppler_pages::PdfPage& page = pages[n];
    const int number = int(n - (pages.size() - 2)) + 1;
    EXPECT_TRUE(page.Text.contains(number == 1 ? QStringLiteral("CartaUno") : QStringLiteral("CartaDue")));
    EXPECT_TRUE(page.Text.contains(QStringLiteral("A.1 - Pag. %1").arg(number))) << page.Text.toStdString();
    // No prefix: the stamp sits in the box at the bottom right of 595 x 842.
    const poppler_pages::PageWord* stamp = poppler_pages::FindWord(page, QStringLiteral("ALLEGATO"));
    ASSERT_NE(stamp, nullptr) << n;
    EXPECT_NEAR(page.Width, 595, 0.5);
    // These bounds describe a box 90 points wide and 50 high that ends 10 points short of the
    // right and bottom edges: 595 - 10 = 585, 842 - 10 = 832.
    EXPECT_GE(stamp->Left, 495);
    EXPECT_LE(stamp->Left + stamp->Width, 585);
    EXPECT_GE(stamp->Top, 782);
    EXPECT_LE(stamp->Top + stamp->Height, 832);
  }
  // FONTNAME is embedded for the chapter page.
  bool embedded = false;
  // The name is matched as a substring because an embedded subset carries a tag before it, as in
  // ABCDEF+DejaVuSerif.
  for (const probe::FontRow& font : probe::Fonts(output))
    if (font.Name.contains(QStringLiteral("DejaVuSerif")) && font.Embedded) embedded = true;
  EXPECT_TRUE(embedded);
  EXPECT_TRUE(TempPdfs().isEmpty()) << TempPdfs().join(QLatin1Char(' ')).toStdString();
}

// Checks the option mapping alone, without printing: the row asks for every page, yet EveryPage is
// false because Stamp is false.
TEST_F(AttachmentsPrintTest, EveryPageIsIgnoredWhileTheIdIsNotStamped) {
  SetRow(9, {{"FONTNAME", "DejaVu Sans"}, {"STAMPAIDALLEGATO", "false"}, {"STAMPAIDALLEGATOEVERYPAGE", "true"}});
  Show(9);
  const AttachmentsDossierOptions options = AttachmentsOptionsOf(*Logic);
  EXPECT_EQ(options.FontName, QStringLiteral("DejaVu Sans"));
  EXPECT_FALSE(options.Stamp.Stamp);
  EXPECT_FALSE(options.Stamp.EveryPage);
}

TEST_F(AttachmentsPrintTest, UnreadableFrontispieceShowsThePdfErrorAndWritesNothing) {
  ASSERT_TRUE(QFile::remove(FrontispieceFile()));
  WriteTextPdf(WorkFile(QStringLiteral("$SOG$00012-carta.pdf")), {QStringLiteral("CartaUno")});
  AddRow("A", 1, "$SOG$", "Soggetti", "Rossi Mario", 12);
  Show(9);
  // Print answers true here too; the failure shows in the message and the empty output path, not
  // in the result.
  EXPECT_TRUE(Logic->Print());
  EXPECT_EQ(Messages(), QStringList{WithFinalPeriod(QString::fromUtf8(kPdfGenerationError))});
  EXPECT_TRUE(WorkFiles(QStringLiteral("*Fascicolo*")).isEmpty());
  EXPECT_TRUE(Logic->cPathFileOutput.isEmpty());
  EXPECT_TRUE(TempPdfs().isEmpty());
}

TEST_F(AttachmentsPrintTest, EmptyAttachmentsTableSaysSoAndWritesNothing) {
  Show(9);
  EXPECT_TRUE(Logic->Print());
  EXPECT_EQ(Messages(), QStringList{QString::fromUtf8(kNoAttachmentsMessage)});
  EXPECT_TRUE(WorkFiles(QStringLiteral("*Fascicolo*")).isEmpty());
}

}  // namespace
}  // namespace arv
