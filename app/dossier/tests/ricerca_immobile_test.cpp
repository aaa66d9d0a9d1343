// The unit search: the filled boxes only, exact in case and length, the
// message when nothing matches, and OK disabled while all boxes are empty.
#include <gtest/gtest.h>

#include <ostream>

#include <QLineEdit>
#include <QPushButton>

#include "app/dossier/ricerca_immobile_form.h"
#include "app/testing/fake_app_services.h"
#include "engine/dataset/corvane_table.h"
#include "engine_fixture.h"

namespace arv {
namespace {

// Fixture with a MEMORY table of four units, its cursor on the first row. A test fills the boxes
// of the logic, directly or through the form, and presses OK; a successful search leaves the
// cursor of Units on the unit found, so the tests read the answer from the current record, and the
// messages from the fake services.
class RicercaImmobileTest : public corvane::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Units.SetDatabaseName("MEMORY");
    Units.SetTableName("UNITARICERCA");
    Units.FieldDefs().Add("DESCRIZIONE", corvane::ftString, 20);
    // The three search fields are text, so values such as "B" and "A" fit and letter case and
    // trailing spaces can matter.
    for (const char* name : {"FOGLIO", "MAPPALE", "SUB"}) Units.FieldDefs().Add(name, corvane::ftString, 10);
    Units.CreateTable();
    Units.Open();
    // The columns are DESCRIZIONE, FOGLIO, MAPPALE and SUB. Values repeat on purpose: Negozio and
    // Alloggio differ only in SUB among the search fields, and Alloggio and Box share SUB "2".
    const char* rows[][4] = {{"Negozio", "1", "10", "1"}, {"Alloggio", "1", "10", "2"},
                             {"Box", "2", "20", "2"},     {"Cantina", "B", "100", "A"}};
    for (const auto& row : rows) {
      Units.Append();
      Units.FieldByName("DESCRIZIONE")->SetAsString(row[0]);
      Units.FieldByName("FOGLIO")->SetAsString(row[1]);
      Units.FieldByName("MAPPALE")->SetAsString(row[2]);
      Units.FieldByName("SUB")->SetAsString(row[3]);
      Units.Post();
    }
    // Appending leaves the cursor on the last row, so it is put back to the start.
    Units.First();
  }
  void TearDown() override {
    Units.Close();
    Units.DeleteTable();
    EngineTest::TearDown();
  }

  FakeAppServices Services;
  corvane::TCorvaneTable Units{nullptr};
};

struct SearchCase {
  // An empty string leaves that box out of the search. Numero is compared with the MAPPALE field.
  const char *Foglio, *Numero, *Sub;
  const char* Found;  // nullptr: "Immobile non trovato"
};
// Lets a failing case print as, for example, [1|10|1] instead of raw bytes. GoogleTest finds it by
// argument lookup, so it must stay in the namespace of SearchCase.
void PrintTo(const SearchCase& c, std::ostream* os) { *os << '[' << c.Foglio << '|' << c.Numero << '|' << c.Sub << ']'; }

class Searches : public RicercaImmobileTest, public testing::WithParamInterface<SearchCase> {};

TEST_P(Searches, FindTheFirstUnitWithExactlyTheFilledValues) {
  const SearchCase& c = GetParam();
  RicercaImmobileLogic logic(Services, Units);
  logic.Foglio = QString::fromUtf8(c.Foglio);
  logic.Numero = QString::fromUtf8(c.Numero);
  logic.Sub = QString::fromUtf8(c.Sub);
  ASSERT_TRUE(logic.OkEnabled());
  EXPECT_EQ(logic.Ok(), c.Found != nullptr);
  // lResult has to agree with the value Ok returns.
  EXPECT_EQ(logic.lResult, c.Found != nullptr);
  if (c.Found) {
    EXPECT_EQ(Units.FieldByName("DESCRIZIONE")->AsString(), c.Found);
    EXPECT_TRUE(Services.Dialogs().empty());
  } else {
    ASSERT_EQ(Services.Dialogs().size(), 1u);
    EXPECT_EQ(Services.Dialogs().front().Text, QStringLiteral("Immobile non trovato."));
  }
}

// SUB "2" matches two rows and the first, Alloggio, wins. The failures each test one rule: "1"
// with "3" are not on one row, "b" is not "B", "1" is not a prefix match for "10", and "A " with a
// space is not "A".
INSTANTIATE_TEST_SUITE_P(Cases, Searches,
                         testing::Values(SearchCase{"", "", "2", "Alloggio"}, SearchCase{"2", "", "", "Box"},
                                         SearchCase{"1", "10", "1", "Negozio"}, SearchCase{"", "20", "2", "Box"},
                                         SearchCase{"1", "", "3", nullptr}, SearchCase{"b", "", "", nullptr},
                                         SearchCase{"", "1", "", nullptr}, SearchCase{"", "", "A ", nullptr},
                                         SearchCase{"B", "100", "A", "Cantina"}));

TEST_F(RicercaImmobileTest, OkIsDisabledWhileEveryBoxIsEmpty) {
  RicercaImmobileLogic logic(Services, Units);
  EXPECT_FALSE(logic.OkEnabled());
  // Ok called with nothing filled fails silently, unlike a search without a match, which shows a
  // message.
  EXPECT_FALSE(logic.Ok());
  EXPECT_TRUE(Services.Dialogs().empty());
  logic.Sub = QStringLiteral("1");
  EXPECT_TRUE(logic.OkEnabled());
}

TEST_F(RicercaImmobileTest, FormStaysOpenUntilAUnitIsFound) {
  RicercaImmobileLogic logic(Services, Units);
  TRicercaImmobileForm form(logic);
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Ricerca immobile"));
  EXPECT_FALSE(form.cxButtonOK->isEnabled());
  // No row has SUB "9", so OK gives one message and the dialog is not accepted; the same form then
  // accepts "2".
  form.cxTextEditSUB->setText(QStringLiteral("9"));
  ASSERT_TRUE(form.cxButtonOK->isEnabled());
  form.cxButtonOK->click();
  EXPECT_EQ(form.result(), QDialog::Rejected) << "not closed";
  EXPECT_EQ(Services.Dialogs().size(), 1u);
  form.cxTextEditSUB->setText(QStringLiteral("2"));
  form.cxButtonOK->click();
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_EQ(Units.FieldByName("DESCRIZIONE")->AsString(), "Alloggio");
  form.cxTextEditSUB->clear();
  EXPECT_FALSE(form.cxButtonOK->isEnabled());
}

}  // namespace
}  // namespace arv
