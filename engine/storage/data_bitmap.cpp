/*
 * Keeps a set of numbered bits in 32-bit words next to a running count of the set ones. Single-bit
 * changes adjust that count in place; combining with another set recounts the words, and inverting
 * or filling derives the count. Operations that could leave ones above the bit count finish with
 * ClearEdge, which zeroes the spare top bits of the last word. CountSet and the scans for set bits
 * rely on those zeros, while the scan for clear bits masks the spare bits itself through Matching.
 */
#include "engine/storage/data_bitmap.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>

namespace corvane {

void TDataBitmap::SetBitCount(uint32_t value) {
  if (value == FBitCount) return;
  // The limit keeps value + 31 below from wrapping: 0xFFFFFFE0 + 31 is exactly 0xFFFFFFFF. A
  // refused size is thrown before a field changes.
  if (value > kMaxBitCount) throw std::length_error("Bitmap size exceeds its limit");
  const bool shrinks = value < FBitCount;
  FBitCount = value;
  // For 70 bits: 6 edge bits, 96 allocated bits, 3 words and 12 bytes.
  FEdgeBits = value % 32;
  FAllocatedBits = (value + 31u) / 32u * 32u;
  FNumOfWords = FAllocatedBits / 32;
  FBitmap.resize(FNumOfWords, 0);
  FBitmapSize = FAllocatedBits / 8;
  // After a cut the last kept word can still hold ones above the new count. They must go before
  // the recount, and would otherwise come back as set bits when the set grows again.
  ClearEdge();
  // New bits are clear; bits dropped by a cut are counted again.
  if (shrinks && FSetCount != 0) FSetCount = CountSet();
}

bool TDataBitmap::BitSet(uint32_t value) const {
  // Zero is refused first because value - 1 would wrap. Bit 33 lands in word 1 at shift 0.
  if (value == 0 || value > FBitCount) return false;
  return (FBitmap[(value - 1) / 32] >> ((value - 1) % 32)) & 1u;
}

void TDataBitmap::SetBit(uint32_t value) {
  if (value == 0 || value > FBitCount) return;
  uint32_t& word = FBitmap[(value - 1) / 32];
  const uint32_t mask = 1u << ((value - 1) % 32);
  // The count moves only when the bit really flips, so setting a bit twice counts it once.
  if ((word & mask) == 0) ++FSetCount;
  word |= mask;
}

void TDataBitmap::ClearBit(uint32_t value) {
  if (value == 0 || value > FBitCount) return;
  uint32_t& word = FBitmap[(value - 1) / 32];
  const uint32_t mask = 1u << ((value - 1) % 32);
  if ((word & mask) != 0) --FSetCount;
  word &= ~mask;
}

namespace {

// The bits set in a 64-bit value, inline: std::popcount calls the library
// in a build for processors without a population-count instruction.
inline uint32_t CountBits64(uint64_t v) {
  // Counts in parallel fields: each pair of bits becomes its own count (11 is 3, less 1 gives 2),
  // then pairs are added into nibbles and nibbles into bytes.
  v = v - ((v >> 1) & 0x5555555555555555ull);
  v = (v & 0x3333333333333333ull) + ((v >> 2) & 0x3333333333333333ull);
  v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0Full;
  // The multiplication adds all eight byte counts into the top byte; their sum is at most 64, so
  // it cannot overflow there.
  return uint32_t((v * 0x0101010101010101ull) >> 56);
}

uint32_t CountWords(const uint32_t* words, size_t count) {
  uint32_t total = 0;
  size_t i = 0;
  // Two words are joined into one 64-bit value per step; an odd last word is counted alone below.
  for (; i + 1 < count; i += 2) total += CountBits64(uint64_t(words[i]) | uint64_t(words[i + 1]) << 32);
  if (i < count) total += CountBits64(words[i]);
  return total;
}

#if defined(__x86_64__) && defined(__GNUC__)
// The same count with the population-count instruction, for the processors
// that have it (asked once).
__attribute__((target("popcnt"))) uint32_t CountWordsPopcnt(const uint32_t* words, size_t count) {
  uint64_t total = 0;
  size_t i = 0;
  for (; i + 1 < count; i += 2)
    total += uint64_t(__builtin_popcountll(uint64_t(words[i]) | uint64_t(words[i + 1]) << 32));
  if (i < count) total += uint64_t(__builtin_popcount(words[i]));
  return uint32_t(total);
}

bool HasPopcnt() {
  static const bool has = (__builtin_cpu_init(), __builtin_cpu_supports("popcnt"));
  return has;
}
#endif

}  // namespace

uint32_t TDataBitmap::CountSet() const {
#if defined(__x86_64__) && defined(__GNUC__)
  if (HasPopcnt()) return CountWordsPopcnt(FBitmap.data(), FBitmap.size());
#endif
  return CountWords(FBitmap.data(), FBitmap.size());
}

uint32_t TDataBitmap::ValidMask(uint32_t word) const {
  // Zero edge bits mean the last word is full, so it gets the full mask. With 70 bits, word 2 gets
  // 0x3F.
  return (word + 1 == FNumOfWords && FEdgeBits != 0) ? (1u << FEdgeBits) - 1 : ~0u;
}

// The bits of a word that a Set or Clear scan counts.
uint32_t TDataBitmap::Matching(uint32_t word, bool set) const {
  return (set ? FBitmap[word] : ~FBitmap[word]) & ValidMask(word);
}

bool TDataBitmap::ScanUp(uint32_t& value, uint32_t num_bits, bool set) const {
  // The sum is 64-bit so that a value of 0xFFFFFFFF fails the test instead of wrapping to 0 and
  // starting at bit 1.
  if (num_bits == 0 || uint64_t(value) + 1 > FBitCount) return false;
  uint32_t index = value;  // 0-based index of bit value + 1
  uint32_t word = index / 32;
  // Drops the matches at or below value. From value 33 the scan starts in word 1 at shift 1, which
  // is bit 34.
  uint32_t bits = Matching(word, set) & (~0u << (index % 32));
  uint32_t remaining = num_bits;
  for (;;) {
    if (bits == 0) {
      if (set) {
        // Runs of clear words are passed over without the edge mask: the
        // bits beyond BitCount are always clear.
        const uint32_t* words = FBitmap.data();
        ++word;
        while (word + 4 <= FNumOfWords && (words[word] | words[word + 1] | words[word + 2] | words[word + 3]) == 0)
          word += 4;
        while (word < FNumOfWords && words[word] == 0) ++word;
        if (word >= FNumOfWords) return false;
      } else if (++word >= FNumOfWords) {
        return false;
      }
      bits = Matching(word, set);
      continue;
    }
    // When one match is wanted, a non-zero word is enough and the bits need not be counted.
    uint32_t count = remaining == 1 ? 1 : CountBits64(bits);
    // The wanted match lies in this word: remaining - 1 lower matches are removed and the lowest
    // one left is the answer. With bits 10110 in word 0 and 2 remaining, 10100 is left and value
    // becomes 3.
    if (count >= remaining) {
      while (--remaining > 0) bits &= bits - 1;  // drop the lower matches
      value = word * 32 + std::countr_zero(bits) + 1;
      return true;
    }
    remaining -= count;
    if (++word >= FNumOfWords) return false;
    bits = Matching(word, set);
  }
}

bool TDataBitmap::NearBitSet(uint32_t& value, uint32_t Distance, bool Forward) const {
  if (Distance == 0 || FBitCount == 0) return false;
  // 1-based bounds of the window, then 0-based bit indexes.
  uint64_t first, last;
  // The window excludes value itself: from 10 with Distance 5 it is 11 to 15 forward and 5 to 9
  // backward. The 64-bit sums cannot wrap near the top of the range.
  if (Forward) {
    first = uint64_t(value) + 1;
    last = std::min<uint64_t>(uint64_t(value) + Distance, FBitCount);
  } else {
    if (value <= 1) return false;
    last = std::min<uint64_t>(uint64_t(value) - 1, FBitCount);
    first = value > Distance ? uint64_t(value) - Distance : 1;
  }
  // The window is empty when value already lies at or past the last bit, or too far above it going
  // down.
  if (first > last) return false;
  const uint32_t lo = uint32_t(first - 1), hi = uint32_t(last - 1);
  const uint32_t lo_word = lo / 32, hi_word = hi / 32;
  auto window = [&](uint32_t word) {
    uint32_t bits = FBitmap[word];
    if (word == lo_word) bits &= ~0u << (lo % 32);
    // A window ending at shift 31 needs no upper mask, and building one would shift by 32, which
    // is undefined.
    if (word == hi_word && hi % 32 != 31) bits &= (1u << (hi % 32 + 1)) - 1;
    return bits;
  };
  if (Forward) {
    for (uint32_t word = lo_word; word <= hi_word; ++word)
      if (const uint32_t bits = window(word)) {
        value = word * 32 + uint32_t(std::countr_zero(bits)) + 1;
        return true;
      }
  } else {
    // The test compares before it decrements, so the loop also ends when lo_word is 0, where an
    // unsigned word >= 0 would hold forever.
    for (uint32_t word = hi_word + 1; word-- > lo_word;)
      if (const uint32_t bits = window(word)) {
        value = word * 32 + (31 - uint32_t(std::countl_zero(bits))) + 1;
        return true;
      }
  }
  return false;
}

bool TDataBitmap::NextBitsSet(uint32_t& value, uint32_t num_bits) const {
  return ScanUp(value, num_bits, true);
}

bool TDataBitmap::NextBitsClear(uint32_t& value, uint32_t num_bits) const {
  return ScanUp(value, num_bits, false);
}

bool TDataBitmap::PriorBitsSet(uint32_t& value, uint32_t num_bits) const {
  if (num_bits == 0 || value <= 1 || FBitCount == 0) return false;
  // A value past the end starts the scan at the last bit. The checks above keep both subtractions
  // from wrapping.
  uint32_t index = std::min(value - 1, FBitCount) - 1;  // 0-based start
  uint32_t word = index / 32;
  uint32_t shift = index % 32;
  uint32_t bits = Matching(word, true) & (shift == 31 ? ~0u : (1u << (shift + 1)) - 1);
  uint32_t remaining = num_bits;
  for (;;) {
    uint32_t count = bits == 0 ? 0 : remaining == 1 ? 1 : CountBits64(bits);
    // Mirrors ScanUp from the other end: the highest matches are removed until the wanted one is
    // on top.
    if (count >= remaining) {
      while (--remaining > 0) bits &= ~(1u << (31 - std::countl_zero(bits)));
      value = word * 32 + (31 - std::countl_zero(bits)) + 1;
      return true;
    }
    remaining -= count;
    // Steps down to the next word that has a set bit; testing for word 0 first keeps the index
    // from wrapping.
    do {
      if (word == 0) return false;
    } while (FBitmap[--word] == 0);
    bits = Matching(word, true);
  }
}

void TDataBitmap::ClearEdge() {
  if (FNumOfWords != 0) FBitmap[FNumOfWords - 1] &= ValidMask(FNumOfWords - 1);
}

void TDataBitmap::AndBits(const TDataBitmap& source) {
  for (uint32_t i = 0; i < FNumOfWords; ++i)
    FBitmap[i] &= i < source.FNumOfWords ? source.FBitmap[i] : 0u;
  ClearEdge();
  FSetCount = CountSet();
}

void TDataBitmap::OrBits(const TDataBitmap& source) {
  // Words the source lacks are left as they are, which equals combining them with zeros; AndBits
  // has to clear them instead.
  uint32_t words = std::min(FNumOfWords, source.FNumOfWords);
  for (uint32_t i = 0; i < words; ++i) FBitmap[i] |= source.FBitmap[i];
  ClearEdge();
  FSetCount = CountSet();
}

void TDataBitmap::XorBits(const TDataBitmap& source) {
  uint32_t words = std::min(FNumOfWords, source.FNumOfWords);
  for (uint32_t i = 0; i < words; ++i) FBitmap[i] ^= source.FBitmap[i];
  ClearEdge();
  FSetCount = CountSet();
}

void TDataBitmap::NotBits() {
  for (uint32_t& word : FBitmap) word = ~word;
  ClearEdge();
  // Each valid bit was flipped and the edge is zero again, so the new count is the old number of
  // clear bits: 70 bits with 20 set become 50 set.
  FSetCount = FBitCount - FSetCount;
}

void TDataBitmap::ClearBits() {
  std::fill(FBitmap.begin(), FBitmap.end(), 0u);
  FSetCount = 0;
}

void TDataBitmap::SetBits() {
  std::fill(FBitmap.begin(), FBitmap.end(), ~0u);
  ClearEdge();
  FSetCount = FBitCount;
}

void TDataBitmap::Assign(const TDataBitmap& source) {
  if (&source == this) return;
  SetBitCount(source.FBitCount);
  uint32_t bytes = std::min(FBitmapSize, source.FBitmapSize);
  // Equal bit counts give equal sizes, so the copy replaces every word and the source's count can
  // be taken over unchanged. The test avoids a copy with null pointers for empty sets.
  if (bytes != 0) std::memcpy(FBitmap.data(), source.FBitmap.data(), bytes);
  ClearEdge();
  FSetCount = source.FSetCount;
}

}  // namespace corvane
