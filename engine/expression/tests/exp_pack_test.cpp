/*
 * Checks that expression trees survive being packed into a byte buffer and rebuilt from it, and
 * that the tree utilities rewrite, query and print trees as expected. The cases mostly parse a
 * short text with testing::Verified, then compare trees by structure with SameExpTokenTrees or by
 * text with ExpTokenToText. The packing cases also hand the unpacker short, altered and too deeply
 * nested input, which it must answer by raising an error. TExpTokenTreePtr holds ownership, and
 * raw pointers appear where a utility takes over a tree or replaces its root.
 */
#include "engine/expression/exp_pack.h"

#include <gtest/gtest.h>

#include "engine/expression/exp_token_tree.h"
#include "engine/expression/exp_tree_utils.h"
#include "evaluation_test_support.h"

namespace corvane {
namespace {

// Unpacking must consume exactly as many bytes as packing produced, so both sizes are compared.
// The older flag tells the unpacker to read the type numbers of older peers. The result owns the
// rebuilt tree.
TExpTokenTreePtr RoundTrip(TExpToken* tree, std::vector<uint8_t>& buffer, bool older = false) {
  const int32_t size = PackExpTokenTree(tree, buffer);
  TExpToken* back = nullptr;
  EXPECT_EQ(UnpackExpTokenTree(buffer.data(), size, back, older), size);
  return TExpTokenTreePtr(back);
}

TEST(PackedTrees, RoundTripReproducesTheTree) {
  for (const char* text : {"SUBSTRING(name FROM i FOR 3) = 'ab' AND NOT (i > 2.5)",
                           "i IN (1, 2, 3) OR name LIKE 'a%' OR d BETWEEN '2024-01-01' AND '2024-12-31'",
                           "CASE WHEN i = 1 THEN 'x' ELSE NULL END", "-i + 7 MOD 2"}) {
    TExpTokenTreePtr tree = testing::Verified(text);
    std::vector<uint8_t> buffer;
    TExpTokenTreePtr back = RoundTrip(tree.get(), buffer);
    EXPECT_TRUE(SameExpTokenTrees(tree.get(), back.get())) << text;
    EXPECT_EQ(ExpTokenToText(back.get()), ExpTokenToText(tree.get())) << text;
    TExpToken* node = tree.get();
    // Packing records child offsets in the source nodes themselves. Zero stands for an absent left
    // child, as at the root of the CASE text, which keeps its parts in arguments.
    EXPECT_EQ(node->LeftPackOffset() != 0, node->LeftExpToken() != nullptr);
  }
}

TEST(PackedTrees, AnAbsentTreePacksToNothing) {
  std::vector<uint8_t> buffer;
  EXPECT_EQ(PackExpTokenTree(nullptr, buffer), 0);
  // Starts as a non-null pointer that is not dereferenced, so the last check proves that unpacking
  // zero bytes sets the output to null instead of leaving it alone.
  TExpToken* tree = reinterpret_cast<TExpToken*>(&buffer);
  EXPECT_EQ(UnpackExpTokenTree(nullptr, 0, tree), 0);
  EXPECT_EQ(tree, nullptr);
}

TEST(PackedTrees, OlderPeersNumberFieldsAndFunctionsDifferently) {
  TExpTokenTreePtr tree = testing::Verified("UPPER(name) = 'A'");
  // Renumbers the types in place, so the source tree itself carries the old numbers until
  // UpgradeExpTokenTypes is called below.
  DowngradeExpTokenTypes(tree.get());
  TExpToken* function = tree->LeftExpToken();
  EXPECT_EQ(uint8_t(function->TokenType()), 10);
  EXPECT_EQ(uint8_t(function->GetArgumentExpToken(0)->TokenType()), 4);
  EXPECT_EQ(uint8_t(tree->RightExpToken()->TokenType()), 5);
  std::vector<uint8_t> buffer;
  TExpTokenTreePtr back = RoundTrip(tree.get(), buffer, true);
  // The unpacker has already translated its copy to current types, so the source must be upgraded
  // too before the two can compare equal.
  UpgradeExpTokenTypes(tree.get());
  EXPECT_TRUE(SameExpTokenTrees(tree.get(), back.get()));
  EXPECT_EQ(back->LeftExpToken()->TokenType(), etFUNC);
  EXPECT_EQ(back->LeftExpToken()->GetArgumentExpToken(0)->TokenType(), etFIELD);
}

TEST(PackedTrees, DamagedBuffersRaiseInsteadOfCrashing) {
  TExpTokenTreePtr tree = testing::Verified("i + 1 = 2 AND name = 'x'");
  std::vector<uint8_t> buffer;
  const int32_t size = PackExpTokenTree(tree.get(), buffer);
  // The cuts fall at the start, near the start, in the middle and one byte before the end. Each
  // must raise the remote request error and leave the output pointer null.
  for (int32_t cut : {1, 10, size / 2, size - 1}) {
    TExpToken* back = nullptr;
    const auto raised = testing::RaisedBy([&] { UnpackExpTokenTree(buffer.data(), cut, back); });
    ASSERT_TRUE(raised) << cut;
    EXPECT_EQ(raised->Code, CORVANE_REMOTEINVREQUEST);
    EXPECT_EQ(back, nullptr);
  }
  // A child offset that points elsewhere than the next record.
  std::vector<uint8_t> bad = buffer;
  // The root is the first record, so writing it again at position 0 of the copy plants the wrong
  // offset there while the original buffer stays intact.
  tree->SetLeftPackOffset(3);
  tree->CopyToBuffer(bad, 0);
  TExpToken* back = nullptr;
  EXPECT_TRUE(testing::RaisedBy([&] { UnpackExpTokenTree(bad.data(), int32_t(bad.size()), back); }));
}

TEST(PackedTrees, NestingIsBounded) {
  TExpTokenTreePtr tree(new TExpToken);
  TExpToken* leaf = tree.get();
  // Builds a chain of NOT nodes, each holding the next as its left child, five links beyond the
  // limit. Packing accepts the chain; the depth check under test belongs to unpacking.
  for (int i = 0; i < kMaxUnpackDepth + 5; ++i) {
    leaf->SetTokenType(etUNARY);
    leaf->SetTokenOperator(eoNOT);
    leaf->SetLeftExpToken(new TExpToken);
    leaf = leaf->LeftExpToken();
  }
  std::vector<uint8_t> buffer;
  const int32_t size = PackExpTokenTree(tree.get(), buffer);
  TExpToken* back = nullptr;
  EXPECT_TRUE(testing::RaisedBy([&] { UnpackExpTokenTree(buffer.data(), size, back); }));
}

// Tree utilities ----------------------------------------------------------

TEST(TreeUtilities, MirrorAndSwap) {
  TExpTokenTreePtr tree = testing::Verified("5 < i");
  // Swapping the operands must also turn the operator round to keep the meaning: 5 < i becomes i >
  // 5.
  MirrorComparisonToken(tree.get());
  EXPECT_EQ(tree->TokenOperator(), eoGT);
  EXPECT_EQ(tree->LeftExpToken()->TokenType(), etFIELD);
  EXPECT_EQ(ExpTokenToText(tree.get()), "i > 5");
}

TEST(TreeUtilities, ExchangeAndAppend) {
  TExpTokenTreePtr tree = testing::Verified("i = 1 AND name = 'a' AND i2 = 2");
  // AND chains lean left, so the first condition sits two levels down on the left and the last is
  // the root's right child.
  TExpToken* first = tree->LeftExpToken()->LeftExpToken();
  TExpToken* last = tree->RightExpToken();
  ExchangeExpTokens(first, last);
  EXPECT_EQ(ExpTokenToText(tree.get()), "i2 = 2 AND name = 'a' AND i = 1");
  // AppendAndCondition may put a new root into the pointer it is given, so the smart pointer lets
  // go first and then adopts whatever root comes back. The appended condition is released because
  // the tree takes it over.
  TExpToken* raw = tree.release();
  AppendAndCondition(raw, testing::Verified("d = d2").release());
  tree.reset(raw);
  EXPECT_EQ(ExpTokenToText(tree.get()), "i2 = 2 AND name = 'a' AND i = 1 AND d = d2");
  // With no tree to extend, the condition itself becomes the tree, without an AND node around it.
  TExpToken* none = nullptr;
  AppendAndCondition(none, testing::Verified("i = 1").release());
  TExpTokenTreePtr single(none);
  EXPECT_EQ(single->TokenType(), etBINARY);
  EXPECT_EQ(single->TokenOperator(), eoEQ);
}

TEST(TreeUtilities, Predicates) {
  // OutsideAggregates asks for a field that is not inside an aggregate call: SUM(i) > 2 has none,
  // while SUM(i) > i2 has i2. A unary minus does not count as NOT.
  struct {
    const char* Text;
    bool Fields, OutsideAggregates, Not, Constants, Aggregates;
  } cases[] = {
      {"SUM(i) > 2", true, false, false, true, true},
      {"SUM(i) > i2", true, true, false, false, true},
      {"NOT (1 = 1)", false, false, true, true, false},
      {"-i = 2", true, true, false, true, false},
  };
  for (const auto& c : cases) {
    TExpTokenTreePtr tree = testing::Verified(c.Text);
    EXPECT_EQ(ExpTokenReferencesFields(tree.get()), c.Fields) << c.Text;
    EXPECT_EQ(ExpTokenReferencesOutsideAggregates(tree.get()), c.OutsideAggregates) << c.Text;
    EXPECT_EQ(ExpTokenContainsNot(tree.get()), c.Not) << c.Text;
    EXPECT_EQ(ExpTokenContainsConstants(tree.get()), c.Constants) << c.Text;
    EXPECT_EQ(ExpTokenContainsAggregates(tree.get()), c.Aggregates) << c.Text;
  }
  TExpTokenTreePtr tree = testing::Verified("1 + i2 = i");
  // First and last follow the order of the text: in 1 + i2 = i the constant is skipped, i2 comes
  // first and i last.
  EXPECT_EQ(FirstFieldToken(tree.get())->FieldName(), "i2");
  EXPECT_EQ(LastSourceToken(tree.get())->FieldName(), "i");
  EXPECT_TRUE(ExpTokenContainsTextSearch(testing::Verified("TEXTSEARCH('a' IN name)").get()));
}

TEST(TreeUtilities, TextOfFunctionsUsesTheCommaForms) {
  // Printing normalises keyword separators inside calls to commas, so the text can differ from
  // what was parsed, while predicates such as BETWEEN keep their words.
  struct {
    const char* Text;
    const char* Expected;
  } cases[] = {
      {"TRIM(LEADING 'x' FROM name)", "TRIM(LEADING 'x',name)"},
      {"EXTRACT(YEAR FROM d)", "EXTRACT(YEAR,d)"},
      {"i IN (1, 2)", "i IN (1 , 2)"},
      {"i BETWEEN 1 AND 2", "i BETWEEN 1 AND 2"},
      {"NOT i = 1", "NOT i = 1"},
      {"CAST(i AS VARCHAR(10))", "CAST(i,VARCHAR(10))"},
  };
  for (const auto& c : cases) EXPECT_EQ(ExpTokenToText(testing::Verified(c.Text).get()), c.Expected) << c.Text;
}

TEST(TreeUtilities, SameTreesCompareStructure) {
  TExpTokenTreePtr a = testing::Verified("i + 1 = 2");
  TExpTokenTreePtr b = testing::Verified("i + 1 = 2");
  // Same shape as the other two, with one constant changed, so a comparison of node types and
  // operators alone would miss the difference.
  TExpTokenTreePtr c = testing::Verified("i + 2 = 2");
  EXPECT_TRUE(SameExpTokenTrees(a.get(), b.get()));
  EXPECT_FALSE(SameExpTokenTrees(a.get(), c.get()));
  EXPECT_TRUE(SameExpTokenTrees(nullptr, nullptr));
  EXPECT_FALSE(SameExpTokenTrees(a.get(), nullptr));
}

}  // namespace
}  // namespace corvane
