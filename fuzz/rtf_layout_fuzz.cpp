// Reads arbitrary bytes as RTF and lays the document out into pages. A
// clean ERtfError is the only acceptable failure of the read; a crash, a
// hang, another exception, a layout without a page or with a paragraph on
// a page that does not exist is a finding.
#include <QGuiApplication>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "app/documents/render/page_layout.h"
#include "app/documents/rtf_reader.h"

// fontconfig keeps the patterns that Qt's font matching makes for each new
// size and style without a pointer to them; those are not findings.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::unique_ptr<QGuiApplication> application = [] {
    static int argc = 1;
    static char name[] = "rtf_layout_fuzz";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return std::make_unique<QGuiApplication>(argc, argv);
  }();
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  arv::RtfDocument doc;
  try {
    doc = arv::ReadRtf(bytes);
  } catch (const arv::ERtfError&) {
    return 0;
  }
  const arv::DocumentLayout layout = arv::LayoutDocument(doc);
  if (layout.Pages.empty()) std::abort();
  if (layout.ParagraphPage.size() != doc.Paragraphs().size()) std::abort();
  for (int page : layout.ParagraphPage)
    if (page < 0 || page >= static_cast<int>(layout.Pages.size())) std::abort();
  return 0;
}
