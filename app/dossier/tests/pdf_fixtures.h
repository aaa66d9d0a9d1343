// PDF files for the picture tests: raw PDF objects for exact pictures,
// QPdfWriter pages for vector content, and an encrypted copy.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>
#include <vector>

namespace arv::testing {

// One image object.
struct RawImage {
  int Width = 0;
  int Height = 0;
  QByteArray Data;        // the stream as stored
  QByteArray Filter;      // "/DCTDecode", "/FlateDecode" or empty
  QByteArray ColorSpace;  // "/DeviceRGB", "[/Indexed /DeviceRGB 1 <ff000000ff00>]", ...
  int Bits = 8;
};

// One page: the images it draws directly (indices into the image list) and
// those it draws through one form object.
struct RawPage {
  std::vector<int> Images;
  std::vector<int> FormImages;
};

// A PDF of pages of 200 x 200 points over the shared images.
QByteArray RawPdf(const std::vector<RawImage>& Images, const std::vector<RawPage>& Pages);

// A JPEG picture of that size (a gradient with a mark in its colour).
QByteArray JpegOf(int Width, int Height, QColor Mark = Qt::red);
RawImage JpegImage(int Width, int Height, QColor Mark = Qt::red);
// An RGB picture of one colour, stored compressed.
RawImage RgbImage(int Width, int Height, QColor Colour);

// A vector PDF of Pages A4 pages (a frame and a diagonal each).
QByteArray VectorPdf(int Pages);
// Content encrypted with the user password "segreto".
QByteArray EncryptedPdf(const QByteArray& Content);

bool WriteFile(const QString& Path, const QByteArray& Bytes);
QByteArray ReadFile(const QString& Path);

}  // namespace arv::testing
