/*
 * Turns handed-over bytes or a graphic field into a QImage and derives the window size from it.
 * FormShow chooses the path by source_, decodes, and passes the image's size to ViewerGeometryFor;
 * the accessors return what its last run stored.
 */
#include "app/documents/viewer/picture_viewer_logic.h"

#include <QBuffer>
#include <QImageReader>

#include "app/ui/picture_fields.h"
#include "app/ui/picture_measure.h"
#include "engine/dataset/field.h"
#include "engine/dataset/stream.h"

namespace arv {

namespace {

constexpr int kWideLimit = 800, kHighLimit = 600;
constexpr int kFrameWidth = 10, kFrameHeight = 26;
constexpr int kLeastWidth = 250, kLeastHeight = 200;

// With a null Format the reader detects the format from the content. FormatRead means something
// only when the returned image is not null.
QImage Decode(const QByteArray& Bytes, const char* Format, QString& FormatRead) {
  QBuffer buffer;
  buffer.setData(Bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, Format);
  QImage image = reader.read();
  FormatRead = QString::fromLatin1(reader.format()).toUpper();
  return image;
}

}  // namespace

ViewerGeometry ViewerGeometryFor(const QSize& Picture) {
  // Both sides must be under their limit: 799 x 599 gives 809 x 625, but 200 x 600 gets the
  // designed size. The minimum applies to each side alone, so 300 x 120 gives 310 x 200.
  if (Picture.width() < kWideLimit && Picture.height() < kHighLimit)
    return {QSize(std::max(Picture.width() + kFrameWidth, kLeastWidth),
                  std::max(Picture.height() + kFrameHeight, kLeastHeight)),
            QSize()};
  return {QSize(kViewerDesignedWidth, kViewerDesignedHeight), Picture};
}

PictureViewerLogic::PictureViewerLogic(const QByteArray& Picture) : source_(ViewerSource::Picture), bytes_(Picture) {}

PictureViewerLogic::PictureViewerLogic(corvane::TBlobField* Field) : source_(ViewerSource::Field), field_(Field) {}

bool PictureViewerLogic::FormShow() {
  // Reset first, so a run that fails leaves nothing from an earlier one.
  image_ = QImage();
  graphicClass_.clear();
  if (source_ == ViewerSource::Field) {
    if (field_ != nullptr && !field_->IsNull()) {
      corvane::TMemoryStream stream;
      field_->SaveToStream(stream);
      const QByteArray payload = GraphicPayload(QByteArray::fromStdString(stream.Data()));
      const bool bitmap = IsBitmapField(field_);
      QString read;
      image_ = Decode(payload, bitmap ? "BMP" : "JPEG", read);
      if (!image_.isNull()) graphicClass_ = bitmap ? QStringLiteral("BMP") : QStringLiteral("JPEG");
    }
  } else {
    QString read;
    image_ = Decode(bytes_, nullptr, read);
    // Bytes that do not decode as they stand get a second try without the graphic header.
    if (image_.isNull()) image_ = Decode(GraphicPayload(bytes_), nullptr, read);
    if (!image_.isNull()) graphicClass_ = read;
  }
  geometry_ = ViewerGeometryFor(image_.isNull() ? QSize(0, 0) : image_.size());
  return !image_.isNull();
}

}  // namespace arv
