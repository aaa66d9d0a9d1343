#include "engine/storage/buffer_index.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <vector>

#include "test_block_file.h"

namespace corvane {
namespace {

struct TIndexCase {
  const char* Name;
  // Block numbers are drawn from 1..Range: a small range makes many
  // finds, erases and re-inserts of the same numbers; a stride of a power
  // of two puts many numbers on the same probe runs.
  int32_t Range;
  int32_t Stride;
};

const TIndexCase kCases[] = {
    {"dense", 200, 1},
    {"sparse", 1 << 20, 1},
    {"every_4096th", 3000, 4096},
    {"every_64th", 5000, 64},
};

class BufferIndexTest : public ::testing::TestWithParam<TIndexCase> {
 protected:
  TDataEngine FEngine;
  TTestTable FTable{FEngine};
  TTestBlockFile FFile{FEngine, FTable, 16};
};

// Random inserts and erases, checked after every step against a map: each
// number held is found as its own buffer, no other number is found, and
// the size and the walk over every buffer agree.
TEST_P(BufferIndexTest, AgreesWithAMapThroughInsertsAndErases) {
  const TIndexCase& c = GetParam();
  std::mt19937 random(7u);
  TBufferIndex index;
  std::map<int32_t, std::unique_ptr<TBuffer>> held;
  for (int step = 0; step < 6000; ++step) {
    const int32_t number = int32_t(random() % uint32_t(c.Range) + 1) * c.Stride;
    auto at = held.find(number);
    // Inserts until 1,500 are held, then as many erases as inserts.
    const bool insert = at == held.end() && (held.size() < 1500 || random() % 2 == 0);
    if (insert) {
      auto buffer = FFile.NewBuffer();
      buffer->SetNumber(number);
      index.Insert(buffer.get());
      held[number] = std::move(buffer);
    } else if (at != held.end()) {
      ASSERT_EQ(index.Erase(number), at->second.get());
      held.erase(at);
    } else {
      EXPECT_EQ(index.Erase(number), nullptr);
    }
    ASSERT_EQ(index.Size(), int32_t(held.size()));
    if (step % 97 == 0 || step > 5900) {
      for (const auto& [n, buffer] : held) ASSERT_EQ(index.Find(n), buffer.get()) << "block " << n;
      int32_t walked = 0;
      index.ForEach([&](TBuffer* b) {
        ++walked;
        EXPECT_EQ(held.at(b->Number()).get(), b);
      });
      EXPECT_EQ(walked, index.Size());
    }
    EXPECT_EQ(index.Find(number) != nullptr, held.count(number) == 1) << "block " << number;
  }
  index.Clear();
  EXPECT_EQ(index.Size(), 0);
  EXPECT_EQ(index.Find(held.empty() ? 1 : held.begin()->first), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Numbers, BufferIndexTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TIndexCase>& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace corvane
