// Sets over the 256 engine data-type or subtype codes, as the type checks
// of the expression verifier use them. Plain values; no state.
#pragma once

#include <bitset>
#include <cstdint>
#include <initializer_list>

namespace corvane {

class TTypeCodeSet {
 public:
  TTypeCodeSet() = default;
  TTypeCodeSet(std::initializer_list<uint8_t> codes) {
    for (uint8_t c : codes) FBits.set(c);
  }
  // Codes First to Last inclusive plus Extra.
  static TTypeCodeSet Range(uint8_t First, uint8_t Last, std::initializer_list<uint8_t> Extra = {}) {
    TTypeCodeSet s(Extra);
    for (unsigned c = First; c <= Last; ++c) s.FBits.set(c);
    return s;
  }
  bool Contains(uint8_t code) const { return FBits.test(code); }
  bool Empty() const { return FBits.none(); }

 private:
  std::bitset<256> FBits;
};

using TDataTypeSet = TTypeCodeSet;
using TSubTypeSet = TTypeCodeSet;

}  // namespace corvane
