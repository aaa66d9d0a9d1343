/*
 * Tests the signal event and the timer that runs its handler on a thread of its own. The timer
 * tests use events to line up the two threads instead of sleeping, and hold what the handler
 * touches in a shared_ptr captured by value. That ownership matters because stopping or destroying
 * a timer does not wait for a running handler, which may outlive the timer and even the test body.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "engine/storage/sync_event.h"
#include "engine/storage/thread_timer.h"

namespace corvane {
namespace {

// Generous bound on waits that only keeps a broken build from hanging.
constexpr uint32_t kPatience = 20000;

TEST(SignalEvent, AutoResetsAndTimesOut) {
  TSignalEvent* event = CreateSignalEvent();
  EXPECT_EQ(WaitSignalEvent(event, 0), wrTimeout);
  SetSignalEvent(event);
  EXPECT_EQ(WaitSignalEvent(event, 0), wrSignaled);
  // The successful wait above used up the signal, so a second wait finds none.
  EXPECT_EQ(WaitSignalEvent(event, 0), wrTimeout);
  std::thread setter([event] { SetSignalEvent(event); });
  EXPECT_EQ(WaitSignalEvent(event, kInfiniteWait), wrSignaled);
  // The setter must be finished with the event before it is closed.
  setter.join();
  CloseSignalEvent(event);
  EXPECT_EQ(event, nullptr);
  EXPECT_EQ(WaitSignalEvent(nullptr, 0), wrError);
}

struct TFired {
  TSignalEvent Event;
  std::atomic<std::thread::id> Thread{};
  std::atomic<TThreadTimer*> Sender{nullptr};
};

TEST(ThreadTimer, FiresOnItsOwnThread) {
  auto fired = std::make_shared<TFired>();
  TThreadTimer timer;
  EXPECT_EQ(timer.Interval(), 1000u);
  EXPECT_FALSE(timer.Enabled());
  timer.SetInterval(1);
  timer.SetOnTimer([fired](TThreadTimer* sender) {
    fired->Sender = sender;
    fired->Thread = std::this_thread::get_id();
    // Set comes last so that Sender and Thread are already stored when the waiting test wakes and
    // reads them.
    fired->Event.Set();
  });
  EXPECT_EQ(timer.Thread(), nullptr);  // not enabled yet
  timer.SetEnabled(true);
  EXPECT_NE(timer.Thread(), nullptr);
  ASSERT_EQ(fired->Event.Wait(kPatience), wrSignaled);
  EXPECT_NE(fired->Thread.load(), std::this_thread::get_id());
  EXPECT_EQ(fired->Sender.load(), &timer);
  timer.SetEnabled(false);
  EXPECT_EQ(timer.Thread(), nullptr);
}

TEST(ThreadTimer, NeedsIntervalHandlerAndEnabled) {
  TThreadTimer timer;
  timer.SetInterval(0);
  timer.SetEnabled(true);
  timer.SetOnTimer([](TThreadTimer*) {});
  // Enabled and with a handler, but an interval of 0 keeps the thread from starting; setting 50
  // below starts it without another SetEnabled.
  EXPECT_EQ(timer.Thread(), nullptr);
  timer.SetInterval(50);
  EXPECT_NE(timer.Thread(), nullptr);
  timer.SetOnTimer(nullptr);
  EXPECT_EQ(timer.Thread(), nullptr);
}

struct TBlocked {
  TSignalEvent Entered, Release, Left;
  std::atomic<int> Calls{0};
};

TEST(ThreadTimer, StopDoesNotWaitForARunningHandler) {
  auto state = std::make_shared<TBlocked>();
  {
    TThreadTimer timer;
    timer.SetInterval(1);
    timer.SetOnTimer([state](TThreadTimer*) {
      // The first call sees 0 and goes on to block; a later one would return at once but still be
      // counted, which the final check of Calls relies on.
      if (state->Calls++ > 0) return;
      state->Entered.Set();
      state->Release.Wait(kPatience);
      state->Left.Set();
    });
    timer.SetEnabled(true);
    ASSERT_EQ(state->Entered.Wait(kPatience), wrSignaled);
    timer.SetEnabled(false);  // returns while the handler is still blocked
    // Left is still unset, so SetEnabled came back before the handler ended.
    EXPECT_EQ(state->Left.Wait(0), wrTimeout);
  }  // destroying the disabled timer does not wait either
  state->Release.Set();
  ASSERT_EQ(state->Left.Wait(kPatience), wrSignaled);
  EXPECT_EQ(state->Calls.load(), 1);  // stopped: no call after the blocked one
}

}  // namespace
}  // namespace corvane
