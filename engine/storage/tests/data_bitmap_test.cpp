/*
 * Checks a bitmap whose bits are numbered from 1 up to a count that can grow and shrink, first on
 * small hand-worked sets and then against a plain bit-by-bit walk. Bits and Stepped build the
 * samples; the scans take a start value, look strictly above or below it and write the bit they
 * find back into it. Many of the counts lie around multiples of 32, since bits sit in 32-bit words
 * and the unused high bits of the last word must stay clear.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "engine/storage/data_bitmap.h"

namespace corvane {
namespace {

// The count has to be set before the bits, because SetBit ignores a bit above the current count.
TDataBitmap Bits(uint32_t count, std::initializer_list<uint32_t> set) {
  TDataBitmap bitmap;
  bitmap.SetBitCount(count);
  for (uint32_t bit : set) bitmap.SetBit(bit);
  return bitmap;
}

// Every step-th bit of count set, with the same bits as a plain vector
// (index 0 unused) to check scans against.
std::pair<TDataBitmap, std::vector<bool>> Stepped(uint32_t count, uint32_t step) {
  TDataBitmap bitmap;
  bitmap.SetBitCount(count);
  // One extra entry lets a bit number serve directly as the index, so bits[count] is valid. A step
  // above count, such as 500 with a count of 200, gives an empty bitmap.
  std::vector<bool> bits(count + 1, false);
  for (uint32_t bit = step; bit <= count; bit += step) {
    bitmap.SetBit(bit);
    bits[bit] = true;
  }
  return {bitmap, bits};
}

TEST(DataBitmap, SetBitsStaysWithinCount) {
  TDataBitmap bitmap;
  bitmap.SetBitCount(40);
  // Only bits 33..40 of the second word are in use, so filling whole words would set 64 bits in
  // place of 40.
  bitmap.SetBits();
  EXPECT_EQ(bitmap.TotalBitsSet(), 40u);
  // Growing shows whether bits 41..64 of the second word stayed clear.
  bitmap.SetBitCount(64);
  EXPECT_EQ(bitmap.TotalBitsSet(), 40u);
  for (uint32_t bit = 41; bit <= 64; ++bit) EXPECT_FALSE(bitmap.BitSet(bit)) << bit;
}

TEST(DataBitmap, ShrinkDropsBitsAboveTheNewCount) {
  // Bit 90 lies in the third word, which a count of 40 no longer needs; growing back to 100 must
  // bring it back clear, while bit 35 survives.
  TDataBitmap bitmap = Bits(100, {35, 90});
  bitmap.SetBitCount(40);
  EXPECT_TRUE(bitmap.BitSet(35));
  EXPECT_EQ(bitmap.TotalBitsSet(), 1u);
  bitmap.SetBitCount(100);
  EXPECT_FALSE(bitmap.BitSet(90));
  // A shrink inside a word must clear that word's high bits too.
  TDataBitmap edge = Bits(64, {33, 39, 40, 64});
  edge.SetBitCount(39);
  edge.SetBitCount(64);
  // 33 and 39 remain; 40 and 64 were above the cut at 39 and do not return.
  EXPECT_EQ(edge.TotalBitsSet(), 2u);
}

TEST(DataBitmap, NextBitSetVisitsInOrder) {
  TDataBitmap empty;
  uint32_t value = 0;
  EXPECT_FALSE(empty.NextBitSet(value));
  EXPECT_EQ(value, 0u);

  TDataBitmap bitmap = Bits(100, {5, 70});
  std::vector<uint32_t> seen;
  // Scans look strictly above the value, so 0 is the start that still reaches bit 1.
  value = 0;
  while (bitmap.NextBitSet(value)) seen.push_back(value);
  EXPECT_EQ(seen, (std::vector<uint32_t>{5, 70}));
  // The call that ends the loop finds nothing and leaves 70 in place.
  EXPECT_EQ(value, 70u);
}

// One scan and its expected outcome. NumBits says which match is wanted, counted from beyond
// Start: from 0 with 3, the set bits met are 5, 32 and 33, so 33 is the result. When Found is
// false, Result repeats Start.
struct TScanCase {
  const char* Name;
  enum { Next, Prior, NextClear } Kind;
  uint32_t Start, NumBits;
  bool Found;
  uint32_t Result;  // value afterwards
};

class DataBitmapScan : public ::testing::TestWithParam<TScanCase> {};

// Bits 1..100 with {5, 32, 33, 70, 100} set, and 64..96 all set.
TEST_P(DataBitmapScan, OnSample) {
  TDataBitmap bitmap = Bits(100, {5, 32, 33, 70, 100});
  // 65..96 is exactly the third word, so the scans meet one word that is completely full; 64 is
  // the last bit of the word before it.
  for (uint32_t bit = 64; bit <= 96; ++bit) bitmap.SetBit(bit);
  const TScanCase& c = GetParam();
  uint32_t value = c.Start;
  bool found = c.Kind == TScanCase::Next    ? bitmap.NextBitsSet(value, c.NumBits)
               : c.Kind == TScanCase::Prior ? bitmap.PriorBitsSet(value, c.NumBits)
                                            : bitmap.NextBitsClear(value, c.NumBits);
  EXPECT_EQ(found, c.Found);
  EXPECT_EQ(value, c.Result);
}

// From 33 the next set bits are 64..96, which is 33 bits, and then 100: the 32nd is 64 + 31 = 95,
// the 34th is 100 and a 40th does not exist. Backward from 64 the first two are 33 and 32. Above
// 96 only 97, 98 and 99 are clear, so asking for a fourth clear bit fails.
INSTANTIATE_TEST_SUITE_P(
    Cases, DataBitmapScan,
    ::testing::Values(
        TScanCase{"FirstSet", TScanCase::Next, 0, 1, true, 5},
        TScanCase{"ThirdSetCrossesWord", TScanCase::Next, 0, 3, true, 33},
        TScanCase{"InsideFullWord", TScanCase::Next, 33, 32, true, 95},
        TScanCase{"PastFullWord", TScanCase::Next, 33, 34, true, 100},
        TScanCase{"LastBit", TScanCase::Next, 99, 1, true, 100},
        TScanCase{"RunsOffKeepsValue", TScanCase::Next, 33, 40, false, 33},
        TScanCase{"StartBeyondCount", TScanCase::Next, 100, 1, false, 100},
        TScanCase{"PriorFromInside", TScanCase::Prior, 33, 1, true, 32},
        TScanCase{"PriorSecond", TScanCase::Prior, 64, 2, true, 32},
        TScanCase{"PriorAtOne", TScanCase::Prior, 1, 1, false, 1},
        TScanCase{"PriorRunsOff", TScanCase::Prior, 32, 2, false, 32},
        TScanCase{"PriorFromBeyondCount", TScanCase::Prior, 200, 1, true, 100},
        TScanCase{"FirstClear", TScanCase::NextClear, 0, 1, true, 1},
        TScanCase{"ClearSkipsSet", TScanCase::NextClear, 4, 1, true, 6},
        TScanCase{"ClearAfterFullWord", TScanCase::NextClear, 63, 1, true, 97},
        // 97..99 are clear; bits beyond 100 in the last word never count.
        TScanCase{"ClearNotBeyondCount", TScanCase::NextClear, 96, 4, false, 96},
        TScanCase{"ClearThird", TScanCase::NextClear, 96, 3, true, 99}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(DataBitmap, PriorBitsSetFindsSecondBelow) {
  TDataBitmap bitmap = Bits(80, {5, 70});
  // 70 is the first set bit below 71 and 5 the second; to get there the scan has to cross the
  // empty middle word, bits 33..64.
  uint32_t value = 71;
  EXPECT_TRUE(bitmap.PriorBitsSet(value, 2));
  EXPECT_EQ(value, 5u);
}

TEST(DataBitmap, CombinationsKeepTheEdgeClear) {
  TDataBitmap a = Bits(40, {1, 33, 40});
  TDataBitmap b = Bits(40, {1, 2, 40});
  TDataBitmap x;
  // The combining calls change x in place, so it is loaded from a again before the OR. Assign also
  // brings the count of 40 with it, as x starts without one.
  x.Assign(a);
  x.AndBits(b);
  EXPECT_EQ(x.TotalBitsSet(), 2u);
  x.Assign(a);
  x.OrBits(b);
  EXPECT_EQ(x.TotalBitsSet(), 4u);
  x.XorBits(b);  // (a | b) ^ b = a & ~b
  EXPECT_EQ(x.TotalBitsSet(), 1u);
  EXPECT_TRUE(x.BitSet(33));
  // Only bit 33 is set here, so the complement within 40 bits has 39; flipping 41..64 as well
  // would give 63.
  x.NotBits();
  EXPECT_EQ(x.TotalBitsSet(), 39u);
  x.ClearBits();
  EXPECT_EQ(x.TotalBitsSet(), 0u);
  EXPECT_EQ(x.BitCount(), 40u);
}

TEST(DataBitmap, OutOfRangeBitsAreIgnored) {
  TDataBitmap bitmap = Bits(10, {});
  bitmap.SetBit(0);
  bitmap.SetBit(11);
  EXPECT_EQ(bitmap.TotalBitsSet(), 0u);
  EXPECT_FALSE(bitmap.BitSet(11));
  // A refused count must leave the bitmap at its old size of 10.
  EXPECT_THROW(bitmap.SetBitCount(0xFFFFFFFFu), std::length_error);
  EXPECT_EQ(bitmap.BitCount(), 10u);
}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

// Counts and scans over patterns of every density, for counts that end on,
// before and after a word edge, against a bit-by-bit walk.
TEST(DataBitmap, CountsAndScansAgreeWithABitByBitWalk) {
  for (uint32_t count : {1u, 31u, 32u, 33u, 64u, 95u, 96u, 97u, 200u}) {
    // Step 1 sets every bit and 500 sets none for these counts; 31 and 40 leave gaps about a word
    // long.
    for (uint32_t step : {1u, 2u, 3u, 7u, 31u, 40u, 500u}) {
      const auto [bitmap, bits] = Stepped(count, step);
      uint32_t total = 0;
      for (uint32_t bit = 1; bit <= count; ++bit) total += bits[bit];
      EXPECT_EQ(bitmap.TotalBitsSet(), total) << count << " " << step;
      for (uint32_t from = 0; from <= count; ++from) {
        for (uint32_t n : {1u, 2u, 5u}) {
          // The n-th set bit above From, and the n-th below From.
          uint32_t above = 0, seen = 0;
          // 0 can stand for "not found" because bit numbers start at 1.
          for (uint32_t bit = from + 1; bit <= count && above == 0; ++bit)
            if (bits[bit] && ++seen == n) above = bit;
          uint32_t value = from;
          EXPECT_EQ(bitmap.NextBitsSet(value, n), above != 0) << count << " " << step << " " << from << " " << n;
          if (above != 0) { EXPECT_EQ(value, above); }
          uint32_t below = 0;
          seen = 0;
          // The bit tested is bit - 1, so from itself is left out, and the loop stops after bit 1
          // without the unsigned counter passing below zero.
          for (uint32_t bit = std::min(from, count + 1); bit > 1 && below == 0; --bit)
            if (bits[bit - 1] && ++seen == n) below = bit - 1;
          value = from;
          EXPECT_EQ(bitmap.PriorBitsSet(value, n), below != 0) << count << " " << step << " " << from << " " << n;
          if (below != 0) { EXPECT_EQ(value, below); }
        }
      }
    }
  }
}

// The windowed scan finds what a bit-by-bit walk of the same window finds,
// over counts and windows that start, end and cross word edges.
TEST(DataBitmap, NearBitSetLooksOnlyWithinItsWindow) {
  for (uint32_t count : {1u, 31u, 32u, 33u, 64u, 97u, 200u}) {
    for (uint32_t step : {1u, 5u, 31u, 33u, 70u, 500u}) {
      const auto [bitmap, bits] = Stepped(count, step);
      // One past the last bit is a start too: backward it can still find bit count, forward it
      // finds nothing.
      for (uint32_t from = 0; from <= count + 1; ++from) {
        for (uint32_t distance : {0u, 1u, 2u, 17u, 32u, 33u, 64u, 1000u}) {
          for (bool forward : {true, false}) {
            uint32_t expected = 0;
            for (uint32_t d = 1; d <= distance && expected == 0; ++d) {
              // Signed 64-bit arithmetic lets a backward step go negative, for example 1 - 2 = -1,
              // so the range check below can end the window.
              const int64_t bit = forward ? int64_t(from) + d : int64_t(from) - d;
              if (bit < 1 || bit > int64_t(count)) break;
              if (bits[size_t(bit)]) expected = uint32_t(bit);
            }
            uint32_t value = from;
            EXPECT_EQ(bitmap.NearBitSet(value, distance, forward), expected != 0)
                << count << " " << step << " " << from << " " << distance << " " << forward;
            EXPECT_EQ(value, expected != 0 ? expected : from) << count << " " << step << " " << from << " " << distance;
          }
        }
      }
    }
  }
}

// The count of set bits is kept through every kind of change; each step is
// checked against a count of the bits one by one.
TEST(DataBitmap, TotalBitsSetFollowsEveryChange) {
  // BitSet is asked for each bit, so this count does not lean on the total being tested.
  auto counted = [](const TDataBitmap& b) {
    uint32_t n = 0;
    for (uint32_t i = 1; i <= b.BitCount(); ++i) n += b.BitSet(i) ? 1u : 0u;
    return n;
  };
  TDataBitmap other;
  other.SetBitCount(70);
  for (uint32_t i = 1; i <= 70; i += 3) other.SetBit(i);
  struct TStep {
    const char* Name;
    void (*Apply)(TDataBitmap&, const TDataBitmap&);
  };
  // Order matters, as each step works on what the one before left. With 24 bits set in other, the
  // totals run 0, 1, 1, 2, 2, 1, then 24 after the OR, 46 after NOT, 70 after XOR, 24 after AND,
  // and 70, 33, 33, 24, 1, 0, 0 for the rest.
  const TStep steps[] = {
      {"grow to 70", [](TDataBitmap& b, const TDataBitmap&) { b.SetBitCount(70); }},
      {"set 5", [](TDataBitmap& b, const TDataBitmap&) { b.SetBit(5); }},
      {"set 5 again", [](TDataBitmap& b, const TDataBitmap&) { b.SetBit(5); }},
      {"set 70 and 0 and 71", [](TDataBitmap& b, const TDataBitmap&) { b.SetBit(70), b.SetBit(0), b.SetBit(71); }},
      {"clear 6 (clear)", [](TDataBitmap& b, const TDataBitmap&) { b.ClearBit(6); }},
      {"clear 5", [](TDataBitmap& b, const TDataBitmap&) { b.ClearBit(5); }},
      {"or", [](TDataBitmap& b, const TDataBitmap& o) { b.OrBits(o); }},
      {"not", [](TDataBitmap& b, const TDataBitmap&) { b.NotBits(); }},
      {"xor", [](TDataBitmap& b, const TDataBitmap& o) { b.XorBits(o); }},
      {"and", [](TDataBitmap& b, const TDataBitmap& o) { b.AndBits(o); }},
      {"set all", [](TDataBitmap& b, const TDataBitmap&) { b.SetBits(); }},
      {"cut to 33", [](TDataBitmap& b, const TDataBitmap&) { b.SetBitCount(33); }},
      {"grow to 100", [](TDataBitmap& b, const TDataBitmap&) { b.SetBitCount(100); }},
      {"assign", [](TDataBitmap& b, const TDataBitmap& o) { b.Assign(o); }},
      {"cut to 1", [](TDataBitmap& b, const TDataBitmap&) { b.SetBitCount(1); }},
      {"clear all", [](TDataBitmap& b, const TDataBitmap&) { b.ClearBits(); }},
      {"cut to 0", [](TDataBitmap& b, const TDataBitmap&) { b.SetBitCount(0); }},
  };
  TDataBitmap bitmap;
  for (const TStep& step : steps) {
    step.Apply(bitmap, other);
    EXPECT_EQ(bitmap.TotalBitsSet(), counted(bitmap)) << step.Name;
  }
}

}  // namespace
}  // namespace corvane
