/*
 * Takes pictures out of a PDF held in memory and renders its pages to images. Load keeps the bytes
 * in content_, has FindPictures collect the embedded pictures with qpdf, then opens the same bytes
 * with poppler for PageCount and RenderPage. The two readers work apart: one may fail and Load
 * still succeeds on what the other found. Pictures are kept as JPEG data, taken over unchanged
 * where the stream already is JPEG and otherwise decoded by DecodeBitmap and encoded anew.
 */
#include "app/dossier/pdf_pictures.h"

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-global.h>
#include <poppler/cpp/poppler-image.h>
#include <poppler/cpp/poppler-page-renderer.h>
#include <poppler/cpp/poppler-page.h>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>

#include "app/ui/picture_fields.h"

namespace arv {

namespace {

// Collects a stream's decoded bytes and stops once they pass Limit, so that
// a small compressed stream cannot decode without bound.
class BoundedSink : public Pipeline {
 public:
  explicit BoundedSink(size_t Limit) : Pipeline("bounded sink", nullptr), limit_(Limit) {}
  void write(unsigned char const* Data, size_t Length) override {
    // bytes_ never grows past limit_, so the subtraction cannot wrap around, while a test written
    // as a sum could overflow.
    if (Length > limit_ - bytes_.size()) throw std::length_error("decoded picture too long");
    bytes_.append(reinterpret_cast<const char*>(Data), Length);
  }
  void finish() override {}
  const std::string& Bytes() const { return bytes_; }

 private:
  size_t limit_;
  std::string bytes_;
};

// Colour components of DeviceGray, DeviceRGB or an ICC profile of 1 or 3
// components; 0 for any other space.
int Components(QPDFObjectHandle Space) {
  if (Space.isName()) {
    if (Space.getName() == "/DeviceGray") return 1;
    if (Space.getName() == "/DeviceRGB") return 3;
    return 0;
  }
  // An ICC profile is judged by its component count alone, 1 for gray and 3 for RGB; its colour
  // data is not applied.
  if (Space.isArray() && Space.getArrayNItems() == 2 && Space.getArrayItem(0).isNameAndEquals("/ICCBased")) {
    QPDFObjectHandle Profile = Space.getArrayItem(1);
    if (!Profile.isStream()) return 0;
    QPDFObjectHandle N = Profile.getDict().getKey("/N");
    if (N.isInteger() && (N.getIntValue() == 1 || N.getIntValue() == 3)) return static_cast<int>(N.getIntValue());
  }
  return 0;
}

// The palette of an Indexed space as RGB entries; empty when the space is
// not Indexed over a gray or RGB base with a readable table.
QList<QRgb> Palette(QPDFObjectHandle Space) {
  if (!Space.isArray() || Space.getArrayNItems() != 4 || !Space.getArrayItem(0).isNameAndEquals("/Indexed"))
    return {};
  const int Base = Components(Space.getArrayItem(1));
  QPDFObjectHandle HiVal = Space.getArrayItem(2);
  if (Base == 0 || !HiVal.isInteger() || HiVal.getIntValue() < 0 || HiVal.getIntValue() > 255) return {};
  // HiVal is the highest index, not the count: 15 over an RGB base means 16 entries and needs a
  // table of 48 bytes. A shorter table gives no palette.
  const int Entries = static_cast<int>(HiVal.getIntValue()) + 1;
  QPDFObjectHandle Lookup = Space.getArrayItem(3);
  std::string Table;
  if (Lookup.isString()) {
    Table = Lookup.getStringValue();
  } else if (Lookup.isStream()) {
    // 768 bytes is the most a table can need: 256 entries of 3 components.
    BoundedSink Sink(static_cast<size_t>(256 * 3));
    if (!Lookup.pipeStreamData(&Sink, 0, qpdf_dl_generalized, true)) return {};
    Table = Sink.Bytes();
  }
  if (Table.size() < static_cast<size_t>(Entries * Base)) return {};
  QList<QRgb> Colours;
  for (int i = 0; i < Entries; ++i) {
    const auto* E = reinterpret_cast<const unsigned char*>(Table.data()) + i * Base;
    Colours << (Base == 1 ? qRgb(E[0], E[0], E[0]) : qRgb(E[0], E[1], E[2]));
  }
  return Colours;
}

// The stream's only filter is DCTDecode.
bool IsJpegStream(QPDFObjectHandle Dict) {
  // The filter may be a name or an array of names. With two filters, such as Flate over DCT, the
  // raw bytes are not a JPEG file, so the answer is false.
  QPDFObjectHandle Filter = Dict.getKey("/Filter");
  if (Filter.isArray() && Filter.getArrayNItems() == 1) Filter = Filter.getArrayItem(0);
  return Filter.isNameAndEquals("/DCTDecode");
}

// An 8-bit gray, RGB or indexed picture decoded into an image; null when
// the picture is of another kind or does not decode to its size.
QImage DecodeBitmap(QPDFObjectHandle Image, int Width, int Height) {
  QPDFObjectHandle Dict = Image.getDict();
  QPDFObjectHandle Bits = Dict.getKey("/BitsPerComponent");
  if (!Bits.isInteger() || Bits.getIntValue() != 8 || (Dict.getKey("/ImageMask").isBool() && Dict.getKey("/ImageMask").getBoolValue())) return {};
  QPDFObjectHandle Space = Dict.getKey("/ColorSpace");
  const QList<QRgb> Colours = Palette(Space);
  // An indexed pixel is one byte whatever its base space. For an Indexed space without a usable
  // palette Components gives 0 as well, and the picture is refused.
  const int PerPixel = Colours.isEmpty() ? Components(Space) : 1;
  if (PerPixel == 0) return {};
  const size_t RowBytes = static_cast<size_t>(Width) * PerPixel;
  const size_t Length = RowBytes * static_cast<size_t>(Height);
  BoundedSink Sink(Length);
  try {
    if (!Image.pipeStreamData(&Sink, 0, qpdf_dl_generalized, true)) return {};
  } catch (const std::length_error&) {
    // longer than its size needs: the rows it holds are enough
  }
  if (Sink.Bytes().size() < Length) return {};
  const auto* Data = reinterpret_cast<const uchar*>(Sink.Bytes().data());
  QImage Result;
  if (!Colours.isEmpty()) {
    Result = QImage(Width, Height, QImage::Format_Indexed8);
    Result.setColorTable(Colours);
  } else {
    Result = QImage(Width, Height, PerPixel == 1 ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
  }
  if (Result.isNull()) return {};
  // Rows are copied one by one because QImage pads each scan line to a multiple of 4 bytes and the
  // PDF data is not padded: 5 RGB pixels take 15 bytes in the source and 16 in the image.
  for (int y = 0; y < Height; ++y) {
    uchar* Row = Result.scanLine(y);
    const uchar* Source = Data + RowBytes * y;
    if (Colours.isEmpty()) {
      std::memcpy(Row, Source, RowBytes);
    } else {
      const uchar Last = static_cast<uchar>(Colours.size() - 1);  // an index past the table takes its last entry
      for (size_t i = 0; i < RowBytes; ++i) Row[i] = std::min(Source[i], Last);
    }
  }
  return Result;
}

void QuietPoppler(const std::string&, void*) {}

}  // namespace

PdfPictureSource::PdfPictureSource() = default;
PdfPictureSource::~PdfPictureSource() = default;

bool PdfPictureSource::LoadFile(const QString& Path) {
  QFile File(Path);
  // The size is checked before reading, so an oversized file is not brought into memory. On this
  // return the pictures and document of an earlier load stay as they were.
  if (!File.open(QIODevice::ReadOnly) || File.size() > kMaxPdfFileBytes) return false;
  return Load(File.readAll());
}

bool PdfPictureSource::Load(const QByteArray& Content) {
  // The old document goes first: poppler reads from the bytes of content_ without copying them, so
  // it must not stay open while they are replaced.
  document_.reset();
  pictures_.clear();
  content_ = Content;
  FindPictures(content_);
  poppler::set_debug_error_function(QuietPoppler, nullptr);
  document_.reset(poppler::document::load_from_raw_data(content_.constData(), static_cast<int>(content_.size())));
  if (document_ != nullptr && (document_->is_locked() || document_->pages() <= 0)) document_.reset();
  if (document_ == nullptr && pictures_.empty()) {
    content_.clear();
    return false;
  }
  return true;
}

void PdfPictureSource::FindPictures(const QByteArray& Content) {
  // Pictures enter pictures_ as they are found, so those found before an error on a later page are
  // kept.
  try {
    QPDF Pdf;
    Pdf.setSuppressWarnings(true);
    Pdf.processMemoryFile("picture source", Content.constData(), static_cast<size_t>(Content.size()));
    std::set<QPDFObjGen> Seen;
    int Number = 0;
    for (QPDFPageObjectHelper& Page : QPDFPageDocumentHelper(Pdf).getAllPages()) {
      // The argument true makes qpdf look inside form XObjects as well. A return in this callback
      // skips one picture and the walk goes on.
      Page.forEachImage(true, [&](QPDFObjectHandle& Image, QPDFObjectHandle&, const std::string&) {
        // A picture used on several pages is one object and is taken at its first use; direct
        // objects, which have no object number, are passed over.
        if (Image.getObjectID() <= 0 || !Seen.insert(Image.getObjGen()).second) return;
        // Counted before the tests that follow, so numbers can have gaps: if the first picture is
        // too small, the second still gets 2.
        ++Number;
        try {
          QPDFObjectHandle Dict = Image.getDict();
          QPDFObjectHandle W = Dict.getKey("/Width"), H = Dict.getKey("/Height");
          if (!W.isInteger() || !H.isInteger()) return;
          const long long Width = W.getIntValue(), Height = H.getIntValue();
          if (Width <= kMinPdfPictureSide || Height <= kMinPdfPictureSide) return;
          // Dividing instead of multiplying keeps two huge sizes read from the file from
          // overflowing the product.
          if (Width > kMaxPdfPicturePixels / Height) return;
          PdfPicture Picture;
          Picture.Number = Number;
          Picture.Size = QSize(static_cast<int>(Width), static_cast<int>(Height));
          if (IsJpegStream(Dict)) {
            std::shared_ptr<Buffer> Raw = Image.getRawStreamData();
            Picture.Jpeg = QByteArray(reinterpret_cast<const char*>(Raw->getBuffer()), static_cast<qsizetype>(Raw->getSize()));
            QBuffer Device(&Picture.Jpeg);
            QImageReader Reader(&Device, "JPEG");
            if (!Reader.canRead() || !Reader.size().isValid()) return;
            Picture.Type = PdfPictureType::Jpeg;
          } else {
            const QImage Bitmap = DecodeBitmap(Image, Picture.Size.width(), Picture.Size.height());
            if (Bitmap.isNull()) return;
            Picture.Jpeg = EncodeJpeg(Bitmap);
            Picture.Type = PdfPictureType::Bitmap;
          }
          pictures_.push_back(std::move(Picture));
        } catch (const std::exception&) {
          // an unreadable picture is skipped
        }
      });
    }
  } catch (const std::exception&) {
    // a file qpdf cannot read has no pictures
  }
}

int PdfPictureSource::PageCount() const { return document_ == nullptr ? 0 : document_->pages(); }

QImage PdfPictureSource::RenderPage(int Index) const {
  if (document_ == nullptr || Index < 0 || Index >= document_->pages()) return {};
  std::unique_ptr<poppler::page> Page(document_->create_page(Index));
  if (Page == nullptr) return {};
  const poppler::rectf Box = Page->page_rect();
  double Dpi = kPdfPageDpi;
  const double Pixels = (Box.width() * Dpi / 72.0) * (Box.height() * Dpi / 72.0);
  // Written as a negation so that a NaN is refused along with zero and negative areas.
  if (!(Pixels > 0)) return {};
  // The pixel count grows with the square of the resolution, hence the root: a page with four
  // times the limit is rendered at half the resolution.
  if (Pixels > static_cast<double>(kMaxPdfPicturePixels)) Dpi *= std::sqrt(static_cast<double>(kMaxPdfPicturePixels) / Pixels);
  poppler::page_renderer Renderer;
  Renderer.set_render_hint(poppler::page_renderer::antialiasing);
  Renderer.set_render_hint(poppler::page_renderer::text_antialiasing);
  Renderer.set_image_format(poppler::image::format_argb32);
  const poppler::image Picture = Renderer.render_page(Page.get(), Dpi, Dpi);
  if (!Picture.is_valid() || Picture.format() != poppler::image::format_argb32) return {};
  // This image borrows the buffer of Picture. The conversion below gives the caller pixels of its
  // own, which has to happen before Picture is destroyed on return.
  const QImage View(reinterpret_cast<const uchar*>(Picture.const_data()), Picture.width(), Picture.height(),
                    Picture.bytes_per_row(), QImage::Format_ARGB32_Premultiplied);
  return View.convertToFormat(QImage::Format_RGB32);
}

}  // namespace arv
