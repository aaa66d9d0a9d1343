#include <gtest/gtest.h>

#include "btree_test_tree.h"
#include "engine/cursor/btree_cursor.h"

namespace corvane {
namespace {

constexpr int32_t kKeys = 3000;

// Keys 2, 4, ..., 6,000 with record numbers 1 to 3,000 (three levels with
// statistics), and a filter passing every seventh record.
class BTreeFilterCountTest : public ::testing::TestWithParam<bool> {
 protected:
  BTreeFilterCountTest() {
    TBTreeIndex tree = FTree.Tree();
    for (int32_t i = 1; i <= kKeys; ++i) tree.AddKey(FTree.Key(2 * i).data(), i);
    FCursor.ClearRangeState(kKeys);
    FFilter.SetBitCount(kKeys);
    for (uint32_t r = 7; r <= kKeys; r += 7) FFilter.SetBit(r);
    FCursor.SetFilter(&FFilter, int32_t(FFilter.TotalBitsSet()));
  }

  TTestTree FTree{{16, kcNone, true, GetParam(), 1024}};
  TBTreeCursor FCursor{FTree.FPages, FTree.FKeys, FTree.FState};
  TDataBitmap FFilter;
};

TEST_P(BTreeFilterCountTest, SeekSequenceNumberAndRecordNumberCountOnlyPassingRecords) {
  const int32_t passing = kKeys / 7;
  for (int32_t n : {1, 2, 77, 200, passing - 1, passing}) {
    FCursor.SeekSequenceNumber(n);
    EXPECT_EQ(FCursor.PhysicalRecordNumber(), 7 * n) << n;
    EXPECT_EQ(FCursor.RecordNumber(), n) << n;
    EXPECT_FALSE(FCursor.AtBOF() || FCursor.AtEOF()) << n;
  }
  FCursor.SeekSequenceNumber(0);
  EXPECT_TRUE(FCursor.AtBOF());
  EXPECT_EQ(FCursor.PhysicalRecordNumber(), 7);
  FCursor.SeekSequenceNumber(passing + 1);
  EXPECT_TRUE(FCursor.AtEOF());
  EXPECT_EQ(FCursor.PhysicalRecordNumber(), 7 * passing);
  // Steps and numbers agree.
  FCursor.SeekSequenceNumber(100);
  FCursor.MoveBy(-37);
  EXPECT_EQ(FCursor.RecordNumber(), 63);
}

TEST_P(BTreeFilterCountTest, InARangeTheFirstPassingRecordIsNumberOne) {
  // Keys 1,002 to 3,000: records 501 to 1,500; the first passing is 504.
  FCursor.SetRange(FTree.Key(1001).data(), FTree.Key(3001).data());
  FCursor.SetToFirstKey();
  EXPECT_EQ(FCursor.PhysicalRecordNumber(), 504);
  EXPECT_EQ(FCursor.RecordNumber(), 1);
  FCursor.SeekSequenceNumber(3);
  EXPECT_EQ(FCursor.PhysicalRecordNumber(), 518);
  EXPECT_EQ(FCursor.RecordNumber(), 3);
  // Past the last passing record of the range (1,498): EOF there.
  FCursor.SeekSequenceNumber(1000);
  EXPECT_TRUE(FCursor.AtEOF());
  EXPECT_EQ(FCursor.PhysicalRecordNumber(), 1498);
}

TEST_P(BTreeFilterCountTest, ANewFilterIsCountedAnewAndLaterNumbersReadOnePath) {
  // The first seek past every subtree counts them all once.
  FCursor.SeekSequenceNumber(kKeys / 7);
  EXPECT_EQ(FCursor.RecordNumber(), kKeys / 7);
  FTree.FPages.FReads = 0;
  FCursor.SeekSequenceNumber(400);
  EXPECT_EQ(FCursor.RecordNumber(), 400);
  // Two descents to the first and the target key, one for the number.
  EXPECT_LE(FTree.FPages.FReads, 3 * FTree.Height());

  TDataBitmap odd;
  odd.SetBitCount(kKeys);
  for (uint32_t r = 1; r <= kKeys; r += 2) odd.SetBit(r);
  FCursor.SetFilter(&odd, int32_t(odd.TotalBitsSet()));
  FCursor.SeekSequenceNumber(400);
  EXPECT_EQ(FCursor.PhysicalRecordNumber(), 799);
  EXPECT_EQ(FCursor.RecordNumber(), 400);
}

INSTANTIATE_TEST_SUITE_P(KeyStatistics, BTreeFilterCountTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "NoStatistics" : "Statistics"; });

}  // namespace
}  // namespace corvane
