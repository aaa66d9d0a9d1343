// A timer whose event runs on a thread of its own.
//
// TThreadTimer runs a TTimerThread while it is enabled, has a non-zero
// interval and a handler; any change of those restarts or stops it. The
// thread waits on an auto-reset event for the interval and calls the
// handler on each time-out; a signal ends it and it frees itself. Stopping
// never waits for the thread: a handler call already running finishes on
// the timer thread, so whatever the handler touches must outlive it.
// The timer itself is used from one thread (its owner's).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace corvane {

class TThreadTimer;
class TSignalEvent;
struct TTimerThreadState;

using TTimerNotifyEvent = std::function<void(TThreadTimer* sender)>;

class TTimerThread {
 public:
  // Created suspended, the thread starts at Start (or at Stop).
  explicit TTimerThread(bool create_suspended);
  TTimerThread(const TTimerThread&) = delete;
  TTimerThread& operator=(const TTimerThread&) = delete;

  TThreadTimer* Timer() const { return FTimer; }
  // REQUIRES: before Start.
  void SetTimer(TThreadTimer* timer) { FTimer = timer; }
  uint32_t Interval() const { return FInterval; }
  // REQUIRES: before Start.
  void SetInterval(uint32_t interval) { FInterval = interval; }

  // Takes the timer's handler and starts the thread; from here on the
  // thread owns this object. REQUIRES: created suspended, not started.
  void Start();
  // Resumes a suspended thread, then signals it to end. Does not wait; the
  // object must not be touched afterwards.
  void Stop();

 private:
  ~TTimerThread();
  static void Run(TTimerThread* self);
  void Execute();

  std::shared_ptr<TTimerThreadState> FState;  // event and flags; outlives Stop
  TThreadTimer* FTimer = nullptr;
  uint32_t FInterval = 1000;
  TTimerNotifyEvent FHandler;
  bool FSuspended = true;
};

class TThreadTimer {
 public:
  TThreadTimer() = default;
  // Disables the timer, which stops its thread.
  ~TThreadTimer();
  TThreadTimer(const TThreadTimer&) = delete;
  TThreadTimer& operator=(const TThreadTimer&) = delete;

  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool value);
  uint32_t Interval() const { return FInterval; }
  void SetInterval(uint32_t value);
  const TTimerNotifyEvent& OnTimer() const { return FOnTimer; }
  void SetOnTimer(TTimerNotifyEvent value);

  // The running thread, or nullptr.
  const TTimerThread* Thread() const { return FThread; }

 private:
  void UpdateTimer();
  void StopThread();

  uint32_t FInterval = 1000;
  TTimerThread* FThread = nullptr;
  TTimerNotifyEvent FOnTimer;
  bool FEnabled = false;
};

}  // namespace corvane
