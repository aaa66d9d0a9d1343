/*
 * Runs one set of engine file checks on a disk file and on an in-memory file, with the bool test
 * parameter choosing the kind. The fixture builds a name of the right form, creates the file and
 * can read it back whole; the tests cover strings with a length byte, short reads, positions,
 * renaming, copying and region locks. Expected failures go through RaisedCode, and LastError is
 * then read for the file's name. One disk-only test puts in an OS fault hook that makes writes
 * fail and takes it out before looking at the result.
 */
#include "engine/storage/engine_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "engine/storage/base_file.h"
#include "engine/storage/data_engine.h"
#include "engine/storage/engine_error.h"
#include "engine/storage/os_file.h"
#include "raised_code.h"
#include "test_folder.h"

namespace corvane {
namespace {

// Runs each test on a disk file and on an in-memory file.
class EngineFileTest : public ::testing::TestWithParam<bool> {
 protected:
  bool Memory() const { return GetParam(); }
  std::string Name(const std::string& leaf) const {
    return Memory() ? "/mem/" + leaf : FFolder / leaf;
  }
  // The memory flag and the name are both set before CreateFile, and both derive from the same
  // parameter, so a "/mem/" name is not paired with a disk file.
  void Create(TEngineFile& file, const std::string& leaf) {
    file.SetInMemory(Memory());
    file.SetFileName(Name(leaf));
    file.CreateFile();
  }
  // Works from whatever position the file has, as it seeks to the start itself, and leaves the
  // position at the end.
  std::string Contents(TEngineFile& file) {
    std::string bytes(size_t(file.GetSize()), '\0');
    file.Seek(0, kSeekFromStart);
    file.Read(bytes.data(), int32_t(bytes.size()));
    return bytes;
  }

  // Declared before the engine, so it is destroyed after it and the folder outlasts the engine
  // that used it.
  TTestFolder FFolder;
  TDataEngine FEngine;
};

TEST_P(EngineFileTest, WriteStringCutsLongTextsTo255Bytes) {
  TEngineFile file(FEngine);
  Create(file, "s.bin");
  const std::string long_text(300, 'x');
  file.WriteString(long_text);
  file.WriteString("");
  std::string bytes = Contents(file);
  // The length takes one byte, which is why 255 is the limit: 1 + 255 for the cut text and 1 for
  // the empty one make 257.
  ASSERT_EQ(bytes.size(), 1u + 255u + 1u);
  EXPECT_EQ(uint8_t(bytes[0]), 255);
  EXPECT_EQ(bytes.substr(1, 255), long_text.substr(0, 255));
  EXPECT_EQ(bytes[256], '\0');  // the empty text is its length byte alone

  file.Seek(0, kSeekFromStart);
  std::string text;
  // The result counts the text without its length byte, and the next read goes on at offset 256.
  EXPECT_EQ(file.ReadString(text), 255);
  EXPECT_EQ(text, long_text.substr(0, 255));
  EXPECT_EQ(file.ReadString(text), 0);
  EXPECT_EQ(text, "");
}

TEST_P(EngineFileTest, ReadStringAtTheEndRaisesEvenWhenShortReadsAreAllowed) {
  TEngineFile file(FEngine);
  Create(file, "s.bin");
  file.WriteString("abc");
  // The position is already past the 4 bytes written, so even the length byte is missing, and the
  // flag does not excuse that.
  EXPECT_EQ(RaisedCode([&] {
              std::string text;
              file.ReadString(text, true);
            }),
            CORVANE_READERR);
}

TEST_P(EngineFileTest, ShortReadsRaiseUnlessAllowed) {
  TEngineFile file(FEngine);
  Create(file, "r.bin");
  file.WriteString(std::string(9, 'a'));  // length byte 9, then 9 bytes: 10 in all
  file.Seek(0, kSeekFromStart);
  char buffer[16];
  EXPECT_EQ(RaisedCode([&] { file.Read(buffer, 16); }), CORVANE_READERR);
  EXPECT_EQ(LastError().TableName, Name("r.bin"));
  file.Seek(0, kSeekFromStart);
  EXPECT_EQ(file.Read(buffer, 16, true), 10);

  // A text whose bytes end early gives what there is when allowed.
  const char claims_twenty[] = "\x14" "abcde";
  // The length byte 0x14 claims 20 bytes where 5 follow. The literal is in two parts because the
  // hex escape would otherwise take in the letters after it.
  file.Seek(0, kSeekFromStart);
  file.Write(claims_twenty, 6);
  // Without this cut, 4 of the 10 older bytes would remain after offset 6 and the allowed read
  // would return 9 bytes, not 5.
  file.Write(nullptr, 0);  // the file ends here
  file.Seek(0, kSeekFromStart);
  std::string text;
  EXPECT_EQ(RaisedCode([&] { file.ReadString(text); }), CORVANE_READERR);
  file.Seek(0, kSeekFromStart);
  EXPECT_EQ(file.ReadString(text, true), 5);
  EXPECT_EQ(text, "abcde");
}

TEST_P(EngineFileTest, GetSizeKeepsThePosition) {
  TEngineFile file(FEngine);
  Create(file, "g.bin");
  file.WriteString(std::string(99, 'q'));
  // Position 7 is neither the start nor the end, so a size taken by seeking to the end without
  // going back would show.
  file.Seek(7, kSeekFromStart);
  EXPECT_EQ(file.GetSize(), 100);
  EXPECT_EQ(file.GetPos(), 7);
}

TEST_P(EngineFileTest, OpeningAMissingFileRaises11010NamingIt) {
  TEngineFile file(FEngine);
  file.SetInMemory(Memory());
  file.SetFileName(Name("missing.dat"));
  EXPECT_EQ(RaisedCode([&] { file.OpenFile(); }), CORVANE_OSENOENT);
  EXPECT_EQ(LastError().TableName, Name("missing.dat"));
  EXPECT_FALSE(file.IsOpen());
}

TEST_P(EngineFileTest, ClosedFilesRaiseOnTransfersAndAnswerZero) {
  TEngineFile file(FEngine);
  char byte = 0;
  EXPECT_EQ(RaisedCode([&] { file.Read(&byte, 1); }), CORVANE_READERR);
  EXPECT_EQ(RaisedCode([&] { file.Write(&byte, 1); }), CORVANE_WRITEERR);
  // Unlike the transfers above, these calls do not raise on a closed file; their results are the
  // only sign.
  EXPECT_EQ(file.Seek(5, kSeekFromStart), 0);
  EXPECT_EQ(file.GetSize(), 0);
  EXPECT_FALSE(file.LockRegion(0, 1, true));
}

TEST_P(EngineFileTest, ReopenRenameCopyAndDelete) {
  TEngineFile file(FEngine);
  Create(file, "a.bin");
  file.WriteString("contents");
  file.CloseFile();
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(file.Handle(), 0);

  file.RenameFile(Name("b.bin"));
  EXPECT_EQ(file.FileName(), Name("b.bin"));
  // Opens under the new name, which RenameFile has also stored in the object.
  file.OpenFile();
  file.CopyToFile(Name("c.bin"), 6);

  TEngineFile copy(FEngine);
  Create(copy, "d.bin");
  copy.CopyFromFile(Name("c.bin"));  // inflates the compressed copy
  EXPECT_EQ(Contents(copy), Contents(file));
  copy.CloseFile();
  file.CloseFile();

  file.DeleteFile();
  EXPECT_FALSE(file.Exists());
  // Deleting a file that is already gone is an error, not a silent success.
  EXPECT_EQ(RaisedCode([&] { file.DeleteFile(); }), CORVANE_OSENOENT);
}

TEST_P(EngineFileTest, RegionLocksExcludeOtherHandlesOfTheFile) {
  TEngineFile first(FEngine), second(FEngine);
  Create(first, "l.bin");
  // Closed so that the loop can open both objects the same way on the one file.
  first.CloseFile();
  for (TEngineFile* f : {&first, &second}) {
    f->SetInMemory(Memory());
    f->SetFileName(Name("l.bin"));
    f->OpenFile();
  }
  // Covers bytes 100 to 109, past the end of this empty file; byte 105 falls inside, so the second
  // handle is refused until the same range is released.
  EXPECT_TRUE(first.LockRegion(100, 10, true));
  EXPECT_FALSE(second.LockRegion(105, 1, true));
  EXPECT_TRUE(first.LockRegion(100, 10, false));
  EXPECT_TRUE(second.LockRegion(105, 1, true));
  EXPECT_TRUE(second.LockRegion(105, 1, false));
}

INSTANTIATE_TEST_SUITE_P(DiskAndMemory, EngineFileTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Memory" : "Disk"; });

// Gives an errno value for writes and 0, no error, for other operations.
int FailEveryWrite(TOSFileOperation operation, TOSHandle, int32_t&) {
  return operation == foWrite ? ENOSPC : 0;
}

TEST(EngineFileDiskTest, AFullDiskRaises9218) {
  TTestFolder folder;
  TDataEngine engine;
  TEngineFile file(engine);
  file.SetFileName(folder / "full.bin");
  file.CreateFile();
  // Set only after CreateFile has succeeded. The hook is not tied to this file object, so it is
  // removed before the checks, or writes in later tests would fail too.
  SetOSFaultHook(FailEveryWrite);
  uint16_t code = RaisedCode([&] { file.WriteString("no room"); });
  SetOSFaultHook(nullptr);
  EXPECT_EQ(code, CORVANE_WRITEERR);
  EXPECT_EQ(LastError().TableName, folder / "full.bin");
}

}  // namespace
}  // namespace corvane
