// The session keeps its private directory between statements while nothing
// is left in it, and frees it as before when a close leaves work in it, when
// the private folder changes or when the session ends.
#include <gtest/gtest.h>

#include <string>

#include "engine/sql/tests/select_test_support.h"

namespace corvane {
namespace {

class PrivateDirectoryTest : public SelectTest {
 protected:
  void SetUp() override {
    MakeTable("T", {{"K", dtInteger}, {"Name", dtString, 10}});
    Insert("T", {{"1", "uno"}, {"2", "due"}});
  }
  // The private directory's use count seen by one more open (then closed).
  int UsesOfPrivateDirectory() {
    const std::string path = Session->PrivateDirectory();
    TDataDirectoryBase* directory = Session->OpenDataDirectory(path, path, false, false, false);
    const int uses = directory->UseCount();
    Session->CloseDataDirectory(directory, false);
    return uses;
  }
};

TEST_F(PrivateDirectoryTest, KeptIdleBetweenStatementsAndNotCounted) {
  EXPECT_EQ(UsesOfPrivateDirectory(), 1);  // nothing kept before a statement
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(Run("SELECT Name FROM T WHERE K = 2").size(), 1u);
    EXPECT_EQ(Session->DataDirectoryCount(), 1u) << round;  // the tables' directory only
    EXPECT_EQ(UsesOfPrivateDirectory(), 2) << round;         // the kept use and this one
  }
}

TEST_F(PrivateDirectoryTest, ANewPrivateFolderFreesTheKeptOne) {
  const std::string old_path = Session->PrivateDirectory();
  Run("SELECT K FROM T");
  TTestFolder other;
  Session->SetPrivateDirectory(other.Path());
  TDataDirectoryBase* old_directory = Session->OpenDataDirectory(old_path, old_path, false, false, false);
  EXPECT_EQ(old_directory->UseCount(), 1);
  Session->CloseDataDirectory(old_directory, false);
  EXPECT_EQ(Run("SELECT K FROM T ORDER BY K").size(), 2u);
  EXPECT_EQ(UsesOfPrivateDirectory(), 2);
}

// A database opened on the private folder is closed as before: its open
// transaction is rolled back although a statement's result used the folder.
TEST_F(PrivateDirectoryTest, ClosingADatabaseOnThePrivateFolderStillEndsItsTransaction) {
  Session->SetPrivateDirectory(Folder.Path());
  Directory->StartTransaction(false);
  Insert("T", {{"3", "tre"}});
  EXPECT_EQ(Run("SELECT K FROM T").size(), 3u);
  Session->CloseDataDirectory(Directory, false);
  EXPECT_EQ(Session->DataDirectoryCount(), 0u);
  Directory = static_cast<TDataDirectory*>(Session->OpenDataDirectory("Tables", Folder.Path(), false, false, false));
  EXPECT_FALSE(Directory->InTransaction());
  EXPECT_EQ(Run("SELECT K FROM T").size(), 2u);
}

}  // namespace
}  // namespace corvane
