/*
 * Drives a cursor over real index pages and checks where seeks, steps, ranges and filters leave
 * it. Most tests share a tree in which key 2n belongs to record n, so a position can be checked by
 * value and by number. The cursor does not own the tree: other TBTreeIndex objects change the same
 * pages under it, and it must notice. It takes its record count from ClearRangeState, which the
 * tests call again after such changes and before the next move.
 */
#include "engine/cursor/btree_cursor.h"

#include <gtest/gtest.h>

#include <climits>

#include "btree_test_tree.h"

namespace corvane {
namespace {

// Unique 16-byte keys without compression. With the 4-byte record number, a leaf has room for
// (1024 - 13) / 20 = 50 keys.
constexpr TTreeForm kEven{16, kcNone, true, false, 1024};
constexpr int32_t kKeys = 3000;

// Keys 2, 4, ..., 6,000 with record numbers 1 to 3,000: three levels.
class BTreeCursorTest : public ::testing::Test {
 protected:
  BTreeCursorTest() {
    TBTreeIndex tree = FTree.Tree();
    for (int32_t i = 1; i <= kKeys; ++i) tree.AddKey(FTree.Key(2 * i).data(), i);
    FCursor.ClearRangeState(kKeys);
  }
  int32_t Value() const {
    const uint8_t* k = FCursor.GetCurrentKey();
    // Bytes 1 to 4 hold the value with the high byte first and the sign bit flipped, so that
    // comparing bytes orders negative values before positive ones: 80 00 00 02 gives 2.
    return int32_t((uint32_t(k[1]) << 24 | uint32_t(k[2]) << 16 | uint32_t(k[3]) << 8 | k[4]) ^ 0x80000000u);
  }
  bool Seek(int32_t value, bool nearest) { return FCursor.SeekKey(FTree.Key(value).data(), nearest, false); }

  // Declared before the cursor, which is built from its members.
  TTestTree FTree{kEven};
  TBTreeCursor FCursor{FTree.FPages, FTree.FKeys, FTree.FState};
};

TEST_F(BTreeCursorTest, NearestSeeksLandOnTheNextKeyTheFirstOrTheLastWithEof) {
  // Between keys the next one is taken: 1001 lands on 1002, record 501. Past the last key there is
  // no next one, so 7000 stays on 6000 and sets EOF.
  struct {
    int32_t Value;
    bool Found;
    int32_t Lands;
    bool Eof;
  } const cases[] = {{1, false, 2, false}, {2, true, 2, false}, {3, false, 4, false}, {1001, false, 1002, false},
                     {6000, true, 6000, false}, {7000, false, 6000, true}};
  for (const auto& c : cases) {
    EXPECT_EQ(Seek(c.Value, true), c.Found) << c.Value;
    EXPECT_EQ(Value(), c.Lands) << c.Value;
    EXPECT_EQ(FCursor.AtEOF(), c.Eof) << c.Value;
    EXPECT_FALSE(FCursor.AtBOF());
    EXPECT_EQ(FCursor.RecordNumber(), c.Lands / 2);
    EXPECT_EQ(FCursor.PhysicalRecordNumber(), c.Lands / 2);
  }
  // Not found without Nearest: the position stays.
  EXPECT_FALSE(Seek(1001, false));
  EXPECT_EQ(Value(), 6000);
}

TEST_F(BTreeCursorTest, SeekSequenceNumberLandsOnTheNthKey) {
  for (int32_t n : {1, 2, 50, 51, 1234, 2999, 3000}) {
    FCursor.SeekSequenceNumber(n);
    EXPECT_EQ(Value(), 2 * n);
    EXPECT_EQ(FCursor.RecordNumber(), n);
    EXPECT_FALSE(FCursor.AtBOF() || FCursor.AtEOF());
  }
  FCursor.SeekSequenceNumber(0);
  EXPECT_TRUE(FCursor.AtBOF());
  FCursor.SeekSequenceNumber(3001);
  EXPECT_TRUE(FCursor.AtEOF());
  EXPECT_EQ(Value(), 6000);
}

TEST_F(BTreeCursorTest, RangeCountsReadOnlyTwoPathsAndNumberRecordsFromOne) {
  ASSERT_EQ(FTree.Height(), 3);
  FTree.FPages.FReads = 0;
  FCursor.SetRange(FTree.Key(1001).data(), FTree.Key(3001).data());
  // One descent of three pages for each bound. Walking the 1,000 keys instead would read at least
  // 20 leaves.
  EXPECT_EQ(FTree.FPages.FReads, 6);
  EXPECT_EQ(FCursor.RecordCount(), 1000);  // 1002 to 3000
  FCursor.SetToFirstKey();
  EXPECT_EQ(Value(), 1002);
  // Numbers count from the begin of the range: 1002 is record 501 of the index but number 1 here,
  // and number 10 is 1002 + 9 * 2 = 1020.
  EXPECT_EQ(FCursor.RecordNumber(), 1);
  FCursor.SetToLastKey();
  EXPECT_EQ(Value(), 3000);
  EXPECT_EQ(FCursor.RecordNumber(), 1000);
  FCursor.SeekSequenceNumber(10);
  EXPECT_EQ(Value(), 1020);
  // Before the begin: the first key of the range, not found.
  EXPECT_FALSE(Seek(10, true));
  EXPECT_EQ(Value(), 1002);
  // Past the end of the range: EOF on its last key.
  FCursor.SetToLastKey();
  FCursor.MoveBy(1);
  EXPECT_TRUE(FCursor.AtEOF());
  EXPECT_EQ(Value(), 3000);

  FCursor.SetRange(FTree.Key(3001).data(), FTree.Key(1001).data());
  EXPECT_EQ(FCursor.RecordCount(), 0);
  FCursor.SetRange(FTree.Key(1001).data(), FTree.Key(1001).data());
  EXPECT_EQ(FCursor.RecordCount(), 0);
}

TEST_F(BTreeCursorTest, MoveByCrossesLeavesAndSkipsRecordsTheFilterClears) {
  FCursor.SetToFirstKey();
  // At least two leaf borders are crossed: 2 + 120 * 2 = 242. Going back 100 gives 42, and another
  // 100 would pass the first key, so the cursor stops there with BOF.
  FCursor.MoveBy(120);
  EXPECT_EQ(Value(), 242);
  EXPECT_EQ(FCursor.RecordNumber(), 121);
  FCursor.MoveBy(-100);
  EXPECT_EQ(Value(), 42);
  FCursor.MoveBy(-100);
  EXPECT_TRUE(FCursor.AtBOF());
  EXPECT_EQ(Value(), 2);

  TDataBitmap filter;
  filter.SetBitCount(kKeys);
  for (uint32_t r = 7; r <= kKeys; r += 7) filter.SetBit(r);  // every seventh record
  FCursor.SetFilter(&filter, int32_t(filter.TotalBitsSet()));
  FCursor.SetToFirstKey();
  EXPECT_EQ(FCursor.PhysicalRecordNumber(), 7);
  FCursor.MoveBy(1);
  EXPECT_EQ(FCursor.PhysicalRecordNumber(), 14);
  // Steps count only records that pass: 14 is the second, so this reaches the 102nd, 7 * 102 =
  // 714.
  FCursor.MoveBy(100);
  EXPECT_EQ(FCursor.PhysicalRecordNumber(), 714);
  EXPECT_FALSE(FCursor.SeekKey(FTree.Key(16).data(), true, false));  // record 8 fails
  EXPECT_EQ(FCursor.PhysicalRecordNumber(), 14);
  FCursor.SetToLastKey();
  EXPECT_EQ(FCursor.PhysicalRecordNumber(), 2996);
  FCursor.MoveBy(1);
  EXPECT_TRUE(FCursor.AtEOF());
  EXPECT_EQ(FCursor.PhysicalRecordNumber(), 2996);
}

// MoveBy keeps its copy of the leaf only while the cached page is as it
// was copied: every change another cursor makes there is seen by the step.
struct LeafChangeCase {
  const char* Name;
  std::vector<int32_t> Added, Removed;  // values, by another cursor
  bool ReadAgain;                       // the cache dropped and refilled
  int32_t Next;                         // the value one step on from 3,000
};

class BTreeCursorLeafChangeTest : public BTreeCursorTest, public ::testing::WithParamInterface<LeafChangeCase> {};

TEST_P(BTreeCursorLeafChangeTest, TheStepSeesTheLeafAsItIsNow) {
  const LeafChangeCase& c = GetParam();
  ASSERT_TRUE(Seek(3000, false));
  FCursor.MoveBy(1);
  FCursor.MoveBy(-1);  // a copy taken by MoveBy itself
  ASSERT_EQ(Value(), 3000);
  TBTreeIndex other = FTree.Tree();
  int32_t count = kKeys;
  // Numbers from 5000 up keep added keys apart from records 1 to 3,000.
  for (int32_t v : c.Added) other.AddKey(FTree.Key(v).data(), 5000 + v), ++count;
  for (int32_t v : c.Removed) other.RemoveKey(FTree.Key(v).data()), --count;
  if (c.ReadAgain) {
    // The flush has to come first, or freeing the buffers would drop the changes not yet written.
    ASSERT_TRUE(FTree.FFile.FlushBuffers());
    FTree.FFile.FreeBuffers();
  }
  FCursor.ClearRangeState(count);
  FCursor.MoveBy(1);
  EXPECT_EQ(Value(), c.Next);
  FCursor.MoveBy(1);
  FCursor.MoveBy(1);
  EXPECT_GT(Value(), c.Next);
}

INSTANTIATE_TEST_SUITE_P(Changes, BTreeCursorLeafChangeTest,
                         ::testing::Values(LeafChangeCase{"Unchanged", {}, {}, false, 3002},
                                           LeafChangeCase{"KeyAddedAfter", {3001}, {}, false, 3001},
                                           LeafChangeCase{"NextKeyRemoved", {}, {3002}, false, 3004},
                                           LeafChangeCase{"TwoRemovedOneAdded", {3003}, {3002, 3004}, false, 3003},
                                           LeafChangeCase{"AddedAndReadAgain", {3001}, {}, true, 3001},
                                           LeafChangeCase{"UnchangedReadAgain", {}, {}, true, 3002}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(BTreeCursorTest, AMoveAfterTheLeafWasFreedRepositionsByKey) {
  FCursor.SeekSequenceNumber(1500);
  const int32_t leaf = FCursor.CurrentPage().Number();
  ASSERT_EQ(Value(), 3000);
  // Another cursor removes every key of that leaf: the page is freed.
  TBTreeIndex other = FTree.Tree();
  // A copy of the page, so its keys and count stay readable while the loop empties the real one.
  const std::unique_ptr<TPage> page = FTree.Page(leaf);
  for (uint32_t k = 1; k <= page->NumberOfKeys(); ++k) other.RemoveKey(page->GetKey(uint16_t(k)));
  ASSERT_EQ(FTree.Page(leaf)->NumberOfKeys(), 0);
  FCursor.ClearRangeState(kKeys - page->NumberOfKeys());
  // The current key is gone too, so the cursor first lands on the next key left, record
  // last_removed + 1, and then takes its step. If 1525 were the last one removed, it would end on
  // record 1527, value 3054.
  FCursor.MoveBy(1);
  const int32_t last_removed = int32_t(page->GetRecordNumber(page->NumberOfKeys()));
  EXPECT_EQ(Value(), 2 * (last_removed + 2));
}

TEST_F(BTreeCursorTest, AnEmptySiblingPageRaisesAfterBoundedRestarts) {
  FCursor.SetToFirstKey();
  const int32_t right = FCursor.CurrentPage().RightNumber();
  ASSERT_NE(right, 0);
  {
    TPage* page = nullptr;
    ASSERT_TRUE(FTree.FFile.GetPage(nullptr, 1, right, page));
    page->SetNumberOfKeys(0);  // a damaged sibling without entries
    FTree.FFile.PutBuffer(page);
  }
  FTree.FPages.FReads = 0;
  // A leaf holds at most 50 keys, so 100 steps must enter the empty sibling. The low read count
  // shows that the cursor gives up instead of retrying without end.
  EXPECT_EQ(RaisedCode([&] { FCursor.MoveBy(100); }), CORVANE_INDEXCORRUPT);
  EXPECT_LT(FTree.FPages.FReads, 20);
}

TEST(BTreeCursor, ExactSeeksOfARepeatingIndexIgnoreTheRecordTail) {
  TTestTree t({16, kcLeading, false, false, 1024});
  TBTreeIndex tree = t.Tree();
  for (int32_t r = 1; r <= 500; ++r) tree.AddKey(t.Key(r % 50, r).data(), r);
  TBTreeCursor cursor(t.FPages, t.FKeys, t.FState);
  cursor.ClearRangeState(500);
  // No record 12345 exists; only the value part of the key has to match. Each value from 0 to 49
  // has ten records, for 7 these are 7, 57 and so on up to 457.
  ASSERT_TRUE(cursor.SeekExactKey(t.Key(7, 12345).data()));
  EXPECT_EQ(cursor.PhysicalRecordNumber() % 50, 7);
  EXPECT_FALSE(cursor.SeekExactKey(t.Key(70, 1).data()));
  // All records of value 7: a range over the record tails.
  cursor.SetRange(t.Key(7, INT32_MIN).data(), t.Key(7, INT32_MAX).data());
  EXPECT_EQ(cursor.RecordCount(), 10);
  cursor.SetToFirstKey();
  EXPECT_EQ(cursor.PhysicalRecordNumber(), 7);
}

TEST(BTreeCursor, AnEmptyIndexLeavesNoPosition) {
  TTestTree t(kEven);
  TBTreeCursor cursor(t.FPages, t.FKeys, t.FState);
  cursor.ClearRangeState(0);
  cursor.SetToFirstKey();
  // With no key to stand on, both ends are reported at once and the record number is 0.
  EXPECT_TRUE(cursor.AtBOF() && cursor.AtEOF());
  EXPECT_FALSE(cursor.SeekKey(t.Key(1).data(), true, false));
  EXPECT_EQ(cursor.RecordNumber(), 0);
}

}  // namespace
}  // namespace corvane
