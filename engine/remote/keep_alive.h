// TKeepAlive: the keep-alive of a logged-in remote session. A TThreadTimer
// signals, every interval, one ping thread, which runs the owner's ping
// routine; a signal that comes while a ping is still being sent is dropped.
// The ping thread runs one step below the priority of the thread that
// started it (a nice value one higher).
//
// The timer's handler shares only a small state with this object, so that a
// handler call still running on the timer thread after Stop touches nothing
// freed. The ping thread is joined before it is dropped.
//
// Threads: Start and Stop are called by the owner's thread, never by the
// ping routine and never while holding a lock the ping routine takes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

#include "engine/storage/thread_timer.h"

namespace corvane {

class TKeepAlive {
 public:
  explicit TKeepAlive(std::function<void()> Ping);
  // Stop.
  ~TKeepAlive();
  TKeepAlive(const TKeepAlive&) = delete;
  TKeepAlive& operator=(const TKeepAlive&) = delete;

  // Starts the ping thread when none runs and (re-)arms the timer.
  void Start(uint32_t IntervalMilliseconds);
  // Disables the timer, then tells the ping thread to end and joins it.
  void Stop() noexcept;
  bool Running() const { return FThread.joinable(); }
  // A ping is due or being sent.
  bool Pinging() const;
  // The ping thread's id; a default id when none runs.
  std::thread::id ThreadID() const { return FThread.get_id(); }

 private:
  struct TState;
  void Execute();

  std::function<void()> FPing;
  std::shared_ptr<TState> FState;
  TThreadTimer FTimer;
  std::thread FThread;
};

}  // namespace corvane
