/*
 * Checks the Windows-style waiting calls and the objects they work on: events, mutexes,
 * semaphores, other waitable objects, interlocked operations and critical sections. A successful
 * wait may change the object, by clearing an auto-reset event, lowering a semaphore or taking a
 * mutex, so many tests use a wait with timeout 0 to probe the state, and that probe can itself
 * take the object. Where threads matter, order comes from events, atomics or join instead of
 * sleeps. Long timeouts such as 20000 are there to turn a hang into a failure.
 */
#include "platform/base/sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The cast cuts off fractions, so a result of 30 means that at least 30 full milliseconds have
// passed.
long long MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Closes the handle at the end of the scope. A null handle from a failed create is left alone, and
// the conversion lets the object stand wherever a HANDLE is expected, including in arrays.
struct Handle {
  explicit Handle(HANDLE h) : h(h) {}
  ~Handle() {
    if (h) CloseHandle(h);
  }
  operator HANDLE() const { return h; }
  HANDLE h;
};

TEST(Wait, TimesOutAfterTheRequestedTime) {
  Handle event(CreateEvent(nullptr, TRUE, FALSE, nullptr));
  for (DWORD timeout : {0u, 30u, 120u}) {
    auto start = Clock::now();
    EXPECT_EQ(WaitForSingleObject(event, timeout), static_cast<DWORD>(WAIT_TIMEOUT)) << timeout;
    long long elapsed = MillisecondsSince(start);
    EXPECT_GE(elapsed, static_cast<long long>(timeout)) << timeout;
    // The lower bound is strict; the upper one leaves five seconds for a busy machine.
    EXPECT_LT(elapsed, static_cast<long long>(timeout) + 5000) << timeout;
  }
}

TEST(Wait, FailsForBadHandlesAndCounts) {
  // A raw handle, because the test closes it itself and then uses the closed value on purpose.
  HANDLE event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  ASSERT_TRUE(CloseHandle(event));
  EXPECT_FALSE(CloseHandle(event));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

  Handle live(CreateEvent(nullptr, FALSE, TRUE, nullptr));
  std::vector<HANDLE> many(MAXIMUM_WAIT_OBJECTS + 1, live.h);
  struct Case {
    DWORD count;
    BOOL waitAll;
  } cases[] = {{0, FALSE}, {MAXIMUM_WAIT_OBJECTS + 1, FALSE}, {2, TRUE}};
  // The cases are no handles, one more than the maximum, and a wait for all that names the same
  // handle twice.
  for (const Case& c : cases) {
    EXPECT_EQ(WaitForMultipleObjects(c.count, many.data(), c.waitAll, 0), WAIT_FAILED) << c.count;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << c.count;
  }
  // Nothing was taken by the failed waits.
  EXPECT_EQ(WaitForSingleObject(live, 0), WAIT_OBJECT_0);
}

TEST(Event, AutoResetLetsExactlyOneWaiterThroughPerSet) {
  Handle event(CreateEvent(nullptr, FALSE, FALSE, nullptr));
  std::atomic<int> woken{0}, returned{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 3; ++i)
    waiters.emplace_back([&] {
      if (WaitForSingleObject(event, 20000) == WAIT_OBJECT_0) ++woken;
      // Counted after woken, so once the main thread has seen this number, woken is up to date as
      // well.
      ++returned;
      returned.notify_all();
    });
  // Waiters that are not waiting yet when the event is set find it set and take it when they come.
  for (int expected = 1; expected <= 3; ++expected) {
    // The next set must wait until the previous one was taken: setting an auto-reset event that is
    // still set has no further effect, and one waiter would be left out.
    ASSERT_TRUE(SetEvent(event));
    // The atomic wait sleeps while the value equals the one last seen, and the loop looks again
    // after each change.
    for (int seen = returned.load(); seen < expected; seen = returned.load()) returned.wait(seen);
    // The one waiter let through took the set with it: the event is clear again, nobody else can pass.
    EXPECT_EQ(WaitForSingleObject(event, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_EQ(woken.load(), expected);
  }
  for (auto& t : waiters) t.join();
  EXPECT_EQ(WaitForSingleObject(event, 0), static_cast<DWORD>(WAIT_TIMEOUT));
}

TEST(Event, ManualResetLetsEveryWaiterThroughUntilReset) {
  Handle event(CreateEvent(nullptr, TRUE, FALSE, nullptr));
  std::atomic<int> woken{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 3; ++i)
    waiters.emplace_back([&] {
      if (WaitForSingleObject(event, 20000) == WAIT_OBJECT_0) ++woken;
    });
  // A waiter that starts late still gets through, because a manual-reset event stays set until
  // ResetEvent.
  ASSERT_TRUE(SetEvent(event));
  for (auto& t : waiters) t.join();
  EXPECT_EQ(woken.load(), 3);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
  ASSERT_TRUE(ResetEvent(event));
  EXPECT_EQ(WaitForSingleObject(event, 0), static_cast<DWORD>(WAIT_TIMEOUT));
}

TEST(WaitMultiple, AnyTakesTheLowestSignalledObjectOnly) {
  Handle e0(CreateEvent(nullptr, FALSE, FALSE, nullptr));
  Handle e1(CreateEvent(nullptr, FALSE, TRUE, nullptr));
  Handle e2(CreateEvent(nullptr, FALSE, TRUE, nullptr));
  HANDLE handles[] = {e0, e1, e2};
  // Both e1 and e2 are set. The first wait takes e1 and leaves e2 for the second, after which
  // nothing is left and the third times out.
  EXPECT_EQ(WaitForMultipleObjects(3, handles, FALSE, 0), WAIT_OBJECT_0 + 1);
  EXPECT_EQ(WaitForMultipleObjects(3, handles, FALSE, 0), WAIT_OBJECT_0 + 2);
  EXPECT_EQ(WaitForMultipleObjects(3, handles, FALSE, 30), static_cast<DWORD>(WAIT_TIMEOUT));

  // Set by another thread, before or while the wait blocks: either way it takes e2 and nothing else.
  std::thread setter([&] { SetEvent(e2); });
  EXPECT_EQ(WaitForMultipleObjects(3, handles, FALSE, 20000), WAIT_OBJECT_0 + 2);
  setter.join();
}

TEST(WaitMultiple, AllTakesEverythingAtOnceOrNothing) {
  Handle event(CreateEvent(nullptr, FALSE, TRUE, nullptr));
  Handle semaphore(CreateSemaphore(nullptr, 1, 1, nullptr));
  Handle mutex(CreateMutex(nullptr, FALSE, nullptr));
  HANDLE handles[] = {event, semaphore, mutex};

  // Another thread holds the mutex: the wait times out and leaves the event and the semaphore as they were.
  Handle taken(CreateEvent(nullptr, TRUE, FALSE, nullptr));
  Handle release(CreateEvent(nullptr, TRUE, FALSE, nullptr));
  std::thread owner([&] {
    // The mutex must be taken on this thread, since ownership belongs to the thread that waited
    // for it and the main thread could otherwise take it again.
    WaitForSingleObject(mutex, INFINITE);
    SetEvent(taken);
    WaitForSingleObject(release, 20000);
    ReleaseMutex(mutex);
  });
  ASSERT_EQ(WaitForSingleObject(taken, 20000), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForMultipleObjects(3, handles, TRUE, 40), static_cast<DWORD>(WAIT_TIMEOUT));
  HANDLE firstTwo[] = {event, semaphore};
  // Succeeds because the timed-out wait took neither object. It takes both now, so they are set
  // and released again below for the final wait.
  EXPECT_EQ(WaitForMultipleObjects(2, firstTwo, TRUE, 0), WAIT_OBJECT_0);
  SetEvent(event);
  ReleaseSemaphore(semaphore, 1, nullptr);

  // Once the mutex is given back the wait takes all three.
  SetEvent(release);
  EXPECT_EQ(WaitForMultipleObjects(3, handles, TRUE, 20000), WAIT_OBJECT_0);
  owner.join();
  // The event is clear and the semaphore is at 0, so the wait took them; releasing the mutex works
  // because this thread now owns it.
  EXPECT_EQ(WaitForSingleObject(event, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_EQ(WaitForSingleObject(semaphore, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_TRUE(ReleaseMutex(mutex));
}

TEST(Mutex, IsRecursiveAndOwnedByOneThread) {
  // Created as owned, and the wait below takes it a second time, so two releases are needed before
  // another thread can have it.
  Handle mutex(CreateMutex(nullptr, TRUE, nullptr));
  ASSERT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
  auto otherThreadWait = [&] {
    DWORD result = 0;
    std::thread([&] { result = WaitForSingleObject(mutex, 0); }).join();
    return result;
  };
  auto otherThreadRelease = [&] {
    BOOL ok = TRUE;
    DWORD error = 0;
    std::thread([&] {
      ok = ReleaseMutex(mutex);
      // The last error is kept per thread, so it has to be read here and carried out.
      error = GetLastError();
    }).join();
    return ok ? 0u : error;
  };
  EXPECT_EQ(otherThreadRelease(), static_cast<DWORD>(ERROR_NOT_OWNER));
  EXPECT_TRUE(ReleaseMutex(mutex));
  EXPECT_EQ(otherThreadWait(), static_cast<DWORD>(WAIT_TIMEOUT));  // still held once
  EXPECT_TRUE(ReleaseMutex(mutex));
  // The third release has no ownership left to give back.
  EXPECT_FALSE(ReleaseMutex(mutex));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));
  // The other thread takes it and ends without giving it back.
  EXPECT_EQ(otherThreadWait(), WAIT_OBJECT_0);
}

TEST(Mutex, OwnerThreadThatEndsAbandonsItOnce) {
  Handle mutex(CreateMutex(nullptr, FALSE, nullptr));
  Handle other(CreateEvent(nullptr, FALSE, FALSE, nullptr));
  // The thread ends while it owns the mutex, and join makes sure it has ended before the wait
  // below.
  std::thread([&] { ASSERT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0); }).join();
  HANDLE handles[] = {other, mutex};
  // The mutex is at index 1, hence the added 1. An abandoned mutex still passes to the waiter, so
  // the release that follows is valid.
  EXPECT_EQ(WaitForMultipleObjects(2, handles, FALSE, 5000), WAIT_ABANDONED_0 + 1);
  EXPECT_TRUE(ReleaseMutex(mutex));
  // A normal result this time: the abandonment was reported to the first new owner and is then
  // forgotten.
  EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseMutex(mutex));
}

TEST(Semaphore, CountsBetweenZeroAndItsMaximum) {
  struct Bad {
    LONG initial, maximum;
  } bad[] = {{0, 0}, {-1, 2}, {3, 2}};
  // A maximum of 0, a negative start, and a start above the maximum are each refused.
  for (const Bad& b : bad) {
    EXPECT_EQ(CreateSemaphore(nullptr, b.initial, b.maximum, nullptr), nullptr) << b.initial << "/" << b.maximum;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }

  Handle semaphore(CreateSemaphore(nullptr, 1, 3, nullptr));
  LONG previous = -1;
  // The count is 1 of 3, so adding 3 would exceed the maximum. The release is refused as a whole
  // and previous keeps its -1.
  EXPECT_FALSE(ReleaseSemaphore(semaphore, 3, &previous));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TOO_MANY_POSTS));
  EXPECT_EQ(previous, -1);
  // 1 + 2 reaches the maximum of 3, and the count before the release is reported. Three waits then
  // use it up.
  EXPECT_TRUE(ReleaseSemaphore(semaphore, 2, &previous));
  EXPECT_EQ(previous, 1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0) << i;
  EXPECT_EQ(WaitForSingleObject(semaphore, 0), static_cast<DWORD>(WAIT_TIMEOUT));
}

TEST(Names, SecondCreateOpensTheSameObject) {
  Handle first(CreateEvent(nullptr, TRUE, FALSE, "sync-test-event"));
  // Has to follow the create directly, as the last error is what tells a new object from an opened
  // one.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  Handle second(CreateEvent(nullptr, TRUE, FALSE, "sync-test-event"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  ASSERT_TRUE(second.h);
  // Two different handles lead to one object, so a set through the first is seen through the
  // second.
  EXPECT_NE(first.h, second.h);
  SetEvent(first);
  EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_OBJECT_0);

  // The name already belongs to an event, so a semaphore cannot be created under it.
  EXPECT_EQ(CreateSemaphore(nullptr, 0, 1, "sync-test-event"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

// An object of another service behind a handle (a process that ends, say).
class Finishing : public platform::HandleObject {
 public:
  // The flag is written by the destructor, so it must outlive the object.
  explicit Finishing(bool* destroyed) : m_destroyed(destroyed) {}
  ~Finishing() override { *m_destroyed = true; }
  void Finish() { MarkSignalled(); }

 private:
  bool* m_destroyed;
};

TEST(Handles, ObjectsOfOtherServicesAreWaitableAndClosable) {
  bool destroyed = false;
  auto object = std::make_shared<Finishing>(&destroyed);
  HANDLE handle = platform::NewHandle(object);
  EXPECT_EQ(platform::ObjectFromHandle(handle), object);
  EXPECT_EQ(WaitForSingleObject(handle, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  std::thread finisher([&] { object->Finish(); });
  EXPECT_EQ(WaitForSingleObject(handle, 20000), WAIT_OBJECT_0);
  finisher.join();
  EXPECT_EQ(WaitForSingleObject(handle, 0), WAIT_OBJECT_0);  // stays signalled
  // With the test's own reference gone, the handle alone keeps the object alive, and closing it
  // destroys the object at once.
  object.reset();
  EXPECT_FALSE(destroyed);
  EXPECT_TRUE(CloseHandle(handle));
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(platform::ObjectFromHandle(handle), nullptr);
}

TEST(Interlocked, OperationsReturnWhatTheSystemReturns) {
  LONG volatile value = 5;
  // Increment and decrement return the new value, while the exchange operations below return the
  // one from before.
  EXPECT_EQ(InterlockedIncrement(&value), 6);
  EXPECT_EQ(InterlockedDecrement(&value), 5);
  EXPECT_EQ(InterlockedExchangeAdd(&value, 10), 5);
  EXPECT_EQ(value, 15);
  EXPECT_EQ(InterlockedExchange(&value, 7), 15);
  EXPECT_EQ(InterlockedCompareExchange(&value, 9, 8), 7);  // not equal: unchanged
  EXPECT_EQ(value, 7);
  EXPECT_EQ(InterlockedCompareExchange(&value, 9, 7), 7);
  EXPECT_EQ(value, 9);

  LONG volatile counter = 0;
  std::vector<std::thread> threads;
  // Four threads times 50000 must give exactly 200000; a plain increment could lose some.
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 50000; ++i) InterlockedIncrement(&counter);
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, 200000);
}

TEST(CriticalSection, IsRecursiveAndExcludesOtherThreads) {
  CRITICAL_SECTION section;
  InitializeCriticalSection(&section);
  EnterCriticalSection(&section);
  EXPECT_TRUE(TryEnterCriticalSection(&section));
  // The attempt needs a thread of its own, because the owner could always enter again. It leaves
  // on success, so the section is free when it is deleted.
  auto otherThreadTries = [&] {
    BOOL entered = FALSE;
    std::thread([&] {
      entered = TryEnterCriticalSection(&section);
      if (entered) LeaveCriticalSection(&section);
    }).join();
    return entered;
  };
  EXPECT_FALSE(otherThreadTries());
  LeaveCriticalSection(&section);
  // Entered twice and left once, the section is still held; the second leave frees it.
  EXPECT_FALSE(otherThreadTries());
  LeaveCriticalSection(&section);
  EXPECT_TRUE(otherThreadTries());
  DeleteCriticalSection(&section);
}

}  // namespace
