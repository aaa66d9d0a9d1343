// The dossier predicates of a window, on its engine tables INTERVENTI and
// UNITA, and the currency text from the settings table in the system folder.
#include <gtest/gtest.h>

#include "app/store/dossier_predicates.h"
#include "app/store/italian_format.h"
#include "app/store/program_info.h"
#include "dossier_engine_fixture.h"

namespace arv {
namespace {

class DossierPredicatesOnEngineTables : public DossierEngineTest {
 protected:
  void SetUp() override {
    DossierEngineTest::SetUp();
    Run("CREATE TABLE INTERVENTI (IDUNICO AUTOINC, CAMPO VARCHAR(30), CODICEINTERVENTOADE INTEGER, "
        "PREVENTIVOIMPONIBILE DECIMAL(12,2), PRIMARY KEY (IDUNICO))");
    Run("CREATE TABLE UNITA (IDUNICO AUTOINC, SOGGETTOPASSIVOIVA BOOLEAN, PRIMARY KEY (IDUNICO))");
    // AnyUnitVatSubject asks for this index by name, so UNITA has to carry it even though the
    // primary key already covers the same column.
    Run("CREATE INDEX CodIndex ON UNITA (IDUNICO)");
  }
  // Both texts go into the statement as they are. Campo sits between quotes without escaping, so
  // it must not hold an apostrophe, and Amount has to be a bare SQL number such as 1000.25.
  void AddIntervention(const std::string& Campo, int Ade, const std::string& Amount) {
    Run("INSERT INTO INTERVENTI (CAMPO, CODICEINTERVENTOADE, PREVENTIVOIMPONIBILE) VALUES ('" + Campo + "', " +
        std::to_string(Ade) + ", " + Amount + ")");
  }
  void AddUnit(bool VatSubject) {
    Run(std::string("INSERT INTO UNITA (SOGGETTOPASSIVOIVA) VALUES (") + (VatSubject ? "TRUE" : "FALSE") + ")");
  }
  // The INTERVENTI rows of every group.
  void AddEveryGroup() {
    // The amounts give each group its own total, so a row counted in the wrong group changes the
    // result. Group 1 is 1000.25 + 2000 = 3000.25, group 2 is 300, group 3 is 40.5 + 4 = 44.5 and
    // group 4 is 0.5 + 0.25 = 0.75, together 3345.5.
    AddIntervention("ECOBONUS1", 0, "1000.25");
    AddIntervention("SISMABONUS", 0, "2000");
    AddIntervention("TRAINATICOMUNI2", 0, "300");
    AddIntervention("TRAINATI1", 0, "40.5");
    AddIntervention("TRAINATI12", 0, "4");
    AddIntervention("ALTRO", 17, "0.5");
    AddIntervention("ALTRI", 18, "0.25");
  }
};

TEST_F(DossierPredicatesOnEngineTables, SumsByGroupThroughTheGroupFilter) {
  AddEveryGroup();
  struct Case {
    int Group;
    double Sum;
  };
  // The numbers 0, 7 and -1 name no group and give the sum over the whole table.
  const Case cases[] = {{1, 3000.25}, {2, 300}, {3, 44.5}, {4, 0.75}, {0, 3345.5}, {7, 3345.5}, {-1, 3345.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Group);
    EXPECT_DOUBLE_EQ(SumInterventionsByGroup(Form(), "PREVENTIVOIMPONIBILE", c.Group), c.Sum);
  }
  // An exclusive open fails while another cursor holds the table, so this shows that each sum
  // closed the table it opened for itself.
  EXPECT_TRUE(OpensExclusively("INTERVENTI"));
}

TEST_F(DossierPredicatesOnEngineTables, AGroupWithoutRowsSumsToZero) {
  // This code also begins with TRAINATI, so group 3 gives 0 only when its filter leaves the
  // TRAINATICOMUNI rows out. Group 2 is not in the loop because its sum would be 12.
  AddIntervention("TRAINATICOMUNI5", 0, "12");
  for (int group : {1, 3, 4}) {
    SCOPED_TRACE(group);
    EXPECT_EQ(SumInterventionsByGroup(Form(), "PREVENTIVOIMPONIBILE", group), 0.0);
  }
}

TEST_F(DossierPredicatesOnEngineTables, PresenceTestsLocateExactValues) {
  // Each of these four rows misses by one thing: the agency code, the CAMPO, the letter case or an
  // extra digit. A search by prefix or without regard to case would wrongly find one.
  AddIntervention("ALTRO", 17, "1");
  AddIntervention("ALTRI", 18, "1");
  AddIntervention("sismabonus", 0, "1");
  AddIntervention("SISMABONUS2", 0, "1");
  EXPECT_FALSE(HasAltroAde18Intervention(Form()));
  EXPECT_FALSE(HasSismabonusIntervention(Form()));
  AddIntervention("ALTRO", 18, "1");
  AddIntervention("SISMABONUS", 0, "1");
  EXPECT_TRUE(HasAltroAde18Intervention(Form()));
  EXPECT_TRUE(HasSismabonusIntervention(Form()));
  EXPECT_TRUE(OpensExclusively("INTERVENTI"));
}

TEST_F(DossierPredicatesOnEngineTables, FailuresReachTheCallerAndFreeTheOwnTable) {
  AddEveryGroup();
  EXPECT_THROW(SumInterventionsByGroup(Form(), "MANCANTE", 1), corvane::EDatabaseError);
  // The table has to be released on the failing path too, or the window would keep it locked after
  // the error.
  EXPECT_TRUE(OpensExclusively("INTERVENTI"));

  corvane::TTestFolder empty;
  DossierWindowTables elsewhere = Form();
  elsewhere.WorkingFolder = empty.Path();
  EXPECT_EQ(corvane::RaisedCode([&] { HasSismabonusIntervention(elsewhere); }), 11010);
  // Group 0 has no filter text, yet the missing table still raises instead of giving a sum of 0.
  EXPECT_EQ(corvane::RaisedCode([&] { SumInterventionsByGroup(elsewhere, "PREVENTIVOIMPONIBILE", 0); }), 11010);
}

TEST_F(DossierPredicatesOnEngineTables, VatSubjectOpensTheLookupTableOnCodIndex) {
  EXPECT_FALSE(AnyUnitVatSubject(Form()));
  // Unlike the sums, this predicate works on the window's own lookup table and leaves it open
  // after the call.
  ASSERT_TRUE(UnitsLookup->Active());
  EXPECT_EQ(UnitsLookup->TableName(), "UNITA");
  EXPECT_EQ(UnitsLookup->IndexName(), "CodIndex");
}

TEST_F(DossierPredicatesOnEngineTables, VatSubjectStopsAfterTheRowThatAnswers) {
  AddUnit(false);
  AddUnit(true);
  AddUnit(false);
  EXPECT_TRUE(AnyUnitVatSubject(Form()));
  // The second row gives the answer, but the cursor has already moved on to the third when the
  // loop ends. Code that reads the lookup table afterwards finds the row after the VAT subject.
  EXPECT_EQ(UnitsLookup->FieldByName("IDUNICO")->AsInteger(), 3);
}

TEST_F(DossierPredicatesOnEngineTables, VatSubjectRefreshesAnOpenLookupTable) {
  AddUnit(false);
  EXPECT_FALSE(AnyUnitVatSubject(Form()));
  AddUnit(true);
  int refreshes = 0, opens = 0;
  // The handlers are hooked after the first call, so the opening it did is not counted. The second
  // call must see the row added meanwhile by a refresh, without closing and opening again.
  UnitsLookup->AfterRefresh = [&refreshes](corvane::TDataSet*) { ++refreshes; };
  UnitsLookup->AfterOpen = [&opens](corvane::TDataSet*) { ++opens; };
  EXPECT_TRUE(AnyUnitVatSubject(Form()));
  EXPECT_EQ(refreshes, 1);
  EXPECT_EQ(opens, 0);
}

TEST_F(DossierPredicatesOnEngineTables, CurrencyTextFromTheSettingsTableOfTheSystemFolder) {
  Run("CREATE TABLE IMPOSTAZIONI (STAMPAEUROESTESO BOOLEAN, USESKIN BOOLEAN)");
  Run("INSERT INTO IMPOSTAZIONI (STAMPAEUROESTESO) VALUES (TRUE)");
  const QString system = QString::fromStdString(Folder.Path());
  LoadCurrencyText(system);
  EXPECT_EQ(ItalianFormat::CurrencyText(), "Euro");
  EXPECT_TRUE(OpensExclusively("IMPOSTAZIONI"));
  Run("UPDATE IMPOSTAZIONI SET STAMPAEUROESTESO = FALSE");
  LoadCurrencyText(system);
  EXPECT_EQ(ItalianFormat::CurrencyText(), "€");

  // The text is set to a known value first, so that a failed load that cleared or replaced it
  // would show.
  ItalianFormat::SetCurrencyText(QStringLiteral("Euro"));
  corvane::TTestFolder empty;
  EXPECT_EQ(corvane::RaisedCode([&] { LoadCurrencyText(QString::fromStdString(empty.Path())); }), 11010);
  EXPECT_EQ(ItalianFormat::CurrencyText(), "Euro");
  // The currency text is shared by the whole process, so it is put back for the tests that run
  // later.
  ItalianFormat::SetCurrencyText(QStringLiteral("€"));
}

}  // namespace
}  // namespace arv
