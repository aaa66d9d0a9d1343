/*
 * Checks how a verified expression is rewritten into a filter tree, and that the rewriting keeps
 * its answer. Build parses, verifies and converts a text, and Matches evaluates the resulting tree
 * against one row. The tests look at the shape of the tree first (node type, operator, constant)
 * and then at rows on both sides of the condition. The table of exact comparisons also evaluates
 * the tree before conversion, so the two forms must agree, for a NULL column as well. The last two
 * tests call the wildcard and constant helpers directly.
 */
#include "engine/expression/exp_filter_tree.h"

#include <gtest/gtest.h>

#include "engine/expression/exp_token_tree.h"
#include "engine/expression/exp_tree_utils.h"
#include "evaluation_test_support.h"

namespace corvane {
namespace {

using testing::TTestRow;

// Keeps the verified tree next to the filter tree made from it, so that a test can evaluate both.
// Tree is declared last and therefore destroyed first.
struct TFilter {
  TExpTokenTreePtr Source;
  TExpTokenTreePtr Tree;
};

// With no_partial a trailing star is an ordinary character; with case_insensitive the comparison
// ignores case. The result of BuildFilterTokenTree is owned by Tree.
TFilter Build(const std::string& text, bool no_partial = false, bool case_insensitive = false) {
  TFilter f;
  f.Source = testing::Verified(text);
  f.Tree.reset(BuildFilterTokenTree(f.Source.get(), nullptr, testing::FillTestColumn, no_partial, case_insensitive, 0));
  return f;
}

// The answer is left in the root node, so each call overwrites the previous one and the same tree
// can be tried on row after row.
bool Matches(TExpToken& tree, const TTestRow& row) {
  EvaluateExpToken(tree, testing::RowContext(row));
  return BooleanWord(tree);
}

// The star is cut off the constant and the length that remains becomes the number of characters to
// compare: 'AB*' turns into "AB" with length 2. 'ABC' agrees in those two characters, 'AC' does
// not.
TEST(FilterTrees, TrailingStarBecomesAPartialCompare) {
  TFilter f = Build("name = 'AB*'");
  ASSERT_EQ(f.Tree->TokenType(), etCOMPARE);
  EXPECT_EQ(f.Tree->PartialLength(), 2);
  EXPECT_EQ(f.Tree->RightExpToken()->StringValue(), "AB");
  EXPECT_TRUE(Matches(*f.Tree, TTestRow().Text("name", "ABC")));
  EXPECT_FALSE(Matches(*f.Tree, TTestRow().Text("name", "AC")));

  // Without partial compares the star stays in the constant, so just the literal text 'AB*' is
  // equal.
  TFilter whole = Build("name = 'AB*'", true);
  ASSERT_EQ(whole.Tree->TokenType(), etCOMPARE);
  EXPECT_EQ(whole.Tree->PartialLength(), 0);
  EXPECT_EQ(whole.Tree->RightExpToken()->StringValue(), "AB*");
  EXPECT_FALSE(Matches(*whole.Tree, TTestRow().Text("name", "ABC")));
  EXPECT_TRUE(Matches(*whole.Tree, TTestRow().Text("name", "AB*")));
}

// A lone star accepts anything, so the comparison is replaced by a condition without columns. That
// is why the row with a NULL name gets the same answer as the one with 'x'.
TEST(FilterTrees, AStarAloneDecidesOutright) {
  TFilter all = Build("name = '*'");
  TFilter none = Build("name <> '*'");
  EXPECT_EQ(all.Tree->TokenType(), etBINARY);
  EXPECT_FALSE(ExpTokenReferencesFields(all.Tree.get()));
  for (const TTestRow& row : {TTestRow(), TTestRow().Text("name", "x")}) {
    EXPECT_TRUE(Matches(*all.Tree, row));
    EXPECT_FALSE(Matches(*none.Tree, row));
  }
}

TEST(FilterTrees, CaseInsensitiveFilterComparesIgnoringCase) {
  TFilter f = Build("name = 'abc'", false, true);
  ASSERT_EQ(f.Tree->TokenType(), etCOMPARE);
  EXPECT_TRUE(f.Tree->CaseInsensitive());
  EXPECT_TRUE(Matches(*f.Tree, TTestRow().Text("name", "ABC")));
  // UPPER on both sides becomes the case-insensitive flag, although Build was not asked for it,
  // and the call on the literal is folded to a constant.
  TFilter folded = Build("UPPER(name) = UPPER('abc')");
  EXPECT_TRUE(folded.Tree->CaseInsensitive());
  EXPECT_EQ(folded.Tree->RightExpToken()->TokenType(), etCONST);
  EXPECT_TRUE(Matches(*folded.Tree, TTestRow().Text("name", "aBc")));
}

TEST(FilterTrees, LikeWithATrailingPercentBecomesAPartialCompare) {
  TFilter f = Build("name LIKE 'ab%'");
  ASSERT_EQ(f.Tree->TokenType(), etCOMPARE);
  EXPECT_EQ(f.Tree->TokenOperator(), eoEQ);
  EXPECT_EQ(f.Tree->PartialLength(), 2);
  // The arguments of the LIKE node must be gone once it has become a plain comparison of left and
  // right.
  EXPECT_EQ(f.Tree->ArgumentCount(), 0);
  EXPECT_TRUE(Matches(*f.Tree, TTestRow().Text("name", "abz")));
  EXPECT_FALSE(Matches(*f.Tree, TTestRow().Text("name", "a")));

  // A run of percent signs counts as one trailing wildcard, and NOT LIKE becomes "not equal" on
  // the prefix: 'ab' starts with "ab", so it is rejected.
  TFilter negated = Build("name NOT LIKE 'ab%%'");
  ASSERT_EQ(negated.Tree->TokenType(), etCOMPARE);
  EXPECT_EQ(negated.Tree->TokenOperator(), eoNE);
  EXPECT_FALSE(Matches(*negated.Tree, TTestRow().Text("name", "ab")));

  // After C++ unescaping the pattern is a\%%: an escaped percent sign that belongs to the text,
  // then a wildcard. The prefix is therefore "a%", which 'a%b' has and 'ab' has not.
  TFilter escaped = Build("name LIKE 'a\\%%' ESCAPE '\\'");
  ASSERT_EQ(escaped.Tree->TokenType(), etCOMPARE);
  EXPECT_EQ(escaped.Tree->RightExpToken()->StringValue(), "a%");
  EXPECT_TRUE(Matches(*escaped.Tree, TTestRow().Text("name", "a%b")));
  EXPECT_FALSE(Matches(*escaped.Tree, TTestRow().Text("name", "ab")));

  // A single-character wildcard, or a percent sign before the end, cannot be expressed as a
  // prefix, so the LIKE node has to stay.
  for (const char* kept : {"name LIKE 'a_b%'", "name LIKE '%ab'", "name LIKE 'a%b'"})
    EXPECT_EQ(Build(kept).Tree->TokenType(), etEXTBINARY) << kept;
  // A bare percent sign accepts a NULL name too, as the lone star does.
  EXPECT_TRUE(Matches(*Build("name LIKE '%'").Tree, TTestRow()));
}

TEST(FilterTrees, ConstantSubtreesFold) {
  TFilter f = Build("NOT (1 = 1)");
  ASSERT_EQ(f.Tree->TokenType(), etCONST);
  EXPECT_EQ(f.Tree->DataType(), dtBoolean);
  // The value is read without evaluating the tree first, as folding has already stored it in the
  // constant.
  EXPECT_FALSE(BooleanWord(*f.Tree));

  TFilter sum = Build("i = 2 + 3 AND i2 > 1");
  // Folding also reaches below an AND: the left branch becomes i = 5, with the column left in
  // place.
  EXPECT_EQ(sum.Tree->LeftExpToken()->RightExpToken()->TokenType(), etCONST);
  EXPECT_TRUE(Matches(*sum.Tree, TTestRow().Int("i", 5).Int("i2", 2)));
}

// 7.0 has no fraction and lies in the small integer range, so it is converted without loss and not
// flagged as changed.
TEST(FilterTrees, AConstantTakesTheColumnsTypeWhenItFitsExactly) {
  TFilter f = Build("s = 7.0");
  TExpToken* constant = f.Tree->RightExpToken();
  EXPECT_EQ(constant->DataType(), dtSmallInt);
  EXPECT_EQ(ReadSmallInt(constant->Value()), 7);
  EXPECT_FALSE(constant->InvalidValue());
}

// A comparison never changes its answer when the constant does not fit the
// column's type.
struct TExactCase {
  const char* Text;
  int64_t Column;
  bool Expected;
};

// The values sit on either side of each constant. For i >= 2.5, cutting the constant to 2 and
// keeping the operator would wrongly accept 2. For w = -1, the low 16 bits of -1 are 65535, so a
// truncated constant would wrongly match that column value.
const TExactCase kExactCases[] = {
    {"i = 2.5", 2, false},       {"i = 2.5", 3, false},        {"i <> 2.5", 2, true},
    {"i >= 2.5", 2, false},      {"i >= 2.5", 3, true},        {"i > 2.5", 2, false},
    {"i > 2.5", 3, true},        {"i < 2.5", 2, true},         {"i < 2.5", 3, false},
    {"i <= 2.5", 2, true},       {"i >= -2.5", -2, true},      {"i >= -2.5", -3, false},
    {"i < -2.5", -3, true},      {"i < -2.5", -2, false},      {"i > 10 / 4", 2, false},
    {"i > 10 / 4", 3, true},     {"s = 100000", 32767, false}, {"s < 100000", 32767, true},
    {"s > 100000", 32767, false}, {"s >= -100000", -32768, true}, {"s < -100000", -32768, false},
    {"w = -1", 65535, false},    {"w > -1", 0, true},          {"i IN (2.5, 3)", 2, false},
    {"i IN (2.5, 3)", 3, true},  {"i BETWEEN 1.5 AND 2.5", 1, false}, {"i BETWEEN 1.5 AND 2.5", 2, true},
    {"i BETWEEN 1.5 AND 2.5", 3, false},
};

// Lets GoogleTest print a failing case as its text and column value.
std::ostream& operator<<(std::ostream& os, const TExactCase& c) { return os << c.Text << " / " << c.Column; }

class ExactComparisons : public ::testing::TestWithParam<TExactCase> {};

TEST_P(ExactComparisons, MatchWhatTheEvaluatorGives) {
  const TExactCase& c = GetParam();
  // The column to fill is taken from the first letter of the text, so a new case must begin with
  // s, w or i as its column name.
  const char* column = c.Text[0] == 's' ? "s" : c.Text[0] == 'w' ? "w" : "i";
  const TTestRow row = TTestRow().Int(column, c.Column);
  TFilter f = Build(c.Text);
  EXPECT_EQ(Matches(*f.Tree, row), c.Expected);
  // The tree as verified, without folding, gives the same answer.
  EXPECT_EQ(Matches(*f.Source, row), c.Expected);
  // A NULL column too (NULL <> 2.5 holds in this dialect).
  EXPECT_EQ(Matches(*f.Tree, TTestRow()), Matches(*f.Source, TTestRow()));
}

INSTANTIATE_TEST_SUITE_P(Table, ExactComparisons, ::testing::ValuesIn(kExactCases));

// Changing the constant needs a matching change of operator. 100000 is clamped to 32767 and <
// becomes <=, so a column at 32767 still matches. 2.5 becomes 2 and >= becomes >, so 3 matches and
// 2 does not.
TEST(FilterTrees, ClampedConstantsKeepTheColumnsTypeAndAreFlagged) {
  TFilter f = Build("s < 100000");
  TExpToken* constant = f.Tree->RightExpToken();
  EXPECT_EQ(constant->DataType(), dtSmallInt);
  EXPECT_EQ(ReadSmallInt(constant->Value()), 32767);
  EXPECT_TRUE(constant->InvalidValue());
  EXPECT_EQ(f.Tree->TokenOperator(), eoLE);
  TFilter g = Build("i >= 2.5");
  EXPECT_EQ(g.Tree->TokenOperator(), eoGT);
  EXPECT_EQ(ReadInt32(g.Tree->RightExpToken()->Value()), 2);
}

// A date compares as the midnight that starts it. 1 March lies before noon of that day and fails
// >=, while 2 March passes. No date can equal a noon timestamp, so the equality must not match
// even though the constant is converted to a date.
TEST(FilterTrees, DatesAgainstTimestampsStayExact) {
  TFilter after = Build("d >= CAST('2024-03-01 12:00' AS TIMESTAMP)");
  TFilter same = Build("d = CAST('2024-03-01 12:00' AS TIMESTAMP)");
  EXPECT_EQ(after.Tree->RightExpToken()->DataType(), dtDate);
  EXPECT_FALSE(Matches(*after.Tree, TTestRow().Date("d", 2024, 3, 1)));
  EXPECT_TRUE(Matches(*after.Tree, TTestRow().Date("d", 2024, 3, 2)));
  EXPECT_FALSE(Matches(*same.Tree, TTestRow().Date("d", 2024, 3, 1)));
}

TEST(Wildcards, TrailingRunsOnly) {
  struct {
    const char* Text;
    char Escape;
    bool Expected;
  } cases[] = {{"", 0, false},       {"*", 0, true},        {"**", 0, true},      {"ab*", 0, true},
               {"ab**", 0, true},    {"a*b*", 0, false},    {"*ab", 0, false},    {"ab", 0, false},
               {"ab\\**", '\\', true}, {"ab\\*", '\\', false}, {"a\\*b*", '\\', true}};
  // An escape of 0 means that there is none. The wildcard must be a run at the very end with no
  // other unescaped star before it. With a backslash as escape, ab\** ends in a free star after an
  // escaped one, ab\* has just the escaped one, and the inner star of a\*b* does not count.
  for (const auto& c : cases) EXPECT_EQ(HasTrailingWildcard(c.Text, '*', c.Escape), c.Expected) << c.Text;
}

// The first token supplies the target type, here a small integer. 100000.5 is clamped to 32767 and
// flagged, while 'abc' has no numeric value and stays a string constant.
TEST(ConstantTokens, ConvertToTheTypeTokensType) {
  TExpTokenTreePtr type = testing::Verified("s");
  TExpTokenTreePtr expression = testing::Verified("100000.5");
  TExpTokenTreePtr k(EvaluateToConstantToken(*type, *expression, nullptr, 0, nullptr, nullptr));
  EXPECT_EQ(k->TokenType(), etCONST);
  EXPECT_EQ(k->DataType(), dtSmallInt);
  EXPECT_EQ(ReadSmallInt(k->Value()), 32767);
  EXPECT_TRUE(k->InvalidValue());
  TExpTokenTreePtr text = testing::Verified("'abc'");
  TExpTokenTreePtr kept(EvaluateToConstantToken(*type, *text, nullptr, 0, nullptr, nullptr));
  EXPECT_EQ(kept->DataType(), dtString);
}

}  // namespace
}  // namespace corvane
