/*
 * Runs a timer's handler on a detached thread that can be abandoned without waiting. TThreadTimer
 * reacts to each changed setting by stopping its current thread and, if the settings allow,
 * starting another. The event and the termination flag sit in a shared state block, so that
 * signalling works even while the thread object is deleting itself.
 */
#include "engine/storage/thread_timer.h"

#include <thread>

#include "engine/storage/sync_event.h"

namespace corvane {

struct TTimerThreadState {
  TSignalEvent Event;
  std::atomic<bool> Terminated{false};
};

TTimerThread::TTimerThread(bool create_suspended)
    : FState(std::make_shared<TTimerThreadState>()) {
  if (!create_suspended) Start();
}

TTimerThread::~TTimerThread() = default;

void TTimerThread::Start() {
  if (!FSuspended) return;
  FSuspended = false;
  // The handler is copied before the thread exists, so a later SetOnTimer can't alter the function
  // while it runs.
  if (FTimer) FHandler = FTimer->OnTimer();
  std::thread(&TTimerThread::Run, this).detach();
}

void TTimerThread::Stop() {
  // Once Terminated is set a running thread may free this object at any
  // time: read what is needed first and touch only the shared state after.
  std::shared_ptr<TTimerThreadState> state = FState;
  bool suspended = FSuspended;
  state->Terminated.store(true);
  // A thread never started must still run once, since Run is what deletes the object. Terminated
  // is already set, so Execute returns without calling the handler.
  if (suspended) Start();
  state->Event.Set();
}

void TTimerThread::Run(TTimerThread* self) {
  self->Execute();
  delete self;
}

void TTimerThread::Execute() {
  TTimerThreadState& state = *FState;
  while (!state.Terminated.load()) {
    if (state.Event.Wait(FInterval) != wrTimeout) break;
    // Stop sets the flag before the event, so a time-out that coincides with Stop skips the
    // handler. The next wait begins only when the handler returns, so its running time adds to the
    // interval.
    if (!state.Terminated.load() && FHandler) FHandler(FTimer);
  }
}

TThreadTimer::~TThreadTimer() { SetEnabled(false); }

void TThreadTimer::SetEnabled(bool value) {
  if (value == FEnabled) return;
  FEnabled = value;
  UpdateTimer();
}

void TThreadTimer::SetInterval(uint32_t value) {
  if (value == FInterval) return;
  FInterval = value;
  UpdateTimer();
}

void TThreadTimer::SetOnTimer(TTimerNotifyEvent value) {
  FOnTimer = std::move(value);
  UpdateTimer();
}

void TThreadTimer::StopThread() {
  if (FThread == nullptr) return;
  TTimerThread* thread = FThread;
  FThread = nullptr;
  thread->Stop();
}

void TThreadTimer::UpdateTimer() {
  // Even a new interval or handler replaces the thread, so the wait starts over in full.
  StopThread();
  if (FInterval == 0 || !FEnabled || !FOnTimer) return;
  auto* thread = new TTimerThread(true);
  thread->SetTimer(this);
  thread->SetInterval(FInterval);
  FThread = thread;
  thread->Start();
}

}  // namespace corvane
