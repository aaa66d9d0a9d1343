/*
 * Loads PDFs built by the fixtures and checks what the picture source offers from them. The first
 * two tests follow image objects from the pages to the Pictures list: their order and numbering,
 * and which kinds are left out. The last uses a PDF without image objects, where the list stays
 * empty and a page picture comes only from RenderPage.
 */
#include "app/dossier/pdf_pictures.h"

#include <gtest/gtest.h>

#include "pdf_fixtures.h"

namespace arv {
namespace {

using testing::JpegImage;
using testing::RawImage;
using testing::RawPage;
using testing::RawPdf;
using testing::RgbImage;

TEST(PdfPictureSourceTest, EachImageObjectOnceInPageOrderAlsoInsideForms) {
  // Image 1 is drawn on both pages and inside the form of page 2.
  const std::vector<RawImage> Images{JpegImage(20, 20), JpegImage(30, 20, Qt::blue), JpegImage(40, 20, Qt::green)};
  PdfPictureSource Source;
  // Page 1 draws image 1; page 2 draws 0 and 1, then 2 and 1 through its form. Keeping first
  // appearances gives 1, 0, 2, hence the widths 30, 20, 40.
  ASSERT_TRUE(Source.Load(RawPdf(Images, {RawPage{{1}, {}}, RawPage{{0, 1}, {2, 1}}})));
  ASSERT_EQ(Source.Pictures().size(), 3u);
  const int Widths[] = {30, 20, 40};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Source.Pictures()[i].Number, i + 1);
    EXPECT_EQ(Source.Pictures()[i].Size.width(), Widths[i]);
    EXPECT_EQ(Source.Pictures()[i].Type, PdfPictureType::Jpeg);
  }
  // The JPEG stream is handed out byte for byte as stored, not encoded again.
  EXPECT_EQ(Source.Pictures()[1].Jpeg, Images[0].Data);
  EXPECT_EQ(Source.PageCount(), 2);
}

TEST(PdfPictureSourceTest, EightBitBitmapsAreDecodedOtherKindsSkipped) {
  QByteArray Gray(12 * 12, '\x40');
  QByteArray Indexed(12 * 12, '\x01');
  // The one-bit and CMYK cases carry their full data, so kind and not length excludes them. "short
  // data" has 20 bytes where 12 * 12 * 3 = 432 are needed.
  const struct {
    const char* Name;
    RawImage Image;
    bool Offered;
    QRgb Colour;
  } Cases[] = {
      {"rgb", RgbImage(12, 12, QColor(200, 30, 30)), true, qRgb(200, 30, 30)},
      {"gray", RawImage{12, 12, Gray, "", "/DeviceGray", 8}, true, qRgb(0x40, 0x40, 0x40)},
      {"indexed", RawImage{12, 12, Indexed, "", "[/Indexed /DeviceRGB 1 <ff0000 00c800>]", 8}, true, qRgb(0, 200, 0)},
      {"one bit", RawImage{16, 16, QByteArray(32, '\xff'), "", "/DeviceGray", 1}, false, 0},
      {"cmyk", RawImage{12, 12, QByteArray(12 * 12 * 4, '\0'), "", "/DeviceCMYK", 8}, false, 0},
      {"short data", RawImage{12, 12, QByteArray(20, '\0'), "", "/DeviceRGB", 8}, false, 0},
      {"unknown filter", RawImage{12, 12, QByteArray(50, '\0'), "/JBIG2Decode", "/DeviceGray", 1}, false, 0},
      {"past the bound", RawImage{10000, 10000, testing::JpegOf(12, 12), "/DCTDecode", "/DeviceRGB", 8}, false, 0},
      {"not a jpeg", RawImage{12, 12, QByteArray(100, 'x'), "/DCTDecode", "/DeviceRGB", 8}, false, 0},
  };
  for (const auto& C : Cases) {
    PdfPictureSource Source;
    // Load succeeds for a skipped picture too; only the list stays empty.
    ASSERT_TRUE(Source.Load(RawPdf({C.Image}, {RawPage{{0}, {}}}))) << C.Name;
    ASSERT_EQ(Source.Pictures().size(), C.Offered ? 1u : 0u) << C.Name;
    if (!C.Offered) continue;
    EXPECT_EQ(Source.Pictures()[0].Type, PdfPictureType::Bitmap) << C.Name;
    QImage Decoded;
    ASSERT_TRUE(Decoded.loadFromData(Source.Pictures()[0].Jpeg, "JPEG")) << C.Name;
    EXPECT_EQ(Decoded.size(), QSize(12, 12)) << C.Name;
    const QRgb Got = Decoded.pixel(6, 6);
    // Bitmaps are offered as JPEG, which is lossy, so each channel may differ by up to 8.
    EXPECT_NEAR(qRed(Got), qRed(C.Colour), 8) << C.Name;
    EXPECT_NEAR(qGreen(Got), qGreen(C.Colour), 8) << C.Name;
    EXPECT_NEAR(qBlue(Got), qBlue(C.Colour), 8) << C.Name;
  }
}

TEST(PdfPictureSourceTest, PagesAreRenderedOnlyWhenAsked) {
  PdfPictureSource Source;
  ASSERT_TRUE(Source.Load(testing::VectorPdf(3)));
  EXPECT_TRUE(Source.Pictures().empty());
  ASSERT_EQ(Source.PageCount(), 3);
  const QImage Page = Source.RenderPage(2);
  // An A4 width of 595.28 points at 200 dots per inch is about 1653.6 pixels. Pages count from 0,
  // so 3 is past the end.
  EXPECT_NEAR(Page.width(), 595.28 * 200 / 72, 1.0);
  EXPECT_TRUE(Source.RenderPage(3).isNull());
}

}  // namespace
}  // namespace arv
