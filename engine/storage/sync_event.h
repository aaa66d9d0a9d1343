// An unnamed auto-reset event: a signal wakes one waiter (or the next one to
// wait) and is then consumed. The timer thread waits on one for its interval.
// Safe from any thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace corvane {

// Results of WaitSignalEvent; the values are part of the interface.
enum TWaitResult : int32_t { wrAbandoned = 0, wrSignaled = 1, wrTimeout = 2, wrError = 3 };

inline constexpr uint32_t kInfiniteWait = 0xFFFFFFFFu;

class TSignalEvent {
 public:
  TSignalEvent() = default;
  TSignalEvent(const TSignalEvent&) = delete;
  TSignalEvent& operator=(const TSignalEvent&) = delete;

  void Set();
  // Waits up to timeout_ms (kInfiniteWait: no limit) and consumes the signal.
  TWaitResult Wait(uint32_t timeout_ms);

 private:
  std::mutex FMutex;
  std::condition_variable FCondition;
  bool FSignaled = false;
};

// A new event, not signalled.
TSignalEvent* CreateSignalEvent();
void SetSignalEvent(TSignalEvent* event);
// wrSignaled, wrTimeout, or wrError for no event.
TWaitResult WaitSignalEvent(TSignalEvent* event, uint32_t timeout_ms);
// Frees the event and clears the reference; nothing for nullptr.
// REQUIRES: no thread waits on it.
void CloseSignalEvent(TSignalEvent*& event);

}  // namespace corvane
