// The settings upgrade, the version stamp and the print-kind sync, on
// old-layout tables that the tests build themselves.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/store/field_display_texts.h"
#include "app/store/schema_upgrade.h"
#include "default_session_table.h"
#include "engine/dataset/corvane_session.h"
#include "engine/dataset/corvane_table.h"
#include "engine/storage/tests/test_folder.h"
#include "engine_fixture.h"

namespace arv {
namespace {

namespace fs = std::filesystem;
using corvane::TCorvaneTable;

// One column of a test table. Size is the length of a string field and the number of decimals of
// an ftBCD field; the other types used here pass 0.
struct FieldSpec {
  const char* Name;
  corvane::TFieldType Type;
  int Size;
};

// Creates Name in Folder at user version 1.Minor with Fields.
void MakeTable(const std::string& Folder, const std::string& Name, int Minor, const std::vector<FieldSpec>& Fields) {
  TCorvaneTable table(nullptr);
  table.SetDatabaseName(Folder);
  table.SetTableName(Name);
  // Starts from empty definitions, so that the table gets the listed fields and nothing else.
  table.FieldDefs().Clear();
  table.IndexDefs().Clear();
  for (const FieldSpec& f : Fields) table.FieldDefs().Add(f.Name, f.Type, f.Size);
  table.CreateTable(0, 1, uint16_t(Minor));
}

// Keeps two databases apart: System stands for the program's own folder and Work for the user's
// data. gtest builds a new fixture for each test, so each one starts with its own folder objects.
// The helpers use separate table objects, which lets a test check the stored state and not what an
// earlier object remembers.
class SchemaUpgradeTest : public corvane::EngineTest {
 protected:
  static std::unique_ptr<TCorvaneTable> Open(const std::string& Folder, const std::string& Name) {
    return OpenInDefaultSession(Folder, Name);
  }
  // Reads the version through a table object that is never opened here.
  static uint16_t Minor(const std::string& Folder, const std::string& Name) {
    TCorvaneTable table(nullptr);
    table.SetDatabaseName(Folder);
    table.SetTableName(Name);
    return table.UserMinorVersion();
  }
  static bool HasField(TCorvaneTable& Table, const std::string& Name) { return Table.FindField(Name) != nullptr; }
  // Reports whether the folder is free of the copies a restructure can leave behind. Extensions
  // are compared in upper case, so .dbk counts like .DBK.
  static bool NoBackups(const std::string& Folder) {
    for (const auto& entry : fs::directory_iterator(Folder)) {
      std::string ext = entry.path().extension().string();
      // toupper is undefined for negative values, which a plain char may hold, hence the cast.
      for (char& c : ext) c = char(std::toupper(static_cast<unsigned char>(c)));
      if (ext == ".DBK" || ext == ".IBK" || ext == ".BBK") return false;
    }
    return true;
  }

  corvane::TTestFolder System, Work;
};

// IMPOSTAZIONI as the oldest program left it.
void MakeImpostazioniV0(const std::string& Folder) {
  MakeTable(Folder, "IMPOSTAZIONI", 0, {{"ID", corvane::ftInteger, 0}});
  // One row is needed to see that data survives the upgrade and that new columns are filled in
  // existing rows. The table object is released when the function returns, before the upgrade
  // starts.
  auto table = OpenInDefaultSession(Folder, "IMPOSTAZIONI");
  table->Append();
  table->FieldByName("ID")->SetAsInteger(7);
  table->Post();
}

// A single call has to run all steps from minor 0 to 3. The old row keeps its ID 7 and receives
// the default model names and 2 decimals in the added columns.
TEST_F(SchemaUpgradeTest, SettingsAtMinorZeroReachTheFinalVersionInOneStart) {
  MakeImpostazioniV0(System.Path());
  UpgradeImpostazioni(System.Path());
  EXPECT_EQ(Minor(System.Path(), "IMPOSTAZIONI"), 3);
  auto table = Open(System.Path(), "IMPOSTAZIONI");
  ASSERT_EQ(table->RecordCount(), 1);
  EXPECT_EQ(table->FieldByName("ID")->AsInteger(), 7);
  EXPECT_EQ(table->FieldByName("CHECKLISTECOBONUS")->AsString(), "ECOBONUS");
  EXPECT_EQ(table->FieldByName("CHECKLISTSISMABONUS")->AsString(), "SISMABONUS");
  EXPECT_EQ(table->FieldByName("MILLESIMIDECIMALI")->AsInteger(), 2);
  EXPECT_EQ(table->FieldByName("CHECKLISTBONUSFACCIATE")->AsString(), "BONUSFACCIATE");
  EXPECT_TRUE(NoBackups(System.Path()));
}

TEST_F(SchemaUpgradeTest, SettingsAtMinorOneKeepTheirModelNames) {
  MakeTable(System.Path(), "IMPOSTAZIONI", 1,
            {{"ID", corvane::ftInteger, 0},
             {"CHECKLISTECOBONUS", corvane::ftString, 100},
             {"CHECKLISTSISMABONUS", corvane::ftString, 100}});
  {
    // The inner block releases this table before the upgrade restructures it.
    auto table = Open(System.Path(), "IMPOSTAZIONI");
    table->Append();
    table->FieldByName("CHECKLISTECOBONUS")->SetAsString("MIO MODELLO");
    // The apostrophe checks that a name containing a quote character comes through the upgrade
    // unchanged.
    table->FieldByName("CHECKLISTSISMABONUS")->SetAsString("O'NEIL");
    table->Post();
  }
  UpgradeImpostazioni(System.Path());
  EXPECT_EQ(Minor(System.Path(), "IMPOSTAZIONI"), 3);
  auto table = Open(System.Path(), "IMPOSTAZIONI");
  EXPECT_EQ(table->FieldByName("CHECKLISTECOBONUS")->AsString(), "MIO MODELLO");
  EXPECT_EQ(table->FieldByName("CHECKLISTSISMABONUS")->AsString(), "O'NEIL");
  // The later steps still run for a table at minor 1: their columns are added and filled, while
  // the two names entered above are not replaced by defaults.
  EXPECT_EQ(table->FieldByName("MILLESIMIDECIMALI")->AsInteger(), 2);
  EXPECT_EQ(table->FieldByName("CHECKLISTBONUSFACCIATE")->AsString(), "BONUSFACCIATE");
}

TEST_F(SchemaUpgradeTest, SettingsAtTheFinalVersionAreLeftAlone) {
  // A table stamped final without the later columns: a step that ran would add them.
  MakeTable(System.Path(), "IMPOSTAZIONI", 3, {{"ID", corvane::ftInteger, 0}});
  // The stored version decides alone which steps run; the columns are not inspected.
  UpgradeImpostazioni(System.Path());
  EXPECT_EQ(Minor(System.Path(), "IMPOSTAZIONI"), 3);
  auto table = Open(System.Path(), "IMPOSTAZIONI");
  EXPECT_FALSE(HasField(*table, "CHECKLISTECOBONUS"));
  EXPECT_FALSE(HasField(*table, "MILLESIMIDECIMALI"));
  EXPECT_FALSE(HasField(*table, "CHECKLISTBONUSFACCIATE"));
}

TEST_F(SchemaUpgradeTest, AlterTableVersionStampsKeepsRowsAndLeavesNoBackups) {
  MakeTable(Work.Path(), "T", 0, {{"NOME", corvane::ftString, 20}, {"NOTE", corvane::ftMemo, 0}});
  {
    auto table = Open(Work.Path(), "T");
    table->Append();
    table->FieldByName("NOME")->SetAsString("uno");
    table->FieldByName("NOTE")->SetAsString("testo lungo");
    table->Post();
  }
  TCorvaneTable table(nullptr);
  table.SetDatabaseName(Work.Path());
  table.SetTableName("T");
  // A version of -1 keeps the present number. The table starts at 1.0, so (-1, 4) gives 1.4, and
  // the later call with (2, -1) gives 2.4.
  AlterTableVersion(table, -1, 4);
  EXPECT_EQ(table.UserMajorVersion(), 1);
  EXPECT_EQ(table.UserMinorVersion(), 4);
  EXPECT_EQ(table.BlobBlockSize(), 512);
  EXPECT_TRUE(NoBackups(Work.Path()));
  table.Open();
  ASSERT_EQ(table.RecordCount(), 1);
  EXPECT_EQ(table.FieldByName("NOME")->AsString(), "uno");
  EXPECT_EQ(table.FieldByName("NOTE")->AsString(), "testo lungo");
  // The table was opened only to check its row and is closed before it is altered again.
  table.Close();
  AlterTableVersion(table, 2, -1);
  EXPECT_EQ(table.UserMajorVersion(), 2);
  EXPECT_EQ(table.UserMinorVersion(), 4);
}

// GESTIONESTAMPE of Folder with one row per IDSTAMPA, DESCRIZIONE "Stampa " + id.
void MakeStampe(const std::string& Folder, const std::vector<int>& Ids) {
  MakeTable(Folder, "GESTIONESTAMPE", 0,
                               {{"IDUNICO", corvane::ftAutoInc, 0},
                                {"IDSTAMPA", corvane::ftInteger, 0},
                                {"DESCRIZIONE", corvane::ftString, 40}});
  // IDUNICO is left to the engine, so its values follow the sequence in which the ids are given,
  // independent of IDSTAMPA.
  auto table = OpenInDefaultSession(Folder, "GESTIONESTAMPE");
  for (int id : Ids) {
    table->Append();
    table->FieldByName("IDSTAMPA")->SetAsInteger(id);
    table->FieldByName("DESCRIZIONE")->SetAsString("Stampa " + std::to_string(id));
    table->Post();
  }
}

// Both tables have five rows, so comparing counts would find nothing to do. By id, 3 is missing in
// the work folder and must be copied, while 7 exists only there and must stay, which makes six
// rows.
TEST_F(SchemaUpgradeTest, SyncGestioneStampeComparesByIdEvenWhenTheCountsAgree) {
  MakeStampe(System.Path(), {1, 2, 3, 4, 5});
  MakeStampe(Work.Path(), {1, 2, 4, 5, 7});
  SyncGestioneStampe(Work.Path(), nullptr, System.Path());
  auto table = Open(Work.Path(), "GESTIONESTAMPE");
  std::set<std::pair<int, std::string>> rows;
  std::set<int> counters;
  for (table->First(); !table->Eof(); table->Next()) {
    rows.emplace(int(table->FieldByName("IDSTAMPA")->AsInteger()), table->FieldByName("DESCRIZIONE")->AsString());
    // Collected in a set because counters could clash: print 3 in System and print 4 in Work were
    // both the third row added to their table. Six different values show that the copied row was
    // given a new one.
    counters.insert(int(table->FieldByName("IDUNICO")->AsInteger()));
  }
  const std::set<std::pair<int, std::string>> expected = {{1, "Stampa 1"}, {2, "Stampa 2"}, {3, "Stampa 3"},
                                                          {4, "Stampa 4"}, {5, "Stampa 5"}, {7, "Stampa 7"}};
  EXPECT_EQ(rows, expected);
  EXPECT_EQ(counters.size(), 6u);  // the copy got a counter of its own
  table->Close();
  // A second run finds all ids present and must add nothing. The table is closed for it and opened
  // again to count.
  SyncGestioneStampe(Work.Path(), nullptr, System.Path());
  table->Open();
  EXPECT_EQ(table->RecordCount(), 6);
}

// UNITA with MILLESIMI and ALTRO at Decimals decimals and one row.
void MakeUnita(const std::string& Folder, int Decimals) {
  // For the ftBCD fields the size is the number of decimals. ALTRO starts equal to MILLESIMI, so a
  // change that reached the wrong field would show.
  MakeTable(Folder, "UNITA", 1,
                               {{"NOME", corvane::ftString, 20},
                                {"MILLESIMI", corvane::ftBCD, Decimals},
                                {"ALTRO", corvane::ftBCD, Decimals}});
  auto table = OpenInDefaultSession(Folder, "UNITA");
  table->Append();
  table->FieldByName("NOME")->SetAsString("sub 1");
  table->FieldByName("MILLESIMI")->SetAsFloat(123.45);
  table->FieldByName("ALTRO")->SetAsFloat(7.5);
  table->Post();
}

// Reads the size from the stored definitions without opening the table. Field must exist, since
// the result of IndexOf is used as an index without a check.
int FieldSize(const std::string& Folder, const std::string& Name, const std::string& Field) {
  TCorvaneTable table(nullptr);
  table.SetDatabaseName(Folder);
  table.SetTableName(Name);
  table.FieldDefs().Update();
  return table.FieldDefs()[table.FieldDefs().IndexOf(Field)]->Size();
}

// Sizes and Names run in parallel: Sizes[i] is the wanted size of the field Names[i]. Restructured
// tells whether the table should have been rebuilt at all.
struct FieldSizesCase {
  const char* Title;
  std::vector<int> Sizes;
  std::vector<std::string> Names;
  int MillesimiDecimals;
  bool Restructured;
  const char* Display;  // MILLESIMI's display text afterwards
};

class AlterFieldSizesTest : public SchemaUpgradeTest, public testing::WithParamInterface<FieldSizesCase> {};

TEST_P(AlterFieldSizesTest, ChangesOnlyNamedFieldsOfAnotherSizeAndKeepsValuesAndVersion) {
  const FieldSizesCase& c = GetParam();
  MakeUnita(Work.Path(), 2);
  // An empty result means success, also when there was nothing to change.
  EXPECT_EQ(AlterFieldSizes(Work.Path(), "UNITA", nullptr, /*KeepBackups=*/true, c.Sizes, c.Names), "");
  EXPECT_EQ(FieldSize(Work.Path(), "UNITA", "MILLESIMI"), c.MillesimiDecimals);
  EXPECT_EQ(FieldSize(Work.Path(), "UNITA", "ALTRO"), 2);
  EXPECT_EQ(Minor(Work.Path(), "UNITA"), 1);
  // Backups are kept here, so a restructure shows as a .DBK copy.
  EXPECT_EQ(!NoBackups(Work.Path()), c.Restructured);
  auto table = Open(Work.Path(), "UNITA");
  EXPECT_DOUBLE_EQ(table->FieldByName("MILLESIMI")->AsFloat(), 123.45);
  EXPECT_DOUBLE_EQ(table->FieldByName("ALTRO")->AsFloat(), 7.5);
  EXPECT_EQ(table->FieldByName("NOME")->AsString(), "sub 1");
  // Installed after the change so that the display text follows the field's present decimals:
  // 123.45 shows as "123,450" with three and as "123,45" with two.
  InstallNumberDisplay(*table);
  EXPECT_EQ(table->FieldByName("MILLESIMI")->DisplayText(), c.Display);
}

// An unknown name is passed over together with its own size, and the pair after it still applies.
// If no named field needs another size, the table is not rebuilt and no backup appears.
INSTANTIATE_TEST_SUITE_P(
    Cases, AlterFieldSizesTest,
    testing::Values(FieldSizesCase{"TwoToThree", {3}, {"MILLESIMI"}, 3, true, "123,450"},
                    FieldSizesCase{"UnknownNameSkipped", {3, 3}, {"MANCANTE", "MILLESIMI"}, 3, true, "123,450"},
                    FieldSizesCase{"EqualSizes", {2}, {"MILLESIMI"}, 2, false, "123,45"},
                    FieldSizesCase{"OnlyUnknown", {4}, {"MANCANTE"}, 2, false, "123,45"}),
    [](const testing::TestParamInfo<FieldSizesCase>& info) { return std::string(info.param.Title); });

// A second session holds the table exclusively, so the restructure cannot get it. AlterFieldSizes
// must return the engine's message as text instead of raising, and leave size, version and values
// as they were.
TEST_F(SchemaUpgradeTest, AlterFieldSizesHandsBackTheEnginesOwnMessageAndChangesNothing) {
  MakeUnita(Work.Path(), 2);
  corvane::TTestFolder privateDir;
  corvane::TCorvaneSession other(nullptr);
  other.SetSessionName("Session_Altra");
  other.SetPrivateDir(privateDir.Path());
  other.Open();
  TCorvaneTable holder(nullptr);
  holder.SetSessionName("Session_Altra");
  holder.SetDatabaseName(Work.Path());
  holder.SetTableName("UNITA");
  // Exclusive use has to be requested before Open, since it governs how the table is opened.
  holder.SetExclusive(true);
  holder.Open();
  const std::string error = AlterFieldSizes(Work.Path(), "UNITA", nullptr, false, {3}, {"MILLESIMI"});
  // The same restructure asked of the engine directly.
  const std::string engine = RaisedMessage([&] {
    TCorvaneTable direct(nullptr);
    direct.SetDatabaseName(Work.Path());
    direct.SetTableName("UNITA");
    direct.FieldDefs().Update();
    direct.IndexDefs().Update();
    direct.FieldDefs().Find("MILLESIMI")->SetSize(3);
    direct.AlterTable(0, 1, 1, false, "", "", 4096, 128, -1, "", nullptr, "", "", true);
  });
  // Makes sure the direct attempt really failed; otherwise two empty texts would compare equal and
  // prove nothing.
  ASSERT_NE(engine, "");
  EXPECT_EQ(error, engine);
  // The exclusive hold has to end before the checks below can read the table from the default
  // session.
  holder.Close();
  EXPECT_EQ(FieldSize(Work.Path(), "UNITA", "MILLESIMI"), 2);
  EXPECT_EQ(Minor(Work.Path(), "UNITA"), 1);
  auto table = Open(Work.Path(), "UNITA");
  EXPECT_DOUBLE_EQ(table->FieldByName("MILLESIMI")->AsFloat(), 123.45);
  EXPECT_DOUBLE_EQ(table->FieldByName("ALTRO")->AsFloat(), 7.5);
}

}  // namespace
}  // namespace arv
