/*
 * Checks how filters are answered through indexes and that this does not change which records
 * pass. Activate parses a text into a filter list and activates it, which builds the bitmap of
 * passing records; the tests then look at the optimization level, the bitmap and the table's count
 * of record reads. That count tells an index answer from an evaluation of records. Further tests
 * cover cost estimates, the reordering of conditions and comparisons with NULL. The last one runs
 * generated filters over two tables with equal rows, one with indexes and one without, and
 * compares the bitmaps.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "engine/cursor/filter_list.h"
#include "engine/cursor/filter_optimizer.h"
#include "engine/cursor/tests/filter_test_table.h"

namespace corvane {
namespace {

using testing_filters::TTestIndex;
using testing_filters::TTestTable;
using testing_filters::TTestValue;
using Indexes = std::vector<TTestIndex>;

// Field numbers used in the index definitions, counted from 1 in the order in which Append names
// the columns.
constexpr uint16_t kAmount = 1, kA = 2, kB = 3, kC = 4;

// Adds the filter without a callback and activates it at once, so reads caused by building the
// bitmap are already counted on return. The list owns the filter; the reference holds only while
// the filter stays in it.
TFilter& Activate(TFilterList& list, const char* text, bool costs = false) {
  const int32_t h = list.AddFilter(nullptr, text, nullptr, false, nullptr, false, costs, false, false);
  list.ActivateFilter(h);
  return *list.FindFilter(h);
}

std::vector<uint32_t> Bits(const TDataBitmap& b) {
  std::vector<uint32_t> v;
  // NextBitSet moves n on to the next set bit and returns false when none is left. Starting at 0
  // misses nothing, because record numbers begin at 1.
  for (uint32_t n = 0; b.NextBitSet(n);) v.push_back(n);
  return v;
}

// Thirty records with known overlaps: A is 1 in ten of them (1, 4, ... 28), B is xay in the odd
// ones, and C is qz in the seven multiples of 4.
void FillSmall(TTestTable& t) {
  for (int i = 1; i <= 30; ++i)
    t.Append({.Amount = i, .A = i % 3, .B = i % 2 ? "xay" : "abc", .C = i % 4 ? "q" : "qz"});
}

TEST(FilterRatings, IndexedColumnReadsNoRecord) {
  TTestTable plain;
  FillSmall(plain);
  TFilterList none(plain);
  EXPECT_EQ(Activate(none, "A = 1").OptimizeLevel(), olNone);
  // Without an index each of the 30 records has to be read; with one on A the same condition is
  // answered from keys alone.
  EXPECT_EQ(plain.Reads, 30u);

  TTestTable indexed(Indexes{{kA}});
  FillSmall(indexed);
  TFilterList full(indexed);
  TFilter& f = Activate(full, "A = 1");
  EXPECT_EQ(f.OptimizeLevel(), olFull);
  EXPECT_EQ(indexed.Reads, 0u);
  EXPECT_EQ(full.FilterRecordCount(), 10u);
}

// In an AND the index result limits the candidates, so LIKE is evaluated for ten records only, of
// which 1, 7, 13, 19 and 25 pass. In an OR a record outside A = 1 may still pass through LIKE, so
// the index saves nothing and all 30 are read.
TEST(FilterRatings, AndWithLikeEvaluatesOnlyTheIndexedRecords) {
  TTestTable t(Indexes{{kA}});
  FillSmall(t);
  TFilterList list(t);
  TFilter& f = Activate(list, "(A = 1) AND (B LIKE 'x%y')");
  EXPECT_EQ(f.OptimizeLevel(), olPartial);
  EXPECT_EQ(t.Reads, 10u);  // the A = 1 records
  EXPECT_EQ(list.FilterRecordCount(), 5u);

  TTestTable u(Indexes{{kA}});
  FillSmall(u);
  TFilterList or_list(u);
  EXPECT_EQ(Activate(or_list, "(A = 1) OR (B LIKE 'x%y')").OptimizeLevel(), olNone);
  EXPECT_EQ(u.Reads, 30u);
}

TEST(FilterRatings, NotIsTheComplementWithoutDeletedRecords) {
  TTestTable t(Indexes{{kA}});
  FillSmall(t);
  t.Delete(2);  // A = 2
  t.Delete(4);  // A = 1
  TFilterList list(t);
  TFilter& f = Activate(list, "NOT (A = 1)");
  EXPECT_EQ(f.OptimizeLevel(), olPartial);
  // Deleted records are missing from the index result, so turning its bits over would bring them
  // in. Of the 30 records ten have A = 1, which leaves 20, and deleted record 2 comes off, giving
  // 19. Record 4 must stay out although it no longer counts as an A = 1 record.
  for (uint32_t n : Bits(f.FilterBitmap())) EXPECT_NE(n % 3, 1u) << n;
  EXPECT_FALSE(f.FilterBitmap().BitSet(2));
  EXPECT_EQ(list.FilterRecordCount(), 19u);
}

// Cost expected for the same 1,000 matching keys under one compression setting.
struct CostCase {
  uint8_t Compression;
  int64_t Cost;
};

class FilterCosts : public ::testing::TestWithParam<CostCase> {};

TEST_P(FilterCosts, KeysTimesKeySizePlusTheCompressionShare) {
  TTestTable t(Indexes{{kA, false, false, GetParam().Compression, 10}});
  for (int i = 0; i < 1000; ++i) t.Append({.A = 7});
  // These 500 keys do not match and must affect neither count nor cost. The 1,000 that match cost
  // 13 each with kcFull and 14 each with kcNone.
  for (int i = 0; i < 500; ++i) t.Append({.A = 8});
  TFilterList list(t);
  TFilter& f = Activate(list, "A = 7", true);
  EXPECT_EQ(f.FilterTokens()->OptimizeCount(), 1000);
  EXPECT_EQ(f.FilterTokens()->OptimizeCost(), GetParam().Cost);
}

INSTANTIATE_TEST_SUITE_P(Compression, FilterCosts,
                         ::testing::Values(CostCase{kcFull, 13000}, CostCase{kcNone, 14000}));

TEST(FilterRewrite, CheapestConditionMovesFirst) {
  TTestTable t(Indexes{{kA}});
  FillSmall(t);
  TFilterList list(t);
  // Costs are switched on, and the condition on the indexed column is written second, so a swap is
  // visible in the token tree.
  TFilter& f = Activate(list, "C LIKE '%z' AND A = 1", true);
  EXPECT_TRUE(f.Rewritten());
  // The top token is the AND; its left side is now the comparison, whose own left side is the
  // field.
  EXPECT_EQ(f.FilterTokens()->LeftExpToken()->LeftExpToken()->FieldName(), "A");
  EXPECT_EQ(list.FilterRecordCount(), 3u);  // 4, 16 and 28
  TFilterOptimizer o(t);
  // One unindexed side leaves an AND partly optimized, as the other still narrows it, but takes
  // all benefit from an OR.
  EXPECT_EQ(TFilterOptimizer::EvaluateAndOptimizeLevels(olNone, olFull), olPartial);
  EXPECT_EQ(TFilterOptimizer::EvaluateOrOptimizeLevels(olPartial, olFull), olPartial);
  EXPECT_EQ(TFilterOptimizer::EvaluateOrOptimizeLevels(olNone, olFull), olNone);
}

TEST(FilterNulls, OrderingWithNullMatchesTheEvaluator) {
  // Descending order moves NULL keys to the other end of the index, so a range open at one end
  // could pick them up in one direction only. Both have to give the same records.
  for (bool descending : {false, true}) {
    TTestTable t(Indexes{{kAmount, descending}});
    t.Append({.Amount = 1});
    t.Append({});
    t.Append({.Amount = 3});
    TFilterList list(t);
    EXPECT_TRUE(Bits(Activate(list, "Amount > NULL").FilterBitmap()).empty());
    EXPECT_TRUE(Bits(Activate(list, "Amount >= NULL").FilterBitmap()).empty());
    EXPECT_TRUE(Bits(Activate(list, "Amount <= NULL").FilterBitmap()).empty());
    // Equality is the exception: it finds the NULL record 2, while ordering comparisons with NULL
    // find nothing and ordinary ranges leave record 2 out.
    EXPECT_EQ(Bits(Activate(list, "Amount = NULL").FilterBitmap()), std::vector<uint32_t>{2});
    EXPECT_EQ(Bits(Activate(list, "Amount > 1").FilterBitmap()), std::vector<uint32_t>{3});
    EXPECT_EQ(Bits(Activate(list, "Amount < 3").FilterBitmap()), std::vector<uint32_t>{1});
    EXPECT_EQ(t.Reads, 0u);
  }
}

// Generated filters over generated data give the same records through the
// indexes as by plain evaluation.
TEST(FilterDifferential, IndexesNeverChangeTheResult) {
  // The fixed seed makes a failing filter come back on the next run of the same build.
  std::mt19937 rng(20240611);
  auto pick = [&](int n) { return int(rng() % uint32_t(n)); };
  const char* words[] = {"ab", "abc", "Abd", "b", "ba", "zz", "AB"};
  std::vector<TTestValue> rows;
  for (int i = 0; i < 300; ++i) {
    TTestValue v;
    // One value in six stays unset and so NULL. The others run from -5 to 14, a quarter of them
    // with a half added, so that integer constants also fall between keys.
    if (pick(6)) v.Amount = pick(20) - 5 + (pick(4) == 0 ? 0.5 : 0.0);
    if (pick(5)) v.A = pick(10);
    if (pick(6)) v.B = words[pick(7)];
    if (pick(6)) v.C = words[pick(7)];
    rows.push_back(v);
  }
  TTestTable plain;
  // B is indexed twice with different flags, and A and C run descending, so the generated
  // conditions meet several kinds of index.
  TTestTable indexed(Indexes{{kAmount}, {kA, true}, {kB, false, true}, {kC, true}, {kB}});
  for (auto* t : {&plain, &indexed})
    for (const auto& v : rows) t->Append(v);
  // Deletes the same eight records, 7, 44 and so on to 266, in both tables, to keep the row
  // numbers comparable.
  for (uint32_t n = 7; n <= 300; n += 37) {
    plain.Delete(n);
    indexed.Delete(n);
  }
  const char* ops[] = {"=", "<>", ">", "<", ">=", "<="};
  // Constants reach from -6 to 13, one below the smallest amount, so ranges that start before the
  // first key occur too.
  auto number = [&] { return pick(8) == 0 ? std::string("NULL") : std::to_string(pick(20) - 6); };
  auto text = [&] { return pick(8) == 0 ? std::string("NULL") : "'" + std::string(words[pick(7)]) + "'"; };
  auto condition = [&]() -> std::string {
    switch (pick(11)) {
      case 0: return "Amount " + std::string(ops[pick(6)]) + " " + number();
      case 1: return "A " + std::string(ops[pick(6)]) + " " + number();
      case 2: return "B " + std::string(ops[pick(6)]) + " " + text();
      case 3: return "C " + std::string(ops[pick(6)]) + " " + text();
      case 4: return "A IN (" + number() + ", " + number() + ")";
      case 5: return "Amount BETWEEN " + number() + " AND " + number();
      case 6: return "C NOT BETWEEN " + text() + " AND " + text();
      case 7: return "B = '" + std::string(words[pick(7)]) + "*'";
      case 8: return "B IN (" + text() + ", " + text() + ", " + text() + ")";
      case 9: return "C NOT IN (" + text() + ", " + text() + ")";
      default: return "UPPER(B) = " + text();
    }
  };
  for (int i = 0; i < 300; ++i) {
    std::string filter = condition();
    if (pick(2)) filter = "(" + filter + (pick(2) ? ") AND (" : ") OR (") + condition() + ")";
    if (pick(4) == 0) filter = "NOT (" + filter + ")";
    const bool ci = pick(3) == 0;
    // New lists in each round keep earlier filters out of the list bitmap, which is what gets
    // compared.
    TFilterList a(plain), b(indexed);
    const int32_t ha = a.AddFilter(nullptr, filter.c_str(), nullptr, false, nullptr, false, true, ci, false);
    const int32_t hb = b.AddFilter(nullptr, filter.c_str(), nullptr, false, nullptr, false, true, ci, false);
    a.ActivateFilter(ha);
    b.ActivateFilter(hb);
    EXPECT_EQ(Bits(a.FilterBitmap()), Bits(b.FilterBitmap())) << filter << (ci ? " (case-insensitive)" : "");
  }
}

}  // namespace
}  // namespace corvane
