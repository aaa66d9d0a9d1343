/*
 * Builds small trees with the shared test tree, puts a cursor on the same pages, keys and state,
 * and checks three ways of looking ahead. One turns a key range into record bits, one measures
 * runs of consecutive record numbers in a leaf, and one measures runs in a bitmap.
 */
#include <gtest/gtest.h>

#include "btree_test_tree.h"
#include "engine/cursor/btree_cursor.h"

namespace corvane {
namespace {

constexpr TTreeForm kForm{16, kcNone, true, false, 1024};

TEST(BTreeReadAhead, SetFilterBitsInRangeFollowsTheLeafChainUpToTheEndKey) {
  // Keys 2, 4, ..., 6,000 with records 1 to 3,000: many leaves.
  TTestTree t(kForm);
  TBTreeIndex tree = t.Tree();
  for (int32_t i = 1; i <= 3000; ++i) tree.AddKey(t.Key(2 * i).data(), i);
  TBTreeCursor cursor(t.FPages, t.FKeys, t.FState);
  cursor.ClearRangeState(3000);
  // Key 2n belongs to record n, so 1,002 starts at 501. End keys need not exist: 3,001 stops at
  // key 3,000 (record 1,500), and 9,000 runs to the end of the leaf chain.
  struct {
    int32_t From, End;
    uint32_t First, Last;
  } const cases[] = {{2, 6000, 1, 3000}, {1002, 3001, 501, 1500}, {1002, 1002, 501, 501}, {5998, 9000, 2999, 3000}};
  for (const auto& c : cases) {
    ASSERT_TRUE(cursor.SeekKey(t.Key(c.From).data(), false, false));
    TDataBitmap bits;
    bits.SetBitCount(3000);
    cursor.SetFilterBitsInRange(cursor.CurKeyCounter(), bits, t.Key(c.End).data());
    EXPECT_EQ(bits.TotalBitsSet(), c.Last - c.First + 1) << c.From;
    EXPECT_TRUE(bits.BitSet(c.First) && bits.BitSet(c.Last)) << c.From;
    EXPECT_FALSE(bits.BitSet(c.First - 1) || bits.BitSet(c.Last + 1)) << c.From;
  }
}

TEST(BTreeReadAhead, ConsecutiveRecordRunsGiveTheReadAheadCount) {
  // One leaf, keys 1 to 10 in order, records out of order.
  TTestTree t(kForm);
  TBTreeIndex tree = t.Tree();
  const int32_t records[] = {1, 2, 3, 7, 8, 4, 5, 6, 9, 10};
  for (int32_t v = 1; v <= 10; ++v) tree.AddKey(t.Key(v).data(), records[v - 1]);
  TBTreeCursor cursor(t.FPages, t.FKeys, t.FState);
  cursor.ClearRangeState(10);
  cursor.SetToFirstKey();
  const TPage& page = cursor.CurrentPage();
  // Position 4 forward reads 7, 8 and then 4, so the run is 2; position 8 backward reads 6, 5, 4
  // and then 8, so it is 3. Position 11 lies past the last key and gives 0.
  struct {
    int32_t Count;
    uint16_t Position;
    bool Forward;
    int32_t Expected;
  } const cases[] = {{10, 1, true, 3}, {2, 1, true, 2}, {10, 4, true, 2}, {10, 8, false, 3},
                     {10, 9, true, 2}, {10, 10, true, 1}, {10, 11, true, 0}, {0, 1, true, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(TBTreeCursor::CountConsecutiveRecords(page, c.Count, c.Position, c.Forward), c.Expected)
        << c.Position << " " << c.Forward;

  EXPECT_EQ(cursor.GetReadAheadCount(10, true), 3);
  cursor.SetReadAheadRecords(2);
  EXPECT_EQ(cursor.GetReadAheadCount(10, true), 2);
  EXPECT_EQ(cursor.TotalReadAheads(), 2);
  // The two calls above returned 3 and 2, which add up to 5.
  EXPECT_EQ(cursor.TotalSizeReadAheads(), 5);
}

TEST(BTreeReadAhead, BitmapCountsCrossOnlyShortGaps) {
  // Set: 1-4, 7-8, 21.
  TDataBitmap bits;
  bits.SetBitCount(30);
  for (uint32_t r : {1u, 2u, 3u, 4u, 7u, 8u, 21u}) bits.SetBit(r);
  // A count includes the clear bits it crosses: from 1, the gap 5-6 is crossed and the run ends at
  // 8. A limit of 6 ends inside that gap, so only 1-4 count.
  struct {
    uint32_t From;
    int32_t Count;
    bool Forward;
    int32_t Expected;
  } const cases[] = {{1, 12, true, 8}, {1, 4, true, 4}, {1, 8, true, 8}, {1, 6, true, 4},
                     {8, 12, false, 8}, {21, 12, true, 1}, {5, 12, true, 0}, {1, 0, true, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(TBTreeCursor::BitmapReadAheadCount(bits, c.From, c.Count, c.Forward), c.Expected)
        << c.From << " " << c.Count;
}

}  // namespace
}  // namespace corvane
