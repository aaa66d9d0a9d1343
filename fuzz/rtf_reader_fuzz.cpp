// Reads arbitrary bytes as RTF, writes the document and reads it again. The
// only acceptable failure is a clean ERtfError on the first read; a crash,
// another exception, an error on the second read, or a second read whose
// structure differs from the first is a finding.
#include <cstdint>
#include <cstdlib>

#include "app/documents/rtf_reader.h"
#include "app/documents/rtf_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  arv::RtfDocument first;
  try {
    first = arv::ReadRtf(bytes);
  } catch (const arv::ERtfError& e) {
    if (e.Offset() < 0 || e.Offset() > bytes.size()) std::abort();
    return 0;
  }
  const QByteArray written = arv::WriteRtf(first);
  try {
    const arv::RtfDocument second = arv::ReadRtf(written);
    if (second.DumpStructure() != first.DumpStructure()) std::abort();
  } catch (const arv::ERtfError&) {
    std::abort();
  }
  return 0;
}
