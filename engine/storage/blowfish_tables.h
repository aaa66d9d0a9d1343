// Initial Blowfish P-array and S-boxes: the fractional hexadecimal digits of
// pi, 32 bits per entry, P-array first, then the four S-boxes in order.
// Read-only; for the cipher code only.
#pragma once

#include <cstdint>

namespace corvane {

extern const uint32_t kBlowfishInitialP[18];
extern const uint32_t kBlowfishInitialS[4][256];

}  // namespace corvane
