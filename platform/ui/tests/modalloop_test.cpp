#include "platform/base/modalloop.h"

#include "uifixture.h"

namespace {

// Ends its own modal loop from a timer tick, noting whether the tick saw a modal loop running.
class ModalWnd : public CWnd {
 public:
  int Run() {
    m_bContinueModal = TRUE;
    SetTimer(1, 10, nullptr);
    return RunModalLoop();
  }
  BOOL tickSawModalLoop = FALSE;
  afx_msg void OnTimer(UINT_PTR) {
    KillTimer(1);
    tickSawModalLoop = platform::IsModalLoopActive();
    EndModalLoop(5);
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(ModalWnd, CWnd)
ON_WM_TIMER()
END_MESSAGE_MAP()

class ModalLoops : public UiTest {};

TEST_F(ModalLoops, ActiveOnlyWhileAModalLoopRuns) {
  ModalWnd wnd;
  ASSERT_TRUE(wnd.CreateEx(0, nullptr, "modal", WS_POPUP, CRect(0, 0, 50, 50), nullptr, 0));
  EXPECT_FALSE(platform::IsModalLoopActive());
  EXPECT_EQ(wnd.Run(), 5);
  EXPECT_TRUE(wnd.tickSawModalLoop);
  EXPECT_FALSE(platform::IsModalLoopActive());
  wnd.DestroyWindow();
}

}  // namespace
