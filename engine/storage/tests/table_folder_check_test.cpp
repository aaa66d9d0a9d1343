/*
 * Checks which table paths count as lying inside a database folder, and how a folder name resolves
 * to a full path. The fixture builds a real directory tree with symbolic links in a fresh
 * temporary folder, so both tests run against the file system and not just against strings. The
 * first walks a table of paths; the second moves the working directory elsewhere to show that
 * relative names start from the database folder.
 */
#include "engine/storage/table_folder_check.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/storage/tests/test_folder.h"

namespace corvane {
namespace {

// root/db is the database folder; root/outside lies beside it. In db:
// sub/ (a folder), Link -> ../outside, file.dat -> ../outside/f.dat,
// dangling.dat -> a missing file outside.
class TableFolderCheckTest : public testing::Test {
 protected:
  TableFolderCheckTest() {
    std::filesystem::create_directories(Root / "db/sub");
    std::filesystem::create_directories(Root / "outside");
    std::ofstream(Root / "outside/f.dat") << "x";
    std::filesystem::create_symlink(Root / "outside", Root / "db/Link");
    std::filesystem::create_symlink(Root / "outside/f.dat", Root / "db/file.dat");
    // create_symlink does not need its target to exist; missing.dat is not made, so this link
    // leads nowhere.
    std::filesystem::create_symlink(Root / "outside/missing.dat", Root / "db/dangling.dat");
    Db = Root / "db";
  }

  TTestFolder Root;
  std::string Db;
};

TEST_F(TableFolderCheckTest, PathsInsideAndOutsideTheFolder) {
  const struct {
    std::string Path;
    bool Inside;
  } cases[] = {
      {"t.dat", true},
      {"sub/t.dat", true},
      {"sub\\t.dat", true},
      {"SUB/t.dat", true},
      {"new/deeper/t.dat", true},
      {Db + "/t.dat", true},
      {Db, true},
      {"../t.dat", false},
      {"..\\t.dat", false},
      {"sub/../../t.dat", false},
      {"sub/../t.dat", false},  // any ".." is refused, even one that stays inside
      {Root.Path() + "/t.dat", false},
      {"/etc/passwd", false},
      {"Link/t.dat", false},
      {"link/t.dat", false},  // found ignoring case, still the link
      {"file.dat", false},
      {"FILE.DAT", false},
      {"dangling.dat", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsPathInsideFolder(Db, c.Path), c.Inside) << c.Path;
}

TEST_F(TableFolderCheckTest, DirectoryPartsResolveAgainstTheFolderNotTheWorkingDirectory) {
  const std::string saved = std::filesystem::current_path();
  // outside has no sub, so a lookup starting from here could not give the path expected below.
  std::filesystem::current_path(Root / "outside");
  std::string resolved;
  EXPECT_TRUE(ResolveTableFolder(Db, "sub", resolved));
  EXPECT_EQ(resolved, Db + "/sub/");
  EXPECT_TRUE(ResolveTableFolder(Db + "/", "", resolved));
  EXPECT_EQ(resolved, Db + "/");
  // The folder itself, however its delimiters are written.
  for (const std::string& itself : {Db, Db + "/", Db + "\\", Db + "//"}) {
    EXPECT_TRUE(ResolveTableFolder(Db, itself, resolved)) << itself;
    EXPECT_EQ(resolved, Db + "/") << itself;
  }
  EXPECT_TRUE(ResolveTableFolder(Db, Db + "/sub", resolved));
  EXPECT_EQ(resolved, Db + "/sub/");
  for (const char* refused : {"..", "..\\..", "c:", "c:\\data", "sub/..", "Link", "/tmp"})
    EXPECT_FALSE(ResolveTableFolder(Db, refused, resolved)) << refused;
  // The working directory belongs to the whole process and now points into a folder the fixture
  // removes, so it must be put back. EXPECT checks carry on after a failure and still reach this
  // line.
  std::filesystem::current_path(saved);
}

}  // namespace
}  // namespace corvane
