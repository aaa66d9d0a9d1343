// PdfPictureSource: what the picture picker shows of a PDF file: the
// embedded pictures (the image objects of every page, also those inside
// form objects, each object once, in page order) and the pages, rendered
// at 200 dpi when first asked for.
//
// The file comes from outside: library exceptions become "nothing read",
// and pictures whose declared size or decoded length passes a fixed bound
// are skipped rather than decoded.
//
// Threads: one thread at a time.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <memory>
#include <vector>

namespace poppler {
class document;
}

namespace arv {

// Pictures are offered when wider and higher than this many pixels.
inline constexpr int kMinPdfPictureSide = 10;
// Pictures (and rendered pages) of more pixels are not decoded.
inline constexpr qint64 kMaxPdfPicturePixels = 40'000'000;
// Files above this size are not read.
inline constexpr qint64 kMaxPdfFileBytes = 512LL * 1024 * 1024;
inline constexpr int kPdfPageDpi = 200;

// The picture types of the picker: a JPEG stream taken as stored, or a
// bitmap decoded and encoded as JPEG.
enum class PdfPictureType { Jpeg = 1, Bitmap = 2 };

struct PdfPicture {
  int Number = 0;  // 1-based among every image object found, offered or not
  PdfPictureType Type = PdfPictureType::Jpeg;
  QSize Size;
  QByteArray Jpeg;
};

class PdfPictureSource {
 public:
  PdfPictureSource();
  ~PdfPictureSource();
  PdfPictureSource(const PdfPictureSource&) = delete;
  PdfPictureSource& operator=(const PdfPictureSource&) = delete;

  // Reads the PDF in Content (or in the file Path). False, with nothing
  // kept, when neither a page nor a picture can be read: a damaged or
  // encrypted file, or no PDF at all.
  bool Load(const QByteArray& Content);
  bool LoadFile(const QString& Path);

  const std::vector<PdfPicture>& Pictures() const { return pictures_; }
  int PageCount() const;
  // Page Index (0-based) at kPdfPageDpi, or at the lower resolution that
  // keeps it within kMaxPdfPicturePixels; a null image when it cannot be
  // rendered. REQUIRES: 0 <= Index < PageCount().
  QImage RenderPage(int Index) const;

 private:
  void FindPictures(const QByteArray& Content);

  QByteArray content_;  // poppler reads the bytes in place
  std::unique_ptr<poppler::document> document_;
  std::vector<PdfPicture> pictures_;
};

}  // namespace arv
