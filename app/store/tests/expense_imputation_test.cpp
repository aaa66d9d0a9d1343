// RecalcExpenseImputation: the rows of SPESEPERINTERVENTO kept in step with
// the interventions, the manual-totals warning, and the seam the totals run
// it through in mode 2.
#include "app/store/expense_imputation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stage_totals_fixture.h"

namespace arv {
namespace {

using Texts = std::vector<std::string>;

class ExpenseImputationTest : public StageTotalsTest {
 protected:
  // GRUPPO|CAMPO|ORDINE|IDUNITA|DESCRIZIONE|amounts of stage 1, per row in
  // the table's order.
  Texts Rows() {
    auto expenses = FixtureTable("SPESEPERINTERVENTO");
    Texts rows;
    for (expenses->First(); !expenses->Eof(); expenses->Next()) {
      std::string row;
      for (const char* name : {"GRUPPO", "CAMPO", "ORDINE", "IDUNITA", "DESCRIZIONE"})
        row += expenses->FieldByName(name)->AsString() + "|";
      rows.push_back(row + Stored(expenses->FieldByName("PREVENTIVOSPESEIMPONIBILE")) + "/" +
                     Stored(expenses->FieldByName("PREVENTIVOSPESEIVA")));
    }
    return rows;
  }
};

TEST_F(ExpenseImputationTest, EveryCodeAndOtherBonusGetsOneRowAndStaleRowsGo) {
  AddIntervention("TRAINATI1", 1, {});
  AddIntervention("TRAINATI1", 2, {});
  AddIntervention("ECOBONUS1", 0, {});
  const int64_t newOther = AddIntervention("ALTRO", 2, {});
  const int64_t keptOther = AddIntervention("ALTRO", 0, {});
  const std::string kept = "ALTRO|" + std::to_string(keptOther);
  AddExpenseRow("ECOBONUS1", {{"PREVENTIVOSPESEIMPONIBILE", 100.0}, {"PREVENTIVOSPESEIVA", 22.0}});
  AddExpenseRow(kept, {{"PREVENTIVOSPESEIMPONIBILE", 12.0}, {"PREVENTIVOSPESEIVA", 2.64}});
  for (const char* stale : {"TRAINATI9", "ALTRO|999", "ALTRO|0", "ALTRO|x", "ALTRO"}) AddExpenseRow(stale, {});

  RecalcExpenseImputation(*Doc, 1);
  // New rows copy the first intervention of their code; the amounts of the
  // rows kept stay.
  const Texts expected = {
      "Gruppo ALTRO|ALTRO|" + std::to_string(newOther) + "|4|2|Lavori ALTRO|-/-",
      "Gruppo TRAINATI1|TRAINATI1|1|1|Lavori TRAINATI1|-/-",
      "Spese|" + kept + "||||12.00/2.64",
      "Spese|ECOBONUS1||||100.00/22.00",
  };
  EXPECT_EQ(Rows(), expected);
  // A second run changes nothing.
  RecalcExpenseImputation(*Doc, 1);
  EXPECT_EQ(Rows(), expected);
}

TEST_F(ExpenseImputationTest, ManualModeComparesTheRowsWithTheStagesExpenses) {
  struct Case {
    double Spese1, Spese2, Iva1, Iva2;
    const char* Warning;
  };
  // DATI: 1000 of expenses (600 + 300 + 100) and 220 of VAT. The rows of
  // the other bonuses (500 / 110) are not part of the comparison.
  const Case cases[] = {
      {600, 400, 132, 88, ""},
      // 333.33 + 666.67 adds up to 1000 once rounded to the cent.
      {333.33, 666.67, 0.1, 219.9, ""},
      {600, 399.99, 132, 88,
       "Il totale imponibile è differente  (999,99<>1000) da quanto indicato nel quadro economico"},
      {600, 400, 132, 80, "Il totale dell'IVA è differente da quanto indicato nel quadro economico"},
      {600, 300, 132, 80,
       "Il totale imponibile e il totale dell'IVA sono differenti da quanto indicato nel quadro economico"},
  };
  AddIntervention("ECOBONUS1", 0, {});
  AddIntervention("ECOBONUS2", 0, {});
  const int64_t other = AddIntervention("ALTRO", 0, {});
  AddExpenseRow("ALTRO|" + std::to_string(other), {{"PREVENTIVOSPESEIMPONIBILE", 500.0}, {"PREVENTIVOSPESEIVA", 110.0}});
  AddExpenseRow("ECOBONUS1", {});
  AddExpenseRow("ECOBONUS2", {});
  SetDati({{"MODALITARIPARTIZIONESPESE", int32_t(0)}, {"PREVENTIVOSPESEPROFESSIONALI", 600.0},
           {"PREVENTIVOSPESEPROFESSIONALIIVAIMPORTO", 200.0}, {"PREVENTIVOVISTOCONFORMITA", 300.0},
           {"PREVENTIVOALTRESPESE", 100.0}, {"PREVENTIVOALTRESPESEIVAIMPORTO", 20.0}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Warning);
    {
      auto expenses = FixtureTable("SPESEPERINTERVENTO");
      for (expenses->First(); !expenses->Eof(); expenses->Next()) {
        const std::string code = expenses->FieldByName("CAMPO")->AsString();
        if (code.rfind("ECOBONUS", 0) != 0) continue;
        const bool first = code == "ECOBONUS1";
        expenses->Edit();
        expenses->FieldByName("PREVENTIVOSPESEIMPONIBILE")->SetAsFloat(first ? c.Spese1 : c.Spese2);
        expenses->FieldByName("PREVENTIVOSPESEIVA")->SetAsFloat(first ? c.Iva1 : c.Iva2);
        expenses->Post();
      }
    }
    Doc->ImputationWarning = QStringLiteral("earlier");
    RecalcExpenseImputation(*Doc, 1);
    EXPECT_EQ(Doc->ImputationWarning, QString::fromUtf8(c.Warning));
  }
  // The other modes show no warning.
  SetDati({{"MODALITARIPARTIZIONESPESE", int32_t(1)}});
  RecalcExpenseImputation(*Doc, 1);
  EXPECT_TRUE(Doc->ImputationWarning.isEmpty());
}

// An imputation that extends the silent one, as the imputation window does.
class RecordingImputation : public SilentExpenseImputation {
 public:
  void RecalcExpenseImputation(PraticaDocument& Window, int nTipo) override {
    Stages.push_back(nTipo);
    SilentExpenseImputation::RecalcExpenseImputation(Window, nTipo);
  }
  std::vector<int> Stages;
};

TEST_F(ExpenseImputationTest, TheTotalsRunTheDocumentsImputationInModeTwoOnly) {
  RecordingImputation imputation;
  Doc->ExpenseImputation = &imputation;
  AddIntervention("ECOBONUS1", 0, {{"SAL2IMPONIBILE", 100.0}});
  SetDati({{"MODALITARIPARTIZIONESPESE", int32_t(2)}});
  Doc->CalcolaTotaliInterventi(3, false, false);
  EXPECT_EQ(imputation.Stages, std::vector<int>{3});
  EXPECT_EQ(Rows(), (Texts{"Gruppo ECOBONUS1|ECOBONUS1|1|0|Lavori ECOBONUS1|-/-"}));
  for (int mode : {0, 1}) {
    SetDati({{"MODALITARIPARTIZIONESPESE", int32_t(mode)}});
    Doc->CalcolaTotaliInterventi(3, false, false);
  }
  EXPECT_EQ(imputation.Stages, std::vector<int>{3});
}

}  // namespace
}  // namespace arv
