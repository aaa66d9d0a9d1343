// ORDER BY ... TOP n on columns without an index: the rows kept are the
// first n rows of the same statement without TOP, whatever the type and
// direction of the leading ORDER BY column, NULLs and ties included, for a
// column of a joined table and for computed columns too.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "select_test_support.h"

namespace corvane {
namespace {

struct TBestRowsCase {
  const char* Name;
  const char* Select;  // without TOP
  int Top;
};

// The leading column's value rises along the file for the first half (so
// the kept rows change often), then falls; every column has NULLs and ties.
const TBestRowsCase kCases[] = {
    {"SmallIntDesc", "SELECT I, K FROM T ORDER BY I DESC", 7},
    {"SmallIntAsc", "SELECT I, K FROM T ORDER BY I", 7},
    {"IntegerDescThenText", "SELECT N, S, K FROM T ORDER BY N DESC, S", 12},
    {"LargeIntNegativeAsc", "SELECT L, K FROM T ORDER BY L", 5},
    {"FloatDesc", "SELECT F, K FROM T ORDER BY F DESC", 9},
    {"FloatAscThenIntegerDesc", "SELECT F, N, K FROM T ORDER BY F, N DESC", 9},
    {"DateDesc", "SELECT D, K FROM T ORDER BY D DESC", 4},
    {"OneRow", "SELECT N, K FROM T ORDER BY N DESC", 1},
    {"MoreThanTheRows", "SELECT I, K FROM T ORDER BY I DESC", 1000},
    {"Filtered", "SELECT N, K FROM T WHERE K > 100 ORDER BY N DESC", 6},
    {"LeadingColumnNotFirstInList", "SELECT K, F FROM T ORDER BY F DESC", 8},
    {"TextLeading", "SELECT S, N, K FROM T ORDER BY S DESC, N", 10},
    {"ComputedColumnBeside", "SELECT N, K * 2, K FROM T ORDER BY N DESC", 6},
    {"ComputedLeading", "SELECT N + 1, K FROM T ORDER BY 1 DESC", 6},
    {"JoinedTableLeading", "SELECT U.V, T.K FROM T, U WHERE T.G = U.G ORDER BY U.V DESC", 11},
    {"JoinedTableAsc", "SELECT U.V, T.N, T.K FROM T, U WHERE T.G = U.G ORDER BY U.V, T.N", 11},
};

class BestRowsTest : public SelectTest, public ::testing::WithParamInterface<TBestRowsCase> {
 protected:
  BestRowsTest() {
    MakeTable("T", {{"K", dtInteger},
                    {"I", dtSmallInt},
                    {"N", dtInteger},
                    {"L", dtLargeInt},
                    {"F", dtFloat},
                    {"D", dtDate},
                    {"G", dtInteger},
                    {"S", dtString, 8}});
    std::vector<std::vector<TCellText>> rows;
    for (int k = 1; k <= 400; ++k) {
      const int rise = k <= 200 ? k : 400 - k;
      auto cell = [&](long long value, int null_every) -> TCellText {
        if (k % null_every == 0) return std::nullopt;
        return std::to_string(value);
      };
      rows.push_back({std::to_string(k), cell(rise / 3 - 30, 13), cell((rise * 7) % 97, 17),
                      cell(-3'000'000'000LL + rise * 11, 19), cell(rise * 1.5 - 100.25 + (k % 3) * 0.5, 23),
                      cell(730'000 + rise % 50, 29), std::to_string(k % 9),
                      k % 31 == 0 ? TCellText(std::nullopt) : TCellText("s" + std::to_string(k % 6))});
    }
    Insert("T", rows);
    MakeTable("U", {{"G", dtInteger}, {"V", dtInteger}});
    std::vector<std::vector<TCellText>> groups;
    for (int g = 0; g < 9; ++g) groups.push_back({std::to_string(g), g == 4 ? TCellText(std::nullopt) : std::to_string(g % 4)});
    Insert("U", groups);
  }
};

TEST_P(BestRowsTest, TopRowsAreTheFirstRowsOfTheFullOrder) {
  const TBestRowsCase& c = GetParam();
  std::vector<TRowText> expected = Run(c.Select);
  ASSERT_FALSE(expected.empty());
  if (expected.size() > size_t(c.Top)) expected.resize(size_t(c.Top));
  EXPECT_EQ(Run(std::string(c.Select) + " TOP " + std::to_string(c.Top)), expected);
}

INSTANTIATE_TEST_SUITE_P(Orders, BestRowsTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace corvane
