/*
 * Checks the life of filters in a TFilterList: adding, activating, following record changes, and
 * dropping. Add only parses and stores a filter and returns its handle; ActivateFilter builds its
 * bitmap, and the refresh calls then keep it in step with the table. The table does not tell the
 * list about changes, so each test alters a record first and then passes the new and, for a
 * modify, the old buffer to the list. The last test covers the sorted key list kept beside the
 * bitmap when few records pass.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "engine/cursor/filter_list.h"
#include "engine/cursor/tests/filter_test_table.h"
#include "engine/expression/exp_tree_utils.h"

namespace corvane {
namespace {

using testing_filters::TTestIndex;
using testing_filters::TTestTable;

// Returns a copy of the engine error, or nothing when the call succeeds, so a test can assert that
// there was one before reading it. Other exceptions pass through.
std::optional<ECorvaneEngineError> Raised(const std::function<void()>& call) {
  try {
    call();
  } catch (const ECorvaneEngineError& e) {
    return e;
  }
  return std::nullopt;
}

int32_t Add(TFilterList& list, const char* text, bool costs = false) {
  return list.AddFilter(nullptr, text, nullptr, false, nullptr, false, costs, false, false);
}

TEST(FilterList, SixtyFourFiltersThenTheLimit) {
  TTestTable t;
  TFilterList list(t);
  // Sixty-four filters must be accepted; the one added in the lambda below is the sixty-fifth. The
  // limit counts defined filters, as none of these is activated.
  for (int i = 0; i < 64; ++i) Add(list, "Amount > 1");
  const auto e = Raised([&] { Add(list, "Amount > 1"); });
  ASSERT_TRUE(e);
  EXPECT_EQ(e->ErrorCode, CORVANE_INTERNALLIMIT);
  EXPECT_EQ(e->ErrorTableName, "T");
  EXPECT_NE(std::string(e->what()).find("Too many filters defined for the table 'T'"), std::string::npos);
  // Handle 0 stands for all filters, so one call empties the list.
  list.DropFilter(0);
  EXPECT_TRUE(list.Filters().empty());
  const auto unknown = Raised([&] { list.FindFilter(3); });
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->ErrorCode, CORVANE_NOSUCHFILTER);
}

TEST(FilterList, InvalidFilterTexts) {
  TTestTable t;
  TFilterList list(t);
  // A bare numeric column parses but gives no truth value, so it is refused with its own message.
  const auto not_boolean = Raised([&] { Add(list, "Amount"); });
  ASSERT_TRUE(not_boolean);
  EXPECT_EQ(not_boolean->ErrorCode, CORVANE_INVALIDFILTER);
  EXPECT_EQ(not_boolean->ErrorMessage, "filter expression must be a boolean expression");
  // The line break puts the error on the second line, which shows that positions are counted
  // through the filter text and not just from its start.
  const auto syntax = Raised([&] { Add(list, "Amount =\n  AND A = 1"); });
  ASSERT_TRUE(syntax);
  EXPECT_EQ(syntax->ErrorCode, CORVANE_INVALIDFILTER);
  EXPECT_NE(syntax->ErrorMessage.find("in filter expression"), std::string::npos);
  EXPECT_EQ(syntax->ErrorLine, 2u);
  EXPECT_GT(syntax->ErrorColumn, 0u);
  // Neither a text nor a callback is given, so there is nothing to evaluate.
  const auto nothing = Raised([&] { list.AddFilter(nullptr, nullptr, nullptr, false, nullptr, false, false, false, false); });
  ASSERT_TRUE(nothing);
  EXPECT_EQ(nothing->ErrorMessage, "invalid filter specified");
  // None of the refused filters may leave an entry behind.
  EXPECT_TRUE(list.Filters().empty());
}

TEST(FilterList, ConstantOnTheLeftIsMirrored) {
  TTestTable t;
  TFilterList list(t);
  // Swapping the sides also turns the operator round: 100 > Amount becomes Amount < 100. The same
  // happens below a NOT.
  TExpToken* a = list.FindFilter(Add(list, "100 > Amount"))->FilterTokens();
  EXPECT_EQ(a->TokenOperator(), eoLT);
  EXPECT_EQ(a->LeftExpToken()->TokenType(), etFIELD);
  TExpToken* b = list.FindFilter(Add(list, "NOT (5 < Amount)"))->FilterTokens();
  ASSERT_EQ(b->TokenOperator(), eoNOT);
  EXPECT_EQ(b->LeftExpToken()->TokenOperator(), eoGT);
  EXPECT_EQ(b->LeftExpToken()->LeftExpToken()->TokenType(), etFIELD);
  TExpToken* c = list.FindFilter(Add(list, "Amount > 5 AND 10 > Amount"))->FilterTokens();
  // Below an AND the sides stay as written, so here the constant is still on the left. Code that
  // walks the tree has to cope with both forms.
  EXPECT_EQ(c->RightExpToken()->LeftExpToken()->TokenType(), etCONST);
}

TEST(FilterList, BitmapsFollowAppendModifyDeleteAndReactivation) {
  TTestTable t(std::vector<TTestIndex>{{2}});
  // A is 1 for records 1, 6, 11 and 16, hence the four passing records.
  for (int i = 1; i <= 20; ++i) t.Append({.Amount = i, .A = i % 5});
  TFilterList list(t);
  const int32_t h = Add(list, "A = 1");
  list.ActivateFilter(h);
  EXPECT_EQ(list.FilterRecordCount(), 4u);
  const uint32_t n = t.Append({.Amount = 100, .A = 2});
  list.RefreshRangeAndFilterUpdate(n, t.Record(n).data(), nullptr);
  EXPECT_EQ(list.FilterRecordCount(), 4u);
  EXPECT_FALSE(list.FilterBitmap().BitSet(n));
  // Takes a copy before Modify overwrites the record, because the refresh needs the old values as
  // well as the new ones.
  const auto old = t.Record(n);
  t.Modify(n, {.Amount = 100, .A = 1});
  list.RefreshRangeAndFilterUpdate(n, t.Record(n).data(), old.data());
  EXPECT_EQ(list.FilterRecordCount(), 5u);
  t.Delete(1);
  list.RefreshRangeAndFilterDelete(1, t.Record(1).data());
  EXPECT_EQ(list.FilterRecordCount(), 4u);
  list.DeactivateFilter(h);
  // Appended while the filter is inactive and without a refresh. Activation must therefore build
  // the bitmap anew: 6, 11, 16, 21 and this record make five.
  const uint32_t m = t.Append({.A = 1});
  list.ActivateFilter(h);
  EXPECT_EQ(list.FilterRecordCount(), 5u);
  EXPECT_TRUE(list.FilterBitmap().BitSet(m));
  EXPECT_TRUE(list.RecordPassesRangeAndFilters(m, t.Record(m).data()));
  // A null buffer makes the record fail, and the check also clears its bit in the filter's own
  // bitmap.
  EXPECT_FALSE(list.RecordPassesRangeAndFilters(m, nullptr));
  EXPECT_FALSE(list.FindFilter(h)->FilterBitmap().BitSet(m));
}

TEST(FilterList, CallbackFilterCountsOnlyLiveRecords) {
  TTestTable t;
  for (int i = 0; i < 10; ++i) t.Append({.Amount = i});
  t.Delete(3);
  t.Delete(7);
  TFilterList list(t);
  // Accepts every record, so the count depends only on which records are offered: ten less the two
  // deleted ones.
  auto all = [](void*, TFilterHost*, uint32_t, const uint8_t*, uint32_t) { return true; };
  const int32_t h = list.AddFilter(nullptr, nullptr, nullptr, false, all, false, true, false, false);
  // Costs were asked for when adding, but a callback has no conditions to estimate, so the flag
  // ends up off.
  EXPECT_FALSE(list.FindFilter(h)->Costs());
  list.ActivateFilter(h);
  EXPECT_EQ(list.FilterRecordCount(), 8u);
}

// Number of records that pass out of 10,000, and the key entries expected for it; 0 entries means
// that no key list is kept.
struct KeyListCase {
  int Passing;
  size_t Entries;
};

class FilterKeyList : public ::testing::TestWithParam<KeyListCase> {};

TEST_P(FilterKeyList, ExistsOnlyUnderTheThreshold) {
  TTestTable t(std::vector<TTestIndex>{{2}, {1}});
  // Amount falls as the record number rises, so key order is the reverse of record order. A list
  // filled in record order without sorting would fail the comparison below.
  for (int i = 1; i <= 10000; ++i) t.Append({.Amount = 10000 - i, .A = i <= GetParam().Passing ? 1 : 0});
  t.SetActiveIndexPos(2);  // by Amount
  TFilterList list(t);
  list.ActivateFilter(Add(list, "A = 1"));
  EXPECT_EQ(list.FilterRecordCount(), uint32_t(GetParam().Passing));
  ASSERT_EQ(list.FilterKeys().size(), GetParam().Entries);
  // Neighbours must be strictly ascending, which rules out duplicate entries as well as wrong
  // order.
  for (size_t i = 1; i < list.FilterKeys().size(); ++i)
    EXPECT_LT(t.CompareKeys(list.FilterKeys()[i - 1].data(), list.FilterKeys()[i].data(), t.FullKeySize()), 0);
  if (GetParam().Entries == 0) return;
  // A modify that leaves the filter takes its entry out; one that enters puts it in its place.
  const auto old = t.Record(1);
  // Amount changes from 9999 to 5 along with A, so the entry to remove can be found only through
  // the key of the old record.
  t.Modify(1, {.Amount = 5, .A = 0});
  list.RefreshRangeAndFilterUpdate(1, t.Record(1).data(), old.data());
  EXPECT_EQ(list.FilterKeys().size(), GetParam().Entries - 1);
  // An amount of 20000 is above all others, so the new key belongs at the very end, where it is
  // compared with one built from the record.
  const uint32_t n = t.Append({.Amount = 20000, .A = 1});
  list.RefreshRangeAndFilterUpdate(n, t.Record(n).data(), nullptr);
  EXPECT_EQ(list.FilterKeys().size(), GetParam().Entries);
  EXPECT_EQ(list.FilterKeys().back(), [&] {
    std::vector<uint8_t> k(t.FullKeySize());
    t.FilterGetKeyValues(t.Record(n).data(), k.data());
    return k;
  }());
}

INSTANTIATE_TEST_SUITE_P(Threshold, FilterKeyList, ::testing::Values(KeyListCase{50, 50}, KeyListCase{200, 0}));

}  // namespace
}  // namespace corvane
