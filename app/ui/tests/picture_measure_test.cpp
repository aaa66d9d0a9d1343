/*
 * Exercises the functions that read a picture's resolution, fit its size into limits and recognise
 * graphic bytes. All pictures are made in memory: Sample paints one, Encode turns it into file
 * bytes, and BmpAt and WithGraphicHeader patch or prefix those bytes to reach a particular case.
 * Most tests run a table of inputs and expected results, and the text after the check names the
 * row that failed.
 */
#include "app/ui/picture_measure.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QtEndian>

namespace arv {
namespace {

QImage Sample(int Width, int Height) {
  QImage Image(Width, Height, QImage::Format_RGB32);
  Image.fill(Qt::red);
  Image.setPixelColor(0, 0, Qt::blue);
  return Image;
}

QByteArray Encode(const QImage& Image, const char* Format) {
  QByteArray Bytes;
  QBuffer Buffer(&Bytes);
  Buffer.open(QIODevice::WriteOnly);
  EXPECT_TRUE(Image.save(&Buffer, Format));
  return Bytes;
}

// Offset 38 is the horizontal pixels-per-metre value of a BMP: 14 bytes of file header plus 24
// into the info header. It is stored little-endian, and the vertical value is left as the encoder
// wrote it.
QByteArray BmpAt(uint32_t PixelsPerMetre) {
  QByteArray Bmp = Encode(Sample(4, 2), "BMP");
  qToLittleEndian<uint32_t>(PixelsPerMetre, Bmp.data() + 38);
  return Bmp;
}

// Puts eight bytes before the picture: the words 1 and 0x0100, then the picture's length in 32
// bits, all little-endian.
QByteArray WithGraphicHeader(const QByteArray& Picture) {
  QByteArray Header(8, '\0');
  qToLittleEndian<uint16_t>(1, Header.data());
  qToLittleEndian<uint16_t>(0x0100, Header.data() + 2);
  qToLittleEndian<uint32_t>(static_cast<uint32_t>(Picture.size()), Header.data() + 4);
  return Header + Picture;
}

// Dpi is the value per metre times 0.0254, rounded to the nearest whole number: 11811 gives
// 299.9994 and so 300, where cutting off would give 299. A stored zero falls back to 72.
TEST(PictureMeasure, DpiComesFromTheBitmapsPixelsPerMetre) {
  const struct {
    uint32_t PerMetre;
    int Dpi;
  } cases[] = {{11811, 300}, {2835, 72}, {3780, 96}, {0, 72}, {78740, 2000}};
  for (const auto& c : cases) EXPECT_EQ(BmpBytesDpi(BmpAt(c.PerMetre)), c.Dpi) << c.PerMetre;
  // Two bytes are too short to hold a resolution, so the fallback of 72 applies.
  EXPECT_EQ(BmpBytesDpi(QByteArray("BM")), 72);
}

TEST(PictureMeasure, SizeInMillimetresFollowsThePicturesResolution) {
  QImage Image = Sample(600, 300);
  Image.setDotsPerMeterX(11811);
  Image.setDotsPerMeterY(11811);
  EXPECT_EQ(BitmapDpi(Image), 300);
  // 600 pixels at 300 dpi are 2 inches, or 50.8 mm; 300 pixels are 25.4 mm.
  EXPECT_DOUBLE_EQ(BitmapWidthMm(Image), 50.8);
  EXPECT_DOUBLE_EQ(BitmapHeightMm(Image), 25.4);
  EXPECT_EQ(PictureSize(Image), QSizeF(600, 300));
  EXPECT_EQ(BitmapDpi(QImage()), 72);
}

TEST(PictureMeasure, FitPictureSizeKeepsProportions) {
  const struct {
    QSizeF In, Max, Out;
  } cases[] = {
      {{1200, 400}, {600, 600}, {600, 200}}, {{400, 1200}, {600, 600}, {200, 600}},
      {{1000, 500}, {400, 400}, {400, 200}}, {{500, 1000}, {400, 400}, {200, 400}},
      {{300, 100}, {600, 600}, {300, 100}},  {{0, 10}, {600, 600}, {0, 0}},
      {{10, 0}, {600, 600}, {0, 0}},         {{2000, 1000}, {1000, 100}, {200, 100}},
  };
  for (const auto& c : cases) {
    const QSizeF Fit = FitPictureSize(c.In, c.Max.width(), c.Max.height());
    EXPECT_DOUBLE_EQ(Fit.width(), c.Out.width()) << c.In.width() << "x" << c.In.height();
    EXPECT_DOUBLE_EQ(Fit.height(), c.Out.height()) << c.In.width() << "x" << c.In.height();
  }
  EXPECT_EQ(FitPictureSize(Sample(1200, 400), 600, 600), QSizeF(600, 200));
}

// A limit of 0 means no limit on that side: 100 x 400 with only a height limit of 200 becomes 50 x
// 200. A size with a zero side comes back unchanged, 0 x 100 even within 50 x 50, unlike in
// FitPictureSize.
TEST(PictureMeasure, FitSizeToLimitsKeepsTheRatioForEveryShape) {
  const struct {
    double W, H, MaxW, MaxH, OutW, OutH;
  } cases[] = {
      {100, 400, 0, 200, 50, 200},   {300, 150, 210, 297, 210, 105}, {100, 200, 50, 300, 50, 100},
      {420, 100, 210, 297, 210, 50}, {100, 100, 0, 0, 100, 100},     {800, 400, 0, 100, 200, 100},
      {0, 100, 50, 50, 0, 100},
  };
  for (const auto& c : cases) {
    double W = c.W, H = c.H;
    // Width and height are changed in place, so the loop works on copies and keeps the row's
    // values for the failure text.
    FitSizeToLimits(W, H, c.MaxW, c.MaxH);
    EXPECT_DOUBLE_EQ(W, c.OutW) << c.W << "x" << c.H;
    EXPECT_DOUBLE_EQ(H, c.OutH) << c.W << "x" << c.H;
  }
}

TEST(PictureMeasure, GraphicContentIsSniffedWithOrWithoutTheHeader) {
  const QByteArray Bmp = Encode(Sample(5, 3), "BMP");
  const QByteArray Jpeg = Encode(Sample(5, 3), "JPEG");
  const QByteArray Garbage("\x01\x02garbage bytes", 15);
  // Twenty bytes keep the BM signature but cut the info header short, so the kind is still Bitmap
  // although no picture can be read.
  const QByteArray DamagedBmp = Bmp.left(20);
  const struct {
    const char* Name;
    QByteArray Content;
    TGraphicKind Kind;
    bool Bitmap, Picture;
  } cases[] = {
      {"bmp", Bmp, TGraphicKind::Bitmap, true, true},
      {"jpeg", Jpeg, TGraphicKind::Jpeg, false, true},
      {"header bmp", WithGraphicHeader(Bmp), TGraphicKind::Bitmap, true, true},
      {"garbage", Garbage, TGraphicKind::None, false, false},
      {"damaged bmp", DamagedBmp, TGraphicKind::Bitmap, false, false},
      {"empty", QByteArray(), TGraphicKind::None, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SniffGraphic(c.Content), c.Kind) << c.Name;
    EXPECT_EQ(IsBitmapContent(c.Content), c.Bitmap) << c.Name;
    // A 1 x 1 picture goes in, so a failed read can be seen to leave the caller's image alone.
    QImage Image = Sample(1, 1);
    EXPECT_EQ(GraphicContentToImage(c.Content, Image), c.Picture) << c.Name;
    if (c.Picture) {
      EXPECT_EQ(Image.size(), QSize(5, 3)) << c.Name;
      // JPEG does not keep colours exactly, so a red above 200 is enough. Pixel (4, 2) is the
      // corner opposite the blue one.
      EXPECT_EQ(QColor(Image.pixel(4, 2)).red() > 200, true) << c.Name;
    } else {
      EXPECT_EQ(Image.size(), QSize(1, 1)) << c.Name;
    }
  }
  // A header whose size does not match is not a header.
  QByteArray Wrong = WithGraphicHeader(Bmp);
  // Byte 4 is the lowest byte of the stored length, so the length no longer equals the bytes that
  // follow.
  Wrong[4] = static_cast<char>(Wrong[4] + 1);
  EXPECT_EQ(SniffGraphic(Wrong), TGraphicKind::None);
}

}  // namespace
}  // namespace arv
