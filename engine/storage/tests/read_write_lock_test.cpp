/*
 * Tests the read-write lock at two levels: functions on a bare atomic word, then the section and
 * guards built on that counting. The word is 0 when free, the number of readers when positive and
 * -1 while a writer holds it. An unlock that does not fit the state answers false and leaves the
 * word alone. The critical section is tested separately for re-entry and for release when an
 * exception leaves its guards.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "engine/storage/critical_section.h"
#include "engine/storage/read_write_lock.h"
#include "engine/storage/read_write_section.h"

namespace corvane {
namespace {

// Shared by the parameterized tests, so each clears it before its call. RecordSleep takes the
// place of a real sleep, which keeps the tests fast and the sleeps countable.
std::vector<uint32_t> gSleeps;
void RecordSleep(uint32_t ms) { gSleeps.push_back(ms); }

TEST(LockWord, ReadersCountUpAndDown) {
  TLockWord word{0};
  EXPECT_TRUE(TryReadLockCounter(word, 1, 0));
  EXPECT_EQ(word.load(), 1);
  EXPECT_TRUE(TryReadLockCounter(word, 1, 0));
  EXPECT_EQ(word.load(), 2);
  EXPECT_TRUE(ReadUnlockCounter(word));
  EXPECT_TRUE(ReadUnlockCounter(word));
  EXPECT_EQ(word.load(), 0);
  // Going below 0 would give -1, which means a writer, so an unlock too many must leave the word
  // as it is.
  EXPECT_FALSE(ReadUnlockCounter(word));
  EXPECT_EQ(word.load(), 0);
}

TEST(LockWord, CompareExchangeAnswersPreviousValue) {
  TLockWord word{5};
  // The new value comes before the expected one. The word holds 5 and not 4, so nothing is stored.
  // The old value is the answer either way, and the caller compares it with the expected one to
  // learn whether the exchange took place.
  EXPECT_EQ(CompareExchange(word, 7, 4), 5);
  EXPECT_EQ(word.load(), 5);
  EXPECT_EQ(CompareExchange(word, 7, 5), 5);
  EXPECT_EQ(word.load(), 7);
}

// Failed tries sleep from the third on; the last failed try is not followed
// by a sleep because no try follows it.
struct TSleepCase {
  uint32_t Tries;
  size_t Sleeps;
};
class LockWordSleeps : public ::testing::TestWithParam<TSleepCase> {};

// With six tries all fail, and sleeps follow the third, fourth and fifth, which makes three. With
// three tries the third is also the last, so there is none.
TEST_P(LockWordSleeps, WriterOnReaderHeldWordFailsAfterTries) {
  TLockWord word{1};
  gSleeps.clear();
  EXPECT_FALSE(TryWriteLockCounter(word, GetParam().Tries, 3, RecordSleep));
  EXPECT_EQ(gSleeps.size(), GetParam().Sleeps);
  for (uint32_t ms : gSleeps) EXPECT_EQ(ms, 3u);
  EXPECT_EQ(word.load(), 1);
}

TEST_P(LockWordSleeps, ReaderOnWriterHeldWordFailsAfterTries) {
  TLockWord word{-1};
  gSleeps.clear();
  EXPECT_FALSE(TryReadLockCounter(word, GetParam().Tries, 2, RecordSleep));
  EXPECT_EQ(gSleeps.size(), GetParam().Sleeps);
  EXPECT_EQ(word.load(), -1);
}

INSTANTIATE_TEST_SUITE_P(Tries, LockWordSleeps,
                         ::testing::Values(TSleepCase{1, 0}, TSleepCase{2, 0}, TSleepCase{3, 0},
                                           TSleepCase{4, 1}, TSleepCase{6, 3}),
                         [](const auto& info) { return "Tries" + std::to_string(info.param.Tries); });

TEST(LockWord, WriterTakesOnlyAFreeWord) {
  TLockWord word{0};
  EXPECT_TRUE(TryWriteLockCounter(word, 1, 0));
  EXPECT_EQ(word.load(), -1);
  EXPECT_FALSE(TryWriteLockCounter(word, 1, 0));
  EXPECT_FALSE(ReadUnlockCounter(word));
  EXPECT_TRUE(WriteUnlockCounter(word));
  EXPECT_EQ(word.load(), 0);
  EXPECT_FALSE(WriteUnlockCounter(word));
}

TEST(LockWord, WriteUnlockOnReadersChangesNothing) {
  TLockWord word{2};
  EXPECT_FALSE(WriteUnlockCounter(word));
  EXPECT_EQ(word.load(), 2);
}

TEST(ReadWriteSection, WritersExcludeEachOtherAndReaders) {
  TReadWriteSection section;
  int64_t counter = 0;  // guarded by section
  // Atomic because several readers may set it at the same time, while counter relies on the
  // section alone.
  std::atomic<bool> overlap{false};
  auto writer = [&] {
    for (int i = 0; i < 5000; ++i) {
      TWriteSectionGuard guard(section, 0);
      if (section.Value() != -1) overlap = true;
      ++counter;
    }
  };
  auto reader = [&] {
    for (int i = 0; i < 5000; ++i) {
      TReadSectionGuard guard(section, 0);
      // Read twice under the lock: a writer let in between would change counter, and a reader that
      // did not count itself would show in Value.
      int64_t first = counter;
      if (section.Value() <= 0 || counter != first) overlap = true;
    }
  };
  std::vector<std::thread> threads;
  for (int i = 0; i < 3; ++i) threads.emplace_back(writer);
  for (int i = 0; i < 3; ++i) threads.emplace_back(reader);
  for (auto& t : threads) t.join();
  EXPECT_FALSE(overlap.load());
  // Three writers with 5000 rounds each; two of them inside at once could lose an increment.
  EXPECT_EQ(counter, 15000);
  EXPECT_EQ(section.Value(), 0);
}

TEST(ReadWriteSection, EndWithoutBeginChangesNothing) {
  TReadWriteSection section;
  section.EndRead();
  section.EndWrite();
  EXPECT_EQ(section.Value(), 0);
  section.BeginRead(0);
  section.EndWrite();  // a reader holds it: not the writer's to release
  EXPECT_EQ(section.Value(), 1);
  section.EndRead();
  EXPECT_EQ(section.Value(), 0);
}

TEST(CriticalSection, IsReentrantAndReleasedByGuardOnThrow) {
  TCriticalSection* section = NewCriticalSection();
  // Both guards enter on one thread, so a section without re-entry would block at the second.
  // Unwinding has to leave it twice.
  try {
    TSectionGuard outer(*section);
    TSectionGuard inner(*section);
    throw std::runtime_error("leave both");
  } catch (const std::runtime_error&) {
  }
  bool entered = false;
  // Has to be another thread, since the owner could enter again even if a guard had failed to
  // leave. The join makes entered readable without a lock.
  std::thread other([&] {
    EnterSection(*section);
    entered = true;
    LeaveSection(*section);
  });
  other.join();
  EXPECT_TRUE(entered);
  FreeCriticalSection(section);
  EXPECT_EQ(section, nullptr);
}

}  // namespace
}  // namespace corvane
