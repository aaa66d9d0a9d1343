#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/storage/block.h"
#include "engine/storage/data_table.h"
#include "engine/storage/page.h"
#include "engine/storage/tests/child_process.h"
#include "engine/storage/tests/raised_code.h"
#include "engine/storage/tests/table_party.h"
#include "engine/storage/tests/test_folder.h"

namespace corvane {
namespace {

using TBytes = std::vector<uint8_t>;

class DataTableTransactionsTest : public ::testing::Test {
 protected:
  std::vector<TBytes> Files() const {
    return {FileBytes(Folder / "DATI.dat"), FileBytes(Folder / "DATI.idx"), FileBytes(Folder / "DATI.blb")};
  }

  TTestFolder Folder;
  TLockEngine Engine;
  TTableParty Party{Engine, Folder.Path()};
};

// A new page of the primary index holding one key, in the cache only.
void AppendIndexPage(TDataTable& table, uint8_t key_byte) {
  TPage* page = nullptr;
  ASSERT_TRUE(table.GetPage(nullptr, 0, table.PhysicalPagesUsed() + 1, page));
  const uint8_t key[5] = {1, 0, 0, 0, key_byte};
  uint16_t counter = 0;
  page->InsertKey(key, counter);
  table.PutPage(page);
}

// A new BLOB block, in the cache only.
void AppendBlock(TDataTable& table) {
  TBlock* block = nullptr;
  ASSERT_TRUE(table.BlobFile().TakeNewBlock(nullptr, block));
  const uint8_t bytes[4] = {'n', 'o', 't', 'a'};
  block->PutBlockData(0, 4, bytes);
  table.PutBlock(block);
}

// Writing only an index page writes the data header too, so its stamp
// moves, and another process's change detection sees it.
TEST_F(DataTableTransactionsTest, IndexPageAloneMovesTheDataStamp) {
  Party.Make("DATI");
  auto table = Party.Open("DATI");
  const int32_t stamp = table->LastDataUpdateStamp();
  const TBytes data_before = FileBytes(Folder / "DATI.dat");

  auto writer = OtherProcess(Folder.Path(), "DATI", [](TDataTable& t, const TPipeChannel&) {
    t.WriteLockTable();
    AppendIndexPage(t, 7);
    t.FlushBuffers(true, false, false, false, false);
    t.WriteUnlockTable();
    return t.PhysicalPagesUsed() == 1 ? 0 : 1;
  });
  ASSERT_EQ(writer->Wait(), 0);
  const TBytes data_after = FileBytes(Folder / "DATI.dat");
  EXPECT_NE(data_after, data_before);
  // Only the header moved: the definitions are the same bytes.
  EXPECT_EQ(TBytes(data_after.begin() + kDataHeaderSize, data_after.end()),
            TBytes(data_before.begin() + kDataHeaderSize, data_before.end()));

  EXPECT_EQ(table->PhysicalPagesUsed(), 0);
  EXPECT_TRUE(table->ReadLockTable());
  table->ReadUnlockTable();
  EXPECT_EQ(table->LastDataUpdateStamp(), stamp + 1);
  EXPECT_EQ(table->PhysicalPagesUsed(), 1);
  EXPECT_EQ(table->RecordCount(), 0);
}

// A shared table that appends records, an index page and a BLOB block in a
// restricted transaction writes nothing; rolling back leaves the three
// files byte for byte as they were and the counters as on disk.
TEST_F(DataTableTransactionsTest, RollbackAfterAppendsLeavesFilesUnchanged) {
  Party.Make("DATI", BlobFields());
  auto table = Party.Open("DATI");
  const std::vector<TBytes> before = Files();
  const int32_t stamp = table->LastDataUpdateStamp();

  table->StartTransaction(true);
  ASSERT_TRUE(table->InTransaction());
  EXPECT_TRUE(table->DataTableLocks()->LockStates().Contains(lsTransLocked));
  for (int32_t id = 1; id <= 3; ++id) {
    table->WriteLockTable();
    EXPECT_FALSE(table->LockRecord(id));
    AppendRecord(*table, id);
    AppendIndexPage(*table, uint8_t(id));
    AppendBlock(*table);
    table->FlushBuffers(true, true, true, true, true);
    table->UnlockRecord(id);
    table->WriteUnlockTable();
  }
  EXPECT_EQ(table->RecordCount(), 3);
  EXPECT_EQ(table->PhysicalRecordsUsed(), 3);
  EXPECT_EQ(table->PhysicalPagesUsed(), 3);
  EXPECT_EQ(table->PhysicalBlocksUsed(), 3);
  EXPECT_EQ(table->LastDataUpdateStamp(), stamp + 3);
  EXPECT_EQ(Files(), before);

  table->RollbackTransaction();
  EXPECT_FALSE(table->InTransaction());
  EXPECT_EQ(Files(), before);
  EXPECT_EQ(table->RecordCount(), 0);
  EXPECT_EQ(table->PhysicalRecordsUsed(), 0);
  EXPECT_EQ(table->PhysicalPagesUsed(), 0);
  EXPECT_EQ(table->PhysicalBlocksUsed(), 0);
  EXPECT_EQ(table->LastDataUpdateStamp(), stamp);
  EXPECT_TRUE(table->DataTableLocks()->LockStates().Empty());
  for (int32_t id = 1; id <= 3; ++id) EXPECT_FALSE(table->CheckForTransactionRecordLock(id));
}

// Commit writes what the transaction cached; without releasing the locks
// the transaction goes on.
TEST_F(DataTableTransactionsTest, CommitWrites) {
  Party.Make("DATI", BlobFields());
  auto table = Party.Open("DATI");
  const std::vector<TBytes> before = Files();

  table->StartTransaction(true);
  table->WriteLockTable();
  AppendRecord(*table, 1);
  AppendBlock(*table);
  table->FlushBuffers(true, true, false, true, false);
  table->WriteUnlockTable();
  table->CommitTransaction(false, false);
  EXPECT_TRUE(table->InTransaction());
  const std::vector<TBytes> committed = Files();
  EXPECT_NE(committed[0], before[0]);
  EXPECT_NE(committed[2], before[2]);

  table->WriteLockTable();
  AppendRecord(*table, 2);
  table->FlushBuffers(true, true, false, false, false);
  table->WriteUnlockTable();
  table->CommitTransaction(true, true);
  EXPECT_FALSE(table->InTransaction());
  EXPECT_TRUE(table->DataTableLocks()->LockStates().Empty());
  table->CloseTable(false, false);

  auto reopened = Party.Open("DATI");
  EXPECT_EQ(reopened->RecordCount(), 2);
  EXPECT_EQ(reopened->PhysicalRecordsUsed(), 2);
  EXPECT_EQ(reopened->PhysicalBlocksUsed(), 1);
}

// A record unlocked in a transaction stays locked for others until the
// transaction ends; locking it again in the transaction touches no byte.
TEST_F(DataTableTransactionsTest, UnlockedRecordIsKeptUntilTheEnd) {
  Party.Make("DATI");
  auto other = OtherProcess(Folder.Path(), "DATI", [](TDataTable& t, const TPipeChannel& parent) {
    for (char expected : {'k', 'f'}) {
      parent.Send('r');
      if (parent.Receive() != expected) return 9;
      const uint16_t code = RaisedCode([&] { t.LockRecord(5); });
      if (expected == 'k' && code != CORVANE_RECLOCKFAILED) return 1;
      if (expected == 'f' && code != 0) return 2;
    }
    return 0;
  });
  ASSERT_EQ(other->Receive(), 'r');
  auto table = Party.Open("DATI");
  table->StartTransaction(true);
  table->LockRecord(5);
  table->UnlockRecord(5);
  EXPECT_FALSE(table->RecordIsLocked(5));
  EXPECT_TRUE(table->CheckForTransactionRecordLock(5));
  other->Send('k');
  ASSERT_EQ(other->Receive(), 'r');
  {
    TFileLockCounter counter(Folder / "DATI.dat");
    EXPECT_FALSE(table->LockRecord(5));
    EXPECT_EQ(counter.Count(), 0);
  }
  EXPECT_TRUE(table->RecordIsLocked(5));
  EXPECT_FALSE(table->CheckForTransactionRecordLock(5));
  table->UnlockRecord(5);
  // The kept record still refuses the table lock.
  EXPECT_EQ(RaisedCode([&] { table->LockTable(); }), CORVANE_LOCKED);
  table->RollbackTransaction();
  EXPECT_FALSE(table->CheckForTransactionRecordLock(5));
  other->Send('f');
  EXPECT_EQ(other->Wait(), 0);
}

// In an unrestricted transaction the directory holds the transaction
// bytes; the table's own entry is marked transaction-locked, so it takes
// no read lock of its own until the end.
TEST_F(DataTableTransactionsTest, UnrestrictedTransactionMarksTheEntry) {
  Party.Make("DATI");
  auto table = Party.Open("DATI");
  const auto marked = [&] { return table->DataTableLocks()->LockStates().Contains(lsTransLocked); };
  for (bool commit : {true, false}) {
    SCOPED_TRACE(commit);
    table->StartTransaction(false);
    EXPECT_TRUE(marked());
    EXPECT_FALSE(table->ReadLockTable());
    EXPECT_FALSE(table->DataTableLocks()->LockStates().Contains(lsReadLocked));
    if (commit) table->CommitTransaction(false, true);
    else table->RollbackTransaction();
    EXPECT_FALSE(marked());
  }
  // A restricted transaction takes the byte itself and gives it back.
  table->StartTransaction(true);
  EXPECT_TRUE(marked());
  table->CommitTransaction(false, true);
  EXPECT_FALSE(marked());
}

// An exclusive table writes its buffers before a transaction starts, so a
// rollback keeps what was appended before it.
TEST_F(DataTableTransactionsTest, ExclusiveTableFlushesBeforeStart) {
  Party.Make("DATI");
  auto table = Party.Open("DATI", true);
  AppendRecord(*table, 1);
  table->StartTransaction(false);
  AppendRecord(*table, 2);
  table->RollbackTransaction();
  EXPECT_EQ(table->RecordCount(), 1);
  EXPECT_EQ(table->PhysicalRecordsUsed(), 1);
}

}  // namespace
}  // namespace corvane
