#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>
#include <vector>

#include "platform/base/lasterror.h"
#include "platform/base/msgqueue.h"
#include "platform/base/thread.h"

namespace {

TEST(ThreadCalls, RunInsideTheQueueFunctionsInOrderAndAreNeverReturned) {
  MSG msg;
  PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);  // this thread's queue
  const DWORD self = GetCurrentThreadId();
  std::vector<int> ran;
  std::thread([&] {
    platform::PostThreadCall(self, [&] { ran.push_back(1); });
    platform::PostThreadCall(self, [&] { ran.push_back(2); });
    PostThreadMessage(self, WM_APP + 3, 0, 0);
  }).join();
  ASSERT_TRUE(GetMessage(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.message, (UINT)(WM_APP + 3));
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));

  // A modal wait returns once a call posted later has run.
  std::thread later([&] {
    usleep(20000);
    platform::PostThreadCall(self, [&] { ran.push_back(3); });
  });
  platform::WaitThreadQueue();
  later.join();
  EXPECT_EQ(ran.back(), 3);

  // A thread that never took messages (and has ended) has no queue to call on.
  DWORD ended = 0;
  std::thread([&] { ended = GetCurrentThreadId(); }).join();
  EXPECT_FALSE(platform::PostThreadCall(ended, [] {}));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_THREAD_ID);
}

}  // namespace
