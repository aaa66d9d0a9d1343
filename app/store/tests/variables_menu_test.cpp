/*
 * Checks which rows of VARIABILI reach the variables menu for a given kind, in what order, and
 * which editor method receives a chosen variable. The fixture builds a small table anew for each
 * test. The handler test needs no database and uses an editor that records its calls.
 */
#include "app/store/variables_menu.h"

#include <gtest/gtest.h>

#include "dossier_engine_fixture.h"

namespace arv {
namespace {

class VariablesMenuTest : public DossierEngineTest {
 protected:
  void SetUp() override {
    DossierEngineTest::SetUp();
    Run("CREATE TABLE VARIABILI (TIPO VARCHAR(5), NOME VARCHAR(40), DESCRIZIONE VARCHAR(100), SEPARATOR BOOLEAN)");
    Run("INSERT INTO VARIABILI (TIPO, NOME, DESCRIZIONE, SEPARATOR) VALUES ('11', '$DATA$', 'La data', FALSE)");
    Run("INSERT INTO VARIABILI (TIPO, NOME, DESCRIZIONE, SEPARATOR) VALUES ('10', 'Sezione', '', TRUE)");
    Run("INSERT INTO VARIABILI (TIPO, NOME, DESCRIZIONE, SEPARATOR) VALUES ('10', '$COMUNE$', 'Il comune', FALSE)");
    // A row of kind 12, which must stay out of the lists for both 10 and 99.
    Run("INSERT INTO VARIABILI (TIPO, NOME, DESCRIZIONE, SEPARATOR) VALUES ('12', '$X$', 'Altro', FALSE)");
  }
};

TEST_F(VariablesMenuTest, GeneralVariablesAndThoseOfTheKindInTableOrder) {
  // The row of kind 11 is listed for any kind asked for. The separator keeps its caption but has
  // an empty name and description.
  const std::vector<VariableMenuEntry> expected = {
      {false, "$DATA$", "$DATA$", "La data"}, {true, "Sezione", "", ""}, {false, "$COMUNE$", "$COMUNE$", "Il comune"}};
  EXPECT_EQ(VariableMenuEntries(Session.get(), Folder.Path(), QStringLiteral("10")), expected);
  // No row has kind 99, so just the general one is left.
  const std::vector<VariableMenuEntry> general = {{false, "$DATA$", "$DATA$", "La data"}};
  EXPECT_EQ(VariableMenuEntries(Session.get(), Folder.Path(), QStringLiteral("99")), general);
}

TEST_F(VariablesMenuTest, AKindHoldingAQuoteIsQuoted) {
  // The doubled quote is SQL's way to write one quote, so the stored kind is 1'0.
  Run("INSERT INTO VARIABILI (TIPO, NOME, DESCRIZIONE, SEPARATOR) VALUES ('1''0', '$Q$', 'Q', FALSE)");
  std::vector<VariableMenuEntry> entries;
  EXPECT_NO_THROW(entries = VariableMenuEntries(Session.get(), Folder.Path(), QStringLiteral("1'0")));
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].Caption, QStringLiteral("$Q$"));
  // Put into the SQL text unquoted, this kind would end the literal and add a condition that the
  // rows with a filled TIPO meet. One entry, the general one, shows that it was compared as a
  // plain value.
  EXPECT_NO_THROW(entries = VariableMenuEntries(Session.get(), Folder.Path(), QStringLiteral("' OR TIPO<>'")));
  EXPECT_EQ(entries.size(), 1u);
}

struct RecordingEditor : IBaseTextEditor {
  // The prefix of each record tells which of the two methods was called.
  std::vector<std::string> Calls;
  void InsertVariableKind01(const QString& Name) override { Calls.push_back("01 " + Name.toStdString()); }
  void InsertVariable(const QString& Name) override { Calls.push_back("other " + Name.toStdString()); }
};

TEST(VariablesMenuHandlerTest, Kind01HasItsOwnHandler) {
  RecordingEditor editor;
  InsertVariableOfKind(editor, QStringLiteral("01"), QStringLiteral("$A$"));
  InsertVariableOfKind(editor, QStringLiteral("10"), QStringLiteral("$B$"));
  EXPECT_EQ(editor.Calls, (std::vector<std::string>{"01 $A$", "other $B$"}));
}

}  // namespace
}  // namespace arv
