/*
 * Tests a file kept in memory. Its bytes lie in 65,536-byte chunks that the handles share, while
 * each handle carries its own position, which Seek sets and Read and Write start from. Refused
 * transfers return 0 instead of throwing, so the tests also look at the size and chunk count to
 * see that nothing changed. Byte-range locks belong to the file and need no open handle.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/storage/memory_file.h"

namespace corvane {
namespace {

std::vector<uint8_t> Pattern(size_t size, uint8_t seed = 1) {
  std::vector<uint8_t> bytes(size);
  // The i / 251 term shifts the sequence, which would otherwise repeat every 256 bytes, so data
  // from the wrong block does not match.
  for (size_t i = 0; i < size; ++i) bytes[i] = uint8_t(seed + i * 7 + i / 251);
  return bytes;
}

TEST(MemoryFile, HandlesKeepTheirOwnPositions) {
  TMemoryFile file("/m/t.dat");
  int32_t h1 = file.CreateNew();
  int32_t h2 = file.Open();
  ASSERT_GT(h1, 0);
  ASSERT_EQ(h2, h1 + 1);
  EXPECT_EQ(file.UseCount(), 2);
  std::vector<uint8_t> data = Pattern(100);
  ASSERT_EQ(file.Write(h1, data.data(), 100), 100);
  file.Seek(h1, 0, kSeekFromStart);
  uint8_t buffer[10];
  ASSERT_EQ(file.Read(h1, buffer, 10), 10);
  EXPECT_EQ(file.HandlePosition(h1), 10);
  // The second handle is still at 0 after the first wrote 100 bytes and read 10.
  EXPECT_EQ(file.HandlePosition(h2), 0);
  ASSERT_EQ(file.Read(h2, buffer, 10), 10);
  EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 10), std::vector<uint8_t>(data.begin(), data.begin() + 10));
  // Closed or unknown handles move nothing; numbers are not reused.
  file.Close(h2);
  EXPECT_EQ(file.Read(h2, buffer, 10), 0);
  EXPECT_EQ(file.Write(h2, buffer, 10), 0);
  EXPECT_EQ(file.Seek(h2, 5, kSeekFromStart), 0);
  EXPECT_EQ(file.Open(), h2 + 1);
}

TEST(MemoryFile, WriteAcrossTheChunkBoundary) {
  TMemoryFile file("/m/t.dat");
  int32_t h = file.CreateNew();
  std::vector<uint8_t> data = Pattern(10, 40);
  // From 65530, six bytes go to the first chunk and four to the second. The buffer size counts
  // whole chunks, 2 * 65536, not the 65540 bytes in use.
  file.Seek(h, 65530, kSeekFromStart);
  ASSERT_EQ(file.Write(h, data.data(), 10), 10);
  EXPECT_EQ(file.CurrentSize(), 65540);
  EXPECT_EQ(file.ChunkCount(), 2u);
  EXPECT_EQ(file.FileBufferSize(), 131072);
  file.Seek(h, 65530, kSeekFromStart);
  uint8_t back[10];
  ASSERT_EQ(file.Read(h, back, 10), 10);
  EXPECT_EQ(std::vector<uint8_t>(back, back + 10), data);
  // The bytes never written read as 0, and reads stop at the end.
  file.Seek(h, 65520, kSeekFromStart);
  uint8_t head[30] = {};
  // 65540 - 65520 leaves 20 bytes; head[10] is offset 65530, the first byte written.
  ASSERT_EQ(file.Read(h, head, 30), 20);
  EXPECT_EQ(head[0], 0);
  EXPECT_EQ(head[10], data[0]);
  EXPECT_EQ(file.Read(h, head, 30), 0);
}

TEST(MemoryFile, ZeroByteWriteSetsTheSize) {
  TMemoryFile file("/m/t.dat");
  int32_t h = file.CreateNew();
  std::vector<uint8_t> data = Pattern(1000, 9);
  ASSERT_EQ(file.Write(h, data.data(), 1000), 1000);
  file.Seek(h, 100, kSeekFromStart);
  // A successful cut returns 0 as well, so only the size tells whether it happened.
  EXPECT_EQ(file.Write(h, nullptr, 0), 0);
  EXPECT_EQ(file.CurrentSize(), 100);
  EXPECT_EQ(file.ChunkCount(), 1u);
  // Growing again past the cut shows zeros, not the bytes cut off.
  file.Seek(h, 500, kSeekFromStart);
  uint8_t one = 0xEE;
  ASSERT_EQ(file.Write(h, &one, 1), 1);
  file.Seek(h, 100, kSeekFromStart);
  // Filled with 0xFF so that the zeros must come from Read.
  std::vector<uint8_t> gap(400, 0xFF);
  ASSERT_EQ(file.Read(h, gap.data(), 400), 400);
  EXPECT_EQ(gap, std::vector<uint8_t>(400, 0));
  // A zero-byte write beyond the end extends the file with zeros.
  file.Seek(h, 70000, kSeekFromStart);
  EXPECT_EQ(file.Write(h, nullptr, 0), 0);
  EXPECT_EQ(file.CurrentSize(), 70000);
  EXPECT_EQ(file.ChunkCount(), 2u);
  // The gap reads as zeros in the old chunk and in the new one alike.
  file.Seek(h, 501, kSeekFromStart);
  std::vector<uint8_t> tail(70000 - 501, 0xFF);
  ASSERT_EQ(file.Read(h, tail.data(), int32_t(tail.size())), int32_t(tail.size()));
  EXPECT_EQ(tail, std::vector<uint8_t>(tail.size(), 0));
  // CreateNew empties the file and frees the chunks.
  file.Close(h);
  h = file.CreateNew();
  EXPECT_EQ(file.CurrentSize(), 0);
  EXPECT_EQ(file.ChunkCount(), 0u);
}

TEST(MemoryFile, SeekOrigins) {
  TMemoryFile file("/m/t.dat");
  int32_t h = file.CreateNew();
  std::vector<uint8_t> data = Pattern(100);
  file.Write(h, data.data(), 100);
  // An offset from the end counts backwards: 100 - 10 is 90, with no minus sign.
  EXPECT_EQ(file.Seek(h, 10, kSeekFromEnd), 90);
  EXPECT_EQ(file.Seek(h, 5, kSeekFromCurrent), 95);
  EXPECT_EQ(file.Seek(h, 0, kSeekFromEnd), 100);
  EXPECT_EQ(file.Seek(h, 3, kSeekFromStart), 3);
}

TEST(MemoryFile, PositionsOutOfRangeMoveNothing) {
  TMemoryFile file("/m/t.dat");
  int32_t h = file.CreateNew();
  uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  file.Write(h, bytes, 8);
  // Before the start.
  file.Seek(h, 20, kSeekFromEnd);
  EXPECT_EQ(file.Read(h, bytes, 8), 0);
  EXPECT_EQ(file.Write(h, bytes, 8), 0);
  // At position 8 - 20 = -12 a zero-byte write must not act as a cut.
  EXPECT_EQ(file.Write(h, nullptr, 0), 0);
  EXPECT_EQ(file.CurrentSize(), 8);
  // Beyond any memory: refused, the file unchanged.
  file.Seek(h, int64_t(1) << 60, kSeekFromStart);
  EXPECT_EQ(file.Write(h, bytes, 8), 0);
  EXPECT_EQ(file.Write(h, nullptr, 0), 0);
  EXPECT_EQ(file.CurrentSize(), 8);
  EXPECT_EQ(file.ChunkCount(), 1u);
  EXPECT_EQ(file.Read(h, bytes, -1), 0);
}

struct TLockCase {
  int64_t Offset, Length;
  bool Expected;
};

TEST(MemoryFile, LockRefusesEveryOverlap) {
  TMemoryFile file("/m/t.dat");
  ASSERT_TRUE(file.Lock(100, 10));
  const TLockCase cases[] = {
      {100, 10, false}, {105, 10, false}, {109, 1, false}, {90, 11, false}, {90, 30, false},
      {110, 10, true},  {90, 10, true},   {0, 0, false},   {-1, 5, false},
  };
  // With 100..109 held, 90 for 11 bytes reaches 100 and is refused, while 90 for 10 ends at 99. An
  // empty range and a negative start are refused even where nothing is held.
  for (const TLockCase& c : cases)
    EXPECT_EQ(file.Lock(c.Offset, c.Length), c.Expected) << c.Offset << "," << c.Length;
  EXPECT_EQ(file.LockCount(), 3u);
  // Unlock goes by the start alone.
  EXPECT_TRUE(file.Unlock(100, 99));
  EXPECT_FALSE(file.Unlock(100, 10));
  EXPECT_FALSE(file.Unlock(101, 1));
  EXPECT_TRUE(file.Lock(105, 5));
  // The top of the offset range.
  EXPECT_TRUE(file.Lock(0x7FFFFFFFFFFFFFFF, 1));
  // One byte at the largest int64 is a valid range although start + length does not fit in an
  // int64; two bytes run past the top.
  EXPECT_FALSE(file.Lock(0x7FFFFFFFFFFFFFFF, 2));
}

TEST(MemoryFile, ManyLocksStaySorted) {
  TMemoryFile file("/m/t.dat");
  // Descending starts put each new lock in front of those already held.
  for (int64_t i = 9999; i >= 0; --i) ASSERT_TRUE(file.Lock(i * 2, 1));
  EXPECT_EQ(file.LockCount(), 10000u);
  for (int64_t i = 0; i < 10000; ++i) ASSERT_FALSE(file.Lock(i * 2, 1));
  // The odd bytes fill the one-byte gaps; touching a held range is no overlap.
  for (int64_t i = 0; i < 10000; ++i) ASSERT_TRUE(file.Lock(i * 2 + 1, 1));
  // Adjacent locks must stay separate, so that each of the 20000 bytes unlocks by its own start.
  for (int64_t i = 0; i < 20000; ++i) ASSERT_TRUE(file.Unlock(i, 1));
  EXPECT_EQ(file.LockCount(), 0u);
}

}  // namespace
}  // namespace corvane
