/*
 * Exercises the OS file layer on real files, with each test working inside its own TTestFolder.
 * The calls report failure through their result (-1, false or kInvalidOSHandle), and LastOSError
 * then gives the errno. Besides handle input and output, the tests cover the lookup that finds an
 * existing name in any case, listing, attributes, renames and faults injected through a hook. That
 * hook is shared by later calls, so a test that sets it has to set it back to nullptr.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/storage/error_catalogue.h"
#include "engine/storage/os_file.h"
#include "test_folder.h"

namespace corvane {
namespace {

// Creates or empties the file, since a create finds an existing name in any case. An ASSERT that
// fails here returns only from this helper, so the calling test goes on to its next line.
void WriteFile(const std::string& path, const std::string& text) {
  TOSHandle h = CreateOSFile(path, false, false);
  ASSERT_NE(h, kInvalidOSHandle) << path;
  ASSERT_EQ(WriteOSFile(h, text.data(), int32_t(text.size())), int32_t(text.size()));
  ASSERT_TRUE(CloseOSFile(h));
}

// Sorted because directory_iterator gives no fixed order. The sort goes by bytes, so capitals come
// before small letters.
std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(OSFile, ReadWriteSeekTruncate) {
  TTestFolder folder;
  TOSHandle h = CreateOSFile(folder / "io.dat", false, false);
  ASSERT_NE(h, kInvalidOSHandle);
  EXPECT_EQ(WriteOSFile(h, "0123456789", 10), 10);
  // The second argument is the origin (0 start, 1 current position, 2 end) and the third the
  // offset from it. The result is the new position.
  EXPECT_EQ(SeekOSFile(h, 2, 0), 10);
  EXPECT_EQ(SeekOSFile(h, 0, 4), 4);
  // From position 4, two bytes on is 6, which leaves "6789" to read. The read below asks for 16
  // bytes and answers 4, and the one after it answers 0 at the end of the file.
  EXPECT_EQ(SeekOSFile(h, 1, 2), 6);
  char buffer[16] = {};
  EXPECT_EQ(ReadOSFile(h, buffer, 16), 4);
  EXPECT_EQ(std::string(buffer, 4), "6789");
  EXPECT_EQ(ReadOSFile(h, buffer, 16), 0);
  // An origin outside 0 to 2 is refused with -1.
  EXPECT_EQ(SeekOSFile(h, 3, 0), -1);
  EXPECT_EQ(SeekOSFile(h, 0, 5), 5);
  // The cut is made at the current position, so the seek to 5 has to come first. The end is then
  // found at 5 instead of 10.
  EXPECT_TRUE(TruncateOSFile(h));
  EXPECT_EQ(SeekOSFile(h, 2, 0), 5);
  EXPECT_TRUE(FlushOSFile(h));
  EXPECT_EQ(ReadOSFile(h, nullptr, 1), -1);
  EXPECT_TRUE(CloseOSFile(h));

  // A create empties an existing file.
  h = CreateOSFile(folder / "io.dat", false, false);
  ASSERT_NE(h, kInvalidOSHandle);
  EXPECT_EQ(SeekOSFile(h, 2, 0), 0);
  EXPECT_TRUE(CloseOSFile(h));

  // The first flag asks for reading only, and a write through such a handle answers -1.
  TOSHandle ro = OpenOSFile(folder / "io.dat", true, false, false, false);
  ASSERT_NE(ro, kInvalidOSHandle);
  EXPECT_EQ(WriteOSFile(ro, "x", 1), -1);
  EXPECT_TRUE(CloseOSFile(ro));
}

TEST(OSFile, NamesAreFoundWithoutRegardToCase) {
  TTestFolder folder;
  std::filesystem::create_directory(folder / "Tables");
  WriteFile(folder / "Tables/DATI.DAT", "data");
  // Differs from the name on disk in its delimiters as well as in case, and both have to be
  // bridged for the file to be found.
  std::string lower = folder.Path() + "\\tables\\dati.dat";

  EXPECT_TRUE(FileExistsAnsi(lower));
  EXPECT_EQ(ResolveOSFileName(lower), folder / "Tables/DATI.DAT");
  TOSHandle h = OpenOSFile(lower, true, false, false, false);
  ASSERT_NE(h, kInvalidOSHandle);
  char buffer[8];
  EXPECT_EQ(ReadOSFile(h, buffer, 8), 4);
  EXPECT_TRUE(CloseOSFile(h));

  // A create finds the existing file; a new one keeps the name as given.
  WriteFile(folder / "tables/Dati.dat", "new");
  WriteFile(folder / "tables/Nuovo.Dat", "");
  EXPECT_EQ(Names(folder / "Tables"), (std::vector<std::string>{"DATI.DAT", "Nuovo.Dat"}));
  // Three bytes are "new" in place of the four of "data": the create emptied DATI.DAT and did not
  // add a second file beside it.
  EXPECT_EQ(std::filesystem::file_size(folder / "Tables/DATI.DAT"), 3u);

  EXPECT_TRUE(RenameOSFile(folder / "TABLES/dati.DAT", folder / "Tables/Archivio.dat"));
  EXPECT_FALSE(FileExistsAnsi(lower));
  // Here the target, looked up without regard to case, is the source itself. That must not count
  // as an existing target, or a file's case could never be changed.
  EXPECT_TRUE(RenameOSFile(folder / "Tables/ARCHIVIO.dat", folder / "Tables/ARCHIVIO.DAT"));
  EXPECT_EQ(Names(folder / "Tables"), (std::vector<std::string>{"ARCHIVIO.DAT", "Nuovo.Dat"}));
  EXPECT_TRUE(DeleteOSFile(folder / "tables/archivio.dat"));
  EXPECT_EQ(Names(folder / "Tables"), (std::vector<std::string>{"Nuovo.Dat"}));
}

// Names resolved against what is on disk: an existing name keeps its case
// on disk, a missing one stays as given after its folders are resolved.
TEST(OSFile, ResolveNamesAgainstTheFolder) {
  TTestFolder folder;
  std::filesystem::create_directories(folder / "Tables");
  WriteFile(folder / "Tables/DATI.DAT", "x");
  struct TCase {
    const char* Given;
    const char* Expected;
  };
  const TCase cases[] = {
      {"Tables/DATI.DAT", "Tables/DATI.DAT"},     // exact
      {"Tables/dati.dat", "Tables/DATI.DAT"},     // the folder exact, the file in another case
      {"tables/dati.dat", "Tables/DATI.DAT"},     // both in another case
      {"Tables/dati.dat.jnl", "Tables/dati.dat.jnl"},  // missing in an exact folder
      {"tables/nuovo.dat", "Tables/nuovo.dat"},   // missing, the folder in another case
      {"Tables//dati.dat", "Tables/DATI.DAT"},    // a doubled delimiter
      {"Tables/./dati.dat", "Tables/./DATI.DAT"},
      {"Altro/dati.dat", "Altro/dati.dat"},       // a missing folder
      {"Tables/DATI.DAT/x", "Tables/DATI.DAT/x"},  // under a file
  };
  // Both sides get the same folder in front, so a case compares only the part that follows it.
  for (const TCase& c : cases)
    EXPECT_EQ(ResolveOSFileName(folder / c.Given), folder / c.Expected) << c.Given;
}

TEST(OSFile, ListFilesTakesOnlyPlainVisibleFiles) {
  TTestFolder folder;
  WriteFile(folder / "DATI.DAT", "");
  WriteFile(folder / "clienti.dat", "");
  WriteFile(folder / "clienti.idx", "");
  WriteFile(folder / ".nascosto.dat", "");
  WriteFile(folder / "sola.dat", "");
  chmod((folder / "sola.dat").c_str(), 0444);  // read-only files are listed
  std::filesystem::create_directory(folder / "cartella.dat");

  // The old entry shows that ListFiles replaces the contents of the list and does not append to
  // them.
  std::vector<std::string> list = {"stale"};
  ListFiles(list, folder / "*.dat", true);
  // The order disregards case: by bytes "DATI.DAT" would come before "clienti.dat".
  EXPECT_EQ(list, (std::vector<std::string>{"clienti.dat", "DATI.DAT", "sola.dat"}));
  // With false the names come without their extension. The pattern may use a backslash and another
  // case.
  ListFiles(list, folder.Path() + "\\*.DAT", false);
  EXPECT_EQ(list, (std::vector<std::string>{"clienti", "DATI", "sola"}));
  ListFiles(list, folder / "cl?enti.*", true);
  EXPECT_EQ(list, (std::vector<std::string>{"clienti.dat", "clienti.idx"}));
  // Four are left: clienti.dat, clienti.idx, DATI.DAT and sola.dat. The name with a leading dot
  // and the folder cartella.dat are passed over.
  ListFiles(list, folder / "*.*", true);
  EXPECT_EQ(list.size(), 4u);
  // A folder that does not exist gives an empty list, and the names of the call before are gone.
  ListFiles(list, folder / "missing/*.dat", true);
  EXPECT_TRUE(list.empty());
}

TEST(OSFile, AttributesAndAge) {
  TTestFolder folder;
  std::string path = folder / "a.dat";
  EXPECT_EQ(FileReadOnlyState(path), -1);
  // Checked directly after the failed call, before another call can set a different error.
  EXPECT_EQ(LastOSError(), ENOENT);
  EXPECT_EQ(FileAgeAnsi(path), -1);
  // A folder is not a file to these calls, even though its path exists.
  EXPECT_EQ(FileAgeAnsi(folder.Path()), -1);
  EXPECT_FALSE(FileExistsAnsi(folder.Path()));

  WriteFile(path, "x");
  EXPECT_EQ(FileReadOnlyState(path), 0);
  chmod(path.c_str(), 0444);
  EXPECT_EQ(FileReadOnlyState(path), 1);

  // 2021-06-15 13:45:30 local time.
  struct tm when = {};
  // tm_year counts from 1900 and tm_mon from 0, so 121 is 2021 and 5 is June.
  when.tm_year = 121;
  when.tm_mon = 5;
  when.tm_mday = 15;
  when.tm_hour = 13;
  when.tm_min = 45;
  when.tm_sec = 30;
  // A negative value makes mktime work out by itself whether daylight saving time applies on that
  // date.
  when.tm_isdst = -1;
  std::filesystem::last_write_time(
      path, std::filesystem::file_time_type::clock::from_sys(std::chrono::system_clock::from_time_t(mktime(&when))));
  // The DOS date and time layout: years since 1980, month and day in the high word, then hours,
  // minutes and two-second units in the low word. 2021 gives 41 and 30 seconds give 15, so the
  // words are 21199 and 28079. Odd seconds cannot be expressed.
  uint32_t expected = (41u << 25) | (6u << 21) | (15u << 16) | (13u << 11) | (45u << 5) | 15u;
  EXPECT_EQ(uint32_t(FileAgeAnsi(path)), expected);
}

TEST(OSFile, RenameKeepsAnExistingTarget) {
  TTestFolder folder;
  WriteFile(folder / "a.dat", "a");
  WriteFile(folder / "B.dat", "b");
  // b.DAT names the existing B.dat, so the rename is refused and a.dat stays in place for the last
  // rename of this test.
  EXPECT_FALSE(RenameOSFile(folder / "a.dat", folder / "b.DAT"));
  EXPECT_FALSE(RenameOSFile(folder / "missing.dat", folder / "c.dat"));
  EXPECT_FALSE(DeleteOSFile(folder / "missing.dat"));
  EXPECT_FALSE(DeleteOSFile(folder.Path()));
  EXPECT_EQ(std::filesystem::file_size(folder / "B.dat"), 1u);
  EXPECT_TRUE(RenameOSFile(folder / "a.dat", folder / "c.dat"));
}

TEST(OSFile, RenameAcrossFileSystemsCopies) {
  TTestFolder disk;
  if (!std::filesystem::is_directory("/dev/shm")) GTEST_SKIP() << "no /dev/shm";
  TTestFolder memory("/dev/shm");
  struct stat a, b;
  ASSERT_EQ(stat(disk.Path().c_str(), &a), 0);
  ASSERT_EQ(stat(memory.Path().c_str(), &b), 0);
  // The system's rename works only within one file system, so the copying path is reached only
  // when the two folders lie on different devices.
  if (a.st_dev == b.st_dev) GTEST_SKIP() << "one file system only";

  std::string payload(200000, 'z');
  WriteFile(memory / "t.dat", payload);
  // The source is given in another case than on disk, so the lookup has to work on this path too.
  // After the copy the source must be gone and the target complete, which the checks below compare
  // byte by byte.
  ASSERT_TRUE(RenameOSFile(memory / "T.DAT", disk / "t.dat"));
  EXPECT_FALSE(FileExistsAnsi(memory / "t.dat"));
  EXPECT_EQ(std::filesystem::file_size(disk / "t.dat"), payload.size());
  TOSHandle h = OpenOSFile(disk / "t.dat", true, false, false, false);
  std::string back(payload.size(), '\0');
  EXPECT_EQ(ReadOSFile(h, back.data(), int32_t(back.size())), int32_t(back.size()));
  EXPECT_EQ(back, payload);
  EXPECT_TRUE(CloseOSFile(h));
}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

// A result other than 0 is the errno with which the call fails, while 0 lets the operation run.
// For a write, count sets how many bytes still reach the file, so "abcdef" leaves "abc" behind
// although the call answers -1.
int FullDisk(TOSFileOperation operation, TOSHandle, int32_t& count) {
  if (operation == foWrite) {
    count = 3;
    return ENOSPC;
  }
  return operation == foFlush ? EIO : 0;
}

TEST(OSFile, InjectedFaultsFailTheCall) {
  TTestFolder folder;
  TOSHandle h = CreateOSFile(folder / "f.dat", false, false);
  ASSERT_NE(h, kInvalidOSHandle);
  SetOSFaultHook(FullDisk);
  EXPECT_EQ(WriteOSFile(h, "abcdef", 6), -1);
  EXPECT_EQ(LastOSError(), ENOSPC);
  EXPECT_FALSE(FlushOSFile(h));
  // The flush failed with EIO, which has no engine code of its own here and maps to the general
  // one.
  EXPECT_EQ(OSErrorToEngineCode(LastOSError()), CORVANE_OSUNKNOWN);
  EXPECT_TRUE(TruncateOSFile(h));  // at position 3: the short write stays
  // Has to come before the flush below, which would otherwise fail with EIO again.
  SetOSFaultHook(nullptr);
  EXPECT_EQ(SeekOSFile(h, 2, 0), 3);
  EXPECT_TRUE(FlushOSFile(h));
  EXPECT_TRUE(CloseOSFile(h));
}

}  // namespace
}  // namespace corvane
