/*
 * Recognises graphic field content by its first bytes and does the arithmetic of picture sizes.
 * Content passes through GraphicPayload, then SniffGraphic, and only then to Qt's decoder.
 * Millimetre sizes rest on BitmapDpi, which reads the resolution from BMP bytes, while the fitting
 * functions limit the width first and then the height.
 */
#include "app/ui/picture_measure.h"

#include <QBuffer>
#include <cmath>
#include <cstdint>

namespace arv {

namespace {

constexpr int kGraphicHeaderSize = 8;

// Little-endian, from the last byte down: 13 0B 00 00 gives 0x0B13, 2835. The caller checks the
// bounds, and Count is at most 4. The cast to uint8_t stops bytes above 0x7F from being
// sign-extended.
uint32_t ReadLe(const QByteArray& Bytes, int Offset, int Count) {
  uint32_t Value = 0;
  for (int i = Count - 1; i >= 0; --i) Value = (Value << 8) | static_cast<uint8_t>(Bytes[Offset + i]);
  return Value;
}

bool HasGraphicHeader(const QByteArray& Content) {
  // This also guarantees the eight bytes read below. The size field must equal the rest exactly:
  // 1008 bytes of content need 1000 there.
  if (Content.size() <= kGraphicHeaderSize) return false;
  return ReadLe(Content, 0, 2) == 1 && ReadLe(Content, 2, 2) == 0x0100 &&
         ReadLe(Content, 4, 4) == static_cast<uint32_t>(Content.size() - kGraphicHeaderSize);
}

}  // namespace

QByteArray GraphicPayload(const QByteArray& Content) {
  return HasGraphicHeader(Content) ? Content.mid(kGraphicHeaderSize) : Content;
}

TGraphicKind SniffGraphic(const QByteArray& Content) {
  const QByteArray Payload = GraphicPayload(Content);
  if (Payload.startsWith("BM")) return TGraphicKind::Bitmap;
  if (Payload.startsWith("\xFF\xD8")) return TGraphicKind::Jpeg;
  return TGraphicKind::None;
}

bool IsBitmapContent(const QByteArray& Content) {
  if (SniffGraphic(Content) != TGraphicKind::Bitmap) return false;
  QImage Image;
  return Image.loadFromData(GraphicPayload(Content), "BMP");
}

bool GraphicContentToImage(const QByteArray& Content, QImage& Image) {
  const TGraphicKind Kind = SniffGraphic(Content);
  if (Kind == TGraphicKind::None) return false;
  QImage Decoded;
  if (!Decoded.loadFromData(GraphicPayload(Content), Kind == TGraphicKind::Bitmap ? "BMP" : "JPEG")) return false;
  Image = Decoded;
  return true;
}

// Bmp must start at the BMP file header, so a graphic header has to be stripped first.
int BmpBytesDpi(const QByteArray& Bmp) {
  // The whole 32-bit pixels-per-metre value, so that resolutions above
  // 65535 per metre do not wrap.
  constexpr int kXPelsPerMeter = 38;
  if (Bmp.size() < kXPelsPerMeter + 4) return 72;
  const auto PerMetre = static_cast<int32_t>(ReadLe(Bmp, kXPelsPerMeter, 4));
  // 11811 per metre gives 300 and 2835 gives 72; 19 rounds to 0 and, like a negative value, falls
  // back to 72.
  const long Dpi = std::lround(PerMetre / 39.370079);
  return Dpi <= 0 ? 72 : static_cast<int>(Dpi);
}

// Encodes the whole picture on each call, so the cost grows with its size.
int BitmapDpi(const QImage& Bitmap) {
  QByteArray Bytes;
  QBuffer Buffer(&Bytes);
  Buffer.open(QIODevice::WriteOnly);
  if (Bitmap.isNull() || !Bitmap.save(&Buffer, "BMP")) return 72;
  return BmpBytesDpi(Bytes);
}

// The cast avoids integer division: 100 pixels at 72 dpi are 35.28 mm.
double BitmapWidthMm(const QImage& Bitmap) { return Bitmap.width() / static_cast<double>(BitmapDpi(Bitmap)) * 25.4; }

double BitmapHeightMm(const QImage& Bitmap) { return Bitmap.height() / static_cast<double>(BitmapDpi(Bitmap)) * 25.4; }

QSizeF PictureSize(const QImage& Bitmap) { return QSizeF(Bitmap.width(), Bitmap.height()); }

QSizeF FitPictureSize(QSizeF Size, double MaxWidth, double MaxHeight) {
  double W = Size.width(), H = Size.height();
  if (!(W > 0) || !(H > 0)) return QSizeF(0, 0);
  // 800 x 600 into 400 x 200 becomes 400 x 300 here, then 266.67 x 200 below. The second step only
  // shrinks, so the width limit still holds.
  if (W > MaxWidth) {
    H = MaxWidth / (W / H);
    W = MaxWidth;
  }
  if (H > MaxHeight) {
    W = MaxHeight / (H / W);
    H = MaxHeight;
  }
  return QSizeF(W, H);
}

QSizeF FitPictureSize(const QImage& Bitmap, double MaxWidth, double MaxHeight) {
  return FitPictureSize(PictureSize(Bitmap), MaxWidth, MaxHeight);
}

void FitSizeToLimits(double& Width, double& Height, double MaxWidth, double MaxHeight) {
  if (!(Width > 0) || !(Height > 0)) return;
  // Taken once, before either side changes: 1000 x 500 with limits 300 and 100 becomes 300 x 150,
  // then 200 x 100.
  const double Ratio = Width / Height;
  if (MaxWidth > 0 && Width > MaxWidth) {
    Width = MaxWidth;
    Height = MaxWidth / Ratio;
  }
  if (MaxHeight > 0 && Height > MaxHeight) {
    Height = MaxHeight;
    Width = Ratio * MaxHeight;
  }
}

}  // namespace arv
