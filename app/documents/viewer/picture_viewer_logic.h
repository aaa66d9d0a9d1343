// PictureViewerLogic: what the picture viewer (TViewImgForm) shows and how
// large it opens: a picture handed over as bytes, or the picture of a
// graphic field decoded as a bitmap when IsBitmapField says so, else as a
// JPEG. A picture narrower than 800 and lower than 600 pixels opens a window
// 10 wider and 26 higher than itself, at least 250 x 200; a larger one keeps
// the designed size and scrolls over its whole width and height.
//
// Threads: the user-interface thread (the field is read there).
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

namespace corvane {
class TBlobField;
}

namespace arv {

inline constexpr const char* kPictureViewerCaption = "Visualizzatore immagini";
// The window's size as designed.
inline constexpr int kViewerDesignedWidth = 640, kViewerDesignedHeight = 480;

enum class ViewerSource { Picture, Field };

struct ViewerGeometry {
  QSize Window;       // the window's client size
  QSize ScrollRange;  // empty: the window fits the picture
};

// The geometry for a picture of Picture pixels.
ViewerGeometry ViewerGeometryFor(const QSize& Picture);

class PictureViewerLogic {
 public:
  // A picture handed over: any format Qt reads, or a field's bytes (with or
  // without the graphic header).
  explicit PictureViewerLogic(const QByteArray& Picture);
  // The picture of Field (a graphic field); REQUIRES: the field outlives
  // FormShow.
  explicit PictureViewerLogic(corvane::TBlobField* Field);

  // Decodes the picture and computes the geometry; false when there is no
  // picture that decodes (the window then shows nothing, at the least size).
  bool FormShow();

  ViewerSource Source() const { return source_; }
  // "BMP" or "JPEG" for a field (its graphic class), else the format read.
  const QString& GraphicClass() const { return graphicClass_; }
  const QImage& Image() const { return image_; }
  const ViewerGeometry& Geometry() const { return geometry_; }

 private:
  ViewerSource source_;
  QByteArray bytes_;
  corvane::TBlobField* field_ = nullptr;
  QString graphicClass_;
  QImage image_;
  ViewerGeometry geometry_;
};

}  // namespace arv
