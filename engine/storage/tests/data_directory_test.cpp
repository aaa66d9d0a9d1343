/*
 * Checks how a data directory keeps its list of open tables, answers questions about names and
 * drives transactions. Except for the first test, which opens one directly from the session, the
 * directories come from fixture helpers that fill them with fake tables. These write small files
 * and note their opens, starts, commits and frees in a shared journal, so a test can compare the
 * order of calls as well as the result. Journal and trigger record outlive a single test, so tests
 * that read them clear them first.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "directory_fixture.h"
#include "engine/storage/data_directory_names.h"
#include "engine/storage/error_catalogue.h"
#include "raised_code.h"

namespace corvane {
namespace {

// The session returns the base type, so a checked cast proves what kind of directory it made.
// Opening alone must create the lock file, as no table exists yet.
TEST_F(DirectoryTest, SessionsMakeRealDirectories) {
  TDataDirectoryBase* base = Session->OpenDataDirectory("Tables", Folder.Path(), false, false, false);
  auto* directory = dynamic_cast<TDataDirectory*>(base);
  ASSERT_NE(directory, nullptr);
  EXPECT_EQ(directory->ProperDataDirectoryName(), Folder.Path());
  EXPECT_FALSE(directory->ReadOnly());
  EXPECT_TRUE(std::filesystem::exists(Folder / "corvane.lck"));
  Session->CloseDataDirectory(base, false);
}

TEST_F(DirectoryTest, TheListStaysSortedIgnoringCase) {
  TDataDirectory& directory = Directory();
  for (const char* name : {"mario", "Beta", "alfa", "Zeta"}) MakeTable(directory, name);
  // Making the tables and opening them are separate steps, and it is the opens that fill the list.
  // A plain byte order would give Beta, Zeta, alfa, mario, because capitals sort before small
  // letters.
  for (const char* name : {"mario", "Beta", "alfa", "Zeta"}) Open(directory, name);
  ASSERT_EQ(directory.DataTableCount(), 4u);
  std::vector<std::string> names;
  for (size_t i = 0; i < directory.DataTableCount(); ++i)
    names.push_back(directory.DataTable(i)->TableName());
  EXPECT_EQ(names, (std::vector<std::string>{"alfa", "Beta", "mario", "Zeta"}));
}

// One row of the table of refusals. Case doubles as the directory's name and as the trace shown on
// failure. Run starts with "orders" open and "solo" made but not open.
struct TRefusal {
  const char* Case;
  uint16_t Code;
  std::function<void(TDataDirectory&, TFakeDirectoryTable&)> Run;
};

TEST_F(DirectoryTest, RefusedOpensClosesAndNames) {
  const std::vector<TRefusal> cases = {
      {"exclusive open of a table in use", CORVANE_OSEACCES,
       [](TDataDirectory& d, TFakeDirectoryTable&) {
         d.OpenDataTable("orders", "", true, false, false, false, false, true);
       }},
      {"plain open of a table open exclusively", CORVANE_OSEACCES,
       [](TDataDirectory& d, TFakeDirectoryTable&) {
         // The first open must succeed and the second one raise the code. Exclusive access
         // therefore also shuts out a later open from the same directory.
         d.OpenDataTable("solo", "", true, false, false, false, false, true);
         d.OpenDataTable("solo", "", false, false, false, false, false, true);
       }},
      {"create over a table in use", CORVANE_OSEACCES,
       [](TDataDirectory& d, TFakeDirectoryTable&) { d.CreateDataTable("orders", FakeTableParams(0), false); }},
      {"delete of a table in use", CORVANE_OSEACCES,
       [](TDataDirectory& d, TFakeDirectoryTable&) { d.DeleteDataTable("orders"); }},
      {"close of an unlisted table", CORVANE_OSENOENT,
       [](TDataDirectory& d, TFakeDirectoryTable&) {
         // It has the name of the listed table but is another object, so the directory must go by
         // the object and not by the name.
         TFakeDirectoryTable stranger(d, "orders", "");
         d.CloseDataTable(&stranger, false, false, false, false);
       }},
      {"a name with ..", CORVANE_OSEACCES,
       [](TDataDirectory& d, TFakeDirectoryTable&) {
         d.OpenDataTable("../orders", "", false, false, false, false, false, true);
       }},
      {"a path leaving the folder", CORVANE_OSEACCES,
       [](TDataDirectory& d, TFakeDirectoryTable&) {
         // An absolute path outside the directory's folder must be refused as well, not just one
         // with dots in it.
         d.CreateDataTable("/tmp/orders", FakeTableParams(0), false);
       }},
      {"a rename onto ..", CORVANE_OSEACCES,
       [](TDataDirectory& d, TFakeDirectoryTable&) { d.RenameDataTable("solo", d, "a/../../x", false); }},
  };
  for (const TRefusal& refusal : cases) {
    SCOPED_TRACE(refusal.Case);
    // A fresh folder for each row keeps the files of one case from changing the outcome of the
    // next. The directory is closed at the end of the loop body, before the folder object goes out
    // of scope.
    TTestFolder folder;
    TDataDirectory& directory = OpenFakeDirectory(*Session, refusal.Case, folder.Path());
    MakeTable(directory, "orders");
    MakeTable(directory, "solo");
    // This open is what makes "orders" a table in use, on which the exclusive open, the create and
    // the delete depend.
    TFakeDirectoryTable& orders = Open(directory, "orders");
    EXPECT_EQ(RaisedCode([&] { refusal.Run(directory, orders); }), refusal.Code);
    // A name with ".." that got through would show up here, one level above the directory's
    // folder.
    EXPECT_FALSE(std::filesystem::exists(folder.Path() + "/../orders.dat"));
    Session->CloseDataDirectory(&directory, false);
  }
}

TEST_F(DirectoryTest, AReadOnlyDirectoryRefusesChanges) {
  // A folder that does not exist gives a read-only directory instead of a failed open.
  TDataDirectory& directory = OpenFakeDirectory(*Session, "Gone", Folder / "missing");
  ASSERT_TRUE(directory.ReadOnly());
  EXPECT_EQ(RaisedCode([&] { directory.CreateDataTable("t", FakeTableParams(0), false); }),
            CORVANE_OSEACCES);
  EXPECT_EQ(RaisedCode([&] { directory.DeleteDataTable("t"); }), CORVANE_OSEACCES);
  EXPECT_EQ(RaisedCode([&] { directory.RenameDataTable("t", directory, "u", false); }),
            CORVANE_OSEACCES);
  // Unlike the three changes above, a start must not raise here. It quietly does nothing, which
  // callers can see only from InTransaction.
  directory.StartTransaction(false);
  EXPECT_FALSE(directory.InTransaction());
}

TEST_F(DirectoryTest, ExistenceAnswersFromTheListFirst) {
  TDataDirectory& directory = Directory();
  MakeTable(directory, "orders");
  Open(directory, "orders");
  // Gone from the disk, still listed.
  std::filesystem::remove(Folder / "orders.dat");
  EXPECT_TRUE(directory.DataTableExists("orders.dat", false, false));
  // With the second argument true only listed tables count. That is why "clients", made but not
  // opened, is denied below with true and found with false.
  EXPECT_TRUE(directory.DataTableExists("orders", true, false));
  MakeTable(directory, "clients");
  EXPECT_FALSE(directory.DataTableExists("clients", true, false));
  EXPECT_TRUE(directory.DataTableExists("CLIENTS.DAT", false, false));
  EXPECT_FALSE(directory.DataTableExists("nothing", false, false));
  // A name that leads out of the folder is answered with false, where an open or a create would
  // raise an error.
  EXPECT_FALSE(directory.DataTableExists("../clients", false, false));
}

TEST_F(DirectoryTest, TemporaryNamesSkipTablesThatExist) {
  TDataDirectory& directory = Directory();
  MakeTable(directory, "987650");
  MakeTable(directory, "987651");
  // The name is made of the first five digits of the number and a counter that starts at 0. For
  // 987654321 that is 98765 with 0 and 1 taken, so 2 is next. A short number such as 42 is used
  // whole and gives 420.
  EXPECT_EQ(directory.GetTempDataTableName(987654321), "987652.dat");
  EXPECT_EQ(directory.GetTempDataTableName(123456789), "123450.dat");
  EXPECT_EQ(directory.GetTempDataTableName(42), "420.dat");
}

TEST_F(DirectoryTest, TemporaryNamesGoOnFromTheLastAndFindAFreedOneAgain) {
  TDataDirectory& directory = Directory();
  for (const char* expected : {"987650.dat", "987651.dat", "987652.dat"}) {
    const std::string name = directory.GetTempDataTableName(987654321);
    EXPECT_EQ(name, expected);
    // Making the table is what uses up the name. The last four characters, ".dat", are cut off
    // first.
    MakeTable(directory, name.substr(0, name.size() - 4));
  }
  // A table made behind the search's back is still skipped.
  MakeTable(directory, "987653");
  // Numbers 0 to 2 were handed out and made, and 3 was made without asking, so the search must
  // land on 4.
  EXPECT_EQ(directory.GetTempDataTableName(987654321), "987654.dat");
  directory.DeleteDataTable("987651");
  // The delete sends the search back to lower numbers. Going on from the last name would give
  // 987655 or repeat 987654, and the freed 987651 would stay unused.
  EXPECT_EQ(directory.GetTempDataTableName(987654321), "987651.dat");
}

// The name last handed out is answered as free without a folder search only
// until the next search, which looks at the folder again.
TEST_F(DirectoryTest, AHandedOutTemporaryNameIsSearchedForAgainByTheNextSearch) {
  TDataDirectory& directory = Directory();
  const std::string name = directory.GetTempDataTableName(987654321);
  const std::string stem = name.substr(0, name.size() - 4);
  // The file that appears has the extension in small letters in one round and in capitals in the
  // other, and must block the name both times.
  for (const char* extension : {".dat", ".DAT"}) {
    SCOPED_TRACE(extension);
    // A table that comes and goes sends the search back to the first number.
    MakeTable(directory, "other");
    directory.DeleteDataTable("other");
    ASSERT_EQ(directory.GetTempDataTableName(987654321), name);
    // Nothing has been created under the name yet, so it is still reported as free.
    EXPECT_FALSE(directory.DataTableExists(name, false, true));
    // A file appears under that name behind the directory's back.
    std::ofstream(Folder / (stem + extension)) << "x";
    // This call is the next search. It must see the new file and pass over the name, and from then
    // on the question below is answered from the folder too.
    EXPECT_NE(directory.GetTempDataTableName(987654321), name);
    EXPECT_TRUE(directory.DataTableExists(name, false, true));
    // Frees the name again, so that the second round starts from the same state as the first.
    std::filesystem::remove(Folder / (stem + extension));
  }
}

// A temporary name is free only when no file of its table exists, in any
// case; a stray file or a link out of the folder under it sends the search
// on instead of failing it, and the name found is created as usual.
TEST_F(DirectoryTest, TemporaryNamesSkipStrayFilesOfTheirTable) {
  TDataDirectory& directory = Directory();
  const std::string name = directory.GetTempDataTableName(987654321);
  const std::string stem = name.substr(0, name.size() - 4);
  // One file of this kind is enough to block the name, even without a data file beside it. The
  // extensions differ in case on purpose, and the link targets cover a file outside the folder as
  // well as paths under a folder that is not expected to exist.
  const struct {
    const char* File;
    const char* LinkTarget;  // null: a plain file
  } strays[] = {{".idx", nullptr},           {".BLB", nullptr},         {".Dat", nullptr},
                {".IDX", "/etc/hostname"},   {".dat", "/etc/hostname"}, {".dat", "/nowhere/t.dat"},
                {".Blb", "/nowhere/t.blb"}};
  for (const auto& stray : strays) {
    SCOPED_TRACE(stray.File);
    const std::string path = Folder / (stem + stray.File);
    // A dangling link is the hard case: std::filesystem::exists follows links and would report it
    // as missing, although the name is taken.
    if (stray.LinkTarget != nullptr) std::filesystem::create_symlink(stray.LinkTarget, path);
    else std::ofstream(path) << "x";
    EXPECT_NE(directory.GetTempDataTableName(987654321), name);
    // Removing a link deletes the link and leaves its target alone, so the outside file is not
    // touched.
    std::filesystem::remove(path);
    // A table that comes and goes sends the search back to the first number.
    MakeTable(directory, "other");
    directory.DeleteDataTable("other");
    // With the stray gone the first name must come back, which proves that it was this one file
    // that blocked it.
    EXPECT_EQ(directory.GetTempDataTableName(987654321), name);
  }
  MakeTable(directory, stem);
  EXPECT_TRUE(directory.DataTableExists(stem, false, false));
}

TEST_F(DirectoryTest, ListTableNamesListsTheDataFiles) {
  TDataDirectory& directory = Directory();
  MakeTable(directory, "alfa");
  MakeTable(directory, "beta", 1);
  // The old entry must not survive the call: the list is replaced, not added to. The names come
  // back without their extension.
  std::vector<std::string> names = {"stale"};
  directory.ListTableNames(names);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"alfa", "beta"}));
}

TEST_F(DirectoryTest, RenameAndDeleteListedAndUnlistedTables) {
  // The directory keeps tables open, so "kept" stays listed after its close while "loose" was
  // never opened. The rename and the deletes thus meet a table of each kind.
  TDataDirectory& directory = Directory(true);
  MakeTable(directory, "kept");
  MakeTable(directory, "loose");
  TFakeDirectoryTable& kept = Open(directory, "kept");
  directory.CloseDataTable(&kept, false, false, false, false);
  ASSERT_EQ(directory.FindDataTable("kept"), &kept);
  directory.RenameDataTable("kept", directory, "renamed", false);
  // The rename keeps the same table object and moves its list entry along with its files, so the
  // pointer taken before stays valid.
  EXPECT_EQ(directory.FindDataTable("renamed"), &kept);
  EXPECT_TRUE(std::filesystem::exists(Folder / "renamed.dat"));
  // The rename must not leave the directory's own setting changed.
  EXPECT_TRUE(directory.KeepTablesOpen());
  // A listed table can be deleted once it has no uses left. The table of refusals above covers the
  // one still in use.
  directory.DeleteDataTable("renamed");
  EXPECT_EQ(directory.FindDataTable("renamed"), nullptr);
  EXPECT_FALSE(std::filesystem::exists(Folder / "renamed.dat"));
  directory.DeleteDataTable("loose");
  EXPECT_FALSE(std::filesystem::exists(Folder / "loose.idx"));
}

// A member that counts its resets and removes itself when freed.
class TCountingMember : public TDataDirectoryMember {
 public:
  TCountingMember(TDataDirectory& directory, int& freed) : FDirectory(directory), FFreed(freed) {}
  ~TCountingMember() override {
    // The member takes itself off the list before it is gone, so the directory is left with no
    // pointer to freed memory. The directory must therefore outlive its members.
    FDirectory.RemoveDataCursor(this);
    ++FFreed;
  }
  void Reset() override { ++Resets; }
  void CheckCallbacks(void* client_data) override { ClientData = client_data; }
  uint32_t RemoteID() const override { return 7; }
  int Resets = 0;
  void* ClientData = nullptr;

 private:
  TDataDirectory& FDirectory;
  int& FFreed;
};

TEST_F(DirectoryTest, MembersAreResetAndFreedByTheDirectory) {
  int freed = 0;
  TDataDirectory& directory = Directory();
  // The test does not delete this object. Once added it is freed by the directory when that is
  // closed, which the last check counts.
  auto* cursor = new TCountingMember(directory, freed);
  directory.AddDataCursor(cursor);
  {
    TCountingMember stranger(directory, freed);
    // Removing a member that was not added must do nothing, least of all remove another one. The
    // stranger's destructor asks for the same removal again.
    directory.RemoveDataCursor(&stranger);
  }
  // The stranger has just added 1 to the count, so it goes back to 0 to leave just the cursor's
  // own release to be counted.
  freed = 0;
  EXPECT_EQ(directory.DataCursorCount(), 1u);
  EXPECT_EQ(directory.FindCursorByRemoteID(7), cursor);
  EXPECT_EQ(directory.FindCursorByRemoteID(8), nullptr);
  // The address serves merely as a value that can be recognised: the directory must hand it on to
  // the member unchanged.
  directory.CheckCallbacks(&freed);
  EXPECT_EQ(cursor->ClientData, &freed);
  directory.Reset(true);
  EXPECT_EQ(cursor->Resets, 1);
  Session->CloseDataDirectory(&directory, false);
  EXPECT_EQ(freed, 1);
}

// --- Transactions ---

struct TTriggerCall {
  uint8_t Kind;
  std::vector<std::string> Tables;
  // Tells a missing list from an empty one, since both leave Tables empty.
  bool HadList;
};

// The calls live in a function-local static because the callback is a plain function without data
// of its own. They add up over tests, so a test clears them before it starts.
std::vector<TTriggerCall>& TriggerCalls() {
  static std::vector<TTriggerCall> calls;
  return calls;
}

// Copies the names while the call is running and does not hold on to the pointer it was given.
void RecordTrigger(void*, uint8_t kind, TDataSession*, TDataDirectoryBase*,
                   const std::vector<std::string>* tables) {
  TriggerCalls().push_back({kind, tables ? *tables : std::vector<std::string>{}, tables != nullptr});
}

TEST_F(DirectoryTest, RestrictedTransactionsOpenStartInIdOrderAndFree) {
  TDataDirectory& directory = Directory();
  MakeTable(directory, "second");
  MakeTable(directory, "first");
  // Lock ids in the order of the first shared opens.
  directory.CloseDataTable(&Open(directory, "first"), false, false, false, false);
  directory.CloseDataTable(&Open(directory, "second"), false, false, false, false);
  // Drops the entries left by the opens above, so that the journal begins with the transaction.
  FakeTableJournal().clear();

  directory.StartTransaction(false, {"second.dat", "first"});
  EXPECT_TRUE(directory.InTransaction());
  EXPECT_TRUE(directory.RestrictedTransaction());
  // The opens follow the caller's list, but the starts follow the lock ids, and "first" got the
  // lower one. Taking locks in one fixed order keeps two processes from each holding a table that
  // the other is waiting for.
  EXPECT_EQ(FakeTableJournal(), (std::vector<std::string>{"system open second", "system open first",
                                                           "start first", "start second"}));
  ASSERT_EQ(directory.TransactionDataTableList().size(), 2u);
  EXPECT_EQ(directory.TransactionDataTableList()[0]->TableName(), "first");
  FakeTableJournal().clear();
  directory.CommitTransaction(false, true, false);
  EXPECT_FALSE(directory.InTransaction());
  // Commits run in the reverse of the start order, and no table is freed until both have been
  // committed.
  EXPECT_EQ(FakeTableJournal(),
            (std::vector<std::string>{"commit second", "commit first", "free second", "free first"}));
  EXPECT_EQ(directory.DataTableCount(), 0u);
}

TEST_F(DirectoryTest, CommitWithoutReleaseWritesAndStaysInTheTransaction) {
  TDataDirectory& directory = Directory();
  MakeTable(directory, "orders");
  TFakeDirectoryTable& orders = Open(directory, "orders");
  const int64_t empty = orders.DataSize();
  directory.StartTransaction(false);
  EXPECT_FALSE(directory.RestrictedTransaction());
  orders.Append("0123456789");
  // The ten bytes are held back, so the size on disk must not have moved before the commit.
  EXPECT_EQ(orders.DataSize(), empty);
  directory.CommitTransaction(false, false, false);
  // With the second argument false the ten bytes are written but directory and table stay in the
  // transaction.
  EXPECT_EQ(orders.DataSize(), empty + 10);
  EXPECT_TRUE(directory.InTransaction());
  EXPECT_TRUE(orders.InTransaction());
  orders.Append("abc");
  directory.RollbackTransaction(false);
  // The rollback drops "abc" alone. The ten bytes committed halfway are final, so the size stays
  // at empty + 10.
  EXPECT_EQ(orders.DataSize(), empty + 10);
  EXPECT_FALSE(directory.InTransaction());
  // A table opened during an unrestricted transaction joins it.
  MakeTable(directory, "late");
  directory.StartTransaction(false);
  EXPECT_TRUE(Open(directory, "late").InTransaction());
  // Called with a transaction still open, this ends it for the directory and for its tables.
  directory.CheckTransaction();
  EXPECT_FALSE(directory.InTransaction());
  EXPECT_FALSE(orders.InTransaction());
}

TEST_F(DirectoryTest, TheTriggerSeesStartCommitAndRollback) {
  TriggerCalls().clear();
  // The hook belongs to the engine and not to a directory. It is taken out again before the first
  // assertion, so a failing check can't leave it set.
  Engine.Engine.Hooks().SetTransactionTriggerCallback(nullptr, &RecordTrigger);
  TDataDirectory& directory = Directory();
  MakeTable(directory, "orders");
  directory.StartTransaction(false, {"orders"});
  directory.CommitTransaction(true, true, false);
  directory.StartTransaction(false);
  directory.RollbackTransaction(false);
  // From here on the trigger must stay silent. Three transactions would make six calls, but the
  // last pair is suppressed, so four remain.
  directory.SetSuppressTriggers(true);
  directory.StartTransaction(false);
  directory.CommitTransaction(false, true, false);
  Engine.Engine.Hooks().SetTransactionTriggerCallback(nullptr, nullptr);
  ASSERT_EQ(TriggerCalls().size(), 4u);
  EXPECT_EQ(TriggerCalls()[0].Kind, 0);
  // A restricted start passes its table names and an unrestricted one passes a null list. The
  // kinds seen are 0 for a start, 1 for a commit and 2 for a rollback.
  EXPECT_TRUE(TriggerCalls()[0].HadList);
  EXPECT_EQ(TriggerCalls()[0].Tables, std::vector<std::string>{"orders"});
  EXPECT_EQ(TriggerCalls()[1].Kind, 1);
  EXPECT_EQ(TriggerCalls()[2].Kind, 0);
  EXPECT_FALSE(TriggerCalls()[2].HadList);
  EXPECT_EQ(TriggerCalls()[3].Kind, 2);
}

// A failing start leaves no transaction and nothing locked.
TEST_F(DirectoryTest, AFailedStartLeavesNoTransaction) {
  TDataDirectory& directory = Directory();
  // The table is missing, so its open fails while the transaction is being set up. The error
  // reaches the caller, and the directory must be back where it was.
  EXPECT_EQ(RaisedCode([&] { directory.StartTransaction(false, {"missing"}); }), CORVANE_OSENOENT);
  EXPECT_FALSE(directory.InTransaction());
  EXPECT_EQ(directory.DataTableCount(), 0u);
  // A new start on the same directory must go through, which it could not do if the failed one had
  // left something behind.
  directory.StartTransaction(false);
  EXPECT_TRUE(directory.InTransaction());
  directory.RollbackTransaction(false);
}

}  // namespace
}  // namespace corvane
