/*
 * Runs OptimizeTable on a small Docs table and checks the copied-record count, progress reports,
 * surviving IDs, physical order, backups and refusals. Tests build the table with MakeDocs, call
 * Optimize, which works through an exclusive cursor of its own, and then reopen the table with
 * OpenDocs or compare file bytes. Cursors opened beforehand are confined to inner scopes or helper
 * functions, because one left open elsewhere makes Optimize fail with CORVANE_OSEACCES. Where the
 * files themselves matter, RunRepair(true) gives the last word on whether the new table is sound.
 */
#include <gtest/gtest.h>

#include <set>

#include "table_maintenance_support.h"

namespace corvane {
namespace {

class TableOptimizer : public TableMaintenanceTest {
 protected:
  struct TOptimized {
    // Starts at -1 so that a count that was never assigned differs from the 0 of an empty table.
    int32_t Copied = -1;
    std::vector<uint16_t> Progress;
  };
  // An engine error passes straight through to the caller, which is what RaisedCode relies on in
  // the refusal tests. The cursor is declared after result and so destroyed before it; the
  // callback's pointer stays valid as long as the cursor lives.
  TOptimized Optimize(const std::string& IndexName, bool SuppressBackups) {
    TOptimized result;
    auto cursor = NewCursor("Docs");
    cursor->SetExclusive(true);
    cursor->SetProgressCallback(&result, [](void* data, uint16_t percent) {
      static_cast<TOptimized*>(data)->Progress.push_back(percent);
    });
    result.Copied = cursor->OptimizeTable(IndexName, SuppressBackups, true);
    return result;
  }
  // Files of a table (not the lock file) in a folder.
  static size_t TableFilesIn(const std::string& Path) {
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(Path))
      count += entry.path().extension() != ".lck";
    return count;
  }
  // Numbers are physical record numbers. The cursor closes on return, leaving the table free for
  // the exclusive open in Optimize.
  void DeleteRecords(std::initializer_list<uint32_t> Numbers) {
    auto cursor = OpenDocs();
    std::vector<uint8_t> record(cursor->RecordSize());
    for (uint32_t number : Numbers) {
      cursor->SetCurrentRecord(number);
      cursor->GetCurrentRecord(record.data(), true);
      cursor->DeleteRecord(record.data());
    }
  }
};

TEST_F(TableOptimizer, EmptyTableGivesZeroAndReports100Once) {
  MakeDocs({});
  const TOptimized run = Optimize("", false);
  EXPECT_EQ(run.Copied, 0);
  EXPECT_EQ(run.Progress, std::vector<uint16_t>{100});
  auto cursor = OpenDocs();
  EXPECT_EQ(cursor->IndexCount(), 2);
  EXPECT_TRUE(cursor->IndexExists("ByName"));
  EXPECT_EQ(cursor->TotalRecordCount(), 0);
  EXPECT_EQ(cursor->PhysicalFieldCount(), 5);
}

TEST_F(TableOptimizer, DeletedRecordsAreGoneAndIDsAndCountersStay) {
  MakeDocs(SomeDocs(8));
  DeleteRecords({2, 5, 8});
  int32_t last_id = 0, last_auto = 0;
  std::vector<TRow> before;
  {
    auto cursor = OpenDocs();
    last_id = cursor->LastRecordID();
    last_auto = cursor->LastAutoIncID();
    before = Rows(*cursor);
  }
  const TOptimized run = Optimize("", false);
  EXPECT_EQ(run.Copied, 5);
  EXPECT_EQ(run.Progress.back(), 100);
  {
    auto cursor = OpenDocs();
    // Eight records less three leaves five slots in use, so the holes are gone from the file and
    // not merely from the count.
    EXPECT_EQ(cursor->PhysicalRecordsUsed(), 5);
    EXPECT_EQ(cursor->TotalRecordCount(), 5);
    EXPECT_EQ(cursor->LastRecordID(), last_id);
    EXPECT_EQ(cursor->LastAutoIncID(), last_auto);
    const std::vector<TRow> after = Rows(*cursor);
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) {
      EXPECT_EQ(after[i].RecordID, before[i].RecordID);
      EXPECT_EQ(after[i].Name, before[i].Name);
      EXPECT_EQ(after[i].Notes, before[i].Notes);
    }
    // A new record continues the old counters.
    AddDoc(*cursor, {"Fresh", 1, ""});
    EXPECT_EQ(cursor->LastRecordID(), last_id + 1);
  }
  EXPECT_TRUE(RunRepair(true).Valid);
}

TEST_F(TableOptimizer, PhysicalOrderFollowsTheChosenIndexAfterwards) {
  MakeDocs(SomeDocs(10));
  Optimize("ByAmount", true);
  auto cursor = OpenDocs();
  cursor->SetIndexPos(kPhysicalOrderPos);
  const std::vector<TRow> physical = Rows(*cursor);
  cursor->SetIndexName("ByAmount");
  const std::vector<TRow> by_amount = Rows(*cursor);
  ASSERT_EQ(physical.size(), 10u);
  // Amounts in ascending order would not settle how equal amounts are placed; comparing RecordIDs
  // with the index order does.
  for (size_t i = 0; i < physical.size(); ++i) EXPECT_EQ(physical[i].RecordID, by_amount[i].RecordID);
  for (size_t i = 1; i < physical.size(); ++i) EXPECT_LE(physical[i - 1].Amount, physical[i].Amount);
}

class OptimizeBackups : public TableOptimizer, public testing::WithParamInterface<bool> {};

TEST_P(OptimizeBackups, KeptOrSuppressedAsAsked) {
  const bool suppress = GetParam();
  MakeDocs(SomeDocs(4));
  const std::vector<std::string> before = DocsFiles();
  Optimize("ByName", suppress);
  for (const char* name : {"Docs.dbk", "Docs.ibk", "Docs.bbk"}) EXPECT_EQ(Exists(name), !suppress) << name;
  if (!suppress) {
    EXPECT_EQ(ReadFile(Folder / "Docs.dbk"), before[0]);
    EXPECT_EQ(ReadFile(Folder / "Docs.ibk"), before[1]);
    EXPECT_EQ(ReadFile(Folder / "Docs.bbk"), before[2]);
  }
  // Nothing is left behind in the work folder or beside the table.
  EXPECT_EQ(TableFilesIn(Folder / "work"), 0u);
  size_t files = 0;
  // The work folder is an entry here too, but it is not a regular file and adds 0.
  for (const auto& entry : std::filesystem::directory_iterator(Folder.Path())) files += entry.is_regular_file();
  EXPECT_EQ(files, suppress ? 4u : 7u);  // the three table files, the lock file and the backups
  EXPECT_TRUE(RunRepair(true).Valid);
}

INSTANTIATE_TEST_SUITE_P(Suppress, OptimizeBackups, testing::Bool());

TEST_F(TableOptimizer, RefusalsComeBeforeAnythingIsWritten) {
  MakeDocs(SomeDocs(4));
  const std::vector<std::string> before = DocsFiles();
  auto elsewhere = NewCursor("Docs");
  elsewhere->OpenCursor();
  EXPECT_EQ(RaisedCode([&] { Optimize("", false); }), CORVANE_OSEACCES);
  EXPECT_EQ(DocsFiles(), before);
  EXPECT_FALSE(Exists("Docs.dbk"));
  // Closed so that the unknown index name is the one reason left to refuse.
  elsewhere->CloseCursor(false);
  EXPECT_EQ(RaisedCode([&] { Optimize("NoSuchIndex", false); }), CORVANE_INVALIDINDEXNAME);
  auto shared = NewCursor("Docs");
  EXPECT_EQ(RaisedCode([&] { shared->OptimizeTable("", false, false); }), CORVANE_NEEDEXCLACCESS);
  EXPECT_EQ(DocsFiles(), before);
  EXPECT_EQ(TableFilesIn(Folder / "work"), 0u);
}

TEST_F(TableOptimizer, ABackupNameThatIsTakenLeavesTheOldFileBesideTheNewTable) {
  MakeDocs(SomeDocs(5));
  DeleteRecords({3});
  // The BLOB file's backup name is taken by a folder that cannot be
  // removed: the new files are already in place when that is found, so the
  // optimized table stays and the old BLOB file is left under another name.
  std::filesystem::create_directories(Folder / "Docs.bbk/keep");
  // A result of 0 means that no engine error was raised.
  EXPECT_EQ(RaisedCode([&] { Optimize("", false); }), 0);
  EXPECT_TRUE(Exists("Docs.dbk"));
  EXPECT_TRUE(Exists("Docs.ibk"));
  EXPECT_EQ(TableFilesIn(Folder / "work"), 0u);
  EXPECT_TRUE(RunRepair(true).Valid);
  auto cursor = OpenDocs();
  EXPECT_EQ(cursor->TotalRecordCount(), 4);
}

}  // namespace
}  // namespace corvane
