// The column sets of the allocation reports and the texts of their values.
#include "app/documents/allocation/allocation_columns.h"

#include <gtest/gtest.h>

#include <numeric>
#include <ostream>

namespace arv {
namespace {

// One column set to ask for and what it must look like. For a beneficiary case only Vat is used:
// Report, Stage and Kind are filled in but not passed on.
struct ColumnSetCase {
  const char* Name;
  bool Beneficiary;
  AllocationReport Report;
  int Stage, Kind;
  bool Vat;
  size_t Count;
  int FirstWidth;
  const char* LastTitle;
  int LastWidth;
};

// GoogleTest finds this overload by argument type and shows the case's name in its messages
// instead of the raw bytes of the struct.
void PrintTo(const ColumnSetCase& Case, std::ostream* Out) { *Out << Case.Name; }

class ColumnSets : public testing::TestWithParam<ColumnSetCase> {};

TEST_P(ColumnSets, CountAndWidthsFollowTheAddedColumnsAndEveryTableIsFullWidth) {
  const ColumnSetCase& c = GetParam();
  const std::vector<TColonne> columns =
      c.Beneficiary ? BeneficiaryColumns(c.Vat) : AllocationColumns(c.Report, c.Stage, c.Kind, c.Vat, 1);
  // An assertion rather than an expectation: a wrong count ends the case here, before front() and
  // back() are read from a list that might be empty.
  ASSERT_EQ(columns.size(), c.Count);
  EXPECT_EQ(columns.front().nDimensione, c.FirstWidth);
  EXPECT_EQ(columns.back().cTitolo, QString::fromUtf8(c.LastTitle));
  EXPECT_EQ(columns.back().nDimensione, c.LastWidth);
  // The sum is checked for every case, so a base table or an added column whose width is not taken
  // from column 0 shows up here.
  const int width = std::accumulate(columns.begin(), columns.end(), 0,
                                    [](int Sum, const TColonne& Column) { return Sum + Column.nDimensione; });
  EXPECT_EQ(width, kReportTableWidth);
  // The summary adds each unit's value to nTotale, so a new set has to start from zero.
  for (const TColonne& column : columns) EXPECT_EQ(column.nTotale, 0);
}

constexpr auto S = AllocationReport::Summary;
constexpr auto D = AllocationReport::Detail;

// The first widths follow from the added columns. Sal2SummaryVat has 5700 - 1200 for VAT - 1200 -
// 1200 - 950 = 1150, and FinalDetail has 6500 - 1200 - 1200 - 950 = 3150. The emission cases show
// that kinds 25 to 27 get no S.A.L. columns, while a lone VAT column still takes the narrow 950.
// The names become part of the test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Allocation, ColumnSets,
    testing::Values(ColumnSetCase{"EstimateSummary", false, S, 1, 5, false, 9, 5700, "DETRAZIONE SPETTANTE", 1200},
                    ColumnSetCase{"EstimateSummaryVat", false, S, 1, 5, true, 10, 4500, "IVA DETRAIBILE", 1200},
                    ColumnSetCase{"Sal1Summary", false, S, 2, 15, false, 12, 2350, "% LAVORI", 950},
                    ColumnSetCase{"Sal2SummaryVat", false, S, 3, 17, true, 13, 1150, "% LAVORI", 950},
                    ColumnSetCase{"EmissionSummaryVat", false, S, 2, 25, true, 10, 4750, "IVA DETRAIBILE", 950},
                    ColumnSetCase{"EmissionSummary", false, S, 4, 27, false, 9, 5700, "DETRAZIONE SPETTANTE", 1200},
                    ColumnSetCase{"EstimateDetail", false, D, 1, 14, false, 8, 6500, "DETRAZIONE SPETTANTE", 1200},
                    ColumnSetCase{"FinalDetail", false, D, 4, 20, false, 11, 3150, "% LAVORI", 950},
                    ColumnSetCase{"EmissionDetailVat", false, D, 3, 26, true, 9, 5550, "IVA DETRAIBILE", 950},
                    ColumnSetCase{"Beneficiary", true, S, 0, 28, false, 7, 7700, "DETRAZIONE SPETTANTE", 1200},
                    ColumnSetCase{"BeneficiaryVat", true, S, 0, 28, true, 8, 6500, "IVA DETRAIBILE", 1200}),
    [](const testing::TestParamInfo<ColumnSetCase>& Info) { return std::string(Info.param.Name); });

TEST(AllocationColumns, TheSummaryReadsTheStageFieldsOfTheUnitAndTheDetailItsOwn) {
  // Stage 3 with VAT outside the emissions gives the longest summary, 13 columns, so staged and
  // unstaged fields appear side by side.
  const std::vector<TColonne> summary = AllocationColumns(AllocationReport::Summary, 3, 17, true, 1);
  std::vector<std::string> fields;
  std::vector<ColumnKind> kinds;
  for (const TColonne& c : summary) {
    fields.push_back(c.cCampo);
    kinds.push_back(c.Kind);
  }
  using K = ColumnKind;
  // Stage 3 carries the prefix SAL2. The description, the thousandths and the estimate's total
  // stay without it.
  EXPECT_EQ(fields, (std::vector<std::string>{"$DESCRIZIONE$", "MILLESIMI", "MILLESIMIIMPIANTI", "SAL2IMPONIBILE",
                                              "SAL2IVA", "SAL2IMPORTOTOTALE", "SAL2IMPORTOAMMESSO",
                                              "SAL2IMPORTONONAMMESSO", "SAL2DETRAZIONEAMMESSA", "SAL2IVADETRAIBILE",
                                              "PREVENTIVOIMPORTOTOTALE", "SAL2DIFF", "SAL2PERCLAVORI"}));
  EXPECT_EQ(kinds, (std::vector<K>{K::Text, K::Thousandths, K::Thousandths, K::Currency, K::Currency, K::Currency,
                                   K::Currency, K::Currency, K::Currency, K::Currency, K::Currency, K::Currency,
                                   K::Percent}));
  const std::vector<TColonne> detail = AllocationColumns(AllocationReport::Detail, 4, 20, true, 1);
  // The detail has 8 base columns, 0 to 7, so VAT lands at 8 and the S.A.L. columns at 9 to 11. No
  // name has a prefix although the stage is 4.
  EXPECT_EQ(detail[4].cCampo, "SPESAAMMISSIBILEMAX");
  EXPECT_EQ(detail[8].cCampo, "IVADETRAIBILE");
  EXPECT_EQ(detail[11].cCampo, "PERCLAVORI");
  EXPECT_EQ(detail[11].Kind, ColumnKind::Percent);
  // The error comes from looking up the prefix of a stage beyond 4, which only the summary does.
  EXPECT_THROW(AllocationColumns(AllocationReport::Summary, 5, 19, false, 1), std::out_of_range);
}

TEST(AllocationColumns, TypeFourHeadsTheThousandthsAsFactors) {
  // Types 1 and 2 stand for the ordinary headings; only 4 replaces them.
  for (int tipologia : {1, 2, 4}) {
    const std::vector<TColonne> c = AllocationColumns(AllocationReport::Summary, 1, 5, false, tipologia);
    const bool factor = tipologia == 4;
    EXPECT_EQ(c[1].cTitolo, factor ? QStringLiteral("FATTORE\r\nINVOLUCRO") : QStringLiteral("MILLESIMI\r\nINVOLUCRO"));
    EXPECT_EQ(c[2].cTitolo, factor ? QStringLiteral("FATTORE\r\nIMPIANTI") : QStringLiteral("MILLESIMI\r\nIMPIANTI"));
  }
}

struct ValueCase {
  ColumnKind Kind;
  double Value;
  int Decimals;
  const char* Text;
};

// The currency and percentage rows that pass 3 decimals still expect 2, which shows that Decimals
// counts for thousandths alone. The text kind gives an empty string even for 12.
TEST(ColumnValueText, EachKindHasItsFormAndAnExactZeroIsEmpty) {
  const ValueCase cases[] = {
      {ColumnKind::Currency, 1234.5, 3, "€ 1.234,50"}, {ColumnKind::Currency, 0, 2, ""},
      {ColumnKind::Currency, 96000, 2, "€ 96.000,00"},   {ColumnKind::Thousandths, 333.333, 3, "333,333"},
      {ColumnKind::Thousandths, 500, 2, "500,00"},     {ColumnKind::Thousandths, 0, 3, ""},
      {ColumnKind::Percent, 40, 3, "40,00 %"},         {ColumnKind::Percent, 0, 2, ""},
      {ColumnKind::Text, 12, 2, ""},
  };
  for (const ValueCase& c : cases) {
    TColonne column;
    column.Kind = c.Kind;
    // The expected texts are read as UTF-8 because of the euro sign; the value is added to the
    // message to tell which row failed.
    EXPECT_EQ(ColumnValueText(column, c.Value, c.Decimals), QString::fromUtf8(c.Text)) << c.Value;
  }
}

}  // namespace
}  // namespace arv
