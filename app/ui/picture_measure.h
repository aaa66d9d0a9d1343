// Measuring and fitting pictures for printing, and reading the bytes that a
// graphic field of a dossier table holds. Stored dossiers keep either a BMP
// or a JPEG in such a field; older ones may put the platform's 8-byte
// graphic header (16-bit count, 16-bit type, 32-bit size, little-endian)
// before the BMP, so readers sniff "BM", FF D8 or that header.
//
// Threads: any thread; the functions hold no state.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSizeF>

namespace arv {

enum class TGraphicKind { None, Bitmap, Jpeg };

// The picture bytes of a graphic field's content: the bytes after the
// 8-byte graphic header when one is present, else the content itself.
QByteArray GraphicPayload(const QByteArray& Content);
// What the content holds, by its first bytes (after any graphic header).
TGraphicKind SniffGraphic(const QByteArray& Content);
// True when the content holds a bitmap that decodes; false for a JPEG, for
// garbage and for a damaged bitmap.
bool IsBitmapContent(const QByteArray& Content);
// Decodes a bitmap or JPEG content into Image; false (Image unchanged) when
// the content holds neither or does not decode.
bool GraphicContentToImage(const QByteArray& Content, QImage& Image);

// Horizontal dots per inch of a BMP file's bytes: its pixels per metre
// (offset 38 of the file) divided by 39.370079, rounded; 72 when the bytes
// are too short or the value comes out 0.
int BmpBytesDpi(const QByteArray& Bmp);
// The same for a picture, saved as BMP first.
int BitmapDpi(const QImage& Bitmap);
// The picture's size in millimetres at its BitmapDpi.
double BitmapWidthMm(const QImage& Bitmap);
double BitmapHeightMm(const QImage& Bitmap);
// The picture's pixel size as floats.
QSizeF PictureSize(const QImage& Bitmap);

// Size (Width x Height) shrunk, keeping its proportions, to fit within
// MaxWidth x MaxHeight; 0 x 0 when either side is not above 0.
QSizeF FitPictureSize(QSizeF Size, double MaxWidth, double MaxHeight);
QSizeF FitPictureSize(const QImage& Bitmap, double MaxWidth, double MaxHeight);
// Shrinks Width x Height in place to MaxWidth and then MaxHeight, each limit
// applying only when above 0, keeping the ratio Width / Height for every
// shape. Sizes with a side not above 0 stay as they are.
void FitSizeToLimits(double& Width, double& Height, double MaxWidth, double MaxHeight);

}  // namespace arv
