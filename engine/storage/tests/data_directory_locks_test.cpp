#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include <string>
#include <vector>

#include "child_process.h"
#include "engine/storage/data_directory_locks.h"
#include "engine/storage/le_bytes.h"
#include "lock_party.h"
#include "raised_code.h"
#include "test_folder.h"

namespace corvane {
namespace {

using TBytes = std::vector<uint8_t>;

const TBytes kEmptyLockFile = {0x01, 0, 0, 0, 0x04, 0, 0, 0};
const TBytes kLockFileWithDati = {0x02, 0, 0, 0, 0x09, 0, 0, 0, 0x04, 'D', 'A', 'T', 'I'};

// A lock file image with the given names and update count.
TBytes ImageOf(const std::vector<std::string>& names, uint32_t update_count = 7) {
  TBytes entries;
  for (const std::string& name : names) {
    entries.push_back(uint8_t(name.size()));
    entries.insert(entries.end(), name.begin(), name.end());
  }
  return LockFileImage(update_count, entries);
}

class DataDirectoryLocksTest : public testing::Test {
 protected:
  std::string LockPath() const { return Folder / "corvane.lck"; }
  TTestFolder Folder;
};

TEST_F(DataDirectoryLocksTest, FolderWithoutTablesGetsAnEmptyNameBlock) {
  TLockEngine engine;
  TLockParty party(engine, Folder.Path());
  EXPECT_FALSE(party.Locks->ReadOnly());
  EXPECT_EQ(FileBytes(LockPath()), kEmptyLockFile);
  EXPECT_EQ(party.Locks->UpdateCount(), 1u);
}

TEST_F(DataDirectoryLocksTest, FirstSharedOpenAppendsTheName) {
  TLockEngine engine;
  TLockParty party(engine, Folder.Path());
  TDataTableLocks& dati = party.Table("DATI");
  EXPECT_EQ(dati.TableID(), 1);
  EXPECT_EQ(dati.TableName(), "DATI");
  EXPECT_EQ(FileBytes(LockPath()), kLockFileWithDati);
  // The same name in another case is the same entry; nothing is written.
  EXPECT_EQ(&party.Table("dati"), &dati);
  EXPECT_EQ(FileBytes(LockPath()), kLockFileWithDati);
}

TEST_F(DataDirectoryLocksTest, NewLockFileListsTheTablesOfTheFolder) {
  PutFileBytes(Folder / "Alfa.dat", {});
  PutFileBytes(Folder / "beta.dat", {});
  PutFileBytes(Folder / "notes.txt", {});
  TLockEngine engine;
  TLockParty party(engine, Folder.Path());
  EXPECT_EQ(FileBytes(LockPath()), ImageOf({"Alfa", "beta"}, 1));
  EXPECT_EQ(party.Table("BETA").TableID(), 2);
}

TEST_F(DataDirectoryLocksTest, LongNamesAreStoredCutTo255Bytes) {
  TLockEngine engine;
  TLockParty party(engine, Folder.Path());
  const std::string long_name(300, 'x');
  EXPECT_EQ(party.Table(long_name).TableName(), std::string(255, 'x'));
  EXPECT_EQ(FileBytes(LockPath()), ImageOf({std::string(255, 'x')}, 2));
  EXPECT_EQ(party.Table(long_name).TableID(), 1);
}

TEST_F(DataDirectoryLocksTest, SecondProcessFindsTheSameIds) {
  TLockEngine engine;
  TLockParty a(engine, Folder.Path());
  ASSERT_EQ(a.Table("ALFA").TableID(), 1);
  ASSERT_EQ(a.Table("DATI").TableID(), 2);
  TChildProcess b([&](const TPipeChannel&) {
    TLockEngine child_engine;
    TLockParty party(child_engine, Folder.Path());
    if (party.Table("DATI").TableID() != 2) return 1;
    return party.Table("NUOVO").TableID() == 3 ? 0 : 2;
  });
  ASSERT_EQ(b.Wait(), 0);
  // A reads the name B appended and gives it the same id.
  EXPECT_EQ(a.Locks->FindDataTable("NUOVO"), -1);
  EXPECT_EQ(a.Table("nuovo").TableID(), 3);
  EXPECT_EQ(a.Locks->UpdateCount(), 4u);
}

// The names are read only when the update count has moved: a block damaged
// under an unchanged count goes unread; a moved count makes it read (and
// refused).
TEST_F(DataDirectoryLocksTest, CurrentUpdateCountReadsNoNames) {
  TLockEngine engine;
  TLockParty a(engine, Folder.Path());
  ASSERT_EQ(a.Table("DATI").TableID(), 1);
  TBytes damaged = kLockFileWithDati;
  damaged[8] = 0xFF;
  PutFileBytes(LockPath(), damaged);
  EXPECT_EQ(a.Table("DATI").TableID(), 1);
  damaged[0] = 0x03;
  PutFileBytes(LockPath(), damaged);
  EXPECT_EQ(RaisedCode([&] { a.Table("DATI"); }), CORVANE_HEADERCORRUPT);
  EXPECT_EQ(a.Locks->DataTableLocksList().size(), 1u);
}

struct TDamagedCase {
  const char* Name;
  TBytes Image;
};

class DamagedLockFile : public testing::TestWithParam<TDamagedCase> {};

// Nobody has the folder open: the ids of the damaged file mean nothing, and
// it is made again as a new one is, from the folder's tables.
TEST_P(DamagedLockFile, IsRebuiltWhenNobodyHoldsIt) {
  TTestFolder folder;
  PutFileBytes(folder / "corvane.lck", GetParam().Image);
  PutFileBytes(folder / "orders.dat", {});
  TLockEngine engine;
  TLockParty party(engine, folder.Path());
  EXPECT_FALSE(party.Locks->ReadOnly());
  EXPECT_EQ(party.Table("orders").TableID(), 1);
  EXPECT_EQ(party.Table("clients").TableID(), 2);
  TLockParty second(engine, folder.Path());
  EXPECT_EQ(second.Table("clients").TableID(), 2);
}

// Another process has the folder open: the file may still mean something
// to it, so the error stays and the file is left as it is.
TEST_P(DamagedLockFile, KeepsItsErrorWhileAnotherProcessHoldsTheFolder) {
  TTestFolder folder;
  TChildProcess holder([&](const TPipeChannel& parent) {
    TLockEngine child_engine;
    TLockParty party(child_engine, folder.Path());
    parent.Send('o');
    parent.Receive();
    return 0;
  });
  ASSERT_EQ(holder.Receive(), 'o');
  PutFileBytes(folder / "corvane.lck", GetParam().Image);
  TLockEngine engine;
  EXPECT_EQ(RaisedCode([&] { TLockParty party(engine, folder.Path()); }), CORVANE_HEADERCORRUPT);
  EXPECT_EQ(FileBytes(folder / "corvane.lck"), GetParam().Image);
  EXPECT_EQ(holder.Wait(), 0);
}

TBytes WithSize(TBytes image, uint32_t size) {
  PutLE32(image.data() + 4, size);
  return image;
}

TBytes TooManyEntries() {
  std::vector<std::string> names;
  for (int i = 0; i <= kMaxLockTables; ++i) names.push_back("t");
  return ImageOf(names);
}

const TDamagedCase kDamagedCases[] = {
    {"CutToThreeBytes", {1, 0, 0}},
    {"ShorterThanItsHeader", {1, 0, 0, 0, 4}},
    {"SizeBelowItsOwnWord", WithSize(kLockFileWithDati, 3)},
    {"SizePastTheEnd", WithSize(kLockFileWithDati, 10)},
    {"SizeAboveAnyValidBlock", WithSize(kLockFileWithDati, 0xFFFFFFF0u)},
    {"EntryPastTheBlock", WithSize(kLockFileWithDati, 8)},
    {"MoreEntriesThanIds", TooManyEntries()},
};

INSTANTIATE_TEST_SUITE_P(LockFile, DamagedLockFile, testing::ValuesIn(kDamagedCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(DataDirectoryLocksTest, FullLockFileRefusesAnotherNameUnchanged) {
  std::vector<std::string> names;
  for (int i = 1; i <= kMaxLockTables; ++i) names.push_back("T" + std::to_string(i));
  const TBytes full = ImageOf(names);
  PutFileBytes(LockPath(), full);
  TLockEngine engine;
  TLockParty party(engine, Folder.Path());
  EXPECT_EQ(party.Table("T4096").TableID(), 4096);
  try {
    party.Table("EXTRA");
    ADD_FAILURE() << "no error";
  } catch (const ECorvaneEngineError& e) {
    EXPECT_EQ(e.ErrorCode, CORVANE_DATABASEFULL);
    EXPECT_EQ(e.ErrorDatabaseName, Folder.Path());
  }
  EXPECT_EQ(FileBytes(LockPath()), full);
  EXPECT_EQ(party.Locks->DataTableLocksList().size(), size_t(kMaxLockTables));
  // The guard was released: another process takes it to read the names.
  TChildProcess b([&](const TPipeChannel&) {
    TLockEngine child_engine;
    TLockParty child(child_engine, Folder.Path());
    return child.Table("t17").TableID() == 17 ? 0 : 1;
  });
  EXPECT_EQ(b.Wait(), 0);
}

// Another process holds table 1's write range and the directory
// transaction range; with the lock file read-only this one locks nothing
// and every lock succeeds at once.
TEST_F(DataDirectoryLocksTest, ReadOnlyLockFileLocksNothing) {
  TChildProcess holder([&](const TPipeChannel& parent) {
    TLockEngine child_engine;
    TLockParty party(child_engine, Folder.Path());
    party.Table("DATI").WriteLock(false);
    party.Locks->TransLockDataDirectory();
    parent.Send('L');
    parent.Receive();
    return 0;
  });
  ASSERT_EQ(holder.Receive(), 'L');
  const TBytes before = FileBytes(LockPath());
  ASSERT_EQ(chmod(LockPath().c_str(), 0444), 0);

  TLockEngine engine;
  TLockParty party(engine, Folder.Path());
  ASSERT_TRUE(party.Locks->ReadOnly());
  EXPECT_TRUE(party.Locks->DataTableLocksList().empty());
  TLockCallCounter counter;
  TDataTableLocks& table = party.Table("NUOVO");
  EXPECT_TRUE(table.ReadLock());
  table.ReadUnlock();
  EXPECT_TRUE(table.WriteLock(true));
  table.WriteUnlock(true);
  party.Locks->TransLockDataDirectory();
  party.Locks->TransWriteLockDataDirectory();
  party.Locks->TransWriteUnlockDataDirectory();
  party.Locks->TransUnlockDataDirectory();
  EXPECT_EQ(counter.Count(), 0);
  EXPECT_EQ(FileBytes(LockPath()), before);
  holder.Send('x');
}

// A save torn after two bytes of the new entry adds no entry here and
// leaves a file whose header still describes it, for this process and
// others; the next save writes it whole.
TEST_F(DataDirectoryLocksTest, TornSaveAddsNoEntryAndKeepsTheFileReadable) {
  TLockEngine engine;
  TLockParty party(engine, Folder.Path());
  SetOSFaultHook([](TOSFileOperation operation, TOSHandle, int32_t& count) {
    if (operation != foWrite) return 0;
    count = std::min(count, 2);
    return ENOSPC;
  });
  const uint16_t code = RaisedCode([&] { party.Table("DATI"); });
  SetOSFaultHook(nullptr);
  EXPECT_EQ(code, CORVANE_WRITEERR);
  EXPECT_TRUE(party.Locks->DataTableLocksList().empty());
  TBytes torn = kEmptyLockFile;
  torn.insert(torn.end(), {0x04, 'D'});
  EXPECT_EQ(FileBytes(LockPath()), torn);
  TLockParty other(engine, Folder.Path());
  EXPECT_TRUE(other.Locks->DataTableLocksList().empty());

  EXPECT_EQ(party.Table("DATI").TableID(), 1);
  EXPECT_EQ(FileBytes(LockPath()), kLockFileWithDati);
  EXPECT_EQ(other.Table("DATI").TableID(), 1);
}

TEST_F(DataDirectoryLocksTest, NoLockFileMakesTheDirectoryReadOnly) {
  TLockEngine engine;
  TLockParty party(engine, Folder / "missing");
  EXPECT_TRUE(party.Locks->ReadOnly());
  EXPECT_FALSE(party.Locks->LockFile().IsOpen());
  EXPECT_TRUE(party.Table("DATI").ReadLock());
}

// Two processes open a folder with two tables at once, each then appending
// a name of its own: whoever creates the lock file, neither empties the
// other's, and both agree on every id.
TEST_F(DataDirectoryLocksTest, CreationRaceKeepsOneFileAndAgreedIds) {
  for (int run = 0; run < 100; ++run) {
    TTestFolder folder;
    PutFileBytes(folder / "a.dat", {});
    PutFileBytes(folder / "b.dat", {});
    auto racer = [&](const char* own) {
      return [&folder, own](const TPipeChannel& parent) {
        TLockEngine child_engine;
        parent.Send('r');
        if (parent.Receive() != 'g') return 90;
        TLockParty party(child_engine, folder.Path());
        if (party.Locks->ReadOnly()) return 91;
        if (party.Table("a").TableID() != 1 || party.Table("b").TableID() != 2) return 92;
        return party.Table(own).TableID();
      };
    };
    TChildProcess x(racer("x"));
    TChildProcess y(racer("y"));
    ASSERT_EQ(x.Receive(), 'r');
    ASSERT_EQ(y.Receive(), 'r');
    x.Send('g');
    y.Send('g');
    const int x_id = x.Wait();
    const int y_id = y.Wait();
    ASSERT_TRUE((x_id == 3 && y_id == 4) || (x_id == 4 && y_id == 3)) << run << ": " << x_id << " " << y_id;
    const TBytes expected = x_id == 3 ? ImageOf({"a", "b", "x", "y"}, 3) : ImageOf({"a", "b", "y", "x"}, 3);
    ASSERT_EQ(FileBytes(folder / "corvane.lck"), expected) << run;
  }
}

TEST_F(DataDirectoryLocksTest, InMemoryDirectoryKeepsItsLockFileInTheRegistry) {
  TLockEngine engine;
  TLockParty a(engine, "");
  TLockParty b(engine, "");
  EXPECT_FALSE(a.Locks->ReadOnly());
  EXPECT_TRUE(a.Locks->LockFile().InMemory());
  EXPECT_TRUE(engine.Engine.FileRegistry().FileExists("corvane.lck", true, true));
  EXPECT_EQ(a.Table("DATI").TableID(), 1);
  EXPECT_EQ(b.Table("ALTRA").TableID(), 2);
  EXPECT_EQ(b.Table("DATI").TableID(), 1);
  EXPECT_EQ(a.Table("ALTRA").TableID(), 2);
  a.Table("DATI").WriteLock(true);
  EXPECT_EQ(RaisedCode([&] { b.Table("DATI").ReadLock(); }), CORVANE_READLOCK);
  a.Table("DATI").WriteUnlock(true);
  EXPECT_TRUE(b.Table("DATI").ReadLock());
  b.Table("DATI").ReadUnlock();
}

}  // namespace
}  // namespace corvane
