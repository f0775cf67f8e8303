/*
 * Covers starting, suspending, resuming, prioritising and waiting for threads through the
 * Win32-style functions, then the main-thread check and the capture of a call stack. The thread
 * tests share ProbeThread, which notes in a Probe that it ran and under which ID, and returns 42.
 * The Probe lives on the test's stack, so the test must wait for the thread to end before it
 * returns.
 */
#include "platform/base/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

struct Probe {
  std::atomic<bool> ran{false};
  std::atomic<DWORD> idSeen{0};
  HANDLE release = nullptr;  // the thread waits for it before it returns, when set
};

DWORD ProbeThread(LPVOID parameter) {
  auto* probe = static_cast<Probe*>(parameter);
  probe->ran = true;
  probe->idSeen = GetCurrentThreadId();
  // The limit lets the thread end even if the test stops before it sets the event.
  if (probe->release) WaitForSingleObject(probe->release, 20000);
  return 42;
}

TEST(Thread, ReportsStillActiveUntilItReturnsItsExitCode) {
  Probe probe;
  probe.release = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  DWORD id = 0;
  HANDLE thread = CreateThread(nullptr, 0, ProbeThread, &probe, 0, &id);
  ASSERT_TRUE(thread);
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, static_cast<DWORD>(STILL_ACTIVE));
  // A thread handle becomes signalled only when its thread ends, and this one is still held by the
  // event.
  EXPECT_EQ(WaitForSingleObject(thread, 20), static_cast<DWORD>(WAIT_TIMEOUT));
  SetEvent(probe.release);
  ASSERT_EQ(WaitForSingleObject(thread, 20000), WAIT_OBJECT_0);
  ASSERT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, 42u);
  EXPECT_EQ(probe.idSeen.load(), id);
  EXPECT_NE(id, GetCurrentThreadId());
  EXPECT_NE(id, 0u);
  CloseHandle(thread);
  CloseHandle(probe.release);
}

TEST(Thread, CreatedSuspendedRunsOnlyWhenResumed) {
  Probe probe;
  HANDLE thread = CreateThread(nullptr, 64 * 1024, ProbeThread, &probe, CREATE_SUSPENDED, nullptr);
  ASSERT_TRUE(thread);
  EXPECT_EQ(WaitForSingleObject(thread, 50), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_FALSE(probe.ran.load());
  // The result is the suspend count before the call: 1 for a thread created suspended, 0 below
  // when nothing is left to resume.
  EXPECT_EQ(ResumeThread(thread), 1u);
  ASSERT_EQ(WaitForSingleObject(thread, 20000), WAIT_OBJECT_0);
  EXPECT_TRUE(probe.ran.load());
  EXPECT_EQ(ResumeThread(thread), 0u);
  CloseHandle(thread);
  EXPECT_EQ(ResumeThread(thread), static_cast<DWORD>(-1));
}

TEST(Thread, PriorityIsRememberedAndChecked) {
  Probe probe;
  HANDLE thread = CreateThread(nullptr, 0, ProbeThread, &probe, CREATE_SUSPENDED, nullptr);
  ASSERT_TRUE(thread);
  EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_NORMAL);
  EXPECT_TRUE(SetThreadPriority(thread, THREAD_PRIORITY_TIME_CRITICAL));
  EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_TIME_CRITICAL);
  // 5 is not a Win32 priority level, and a refused value must leave the earlier one in place.
  EXPECT_FALSE(SetThreadPriority(thread, 5));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_TIME_CRITICAL);
  // Without the resume the thread would never end and the wait would run out its 20 seconds.
  ResumeThread(thread);
  WaitForSingleObject(thread, 20000);
  CloseHandle(thread);
  EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_ERROR_RETURN);
}

TEST(Thread, OnlyTheThreadThatStartedTheProcessIsTheMainThread) {
  EXPECT_TRUE(platform::IsMainThread());
  std::atomic<BOOL> onWorker{TRUE};
  std::thread([&] { onWorker = platform::IsMainThread(); }).join();
  EXPECT_FALSE(onWorker.load());
}

// Inner stores its own return address here, a place inside Outer, as the reference for the
// captured frames.
void* g_returnIntoOuter = nullptr;

// The empty statements after the calls keep them from becoming jumps, which would leave no frame.
__attribute__((noinline)) int Inner(void** frames, int max) {
  g_returnIntoOuter = __builtin_return_address(0);
  int n = platform::CaptureCallStack(frames, max);
  asm volatile("" ::: "memory");
  return n;
}

__attribute__((noinline)) int Outer(void** frames, int max) {
  int n = Inner(frames, max);
  asm volatile("" ::: "memory");
  return n;
}

TEST(CallStack, StartsWithTheReturnIntoTheCallerAndKeepsToTheLimit) {
  void* frames[16] = {};
  int n = Outer(frames, 16);
  ASSERT_GE(n, 3);
  ASSERT_LE(n, 16);
  EXPECT_EQ(frames[1], g_returnIntoOuter);  // frames[0] lies in Inner, frames[1] in Outer

  void* two[2] = {};
  // With room for two, the innermost frames are kept and the outer ones dropped.
  EXPECT_EQ(Outer(two, 2), 2);
  EXPECT_EQ(two[1], g_returnIntoOuter);
  EXPECT_EQ(platform::CaptureCallStack(frames, 0), 0);
  EXPECT_EQ(platform::CaptureCallStack(nullptr, 4), 0);
}

}  // namespace
