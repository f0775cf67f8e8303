// A loop that peeks before it takes (PeekMessage with PM_NOREMOVE, then GetMessage) while the toolkit's
// events are handled inside both calls.
#include <gtest/gtest.h>

#include "platform/base/msgqueue.h"
#include "platform/base/thread.h"

namespace {

const HWND kPaintedWindow = reinterpret_cast<HWND>(static_cast<LONG_PTR>(0x10));

// A toolkit with one window to paint, which paints it from its own paint event at the next poll once
// `paintAtNextPoll` is set. A wait of GetMessage is counted and ends with a post, so that a GetMessage that
// waits returns WM_USER instead of hanging.
class PaintingToolkit : public platform::ThreadMessageQueueHooks {
 public:
  void MessagePosted() override {}
  void WaitForMessages(DWORD) override {
    ++waits;
    PostThreadMessage(GetCurrentThreadId(), WM_USER, 0, 0);
  }
  void PollEvents() override {
    if (paintAtNextPoll) dirty = false;
  }
  bool FindPaint(HWND, MSG* msg) override {
    if (!dirty) return false;
    *msg = MSG{kPaintedWindow, 0x000F, 0, 0, 0, {0, 0}};
    return true;
  }
  bool dirty = true, paintAtNextPoll = false;
  int waits = 0;
};

// The paint a peek found is gone when GetMessage looks: after a peek at every message without removing it,
// GetMessage comes back at once with WM_NULL for no window (a loop counts it as input and runs its idle work
// again); after any other peek, and after that WM_NULL, it waits as ever.
TEST(PeekThenGet, AMessageAPeekAtEveryMessageFoundAndTheToolkitTookAwayLeavesGetMessageNotWaiting) {
  struct Case {
    const char* peek;
    HWND window;
    UINT min, max, remove;
    bool promised;
  };
  for (const Case& c : {Case{"every message", nullptr, 0, 0, PM_NOREMOVE, true},
                        Case{"one window's messages", kPaintedWindow, 0, 0, PM_NOREMOVE, false},
                        Case{"a range of messages", nullptr, 0x000F, 0x000F, PM_NOREMOVE, false}}) {
    SCOPED_TRACE(c.peek);
    PaintingToolkit toolkit;
    platform::SetThreadMessageQueueHooks(&toolkit);
    MSG msg{};
    ASSERT_TRUE(PeekMessage(&msg, c.window, c.min, c.max, c.remove));
    EXPECT_EQ(msg.message, 0x000Fu);
    toolkit.paintAtNextPoll = true;
    ASSERT_EQ(GetMessage(&msg, nullptr, 0, 0), TRUE);
    EXPECT_EQ(msg.message, c.promised ? static_cast<UINT>(WM_NULL) : static_cast<UINT>(WM_USER));
    EXPECT_EQ(msg.hwnd, nullptr);
    EXPECT_EQ(toolkit.waits, c.promised ? 0 : 1);
    if (c.promised) {
      ASSERT_EQ(GetMessage(&msg, nullptr, 0, 0), TRUE);
      EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER));
      EXPECT_EQ(toolkit.waits, 1);
    }
    platform::SetThreadMessageQueueHooks(nullptr);
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) ADD_FAILURE() << "left on the queue: " << msg.message;
  }
}

// A peek that took the message promises nothing: GetMessage waits for the next one.
TEST(PeekThenGet, APeekThatRemovedTheMessageLeavesGetMessageWaiting) {
  PaintingToolkit toolkit;
  toolkit.dirty = false;
  platform::SetThreadMessageQueueHooks(&toolkit);
  ASSERT_TRUE(PostThreadMessage(GetCurrentThreadId(), WM_USER + 1, 0, 0));
  MSG msg{};
  ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 1));
  ASSERT_EQ(GetMessage(&msg, nullptr, 0, 0), TRUE);
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER));
  EXPECT_EQ(toolkit.waits, 1);
  platform::SetThreadMessageQueueHooks(nullptr);
}

}  // namespace
