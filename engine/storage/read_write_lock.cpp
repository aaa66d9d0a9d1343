/*
 * Implements every way of taking the lock word through one compare-and-swap loop, LockCounter; the
 * public routines only choose reader or writer and bounded or endless. The two unlock routines
 * check the word first and answer false if it is not held in their mode.
 */
#include "engine/storage/read_write_lock.h"

#include "engine/storage/os_system.h"

namespace corvane {
namespace {

// The shared loop of every lock attempt. `bounded` false means no limit.
bool LockCounter(TLockWord& word, bool writer, bool bounded, uint32_t tries,
                 uint32_t wait_ms, TLockSleepRoutine sleep) {
  if (sleep == nullptr) sleep = SleepMs;
  if (tries == 0) tries = 1;
  uint32_t failed = 0;
  for (;;) {
    int32_t current = word.load(std::memory_order_acquire);
    // With two readers the word is 2: another reader swaps in 3, a writer has failed.
    bool taken = writer ? current != 0 : current < 0;
    if (!taken) {
      int32_t wanted = writer ? -1 : current + 1;
      if (word.compare_exchange_weak(current, wanted, std::memory_order_acq_rel,
                                     std::memory_order_acquire))
        return true;
      continue;  // lost a race: retry at once, uncounted
    }
    // Stops at the maximum, as wrapping to 0 in an endless wait would suspend the sleeping.
    if (failed < UINT32_MAX) ++failed;
    // Tested before the sleep, so 5 tries sleep twice, after the third and fourth.
    if (bounded && failed >= tries) return false;
    if (failed >= 3) sleep(wait_ms);
  }
}

}  // namespace

int32_t CompareExchange(TLockWord& target, int32_t new_value, int32_t comparand) {
  target.compare_exchange_strong(comparand, new_value, std::memory_order_acq_rel,
                                 std::memory_order_acquire);
  // A failed exchange loads the actual value into comparand; after a success it already equals the
  // old value.
  return comparand;
}

bool TryReadLockCounter(TLockWord& word, uint32_t tries, uint32_t wait_ms, TLockSleepRoutine sleep) {
  return LockCounter(word, false, true, tries, wait_ms, sleep);
}

bool TryWriteLockCounter(TLockWord& word, uint32_t tries, uint32_t wait_ms, TLockSleepRoutine sleep) {
  return LockCounter(word, true, true, tries, wait_ms, sleep);
}

void ReadLockCounter(TLockWord& word, uint32_t wait_ms) {
  LockCounter(word, false, false, 0, wait_ms, nullptr);
}

void WriteLockCounter(TLockWord& word, uint32_t wait_ms) {
  LockCounter(word, true, false, 0, wait_ms, nullptr);
}

bool ReadUnlockCounter(TLockWord& word) {
  int32_t current = word.load(std::memory_order_acquire);
  while (current > 0) {
    if (word.compare_exchange_weak(current, current - 1, std::memory_order_acq_rel,
                                   std::memory_order_acquire))
      return true;
  }
  return false;
}

bool WriteUnlockCounter(TLockWord& word) {
  if (word.load(std::memory_order_acquire) != -1) return false;
  word.store(0, std::memory_order_release);
  return true;
}

}  // namespace corvane
