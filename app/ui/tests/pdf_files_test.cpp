/*
 * Exercises ConvertToPdf and MergePdfFiles on real files in a temporary folder that is new for
 * each test. WritePdf makes source documents with QPdfWriter, the function under test runs, and
 * ReadPdf opens the result with QPDF, so page count, page size and document information are judged
 * by a different library. Entries then lists what is left in the folder, which shows that sources
 * are gone after a success and that everything is still there after an error.
 */
#include "app/ui/pdf_files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include "app/testing/fake_app_services.h"

namespace arv {
namespace {

// Writes a PDF of Pages pages, each with its number drawn on it.
void WritePdf(const QString& Path, int Pages) {
  QPdfWriter Writer(Path);
  Writer.setPageSize(QPageSize(QPageSize::A5));
  QPainter Painter(&Writer);
  for (int i = 0; i < Pages; ++i) {
    // The painter begins on a first page of its own, so a page break is needed from the second
    // page on: three pages take two calls.
    if (i > 0) Writer.newPage();
    Painter.drawText(100, 100, QString::number(i + 1));
  }
}

struct PdfFacts {
  int Pages = 0;
  double Width = 0, Height = 0;
  std::string Title, Creator;
};

PdfFacts ReadPdf(const QString& Path) {
  QPDF Pdf;
  Pdf.processFile(Path.toStdString().c_str());
  PdfFacts Facts;
  auto Pages = QPDFPageDocumentHelper(Pdf).getAllPages();
  Facts.Pages = static_cast<int>(Pages.size());
  if (!Pages.empty()) {
    const QPDFObjectHandle::Rectangle Box = Pages[0].getMediaBox().getArrayAsRectangle();
    // The media box holds two corners in points, so the size is their difference and does not
    // depend on the box starting at zero.
    Facts.Width = Box.urx - Box.llx;
    Facts.Height = Box.ury - Box.lly;
  }
  QPDFObjectHandle Info = Pdf.getTrailer().getKey("/Info");
  // A document without /Info gives a null object here, and both texts then stay empty.
  if (Info.isDictionary()) {
    if (Info.hasKey("/Title")) Facts.Title = Info.getKey("/Title").getUTF8Value();
    if (Info.hasKey("/Creator")) Facts.Creator = Info.getKey("/Creator").getUTF8Value();
  }
  return Facts;
}

class PdfFilesTest : public ::testing::Test {
 protected:
  QString Path(const QString& Name) const { return dir_.filePath(Name); }
  QStringList Entries() const {
    // Hidden files are listed too, so a leftover dot file would also fail the comparisons.
    QStringList Names = QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden);
    Names.sort();
    return Names;
  }
  QTemporaryDir dir_;
  FakeAppServices services_;
};

TEST_F(PdfFilesTest, PictureBecomesOnePageOfItsSizeAndIsDeleted) {
  QImage Picture(600, 300, QImage::Format_RGB32);
  Picture.fill(Qt::white);
  // The painter is a temporary that ends with this statement, so the picture is no longer being
  // painted on when it is saved.
  QPainter(&Picture).fillRect(0, 0, 300, 300, Qt::darkGreen);
  ASSERT_TRUE(Picture.save(Path("pianta.png")));
  const QString Pdf = ConvertToPdf(Path("pianta.png"));
  EXPECT_EQ(Pdf, Path("pianta.PDF"));
  const PdfFacts Facts = ReadPdf(Pdf);
  EXPECT_EQ(Facts.Pages, 1);
  // One pixel becomes one point: 600 x 300 pixels give a page of 600 x 300 points, within
  // rounding.
  EXPECT_NEAR(Facts.Width, 600, 0.5);
  EXPECT_NEAR(Facts.Height, 300, 0.5);
  EXPECT_EQ(Entries(), QStringList{"pianta.PDF"});
}

TEST_F(PdfFilesTest, UnreadablePictureRaisesAndKeepsTheFile) {
  QFile Bad(Path("rotto.bmp"));
  ASSERT_TRUE(Bad.open(QIODevice::WriteOnly));
  Bad.write("BM not a bitmap");
  Bad.close();
  EXPECT_THROW(ConvertToPdf(Path("rotto.bmp")), EPdfError);
  EXPECT_EQ(Entries(), QStringList{"rotto.bmp"});
}

TEST_F(PdfFilesTest, MergeKeepsEveryPageInOrderAndDeletesTheSources) {
  WritePdf(Path("a.pdf"), 1);
  WritePdf(Path("b.pdf"), 2);
  WritePdf(Path("c.pdf"), 3);
  const QString Out = MergePdfFiles(services_, {Path("a.pdf"), Path("b.pdf"), Path("c.pdf")}, dir_.path(),
                                    QStringLiteral("Allegati"), QStringLiteral("/nonexistent"));
  EXPECT_EQ(Out, Path("Allegati.PDF"));
  const PdfFacts Facts = ReadPdf(Out);
  EXPECT_EQ(Facts.Pages, 6);
  EXPECT_EQ(Facts.Title, "Allegati");
  EXPECT_EQ(Facts.Creator, "Arvenia Superbonus");
  EXPECT_EQ(Entries(), QStringList{"Allegati.PDF"});
}

TEST_F(PdfFilesTest, MergeDefaultsToTempInTempPathAndReplacesTheOldFile) {
  WritePdf(Path("a.pdf"), 2);
  WritePdf(Path("TEMP.PDF"), 5);
  // With no folder and no name, the output goes to the last argument's folder under the name TEMP.
  const QString Out = MergePdfFiles(services_, {Path("a.pdf")}, QString(), QString(), dir_.path());
  EXPECT_EQ(Out, Path("TEMP.PDF"));
  // Two pages, not five or seven: the old TEMP.PDF is replaced, not extended.
  EXPECT_EQ(ReadPdf(Out).Pages, 2);
  EXPECT_EQ(ReadPdf(Out).Title, "TEMP");
  EXPECT_EQ(Entries(), QStringList{"TEMP.PDF"});
}

TEST_F(PdfFilesTest, EmptyListMakesNoFile) {
  EXPECT_EQ(MergePdfFiles(services_, {}, dir_.path(), QStringLiteral("X"), dir_.path()), QString());
  EXPECT_TRUE(Entries().isEmpty());
}

TEST_F(PdfFilesTest, NonPdfInTheListRaisesDeletesNothingAndLeavesNoOutput) {
  WritePdf(Path("a.pdf"), 1);
  QFile Text(Path("nota.pdf"));
  ASSERT_TRUE(Text.open(QIODevice::WriteOnly));
  Text.write("solo testo\n");
  Text.close();
  // The output name is already taken by a four-page file, which has to survive the failed merge.
  WritePdf(Path("X.PDF"), 4);
  EXPECT_THROW(MergePdfFiles(services_, {Path("a.pdf"), Path("nota.pdf")}, dir_.path(), QStringLiteral("X"),
                             dir_.path()),
               EPdfError);
  // The sort is case-sensitive, so the upper-case X.PDF comes before the lower-case names.
  EXPECT_EQ(Entries(), (QStringList{"X.PDF", "a.pdf", "nota.pdf"}));
  EXPECT_EQ(ReadPdf(Path("X.PDF")).Pages, 4);
}

}  // namespace
}  // namespace arv
