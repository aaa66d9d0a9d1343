// The bill import's rules without tables: category to intervention, the
// categories folded into another, the rounded splits of an amount and of
// an allocation, and the bill's unit references.
#include <gtest/gtest.h>

#include "app/imports/pf5_rules.h"

namespace arv {
namespace {

// One call of Pf5TargetOf with its result. An Expected of nullopt means that the category has no
// intervention in the dossier, which differs from a target with default values.
struct TargetCase {
  int Category;
  bool HasReference;
  bool MultiUnit;
  std::optional<Pf5Target> Expected;
};

class Pf5TargetTest : public testing::TestWithParam<TargetCase> {};

TEST_P(Pf5TargetTest, MapsTheCategory) {
  const TargetCase& c = GetParam();
  // The inputs are added to the message because the cases share one test name and are otherwise
  // told apart by their index.
  EXPECT_EQ(Pf5TargetOf(c.Category, c.HasReference, c.MultiUnit), c.Expected)
      << c.Category << " " << c.HasReference << " " << c.MultiUnit;
}

// Takes the unit flag before the code, since most cases need the flag and few the code, whereas
// Pf5Target is filled in the order field, code, flag.
Pf5Target T(const char* Campo, bool OnUnit = false, int Code = 0) { return {QString::fromLatin1(Campo), Code, OnUnit}; }

// Category 8 without a reference goes to a TRAINATICOMUNI field in a building of several units and
// to the TRAINATI field otherwise. With a reference the target is on the unit, as for 5, 6 and 20.
// Category 10 keeps the unit flag even in a single-unit building. Categories 1, 2 and 13 ignore
// the reference, and those that go to ALTRO carry their own number as code.
INSTANTIATE_TEST_SUITE_P(
    Categories, Pf5TargetTest,
    testing::Values(TargetCase{1, false, true, T("ECOBONUS1")}, TargetCase{1, true, true, T("ECOBONUS1")},
                    TargetCase{2, true, false, T("ECOBONUS2")}, TargetCase{4, false, true, T("TRAINATICOMUNI1")},
                    TargetCase{5, false, false, T("TRAINATI1")}, TargetCase{5, true, true, T("TRAINATI1", true)},
                    TargetCase{6, true, true, T("TRAINATI3", true)}, TargetCase{7, false, true, T("TRAINATICOMUNI3")},
                    TargetCase{8, false, true, T("TRAINATICOMUNI2")}, TargetCase{8, false, false, T("TRAINATI2")},
                    TargetCase{9, false, true, T("TRAINATICOMUNI6")}, TargetCase{10, true, false, T("TRAINATI8", true)},
                    TargetCase{11, false, true, T("TRAINATICOMUNI7")}, TargetCase{12, false, true, T("TRAINATICOMUNI5")},
                    TargetCase{13, true, true, T("SISMABONUS")}, TargetCase{14, false, true, T("SISMABONUS")},
                    TargetCase{15, false, false, T("SISMABONUS")}, TargetCase{19, false, true, T("TRAINATICOMUNI9")},
                    TargetCase{20, true, true, T("TRAINATI10", true)}, TargetCase{21, false, false, T("TRAINATI11")},
                    TargetCase{29, false, true, T("TRAINATICOMUNI12")}, TargetCase{3, false, true, T("ALTRO", false, 3)},
                    TargetCase{16, false, true, T("ALTRO", false, 16)}, TargetCase{17, true, true, T("ALTRO", true, 17)},
                    TargetCase{18, false, false, T("ALTRO", false, 18)}, TargetCase{22, false, true, std::nullopt},
                    TargetCase{28, false, true, std::nullopt}, TargetCase{0, true, true, std::nullopt},
                    TargetCase{-1, false, true, std::nullopt}, TargetCase{30, false, true, std::nullopt}));

TEST(Pf5Rules, FoldsTheSplitCategoriesIntoTheirFirst) {
  // Categories 5, 7, 14 and 15 are counted under 4, 6, 13 and 13. The others map to themselves,
  // including 4, 6 and 13, so applying the rule twice changes nothing.
  const std::pair<int, int> cases[] = {{5, 4}, {7, 6}, {14, 13}, {15, 13}, {4, 4}, {6, 6}, {13, 13}, {16, 16}, {28, 28}};
  for (const auto& [category, into] : cases) EXPECT_EQ(Pf5MergedInto(category), into) << category;
}

TEST(Pf5Rules, SplitsGiveTheRemainderToTheLastPart) {
  struct Case {
    double Amount;
    int Parts;
    std::vector<double> Expected;
  } cases[] = {{100, 3, {33.33, 33.33, 33.34}},
               {1000, 3, {333.33, 333.33, 333.34}},
               {0.05, 2, {0.03, 0.02}},
               {250, 1, {250}},
               {-10, 3, {-3.33, -3.33, -3.34}},
               {10, 0, {}}};
  // The doubles are compared exactly, so the remainder has to be rounded to cents as well; a plain
  // subtraction could leave 33.339999 and fail.
  for (const Case& c : cases) EXPECT_EQ(SplitIntoParts(c.Amount, c.Parts), c.Expected) << c.Amount << "/" << c.Parts;
}

TEST(Pf5Rules, AllocationAmountsFollowTheShares) {
  struct Case {
    const char* Text;
    double Total;
    std::vector<double> Expected;
  } cases[] = {
      {"40 - 1\r\n60 - 2", 2500, {1000, 1500}},
      {"50 - 1\r\n50 - 2", 1000.01, {500.01, 500.00}},
      {"33,33 - 1\r\n33,33 - 2\r\n33,34 - 3", 1000, {333.3, 333.3, 333.4}},
      // Shares below 100: the rest stays out, every line is its own share.
      {"40 - 1\r\n40 - 2", 2500, {1000, 1000}},
      {"50 - 1\r\n50 - 0", 1000.01, {500.01, 0}},
      // A line of no category or no share takes nothing; the remainder goes to
      // the last line only.
      {"50 - 1\r\n0 - 2\r\n50 - 3", 99.99, {50.00, 0, 49.99}},
      {"50 - 0\r\n50 - 1", 99.99, {0, 49.99}},
  };
  for (const Case& c : cases) {
    // The shares come from the parser rather than being built by hand, so decimal commas such as
    // "33,33" are covered on the way to the amounts.
    const std::vector<AllocationShare> shares = ParseAllocation(QString::fromUtf8(c.Text));
    EXPECT_EQ(AllocationAmounts(c.Total, shares), c.Expected) << c.Text;
  }
}

TEST(Pf5Rules, ParsesAllocationLinesAndSkipsBrokenOnes) {
  // Two of the four lines are dropped: one has no dash, the other has "x" where the category
  // number belongs. A lone "\n" ends a line just as "\r\n" does, and the comma is the decimal
  // sign.
  const std::vector<AllocationShare> shares =
      ParseAllocation(QStringLiteral("12,5 - 4\r\nsenza trattino\r\n87,5 - x\n87,5 - 6"));
  // Stops the test here if the count is wrong, because the next lines index into the vector.
  ASSERT_EQ(shares.size(), 2u);
  EXPECT_DOUBLE_EQ(shares[0].Share, 12.5);
  EXPECT_EQ(shares[0].Category, 4);
  EXPECT_DOUBLE_EQ(shares[1].Share, 87.5);
  EXPECT_EQ(shares[1].Category, 6);
  EXPECT_TRUE(ParseAllocation(QString()).empty());
}

TEST(Pf5Rules, ReadsTheUnitReference) {
  struct Case {
    const char* Text;
    const char* Mappale;
    const char* Sub;
    // Tells whether the text had a slash, not whether the parcel is filled: "/5" gives true with
    // an empty Mappale, while "9" gives false. Blanks around both parts are removed, so " 12 / 7 "
    // reads as "12" and "7".
    bool HasMappale;
  } cases[] = {{"31/4", "31", "4", true}, {"9", "", "9", false}, {" 12 / 7 ", "12", "7", true},
               {"/5", "", "5", true},     {"", "", "", false}};
  for (const Case& c : cases) {
    const BillReference ref = ParseBillReference(QString::fromUtf8(c.Text));
    EXPECT_EQ(ref.Mappale, QString::fromUtf8(c.Mappale)) << c.Text;
    EXPECT_EQ(ref.Sub, QString::fromUtf8(c.Sub)) << c.Text;
    EXPECT_EQ(ref.HasMappale, c.HasMappale) << c.Text;
  }
}

}  // namespace
}  // namespace arv
