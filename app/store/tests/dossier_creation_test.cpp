// CreateDossierDatabase and the table builders over a copy of the built
// seed as the system folder: the layouts against lists written out by hand
// (dossier_layout_lists.h), the initial records, the model copies, the
// builders that keep an existing table, and the clean-up after a failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/store/dossier_creation.h"
#include "dossier_layout_lists.h"
#include "engine/dataset/corvane_session.h"
#include "default_session_table.h"
#include "engine/dataset/corvane_table.h"
#include "engine/storage/tests/raised_code.h"
#include "engine/storage/tests/test_folder.h"
#include "engine_fixture.h"

namespace arv {
namespace {

namespace fs = std::filesystem;
using corvane::TCorvaneTable;
using layout_lists::FieldEntry;
using layout_lists::List;

// Each test works in three folders: System holds the seed tables, Work receives the dossier and
// Temp is the private folder. Tests prepare System first, call Create, and then open the results
// through the default session.
class DossierCreationTest : public corvane::EngineTest {
 protected:
  // The seed is copied for every test, so a test may edit or delete system tables without touching
  // the built seed or another test.
  void SetUp() override {
    EngineTest::SetUp();
    fs::copy(ARV_SEED_DIR, System.Path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  }
  // The session has its private directory in Temp, so it goes before the base class tears down.
  void TearDown() override {
    Session.reset();
    EngineTest::TearDown();
  }

  void Create() { CreateDossierDatabase(Work.Path(), System.Path(), Temp.Path()); }

  // A table of Folder in the default session, open.
  std::unique_ptr<TCorvaneTable> Open(const std::string& Folder, const std::string& Name) {
    return OpenInDefaultSession(Folder, Name);
  }
  std::unique_ptr<TCorvaneTable> Dossier(const std::string& Name) { return Open(Work.Path(), Name); }

  // Edits the one record of a system table.
  void SetSystemValue(const std::string& Table, const std::string& Field, const std::string& Value) {
    // The table closes when this function returns, so the value is posted and no handle is left
    // open when Create reads the settings.
    auto table = Open(System.Path(), Table);
    table->First();
    table->Edit();
    table->FieldByName(Field)->SetAsString(Value);
    table->Post();
  }

  // One text per field, in table order. A field with none of the extras is exactly its FieldEntry
  // text, so a field that became required, for example, ends in " required" and no longer equals
  // the handwritten list.
  static std::vector<std::string> Fields(TCorvaneTable& Table) {
    std::vector<std::string> out;
    Table.FieldDefs().Update();
    for (int i = 0; i < Table.FieldDefs().Count(); ++i) {
      const corvane::TCorvaneFieldDef& d = *Table.FieldDefs()[i];
      // Every field is optional, without default, limits, description,
      // case change or compression; anything else shows in the entry.
      std::string extra;
      if (d.Required()) extra += " required";
      if (!d.DefaultValue.empty()) extra += " default=" + d.DefaultValue;
      if (!d.MinValue.empty() || !d.MaxValue.empty()) extra += " limits";
      if (!d.Description.empty()) extra += " description";
      if (d.CharCase != corvane::fcNoChange) extra += " case";
      if (d.Compression != 0) extra += " compressed";
      out.push_back(FieldEntry(d) + extra);
    }
    return out;
  }
  // "name|fields|options" per index, options as p (primary) and u (unique).
  static std::vector<std::string> Indexes(TCorvaneTable& Table) {
    std::vector<std::string> out;
    Table.IndexDefs().Update();
    for (int i = 0; i < Table.IndexDefs().Count(); ++i) {
      const corvane::TCorvaneIndexDef& d = *Table.IndexDefs()[i];
      // The letters d, i, c and n stand for descending, case-insensitive, compressed and without
      // key statistics. No expected list contains them, so an index that gains one of these
      // properties fails the comparison.
      std::string options;
      if (d.Options().Contains(corvane::ixPrimary)) options += "p";
      if (d.Options().Contains(corvane::ixUnique)) options += "u";
      if (d.Options().Contains(corvane::ixDescending)) options += "d";
      if (d.Options().Contains(corvane::ixCaseInsensitive)) options += "i";
      if (d.Compression != corvane::icNone) options += "c";
      if (d.NoKeyStatistics) options += "n";
      out.push_back(d.Name() + "|" + d.Fields() + "|" + options);
    }
    return out;
  }
  // The names of the tables in Folder (data files), upper case, sorted.
  static std::vector<std::string> TableNames(const std::string& Folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(Folder)) {
      std::string ext = e.path().extension().string();
      std::transform(ext.begin(), ext.end(), ext.begin(), ::toupper);
      // A table also has index and blob files with the same stem; counting only the data file
      // gives each table once. The extension is compared in upper case because the file system may
      // hold either case.
      if (ext != ".DAT") continue;
      std::string name = e.path().stem().string();
      std::transform(name.begin(), name.end(), name.begin(), ::toupper);
      names.push_back(name);
    }
    // Directory iteration has no defined order, so the names are sorted before they are compared
    // with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
  }
  // Values come in the order in which the table walks its records, so comparing two columns also
  // compares the row order. The cursor is left at the end; a caller that needs a record must move
  // it again.
  static std::vector<std::string> Column(TCorvaneTable& Table, const std::string& Field) {
    std::vector<std::string> out;
    for (Table.First(); !Table.Eof(); Table.Next()) out.push_back(Table.FieldByName(Field)->AsString());
    return out;
  }
  // The session is opened at the first call and shared by later ones, so a test that builds a
  // table twice does so in the same session. Tests that only call Create never open it.
  corvane::TCorvaneSession& OwnSession() {
    if (!Session) {
      Session = std::make_unique<corvane::TCorvaneSession>(nullptr);
      Session->SetSessionName("Session_Prova");
      Session->SetPrivateDir(Temp.Path());
      Session->Open();
    }
    return *Session;
  }

  corvane::TTestFolder System, Work, Temp;
  std::unique_ptr<corvane::TCorvaneSession> Session;
};

// Indexes as the table reports them: the engine keeps no name for the
// primary index, and a table without one has the automatic RecordID index.
constexpr const char* kRecordIdIndex = "|RecordID|pu";

// One table of the dossier with the texts that Fields and Indexes must return for it, in the same
// order.
struct LayoutCase {
  const char* Table;
  std::vector<std::string> Fields;
  std::vector<std::string> Indexes;
};

// In "CodIndex|IDUNICO|" the last part is empty, so the index is neither primary nor unique. In
// "|ORDINE;IDUNICO|pu" the first part is empty because it is the primary index. These are the
// fourteen tables the dossier builds; the five copied from models are not listed.
const LayoutCase kLayouts[] = {
    {"DATI", List(layout_lists::kDati), {kRecordIdIndex}},
    {"UNITA", List(layout_lists::kUnita), {"|ORDINE;IDUNICO|pu", "CodIndex|IDUNICO|"}},
    {"SOGGETTI", List(layout_lists::kSoggetti),
     {"|COGNOME-RAGSOC;NOME;IDUNICO|pu", "CodIndex|IDUNICO|"}},
    {"PROFESSIONISTA", List(layout_lists::kProfessionista), {kRecordIdIndex}},
    {"INTERVENTI", List(layout_lists::kInterventi),
     {"|ORDINE;IDUNICO|pu", "IdUnitaIndex|IDUNITA;IDUNICO|u", "CampoIndex|CAMPO;IDUNITA;IDUNICO|u"}},
    {"DETTAGLIOUNITA", List(layout_lists::kDettaglioUnita), {"|IDUNITA;IDUNICO|pu", "CodIndex|IDUNICO|"}},
    {"SPESEPERINTERVENTO", List(layout_lists::kSpesePerIntervento), {"|GRUPPO;CAMPO;ORDINE;IDUNICO|pu"}},
    {"DOCCONTABILE", List(layout_lists::kDocContabile),
     {"|IDSAL;DATA;IDUNICO|pu", "TipoIndex|IDSAL;TIPO;DATA;IDUNICO|u"}},
    {"ASSEVERAZIONI", List(layout_lists::kAsseverazioni), {"|IDSAL;IDUNITA;IDUNICO|pu"}},
    {"DETTAGLIOSOGGETTI", List(layout_lists::kDettaglioSoggetti),
     {"|IDSOGGETTO;IDUNITA;IDUNICO|pu", "CodIndex|IDUNICO|"}},
    {"DETTAGLIOINTERVENTISOGGETTI", List(layout_lists::kDettaglioInterventiSoggetti),
     {"|IDSOGGETTO;CAMPO;IDUNICO|pu", "CodiceAdeIndex|IDSOGGETTO;CODICEADE;IDUNICO|",
      "CodIndex|IDUNICO|"}},
    {"ALTREVOCIIMPORTCM", List(layout_lists::kAltreVociImportCm), {"|IDVOCE|pu"}},
    {"COMPENSI", List(layout_lists::kCompensi), {kRecordIdIndex}},
    {"COMPENSIRIGHE", List(layout_lists::kCompensiRighe), {"|ORDINE;IDUNICO|pu"}},
};

class DossierLayoutTest : public DossierCreationTest, public testing::WithParamInterface<LayoutCase> {};

// Every row creates a whole dossier and looks at one table of it, so a failure names the table,
// but a step that raises in Create fails all the rows.
TEST_P(DossierLayoutTest, FieldsIndexesAndHeaderAreTheTables) {
  Create();
  auto table = Dossier(GetParam().Table);
  EXPECT_EQ(Fields(*table), GetParam().Fields);
  EXPECT_EQ(Indexes(*table), GetParam().Indexes);
  EXPECT_EQ(table->UserMajorVersion(), 1);
  EXPECT_EQ(table->UserMinorVersion(), 0);
  EXPECT_EQ(table->IndexPageSize(), 4096);
  EXPECT_EQ(table->BlobBlockSize(), 128);
  EXPECT_EQ(table->LocaleID(), 0);
  EXPECT_FALSE(table->Encrypted());
  EXPECT_EQ(table->Description(), "");
  EXPECT_EQ(table->TextIndexFields(), "");
}

// googletest accepts only letters, digits and underscores in these names and needs them to be
// different; the table names meet both rules.
INSTANTIATE_TEST_SUITE_P(Tables, DossierLayoutTest, testing::ValuesIn(kLayouts),
                         [](const testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.Table); });

TEST_F(DossierCreationTest, AnEmptyFolderGetsTheBuiltAndTheCopiedTables) {
  Create();
  // The fourteen built tables and five copies: GESTIONESTAMPE, ORGANIGRAMMA and the three
  // checklists ECOBONUS, SISMABONUS and BONUSFACCIATE. The comparison is exact, so an additional
  // table fails as well as a lacking one.
  const std::vector<std::string> expected = {
      "ALTREVOCIIMPORTCM", "ASSEVERAZIONI", "BONUSFACCIATE", "COMPENSI", "COMPENSIRIGHE", "DATI", "DETTAGLIOINTERVENTISOGGETTI",
      "DETTAGLIOSOGGETTI", "DETTAGLIOUNITA", "DOCCONTABILE", "ECOBONUS", "GESTIONESTAMPE", "INTERVENTI",
      "ORGANIGRAMMA", "PROFESSIONISTA", "SISMABONUS", "SOGGETTI", "SPESEPERINTERVENTO", "UNITA"};
  EXPECT_EQ(TableNames(Work.Path()), expected);
  // The copies keep the model's layout, rows and version.
  for (const char* name : {"GESTIONESTAMPE", "ORGANIGRAMMA"}) {
    auto copy = Dossier(name);
    auto model = Open(System.Path(), name);
    EXPECT_EQ(Fields(*copy), Fields(*model)) << name;
    EXPECT_EQ(copy->RecordCount(), model->RecordCount()) << name;
    EXPECT_EQ(copy->UserMinorVersion(), model->UserMinorVersion()) << name;
  }
  // The new dossier's session is gone: its tables open exclusively.
  auto dati = std::make_unique<TCorvaneTable>(nullptr);
  // Exclusive access is set before opening, and the open would raise if another handle still held
  // DATI. For that reason nothing earlier in this test opens DATI itself.
  dati->SetDatabaseName(Work.Path());
  dati->SetTableName("DATI");
  dati->SetExclusive(true);
  EXPECT_NO_THROW(dati->Open());
}

TEST_F(DossierCreationTest, MillesimiDecimalsSizeUnitaAndTheDatiRecordHoldsTheFixedValues) {
  SetSystemValue("IMPOSTAZIONI", "MILLESIMIDECIMALI", "4");
  Create();
  auto unita = Dossier("UNITA");
  // The setting reaches two places: the size of the decimals in the fields of UNITA, where List is
  // asked for 4, and the value stored in the DATI record below.
  EXPECT_EQ(Fields(*unita), List(layout_lists::kUnita, 4));
  EXPECT_EQ(unita->RecordCount(), 0);

  auto dati = Dossier("DATI");
  ASSERT_EQ(dati->RecordCount(), 1);
  const std::map<std::string, std::string> set = {{"MILLESIMIDECIMALI", "4"},
                                                  {"TIPOLOGIA", "1"},
                                                  {"RIPARTIZIONESPESEPERCENTUALE", "True"},
                                                  {"MODALITARIPARTIZIONESPESE", "1"}};
  // The loop walks the table's fields and not the map, so each field outside the map must be null.
  // A new field with an initial value fails here until it is added to the map.
  for (corvane::TField* field : dati->Fields()) {
    const auto it = set.find(field->FieldName());
    if (it == set.end()) {
      EXPECT_TRUE(field->IsNull()) << field->FieldName();
    } else {
      EXPECT_EQ(field->AsString(), it->second) << field->FieldName();
    }
  }
}

TEST_F(DossierCreationTest, CompensiStartsWithTheCalculatorsDefaults) {
  Create();
  auto compensi = Dossier("COMPENSI");
  ASSERT_EQ(compensi->RecordCount(), 1);
  // Three fields have a value and the others must be null, which is different from zero: a fee
  // stored as 0 would fail.
  for (corvane::TField* field : compensi->Fields()) {
    const std::string name = field->FieldName();
    if (name == "TIPOLOGIA") {
      EXPECT_EQ(field->AsInteger(), 2);
    } else if (name == "SPESEPERC") {
      EXPECT_EQ(field->AsString(), "25");
    } else if (name == "CASSAPREVIDENZAPERC") {
      EXPECT_EQ(field->AsString(), "4");
    } else {
      EXPECT_TRUE(field->IsNull()) << name;
    }
  }
}

// Rows are the records added to the system's PROFESSIONISTI table, as pairs of field and text;
// Expected is the single record that the dossier's PROFESSIONISTA must then hold.
struct RegisterCase {
  const char* Name;
  std::vector<std::vector<std::pair<const char*, const char*>>> Rows;
  std::map<std::string, std::string> Expected;  // every other field empty
};

// With one record its values are taken as they are: CALCCODICE is not expected in "One", so the
// defaults are not mixed in. With two there is no single choice, and the result is the same as for
// an empty register.
const RegisterCase kRegisters[] = {
    {"Empty", {}, {{"CALCCODICE", "True"}, {"SESSO", "MASCHILE"}}},
    {"One",
     {{{"COGNOME-RAGSOC", "VERDI"}, {"NOME", "ANNA"}, {"SESSO", "FEMMINILE"}, {"PEC", "anna.verdi@pec.example.it"},
       {"ALBO", "Ordine degli Architetti di Torino"}, {"ASSICURAZIONEMASSIMALE", "500000.5"}}},
     {{"COGNOME-RAGSOC", "VERDI"},
      {"NOME", "ANNA"},
      {"SESSO", "FEMMINILE"},
      {"PEC", "anna.verdi@pec.example.it"},
      {"ALBO", "Ordine degli Architetti di Torino"},
      {"ASSICURAZIONEMASSIMALE", "500000.5"}}},
    {"Two",
     {{{"COGNOME-RAGSOC", "VERDI"}, {"NOME", "ANNA"}}, {{"COGNOME-RAGSOC", "ROSSI"}, {"NOME", "MARIO"}}},
     {{"CALCCODICE", "True"}, {"SESSO", "MASCHILE"}}},
};

class ProfessionistaTest : public DossierCreationTest, public testing::WithParamInterface<RegisterCase> {};

TEST_P(ProfessionistaTest, TheRegisterGivesItsOnlyRecordOrTheDefaults) {
  {
    // The block closes the register before Create reads it. The rows are added to what the seed
    // holds, so the cases count on a seed register without records; otherwise "One" would make
    // two.
    auto register_ = Open(System.Path(), "PROFESSIONISTI");
    for (const auto& row : GetParam().Rows) {
      register_->Append();
      for (const auto& [field, value] : row) register_->FieldByName(field)->SetAsString(value);
      register_->Post();
    }
  }
  Create();
  auto professionista = Dossier("PROFESSIONISTA");
  ASSERT_EQ(professionista->RecordCount(), 1);
  for (corvane::TField* field : professionista->Fields()) {
    const auto it = GetParam().Expected.find(field->FieldName());
    if (it == GetParam().Expected.end()) {
      EXPECT_TRUE(field->IsNull()) << field->FieldName();
    } else {
      EXPECT_EQ(field->AsString(), it->second) << field->FieldName();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Registers, ProfessionistaTest, testing::ValuesIn(kRegisters),
                         [](const testing::TestParamInfo<RegisterCase>& info) { return std::string(info.param.Name); });

// ModelFile says whether the test makes the named model, and FromModel whether the dossier should
// use it; otherwise the fixed ECOBONUS model is expected.
struct ChecklistCase {
  const char* Name;
  const char* Setting;   // CHECKLISTECOBONUS
  bool ModelFile;        // CHECKLIST/ecobonus_2022.* present
  bool FromModel;        // the dossier's ECOBONUS holds that model's rows
};

// "../CHECKLIST/ECOBONUS_2022" leads back to a model that does exist, yet the fixed one is
// expected, so a setting that contains a folder is not followed. The first case also has the
// setting in upper case and the files in lower case.
const ChecklistCase kChecklists[] = {
    {"NamedModelPresent", "ECOBONUS_2022", true, true},
    {"NamedModelMissing", "ECOBONUS_2022", false, false},
    {"NameWithAFolder", "../CHECKLIST/ECOBONUS_2022", true, false},
    {"EmptySetting", "", true, false},
};

class ChecklistModelTest : public DossierCreationTest, public testing::WithParamInterface<ChecklistCase> {};

TEST_P(ChecklistModelTest, TheSettingChoosesTheModelWhenItsFileExists) {
  const std::string checklists = System / "CHECKLIST";
  if (GetParam().ModelFile) {
    // A model of its own, its files named in lower case.
    auto model = std::make_unique<TCorvaneTable>(nullptr);
    model->SetDatabaseName(checklists);
    model->SetTableName("ECOBONUS");
    model->Open();
    // The new model is a copy of the fixed one with another label in its first row, so that label
    // alone tells which of the two the dossier was given.
    model->CopyTable(checklists, "ecobonus_2022");
    model.reset();
    auto own = Open(checklists, "ecobonus_2022");
    own->First();
    own->Edit();
    own->FieldByName("ETICHETTA")->SetAsString("Modello 2022");
    own->Post();
  }
  SetSystemValue("IMPOSTAZIONI", "CHECKLISTECOBONUS", GetParam().Setting);
  Create();
  auto ecobonus = Dossier("ECOBONUS");
  auto fixed = Open(checklists, "ECOBONUS");
  std::vector<std::string> expected = Column(*fixed, "ETICHETTA");
  // Both models have the same rows in the same order, so only the first label changes in the
  // expected column.
  if (GetParam().FromModel) expected[0] = "Modello 2022";
  EXPECT_EQ(Column(*ecobonus, "ETICHETTA"), expected);
  // The other two lists come from their fixed models.
  auto sisma = Dossier("SISMABONUS");
  auto sismaModel = Open(checklists, "SISMABONUS");
  EXPECT_EQ(Column(*sisma, "ETICHETTA"), Column(*sismaModel, "ETICHETTA"));
}

INSTANTIATE_TEST_SUITE_P(Settings, ChecklistModelTest, testing::ValuesIn(kChecklists),
                         [](const testing::TestParamInfo<ChecklistCase>& info) { return std::string(info.param.Name); });

TEST_F(DossierCreationTest, AMissingModelIsNotCopiedAndNotAnError) {
  fs::remove_all(System / "CHECKLIST");
  // fs::remove returns false for a file that is not there and does not raise, so the loop also
  // works for a table that has no blob file.
  for (const char* ext : {".dat", ".idx", ".blb"}) fs::remove(System / ("ORGANIGRAMMA" + std::string(ext)));
  Create();
  const std::vector<std::string> names = TableNames(Work.Path());
  for (const char* missing : {"ECOBONUS", "SISMABONUS", "BONUSFACCIATE", "ORGANIGRAMMA"})
    EXPECT_EQ(std::count(names.begin(), names.end(), missing), 0) << missing;
  // The model that is still present is copied, so the absent ones do not end the copying.
  EXPECT_EQ(std::count(names.begin(), names.end(), "GESTIONESTAMPE"), 1);
}

TEST_F(DossierCreationTest, CompensiRigheCopiesTheModelRowsInOrderWithFreshIds) {
  {
    // Model rows whose numbers do not start at 1.
    auto model = Open(System.Path(), "COMPENSIRIGHE");
    model->First();
    // Deleting the first two rows leaves a model that starts at IDUNICO 3. Without this gap,
    // copied numbers and fresh ones would look the same.
    model->Delete();
    model->First();
    model->Delete();
  }
  auto model = Open(System.Path(), "COMPENSIRIGHE");
  const std::vector<std::string> codes = Column(*model, "CALCOLO");
  const std::vector<std::string> grades = Column(*model, "G");
  const std::vector<std::string> ids = Column(*model, "IDUNICO");
  // This guards the preparation: if the seed's numbering changed, the test would no longer tell
  // copied numbers from fresh ones, and it stops here.
  ASSERT_EQ(ids.front(), "3");
  // The model is closed before Create opens it; the columns read above are kept as plain strings.
  model.reset();

  Create();
  auto righe = Dossier("COMPENSIRIGHE");
  EXPECT_EQ(Column(*righe, "CALCOLO"), codes);
  EXPECT_EQ(Column(*righe, "G"), grades);
  std::vector<std::string> fresh;
  // The expected numbers run from 1 to the row count, so the model's 3, 4, 5 must become 1, 2, 3
  // in the dossier, with CALCOLO and G still in the model's order.
  for (size_t i = 1; i <= codes.size(); ++i) fresh.push_back(std::to_string(i));
  EXPECT_EQ(Column(*righe, "IDUNICO"), fresh);
}

TEST_F(DossierCreationTest, InterventiTakesTwoRowsOfTheSameCodeAndUnit) {
  Create();
  // The unique indexes of INTERVENTI all end in IDUNICO, which the test leaves to the table. A
  // unique index on CAMPO and IDUNITA alone would refuse the second Post.
  auto interventi = Dossier("INTERVENTI");
  for (int i = 0; i < 2; ++i) {
    interventi->Append();
    interventi->FieldByName("CAMPO")->SetAsString("ECOBONUS1");
    interventi->FieldByName("IDUNITA")->SetAsInteger(0);
    interventi->Post();
  }
  EXPECT_EQ(interventi->RecordCount(), 2);
}

// Build is one of the table builders, called with the folder and an open session, so that a table
// can be built without the rest of the dossier.
struct KeptCase {
  const char* Table;
  std::function<void(const std::string&, corvane::TCorvaneSession&)> Build;
};

const KeptCase kKept[] = {
    {"SPESEPERINTERVENTO", CreateSpesePerInterventoTable},
    {"DOCCONTABILE", CreateDocContabileTable},
    {"ASSEVERAZIONI", CreateAsseverazioniTable},
};

class KeptTableTest : public DossierCreationTest, public testing::WithParamInterface<KeptCase> {};

// A builder that made the table anew would leave no records, and one that raised would end the
// test; only keeping the table gives a count of 1.
TEST_P(KeptTableTest, BuildingTwiceKeepsTheFirstTableAndItsRows) {
  GetParam().Build(Work.Path(), OwnSession());
  {
    auto table = Dossier(GetParam().Table);
    table->Append();
    // The first field is set by position because the three tables begin with different fields, and
    // "1" is a text each of them accepts.
    table->Fields()[0]->SetAsString("1");
    table->Post();
  }
  GetParam().Build(Work.Path(), OwnSession());
  auto table = Dossier(GetParam().Table);
  EXPECT_EQ(table->RecordCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(Builders, KeptTableTest, testing::ValuesIn(kKept),
                         [](const testing::TestParamInfo<KeptCase>& info) { return std::string(info.param.Table); });

TEST_F(DossierCreationTest, AnUnconditionalBuilderOverAnExistingTableRaisesTableExists) {
  CreateInterventiTable(Work.Path(), OwnSession());
  // The first build stands outside RaisedCode, so an error there fails the test by itself and
  // cannot pass for the expected code of the second.
  EXPECT_EQ(corvane::RaisedCode([&] { CreateInterventiTable(Work.Path(), OwnSession()); }), 13060);
}

struct FailureCase {
  const char* Name;
  std::vector<const char*> RemovedSystemTables;
};

// The cases stop the creation at different points, so that the clean-up is tried with few and with
// many tables already made. Unlike ORGANIGRAMMA or the checklists, these system tables are
// required.
const FailureCase kFailures[] = {
    {"NoSettings", {"IMPOSTAZIONI"}},
    {"NoRegisterAfterDati", {"PROFESSIONISTI"}},
    {"NoFeeModelAtTheEnd", {"COMPENSIRIGHE"}},
};

class CreationFailureTest : public DossierCreationTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(CreationFailureTest, AFailedStepRaisesAndLeavesTheFolderAsItWas) {
  for (const char* table : GetParam().RemovedSystemTables)
    for (const char* ext : {".dat", ".idx", ".blb"}) fs::remove(System / (table + std::string(ext)));
  // Whatever was in the folder before stays.
  fs::create_directory(Work / "ALLEGATI");
  // All three cases expect the same code, whichever system table is absent, so the caller of
  // Create sees the first error and not one from the clean-up.
  EXPECT_EQ(corvane::RaisedCode([&] { Create(); }), 11010);
  std::vector<std::string> left;
  // Every entry is listed, not only data files as in TableNames, so an index or blob file left
  // behind also fails. One name is expected, so no sorting is needed.
  for (const fs::directory_entry& e : fs::directory_iterator(Work.Path())) left.push_back(e.path().filename());
  EXPECT_EQ(left, std::vector<std::string>{"ALLEGATI"});
}

INSTANTIATE_TEST_SUITE_P(Steps, CreationFailureTest, testing::ValuesIn(kFailures),
                         [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.Name); });

TEST_F(DossierCreationTest, CreateSoggettiTableOnAComponentOpensItInTheFolder) {
  TCorvaneTable soggetti(nullptr);
  // The component gets the name of the session before the call, so that it and the builder work in
  // the same one.
  soggetti.SetSessionName(OwnSession().SessionName());
  CreateSoggettiTable(Work.Path(), OwnSession(), &soggetti);
  // The builder must leave the component open on the new table; the field list below is read
  // through that same component and not through a second handle.
  ASSERT_TRUE(soggetti.Active());
  EXPECT_EQ(soggetti.SessionName(), "Session_Prova");
  EXPECT_EQ(soggetti.TableName(), "SOGGETTI");
  EXPECT_EQ(Fields(soggetti), List(layout_lists::kSoggetti));
  soggetti.Close();
}

}  // namespace
}  // namespace arv
