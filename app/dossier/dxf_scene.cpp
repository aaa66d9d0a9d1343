// The scene of a DXF entity model: blocks placed by their inserts, layers
// and colours resolved, the y axis turned down.
#include <dl_codes.h>

#include <QFont>
#include <QFontMetricsF>
#include <QGraphicsPathItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QPen>
#include <algorithm>
#include <cmath>
#include <set>

#include "app/dossier/dxf_model.h"

namespace arv {

DxfDrawing::DxfDrawing() = default;
DxfDrawing::~DxfDrawing() = default;
DxfDrawing::DxfDrawing(DxfDrawing&&) noexcept = default;
DxfDrawing& DxfDrawing::operator=(DxfDrawing&&) noexcept = default;

namespace dxf {

namespace {

// Colour index 7 (and any index that is no colour) is black on white.
QColor IndexColor(int Index) {
  // The range test comes before the table is read, so 0, 256 or a negative index never reaches
  // dxfColors.
  if (Index < 1 || Index > 255 || Index == 7) return Qt::black;
  return QColor::fromRgbF(static_cast<float>(dxfColors[Index][0]), static_cast<float>(dxfColors[Index][1]),
                          static_cast<float>(dxfColors[Index][2]));
}

// Walks the model once and adds one item per drawn shape to Out's scene. Placing and measuring
// happen in drawing coordinates, y up; the flip to y down is the last step for each item. Model
// and Out are held by reference and must outlive the builder.
class Builder {
 public:
  Builder(const Model& M, DxfDrawing& Out) : model_(M), out_(Out) {}

  void Run() {
    // At depth 0 layer "0" stands for itself, and kByLayer as block colour makes a by-block entity
    // outside any block come out as index 7.
    Emit(model_.Entities, QTransform(), std::string(), kByLayer, 0);
    out_.Skipped += model_.Skipped;
    // Extents from the header win over the measured ones; with neither, Extents keeps its initial
    // value. bounds_ is y up, so top() is the smallest y and bottom() the largest.
    if (model_.HeaderExtents)
      out_.Extents = *model_.HeaderExtents;
    else if (hasBounds_)
      out_.Extents = DxfExtents{bounds_.left(), bounds_.top(), model_.MinZ, bounds_.right(), bounds_.bottom(), model_.MaxZ};
    out_.Scene->setSceneRect(out_.Extents.SceneRect());
  }

 private:
  const Layer* FindLayer(const std::string& Name) const {
    const auto It = model_.Layers.find(Name);
    return It == model_.Layers.end() ? nullptr : &It->second;
  }

  QColor ColorOf(const Shape& S, const std::string& LayerName, int BlockColor) const {
    // A negative Color24 means that no true colour is set. The mask leaves red, green and blue:
    // 0xFF0000 gives pure red whatever the higher bits hold.
    if (S.Color24 >= 0) return QColor::fromRgb(static_cast<QRgb>(S.Color24 & 0xFFFFFF));
    int Index = S.Color;
    if (Index == kByBlock) Index = BlockColor == kByLayer ? 7 : BlockColor;
    if (Index == kByLayer) {
      const Layer* L = FindLayer(LayerName);
      Index = L != nullptr ? L->Color : 7;
    }
    return IndexColor(Index);
  }

  // Grows bounds_ by hand because QRectF::united ignores a rectangle of zero width and height,
  // which would lose a lone point. A rectangle with a NaN or infinite edge is left out, so one bad
  // coordinate cannot spoil the extents.
  void Include(const QRectF& Rect) {
    const QRectF R = Rect.normalized();
    if (!std::isfinite(R.left()) || !std::isfinite(R.right()) || !std::isfinite(R.top()) || !std::isfinite(R.bottom())) return;
    bounds_ = hasBounds_ ? QRectF(QPointF(std::min(bounds_.left(), R.left()), std::min(bounds_.top(), R.top())),
                                  QPointF(std::max(bounds_.right(), R.right()), std::max(bounds_.bottom(), R.bottom())))
                         : R;
    hasBounds_ = true;
  }

  // Takes one item from the allowance shared by the whole walk, nested blocks included. Emit
  // leaves its current list on a refusal, which adds one to Skipped for that list.
  bool Budget() {
    if (items_ >= kMaxDxfItems) {
      ++out_.Skipped;
      return false;
    }
    ++items_;
    return true;
  }

  void Emit(const std::vector<Shape>& Shapes, const QTransform& Place, const std::string& BlockLayer, int BlockColor,
            int Depth) {
    static const QTransform kFlip(1, 0, 0, -1, 0, 0);
    for (const Shape& S : Shapes) {
      // Inside a block, layer "0" is the insert's layer.
      const std::string LayerName = Depth > 0 && (S.Layer == "0" || S.Layer.empty()) ? BlockLayer : S.Layer;
      const Layer* L = FindLayer(LayerName);
      // This precedes the insert branch, so an insert on a hidden layer hides its whole block. A
      // layer missing from the table counts as visible.
      if (L != nullptr && L->Hidden) continue;
      if (S.What == Shape::Kind::Insert) {
        const auto Found = model_.Blocks.find(S.Block);
        // active_ holds the blocks open on the current path: if A inserts B and B inserts A, the
        // inner A is skipped instead of recursing without end.
        if (Found == model_.Blocks.end() || Depth >= kMaxDxfBlockDepth || active_.count(S.Block) != 0) {
          ++out_.Skipped;
          continue;
        }
        const int Color = S.Color == kByBlock ? BlockColor : S.Color;
        active_.insert(S.Block);
        // QTransform products apply from left to right: base point to the origin, then the
        // placement, then the enclosing block's placement. With base (10, 0) and a placement that
        // moves by (5, 5), block point (12, 1) goes to (2, 1) and then to (7, 6).
        for (const QTransform& P : S.Placements)
          Emit(Found->second.Shapes, QTransform::fromTranslate(-Found->second.Base.x(), -Found->second.Base.y()) * P * Place,
               LayerName, Color, Depth + 1);
        // Closing the block lets later siblings insert it again; only nesting within itself is
        // barred.
        active_.erase(S.Block);
        continue;
      }
      if (!Budget()) return;
      ++out_.Drawn;
      const QColor Color = ColorOf(S, LayerName, BlockColor);
      if (S.What == Shape::Kind::Text) {
        AddText(S, Place, Color);
        continue;
      }
      const QPainterPath Drawing = Place.map(S.Path);
      Include(Drawing.boundingRect());
      auto* Item = new QGraphicsPathItem(kFlip.map(Drawing));
      // The widths are pixels, since the pen is cosmetic: an outline stays a hairline and a dot 3
      // pixels wide at any zoom.
      QPen Pen(Color, S.What == Shape::Kind::Dot ? 3 : 0);
      Pen.setCosmetic(true);
      Pen.setCapStyle(S.What == Shape::Kind::Dot ? Qt::RoundCap : Qt::FlatCap);
      Item->setPen(Pen);
      if (S.What == Shape::Kind::Fill) Item->setBrush(Color);
      out_.Scene->addItem(Item);
    }
  }

  // The glyphs are drawn y down from the item's origin, scaled so that a
  // capital is Height high, turned by the text's angle and placed by Place.
  void AddText(const Shape& S, const QTransform& Place, const QColor& Color) {
    static const QTransform kFlip(1, 0, 0, -1, 0, 0);
    // The negated comparison also turns away a NaN height, which "Height <= 0" would let through.
    if (S.Text.isEmpty() || !(S.Height > 0) || !std::isfinite(S.Height)) return;
    auto* Item = new QGraphicsSimpleTextItem(S.Text);
    QFont Font(QStringLiteral("DejaVu Sans"));
    // Text is measured at this fixed size whatever its height in the drawing; the scale k below
    // does the rest.
    Font.setPixelSize(100);
    Item->setFont(Font);
    Item->setBrush(Color);
    const QFontMetricsF Metrics(Font);
    const QRectF Box = Item->boundingRect();
    const double Cap = Metrics.capHeight() > 0 ? Metrics.capHeight() : Metrics.ascent();
    // The reference point in glyph units (origin top left, y down).
    double Y = 0;
    if (S.MultiLine) {
      static const double kPart[4] = {1, 1, 0.5, 0};  // bottom, bottom, middle, top
      Y = Box.height() * kPart[std::clamp(S.VAlign, 0, 3)];
    } else {
      // Indexed by VAlign: baseline, bottom, middle, top. With ascent 93, descent 24 and capital
      // height 73 the values are 93, 117, 56.5 and 20.
      const double kBaseline[4] = {Metrics.ascent(), Metrics.ascent() + Metrics.descent(), Metrics.ascent() - Cap / 2,
                                   Metrics.ascent() - Cap};
      Y = kBaseline[std::clamp(S.VAlign, 0, 3)];
    }
    // A Height of 3 with a Cap of 75 gives k = 0.04. The negative y scale turns the glyphs y up to
    // match the drawing, and kFlip turns them back at the end, so the letters are not mirrored.
    const double k = S.Height / Cap;
    const QTransform Glyphs = QTransform::fromTranslate(-S.HAlign * Box.width(), -Y) * QTransform::fromScale(k, -k) *
                              QTransform().rotate(S.AngleDegrees) * QTransform::fromTranslate(S.Where.x(), S.Where.y()) * Place;
    Include(Glyphs.mapRect(Box));
    Item->setTransform(Glyphs * kFlip);
    out_.Scene->addItem(Item);
  }

  const Model& model_;
  DxfDrawing& out_;
  std::set<std::string> active_;
  QRectF bounds_;
  bool hasBounds_ = false;
  qint64 items_ = 0;
};

}  // namespace

DxfDrawing BuildDrawing(const Model& M) {
  DxfDrawing Out;
  Out.Scene = std::make_unique<QGraphicsScene>();
  Out.Scene->setBackgroundBrush(Qt::white);
  Builder(M, Out).Run();
  return Out;
}

}  // namespace dxf
}  // namespace arv
