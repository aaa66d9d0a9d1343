#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <ostream>
#include <string>

#include "child_process.h"
#include "engine/storage/engine_error.h"
#include "engine/storage/os_file.h"
#include "test_folder.h"

namespace corvane {
namespace {

uint16_t LastCode() { return OSErrorToEngineCode(LastOSError()); }

void WriteFile(const std::string& path, const std::string& text) {
  TOSHandle h = CreateOSFile(path, false, false);
  ASSERT_NE(h, kInvalidOSHandle);
  ASSERT_EQ(WriteOSFile(h, text.data(), int32_t(text.size())), int32_t(text.size()));
  ASSERT_TRUE(CloseOSFile(h));
}

std::string ReadFile(const std::string& path) {
  TOSHandle h = OpenOSFile(path, true, false, false, false);
  if (h == kInvalidOSHandle) return "<cannot open>";
  char buffer[256];
  int32_t n = ReadOSFile(h, buffer, sizeof buffer);
  CloseOSFile(h);
  return n < 0 ? "<cannot read>" : std::string(buffer, size_t(n));
}

// A child that opens path and keeps it open until the test lets it go.
std::unique_ptr<TChildProcess> HoldOpen(const std::string& path, bool read_only, bool exclusive) {
  auto child = std::make_unique<TChildProcess>([=](const TPipeChannel& parent) {
    TOSHandle h = OpenOSFile(path, read_only, exclusive, false, false);
    if (h == kInvalidOSHandle) return 1;
    parent.Send('H');
    parent.Receive();
    return CloseOSFile(h) ? 0 : 2;
  });
  EXPECT_EQ(child->Receive(), 'H');
  return child;
}

class RegionLocks : public ::testing::TestWithParam<int64_t> {};

// Process A holds 65,535 bytes; B's one-byte lock inside fails at once and
// succeeds once A has unlocked.
TEST_P(RegionLocks, AcrossProcesses) {
  TTestFolder folder;
  std::string path = folder / "locks.lck";
  WriteFile(path, "");
  const int64_t offset = GetParam();
  const int64_t length = 65535;

  TChildProcess a([&](const TPipeChannel& parent) {
    TOSHandle h = OpenOSFile(path, false, false, false, false);
    if (h == kInvalidOSHandle || !LockOSRegion(h, length, offset)) return 1;
    parent.Send('L');
    if (parent.Receive() != 'U') return 2;
    if (!UnlockOSRegion(h, length, offset)) return 3;
    parent.Send('u');
    parent.Receive();  // until the test is done with the file
    return CloseOSFile(h) ? 0 : 4;
  });
  ASSERT_EQ(a.Receive(), 'L');

  TOSHandle b = OpenOSFile(path, false, false, false, false);
  ASSERT_NE(b, kInvalidOSHandle);
  const int64_t inside[] = {offset, offset + 4660, offset + length - 1};
  for (int64_t byte : inside) {
    EXPECT_FALSE(LockOSRegion(b, 1, byte)) << std::hex << byte;
    EXPECT_EQ(LastCode(), CORVANE_OSEACCES);
  }
  // The bytes just outside A's range are free.
  ASSERT_TRUE(LockOSRegion(b, 1, offset - 1));
  ASSERT_TRUE(LockOSRegion(b, 1, offset + length));

  a.Send('U');
  ASSERT_EQ(a.Receive(), 'u');
  EXPECT_TRUE(LockOSRegion(b, 1, offset + 4660));
  EXPECT_TRUE(UnlockOSRegion(b, 1, offset + 4660));
  EXPECT_TRUE(UnlockOSRegion(b, 1, offset - 1));
  EXPECT_TRUE(UnlockOSRegion(b, 1, offset + length));
  EXPECT_TRUE(CloseOSFile(b));
  EXPECT_EQ(a.Wait(), 0);
}

INSTANTIATE_TEST_SUITE_P(Offsets, RegionLocks,
                         ::testing::Values(int64_t{0xFFFDF001}, int64_t{0x7FFFFFFFFFFEF000}),
                         [](const auto& info) { return info.index == 0 ? "Normal" : "LargeFile"; });

TEST(RegionLocks, HandlesOfOneProcessRefuseOverlaps) {
  TTestFolder folder;
  std::string path = folder / "t.dat";
  WriteFile(path, "");
  TOSHandle first = OpenOSFile(path, false, false, false, false);
  TOSHandle second = OpenOSFile(path, false, false, false, false);
  ASSERT_NE(first, kInvalidOSHandle);
  ASSERT_NE(second, kInvalidOSHandle);

  ASSERT_TRUE(LockOSRegion(first, 100, 1000));
  EXPECT_FALSE(LockOSRegion(second, 1, 1099));
  EXPECT_EQ(LastCode(), CORVANE_OSEACCES);
  EXPECT_FALSE(LockOSRegion(second, 200, 900));
  // The same handle may not lock its own bytes twice either, so that an
  // unlock never frees bytes another session of this process locked.
  EXPECT_FALSE(LockOSRegion(first, 10, 1050));
  EXPECT_TRUE(LockOSRegion(second, 1, 1100));

  // Only the exact range unlocks.
  EXPECT_FALSE(UnlockOSRegion(first, 50, 1000));
  EXPECT_FALSE(UnlockOSRegion(second, 100, 1000));
  EXPECT_FALSE(LockOSRegion(second, 1, 1000));
  EXPECT_TRUE(UnlockOSRegion(first, 100, 1000));
  EXPECT_TRUE(LockOSRegion(second, 1, 1000));

  // Closing a handle releases what it held.
  EXPECT_TRUE(CloseOSFile(second));
  EXPECT_TRUE(LockOSRegion(first, 2, 1099));
  EXPECT_TRUE(CloseOSFile(first));
}

// One call releases every byte a handle holds in a range: whole ranges,
// and of a range crossing its ends only the part inside. Another handle's
// bytes in the range stay locked, and a range holding none of the
// handle's bytes is refused.
TEST(RegionLocks, UnlockWithinReleasesOnlyTheHandlesBytesInTheRange) {
  TTestFolder folder;
  std::string path = folder / "t.dat";
  WriteFile(path, "");
  TOSHandle mine = OpenOSFile(path, false, false, false, false);
  TOSHandle other = OpenOSFile(path, false, false, false, false);
  ASSERT_TRUE(LockOSRegion(mine, 10, 100));    // 100..109
  ASSERT_TRUE(LockOSRegion(mine, 1, 112));     // 112
  ASSERT_TRUE(LockOSRegion(other, 1, 114));    // 114, another handle's
  ASSERT_TRUE(LockOSRegion(mine, 10, 116));    // 116..125

  EXPECT_TRUE(UnlockOSRegionsWithin(mine, 16, 105));  // 105..120
  for (int64_t free_byte : {105, 109, 112, 116, 120}) EXPECT_TRUE(LockOSRegion(other, 1, free_byte)) << free_byte;
  // What lay outside the range is still held, also by the other process.
  EXPECT_FALSE(LockOSRegion(other, 1, 104));
  EXPECT_FALSE(LockOSRegion(other, 1, 121));
  auto child = std::make_unique<TChildProcess>([=](const TPipeChannel&) {
    TOSHandle h = OpenOSFile(path, false, false, false, false);
    const bool held = !LockOSRegion(h, 1, 100) && !LockOSRegion(h, 1, 125) && !LockOSRegion(h, 1, 114);
    CloseOSFile(h);
    return held ? 0 : 1;
  });
  EXPECT_EQ(child->Wait(), 0);
  // The parts left are ranges of their own.
  EXPECT_TRUE(UnlockOSRegion(mine, 5, 100));
  EXPECT_TRUE(UnlockOSRegion(mine, 5, 121));
  EXPECT_FALSE(UnlockOSRegionsWithin(mine, 10, 100));
  EXPECT_TRUE(UnlockOSRegion(other, 1, 114));
  EXPECT_TRUE(CloseOSFile(mine));
  EXPECT_TRUE(CloseOSFile(other));
}

TEST(RegionLocks, InvalidRangesAreRefused) {
  TTestFolder folder;
  std::string path = folder / "t.dat";
  WriteFile(path, "");
  TOSHandle h = OpenOSFile(path, false, false, false, false);
  ASSERT_NE(h, kInvalidOSHandle);
  EXPECT_FALSE(LockOSRegion(h, 0, 10));
  EXPECT_FALSE(LockOSRegion(h, 1, -1));
  EXPECT_FALSE(LockOSRegion(h, 2, INT64_MAX));
  EXPECT_TRUE(LockOSRegion(h, 1, INT64_MAX));
  EXPECT_FALSE(UnlockOSRegion(h, 5, 5));  // never locked
  EXPECT_EQ(LastOSError(), ENOLCK);
  EXPECT_EQ(LastCode(), CORVANE_OSUNKNOWN);
  EXPECT_TRUE(CloseOSFile(h));
}

// While another process holds a file open (shared), it cannot be taken
// exclusively, created over, deleted or renamed.
// A covering lock takes a range over the handle's own locks that the
// caller names as held; they become part of it, so one unlock frees the
// whole range. Any other lock inside, one crossing an end, or one the
// caller does not name refuses it and changes nothing.
struct TCoveringCase {
  const char* Name;
  int64_t OwnStart, OwnLength;  // a lock of the first handle (besides 1010)
  bool OtherInside;             // the second handle holds byte 1050
  bool NameAll;                 // held answers true for every own lock
  bool Granted;
};

void PrintTo(const TCoveringCase& c, std::ostream* os) { *os << c.Name; }

const TCoveringCase kCovering[] = {
    {"OwnLocksInside", 1020, 5, false, true, true},
    {"OwnLockCrossesTheStart", 990, 20, false, true, false},
    {"OwnLockCrossesTheEnd", 1095, 10, false, true, false},
    {"OtherHandleInside", 1020, 5, true, true, false},
    {"OwnLockNotNamed", 1020, 5, false, false, false},
};

class CoveringLocks : public ::testing::TestWithParam<TCoveringCase> {};

TEST_P(CoveringLocks, MergeOnlyTheNamedOwnLocks) {
  const TCoveringCase& c = GetParam();
  TTestFolder folder;
  std::string path = folder / "t.dat";
  WriteFile(path, "");
  TOSHandle first = OpenOSFile(path, false, false, false, false);
  TOSHandle second = OpenOSFile(path, false, false, false, false);
  ASSERT_TRUE(LockOSRegion(first, 1, 1010));
  ASSERT_TRUE(LockOSRegion(first, c.OwnLength, c.OwnStart));
  if (c.OtherInside) { ASSERT_TRUE(LockOSRegion(second, 1, 1050)); }
  const bool granted = LockOSRegionCovering(first, 100, 1000, [&](int64_t start, int64_t length) {
    return c.NameAll || (start == 1010 && length == 1);
  });
  EXPECT_EQ(granted, c.Granted);
  auto free_elsewhere = [&](int64_t offset) {
    const bool got = LockOSRegion(second, 1, offset);
    if (got) { EXPECT_TRUE(UnlockOSRegion(second, 1, offset)); }
    return got;
  };
  if (granted) {
    EXPECT_FALSE(free_elsewhere(1000));
    EXPECT_FALSE(free_elsewhere(1099));
    EXPECT_FALSE(UnlockOSRegion(first, 1, 1010));  // merged into the range
    EXPECT_TRUE(UnlockOSRegion(first, 100, 1000));
    EXPECT_TRUE(free_elsewhere(1010));
    EXPECT_TRUE(free_elsewhere(c.OwnStart));
  } else {
    EXPECT_TRUE(free_elsewhere(1060));
    EXPECT_TRUE(UnlockOSRegion(first, 1, 1010));
    EXPECT_TRUE(UnlockOSRegion(first, c.OwnLength, c.OwnStart));
  }
  EXPECT_TRUE(CloseOSFile(second));
  EXPECT_TRUE(CloseOSFile(first));
}

INSTANTIATE_TEST_SUITE_P(Cases, CoveringLocks, ::testing::ValuesIn(kCovering),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(ShareModes, FileOpenInAnotherProcess) {
  TTestFolder folder;
  std::string path = folder / "Held.dat";
  WriteFile(path, "precious");

  auto holder = HoldOpen(path, false, false);

  EXPECT_EQ(OpenOSFile(path, false, true, false, false), kInvalidOSHandle);
  EXPECT_EQ(LastCode(), CORVANE_OSEACCES);
  EXPECT_EQ(OpenOSFile(path, true, true, false, false), kInvalidOSHandle);
  EXPECT_EQ(CreateOSFile(path, false, false), kInvalidOSHandle);
  EXPECT_EQ(LastCode(), CORVANE_OSEACCES);
  EXPECT_FALSE(DeleteOSFile(path));
  EXPECT_EQ(LastCode(), CORVANE_OSEACCES);
  EXPECT_FALSE(RenameOSFile(path, folder / "Moved.dat"));
  EXPECT_EQ(ReadFile(path), "precious");  // a shared open still works
  EXPECT_FALSE(FileExistsAnsi(folder / "Moved.dat"));

  EXPECT_EQ(holder->Wait(), 0);
  EXPECT_TRUE(RenameOSFile(path, folder / "Moved.dat"));
  EXPECT_TRUE(DeleteOSFile(folder / "Moved.dat"));
  EXPECT_FALSE(FileExistsAnsi(folder / "Moved.dat"));
}

TEST(ShareModes, ExclusiveOpenExcludesEveryOtherOpen) {
  TTestFolder folder;
  std::string path = folder / "x.dat";
  WriteFile(path, "abc");
  auto holder = HoldOpen(path, true, true);
  EXPECT_EQ(OpenOSFile(path, true, false, false, false), kInvalidOSHandle);
  EXPECT_EQ(LastCode(), CORVANE_OSEACCES);
  EXPECT_EQ(holder->Wait(), 0);

  // Within one process, too.
  TOSHandle shared = OpenOSFile(path, false, false, false, false);
  ASSERT_NE(shared, kInvalidOSHandle);
  EXPECT_EQ(OpenOSFile(path, false, true, false, false), kInvalidOSHandle);
  TOSHandle again = OpenOSFile(path, true, false, false, false);
  EXPECT_NE(again, kInvalidOSHandle);
  EXPECT_TRUE(CloseOSFile(again));
  EXPECT_TRUE(CloseOSFile(shared));
  TOSHandle exclusive = OpenOSFile(path, false, true, false, false);
  EXPECT_NE(exclusive, kInvalidOSHandle);
  EXPECT_TRUE(CloseOSFile(exclusive));
}

TEST(OSErrors, FailureIsReportedThroughTheEngineError) {
  TTestFolder folder;
  EXPECT_EQ(OpenOSFile(folder / "missing.dat", false, false, false, false), kInvalidOSHandle);
  EXPECT_EQ(LastOSError(), ENOENT);
  try {
    RaiseError(OSErrorToEngineCode(LastOSError()), {.TableName = "missing"});
    FAIL() << "no exception";
  } catch (const ECorvaneEngineError& e) {
    EXPECT_EQ(e.ErrorCode, CORVANE_OSENOENT);
    EXPECT_EQ(e.OSErrorNumber, ENOENT);
  }
  EXPECT_EQ(OpenOSFile(folder.Path(), true, false, false, false), kInvalidOSHandle);
  EXPECT_EQ(LastCode(), CORVANE_OSEACCES);  // a folder is no file
  EXPECT_FALSE(CloseOSFile(kInvalidOSHandle));
  EXPECT_EQ(LastCode(), CORVANE_OSEBADF);
}

}  // namespace
}  // namespace corvane
