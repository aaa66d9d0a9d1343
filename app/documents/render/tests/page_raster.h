// Pages of a PDF file as pictures, rendered with poppler-cpp, and the box of
// the pixels of one colour: how the tests measure what a reader sees.
#pragma once

#include <QImage>
#include <QRect>
#include <QString>
#include <memory>
#include <poppler-document.h>
#include <poppler-image.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

namespace arv::testing_pdf {

// Page Index (0-based) at Dpi; a null image when the file or page cannot be read.
inline QImage RenderPage(const QString& Path, int Index, double Dpi) {
  std::unique_ptr<poppler::document> doc(poppler::document::load_from_file(Path.toStdString()));
  if (!doc || Index < 0 || Index >= doc->pages()) return {};
  std::unique_ptr<poppler::page> page(doc->create_page(Index));
  poppler::page_renderer renderer;
  renderer.set_render_hints(poppler::page_renderer::antialiasing | poppler::page_renderer::text_antialiasing);
  const poppler::image image = renderer.render_page(page.get(), Dpi, Dpi);
  if (!image.is_valid()) return {};
  QImage out(reinterpret_cast<const uchar*>(image.const_data()), image.width(), image.height(), image.bytes_per_row(),
             QImage::Format_ARGB32);
  return out.convertToFormat(QImage::Format_RGB32);  // a deep copy
}

// The bounding box of the pixels for which Match is true.
template <typename F>
QRect PixelBox(const QImage& Image, F Match) {
  int left = Image.width(), top = Image.height(), right = -1, bottom = -1;
  for (int y = 0; y < Image.height(); ++y)
    for (int x = 0; x < Image.width(); ++x)
      if (Match(QColor(Image.pixel(x, y)))) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

}  // namespace arv::testing_pdf
