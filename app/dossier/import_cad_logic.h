// ImportCadLogic: the state and rules of the viewer "Importazione disegno"
// (TImportCADForm): the drawing read from a DXF file, the view (scale,
// rotation, the scene point at the centre of the viewport), the pan and
// rectangle-zoom modes, the status text and saving, which renders the
// visible part 1,000 pixels wide as JPEG into the graphic field or, with no
// field, beside the drawing. ImportCadDrawing runs it.
//
// A drawing that cannot be read is told to the user and leaves save
// disabled; nothing is written then.
//
// Threads: the user-interface thread.
#pragma once

#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QString>
#include <QTransform>
#include <optional>

#include "app/dossier/dxf_drawing.h"
#include "app/store/app_services.h"

class QGraphicsScene;

namespace corvane {
class TBlobField;
}

namespace arv {

class IPictureDialogs;

inline constexpr const char* kCadUnreadable = "Impossibile aprire il disegno selezionato";
inline constexpr double kCadScaleStep = 0.25;
inline constexpr double kCadMinScale = 0.25;
inline constexpr int kCadSavedWidth = 1000;
// The part of the viewport the extents fill when fitted.
inline constexpr double kCadFitMargin = 0.95;

enum class CadMode { Pan, FreeZoom };

class ImportCadLogic {
 public:
  ImportCadLogic(IAppServices& Services, corvane::TBlobField* Field, QString FileName);

  // Reads the drawing (busy cursor meanwhile) and fits it to the viewport;
  // when it cannot be read, tells the user and answers false.
  bool Load();
  bool SaveEnabled() const { return drawing_.has_value(); }
  const QString& cFileName() const { return cFileName_; }
  bool lSalvaSuFile() const { return FieldIMMAGINE_ == nullptr; }
  bool lResult() const { return lResult_; }

  // REQUIRES: SaveEnabled().
  QGraphicsScene* Scene() const { return drawing_->Scene.get(); }
  const DxfDrawing* Drawing() const { return drawing_ ? &*drawing_ : nullptr; }
  // Status panel 0: the extents as "12,500 x 8,000 x 0,000"; empty when
  // nothing is loaded.
  QString StatusText() const;

  // ---- the view
  void SetViewportSize(QSize Size);
  QSize ViewportSize() const { return viewport_; }
  // 1 is the drawing fitted to the viewport as loaded.
  double Scale() const { return scale_; }
  void SetScale(double Scale);  // never below kCadMinScale
  double Rotation() const { return rotation_; }
  void SetRotation(double Degrees) { rotation_ = Degrees; }
  QPointF Center() const { return center_; }
  void SetCenter(QPointF Center) { center_ = Center; }
  // Scene to viewport pixels, and its part without the translation.
  QTransform ViewTransform() const;
  QTransform LinearTransform() const;
  // The scene's part within the viewport (its bounding rectangle).
  QRectF VisibleSceneRect() const;

  void ZoomIn() { SetScale(scale_ + kCadScaleStep); }
  void ZoomOut() { SetScale(scale_ - kCadScaleStep); }
  // The whole extents in the viewport, rotation 0.
  void Fit();
  // Shows the viewport rectangle Rect (in pixels) as large as fits.
  void ZoomToRect(const QRect& Rect);

  // ---- modes and the mouse
  CadMode Mode() const { return mode_; }
  void SetMode(CadMode Mode) { mode_ = Mode; }
  bool RectangleZooming() const { return mode_ == CadMode::FreeZoom; }
  bool WheelScaling() const { return mode_ == CadMode::FreeZoom; }
  // Pan mode: a left press records the point, each move shifts the view by
  // the displacement, release ends the drag. PointTemp is (-1, -1) when no
  // drag is under way.
  QPoint PointTemp() const { return pointTemp_; }
  void MousePress(QPoint At, bool LeftButton);
  // True when the view moved.
  bool MouseMove(QPoint At);
  void MouseRelease() { pointTemp_ = QPoint(-1, -1); }
  // Wheel steps (positive away from the user) zoom in zoom mode only; true
  // when the scale changed.
  bool Wheel(int Steps);

  // ---- saving
  // kCadSavedWidth x round(height x kCadSavedWidth / width) of the viewport.
  QSize SavedSize() const;
  QImage RenderVisible() const;
  // Stores the visible part; false (told to the user) when nothing is
  // loaded or the picture cannot be written.
  bool Save();

 private:
  double PixelsPerUnit() const { return fit_ * scale_; }
  void ComputeFit();

  IAppServices& services_;
  corvane::TBlobField* FieldIMMAGINE_;
  QString cFileName_;
  bool lResult_ = false;
  std::optional<DxfDrawing> drawing_;
  QSize viewport_{800, 600};
  double fit_ = 1;
  double scale_ = 1;
  double rotation_ = 0;
  QPointF center_;
  CadMode mode_ = CadMode::Pan;
  QPoint pointTemp_{-1, -1};
};

// Shows the drawing FileName in the viewer; true when a picture was stored
// in Field or, with no field, as FileName without extension + ".JPG".
bool ImportCadDrawing(IAppServices& Services, IPictureDialogs& Dialogs, corvane::TBlobField* Field,
                      const QString& FileName);

}  // namespace arv
