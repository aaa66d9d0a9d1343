// The beneficiary picker's reading and writing of the beneficiaries text,
// its linked tick and share and the share-sum question (also above 100).
#include <gtest/gtest.h>

#include "app/dossier/beneficiari_logic.h"

namespace arv {
namespace {

// The names end in a blank on purpose: the writing tests expect "S5; S9", so the blank must be
// trimmed before the names are joined.
std::vector<BeneficiarioRow> Subjects(std::initializer_list<int> Ids) {
  std::vector<BeneficiarioRow> rows;
  for (int id : Ids) rows.push_back({id, QStringLiteral("S%1 ").arg(id), false, 0});
  return rows;
}

TEST(BeneficiariLogic, NameCarriesTheFiscalCodeOnlyWhenThereIsOne) {
  EXPECT_EQ(BeneficiarioName("ROSSI", "MARIO", "RSSMRA80A01H501U"), "ROSSI MARIO (RSSMRA80A01H501U)");
  EXPECT_EQ(BeneficiarioName("ROSSI", "MARIO", ""), "ROSSI MARIO");
}

// Ticked lists ids in the order of the rows, not of the text, so "9<33,33>;5" gives 5 and then 9.
struct ReadCase {
  const char* Text;
  std::vector<int> Ticked;
  std::vector<double> Shares;  // per subject 5, 8, 9, 12
};

class ReadBeneficiariTest : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadBeneficiariTest, TicksKnownIdsAndReadsParsableShares) {
  const ReadCase& c = GetParam();
  std::vector<BeneficiarioRow> rows = Subjects({5, 8, 9, 12});
  ReadBeneficiari(QString::fromUtf8(c.Text), rows);
  std::vector<int> ticked;
  std::vector<double> shares;
  for (const BeneficiarioRow& row : rows) {
    if (row.Selezionato) ticked.push_back(row.IdSoggetto);
    shares.push_back(row.Percentuale);
  }
  EXPECT_EQ(ticked, c.Ticked);
  EXPECT_EQ(shares, c.Shares);
}

// An unknown id such as 77, a part that is no number and a share without an id are skipped without
// spoiling the rest. "12<abc>" still ticks 12 but leaves its share at 0. Both the point and the
// comma are read as decimal sign.
INSTANTIATE_TEST_SUITE_P(Cases, ReadBeneficiariTest,
                         testing::Values(ReadCase{"5<40>;9;x;12<abc>;77", {5, 9, 12}, {40, 0, 0, 0}},
                                         ReadCase{"8<12.5>", {8}, {0, 12.5, 0, 0}},
                                         ReadCase{"9<33,33>;5", {5, 9}, {0, 0, 33.33, 0}},
                                         ReadCase{"", {}, {0, 0, 0, 0}},
                                         ReadCase{";;<50>;-", {}, {0, 0, 0, 0}}));

// The steps work on the same row one after another, so each check depends on the state the step
// before has left.
TEST(BeneficiariLogic, UntickingClearsTheShareAndAShareTicks) {
  BeneficiarioRow row{5, "A", true, 40};
  SetSelezionato(row, false);
  EXPECT_FALSE(row.Selezionato);
  EXPECT_EQ(row.Percentuale, 0);
  SetPercentuale(row, 25);
  EXPECT_TRUE(row.Selezionato);
  EXPECT_EQ(row.Percentuale, 25);
  SetPercentuale(row, 0);  // a zero share leaves the tick alone
  EXPECT_TRUE(row.Selezionato);
}

struct WriteCase {
  std::vector<std::pair<int, double>> Ticked;  // id, share
  const char* Ids;
  const char* Names;
  ShareQuestion Question;
};

class WriteBeneficiariTest : public testing::TestWithParam<WriteCase> {};

TEST_P(WriteBeneficiariTest, WritesTickedRowsAndAsksByTheSum) {
  const WriteCase& c = GetParam();
  std::vector<BeneficiarioRow> rows = Subjects({5, 8, 9});
  for (auto [id, share] : c.Ticked)
    for (BeneficiarioRow& row : rows)
      if (row.IdSoggetto == id) {
        // The fields are set directly because SetPercentuale does not tick a row for a share of 0,
        // and the case with two zero shares needs ticked rows.
        row.Selezionato = true;
        row.Percentuale = share;
      }
  const BeneficiariText out = WriteBeneficiari(rows);
  EXPECT_EQ(out.Ids, QString::fromUtf8(c.Ids));
  EXPECT_EQ(out.Names, QString::fromUtf8(c.Names));
  EXPECT_EQ(ShareQuestionFor(out.Sum), c.Question);
}

// A share of 0 is written as the bare id, and decimals always get a comma. The sums 60 and 50 ask
// about too little and 110 about too much. A sum of 0 means that no shares were given and asks
// nothing, and neither does 99.99, so that three equal thirds pass.
INSTANTIATE_TEST_SUITE_P(
    Cases, WriteBeneficiariTest,
    testing::Values(WriteCase{{{5, 40}, {9, 20}}, "5<40>;9<20>", "S5; S9", ShareQuestion::BelowHundred},
                    WriteCase{{{5, 50}, {9, 50}}, "5<50>;9<50>", "S5; S9", ShareQuestion::None},
                    WriteCase{{{5, 0}, {9, 0}}, "5;9", "S5; S9", ShareQuestion::None},
                    WriteCase{{{8, 12.5}, {9, 87.5}}, "8<12,5>;9<87,5>", "S8; S9", ShareQuestion::None},
                    WriteCase{{{5, 70}, {9, 40}}, "5<70>;9<40>", "S5; S9", ShareQuestion::AboveHundred},
                    WriteCase{{{5, 33.33}, {8, 33.33}, {9, 33.33}}, "5<33,33>;8<33,33>;9<33,33>", "S5; S8; S9",
                              ShareQuestion::None},
                    WriteCase{{{5, 50}}, "5<50>", "S5", ShareQuestion::BelowHundred},
                    WriteCase{{}, "", "", ShareQuestion::None}));

// The sum is rounded before it is compared: 99.985 counts as 99.99 and passes, 100.004 counts as
// 100, but 100.005 becomes 100.01 and asks. Apart from 0, only 99.99 and 100 after rounding raise
// no question.
TEST(BeneficiariLogic, SumQuestionBoundsRoundToTwoDecimals) {
  const struct {
    double Sum;
    ShareQuestion Question;
  } cases[] = {{0, ShareQuestion::None},           {99.98, ShareQuestion::BelowHundred},
               {99.985, ShareQuestion::None},      {99.99, ShareQuestion::None},
               {100, ShareQuestion::None},         {100.004, ShareQuestion::None},
               {100.005, ShareQuestion::AboveHundred}, {100.01, ShareQuestion::AboveHundred}};
  for (const auto& c : cases) EXPECT_EQ(ShareQuestionFor(c.Sum), c.Question) << c.Sum;
  EXPECT_EQ(ShareQuestionText(ShareQuestion::AboveHundred),
            QString::fromUtf8("La somma delle percentuali imputate è maggiore del 100%. Proseguire ugualmente?"));
  EXPECT_EQ(ShareQuestionText(ShareQuestion::BelowHundred),
            QString::fromUtf8("La somma delle percentuali imputate è minore del 100%. Proseguire ugualmente?"));
  EXPECT_TRUE(ShareQuestionText(ShareQuestion::None).isEmpty());
}

}  // namespace
}  // namespace arv
