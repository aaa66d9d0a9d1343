/*
 * Checks how the registry opens, shares, renames, deletes and lists files, for in-memory and disk
 * files alike. Calls yield a positive handle or 0 on success and a negated error code on failure,
 * with the file object handed back through a reference. The suite with a parameter runs each test
 * once per kind, and its tests branch where the kinds differ: an in-memory file stays registered
 * with its contents after its last close, whereas a disk file leaves the registry. What one test
 * step opens has to be closed before a step that needs the name free.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "engine/storage/error_catalogue.h"
#include "engine/storage/file_registry.h"
#include "engine/storage/memory_file.h"
#include "engine/storage/os_file.h"
#include "test_folder.h"

namespace corvane {
namespace {

// The registry returns error codes negated, so they cannot collide with handles, which are
// positive.
constexpr int32_t kNotFound = -int32_t(CORVANE_OSENOENT);
constexpr int32_t kInUse = -int32_t(CORVANE_OSEACCES);

// ReadOnly carries the request into the open and the outcome back; File stays null when the open
// is refused.
struct TOpened {
  int32_t Handle = 0;
  TBaseFile* File = nullptr;
  bool ReadOnly = false;
  bool MarkedReadOnly = false;
};

TOpened Open(TFileRegistry& registry, const std::string& name, bool memory, bool exclusive,
             bool read_only = false, bool temporary = false) {
  TOpened o;
  // Must be set before the call, which reads it as the request and may turn it from false to true.
  o.ReadOnly = read_only;
  o.Handle = registry.OpenFile(name, memory, o.File, o.MarkedReadOnly, o.ReadOnly, exclusive,
                               temporary, false);
  return o;
}

void WriteText(TBaseFile* file, int32_t handle, const std::string& text) {
  ASSERT_EQ(file->Write(handle, text.data(), int32_t(text.size())), int32_t(text.size()));
}

std::string ReadAll(TBaseFile* file, int32_t handle) {
  file->Seek(handle, 0, kSeekFromStart);
  std::string text(size_t(file->CurrentSize()), '\0');
  file->Seek(handle, 0, kSeekFromStart);
  // A failed read gives a negative count; clamped to 0 it yields an empty text instead of a huge
  // size_t. A short read cuts the text to the bytes that arrived.
  text.resize(size_t(std::max(0, file->Read(handle, text.data(), int32_t(text.size())))));
  return text;
}

class FileRegistryTest : public ::testing::TestWithParam<bool> {
 protected:
  // True stands for in-memory files, false for disk files.
  bool Memory() const { return GetParam(); }
  std::string Name(const std::string& leaf) const {
    // In-memory names need no folder to exist, while disk names lie in the test's own folder.
    return Memory() ? "/mem/" + leaf : FFolder / leaf;
  }
  TTestFolder FFolder;
  TFileRegistry FRegistry;
};

TEST_P(FileRegistryTest, ExclusiveHolderRefusesOtherOpens) {
  TBaseFile* file = nullptr;
  int32_t created = FRegistry.CreateFile(Name("t.dat"), Memory(), file, false, false);
  ASSERT_GT(created, 0);
  // A new file is exclusive although the call did not ask for it, and this is what refuses all the
  // requests that follow.
  EXPECT_TRUE(file->Exclusive());
  EXPECT_EQ(FRegistry.FileCount(Memory()), 1u);
  TOpened second = Open(FRegistry, Name("t.dat"), Memory(), false);
  EXPECT_EQ(second.Handle, kInUse);
  EXPECT_EQ(second.File, nullptr);
  EXPECT_EQ(FRegistry.FileCount(Memory()), 1u);
  // The refused open must not have counted as a use, or the single close below would not release
  // the file.
  EXPECT_EQ(file->UseCount(), 1);
  TBaseFile* again = nullptr;
  EXPECT_EQ(FRegistry.CreateFile(Name("t.dat"), Memory(), again, false, false), kInUse);
  EXPECT_EQ(FRegistry.DeleteFile(Name("t.dat"), Memory()), kInUse);
  EXPECT_EQ(FRegistry.RenameFile(Name("t.dat"), Memory(), Name("u.dat")), kInUse);
  EXPECT_EQ(FRegistry.CloseFile(file, Memory(), created), 0);

  // Shared opens share; an exclusive request then is refused.
  TOpened a = Open(FRegistry, Memory() ? Name("T.DAT ") : Name("T.DAT"), Memory(), false);
  ASSERT_GT(a.Handle, 0);
  TOpened b = Open(FRegistry, Name("t.dat"), Memory(), false);
  ASSERT_GT(b.Handle, 0);
  // Both opens reach one object although the names differ in case. For in-memory files the first
  // name also ended in a space, which is ignored.
  EXPECT_EQ(a.File, b.File);
  EXPECT_EQ(Open(FRegistry, Name("t.dat"), Memory(), true).Handle, kInUse);
  EXPECT_EQ(FRegistry.CloseFile(a.File, Memory(), a.Handle), 0);
  EXPECT_EQ(FRegistry.CloseFile(b.File, Memory(), b.Handle), 0);
  // With both handles closed the in-memory file is still registered, and the disk file is gone
  // from the registry.
  EXPECT_EQ(FRegistry.FileCount(Memory()), Memory() ? 1u : 0u);
}

TEST_P(FileRegistryTest, CloseOfAFileNotRegisteredOrNotInUse) {
  TMemoryFile stranger("/mem/stranger.dat");
  EXPECT_EQ(FRegistry.CloseFile(&stranger, Memory(), 1), kNotFound);
  TBaseFile* file = nullptr;
  int32_t h = FRegistry.CreateFile(Name("t.dat"), Memory(), file, false, false);
  ASSERT_GT(h, 0);
  // The two kinds are looked up separately, so a file closed under the wrong kind is not found,
  // even with a valid handle.
  EXPECT_EQ(FRegistry.CloseFile(file, !Memory(), h), kNotFound);
  EXPECT_EQ(FRegistry.CloseFile(file, Memory(), h), 0);
  // Tried for in-memory files only: they are still registered after the close and are refused
  // because they are not in use. A disk file has left the registry by then.
  if (Memory()) {
    EXPECT_EQ(FRegistry.CloseFile(file, true, h), kNotFound);
  }
}

TEST_P(FileRegistryTest, TemporaryFileGoesAtItsLastClose) {
  TBaseFile* file = nullptr;
  int32_t h = FRegistry.CreateFile(Name("tmp.dat"), Memory(), file, true, false);
  ASSERT_GT(h, 0);
  EXPECT_TRUE(file->Temporary());
  // Without this the second open would be refused, and the test needs two handles to tell the
  // first close from the last.
  file->SetExclusive(false);
  TOpened other = Open(FRegistry, Name("tmp.dat"), Memory(), false, false, true);
  ASSERT_GT(other.Handle, 0);
  EXPECT_EQ(FRegistry.CloseFile(file, Memory(), h), 0);
  // One handle is still open, so the file has to outlive the close of its creator.
  EXPECT_TRUE(FRegistry.FileExists(Name("tmp.dat"), Memory(), false));
  EXPECT_EQ(FRegistry.CloseFile(other.File, Memory(), other.Handle), 0);
  EXPECT_FALSE(FRegistry.FileExists(Name("tmp.dat"), Memory(), false));
  EXPECT_EQ(FRegistry.FileCount(Memory()), 0u);
}

TEST_P(FileRegistryTest, RenameAndDelete) {
  TBaseFile* file = nullptr;
  for (const char* leaf : {"a.dat", "b.dat"}) {
    int32_t h = FRegistry.CreateFile(Name(leaf), Memory(), file, false, false);
    ASSERT_GT(h, 0);
    // Each file holds its own first name, so the contents show which file it is after the rename.
    WriteText(file, h, leaf);
    ASSERT_EQ(FRegistry.CloseFile(file, Memory(), h), 0);
  }
  if (Memory()) {
    // The target name is taken, and that is enough for the refusal although nobody has b.dat open.
    EXPECT_EQ(FRegistry.RenameFile(Name("a.dat"), true, Name("b.dat")), kInUse);
  }
  EXPECT_EQ(FRegistry.RenameFile(Name("a.dat"), Memory(), Name("c.dat")), 0);
  EXPECT_FALSE(FRegistry.FileExists(Name("a.dat"), Memory(), false));
  TOpened c = Open(FRegistry, Name("C.dat"), Memory(), false);
  ASSERT_GT(c.Handle, 0);
  // Opened as C.dat, it still holds a.dat: the rename moved the contents, and the lookup ignores
  // case.
  EXPECT_EQ(ReadAll(c.File, c.Handle), "a.dat");
  EXPECT_EQ(FRegistry.CloseFile(c.File, Memory(), c.Handle), 0);
  EXPECT_EQ(FRegistry.DeleteFile(Name("c.dat"), Memory()), 0);
  EXPECT_FALSE(FRegistry.FileExists(Name("c.dat"), Memory(), false));
  EXPECT_EQ(FRegistry.DeleteFile(Name("c.dat"), Memory()), kNotFound);
  EXPECT_EQ(FRegistry.RenameFile(Name("none.dat"), Memory(), Name("x.dat")), kNotFound);
  // Only b.dat is left. In memory it counts as registered; on disk it exists but is not open, so
  // the count is 0.
  EXPECT_EQ(FRegistry.FileCount(Memory()), Memory() ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Kinds, FileRegistryTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Memory" : "Disk"; });

TEST(FileRegistry, InMemoryFileKeepsItsContentsAfterClose) {
  TFileRegistry registry;
  EXPECT_EQ(Open(registry, "/mem/none.dat", true, false).Handle, kNotFound);
  TBaseFile* file = nullptr;
  int32_t h = registry.CreateFile("/mem/keep.dat", true, file, false, false);
  ASSERT_GT(h, 0);
  WriteText(file, h, "kept contents");
  ASSERT_EQ(registry.CloseFile(file, true, h), 0);
  EXPECT_EQ(file->UseCount(), 0);
  TOpened again = Open(registry, "/mem/keep.dat", true, false);
  ASSERT_GT(again.Handle, 0);
  // The same object comes back, not a new one filled with the old bytes.
  EXPECT_EQ(again.File, file);
  EXPECT_EQ(ReadAll(again.File, again.Handle), "kept contents");
  ASSERT_EQ(registry.CloseFile(again.File, true, again.Handle), 0);
  // Created anew, the file is empty.
  h = registry.CreateFile("/mem/keep.dat", true, file, false, false);
  // CreateFile on a name that exists and is not in use empties the file rather than refusing.
  EXPECT_EQ(file->CurrentSize(), 0);
  registry.CloseFile(file, true, h);
  registry.Clear();
  EXPECT_EQ(registry.FileCount(true), 0u);
}

TEST(FileRegistry, ReadOnlyOpensReportTheirFlags) {
  TTestFolder folder;
  TFileRegistry registry;
  std::string path = folder / "ro.dat";
  TOSHandle h = CreateOSFile(path, false, false);
  CloseOSFile(h);
  TOpened asked = Open(registry, path, false, false, true);
  ASSERT_GT(asked.Handle, 0);
  // Read-only by request only, so the mark stays false. In the next case the file's permissions
  // force it: the request is false, and both flags come back true.
  EXPECT_TRUE(asked.ReadOnly);
  EXPECT_FALSE(asked.MarkedReadOnly);
  registry.CloseFile(asked.File, false, asked.Handle);
  EXPECT_EQ(registry.FileCount(false), 0u);

  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  TOpened marked = Open(registry, path, false, false, false);
  ASSERT_GT(marked.Handle, 0);
  EXPECT_TRUE(marked.ReadOnly);
  EXPECT_TRUE(marked.MarkedReadOnly);
  registry.CloseFile(marked.File, false, marked.Handle);

  EXPECT_EQ(Open(registry, folder / "missing.dat", false, false).Handle, kNotFound);
  EXPECT_EQ(registry.FileCount(false), 0u);
}

TEST(FileRegistry, FileNamesOfAMask) {
  TTestFolder folder;
  TFileRegistry registry;
  for (const char* name : {"/db/b.dat", "/db/a.dat", "/db/a.idx", "/other/c.dat"}) {
    TBaseFile* file = nullptr;
    int32_t h = registry.CreateFile(name, true, file, false, false);
    registry.CloseFile(file, true, h);
  }
  // The old entry shows that the call replaces the list instead of adding to it.
  std::vector<std::string> list{"stale"};
  registry.GetFileNames(true, "/db/*.dat", false, false, list);
  // With both flags false the folder and the extension are dropped. The names come sorted, though
  // b.dat was created first.
  EXPECT_EQ(list, (std::vector<std::string>{"a", "b"}));
  registry.GetFileNames(true, "/DB/*", true, true, list);
  EXPECT_EQ(list, (std::vector<std::string>{"/db/a.dat", "/db/a.idx", "/db/b.dat"}));

  for (const char* leaf : {"x.dat", "y.dat", "y.idx"}) CloseOSFile(CreateOSFile(folder / leaf, false, false));
  registry.GetFileNames(false, folder / "*.dat", true, false, list);
  EXPECT_EQ(list, (std::vector<std::string>{"x", "y"}));
}

TEST(FileRegistry, TempFileNamesCountUpPastTakenNames) {
  // The prefix is at most five digits from the front: 123456 gives 12345, and 42 stays as it is.
  EXPECT_EQ(TempFileNamePrefix(123456), "12345");
  EXPECT_EQ(TempFileNamePrefix(42), "42");
  TTestFolder folder;
  TFileRegistry registry;
  std::string first = registry.GetTempFileName(folder.Path() + " ", ".tmp", false, false);
  // The trailing space is dropped and one slash is put between folder and name.
  ASSERT_EQ(first.substr(0, folder.Path().size() + 1), folder.Path() + "/");
  ASSERT_EQ(first.substr(first.size() - 5), "0.tmp");
  // Getting a name does not reserve it. Only the file created here makes the next call count on
  // from 0 to 1.
  CloseOSFile(CreateOSFile(first, false, false));
  std::string second = registry.GetTempFileName(folder.Path(), ".tmp", false, false);
  EXPECT_EQ(second, first.substr(0, first.size() - 5) + "1.tmp");

  TBaseFile* file = nullptr;
  std::string memory = registry.GetTempFileName("/mem", ".dat", true, false);
  int32_t h = registry.CreateFile(memory, true, file, true, false);
  EXPECT_NE(registry.GetTempFileName("/mem/", ".dat", true, false), memory);
  registry.CloseFile(file, true, h);
  // The file was created as temporary, so its close removed it and the first name is free again.
  // /mem and /mem/ give the same name.
  EXPECT_EQ(registry.GetTempFileName("/mem/", ".dat", true, false), memory);
}

}  // namespace
}  // namespace corvane
