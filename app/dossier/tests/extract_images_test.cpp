/*
 * Checks how one picture is taken out of a PDF, using small PDFs that each test writes into its
 * own folder. ExtractPdfImage stores at once when the file leaves no choice, and otherwise hands
 * an ExtractImagesFromPdfLogic to the scripted dialog, where dialogs_.OnExtractImages plays the
 * user and has to call Select for anything to be stored. With a field as target the picture goes
 * into the field; with nullptr it becomes a .JPG beside the PDF. Tests that build the logic
 * themselves call Load before they read tabs, captions or spin values.
 */
#include "app/dossier/extract_images_logic.h"

#include <gtest/gtest.h>

#include <QImage>

#include "app/dossier/picture_dialogs.h"
#include "pdf_fixtures.h"
#include "picture_test_fixture.h"

namespace arv {
namespace {

using testing::JpegImage;
using testing::JpegOf;
using testing::RawImage;
using testing::RawPage;
using testing::RawPdf;
using testing::ReadFile;
using testing::RgbImage;
using testing::WriteFile;

class ExtractImagesTest : public testing::PictureImportTest {
 protected:
  // Uses EXPECT rather than ASSERT because a gtest ASSERT can only stand in a function returning
  // void. The path is therefore returned even when writing failed, and the test goes on.
  QString Pdf(const QString& Name, const QByteArray& Content) {
    EXPECT_TRUE(WriteFile(Path(Name), Content));
    return Path(Name);
  }
};

TEST_F(ExtractImagesTest, OnePageWithOneJpegStoresItsBytesWithoutTheDialog) {
  const RawImage Scan = JpegImage(640, 480);
  // The first list of a RawPage holds indexes into the picture list, so {0} draws the one picture
  // on the one page.
  const QString File = Pdf("scansione.pdf", RawPdf({Scan}, {RawPage{{0}, {}}}));
  EXPECT_TRUE(ExtractPdfImage(services_, dialogs_, field_, File));
  EXPECT_EQ(dialogs_.Shown, 0);
  // Compared byte for byte: the JPEG stream of the PDF is taken over as it is, not decoded and
  // compressed again.
  EXPECT_EQ(FieldContent(), Scan.Data);
  EXPECT_EQ(Files(), QStringList{"scansione.pdf"});
}

TEST_F(ExtractImagesTest, OneVectorPageIsStoredAsItsRenderAt200Dpi) {
  const QString File = Pdf("rilievo.pdf", testing::VectorPdf(1));
  // Without a field the render is written as a file that takes the PDF's base name, rilievo.pdf
  // giving rilievo.JPG.
  EXPECT_TRUE(ExtractPdfImage(services_, dialogs_, nullptr, File));
  EXPECT_EQ(dialogs_.Shown, 0);
  EXPECT_EQ(Files(), (QStringList{"rilievo.JPG", "rilievo.pdf"}));
  QImage Stored;
  ASSERT_TRUE(Stored.load(Path("rilievo.JPG"), "JPEG"));
  // A4 is 595.28 x 841.89 points.
  EXPECT_NEAR(Stored.width(), 595.28 * 200 / 72, 1.0);
  // A point is 1/72 inch, so the expected size is about 1653.6 x 2338.6 pixels; the tolerance of
  // one pixel allows for either way of rounding.
  EXPECT_NEAR(Stored.height(), 841.89 * 200 / 72, 1.0);
  // The frame is drawn: blue near its left edge, white outside.
  const int FrameX = static_cast<int>(40 * 200 / 72.0), MidY = Stored.height() / 2;
  // FrameX is 40 points in pixels, 8000 / 72.0 = 111.1, cut to 111. JPEG changes colours slightly,
  // hence thresholds instead of exact values. Half of it, pixel 55, lies left of the frame and
  // must still be white.
  EXPECT_GT(qBlue(Stored.pixel(FrameX, MidY)), 150);
  EXPECT_LT(qRed(Stored.pixel(FrameX, MidY)), 100);
  EXPECT_GT(qRed(Stored.pixel(FrameX / 2, MidY)), 240);
}

TEST_F(ExtractImagesTest, OnlyPicturesWiderAndHigherThanTenPixelsAreOffered) {
  const struct {
    int Width, Height;
    // Both sides must exceed ten: 11 x 11 is offered, while 11 x 10 fails on its height alone.
    bool Offered;
  } Cases[] = {{10, 10, false}, {9, 40, false}, {40, 9, false}, {11, 11, true}, {11, 10, false}};
  for (const auto& C : Cases) {
    // Each size is tried as a JPEG and as plain RGB data, so the limit is shown not to depend on
    // how the picture is encoded.
    for (const RawImage& Image : {JpegImage(C.Width, C.Height), RgbImage(C.Width, C.Height, Qt::green)}) {
      const QString File = Pdf("p.pdf", RawPdf({Image}, {RawPage{{0}, {}}, RawPage{}}));
      ExtractImagesFromPdfLogic Logic(services_, nullptr, File);
      ASSERT_TRUE(Logic.Load());
      EXPECT_EQ(Logic.TabCount(PdfTabGroup::Images), C.Offered ? 1 : 0)
          << C.Width << "x" << C.Height << " " << Image.Filter.constData();
      EXPECT_EQ(Logic.GroupVisible(PdfTabGroup::Images), C.Offered);
    }
  }
}

TEST_F(ExtractImagesTest, ThreePagesWithTwoPicturesOpenTheDialog) {
  const QString File = Pdf("tavole.pdf", RawPdf({JpegImage(64, 48), JpegImage(32, 32, Qt::blue)},
                                                {RawPage{{0}, {}}, RawPage{}, RawPage{{1}, {}}}));
  dialogs_.OnExtractImages = [](ExtractImagesFromPdfLogic& Logic) {
    EXPECT_EQ(Logic.GroupCaption(PdfTabGroup::Pages), "Pagine (3)");
    EXPECT_EQ(Logic.GroupCaption(PdfTabGroup::Images), "Immagini (2)");
    EXPECT_TRUE(Logic.GroupVisible(PdfTabGroup::Images));
    EXPECT_EQ(Logic.TabCaption(PdfTabGroup::Pages, 0), "Pagina 1");
    EXPECT_EQ(Logic.TabCaption(PdfTabGroup::Pages, 2), "Pagina 3");
    EXPECT_EQ(Logic.TabCaption(PdfTabGroup::Images, 1), "Immagine 2");
    EXPECT_EQ(Logic.SpinMaximum(PdfTabGroup::Pages), 3);
    EXPECT_EQ(Logic.SpinMaximum(PdfTabGroup::Images), 2);
  };
  // The handler only looks and never calls Select, so the call returns false and the field stays
  // empty although the dialog was shown.
  EXPECT_FALSE(ExtractPdfImage(services_, dialogs_, field_, File));
  EXPECT_EQ(dialogs_.Shown, 1);
  EXPECT_TRUE(FieldContent().isEmpty());
}

TEST_F(ExtractImagesTest, WithoutPicturesTheImagesGroupIsHidden) {
  const QString File = Pdf("due.pdf", testing::VectorPdf(2));
  ExtractImagesFromPdfLogic Logic(services_, nullptr, File);
  ASSERT_TRUE(Logic.Load());
  EXPECT_EQ(Logic.GroupCaption(PdfTabGroup::Pages), "Pagine (2)");
  EXPECT_FALSE(Logic.GroupVisible(PdfTabGroup::Images));
  // Load must have given back each busy state it took by the time it returns.
  EXPECT_EQ(services_.BusyDepth(), 0);
}

TEST_F(ExtractImagesTest, NavigationStaysWithinOneAndTheTabCount) {
  const QString File = Pdf("cinque.pdf", testing::VectorPdf(5));
  ExtractImagesFromPdfLogic Logic(services_, nullptr, File);
  ASSERT_TRUE(Logic.Load());
  const PdfTabGroup G = PdfTabGroup::Pages;
  // The rows run on one Logic, each starting where the last one stopped: 1, 1, 2, 5, 5, 4, 1.
  const struct {
    const char* Step;
    void (ExtractImagesFromPdfLogic::*Move)(PdfTabGroup);
    int Value;
  } Steps[] = {{"previous at 1", &ExtractImagesFromPdfLogic::Previous, 1},
               {"next", &ExtractImagesFromPdfLogic::Next, 2},
               {"last", &ExtractImagesFromPdfLogic::Last, 5},
               {"next at the end", &ExtractImagesFromPdfLogic::Next, 5},
               {"previous", &ExtractImagesFromPdfLogic::Previous, 4},
               {"first", &ExtractImagesFromPdfLogic::First, 1}};
  for (const auto& S : Steps) {
    (Logic.*S.Move)(G);
    EXPECT_EQ(Logic.SpinValue(G), S.Value) << S.Step;
    // The spin value counts from one and the tab index from zero, so the two must move together
    // with a difference of one.
    EXPECT_EQ(Logic.ActiveTab(G), S.Value - 1) << S.Step;
  }
  // Values typed out of range are clamped: 9 becomes 5, which is tab 4, and 0 becomes 1, which is
  // tab 0.
  Logic.SetSpinValue(G, 9);
  EXPECT_EQ(Logic.ActiveTab(G), 4);
  Logic.SetSpinValue(G, 0);
  EXPECT_EQ(Logic.ActiveTab(G), 0);
}

TEST_F(ExtractImagesTest, SelectStoresTheActiveTabOfTheGroupOnShow) {
  const RawImage First = JpegImage(64, 48), Second = JpegImage(40, 30, Qt::blue);
  const QString File = Pdf("rilievo.pdf", RawPdf({First, Second}, {RawPage{{0}, {}}, RawPage{{1}, {}}}));
  struct {
    PdfTabGroup Group;
    int Tab;
  } Choice{};
  // Choice is captured by reference, so this one handler serves both calls below with whatever was
  // assigned just before each.
  dialogs_.OnExtractImages = [&Choice](ExtractImagesFromPdfLogic& Logic) {
    Logic.ShowGroup(Choice.Group);
    Logic.SetActiveTab(Choice.Group, Choice.Tab);
    EXPECT_TRUE(Logic.Select());
  };
  Choice = {PdfTabGroup::Images, 1};
  EXPECT_TRUE(ExtractPdfImage(services_, dialogs_, field_, File));
  EXPECT_EQ(FieldContent(), Second.Data);

  Choice = {PdfTabGroup::Pages, 1};
  EXPECT_TRUE(ExtractPdfImage(services_, dialogs_, nullptr, File));
  QImage Page;
  ASSERT_TRUE(Page.load(Path("rilievo.JPG"), "JPEG"));
  // A page 200 points wide gives 200 * 200 / 72, about 555.6 pixels, so the stored file is the
  // page's render and not the 40 pixel picture on it.
  EXPECT_NEAR(Page.width(), 200 * 200 / 72.0, 1.0);
}

TEST_F(ExtractImagesTest, CancelReturnsFalseAndWritesNothing) {
  const QString File = Pdf("rilievo.pdf", testing::VectorPdf(2));
  // A dialog that returns without Select counts as cancelled.
  dialogs_.OnExtractImages = [](ExtractImagesFromPdfLogic&) {};
  EXPECT_FALSE(ExtractPdfImage(services_, dialogs_, nullptr, File));
  EXPECT_EQ(dialogs_.Shown, 1);
  EXPECT_EQ(Files(), QStringList{"rilievo.pdf"});
}

TEST_F(ExtractImagesTest, UnreadableFilesSayNoPictureWasFound) {
  // Unencrypted, this PDF has one page with one picture, so the encrypted case can only fail
  // because of its encryption.
  const QByteArray Good = RawPdf({JpegImage(64, 48)}, {RawPage{{0}, {}}});
  const struct {
    const char* Name;
    QByteArray Content;
  } Cases[] = {{"damaged", QByteArray("%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 9 0 R") + QByteArray(300, '\x9c')},
               {"text", "Questo non e' un PDF.\n"},
               {"encrypted", testing::EncryptedPdf(Good)},
               {"empty", QByteArray()}};
  for (const auto& C : Cases) {
    // Without this the messages of earlier cases would add up and the comparison with a single
    // text would fail.
    services_.ClearCalls();
    const QString File = Pdf("x.pdf", C.Content);
    EXPECT_FALSE(ExtractPdfImage(services_, dialogs_, nullptr, File)) << C.Name;
    EXPECT_EQ(MessageTexts(), QStringList{kNoPdfPicture}) << C.Name;
    EXPECT_EQ(Files(), QStringList{"x.pdf"}) << C.Name;
  }
  EXPECT_EQ(dialogs_.Shown, 0);
}

TEST_F(ExtractImagesTest, TheWindowEntryTakesOnlyAGraphicField) {
  corvane::TMemoryDataSet Other;
  Other.AddColumn("NOME", corvane::ftString, 20);
  Other.Open();
  const RawImage Scan = JpegImage(64, 48);
  const QString File = Pdf("scansione.pdf", RawPdf({Scan}, {RawPage{{0}, {}}}));
  EXPECT_FALSE(ExtractPdfImageInWindow(services_, nullptr, Other.FieldByName("NOME"), File));
  EXPECT_FALSE(ImportCadDrawingInWindow(services_, nullptr, Other.FieldByName("NOME"), Path("pianta.dxf")));
  // A field that is not graphic is refused silently: no message and no other service call, for the
  // PDF and for the drawing alike.
  EXPECT_TRUE(services_.Calls().empty());
  // One page with one picture is stored without the dialog.
  EXPECT_TRUE(ExtractPdfImageInWindow(services_, nullptr, field_, File));
  EXPECT_EQ(FieldContent(), Scan.Data);
}

}  // namespace
}  // namespace arv
