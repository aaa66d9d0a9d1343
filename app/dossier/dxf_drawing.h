// Reading an ASCII DXF drawing into a QGraphicsScene. The scene's y axis
// points down, so a drawing point (x, y) lies at (x, -y) in the scene.
// Drawn: LINE, POINT, CIRCLE, ARC, ELLIPSE, LWPOLYLINE and POLYLINE (with
// bulges), SPLINE (approximated), TEXT, MTEXT, SOLID and INSERT (nested
// blocks, scale, rotation, arrays); entities on layers that are off or
// frozen are left out; colours are the colour index's (7 is black on the
// white background) or the entity's true colour. Other entities are
// counted and skipped.
//
// The file comes from outside: anything but a whole ASCII DXF file (a
// binary DXF, a DWG, a file cut short or damaged) reads as nothing, and
// counts, nesting and the number of drawn items are bounded.
//
// Threads: the user-interface thread (the scene's text items use fonts).
#pragma once

#include <QByteArray>
#include <QRectF>
#include <QString>
#include <memory>
#include <optional>

class QGraphicsScene;

namespace arv {

inline constexpr qint64 kMaxDxfFileBytes = 256LL * 1024 * 1024;
// Inserts nest at most this deep; deeper ones are skipped.
inline constexpr int kMaxDxfBlockDepth = 16;
// A drawing makes at most this many scene items.
inline constexpr qint64 kMaxDxfItems = 2'000'000;

struct DxfExtents {
  double MinX = 0, MinY = 0, MinZ = 0;
  double MaxX = 0, MaxY = 0, MaxZ = 0;
  // In scene coordinates (y turned down).
  QRectF SceneRect() const { return QRectF(MinX, -MaxY, MaxX - MinX, MaxY - MinY); }
};

struct DxfDrawing {
  DxfDrawing();
  ~DxfDrawing();
  DxfDrawing(DxfDrawing&&) noexcept;
  DxfDrawing& operator=(DxfDrawing&&) noexcept;

  std::unique_ptr<QGraphicsScene> Scene;
  // From $EXTMIN and $EXTMAX when the header holds them, else computed.
  DxfExtents Extents;
  int Drawn = 0;    // entities drawn (a block's once per insert)
  int Skipped = 0;  // entities of other kinds, or past the bounds
};

// Nothing when Content is not a whole ASCII DXF file.
std::optional<DxfDrawing> ReadDxfDrawing(const QByteArray& Content);
std::optional<DxfDrawing> ReadDxfFile(const QString& Path);

}  // namespace arv
