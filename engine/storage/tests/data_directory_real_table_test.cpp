// The database directory with the engine's shared tables on real folders:
// shared opens, refusals, in-memory tables, transactions across processes,
// rollback, and backup and restore of real table files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "child_process.h"
#include "directory_fixture.h"
#include "engine/storage/data_table.h"
#include "engine/storage/data_table_locks.h"
#include "engine/storage/error_catalogue.h"
#include "raised_code.h"
#include "table_party.h"

namespace corvane {
namespace {

using TBytes = std::vector<uint8_t>;

// The cast is unchecked, so the session passed in must be one whose OpenDataDirectory makes
// TDataDirectory objects. The session stays in charge of the directory: tests that are done with
// one early hand it back through CloseDataDirectory and must not use the reference afterwards.
TDataDirectory& OpenRealDirectory(TDataSession& session, const std::string& name,
                                  const std::string& path, bool keep_tables_open = false) {
  return *static_cast<TDataDirectory*>(
      session.OpenDataDirectory(name, path, keep_tables_open, false, false));
}

// A refused open leaves here as a raised error, which the tests catch with RaisedCode. A
// successful one adds a use to the table, and has to be paired with a CloseTable.
TDataTable& OpenTable(TDataDirectory& directory, const std::string& name, bool exclusive = false) {
  TDirectoryTable* table = directory.OpenDataTable(name, "", exclusive, false, false, false, false, true);
  auto* real = dynamic_cast<TDataTable*>(table);
  EXPECT_NE(real, nullptr);
  return *real;
}

// Gives back one use of the table. After the last one the reference may be used again only if the
// directory keeps its tables open.
void CloseTable(TDataDirectory& directory, TDataTable& table) {
  directory.CloseDataTable(&table, false, false, false, false);
}

// Creates the table with or without a BLOB field, appends records and
// closes it again.
void MakeRealTable(TDataDirectory& directory, const std::string& name, bool with_blob,
                   int32_t records) {
  TDataTableCreateParams params;
  params.FieldDefinitions = with_blob ? BlobFields() : PlainFields();
  params.NewDescription = "table " + name;
  // A newly created table comes back open and exclusive. Without the close at the end of this
  // function, the shared opens that follow in the tests would be refused.
  auto& table = dynamic_cast<TDataTable&>(*directory.CreateDataTable(name, params, false));
  EXPECT_TRUE(table.Exclusive());
  // Ids run from 1 to records, so 0 leaves the table empty. Tests that add more go on above them,
  // for example with 3 to 5 after 2 records.
  for (int32_t id = 1; id <= records; ++id) AppendShared(table, id);
  CloseTable(directory, table);
}

// Another process on folder: once the parent says the tables exist, opens
// them shared and says 'o'; on the next message tries a write on each
// table and a read on the first, expecting the codes given, says 'r'; on
// the next message checks that a write on the first table succeeds. The
// exit status has a bit per failed check.
int WriterAndReader(const std::string& folder,
                    const std::vector<std::pair<std::string, uint16_t>>& writes,
                    const TPipeChannel& a) {
  // Engine and session are built here, inside the child, instead of being taken from the parent.
  // What the two sides know of each other comes through the folder and the pipe.
  TLockEngine engine;
  TDataSession* session = engine.Engine.StartDataSession();
  // Few retries and a short wait let a refused write fail soon. The parent sits blocked until 'r'
  // arrives, so a patient writer would hold up the whole test.
  session->SetLockRetries(2);
  session->SetLockWait(1);
  // The tables don't exist until the parent has made them, and while being made they are open
  // exclusively. Opening them before this message would fail.
  a.Receive();
  TDataDirectory& directory = OpenRealDirectory(*session, "Other", folder);
  std::vector<TDataTable*> tables;
  for (const auto& write : writes) tables.push_back(&OpenTable(directory, write.first));
  a.Send('o');
  a.Receive();
  int status = 0;
  // Write i owns bit i, so a wrong code on the second table alone gives status 2. An expected code
  // of 0 means that the append must succeed. Bits 16 and 32 belong to the checks below, which
  // leaves room for four writes.
  for (size_t i = 0; i < writes.size(); ++i)
    if (RaisedCode([&] { AppendShared(*tables[i], 100); }) != writes[i].second) status |= 1 << i;
  // Lock and unlock share one check, so an error from either of them sets 16.
  if (RaisedCode([&] {
        tables[0]->ReadLockTable();
        tables[0]->ReadUnlockTable();
      }) != 0)
    status |= 16;
  // The parent answers 'r' by ending its transaction or backup, and sends its next message after
  // that. The append below therefore runs when the parent's lock should be gone.
  a.Send('r');
  a.Receive();
  if (RaisedCode([&] { AppendShared(*tables[0], 101); }) != 0) status |= 32;
  return status;
}

class RealTableDirectoryTest : public DirectoryTest {
 protected:
  // Works directly in the fixture's folder. Tests that need several folders call OpenRealDirectory
  // themselves with a name for each.
  TDataDirectory& Real(bool keep_tables_open = false) {
    return OpenRealDirectory(*Session, "Tables", Folder.Path(), keep_tables_open);
  }
  // Returns the contents in the fixed order data, index, BLOB, so one comparison of two results
  // covers the three files. It is used on a table that has a BLOB field and thus all three.
  std::vector<TBytes> Files(const std::string& folder, const std::string& table) const {
    return {FileBytes(folder + "/" + table + ".dat"), FileBytes(folder + "/" + table + ".idx"),
            FileBytes(folder + "/" + table + ".blb")};
  }
  // The lock file appears when a directory is opened and says nothing about tables, so it is left
  // out. Sorting is needed because directory_iterator gives no promised order.
  std::vector<std::string> FileNames(const std::string& folder) const {
    std::vector<std::string> names;
    for (auto& entry : std::filesystem::directory_iterator(folder))
      if (entry.path().filename() != "corvane.lck") names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(RealTableDirectoryTest, ThreeOpensShareOneTableUntilTheLastClose) {
  for (bool keep : {false, true}) {
    const std::string folder = Folder / (keep ? "kept" : "plain");
    std::filesystem::create_directory(folder);
    TDataDirectory& directory = OpenRealDirectory(*Session, keep ? "Kept" : "Plain", folder, keep);
    MakeRealTable(directory, "orders", false, 2);
    TDataTable& a = OpenTable(directory, "orders");
    // Letter case, the .dat extension and surrounding blanks don't count in a table name, so the
    // three spellings must lead to the same object.
    TDataTable& b = OpenTable(directory, "ORDERS.dat");
    TDataTable& c = OpenTable(directory, " Orders ");
    EXPECT_EQ(&a, &b);
    EXPECT_EQ(&a, &c);
    EXPECT_EQ(a.UseCount(), 3);
    EXPECT_EQ(a.ClientUseCount(), 3);
    EXPECT_EQ(a.RecordCount(), 2);
    // A shared open gives the table a lock id other than 0. The next test shows the opposite for
    // an exclusive open.
    EXPECT_NE(a.LockTableID(), 0);
    // Two closes take the use count from 3 to 1, and the table must still be listed.
    CloseTable(directory, a);
    CloseTable(directory, a);
    EXPECT_EQ(directory.FindDataTable("orders"), &a);
    EXPECT_EQ(a.UseCount(), 1);
    CloseTable(directory, a);
    // The third close parts the two rounds. A directory that keeps tables open still lists the
    // table, open with 0 uses, and hands the same object to the next open. Otherwise the entry is
    // gone, so that branch looks it up by name and leaves the old reference alone.
    if (keep) {
      ASSERT_EQ(directory.FindDataTable("orders"), &a);
      EXPECT_TRUE(a.IsOpen());
      EXPECT_EQ(a.UseCount(), 0);
      EXPECT_EQ(&OpenTable(directory, "orders"), &a);
      CloseTable(directory, a);
    } else {
      EXPECT_EQ(directory.FindDataTable("orders"), nullptr);
    }
    Session->CloseDataDirectory(&directory, false);
  }
}

TEST_F(RealTableDirectoryTest, ConflictingOpensAndUnlistedClosesAreRefused) {
  TDataDirectory& directory = Real();
  MakeRealTable(directory, "orders", false, 0);
  MakeRealTable(directory, "lonely", false, 0);
  TDataTable& shared = OpenTable(directory, "orders");
  // The refusal must also leave the count of the table already open untouched, which is checked
  // below: both tables still have one use after the two refused opens.
  EXPECT_EQ(RaisedCode([&] { OpenTable(directory, "orders", true); }), CORVANE_OSEACCES);
  TDataTable& exclusive = OpenTable(directory, "lonely", true);
  EXPECT_EQ(exclusive.LockTableID(), 0);
  EXPECT_EQ(RaisedCode([&] { OpenTable(directory, "lonely"); }), CORVANE_OSEACCES);
  EXPECT_EQ(shared.UseCount(), 1);
  EXPECT_EQ(exclusive.UseCount(), 1);

  // This object bears the name of a listed table but was not opened through the directory. The
  // close must be refused because the object is unknown, even though a search by name would find
  // "orders".
  TDataTable unlisted(directory, directory.Locks());
  unlisted.SetTableName("orders");
  EXPECT_EQ(RaisedCode([&] { directory.CloseDataTable(&unlisted, false, false, false, false); }),
            CORVANE_OSENOENT);
  EXPECT_EQ(RaisedCode([&] { OpenTable(directory, "../orders"); }), CORVANE_OSEACCES);
  CloseTable(directory, shared);
  CloseTable(directory, exclusive);
  // An empty list shows that the refused opens left no entries behind.
  EXPECT_EQ(directory.DataTableCount(), 0u);
}

TEST_F(RealTableDirectoryTest, InMemoryTablesOutliveTheirLastCloseUntilReset) {
  TDataDirectory& memory = OpenRealDirectory(*Session, "Memory", "");
  MakeRealTable(memory, "scratch", true, 3);
  // The close took the table off the list, yet its contents live on in memory: it still exists by
  // name, and no file has appeared in the working directory.
  EXPECT_EQ(memory.DataTableCount(), 0u);
  EXPECT_TRUE(memory.DataTableExists("scratch", false, false));
  EXPECT_FALSE(std::filesystem::exists("scratch.dat"));
  // The reopened table has to bring back what MakeRealTable put in: 3 records, the BLOB field and
  // the description built from the name.
  TDataTable& again = OpenTable(memory, "scratch");
  EXPECT_EQ(again.RecordCount(), 3);
  EXPECT_EQ(again.BlobFieldCount(), 1);
  EXPECT_EQ(again.Description(), "table scratch");
  CloseTable(memory, again);

  // Closing did not remove the table, but a reset of the engine does. After the new Initialize the
  // file registry no longer knows scratch.dat.
  Engine.Engine.Reset();
  Engine.Engine.Initialize("corvane.lck");
  EXPECT_FALSE(Engine.Engine.FileRegistry().FileExists("scratch.dat", true, false));
}

// Restricted tables are opened as system opens, started in lock-id order
// (the order of their first shared opens, not of the list or the names)
// under their own transaction bytes, and freed after the commit.
TEST_F(RealTableDirectoryTest, RestrictedTransactionsStartInLockIdOrderAndFree) {
  TDataDirectory& directory = Real();
  MakeRealTable(directory, "alfa", false, 0);
  MakeRealTable(directory, "beta", false, 0);
  // Opening beta first gives it the lower lock id, and the id outlasts the close. Since alfa comes
  // first by creation, by name and in the list below, beta can lead the transaction only through
  // its id.
  CloseTable(directory, OpenTable(directory, "beta"));
  CloseTable(directory, OpenTable(directory, "alfa"));

  directory.StartTransaction(false, {"alfa", "beta.dat"});
  ASSERT_EQ(directory.TransactionDataTableList().size(), 2u);
  auto* first = dynamic_cast<TDataTable*>(directory.TransactionDataTableList()[0]);
  auto* second = dynamic_cast<TDataTable*>(directory.TransactionDataTableList()[1]);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->TableName(), "beta");
  EXPECT_LT(first->LockTableID(), second->LockTableID());
  for (TDataTable* table : {first, second}) {
    // The transaction's own opens don't show in UseCount, so a table that is open and locked here
    // still reports 0 uses.
    EXPECT_EQ(table->UseCount(), 0);
    EXPECT_TRUE(table->InTransaction());
    EXPECT_TRUE(table->DataTableLocks()->LockStates().Contains(lsTransLocked));
  }
  AppendShared(*first, 1);
  // With the second argument false the commit writes the appended record but the transaction goes
  // on. The file on disk must then have exactly the size that the table reports.
  directory.CommitTransaction(false, false, false);
  EXPECT_TRUE(first->InTransaction());
  EXPECT_EQ(FileBytes(Folder / "beta.dat").size(), size_t(first->DataFileSize()));
  // With the second argument true the transaction ends and its tables are freed. The pointers
  // first and second are dead from here on, so beta is opened again by name.
  directory.CommitTransaction(false, true, false);
  EXPECT_FALSE(directory.InTransaction());
  EXPECT_EQ(directory.DataTableCount(), 0u);
  TDataTable& beta = OpenTable(directory, "beta");
  EXPECT_EQ(beta.RecordCount(), 1);
  EXPECT_TRUE(beta.DataTableLocks()->LockStates().Empty());
  CloseTable(directory, beta);
}

// Appends in either kind of transaction write nothing; a rollback leaves
// the three files byte for byte as they were.
TEST_F(RealTableDirectoryTest, RollbackLeavesTheFilesByteIdentical) {
  TDataDirectory& directory = Real();
  MakeRealTable(directory, "orders", true, 2);
  // Opened before both rounds and closed after them, so the same table object has to come through
  // a restricted and an unrestricted rollback.
  TDataTable& orders = OpenTable(directory, "orders");
  const std::vector<TBytes> before = Files(Folder.Path(), "orders");
  for (bool restricted : {true, false}) {
    if (restricted) directory.StartTransaction(false, {"orders"});
    else directory.StartTransaction(false);
    ASSERT_TRUE(orders.InTransaction());
    for (int32_t id = 3; id <= 5; ++id) AppendShared(orders, id);
    // The table counts its pending appends, 2 + 3 = 5, while the files below must still equal the
    // copy taken before the start.
    EXPECT_EQ(orders.RecordCount(), 5);
    EXPECT_EQ(Files(Folder.Path(), "orders"), before);
    directory.RollbackTransaction(false);
    EXPECT_FALSE(orders.InTransaction());
    EXPECT_EQ(Files(Folder.Path(), "orders"), before);
    // The count in memory has to go back as well. The second round relies on it, since it appends
    // ids 3 to 5 again and expects 5 records once more.
    EXPECT_EQ(orders.RecordCount(), 2);
  }
  CloseTable(directory, orders);
}

// While A is in a transaction, B's write on a table of the transaction
// fails with 10227 after its retries, while its reads go on; an
// unrestricted transaction keeps B out of every table, a restricted one
// only out of its own. Once A commits, B writes.
TEST_F(RealTableDirectoryTest, TransactionsKeepOtherProcessesWritersOut) {
  struct TCase {
    bool Restricted;
    // The code B must get when it writes to notes, the table that the restricted transaction
    // leaves out; 0 means that the write succeeds.
    uint16_t OtherTableWrite;
  };
  for (const TCase& c : {TCase{true, 0}, TCase{false, CORVANE_WRITELOCK}}) {
    const std::string folder = Folder / (c.Restricted ? "restricted" : "unrestricted");
    std::filesystem::create_directory(folder);
    const std::vector<std::pair<std::string, uint16_t>> writes = {{"orders", CORVANE_WRITELOCK},
                                                                  {"notes", c.OtherTableWrite}};
    // The child starts before this process opens the directory or makes the tables, which is why
    // it has to wait for 'g'.
    TChildProcess b([&](const TPipeChannel& a) { return WriterAndReader(folder, writes, a); });
    TDataDirectory& directory = OpenRealDirectory(*Session, c.Restricted ? "R" : "U", folder);
    MakeRealTable(directory, "orders", false, 0);
    MakeRealTable(directory, "notes", false, 0);
    b.Send('g');
    // Once 'o' is here, B holds both tables open and shared. The opens below are shared too, as an
    // exclusive one would clash with B's.
    ASSERT_EQ(b.Receive(), 'o');
    TDataTable& orders = OpenTable(directory, "orders");
    TDataTable& notes = OpenTable(directory, "notes");
    if (c.Restricted) directory.StartTransaction(false, {"orders"});
    else directory.StartTransaction(false);
    AppendShared(orders, 1);
    b.Send('w');
    ASSERT_EQ(b.Receive(), 'r');
    // The transaction must be over before 'c' is sent, because on that message B appends record
    // 101 and expects no error.
    directory.CommitTransaction(false, true, false);
    b.Send('c');
    EXPECT_EQ(b.Wait(), 0) << (c.Restricted ? "restricted" : "unrestricted");
    // A read lock notices B's changes.
    for (TDataTable* table : {&orders, &notes}) {
      table->ReadLockTable();
      table->ReadUnlockTable();
    }
    // Orders holds A's record 1 and B's 101, since B's 100 was refused. Notes holds B's 100 after
    // the restricted transaction and nothing after the unrestricted one.
    EXPECT_EQ(orders.RecordCount(), 2);
    EXPECT_EQ(notes.RecordCount(), c.Restricted ? 1 : 0);
    CloseTable(directory, orders);
    CloseTable(directory, notes);
    Session->CloseDataDirectory(&directory, false);
  }
}

// Source and Target use sibling folders below the fixture's folder, and the backup files lie
// beside them, so a listing of either folder shows table files alone. Both helpers create their
// folder, and Source its tables too, so a test calls each of them at most once.
class RealTableBackupTest : public RealTableDirectoryTest {
 protected:
  // Three tables in db/; the second has no BLOB field.
  TDataDirectory& Source() {
    std::filesystem::create_directory(Folder / "db");
    TDataDirectory& source = OpenRealDirectory(*Session, "Source", Folder / "db");
    MakeRealTable(source, "t1", true, 40);
    MakeRealTable(source, "t2", false, 300);
    MakeRealTable(source, "t3", true, 5);
    return source;
  }
  TDataDirectory& Target() {
    std::filesystem::create_directory(Folder / "other");
    return OpenRealDirectory(*Session, "Target", Folder / "other");
  }
};

TEST_F(RealTableBackupTest, ALevel6BackupRestoresIdenticalFiles) {
  TDataDirectory& source = Source();
  const std::string backup = Folder / "level6.bkp";
  ASSERT_TRUE(source.Backup(backup, "compressed", 6, {"t1", "t2", "t3"}, false, false));
  // Eight names, not nine, because t2 has no .blb file. The backup must leave nothing else behind
  // in the folder it reads.
  EXPECT_EQ(FileNames(Folder / "db"), (std::vector<std::string>{"t1.blb", "t1.dat", "t1.idx",
                                                                 "t2.dat", "t2.idx", "t3.blb",
                                                                 "t3.dat", "t3.idx"}));
  // The restore takes the names in other spellings than the backup did, and the files must still
  // come out under the names they had in db.
  ASSERT_TRUE(Target().Restore(backup, {"t1", "t2.dat", "T3"}, false, false));
  EXPECT_EQ(FileNames(Folder / "other"), FileNames(Folder / "db"));
  for (const std::string& name : FileNames(Folder / "db"))
    EXPECT_EQ(FileBytes(Folder / ("other/" + name)), FileBytes(Folder / ("db/" + name))) << name;
  // The restored tables open and hold their records.
  TDataDirectory& target = OpenRealDirectory(*Session, "Target", Folder / "other");
  TDataTable& t2 = OpenTable(target, "t2");
  EXPECT_EQ(t2.RecordCount(), 300);
  CloseTable(target, t2);
}

TEST_F(RealTableBackupTest, RestoringOnlyTheSecondTableWritesNothingElse) {
  const std::string backup = Folder / "three.bkp";
  ASSERT_TRUE(Source().Backup(backup, "", 0, {"t1", "t2", "t3"}, false, false));
  // The wanted table lies between two others in the backup, so its data has to be found past that
  // of t1. With no BLOB field it yields exactly two files.
  ASSERT_TRUE(Target().Restore(backup, {"t2"}, false, false));
  EXPECT_EQ(FileNames(Folder / "other"), (std::vector<std::string>{"t2.dat", "t2.idx"}));
  EXPECT_EQ(FileBytes(Folder / "other/t2.dat"), FileBytes(Folder / "db/t2.dat"));
  EXPECT_EQ(FileBytes(Folder / "other/t2.idx"), FileBytes(Folder / "db/t2.idx"));
}

TEST_F(RealTableBackupTest, TableFilesThatLinkOutOfTheFolderAreNeitherSavedNorRestoredThrough) {
  const std::string backup = Folder / "links.bkp";
  ASSERT_TRUE(Source().Backup(backup, "", 0, {"t1", "t2", "t3"}, false, false));
  std::ofstream(Folder / "outside.dat") << "keep";
  const std::vector<uint8_t> keep = FileBytes(Folder / "outside.dat");
  TDataDirectory& target = Target();
  // The link is spelled T2.dat while the restore asks for t2, so the check has to find an existing
  // file whatever its letter case.
  std::filesystem::create_symlink(Folder / "outside.dat", Folder / "other/T2.dat");
  // Both log the error and answer false.
  std::vector<std::string> log;
  target.SetLogCallback(&log, [](void* data, const std::string& line) {
    static_cast<std::vector<std::string>*>(data)->push_back(line);
  });
  EXPECT_FALSE(target.Restore(backup, {"t2"}, false, false));
  ASSERT_FALSE(log.empty());
  EXPECT_NE(log.back().find("Access denied to table or backup file"), std::string::npos) << log.back();
  // The file behind the link must keep its bytes, and the link itself must still be there instead
  // of being replaced by a restored file.
  EXPECT_EQ(FileBytes(Folder / "outside.dat"), keep);
  EXPECT_TRUE(std::filesystem::is_symlink(Folder / "other/T2.dat"));
  log.clear();
  // The same link in the other direction: its target must not be read into a backup as if it were
  // table data. The log was cleared, so the last line comes from this call.
  EXPECT_FALSE(target.Backup(Folder / "out.bkp", "", 0, {"t2"}, false, false));
  ASSERT_FALSE(log.empty());
  EXPECT_NE(log.back().find("Access denied to table or backup file"), std::string::npos) << log.back();
  EXPECT_EQ(FileBytes(Folder / "outside.dat"), keep);
}

TEST_F(RealTableBackupTest, ABackupKeepsWritersOutAndLetsReadersIn) {
  const std::string db = Folder / "db";
  TChildProcess b([db](const TPipeChannel& a) {
    return WriterAndReader(db, {{"t2", CORVANE_WRITELOCK}}, a);
  });
  TDataDirectory& source = Source();
  b.Send('g');
  ASSERT_EQ(b.Receive(), 'o');
  // Carries the child into the log callback, which has no other way to reach it than its data
  // pointer.
  struct TPause {
    TChildProcess* Child;
    bool Done = false;
  } pause{&b};
  source.SetLogCallback(&pause, [](void* data, const std::string& line) {
    auto* p = static_cast<TPause*>(data);
    // This line is logged while the backup is at work on t2, which makes it the moment to let the
    // child try its locks. Done guards against a second stop, whose extra message would upset the
    // exchange with the child.
    if (p->Done || line != "Starting backup of table t2") return;
    p->Done = true;
    p->Child->Send('b');
    // Blocks the backup until the child has tried its write and its read, so both attempts surely
    // happen before the backup ends.
    p->Child->Receive();
  });
  EXPECT_TRUE(source.Backup(Folder / "busy.bkp", "", 0, {"t2"}, false, false));
  // Shows that the callback really stopped at the awaited line; without that the child would not
  // have been tested against a running backup.
  EXPECT_TRUE(pause.Done);
  // Sent after Backup has returned, so the child's last append must find t2 free again.
  b.Send('c');
  EXPECT_EQ(b.Wait(), 0);
}

}  // namespace
}  // namespace corvane
