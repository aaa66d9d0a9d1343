// Unpacks fuzzed index pages under a key layout taken from the first bytes,
// and packs back what unpacked.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/storage/index_page.h"

using namespace corvane;

// The first four bytes choose the layout and the next 1024 are the page, so inputs under 1028
// bytes are dropped.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr int32_t kPageSize = 1024;
  if (size < 4 + kPageSize) return 0;
  // A leading value of 500 becomes 100 here, since the remainder stays within 0 to 399.
  const TPageKeyLayout layout{static_cast<uint16_t>(GetLE16(data) % 400), (data[2] & 1) != 0,
                              static_cast<uint8_t>(data[3] & 3), (data[2] & 2) != 0};
  const uint8_t* image = data + 4;
  try {
    TPageHeader header;
    ReadPageHeader(image, header);
    CheckPageHeader(layout, header, kPageSize, {});
    // The header check comes first because the key count sizes this buffer: 10 keys with 20-byte
    // entries need 200 bytes, while a data page takes the whole page body.
    const size_t bytes = header.PageType == ptData ? kPageSize - kPageHeaderSize
                                                    : size_t{header.NumberOfKeys} * layout.EntrySize();
    std::vector<uint8_t> entries(bytes);
    UnpackPage(layout, image, kPageSize, header, entries.data(), {});
    std::vector<uint8_t> out(kPageSize);
    PackPage(layout, header, entries.data(), out.data(), kPageSize, {});
  } catch (const ECorvaneEngineError&) {
  }
  return 0;
}
