// Table names that try to leave the database folder, through SQL and the
// cursor API: each is refused with 11013 before any file outside the
// folder is created, changed or deleted.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "engine/cursor/data_cursor.h"
#include "engine/sql/query_statement.h"
#include "engine/sql/tests/sql_statement_test_support.h"
#include "engine/storage/data_directory.h"
#include "engine/storage/data_session.h"
#include "engine/storage/tests/lock_party.h"
#include "engine/storage/tests/raised_code.h"
#include "engine/storage/tests/test_folder.h"

namespace corvane {
namespace {

// Every entry below Folder (links not followed) with its size and
// modification time.
std::map<std::string, std::pair<uintmax_t, int64_t>> Listing(const std::string& Folder) {
  std::map<std::string, std::pair<uintmax_t, int64_t>> entries;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(Folder)) {
    struct stat st {};
    lstat(entry.path().c_str(), &st);
    entries[entry.path().string()] = {uintmax_t(st.st_size),
                                      int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
  }
  return entries;
}

// Root holds the database folder db, a folder outside beside it and a
// table X of its own (root/X.dat, the file "../X" would reach); db holds
// table T, a link Out to the outside folder, a link L.dat to a data file
// outside, and the working directory is root/cwd, so that a name resolved
// against it is seen too.
class HostileTableNames : public testing::Test {
 protected:
  HostileTableNames() {
    std::filesystem::create_directories(Root / "db");
    std::filesystem::create_directories(Root / "outside");
    std::filesystem::create_directories(Root / "cwd");
    Session = Engine.Engine.StartDataSession();
    // Result sets and their lock file stay out of the system's temporary folder.
    Session->SetPrivateDirectory(Private.Path());
    Session->SetLockRetries(2);
    Session->SetLockWait(1);
    Directory = static_cast<TDataDirectory*>(Session->OpenDataDirectory("Db", Root / "db", false, false, false));
    auto* root = static_cast<TDataDirectory*>(Session->OpenDataDirectory("Root", Root.Path(), false, false, false));
    RunStatement(*root, "CREATE TABLE X (A INTEGER)");
    RunStatement(*root, "INSERT INTO X VALUES (7)");
    Session->CloseDataDirectory(root, false);
    Run("CREATE TABLE T (A INTEGER)");
    std::ofstream(Root / "outside/data.csv") << "1\n";
    std::filesystem::copy_file(Root / "X.dat", Root / "outside/L.dat");
    std::filesystem::create_symlink(Root / "outside", Root / "db/Out");
    std::filesystem::create_symlink(Root / "outside/L.dat", Root / "db/L.dat");
    Saved = std::filesystem::current_path();
    std::filesystem::current_path(Root / "cwd");
  }
  ~HostileTableNames() override { std::filesystem::current_path(Saved); }

  void Run(const std::string& sql) { RunStatement(*Directory, sql); }
  uint16_t Code(const std::string& sql) {
    return RaisedCode([&] { Run(sql); });
  }
  // Everything but the database folder.
  std::map<std::string, std::pair<uintmax_t, int64_t>> Outside() {
    auto entries = Listing(Root.Path());
    std::erase_if(entries, [&](const auto& e) {
      return e.first.rfind(Root / "db/", 0) == 0 && e.first != Root / "db/Out" && e.first != Root / "db/L.dat";
    });
    return entries;
  }

  TTestFolder Root;
  TTestFolder Private;
  TLockEngine Engine;
  TDataSession* Session = nullptr;
  TDataDirectory* Directory = nullptr;
  std::filesystem::path Saved;
};

TEST_F(HostileTableNames, RefusedBeforeAnyFileOutsideTheFolderIsTouched) {
  const std::string names[] = {"../X", "..\\X", "a/../../X", Root / "X", Root / "outside/N", "Out/N", "L", "\\X"};
  const std::string statements[] = {
      "CREATE TABLE \"%\" (A INTEGER)",       "DROP TABLE \"%\"",
      "RENAME TABLE \"%\" TO Z",              "RENAME TABLE T TO \"%\"",
      "SELECT * FROM \"%\"",                  "INSERT INTO \"%\" VALUES (1)",
      "EMPTY TABLE \"%\"",                    "EXPORT TABLE \"%\" TO \"" + (Root / "outside/e.csv") + "\"",
      "IMPORT TABLE \"%\" FROM \"" + (Root / "outside/data.csv") + "\"",
  };
  for (const std::string& name : names) {
    for (std::string sql : statements) {
      sql.replace(sql.find('%'), 1, name);
      const auto before = Outside();
      EXPECT_EQ(Code(sql), CORVANE_OSEACCES) << sql;
      EXPECT_EQ(Outside(), before) << sql;
    }
  }
  // The table of the outside folder is still whole.
  auto* root = static_cast<TDataDirectory*>(Session->OpenDataDirectory("Root", Root.Path(), false, false, false));
  {
    TDataCursor cursor(*root);
    cursor.SetTableName("X");
    cursor.OpenCursor();
    EXPECT_EQ(cursor.RecordCount(), 1);
    cursor.CloseCursor(false);
  }
  Session->CloseDataDirectory(root, false);
}

TEST_F(HostileTableNames, PlainNamesNamesWithSpacesAndSubfoldersStillWork) {
  std::filesystem::create_directories(Root / "db/Sub");
  const struct {
    std::string Name, Renamed;
  } cases[] = {{"Plain", "Renamed"}, {"With Spaces", "Renamed"}, {"Sub/Inner", "Sub/Renamed"},
               {"Sub\\Other", "Sub\\Renamed"}, {"New Folder/T", "New Folder/Renamed"}};
  std::filesystem::create_directories(Root / "db/New Folder");
  for (const auto& c : cases) {
    Run("CREATE TABLE \"" + c.Name + "\" (A INTEGER)");
    Run("INSERT INTO \"" + c.Name + "\" VALUES (1)");
    Run("SELECT * FROM \"" + c.Name + "\"");
    Run("RENAME TABLE \"" + c.Name + "\" TO \"Renamed\"");
    Run("DROP TABLE \"" + c.Renamed + "\"");
  }
  // Only the lock files of the subfolders remain; nothing reached the
  // working directory.
  for (const std::string folder : {"db/Sub", "db/New Folder"})
    for (const auto& entry : std::filesystem::directory_iterator(Root / folder))
      EXPECT_EQ(entry.path().extension(), ".lck") << entry.path();
  EXPECT_TRUE(std::filesystem::is_empty(Root / "cwd"));
}

TEST_F(HostileTableNames, TheCursorApiKeepsOnlyTheFileNameAndRefusesLinksOut) {
  // A cursor's table name drops any directory part: it can only name a
  // table of its own folder.
  for (const std::string& name : {std::string("../X"), std::string("..\\X"), std::string("a/../../X"), Root / "X"}) {
    const auto before = Outside();
    TDataCursor cursor(*Directory);
    cursor.SetTableName(name);
    EXPECT_EQ(cursor.TableName(), "X");
    EXPECT_EQ(RaisedCode([&] { cursor.OpenCursor(); }), CORVANE_OSENOENT) << name;
    EXPECT_EQ(Outside(), before) << name;
  }
  const auto before = Outside();
  TDataCursor linked(*Directory);
  linked.SetTableName("L");
  EXPECT_EQ(RaisedCode([&] { linked.OpenCursor(); }), CORVANE_OSEACCES);
  EXPECT_EQ(RaisedCode([&] { linked.DeleteTable(); }), CORVANE_OSEACCES);
  EXPECT_EQ(Outside(), before);
}

}  // namespace
}  // namespace corvane
