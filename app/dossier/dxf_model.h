// The entities of a DXF drawing as read, before they become scene items:
// shared by the reader (dxf_reader.cpp) and the scene builder
// (dxf_scene.cpp). Coordinates are the drawing's (y up).
#pragma once

#include <QPainterPath>
#include <QPointF>
#include <QString>
#include <QTransform>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/dossier/dxf_drawing.h"

namespace arv::dxf {

// Colour numbers of the colour index that are not colours.
inline constexpr int kByBlock = 0;
inline constexpr int kByLayer = 256;

struct Shape {
  enum class Kind { Stroke, Fill, Dot, Text, Insert };
  Kind What = Kind::Stroke;
  std::string Layer;  // upper case
  int Color = kByLayer;
  int Color24 = -1;  // 0xRRGGBB, or -1

  QPainterPath Path;  // Stroke, Fill; Dot: its one point

  // Text: Where is the reference point; a multi-line text hangs from it.
  QString Text;
  QPointF Where;
  double Height = 1;
  double AngleDegrees = 0;
  double HAlign = 0;   // the part of the width left of Where: 0, 0.5, 1
  int VAlign = 0;      // 0 baseline, 1 bottom, 2 middle, 3 top
  bool MultiLine = false;

  // Insert: the block and its placements.
  std::string Block;  // upper case
  std::vector<QTransform> Placements;
};

struct Layer {
  bool Hidden = false;  // off or frozen
  int Color = 7;
};

struct Block {
  QPointF Base;
  std::vector<Shape> Shapes;
};

struct Model {
  std::vector<Shape> Entities;  // model space
  std::map<std::string, Block> Blocks;
  std::map<std::string, Layer> Layers;
  std::optional<DxfExtents> HeaderExtents;
  double MinZ = 0, MaxZ = 0;
  bool HasZ = false;
  int Skipped = 0;
};

// The model of Content; nothing when it is not a whole ASCII DXF file.
std::optional<Model> ReadModel(const QByteArray& Content);

// The scene of Model, with its extents and counts.
DxfDrawing BuildDrawing(const Model& Model);

}  // namespace arv::dxf
