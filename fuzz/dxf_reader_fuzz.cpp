// Reads arbitrary bytes as a DXF drawing and builds its scene. Reading as
// nothing is the only acceptable failure; a crash, an exception, or a drawn
// scene with more items than the bound is a finding.
#include <cstdint>
#include <cstdlib>

#include <QApplication>
#include <QGraphicsScene>

#include "app/dossier/dxf_drawing.h"

// The font cache that the text items fill lives until the process ends.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication App(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  std::optional<arv::DxfDrawing> drawing;
  try {
    drawing = arv::ReadDxfDrawing(bytes);
  } catch (...) {
    std::abort();
  }
  if (drawing && drawing->Scene->items().size() > arv::kMaxDxfItems) std::abort();
  return 0;
}
