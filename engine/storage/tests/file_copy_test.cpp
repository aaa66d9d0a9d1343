/*
 * Runs storage files through the copy functions and back, plain and compressed, and compares the
 * bytes. The fixture creates in-memory files that stay open and keeps each with its handle in
 * FOpen, where tests look the handle up and the teardown closes it. The copies made by name are
 * closed again by the copy function and can then be opened by name, while the handle-based
 * functions start at the current position of a handle the test holds. Ordinary failures come back
 * as negative codes, but damaged compressed data raises an error.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "engine/storage/engine_error.h"
#include "engine/storage/engine_hooks.h"
#include "engine/storage/error_catalogue.h"
#include "engine/storage/file_copy.h"
#include "engine/storage/file_registry.h"
#include "engine/storage/memory_file.h"
#include "engine/storage/os_file.h"
#include "raised_code.h"
#include "test_folder.h"

namespace corvane {
namespace {

// The seed is fixed, so equal sizes give equal bytes and a shorter sample is a prefix of a longer
// one. Of every 97 bytes the first 60 are letters, which deflate well, and the other 37 are the
// top byte of the generator.
std::vector<uint8_t> Sample(size_t size) {
  // Compressible but not trivial: text-like runs with a varying tail.
  std::vector<uint8_t> bytes(size);
  uint32_t x = 12345;
  for (size_t i = 0; i < size; ++i) {
    x = x * 1103515245u + 12345u;
    bytes[i] = (i % 97 < 60) ? uint8_t('a' + (i % 26)) : uint8_t(x >> 24);
  }
  return bytes;
}

// Leaves the handle at the end of the file, so a caller that goes on reading or writing through it
// has to seek first.
std::vector<uint8_t> Contents(TBaseFile& file, int32_t handle) {
  std::vector<uint8_t> bytes(size_t(file.CurrentSize()));
  file.Seek(handle, 0, kSeekFromStart);
  if (!bytes.empty()) {
    EXPECT_EQ(file.Read(handle, bytes.data(), int32_t(bytes.size())), int32_t(bytes.size()));
  }
  return bytes;
}

// A failed ASSERT returns from this helper only; the calling test marks itself failed but runs on.
void Put(TBaseFile& file, int32_t handle, const std::vector<uint8_t>& bytes) {
  if (!bytes.empty()) {
    ASSERT_EQ(file.Write(handle, bytes.data(), int32_t(bytes.size())), int32_t(bytes.size()));
  }
}

class FileCopyTest : public ::testing::Test {
 protected:
  // A registered in-memory file holding bytes, open on FHandle.
  TBaseFile& Source(const std::string& name, const std::vector<uint8_t>& bytes) {
    TBaseFile* file = nullptr;
    // The file comes back held exclusively, so opening its name a second time is refused until
    // this handle is closed.
    int32_t h = FRegistry.CreateFile(name, true, file, false, false);
    EXPECT_GT(h, 0);
    Put(*file, h, bytes);
    FOpen.push_back({file, h});
    return *file;
  }
  // Answers 0 for a file that is not in FOpen, which cannot be mistaken for a handle since those
  // are above 0.
  int32_t HandleOf(TBaseFile& file) {
    for (auto& [f, h] : FOpen)
      if (f == &file) return h;
    return 0;
  }
  std::vector<uint8_t> ContentsOf(const std::string& name) {
    TBaseFile* file = nullptr;
    bool marked = false, read_only = true;
    // Works only for a file that nobody holds exclusively, such as a copy that its copy function
    // has closed.
    int32_t h = FRegistry.OpenFile(name, true, file, marked, read_only, false, false, false);
    EXPECT_GT(h, 0) << name;
    if (h <= 0) return {};
    std::vector<uint8_t> bytes = Contents(*file, h);
    FRegistry.CloseFile(file, true, h);
    return bytes;
  }
  void TearDown() override {
    // Closes every entry once, so a test that closes a file itself must also take it out of FOpen.
    for (auto& [f, h] : FOpen) FRegistry.CloseFile(f, true, h);
  }

  TFileRegistry FRegistry;
  TEngineHooks FHooks;
  std::vector<std::pair<TBaseFile*, int32_t>> FOpen;
};

TEST_F(FileCopyTest, EmptyFileCopiesToThePrologueOnly) {
  TBaseFile& empty = Source("/m/empty.dat", {});
  ASSERT_EQ(CopyToFile(FRegistry, FHooks, empty, HandleOf(empty), true, "/m/empty.cmp", 6), 0);
  std::vector<uint8_t> copy = ContentsOf("/m/empty.cmp");
  // 16 digest bytes and one level byte make 17; no chunk and no end mark follow for an empty
  // source.
  ASSERT_EQ(copy.size(), 17u);
  std::vector<uint8_t> expected(kCompressedCopyDigest.begin(), kCompressedCopyDigest.end());
  expected.push_back(6);
  EXPECT_EQ(copy, expected);
  // Back into a file that held bytes: it ends up empty.
  TBaseFile& target = Source("/m/target.dat", Sample(1000));
  ASSERT_EQ(CopyFromFile(FRegistry, FHooks, target, HandleOf(target), true, "/m/empty.cmp"), 0);
  EXPECT_EQ(target.CurrentSize(), 0);
}

TEST_F(FileCopyTest, RoundTripAtEveryLevel) {
  std::vector<uint8_t> data = Sample(200000);
  TBaseFile& source = Source("/m/source.dat", data);
  for (uint8_t level = 0; level <= 9; ++level) {
    SCOPED_TRACE(int(level));
    std::string copy_name = "/m/copy" + std::to_string(level) + ".cmp";
    ASSERT_EQ(CopyToFile(FRegistry, FHooks, source, HandleOf(source), true, copy_name, level), 0);
    std::vector<uint8_t> copy = ContentsOf(copy_name);
    // Level 0 writes the bare bytes without a prologue; from level 1 on, the level follows the 16
    // digest bytes at index 16.
    if (level == 0) {
      EXPECT_EQ(copy, data);
    } else {
      EXPECT_LT(copy.size(), data.size());
      EXPECT_EQ(copy[16], level);
    }
    TBaseFile& target = Source("/m/back" + std::to_string(level) + ".dat", {});
    // No level is passed here: the copy itself has to tell whether it is plain or compressed.
    ASSERT_EQ(CopyFromFile(FRegistry, FHooks, target, HandleOf(target), true, copy_name), 0);
    EXPECT_EQ(Contents(target, HandleOf(target)), data);
  }
}

TEST_F(FileCopyTest, DiskCopiesAndTheirFailures) {
  TTestFolder folder;
  std::vector<uint8_t> data = Sample(150000);
  TBaseFile& source = Source("/m/source.dat", data);
  ASSERT_EQ(CopyToFile(FRegistry, FHooks, source, HandleOf(source), false, folder / "c.cmp", 9), 0);
  // A disk file leaves the registry at its last close, so a count of 0 shows that the copy's
  // handle was not left open.
  EXPECT_EQ(FRegistry.FileCount(false), 0u);
  TBaseFile& target = Source("/m/target.dat", {});
  ASSERT_EQ(CopyFromFile(FRegistry, FHooks, target, HandleOf(target), false, folder / "c.cmp"), 0);
  EXPECT_EQ(Contents(target, HandleOf(target)), data);
  EXPECT_EQ(CopyFromFile(FRegistry, FHooks, target, HandleOf(target), false, folder / "none"),
            -int32_t(CORVANE_OSENOENT));

  // A full disk: the error of the write, the handle closed, the part written kept.
  SetOSFaultHook([](TOSFileOperation op, TOSHandle, int32_t& count) {
    // Writes below 1000 bytes pass. A larger one is cut to 100 bytes and fails with ENOSPC, which
    // the copy reports as CORVANE_WRITEERR.
    if (op != foWrite || count < 1000) return 0;
    count = 100;
    return ENOSPC;
  });
  int32_t result = CopyToFile(FRegistry, FHooks, source, HandleOf(source), false, folder / "full.dat", 0);
  // The hook is not part of the fixture and would stay set for later tests, so it is removed
  // before the results are checked.
  SetOSFaultHook(nullptr);
  EXPECT_EQ(result, -int32_t(CORVANE_WRITEERR));
  EXPECT_EQ(FRegistry.FileCount(false), 0u);
  EXPECT_TRUE(FileExistsAnsi(folder / "full.dat"));
}

TEST_F(FileCopyTest, ImagesInOneFileAreCopiedAndSkippedExactly) {
  std::vector<uint8_t> first = Sample(70000), second = Sample(130000), third = Sample(5);
  TBaseFile& a = Source("/m/a.dat", first);
  TBaseFile& b = Source("/m/b.dat", second);
  TBaseFile& c = Source("/m/c.dat", third);
  TBaseFile& backup = Source("/m/backup.bak", {});
  int32_t bh = HandleOf(backup);
  // Three images go one behind the other into one file: plain, level 5 and level 1. Each copy
  // starts where the last one left the handle.
  ASSERT_EQ(CopyToHandle(FHooks, a, HandleOf(a), backup, bh, 0), 0);
  int64_t second_at = backup.Seek(bh, 0, kSeekFromCurrent);
  ASSERT_EQ(second_at, 70000);
  ASSERT_EQ(CopyToHandle(FHooks, b, HandleOf(b), backup, bh, 5), 0);
  int64_t third_at = backup.Seek(bh, 0, kSeekFromCurrent);
  ASSERT_EQ(CopyToHandle(FHooks, c, HandleOf(c), backup, bh, 1), 0);

  backup.Seek(bh, 0, kSeekFromStart);
  // The size passed is that of the original data, not of the stored image. For the plain image
  // both are 70000.
  ASSERT_EQ(SkipFromHandle(FHooks, backup, bh, 70000), 0);
  EXPECT_EQ(backup.Seek(bh, 0, kSeekFromCurrent), second_at);
  // The compressed image takes fewer or more bytes than 130000, so the skip has to follow its
  // chunks. A chunk holds at most 64 KiB of data, hence there are at least two to pass.
  ASSERT_EQ(SkipFromHandle(FHooks, backup, bh, 130000), 0);
  EXPECT_EQ(backup.Seek(bh, 0, kSeekFromCurrent), third_at);

  backup.Seek(bh, second_at, kSeekFromStart);
  TBaseFile& out = Source("/m/out.dat", Sample(300000));
  // The target held 300000 bytes before, so equality with the 130000 copied shows that it is also
  // cut to the new length.
  ASSERT_EQ(CopyFromHandle(FHooks, out, HandleOf(out), backup, bh, 130000), 0);
  EXPECT_EQ(Contents(out, HandleOf(out)), second);
  ASSERT_EQ(CopyFromHandle(FHooks, out, HandleOf(out), backup, bh, 5), 0);
  EXPECT_EQ(Contents(out, HandleOf(out)), third);
  EXPECT_EQ(backup.Seek(bh, 0, kSeekFromCurrent), backup.CurrentSize());

  // An image that ends early is a read failure; one that holds more than
  // it should is damaged.
  backup.Seek(bh, 0, kSeekFromStart);
  EXPECT_EQ(CopyFromHandle(FHooks, out, HandleOf(out), backup, bh, backup.CurrentSize() + 1),
            -int32_t(CORVANE_READERR));
  backup.Seek(bh, second_at, kSeekFromStart);
  // The image inflates to 130000 bytes, 30000 more than the 100000 asked for. This raises, while
  // the image that ended early returned a code.
  EXPECT_EQ(RaisedCode([&] { CopyFromHandle(FHooks, out, HandleOf(out), backup, bh, 100000); }),
            CORVANE_UNCOMPRESS);
}

TEST_F(FileCopyTest, ProgressRunsFromZeroToHundredInSteps) {
  TBaseFile& source = Source("/m/source.dat", Sample(10 * 65536 + 7));
  // The callback captures nothing and gets a null context, so it reports through statics. These
  // outlive a run and are cleared before each copy.
  static std::vector<int32_t> reports;
  static std::string reported_name;
  reports.clear();
  TCopyProgress progress{nullptr,
                         [](void*, const std::string& name, int32_t percent) {
                           reports.push_back(percent);
                           reported_name = name;
                         },
                         25};
  ASSERT_EQ(CopyToFile(FRegistry, FHooks, source, HandleOf(source), true, "/m/p.cmp", 3, progress), 0);
  // The name reported is that of the open file, the source here and the target on the way back,
  // not the name of the copy.
  EXPECT_EQ(reported_name, "/m/source.dat");
  ASSERT_GE(reports.size(), 3u);
  EXPECT_EQ(reports.front(), 0);
  EXPECT_EQ(reports.back(), 100);
  // The last report is left out because 100 comes whatever the distance: 0, 30, 60, 90, 100 is
  // fine with a step of 25, although it ends with a step of 10.
  for (size_t i = 1; i + 1 < reports.size(); ++i) EXPECT_GE(reports[i] - reports[i - 1], 25);
  reports.clear();
  TBaseFile& target = Source("/m/t.dat", {});
  ASSERT_EQ(CopyFromFile(FRegistry, FHooks, target, HandleOf(target), true, "/m/p.cmp", progress), 0);
  EXPECT_EQ(reported_name, "/m/t.dat");
  EXPECT_EQ(reports.front(), 0);
  EXPECT_EQ(reports.back(), 100);
}

// A compressed copy whose first chunk is replaced by the given bytes.
std::vector<uint8_t> WithChunk(uint32_t length, const std::vector<uint8_t>& chunk, uint8_t level = 6) {
  std::vector<uint8_t> bytes(kCompressedCopyDigest.begin(), kCompressedCopyDigest.end());
  bytes.push_back(level);
  // The length is stored low byte first, so 131073 becomes 01 00 02 00. It need not match the
  // chunk, which lets a case claim more bytes than follow.
  for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(length >> (8 * i)));
  bytes.insert(bytes.end(), chunk.begin(), chunk.end());
  return bytes;
}

std::vector<uint8_t> Deflated(size_t plain_size) {
  std::vector<uint8_t> plain(plain_size, 'x');
  // compressBound gives the worst-case size; compress2 then sets size to the bytes really written,
  // and the buffer is cut to that.
  uLongf size = compressBound(uLong(plain_size));
  std::vector<uint8_t> out(size);
  compress2(out.data(), &size, plain.data(), uLong(plain_size), 6);
  out.resize(size);
  return out;
}

TEST_F(FileCopyTest, DamagedCompressedCopiesRaiseUncompress) {
  std::vector<uint8_t> good = Deflated(1000);
  std::vector<uint8_t> truncated(good.begin(), good.begin() + long(good.size() / 2));
  std::vector<uint8_t> header(kCompressedCopyDigest.begin(), kCompressedCopyDigest.end());
  // Every case has to end in the same raised code, whether the fault lies in the level, the
  // length, the zlib stream or the inflated size.
  struct TCase {
    const char* Name;
    std::vector<uint8_t> Bytes;
  } cases[] = {
      {"huge length", WithChunk(0x7FFFFFFF, good)},
      {"length above the buffer", WithChunk(131073, good)},
      {"inflates past 64 KiB", WithChunk(uint32_t(Deflated(65537).size()), Deflated(65537))},
      {"chunk cut short", WithChunk(uint32_t(good.size()), truncated)},
      {"not a zlib stream", WithChunk(8, {1, 2, 3, 4, 5, 6, 7, 8})},
      {"bad level", WithChunk(uint32_t(good.size()), good, 0)},
      {"no level", header},
      {"length cut short", WithChunk(0, {})},
  };
  // The case is built with 16 + 1 + 4 = 21 bytes; 19 leave two of the four length bytes. Uncut,
  // its length of 0 would be a valid end. It is found by position, so it must stay last.
  cases[std::size(cases) - 1].Bytes.resize(19);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TBaseFile& damaged = Source(std::string("/m/") + c.Name, c.Bytes);
    TBaseFile& target = Source(std::string("/m/out ") + c.Name, {});
    // The copy opens its source by name, which the exclusive handle would refuse. The handle is
    // looked up before the entry goes, and that entry is second from the end because target was
    // added after it.
    FRegistry.CloseFile(&damaged, true, HandleOf(damaged));
    FOpen.erase(FOpen.end() - 2);
    EXPECT_EQ(RaisedCode([&] {
                CopyFromFile(FRegistry, FHooks, target, HandleOf(target), true, std::string("/m/") + c.Name);
              }),
              CORVANE_UNCOMPRESS);
    EXPECT_EQ(damaged.UseCount(), 0);  // the source was closed on the way out
  }
  // A length of 0 ends the copy: everything before it is the file.
  std::vector<uint8_t> ended = WithChunk(uint32_t(good.size()), good);
  // Four zero bytes form the length 0, and the three bytes behind it must not be read as another
  // length.
  ended.insert(ended.end(), 4, 0);
  ended.insert(ended.end(), {9, 9, 9});
  TBaseFile& with_end = Source("/m/ended", ended);
  FRegistry.CloseFile(&with_end, true, HandleOf(with_end));
  // Still the last entry here, as the target is created only afterwards.
  FOpen.pop_back();
  TBaseFile& target = Source("/m/out ended", {});
  ASSERT_EQ(CopyFromFile(FRegistry, FHooks, target, HandleOf(target), true, "/m/ended"), 0);
  EXPECT_EQ(Contents(target, HandleOf(target)), std::vector<uint8_t>(1000, 'x'));
}

}  // namespace
}  // namespace corvane
