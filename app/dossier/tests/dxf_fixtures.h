// Hand-written ASCII DXF files for the drawing tests.
#pragma once

#include <QByteArray>
#include <initializer_list>
#include <utility>

namespace arv::testing {

// Group code and value pairs, one per line each.
inline QByteArray Pairs(std::initializer_list<std::pair<int, const char*>> Items) {
  QByteArray Out;
  // {0, "LINE"} becomes "0\nLINE\n". The value is copied verbatim, so a test can pass malformed
  // text as well.
  for (const auto& [Code, Value] : Items) Out += QByteArray::number(Code) + "\n" + Value + "\n";
  return Out;
}

// A whole file: the optional header variables, layers, blocks, entities.
inline QByteArray DxfFile(const QByteArray& Entities, const QByteArray& Layers = {}, const QByteArray& Blocks = {},
                          const QByteArray& Header = {}) {
  QByteArray Out;
  // Sections left empty are omitted altogether, so the simplest file holds ENTITIES alone.
  if (!Header.isEmpty()) Out += Pairs({{0, "SECTION"}, {2, "HEADER"}}) + Header + Pairs({{0, "ENDSEC"}});
  if (!Layers.isEmpty())
    Out += Pairs({{0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"}, {2, "LAYER"}}) + Layers + Pairs({{0, "ENDTAB"}, {0, "ENDSEC"}});
  if (!Blocks.isEmpty()) Out += Pairs({{0, "SECTION"}, {2, "BLOCKS"}}) + Blocks + Pairs({{0, "ENDSEC"}});
  // ENTITIES and the closing EOF are written even when Entities is empty.
  Out += Pairs({{0, "SECTION"}, {2, "ENTITIES"}}) + Entities + Pairs({{0, "ENDSEC"}, {0, "EOF"}});
  return Out;
}

// Coordinates are passed as text and reach the file unchanged; z is 0 at both ends. Colour 256
// means by layer, 0 by block.
inline QByteArray Line(const char* X1, const char* Y1, const char* X2, const char* Y2, const char* Layer = "0",
                       const char* Color = "256") {
  return Pairs({{0, "LINE"}, {8, Layer}, {62, Color}, {10, X1}, {20, Y1}, {30, "0"}, {11, X2}, {21, Y2}, {31, "0"}});
}

// A negative Color turns the layer off; flag 1 freezes it.
inline QByteArray Layer(const char* Name, const char* Color, const char* Flags = "0") {
  return Pairs({{0, "LAYER"}, {2, Name}, {70, Flags}, {62, Color}, {6, "CONTINUOUS"}});
}

}  // namespace arv::testing
