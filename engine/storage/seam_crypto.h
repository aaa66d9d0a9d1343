// Temporary stand-in for the digest type of the crypto module, which lands on
// its own branch. Holds only the shape the table headers need: four 32-bit
// words whose little-endian bytes are the digest. Removed once the crypto
// module's header is on main.
#pragma once

#include <cstdint>

namespace corvane {

struct TMD5Digest {
  uint32_t A = 0, B = 0, C = 0, D = 0;
  friend bool operator==(const TMD5Digest&, const TMD5Digest&) = default;
};

}  // namespace corvane
