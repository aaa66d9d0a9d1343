/*
 * The event is a flag under a mutex: Set raises it and wakes one waiter, and a successful Wait
 * clears it, so two Sets ahead of one Wait release only that Wait.
 */
#include "engine/storage/sync_event.h"

#include <chrono>

namespace corvane {

void TSignalEvent::Set() {
  {
    std::lock_guard<std::mutex> guard(FMutex);
    FSignaled = true;
  }
  FCondition.notify_one();
}

TWaitResult TSignalEvent::Wait(uint32_t timeout_ms) {
  std::unique_lock<std::mutex> lock(FMutex);
  // Testing the flag keeps a Set made before the wait and ignores spurious wakeups.
  auto signaled = [this] { return FSignaled; };
  if (timeout_ms == kInfiniteWait)
    FCondition.wait(lock, signaled);
  else if (!FCondition.wait_for(lock, std::chrono::milliseconds(timeout_ms), signaled))
    return wrTimeout;
  FSignaled = false;
  return wrSignaled;
}

TSignalEvent* CreateSignalEvent() { return new TSignalEvent; }

void SetSignalEvent(TSignalEvent* event) {
  if (event) event->Set();
}

TWaitResult WaitSignalEvent(TSignalEvent* event, uint32_t timeout_ms) {
  return event ? event->Wait(timeout_ms) : wrError;
}

void CloseSignalEvent(TSignalEvent*& event) {
  delete event;
  event = nullptr;
}

}  // namespace corvane
