// A growable set of bits numbered from 1, kept in 32-bit words: bit n is bit
// (n - 1) mod 32 of word (n - 1) div 32, least significant first.
//
// Filters keep their result sets in it, the shared table its record and
// semaphore locks, the handle container its used slots. Every bit beyond
// BitCount in the last word is kept 0, so the scans can move a word at a
// time. Takes no lock: the owner serialises access.
#pragma once

#include <cstdint>
#include <vector>

namespace corvane {

class TDataBitmap {
 public:
  // Largest bit count: the allocated bits must still fit in 32 bits.
  static constexpr uint32_t kMaxBitCount = 0xFFFFFFE0u;

  TDataBitmap() = default;

  uint32_t BitCount() const { return FBitCount; }
  // Grows with new bits clear or shrinks dropping the bits above value.
  // Raises std::length_error above kMaxBitCount.
  void SetBitCount(uint32_t value);

  // Bits outside 1..BitCount read as clear and are not changed.
  bool BitSet(uint32_t value) const;
  void SetBit(uint32_t value);
  void ClearBit(uint32_t value);

  // Kept up to date by every change, so asking costs nothing.
  uint32_t TotalBitsSet() const { return FSetCount; }

  // Scans. Next scans start at value + 1 going up, Prior scans at value - 1
  // going down; the num_bits-th matching bit met is stored in value and the
  // answer is true. Running off the set answers false and leaves value.
  bool NextBitSet(uint32_t& value) const { return NextBitsSet(value, 1); }
  bool NextBitsSet(uint32_t& value, uint32_t num_bits) const;
  bool PriorBitSet(uint32_t& value) const { return PriorBitsSet(value, 1); }
  bool PriorBitsSet(uint32_t& value, uint32_t num_bits) const;
  bool NextBitClear(uint32_t& value) const { return NextBitsClear(value, 1); }
  bool NextBitsClear(uint32_t& value, uint32_t num_bits) const;
  // The nearest set bit above value (Forward) or below it, at most Distance
  // bits away; stored in value. A scan that never looks further, for short
  // windows over sparse sets.
  bool NearBitSet(uint32_t& value, uint32_t Distance, bool Forward) const;

  // Bitwise with another set. REQUIRES: source has the same BitCount (words
  // the source lacks count as clear).
  void AndBits(const TDataBitmap& source);
  void OrBits(const TDataBitmap& source);
  void XorBits(const TDataBitmap& source);
  void NotBits();
  void ClearBits();
  void SetBits();

  // Takes the source's bit count and bits.
  void Assign(const TDataBitmap& source);

 private:
  uint32_t ValidMask(uint32_t word) const;
  uint32_t Matching(uint32_t word, bool set) const;
  bool ScanUp(uint32_t& value, uint32_t num_bits, bool set) const;
  void ClearEdge();
  // Counts the bits set, word by word.
  uint32_t CountSet() const;

  std::vector<uint32_t> FBitmap;
  uint32_t FBitmapSize = 0;     // bytes allocated
  uint32_t FBitCount = 0;
  uint32_t FAllocatedBits = 0;  // FBitCount rounded up to 32
  uint32_t FEdgeBits = 0;       // valid bits in a partial last word, else 0
  uint32_t FNumOfWords = 0;
  uint32_t FSetCount = 0;  // bits set
};

}  // namespace corvane
