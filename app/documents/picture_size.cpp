/*
 * Recognises PNG and JPEG data by the leading bytes and finds the picture's sides in the header.
 * The format from SniffPictureFormat is meant for PicturePixelSize, which bounds what HeaderSize
 * finds.
 */
#include "app/documents/picture_size.h"

namespace arv {

namespace {

// Plain char may be signed, and 0xFF would then read as -1.
int Byte(const QByteArray& d, qsizetype i) { return static_cast<unsigned char>(d[i]); }

int Be16(const QByteArray& d, qsizetype i) { return (Byte(d, i) << 8) | Byte(d, i + 1); }

// Dropping the top bit keeps the result a non-negative int.
int Be31(const QByteArray& d, qsizetype i) {
  return ((Byte(d, i) & 0x7F) << 24) | (Byte(d, i + 1) << 16) | (Byte(d, i + 2) << 8) | Byte(d, i + 3);
}

}  // namespace

PictureFormat SniffPictureFormat(const QByteArray& Data) {
  if (Data.startsWith("\x89PNG\r\n\x1a\n")) return PictureFormat::Png;
  if (Data.size() >= 3 && Byte(Data, 0) == 0xFF && Byte(Data, 1) == 0xD8 && Byte(Data, 2) == 0xFF)
    return PictureFormat::Jpeg;
  return PictureFormat::None;
}

namespace {

PixelSize HeaderSize(const QByteArray& Data, PictureFormat Format) {
  if (Format == PictureFormat::Png) {
    // Signature (8), chunk length (4), "IHDR", width and height.
    if (Data.size() < 24 || Data.mid(12, 4) != "IHDR") return {};
    return {Be31(Data, 16), Be31(Data, 20)};
  }
  if (Format == PictureFormat::Jpeg) {
    qsizetype i = 2;
    while (i + 4 <= Data.size()) {
      if (Byte(Data, i) != 0xFF) return {};
      const int marker = Byte(Data, i + 1);
      if (marker == 0xFF) {
        ++i;
        continue;
      }
      // These markers carry no length field.
      if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
        i += 2;
        continue;
      }
      const int length = Be16(Data, i + 2);
      if (length < 2) return {};
      const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
      if (frame) {
        // The width's last byte is at i + 8.
        if (i + 9 > Data.size()) return {};
        return {Be16(Data, i + 7), Be16(Data, i + 5)};
      }
      // The length counts its own two bytes but not the marker: a segment at 2 with length 16 puts
      // the next at 20.
      i += 2 + length;
    }
  }
  return {};
}

}  // namespace

PixelSize PicturePixelSize(const QByteArray& Data, PictureFormat Format) {
  const PixelSize s = HeaderSize(Data, Format);
  if (s.Width > kMaxPicturePixels || s.Height > kMaxPicturePixels) return {};
  return s;
}

}  // namespace arv
