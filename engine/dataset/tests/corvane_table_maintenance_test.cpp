/*
 * Runs the table component's creation, restructuring, index and maintenance operations on tables
 * in the fixture's folder, and one copy into memory. A test starts either from Dati(), a table
 * with five rows, or from Table(name), whose field and index definitions it fills before
 * CreateTable. The outcome is read back by reopening the table, by looking at which table and
 * backup files exist, and by checking that an operation on a closed table leaves no database
 * attached. Column and ChildOpensExclusively come from the base fixture.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/dataset/corvane_table.h"
#include "engine/dataset/data_source.h"
#include "engine/storage/index_header.h"
#include "engine/storage/tests/raised_code.h"
#include "table_component_fixture.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

// File checks return three flags in the order of the extensions, so a failed comparison shows
// which file is there and which is not.
class TableMaintenanceTest : public CorvaneTableComponentTest {
 protected:
  bool FileExists(const std::string& Name) const { return fs::exists(Folder / Name); }
  // Whether the three files of Table exist with these extensions.
  std::vector<bool> Files(const std::string& Table, const std::vector<std::string>& Extensions) const {
    std::vector<bool> found;
    for (const std::string& ext : Extensions) found.push_back(FileExists(Table + ext));
    return found;
  }
  std::vector<bool> TableFiles(const std::string& Table) const { return Files(Table, {".dat", ".idx", ".blb"}); }
  std::vector<bool> BackupFiles(const std::string& Table) const { return Files(Table, {".dbk", ".ibk", ".bbk"}); }
  // Compared as a whole: a table with only some of its files equals neither.
  static const inline std::vector<bool> kAll{true, true, true}, kNone{false, false, false};
  // The number of rows of an opened table, left closed.
  static int Rows(TCorvaneTable& Table) {
    Table.Open();
    const int rows = Table.RecordCount();
    Table.Close();
    return rows;
  }
};

// ---- creation

TEST_F(TableMaintenanceTest, TheOnlyPrimaryGoesFirstAndTheOthersFollowInOrder) {
  TCorvaneTable& t = Table("ORDINATA");
  t.FieldDefs().Add("A", ftInteger, 0, true);
  t.FieldDefs().Add("B", ftString, 10);
  t.FieldDefs().Add("C", ftInteger);
  t.IndexDefs().Add("PER_B", "B", TIndexOptions(), "", icNone, true);
  t.IndexDefs().Add("PER_C", "C", TIndexOptions(), "", icNone, false);
  // Added last on purpose: the primary must come back at position 0, with PER_B and PER_C behind
  // it in the order they were added.
  t.IndexDefs().Add("", "A", TIndexOptions{ixPrimary}, "", icNone, true);
  t.CreateTable();
  // The collection still holds the definitions entered above. Clearing it and marking it as not
  // updated makes Update fetch them from the created table, so the checks compare what was stored.
  t.IndexDefs().Clear();
  t.IndexDefs().SetUpdated(false);
  t.IndexDefs().Update();
  ASSERT_EQ(t.IndexDefs().Count(), 3);
  struct Expected {
    const char* Name;
    const char* Fields;
    bool Primary, NoKeyStatistics;
  };
  // The last column repeats the final argument given to Add: true for the primary and PER_B, false
  // for PER_C.
  const Expected expected[] = {{"", "A", true, true}, {"PER_B", "B", false, true}, {"PER_C", "C", false, false}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const TCorvaneIndexDef& def = *t.IndexDefs()[i];
    EXPECT_EQ(def.Name(), expected[i].Name);
    EXPECT_EQ(def.Fields(), expected[i].Fields);
    EXPECT_EQ(def.Options().Contains(ixPrimary), expected[i].Primary);
    EXPECT_EQ(def.NoKeyStatistics, expected[i].NoKeyStatistics);
  }
}

TEST_F(TableMaintenanceTest, WithoutIndexDefsTheEnginesRecordIDIsThePrimary) {
  TCorvaneTable& t = Table("LIBERA");
  t.FieldDefs().Add("A", ftInteger);
  t.CreateTable();
  std::vector<std::string> names;
  // The names go unchecked here. The call comes first because the test does no Update of its own
  // before reading IndexDefs.
  t.GetIndexNames(names);
  ASSERT_EQ(t.IndexDefs().Count(), 1);
  EXPECT_EQ(t.IndexDefs()[0]->Fields(), "RecordID");
}

// A collection the engine's arrays cannot hold, or two primaries: refused
// before any file is made.
struct RefusedCase {
  const char* Name;
  // Primaries is a part of Indexes, not an addition to it: with 3 and 2, indexes 0 and 1 are
  // primary and index 2 is secondary.
  int Fields, Indexes, Primaries;
  const char* Message;
};

class RefusedDefinitionsTest : public TableMaintenanceTest, public testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedDefinitionsTest, NoFileAppears) {
  const RefusedCase& c = GetParam();
  TCorvaneTable& t = Table("RIFIUTATA");
  for (int i = 0; i < c.Fields; ++i) t.FieldDefs().Add("F" + std::to_string(i), ftInteger);
  // Index i is built on field i, so a case needs at least as many fields as indexes; otherwise a
  // missing field could be the reason for the refusal. Primaries are named "0", "1" and so on, the
  // others "I2", "I3", which keeps the names distinct.
  for (int i = 0; i < c.Indexes; ++i)
    t.IndexDefs().Add(i < c.Primaries ? "" + std::to_string(i) : "I" + std::to_string(i), "F" + std::to_string(i),
                      i < c.Primaries ? TIndexOptions{ixPrimary} : TIndexOptions());
  EXPECT_EQ(RaisedMessage([&] { t.CreateTable(); }), c.Message);
  EXPECT_EQ(TableFiles("RIFIUTATA"), kNone);
  // A refused creation must not leave the component attached to a database.
  EXPECT_EQ(t.Database(), nullptr);
}

// Each count lies one above its limit. With a primary among them 31 indexes fit, so 32 fail;
// without one the engine adds its own RecordID primary, which takes a place, so only 30 fit and 31
// fail.
INSTANTIATE_TEST_SUITE_P(
    Counts, RefusedDefinitionsTest,
    testing::Values(RefusedCase{"TwoPrimaries", 3, 3, 2, "Only one primary index allowed per table"},
                    RefusedCase{"Fields1025", 1025, 0, 0, "Too many field definitions (at most 1024)"},
                    RefusedCase{"Indexes32", 40, 32, 1, "Too many index definitions (at most 31)"},
                    RefusedCase{"Secondaries31", 40, 31, 0, "Too many index definitions (at most 30)"}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return info.param.Name; });

TEST_F(TableMaintenanceTest, TheLargestCollectionsFit) {
  TCorvaneTable& t = Table("PIENA");
  for (int i = 0; i < 1024; ++i) t.FieldDefs().Add("F" + std::to_string(i), ftSmallint);
  t.IndexDefs().Add("", "F0", TIndexOptions{ixPrimary});
  // Starts at 1 because F0 carries the primary: 30 secondaries and the primary make exactly 31,
  // the most that is accepted.
  for (int i = 1; i < 31; ++i) t.IndexDefs().Add("I" + std::to_string(i), "F" + std::to_string(i), TIndexOptions());
  t.CreateTable();
  t.Open();
  EXPECT_EQ(t.FieldCount(), 1024);
  std::vector<std::string> names;
  t.GetIndexNames(names);
  EXPECT_EQ(names.size(), 31u);
}

TEST_F(TableMaintenanceTest, AnExistingTableIsRefusedKeepsItsRowsAndHoldsNothing) {
  Dati();
  TCorvaneTable& again = Table("DATI");
  DefineDati(again);
  EXPECT_EQ(RaisedCode([&] { again.CreateTable(); }), 13060);
  EXPECT_EQ(again.Database(), nullptr);
  // Rows also closes the table again, so the exclusive open that follows can be blocked only by
  // something the refused creation left behind.
  EXPECT_EQ(Rows(again), 5);
  EXPECT_TRUE(ChildOpensExclusively("DATI"));
}

TEST_F(TableMaintenanceTest, AnIndexOnAMissingFieldIsRefused) {
  TCorvaneTable& t = Table("SBAGLIATA");
  t.FieldDefs().Add("A", ftInteger);
  t.IndexDefs().Add("PER_Z", "Z", TIndexOptions());
  EXPECT_EQ(RaisedMessage([&] { t.CreateTable(); }), "Field 'Z' not found");
  EXPECT_EQ(TableFiles("SBAGLIATA"), kNone);
}

// ---- restructuring

TEST_F(TableMaintenanceTest, AlterAfterUpdateAndAddKeepsEveryRowAndNumbersTheNewField) {
  TCorvaneTable& dati = Dati();
  // AlterTable brings the table to what the two collections hold, so they are loaded from it
  // before the new field is added. A definition left out counts as removed, as the test that
  // deletes NOME relies on.
  dati.FieldDefs().Update();
  dati.IndexDefs().Update();
  dati.FieldDefs().Add("EXTRA", ftString, 30);
  EXPECT_TRUE(dati.AlterTable());
  // The table has five fields, so the added one gets number 6, both in the definitions and on the
  // opened table.
  EXPECT_EQ(dati.FieldDefs().Find("EXTRA")->FieldNo(), 6);
  // With default arguments a restructuring leaves the old files as backups; the calls below that
  // pass true as the last argument leave none.
  EXPECT_EQ(BackupFiles("DATI"), kAll);
  dati.Open();
  EXPECT_EQ(dati.RecordCount(), 5);
  EXPECT_EQ(dati.FieldByName("EXTRA")->FieldNo(), 6);
  EXPECT_EQ(Column(dati, "IDUNITA"), (std::vector<int>{10, 10, 20, 20, 30}));
  dati.First();
  EXPECT_EQ(dati.FieldByName("NOME")->AsString(), "uno");
  EXPECT_TRUE(dati.FieldByName("EXTRA")->IsNull());
}

// The engine writes new settings into the table's own files when the
// fields and indexes stay: nothing to back up.
TEST_F(TableMaintenanceTest, ANewSchemaVersionKeepsTheRows) {
  TCorvaneTable& dati = Dati();
  dati.FieldDefs().Update();
  dati.IndexDefs().Update();
  dati.AlterTable(0, 1, 3);
  EXPECT_EQ(dati.UserMinorVersion(), 3);
  EXPECT_EQ(Rows(dati), 5);
  dati.FieldDefs().Update();
  dati.IndexDefs().Update();
  dati.AlterTable(0, 2, 0, false, "", "", 4096, 512, -1, "", nullptr, "", "", true);
  EXPECT_EQ(dati.UserMajorVersion(), 2);
  // Covers both calls: the first did not pass the final true and still made no backup.
  EXPECT_EQ(BackupFiles("DATI"), kNone);
  std::vector<std::string> names;
  dati.GetIndexNames(names);
  EXPECT_EQ(names, (std::vector<std::string>{"", "ORDINE", "IDUNITA"}));
}

TEST_F(TableMaintenanceTest, AlterProgressRisesToOneHundred) {
  TCorvaneTable& dati = Dati();
  dati.FieldDefs().Update();
  dati.IndexDefs().Update();
  std::vector<int> percents;
  dati.OnAlterProgress = [&](TComponent* Sender, uint16_t Percent) {
    EXPECT_EQ(Sender, &dati);
    percents.push_back(Percent);
  };
  dati.FieldDefs().Add("EXTRA", ftInteger);
  // A field is really added here, so it is the final true that accounts for the missing backup
  // files.
  dati.AlterTable(0, 1, 1, false, "", "", 4096, 512, -1, "", nullptr, "", "", true);
  EXPECT_EQ(BackupFiles("DATI"), kNone);
  ASSERT_FALSE(percents.empty());
  // Equal neighbours count as sorted, so a percentage may be reported twice but may not fall back.
  EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
  EXPECT_EQ(percents.back(), 100);
}

TEST_F(TableMaintenanceTest, ADataLostHandlerThatStopsLeavesTheTableUnchanged) {
  TCorvaneTable& dati = Dati();
  dati.FieldDefs().Update();
  dati.IndexDefs().Update();
  // Positions count from 0, so 3 is the fourth definition.
  dati.FieldDefs().Delete(3);  // NOME
  std::vector<std::string> lost;
  dati.OnDataLost = [&](TComponent*, TDataLossCause Cause, const std::string& Context, bool& Continue, bool&) {
    lost.push_back(std::to_string(Cause) + ":" + Context);
    Continue = false;
  };
  // Stopping is reported by the return value, not by an exception.
  EXPECT_FALSE(dati.AlterTable(0, 1, 0, false, "", "", 4096, 512, -1, "", nullptr, "", "", true));
  // A single entry, the cause's number and the field name, shows that the handler was asked once
  // and nothing went on after its refusal.
  EXPECT_EQ(lost, (std::vector<std::string>{"3:NOME"}));
  dati.Open();
  EXPECT_EQ(dati.FieldByName("NOME")->AsString(), "uno");
}

// ---- indexes

TEST_F(TableMaintenanceTest, ADescendingIndexWithoutDescFieldsMakesEveryKeyFieldDescending) {
  TCorvaneTable& dati = Dati();
  dati.AddIndex("DISCENDENTE", "IDUNITA;ORDINE", TIndexOptions{ixDescending});
  dati.IndexDefs().Update();
  const TCorvaneIndexDef* def = static_cast<TCorvaneIndexDef*>(dati.IndexDefs().Find("DISCENDENTE"));
  EXPECT_EQ(def->DescFields(), "IDUNITA;ORDINE");
  dati.SetIndexName("DISCENDENTE");
  dati.Open();
  // Rows 1 to 5 have the units 10, 10, 20, 20, 30. Were only IDUNITA descending, the order would
  // be 5, 3, 4, 1, 2; the full reversal shows that ORDINE descends too.
  EXPECT_EQ(Column(dati, "IDUNICO"), (std::vector<int>{5, 4, 3, 2, 1}));
}

TEST_F(TableMaintenanceTest, DeletingTheIndexInUseSwitchesToThePrimary) {
  TCorvaneTable& dati = Dati();
  dati.SetExclusive(true);
  dati.SetIndexName("IDUNITA");
  dati.Open();
  // Moves to the far end, so that First after the switch has to find its place through the primary
  // index.
  dati.Last();
  // Written in lower case to show that index names are matched without regard to case.
  dati.DeleteIndex("idunita");
  EXPECT_EQ(dati.IndexName(), "");
  EXPECT_EQ(dati.IndexFields(0)->FieldName(), "IDUNICO");
  dati.First();
  EXPECT_EQ(Column(dati, "IDUNICO"), (std::vector<int>{1, 2, 3, 4, 5}));
  std::vector<std::string> names;
  dati.GetIndexNames(names);
  EXPECT_EQ(names, (std::vector<std::string>{"", "ORDINE"}));
}

TEST_F(TableMaintenanceTest, DeleteAllIndexesOnAClosedTableLeavesThePrimary) {
  TCorvaneTable& dati = Dati();
  dati.DeleteAllIndexes();
  std::vector<std::string> names;
  dati.GetIndexNames(names);
  EXPECT_EQ(names.size(), 1u);
  EXPECT_EQ(Rows(dati), 5);
  // The operation has to attach a database to work on a closed table, and must let it go again.
  EXPECT_EQ(dati.Database(), nullptr);
}

// ---- maintenance

TEST_F(TableMaintenanceTest, EmptyingAnOpenTableKeepsItOpenAndTellsTheControls) {
  TCorvaneTable& dati = Dati();
  dati.SetExclusive(true);
  dati.Open();
  TDataSource source(nullptr);
  source.SetDataSet(&dati);
  int changes = 0;
  // A null field means that the record or the whole dataset changed, not a single field; only
  // those notices are counted.
  source.OnDataChange = [&](TDataSource*, TField* Field) { changes += Field == nullptr; };
  dati.EmptyTable();
  EXPECT_TRUE(dati.Active());
  EXPECT_TRUE(dati.IsEmpty());
  EXPECT_EQ(dati.RecordCount(), 0);
  // How many notices arrive is left open; at least one is required.
  EXPECT_GT(changes, 0);
  // The handler refers to the counter, which is declared after the source and so ends before it.
  // Detaching here means that no late notice can reach the handler.
  source.SetDataSet(nullptr);
}

TEST_F(TableMaintenanceTest, EmptyingAClosedTable) {
  TCorvaneTable& dati = Dati();
  dati.EmptyTable();
  EXPECT_EQ(Rows(dati), 0);
  EXPECT_EQ(dati.Database(), nullptr);
}

TEST_F(TableMaintenanceTest, VerifyNeedsAClosedTableAndPassesASoundOne) {
  TCorvaneTable& dati = Dati();
  dati.Open();
  EXPECT_EQ(RaisedMessage([&] { dati.VerifyTable(); }), SDataSetOpen);
  dati.Close();
  std::vector<std::string> steps;
  dati.OnVerifyProgress = [&](TComponent*, const std::string& Step, uint16_t) {
    // Progress may be reported many times within one step, so a name is stored only when it
    // differs from the last one.
    if (steps.empty() || steps.back() != Step) steps.push_back(Step);
  };
  EXPECT_TRUE(dati.VerifyTable());
  EXPECT_FALSE(steps.empty());
  EXPECT_TRUE(ChildOpensExclusively("DATI"));
}

TEST_F(TableMaintenanceTest, RepairMendsAnIndexFileCutShort) {
  TCorvaneTable& dati = Dati();
  const fs::path index = Folder / "DATI.idx";
  // The header and definitions stay; the key pages are lost.
  fs::resize_file(index, kIndexHeaderAreaSize + 100);
  std::vector<std::string> log;
  dati.OnRepairLog = [&](TComponent*, const std::string& Line) { log.push_back(Line); };
  // False says that damage was found, not that the repair failed: the verification below then
  // returns true.
  EXPECT_FALSE(dati.RepairTable());
  EXPECT_FALSE(log.empty());
  EXPECT_TRUE(dati.VerifyTable());
  // Reading through a secondary index shows that its lost key pages were rebuilt, which a walk
  // along the primary would not reveal.
  dati.SetIndexName("ORDINE");
  dati.Open();
  EXPECT_EQ(Column(dati, "IDUNICO"), (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST_F(TableMaintenanceTest, RenameAndDeleteActOnAllThreeFiles) {
  TCorvaneTable& dati = Dati();
  dati.RenameTable("ARCHIVIO");
  // The component takes over the new name, so the row count and the deletion below act on
  // ARCHIVIO.
  EXPECT_EQ(dati.TableName(), "ARCHIVIO");
  EXPECT_EQ(TableFiles("DATI"), kNone);
  EXPECT_EQ(TableFiles("ARCHIVIO"), kAll);
  EXPECT_EQ(Rows(dati), 5);
  dati.DeleteTable();
  EXPECT_EQ(TableFiles("ARCHIVIO"), kNone);
  EXPECT_FALSE(dati.Exists());
  EXPECT_EQ(dati.Database(), nullptr);
}

TEST_F(TableMaintenanceTest, ACopyToMemoryOpensThere) {
  TCorvaneTable& dati = Dati();
  dati.CopyTable("Memory", "COPIA");
  TCorvaneTable& copy = Table("COPIA");
  copy.SetDatabaseName("Memory");
  // Opening by ORDINE works only if the copy received the indexes along with the rows.
  copy.SetIndexName("ORDINE");
  copy.Open();
  EXPECT_EQ(Column(copy, "IDUNICO"), (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(dati.Database(), nullptr);
  EXPECT_TRUE(ChildOpensExclusively("DATI"));
}

TEST_F(TableMaintenanceTest, OptimizeRewritesTheTableInIndexOrder) {
  TCorvaneTable& dati = Dati();
  std::vector<int> percents;
  dati.OnOptimizeProgress = [&](TComponent*, uint16_t Percent) { percents.push_back(Percent); };
  // The true passed here goes with the absence of backup files checked below.
  dati.OptimizeTable("IDUNITA", true);
  EXPECT_FALSE(percents.empty());
  EXPECT_EQ(BackupFiles("DATI"), kNone);
  EXPECT_EQ(Rows(dati), 5);
}

TEST_F(TableMaintenanceTest, ClosedOnlyOperationsRefuseAnOpenTable) {
  TCorvaneTable& dati = Dati();
  dati.Open();
  // The table stays open through the whole list, and each operation must refuse with the same
  // text. The lambdas carry no names, so the traced position tells which one failed.
  const std::vector<std::function<void()>> operations = {
      [&] { dati.DeleteTable(); },      [&] { dati.RenameTable("ALTRO"); }, [&] { dati.OptimizeTable(); },
      [&] { dati.RepairTable(); },      [&] { dati.UpgradeTable(); },       [&] { dati.CreateTable(); },
      [&] { dati.AlterTable(); }};
  for (size_t i = 0; i < operations.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(RaisedMessage(operations[i]), SDataSetOpen);
  }
  // Read without reopening: the refused calls have neither closed the table nor touched its rows.
  EXPECT_EQ(dati.RecordCount(), 5);
}

TEST_F(TableMaintenanceTest, CreateTableFromTheDatasetsFields) {
  TCorvaneTable& copy = Table("DAI_CAMPI");
  // No definitions are filled in this test; the creation has to derive them from field objects
  // attached to the dataset, which also owns them.
  auto* field = new TStringField(&copy);
  field->SetFieldName("NOME");
  field->SetSize(20);
  field->SetDataSet(&copy);
  auto* calc = new TStringField(&copy);
  calc->SetFieldName("CALCOLATO");
  // A calculated field has no column in the table, so of the two fields only NOME is expected in
  // the definitions.
  calc->SetFieldKind(fkCalculated);
  calc->SetDataSet(&copy);
  copy.CreateTable();
  copy.Open();
  copy.Open();
  EXPECT_EQ(copy.TDataSet::FieldDefs().Count(), 1);
  EXPECT_EQ(copy.FieldByName("NOME")->Size(), 20);
}

}  // namespace
}  // namespace corvane
