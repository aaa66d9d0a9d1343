// The sworn-statement figures of a S.A.L. emission, written by the last
// step of the stage totals on the amounts the run has just stored.
#include "app/store/sworn_statement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stage_totals_fixture.h"

namespace arv {
namespace {

using Texts = std::vector<std::string>;

class SwornStatementTest : public StageTotalsTest {
 protected:
  void SetUp() override {
    StageTotalsTest::SetUp();
    Doc->SwornStatementStep = &Figures;
    SetDati({{"MODALITARIPARTIZIONESPESE", int32_t(0)}});
  }

  // "IDSAL/IDUNITA" and every amount that is set, per row in the table's order.
  Texts Rows() {
    auto sworn = FixtureTable("ASSEVERAZIONI");
    Texts rows;
    for (sworn->First(); !sworn->Eof(); sworn->Next()) {
      std::string row = sworn->FieldByName("IDSAL")->AsString() + "/" + sworn->FieldByName("IDUNITA")->AsString();
      for (int i = 0; i < sworn->FieldCount(); ++i) {
        corvane::TField* f = sworn->Fields()[i];
        if (f->DataType() == corvane::ftBCD && !f->IsNull()) row += " " + f->FieldName() + "=" + Stored(f);
      }
      rows.push_back(row);
    }
    return rows;
  }

  SwornStatementFigures Figures;
};

// Amounts typed with rate 0 and no expense rows (mode 0): PROJECT is the
// estimate's taxable amount + VAT, STAGE the SAL2 ones.
TEST_F(SwornStatementTest, ASal2EmissionWritesTheCommonAndUnitFigures) {
  const int64_t a = AddUnit(500, 500, false);
  const int64_t b = AddUnit(500, 500, false);
  const auto amounts = [](double Project, double Stage) {
    return ColumnValues{{"PREVENTIVOIMPONIBILE", Project}, {"PREVENTIVOIVA", Project / 10},
                        {"SAL2IMPONIBILE", Stage}, {"SAL2IVA", Stage / 10}};
  };
  ColumnValues ecobonus = amounts(10000, 6000);
  ecobonus.push_back({"SPESAAMMISSIBILEMAX", 50000.0});
  AddIntervention("ECOBONUS1", 0, ecobonus);
  ColumnValues comuni1 = amounts(2000, 1000);
  comuni1.push_back({"SPESAAMMISSIBILEMAX", 8000.0});
  AddIntervention("TRAINATICOMUNI1", 0, comuni1);
  AddIntervention("TRAINATICOMUNI4", 0, amounts(3000, 500));
  AddIntervention("TRAINATICOMUNI13", 0, amounts(7000, 7000));
  AddIntervention("SISMABONUS", 0, amounts(9000, 9000));
  AddIntervention("ALTRO", b, amounts(9000, 9000));
  AddIntervention("TRAINATI4", a, amounts(2000, 1500));
  AddIntervention("TRAINATI11", a, amounts(1000, 400));
  AddIntervention("TRAINATI2", a, amounts(500, 500));
  // A row of SAL1 stays, an earlier SAL2 row goes.
  auto sworn = FixtureTable("ASSEVERAZIONI");
  sworn->AppendRecord({corvane::TVariant(int32_t(1)), corvane::TVariant(int32_t(0))});
  sworn->AppendRecord({corvane::TVariant(int32_t(2)), corvane::TVariant(int32_t(99))});
  sworn.reset();

  RunStage(3, false, true);
  // Common parts: CT 11000 + 2200 + 3300, CS 6600 + 1100 + 550; private:
  // PT 2200 + 1100 + 550, PS 440 (TRAINATI11 always counts) + 550
  // (TRAINATI2 has reached its project; TRAINATI4 has not).
  const Texts rows = {
      "1/0",
      "2/0 ECOBONUS1-SPESAAMMISSIBILE=50000.00 ECOBONUS1-IMPORTOLAVORIIVATO=11000.00 ECOBONUS1-SAL=6600.00 "
      "TRAINATICOMUNI1-SPESAAMMISSIBILE=8000.00 TRAINATICOMUNI1-IMPORTOLAVORIIVATO=2200.00 "
      "TRAINATICOMUNI1-SAL=1100.00 TRAINATICOMUNI4-IMPORTOLAVORIIVATO=3300.00 PARTICOMUNI-TOTALEIVATO=16500.00 "
      "PARTICOMUNI-SAL=8250.00 PARTIPRIVATE-TOTALEIVATO=3850.00 PARTIPRIVATE-SAL=990.00 ASSEVERAZIONE-SAL=9240.00",
      "2/" + std::to_string(a) +
          " TRAINATI2-IMPORTOLAVORIIVATO=550.00 TRAINATI4-IMPORTOLAVORIIVATO=2200.00 "
          "TRAINATI11-IMPORTOLAVORIIVATO=1100.00 TRAINATI-SAL=550.00"};
  EXPECT_EQ(Rows(), rows);
  // A second emission replaces its own rows.
  RunStage(3, false, true);
  EXPECT_EQ(Rows(), rows);

  // Without the S.A.L. rules TRAINATI4's 1650 counts too.
  SetDati({{"NONAPPLICAREREGOLESALSB", true}});
  RunStage(3, false, true);
  const Texts all = Rows();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_NE(all[1].find("PARTIPRIVATE-SAL=2640.00 ASSEVERAZIONE-SAL=10890.00"), std::string::npos) << all[1];
  EXPECT_NE(all[2].find("TRAINATI-SAL=2200.00"), std::string::npos) << all[2];
}

TEST_F(SwornStatementTest, WithoutInterventionsTheCommonRowHoldsZeros) {
  RunStage(2, true, false);
  EXPECT_EQ(Rows(), (Texts{"1/0 PARTICOMUNI-TOTALEIVATO=0.00 PARTICOMUNI-SAL=0.00 PARTIPRIVATE-TOTALEIVATO=0.00 "
                           "PARTIPRIVATE-SAL=0.00 ASSEVERAZIONE-SAL=0.00"}));
}

TEST_F(SwornStatementTest, AnEcobonusWithoutItsColumnsFails) {
  AddIntervention("ECOBONUS3", 0, {{"SAL1IMPONIBILE", 100.0}});
  EXPECT_EQ(RaisedMessage([&] { RunStage(2, true, false); }), "Field 'ECOBONUS3-SPESAAMMISSIBILE' not found");
  // The run's tables are freed and the handlers are back.
  EXPECT_TRUE(Doc->CorvaneTableDATI->FieldByName("SAL1SPESEPROFESSIONALI")->OnChange != nullptr);
  Doc->CorvaneTableDATI->Cancel();
  for (corvane::TCorvaneTable* t : {Doc->CorvaneTableDATI, Doc->CorvaneTableUNITA, Doc->CorvaneTableINTERVENTI})
    t->Close();
  EXPECT_TRUE(OpensExclusively("ASSEVERAZIONI"));
  EXPECT_TRUE(OpensExclusively("INTERVENTI"));
}

}  // namespace
}  // namespace arv
