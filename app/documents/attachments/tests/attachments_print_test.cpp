#include "app/documents/attachments/attachments_print.h"

#include <gtest/gtest.h>

#include <QDir>

#include "app/documents/print/report_routines.h"
#include "app/store/attachments_table.h"
#include "app/store/message_boxes.h"
#include "attachments_test_pdfs.h"
#include "pdf_probe.h"
#include "print_form_fixture.h"

namespace arv {
namespace {

using namespace testing_attachments;
namespace probe = testing_pdf;

// Kind 9 on the print form: the options of its GESTIONESTAMPE row, the
// seed's frontispiece, the dossier's ALLEGATI.
class AttachmentsPrintTest : public PrintFormTest {
 protected:
  void SetUp() override {
    PrintFormTest::SetUp();
    RegisterAttachmentsDossier();
    CreateOrEmptyAllegatiTable(Work(), *Doc->CorvaneSessionPRATICA);
  }
  void TearDown() override {
    RegisterReportRoutine(9, {});
    PrintFormTest::TearDown();
  }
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
  const int pages = probe::PdfPageCount(output);
  ASSERT_GE(pages, 3);
  const QStringList texts = probe::Text(output).split(QLatin1Char('\f'));
  EXPECT_TRUE(texts.value(pages - 3).contains(QStringLiteral("A. SOGGETTI")));
  EXPECT_TRUE(texts.value(pages - 3).contains(QStringLiteral("A.1 - Rossi Mario")));
  EXPECT_TRUE(texts.value(pages - 2).contains(QStringLiteral("CartaUno")));
  EXPECT_TRUE(texts.value(pages - 2).contains(QStringLiteral("A.1 - Pag. 1")));
  EXPECT_TRUE(texts.value(pages - 1).contains(QStringLiteral("A.1 - Pag. 2")));
  // FONTNAME is embedded for the chapter page.
  bool embedded = false;
  for (const probe::FontRow& font : probe::Fonts(output))
    if (font.Name.contains(QStringLiteral("DejaVuSerif")) && font.Embedded) embedded = true;
  EXPECT_TRUE(embedded);
  EXPECT_TRUE(TempPdfs().isEmpty()) << TempPdfs().join(QLatin1Char(' ')).toStdString();
}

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
