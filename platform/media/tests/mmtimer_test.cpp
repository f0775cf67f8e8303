// Multimedia timers on the test clock: the due times of periodic and one-shot timers, the timer thread,
// and the kill that waits for a running call.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/base/systime.h"
#include "platform/media/mmsystem.h"

namespace {

// Runs multimedia timers against a clock the tests move by hand, while the timer thread works in
// real time. Advancing the clock makes a timer due; the test then waits on a condition variable
// for a call that must come, or sleeps past the thread's nap to show that none does. The
// procedures get a pointer to the test's own local state as their user value, so a timer must have
// ended before its test returns.
class MultimediaTimerTest : public testing::Test {
 protected:
  void SetUp() override { platform::SetClock(&clock); }
  void TearDown() override { platform::SetClock(nullptr); }

  // What the procedure saw: the time of each call and its thread.
  struct Calls {
    std::mutex mutex;
    std::condition_variable called;
    std::vector<DWORD> times;
    std::vector<std::thread::id> threads;
    UINT killOwnId = 0;  // when set, the procedure kills its own timer
    // Starts as something other than TIMERR_NOERROR, so the check on it cannot pass unless the
    // kill was really made.
    MMRESULT killResult = 1234;

    // Waits (a bounded real time) until there are `count` calls.
    bool WaitFor(size_t count) {
      std::unique_lock<std::mutex> lock(mutex);
      // More calls than asked for also end the wait; that there were no extra ones is shown by
      // Count after a pause.
      return called.wait_for(lock, std::chrono::seconds(5), [&] { return times.size() >= count; });
    }
    size_t Count() {
      std::lock_guard<std::mutex> lock(mutex);
      return times.size();
    }
  };
  static void CALLBACK Record(UINT id, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
    auto* calls = reinterpret_cast<Calls*>(user);
    // Done before the mutex is taken, so it is not held during the kill. The result is written
    // before the call is recorded, so a test that has waited for the call may read it.
    if (calls->killOwnId) calls->killResult = timeKillEvent(id);
    std::lock_guard<std::mutex> lock(calls->mutex);
    // This is the clock when the procedure runs, not when it was due, so a test that checks times
    // must wait for each call before it advances again.
    calls->times.push_back(timeGetTime());
    calls->threads.push_back(std::this_thread::get_id());
    calls->called.notify_all();
  }
  // Longer than the timer thread's longest nap, so a call that was due has been made.
  static void LetTheTimerThreadLook() { std::this_thread::sleep_for(std::chrono::milliseconds(60)); }

  // The third field is the weekday, left at 0; the day of the month is the fourth.
  platform::TestClock clock{SYSTEMTIME{2024, 3, 0, 1, 8, 0, 0, 0}};
};

TEST_F(MultimediaTimerTest, PeriodicTimerCallsEachSecondOfTheClockOnItsOwnThread) {
  Calls calls;
  const DWORD start = timeGetTime();
  const UINT id = timeSetEvent(1000, 50, Record, reinterpret_cast<DWORD_PTR>(&calls), TIME_PERIODIC | TIME_KILL_SYNCHRONOUS);
  ASSERT_NE(0u, id);
  clock.Advance(999);
  LetTheTimerThreadLook();
  EXPECT_EQ(0u, calls.Count()) << "called before its period";
  for (size_t second = 1; second <= 3; ++second) {
    // The first step adds the 1 ms missing after 999, so the calls fall at start + 1000, + 2000
    // and + 3000.
    clock.Advance(second == 1 ? 1 : 1000);
    ASSERT_TRUE(calls.WaitFor(second));
    // Read without the mutex, as no further call is due until the clock moves again.
    EXPECT_EQ(start + 1000 * second, calls.times[second - 1]);
    EXPECT_NE(std::this_thread::get_id(), calls.threads[second - 1]);
  }
  EXPECT_EQ(static_cast<MMRESULT>(TIMERR_NOERROR), timeKillEvent(id));
  EXPECT_EQ(static_cast<MMRESULT>(MMSYSERR_INVALPARAM), timeKillEvent(id)) << "killed twice";
  // Five more periods, in which a timer still alive would have called.
  clock.Advance(5000);
  LetTheTimerThreadLook();
  EXPECT_EQ(3u, calls.Count()) << "called after the kill";
}

TEST_F(MultimediaTimerTest, OneShotTimerCallsOnceAndEnds) {
  Calls calls;
  const UINT id = timeSetEvent(10, 0, Record, reinterpret_cast<DWORD_PTR>(&calls), TIME_ONESHOT);
  ASSERT_NE(0u, id);
  // Three times the delay in one step, and as much again below: still a single call, after which
  // the id is no longer known to timeKillEvent.
  clock.Advance(30);
  ASSERT_TRUE(calls.WaitFor(1));
  clock.Advance(30);
  LetTheTimerThreadLook();
  EXPECT_EQ(1u, calls.Count());
  EXPECT_EQ(static_cast<MMRESULT>(MMSYSERR_INVALPARAM), timeKillEvent(id));
}

TEST_F(MultimediaTimerTest, ProcedureThatKillsItsOwnTimerIsNotCalledAgain) {
  Calls calls;
  // With TIME_KILL_SYNCHRONOUS a kill waits for the running call, which here is the one doing the
  // killing; if it waited for itself, WaitFor below would time out.
  const UINT id = timeSetEvent(100, 0, Record, reinterpret_cast<DWORD_PTR>(&calls), TIME_PERIODIC | TIME_KILL_SYNCHRONOUS);
  ASSERT_NE(0u, id);
  // The id is known only now, but the procedure cannot have missed it: the timer is not due until
  // the clock advances.
  calls.killOwnId = id;
  clock.Advance(100);
  ASSERT_TRUE(calls.WaitFor(1));
  EXPECT_EQ(static_cast<MMRESULT>(TIMERR_NOERROR), calls.killResult);
  clock.Advance(500);
  LetTheTimerThreadLook();
  EXPECT_EQ(1u, calls.Count());
}

struct Blocking {
  std::mutex mutex;
  std::condition_variable changed;
  bool entered = false;
  bool release = false;
  // Atomic because the killing thread reads it without the mutex.
  std::atomic<bool> ended{false};
};
void CALLBACK Block(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
  auto* state = reinterpret_cast<Blocking*>(user);
  std::unique_lock<std::mutex> lock(state->mutex);
  state->entered = true;
  state->changed.notify_all();
  // Waiting gives up the mutex, which lets the test see `entered` and set `release` while this
  // call is still running.
  state->changed.wait(lock, [&] { return state->release; });
  state->ended = true;
}

TEST_F(MultimediaTimerTest, SynchronousKillReturnsAfterTheRunningCall) {
  Blocking state;
  const UINT id = timeSetEvent(1000, 50, Block, reinterpret_cast<DWORD_PTR>(&state), TIME_PERIODIC | TIME_KILL_SYNCHRONOUS);
  ASSERT_NE(0u, id);
  clock.Advance(1000);
  {
    std::unique_lock<std::mutex> lock(state.mutex);
    ASSERT_TRUE(state.changed.wait_for(lock, std::chrono::seconds(5), [&] { return state.entered; }));
  }
  std::atomic<bool> killing{false};
  std::atomic<bool> endedAtReturn{false};
  MMRESULT result = 1234;
  // The kill needs a thread of its own: it should block until `release` is set, and this thread is
  // the one that sets it.
  std::thread killer([&] {
    killing = true;
    result = timeKillEvent(id);
    // Read at once on the killing thread; after the join it would be true even if the kill had
    // returned early.
    endedAtReturn = state.ended.load();
  });
  while (!killing) std::this_thread::yield();
  LetTheTimerThreadLook();  // the kill now waits, or has wrongly returned
  {
    std::lock_guard<std::mutex> lock(state.mutex);
    state.release = true;
    state.changed.notify_all();
  }
  killer.join();
  EXPECT_EQ(static_cast<MMRESULT>(TIMERR_NOERROR), result);
  EXPECT_TRUE(endedAtReturn) << "timeKillEvent returned while the procedure ran";
}

TEST_F(MultimediaTimerTest, RefusesWhatItCannotTime) {
  Calls calls;
  const auto user = reinterpret_cast<DWORD_PTR>(&calls);
  // Each row has one thing wrong: no delay, too long a delay, no procedure, or a flag that is not
  // accepted. A refusal shows as id 0.
  const struct {
    UINT delay;
    LPTIMECALLBACK proc;
    UINT flags;
  } refused[] = {{0, Record, TIME_PERIODIC}, {1'000'001, Record, TIME_PERIODIC}, {10, nullptr, TIME_ONESHOT}, {10, Record, 0x0010}};
  for (const auto& r : refused) EXPECT_EQ(0u, timeSetEvent(r.delay, 0, r.proc, user, r.flags)) << r.delay << " " << r.flags;
  EXPECT_EQ(static_cast<MMRESULT>(MMSYSERR_INVALPARAM), timeKillEvent(0xFFFF'FFF0u));
  EXPECT_EQ(static_cast<MMRESULT>(TIMERR_NOCANDO), timeBeginPeriod(0));
  EXPECT_EQ(static_cast<MMRESULT>(TIMERR_NOERROR), timeBeginPeriod(1));
  EXPECT_EQ(static_cast<MMRESULT>(TIMERR_NOERROR), timeEndPeriod(1));
  EXPECT_EQ(static_cast<MMRESULT>(TIMERR_NOCANDO), timeEndPeriod(1)) << "ended more often than begun";
}

}  // namespace
