/*
 * Tests TPhysicalFile, which hands out several handles over one OS file. The first open opens that
 * file with the flags set at that moment, later opens share it, and the last close closes it. Open
 * and CreateNew answer a positive handle or a negated engine code, so callers can tell them apart
 * by the sign. Plain OS handles from os_file.h play the part of other users of the same file.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "engine/storage/error_catalogue.h"
#include "engine/storage/os_file.h"
#include "engine/storage/physical_file.h"
#include "test_folder.h"

namespace corvane {
namespace {

void MakeFile(const std::string& path, const std::string& text) {
  TOSHandle h = CreateOSFile(path, false, false);
  ASSERT_NE(h, kInvalidOSHandle);
  ASSERT_EQ(WriteOSFile(h, text.data(), int32_t(text.size())), int32_t(text.size()));
  CloseOSFile(h);
}

// Sets or clears the immutable flag; false where the file system or the
// process's rights do not allow it.
bool SetImmutable(const std::string& path, bool on) {
  // Opening for reading is enough for the flag calls, and an immutable file could not be opened
  // for writing when the flag is to be cleared.
  int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  int flags = 0;
  // The flags are read first so that the file's other flags survive the change.
  bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (ok) {
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    ok = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  close(fd);
  return ok;
}

TEST(PhysicalFile, HandlesShareOneOSPosition) {
  TTestFolder folder;
  TPhysicalFile file(folder / "t.dat");
  int32_t h1 = file.CreateNew();
  ASSERT_GT(h1, 0);
  int32_t h2 = file.Open();
  EXPECT_TRUE(file.ReadOnly() == false && file.MarkedReadOnly() == false);
  ASSERT_EQ(file.Write(h1, "abcdef", 6), 6);
  // The seek goes through h2 and the read through h1, yet the read gets 'c' from position 2,
  // because the two share one position.
  EXPECT_EQ(file.Seek(h2, 2, kSeekFromStart), 2);
  char c;
  ASSERT_EQ(file.Read(h1, &c, 1), 1);
  EXPECT_EQ(c, 'c');
  EXPECT_EQ(file.CurrentSize(), 6);
  EXPECT_EQ(file.Seek(h1, -2, kSeekFromEnd), 4);
  // A write of no bytes cuts the file at the current position, here 4, so "abcdef" shrinks to
  // "abcd".
  EXPECT_EQ(file.Write(h1, nullptr, 0), 0);
  EXPECT_EQ(file.CurrentSize(), 4);
  EXPECT_TRUE(file.Flush(h1));
  // OS locks: another handle of this process is refused an overlap.
  EXPECT_TRUE(file.Lock(0xFFFFFF00, 16));
  // The first lock covers 0xFFFFFF00 to 0xFFFFFF0F and so includes this byte. Both ranges lie far
  // beyond the file's four bytes: a lock needs no data under it.
  EXPECT_FALSE(file.Lock(0xFFFFFF08, 1));
  EXPECT_TRUE(file.Unlock(0xFFFFFF00, 16));
  EXPECT_TRUE(file.Lock(0xFFFFFF08, 1));
  file.Close(h1);
  EXPECT_TRUE(file.IsOSOpen());
  file.Close(h2);
  EXPECT_FALSE(file.IsOSOpen());
  EXPECT_EQ(file.Read(h2, &c, 1), -1);
}

TEST(PhysicalFile, LastCloseClosesAndNextOpenUsesTheFlagsThenInForce) {
  TTestFolder folder;
  MakeFile(folder / "t.dat", "0123456789");
  TPhysicalFile file(folder / "t.dat");
  // Set before Open, because the flags take effect when the OS file is opened.
  file.SetExclusive(true);
  int32_t h = file.Open();
  ASSERT_GT(h, 0);
  // Exclusive: nobody else opens it.
  EXPECT_EQ(OpenOSFile(folder / "t.dat", true, false, false, false), kInvalidOSHandle);
  file.Close(h);
  EXPECT_FALSE(file.IsOSOpen());
  file.SetExclusive(false);
  file.SetReadOnly(true);
  h = file.Open();
  ASSERT_GT(h, 0);
  EXPECT_TRUE(file.ReadOnly());
  // ReadOnly tells how the file was opened, MarkedReadOnly whether the file itself carries the
  // read-only attribute.
  EXPECT_FALSE(file.MarkedReadOnly());
  EXPECT_EQ(file.Write(h, "x", 1), -1);
  TOSHandle other = OpenOSFile(folder / "t.dat", false, false, false, false);
  EXPECT_NE(other, kInvalidOSHandle);
  CloseOSFile(other);
  // A second open asking for writing still gets the read-only handle, and says so.
  file.SetReadOnly(false);
  int32_t h2 = file.Open();
  EXPECT_TRUE(file.ReadOnly());
  file.Close(h2);
  file.Close(h);
}

TEST(PhysicalFile, ReadOnlyAttributeSetsBothFlags) {
  TTestFolder folder;
  std::string path = folder / "ro.dat";
  MakeFile(path, "data");
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  TPhysicalFile file(path);
  int32_t h = file.Open();
  ASSERT_GT(h, 0);
  EXPECT_TRUE(file.ReadOnly());
  EXPECT_TRUE(file.MarkedReadOnly());
  file.Close(h);
}

TEST(PhysicalFile, WriteRefusedByTheSystemFallsBackToReading) {
  TTestFolder folder;
  std::string path = folder / "locked.dat";
  MakeFile(path, "data");
  // Setting the flag needs rights and a file system that many test machines do not offer. The
  // file's mode still allows writing, so the refusal comes only from the open, and MarkedReadOnly
  // stays false.
  if (!SetImmutable(path, true)) GTEST_SKIP() << "no immutable files here";
  TPhysicalFile file(path);
  int32_t h = file.Open();
  EXPECT_GT(h, 0);
  EXPECT_TRUE(file.ReadOnly());
  EXPECT_FALSE(file.MarkedReadOnly());
  char buffer[4];
  EXPECT_EQ(file.Read(h, buffer, 4), 4);
  file.Close(h);
  // An immutable file cannot be deleted, so the flag has to go before the folder can be removed.
  SetImmutable(path, false);
}

TEST(PhysicalFile, FailuresAnswerNegatedCodes) {
  TTestFolder folder;
  TPhysicalFile missing(folder / "none.dat");
  EXPECT_EQ(missing.Open(), -int32_t(CORVANE_OSENOENT));
  EXPECT_EQ(missing.UseCount(), 0);
  EXPECT_EQ(missing.Delete(), -int32_t(CORVANE_OSENOENT));
  EXPECT_EQ(missing.Rename(folder / "x.dat"), -int32_t(CORVANE_OSENOENT));

  MakeFile(folder / "a.dat", "a");
  // The second flag opens the file exclusively, which makes the open, create and delete below fail
  // with EACCES until this handle is closed.
  TOSHandle held = OpenOSFile(folder / "a.dat", false, true, false, false);
  ASSERT_NE(held, kInvalidOSHandle);
  TPhysicalFile busy(folder / "a.dat");
  EXPECT_EQ(busy.Open(), -int32_t(CORVANE_OSEACCES));
  EXPECT_EQ(busy.CreateNew(), -int32_t(CORVANE_OSEACCES));
  EXPECT_EQ(busy.Delete(), -int32_t(CORVANE_OSEACCES));
  CloseOSFile(held);
  EXPECT_EQ(busy.Rename(folder / "b.dat"), 0);
  // After a successful rename the object goes by the new name.
  EXPECT_EQ(busy.FileName(), folder / "b.dat");
  EXPECT_TRUE(FileExistsAnsi(folder / "b.dat"));
}

}  // namespace
}  // namespace corvane
