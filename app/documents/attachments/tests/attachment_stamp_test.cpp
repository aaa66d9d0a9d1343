/*
 * Checks StampAttachmentFile on small PDFs generated for each test, reading the results back as
 * words with page numbers and coordinates. The cases cover the corner chosen from the file name,
 * the every-page option, rotated pages, stamping switched off, and files that have to be refused.
 * Positions are measured from the top left of the page as it is seen. A fresh temporary folder
 * holds the source and the target of each test, so no output carries over between tests.
 */
#include "app/documents/attachments/attachment_stamp.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include "attachments_test_pdfs.h"
#include "pdf_probe.h"

namespace arv {
namespace {

using namespace testing_attachments;
namespace probe = testing_pdf;

// The first word Text on Page (0-based), or a word with an empty text.
probe::Word FindWord(const std::vector<probe::Word>& Words, int Page, const QString& Text) {
  // The coordinates of the result mean something only once its Text is known not to be empty.
  for (const probe::Word& Word : Words)
    if (Word.Page == Page && Word.Text == Text) return Word;
  return {};
}

// Copies Source with /Rotate Degrees on every page.
void WriteRotated(const QString& Source, const QString& Target, int Degrees) {
  // Pdf still reads from Source while the writer runs, so Target has to be a different file.
  QPDF Pdf;
  Pdf.processFile(Source.toStdString().c_str());
  for (QPDFPageObjectHelper& Page : QPDFPageDocumentHelper(Pdf).getAllPages())
    Page.getObjectHandle().replaceKey("/Rotate", QPDFObjectHandle::newInteger(Degrees));
  const std::string Name = Target.toStdString();
  QPDFWriter Writer(Pdf, Name.c_str());
  Writer.write();
}

// Copies Source encrypted with a user password.
void WriteEncrypted(const QString& Source, const QString& Target) {
  QPDF Pdf;
  Pdf.processFile(Source.toStdString().c_str());
  const std::string Name = Target.toStdString();
  QPDFWriter Writer(Pdf, Name.c_str());
  // The user password is not empty, so a reader that supplies none cannot open the file.
  Writer.setR6EncryptionParameters("utente", "proprietario", true, true, true, true, true, true, qpdf_r3p_full,
                                   true);
  Writer.write();
}

// The file name is the input for both checks: the parsed corner and the place where the stamp
// lands.
struct CornerCase {
  const char* FileName;
  StampCorner Corner;
  double BoxLeft, BoxTop;  // from the top left of a 595 x 842 page
};

class StampCornerTest : public ::testing::TestWithParam<CornerCase> {};

TEST_P(StampCornerTest, BoxAndTextSitInTheCornerOfThePrefix) {
  const CornerCase& Case = GetParam();
  // Checked apart from the drawing, so a wrong corner can be told from a wrong position. The table
  // includes a name without a marker, which falls to the bottom right, and a lower case marker,
  // which counts like the upper case one.
  EXPECT_EQ(StampCornerOf(QString::fromUtf8(Case.FileName)), Case.Corner);

  QTemporaryDir Dir;
  // The marker is in the source's name alone; "out.pdf" has none, so the corner cannot come from
  // the target.
  const QString Source = Dir.filePath(QString::fromUtf8(Case.FileName));
  WriteTextPdf(Source, {QStringLiteral("uno")});
  const QString Target = Dir.filePath(QStringLiteral("out.pdf"));
  ASSERT_TRUE(StampAttachmentFile(Source, Target, QStringLiteral("A.2"), {true, false}));

  const auto Words = probe::Words(Target);
  for (const char* Text : {"ALLEGATO", "A.2"}) {
    const probe::Word Word = FindWord(Words, 0, QString::fromUtf8(Text));
    // Stops here when the word is missing, as the bounds below would then compare meaningless
    // coordinates.
    ASSERT_FALSE(Word.Text.isEmpty()) << Text;
    // The box is 90 by 50 points. At the bottom right it spans 495 to 585 and 782 to 832, which
    // leaves 10 points to the edges of a 595 x 842 page.
    EXPECT_GE(Word.XMin, Case.BoxLeft) << Text;
    EXPECT_LE(Word.XMax, Case.BoxLeft + 90) << Text;
    EXPECT_GE(Word.YMin, Case.BoxTop) << Text;
    EXPECT_LE(Word.YMax, Case.BoxTop + 50) << Text;
  }
  // One page only: no page suffix without every page.
  EXPECT_TRUE(FindWord(Words, 0, QStringLiteral("Pag.")).Text.isEmpty());
  // The page's own text has to survive under the stamp.
  EXPECT_FALSE(FindWord(Words, 0, QStringLiteral("uno")).Text.isEmpty());
}

// Box corners: W - 100 / 10 across, H - 10 / 60 up from the bottom.
INSTANTIATE_TEST_SUITE_P(Prefixes, StampCornerTest,
                         ::testing::Values(CornerCase{"$SOG$00012-[AD]-a.pdf", StampCorner::TopRight, 495, 10},
                                           CornerCase{"$SOG$00012-[AS]-a.pdf", StampCorner::TopLeft, 10, 10},
                                           CornerCase{"$SOG$00012-[BS]-a.pdf", StampCorner::BottomLeft, 10, 782},
                                           CornerCase{"$SOG$00012-[BD]-a.pdf", StampCorner::BottomRight, 495, 782},
                                           CornerCase{"$SOG$00012-carta.pdf", StampCorner::BottomRight, 495, 782},
                                           CornerCase{"$SOG$00012-[as]-a.pdf", StampCorner::TopLeft, 10, 10}));

// The first page is stamped in both cases, so only the second page needs an expectation.
struct PagesCase {
  bool EveryPage;
  bool StampOnPage2;
};

class StampPagesTest : public ::testing::TestWithParam<PagesCase> {};

TEST_P(StampPagesTest, EveryPageAddsThePageNumber) {
  QTemporaryDir Dir;
  const QString Source = Dir.filePath(QStringLiteral("$SOG$00001-due.pdf"));
  // Two pages are the least that can tell a first-page stamp from one on every page.
  WriteTextPdf(Source, {QStringLiteral("primo"), QStringLiteral("secondo")});
  const QString Target = Dir.filePath(QStringLiteral("out.pdf"));
  ASSERT_TRUE(StampAttachmentFile(Source, Target, QStringLiteral("B.1"), {true, GetParam().EveryPage}));
  ASSERT_EQ(probe::PdfPageCount(Target), 2);
  const auto Words = probe::Words(Target);
  EXPECT_FALSE(FindWord(Words, 0, QStringLiteral("ALLEGATO")).Text.isEmpty());
  // Comparing with the flag covers both directions: the stamp must be there when expected and
  // absent when not.
  EXPECT_EQ(!FindWord(Words, 1, QStringLiteral("ALLEGATO")).Text.isEmpty(), GetParam().StampOnPage2);
  EXPECT_EQ(!FindWord(Words, 1, QStringLiteral("Pag.")).Text.isEmpty(), GetParam().StampOnPage2);
  if (GetParam().EveryPage) {
    // Page numbers count from 1 and follow the paragraph id, while the page index given to
    // FindWord counts from 0.
    EXPECT_TRUE(probe::Text(Target).contains(QStringLiteral("B.1 - Pag. 2")));
    EXPECT_TRUE(probe::Text(Target).contains(QStringLiteral("B.1 - Pag. 1")));
  }
  EXPECT_FALSE(FindWord(Words, 1, QStringLiteral("secondo")).Text.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Flags, StampPagesTest, ::testing::Values(PagesCase{false, false}, PagesCase{true, true}));

TEST(StampAttachment, RotatedPageCarriesTheStampInItsVisualCorner) {
  QTemporaryDir Dir;
  const QString Plain = Dir.filePath(QStringLiteral("plain.pdf"));
  WriteTextPdf(Plain, {QStringLiteral("ruotata")});
  const QString Source = Dir.filePath(QStringLiteral("$SOG$00001-[AS]-r.pdf"));
  // A quarter turn makes the 595 x 842 page show as 842 x 595. A stamp placed without regard to it
  // would read sideways, in another corner.
  WriteRotated(Plain, Source, 90);
  const QString Target = Dir.filePath(QStringLiteral("out.pdf"));
  ASSERT_TRUE(StampAttachmentFile(Source, Target, QStringLiteral("A.1"), {true, false}));

  const auto Sizes = probe::PageSizes(Target, 1, 1);
  ASSERT_EQ(Sizes.size(), 1u);
  // pdftotext reports the page as seen: 842 wide, 595 high; the stamp reads
  // upright (a word wider than high) in the visual top left.
  const probe::Word Word = FindWord(probe::Words(Target), 0, QStringLiteral("ALLEGATO"));
  ASSERT_FALSE(Word.Text.isEmpty());
  // Text lying on its side would have a box higher than wide.
  EXPECT_GT(Word.XMax - Word.XMin, Word.YMax - Word.YMin);
  // The same 90 by 50 box, 10 points from the visual top left: 10 to 100 across and 10 to 60 down.
  EXPECT_GE(Word.XMin, 10);
  EXPECT_LE(Word.XMax, 100);
  EXPECT_GE(Word.YMin, 10);
  EXPECT_LE(Word.YMax, 60);
}

TEST(StampAttachment, StampingOffKeepsPagesTextsAndSource) {
  QTemporaryDir Dir;
  const QString Source = Dir.filePath(QStringLiteral("$SOG$00003-x.pdf"));
  // A size other than the 595 x 842 used above, so a copy forced to that format would be noticed.
  WriteTextPdf(Source, {QStringLiteral("alfa"), QStringLiteral("beta"), QStringLiteral("gamma")}, 420, 595);
  const QByteArray Before = Bytes(Source);
  const QString Target = Dir.filePath(QStringLiteral("out.pdf"));
  // With stamping off the every-page flag must change nothing. The second pass writes over the
  // target of the first.
  for (bool EveryPage : {false, true}) {
    ASSERT_TRUE(StampAttachmentFile(Source, Target, QStringLiteral("A.1"), {false, EveryPage}));
    EXPECT_EQ(probe::PdfPageCount(Target), 3);
    EXPECT_EQ(probe::Text(Target), probe::Text(Source));
    const auto Sizes = probe::PageSizes(Target, 1, 3);
    ASSERT_EQ(Sizes.size(), 3u);
    EXPECT_NEAR(Sizes[0].Width, 420, 0.5);
    // Compared byte for byte, because the source is the user's own attachment.
    EXPECT_EQ(Bytes(Source), Before);
  }
}

TEST(StampAttachment, DamagedOrEncryptedFilesAreRefusedWithNothingWritten) {
  QTemporaryDir Dir;
  const QString Good = Dir.filePath(QStringLiteral("good.pdf"));
  WriteTextPdf(Good, {QStringLiteral("uno"), QStringLiteral("due")});
  const QString Truncated = Dir.filePath(QStringLiteral("$SOG$00001-tronco.pdf"));
  // Cut from a valid file, so the damage is the only difference from one that would be accepted.
  WriteTruncated(Good, Truncated);
  const QString Locked = Dir.filePath(QStringLiteral("$SOG$00001-chiuso.pdf"));
  WriteEncrypted(Good, Locked);
  const QString Missing = Dir.filePath(QStringLiteral("$SOG$00001-manca.pdf"));
  for (const QString& Source : {Truncated, Locked, Missing}) {
    // Refusal must not depend on stamping: with it off the file is still read, and a damaged one
    // may not reach the merge as a plain copy.
    for (bool Stamp : {false, true}) {
      const QString Target = Dir.filePath(QStringLiteral("out.pdf"));
      EXPECT_FALSE(StampAttachmentFile(Source, Target, QStringLiteral("A.1"), {Stamp, true})) << Source.toStdString();
      // The six runs share one target path, so a file left by one run would also fail the runs
      // after it.
      EXPECT_FALSE(QFile::exists(Target));
    }
  }
}

}  // namespace
}  // namespace arv
