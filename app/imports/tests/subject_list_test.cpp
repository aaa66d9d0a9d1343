// The subject list over a fee program's SOGGETTI made in a temporary data
// folder, copying into a dossier's SOGGETTI: the
// registered office and the telephones, the clients-only range, the quick
// search, and the form once through its widgets offscreen.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <map>

#include "app/imports/elenco_soggetti_form.h"
#include "app/imports/subject_list_logic.h"
#include "app/store/dossier_creation.h"
#include "app/testing/fake_app_services.h"
#include "engine/dataset/corvane_table.h"
#include "engine/storage/tests/test_folder.h"
#include "engine_fixture.h"
#include "fee_program_fixture.h"

namespace arv {
namespace {

// Copies clients from the fee program's folder into a dossier's SOGGETTI, with the two tables in
// separate folders under one temporary root. Tests on the logic call FormShow to open the client
// list, move it with the search text, and hand bookmarks to CopyClients; the form tests reach the
// same result through keys and clicks. The open subjects table is shared: the code under test
// appends to it and the tests read the outcome from it.
class SubjectListTest : public corvane::EngineTest {
 protected:
  // The dossier's table must exist on disk before subjects can open it, so a temporary table
  // object defines and creates it first.
  void SetUp() override {
    EngineTest::SetUp();
    MakeFeeProgramClients(Kpl());
    // The dossier's subjects.
    corvane::TCorvaneTable made(nullptr);
    made.SetDatabaseName(Dossier());
    made.SetTableName("SOGGETTI");
    DefineSoggettiFields(made.FieldDefs(), made.IndexDefs());
    made.CreateTable();
    subjects.SetDatabaseName(Dossier());
    subjects.SetTableName("SOGGETTI");
    subjects.Open();
  }
  // subjects is a member and would outlive TearDown, so it is closed by hand while the engine is
  // still up.
  void TearDown() override {
    subjects.Close();
    EngineTest::TearDown();
  }
  // Creates the folder on demand; repeated calls are harmless because create_directories accepts
  // an existing folder.
  std::string Kpl() const {
    std::filesystem::create_directories(Root / "kpl");
    return Root / "kpl";
  }
  std::string Dossier() const {
    std::filesystem::create_directories(Root / "pratica");
    return Root / "pratica";
  }
  // The subject named Name, field by field.
  std::string Field(const std::string& Name, const char* FieldName) {
    // Scans from the first row and stops at the first match, so with duplicates the earliest row
    // in table order answers. The cursor stays on that row.
    for (subjects.First(); !subjects.Eof(); subjects.Next())
      if (subjects.FieldByName("COGNOME-RAGSOC")->AsString() == Name) return subjects.FieldByName(FieldName)->AsString();
    // Records a failure and returns an empty text instead of throwing, so a loop over expectations
    // goes on to its other cases.
    ADD_FAILURE() << Name << " not copied";
    return {};
  }
  // Follows the table's current order, so comparing the result checks order as well as content. It
  // leaves the cursor at the end.
  std::vector<std::string> Names(corvane::TDataSet& Table) {
    std::vector<std::string> out;
    for (Table.First(); !Table.Eof(); Table.Next()) out.push_back(Table.FieldByName("COGNOME-RAGSOC")->AsString());
    return out;
  }
  // The bookmark of the client Name.
  corvane::TBookmark Client(SubjectListLogic& Logic, const std::string& Name) {
    // Needs FormShow to have run. A prefix is enough: "Edilnova" finds "Edilnova S.r.l.". On a
    // miss the list does not move, so the bookmark returned would be that of the previous row; the
    // expectation reports this.
    EXPECT_TRUE(Logic.SetSearchText(QString::fromStdString(Name)));
    return Logic.Clients().Bookmark();
  }

  // Declared first so that it is destroyed last, after the table that has files in it.
  corvane::TTestFolder Root;
  FakeAppServices services;
  corvane::TCorvaneTable subjects{nullptr};
};

TEST_F(SubjectListTest, OnlyClientsAreListedAndTheClientsTableIsOnlyRead) {
  SubjectListLogic logic(services, subjects, QString::fromStdString(Kpl()));
  logic.FormShow();
  EXPECT_EQ(Names(logic.Clients()), (std::vector<std::string>{"Edilnova S.r.l.", "Rosati", "Rossi"}));
  EXPECT_TRUE(logic.Clients().ReadOnly());
  // The busy state entered while opening must be balanced by the time FormShow returns.
  EXPECT_EQ(services.BusyDepth(), 0);
}

TEST_F(SubjectListTest, ACompanyTakesItsOfficeAPersonItsHomeAndTheMobileFollowsTheTelephone) {
  SubjectListLogic logic(services, subjects, QString::fromStdString(Kpl()));
  logic.FormShow();
  // Each search moves the list, so the bookmarks must remain usable after the cursor has left
  // their rows.
  const std::vector<corvane::TBookmark> chosen = {Client(logic, "Edilnova"), Client(logic, "Rossi"),
                                                  Client(logic, "Rosati")};
  EXPECT_EQ(logic.CopyClients(chosen), 3);
  EXPECT_EQ(subjects.RecordCount(), 3);

  struct Expected {
    const char* Name;
    const char* Field;
    const char* Value;
  };
  // Rossi's two numbers come out joined by " - ", while Rosati's single number has no separator.
  const Expected cases[] = {
      {"Edilnova S.r.l.", "LDIRES", "MILANO"},  {"Edilnova S.r.l.", "PDIRES", "MI"},
      {"Edilnova S.r.l.", "IDIRES", "Via Dante"}, {"Edilnova S.r.l.", "NCIVICODIRES", "7"},
      {"Edilnova S.r.l.", "CAPDIRES", "20121"}, {"Edilnova S.r.l.", "NAZIONEDIRES", "italiana"},
      {"Edilnova S.r.l.", "TELEFONO", "02 1234"}, {"Edilnova S.r.l.", "EMAIL", "info@edilnova.it"},
      {"Edilnova S.r.l.", "LEGALI", "Conti Marco"}, {"Rossi", "LDIRES", "ROMA"},
      {"Rossi", "PDIRES", "RM"},                {"Rossi", "NOME", "Mario"},
      {"Rossi", "TELEFONO", "06 5555 - 333 1111"}, {"Rosati", "TELEFONO", "347 2222"},
  };
  for (const Expected& c : cases) EXPECT_EQ(Field(c.Name, c.Field), c.Value) << c.Name << ' ' << c.Field;
}

// Copying does not look for an earlier copy, and the bookmark still works after its first use.
TEST_F(SubjectListTest, TheSameClientChosenAgainIsAppendedAgain) {
  SubjectListLogic logic(services, subjects, QString::fromStdString(Kpl()));
  logic.FormShow();
  const corvane::TBookmark rossi = Client(logic, "Rossi");
  logic.CopyClients({rossi});
  logic.CopyClients({rossi});
  EXPECT_EQ(Names(subjects), (std::vector<std::string>{"Rossi", "Rossi"}));
}

TEST_F(SubjectListTest, QuickSearchLocatesByThePrefixIgnoringCase) {
  SubjectListLogic logic(services, subjects, QString::fromStdString(Kpl()));
  logic.FormShow();
  struct Step {
    QChar Typed;  // '\b': backspace
    const char* Text;
    const char* Current;
  };
  // "rO" and "rOs" stop at Rosati, the first match in list order; the second "s" rules it out and
  // moves to Rossi. Backspace searches again with the shorter text, so "rOs" returns to Rosati,
  // and an empty text goes to the first row. The control character \x01 leaves the text as it was.
  const Step steps[] = {{u'r', "r", "Rosati"}, {u'O', "rO", "Rosati"}, {u's', "rOs", "Rosati"},
                        {u's', "rOss", "Rossi"}, {u'\b', "rOs", "Rosati"}, {u'\x01', "rOs", "Rosati"},
                        {u'\b', "rO", "Rosati"}, {u'\b', "r", "Rosati"}, {u'\b', "", "Edilnova S.r.l."}};
  for (const Step& step : steps) {
    if (step.Typed == u'\b')
      logic.Backspace();
    else
      logic.TypeCharacter(step.Typed);
    EXPECT_EQ(logic.SearchText(), QString::fromLatin1(step.Text));
    EXPECT_EQ(logic.Clients().FieldByName("COGNOME-RAGSOC")->AsString(), step.Current) << step.Text;
  }
  // Nothing begins with it: the text stays, the list does not move.
  EXPECT_FALSE(logic.SetSearchText(QStringLiteral("Verdi")));
}

TEST_F(SubjectListTest, TheFormSearchesAsTheUserTypesAndOkCopiesTheChosenRows) {
  TElencoSoggettiForm form(services, subjects, QString::fromStdString(Kpl()));
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Elenco soggetti"));
  EXPECT_FALSE(form.OkButton()->isEnabled());
  form.Grid()->setFocus();
  // The keys go to the grid, not to the search box, which must still show them.
  QTest::keyClicks(form.Grid(), QStringLiteral("ros"));
  EXPECT_EQ(form.SearchBox()->text(), QStringLiteral("ros"));
  // The search also selects the row it finds, which is what enables OK and decides what gets
  // copied.
  EXPECT_EQ(form.Grid()->selectionModel()->selectedRows().size(), 1);
  EXPECT_TRUE(form.OkButton()->isEnabled());
  // Saves a picture of the form only when the environment variable names a folder.
  if (const QString grabs = qEnvironmentVariable("ARV_GRAB_DIR"); !grabs.isEmpty())
    form.grab().save(grabs + QStringLiteral("/subject_list.png"));
  form.OkButton()->click();
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_EQ(Names(subjects), std::vector<std::string>{"Rosati"});
}

TEST_F(SubjectListTest, ChiudiCopiesNothing) {
  TElencoSoggettiForm form(services, subjects, QString::fromStdString(Kpl()));
  form.show();
  // Every row is selected first, so a count of zero shows that closing ignores the selection.
  form.Grid()->selectAll();
  form.CloseButton()->click();
  EXPECT_EQ(form.result(), QDialog::Rejected);
  EXPECT_EQ(subjects.RecordCount(), 0);
}

TEST_F(SubjectListTest, AMissingClientsTableOrIndexRaisesTheEngineErrorAndCopiesNothing) {
  // A folder without SOGGETTI, and one whose SOGGETTI has no "ClientiIndex".
  const std::string empty = Root / "vuota";
  const std::string noIndex = Root / "senzaindice";
  std::filesystem::create_directories(empty);
  std::filesystem::create_directories(noIndex);
  {
    corvane::TCorvaneTable made(nullptr);
    made.SetDatabaseName(noIndex);
    made.SetTableName("SOGGETTI");
    // This is the definition used for the dossier's table, which does not bring the index the
    // client list needs.
    DefineSoggettiFields(made.FieldDefs(), made.IndexDefs());
    made.CreateTable();
  }
  for (const std::string& folder : {empty, noIndex}) {
    SubjectListLogic logic(services, subjects, QString::fromStdString(folder));
    const std::string raised = RaisedMessage([&] { logic.FormShow(); });
    EXPECT_FALSE(raised.empty()) << folder;
    // A failed opening must leave the list closed and the busy depth back at zero, as after a
    // successful one.
    EXPECT_FALSE(logic.Clients().Active());
    EXPECT_EQ(services.BusyDepth(), 0);
    // The form's constructor lets the same failure out, so no window exists without its list.
    EXPECT_THROW(TElencoSoggettiForm(services, subjects, QString::fromStdString(folder)), std::exception);
    EXPECT_EQ(subjects.RecordCount(), 0);
  }
}

}  // namespace
}  // namespace arv
