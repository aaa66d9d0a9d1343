/*
 * Runs the hint commands on a subject row in Soggetti, with the towns looked up in Comuni. The
 * field names of a hint go to the Fill functions, which read the row, search the town and write
 * the result into the row. The checks look at the target field and at the dataset state: dsEdit
 * means that the row was changed and still has to be posted, dsBrowse that no edit is pending.
 */
#include "app/store/hint_commands.h"

#include <gtest/gtest.h>

#include "comuni_fixture.h"

namespace arv {
namespace {

// Position gives each name its role: surname, name, birth town, sex, birth date, then the field
// that receives the code. The seventh names the field whose "False" turns the command off.
const QString kCalcolaCF = QStringLiteral("COGNOME-RAGSOC;NOME;LDINAS;SESSO;DDINAS;CODFIS;CALCCODICE");

TEST(HintCommandTexts, TheWordIsComparedExactlyAndEmptyParametersAreDropped) {
  EXPECT_TRUE(HintHasCommand(QStringLiteral("TROVACAP;LDIRES;CAPDIRES"), kHintTrovaCap));
  EXPECT_FALSE(HintHasCommand(QStringLiteral("trovacap;LDIRES;CAPDIRES"), kHintTrovaCap));
  EXPECT_FALSE(HintHasCommand(QStringLiteral("TROVACAP"), kHintTrovaCap));
  EXPECT_FALSE(HintHasCommand(QStringLiteral("VERIFICAPIVA;PIVA"), kHintCalcolaCF));
  EXPECT_EQ(HintParameters(QStringLiteral("TROVAPROVINCIA;LDINAS;PDINAS"), kHintTrovaProvincia),
            QStringLiteral("LDINAS;PDINAS"));
  // Dropping empties moves later names forward: B is the fifth piece of the text but the second
  // parameter.
  EXPECT_EQ(SplitHintParameters(QStringLiteral(";;A;;B;")), (QStringList{"A", "B"}));
  const QString longHint = QStringLiteral("TROVACAP;") + QString(1200, u'X');
  EXPECT_EQ(HintParameters(longHint, kHintTrovaCap).size(), 999);
}

class HintCommandsTest : public ComuniEngineTest {};

TEST_F(HintCommandsTest, FiscalCodeOfTheSubjectIsStored) {
  FillFiscalCode(Context, Services, kCalcolaCF, *Soggetti);
  EXPECT_EQ(Soggetti->State(), corvane::dsEdit);
  EXPECT_EQ(Text("CODFIS"), "BNCLRA90C45F205Z");
  EXPECT_TRUE(Services.Dialogs().empty());
  // The search has to undo any DisableControls it makes on Comuni, or controls bound to it would
  // stay frozen.
  EXPECT_FALSE(Comuni->ControlsDisabled());
}

TEST_F(HintCommandsTest, FiscalCodeLeavesTheRecordAloneWhenItCannotBeComputed) {
  struct Case {
    const char* Name;
    const char* Field;  // set to Value before the command
    const char* Value;
  };
  // Each case spoils one input, and the command has to notice it without leaving an edit open,
  // since the state must still be dsBrowse.
  const Case cases[] = {
      {"condition false", "CALCCODICE", "False"},
      {"no birth town", "LDINAS", ""},
      {"unknown birth town", "LDINAS", "ATLANTIDE"},
      {"no sex", "SESSO", ""},
      {"no birth date", "DDINAS", ""},
      {"one-letter surname", "COGNOME-RAGSOC", "B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ResetSubject();
    Store(c.Field, c.Value);
    FillFiscalCode(Context, Services, kCalcolaCF, *Soggetti);
    EXPECT_EQ(Soggetti->State(), corvane::dsBrowse);
    EXPECT_EQ(Text("CODFIS"), "");
  }
}

TEST_F(HintCommandsTest, AnUncomputableFiscalCodeKeepsTheStoredOne) {
  struct Case {
    const char* Town;
    bool WithComuni;
  };
  // "milano" can be resolved, as the end of the test shows, so in the second case the null table
  // alone stops the computation.
  const Case cases[] = {{"ATLANTIDE", true}, {"milano", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Town);
    ResetSubject();
    Store("LDINAS", c.Town);
    Store("CODFIS", "VRDGLI01R68F205G");
    Context.CorvaneTableCOMUNI = c.WithComuni ? Comuni : nullptr;
    FillFiscalCode(Context, Services, kCalcolaCF, *Soggetti);
    EXPECT_EQ(Soggetti->State(), corvane::dsBrowse);
    EXPECT_EQ(Text("CODFIS"), "VRDGLI01R68F205G");
  }
  // The town in lower case is found.
  Context.CorvaneTableCOMUNI = Comuni;
  // The row still holds the last case's town and code, so this call also shows a computed code
  // replacing a stored one.
  FillFiscalCode(Context, Services, kCalcolaCF, *Soggetti);
  EXPECT_EQ(Soggetti->State(), corvane::dsEdit);
  EXPECT_EQ(Text("CODFIS"), "BNCLRA90C45F205Z");
}

TEST_F(HintCommandsTest, FiscalCodeWithoutConditionFieldAlwaysComputes) {
  Store("CALCCODICE", "False");
  FillFiscalCode(Context, Services, QStringLiteral("COGNOME-RAGSOC;NOME;LDINAS;SESSO;DDINAS;CODFIS"), *Soggetti);
  EXPECT_EQ(Text("CODFIS"), "BNCLRA90C45F205Z");
}

TEST_F(HintCommandsTest, TooFewParametersDoNothing) {
  // Empty names are dropped, so these lists shrink to three names and one, too few for either
  // command.
  FillFiscalCode(Context, Services, QStringLiteral("COGNOME-RAGSOC;NOME;LDINAS;;;"), *Soggetti);
  FillProvinceFromTown(Context, QStringLiteral("LDINAS;"), *Soggetti);
  EXPECT_EQ(Soggetti->State(), corvane::dsBrowse);
  EXPECT_EQ(Text("CODFIS"), "");
}

TEST_F(HintCommandsTest, ProvinceComesFromTheCurrentTownOfThatName) {
  FillProvinceFromTown(Context, QStringLiteral("LDINAS;PDINAS"), *Soggetti);
  EXPECT_EQ(Soggetti->State(), corvane::dsEdit);
  EXPECT_EQ(Text("PDINAS"), "MI");
  EXPECT_FALSE(Comuni->ControlsDisabled());
}

TEST_F(HintCommandsTest, ProvinceSearchTakesTheTownAsItStands) {
  Store("LDINAS", "milano");
  FillProvinceFromTown(Context, QStringLiteral("LDINAS;PDINAS"), *Soggetti);
  EXPECT_EQ(Soggetti->State(), corvane::dsBrowse);
  EXPECT_EQ(Text("PDINAS"), "");
}

TEST_F(HintCommandsTest, PostalCodeSearchUpperCasesTheTown) {
  Store("LDIRES", "milano");
  FillPostalCodeFromTown(Context, QStringLiteral("LDIRES;CAPDIRES"), *Soggetti);
  EXPECT_EQ(Text("CAPDIRES"), "20121");
  // The marker text shows that a failed search leaves the output argument as it was.
  QString cap = QStringLiteral("prima");
  EXPECT_FALSE(PostalCodeOfTown(Context, QStringLiteral("ATLANTIDE"), cap));
  EXPECT_EQ(cap, QStringLiteral("prima"));
  EXPECT_TRUE(PostalCodeOfTown(Context, QStringLiteral("ROMA"), cap));
  EXPECT_EQ(cap, QStringLiteral("00118"));
}

TEST_F(HintCommandsTest, AReadOnlyTableIsLeftAlone) {
  // Stored while the table is still writable. The read-only flag is set between Close and Open,
  // and First then returns to the row.
  Store("LDIRES", "ROMA");
  Soggetti->Close();
  Soggetti->SetReadOnly(true);
  Soggetti->Open();
  Soggetti->First();
  FillFiscalCode(Context, Services, kCalcolaCF, *Soggetti);
  FillProvinceFromTown(Context, QStringLiteral("LDINAS;PDINAS"), *Soggetti);
  FillPostalCodeFromTown(Context, QStringLiteral("LDIRES;CAPDIRES"), *Soggetti);
  EXPECT_EQ(Soggetti->State(), corvane::dsBrowse);
  EXPECT_EQ(Text("CODFIS"), "");
  EXPECT_EQ(Text("PDINAS"), "");
  EXPECT_EQ(Text("CAPDIRES"), "");
}

TEST_F(HintCommandsTest, AnUnknownFieldNameRaisesTheDatasetError) {
  EXPECT_EQ(RaisedMessage([&] { FillProvinceFromTown(Context, QStringLiteral("LUOGO;PDINAS"), *Soggetti); }),
            "Field 'LUOGO' not found");
}

}  // namespace
}  // namespace arv
