/*
 * Runs the dossier from table rows to merged file against a temporary working folder and fake
 * services, then reads the output back as text, words and page sizes. The fixture supplies the
 * attachments, a frontispiece callback that can be told to fail, and an opener that records paths.
 * Reading ALLEGATI, grouping into chapters and the check box rule are tested on their own, without
 * the fixture. Besides the merged file, the dossier tests look at what surrounds it: dialogs
 * shown, files left in the temporary folder, and attachments left untouched.
 */
#include "app/documents/attachments/attachments_dossier.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include "app/store/attachments_table.h"
#include "app/store/message_boxes.h"
#include "app/testing/fake_app_services.h"
#include "engine/dataset/corvane_session.h"
#include "engine/dataset/corvane_table.h"
#include "engine/storage/tests/test_folder.h"
#include "attachments_test_pdfs.h"
#include "pdf_probe.h"

namespace arv {
namespace {

using namespace testing_attachments;
namespace probe = testing_pdf;

// Its date is the one SetUp gives to the services' clock.
const QString kOutputName = QStringLiteral("2024.11.05.Fascicolo degli allegati.PDF");

// Work and temp are separate folders, so leftovers of a run can be told from its result and from
// the attachments.
class AttachmentsDossierTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running without its folders.
    ASSERT_TRUE(QDir().mkpath(Work()));
    ASSERT_TRUE(QDir().mkpath(Temp()));
    services_.SetNow(QDateTime(QDate(2024, 11, 5), QTime(10, 30)));
  }
  QString Work() const { return root_.filePath(QStringLiteral("work")); }
  QString Temp() const { return root_.filePath(QStringLiteral("temp")); }
  QString WorkFile(const QString& Name) const { return Work() + QLatin1Char('/') + Name; }
  // Hidden files are listed too, so a leftover temporary file with a leading dot is also caught.
  QStringList TempEntries() const { return QDir(Temp()).entryList(QDir::Files | QDir::Hidden); }

  // Two subjects with PDFs (12: one page, 13: two pages at the top left), a
  // third whose only attachment is a picture, one check-list item.
  std::vector<AllegatoRow> TwoChapters() {
    // The extension is lower case here and upper case on other files; the search for "*.PDF" has
    // to find both.
    WriteTextPdf(WorkFile(QStringLiteral("$SOG$00012-carta.pdf")), {QStringLiteral("CartaRossi")});
    WriteTextPdf(WorkFile(QStringLiteral("$SOG$00013-[AS]-visura.PDF")),
                 {QStringLiteral("VisuraUno"), QStringLiteral("VisuraDue")});
    // Its name has the right prefix, 00014, but it is no PDF: the paragraph is listed on the
    // chapter page and adds no page of its own.
    QImage Picture(20, 20, QImage::Format_RGB32);
    Picture.fill(Qt::red);
    Picture.save(WorkFile(QStringLiteral("$SOG$00014-foto.jpg")), "JPEG");
    WriteTextPdf(WorkFile(QStringLiteral("$ECB$00001-ape.PDF")), {QStringLiteral("AttestatoApe")});
    // A file of another subject whose prefix starts the same must not join.
    WriteTextPdf(WorkFile(QStringLiteral("$SOG$00120-altro.PDF")), {QStringLiteral("Estraneo")});
    return {{QStringLiteral("A"), 1, QStringLiteral("$SOG$"), QStringLiteral("Soggetti"), QStringLiteral("Rossi Mario"), 12},
            {QStringLiteral("A"), 2, QStringLiteral("$SOG$"), QStringLiteral("Soggetti"), QStringLiteral("Bianchi Anna"), 13},
            {QStringLiteral("A"), 3, QStringLiteral("$SOG$"), QStringLiteral("Soggetti"), QStringLiteral("Verdi Luca"), 14},
            {QStringLiteral("B"), 1, QStringLiteral("$ECB$"), QStringLiteral("Check list Ecobonus"),
             QStringLiteral("Attestato di prestazione energetica"), 1}};
  }

  // Takes the place of the print form's callback; when told to fail it writes nothing and answers
  // false.
  std::function<bool(const QString&)> Frontispiece(bool Succeeds = true) {
    return [Succeeds](const QString& Path) {
      if (!Succeeds) return false;
      // 612 x 792 is not A4, so the A4 check on the chapter page shows that the page does not take
      // over the frontispiece's size.
      WriteTextPdf(Path, {QStringLiteral("Frontespizio")}, 612, 792);
      return true;
    };
  }

  // By default the stamp is on and goes on first pages only.
  AttachmentsDossierResult Run(const std::vector<AllegatoRow>& Rows, StampOptions Stamp = {true, false},
                               bool FrontispieceSucceeds = true) {
    return PrintAttachmentsDossier(services_, Rows, Work(), Temp(), Frontispiece(FrontispieceSucceeds),
                                   {QStringLiteral("DejaVu Serif"), Stamp, [this](const QString& Path) {
                                      // Records the path instead of launching a viewer, so a test
                                      // can check what was opened and how often.
                                      opened_ << Path;
                                      return kShellOpenSucceeded;
                                    }});
  }

  // Removes the folder and everything in it when the test ends.
  QTemporaryDir root_;
  FakeAppServices services_;
  QStringList opened_;
};

TEST(ReadAllegatiRows, RowsComeInChapterAndParagraphOrder) {
  corvane::TTestFolder Folder;
  // The session's private directory is kept apart from the folder holding the table.
  corvane::TTestFolder Private;
  corvane::TCorvaneSession Session(nullptr);
  Session.SetSessionName("Session_Allegati");
  Session.SetPrivateDir(Private.Path());
  Session.Open();
  CreateOrEmptyAllegatiTable(Folder.Path(), Session);
  {
    // The block ends the life of this table before ReadAllegatiRows opens ALLEGATI again.
    corvane::TCorvaneTable Table(nullptr);
    Table.SetSessionName("Session_Allegati");
    Table.SetDatabaseName(Folder.Path());
    Table.SetTableName("ALLEGATI");
    Table.Open();
    // Appended out of order: the primary index sorts them.
    const struct {
      const char* Capitolo;
      int Paragrafo;
      const char* Descrizione;
      int Id;
    } Rows[] = {{"B", 1, "Fattura", 4}, {"A", 2, "Bianchi", 13}, {"A", 1, "Rossi", 12}};
    for (const auto& Row : Rows) {
      Table.Append();
      Table.FieldByName("CAPITOLO")->SetAsString(Row.Capitolo);
      Table.FieldByName("PARAGRAFO")->SetAsInteger(Row.Paragrafo);
      Table.FieldByName("TIPO")->SetAsString("$SOG$");
      Table.FieldByName("TIPODESCRIZIONE")->SetAsString("Soggetti");
      Table.FieldByName("DESCRIZIONE")->SetAsString(Row.Descrizione);
      Table.FieldByName("ID")->SetAsInteger(Row.Id);
      // Each appended record is posted before the next one is begun.
      Table.Post();
    }
  }
  const auto Read = ReadAllegatiRows(Folder.Path(), Session);
  ASSERT_EQ(Read.size(), 3u);
  // Appended as B.1, A.2, A.1, the rows must come back as A.1, A.2, B.1.
  EXPECT_EQ(Read[0].Descrizione, QStringLiteral("Rossi"));
  EXPECT_EQ(Read[0].Id, 12);
  EXPECT_EQ(Read[1].Paragrafo, 2);
  EXPECT_EQ(Read[2].Capitolo, QStringLiteral("B"));
  EXPECT_EQ(Read[2].Tipo, QStringLiteral("$SOG$"));
  EXPECT_EQ(Read[2].TipoDescrizione, QStringLiteral("Soggetti"));
}

TEST(AttachmentsChapters, ContentsTitlesAndPrefixes) {
  // The second row has no description and must give "A.2" without a dash. ID 7 would be padded to
  // 00007, while 31000 already fills the five digits.
  const std::vector<AllegatoRow> Rows = {
      {QStringLiteral("A"), 1, QStringLiteral("$SOG$"), QStringLiteral("Soggetti"), QStringLiteral("Rossi"), 12},
      {QStringLiteral("A"), 2, QStringLiteral("$SOG$"), QStringLiteral("Soggetti"), QString(), 7},
      {QStringLiteral("B"), 1, QStringLiteral("$DOC$"), QStringLiteral("Documentazione contabile"),
       QStringLiteral("Fattura"), 31000}};
  const auto Chapters = AttachmentsChapters(Rows);
  // Three rows make two chapters, because the first two share the letter A.
  ASSERT_EQ(Chapters.size(), 2u);
  EXPECT_EQ(Chapters[0].Title, QStringLiteral("A. SOGGETTI"));
  EXPECT_EQ(Chapters[0].Contents, QStringLiteral("A.1 - Rossi\r\nA.2"));
  ASSERT_EQ(Chapters[0].Paragraphs.size(), 2u);
  EXPECT_EQ(Chapters[0].Paragraphs[0].FilePrefix, QStringLiteral("$SOG$00012"));
  EXPECT_EQ(Chapters[0].Paragraphs[1].Id, QStringLiteral("A.2"));
  EXPECT_EQ(Chapters[1].Title, QStringLiteral("B. DOCUMENTAZIONE CONTABILE"));
  EXPECT_EQ(Chapters[1].Paragraphs[0].FilePrefix, QStringLiteral("$DOC$31000"));
}

TEST_F(AttachmentsDossierTest, ChaptersThenTheirFilesInOrder) {
  // Uses the default options, so A.2 is stamped on the first of its two pages.
  const auto Result = Run(TwoChapters());
  ASSERT_EQ(Result.Output, WorkFile(kOutputName));
  EXPECT_TRUE(Result.Skipped.isEmpty());
  // A paragraph without any PDF, such as A.3, is no reason for a message.
  EXPECT_TRUE(services_.DialogTexts().isEmpty()) << services_.DialogTexts().join(QLatin1Char('|')).toStdString();
  // Frontispiece A, A.1 (1 page), A.2 (2 pages), nothing for A.3, frontispiece B, B.1.
  ASSERT_EQ(probe::PdfPageCount(Result.Output), 6);
  // The extracted text separates pages by form feeds, which gives one entry per page, counted from
  // 0.
  const QStringList Pages = probe::Text(Result.Output).split(QLatin1Char('\f'));
  const QStringList Expected = {QStringLiteral("Frontespizio"), QStringLiteral("CartaRossi"), QStringLiteral("VisuraUno"),
                                QStringLiteral("VisuraDue"),    QStringLiteral("Frontespizio"),
                                QStringLiteral("AttestatoApe")};
  // value() gives an empty string past the end, so a missing page fails the check instead of
  // stopping the program.
  for (int i = 0; i < Expected.size(); ++i)
    EXPECT_TRUE(Pages.value(i).contains(Expected[i])) << i << ": " << Pages.value(i).toStdString();
  EXPECT_TRUE(Pages.value(0).contains(QStringLiteral("A. SOGGETTI")));
  EXPECT_TRUE(Pages.value(0).contains(QStringLiteral("A.1 - Rossi Mario")));
  EXPECT_TRUE(Pages.value(0).contains(QStringLiteral("A.2 - Bianchi Anna")));
  EXPECT_TRUE(Pages.value(0).contains(QStringLiteral("A.3 - Verdi Luca")));
  // Index 4 is the fifth page, where chapter B opens after the four pages of chapter A.
  EXPECT_TRUE(Pages.value(4).contains(QStringLiteral("B. CHECK LIST ECOBONUS")));
  EXPECT_FALSE(probe::Text(Result.Output).contains(QStringLiteral("Estraneo")));
  // Stamps: A.1 and A.2 on their first pages only.
  EXPECT_TRUE(Pages.value(1).contains(QStringLiteral("A.1")));
  EXPECT_TRUE(Pages.value(2).contains(QStringLiteral("A.2")));
  // Index 3 is the second page of A.2.
  EXPECT_FALSE(Pages.value(3).contains(QStringLiteral("ALLEGATO")));

  // The chapter page: A4, title at 25 pt centred in the box at 15, 130 mm.
  const auto Sizes = probe::PageSizes(Result.Output, 1, 1);
  ASSERT_EQ(Sizes.size(), 1u);
  EXPECT_NEAR(Sizes[0].Width, 595.3, 0.5);
  EXPECT_NEAR(Sizes[0].Height, 841.9, 0.5);
  // Gathers the box around the whole title. The start values lie beyond any page, so the first
  // matching word replaces them.
  double Left = 1e9, Right = 0, Top = 1e9, Bottom = 0;
  for (const probe::Word& Word : probe::Words(Result.Output)) {
    // The lines of the contents begin with "A.1" and the like, which differ from the title's "A.",
    // so they stay out of the box.
    if (Word.Page != 0 || (Word.Text != QLatin1String("A.") && Word.Text != QLatin1String("SOGGETTI"))) continue;
    Left = std::min(Left, Word.XMin), Right = std::max(Right, Word.XMax);
    Top = std::min(Top, Word.YMin), Bottom = std::max(Bottom, Word.YMax);
  }
  const double Mm = 72.0 / 25.4;
  // The box starts at 15 mm and its middle is 90 mm further: 105 mm, or about 297.6 points, half
  // the width of A4.
  EXPECT_NEAR((Left + Right) / 2, (15 + 90) * Mm, 3);
  // The title must lie between 130 and 160 mm from the top, about 368.5 to 453.5 points, with one
  // point of tolerance above.
  EXPECT_GE(Top, 130 * Mm - 1);
  EXPECT_LE(Bottom, 160 * Mm);
  // The expected height is 29.25 points; a title broken over two lines would be far outside the
  // tolerance of 6.
  EXPECT_NEAR(Bottom - Top, 25 * 1.17, 6);  // one line at 25 pt

  // The result is opened; TempPath keeps no frontispiece nor stamped copy;
  // the attachments stay.
  EXPECT_EQ(opened_, QStringList{Result.Output});
  EXPECT_TRUE(TempEntries().isEmpty()) << TempEntries().join(QLatin1Char(' ')).toStdString();
  EXPECT_TRUE(QFile::exists(WorkFile(QStringLiteral("$SOG$00012-carta.pdf"))));
}

TEST_F(AttachmentsDossierTest, SameDayRunReplacesTheResult) {
  const auto Rows = TwoChapters();
  ASSERT_FALSE(Run(Rows).Output.isEmpty());
  // Stamping is off this time, so the missing "ALLEGATO" below shows that the file comes from the
  // second run.
  const auto Second = Run(Rows, {false, false});
  ASSERT_EQ(Second.Output, WorkFile(kOutputName));
  EXPECT_EQ(QDir(Work()).entryList({QStringLiteral("*Fascicolo*")}, QDir::Files | QDir::Hidden).size(), 1);
  EXPECT_FALSE(probe::Text(Second.Output).contains(QStringLiteral("ALLEGATO")));
  // Six pages and not twelve: the second run replaces the first and does not add to it.
  EXPECT_EQ(probe::PdfPageCount(Second.Output), 6);
  EXPECT_TRUE(TempEntries().isEmpty());
}

TEST_F(AttachmentsDossierTest, NoRowsOrNoFrontispieceWriteNothing) {
  struct Case {
    bool HasRows;
    bool FrontispieceSucceeds;
    const char* Message;
  };
  // Errors are shown with their final period, as every error box.
  for (const Case& C : {Case{false, true, kNoAttachmentsMessage}, Case{true, false, kPdfGenerationError}}) {
    // Drops the dialogs of the previous case, since the check below expects exactly one text.
    services_.ClearCalls();
    const auto Rows = C.HasRows ? TwoChapters() : std::vector<AllegatoRow>{};
    const auto Result = Run(Rows, {true, true}, C.FrontispieceSucceeds);
    EXPECT_TRUE(Result.Output.isEmpty());
    // The first message already ends in a period and the second does not, so the comparison goes
    // through WithFinalPeriod for both.
    EXPECT_EQ(services_.DialogTexts(), QStringList{WithFinalPeriod(QString::fromUtf8(C.Message))})
        << services_.DialogTexts().join(QLatin1Char('|')).toStdString();
    // Not cleared between the cases, so it has to stay empty through both.
    EXPECT_TRUE(opened_.isEmpty());
    EXPECT_TRUE(QDir(Work()).entryList({QStringLiteral("*Fascicolo*")}, QDir::Files).isEmpty());
    EXPECT_TRUE(TempEntries().isEmpty());
    // Both cases leave the dossier by an early return, which must still release the busy cursor.
    EXPECT_EQ(services_.BusyDepth(), 0);
  }
}

TEST_F(AttachmentsDossierTest, DamagedAndEncryptedAttachmentsAreSkippedAndNamed) {
  WriteTextPdf(WorkFile(QStringLiteral("$SOG$00001-a.PDF")), {QStringLiteral("Primo")});
  // A helper file from which the damaged attachment is cut. It is deleted before the run, as the
  // final check wants the temporary folder empty.
  WriteTextPdf(Temp() + QStringLiteral("/full.pdf"), {QStringLiteral("x"), QStringLiteral("y")});
  WriteTruncated(Temp() + QStringLiteral("/full.pdf"), WorkFile(QStringLiteral("$SOG$00001-b.PDF")));
  QFile::remove(Temp() + QStringLiteral("/full.pdf"));
  // Sorts after the damaged file, so its page in the result shows that the run goes on past a bad
  // attachment.
  WriteTextPdf(WorkFile(QStringLiteral("$SOG$00001-c.PDF")), {QStringLiteral("Terzo")});
  const std::vector<AllegatoRow> Rows = {
      {QStringLiteral("A"), 1, QStringLiteral("$SOG$"), QStringLiteral("Soggetti"), QStringLiteral("Rossi"), 1}};
  const auto Result = Run(Rows, {true, true});
  ASSERT_FALSE(Result.Output.isEmpty());
  EXPECT_EQ(Result.Skipped, QStringList{QStringLiteral("$SOG$00001-b.PDF")});
  // One chapter page, then "a" and "c" with one page each.
  EXPECT_EQ(probe::PdfPageCount(Result.Output), 3);
  const QStringList Texts = services_.DialogTexts();
  // Skipped names are gathered into a single message shown after the merge.
  ASSERT_EQ(Texts.size(), 1);
  EXPECT_TRUE(Texts[0].startsWith(QString::fromUtf8(kSkippedAttachmentsMessage)));
  EXPECT_TRUE(Texts[0].contains(QStringLiteral("$SOG$00001-b.PDF")));
  // A skipped attachment is left where it was.
  EXPECT_TRUE(QFile::exists(WorkFile(QStringLiteral("$SOG$00001-b.PDF"))));
  EXPECT_TRUE(TempEntries().isEmpty());
}

TEST(AttachmentStampChecks, UntickingClearsAndDisablesEveryPage) {
  struct Case {
    bool Stamp;
    bool EveryPageBefore;
    bool EveryPageAfter;
    bool Enabled;
  };
  // Clearing the first box turns the second off and disables it. Ticking the first enables the
  // second but keeps its value, whether on or off.
  for (const Case& C : {Case{false, true, false, false}, Case{true, true, true, true}, Case{true, false, false, true}}) {
    AttachmentStampChecks Checks;
    // Set directly, so that the SetStamp call below is the one step under test.
    Checks.EveryPage = C.EveryPageBefore;
    Checks.SetStamp(C.Stamp);
    EXPECT_EQ(Checks.Stamp, C.Stamp);
    EXPECT_EQ(Checks.EveryPage, C.EveryPageAfter);
    EXPECT_EQ(Checks.EveryPageEnabled, C.Enabled);
  }
}

}  // namespace
}  // namespace arv
