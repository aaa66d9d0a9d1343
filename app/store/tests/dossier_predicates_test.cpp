/*
 * Checks the dossier predicates without an engine, on plain values and on datasets held in memory.
 * Two parameterized tables cover the predicates that take a code and amounts, and the
 * InterventionGroups tests cover the way from a group number to its filter text. The DossierTables
 * fixture then runs the dataset versions over interventi, which it opens, and units, which it
 * leaves closed for AnyUnitVatSubject to open. Those versions work on the caller's dataset, so the
 * tests also look at its current record, state and disabled controls after a call.
 */
#include "app/store/dossier_predicates.h"

#include <gtest/gtest.h>

#include "engine/dataset/tests/memory_dataset.h"

namespace arv {
namespace {

using corvane::TVariant;

struct CodeCase {
  const char* Campo;
  bool Expected;
};

// GoogleTest finds this overload through the argument's namespace and prints the code in a failure
// instead of the raw bytes of the struct.
void PrintTo(const CodeCase& c, std::ostream* os) { *os << c.Campo; }

class PlantInterventions : public testing::TestWithParam<CodeCase> {};

TEST_P(PlantInterventions, AreTheFivePlantCodesExactly) {
  EXPECT_EQ(IsPlantIntervention(QString::fromLatin1(GetParam().Campo)), GetParam().Expected);
}

// The false cases are near misses: neighbouring numbers, lower case, a trailing blank, and
// TRAINATICOMUNI50, which begins with an accepted code. They hold the predicate to whole,
// case-sensitive equality.
INSTANTIATE_TEST_SUITE_P(Table, PlantInterventions,
                         testing::Values(CodeCase{"ECOBONUS2", true}, CodeCase{"TRAINATICOMUNI2", true},
                                         CodeCase{"TRAINATICOMUNI3", true}, CodeCase{"TRAINATICOMUNI5", true},
                                         CodeCase{"TRAINATICOMUNI7", true}, CodeCase{"TRAINATICOMUNI4", false},
                                         CodeCase{"TRAINATICOMUNI6", false}, CodeCase{"ECOBONUS1", false},
                                         CodeCase{"ecobonus2", false}, CodeCase{"ECOBONUS2 ", false},
                                         CodeCase{"TRAINATICOMUNI50", false}, CodeCase{"", false}));

struct BelowCase {
  const char* Campo;
  double Project;
  double Stage;
  bool Expected;
};

class PrivateTrainatoBelowProject : public testing::TestWithParam<BelowCase> {};

TEST_P(PrivateTrainatoBelowProject, IsAPrivateDrivenWorkBelowItsEstimate) {
  const BelowCase& c = GetParam();
  EXPECT_EQ(IsPrivateTrainatoBelowProject(QString::fromLatin1(c.Campo), c.Project, c.Stage), c.Expected) << c.Campo;
}

// The comparison is strict: 2499.99 against 2500 is below, 2500 against 2500 is not. TRAINATI9 to
// TRAINATI12 answer false even with a stage of 0, while TRAINATI13 answers true, so the exception
// is a closed range of codes and not every number from 9 up.
INSTANTIATE_TEST_SUITE_P(
    Table, PrivateTrainatoBelowProject,
    testing::Values(BelowCase{"TRAINATI7", 2500, 2499.99, true}, BelowCase{"TRAINATI7", 2500, 2500, false},
                    BelowCase{"TRAINATI7", 2500, 2600, false}, BelowCase{"TRAINATI3", 1000, 999.99, true},
                    BelowCase{"TRAINATI11", 2500, 0, false}, BelowCase{"TRAINATI10", 1000, 0, false},
                    BelowCase{"TRAINATI9", 1000, 0, false}, BelowCase{"TRAINATI12", 1000, 0, false},
                    BelowCase{"TRAINATI13", 1000, 0, true}, BelowCase{"TRAINATICOMUNI8", 2500, 0, false},
                    BelowCase{"XTRAINATICOMUNI", 2500, 0, false}, BelowCase{"SISMABONUS", 2500, 0, false},
                    BelowCase{"ECOBONUS1", 2500, 0, false}, BelowCase{"ECOBONUS2", 2500, 0, false}));

TEST(InterventionGroups, NumbersOutsideOneToFourAreAllRows) {
  EXPECT_EQ(InterventionGroupOf(1), InterventionGroup::Driving);
  EXPECT_EQ(InterventionGroupOf(4), InterventionGroup::Other);
  EXPECT_EQ(InterventionGroupOf(0), InterventionGroup::All);
  EXPECT_EQ(InterventionGroupOf(7), InterventionGroup::All);
  EXPECT_EQ(InterventionGroupOf(-1), InterventionGroup::All);
}

TEST(InterventionGroups, FilterTextsQuoteTheirValues) {
  EXPECT_EQ(InterventionGroupFilter(InterventionGroup::Driving),
            QStringLiteral("CAMPO='ECOBONUS1' OR CAMPO='ECOBONUS2' OR CAMPO='SISMABONUS'"));
  EXPECT_EQ(InterventionGroupFilter(InterventionGroup::DrivenCommon), QStringLiteral("CAMPO LIKE 'TRAINATICOMUNI%'"));
  // The second condition is needed because LIKE 'TRAINATI%' also matches the TRAINATICOMUNI codes,
  // which would then count in two groups.
  EXPECT_EQ(InterventionGroupFilter(InterventionGroup::DrivenPrivate),
            QStringLiteral("CAMPO LIKE 'TRAINATI%' AND CAMPO NOT LIKE 'TRAINATICOMUNI%'"));
  EXPECT_EQ(InterventionGroupFilter(InterventionGroup::Other), QStringLiteral("CAMPO LIKE 'ALTR%'"));
  EXPECT_EQ(InterventionGroupFilter(InterventionGroup::All), QString());
}

class DossierTables : public testing::Test {
 protected:
  void SetUp() override {
    interventi.AddColumn("CAMPO", corvane::ftString, 30);
    interventi.AddColumn("CODICEINTERVENTOADE", corvane::ftInteger);
    interventi.AddColumn("PREVENTIVOIMPONIBILE", corvane::ftFloat);
    interventi.Open();
    // The columns of units are defined but the dataset is not opened, so that a test can start
    // from a closed one.
    units.AddColumn("CODICE", corvane::ftInteger);
    units.AddColumn("SOGGETTOPASSIVOIVA", corvane::ftBoolean);
  }

  // Without a third argument the agency code stays Null, as in a row that never received one.
  void Add(const char* Campo, double Amount, TVariant Ade = TVariant::Null()) {
    interventi.AppendRecord({TVariant(Campo), Ade, TVariant(Amount)});
  }

  void AddStandardRows() {
    Add("ECOBONUS1", 1000);
    Add("SISMABONUS", 2000);
    Add("TRAINATICOMUNI1", 300);
    Add("TRAINATICOMUNI12", 400);
    Add("TRAINATI1", 50);
    Add("TRAINATI11", 60);
    Add("ALTRO", 7, TVariant(int32_t(18)));
    Add("ALTRI", 8);
    // ECOBONUS3 is in none of the four groups but counts for all rows: 3000 + 700 + 110 + 15 + 0.5
    // = 3825.5.
    Add("ECOBONUS3", 0.5);
    interventi.AppendRecord({TVariant("TRAINATI2"), TVariant::Null(), TVariant::Null()});
  }

  double Sum(int Group) {
    return SumInterventionsByGroup(interventi, QStringLiteral("PREVENTIVOIMPONIBILE"), InterventionGroupOf(Group));
  }

  corvane::TMemoryDataSet interventi;
  corvane::TMemoryDataSet units;
};

TEST_F(DossierTables, SumsEachGroupOverItsRows) {
  AddStandardRows();
  EXPECT_EQ(Sum(1), 3000);
  EXPECT_EQ(Sum(2), 700);
  EXPECT_EQ(Sum(3), 110);  // never a TRAINATICOMUNI row; the Null amount adds 0
  EXPECT_EQ(Sum(4), 15);
  EXPECT_EQ(Sum(0), 3825.5);
  EXPECT_EQ(Sum(7), 3825.5);
}

TEST_F(DossierTables, AGroupWithoutRowsSumsToZero) {
  Add("ECOBONUS1", 1000);
  EXPECT_EQ(Sum(3), 0);
  EXPECT_EQ(Sum(4), 0);
  interventi.First();
  interventi.Delete();
  EXPECT_EQ(Sum(7), 0);
}

TEST_F(DossierTables, TheSumKeepsTheRecordAndQuietsTheControls) {
  AddStandardRows();
  interventi.First();
  // Four rows after the first stands TRAINATI1, which group 2 does not contain. If the sum left
  // the cursor on one of its own rows, the check below would read another code.
  interventi.MoveBy(4);
  Sum(2);
  EXPECT_EQ(interventi.FieldByName("CAMPO")->AsString(), "TRAINATI1");
  EXPECT_FALSE(interventi.ControlsDisabled());
}

// Summing means leaving the current record, which would disturb the pending edit. The call has to
// raise before it moves, so the dataset is still in dsEdit with the user's change.
TEST_F(DossierTables, TheSumRefusesADatasetBeingEdited) {
  AddStandardRows();
  interventi.Edit();
  interventi.FieldByName("PREVENTIVOIMPONIBILE")->SetAsFloat(1);
  EXPECT_THROW(Sum(1), corvane::EDatabaseError);
  EXPECT_EQ(interventi.State(), corvane::dsEdit);
  EXPECT_FALSE(interventi.ControlsDisabled());
}

TEST_F(DossierTables, AClosedOrIncompleteDatasetRaisesAndKeepsItsControls) {
  AddStandardRows();
  EXPECT_THROW(SumInterventionsByGroup(interventi, QStringLiteral("MANCA"), InterventionGroup::All),
               corvane::EDatabaseError);
  // Disabling and enabling the controls must stay paired when the field is missing, or the grids
  // on this dataset would stop updating after the error.
  EXPECT_FALSE(interventi.ControlsDisabled());
  interventi.Close();
  EXPECT_THROW(Sum(1), corvane::EDatabaseError);
  EXPECT_THROW(HasSismabonusIntervention(interventi), corvane::EDatabaseError);
  EXPECT_FALSE(interventi.ControlsDisabled());
}

TEST_F(DossierTables, SismabonusIsFoundByItsExactCode) {
  Add("ECOBONUS1", 1);
  Add("SISMABONUS2", 1);
  EXPECT_FALSE(HasSismabonusIntervention(interventi));
  Add("SISMABONUS", 1);
  // Going back to the first row puts the cursor away from the match, so the last check proves that
  // the search returns to the record it started from.
  interventi.First();
  EXPECT_TRUE(HasSismabonusIntervention(interventi));
  EXPECT_EQ(interventi.FieldByName("CAMPO")->AsString(), "ECOBONUS1");
}

TEST_F(DossierTables, TheFacadeBonusNeedsAltroWithAgencyCode18) {
  Add("ALTRO", 1, TVariant(int32_t(17)));
  Add("ALTRI", 1, TVariant(int32_t(18)));
  // This row has the right CAMPO and a Null agency code. With the two rows above, each half of the
  // condition is met somewhere, but not both in one row.
  Add("ALTRO", 1);
  EXPECT_FALSE(HasAltroAde18Intervention(interventi));
  Add("ALTRO", 1, TVariant(int32_t(18)));
  EXPECT_TRUE(HasAltroAde18Intervention(interventi));
}

TEST_F(DossierTables, NoUnitsMeansNoVatSubject) {
  EXPECT_FALSE(AnyUnitVatSubject(units));
  // The predicate was given a closed dataset; it opens it and leaves it open.
  EXPECT_TRUE(units.Active());
}

TEST_F(DossierTables, AVatSubjectUnitAnswersAndTheUnitsStayAfterIt) {
  units.Open();
  units.AppendRecord({TVariant(int32_t(1)), TVariant(false)});
  units.AppendRecord({TVariant(int32_t(2)), TVariant::Null()});
  units.AppendRecord({TVariant(int32_t(3)), TVariant(true)});
  units.AppendRecord({TVariant(int32_t(4)), TVariant(true)});
  EXPECT_TRUE(AnyUnitVatSubject(units));
  // The row with CODICE 3 answers and the cursor ends one further, so the row with CODICE 4 is not
  // needed for the result.
  EXPECT_EQ(units.FieldByName("CODICE")->AsInteger(), 4);
  units.Close();
  // The stored bytes are overwritten while the dataset is closed, so the next opening reads them
  // as False. The length 2 is explicit because a string built from the bare literal would end at
  // the first zero byte and be empty.
  units.Rows[2].Values[1] = std::string("\0\0", 2);
  units.Rows[3].Values[1] = std::string("\0\0", 2);
  EXPECT_FALSE(AnyUnitVatSubject(units));
  // With no True left, the walk passes over the Null row and runs to the end.
  EXPECT_TRUE(units.Eof());
}

}  // namespace
}  // namespace arv
