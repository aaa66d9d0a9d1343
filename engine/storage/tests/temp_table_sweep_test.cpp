#include "engine/storage/temp_table_sweep.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/storage/data_table.h"
#include "engine/storage/tests/table_party.h"
#include "engine/storage/tests/test_folder.h"

namespace corvane {
namespace {

class TempTableSweepTest : public testing::Test {
 protected:
  bool Exists(const std::string& name) const { return std::filesystem::exists(Folder / name); }
  // The files of the folder as a killed process leaves them: untouched for
  // a while.
  void Age() const {
    for (const auto& entry : std::filesystem::directory_iterator(Folder.Path()))
      std::filesystem::last_write_time(entry.path(), entry.last_write_time() - std::chrono::minutes(5));
  }

  TTestFolder Folder;
  TLockEngine Engine;
};

// What a killed statement left goes; a table in use, a table with a name
// of its own and a file of another program stay.
TEST_F(TempTableSweepTest, RemovesOnlyAbandonedEngineTempTables) {
  {
    TTableParty party(Engine, Folder.Path());
    party.Make("123450", BlobFields());
    party.Make("123452");
    party.Make("orders");
  }
  {
    std::ofstream foreign(Folder / "123451.dat", std::ios::binary);
    foreign << std::string(600, 'x');
  }
  auto holder = OtherProcess(Folder.Path(), "123452", [](TDataTable&, const TPipeChannel& parent) {
    parent.Send('o');
    parent.Receive();
    return 0;
  });
  ASSERT_EQ(holder->Receive(), 'o');
  Age();

  TLockEngine fresh;
  TDataSession* session = fresh.Engine.StartDataSession();
  session->SetPrivateDirectory(Folder.Path());
  session->PrivateDirectory();
  for (const char* gone : {"123450.dat", "123450.idx", "123450.blb"}) EXPECT_FALSE(Exists(gone)) << gone;
  for (const char* kept : {"123451.dat", "123452.dat", "123452.idx", "orders.dat", "orders.idx", "corvane.lck"})
    EXPECT_TRUE(Exists(kept)) << kept;
  EXPECT_EQ(holder->Wait(), 0);
  // Once per folder: what is left behind later stays until the next start.
  {
    TTableParty party(Engine, Folder.Path());
    party.Make("123453");
  }
  Age();
  session->PrivateDirectory();
  EXPECT_TRUE(Exists("123453.dat"));
  EXPECT_EQ(TTempTableSweep::Sweep(fresh.Engine, Folder.Path() + "/"), 4);
}

// A work table written a moment ago may be on its way into place.
TEST_F(TempTableSweepTest, KeepsRecentFiles) {
  {
    TTableParty party(Engine, Folder.Path());
    party.Make("123450");
  }
  EXPECT_EQ(TTempTableSweep::Sweep(Engine.Engine, Folder.Path() + "/"), 0);
  EXPECT_TRUE(Exists("123450.dat"));
}

}  // namespace
}  // namespace corvane
