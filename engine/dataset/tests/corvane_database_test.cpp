/*
 * Checks how a session hands out database objects for folders, how datasets attach to them, and
 * how transactions, backup and restore behave on an open database. The fixture creates two tables
 * through one session, then drops that connection, so a test begins with no database open for the
 * folder. Tests either ask the session for the folder path, which yields a counted temporary
 * database, or construct a named TCorvaneDatabase on the stack. TFolderTable is the dataset side:
 * it opens an engine cursor on the handle its base class provides.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/cursor/data_cursor.h"
#include "engine/dataset/corvane_database.h"
#include "engine/dataset/corvane_db_dataset.h"
#include "engine/sql/query_statement.h"
#include "engine/storage/data_directory.h"
#include "engine/storage/tests/test_folder.h"
#include "engine_fixture.h"

namespace corvane {
namespace {

// A dataset over one table of the database its DatabaseName names.
class TFolderTable : public TCorvaneDBDataSet {
 public:
  explicit TFolderTable(std::string Table) : TCorvaneDBDataSet(nullptr), FTable(std::move(Table)) {}
  // Close runs here and is not left to the base destructor, because virtual calls made from a base
  // destructor no longer reach this class and FTable would already be gone.
  ~TFolderTable() override {
    Destroying();
    Close();
  }

 protected:
  TDataCursor* CreateHandle() override {
    // The unique_ptr owns the cursor until OpenCursor has succeeded, so an exception from either
    // call frees it. release() then passes ownership to the caller.
    auto cursor = std::make_unique<TDataCursor>(*DBHandle());
    cursor->SetTableName(FTable);
    cursor->OpenCursor();
    return cursor.release();
  }

 private:
  std::string FTable;
};

// A session "Session_Pratica" and a folder holding the tables Alfa and Beta.
class CorvaneDatabaseTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Session = std::make_unique<TCorvaneSession>(nullptr);
    Session->SetSessionName("Session_Pratica");
    Session->SetLockRetryCount(1);
    Session->SetLockWaitTime(1);
    Session->SetPrivateDir(Private.Path());
    TCorvaneDatabase* database = Session->OpenDatabase(Folder.Path());
    Run(*database, "CREATE TABLE Alfa (CODICE VARCHAR(10))");
    Run(*database, "CREATE TABLE Beta (CODICE VARCHAR(10))");
    Run(*database, "INSERT INTO Alfa VALUES ('A1')");
    Session->CloseDatabase(database);
    // While connections are kept, closing only lowers the count and the session still lists the
    // database. Dropping it here means FindDatabase on the folder starts out null in the tests.
    Session->DropConnections();
  }
  void TearDown() override {
    // A dataset closes in its destructor and may still hold a reference to a database of this
    // session, so the datasets go first.
    Tables.clear();
    Session.reset();
    EngineTest::TearDown();
  }
  // Runs a statement for its effect alone. The callers pass CREATE and INSERT, so the result
  // cursor and the plan are not looked at.
  static void Run(TCorvaneDatabase& Database, const std::string& sql) {
    TQueryStatement statement(*Database.Handle());
    statement.PrepareStatement(sql);
    TDataCursor* result = nullptr;
    std::string plan;
    statement.ExecuteStatement(result, 0, nullptr, nullptr, false, plan);
  }
  // Returns a closed dataset. Each one lives on the heap, so an earlier reference stays valid when
  // a second call makes the vector grow; the vector owns it until TearDown.
  TFolderTable& Table(const std::string& Name, const std::string& SessionName = "Session_Pratica") {
    Tables.push_back(std::make_unique<TFolderTable>(Name));
    Tables.back()->SetSessionName(SessionName);
    Tables.back()->SetDatabaseName(Folder.Path());
    return *Tables.back();
  }

  // Folder holds the tables, Private the session's working files and the backup. Both are declared
  // before Session, so they are destroyed after it.
  TTestFolder Folder, Private;
  std::unique_ptr<TCorvaneSession> Session;
  std::vector<std::unique_ptr<TFolderTable>> Tables;
};

TEST_F(CorvaneDatabaseTest, OneFolderOpenedTwiceIsOneCountedTemporaryDatabase) {
  // With connections not kept, the last close has to remove the database without help from
  // DropConnections.
  Session->SetKeepConnections(false);
  TCorvaneDatabase* first = Session->OpenDatabase(Folder.Path());
  TCorvaneDatabase* second = Session->OpenDatabase(Folder.Path());
  ASSERT_EQ(first, second);
  EXPECT_TRUE(first->Temporary());
  EXPECT_TRUE(first->Connected());
  EXPECT_EQ(first->RefCount(), 2);
  EXPECT_EQ(first->Directory(), Folder.Path());
  // The count goes from 2 to 1 and the database stays listed. The next close takes it to 0 and
  // removes it, so from then on the test asks by path and no longer touches the pointer.
  Session->CloseDatabase(first);
  EXPECT_EQ(Session->FindDatabase(Folder.Path()), first);
  EXPECT_EQ(first->RefCount(), 1);
  Session->CloseDatabase(first);
  EXPECT_EQ(Session->FindDatabase(Folder.Path()), nullptr);
}

TEST_F(CorvaneDatabaseTest, DropConnectionsFreesOnlyUnusedTemporaries) {
  TTestFolder other;
  TCorvaneDatabase* unused = Session->OpenDatabase(Folder.Path());
  // This one is not closed, so its count stays at 1. It needs another folder, because opening the
  // first folder again would return the same object.
  TCorvaneDatabase* used = Session->OpenDatabase(other.Path());
  TCorvaneDatabase named(Session.get());
  named.SetDatabaseName("PRATICA");
  named.SetDirectory(Folder.Path());
  named.Open();
  // The count falls to 0, but the kept connection leaves the entry in place, which gives
  // DropConnections something to free.
  Session->CloseDatabase(unused);
  EXPECT_EQ(Session->FindDatabase(Folder.Path()), unused);
  Session->DropConnections();
  EXPECT_EQ(Session->FindDatabase(Folder.Path()), nullptr);
  EXPECT_EQ(Session->FindDatabase(other.Path()), used);
  // The lookup ignores case. The name list below holds just PRATICA, although the temporary
  // database of the other folder is still open.
  EXPECT_EQ(Session->FindDatabase("pratica"), &named);
  EXPECT_EQ(Session->GetDatabaseNames(), (std::vector<std::string>{"PRATICA"}));
}

TEST_F(CorvaneDatabaseTest, GetTableNamesListsTheFolder) {
  std::vector<std::string> tables = Session->GetTableNames(Folder.Path());
  // The order in which the folder is listed is not part of what is tested.
  std::sort(tables.begin(), tables.end());
  EXPECT_EQ(tables, (std::vector<std::string>{"Alfa", "Beta"}));
  // Asking for the names opened a temporary database and gave its reference back, so it is still
  // listed with a count of 0.
  EXPECT_EQ(Session->FindDatabase(Folder.Path())->RefCount(), 0);
}

TEST_F(CorvaneDatabaseTest, NamesAndFoldersKeepForwardSlashes) {
  TCorvaneDatabase database(Session.get());
  // A name with path separators is refused for an ordinary database. The second message shows that
  // backslashes are turned into forward ones before the check, and the name stays empty after both
  // refusals.
  EXPECT_EQ(RaisedMessage([&] { database.SetDatabaseName("/tmp/x"); }), "Database name '/tmp/x' is not valid");
  EXPECT_EQ(RaisedMessage([&] { database.SetDatabaseName("C:\\dati"); }), "Database name 'C:/dati' is not valid");
  EXPECT_EQ(database.DatabaseName(), "");
  struct Case {
    const char* Written;
    const char* Directory;
    // Directory loses trailing slashes but keeps a lone root slash; RemoteDatabase loses the
    // leading slash as well, so "/" becomes an empty string.
    const char* Remote;
  } cases[] = {{"/tmp/d//", "/tmp/d", "tmp/d"}, {"\\dati\\pratiche\\", "/dati/pratiche", "dati/pratiche"},
               {"/", "/", ""}};
  for (const Case& c : cases) {
    database.SetDirectory(c.Written);
    database.SetRemoteDatabase(c.Written);
    EXPECT_EQ(database.Directory(), c.Directory) << c.Written;
    EXPECT_EQ(database.RemoteDatabase(), c.Remote) << c.Written;
  }
  // A temporary database goes by its path, so the name refused above is accepted once this flag is
  // set.
  database.SetTemporary(true);
  database.SetDatabaseName("/tmp/x");
  EXPECT_EQ(database.DatabaseName(), "/tmp/x");
}

TEST_F(CorvaneDatabaseTest, TwoDatabasesOfOneFolderShareTheEngineDirectory) {
  TCorvaneDatabase first(Session.get()), second(Session.get());
  first.SetDatabaseName("PRIMO");
  second.SetDatabaseName("SECONDO");
  // The trailing slash differs on purpose: both spellings must lead to one engine directory.
  first.SetDirectory(Folder.Path() + "/");
  second.SetDirectory(Folder.Path());
  first.Open();
  second.Open();
  EXPECT_EQ(first.Handle(), second.Handle());
  // Closing one owner must leave the shared directory open for the other. The insert through
  // second then brings Alfa to two rows, together with A1 from SetUp.
  first.Close();
  EXPECT_FALSE(first.Connected());
  ASSERT_TRUE(second.Connected());
  Run(second, "INSERT INTO Alfa VALUES ('A2')");
  TDataCursor cursor(*second.Handle());
  cursor.SetTableName("Alfa");
  cursor.OpenCursor();
  EXPECT_EQ(cursor.RecordCount(), 2);
}

TEST_F(CorvaneDatabaseTest, TransactionsAreCheckedByName) {
  TCorvaneDatabase database(Session.get());
  database.SetDatabaseName("PRATICA");
  database.SetDirectory(Folder.Path());
  EXPECT_EQ(RaisedMessage([&] { database.StartTransaction(); }),
            "Cannot perform this operation on a closed database");
  database.Open();
  // The closed-database message above carries no name; from here on the messages quote it.
  EXPECT_EQ(RaisedMessage([&] { database.Commit(); }), "Database 'PRATICA' has no active transaction");
  std::vector<std::string> events;
  database.OnStartTransaction = [&](TCorvaneDatabase*) { events.push_back("start"); };
  database.OnRollback = [&](TCorvaneDatabase*) { events.push_back("rollback"); };
  database.StartTransaction();
  EXPECT_TRUE(database.InTransaction());
  EXPECT_EQ(RaisedMessage([&] { database.StartTransaction(); }), "Database 'PRATICA' already has an active transaction");
  database.Rollback();
  EXPECT_FALSE(database.InTransaction());
  // The refused second start fires no event, so a single "start" comes before "rollback".
  EXPECT_EQ(events, (std::vector<std::string>{"start", "rollback"}));
}

TEST_F(CorvaneDatabaseTest, BackupAndRestoreReportThroughTheirHandlersOnlyWhileRunning) {
  TCorvaneDatabase database(Session.get());
  database.SetDatabaseName("PRATICA");
  database.SetDirectory(Folder.Path());
  database.Open();
  const std::string backup = Private.Path() + "/copia.bkp";
  // Without handlers no progress and no log reach anyone: hooks set on the
  // directory beforehand hear nothing, and are gone afterwards.
  int heard = 0;
  // The lambdas capture nothing; the counter reaches them through their first argument.
  database.Handle()->SetSteppedProgressCallback(&heard, [](void* n, const std::string&, uint16_t) { ++*static_cast<int*>(n); });
  database.Handle()->SetLogCallback(&heard, [](void* n, const std::string&) { ++*static_cast<int*>(n); });
  EXPECT_TRUE(database.Backup(backup, "Copia", 0, {"Alfa", "Beta"}));
  EXPECT_EQ(heard, 0);
  // The count staying at 0 shows that Backup did not put the earlier hooks back when it ended.
  database.Handle()->DoLog("fuori");
  EXPECT_EQ(heard, 0);
  std::vector<std::string> steps, lines;
  database.OnRestoreProgress = [&](TCorvaneDatabase*, const std::string& step, uint16_t) { steps.push_back(step); };
  database.OnRestoreLog = [&](TCorvaneDatabase*, const std::string& line) { lines.push_back(line); };
  EXPECT_TRUE(database.Restore(backup, {"Alfa"}));
  EXPECT_FALSE(steps.empty());
  EXPECT_FALSE(lines.empty());
  lines.clear();
  // A missing backup file gives false and not an exception, and the log still reaches the handler.
  // The list was cleared just before, so its lines come from this call.
  EXPECT_FALSE(database.Restore(Private.Path() + "/manca.bkp", {"Alfa"}));
  EXPECT_FALSE(lines.empty());
  // The handlers are gone from the engine directory afterwards.
  lines.clear();
  database.Handle()->DoLog("fuori");
  EXPECT_TRUE(lines.empty());
}

TEST_F(CorvaneDatabaseTest, DataSetsOfOneFolderShareOneTemporaryDatabase) {
  Session->SetKeepConnections(false);
  TFolderTable& alfa = Table("Alfa");
  TFolderTable& beta = Table("Beta");
  alfa.Open();
  beta.Open();
  ASSERT_NE(alfa.Database(), nullptr);
  EXPECT_EQ(alfa.Database(), beta.Database());
  EXPECT_EQ(alfa.Database()->RefCount(), 2);
  EXPECT_EQ(alfa.Database()->DataSetCount(), 2);
  EXPECT_EQ(alfa.FieldByName("CODICE")->AsString(), "A1");
  // The count drops from 2 to 1, so the folder is still found. Closing beta takes it to 0 and,
  // with connections not kept, the database goes.
  alfa.Close();
  EXPECT_EQ(alfa.Database(), nullptr);
  EXPECT_NE(Session->FindDatabase(Folder.Path()), nullptr);
  beta.Close();
  EXPECT_EQ(Session->FindDatabase(Folder.Path()), nullptr);
}

TEST_F(CorvaneDatabaseTest, AnUnknownSessionLeavesTheDataSetClosed) {
  // The name is accepted when it is set; the error comes from Open, which must leave no database
  // attached.
  TFolderTable& alfa = Table("Alfa", "NOPE");
  EXPECT_EQ(RaisedMessage([&] { alfa.Open(); }), "Session name 'NOPE' is not valid");
  EXPECT_FALSE(alfa.Active());
  EXPECT_EQ(alfa.Database(), nullptr);
  // An empty session name stands for the default session, and a closed dataset can still be moved
  // to another one.
  TFolderTable& closed = Table("Alfa", "");
  EXPECT_EQ(closed.DBSession(), GetDefaultSession());
  closed.SetSessionName("Session_Pratica");
  EXPECT_EQ(closed.DBSession(), Session.get());
}

TEST_F(CorvaneDatabaseTest, DisconnectingADatabaseClosesItsDataSets) {
  TFolderTable& alfa = Table("Alfa");
  TFolderTable& beta = Table("Beta");
  alfa.Open();
  beta.Open();
  // Kept in a local, because closing detaches the datasets and alfa.Database() turns null while
  // the database is still asked for its count.
  TCorvaneDatabase* database = alfa.Database();
  database->Close();
  EXPECT_FALSE(alfa.Active());
  EXPECT_FALSE(beta.Active());
  EXPECT_EQ(alfa.Database(), nullptr);
  EXPECT_EQ(database->DataSetCount(), 0);
  alfa.Open();
  EXPECT_TRUE(alfa.Active());
  EXPECT_EQ(RaisedMessage([&] { alfa.SetDatabaseName("/altrove"); }),
            "Cannot perform this operation on an open dataset");
}

TEST_F(CorvaneDatabaseTest, ProviderTransactionsHoldTheDatabaseMeanwhile) {
  TFolderTable& alfa = Table("Alfa");
  EXPECT_FALSE(alfa.PSInTransaction());
  // The dataset is never opened here, so the count of 1 is the reference held by the transaction
  // itself, and ending the transaction gives it back.
  alfa.PSStartTransaction();
  ASSERT_NE(alfa.Database(), nullptr);
  EXPECT_TRUE(alfa.PSInTransaction());
  EXPECT_EQ(alfa.Database()->RefCount(), 1);
  alfa.PSEndTransaction(true);
  EXPECT_EQ(alfa.Database(), nullptr);
  EXPECT_FALSE(alfa.PSInTransaction());
}

TEST_F(CorvaneDatabaseTest, ADatabaseLeftWithTheDefaultSessionMovesToItsOwn) {
  // Named before its session exists, the database stays with the default one.
  TCorvaneDatabase stray(nullptr);
  stray.SetDatabaseName("PRATICA");
  stray.SetDirectory(Folder.Path());
  stray.SetSessionName("Session_Tardiva");
  ASSERT_EQ(stray.Session(), GetDefaultSession());
  TCorvaneSession late(nullptr);
  late.SetSessionName("Session_Tardiva");
  {
    // The inner scope ends the dataset before its database is closed. Opening by name must find
    // stray under the default session and move it to late.
    TFolderTable alfa("Alfa");
    alfa.SetSessionName("Session_Tardiva");
    alfa.SetDatabaseName("PRATICA");
    alfa.Open();
    EXPECT_EQ(alfa.Database(), &stray);
    EXPECT_EQ(stray.Session(), &late);
    EXPECT_EQ(alfa.FieldByName("CODICE")->AsString(), "A1");
  }
  // late was declared after stray and is destroyed before it, so stray is closed while its session
  // still exists.
  stray.Close();
}

}  // namespace
}  // namespace corvane
