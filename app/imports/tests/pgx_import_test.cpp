// The energy-certificate import on a real dossier window: certificates are
// real zips of engine tables; values land in DATI and in the units by
// their subaltern, after every one of them converted.
#include <gtest/gtest.h>

#include <QFile>
#include <QSettings>

#include "app/dossier/pratica_commands.h"
#include "app/imports/pgx_import_logic.h"
#include "app/imports/program_dossier_importers.h"
#include "bill_fixture.h"
#include "engine/dataset/dataset_errors.h"

namespace arv {
namespace {

// One row of VARIABILISUPERBONUS. Text is written as the certificate shows it, with Italian number
// signs. Sub may be left out in the braces and is then empty, which means a value of the building
// and not of one unit.
struct CertValue {
  std::string Name, Text, Sub;
};
// One row of RISPARMIOSUPERBONUS. Element matters for the type TRAINATI1, where 1 and 2 lead to
// different fields; the other types in these tests leave it at 0.
struct CertSaving {
  std::string Type;
  int Element = 0;
  std::string Sub;
  double Amount = 0;
};

// Tests either call Import, which does the whole run, or queue a file and drive Load and Apply
// themselves when they need to look at what happens in between. Open has to come first in both
// cases, since the logic works on the form's document.
class PgxImportTest : public BillImportTest {
 protected:
  // A certificate of Values and Savings (no VARIABILISUPERBONUS when
  // WithValues is false) in a subfolder layout as the product writes it.
  QString Certificate(const std::vector<CertValue>& Values, const std::vector<CertSaving>& Savings,
                      bool WithValues = true) {
    const std::string staging = Staging("pgx");
    if (WithValues) {
      // The table object lives in this block alone, so it is gone before the folder is packed.
      corvane::TCorvaneTable t(nullptr);
      t.SetDatabaseName(staging);
      t.SetTableName("VARIABILISUPERBONUS");
      t.FieldDefs().Add("NOMEVARIABILE", corvane::ftString, 60);
      t.FieldDefs().Add("TESTO", corvane::ftMemo);
      t.FieldDefs().Add("SUB", corvane::ftString, 10);
      t.CreateTable();
      t.Open();
      for (const CertValue& v : Values) {
        t.Append();
        t.FieldByName("NOMEVARIABILE")->SetAsString(v.Name);
        t.FieldByName("TESTO")->SetAsString(v.Text);
        t.FieldByName("SUB")->SetAsString(v.Sub);
        t.Post();
      }
    }
    // The savings are written in both variants. A certificate made with WithValues false therefore
    // differs in the missing values table alone.
    corvane::TCorvaneTable s(nullptr);
    s.SetDatabaseName(staging);
    s.SetTableName("RISPARMIOSUPERBONUS");
    s.FieldDefs().Add("TIPOINTERVENTO", corvane::ftString, 20);
    s.FieldDefs().Add("TIPOELEMENTO", corvane::ftInteger);
    s.FieldDefs().Add("SUB", corvane::ftString, 10);
    s.FieldDefs().Add("RISPARMIO", corvane::ftFloat);
    s.CreateTable();
    s.Open();
    for (const CertSaving& v : Savings) {
      s.Append();
      s.FieldByName("TIPOINTERVENTO")->SetAsString(v.Type);
      s.FieldByName("TIPOELEMENTO")->SetAsInteger(v.Element);
      s.FieldByName("SUB")->SetAsString(v.Sub);
      s.FieldByName("RISPARMIO")->SetAsFloat(v.Amount);
      s.Post();
    }
    // Closed before Pack reads the folder, so that the archive holds the finished table.
    s.Close();
    return Pack(staging, "Certificato.PGX");
  }
  // Apply runs only if Load accepted the file. The logic is a local, so its temporary files can be
  // checked as soon as this returns.
  void Import(const QString& Path) {
    Services.QueueFile(Path);
    PgxImportLogic logic(Context, Services, form->Document());
    if (logic.Load()) logic.Apply();
  }
  // Searches by sub and returns the field of the first match. "no unit" keeps a wrong sub in a
  // test from passing as an empty field.
  std::string UnitField(const std::string& Sub, const std::string& Field) {
    corvane::TCorvaneTable& units = *form->Document().CorvaneTableUNITA;
    for (units.First(); !units.Eof(); units.Next())
      if (units.FieldByName("SUB")->AsString() == Sub) return units.FieldByName(Field)->AsString();
    return "no unit";
  }
  // Finds the unit by its id, counted from 1 in the order given to Open. This way a test can reach
  // a unit without depending on how its sub is written.
  std::string UnitFieldAt(int Id, const std::string& Field) {
    corvane::TCorvaneTable& units = *form->Document().CorvaneTableUNITA;
    for (units.First(); !units.Eof(); units.Next())
      if (units.FieldByName("IDUNICO")->AsInteger() == Id) return units.FieldByName(Field)->AsString();
    return "no unit";
  }
  // Returns the folder of the first file dialog recorded. A test that runs a second import has to
  // clear the calls in between, or it sees the folder of the first one.
  QString ChosenFolder() const {
    for (const FakeCall& call : Services.Calls())
      if (call.Name == QStringLiteral("ChooseOpenFile")) return call.Request.Folder;
    return QStringLiteral("no dialog");
  }
  // Edit and Post enclose the change, so the value is stored and DATI is back in browse state
  // before the import starts.
  void SetDati(const std::string& Field, double Value) {
    corvane::TCorvaneTable& dati = *form->Document().CorvaneTableDATI;
    dati.Edit();
    dati.FieldByName(Field)->SetAsFloat(Value);
    dati.Post();
  }
};

TEST_F(PgxImportTest, ACertificateWithoutVerifiedDataIsRefusedAndChangesNothing) {
  Open(1, {{"31", "2"}}, {});
  // The certificate does contain a saving for ECOBONUS1. Its field must stay empty all the same,
  // because the refusal comes before anything is written.
  Import(Certificate({}, {{"ECOBONUS1", 0, "", 12.5}}, false));
  EXPECT_EQ(Messages(), QStringList{QStringLiteral(
                            "La pratica non contiene dati energetici relativi ad interventi \"post operam\" verificati. "
                            "La sezione \"Detrazioni fiscali | Interventi e risparmio energetico | Verifiche\" di "
                            "Pelagon Certificazione Energetica deve presentare unicamente requisiti validati.\r\n\r\n"
                            "Impossibile proseguire.")});
  EXPECT_EQ(Dati("ECOBONUS1RISPARMIO"), "");
  EXPECT_EQ(Dati("PERCORSOPGX"), "");
  EXPECT_EQ(TempLeftovers(), QStringList());
}

TEST_F(PgxImportTest, AFileThatIsNoArchiveRaisesAndLeavesNothingBehind) {
  Open(1, {{"31", "2"}}, {});
  const std::string documents = Root / "documents";
  std::filesystem::create_directories(documents);
  {
    QFile garbage(QString::fromStdString(documents + "/Rotto.PGX"));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("PK\x03\x04 non un certificato");
  }
  Services.QueueFile(QString::fromStdString(documents + "/Rotto.PGX"));
  {
    // The logic goes out of scope before the checks below, so the leftovers are counted after it
    // was destroyed, even though Load threw.
    PgxImportLogic logic(Context, Services, form->Document());
    EXPECT_THROW(logic.Load(), EArchiveError);
  }
  EXPECT_EQ(Dati("PERCORSOPGX"), "");
  EXPECT_EQ(TempLeftovers(), QStringList());
}

TEST_F(PgxImportTest, BuildingValuesAreConvertedIntoDati) {
  Open(1, {{"31", "2"}}, {});
  // Numbers are read with a dot for thousands and a comma for decimals: "1.482,60" becomes 1482.6
  // and "2.404" becomes 2404. Two names differ by one letter: the value of
  // $TRAINANTI-POTENZACOMPLESIVA$, 24,5, is the one that reaches ECOBONUS2POTENZA, and the 99 of
  // the other is ignored.
  Import(Certificate({{"$SUPLORDA-COMPLESSIVA$", "1.482,60"},
                      {"$GRADIGIORNO$", "2.404"},
                      {"$ZONACLIMATICA$", "E"},
                      {"$CLASSE-ENERGETICA-ANTE$", "G"},
                      {"$CLASSE-ENERGETICA-POST$", "A2"},
                      {"$TRAINANTI-POTENZACOMPLESIVA$", "24,5"},
                      {"$TRAINANTI-POTENZACOMPLESSIVA$", "99"},
                      {"$TRAINANTI-NUMGENERATORI$", "2"},
                      {"$TRAINANTI-PARETIVERTICALI$", "Cappotto in EPS 12 cm"},
                      {"$TRAINATI-PC-POTENZACOMPLESSIVA$", ""}},
                     {}));
  const corvane::TDataSet& dati = *form->Document().CorvaneTableDATI;
  EXPECT_DOUBLE_EQ(dati.FieldByName("SUPLORDADISPERDENTE")->AsFloat(), 1482.6);
  EXPECT_EQ(dati.FieldByName("GRADIGIORNO")->AsInteger(), 2404);
  EXPECT_EQ(Dati("ZONACLIMATICA"), "E");
  EXPECT_EQ(Dati("CLASSEANTE"), "G");
  EXPECT_EQ(Dati("CLASSEPOST"), "A2");
  EXPECT_DOUBLE_EQ(dati.FieldByName("ECOBONUS2POTENZA")->AsFloat(), 24.5);
  EXPECT_EQ(dati.FieldByName("ECOBONUS2NUMGENERATORI")->AsInteger(), 2);
  EXPECT_EQ(Dati("ECOBONUS1PARETIVERTICALI"), "Cappotto in EPS 12 cm");
  // An empty text leaves the number field null; it is not turned into zero.
  EXPECT_TRUE(dati.FieldByName("TRAINATICOMUNIPOTENZA")->IsNull());
  EXPECT_EQ(Messages(), QStringList());
  EXPECT_EQ(TempLeftovers(), QStringList());
}

TEST_F(PgxImportTest, ASingleUnitBuildingTakesThePrivateMemosAndEmptiesZeroAmounts) {
  Open(2, {{"31", "2"}}, {});
  // Both fields start at zero, so the test can tell a field emptied by the import from one it did
  // not touch.
  SetDati("TRAINATIPOTENZAANTE", 0);
  SetDati("TRAINATIRISPARMIOOPACHE", 0);
  // None of the values has a sub. In a single-unit building the private-part values go to the
  // TRAINATI fields of DATI instead of to a unit.
  Import(Certificate({{"$TRAINATI-PP-PARETIVERTICALI$", "Cappotto 10 cm"},
                      {"$TRAINATI-BIOMASSE$", "Stufa a pellet 9 kW"},
                      {"$TRAINATI-POTENZACOMPLESSIVA-ANTE$", "28,5"}},
                     {}));
  EXPECT_EQ(Dati("TRAINATIPARETIVERTICALI"), "Cappotto 10 cm");
  EXPECT_EQ(Dati("TRAINATIBIOMASSE"), "Stufa a pellet 9 kW");
  // The amount shown as "0,00" is emptied, not given the value.
  EXPECT_TRUE(form->Document().CorvaneTableDATI->FieldByName("TRAINATIPOTENZAANTE")->IsNull());
  // A field whose variable the certificate lacks keeps its zero.
  EXPECT_FALSE(form->Document().CorvaneTableDATI->FieldByName("TRAINATIRISPARMIOOPACHE")->IsNull());
}

TEST_F(PgxImportTest, AMultiUnitBuildingGivesEachUnitItsOwnValues) {
  // The third unit's sub contains quotes and has to be compared as plain text. Placed as it is
  // between the quotes of a filter on SUB, it would turn into a condition that the other subs
  // fulfil, and values meant for units 2 and 3 could land here.
  Open(1, {{"31", "2"}, {"31", "3"}, {"31", "1' OR SUB<>'"}}, {});
  Import(Certificate({{"$TRAINATI-PP-PARETIVERTICALI$", "Cappotto sub 2", "2"},
                      {"$TRAINATI-PP-INFISSI$", "Serramenti sub 3", "3"},
                      {"$TRAINATI-POTENZACOMPLESSIVA-ANTE$", "30", "2"},
                      {"$TRAINATI-PP-COPERTURE$", "Tetto di tutti", ""},
                      {"$SUPLORDA-COMPLESSIVA$", "800"}},
                     {}));
  EXPECT_EQ(UnitField("2", "PARETIVERTICALI"), "Cappotto sub 2");
  EXPECT_EQ(UnitField("2", "INFISSI"), "");
  EXPECT_EQ(UnitField("3", "INFISSI"), "Serramenti sub 3");
  EXPECT_EQ(UnitField("3", "PARETIVERTICALI"), "");
  // The value for the roofs has no sub. In a building of several units it belongs to no unit, so
  // it must not be copied to them.
  for (int unit : {1, 2, 3}) EXPECT_EQ(UnitFieldAt(unit, "COPERTURE"), "") << unit;
  for (const char* field : {"PARETIVERTICALI", "INFISSI"}) EXPECT_EQ(UnitFieldAt(3, field), "") << field;
  // The private-part values of a condominium do not go to DATI.
  EXPECT_EQ(Dati("TRAINATIPARETIVERTICALI"), "");
  EXPECT_TRUE(form->Document().CorvaneTableDATI->FieldByName("TRAINATIPOTENZAANTE")->IsNull());
  EXPECT_EQ(Messages(), QStringList());
}

// One call of PgxSavingTargetOf with its result. An Expected of {} has an empty field name and
// means that the saving is not imported.
struct SavingCase {
  const char* Type;
  int Element;
  bool MultiUnit, HasSub;
  PgxSavingTarget Expected;
};

class PgxSavingTest : public testing::TestWithParam<SavingCase> {};

TEST_P(PgxSavingTest, GoesToItsField) {
  const SavingCase& c = GetParam();
  EXPECT_EQ(PgxSavingTargetOf(QString::fromLatin1(c.Type), c.Element, c.MultiUnit, c.HasSub), c.Expected)
      << c.Type << " " << c.Element << " " << c.MultiUnit << " " << c.HasSub;
}

// D builds a target in DATI and U one in the table of units; the second member of the target is
// the flag that tells them apart.
PgxSavingTarget D(const char* Field) { return {QString::fromLatin1(Field), false}; }
PgxSavingTarget U(const char* Field) { return {QString::fromLatin1(Field), true}; }

// The ECOBONUS types go to DATI whatever the building and sub. For the TRAINATI types a sub in a
// multi-unit building leads to the unit, no sub there leads to a TRAINATICOMUNI field, and a
// single-unit building uses the TRAINATI field even when a sub is given. TRAINATI2 has no common
// field, so without a sub it is dropped in a multi-unit building. Unknown types are dropped too.
INSTANTIATE_TEST_SUITE_P(
    Savings, PgxSavingTest,
    testing::Values(SavingCase{"ECOBONUS1", 0, true, true, D("ECOBONUS1RISPARMIO")},
                    SavingCase{"ECOBONUS2.1", 0, true, false, D("ECOBONUS2RISPARMIOIMPIANTI")},
                    SavingCase{"ECOBONUS2.2", 0, false, true, D("ECOBONUS2RISPARMIOCOLLETTORI")},
                    SavingCase{"TRAINATI1", 1, true, false, D("TRAINATICOMUNIRISPARMIOOPACHE")},
                    SavingCase{"TRAINATI1", 2, true, false, D("TRAINATICOMUNIRISPARMIOINFISSI")},
                    SavingCase{"TRAINATI1", 2, false, false, D("TRAINATIRISPARMIOINFISSI")},
                    SavingCase{"TRAINATI1", 2, false, true, D("TRAINATIRISPARMIOINFISSI")},
                    SavingCase{"TRAINATI1", 3, true, false, {}},
                    SavingCase{"TRAINATI1", 1, true, true, U("RISPARMIOOPACHE")},
                    SavingCase{"TRAINATI6", 0, true, true, U("RISPARMIOSCHERMATURE")},
                    SavingCase{"TRAINATI6", 0, false, false, D("TRAINATIRISPARMIOSCHERMATURE")},
                    SavingCase{"TRAINATI6", 0, true, false, D("TRAINATICOMUNIRISPARMIOSCHERMATURE")},
                    SavingCase{"TRAINATI3", 0, true, false, D("TRAINATICOMUNIRISPARMIOIMPIANTI")},
                    SavingCase{"TRAINATI3", 0, true, true, U("RISPARMIOIMPIANTI")},
                    SavingCase{"TRAINATI2", 0, true, false, {}},
                    SavingCase{"TRAINATI2", 0, false, false, D("TRAINATIRISPARMIOCOLLETTORI")},
                    SavingCase{"TRAINATI2", 0, true, true, U("RISPARMIOCOLLETTORI")},
                    SavingCase{"TRAINATI9", 0, true, true, {}}, SavingCase{"", 0, false, false, {}}));

TEST_F(PgxImportTest, SavingsGoToTheBuildingOrToTheUnitOfTheirSub) {
  Open(1, {{"31", "2"}, {"31", "3"}}, {});
  // Two of the five savings must vanish without an error: the 999 of TRAINATI2, which has no field
  // for the common parts, and the 88 of TRAINATI3, whose sub 7 is not in the dossier.
  Import(Certificate({}, {{"ECOBONUS2.1", 0, "", 1200.5},
                          {"TRAINATI1", 2, "", 310},
                          {"TRAINATI6", 0, "3", 45.25},
                          {"TRAINATI2", 0, "", 999},
                          {"TRAINATI3", 0, "7", 88}}));
  const corvane::TDataSet& dati = *form->Document().CorvaneTableDATI;
  EXPECT_DOUBLE_EQ(dati.FieldByName("ECOBONUS2RISPARMIOIMPIANTI")->AsFloat(), 1200.5);
  EXPECT_DOUBLE_EQ(dati.FieldByName("TRAINATICOMUNIRISPARMIOINFISSI")->AsFloat(), 310);
  // The 310 went to the field of the common parts, so the similarly named private field has to
  // stay null.
  EXPECT_TRUE(dati.FieldByName("TRAINATIRISPARMIOINFISSI")->IsNull());
  EXPECT_TRUE(dati.FieldByName("TRAINATIRISPARMIOCOLLETTORI")->IsNull());
  EXPECT_EQ(UnitField("3", "RISPARMIOSCHERMATURE"), "45.25");
  EXPECT_EQ(UnitField("2", "RISPARMIOSCHERMATURE"), "");
  for (const char* sub : {"2", "3"}) EXPECT_EQ(UnitField(sub, "RISPARMIOIMPIANTI"), "") << sub;
}

// Values are converted before the first one is written. If they were written one by one, the
// degree days, which precede the bad value in the certificate, would already be in DATI when the
// error comes.
TEST_F(PgxImportTest, AValueThatDoesNotConvertNamesItselfAndChangesNothing) {
  Open(1, {{"31", "2"}}, {});
  SetDati("SUPLORDADISPERDENTE", 640);
  // The valid entries cover the three places the import writes to: a building value, a unit value
  // and a saving. Each is checked below to be still empty.
  const QString path = Certificate({{"$GRADIGIORNO$", "2.100"},
                                    {"$TRAINATI-PP-PARETIVERTICALI$", "Cappotto", "2"},
                                    {"$SUPLORDA-COMPLESSIVA$", "circa 300"}},
                                   {{"ECOBONUS1", 0, "", 12}});
  Services.QueueFile(path);
  {
    PgxImportLogic logic(Context, Services, form->Document());
    // Load accepts the file, since the texts are converted in Apply. The error therefore comes
    // after the certificate was opened, and the temporary files still have to go.
    ASSERT_TRUE(logic.Load());
    // Caught by hand because the wording matters: the message has to name the text, the variable
    // and the field. ADD_FAILURE covers the case that nothing is thrown.
    try {
      logic.Apply();
      ADD_FAILURE() << "no error";
    } catch (const corvane::EConvertError& e) {
      EXPECT_EQ(std::string(e.what()),
                "Il valore \"circa 300\" della variabile $SUPLORDA-COMPLESSIVA$ non è valido per il campo "
                "SUPLORDADISPERDENTE");
    }
  }
  const corvane::TDataSet& dati = *form->Document().CorvaneTableDATI;
  EXPECT_DOUBLE_EQ(dati.FieldByName("SUPLORDADISPERDENTE")->AsFloat(), 640);
  EXPECT_TRUE(dati.FieldByName("GRADIGIORNO")->IsNull());
  EXPECT_TRUE(dati.FieldByName("ECOBONUS1RISPARMIO")->IsNull());
  // DATI must not be left in edit state, or the form would hold a half-made change after the
  // error.
  EXPECT_EQ(dati.State(), corvane::dsBrowse);
  EXPECT_EQ(UnitField("2", "PARETIVERTICALI"), "");
  EXPECT_EQ(TempLeftovers(), QStringList());
}

TEST_F(PgxImportTest, TextsTooLongForTheirFieldAreRefused) {
  Open(1, {{"31", "2"}}, {});
  // "EF" is longer than the field takes. It has to be refused, because cutting it to "E" would
  // store a different but believable climate zone.
  Services.QueueFile(Certificate({{"$ZONACLIMATICA$", "EF"}}, {}));
  PgxImportLogic logic(Context, Services, form->Document());
  ASSERT_TRUE(logic.Load());
  EXPECT_THROW(logic.Apply(), corvane::EConvertError);
  EXPECT_EQ(Dati("ZONACLIMATICA"), "");
}

// The first import finds no stored path and opens in the folder from the settings. It then stores
// its own path in PERCORSOPGX, and the second dialog starts from that although the settings are
// unchanged.
TEST_F(PgxImportTest, TheNextImportOffersTheLastFileAndTheProgramsFolderBefore) {
  Open(1, {{"31", "2"}}, {});
  const std::string product = Root / "certificazione";
  std::filesystem::create_directories(product);
  {
    // The block ends the QSettings object, which writes the ini file before the import reads it.
    QSettings ini(AppContext::SystemIniPath(), QSettings::IniFormat);
    ini.setValue(QStringLiteral("SOFTWARE/Zelcor/PelagonCertificazione/DataPath"), QString::fromStdString(product));
  }
  const QString path = Certificate({{"$ZONACLIMATICA$", "F"}}, {});
  Import(path);
  EXPECT_EQ(ChosenFolder(), QString::fromStdString(product));
  EXPECT_EQ(Dati("PERCORSOPGX"), path.toStdString());
  // ChosenFolder returns the first dialog it finds, so the calls of the first import have to be
  // removed here.
  Services.ClearCalls();
  PgxImportLogic logic(Context, Services, form->Document());
  // Nothing is queued, so the dialog is cancelled and Load returns false; the request it recorded
  // is what the test needs.
  EXPECT_FALSE(logic.Load());
  ASSERT_EQ(Services.Calls().back().Name, QStringLiteral("ChooseOpenFile"));
  EXPECT_EQ(Services.Calls().back().Request.FileName, path);
  EXPECT_EQ(ChosenFolder(), QFileInfo(path).absolutePath());
}

TEST_F(PgxImportTest, TheWindowsCommandRunsTheImport) {
  SetDossierImportersMaker(MakeProgramDossierImporters);
  Open(1, {{"31", "2"}}, {});
  Services.QueueFile(Certificate({{"$ZONACLIMATICA$", "D"}}, {{"ECOBONUS1", 0, "", 77}}));
  form->Commands().Actions().Execute(17);
  // This fixture has no TearDown that removes the maker, so the test does it itself, right after
  // the command and ahead of the checks.
  SetDossierImportersMaker({});
  EXPECT_EQ(Dati("ZONACLIMATICA"), "D");
  EXPECT_DOUBLE_EQ(form->Document().CorvaneTableDATI->FieldByName("ECOBONUS1RISPARMIO")->AsFloat(), 77);
  EXPECT_EQ(TempLeftovers(), QStringList());
}

}  // namespace
}  // namespace arv
