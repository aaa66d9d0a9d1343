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

// Shared by the sync and warning tests: Rows() flattens the expense table into one string per row,
// so a whole-table comparison catches missing, surplus and misplaced rows at once.
class ExpenseImputationTest : public StageTotalsTest {
 protected:
  // GRUPPO|CAMPO|ORDINE|IDUNITA|DESCRIZIONE|amounts of stage 1, per row in
  // the table's order.
  Texts Rows() {
    // The table is fetched anew on each call and read from First(), so the result shows what a
    // recalculation has posted.
    auto expenses = FixtureTable("SPESEPERINTERVENTO");
    Texts rows;
    for (expenses->First(); !expenses->Eof(); expenses->Next()) {
      std::string row;
      for (const char* name : {"GRUPPO", "CAMPO", "ORDINE", "IDUNITA", "DESCRIZIONE"})
        row += expenses->FieldByName(name)->AsString() + "|";
      // Amounts come out with two decimals, and as a dash where nothing is stored, so "-/-" in an
      // expectation differs from "0.00/0.00".
      rows.push_back(row + Stored(expenses->FieldByName("PREVENTIVOSPESEIMPONIBILE")) + "/" +
                     Stored(expenses->FieldByName("PREVENTIVOSPESEIVA")));
    }
    return rows;
  }
};

TEST_F(ExpenseImputationTest, EveryCodeAndOtherBonusGetsOneRowAndStaleRowsGo) {
  // Two units share the code TRAINATI1 and must end up in a single row, while each ALTRO
  // intervention needs its own, keyed "ALTRO|" plus the id AddIntervention returns. The ECOBONUS1
  // intervention and the second ALTRO one already have rows; the other codes get theirs from the
  // recalculation.
  AddIntervention("TRAINATI1", 1, {});
  AddIntervention("TRAINATI1", 2, {});
  AddIntervention("ECOBONUS1", 0, {});
  const int64_t newOther = AddIntervention("ALTRO", 2, {});
  const int64_t keptOther = AddIntervention("ALTRO", 0, {});
  const std::string kept = "ALTRO|" + std::to_string(keptOther);
  AddExpenseRow("ECOBONUS1", {{"PREVENTIVOSPESEIMPONIBILE", 100.0}, {"PREVENTIVOSPESEIVA", 22.0}});
  AddExpenseRow(kept, {{"PREVENTIVOSPESEIMPONIBILE", 12.0}, {"PREVENTIVOSPESEIVA", 2.64}});
  // One row for each way of being stale: a code without interventions, an id that belongs to no
  // ALTRO intervention, a zero id, an id that is not a number, and ALTRO without an id. The last
  // must go even though ALTRO interventions exist.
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
  // The TRAINATI1 row carries order 1 and unit 1 from the first of its two interventions; the new
  // ALTRO row carries order 4 and unit 2 from its own. The two kept rows still have the group
  // "Spese" and blank order, unit and description, so existing rows are not refreshed from their
  // intervention.
  EXPECT_EQ(Rows(), expected);
  // A second run changes nothing.
  RecalcExpenseImputation(*Doc, 1);
  EXPECT_EQ(Rows(), expected);
}

TEST_F(ExpenseImputationTest, ManualModeComparesTheRowsWithTheStagesExpenses) {
  struct Case {
    // Taxable amounts and VAT typed into the ECOBONUS1 and ECOBONUS2 rows. Their sums are what
    // gets compared: 600 + 399.99 gives the 999,99 quoted in the third case, and 132 + 80 gives
    // 212 against 220 in the fourth. When both sums are off, one combined text replaces the two
    // single ones and quotes no figures.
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
  // Were this row counted, the first case would add up to 1500 and 330 and raise a warning.
  AddExpenseRow("ALTRO|" + std::to_string(other), {{"PREVENTIVOSPESEIMPONIBILE", 500.0}, {"PREVENTIVOSPESEIVA", 110.0}});
  AddExpenseRow("ECOBONUS1", {});
  AddExpenseRow("ECOBONUS2", {});
  // Mode 0 is the manual one. The certification fee comes without a VAT column, so the 220 of VAT
  // is 200 + 20.
  SetDati({{"MODALITARIPARTIZIONESPESE", int32_t(0)}, {"PREVENTIVOSPESEPROFESSIONALI", 600.0},
           {"PREVENTIVOSPESEPROFESSIONALIIVAIMPORTO", 200.0}, {"PREVENTIVOVISTOCONFORMITA", 300.0},
           {"PREVENTIVOALTRESPESE", 100.0}, {"PREVENTIVOALTRESPESEIVAIMPORTO", 20.0}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Warning);
    {
      // The inner block ends the use of this table before the recalculation reads the posted
      // amounts.
      auto expenses = FixtureTable("SPESEPERINTERVENTO");
      for (expenses->First(); !expenses->Eof(); expenses->Next()) {
        const std::string code = expenses->FieldByName("CAMPO")->AsString();
        // rfind with position 0 can match only at the start, so this is a prefix test; it skips
        // the ALTRO row and leaves its 500 / 110 alone.
        if (code.rfind("ECOBONUS", 0) != 0) continue;
        const bool first = code == "ECOBONUS1";
        expenses->Edit();
        expenses->FieldByName("PREVENTIVOSPESEIMPONIBILE")->SetAsFloat(first ? c.Spese1 : c.Spese2);
        expenses->FieldByName("PREVENTIVOSPESEIVA")->SetAsFloat(first ? c.Iva1 : c.Iva2);
        expenses->Post();
      }
    }
    // A leftover text is planted so that the cases expecting no warning prove that the
    // recalculation clears it, not merely that it sets nothing.
    Doc->ImputationWarning = QStringLiteral("earlier");
    RecalcExpenseImputation(*Doc, 1);
    EXPECT_EQ(Doc->ImputationWarning, QString::fromUtf8(c.Warning));
  }
  // The other modes show no warning.
  SetDati({{"MODALITARIPARTIZIONESPESE", int32_t(1)}});
  // The last case left the combined warning in place, so an empty text here means that mode 1
  // erased it.
  RecalcExpenseImputation(*Doc, 1);
  EXPECT_TRUE(Doc->ImputationWarning.isEmpty());
}

// An imputation that extends the silent one, as the imputation window does.
class RecordingImputation : public SilentExpenseImputation {
 public:
  // Notes the stage and then hands over to the base class, so the rows are still synced and a test
  // can check both the call and its effect.
  void RecalcExpenseImputation(PraticaDocument& Window, int nTipo) override {
    Stages.push_back(nTipo);
    SilentExpenseImputation::RecalcExpenseImputation(Window, nTipo);
  }
  // Stage numbers in call order; a repeated or missing call shows up as a different length.
  std::vector<int> Stages;
};

TEST_F(ExpenseImputationTest, TheTotalsRunTheDocumentsImputationInModeTwoOnly) {
  RecordingImputation imputation;
  // The document is given the address of a local object, which therefore has to live through every
  // CalcolaTotaliInterventi call below.
  Doc->ExpenseImputation = &imputation;
  AddIntervention("ECOBONUS1", 0, {{"SAL2IMPONIBILE", 100.0}});
  SetDati({{"MODALITARIPARTIZIONESPESE", int32_t(2)}});
  Doc->CalcolaTotaliInterventi(3, false, false);
  EXPECT_EQ(imputation.Stages, std::vector<int>{3});
  // The row exists, so the base class did its work too. Its amounts are dashes because Rows()
  // reads the PREVENTIVO columns and this run was for stage 3.
  EXPECT_EQ(Rows(), (Texts{"Gruppo ECOBONUS1|ECOBONUS1|1|0|Lavori ECOBONUS1|-/-"}));
  for (int mode : {0, 1}) {
    SetDati({{"MODALITARIPARTIZIONESPESE", int32_t(mode)}});
    Doc->CalcolaTotaliInterventi(3, false, false);
  }
  // Still the single 3 of the mode 2 run: modes 0 and 1 added no call.
  EXPECT_EQ(imputation.Stages, std::vector<int>{3});
}

// Mode 2 over the fixture's tables: the rows are synced and computed by
// RecalcExpenseImputation, the warnings read from ExpenseImputation itself.
class ExpenseImputationModeTwoTest : public ExpenseImputationTest {
 protected:
  // The base SetUp comes first because SetDati needs the tables it prepares. Later SetDati calls
  // in these tests leave the mode out and rely on this value staying.
  void SetUp() override {
    ExpenseImputationTest::SetUp();
    SetDati({{"MODALITARIPARTIZIONESPESE", int32_t(2)}});
  }
  // The stored Prefix + Suffixes of the expense row of Campo.
  Texts Row(const std::string& Campo, const Texts& Suffixes, const std::string& Prefix = "PREVENTIVO") {
    auto expenses = FixtureTable("SPESEPERINTERVENTO");
    for (expenses->First(); !expenses->Eof(); expenses->Next()) {
      if (expenses->FieldByName("CAMPO")->AsString() != Campo) continue;
      Texts values;
      for (const std::string& s : Suffixes) values.push_back(Stored(expenses->FieldByName(Prefix + s)));
      return values;
    }
    // A missing row yields a text that cannot equal the expected amounts, so the failure message
    // names the row instead of showing an empty list.
    return {"no row " + Campo};
  }
  // Stores category shares as text, a category code followed by its percentage and a semicolon,
  // with a comma for decimals, as in "EDI50;TER49,99;". If Campo has no row nothing is written, so
  // a recalculation must have created the row first.
  void SetShares(const std::string& Campo, const std::string& Shares) {
    auto expenses = FixtureTable("SPESEPERINTERVENTO");
    for (expenses->First(); !expenses->Eof(); expenses->Next())
      if (expenses->FieldByName("CAMPO")->AsString() == Campo) {
        expenses->Edit();
        expenses->FieldByName("CATEGORIETARIFFARIO")->SetAsString(Shares);
        expenses->Post();
      }
  }
  // Runs the calculation directly to get at its Outcome, which RecalcExpenseImputation does not
  // hand to these tests. The tables are locals so that they outlive the object working on them.
  // nTipo 1 is the estimate, 2 the first S.A.L. stage.
  ExpenseImputation::Outcome Computed(int nTipo = 1) {
    auto interventions = FixtureTable("INTERVENTI");
    auto expenses = FixtureTable("SPESEPERINTERVENTO");
    return ExpenseImputation(*interventions, *expenses, *Doc->CorvaneTableDATI, nTipo).FieldIMPORTIChange();
  }
};

TEST_F(ExpenseImputationModeTwoTest, OneInterventionSplitBetweenBuildingAndElectricalWorks) {
  AddIntervention("ECOBONUS1", 0, {{"PREVENTIVOIMPONIBILE", 50000.0}, {"PREVENTIVOIVA", 5000.0}});
  // The first run only serves to create the row that SetShares edits; the second, after the fees
  // are set, produces the amounts checked.
  RecalcExpenseImputation(*Doc, 1);
  SetShares("ECOBONUS1", "EDI70;ELE30;");
  SetDati({{"PREVENTIVOSPESEEDILIIMPORTO", 3500.0}, {"PREVENTIVOSPESEEDILIIVA", 770.0},
           {"PREVENTIVOSPESEIMPELETTRICOIMPORTO", 1500.0}, {"PREVENTIVOSPESEIMPELETTRICOIVA", 330.0},
           {"PREVENTIVOSPESEPROFESSIONALI", 5000.0}, {"PREVENTIVOSPESEPROFESSIONALIIVAIMPORTO", 1100.0}});
  RecalcExpenseImputation(*Doc, 1);
  // Works are split by share: 70% of 50000 is 35000 and 30% is 15000, and the VAT of 5000 splits
  // into 3500 and 1500. As the only intervention it takes each category fee whole, so its
  // professional fees are 3500 + 1500 = 5000 and 770 + 330 = 1100 of VAT. The thermal column stays
  // empty for lack of a share.
  EXPECT_EQ(Row("ECOBONUS1", {"EDIIMPONIBILE", "EDIIVA", "ELEIMPONIBILE", "ELEIVA", "TERIMPONIBILE", "SPESEEDIIMPONIBILE",
                              "SPESEEDIIVA", "SPESEELEIMPONIBILE", "SPESEELEIVA", "SPESEPROFIMPONIBILE", "SPESEPROFIVA",
                              "SPESEIMPONIBILE", "SPESEIVA"}),
            (Texts{"35000.00", "3500.00", "15000.00", "1500.00", "-", "3500.00", "770.00", "1500.00", "330.00",
                   "5000.00", "1100.00", "5000.00", "1100.00"}));
  const ExpenseImputation::Outcome outcome = Computed();
  EXPECT_DOUBLE_EQ(outcome.FeesTaxable, 5000);
  EXPECT_DOUBLE_EQ(outcome.FeesVat, 1100);
  // No warning, because the imputed 5000 and 1100 equal the professional fees entered in DATI.
  EXPECT_EQ(outcome.FeesWarning, QString());
  EXPECT_EQ(outcome.CategoryWarning, QString());
}

TEST_F(ExpenseImputationModeTwoTest, BuildingFeesFollowTheBuildingWorksAndUnitsAddUp) {
  AddIntervention("ECOBONUS1", 0, {{"PREVENTIVOIMPONIBILE", 20000.0}});
  AddIntervention("ECOBONUS2", 0, {{"PREVENTIVOIMPONIBILE", 60000.0}});
  // Units of 1000, 2000 and 3000, together 6000, which brings all the works to the 86000 set as
  // total below.
  for (int unit = 1; unit <= 3; ++unit) AddIntervention("TRAINATI1", unit, {{"PREVENTIVOIMPONIBILE", 1000.0 * unit}});
  RecalcExpenseImputation(*Doc, 1);
  SetShares("ECOBONUS1", "EDI100;");
  SetShares("ECOBONUS2", "EDI50;TER50;");
  SetShares("TRAINATI1", "STR100;");
  SetDati({{"PREVENTIVOSPESEEDILIIMPORTO", 5000.0}, {"PREVENTIVOSPESEIMPTERMICOIMPORTO", 1200.0},
           {"PREVENTIVOSPESESTRUTTURALIIMPORTO", 300.0}, {"PREVENTIVOTOTALEINTERVENTI", 86000.0},
           {"PREVENTIVOVISTOCONFORMITA", 860.0}});
  RecalcExpenseImputation(*Doc, 1);
  const Texts columns = {"SPESEPROFIMPONIBILE", "SPESEVISTOIMPONIBILE", "SPESEIMPONIBILE"};
  // Building works are 20000 here and 30000 in ECOBONUS2 (half of 60000), so the 5000 fee splits
  // into 2000 and 3000. The certification fee follows the whole works instead: 860 over 86000 is
  // 1%, hence 200.
  EXPECT_EQ(Row("ECOBONUS1", columns), (Texts{"2000.00", "200.00", "2200.00"}));
  // 3000 of the building fee plus the entire thermal fee of 1200, since no other row has thermal
  // works; then 1% of 60000 for the certification.
  EXPECT_EQ(Row("ECOBONUS2", columns), (Texts{"4200.00", "600.00", "4800.00"}));
  // One row for the three units, whose works come from all three.
  EXPECT_EQ(Row("TRAINATI1", {"STRIMPONIBILE", "SPESESTRIMPONIBILE", "SPESEVISTOIMPONIBILE"}),
            (Texts{"6000.00", "300.00", "60.00"}));
  EXPECT_EQ(Rows().size(), 3u);
}

TEST_F(ExpenseImputationModeTwoTest, SharesOffAHundredAndZeroDivisorsClear) {
  AddIntervention("ECOBONUS1", 0, {{"PREVENTIVOIMPONIBILE", 10000.0}, {"PREVENTIVOIVA", 1000.0}});
  AddIntervention("ECOBONUS2", 0, {{"PREVENTIVOIMPONIBILE", 10000.0}, {"PREVENTIVOIVA", 1000.0}});
  RecalcExpenseImputation(*Doc, 1);
  SetShares("ECOBONUS1", "EDI50;TER50;");
  SetShares("ECOBONUS2", "EDI100;");
  SetDati({{"PREVENTIVOSPESEEDILIIMPORTO", 900.0}, {"PREVENTIVOSPESEIMPTERMICOIMPORTO", 400.0},
           {"PREVENTIVOSPESESTRUTTURALIIMPORTO", 700.0}, {"PREVENTIVOTOTALEINTERVENTI", 20000.0},
           {"PREVENTIVOALTRESPESE", 200.0}, {"PREVENTIVOTOTALEINTERVENTIIVAIMPORTO", 2000.0},
           {"PREVENTIVOALTRESPESEIVAIMPORTO", 44.0}});
  RecalcExpenseImputation(*Doc, 1);
  const Texts works = {"EDIIMPONIBILE", "EDIIVA", "TERIMPONIBILE", "TERIVA", "ELEIMPONIBILE", "ELEIVA", "STRIMPONIBILE",
                       "STRIVA"};
  EXPECT_EQ(Row("ECOBONUS1", works), (Texts{"5000.00", "500.00", "5000.00", "500.00", "-", "-", "-", "-"}));
  // Other expenses follow the intervention's part of the works total, 200 * 10000 / 20000, and
  // their VAT follows the VAT totals, 44 * 1000 / 2000.
  EXPECT_EQ(Row("ECOBONUS1", {"SPESEALTREIMPONIBILE", "SPESEALTREIVA"}), (Texts{"100.00", "22.00"}));
  // Building fees 900 over 5000 + 10000 of building works; no structural
  // works, so no structural share, whatever the fee.
  EXPECT_EQ(Row("ECOBONUS2", {"SPESEEDIIMPONIBILE", "SPESESTRIMPONIBILE"}), (Texts{"600.00", "-"}));

  // 50 + 49,99 is not 100: the row's eight category works go, and with them
  // its category fees (0 of the building fees; none of the thermal ones,
  // whose works sum is now 0).
  SetShares("ECOBONUS1", "EDI50;TER49,99;");
  // No works total: the other expenses are cleared, not divided by 0.
  SetDati({{"PREVENTIVOTOTALEINTERVENTI", 0.0}, {"PREVENTIVOTOTALEINTERVENTIIVAIMPORTO", 0.0}});
  RecalcExpenseImputation(*Doc, 1);
  EXPECT_EQ(Row("ECOBONUS1", works), Texts(8, "-"));
  // A zero numerator and a zero divisor give different results: no building works out of 10000
  // stores 0.00, while a thermal works sum of 0 clears the field.
  EXPECT_EQ(Row("ECOBONUS1", {"SPESEEDIIMPONIBILE", "SPESETERIMPONIBILE", "SPESEPROFIMPONIBILE"}),
            (Texts{"0.00", "-", "0.00"}));
  // ECOBONUS2 now holds all the building works, so its part of the 900 rises from 600 to the full
  // amount.
  EXPECT_EQ(Row("ECOBONUS2", {"SPESEEDIIMPONIBILE", "SPESEALTREIMPONIBILE", "SPESEALTREIVA", "SPESEIMPONIBILE"}),
            (Texts{"900.00", "-", "-", "900.00"}));
}

TEST_F(ExpenseImputationModeTwoTest, TypedOtherBonusAmountsStay) {
  AddIntervention("ECOBONUS1", 0, {{"PREVENTIVOIMPONIBILE", 1000.0}});
  const int64_t other = AddIntervention("ALTRO", 0, {{"PREVENTIVOIMPONIBILE", 3000.0}});
  const std::string altro = "ALTRO|" + std::to_string(other);
  RecalcExpenseImputation(*Doc, 1);
  SetShares("ECOBONUS1", "EDI100;");
  {
    auto expenses = FixtureTable("SPESEPERINTERVENTO");
    for (expenses->First(); !expenses->Eof(); expenses->Next())
      if (expenses->FieldByName("CAMPO")->AsString() == altro) {
        expenses->Edit();
        // Only the two totals are typed; the row gets no category shares, so no category fee can
        // reach it.
        Write(*expenses, {{"PREVENTIVOSPESEIMPONIBILE", 250.0}, {"PREVENTIVOSPESEIVA", 55.0}});
        expenses->Post();
      }
  }
  SetDati({{"PREVENTIVOSPESEEDILIIMPORTO", 800.0}});
  RecalcExpenseImputation(*Doc, 1);
  // In mode 2 the total of a coded row is computed from its parts, but an ALTRO row keeps what was
  // typed.
  EXPECT_EQ(Row(altro, {"SPESEIMPONIBILE", "SPESEIVA"}), (Texts{"250.00", "55.00"}));
  EXPECT_EQ(Row("ECOBONUS1", {"SPESEIMPONIBILE"}), (Texts{"800.00"}));
}

TEST_F(ExpenseImputationModeTwoTest, EstimateWarnings) {
  // The same works in the estimate and in the first S.A.L. columns, so both stages calculate on
  // equal data.
  AddIntervention("ECOBONUS1", 0, {{"PREVENTIVOIMPONIBILE", 1000.0}, {"SAL1IMPONIBILE", 1000.0}});
  RecalcExpenseImputation(*Doc, 1);
  SetShares("ECOBONUS1", "EDI60;TER40;");
  // The cases build on one another: SetDati changes just the columns named, so the thermal fee of
  // 100 from the first case still counts in the second, where 500 + 100 + 300 matches the 900 of
  // professional fees. In the third, a fee of 0 against a 40% thermal share raises the thermal
  // text, listed before the structural one. The last expects 900 and 10 of VAT where 800 and 0 are
  // imputed.
  const struct {
    ColumnValues Dati;
    const char* Category;
    const char* Fees;
  } cases[] = {
      {{{"SPESEEDILIIMPORTO", 500.0}, {"SPESEIMPTERMICOIMPORTO", 100.0}, {"SPESEIMPTERMICOIVA", 0.0},
        {"SPESESTRUTTURALIIMPORTO", 0.0}, {"SPESEPROFESSIONALI", 600.0}},
       "", ""},
      {{{"SPESESTRUTTURALIIMPORTO", 300.0}, {"SPESEPROFESSIONALI", 900.0}},
       "Nessuno degli interventi ha una percentuale di ripartizione per le opere strutturali", ""},
      {{{"SPESEIMPTERMICOIMPORTO", 0.0}, {"SPESEPROFESSIONALI", 800.0}},
       "Specificare gli importi: uno o più interventi hanno impostato una % di ripartizione per le opere termotecniche\n"
       "Nessuno degli interventi ha una percentuale di ripartizione per le opere strutturali",
       ""},
      {{{"SPESEPROFESSIONALI", 900.0}, {"SPESEPROFESSIONALIIVAIMPORTO", 10.0}},
       "Specificare gli importi: uno o più interventi hanno impostato una % di ripartizione per le opere termotecniche\n"
       "Nessuno degli interventi ha una percentuale di ripartizione per le opere strutturali",
       "Il totale imponibile e il totale dell'IVA sono differenti da quanto indicato nel quadro economico"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Category);
    ColumnValues dati;
    for (const auto& [name, value] : c.Dati) {
      // Each value goes to both stages, so the empty category warning for stage 2 comes from the
      // stage itself and not from missing amounts.
      dati.push_back({"PREVENTIVO" + name, value});
      dati.push_back({"SAL1" + name, value});
    }
    SetDati(dati);
    const ExpenseImputation::Outcome estimate = Computed(1);
    EXPECT_EQ(estimate.CategoryWarning, QString::fromUtf8(c.Category));
    EXPECT_EQ(estimate.FeesWarning, QString::fromUtf8(c.Fees));
    // A S.A.L. stage shows no category warning.
    EXPECT_EQ(Computed(2).CategoryWarning, QString());
  }
}

}  // namespace
}  // namespace arv
