/*
 * Tests TSpillingFile, which keeps a temporary file in memory until it grows past a limit and then
 * moves it to the OS. Scripts of writes and cuts run on the file and on a string model side by
 * side, and the contents, the size and the side the file is on are compared. Further tests cover a
 * spill that fails, the events that write the file out below its limit, and the registry's view of
 * such a file. What is on disk is checked through plain system calls, without the engine.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/storage/file_registry.h"
#include "engine/storage/spilling_file.h"
#include "test_folder.h"

namespace corvane {
namespace {

bool OnOSDisk(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// Answers an empty string when the file cannot be opened, so a missing file and an empty one look
// alike here.
std::string OSContents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string ReadAll(TBaseFile& file, int32_t handle) {
  std::string text(size_t(file.CurrentSize()), '\0');
  if (text.empty()) return text;
  const int32_t n = file.ReadAt(handle, text.data(), int32_t(text.size()), 0);
  // Shortened to what was really read, with an error's negative result counted as nothing, so a
  // short read shows up as a difference in the comparison.
  text.resize(size_t(std::max(0, n)));
  return text;
}

// One step on the file and on a string model of it.
struct TStep {
  // kAppend writes at the end of the file and ignores Position; kCut shortens the file to Position
  // and ignores Length.
  enum { kWriteAt, kAppend, kCut } Kind;
  int64_t Position;  // kWriteAt, kCut
  int32_t Length;    // kWriteAt, kAppend
};

struct TScript {
  const char* Name;
  int64_t Limit;
  std::vector<TStep> Steps;
  bool EndsOnDisk;
};

class SpillingFileScript : public ::testing::TestWithParam<TScript> {};

// Whatever the limit, the file reads back what was written; it reaches the
// OS exactly when it grows past the limit, and then holds the same bytes.
TEST_P(SpillingFileScript, ReadsBackWhatWasWrittenOnEitherSide) {
  const TScript& script = GetParam();
  TTestFolder folder;
  const std::string name = folder / "r.dat";
  TSpillingFile file(name, script.Limit);
  file.SetExclusive(true);
  file.SetTemporary(true);
  const int32_t handle = file.CreateNew();
  ASSERT_GT(handle, 0);
  std::string model;
  char fill = 'a';
  for (const TStep& step : script.Steps) {
    if (step.Kind == TStep::kCut) {
      // There is no call for cutting: a write of no bytes cuts at the handle's position, so the
      // seek has to come first.
      ASSERT_EQ(file.Seek(handle, step.Position, kSeekFromStart), step.Position);
      EXPECT_EQ(file.Write(handle, nullptr, 0), 0);
      model.resize(size_t(step.Position));
      continue;
    }
    const std::string bytes(size_t(step.Length), fill);
    // Each write gets the next letter, so bytes that land in the wrong place or survive from an
    // earlier write are noticed.
    fill = fill == 'z' ? 'a' : char(fill + 1);
    const int64_t at = step.Kind == TStep::kAppend ? int64_t(model.size()) : step.Position;
    // Reaching the limit exactly is not past it: StaysInMemory ends at 512 + 3584 = 4096 bytes
    // with a limit of 4096.
    const bool grows_past = at + step.Length > script.Limit;
    const bool was_on_disk = file.OnDisk();
    if (step.Kind == TStep::kAppend) {
      ASSERT_EQ(file.Seek(handle, 0, kSeekFromEnd), at);
      ASSERT_EQ(file.Write(handle, bytes.data(), step.Length), step.Length);
      EXPECT_EQ(file.HandlePosition(handle), at + step.Length);
    } else {
      ASSERT_EQ(file.WriteAt(handle, bytes.data(), step.Length, at), step.Length);
    }
    // A write beyond the end leaves a gap that must read as zeros, so the model is filled up the
    // same way.
    if (model.size() < size_t(at)) model.resize(size_t(at), '\0');
    // Replaces only as much as the model has after at, and the rest lengthens it. In a model of
    // 512 bytes, 50 bytes at 100 overwrite 50; at the end 0 are replaced and all are added.
    model.replace(size_t(at), std::min(model.size() - size_t(at), bytes.size()), bytes);
    // Moving to disk is one-way: a file that has spilled stays there even when a cut brings it
    // back under the limit.
    EXPECT_EQ(file.OnDisk(), was_on_disk || grows_past) << "at " << at;
    EXPECT_EQ(OnOSDisk(name), file.OnDisk());
  }
  EXPECT_EQ(file.CurrentSize(), int64_t(model.size()));
  EXPECT_EQ(ReadAll(file, handle), model);
  EXPECT_EQ(file.OnDisk(), script.EndsOnDisk);
  if (file.OnDisk()) {
    EXPECT_EQ(OSContents(name), model);
  }
  // A second handle has its own position on either side.
  const int32_t other = file.Open();
  ASSERT_GT(other, 0);
  char first = 0;
  // The new handle starts at position 0, although the first one has moved on.
  EXPECT_EQ(file.Read(other, &first, 1), model.empty() ? 0 : 1);
  if (!model.empty()) {
    EXPECT_EQ(first, model[0]);
  }
  file.Close(other);
  file.Close(handle);
  EXPECT_EQ(file.Delete(), 0);
  EXPECT_FALSE(OnOSDisk(name));
}

// CutThenGrowOnDisk holds 1500 bytes, is cut to 200 and grows to 3200, which passes 2000 and
// spills. The cut to 1000 leaves it on disk, and 8 bytes at 1500 then make a gap of 500 zeros.
// GapPastLimitReadsZeros spills on one small write, because 5000 + 20 is past 1000 however few
// bytes are written.
INSTANTIATE_TEST_SUITE_P(
    Scripts, SpillingFileScript,
    ::testing::Values(
        TScript{"StaysInMemory", 4096, {{TStep::kAppend, 0, 512}, {TStep::kWriteAt, 100, 50}, {TStep::kAppend, 0, 3584}},
                false},
        TScript{"AppendPastLimit", 1000, {{TStep::kAppend, 0, 600}, {TStep::kAppend, 0, 600}, {TStep::kAppend, 0, 70000}},
                true},
        TScript{"GapPastLimitReadsZeros", 1000, {{TStep::kAppend, 0, 10}, {TStep::kWriteAt, 5000, 20}}, true},
        TScript{"CutThenGrowOnDisk",
                2000,
                {{TStep::kAppend, 0, 1500}, {TStep::kCut, 200, 0}, {TStep::kAppend, 0, 3000}, {TStep::kCut, 1000, 0},
                 {TStep::kWriteAt, 1500, 8}},
                true},
        TScript{"CutInMemoryThenRewrite",
                4000,
                {{TStep::kAppend, 0, 3000}, {TStep::kCut, 10, 0}, {TStep::kWriteAt, 20, 5}},
                false},
        TScript{"SeveralChunks", 70000, {{TStep::kAppend, 0, 69000}, {TStep::kAppend, 0, 140000}}, true}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(SpillingFileTest, FailedSpillLeavesTheFileInMemoryUnchanged) {
  TTestFolder folder;
  // The folder does not exist. Creating the file still succeeds, since nothing goes to the OS
  // before the spill.
  const std::string name = folder / "missing-folder/r.dat";
  TSpillingFile file(name, 100);
  file.SetTemporary(true);
  const int32_t handle = file.CreateNew();
  ASSERT_GT(handle, 0);
  const std::string kept(80, 'k');
  ASSERT_EQ(file.Write(handle, kept.data(), 80), 80);
  const std::string more(80, 'm');
  // 80 + 80 = 160 is past the limit of 100, so this write has to spill and cannot. The first 80
  // bytes must still be readable afterwards.
  EXPECT_LE(file.Write(handle, more.data(), 80), 0);
  EXPECT_FALSE(file.OnDisk());
  EXPECT_EQ(ReadAll(file, handle), kept);
  file.Close(handle);
}

TEST(SpillingFileTest, RenameAndKeepingWriteTheFileOut) {
  TTestFolder folder;
  {
    TSpillingFile file(folder / "a.dat", 1 << 20);
    file.SetTemporary(true);
    const int32_t handle = file.CreateNew();
    ASSERT_EQ(file.Write(handle, "renamed", 7), 7);
    // The seven bytes are far below the limit, so it is the rename that puts the file on disk. The
    // handle stays valid and keeps its position, and the "!" lands after the text.
    ASSERT_EQ(file.Rename(folder / "b.dat"), 0);
    EXPECT_TRUE(file.OnDisk());
    EXPECT_EQ(OSContents(folder / "b.dat"), "renamed");
    ASSERT_EQ(file.Write(handle, "!", 1), 1);
    EXPECT_EQ(ReadAll(file, handle), "renamed!");
    file.Close(handle);
    EXPECT_EQ(file.Delete(), 0);
    EXPECT_FALSE(OnOSDisk(folder / "b.dat"));
  }
  TSpillingFile kept(folder / "kept.dat", 1 << 20);
  kept.SetTemporary(true);
  const int32_t handle = kept.CreateNew();
  ASSERT_EQ(kept.Write(handle, "stays", 5), 5);
  // Must come before the close: a file that is no longer temporary has to outlast its handle, so
  // its contents are written out.
  kept.SetTemporary(false);
  kept.Close(handle);
  EXPECT_EQ(OSContents(folder / "kept.dat"), "stays");
}

// Through the registry a temporary disk file exists, is listed and is
// skipped by the temporary names while it is open, and leaves nothing behind.
TEST(SpillingFileTest, RegistryTreatsAHeldTemporaryFileAsExisting) {
  // With a limit of 0 the first byte already goes to disk; with the other the file stays in
  // memory. The registry has to answer the same in both cases.
  for (const int64_t limit : {int64_t(0), int64_t(1 << 20)}) {
    SCOPED_TRACE(limit);
    TTestFolder folder;
    TFileRegistry registry;
    registry.SetTemporaryMemoryLimit(limit);
    const std::string name = registry.GetTempFileName(folder.Path(), ".dat", false, false);
    TBaseFile* file = nullptr;
    const int32_t handle = registry.CreateFile(name, false, file, true, false);
    ASSERT_GT(handle, 0);
    ASSERT_EQ(file->Write(handle, "row", 3), 3);
    EXPECT_EQ(OnOSDisk(name), limit == 0);
    EXPECT_TRUE(registry.FileExists(name, false, false));
    EXPECT_NE(registry.GetTempFileName(folder.Path(), ".dat", false, false), name);
    std::vector<std::string> names;
    registry.GetFileNames(false, folder / "*.dat", false, true, names);
    // Listed names come without their folder, so the folder and one delimiter are cut from the
    // name before it is counted.
    EXPECT_EQ(std::count(names.begin(), names.end(), name.substr(folder.Path().size() + 1)), 1);
    TBaseFile* again = nullptr;
    bool marked = false, read_only = false;
    EXPECT_LT(registry.OpenFile(name, false, again, marked, read_only, false, true, false), 0);  // exclusive
    // No delete follows: closing the only handle of a temporary file removes it from the registry
    // and, if it was there, from the disk.
    EXPECT_EQ(registry.CloseFile(file, false, handle), 0);
    EXPECT_FALSE(registry.FileExists(name, false, false));
    EXPECT_FALSE(OnOSDisk(name));
    EXPECT_EQ(registry.FileCount(false), 0u);
  }
}

}  // namespace
}  // namespace corvane
