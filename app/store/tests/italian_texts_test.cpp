/*
 * Checks the functions that change the letter case of Italian texts and clean up place names. The
 * three tables share one type, a text and its expected result, both read as UTF-8 because the
 * accented letters take more than one byte in the literals.
 */
#include "app/store/italian_texts.h"

#include <gtest/gtest.h>

namespace arv {
namespace {

struct CaseCase {
  const char* Text;
  const char* Expected;
};

void PrintTo(const CaseCase& c, std::ostream* os) { *os << '"' << c.Text << '"'; }

class UpperCaseAccentsCases : public testing::TestWithParam<CaseCase> {};

TEST_P(UpperCaseAccentsCases, UpperCasesLettersAndAccentedVowels) {
  EXPECT_EQ(UpperCaseAccents(QString::fromUtf8(GetParam().Text)), QString::fromUtf8(GetParam().Expected));
}

// Letters outside the Italian set keep their case: ß, ñ and ö come back as they were.
INSTANTIATE_TEST_SUITE_P(Table, UpperCaseAccentsCases,
                         testing::Values(CaseCase{"perché più", "PERCHÉ PIÙ"}, CaseCase{"città", "CITTÀ"},
                                         CaseCase{"àèéìòù", "ÀÈÉÌÒÙ"}, CaseCase{"Forlì-Cesena 2", "FORLÌ-CESENA 2"},
                                         CaseCase{"", ""}, CaseCase{"straße ñ ö", "STRAßE ñ ö"}));

TEST(UpperCaseAZ, ChangesOnlyTheLettersAToZ) {
  EXPECT_EQ(UpperCaseAZ(QStringLiteral("SetPoint.exe àé-z")), QStringLiteral("SETPOINT.EXE àé-Z"));
  EXPECT_EQ(UpperCaseAZ(QString()), QString());
}

class LowerCaseAccentsCases : public testing::TestWithParam<CaseCase> {};

TEST_P(LowerCaseAccentsCases, CapitalisesEachWordOfAPlaceName) {
  EXPECT_EQ(LowerCaseAccents(QString::fromUtf8(GetParam().Text)), QString::fromUtf8(GetParam().Expected));
}

// A word starts at the beginning, after a space or after an apostrophe, but not after a hyphen, so
// "MONTE-SAN" gives "Monte-san". The first letter is raised as well as the rest lowered: "roma"
// gives "Roma". Runs of spaces are kept.
INSTANTIATE_TEST_SUITE_P(Table, LowerCaseAccentsCases,
                         testing::Values(CaseCase{"SAN GIOVANNI IN PERSICETO", "San Giovanni In Persiceto"},
                                         CaseCase{"L'AQUILA", "L'Aquila"}, CaseCase{"FORLÌ", "Forlì"},
                                         CaseCase{"ROMA", "Roma"}, CaseCase{"REGGIO NELL'EMILIA", "Reggio Nell'Emilia"},
                                         CaseCase{"CITTÀ DI CASTELLO", "Città Di Castello"}, CaseCase{"CANTÙ", "Cantù"},
                                         CaseCase{"ÈRBA ÌSOLA", "Èrba Ìsola"},
                                         CaseCase{"  DUE  SPAZI ", "  Due  Spazi "}, CaseCase{"''A", "''A"},
                                         CaseCase{"roma", "Roma"},
                                         CaseCase{"SANT'ANNA D'ALFAEDO", "Sant'Anna D'Alfaedo"},
                                         CaseCase{"MONTE-SAN", "Monte-san"}, CaseCase{"", ""}));

class CleanPlaceNameCases : public testing::TestWithParam<CaseCase> {};

TEST_P(CleanPlaceNameCases, DropsTheFinalPeriodAndTheBracket) {
  EXPECT_EQ(CleanPlaceName(QString::fromUtf8(GetParam().Text)), QString::fromUtf8(GetParam().Expected));
}

// At most one final period is dropped, so "ROMA.." keeps one, and the text is cut at the first
// bracket. Spaces are trimmed only where a bracket was cut: " ROMA " keeps its own, while "
// ROMA\t(RM) (X)" becomes "ROMA".
INSTANTIATE_TEST_SUITE_P(Table, CleanPlaceNameCases,
                         testing::Values(CaseCase{"REGGIO DI CALABRIA (RC).", "REGGIO DI CALABRIA"},
                                         CaseCase{"ROMA (RM)", "ROMA"}, CaseCase{"ROMA.", "ROMA"},
                                         CaseCase{"ROMA..", "ROMA."}, CaseCase{" ROMA ", " ROMA "},
                                         CaseCase{"  ROMA\t(RM) (X)", "ROMA"}, CaseCase{"(RM)", ""}, CaseCase{".", ""},
                                         CaseCase{"", ""}));

}  // namespace
}  // namespace arv
