// The DISTINCT, grouped and best-rows loops against results computed here
// from the same rows, with the loops' memory limits lowered so that the
// paths that go on in the result table run too.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "select_test_support.h"
#include "engine/sql/query_execution.h"

namespace corvane {
namespace {

using ::testing::ElementsAre;

struct TRow {
  int32_t G;
  std::optional<int32_t> X;
  std::string S;
};

// 300 rows: G in 0..16 (first seen out of order), X with NULLs and ties,
// S one of 9 texts.
std::vector<TRow> DataRows() {
  std::vector<TRow> rows;
  for (int32_t i = 0; i < 300; ++i) {
    TRow row{(i * 7) % 17, std::nullopt, "s" + std::to_string((i * 5) % 9)};
    if (i % 11 != 3) row.X = (i * 37) % 41;
    rows.push_back(row);
  }
  return rows;
}

// Sets the loops' memory limits for the life of the guard.
class TLimitGuard {
 public:
  explicit TLimitGuard(TQueryExecution::TMemoryLimits Limits) : FSaved(TQueryExecution::MemoryLimits()) {
    TQueryExecution::MemoryLimits() = Limits;
  }
  ~TLimitGuard() { TQueryExecution::MemoryLimits() = FSaved; }

 private:
  TQueryExecution::TMemoryLimits FSaved;
};

struct TLimitCase {
  const char* Name;
  size_t KeyBytes;
  size_t GroupRowBytes;
};

// Unlimited; full after a few keys; no group row held at all; rows full
// before the keys.
const TLimitCase kLimits[] = {
    {"InMemory", 16 << 20, 32 << 20},
    {"KeysFullEarly", 3 * 32, 32 << 20},
    {"NothingHeld", 0, 0},
    {"RowsFullEarly", 16 << 20, 1},
};

class ResultLoopsTest : public SelectTest, public ::testing::WithParamInterface<TLimitCase> {
 protected:
  ResultLoopsTest() : FGuard({GetParam().KeyBytes, GetParam().GroupRowBytes}) {
    MakeTable("T", {{"G", dtInteger}, {"X", dtInteger}, {"S", dtString, 10}});
    std::vector<std::vector<TCellText>> cells;
    for (const TRow& row : DataRows())
      cells.push_back({std::to_string(row.G), row.X ? TCellText(std::to_string(*row.X)) : std::nullopt, row.S});
    Insert("T", cells);
  }
  TLimitGuard FGuard;
};

TEST_P(ResultLoopsTest, GroupedRowsMatchTheGroupsOfTheData) {
  struct TGroup {
    int64_t Count = 0, CountX = 0, Sum = 0;
    std::optional<int32_t> Min, Max;
  };
  std::map<int32_t, TGroup> groups;
  for (const TRow& row : DataRows()) {
    TGroup& g = groups[row.G];
    ++g.Count;
    if (!row.X) continue;
    ++g.CountX;
    g.Sum += *row.X;
    g.Min = std::min(g.Min.value_or(*row.X), *row.X);
    g.Max = std::max(g.Max.value_or(*row.X), *row.X);
  }
  std::vector<TRowText> expected;
  for (const auto& [key, g] : groups)
    expected.push_back({std::to_string(key), std::to_string(g.Count), std::to_string(g.CountX),
                        std::to_string(g.Sum), std::to_string(g.Min.value()), std::to_string(g.Max.value()),
                        std::to_string(g.Sum / g.CountX)});
  EXPECT_EQ(Run("SELECT G, COUNT(*), COUNT(X), SUM(X), MIN(X), MAX(X), AVG(X) FROM T GROUP BY G"), expected);

  // Running sums follow the group order; HAVING removes whole groups.
  std::vector<TRowText> running, having;
  int64_t total = 0;
  for (const auto& [key, g] : groups) {
    total += g.Sum;
    running.push_back({std::to_string(key), std::to_string(total)});
    if (g.Count > 17) having.push_back({std::to_string(key), std::to_string(g.Count)});
  }
  EXPECT_EQ(Run("SELECT G, RUNSUM(X) FROM T GROUP BY G"), running);
  EXPECT_EQ(Run("SELECT G, COUNT(*) FROM T GROUP BY G HAVING COUNT(*) > 17"), having);
}

TEST_P(ResultLoopsTest, GroupsOfTwoColumnsOrderedByAnAggregate) {
  std::map<std::pair<std::string, int32_t>, int64_t> counts;
  for (const TRow& row : DataRows()) ++counts[{row.S, row.G}];
  std::vector<std::pair<std::pair<std::string, int32_t>, int64_t>> sorted(counts.begin(), counts.end());
  // Ties keep group order (the RecordID follows the first row of each group,
  // and groups are made in the order their first rows are read).
  std::map<std::pair<std::string, int32_t>, size_t> first_seen;
  const auto rows = DataRows();
  for (size_t i = 0; i < rows.size(); ++i) first_seen.emplace(std::make_pair(rows[i].S, rows[i].G), i);
  std::sort(sorted.begin(), sorted.end(), [&](const auto& a, const auto& b) {
    if (a.second != b.second) return a.second > b.second;
    return first_seen[a.first] < first_seen[b.first];
  });
  std::vector<TRowText> expected;
  for (const auto& [key, count] : sorted)
    expected.push_back({key.first, std::to_string(key.second), std::to_string(count)});
  EXPECT_EQ(Run("SELECT S, G, COUNT(*) AS C FROM T GROUP BY S, G ORDER BY C DESC"), expected);
}

TEST_P(ResultLoopsTest, DistinctKeepsOneRowOfEachValue) {
  std::set<std::pair<std::string, int32_t>> pairs;
  for (const TRow& row : DataRows()) pairs.insert({row.S, row.G});
  std::vector<TRowText> expected;
  for (const auto& [s, m] : pairs) expected.push_back({s, std::to_string(m)});
  EXPECT_EQ(Run("SELECT DISTINCT S, G FROM T ORDER BY S, G"), expected);
  // NULLs are one value; a computed column takes part.
  std::set<std::pair<std::optional<int32_t>, int32_t>> nullable;
  for (const TRow& row : DataRows()) nullable.insert({row.X, row.G / 4 + 100});
  std::vector<TRowText> with_nulls;
  for (const auto& [x, g] : nullable) with_nulls.push_back({x ? std::to_string(*x) : "NULL", std::to_string(g)});
  EXPECT_EQ(Run("SELECT DISTINCT X, CAST(G / 4 AS INTEGER) + 100 AS M FROM T ORDER BY X, M"), with_nulls);
}

TEST_P(ResultLoopsTest, RowLimitAndAbortKeepTheGroupsMade) {
  // The row limit counts groups: the loop stops once the third is made.
  auto limited = std::make_unique<TQueryStatement>(*Directory);
  limited->SetMaxNumOfRows(3);
  limited->PrepareStatement("SELECT G, COUNT(*) FROM T GROUP BY G");
  std::set<int32_t> made;
  std::map<int32_t, int64_t> counts;
  for (const TRow& row : DataRows()) {
    if (made.size() == 3) break;
    made.insert(row.G);
    ++counts[row.G];
  }
  std::vector<TRowText> expected;
  for (const auto& [g, n] : counts) expected.push_back({std::to_string(g), std::to_string(n)});
  EXPECT_EQ(Run(*limited), expected);

  // Aborted at the 20 % report (the 60th row): the groups of the rows before it.
  Session->SetProgress(10);
  auto aborted = Prepare("SELECT G, COUNT(*) FROM T GROUP BY G");
  int calls = 0;
  aborted->SetAbortProgressCallback(&calls, [](void* ClientData, uint16_t, bool& Abort) {
    Abort = ++*static_cast<int*>(ClientData) == 2;
  });
  counts.clear();
  const auto rows = DataRows();
  for (size_t i = 0; i < 59; ++i) ++counts[rows[i].G];
  expected.clear();
  for (const auto& [g, n] : counts) expected.push_back({std::to_string(g), std::to_string(n)});
  bool completed = true;
  EXPECT_EQ(Run(*aborted, nullptr, &completed), expected);
  EXPECT_FALSE(completed);
}

TEST_P(ResultLoopsTest, BestRowsKeepTheEarliestOfEqualValues) {
  // ORDER BY X DESC TOP 7 over ties: the rows read first win.
  std::vector<std::pair<int32_t, size_t>> order;
  const auto rows = DataRows();
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].X) order.push_back({*rows[i].X, i});
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<TRowText> expected;
  for (size_t i = 0; i < 7; ++i)
    expected.push_back({std::to_string(order[i].first), std::to_string(rows[order[i].second].G)});
  EXPECT_EQ(Run("SELECT X, G FROM T WHERE X IS NOT NULL ORDER BY X DESC TOP 7"), expected);
  // Ascending, NULLs first, two columns.
  std::vector<std::tuple<std::optional<int32_t>, int32_t, size_t>> both;
  for (size_t i = 0; i < rows.size(); ++i) both.push_back({rows[i].X, rows[i].G, i});
  std::stable_sort(both.begin(), both.end(),
                   [](const auto& a, const auto& b) { return std::tie(std::get<0>(a), std::get<1>(a)) <
                                                             std::tie(std::get<0>(b), std::get<1>(b)); });
  std::vector<TRowText> ascending;
  for (size_t i = 0; i < 30; ++i) {
    const auto& x = std::get<0>(both[i]);
    ascending.push_back({x ? std::to_string(*x) : "NULL", std::to_string(std::get<1>(both[i]))});
  }
  EXPECT_EQ(Run("SELECT X, G FROM T ORDER BY X, G TOP 30"), ascending);
}

TEST_P(ResultLoopsTest, LocaleGroupsAreThoseOfTheGroupIndex) {
  // Texts that a locale may order as equal although their bytes differ:
  // the groups are those the table's own group index makes.
  MakeTable("L", {{"S", dtString, 10}, {"N", dtInteger}});
  std::vector<std::vector<TCellText>> cells;
  const char* texts[] = {"a", "A", "\xE1", "b", "\xC1", "a", "B", "\xE0", "ab", "Ab"};
  for (int i = 0; i < 40; ++i) cells.push_back({std::string(texts[i % 10]), std::to_string(i)});
  Insert("L", cells);
  const std::string sql = "SELECT S, COUNT(*), SUM(N) FROM L GROUP BY S LOCALE CODE 1040";
  const auto rows = Run(sql);
  std::vector<TRowText> table_path;
  {
    TLimitGuard nothing_held({0, 0});
    table_path = Run(sql);
  }
  EXPECT_EQ(rows, table_path);
  int64_t total = 0;
  for (const TRowText& row : rows) total += std::stoll(row[1]);
  EXPECT_EQ(total, 40);
}

INSTANTIATE_TEST_SUITE_P(Limits, ResultLoopsTest, ::testing::ValuesIn(kLimits),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace corvane
