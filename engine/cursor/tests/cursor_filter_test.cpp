/*
 * Checks that a filtered cursor gives the right records, counts and record numbers, and that
 * indexes change only how the answer is found. Each test builds a table with OpenItems or
 * MakeTable, fills it with Add, activates a filter and then compares the IDs from Walk with a
 * computed list, a hand count or a twin table without secondary indexes. Twin tables receive the
 * same appends in the same order, so auto-increment IDs identify the same record in both. A filter
 * stays active on its cursor until DropFilter, so loops over several filters must drop each one
 * before the next.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "cursor_table_support.h"
#include "engine/cursor/filter_list.h"

namespace corvane {
namespace {

// Items: ID auto-increment, Amount integer, Name and Code strings of 10.
std::vector<TFieldDefinition> ItemFields() {
  return Layout({Field(1, "ID", dtInteger, 0, stAutoInc), Field(2, "Amount", dtInteger),
                 Field(3, "Name", dtString, 10), Field(4, "Code", dtString, 10)});
}

// Describes an index over one field. KeyDescending and the flag of the first key field are set
// together, which holds only because there is a single field; the two-field test below builds its
// definition by hand.
TIndexDefinition Index(const char* name, uint16_t field, bool descending = false, bool case_insensitive = false) {
  TIndexDefinition d;
  d.IndexName = name;
  d.KeyFieldCount = 1;
  d.KeyFields[0] = field;
  d.KeyDescendingFields[0] = descending;
  d.KeyDescending = descending;
  d.KeyCaseInsensitive = case_insensitive;
  // Static, so that the pointers handed out by the lambda refer to a vector that is neither
  // rebuilt nor moved. Field numbers start at 1, so field 3 (Name) is element 2.
  static const std::vector<TFieldDefinition> fields = ItemFields();
  d.KeySize = uint16_t(ComputeIndexKeySize(d, [](uint16_t n) { return &fields[n - 1u]; }));
  return d;
}

// The values of one record to write. An empty optional is not put at all and leaves the field
// NULL, which differs from storing 0 or "".
struct TItem {
  std::optional<int32_t> Amount;
  std::optional<std::string> Name, Code;
};

class CursorFilters : public CursorTableTest {
 protected:
  // Indexed: Amount, Name case-insensitive, Code descending.
  std::unique_ptr<TDataCursor> OpenItems(const std::string& name, bool indexed) {
    TDataTableCreateParams p;
    p.FieldDefinitions = ItemFields();
    // The place in this list is the index position the tests pass to SetIndexPos: the primary
    // index is 0 and ByAmount, pushed first, is 1. Inserting an index before ByAmount would make
    // the tests that select position 1 run in another order.
    p.IndexDefinitions = {AutoPrimaryIndexDefinition()};
    if (indexed) {
      p.IndexDefinitions.push_back(Index("ByAmount", 2));
      p.IndexDefinitions.push_back(Index("ByName", 3, false, true));
      p.IndexDefinitions.push_back(Index("ByCode", 4, true));
    }
    MakeTable(name, p);
    auto c = NewCursor(name);
    c->OpenCursor();
    return c;
  }
  // Builds a record buffer without appending it, so it also serves for the bounds of a range. ID
  // is left alone because the append assigns it.
  static std::vector<uint8_t> Rec(TDataCursor& c, const TItem& v) {
    std::vector<uint8_t> r(c.RecordSize());
    c.InitRecord(r.data());
    if (v.Amount) c.PutField(2, r.data(), &*v.Amount);
    if (v.Name) c.PutField(3, r.data(), v.Name->c_str());
    if (v.Code) c.PutField(4, r.data(), v.Code->c_str());
    return r;
  }
  static void Add(TDataCursor& c, const TItem& v) {
    auto r = Rec(c, v);
    c.AppendRecord(r.data());
  }
  // Adds a case-sensitive expression filter and activates it at once. Tests that need the
  // case-insensitive flag or the optimize level before activation call AddFilter themselves.
  static int32_t Filter(TDataCursor& c, const char* text) {
    const int32_t h = c.AddFilter(nullptr, text, nullptr, false, nullptr, false, true, false, false);
    c.ActivateFilter(h);
    return h;
  }
  // NULL comes back as -1. The tests that use this helper store no negative amounts, so the two
  // cannot be confused there.
  static int32_t Amount(TDataCursor& c, const std::vector<uint8_t>& r) {
    int32_t v = 0;
    bool blank = false;
    c.GetField(2, r.data(), &v, blank);
    return blank ? -1 : v;
  }
  // Record IDs in the cursor's order, forwards and then backwards.
  static std::vector<int32_t> Walk(TDataCursor& c, bool backward = false) {
    // Moves the cursor: a caller that needs a current record afterwards must position it again.
    std::vector<uint8_t> r(c.RecordSize());
    std::vector<int32_t> ids;
    if (backward) {
      c.SetToEnd();
      while (c.GetPriorRecord(r.data()) == 0) ids.push_back(TCursorFields::GetRecordID(r.data()));
    } else {
      c.SetToBegin();
      while (c.GetNextRecord(r.data()) == 0) ids.push_back(TCursorFields::GetRecordID(r.data()));
    }
    return ids;
  }
};

TEST_F(CursorFilters, NavigationSkipsFilteredRecordsInEveryOrder) {
  auto c = OpenItems("Items", true);
  // 7i mod 10 scatters the amounts: 7, 4, 1, 8, 5 and so on, each value six times in 60 records.
  // Every fourth name lacks the x, so LIKE '%x%' rejects 15 records.
  for (int i = 1; i <= 60; ++i) Add(*c, {.Amount = (i * 7) % 10, .Name = i % 4 ? "axb" : "ab", .Code = "c"});
  struct TCase {
    const char* Filter;
    bool (*Expected)(int);
  } cases[] = {
      {"Amount = 3", [](int i) { return (i * 7) % 10 == 3; }},
      {"Name LIKE '%x%' AND Amount < 5", [](int i) { return i % 4 != 0 && (i * 7) % 10 < 5; }},
  };
  for (const TCase& k : cases) {
    const int32_t h = Filter(*c, k.Filter);
    std::vector<int32_t> expected;
    // The loop counter stands for the record ID: the table is new and has had no other appends, so
    // the i-th append got ID i. Amount = 3, for example, expects 9, 19, 29, 39, 49 and 59.
    for (int i = 1; i <= 60; ++i)
      if (k.Expected(i)) expected.push_back(i);
    // Primary order, physical order and the Amount index. The filter is activated once, before the
    // order changes, so its result must hold for whichever order is chosen later.
    for (uint8_t pos : {uint8_t(0), uint8_t(kPhysicalOrderPos), uint8_t(1)}) {
      c->SetIndexPos(pos);
      std::vector<int32_t> forward = Walk(*c);
      std::vector<int32_t> backward = Walk(*c, true);
      // Compared before sorting, so records with equal amounts must also come in exactly opposite
      // order when walking back. Sorting by ID comes after, since index 1 delivers by amount.
      std::reverse(backward.begin(), backward.end());
      EXPECT_EQ(forward, backward) << k.Filter << " index " << int(pos);
      std::sort(forward.begin(), forward.end());
      EXPECT_EQ(forward, expected) << k.Filter << " index " << int(pos);
      EXPECT_EQ(c->RecordCount(), int32_t(expected.size())) << k.Filter << " index " << int(pos);
      // Record numbers count only the records that pass. Going one past the last of them fails and
      // leaves the cursor at the end of the file.
      EXPECT_TRUE(c->SetToRecordNumber(2));
      EXPECT_EQ(c->RecordNumber(), 2);
      EXPECT_FALSE(c->SetToRecordNumber(int32_t(expected.size()) + 1));
      EXPECT_TRUE(c->IsEOF());
    }
    c->DropFilter(h);
    EXPECT_EQ(c->RecordCount(), 60);
  }
}

TEST_F(CursorFilters, FilterAndRangeTogether) {
  auto c = OpenItems("Items", true);
  for (int i = 1; i <= 40; ++i) Add(*c, {.Amount = i % 8, .Name = i % 2 ? "odd" : "even"});
  // The range applies to the active index, so ByAmount has to be selected before SetRange.
  c->SetIndexPos(1);
  auto low = Rec(*c, {.Amount = 2});
  auto high = Rec(*c, {.Amount = 4});
  c->SetRange(false, low.data(), 1, high.data(), 1);
  // i % 8 has the parity of i, so the odd records within 2..4 all have amount 3: IDs 3, 11, 19, 27
  // and 35. The range alone would give 15 records and the filter alone 20.
  Filter(*c, "Name = 'odd'");
  std::vector<uint8_t> r(c->RecordSize());
  int32_t n = 0;
  for (c->SetToBegin(); c->GetNextRecord(r.data()) == 0; ++n) {
    EXPECT_GE(Amount(*c, r), 2);
    EXPECT_LE(Amount(*c, r), 4);
  }
  // Amounts 3 only: the odd records among 2..4.
  EXPECT_EQ(n, 5);
  EXPECT_EQ(c->RecordCount(), 5);
}

// The count moves in steps within a round: base, +1 for the passing append, back to base for the
// modify, -1 for the delete, then +2 through the other cursor. Each round therefore ends at base +
// 1, and the second starts from 6 instead of 5 because the data is kept.
TEST_F(CursorFilters, BitmapsFollowChangesOfThisAndAnotherCursor) {
  auto a = OpenItems("Items", true);
  for (int i = 1; i <= 20; ++i) Add(*a, {.Amount = i});
  auto b = NewCursor("Items");
  b->OpenCursor();
  for (uint8_t pos : {uint8_t(1), uint8_t(kPhysicalOrderPos)}) {
    SCOPED_TRACE(int(pos));
    a->SetIndexPos(pos);
    const int32_t h = Filter(*a, "Amount <= 5");
    const int32_t base = a->RecordCount();
    EXPECT_EQ(base, pos == 1 ? 5 : 6);  // the first round left one more
    Add(*a, {.Amount = 1});  // this cursor: a passing append
    EXPECT_EQ(a->RecordCount(), base + 1);
    Add(*a, {.Amount = 50});  // and one that fails
    EXPECT_EQ(a->RecordCount(), base + 1);
    std::vector<uint8_t> r(a->RecordSize());
    a->SetToBegin();
    ASSERT_EQ(a->GetNextRecord(r.data()), 0);
    ASSERT_EQ(a->GetCurrentRecord(r.data(), true), 0);
    const int32_t moved = 99;
    a->PutField(2, r.data(), &moved);
    a->ModifyRecord(r.data());  // no longer passes
    EXPECT_EQ(a->RecordCount(), base);
    // The modified record has left the filter, so the cursor starts again from the first record
    // that still passes. Deleting one that fails would not lower the count.
    a->SetToBegin();
    ASSERT_EQ(a->GetNextRecord(r.data()), 0);
    EXPECT_LE(Amount(*a, r), 5);
    a->DeleteRecord(r.data());
    EXPECT_EQ(a->RecordCount(), base - 1);
    // Another cursor: an append that passes and a modify that makes one pass.
    Add(*b, {.Amount = 3});
    // b has no filter, so it can reach a record that a hides. The empty loop stops with r holding
    // the first amount above 5, which is then changed to 2 and must appear in a.
    b->SetIndexPos(0);
    b->SetToBegin();
    while (b->GetNextRecord(r.data()) == 0 && Amount(*b, r) <= 5) {
    }
    ASSERT_EQ(b->GetCurrentRecord(r.data(), true), 0);
    const int32_t small = 2;
    b->PutField(2, r.data(), &small);
    b->ModifyRecord(r.data());
    std::vector<int32_t> seen;
    // Nothing refreshes a by hand here: reading through it has to take up both changes made by b.
    for (int32_t id : Walk(*a)) seen.push_back(id);
    EXPECT_EQ(a->RecordCount(), base + 1);
    EXPECT_EQ(seen.size(), size_t(base + 1));
    for (a->SetToBegin(); a->GetNextRecord(r.data()) == 0;) EXPECT_LE(Amount(*a, r), 5);
    a->DropFilter(h);
  }
}

// Generated filters over generated data with NULLs give the same records
// through real indexes (descending, case-insensitive) as by evaluating
// every record of a table without secondary indexes.
TEST_F(CursorFilters, IndexesNeverChangeTheResult) {
  auto plain = OpenItems("Plain", false);
  auto indexed = OpenItems("Indexed", true);
  // A fixed seed, so a failing filter comes up again when the same build is run again.
  std::mt19937 rng(7331);
  auto pick = [&](int n) { return int(rng() % uint32_t(n)); };
  // Words that differ only in case (ab, AB) or share a prefix (ab, abc, Abd) make case-sensitive,
  // case-insensitive and prefix comparisons give different answers.
  const char* words[] = {"ab", "abc", "Abd", "b", "ba", "zz", "AB"};
  for (int i = 0; i < 250; ++i) {
    TItem v;
    // About one value in six stays NULL. Amounts run from -5 to 14 and the constants in the
    // filters from -6 to 13, so some comparisons fall below every stored amount.
    if (pick(6)) v.Amount = pick(20) - 5;
    if (pick(6)) v.Name = words[pick(7)];
    if (pick(6)) v.Code = words[pick(7)];
    Add(*plain, v);
    Add(*indexed, v);
  }
  const char* ops[] = {"=", "<>", ">", "<", ">=", "<="};
  auto number = [&] { return pick(8) == 0 ? std::string("NULL") : std::to_string(pick(20) - 6); };
  auto text = [&] { return pick(8) == 0 ? std::string("NULL") : "'" + std::string(words[pick(7)]) + "'"; };
  const char* folds[] = {"UPPER", "LOWER"};
  // Leaves NULL as a bare word; other values are wrapped in the same function as the column.
  auto folded = [&](const std::string& fold, const std::string& value) {
    return value == "NULL" ? value : fold + "(" + value + ")";
  };
  auto condition = [&]() -> std::string {
    const std::string fold = folds[pick(2)];
    switch (pick(10)) {
      // UPPER or LOWER of the column on both sides: a case-insensitive node.
      case 7: return fold + "(Name) " + ops[pick(6)] + " " + folded(fold, text());
      case 8: return fold + "(Name) IN (" + folded(fold, text()) + ", " + folded(fold, text()) + ")";
      case 9: return fold + "(Name) BETWEEN " + folded(fold, text()) + " AND " + folded(fold, text());
      case 0: return "Amount " + std::string(ops[pick(6)]) + " " + number();
      case 1: return "Name " + std::string(ops[pick(6)]) + " " + text();
      case 2: return "Code " + std::string(ops[pick(6)]) + " " + text();
      case 3: return "Amount IN (" + number() + ", " + number() + ")";
      case 4: return "Code BETWEEN " + text() + " AND " + text();
      case 5: return "Name = '" + std::string(words[pick(7)]) + "*'";
      default: return "Code LIKE '" + std::string(words[pick(7)]) + "%'";
    }
  };
  for (int i = 0; i < 120; ++i) {
    std::string filter = condition();
    if (pick(2)) filter = "(" + filter + (pick(2) ? ") AND (" : ") OR (") + condition() + ")";
    // Negation matters most with NULLs: simply inverting the records an index range found could
    // treat a NULL differently from evaluating the record.
    if (pick(4) == 0) filter = "NOT (" + filter + ")";
    const bool ci = pick(3) == 0;
    std::vector<std::vector<int32_t>> results;
    for (TDataCursor* c : {plain.get(), indexed.get()}) {
      const int32_t h = c->AddFilter(nullptr, filter.c_str(), nullptr, false, nullptr, false, true, ci, false);
      c->ActivateFilter(h);
      std::vector<int32_t> ids = Walk(*c);
      EXPECT_EQ(c->RecordCount(), int32_t(ids.size())) << filter;
      results.push_back(ids);
      c->DropFilter(h);
    }
    // Neither cursor has changed its index position, so the lists are compared unsorted and the
    // order has to agree as well.
    EXPECT_EQ(results[0], results[1]) << filter << (ci ? " (case-insensitive)" : "");
  }
}

// Ranges of an index of many leaves: each range's records are set a leaf at
// a time, so ranges that start inside a leaf, end on or inside one, cover
// whole leaves, or hold nothing must give what plain evaluation gives.
TEST_F(CursorFilters, RangesAcrossManyLeavesMatchPlainEvaluation) {
  auto plain = OpenItems("Plain", false);
  auto indexed = OpenItems("Indexed", true);
  // 3,000 records, Amount 0..299 ten times in a scattered order, some NULL.
  for (int i = 0; i < 3000; ++i) {
    TItem v;
    // 7919 mod 300 is 119, which shares no factor with 300, so every 300 records in a row would
    // take each amount once: 0, 119, 238, 57 and so on. The 31 records where i % 97 is 5 stay NULL
    // instead.
    if (i % 97 != 5) v.Amount = (i * 7919) % 300;
    Add(*plain, v);
    Add(*indexed, v);
  }
  // -1 and 300 lie just outside the stored amounts, the others at the ends and in the middle.
  // Pairing every low with every high also gives reversed ranges such as BETWEEN 151 AND 37, which
  // must be empty.
  const int bounds[] = {-1, 0, 1, 37, 150, 151, 298, 299, 300};
  std::vector<std::string> filters;
  for (int low : bounds) {
    filters.push_back("Amount = " + std::to_string(low));
    filters.push_back("Amount >= " + std::to_string(low));
    filters.push_back("Amount < " + std::to_string(low));
    for (int high : bounds) filters.push_back("Amount BETWEEN " + std::to_string(low) + " AND " + std::to_string(high));
  }
  filters.push_back("Amount IN (3, 150, 299)");
  for (const std::string& filter : filters) {
    std::vector<std::vector<int32_t>> results;
    for (TDataCursor* c : {plain.get(), indexed.get()}) {
      const int32_t h = Filter(*c, filter.c_str());
      results.push_back(Walk(*c));
      EXPECT_EQ(c->RecordCount(), int32_t(results.back().size())) << filter;
      c->DropFilter(h);
    }
    EXPECT_EQ(results[0], results[1]) << filter;
  }
}

TEST_F(CursorFilters, CheckCallbacksGivesCallbackFiltersTheNewClientData) {
  auto c = OpenItems("Items", false);
  for (int i = 1; i <= 4; ++i) Add(*c, {.Amount = i});
  int first = 0, second = 0;
  // Captures nothing, so it converts to a plain function pointer; the counter to raise arrives
  // through the client data.
  const pFilterFunction count = [](void* data, TFilterHost*, uint32_t, const uint8_t*, uint32_t) {
    ++*static_cast<int*>(data);
    return true;
  };
  const int32_t callback = c->AddFilter(&first, nullptr, nullptr, false, count, false, false, false, false);
  const int32_t expression = Filter(*c, "Amount > 0");
  c->ActivateFilter(callback);
  EXPECT_EQ(first, 4);
  // Only swaps the pointer and evaluates nothing: second reaches 4 through the next activation
  // alone, one call for each record, while first stays at 4. The expression filter keeps its null
  // client data.
  c->CheckCallbacks(&second);
  EXPECT_EQ(c->FindFilter(callback)->ClientData(), &second);
  EXPECT_EQ(c->FindFilter(expression)->ClientData(), nullptr);
  c->ActivateFilter(callback);
  EXPECT_EQ(first, 4);
  EXPECT_EQ(second, 4);
}

// Bulk writers append, change and delete without refreshing the filters
// and refresh once at the end.
TEST_F(CursorFilters, WritesWithoutRefreshLeaveTheBitmapsUntilTheRefresh) {
  auto c = OpenItems("Items", true);
  for (int i = 1; i <= 10; ++i) Add(*c, {.Amount = i});
  Filter(*c, "Amount <= 5");
  ASSERT_EQ(c->RecordCount(), 5);
  for (int32_t amount : {1, 2, 50}) {
    auto r = Rec(*c, {.Amount = amount});
    // With false the append is stored but the filter does not learn of it. Of the three, 1 and 2
    // pass, so the refresh raises the count from 5 to 7.
    c->AppendRecord(r.data(), false);
  }
  EXPECT_EQ(c->RecordCount(), 5);  // the bitmap is as it was
  c->ForceRefresh();
  EXPECT_EQ(c->RecordCount(), 7);
  std::vector<uint8_t> r(c->RecordSize());
  c->SetToBegin();
  ASSERT_EQ(c->GetNextRecord(r.data()), 0);
  ASSERT_EQ(c->GetCurrentRecord(r.data(), true), 0);
  const int32_t moved = 99;
  c->PutField(2, r.data(), &moved);
  // The last argument holds back the refresh. The count stays at 7 although this record now fails,
  // and drops to 6 only after ForceRefresh.
  c->ModifyRecord(r.data(), true, false);
  EXPECT_EQ(c->RecordCount(), 7);
  c->ForceRefresh();
  EXPECT_EQ(c->RecordCount(), 6);
  // Positions on a record that passes after the refresh, so the delete is certain to take the
  // count from 6 to 5.
  c->SetToBegin();
  ASSERT_EQ(c->GetNextRecord(r.data()), 0);
  c->DeleteRecord(r.data(), false);
  c->ForceRefresh();
  EXPECT_EQ(c->RecordCount(), 5);
  for (c->SetToBegin(); c->GetNextRecord(r.data()) == 0;) EXPECT_LE(Amount(*c, r), 5);
}

TEST_F(CursorFilters, CaseFoldedColumnsUseTheCaseInsensitiveIndex) {
  auto c = OpenItems("Items", true);
  for (const char* name : {"ab", "AB", "Abd", "b", "zz"}) Add(*c, {.Amount = 1, .Name = name});
  const struct {
    const char* Filter;
    int32_t Count;
  } cases[] = {
      {"UPPER(Name) IN (UPPER('ab'), UPPER('zz'))", 3},
      {"LOWER(Name) BETWEEN LOWER('AB') AND LOWER('B')", 4},
      {"UPPER(Name) > UPPER('b')", 1},
      {"LOWER(Name) NOT IN (LOWER('Ab'))", 3},
  };
  for (const auto& k : cases) {
    const int32_t h = c->AddFilter(nullptr, k.Filter, nullptr, false, nullptr, false, true, false, false);
    // Read before activation. The level has to be full for each form, or the right count could
    // also come from evaluating every record.
    EXPECT_EQ(c->FindFilter(h)->OptimizeLevel(), olFull) << k.Filter;
    c->ActivateFilter(h);
    EXPECT_EQ(c->RecordCount(), k.Count) << k.Filter;
    c->DropFilter(h);
  }
}

// A two-field index whose second field is descending carries the index
// flag KeyDescending as a table built by SQL does; the first field still
// sorts ascending, so ranges on it must not be turned around.
TEST_F(CursorFilters, RangesOnTheFirstFieldOfATwoFieldIndex) {
  auto plain = OpenItems("Plain", false);
  // Indexed by the bool itself: element 0 has the second field ascending, element 1 descending.
  std::unique_ptr<TDataCursor> indexed[2];
  for (const bool second_descending : {false, true}) {
    TIndexDefinition d;
    d.IndexName = "ByAmountCode";
    d.KeyFieldCount = 2;
    d.KeyFields[0] = 2;
    d.KeyFields[1] = 4;
    d.KeyDescendingFields[1] = second_descending;
    d.KeyDescending = second_descending;
    static const std::vector<TFieldDefinition> fields = ItemFields();
    d.KeySize = uint16_t(ComputeIndexKeySize(d, [](uint16_t n) { return &fields[n - 1u]; }));
    TDataTableCreateParams p;
    p.FieldDefinitions = ItemFields();
    p.IndexDefinitions = {AutoPrimaryIndexDefinition(), d};
    const std::string name = second_descending ? "Descending" : "Ascending";
    MakeTable(name, p);
    indexed[second_descending] = NewCursor(name);
    indexed[second_descending]->OpenCursor();
  }
  // 77 and 30 occur twice with different codes, so the two indexes order those pairs differently
  // while a range on Amount must still include both.
  const int32_t amounts[] = {42, 38, 30, 65, 77, 5, 1, 47, 63, 22, 77, 30};
  const char* codes[] = {"b", "a", "c", "d", "a", "b", "c", "d", "e", "a", "z", "x"};
  for (size_t i = 0; i < std::size(amounts); ++i) {
    for (TDataCursor* c : {plain.get(), indexed[0].get(), indexed[1].get()})
      Add(*c, {.Amount = amounts[i], .Code = codes[i]});
  }
  // Appended last to all three tables, so the record with the NULL amount has the same ID, 13, in
  // each.
  Add(*plain, {.Code = "n"});
  for (auto& c : indexed) Add(*c, {.Code = "n"});
  // Counts by hand; the NULL amount passes only <>.
  const struct {
    const char* Filter;
    size_t Count;
  } cases[] = {{"Amount > 68", 2}, {"Amount >= 65", 3}, {"Amount < 30", 3}, {"Amount <= 30", 5},
               {"Amount = 77", 2}, {"Amount = 30", 2},  {"Amount > 77", 0}, {"Amount < 1", 0},
               {"Amount >= 1", 12}, {"Amount <> 30", 11}};
  for (const auto& k : cases) {
    const char* filter = k.Filter;
    const int32_t p = Filter(*plain, filter);
    const std::vector<int32_t> expected = Walk(*plain);
    EXPECT_EQ(expected.size(), k.Count) << filter;
    plain->DropFilter(p);
    for (auto& c : indexed) {
      SCOPED_TRACE(c.get() == indexed[1].get() ? "second field descending" : "second field ascending");
      c->SetIndexPos(1);
      const int32_t h = Filter(*c, filter);
      std::vector<int32_t> ids = Walk(*c);
      EXPECT_EQ(c->RecordCount(), int32_t(ids.size())) << filter;
      // The walk follows the Amount index, whereas the expected IDs come from the plain table in
      // ascending order, so only this side needs sorting.
      std::sort(ids.begin(), ids.end());
      EXPECT_EQ(ids, expected) << filter;
      c->DropFilter(h);
    }
  }
}

}  // namespace
}  // namespace corvane
