// Reads arbitrary bytes as a PDF and lists its pictures. A PDF that cannot
// be read is no finding; a crash, an exception, or a picture offered past
// the size bounds is.
#include <cstdint>
#include <cstdlib>

#include <QGuiApplication>

#include "app/dossier/pdf_pictures.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QGuiApplication App(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  arv::PdfPictureSource source;
  try {
    if (!source.Load(bytes)) return 0;
  } catch (...) {
    std::abort();
  }
  for (const arv::PdfPicture& picture : source.Pictures()) {
    const QSize s = picture.Size;
    if (s.width() <= arv::kMinPdfPictureSide || s.height() <= arv::kMinPdfPictureSide) std::abort();
    if (static_cast<qint64>(s.width()) * s.height() > arv::kMaxPdfPicturePixels) std::abort();
    if (picture.Jpeg.isEmpty()) std::abort();
  }
  return 0;
}
