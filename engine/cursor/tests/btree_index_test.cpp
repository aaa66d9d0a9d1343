#include "engine/cursor/btree_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "btree_test_tree.h"

namespace corvane {
namespace {

using TLeaves = std::vector<std::pair<std::vector<uint8_t>, int32_t>>;

// 1,024-byte pages and 16-byte keys: 50 keys a leaf, 42 interior entries.
constexpr TTreeForm kSmall{16, kcNone, true, false, 1024};

TEST(BTreeIndex, FirstKeyMakesARootLeafAndTheFirstOverflowARootWithTwoEntries) {
  TTestTree t(kSmall);
  TBTreeIndex tree = t.Tree();
  tree.AddKey(t.Key(1).data(), 1);
  ASSERT_NE(t.Root(), 0);
  EXPECT_EQ(t.Page(t.Root())->PageType(), ptRootLeaf);
  EXPECT_EQ(t.Page(t.Root())->NumberOfKeys(), 1);
  for (int32_t v = 2; v <= 50; ++v) tree.AddKey(t.Key(v).data(), v);
  EXPECT_EQ(t.Page(t.Root())->PageType(), ptRootLeaf);
  tree.AddKey(t.Key(51).data(), 51);  // 51 = 2 x 25 + 1 entries split
  const auto root = t.Page(t.Root());
  ASSERT_EQ(root->PageType(), ptRootInterior);
  ASSERT_EQ(root->NumberOfKeys(), 2);
  const auto left = t.Page(root->GetRecordNumber(1)), right = t.Page(root->GetRecordNumber(2));
  EXPECT_EQ(left->PageType(), ptLeaf);
  EXPECT_EQ(left->NumberOfKeys(), 26);
  EXPECT_EQ(right->NumberOfKeys(), 25);
  EXPECT_EQ(root->GetLowerKeyCount(1), 26);
  EXPECT_EQ(root->GetLowerKeyCount(2), 25);
  EXPECT_EQ(std::memcmp(root->GetKey(2), t.Key(27).data(), 16), 0);
  TLeaves leaves;
  t.Check(leaves);
  EXPECT_EQ(leaves.size(), 51u);
}

TEST(BTreeIndex, ASmallestKeyRewritesTheSeparatorsUpToTheRoot) {
  TTestTree t(kSmall);
  TBTreeIndex tree = t.Tree();
  for (int32_t v = 1000; v < 4000; ++v) tree.AddKey(t.Key(v).data(), v);
  ASSERT_EQ(t.Height(), 3);
  tree.AddKey(t.Key(5).data(), 1);
  EXPECT_EQ(std::memcmp(t.Page(t.Root())->GetKey(1), t.Key(5).data(), 16), 0);
  TLeaves leaves;
  t.Check(leaves);
  EXPECT_EQ(leaves.front().first, t.Key(5));
}

TEST(BTreeIndex, AnAbsentKeyAndADuplicateRaiseTheirCodes) {
  TTestTree t(kSmall);
  TBTreeIndex tree = t.Tree();
  EXPECT_EQ(RaisedCode([&] { tree.RemoveKey(t.Key(1).data()); }), CORVANE_INDEXCORRUPT);
  for (int32_t v = 1; v <= 100; ++v) tree.AddKey(t.Key(v * 2).data(), v);
  EXPECT_EQ(RaisedCode([&] { tree.RemoveKey(t.Key(3).data()); }), CORVANE_INDEXCORRUPT);
  EXPECT_EQ(RaisedCode([&] { tree.ModifyKey(t.Key(3).data(), t.Key(5).data(), 9); }), CORVANE_INDEXCORRUPT);
  EXPECT_TRUE(tree.KeyExists(t.Key(4).data()));
  EXPECT_FALSE(tree.KeyExists(t.Key(5).data()));
  tree.ModifyKey(t.Key(4).data(), t.Key(5).data(), 2);
  EXPECT_FALSE(tree.FindKeyExact(t.Key(4).data()));
  EXPECT_TRUE(tree.VerifyKeyPath(t.Key(5).data(), 2));
  EXPECT_FALSE(tree.VerifyKeyPath(t.Key(5).data(), 3));

  struct {
    std::string Name, Expected;
  } const cases[] = {{"ByN", "ByN"}, {"", "Primary"}};
  for (const auto& c : cases) {
    TBTreeIndexState state = t.FState;
    state.IndexName = c.Name;
    TBTreeIndex named(t.FPages, t.FKeys, state);
    try {
      named.RaiseKeyViolation();
    } catch (const ECorvaneEngineError& e) {
      EXPECT_EQ(e.ErrorCode, CORVANE_KEYVIOL);
      EXPECT_EQ(LastError().IndexName, c.Expected);
      EXPECT_EQ(LastError().TableName, "T");
    }
  }
}

// Interior pages of four entries: 1,024-byte pages and 200-byte keys.
constexpr TTreeForm kNarrow{200, kcNone, true, false, 1024};

// Keys 1 to 64 ascending, then deleted from one end: shapes after the
// given deletions. An interior page left with one entry (below 4 / 2)
// borrows when its sibling and it hold 4 entries and merges when fewer;
// the first child uses its right sibling, the others the left one.
struct TUnderflowCase {
  bool FromFront;
  int Deleted;
  const char* Shape;
};

// A key that is not in a tree of three levels is refused before any
// count on its path changes: every count still adds up afterwards.
TEST(BTreeIndex, AnAbsentKeyLeavesEveryCountAsItWas) {
  TTestTree t(kSmall);
  TBTreeIndex tree = t.Tree();
  for (int32_t v = 1; v <= 1500; ++v) tree.AddKey(t.Key(v * 2).data(), v);
  ASSERT_EQ(t.Height(), 3);
  const std::string shape = t.Shape();
  for (int32_t absent : {1, 1001, 3001}) {
    EXPECT_EQ(RaisedCode([&] { tree.RemoveKey(t.Key(absent).data()); }), CORVANE_INDEXCORRUPT);
    EXPECT_EQ(RaisedCode([&] { tree.ModifyKey(t.Key(absent).data(), t.Key(absent + 2).data(), 1); }),
              CORVANE_INDEXCORRUPT);
  }
  EXPECT_EQ(t.Shape(), shape);
  TLeaves leaves;
  t.Check(leaves);
  EXPECT_EQ(leaves.size(), 1500u);
  tree.RemoveKey(t.Key(1000).data());
  t.Check(leaves);
  EXPECT_EQ(leaves.size(), 1499u);
}

TEST(BTreeIndex, InteriorUnderflowBorrowsOrMergesAndTheRootCollapses) {
  const TUnderflowCase cases[] = {
      {true, 0, "2 | 3 4 | 3 3 3 3 3 3 3 | 3 3 3 3 3 3 3 3 3 3 3 3 3 3 3 3 3 3 3 3 4"},
      {true, 6, "2 | 3 4 | 2 2 3 3 3 3 3 | 3 3 3 3 3 3 3 3 3 3 3 3 3 3 3 3 3 3 4"},    // borrow from the right
      {true, 9, "2 | 2 4 | 3 3 3 3 3 3 | 3 3 3 3 3 3 3 3 3 3 3 3 3 3 3 3 3 4"},        // merge into the right
      {true, 35, "2 | 2 2 | 2 2 3 3 | 1 3 3 3 3 3 3 3 3 4"},
      {true, 36, "3 | 3 3 3 | 3 3 3 3 3 3 3 3 4"},                                    // the root collapses
      {true, 60, "4"},
      {false, 7, "2 | 3 4 | 3 3 3 3 3 2 2 | 3 3 3 3 3 3 3 3 3 3 3 3 3 3 3 3 3 3 3"},    // borrow from the left
      {false, 10, "2 | 3 3 | 3 3 3 3 3 3 | 3 3 3 3 3 3 3 3 3 3 3 3 3 3 3 3 3 3"},       // merge into the left
  };
  for (const TUnderflowCase& c : cases) {
    TTestTree t(kNarrow);
    TBTreeIndex tree = t.Tree();
    for (int32_t v = 1; v <= 64; ++v) tree.AddKey(t.Key(v).data(), v);
    TLeaves leaves;
    for (int i = 0; i < c.Deleted; ++i) {
      tree.RemoveKey(t.Key(c.FromFront ? 1 + i : 64 - i).data());
      t.Check(leaves);
      ASSERT_EQ(leaves.size(), size_t(64 - i - 1));
    }
    EXPECT_EQ(t.Shape(), c.Shape) << (c.FromFront ? "front " : "back ") << c.Deleted;
  }
}

TEST(BTreeIndex, DeletingEveryKeyFreesEveryPageAndTheFreedPagesServeNewKeys) {
  TTestTree t(kSmall);
  TBTreeIndex tree = t.Tree();
  for (int32_t v = 1; v <= 3000; ++v) tree.AddKey(t.Key(v).data(), v);
  const int32_t used = t.FFile.BlocksInUse();
  for (int32_t v = 3000; v >= 1; --v) tree.RemoveKey(t.Key(v).data());
  EXPECT_EQ(t.Root(), 0);
  EXPECT_EQ(t.FreePages(), used);
  for (int32_t v = 1; v <= 3000; ++v) tree.AddKey(t.Key(v).data(), v);
  EXPECT_EQ(t.FFile.BlocksInUse(), used);
  TLeaves leaves;
  t.Check(leaves);
  EXPECT_EQ(leaves.size(), 3000u);
}

// Random inserts and deletes in every leaf form, with and without key
// statistics, checked against a model every 1,000 operations; at the end
// every key goes and every page is free.
class BTreeRandomTest : public ::testing::TestWithParam<TTreeForm> {};

std::string FormName(const ::testing::TestParamInfo<TTreeForm>& info) {
  static const char* const forms[] = {"None", "Leading", "Trailing", "Full"};
  return std::string(forms[info.param.Compression]) + (info.param.Unique ? "Unique" : "Repeating") +
         (info.param.NoKeyStatistics ? "NoStatistics" : "Statistics");
}

TEST_P(BTreeRandomTest, MatchesTheModelAfterEveryThousandOperations) {
  TTestTree t(GetParam());
  TBTreeIndex tree = t.Tree();
  std::mt19937 random(GetParam().Compression * 2 + GetParam().NoKeyStatistics);
  // The model: every key image with its record number, in key order.
  std::map<std::vector<uint8_t>, int32_t> model;
  std::vector<std::vector<uint8_t>> live;
  int inserts = 0, deletes = 0, operations = 0;
  TLeaves leaves;
  auto check = [&] {
    t.Check(leaves);
    ASSERT_EQ(leaves.size(), model.size());
    size_t i = 0;
    for (const auto& [key, record] : model) {
      if (leaves[i].first != key || leaves[i].second != record) {
        FAIL() << "leaf key " << i << " differs from the model";
      }
      ++i;
    }
  };
  auto remove_one = [&] {
    const size_t at = std::uniform_int_distribution<size_t>(0, live.size() - 1)(random);
    std::swap(live[at], live.back());
    tree.RemoveKey(live.back().data());
    model.erase(live.back());
    live.pop_back();
  };
  while (inserts < 100'000 || deletes < 50'000) {
    const bool insert = deletes >= 50'000 || live.empty() || (inserts < 100'000 && random() % 3 != 0);
    if (insert) {
      const int32_t record = ++inserts;
      // Values repeat in a non-unique index; the record tail tells them apart.
      int32_t value = int32_t(random() % 60'000);
      std::vector<uint8_t> key = t.Key(value, record);
      while (GetParam().Unique && model.count(key) != 0) key = t.Key(++value, record);
      // A key the index holds is found by the descent of an insert, which
      // then changes nothing (the check below sees the tree as before).
      if (!live.empty() && random() % 8 == 0) {
        const std::vector<uint8_t>& held = live[random() % live.size()];
        ASSERT_TRUE(tree.FindInsertPath(held.data()));
      }
      // Every other insert goes where its unique check found its place.
      if (inserts % 2 == 0) {
        ASSERT_FALSE(tree.FindInsertPath(key.data()));
        tree.AddKeyAtPath(key.data(), record);
      } else {
        tree.AddKey(key.data(), record);
      }
      model.emplace(key, record);
      live.push_back(key);
    } else {
      remove_one();
      ++deletes;
    }
    if (++operations % 1000 == 0) {
      check();
      if (HasFatalFailure()) return;
    }
  }
  int32_t step = 0;
  while (!live.empty()) {
    remove_one();
    if (++step % 1000 == 0) {
      check();
      if (HasFatalFailure()) return;
    }
  }
  EXPECT_EQ(t.Root(), 0);
  EXPECT_EQ(t.FreePages(), t.FFile.BlocksInUse());
}

INSTANTIATE_TEST_SUITE_P(Forms, BTreeRandomTest,
                         ::testing::Values(TTreeForm{16, kcNone, true, false, 1024},
                                           TTreeForm{16, kcNone, false, true, 1024},
                                           TTreeForm{16, kcLeading, false, false, 1024},
                                           TTreeForm{16, kcLeading, true, true, 1024},
                                           TTreeForm{16, kcTrailing, true, false, 1024},
                                           TTreeForm{16, kcTrailing, false, true, 1024},
                                           TTreeForm{16, kcFull, false, false, 1024},
                                           TTreeForm{16, kcFull, true, true, 1024}),
                         FormName);

}  // namespace
}  // namespace corvane
