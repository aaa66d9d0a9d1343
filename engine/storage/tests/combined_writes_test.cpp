/*
 * Checks that grouping nearby writes into larger transfers leaves a file just as single writes
 * would. The parameterized cases send the same images through TCombinedWrites to one file and
 * straight to a second, then compare the contents and the number of transfers. A separate test
 * alternates between two files to show that a span does not reach across them. Results are read
 * after Flush, as images may be held until then.
 */
#include "engine/storage/combined_writes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/storage/data_engine.h"
#include "engine/storage/engine_file.h"
#include "test_folder.h"

namespace corvane {
namespace {

struct TWrite {
  int64_t Position;
  std::string Bytes;
};

struct TCombineCase {
  const char* Name;
  // In the order they are handed over, which matters: positions 20, 10, 12 give 3 transfers,
  // because 10 lies below 20 and starts anew, while 12 joins it over a gap of 1 and the pair costs
  // a read and a write.
  std::vector<TWrite> Writes;
  // Transfers of the combined writes (a joined span: one read, one write).
  int32_t Transfers;
};

std::string Bytes(size_t size, char c) { return std::string(size, c); }

// Max gap 8, max span 64, over a file of 40 bytes of '.'.
const TCombineCase kCases[] = {
    {"one image", {{4, "ab"}}, 1},
    {"touching images", {{4, "ab"}, {6, "cd"}, {8, "ef"}}, 2},
    {"gaps up to the limit", {{0, "a"}, {9, "b"}, {18, "c"}}, 2},
    {"a gap past the limit", {{0, "a"}, {10, "b"}}, 2},
    {"a lower position starts anew", {{20, "a"}, {10, "b"}, {12, "c"}}, 3},
    {"an overlap starts anew", {{10, "abcd"}, {12, "xy"}}, 2},
    {"the span limit", {{0, Bytes(30, 'a')}, {30, Bytes(30, 'b')}, {60, Bytes(10, 'c')}}, 3},
    {"an image as long as the span", {{0, "a"}, {2, Bytes(64, 'z')}}, 2},
    {"past the end of the file", {{36, "abcd"}, {44, "ef"}, {50, "g"}}, 2},
};

class CombinedWritesTest : public testing::TestWithParam<TCombineCase> {
 protected:
  void SetUp() override {
    for (TEngineFile* f : {&FCombined, &FSingly}) {
      f->SetFileName(FFolder / (f == &FCombined ? "combined.bin" : "singly.bin"));
      f->CreateFile();
      // Both files start with the same dots, so a gap that a joined write failed to preserve shows
      // up as a difference.
      f->WriteAt(0, std::string(40, '.').data(), 40);
    }
  }
  static std::string Contents(TEngineFile& file) {
    std::string bytes(size_t(file.GetSize()), '\0');
    file.ReadAt(0, bytes.data(), int32_t(bytes.size()));
    return bytes;
  }

  TTestFolder FFolder;
  TDataEngine FEngine;
  TEngineFile FCombined{FEngine}, FSingly{FEngine};
};

TEST_P(CombinedWritesTest, TheFileEndsAsIfEachImageWereWrittenAlone) {
  TCombinedWrites writes(8, 64);
  for (const TWrite& w : GetParam().Writes) {
    writes.Write(FCombined, w.Position, reinterpret_cast<const uint8_t*>(w.Bytes.data()), int32_t(w.Bytes.size()));
    FSingly.WriteAt(w.Position, w.Bytes.data(), int32_t(w.Bytes.size()));
  }
  writes.Flush();
  EXPECT_EQ(Contents(FCombined), Contents(FSingly));
  EXPECT_EQ(writes.Transfers(), GetParam().Transfers);
}

INSTANTIATE_TEST_SUITE_P(Cases, CombinedWritesTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<TCombineCase>& info) {
                           std::string name = info.param.Name;
                           // GoogleTest takes only letters, digits and underscores in these names:
                           // "one image" becomes "one_image".
                           for (char& c : name)
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

// Two files: each image goes to its own file, in order.
TEST(CombinedWritesFiles, AnotherFileEndsTheSpan) {
  TTestFolder folder;
  TDataEngine engine;
  TEngineFile a(engine), b(engine);
  a.SetFileName(folder / "a.bin");
  b.SetFileName(folder / "b.bin");
  a.CreateFile();
  b.CreateFile();
  TCombinedWrites writes(8, 64);
  writes.Write(a, 0, reinterpret_cast<const uint8_t*>("aa"), 2);
  // Position 2 touches the end of the first image, so only the change of file keeps the two apart;
  // joined by position alone, the three would cost 2 transfers instead of 3.
  writes.Write(b, 2, reinterpret_cast<const uint8_t*>("bb"), 2);
  writes.Write(a, 4, reinterpret_cast<const uint8_t*>("cc"), 2);
  writes.Flush();
  std::string bytes_a(6, '?'), bytes_b(4, '?');
  ASSERT_EQ(a.ReadAt(0, bytes_a.data(), 6), 6);
  ASSERT_EQ(b.ReadAt(0, bytes_b.data(), 4), 4);
  // Bytes 2 and 3 of this file were never written and read as zeros; the explicit length keeps the
  // literal from ending at the first of them.
  EXPECT_EQ(bytes_a, std::string("aa\0\0cc", 6));
  EXPECT_EQ(bytes_b, std::string("\0\0bb", 4));
  EXPECT_EQ(writes.Transfers(), 3);
}

}  // namespace
}  // namespace corvane
