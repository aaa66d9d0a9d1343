#include "engine/storage/folder_listing.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "engine/storage/os_file.h"
#include "engine/storage/tests/test_folder.h"

namespace corvane {
namespace {

std::set<std::string> Names(const std::shared_ptr<const TFolderEntries>& entries) {
  std::set<std::string> names;
  for (const TFolderEntry& entry : *entries) names.insert(entry.Name);
  return names;
}

// The file systems on which a listing is kept at all.
bool KeepsListings(const std::string& folder) {
  struct statfs fs;
  if (statfs(folder.c_str(), &fs) != 0) return false;
  const uint64_t type = uint64_t(fs.f_type);
  return type == EXT4_SUPER_MAGIC || type == TMPFS_MAGIC || type == XFS_SUPER_MAGIC || type == BTRFS_SUPER_MAGIC;
}

void Touch(const std::string& path) { std::ofstream(path) << "x"; }

// Long enough for the folder's times to lie before the next read by more
// than the listing's settling margin.
void LetFolderSettle() { std::this_thread::sleep_for(std::chrono::milliseconds(150)); }

TEST(FolderListingTest, ListsEntriesWithTheirTypesButNotDotEntries) {
  TTestFolder folder;
  Touch(folder / "a.dat");
  std::filesystem::create_directory(folder / "sub");
  std::filesystem::create_symlink(folder / "a.dat", folder / "link.dat");
  const auto entries = ReadFolderEntries(folder.Path());
  ASSERT_NE(entries, nullptr);
  EXPECT_EQ(Names(entries), (std::set<std::string>{"a.dat", "link.dat", "sub"}));
  for (const TFolderEntry& entry : *entries) {
    const unsigned char expected = entry.Name == "sub" ? DT_DIR : entry.Name == "link.dat" ? DT_LNK : DT_REG;
    if (entry.Type != DT_UNKNOWN) {
      EXPECT_EQ(entry.Type, expected) << entry.Name;
    }
  }
  EXPECT_EQ(ReadFolderEntries(folder / "missing"), nullptr);
}

// An unchanged, settled folder is answered from the kept listing; every
// kind of change to its entries is seen by the next read.
TEST(FolderListingTest, AKeptListingLastsOnlyWhileTheFolderIsUnchanged) {
  TTestFolder folder;
  Touch(folder / "a.dat");
  Touch(folder / "b.dat");
  LetFolderSettle();
  const auto first = ReadFolderEntries(folder.Path());
  if (KeepsListings(folder.Path())) {
    EXPECT_EQ(ReadFolderEntries(folder.Path()), first) << "an unchanged folder is read again";
  }

  const struct {
    const char* What;
    std::function<void()> Change;
    std::set<std::string> After;
  } steps[] = {
      {"create", [&] { Touch(folder / "c.dat"); }, {"a.dat", "b.dat", "c.dat"}},
      {"remove", [&] { std::filesystem::remove(folder / "a.dat"); }, {"b.dat", "c.dat"}},
      {"rename to another case", [&] { std::filesystem::rename(folder / "b.dat", folder / "B.DAT"); },
       {"B.DAT", "c.dat"}},
      {"make a folder", [&] { std::filesystem::create_directory(folder / "d"); }, {"B.DAT", "c.dat", "d"}},
  };
  for (const auto& step : steps) {
    LetFolderSettle();
    ReadFolderEntries(folder.Path());  // kept, with the folder settled
    step.Change();
    EXPECT_EQ(Names(ReadFolderEntries(folder.Path())), step.After) << step.What;
  }
}

// Changes right after a read, within one tick of the file system's clock,
// are never hidden by the listing of that read.
TEST(FolderListingTest, ChangesRightAfterAReadAreSeen) {
  TTestFolder folder;
  std::set<std::string> expected;
  for (int i = 0; i < 40; ++i) {
    const std::string name = "t" + std::to_string(i) + ".dat";
    ReadFolderEntries(folder.Path());
    if (i % 3 == 2) {
      std::filesystem::remove(folder / ("t" + std::to_string(i - 1) + ".dat"));
      expected.erase("t" + std::to_string(i - 1) + ".dat");
    }
    Touch(folder / name);
    expected.insert(name);
    ASSERT_EQ(Names(ReadFolderEntries(folder.Path())), expected) << "after step " << i;
  }
}

// Names found without regard to case follow the folder's entries.
TEST(FolderListingTest, CaseInsensitiveLookupsFollowTheFolder) {
  TTestFolder folder;
  Touch(folder / "Table.DAT");
  LetFolderSettle();
  EXPECT_TRUE(FileExistsAnsi(folder / "table.dat"));
  EXPECT_EQ(ResolveOSFileName(folder / "TABLE.dat"), folder / "Table.DAT");
  std::filesystem::remove(folder / "Table.DAT");
  EXPECT_FALSE(FileExistsAnsi(folder / "table.dat"));
  LetFolderSettle();
  EXPECT_FALSE(FileExistsAnsi(folder / "table.dat"));
  Touch(folder / "TABLE.Dat");
  EXPECT_EQ(ResolveOSFileName(folder / "table.dat"), folder / "TABLE.Dat");
}

}  // namespace
}  // namespace corvane
