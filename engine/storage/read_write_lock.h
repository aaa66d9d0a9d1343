// The lock word: a 32-bit signed integer that is 0 when free, n > 0 while n
// readers hold it and -1 while one writer holds it.
//
// These routines are the engine's only lock-free code. Every change of the
// word except the writer's release is a compare-and-swap, so readers and a
// writer on different threads never hold it together. A try that finds the
// word taken counts as failed; from the third failed try on each is
// followed by a sleep, so short waits cost no sleep. A lost race with
// another thread is retried at once and not counted. Safe from any thread.
#pragma once

#include <atomic>
#include <cstdint>

namespace corvane {

using TLockWord = std::atomic<int32_t>;

// Sleeps between failed tries; tests pass their own to observe the sleeps.
using TLockSleepRoutine = void (*)(uint32_t milliseconds);

// Stores new_value when target equals comparand; answers the previous value.
int32_t CompareExchange(TLockWord& target, int32_t new_value, int32_t comparand);

// Takes the word as a reader; false after `tries` failed tries (at least one
// try is made).
bool TryReadLockCounter(TLockWord& word, uint32_t tries, uint32_t wait_ms,
                        TLockSleepRoutine sleep = nullptr);
// Takes the word as the writer; a non-zero word is a failed try.
bool TryWriteLockCounter(TLockWord& word, uint32_t tries, uint32_t wait_ms,
                         TLockSleepRoutine sleep = nullptr);

// The same without a bound on the tries: they return once the word is taken.
void ReadLockCounter(TLockWord& word, uint32_t wait_ms);
void WriteLockCounter(TLockWord& word, uint32_t wait_ms);

// Drops one reader; false when the word held no reader.
bool ReadUnlockCounter(TLockWord& word);
// Frees a word held by the writer; false (and nothing changed) otherwise.
// REQUIRES: called only by the thread that holds the write lock.
bool WriteUnlockCounter(TLockWord& word);

}  // namespace corvane
