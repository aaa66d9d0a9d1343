// SignaturePicture: cxDBImageFIRMA, the professional's signature on the
// professional page. It follows the data source's current record and shows
// the stored FIRMA decoded as a bitmap when it loads as one (IsBitmapField),
// otherwise as a JPEG; an empty or unreadable picture shows nothing.
//
// Threads: the user-interface thread.
#pragma once

#include <QLabel>
#include <memory>

namespace corvane {
class TDataSource;
}

namespace arv {

class SignaturePicture : public QLabel {
  Q_OBJECT

 public:
  // REQUIRES: Source outlives the widget or is left with SetSource(nullptr).
  SignaturePicture(corvane::TDataSource* Source, QWidget* Parent);
  ~SignaturePicture() override;

  void SetSource(corvane::TDataSource* Source);
  // "Bitmap" or "JPEG": how the stored picture was read; empty for none.
  const QString& GraphicClass() const { return graphicClass_; }
  // The picture shown (null for none).
  const QImage& Shown() const { return shown_; }
  // Reads the current record's FIRMA again.
  void Refresh();

 private:
  class Link;
  std::unique_ptr<Link> link_;
  QString graphicClass_;
  QImage shown_;
};

}  // namespace arv
