/*
 * Drives the block cache of a buffered file through a small test file and checks what it keeps,
 * reads and writes. A test makes the file, fetches blocks with Get, changes some and releases them
 * with PutBuffer; changed blocks wait in a write queue until a flush writes them in runs of
 * neighbours. FReads and FWrites record the transfers, while OnDisk reads the real bytes back.
 * FFailRead, FFailWrite and the OS fault hook make a chosen step fail, after which the cache
 * lists, the queue and a second try are checked.
 */
#include "engine/storage/buffered_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "child_process.h"
#include "engine/storage/os_file.h"
#include "raised_code.h"
#include "test_block_file.h"
#include "test_folder.h"

namespace corvane {
namespace {

constexpr int32_t kBlock = 16;

// Counts the OS writes, and fails them with ENOSPC while FailWrites is set.
int gOSWrites = 0;
int gFailFromWrite = -1;  // the first OS write (counted from 0) that fails; -1 none
int CountWrites(TOSFileOperation operation, TOSHandle, int32_t& count) {
  if (operation != foWrite) return 0;
  // The count goes up for failed writes too. With a limit of 1, write 0 goes through and writes 1,
  // 2 and so on fail until StopFailing.
  int index = gOSWrites++;
  if (gFailFromWrite < 0 || index < gFailFromWrite) return 0;
  count = 0;  // nothing reaches the disk
  return ENOSPC;
}

// Installs the hook for one scope and takes it out again in the destructor. The counters are
// globals because the hook is a plain function, so two of these must not be alive at once.
class OSWriteCounter {
 public:
  explicit OSWriteCounter(int fail_from = -1) {
    gOSWrites = 0;
    gFailFromWrite = fail_from;
    SetOSFaultHook(CountWrites);
  }
  ~OSWriteCounter() { SetOSFaultHook(nullptr); }
  void StopFailing() { gFailFromWrite = -1; }
  int Count() const { return gOSWrites; }
};

class BufferedFileTest : public ::testing::Test {
 protected:
  void Make(int32_t blocks, bool exclusive = false) {
    MakeBlockFile(FFile, FFolder / "t.dat", blocks, exclusive);
  }
  TBuffer* Get(int32_t n, TReadDirection direction = rdNone, bool read_ahead = false) {
    TBuffer* buffer = nullptr;
    EXPECT_TRUE(FFile.GetBuffer(nullptr, 0, n, read_ahead, direction, buffer));
    return buffer;
  }
  // Fetches, changes the first data byte after the block number, releases.
  void Change(int32_t n, uint8_t value) {
    TBuffer* buffer = Get(n);
    buffer->Data()[4] = value;
    // Marked before the release, so that the block is dirty and in the write queue once this
    // returns.
    buffer->SetDirty(true);
    FFile.PutBuffer(buffer);
  }
  // The bytes of block n in the file, read past the engine.
  std::vector<uint8_t> OnDisk(int32_t n) {
    std::vector<uint8_t> image(kBlock);
    std::ifstream in(FFolder / "t.dat", std::ios::binary);
    in.seekg(FFile.Position(n));
    in.read(reinterpret_cast<char*>(image.data()), kBlock);
    EXPECT_TRUE(in.good());
    return image;
  }
  // Fills the cache with blocks 1..100, of which the first `queued` are
  // changed and queued, then asks for block 150.
  void FillAndMiss(int32_t queued) {
    // Used in ascending order, so block 1 is the least recently used. The file must have been made
    // with at least 150 blocks.
    for (int32_t n = 1; n <= 100; ++n) {
      TBuffer* buffer = Get(n);
      if (n <= queued) buffer->SetDirty(true);
      FFile.PutBuffer(buffer);
    }
    ASSERT_EQ(FFile.BufferCount(), 100);
    ASSERT_EQ(FFile.WriteQueueCount(), queued);
    // The cache is at its limit of 100, so this miss must either evict or grow. The buffer stays
    // held.
    Get(150);
  }
  // The MRU list links both ways, and it and the sorted list hold the same
  // buffers; gives their block numbers in order.
  std::vector<int32_t> CachedBlocks() {
    std::vector<int32_t> numbers;
    const TBuffer* previous = nullptr;
    for (TBuffer* b = FFile.FirstBuffer(); b != nullptr; b = b->NextBuffer()) {
      EXPECT_EQ(b->PrevBuffer(), previous);
      EXPECT_EQ(FFile.CachedBuffer(b->Number()), b);
      numbers.push_back(b->Number());
      previous = b;
    }
    // For an empty cache both are null. The equal count below rules out a buffer that lookup knows
    // but the list has lost.
    EXPECT_EQ(FFile.LastBuffer(), previous);
    EXPECT_EQ(int32_t(numbers.size()), FFile.BufferCount());
    std::sort(numbers.begin(), numbers.end());
    return numbers;
  }
  // Compares with the contents the test file starts with for block n, and accepts null so that a
  // lookup can be passed straight in.
  bool HoldsDiskImage(const TBuffer* buffer, int32_t n) {
    return buffer != nullptr && buffer->Number() == n &&
           buffer->IsEqualToBuffer(BlockImage(n, kBlock).data());
  }

  // The order matters: the file uses the table and the engine, and members are destroyed in
  // reverse, so the file goes before them and before its folder.
  TTestFolder FFolder;
  TDataEngine FEngine;
  TTestTable FTable{FEngine};
  TTestBlockFile FFile{FEngine, FTable, kBlock};
};

TEST_F(BufferedFileTest, AppendingTheNextBlockReadsNothing) {
  Make(20);
  // One past the last block means append: the buffer is zeroed, counted as a hit, and the header
  // is marked dirty.
  TBuffer* buffer = Get(21);
  EXPECT_TRUE(FFile.FReads.empty());
  EXPECT_EQ(FFile.BlocksInUse(), 21);
  EXPECT_TRUE(FFile.FHeaderDirty);
  EXPECT_EQ(buffer->Number(), 21);
  EXPECT_TRUE(buffer->IsEqualToBuffer(std::vector<uint8_t>(kBlock, 0).data()));
  EXPECT_EQ(buffer->UseCount(), 1);
  EXPECT_EQ(FFile.CacheHits(), 1);
  EXPECT_EQ(FFile.GetFileSize(), kTestHeaderSize + 21 * kBlock);
}

TEST_F(BufferedFileTest, BlockNumbersOutsideTheFileRaiseTheKindsCorruptCode) {
  Make(20);
  // 22 is refused because 21 is the one number past the end that may be asked for, as an append.
  for (int32_t n : {0, -1, 22, 1'000'000}) {
    TBuffer* buffer = nullptr;
    EXPECT_EQ(RaisedCode([&] { FFile.GetBuffer(nullptr, 0, n, false, rdNone, buffer); }),
              CORVANE_FILECORRUPT)
        << n;
    EXPECT_EQ(buffer, nullptr);
  }
  EXPECT_TRUE(FFile.FReads.empty());
}

TEST_F(BufferedFileTest, AppendingBeyondTheLimitsRaises9479) {
  Make(20);
  FFile.FMaxBlocks = 20;
  TBuffer* buffer = nullptr;
  EXPECT_EQ(RaisedCode([&] { FFile.GetBuffer(nullptr, 0, 21, false, rdNone, buffer); }),
            CORVANE_TABLEFULL);
  EXPECT_EQ(FFile.BlocksInUse(), 20);
}

struct TReadAheadCase {
  const char* Name;
  std::vector<int32_t> Cached;
  int32_t Block;
  TReadDirection Direction;
  bool ReadAhead;
  int32_t Wanted;
  int32_t First, Last;  // the blocks the one read covers
};

class ReadAheadTest : public BufferedFileTest,
                      public ::testing::WithParamInterface<TReadAheadCase> {};

TEST_P(ReadAheadTest, OneReadCoversTheWindow) {
  const TReadAheadCase& c = GetParam();
  Make(20);
  for (int32_t n : c.Cached) FFile.PutBuffer(Get(n));
  // Resets the counters but keeps the cached blocks, which must still be there to bound the
  // window.
  FFile.InitializeBuffers();  // statistics from here
  FFile.ClearTransfers();
  FFile.FReadAhead = c.Wanted;

  TBuffer* buffer = Get(c.Block, c.Direction, c.ReadAhead);
  ASSERT_EQ(FFile.FReads.size(), 1u);
  EXPECT_EQ(FFile.FReads[0], (TTransfer{FFile.Position(c.First), (c.Last - c.First + 1) * kBlock}));
  EXPECT_GE(FFile.FReads[0].Position, kTestHeaderSize);  // never the header
  EXPECT_TRUE(HoldsDiskImage(buffer, c.Block));
  // The block asked for is at the head of the list, ahead of the neighbours that were read with
  // it.
  EXPECT_EQ(FFile.FirstBuffer(), buffer);
  for (int32_t n = c.First; n <= c.Last; ++n) EXPECT_TRUE(HoldsDiskImage(FFile.CachedBuffer(n), n));
  EXPECT_EQ(FFile.CacheMisses(), 1);
  EXPECT_EQ(FFile.Reads(), 1);
  EXPECT_EQ(FFile.TotalReads(), (c.Last - c.First + 1) * kBlock);
}

// A window of 8 from block 10 would reach 17, but block 13 is cached, so it ends at 12. Backwards,
// 10 blocks from block 3 would run past the header, so the window stops at block 1. Near the end,
// 18 to 25 is cut to 20, the last block.
INSTANTIATE_TEST_SUITE_P(
    Windows, ReadAheadTest,
    ::testing::Values(
        TReadAheadCase{"ForwardStopsBeforeACachedBlock", {13}, 10, rdForward, true, 8, 10, 12},
        TReadAheadCase{"ForwardStopsBeforeTheNextCachedAbove", {2, 13, 15}, 10, rdForward, true, 8,
                       10, 12},
        TReadAheadCase{"ForwardStopsAtTheLastBlock", {}, 18, rdForward, true, 8, 18, 20},
        TReadAheadCase{"BackwardNeverReachesTheHeader", {}, 3, rdBackward, true, 10, 1, 3},
        TReadAheadCase{"BackwardStopsAfterACachedBlock", {5, 17}, 9, rdBackward, true, 8, 6, 9},
        TReadAheadCase{"NoDirectionReadsOneBlock", {}, 10, rdNone, true, 8, 10, 10},
        TReadAheadCase{"NoWishReadsOneBlock", {}, 10, rdForward, false, 8, 10, 10}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(BufferedFileTest, CachedBlocksAreHitsInMostRecentlyUsedOrder) {
  Make(20);
  // Leaves the order 6, 5, 4, 3, 2, 1. Fetching 6 changes nothing; fetching 1 moves it from the
  // tail to the head, and 2 becomes the last.
  for (int32_t n : {1, 2, 3, 4, 5, 6}) FFile.PutBuffer(Get(n));
  FFile.ClearTransfers();
  FFile.PutBuffer(Get(6));  // found by the scan of recent buffers
  FFile.PutBuffer(Get(1));  // found by the binary search
  EXPECT_TRUE(FFile.FReads.empty());
  EXPECT_EQ(FFile.CacheHits(), 2);
  std::vector<int32_t> order;
  for (TBuffer* b = FFile.FirstBuffer(); b != nullptr; b = b->NextBuffer())
    order.push_back(b->Number());
  EXPECT_EQ(order, (std::vector<int32_t>{1, 6, 5, 4, 3, 2}));
  EXPECT_EQ(FFile.LastBuffer()->Number(), 2);
}

TEST_F(BufferedFileTest, QueuedBlocksAreWrittenInRunsOfConsecutiveBlocks) {
  Make(20);
  // Blocks 5 to 7 touch and go out as one 48-byte write; the gap at 8 forces a second write for 9.
  for (int32_t n : {5, 6, 7, 9}) Change(n, 0xA0);
  FFile.ClearTransfers();
  OSWriteCounter counter;
  EXPECT_TRUE(FFile.FlushBuffers());
  EXPECT_EQ(counter.Count(), 2);
  EXPECT_EQ(FFile.FWrites, (std::vector<TTransfer>{{FFile.Position(5), 3 * kBlock},
                                                   {FFile.Position(9), kBlock}}));
  EXPECT_EQ(FFile.Writes(), 2);
  EXPECT_TRUE(FTable.WrittenTo());
  EXPECT_EQ(FFile.WriteQueueCount(), 0);
  for (int32_t n : {5, 6, 7, 9}) {
    EXPECT_EQ(OnDisk(n)[4], 0xA0);
    EXPECT_FALSE(FFile.CachedBuffer(n)->IsDirty());
    EXPECT_FALSE(FFile.CachedBuffer(n)->WriteFlag());
  }
  EXPECT_FALSE(FFile.FlushBuffers());  // nothing left
}

TEST_F(BufferedFileTest, AnExclusiveFileWritesInBlockOrder) {
  Make(20, true);
  for (int32_t n : {9, 7, 5, 6}) Change(n, 0xB0);
  FFile.ClearTransfers();
  EXPECT_TRUE(FFile.FlushBuffers());
  EXPECT_EQ(FFile.FWrites, (std::vector<TTransfer>{{FFile.Position(5), 3 * kBlock},
                                                   {FFile.Position(9), kBlock}}));
}

TEST_F(BufferedFileTest, AHeldBufferInAWriteRunIsCorrupt) {
  Make(20);
  Change(5, 1);
  TBuffer* held = Get(5);
  // The flush raises while block 5 is held and must leave it in the queue, or the change would be
  // lost when the later flush found nothing.
  EXPECT_EQ(RaisedCode([&] { FFile.FlushBuffers(); }), CORVANE_FILECORRUPT);
  FFile.PutBuffer(held);
  EXPECT_TRUE(FFile.FlushBuffers());  // still queued, written once released
  EXPECT_EQ(OnDisk(5)[4], 1);
}

TEST_F(BufferedFileTest, SharedCacheGrowsRatherThanEvictWhileManyBuffersAreQueued) {
  Make(200);
  ASSERT_EQ(FFile.BufferLimit(), 100);
  ASSERT_EQ(FFile.ReadAheadBuffers(), 25);
  // With 70 queued, 30 are unqueued, which is not more than 70 + 25, so the cache grows. The limit
  // goes up by 64, from 100 to 164, and nothing is written or evicted.
  FillAndMiss(70);
  EXPECT_EQ(FFile.BufferCount(), 101);
  EXPECT_EQ(FFile.BufferLimit(), 164);
  for (int32_t n = 1; n <= 100; ++n) EXPECT_NE(FFile.CachedBuffer(n), nullptr) << n;
  EXPECT_TRUE(FFile.FWrites.empty());
}

// A long run of changed consecutive blocks is written in pieces of 1 MiB,
// so that the staging area of a large commit stays small.
TEST_F(BufferedFileTest, LongRunsAreWrittenInPiecesOfOneMebibyte) {
  constexpr int32_t kPiece = (1 << 20) / kBlock;
  const int32_t blocks = kPiece + 100;
  Make(blocks);
  // The shared cache grows to keep the changed blocks, so they are all still queued at the flush.
  // One piece is 1,048,576 / 16 = 65,536 blocks; the 100 left over are 1,600 bytes.
  for (int32_t n = 1; n <= blocks; ++n) {
    TBuffer* buffer = Get(n);
    buffer->SetDirty(true);
    FFile.PutBuffer(buffer);
  }
  FFile.ClearTransfers();
  EXPECT_TRUE(FFile.FlushBuffers());
  EXPECT_EQ(FFile.FWrites, (std::vector<TTransfer>{{FFile.Position(1), kPiece * kBlock},
                                                   {FFile.Position(kPiece + 1), 100 * kBlock}}));
  EXPECT_EQ(FFile.WriteQueueCount(), 0);
}

class BufferedFileEvictTest : public BufferedFileTest, public ::testing::WithParamInterface<int32_t> {};

// With 20 queued, and with 37 (the most that leaves more buffers unqueued
// than queued plus the reserve of 25), a miss evicts.
TEST_P(BufferedFileEvictTest, SharedCacheEvictsTheLeastRecentlyUsedCleanBuffer) {
  const int32_t queued = GetParam();
  Make(200);
  // At 37 queued, 63 unqueued buffers are just more than 37 + 25 = 62; one more queued would make
  // it 62 against 63. The victim is then block 38, the first clean one, since the older ones are
  // changed.
  FillAndMiss(queued);
  EXPECT_EQ(FFile.BufferCount(), 100);
  EXPECT_EQ(FFile.BufferLimit(), 100);
  EXPECT_EQ(FFile.CachedBuffer(queued + 1), nullptr);  // the oldest clean one
  for (int32_t n = 1; n <= queued; ++n) EXPECT_TRUE(FFile.CachedBuffer(n)->IsDirty());
  EXPECT_TRUE(FFile.FWrites.empty());
  CachedBlocks();  // the MRU list stays whole
}

INSTANTIATE_TEST_SUITE_P(Queued, BufferedFileEvictTest, ::testing::Values(20, 37));

// The queued buffers walked past on the way to a victim are not walked past
// again on the next miss: the misses after the first evict the clean
// buffers in their order of use without meeting the queued ones.
TEST_F(BufferedFileTest, QueuedBuffersLeaveTheVictimWalk) {
  Make(200);
  FillAndMiss(30);
  ASSERT_EQ(FFile.CachedBuffer(31), nullptr);
  // Block 31 went to make room for 150. The last buffer is now 32, not 1, so the 30 queued ones
  // have been moved away from the tail.
  EXPECT_EQ(FFile.LastBuffer()->Number(), 32);
  for (int32_t n = 151; n <= 155; ++n) FFile.PutBuffer(Get(n));
  for (int32_t n = 31; n <= 36; ++n) EXPECT_EQ(FFile.CachedBuffer(n), nullptr) << n;
  EXPECT_NE(FFile.CachedBuffer(37), nullptr);
  for (int32_t n = 1; n <= 30; ++n) EXPECT_TRUE(FFile.CachedBuffer(n)->IsDirty()) << n;
  EXPECT_EQ(FFile.BufferCount(), 100);
  CachedBlocks();
}

TEST_F(BufferedFileTest, ExclusiveCacheFlushesWhenNoBufferIsClean) {
  Make(20, true);
  FFile.FMaxBuffers = 4;
  FFile.InitializeBuffers();
  for (int32_t n = 1; n <= 4; ++n) Change(n, 0xC0);
  FFile.ClearTransfers();
  // The four buffers are all changed, so the miss first flushes them as one run and then evicts
  // block 1, the oldest.
  FFile.PutBuffer(Get(10));
  EXPECT_EQ(FFile.FWrites, (std::vector<TTransfer>{{FFile.Position(1), 4 * kBlock}}));
  EXPECT_EQ(FFile.BufferCount(), 4);
  EXPECT_EQ(FFile.CachedBuffer(1), nullptr);
}

TEST_F(BufferedFileTest, BufferAllNeverEvicts) {
  Make(20, true);
  FFile.FMaxBuffers = 2;
  FFile.InitializeBuffers();
  // From here the cache passes its limit of 2 instead of evicting; the third block raises the
  // limit by 64 to 66, which covers the rest.
  FFile.SetBufferAll(true);
  for (int32_t n = 1; n <= 5; ++n) FFile.PutBuffer(Get(n));
  EXPECT_EQ(FFile.BufferCount(), 5);
  EXPECT_EQ(FFile.BufferLimit(), 66);
}

TEST_F(BufferedFileTest, AFlushDuringAReadAheadKeepsTheNewContents) {
  Make(20, true);
  FFile.FMaxBuffers = 4;
  FFile.InitializeBuffers();
  for (int32_t n = 1; n <= 4; ++n) Change(n, 0xD0);
  FFile.ClearTransfers();
  FFile.FReadAhead = 4;

  // Blocks 10 to 13 come in with one read and need four buffers, all still changed, so the flush
  // happens while the bytes just read wait to be copied. They must survive it.
  TBuffer* buffer = Get(10, rdForward, true);
  EXPECT_EQ(FFile.FReads, (std::vector<TTransfer>{{FFile.Position(10), 4 * kBlock}}));
  EXPECT_EQ(FFile.FWrites, (std::vector<TTransfer>{{FFile.Position(1), 4 * kBlock}}));
  EXPECT_TRUE(HoldsDiskImage(buffer, 10));
  FFile.PutBuffer(buffer);
  for (int32_t n = 1; n <= 4; ++n) {
    EXPECT_EQ(OnDisk(n)[4], 0xD0);
    TBuffer* again = Get(n);
    EXPECT_EQ(again->Data()[4], 0xD0) << n;
    FFile.PutBuffer(again);
  }
}

TEST_F(BufferedFileTest, AFailedFlushLeavesItsBuffersDirtyAndQueued) {
  Make(20);
  for (int32_t n : {5, 6, 7, 9}) Change(n, 0xE0);
  {
    OSWriteCounter counter(1);  // the first run is written, the second fails
    EXPECT_EQ(RaisedCode([&] { FFile.FlushBuffers(); }), CORVANE_WRITEERR);
    EXPECT_EQ(LastError().TableName, FFolder / "t.dat");
    // The written run 5 to 7 has left the queue; the failed 9 keeps both flags, so the next flush
    // writes that block alone.
    EXPECT_EQ(FFile.WriteQueueCount(), 1);
    for (int32_t n : {5, 6, 7}) EXPECT_FALSE(FFile.CachedBuffer(n)->IsDirty());
    EXPECT_TRUE(FFile.CachedBuffer(9)->IsDirty());
    EXPECT_TRUE(FFile.CachedBuffer(9)->WriteFlag());
    EXPECT_NE(OnDisk(9)[4], 0xE0);

    FFile.ClearTransfers();
    counter.StopFailing();
    EXPECT_TRUE(FFile.FlushBuffers());
    EXPECT_EQ(FFile.FWrites, (std::vector<TTransfer>{{FFile.Position(9), kBlock}}));
  }
  for (int32_t n : {5, 6, 7, 9}) EXPECT_EQ(OnDisk(n)[4], 0xE0);
  EXPECT_FALSE(FFile.CachedBuffer(9)->IsDirty());
}

TEST_F(BufferedFileTest, AFailedFlushOfAnExclusiveFileIsRetriedByTheNextFlush) {
  Make(20, true);
  for (int32_t n : {3, 4}) Change(n, 0xE1);
  {
    // Fails from the first write on, so neither block reaches the disk. The next flush has to find
    // both again.
    OSWriteCounter counter(0);
    EXPECT_EQ(RaisedCode([&] { FFile.FlushBuffers(); }), CORVANE_WRITEERR);
    counter.StopFailing();
    EXPECT_TRUE(FFile.FlushBuffers());
  }
  for (int32_t n : {3, 4}) EXPECT_EQ(OnDisk(n)[4], 0xE1);
}

class FailedStagingTest : public BufferedFileTest, public ::testing::WithParamInterface<bool> {};

// Runs 5-7, 9-10 and 12; staging block 10 raises after 9 was staged.
TEST_P(FailedStagingTest, KeepsTheFailedRunAndTheLaterOnesDirtyAndQueued) {
  Make(20, GetParam());
  for (int32_t n : {5, 6, 7, 9, 10, 12}) Change(n, 0xE2);
  FFile.ClearTransfers();
  // Block 9 is copied for writing before 10 raises, but neither has been written, so the whole run
  // of 9 and 10 stays changed, as does 12 after it.
  FFile.FFailWrite = 10;
  EXPECT_EQ(RaisedCode([&] { FFile.FlushBuffers(); }), CORVANE_FILECORRUPT);
  EXPECT_EQ(FFile.FWrites, (std::vector<TTransfer>{{FFile.Position(5), 3 * kBlock}}));
  for (int32_t n : {5, 6, 7}) {
    EXPECT_FALSE(FFile.CachedBuffer(n)->IsDirty()) << n;
    EXPECT_FALSE(FFile.CachedBuffer(n)->WriteFlag()) << n;
  }
  for (int32_t n : {9, 10, 12}) {
    EXPECT_TRUE(FFile.CachedBuffer(n)->IsDirty()) << n;
    EXPECT_TRUE(FFile.CachedBuffer(n)->WriteFlag()) << n;
  }
  EXPECT_EQ(FFile.WriteQueueCount(), 3);
  EXPECT_EQ(CachedBlocks(), (std::vector<int32_t>{5, 6, 7, 9, 10, 12}));

  FFile.FFailWrite = 0;
  FFile.ClearTransfers();
  EXPECT_TRUE(FFile.FlushBuffers());
  EXPECT_EQ(FFile.FWrites, (std::vector<TTransfer>{{FFile.Position(9), 2 * kBlock},
                                                   {FFile.Position(12), kBlock}}));
  for (int32_t n : {5, 6, 7, 9, 10, 12}) EXPECT_EQ(OnDisk(n)[4], 0xE2) << n;
}

INSTANTIATE_TEST_SUITE_P(Modes, FailedStagingTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Exclusive" : "Shared"; });

struct TFailedLoadCase {
  const char* Name;
  std::vector<int32_t> Cached;  // before, in a cache of MaxBuffers
  int32_t MaxBuffers;
  int32_t ReadAhead;  // forward from block 10
  std::vector<int32_t> CachedAfter;
};

class FailedLoadTest : public BufferedFileTest,
                       public ::testing::WithParamInterface<TFailedLoadCase> {};

// Block 12 fills its buffer and then raises.
TEST_P(FailedLoadTest, LeavesNoBufferForTheBlock) {
  const TFailedLoadCase& c = GetParam();
  Make(20);
  FFile.FMaxBuffers = c.MaxBuffers;
  // A small reserve lets the cache of 4 evict, since 4 unqueued are more than 0 + 1; with a
  // reserve of 25 it would grow.
  FFile.FReserve = 1;
  FFile.InitializeBuffers();
  for (int32_t n : c.Cached) FFile.PutBuffer(Get(n));
  FFile.FReadAhead = c.ReadAhead;
  FFile.FFailRead = 12;
  const int32_t block = c.ReadAhead > 1 ? 10 : 12;
  // The second attempt shows that the first left nothing half loaded: the block is read again
  // instead of being found.
  for (int attempt = 0; attempt < 2; ++attempt) {
    FFile.ClearTransfers();
    TBuffer* buffer = nullptr;
    EXPECT_EQ(RaisedCode([&] { FFile.GetBuffer(nullptr, 0, block, true, rdForward, buffer); }),
              CORVANE_FILECORRUPT);
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(FFile.FReads.size(), 1u) << "read again";
    EXPECT_EQ(FFile.CachedBuffer(12), nullptr);
    EXPECT_EQ(CachedBlocks(), c.CachedAfter);
  }
  FFile.FFailRead = 0;
  TBuffer* buffer = Get(block, rdForward, true);
  EXPECT_TRUE(HoldsDiskImage(buffer, block));
  EXPECT_TRUE(HoldsDiskImage(FFile.CachedBuffer(12), 12));
  FFile.PutBuffer(buffer);
}

// ReusedVictim loses block 1, whose buffer was taken for 12 and is not given back. In the
// read-ahead case 13 is kept while 10 and 11 are not, so a window is filled from its far end down
// to the block asked for.
INSTANTIATE_TEST_SUITE_P(
    Cases, FailedLoadTest,
    ::testing::Values(TFailedLoadCase{"NewBuffer", {3}, 100, 1, {3}},
                      TFailedLoadCase{"ReusedVictim", {1, 2, 3, 4}, 4, 1, {2, 3, 4}},
                      TFailedLoadCase{"ReadAheadKeepsTheBlocksFilledBefore", {}, 100, 4, {13}}),
    [](const auto& info) { return std::string(info.param.Name); });

// A copy of a cached block counts as exact only while neither it nor the
// block took other contents and nobody else holds the block.
TEST_F(BufferedFileTest, ACopyStaysExactUntilEitherSideChanges) {
  Make(20);
  struct Case {
    const char* Name;
    std::function<void(TBuffer& cached, TBuffer& copy)> Action;
    bool Exact;
  };
  const Case cases[] = {
      {"fetched and released again", [&](TBuffer& b, TBuffer&) { FFile.PutBuffer(Get(b.Number())); }, true},
      {"flushed", [&](TBuffer&, TBuffer&) { FFile.FlushBuffers(); }, true},
      {"changed through its bytes", [&](TBuffer& b, TBuffer&) { Change(b.Number(), 0x5A); }, false},
      {"marked dirty", [](TBuffer& b, TBuffer&) { b.SetDirty(true); }, false},
      {"overwritten whole", [](TBuffer& b, TBuffer&) { b.CopyBuffer(BlockImage(b.Number(), kBlock).data()); }, false},
      {"initialised", [](TBuffer& b, TBuffer&) { b.Initialize(0); }, false},
      {"read again", [](TBuffer& b, TBuffer&) { b.Read(BlockImage(b.Number(), kBlock).data()); }, false},
      {"held once", [&](TBuffer& b, TBuffer&) { Get(b.Number()); }, true},
      {"held twice", [&](TBuffer& b, TBuffer&) { Get(b.Number()), Get(b.Number()); }, false},
      {"the copy changed", [](TBuffer&, TBuffer& c) { c.SetDirty(true); }, false},
      {"the copy renumbered", [](TBuffer&, TBuffer& c) { c.SetNumber(c.Number() + 1); }, false},
  };
  int32_t n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TBuffer* cached = Get(++n);
    std::unique_ptr<TBuffer> copy = FFile.NewBuffer();
    copy->Copy(*cached);
    FFile.PutBuffer(cached);
    EXPECT_TRUE(copy->IsUnchangedCopyOf(*cached));
    c.Action(*cached, *copy);
    // Equal bytes are not enough: the cases that overwrite or reread the block put in the same
    // contents, and the copy still stops being exact.
    EXPECT_EQ(copy->IsUnchangedCopyOf(*cached), c.Exact);
    EXPECT_FALSE(cached->IsUnchangedCopyOf(*copy));
  }
}

// A read past the cache gives the file's blocks only when the cache holds
// none of them changed, held or newer than the file.
TEST_F(BufferedFileTest, AStraightReadPassesTheCacheOnlyWhenNoBlockOfItIsChanged) {
  Make(20);
  struct TCase {
    const char* Name;
    std::function<void()> Setup;
    int32_t First, Count;
    bool Straight;
  };
  TBuffer* held = nullptr;
  // Reading 5 blocks from 5 covers 5 to 9, so a change to 7 forbids the straight read and a change
  // to 4 does not. From 18 the range would end at 22, past the last block, 20. Block 21 exists in
  // the cache but not on disk.
  const std::vector<TCase> cases = {
      {"nothing cached", [] {}, 1, 20, true},
      {"clean blocks cached", [&] { FFile.PutBuffer(Get(6)); }, 5, 5, true},
      {"a changed block", [&] { Change(7, 0xF0); }, 5, 5, false},
      {"a changed block outside", [&] { Change(4, 0xF0); }, 5, 5, true},
      {"a held block", [&] { held = Get(9); }, 5, 5, false},
      {"past the last block", [] {}, 18, 5, false},
      {"a block only in the cache", [&] { FFile.PutBuffer(Get(21)); }, 19, 3, false},
  };
  for (const TCase& tc : cases) {
    SCOPED_TRACE(tc.Name);
    tc.Setup();
    const int32_t cached = FFile.BufferCount();
    std::vector<uint8_t> bytes;
    ASSERT_EQ(FFile.ReadUnchangedBlocks(tc.First, tc.Count, bytes), tc.Straight);
    EXPECT_EQ(FFile.BufferCount(), cached);
    if (tc.Straight) {
      ASSERT_EQ(bytes.size(), size_t(tc.Count) * kBlock);
      for (int32_t i = 0; i < tc.Count; ++i)
        EXPECT_TRUE(std::equal(bytes.begin() + i * kBlock, bytes.begin() + (i + 1) * kBlock,
                               BlockImage(tc.First + i, kBlock).begin()))
            << tc.First + i;
    }
    // The held buffer is released before FreeBuffers drops the cache. ReadHeader then restores the
    // block count, which the case with block 21 had raised.
    if (held != nullptr) FFile.PutBuffer(held);
    held = nullptr;
    FFile.FreeBuffers();
    FFile.ReadHeader();
  }
}

TEST_F(BufferedFileTest, FreeBuffersDropsUnflushedChanges) {
  Make(20);
  Change(8, 0xF0);
  FFile.FreeBuffers();
  EXPECT_EQ(FFile.BufferCount(), 0);
  EXPECT_EQ(FFile.WriteQueueCount(), 0);
  EXPECT_FALSE(FFile.FlushBuffers());
  EXPECT_TRUE(HoldsDiskImage(Get(8), 8));
}

TEST_F(BufferedFileTest, AdjustBuffersShrinksBackToTheLimit) {
  Make(200);
  FillAndMiss(70);
  ASSERT_EQ(FFile.BufferCount(), 101);
  // FillAndMiss left 150 held. After the release and the flush no buffer is held or changed, so
  // block 1 can be dropped.
  FFile.PutBuffer(FFile.CachedBuffer(150));
  FFile.FlushBuffers();
  FFile.AdjustBuffers();
  EXPECT_EQ(FFile.BufferCount(), 100);
  EXPECT_EQ(FFile.BufferLimit(), 100);
  EXPECT_EQ(FFile.CachedBuffer(1), nullptr);  // the least recently used went first
}

struct TShortReadCase {
  const char* Name;
  bool Exclusive, InTransaction, WrittenTo;
  int32_t Block;
  uint16_t Code;  // 0: the block is read
};

class ShortReadTest : public BufferedFileTest,
                      public ::testing::WithParamInterface<TShortReadCase> {};

// The header claims 30 blocks, the file holds 20.
TEST_P(ShortReadTest, ShortReadsAreAcceptedOnlyForBlocksThatMayLiveInTheCache) {
  const TShortReadCase& c = GetParam();
  Make(20, c.Exclusive);
  // A next ending block of 31 means blocks up to 30. Reading 8 from block 19 asks for 19 to 26 and
  // gets 2 blocks. The cases accept that for a file that is exclusive or in a transaction and has
  // also been written to.
  FFile.FNextEnding = 31;
  FTable.FInTransaction = c.InTransaction;
  FTable.FWrittenTo = c.WrittenTo;
  FFile.FReadAhead = 8;
  TBuffer* buffer = nullptr;
  EXPECT_EQ(RaisedCode([&] { FFile.GetBuffer(nullptr, 0, c.Block, true, rdForward, buffer); }),
            c.Code);
  if (c.Code == 0) {
    EXPECT_TRUE(HoldsDiskImage(buffer, c.Block));
  }
  // The blocks that came in are kept, 20 - 19 + 1 = 2 from block 19 and 3 from block 18; a failed
  // read keeps none.
  EXPECT_EQ(FFile.BufferCount(), c.Code == 0 ? 20 - c.Block + 1 : 0);
}

// Block 25 lies wholly past the end of the file, so not even the block asked for comes in, and the
// code is the corrupt one, not a read error.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShortReadTest,
    ::testing::Values(TShortReadCase{"Shared", false, false, true, 19, CORVANE_READERR},
                      TShortReadCase{"ExclusiveUnwritten", true, false, false, 19, CORVANE_READERR},
                      TShortReadCase{"ExclusiveWritten", true, false, true, 19, 0},
                      TShortReadCase{"TransactionWritten", false, true, true, 18, 0},
                      TShortReadCase{"BlockNotOnDisk", true, false, true, 25, CORVANE_FILECORRUPT}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(BufferedFileTest, ChangeDetectionRunsOnMissesOnly) {
  Make(20);
  FFile.PutBuffer(Get(3));
  FTable.FReportChange = true;
  TBuffer* buffer = nullptr;
  EXPECT_TRUE(FFile.GetBuffer(nullptr, 0, 3, false, rdNone, buffer));  // hit
  FFile.PutBuffer(buffer);
  FFile.ClearTransfers();
  FTable.FReadLocks = 0;
  // On a miss the reported change ends the call before any read, with one read lock taken and no
  // buffer given.
  EXPECT_FALSE(FFile.GetBuffer(nullptr, 0, 4, false, rdNone, buffer));
  EXPECT_EQ(buffer, nullptr);
  EXPECT_TRUE(FFile.FReads.empty());
  EXPECT_EQ(FTable.FReadLocks, 1);

  // In strict mode the call takes no lock of its own and does not stop for the reported change, so
  // the count stays 1 and the block is read.
  FTable.DataSession().SetStrictChangeDetection(true);  // the cursor locked before reading
  EXPECT_TRUE(FFile.GetBuffer(nullptr, 0, 4, false, rdNone, buffer));
  EXPECT_EQ(FTable.FReadLocks, 1);
}

TEST_F(BufferedFileTest, ClearHeaderCutsTheFileBackToItsHeader) {
  Make(20);
  FFile.ClearHeader();
  EXPECT_EQ(FFile.GetSize(), kTestHeaderSize);
  EXPECT_TRUE(FTable.WrittenTo());
}

TEST_F(BufferedFileTest, CheckForChangesSeesAnotherProcessRewriteTheHeader) {
  Make(20);
  const std::string name = FFolder / "t.dat";
  EXPECT_FALSE(FFile.CheckForChanges());
  // Runs in a process of its own with its own engine, so no state in memory is shared; the byte on
  // the pipe tells the parent that the header has been written.
  TChildProcess child([&](const TPipeChannel& channel) {
    TDataEngine engine;
    TTestTable table(engine);
    TTestBlockFile file(engine, table, kBlock);
    file.SetFileName(name);
    file.OpenFile();
    file.ReadHeader();
    file.WriteHeader(true);
    channel.Send('w');
    return 0;
  });
  ASSERT_EQ(child.Receive(), 'w');
  // The stamp is still the old one here; CheckForChanges takes over the new one, so a second check
  // finds nothing.
  int32_t before = FFile.CurrentUpdateStamp();
  EXPECT_TRUE(FFile.CheckForChanges());
  EXPECT_EQ(FFile.CurrentUpdateStamp(), before + 1);
  EXPECT_FALSE(FFile.CheckForChanges());
  EXPECT_EQ(child.Wait(), 0);
}

}  // namespace
}  // namespace corvane
