// How a CalcolaTotaliInterventi run goes: the progress and sworn-statement
// steps by stage and flags, the change handler of the expense columns and
// the FieldIMPORTIChange runner, and what a failure mid-run leaves.
#include <gtest/gtest.h>

#include <array>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/store/app_context.h"
#include "app/store/dossier_packer.h"
#include "app/store/expense_imputation.h"
#include "app/store/stage_totals.h"
#include "app/testing/fake_app_services.h"
#include "app/testing/recording_sworn_statement.h"
#include "engine/storage/tests/raised_code.h"
#include "stage_totals_fixture.h"

namespace arv {
namespace {

using Texts = std::vector<std::string>;

class StageRunTest : public StageTotalsTest {
 protected:
  void SetUp() override {
    StageTotalsTest::SetUp();
    Unit = AddUnit(1000, 1000, false);
    AddIntervention("ECOBONUS1", 0,
                    {{"PERCDETRAZIONE", 110.0}, {"PREVENTIVOIMPONIBILE", 1000.0}, {"PREVENTIVOALIQUOTAIVA", 10.0},
                     {"SAL1IMPONIBILE", 500.0}, {"SAL1ALIQUOTAIVA", 10.0}, {"SAL2IMPONIBILE", 800.0},
                     {"SALFINALEIMPONIBILE", 1000.0}});
    AddIntervention("TRAINATI2", Unit,
                    {{"PERCDETRAZIONE", 50.0}, {"PREVENTIVOIMPONIBILE", 400.0}, {"PREVENTIVOALIQUOTAIVA", 10.0},
                     {"SAL1IMPONIBILE", 100.0}, {"SAL1ALIQUOTAIVA", 10.0}});
    for (const char* code : {"ECOBONUS1", "TRAINATI2"}) AddExpenseRow(code, {});
    Doc->SwornStatementStep = &Sworn;
  }

  // Every expense column of DATI of every stage carries FieldIMPORTIChange,
  // as the window sets them up.
  void AttachAll() {
    for (int stage = 1; stage <= 4; ++stage) AttachFieldIMPORTIChange(*Doc, StagePrefix(stage));
  }
  // The stages whose run a change of Field starts now.
  std::vector<int> StagesRunBy(const std::string& Field, double Value) {
    std::vector<int> ran;
    Doc->ImportiChangeRunner = [&ran](int nTipo) { ran.push_back(nTipo); };
    corvane::TCorvaneTable& dati = *Doc->CorvaneTableDATI;
    if (dati.State() == corvane::dsBrowse) dati.Edit();
    dati.FieldByName(Field)->SetAsFloat(Value);
    return ran;
  }

  int64_t Unit = 0;
  RecordingSwornStatementStep Sworn;
};

TEST_F(StageRunTest, ProgressFollowsTheSalStagesAndTheSwornStatementEitherFlag) {
  struct Case {
    int nTipo;
    bool Enea, Sworn;
    QStringList Log;
  };
  // Estimate: 1000 driving + 400 private, counted in every S.A.L. without
  // the rules: SAL1 500 + 100 done of 1400, SAL2 800, final 1000. With the
  // rules the private work, below its project, counts in no S.A.L.: SAL1
  // 500 of 1000, final 1000 of 1000. The rules keep the captions.
  const Case cases[] = {
      {1, false, false, {}},
      {1, false, true, {}},
      {2, false, false, {"Progress 42.8571 42,86%", "Caption SAL1 Quadro economico (42,86%)"}},
      {2, true, false, {"Progress 50 50,00%"}},
      {3, false, true, {"Progress 57.1429 57,14%", "Caption SAL2 Quadro economico (57,14%)"}},
      {4, true, true, {"Progress 100 100,00%"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nTipo * 100 + c.Enea * 10 + c.Sworn);
    Window.Log.clear();
    Sworn.Calls.clear();
    RunStage(1);
    Window.Log.clear();
    RunStage(c.nTipo, c.Enea, c.Sworn);
    EXPECT_EQ(Window.Log, c.Log);
    if (!c.Enea && !c.Sworn) {
      EXPECT_TRUE(Sworn.Calls.empty());
      continue;
    }
    ASSERT_EQ(Sworn.Calls.size(), 1u);
    const RecordingSwornStatementStep::Call& call = Sworn.Calls[0];
    EXPECT_EQ(call.nTipo, c.nTipo);
    EXPECT_TRUE(call.TableOpen);
    // The step sees the amounts the run has just written.
    Texts admitted;
    corvane::TCorvaneTable& works = *Doc->CorvaneTableINTERVENTI;
    for (works.First(); !works.Eof(); works.Next())
      admitted.push_back(works.FieldByName("CAMPO")->AsString() + "=" +
                         works.FieldByName(StagePrefix(c.nTipo) + "IMPORTOAMMESSO")->AsString());
    EXPECT_EQ(call.Admitted, admitted);
  }
}

TEST_F(StageRunTest, WithoutAStepOfItsOwnTheDocumentWritesTheSwornFigures) {
  Doc->SwornStatementStep = nullptr;
  RunStage(2, true, false);
  // 500 of ECOBONUS1; TRAINATI2's 100 is below its project of 400.
  EXPECT_EQ(DatiRow("SAL1", {"TOTALEINTERVENTI"}), (Texts{"500.00"}));
  auto sworn = FixtureTable("ASSEVERAZIONI");
  sworn->First();
  // SAL1 of ECOBONUS1: 500 + 50 of VAT.
  EXPECT_EQ(Stored(sworn->FieldByName("ECOBONUS1-SAL")), "550.00");
  EXPECT_EQ(sworn->FieldByName("IDSAL")->AsInteger(), 1);
}

TEST_F(StageRunTest, TheRunLeavesFieldIMPORTIChangeOnTheNineColumnsOfItsStage) {
  RunStage(2);
  for (const std::string& name : ExpenseColumnNames("SAL1")) {
    SCOPED_TRACE(name);
    // The grid shows no stage (the final one); the column's own stage runs too.
    EXPECT_EQ(StagesRunBy(name, 10), (std::vector<int>{2, 4}));
  }
  // The other stages' columns are not touched.
  EXPECT_TRUE(StagesRunBy("SAL2SPESEPROFESSIONALI", 10).empty());
}

TEST(ExpenseColumnNames, AreTheThreeGroupsAmountRateAndVat) {
  const std::array<std::string, 9> names = {"SAL2SPESEPROFESSIONALI", "SAL2SPESEPROFESSIONALIIVA",
                                            "SAL2SPESEPROFESSIONALIIVAIMPORTO", "SAL2VISTOCONFORMITA",
                                            "SAL2VISTOCONFORMITAIVA",          "SAL2VISTOCONFORMITAIVAIMPORTO",
                                            "SAL2ALTRESPESE",                  "SAL2ALTRESPESEIVA",
                                            "SAL2ALTRESPESEIVAIMPORTO"};
  EXPECT_EQ(ExpenseColumnNames("SAL2"), names);
  EXPECT_EQ(StagePrefix(1), "PREVENTIVO");
  EXPECT_EQ(StagePrefix(4), "SALFINALE");
  EXPECT_THROW(StagePrefix(5), std::out_of_range);
}

TEST_F(StageRunTest, AnEstimateEditRunsTheFourStagesOnceEach) {
  AttachAll();
  Doc->QesalImponibileFieldName = QStringLiteral("PREVENTIVOIMPONIBILE");
  std::vector<int> ran;
  Doc->ImportiChangeRunner = [this, &ran](int nTipo) {
    ran.push_back(nTipo);
    Doc->CalcolaTotaliInterventi(nTipo, false, false);
  };
  corvane::TCorvaneTable& dati = *Doc->CorvaneTableDATI;
  dati.Edit();
  dati.FieldByName("PREVENTIVOSPESEPROFESSIONALIIVA")->SetAsFloat(22);
  ran.clear();
  Window.Log.clear();
  dati.FieldByName("PREVENTIVOSPESEPROFESSIONALI")->SetAsFloat(2000);
  // The run's own writes to the expense columns start nothing more.
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(DatiRow("PREVENTIVO", {"SPESEPROFESSIONALIIVAIMPORTO", "SPESEPROFESSIONALIIVATO"}),
            (Texts{"440.00", "2440.00"}));
  EXPECT_EQ(Window.Log.filter(QStringLiteral("Caption")),
            (QStringList{"Caption SAL1 Quadro economico (42,86%)", "Caption SAL2 Quadro economico (57,14%)",
                         "Caption SALF Quadro economico (71,43%)"}));
  EXPECT_EQ(dati.State(), corvane::dsEdit);
}

// After a failed run: the error as raised, the handlers back, no table of
// the run left open, and what was posted before the failure kept.
class FailedRunTest : public StageRunTest {
 protected:
  void ExpectCleanAfterFailure() {
    for (const std::string& name : ExpenseColumnNames("SAL1")) {
      SCOPED_TRACE(name);
      EXPECT_EQ(StagesRunBy(name, 1), (std::vector<int>{2, 4}));
    }
    Doc->CorvaneTableDATI->Cancel();
    for (corvane::TCorvaneTable* t : {Doc->CorvaneTableDATI, Doc->CorvaneTableUNITA, Doc->CorvaneTableINTERVENTI})
      t->Close();
    for (const char* name : {"DATI", "UNITA", "INTERVENTI", "SPESEPERINTERVENTO"})
      EXPECT_TRUE(OpensExclusively(name)) << name;
    // The packer, which refuses a table file in use, saves the dossier.
    AppContext context;
    FakeAppServices services;
    TRoutFile packer(context, services);
    EXPECT_NO_THROW(packer.Salva(QString::fromStdString(Folder.Path()),
                                 QString::fromStdString(Temp.Path()) + QStringLiteral("/Pratica.KQ7")));
  }
  // The SAL1 VAT of each intervention, as stored.
  Texts StoredSal1Vat() {
    auto works = FixtureTable("INTERVENTI");
    Texts vat;
    for (works->First(); !works->Eof(); works->Next()) vat.push_back(Stored(works->FieldByName("SAL1IVA")));
    return vat;
  }
};

TEST_F(FailedRunTest, AStageColumnMissingFromTheExpenseRows) {
  Run("ALTER TABLE SPESEPERINTERVENTO DROP SAL1SPESEIMPONIBILE");
  SetDati({{"MODALITARIPARTIZIONESPESE", int32_t(0)}});
  EXPECT_EQ(RaisedMessage([&] { RunStage(2); }), "Field 'SAL1SPESEIMPONIBILE' not found");
  // The first pass had posted every row's VAT.
  EXPECT_EQ(StoredSal1Vat(), (Texts{"50.00", "10.00"}));
  ExpectCleanAfterFailure();
}

TEST_F(FailedRunTest, ARowLockedBySomeoneElse) {
  auto other = FixtureTable("INTERVENTI");
  other->Last();
  other->Edit();
  const uint16_t code = corvane::RaisedCode([&] { RunStage(2); });
  other->Cancel();
  other.reset();
  // The engine's own code for a record locked by another session.
  corvane::TCorvaneTable& probe = NewTable();
  OpenDossierTable(probe, Session.get(), Folder.Path(), "INTERVENTI", "", false);
  probe.Last();
  probe.Edit();
  const uint16_t expected = corvane::RaisedCode([&] {
    corvane::TCorvaneTable again(nullptr);
    OpenDossierTable(again, Doc->CorvaneSessionPRATICA, Folder.Path(), "INTERVENTI", "", false);
    again.Last();
    again.Edit();
  });
  probe.Cancel();
  probe.Close();
  EXPECT_NE(expected, 0);
  EXPECT_EQ(code, expected);
  // The row before the locked one was posted.
  EXPECT_EQ(StoredSal1Vat(), (Texts{"50.00", "-"}));
  ExpectCleanAfterFailure();
}

}  // namespace
}  // namespace arv
