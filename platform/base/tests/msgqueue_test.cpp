#include "platform/base/msgqueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/base/kernel.h"
#include "platform/base/sync.h"
#include "platform/base/systime.h"
#include "platform/base/thread.h"

namespace {

const HWND kWindow = reinterpret_cast<HWND>(static_cast<LONG_PTR>(0x10));
const HWND kThreadOnly = reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1));

// Every test starts with this thread's queue empty, whatever an earlier test left in it.
class MessageQueue : public ::testing::Test {
 protected:
  void SetUp() override { Drain(); }
  void TearDown() override { Drain(); }

  static std::vector<UINT> Drain() {
    std::vector<UINT> left;
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) left.push_back(msg.message);
    return left;
  }
  static void Post(UINT message, WPARAM wParam = 0, HWND window = nullptr) {
    MSG msg{window, message, wParam, 0, 0, {0, 0}};
    ASSERT_TRUE(platform::PostQueuedMessage(GetCurrentThreadId(), msg));
  }
};

TEST_F(MessageQueue, PostsToThreadsWithoutAQueueFail) {
  DWORD fresh = 0;
  std::thread([&] { fresh = GetCurrentThreadId(); }).join();
  EXPECT_FALSE(PostThreadMessage(fresh, WM_USER, 0, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_THREAD_ID));

  // A thread that had a queue loses it when it ends.
  DWORD ended = 0;
  std::thread([&] {
    MSG msg;
    PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);
    ended = GetCurrentThreadId();
    EXPECT_TRUE(PostThreadMessage(ended, WM_USER, 0, 0));
  }).join();
  EXPECT_FALSE(PostThreadMessage(ended, WM_USER, 0, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_THREAD_ID));
}

// A queue prepared for a thread, by its creator before it runs or by the thread for itself, is the thread's:
// it goes at the thread's end with what was posted to it, also when the thread never looked into it.
TEST_F(MessageQueue, APreparedQueueGoesWithItsThreadUnused) {
  DWORD id = 0;
  HANDLE thread = CreateThread(nullptr, 0, [](LPVOID) -> DWORD { return 0; }, nullptr, CREATE_SUSPENDED, &id);
  ASSERT_TRUE(thread);
  platform::PrepareThreadMessageQueue(id);
  EXPECT_TRUE(PostThreadMessage(id, WM_USER, 0, 0));
  ResumeThread(thread);
  ASSERT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  CloseHandle(thread);
  EXPECT_FALSE(PostThreadMessage(id, WM_USER + 1, 0, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_THREAD_ID));

  DWORD self = 0;
  std::thread([&] {
    self = GetCurrentThreadId();
    platform::PrepareThreadMessageQueue(self);
    EXPECT_TRUE(PostThreadMessage(self, WM_USER, 0, 0));
  }).join();
  EXPECT_FALSE(PostThreadMessage(self, WM_USER + 1, 0, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_THREAD_ID));
}

TEST_F(MessageQueue, DeliversInOrderAcrossThreads) {
  std::vector<WPARAM> received;
  HANDLE ready = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  DWORD receiverId = 0;
  std::thread receiver([&] {
    MSG msg;
    PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);  // makes the queue
    receiverId = GetCurrentThreadId();
    SetEvent(ready);
    while (GetMessage(&msg, nullptr, 0, 0) > 0) received.push_back(msg.wParam);
    received.push_back(msg.wParam + 1000);  // the WM_QUIT's code
  });
  ASSERT_EQ(WaitForSingleObject(ready, 20000), WAIT_OBJECT_0);
  for (WPARAM i = 1; i <= 200; ++i) ASSERT_TRUE(PostThreadMessage(receiverId, WM_USER + (i % 3), i, 0));
  ASSERT_TRUE(PostThreadMessage(receiverId, WM_QUIT, 5, 0));
  receiver.join();
  ASSERT_EQ(received.size(), 201u);
  for (WPARAM i = 1; i <= 200; ++i) EXPECT_EQ(received[i - 1], i);
  EXPECT_EQ(received.back(), 1005u);
  CloseHandle(ready);
}

TEST_F(MessageQueue, FiltersTakeOnlyWhatPassesAndLeaveTheRestInOrder) {
  const UINT kTimer = 0x0113;
  struct Case {
    const char* what;
    HWND window;
    UINT min, max, remove;
    UINT expected;  // 0: nothing passes
    std::vector<UINT> left;
  };
  const Case cases[] = {
      {"no filter", nullptr, 0, 0, PM_REMOVE, WM_USER + 1, {WM_APP + 1, WM_USER + 2, kTimer}},
      {"one message", nullptr, WM_USER + 2, WM_USER + 2, PM_REMOVE, WM_USER + 2, {WM_USER + 1, WM_APP + 1, kTimer}},
      {"range", nullptr, WM_APP, 0xBFFF, PM_REMOVE, WM_APP + 1, {WM_USER + 1, WM_USER + 2, kTimer}},
      {"no remove", nullptr, WM_APP, 0xBFFF, PM_NOREMOVE, WM_APP + 1, {WM_USER + 1, WM_APP + 1, WM_USER + 2, kTimer}},
      {"empty range", nullptr, 0x0200, 0x02FF, PM_REMOVE, 0, {WM_USER + 1, WM_APP + 1, WM_USER + 2, kTimer}},
      {"window only", kWindow, 0, 0, PM_REMOVE, kTimer, {WM_USER + 1, WM_APP + 1, WM_USER + 2}},
      {"thread only", kThreadOnly, kTimer, kTimer, PM_REMOVE, 0, {WM_USER + 1, WM_APP + 1, WM_USER + 2, kTimer}},
      {"thread only, range", kThreadOnly, WM_USER + 2, WM_APP + 1, PM_REMOVE, WM_APP + 1,
       {WM_USER + 1, WM_USER + 2, kTimer}},
  };
  for (const Case& c : cases) {
    Post(WM_USER + 1);
    Post(WM_APP + 1);
    Post(WM_USER + 2);
    Post(kTimer, 0, kWindow);
    MSG msg{};
    BOOL found = PeekMessage(&msg, c.window, c.min, c.max, c.remove);
    EXPECT_EQ(found != FALSE, c.expected != 0) << c.what;
    if (found) {
      EXPECT_EQ(msg.message, c.expected) << c.what;
    }
    EXPECT_EQ(Drain(), c.left) << c.what;
  }
}

TEST_F(MessageQueue, QuitComesAfterTheOtherMessagesWhateverTheRange) {
  PostQuitMessage(3);
  Post(WM_USER);
  MSG msg{};
  ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER));
  EXPECT_EQ(GetMessage(&msg, nullptr, 0, 0), TRUE);
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER));
  EXPECT_EQ(GetMessage(&msg, nullptr, WM_APP, WM_APP), FALSE);
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(msg.wParam, 3u);
  EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(MessageQueue, GetMessageWaitsForAPostFromAnotherThread) {
  DWORD self = GetCurrentThreadId();
  std::thread poster([self] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    PostThreadMessage(self, WM_APP + 7, 77, 0);
  });
  MSG msg{};
  EXPECT_EQ(GetMessage(&msg, nullptr, 0, 0), TRUE);
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_APP + 7));
  EXPECT_EQ(msg.wParam, 77u);
  poster.join();
}

TEST_F(MessageQueue, AThreadWaitingForItsTimerTakesItWhenTheTestClockPassesIt) {
  platform::TestClock clock(SYSTEMTIME{2024, 3, 5, 1, 8, 0, 0, 0});
  platform::SetClock(&clock);
  std::atomic<DWORD> thread{0};
  std::atomic<bool> ticked{false};
  std::thread waiter([&] {
    platform::SetQueueTimer(nullptr, 0, 600000, 0);
    thread = GetCurrentThreadId();
    MSG msg{};
    // Ten minutes on the test clock; the test moves it there while this thread waits.
    ticked = GetMessage(&msg, nullptr, 0, 0) == TRUE && msg.message == 0x0113;
  });
  while (!thread) std::this_thread::yield();
  clock.Advance(600000);
  waiter.join();
  platform::SetClock(nullptr);
  EXPECT_TRUE(ticked);
}

// Stands in for a toolkit's event loop: waiting is done here, and a post wakes it.
class LoopHooks : public platform::ThreadMessageQueueHooks {
 public:
  void MessagePosted() override {
    std::lock_guard<std::mutex> guard(lock);
    ++posted;
    wake.notify_all();
  }
  void WaitForMessages(DWORD) override {
    std::unique_lock<std::mutex> guard(lock);
    ++waits;
    wake.notify_all();
    wake.wait(guard, [this] { return posted > consumed; });
    consumed = posted;
  }
  // Until the queue's thread has begun a wait here, so that a post made then must wake it; bounded, so
  // that a queue that never calls the hook fails the test's count instead of hanging it.
  void AwaitAWait() {
    std::unique_lock<std::mutex> guard(lock);
    wake.wait_for(guard, std::chrono::seconds(60), [this] { return waits > 0; });
  }
  std::mutex lock;
  std::condition_variable wake;
  int posted = 0, consumed = 0, waits = 0;
};

TEST_F(MessageQueue, HooksTakeOverWaitingAndHearOfPosts) {
  LoopHooks hooks;
  platform::SetThreadMessageQueueHooks(&hooks);
  DWORD self = GetCurrentThreadId();
  // The post follows the start of the wait, however slowly this thread reaches it.
  std::thread poster([self, &hooks] {
    hooks.AwaitAWait();
    PostThreadMessage(self, WM_USER + 3, 0, 0);
  });
  MSG msg{};
  EXPECT_EQ(GetMessage(&msg, nullptr, 0, 0), TRUE);
  poster.join();
  platform::SetThreadMessageQueueHooks(nullptr);
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 3));
  EXPECT_EQ(hooks.posted, 1);
  EXPECT_GE(hooks.waits, 1);
}

}  // namespace
