/*
 * Runs a ping routine on its own thread, woken by a timer through flags in a shared, mutex-guarded
 * state. Start resets the flags, creates the thread and arms the timer. A tick sets Pinging and
 * Signalled; Execute consumes Signalled, pings and then clears Pinging, which lets the next tick
 * through. Stop disarms the timer, sets Terminated and joins the thread.
 */
#include "engine/remote/keep_alive.h"

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <utility>

namespace corvane {

namespace {

// The calling thread's nice value raised by one; a refusal leaves it.
void LowerThisThreadsPriority() {
  const id_t thread = id_t(gettid());
  // getpriority can return -1 as a real nice value, so only errno tells a failure.
  errno = 0;
  const int nice = getpriority(PRIO_PROCESS, thread);
  if (errno != 0 || nice >= 19) return;
  setpriority(PRIO_PROCESS, thread, nice + 1);
}

}  // namespace

struct TKeepAlive::TState {
  std::mutex Mutex;
  std::condition_variable Event;
  bool Signalled = false;
  bool Terminated = false;
  bool Running = false;
  std::atomic<bool> Pinging{false};

  // The timer's handler: wakes the ping thread unless a ping is under way.
  void Signal() {
    std::lock_guard<std::mutex> lock(Mutex);
    if (!Running || Pinging) return;
    Pinging = true;
    Signalled = true;
    Event.notify_one();
  }
};

TKeepAlive::TKeepAlive(std::function<void()> Ping)
    : FPing(std::move(Ping)), FState(std::make_shared<TState>()) {}

TKeepAlive::~TKeepAlive() { Stop(); }

bool TKeepAlive::Pinging() const { return FState->Pinging; }

void TKeepAlive::Start(uint32_t IntervalMilliseconds) {
  // With the thread already running, Start only re-arms the timer with the new interval.
  if (!FThread.joinable()) {
    {
      std::lock_guard<std::mutex> lock(FState->Mutex);
      FState->Signalled = false;
      FState->Terminated = false;
      FState->Running = true;
      FState->Pinging = false;
    }
    FThread = std::thread([this] { Execute(); });
  }
  FTimer.SetEnabled(false);
  std::shared_ptr<TState> state = FState;
  FTimer.SetOnTimer([state](TThreadTimer*) { state->Signal(); });
  FTimer.SetInterval(IntervalMilliseconds == 0 ? 1 : IntervalMilliseconds);
  FTimer.SetEnabled(true);
}

void TKeepAlive::Stop() noexcept {
  FTimer.SetEnabled(false);
  {
    std::lock_guard<std::mutex> lock(FState->Mutex);
    // Set under the mutex so that it cannot slip between the thread's check and its sleep; the
    // wakeup would be lost and the join would hang.
    FState->Terminated = true;
    FState->Running = false;
  }
  FState->Event.notify_all();
  if (FThread.joinable()) FThread.join();
  FState->Pinging = false;
}

void TKeepAlive::Execute() {
  LowerThisThreadsPriority();
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(FState->Mutex);
      // The condition covers spurious wakeups and a signal given before the wait began.
      FState->Event.wait(lock, [this] { return FState->Signalled || FState->Terminated; });
      // Ending wins over a pending signal, so no last ping is sent.
      if (FState->Terminated) return;
      FState->Signalled = false;
    }
    // Runs without the lock, so Signal and Stop can take it during a long ping.
    FPing();
    FState->Pinging = false;
  }
}

}  // namespace corvane
