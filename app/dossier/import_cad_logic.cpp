/*
 * Holds the view of a DXF drawing as scale, rotation and centre on top of a base factor that fits
 * the extents to the viewport, and derives the transforms from them on each call. Mouse mapping,
 * rectangle zoom and the saved picture go through these same transforms, so the picture shows what
 * the viewport shows. Load fills the drawing and fits it; without one, Save refuses.
 * ImportCadDrawing runs the sequence and reports whether a save succeeded.
 */
#include "app/dossier/import_cad_logic.h"

#include <QFileInfo>
#include <QGraphicsScene>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

#include "app/dossier/picture_dialogs.h"
#include "app/dossier/picture_store.h"
#include "app/ui/picture_fields.h"

namespace arv {

namespace {

QString Fixed3(double Value) { return QString::number(Value, 'f', 3).replace(QLatin1Char('.'), QLatin1Char(',')); }

}  // namespace

ImportCadLogic::ImportCadLogic(IAppServices& Services, corvane::TBlobField* Field, QString FileName)
    : services_(Services), FieldIMMAGINE_(Field), cFileName_(std::move(FileName)) {}

// The old drawing is dropped first, so a failed load leaves none. The inner block ends the busy
// cursor before the message box opens.
bool ImportCadLogic::Load() {
  {
    BusyCursor Busy(services_);
    drawing_.reset();
    if (QFileInfo(cFileName_).suffix().compare(QLatin1String("DXF"), Qt::CaseInsensitive) == 0)
      drawing_ = ReadDxfFile(cFileName_);
  }
  if (!drawing_) {
    services_.MessageDialog(QString::fromUtf8(kCadUnreadable), MsgDlgType::Error, MsgDlgButton::Ok, MsgDlgBtn::Ok);
    return false;
  }
  Fit();
  return true;
}

QString ImportCadLogic::StatusText() const {
  if (!drawing_) return {};
  const DxfExtents& E = drawing_->Extents;
  return Fixed3(E.MaxX - E.MinX) + QStringLiteral(" x ") + Fixed3(E.MaxY - E.MinY) + QStringLiteral(" x ") +
         Fixed3(E.MaxZ - E.MinZ);
}

// At least 1 x 1, because SavedSize and RenderVisible divide by these sizes. Scale and centre stay
// as they are; only the base factor follows the new size.
void ImportCadLogic::SetViewportSize(QSize Size) {
  viewport_ = Size.expandedTo(QSize(1, 1));
  ComputeFit();
}

void ImportCadLogic::ComputeFit() {
  if (!drawing_) return;
  const QRectF Extents = drawing_->Extents.SceneRect();
  const double W = Extents.width() > 0 ? viewport_.width() / Extents.width() : 0;
  const double H = Extents.height() > 0 ? viewport_.height() / Extents.height() : 0;
  const double Fit = W > 0 && H > 0 ? std::min(W, H) : std::max(W, H);
  // A small margin keeps the lines on the extents' edges in sight.
  fit_ = Fit > 0 && std::isfinite(Fit) ? Fit * kCadFitMargin : 1;
}

void ImportCadLogic::SetScale(double Scale) {
  if (!std::isfinite(Scale)) return;
  scale_ = std::max(kCadMinScale, Scale);
}

QTransform ImportCadLogic::LinearTransform() const {
  return QTransform().rotate(rotation_) * QTransform::fromScale(PixelsPerUnit(), PixelsPerUnit());
}

// Qt applies the left factor first: the centre goes to the origin, is rotated and scaled there,
// then moves to the middle of the viewport.
QTransform ImportCadLogic::ViewTransform() const {
  return QTransform::fromTranslate(-center_.x(), -center_.y()) * LinearTransform() *
         QTransform::fromTranslate(viewport_.width() / 2.0, viewport_.height() / 2.0);
}

QRectF ImportCadLogic::VisibleSceneRect() const {
  return ViewTransform().inverted().mapRect(QRectF(QPointF(0, 0), QSizeF(viewport_)));
}

void ImportCadLogic::Fit() {
  ComputeFit();
  scale_ = 1;
  rotation_ = 0;
  if (drawing_) center_ = drawing_->Extents.SceneRect().center();
}

void ImportCadLogic::ZoomToRect(const QRect& Rect) {
  const QRect R = Rect.normalized();
  if (R.width() < 4 || R.height() < 4) return;
  // Taken before SetScale, since the rectangle's pixels belong to the old transform. In an 800 x
  // 600 viewport a 200 x 200 rectangle multiplies the scale by min(4, 3) = 3.
  const QPointF NewCenter = ViewTransform().inverted().map(QRectF(R).center());
  SetScale(scale_ * std::min(double(viewport_.width()) / R.width(), double(viewport_.height()) / R.height()));
  center_ = NewCenter;
}

void ImportCadLogic::MousePress(QPoint At, bool LeftButton) {
  if (mode_ == CadMode::Pan && LeftButton) pointTemp_ = At;
}

bool ImportCadLogic::MouseMove(QPoint At) {
  if (mode_ != CadMode::Pan || pointTemp_ == QPoint(-1, -1)) return false;
  // The pixel shift is turned back into scene units, so the drawing follows the pointer at any
  // scale or rotation: at 1.9 pixels per unit, 19 pixels to the right move the centre 10 units to
  // the left.
  const QPointF Shift = At - pointTemp_;
  const QTransform Back = LinearTransform().inverted();
  center_ -= Back.map(Shift) - Back.map(QPointF(0, 0));
  pointTemp_ = At;
  return true;
}

bool ImportCadLogic::Wheel(int Steps) {
  if (!WheelScaling() || Steps == 0) return false;
  const double Before = scale_;
  SetScale(scale_ + kCadScaleStep * Steps);
  // False at the lower limit, where a step down leaves 0.25 unchanged.
  return scale_ != Before;
}

// An 800 x 600 viewport gives 1000 x 750.
QSize ImportCadLogic::SavedSize() const {
  return QSize(kCadSavedWidth, std::max(1, static_cast<int>(std::lround(double(viewport_.height()) * kCadSavedWidth /
                                                                         viewport_.width()))));
}

QImage ImportCadLogic::RenderVisible() const {
  const QSize Size = SavedSize();
  QImage Picture(Size, QImage::Format_RGB32);
  Picture.fill(Qt::white);
  if (!drawing_) return Picture;
  QPainter Painter(&Picture);
  Painter.setRenderHint(QPainter::Antialiasing);
  // Set before the view transform, which is combined in front of it: scene to viewport pixels
  // first, then to picture pixels (1.25 for an 800 pixel viewport).
  Painter.scale(double(Size.width()) / viewport_.width(), double(Size.height()) / viewport_.height());
  Painter.setWorldTransform(ViewTransform(), true);
  // With the same source and target the scene is drawn through the
  // painter's transform alone.
  const QRectF Visible = VisibleSceneRect();
  drawing_->Scene->render(&Painter, Visible, Visible, Qt::IgnoreAspectRatio);
  return Picture;
}

bool ImportCadLogic::Save() {
  if (!drawing_) return false;
  if (!StoreTakenPicture(services_, FieldIMMAGINE_, RenderVisible(), cFileName_)) return false;
  // Stays true once set, even if a later save fails.
  lResult_ = true;
  return true;
}

bool ImportCadDrawing(IAppServices& Services, IPictureDialogs& Dialogs, corvane::TBlobField* Field,
                      const QString& FileName) {
  ImportCadLogic Logic(Services, Field, FileName);
  // The result is not tested: the viewer opens after a failed load too, with nothing to save.
  Logic.Load();
  Dialogs.ShowImportCad(Logic);
  return Logic.lResult();
}

}  // namespace arv
