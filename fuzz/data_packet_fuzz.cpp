// Reads fuzzed bytes as the companion's XML data packet: nothing may crash
// or hang; a packet that parses has one value per declared field in every
// row, and a rejected one raises the dataset layer's error.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/store/data_packet.h"
#include "engine/storage/engine_error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  try {
    const arv::DataPacket packet = arv::ParseDataPacket(std::string(reinterpret_cast<const char*>(Data), Size));
    for (const auto& row : packet.Rows)
      if (row.size() != packet.Fields.size()) std::abort();
  } catch (const corvane::EDatabaseError&) {
  }
  return 0;
}
