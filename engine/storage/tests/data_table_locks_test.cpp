/*
 * Checks which table and directory locks shut each other out, both through real lock calls and on
 * the computed byte offsets. RunCommand turns a letter into a lock call, and TOtherParty runs it
 * in a second session or a child process, so one set of parameterized tests covers both kinds of
 * neighbour. The fixture's own party then tries the conflicting lock and the tests check the error
 * code, the flags in LockStates and whether the lock succeeds once the other side lets go. The
 * remaining tests cover repeated locks within one session, large-file offsets and the numeric lock
 * map.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "child_process.h"
#include "engine/storage/data_directory_locks.h"
#include "engine/storage/data_table_locks.h"
#include "engine/storage/lock_map.h"
#include "lock_party.h"
#include "raised_code.h"
#include "test_folder.h"

namespace corvane {
namespace {

const char* const kTable = "DATI";

// What the other party does with table DATI and the directory: the command
// letter and the lock call.
void RunCommand(TLockParty& party, char command) {
  // Looked up before the switch, so the directory commands T and C also run with the table already
  // requested from this party.
  TDataTableLocks& table = party.Table(kTable);
  TDataDirectoryLocks& locks = *party.Locks;
  switch (command) {
    case 'R': table.ReadLock(); break;
    case 'r': table.ReadUnlock(); break;
    // The argument true asks for the transaction byte along with the write range; the matching
    // unlock passes true to give both back.
    case 'W': table.WriteLock(true); break;
    case 'w': table.WriteUnlock(true); break;
    case 'T': locks.TransLockDataDirectory(); break;
    case 't': locks.TransUnlockDataDirectory(); break;
    case 'C': locks.TransWriteLockDataDirectory(); break;
    case 'c': locks.TransWriteUnlockDataDirectory(); break;
    // An unlisted letter does nothing and raises nothing, so Do reports it as a success.
    default: break;
  }
}

// The other party: a second session of this process, or a process of its
// own that runs each command it is sent and answers '+' or '-'.
class TOtherParty {
 public:
  TOtherParty(bool own_process, TLockEngine& engine, const std::string& folder) {
    if (!own_process) {
      FParty = std::make_unique<TLockParty>(engine, folder);
      return;
    }
    // The folder is captured by value and the child builds its own engine and party, so the two
    // sides share the folder's files but no lock objects.
    FChild = std::make_unique<TChildProcess>([folder](const TPipeChannel& parent) {
      TLockEngine child_engine;
      TLockParty party(child_engine, folder);
      // No letter means stop: the loop ends when Receive returns 0, and the child then exits with
      // the 0 that the destructor expects.
      for (char command; (command = parent.Receive()) != 0;) {
        try {
          RunCommand(party, command);
          parent.Send('+');
        } catch (const ECorvaneEngineError&) {
          // A refused lock is an expected answer, so the child reports it and stays ready for the
          // next command.
          parent.Send('-');
        }
      }
      return 0;
    });
  }
  ~TOtherParty() {
    if (FChild) {
      EXPECT_EQ(FChild->Wait(), 0);
    }
  }

  // True when the command succeeded.
  bool Do(char command) {
    // Each command gets exactly one answer, which must be read before the next command is sent, or
    // later answers would be matched to the wrong command.
    if (FChild) {
      FChild->Send(command);
      return FChild->Receive() == '+';
    }
    return RaisedCode([&] { RunCommand(*FParty, command); }) == 0;
  }

 private:
  // Exactly one of the two is set, and a null FChild selects the in-process path.
  std::unique_ptr<TLockParty> FParty;
  std::unique_ptr<TChildProcess> FChild;
};

// Each test runs against another process and against another session of
// this process: both are kept out by the same byte ranges.
class TableLockExclusion : public testing::TestWithParam<bool> {
 protected:
  TableLockExclusion() : Other(GetParam(), Engine, Folder.Path()), Me(Engine, Folder.Path()) {}

  // The order of these members matters: Other and Me are built from Folder and Engine. On
  // destruction Me goes first, then Other waits for its child, and only then are Engine and Folder
  // destroyed.
  TTestFolder Folder;
  TLockEngine Engine;
  TOtherParty Other;
  TLockParty Me;
};

TEST_P(TableLockExclusion, WriteRangeShutsOutReaders) {
  ASSERT_TRUE(Other.Do('W'));
  TDataTableLocks& table = Me.Table(kTable);
  // The ID picks the byte range, so the expected conflict depends on both parties giving the table
  // the same ID.
  ASSERT_EQ(table.TableID(), 1);
  {
    TLockCallCounter counter;
    try {
      table.ReadLock();
      ADD_FAILURE() << "no error";
    } catch (const ECorvaneEngineError& e) {
      EXPECT_EQ(e.ErrorCode, CORVANE_READLOCK);
      EXPECT_NE(std::string(e.what()).find("Cannot read lock the table 'DATI'"), std::string::npos)
          << e.what();
      EXPECT_EQ(e.ErrorDatabaseName, Folder.Path());
    }
    // One first attempt plus kTestLockRetries repeats, each making a single lock call.
    EXPECT_EQ(counter.Count(), kTestLockRetries + 1);
  }
  // A refused lock must leave no flag behind, or a later call would take the lock for held.
  EXPECT_TRUE(table.LockStates().Empty());
  EXPECT_EQ(RaisedCode([&] { table.WriteLock(true); }), CORVANE_WRITELOCK);
  EXPECT_TRUE(table.LockStates().Empty());

  ASSERT_TRUE(Other.Do('w'));
  EXPECT_TRUE(table.ReadLock());
  EXPECT_FALSE(Other.Do('W'));
  table.ReadUnlock();
  EXPECT_TRUE(Other.Do('W'));
  EXPECT_TRUE(Other.Do('w'));
}

TEST_P(TableLockExclusion, ReadersCoexistAndKeepOutWriters) {
  ASSERT_TRUE(Other.Do('R'));
  TDataTableLocks& table = Me.Table(kTable);
  EXPECT_TRUE(table.ReadLock());
  table.ReadUnlock();
  // Without the transaction byte the write still fails, because a reader's slot lies inside the
  // range a writer needs whole.
  EXPECT_EQ(RaisedCode([&] { table.WriteLock(false); }), CORVANE_WRITELOCK);
  ASSERT_TRUE(Other.Do('r'));
  // False is no failure here: the result tells whether the call took the transaction byte, and
  // this one did not ask for it.
  EXPECT_FALSE(table.WriteLock(false));
  EXPECT_TRUE(table.LockStates().Contains(lsWriteLocked));
  EXPECT_FALSE(Other.Do('R'));
  table.WriteUnlock(false);
  EXPECT_TRUE(Other.Do('R'));
  EXPECT_TRUE(Other.Do('r'));
}

// A directory transaction keeps out writers that need the transaction byte
// but not readers, until its commit range is taken.
TEST_P(TableLockExclusion, DirectoryTransactionShutsOutWritersThenReadersAtCommit) {
  TDataTableLocks& table = Me.Table(kTable);
  ASSERT_TRUE(Other.Do('T'));
  // The transaction byte is what is refused, yet WriteLock reports its own code; only a direct
  // transaction lock gives CORVANE_TRANSLOCK.
  EXPECT_EQ(RaisedCode([&] { table.WriteLock(true); }), CORVANE_WRITELOCK);
  EXPECT_TRUE(table.LockStates().Empty());
  EXPECT_EQ(RaisedCode([&] { Me.Locks->TransLockDataDirectory(); }), CORVANE_TRANSLOCK);
  // Read slots lie below the directory's transaction bytes: table 1's range ends at 0xFFFEEFFF and
  // those bytes start at 0xFFFEF000.
  EXPECT_TRUE(table.ReadLock());
  table.ReadUnlock();

  ASSERT_TRUE(Other.Do('C'));
  EXPECT_EQ(RaisedCode([&] { table.ReadLock(); }), CORVANE_READLOCK);
  // Refused by the transaction bytes from T, which the other party still holds during the commit
  // lock.
  EXPECT_EQ(RaisedCode([&] { table.TransLock(); }), CORVANE_TRANSLOCK);
  ASSERT_TRUE(Other.Do('c'));
  ASSERT_TRUE(Other.Do('t'));
  EXPECT_TRUE(table.WriteLock(true));
  table.WriteUnlock(true);
  EXPECT_TRUE(table.LockStates().Empty());
}

INSTANTIATE_TEST_SUITE_P(Parties, TableLockExclusion, testing::Bool(),
                         [](const auto& info) { return info.param ? "TwoProcesses" : "TwoSessions"; });

class TableLockStates : public testing::Test {
 protected:
  TTestFolder Folder;
  TLockEngine Engine;
  TLockParty Me{Engine, Folder.Path()};
  TDataTableLocks& Table = Me.Table(kTable);
};

TEST_F(TableLockStates, HeldLocksAreNotTakenAgain) {
  EXPECT_TRUE(Table.TransLock());
  EXPECT_FALSE(Table.TransLock());
  // Covered by the transaction byte: no read slot is drawn.
  EXPECT_FALSE(Table.ReadLock());
  EXPECT_FALSE(Table.LockStates().Contains(lsReadLocked));
  // The range is new, but the transaction byte was held already.
  EXPECT_FALSE(Table.WriteLock(true));
  EXPECT_TRUE(Table.LockStates().Contains(lsWriteLocked));
  // Write locks are not counted: after two successful calls, the single WriteUnlock below clears
  // the flag.
  EXPECT_FALSE(Table.WriteLock(true));
  EXPECT_FALSE(Table.ReadLock());
  Table.WriteUnlock(false);
  EXPECT_EQ(Table.LockStates().Bits(), 1u << lsTransLocked);
  Table.TransUnlock();
  EXPECT_TRUE(Table.LockStates().Empty());
}

TEST_F(TableLockStates, UnlocksWithoutTheLockDoNothing) {
  TLockCallCounter counter;
  Table.ReadUnlock();
  Table.WriteUnlock(true);
  Table.TransUnlock();
  EXPECT_TRUE(Table.LockStates().Empty());
  EXPECT_TRUE(Table.WriteLock(true));
  Table.WriteUnlock(true);
  EXPECT_TRUE(Table.LockStates().Empty());
  // The two calls are the transaction byte and the write range; neither the idle unlocks nor the
  // real release add to the count.
  EXPECT_EQ(counter.Count(), 2);
}

// A refused write range gives back the transaction byte the call took.
TEST_F(TableLockStates, RefusedWriteRangeReleasesItsTransactionByte) {
  TLockParty reader(Engine, Folder.Path());
  ASSERT_TRUE(reader.Table(kTable).ReadLock());
  EXPECT_EQ(RaisedCode([&] { Table.WriteLock(true); }), CORVANE_WRITELOCK);
  EXPECT_TRUE(Table.LockStates().Empty());
  reader.Table(kTable).ReadUnlock();
  // Empty flags show only what the session believes; another party getting the byte shows that it
  // was really released.
  EXPECT_TRUE(reader.Table(kTable).TransLock());
  reader.Table(kTable).TransUnlock();
}

TEST_F(TableLockStates, DirectoryLocksFlagEveryKnownTable) {
  TDataTableLocks& other = Me.Table("ALTRA");
  Me.Locks->TransLockDataDirectory();
  EXPECT_TRUE(Table.LockStates().Contains(lsTransLocked));
  EXPECT_TRUE(other.LockStates().Contains(lsTransLocked));
  EXPECT_FALSE(other.ReadLock());
  // Inside the transaction a write takes only the range.
  EXPECT_FALSE(Table.WriteLock(true));
  // Passes false because the transaction byte belongs to the directory lock and must outlast this
  // write.
  Table.WriteUnlock(false);
  Me.Locks->TransWriteLockDataDirectory();
  EXPECT_TRUE(other.LockStates().Contains(lsWriteLocked));
  EXPECT_FALSE(other.WriteLock(false));
  Me.Locks->TransWriteUnlockDataDirectory();
  Me.Locks->TransUnlockDataDirectory();
  EXPECT_TRUE(Table.LockStates().Empty());
  EXPECT_TRUE(other.LockStates().Empty());
}

// Runs the writer-against-reader check on an engine built with true; both parties share it, so
// they work out the same offsets.
TEST(TableLocksLargeFiles, ExcludeEachOtherAtTheTopOfTheOffsets) {
  TTestFolder folder;
  TLockEngine engine(true);
  TLockParty a(engine, folder.Path());
  TLockParty b(engine, folder.Path());
  ASSERT_TRUE(a.Table(kTable).WriteLock(true));
  EXPECT_EQ(RaisedCode([&] { b.Table(kTable).ReadLock(); }), CORVANE_READLOCK);
  a.Table(kTable).WriteUnlock(true);
  EXPECT_TRUE(b.Table(kTable).ReadLock());
  b.Table(kTable).ReadUnlock();
}

TEST(LockMap, RegionsOfTheNormalLayout) {
  constexpr TDataEngineLockLayout l = TDataEngineLockLayout::For(false);
  struct TCase {
    const char* Name;
    TLockRegion Region;
    // Last is inclusive, hence the minus one in the check below. The offsets exceed a signed
    // 32-bit integer, so they are held in 64 bits.
    int64_t First, Last;
  };
  // Table IDs count downward from the top: transaction byte 1 is 0xFFFEFFFF, and 4095 lower is
  // 0xFFFEF000 for table 4096. A read/write range is 65535 bytes long, and 4096 of them make
  // 268431360 bytes, exactly the commit range.
  const TCase cases[] = {
      {"guard", LockFileGuardRegion(l), 0xFFFF0000, 0xFFFFFFFE},
      {"trans byte 1", TableTransRegion(l, 1), 0xFFFEFFFF, 0xFFFEFFFF},
      {"trans byte 4096", TableTransRegion(l, 4096), 0xFFFEF000, 0xFFFEF000},
      {"directory trans", DirectoryTransRegion(l), 0xFFFEF000, 0xFFFEFFFF},
      {"read/write 1", TableReadWriteRegion(l, 1), 0xFFFDF001, 0xFFFEEFFF},
      {"commit", DirectoryCommitRegion(l), 0xEFFF0000, 0xFFFEEFFF},
      {"record 1", RecordLockRegion(l, 1), 0xFFFFFFFE, 0xFFFFFFFE},
      {"table", TableLockRegion(l), 0xF4143DFF, 0xFFFFFFFE},
      {"semaphore 1", SemaphoreLockRegion(l, 1), 0xF4143DFE, 0xF4143DFE},
      {"semaphore 1024", SemaphoreLockRegion(l, 1024), 0xF41439FF, 0xF41439FF},
      {"last read slot 1", SlotRegion(TableReadWriteRegion(l, 1).Start, kMaxLockSlot), 0xFFFEEFFE,
       0xFFFEEFFE},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(c.Region.Start, c.First) << c.Name;
    EXPECT_EQ(c.Region.Start + c.Region.Length - 1, c.Last) << c.Name;
  }
  EXPECT_FALSE(ValidSemaphore(l, 0));
  EXPECT_TRUE(ValidSemaphore(l, 1024));
  EXPECT_FALSE(ValidSemaphore(l, 1025));
  // The highest table's range lies inside the commit range.
  EXPECT_EQ(TableReadWriteRegion(l, 4096).Start, DirectoryCommitRegion(l).Start);
  // Lock offsets must lie beyond the largest file, so that locking them never covers stored data.
  EXPECT_LT(l.MaximumFileSize, DirectoryCommitRegion(l).Start);
  EXPECT_LT(l.MaximumFileSize, SemaphoreLockRegion(l, 1024).Start);
}

}  // namespace
}  // namespace corvane
