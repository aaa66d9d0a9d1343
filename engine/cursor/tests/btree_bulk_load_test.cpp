// The bottom-up load of an index and the sorted check of record keys
// against a tree, on real index files.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <vector>

#include "btree_test_tree.h"

namespace corvane {
namespace {

struct TLoadCase {
  const char* Label;
  TTreeForm Form;
  int Keys;
};

class BTreeBulkLoad : public testing::TestWithParam<TLoadCase> {};

TEST_P(BTreeBulkLoad, GivesASoundTreeOfFullPagesThatTakesMoreKeys) {
  const TLoadCase& c = GetParam();
  TTestTree t(c.Form);
  std::vector<std::vector<uint8_t>> images;
  std::vector<TBTreeIndex::TSortedKey> keys;
  for (int i = 0; i < c.Keys; ++i) images.push_back(t.Key(i * 3, i + 1));
  for (int i = 0; i < c.Keys; ++i) keys.push_back({images[size_t(i)].data(), i + 1});
  t.Tree().LoadSorted(keys);

  std::vector<std::pair<std::vector<uint8_t>, int32_t>> leaves;
  t.Check(leaves);
  ASSERT_EQ(leaves.size(), size_t(c.Keys));
  for (int i = 0; i < c.Keys; ++i) {
    EXPECT_EQ(leaves[size_t(i)].first, images[size_t(i)]);
    EXPECT_EQ(leaves[size_t(i)].second, i + 1);
  }
  // Every leaf but the last two is full; those two share what is left,
  // neither under half (a compressed leaf is full when one more key would
  // not fit its room).
  std::vector<int32_t> level{t.Root()};
  while (IsInteriorPage(t.Page(level.front())->PageType())) {
    std::vector<int32_t> below;
    for (int32_t number : level) {
      const auto page = t.Page(number);
      for (uint16_t k = 1; k <= page->NumberOfKeys(); ++k) below.push_back(page->GetRecordNumber(k));
    }
    level = below;
  }
  for (size_t i = 0; i + 2 < level.size(); ++i) {
    const auto page = t.Page(level[i]);
    if (c.Form.Compression == kcNone) {
      EXPECT_EQ(page->NumberOfKeys(), page->MaximumKeys()) << i;
    } else {
      EXPECT_GT(size_t(page->CompressedSize()) + c.Form.KeySize + 6, size_t(c.Form.PageSize) - kPageHeaderSize)
          << i;
    }
  }
  if (level.size() >= 2 && c.Form.Compression == kcNone) {
    const auto last = t.Page(level.back());
    EXPECT_GE(last->NumberOfKeys(), last->MaximumKeys() / 2);
  }

  // Keys between and around the loaded ones go in as into any tree.
  TBTreeIndex tree = t.Tree();
  size_t added = 0;
  std::set<int> used;
  for (int i = 0; i < c.Keys; ++i) used.insert(i * 3);
  for (int i = 0; i < 300; ++i) {
    const int value = (i * 7919) % (3 * c.Keys + 20) - 10;
    if (!used.insert(value).second) continue;
    tree.AddKey(t.Key(value, c.Keys + i + 1).data(), c.Keys + i + 1);
    ++added;
  }
  t.Check(leaves);
  EXPECT_EQ(leaves.size(), size_t(c.Keys) + added);
  for (int i = 0; i < c.Keys; i += 11) EXPECT_TRUE(tree.FindKeyExact(images[size_t(i)].data()));
}

const TLoadCase kLoadCases[] = {
    // (1024 - 13) / (9 + 4) = 77 keys on a leaf.
    {"OneKey", {9, kcNone, false, false, 1024}, 1},
    {"OnePageFull", {9, kcNone, false, false, 1024}, 77},
    {"OneOverAPage", {9, kcNone, false, false, 1024}, 78},
    {"LastLeafWouldBeSmall", {9, kcNone, false, false, 1024}, 77 * 5 + 3},
    {"ThreeLevels", {9, kcNone, false, false, 1024}, 12000},
    {"UniqueThreeLevels", {5, kcNone, true, false, 1024}, 15000},
    {"NoStatisticsWiderInterior", {9, kcNone, false, true, 1024}, 8000},
    {"LeadingCompressed", {9, kcLeading, false, false, 1024}, 6000},
    {"TrailingCompressed", {24, kcTrailing, true, false, 1024}, 3000},
    {"FullyCompressed", {24, kcFull, false, false, 1024}, 3000},
    {"LargePages", {9, kcNone, false, false, 4096}, 20000},
};

INSTANTIATE_TEST_SUITE_P(Cases, BTreeBulkLoad, testing::ValuesIn(kLoadCases),
                         [](const testing::TestParamInfo<TLoadCase>& info) { return std::string(info.param.Label); });

// The sorted check answers what one descent per record does, on sound and
// damaged trees and on record lists the index does not match.
struct TVerifyCase {
  const char* Label;
  bool Unique;
  // The answer of both checks; -1: leaves out of order, false for the
  // sorted check whether or not a descent happens to find every key.
  int Answer;
  // Damages the tree (pages reached through the file) or the record list.
  std::function<void(TTestTree&, std::vector<std::pair<std::vector<uint8_t>, int32_t>>&)> Damage;
};

// Leaf Nth (0: the first) of the tree, held for a change and put back dirty.
void ChangeLeaf(TTestTree& t, int Nth, const std::function<void(TPage&)>& Change) {
  int32_t number = t.Root();
  while (IsInteriorPage(t.Page(number)->PageType())) number = t.Page(number)->GetRecordNumber(1);
  for (int i = 0; i < Nth; ++i) number = t.Page(number)->RightNumber();
  TPage* page = nullptr;
  ASSERT_TRUE(t.FFile.GetPage(nullptr, 1, number, page));
  Change(*page);
  page->SetDirty(true);
  t.FFile.PutBuffer(page);
}

void ChangeRoot(TTestTree& t, const std::function<void(TPage&)>& Change) {
  TPage* page = nullptr;
  ASSERT_TRUE(t.FFile.GetPage(nullptr, 1, t.Root(), page));
  Change(*page);
  page->SetDirty(true);
  t.FFile.PutBuffer(page);
}

class BTreeSortedVerify : public testing::TestWithParam<TVerifyCase> {};

TEST_P(BTreeSortedVerify, AgreesWithADescentPerRecord) {
  const TVerifyCase& c = GetParam();
  TTestTree t({uint16_t(c.Unique ? 5 : 9), kcNone, c.Unique, false, 1024});
  std::vector<std::pair<std::vector<uint8_t>, int32_t>> records;
  TBTreeIndex tree = t.Tree();
  for (int i = 0; i < 600; ++i) {
    const int value = (i * 389) % 600;
    records.emplace_back(t.Key(value, i + 1), i + 1);
    tree.AddKey(records.back().first.data(), i + 1);
  }
  c.Damage(t, records);
  bool each = true;
  for (const auto& [key, number] : records) each = each && tree.VerifyKeyPath(key.data(), number);
  std::vector<TBTreeIndex::TSortedKey> sorted;
  for (const auto& [key, number] : records) sorted.push_back({key.data(), number});
  std::sort(sorted.begin(), sorted.end(), [&](const auto& a, const auto& b) {
    const int r = t.FKeys.CompareKeys(a.Key, b.Key, t.FForm.KeySize);
    return r != 0 ? r < 0 : a.Number < b.Number;
  });
  if (c.Answer >= 0) { EXPECT_EQ(each, c.Answer == 1); }
  EXPECT_EQ(tree.VerifySortedKeys(sorted), c.Answer == 1);
}

using TRecords = std::vector<std::pair<std::vector<uint8_t>, int32_t>>;

const TVerifyCase kVerifyCases[] = {
    {"Sound", false, 1, [](TTestTree&, TRecords&) {}},
    {"SoundUnique", true, 1, [](TTestTree&, TRecords&) {}},
    {"LeafNumberChanged", false, 0,
     [](TTestTree& t, TRecords&) { ChangeLeaf(t, 2, [](TPage& p) { p.SetRecordNumber(3, 9999); }); }},
    {"LeafKeysSwapped", true, -1,
     [](TTestTree& t, TRecords&) {
       ChangeLeaf(t, 1, [](TPage& p) {
         const std::vector<uint8_t> a(p.GetKey(2), p.GetKey(2) + p.KeySize());
         const int32_t an = p.GetRecordNumber(2);
         p.UpdateKey(p.GetKey(3), 2);
         p.SetRecordNumber(2, p.GetRecordNumber(3));
         p.UpdateKey(a.data(), 3);
         p.SetRecordNumber(3, an);
       });
     }},
    {"SeparatorChanged", false, 0,
     [](TTestTree& t, TRecords&) { ChangeRoot(t, [&](TPage& p) { p.UpdateKey(t.Key(1, 1).data(), 2); }); }},
    {"RecordMissingFromTheIndex", false, 0, [](TTestTree& t, TRecords& r) { r.emplace_back(t.Key(5000, 700), 700); }},
    {"RecordWithAnotherNumber", true, 0, [](TTestTree&, TRecords& r) { r[10].second = 601; }},
    {"TwoRecordsOfOneKey", true, 0, [](TTestTree& t, TRecords& r) { r.emplace_back(t.Key(42), 601); }},
    {"IndexHoldsMoreThanTheRecords", false, 1, [](TTestTree&, TRecords& r) { r.resize(300); }},
    {"EveryRecordGone", false, 1, [](TTestTree&, TRecords& r) { r.clear(); }},
};

INSTANTIATE_TEST_SUITE_P(Cases, BTreeSortedVerify, testing::ValuesIn(kVerifyCases),
                         [](const testing::TestParamInfo<TVerifyCase>& info) { return std::string(info.param.Label); });

}  // namespace
}  // namespace corvane
