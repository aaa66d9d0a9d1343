#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <ostream>

#include "engine/storage/data_table.h"
#include "engine/storage/data_table_locks.h"
#include "engine/storage/tests/child_process.h"
#include "engine/storage/tests/raised_code.h"
#include "engine/storage/tests/table_party.h"
#include "engine/storage/tests/test_folder.h"

namespace corvane {
namespace {

class DataTableLockOpsTest : public ::testing::Test {
 protected:
  std::string DataPath() const { return Folder / "DATI.dat"; }

  TTestFolder Folder;
  TLockEngine Engine;
  TTableParty Party{Engine, Folder.Path()};
};

// Whether another process holds a lock on the byte at offset of the file.
bool ByteLockedElsewhere(const std::string& path, off_t offset) {
  int fd = open(path.c_str(), O_RDWR);
  if (fd < 0) return false;
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  probe.l_start = offset;
  probe.l_len = 1;
  const bool locked = fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
  close(fd);
  return locked;
}

// A record this table holds raises at once: no lock call reaches the OS.
TEST_F(DataTableLockOpsTest, RecordLockedHereRaisesAtOnce) {
  Party.Make("DATI");
  auto table = Party.Open("DATI");
  Party.Session().SetLockRetries(15);
  Party.Session().SetLockWait(100);
  EXPECT_FALSE(table->LockRecord(5));
  EXPECT_TRUE(table->RecordIsLocked(5));
  TLockCallCounter counter;
  EXPECT_EQ(RaisedCode([&] { table->LockRecord(5); }), CORVANE_RECLOCKFAILED);
  EXPECT_EQ(RaisedCode([&] { table->LockRecord(0); }), CORVANE_RECLOCKFAILED);
  EXPECT_EQ(RaisedCode([&] { table->LockRecord(-3); }), CORVANE_RECLOCKFAILED);
  EXPECT_EQ(counter.Count(), 0);
  table->UnlockRecord(5);
  EXPECT_FALSE(table->RecordIsLocked(5));
}

// Another process holds record 7: with 15 retries the record byte is tried
// 16 times, and the table read lock is not left behind.
TEST_F(DataTableLockOpsTest, RecordHeldElsewhereFailsAfterRetries) {
  Party.Make("DATI");
  auto holder = OtherProcess(Folder.Path(), "DATI", [](TDataTable& t, const TPipeChannel& parent) {
    t.LockRecord(7);
    parent.Send('L');
    parent.Receive();
    return 0;
  });
  ASSERT_EQ(holder->Receive(), 'L');

  auto table = Party.Open("DATI");
  Party.Session().SetLockRetries(15);
  Party.Session().SetLockWait(100);
  {
    TFileLockCounter counter(DataPath());
    EXPECT_EQ(RaisedCode([&] { table->LockRecord(7); }), CORVANE_RECLOCKFAILED);
    EXPECT_EQ(counter.Count(), 16);
  }
  EXPECT_FALSE(table->RecordIsLocked(7));
  EXPECT_TRUE(table->DataTableLocks()->LockStates().Empty());
  // Another record is free.
  EXPECT_FALSE(table->LockRecord(8));
  table->UnlockRecord(8);
  holder->Send('q');
  EXPECT_EQ(holder->Wait(), 0);
}

struct TLockMisuse {
  const char* Name;
  void (*Prepare)(TDataTable& table);
  void (*Run)(TDataTable& table);
  uint16_t Code;
};

void PrintTo(const TLockMisuse& misuse, std::ostream* os) { *os << misuse.Name; }

const TLockMisuse kLockMisuses[] = {
    {"LockTableWhileRecordLocked", [](TDataTable& t) { t.LockRecord(3); },
     [](TDataTable& t) { t.LockTable(); }, CORVANE_LOCKED},
    {"LockTableTwice", [](TDataTable& t) { t.LockTable(); }, [](TDataTable& t) { t.LockTable(); },
     CORVANE_LOCKED},
    {"UnlockUnlockedRecord", [](TDataTable&) {}, [](TDataTable& t) { t.UnlockRecord(9); },
     CORVANE_UNLOCKFAILED},
    {"UnlockRecordZero", [](TDataTable&) {}, [](TDataTable& t) { t.UnlockRecord(0); },
     CORVANE_UNLOCKFAILED},
    {"UnlockUnlockedTable", [](TDataTable&) {}, [](TDataTable& t) { t.UnlockTable(); },
     CORVANE_UNLOCKFAILED},
    {"UnlockRecordTwice",
     [](TDataTable& t) {
       t.LockRecord(4);
       t.UnlockRecord(4);
     },
     [](TDataTable& t) { t.UnlockRecord(4); }, CORVANE_UNLOCKFAILED},
};

class DataTableLockMisuseTest : public DataTableLockOpsTest,
                                public ::testing::WithParamInterface<TLockMisuse> {};

TEST_P(DataTableLockMisuseTest, Raises) {
  Party.Make("DATI");
  auto table = Party.Open("DATI");
  GetParam().Prepare(*table);
  EXPECT_EQ(RaisedCode([&] { GetParam().Run(*table); }), GetParam().Code);
}

INSTANTIATE_TEST_SUITE_P(Cases, DataTableLockMisuseTest, ::testing::ValuesIn(kLockMisuses),
                         [](const auto& info) { return std::string(info.param.Name); });

// The table lock covers every record: record locks answer false without a
// byte, and another process can lock neither the table nor a record. (The
// other process starts before any lock is taken here, so that it inherits
// none of this process's lock bookkeeping.)
TEST_F(DataTableLockOpsTest, TableLockCoversRecords) {
  Party.Make("DATI");
  auto other = OtherProcess(Folder.Path(), "DATI", [](TDataTable& t, const TPipeChannel& parent) {
    parent.Send('r');
    if (parent.Receive() != 'g') return 9;
    if (RaisedCode([&] { t.LockRecord(2); }) != CORVANE_RECLOCKFAILED) return 1;
    return RaisedCode([&] { t.LockTable(); }) == CORVANE_LOCKED ? 0 : 2;
  });
  ASSERT_EQ(other->Receive(), 'r');
  auto table = Party.Open("DATI");
  EXPECT_FALSE(table->LockTable());
  EXPECT_TRUE(table->TableIsLocked());
  EXPECT_FALSE(table->LockRecord(2));
  EXPECT_FALSE(table->RecordIsLocked(2));
  other->Send('g');
  EXPECT_EQ(other->Wait(), 0);
  table->UnlockTable();
  EXPECT_FALSE(table->TableIsLocked());
  EXPECT_FALSE(table->LockRecord(2));
}

// The new records of a transaction are locked in blocks past the end: one
// lock call for many appends. At commit the kept locks go by runs of
// consecutive records; afterwards another party can lock them, while a
// record still held across the commit stays held until it is unlocked.
TEST_F(DataTableLockOpsTest, NewRecordsOfATransactionAreLockedInBlocks) {
  Party.Make("DATI");
  auto table = Party.Open("DATI");
  const int64_t record_byte = table->DataEngine().LockLayout().RecordLockByte;
  auto held = [&](int32_t record) { return ByteLockedElsewhere(DataPath(), off_t(record_byte - record)); };
  table->StartTransaction(true);
  int calls = 0;
  {
    TFileLockCounter counter(DataPath());
    for (int32_t id = 1; id <= 300; ++id) {
      table->WriteLockTable();
      const int32_t n = table->PhysicalRecordsUsed() + 1;
      EXPECT_FALSE(table->LockRecord(n));
      AppendRecord(*table, id);
      table->UnlockRecord(n);
      table->WriteUnlockTable();
    }
    calls = counter.Count();
  }
  EXPECT_EQ(calls, 2);  // records 1 to 256, then 257 to 512
  for (int32_t record : {1, 256, 257, 300, 512}) EXPECT_TRUE(held(record)) << record;
  EXPECT_FALSE(table->RecordIsLocked(7));  // kept for the transaction, not held
  EXPECT_FALSE(table->LockRecord(7));
  table->CommitTransaction(false, true);
  EXPECT_TRUE(table->RecordIsLocked(7));
  EXPECT_TRUE(held(7));
  for (int32_t record : {1, 6, 8, 256, 257, 300, 512}) EXPECT_FALSE(held(record)) << record;
  table->UnlockRecord(7);
  EXPECT_FALSE(held(7));
  EXPECT_EQ(table->RecordCount(), 300);
}

// Locks and releases records 3, 5, 7, ... (never the first past the end,
// which would take a block) inside the running transaction; answers the
// lock calls that reached the OS.
int LockKeptRecords(TDataTable& table, int32_t count) {
  TLockCallCounter counter;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t record = 3 + 2 * i;
    EXPECT_FALSE(table.LockRecord(record)) << record;
    table.UnlockRecord(record);
  }
  return counter.Count();
}

// A statement that allows escalation turns its kept record locks into the
// table lock after 256 calls: the rest take none, another process can
// lock no record until the end, and the end releases everything.
TEST_F(DataTableLockOpsTest, ManyKeptRecordLocksBecomeTheTableLock) {
  Party.Make("DATI");
  const int64_t record_byte = Engine.Engine.LockLayout().RecordLockByte;
  const std::string path = DataPath();
  for (const bool commit : {true, false}) {
    SCOPED_TRACE(commit ? "commit" : "rollback");
    auto other = OtherProcess(Folder.Path(), "DATI", [](TDataTable& t, const TPipeChannel& parent) {
      t.DataSession().SetLockRetries(0);
      parent.Send('r');
      if (parent.Receive() != 'g') return 9;
      // Inside the transaction: neither a kept record nor a gap between them.
      if (RaisedCode([&] { t.LockRecord(4); }) != CORVANE_RECLOCKFAILED) return 1;
      if (RaisedCode([&] { t.LockRecord(3); }) != CORVANE_RECLOCKFAILED) return 2;
      parent.Send('t');
      if (parent.Receive() != 'e') return 9;
      for (int32_t record : {3, 4, 801, 5000}) {
        if (t.LockRecord(record)) return 3;
        t.UnlockRecord(record);
      }
      return 0;
    });
    ASSERT_EQ(other->Receive(), 'r');
    auto table = Party.Open("DATI");
    table->StartTransaction(true);
    table->AllowLockEscalation(true);
    EXPECT_EQ(LockKeptRecords(*table, 400), 256);  // 255 records, then the table
    EXPECT_FALSE(table->TableIsLocked());
    EXPECT_FALSE(table->RecordIsLocked(3));
    EXPECT_TRUE(ByteLockedElsewhere(path, off_t(record_byte - 4)));
    other->Send('g');
    ASSERT_EQ(other->Receive(), 't');
    if (commit) table->CommitTransaction(false, true);
    else table->RollbackTransaction();
    table->AllowLockEscalation(false);
    for (int32_t record : {3, 4, 801}) EXPECT_FALSE(ByteLockedElsewhere(path, off_t(record_byte - record)));
    other->Send('e');
    EXPECT_EQ(other->Wait(), 0);
    // Nothing of the transaction is left in the bookkeeping.
    EXPECT_FALSE(table->LockRecord(3));
    table->UnlockRecord(3);
    EXPECT_FALSE(table->LockTable());
    table->UnlockTable();
    table->CloseTable(false, false);
  }
}

// Where escalation is not allowed, or something else lies in the record
// range (a record another process holds, a record held for editing here),
// every record is locked alone and keeps its own lock.
struct TEscalationCase {
  const char* Name;
  bool Allow;
  bool OtherHolds;   // another process holds record 1000
  bool HeldHere;     // record 2 is held (not released) here
  int Calls;         // lock calls for 300 kept records
};

void PrintTo(const TEscalationCase& c, std::ostream* os) { *os << c.Name; }

const TEscalationCase kNoEscalation[] = {
    {"NotAllowed", false, false, false, 300},
    // One failed try at 256; the next would be at 512.
    {"OtherProcessHoldsARecord", true, true, false, 301},
    {"RecordHeldForEditing", true, false, true, 301},
};

class DataTableNoEscalationTest : public DataTableLockOpsTest,
                                  public ::testing::WithParamInterface<TEscalationCase> {};

TEST_P(DataTableNoEscalationTest, RecordsStayLockedOneByOne) {
  const TEscalationCase& c = GetParam();
  Party.Make("DATI");
  const int64_t record_byte = Engine.Engine.LockLayout().RecordLockByte;
  std::unique_ptr<TChildProcess> holder;
  if (c.OtherHolds) {
    holder = OtherProcess(Folder.Path(), "DATI", [](TDataTable& t, const TPipeChannel& parent) {
      t.LockRecord(1000);
      t.ReadUnlockTable();  // so that the commit gets the write range
      parent.Send('L');
      parent.Receive();
      return 0;
    });
    ASSERT_EQ(holder->Receive(), 'L');
  }
  auto table = Party.Open("DATI");
  table->StartTransaction(true);
  if (c.HeldHere) { EXPECT_FALSE(table->LockRecord(2)); }
  if (c.Allow) table->AllowLockEscalation(true);
  EXPECT_EQ(LockKeptRecords(*table, 300), c.Calls);
  table->CommitTransaction(false, true);
  if (c.Allow) table->AllowLockEscalation(false);
  EXPECT_FALSE(ByteLockedElsewhere(DataPath(), off_t(record_byte - 3)));
  EXPECT_EQ(table->RecordIsLocked(2), c.HeldHere);
  if (c.HeldHere) {
    EXPECT_TRUE(ByteLockedElsewhere(DataPath(), off_t(record_byte - 2)));
    table->UnlockRecord(2);
  }
  if (holder) {
    EXPECT_TRUE(ByteLockedElsewhere(DataPath(), off_t(record_byte - 1000)));
    holder->Send('q');
    EXPECT_EQ(holder->Wait(), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, DataTableNoEscalationTest, ::testing::ValuesIn(kNoEscalation),
                         [](const auto& info) { return std::string(info.param.Name); });

// Semaphores 1..1024: semaphore 1 is the byte just below the record range
// (0xF4143DFE), seen by another process; 0 and 1025 are refused.
TEST_F(DataTableLockOpsTest, Semaphores) {
  Party.Make("DATI");
  const std::string path = DataPath();
  auto other = OtherProcess(Folder.Path(), "DATI", [path](TDataTable& t, const TPipeChannel& parent) {
    parent.Send('r');
    if (parent.Receive() != 'g') return 9;
    if (!ByteLockedElsewhere(path, 0xF4143DFE)) return 1;
    if (ByteLockedElsewhere(path, 0xF4143DFD) || ByteLockedElsewhere(path, 0xF4143DFF)) return 2;
    if (!ByteLockedElsewhere(path, 0xF4143DFF - 1024)) return 3;
    if (t.LockSemaphore(1)) return 4;
    return t.LockSemaphore(2) ? 0 : 5;
  });
  ASSERT_EQ(other->Receive(), 'r');
  auto table = Party.Open("DATI");
  EXPECT_FALSE(table->LockSemaphore(0));
  EXPECT_FALSE(table->LockSemaphore(1025));
  EXPECT_FALSE(table->UnlockSemaphore(1025));
  ASSERT_TRUE(table->LockSemaphore(1));
  EXPECT_TRUE(table->SemaphoreIsLocked(1));
  EXPECT_FALSE(table->LockSemaphore(1));
  ASSERT_TRUE(table->LockSemaphore(1024));
  other->Send('g');
  EXPECT_EQ(other->Wait(), 0);
  EXPECT_TRUE(table->UnlockSemaphore(1));
  EXPECT_FALSE(table->SemaphoreIsLocked(1));
  table->UnlockAllSemaphores();
  EXPECT_FALSE(table->SemaphoreIsLocked(1024));
  EXPECT_FALSE(ByteLockedElsewhere(DataPath(), 0xF4143DFF - 1024));
}

// A table opened exclusively has no lock entry: its table read and write
// locks answer false and the lock file is never touched.
TEST_F(DataTableLockOpsTest, ExclusiveTableLocksNothingInTheLockFile) {
  Party.Make("DATI");
  const auto lock_file = FileBytes(Folder / "corvane.lck");
  auto table = Party.Open("DATI", true);
  EXPECT_EQ(table->DataTableLocks(), nullptr);
  EXPECT_FALSE(table->ReadLockTable());
  EXPECT_FALSE(table->WriteLockTable());
  table->WriteUnlockTable();
  table->ReadUnlockTable();
  EXPECT_FALSE(table->LockRecord(1));
  table->UnlockRecord(1);
  table->CloseTable(false, false);
  EXPECT_EQ(FileBytes(Folder / "corvane.lck"), lock_file);
  EXPECT_TRUE(Party.Lock.Locks->DataTableLocksList().empty());
}

// Another process's append moves the data header's stamp: the next newly
// taken read lock here reports the change and drops the stale records.
TEST_F(DataTableLockOpsTest, ReadLockDetectsAnotherProcessAppend) {
  Party.Make("DATI");
  auto table = Party.Open("DATI");
  EXPECT_FALSE(table->ReadLockTable());
  table->ReadUnlockTable();
  auto writer = OtherProcess(Folder.Path(), "DATI", [](TDataTable& t, const TPipeChannel&) {
    AppendShared(t, 41);
    return t.RecordCount() == 1 ? 0 : 1;
  });
  ASSERT_EQ(writer->Wait(), 0);
  EXPECT_EQ(table->RecordCount(), 0);
  EXPECT_TRUE(table->ReadLockTable());
  EXPECT_EQ(table->RecordCount(), 1);
  // Held already: nothing newly taken, nothing to report.
  EXPECT_FALSE(table->ReadLockTable());
  table->ReadUnlockTable();
  EXPECT_FALSE(table->ReadLockTable());
  table->ReadUnlockTable();
}

}  // namespace
}  // namespace corvane
