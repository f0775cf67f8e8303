// The UI thread's queue as the suite's own loops see it: Windows' order of posted messages, input,
// painting and timers; nested loops of the shapes the suite runs (a drag loop under capture, a dialog's
// close loop, a stop loop that only paints, a modal dialog opened from a timer, idle processing); thread
// timers, mouse tracking and synthesised keys.
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "platform/base/modalloop.h"
#include "platform/base/systime.h"
#include "platform/base/thread.h"
#include "platform/ui/app.h"
#include "platform/ui/dialog.h"
#include "platform/ui/menu.h"
#include "platform/ui/windowdc.h"
#include "platform/ui/internal/windowinternal.h"
#include "resources/sample.h"
#include "uifixture.h"

namespace {

// Every test here runs on the test clock, so that timers fire when the test says.
class MessageQueue : public ClockedUiTest {
 protected:
  void TearDown() override {
    uitest::ClearScripts();
    ClockedUiTest::TearDown();
  }
};

// Notes the messages its procedure receives; paints when asked to.
class Recorder : public CWnd {
 public:
  struct Seen {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
  };
  std::vector<Seen> seen;
  std::vector<UINT> watched;  // empty: every message
  int paints = 0;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (watched.empty() || std::find(watched.begin(), watched.end(), message) != watched.end()) {
      seen.push_back({message, wParam, lParam});
    }
    if (message == WM_PAINT) {
      ++paints;
      CPaintDC dc(this);
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
  std::vector<UINT> Messages() const {
    std::vector<UINT> messages;
    for (const Seen& s : seen) messages.push_back(s.message);
    return messages;
  }
  BOOL Make(LPCSTR name, const RECT& rect) {
    return CreateEx(0, nullptr, name, WS_POPUP | WS_VISIBLE, rect, nullptr, 0);
  }
};

TEST_F(MessageQueue, GetMessageTakesPostedInputPaintAndTimersInWindowsOrder) {
  Recorder wnd;
  ASSERT_TRUE(wnd.Make("order", CRect(0, 0, 80, 60)));
  uitest::PumpMessages();  // the first painting
  wnd.SetTimer(5, 40, nullptr);
  const DWORD queuedAt = GetTickCount();
  {
    uitest::QueuedInput queued;
    uitest::MouseMove(wnd, CPoint(3, 4));
    uitest::KeyDown(wnd, 'Q');
  }
  wnd.Invalidate();
  clock.Advance(40);
  wnd.PostMessage(WM_APP + 1, 11, 0);

  // A range peek leaves what it does not take, and PM_NOREMOVE leaves what it finds.
  MSG msg{};
  ASSERT_TRUE(PeekMessage(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_NOREMOVE));
  EXPECT_EQ(msg.message, UINT(WM_KEYDOWN));
  EXPECT_FALSE(PeekMessage(&msg, nullptr, WM_USER, WM_USER + 10, PM_REMOVE));

  const struct {
    UINT message;
    WPARAM wParam;
  } expected[] = {{WM_APP + 1, 11}, {WM_MOUSEMOVE, 0}, {WM_KEYDOWN, 'Q'}, {WM_PAINT, 0}, {WM_TIMER, 5}};
  for (const auto& e : expected) {
    ASSERT_TRUE(GetMessage(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.hwnd, wnd.m_hWnd);
    EXPECT_EQ(msg.message, e.message);
    EXPECT_EQ(msg.wParam, e.wParam) << e.message;
    if (msg.message == WM_MOUSEMOVE) {
      EXPECT_EQ(msg.lParam, MAKELPARAM(3, 4));
      CPoint screen(3, 4);
      wnd.ClientToScreen(&screen);
      EXPECT_EQ(msg.pt.x, screen.x);
      EXPECT_EQ(msg.pt.y, screen.y);
      EXPECT_EQ(msg.time, queuedAt);
    }
    DispatchMessage(&msg);  // painting validates, so WM_PAINT does not come again
  }
  EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE));
  // One tick pending per timer, however much time passed.
  clock.Advance(400);
  EXPECT_TRUE(PeekMessage(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
  EXPECT_FALSE(PeekMessage(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
  wnd.KillTimer(5);

  // WM_QUIT waits behind the posted messages, and GetMessage answers 0 for it.
  PostQuitMessage(3);
  wnd.PostMessage(WM_APP + 2);
  ASSERT_TRUE(GetMessage(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.message, UINT(WM_APP + 2));
  EXPECT_FALSE(GetMessage(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.message, UINT(WM_QUIT));
  EXPECT_EQ(msg.wParam, 3u);
  wnd.DestroyWindow();
}

// A trace view's drag loop: capture, then one message at a time from the queue until the button is
// released, Esc is pressed or the capture is lost; keys it does not use are dropped, everything else is
// dispatched.
class DragView : public Recorder {
 public:
  std::vector<CPoint> moves;
  std::vector<WPARAM> keys;
  enum { kRunning, kReleased, kEscaped, kLostCapture } end = kRunning;
  bool changedCapture = false;

  void Drag() {
    end = kRunning;
    SetCapture();
    while (end == kRunning) {
      MSG msg;
      GetMessage(&msg, nullptr, 0, 0);
      if (GetCapture() != this) {
        end = kLostCapture;
        break;
      }
      switch (msg.message) {
        case WM_LBUTTONUP:
          end = kReleased;
          break;
        case WM_KEYDOWN:
          keys.push_back(msg.wParam);
          if (msg.wParam == VK_ESCAPE) end = kEscaped;
          break;
        case WM_MOUSEMOVE:
          moves.emplace_back(static_cast<SHORT>(LOWORD(msg.lParam)), static_cast<SHORT>(HIWORD(msg.lParam)));
          break;
        default:
          DispatchMessage(&msg);
      }
    }
    ReleaseCapture();
  }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_CAPTURECHANGED) changedCapture = true;
    if (message == WM_LBUTTONDOWN) {
      Drag();
      return 0;
    }
    return Recorder::WindowProc(message, wParam, lParam);
  }
};

// The other window: its timer is the user acting on the test clock while the drag loop runs.
class Ticker : public Recorder {
 public:
  std::vector<std::function<void()>> steps;
  size_t ticks = 0;
  bool sawModalLoop = false;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_TIMER) {
      if (ticks < steps.size()) steps[ticks]();
      ++ticks;
    }
    return Recorder::WindowProc(message, wParam, lParam);
  }
};

TEST_F(MessageQueue, DragLoopTakesInjectedInputWhileOtherWindowsTickAndPaint) {
  DragView view;
  Ticker other;
  ASSERT_TRUE(view.Make("view", CRect(0, 0, 100, 80)));
  ASSERT_TRUE(other.Make("other", CRect(200, 0, 260, 40)));
  uitest::PumpMessages();
  const int paintsBefore = other.paints;
  uitest::QueuedInput queued;  // the input waits for the drag loop
  auto next = [&] {
    other.Invalidate();
    clock.Advance(50);
  };
  other.steps = {
      [&] {
        uitest::MouseMove(view, CPoint(10, 12), MK_LBUTTON);
        // Outside the view the mouse still goes to it, in its own coordinates.
        uitest::MouseMove(other, CPoint(5, 6), MK_LBUTTON);
        next();
      },
      [&] {
        uitest::KeyDown(view, 'X');
        uitest::KeyDown(view, VK_PRIOR);
        next();
      },
      [&] { uitest::KeyDown(view, VK_ESCAPE); },
  };
  other.SetTimer(1, 50, nullptr);
  clock.Advance(50);
  uitest::MouseDown(view, CPoint(2, 2));
  uitest::PumpMessages();

  EXPECT_EQ(view.end, DragView::kEscaped);
  EXPECT_EQ(view.moves, (std::vector<CPoint>{CPoint(10, 12), CPoint(205, 6)}));
  EXPECT_EQ(view.keys, (std::vector<WPARAM>{'X', VK_PRIOR, VK_ESCAPE}));
  EXPECT_EQ(other.ticks, 3u);
  EXPECT_GE(other.paints, paintsBefore + 2);
  EXPECT_EQ(GetCapture(), nullptr);

  // Another window taking the capture ends the drag: the view hears of it.
  other.steps = {[&] {
    other.SetCapture();
    other.PostMessage(WM_NULL);  // the drag loop looks at the capture with its next message
  }};
  other.ticks = 0;
  clock.Advance(50);
  uitest::MouseDown(view, CPoint(2, 2));
  uitest::PumpMessages();
  EXPECT_EQ(view.end, DragView::kLostCapture);
  EXPECT_TRUE(view.changedCapture);
  other.KillTimer(1);
  view.DestroyWindow();
  other.DestroyWindow();
}

// A modeless dialog waiting to be closed: Escape key-downs are dropped, the dialog's messages go through
// the dialog keyboard, the rest is translated and dispatched; WM_QUIT does not end the wait.
TEST_F(MessageQueue, CloseLoopMovesTheFocusWithTabAndOutlivesQuit) {
  CDialog dialog;
  ASSERT_TRUE(dialog.Create(IDD_SAMPLE, nullptr));
  dialog.ShowWindow(SW_SHOW);
  const HWND hDlg = dialog.m_hWnd;
  dialog.GetDlgItem(IDC_NAME)->SetFocus();
  Recorder bystander;
  bystander.watched = {WM_APP + 5};
  ASSERT_TRUE(bystander.Make("bystander", CRect(300, 0, 320, 20)));
  uitest::QueuedInput queued;
  std::vector<HWND> focusSeen;
  bool visibleAtEnd = false;
  const HWND age = dialog.GetDlgItem(IDC_AGE)->m_hWnd;
  PostQuitMessage(0);
  uitest::KeyDown(dialog.GetDlgItem(IDC_NAME)->m_hWnd, VK_TAB);
  uitest::KeyDown(age, VK_ESCAPE);
  bystander.PostMessage(WM_APP + 5);
  int quits = 0;
  int steps = 0;
  while (IsWindow(hDlg) && steps++ < 50) {
    MSG msg;
    if (!PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      focusSeen.push_back(GetFocus());
      visibleAtEnd = IsWindowVisible(hDlg);
      DestroyWindow(hDlg);  // the reader's "Close"
      break;
    }
    if (msg.message == WM_QUIT) {
      ++quits;
      continue;
    }
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) continue;
    if (!IsDialogMessage(hDlg, &msg)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  }
  EXPECT_EQ(quits, 1);
  EXPECT_EQ(focusSeen, std::vector<HWND>{age});
  EXPECT_TRUE(visibleAtEnd);  // the Escape never reached the dialog
  EXPECT_EQ(bystander.Messages(), std::vector<UINT>{WM_APP + 5});
  bystander.DestroyWindow();
}

// A folder scan's stop: while waiting for the worker, only painting is taken from the queue; the worker's
// window calls (sent messages) are delivered by that loop, and posted messages stay for later.
TEST_F(MessageQueue, StopLoopPaintsDeliversSentMessagesAndLeavesPostedOnes) {
  Recorder list;
  list.watched = {WM_SETTEXT, WM_APP + 9};
  ASSERT_TRUE(list.Make("list", CRect(0, 0, 50, 50)));
  uitest::PumpMessages();
  const int paintsBefore = list.paints;
  list.Invalidate();
  list.PostMessage(WM_APP + 9);
  std::atomic<bool> finished{false};
  std::thread worker([&] {
    ::SendMessage(list.m_hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("gefunden"));
    finished = true;
  });
  while (!finished) {
    MSG msg;
    if (PeekMessage(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
    std::this_thread::yield();
  }
  worker.join();
  EXPECT_EQ(list.paints, paintsBefore + 1);
  EXPECT_EQ(list.Messages(), std::vector<UINT>{WM_SETTEXT});
  CString text;
  list.GetWindowText(text);
  EXPECT_EQ(text, "gefunden");
  uitest::PumpMessages();
  EXPECT_EQ(list.Messages(), (std::vector<UINT>{WM_SETTEXT, WM_APP + 9}));
  list.DestroyWindow();
}

// A main window whose child view opens a modal dialog from its timer; the window notes what reaches it
// while the dialog is open.
class Frame : public Recorder {
 public:
  CWnd view;
  CDialog* dialog = nullptr;
  bool enabledWhenDialogClosed = false;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_CLOSE) {
      seen.push_back({message, wParam, lParam});
      return 0;  // noted, not closed
    }
    return Recorder::WindowProc(message, wParam, lParam);
  }
};

class ClosingDialog : public CDialog {
 public:
  ClosingDialog(CWnd* parent, Frame* frame) : CDialog(IDD_SMALL, parent), m_frame(frame) {}
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_DESTROY) m_frame->enabledWhenDialogClosed = m_frame->IsWindowEnabled();
    return CDialog::WindowProc(message, wParam, lParam);
  }
  Frame* m_frame;
};

class TimerView : public CWnd {
 public:
  Frame* frame = nullptr;
  INT_PTR result = 0;
  afx_msg void OnTimer(UINT_PTR) {
    KillTimer(1);
    ClosingDialog dialog(this, frame);
    result = dialog.DoModal();
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(TimerView, CWnd)
ON_WM_TIMER()
END_MESSAGE_MAP()

TEST_F(MessageQueue, ModalDialogFromATimerDisablesTheFrameAndHandlesPostedAndSentMessages) {
  Frame frame;
  frame.watched = {WM_APP + 3, WM_CLOSE};
  ASSERT_TRUE(frame.CreateEx(0, nullptr, "Hauptfenster", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 200, 150),
                             nullptr, 0));
  TimerView view;
  view.frame = &frame;
  ASSERT_TRUE(view.Create(nullptr, "view", WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 100), &frame, 1));
  bool frameEnabledInside = true;
  BOOL modalInside = FALSE;
  std::thread watcher;
  uitest::OnDialog(IDD_SMALL, [&](uitest::DialogDriver& d) {
    frameEnabledInside = frame.IsWindowEnabled() != FALSE;
    modalInside = platform::IsModalLoopActive();
    frame.PostMessage(WM_APP + 3);
    // The parent-watch thread closes the main window from outside.
    watcher = std::thread([&] { ::SendMessage(frame.m_hWnd, WM_CLOSE, 0, 0); });
    EXPECT_TRUE(uitest::PumpUntil([&] { return frame.seen.size() == 2; }));
    d.End(IDOK);
  });
  view.SetTimer(1, 30, nullptr);
  clock.Advance(30);
  uitest::PumpMessages();
  if (watcher.joinable()) watcher.join();
  EXPECT_EQ(view.result, IDOK);
  EXPECT_FALSE(frameEnabledInside);
  EXPECT_TRUE(modalInside);
  EXPECT_TRUE(frame.enabledWhenDialogClosed);
  EXPECT_TRUE(frame.IsWindowEnabled());
  EXPECT_FALSE(platform::IsModalLoopActive());
  // The sent message runs before posted ones once it is there: either may come first.
  std::vector<UINT> handled = frame.Messages();
  std::sort(handled.begin(), handled.end());
  EXPECT_EQ(handled, (std::vector<UINT>{WM_CLOSE, WM_APP + 3}));
  EXPECT_TRUE(uitest::TakeUnexpectedDialogs().empty());
  frame.DestroyWindow();
}

// A small dialog's own modal loop: the application's idle processing while nothing waits, then one message
// through the application's pump.
class IdleCounter : public CWinApp {
 public:
  IdleCounter() : CWinApp("idle") {}
  std::vector<LONG> counts;
  HWND window = nullptr;
  BOOL OnIdle(LONG lCount) override {
    counts.push_back(lCount);
    if (lCount < 2) return TRUE;
    ::PostMessage(window, counts.size() < 4 ? WM_APP : WM_CLOSE, 0, 0);
    return FALSE;
  }
};

TEST_F(MessageQueue, OwnModalLoopRunsIdleCountsFromZeroAfterEachMessage) {
  IdleCounter app;
  CWnd wnd;
  ASSERT_TRUE(wnd.CreateEx(0, nullptr, "klein", WS_POPUP | WS_VISIBLE, CRect(0, 0, 30, 30), nullptr, 0));
  app.window = wnd.m_hWnd;
  uitest::PumpMessages();
  app.counts.clear();
  while (IsWindow(app.window)) {
    LONG count = 0;
    MSG msg;
    while (!PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE) && app.OnIdle(count++)) {
    }
    app.PumpMessage();
  }
  EXPECT_EQ(app.counts, (std::vector<LONG>{0, 1, 2, 0, 1, 2}));
}

// The framework's modal loop: WM_ENTERIDLE to the owner once the queue is empty, WM_KICKIDLE to the window
// while it asks for more, neither with the flags that turn them off.
class KickedWindow : public Recorder {
 public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_KICKIDLE) {
      seen.push_back({message, wParam, lParam});
      if (lParam >= 1) EndModalLoop(9);
      return TRUE;
    }
    if (message == WM_APP) EndModalLoop(4);
    return Recorder::WindowProc(message, wParam, lParam);
  }
  int Run(DWORD flags) {
    m_bContinueModal = TRUE;
    return RunModalLoop(flags);
  }
};

TEST_F(MessageQueue, ModalLoopKicksIdleAndTellsTheOwner) {
  Recorder owner;
  owner.watched = {WM_ENTERIDLE};
  ASSERT_TRUE(owner.Make("owner", CRect(0, 0, 30, 30)));
  KickedWindow modal;
  modal.watched = {WM_KICKIDLE};
  ASSERT_TRUE(modal.CreateEx(0, nullptr, "modal", WS_POPUP, CRect(0, 0, 20, 20), &owner, 0));
  EXPECT_EQ(modal.Run(MLF_SHOWONIDLE), 9);
  EXPECT_TRUE(modal.IsWindowVisible());
  EXPECT_EQ(owner.Messages(), std::vector<UINT>{WM_ENTERIDLE});
  EXPECT_EQ(modal.Messages(), (std::vector<UINT>{WM_KICKIDLE, WM_KICKIDLE}));
  EXPECT_EQ(modal.seen[1].lParam, 1);

  // With the flags neither goes out; the loop waits for a message (a posted one ends it here).
  owner.seen.clear();
  modal.seen.clear();
  modal.PostMessage(WM_APP);
  EXPECT_EQ(modal.Run(MLF_NOIDLEMSG | MLF_NOKICKIDLE), 4);
  EXPECT_TRUE(owner.Messages().empty());
  EXPECT_TRUE(modal.Messages().empty());
  owner.DestroyWindow();
}

std::vector<DWORD> g_threadTicks;
DWORD g_tickThread = 0;
void ThreadTick(HWND hWnd, UINT message, UINT_PTR, DWORD time) {
  EXPECT_EQ(hWnd, nullptr);
  EXPECT_EQ(message, UINT(WM_TIMER));
  g_threadTicks.push_back(time);
  g_tickThread = GetCurrentThreadId();
}

TEST_F(MessageQueue, ThreadTimerFiresOnTheTestClockUntilKilled) {
  g_threadTicks.clear();
  const DWORD start = GetTickCount();
  const UINT_PTR id = ::SetTimer(nullptr, 0, 33, &ThreadTick);
  ASSERT_NE(id, 0u);
  const UINT_PTR other = ::SetTimer(nullptr, 0, 1000, &ThreadTick);
  EXPECT_NE(other, id);
  ::KillTimer(nullptr, other);
  for (int i = 0; i < 3; ++i) {
    clock.Advance(32);
    uitest::PumpMessages();
    EXPECT_EQ(g_threadTicks.size(), static_cast<size_t>(i));
    clock.Advance(1);
    uitest::PumpMessages();
  }
  EXPECT_EQ(g_threadTicks, (std::vector<DWORD>{start + 33, start + 66, start + 99}));
  EXPECT_EQ(g_tickThread, GetCurrentThreadId());
  EXPECT_TRUE(::KillTimer(nullptr, id));
  clock.Advance(100);
  uitest::PumpMessages();
  EXPECT_EQ(g_threadTicks.size(), 3u);
}

TEST_F(MessageQueue, MouseLeaveComesOncePerRequest) {
  Recorder popup, elsewhere;
  popup.watched = {WM_MOUSELEAVE};
  ASSERT_TRUE(popup.Make("popup", CRect(0, 0, 40, 40)));
  ASSERT_TRUE(elsewhere.Make("elsewhere", CRect(100, 0, 140, 40)));
  uitest::MouseMove(popup, CPoint(5, 5));
  TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, popup.m_hWnd, HOVER_DEFAULT};
  ASSERT_TRUE(TrackMouseEvent(&track));
  uitest::MouseMove(popup, CPoint(20, 20));
  EXPECT_TRUE(popup.Messages().empty());
  uitest::MouseMove(elsewhere, CPoint(5, 5));
  uitest::MouseMove(elsewhere, CPoint(6, 6));
  uitest::MouseMove(popup, CPoint(5, 5));
  uitest::MouseMove(popup, CPoint(50, 5));  // outside its client area
  EXPECT_EQ(popup.Messages(), std::vector<UINT>{WM_MOUSELEAVE});
  // A new request, a new message.
  uitest::MouseMove(popup, CPoint(5, 5));
  ASSERT_TRUE(TrackMouseEvent(&track));
  uitest::MouseMove(elsewhere, CPoint(5, 5));
  EXPECT_EQ(popup.Messages(), (std::vector<UINT>{WM_MOUSELEAVE, WM_MOUSELEAVE}));
  popup.DestroyWindow();
  elsewhere.DestroyWindow();
}

TEST_F(MessageQueue, SynthesisedBackspaceReachesTheFocusedEdit) {
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, "tastatur", WS_POPUP | WS_VISIBLE, CRect(0, 0, 200, 50), nullptr, 0));
  Recorder edit;
  edit.watched = {WM_KEYDOWN, WM_KEYUP};
  ASSERT_TRUE(edit.CreateEx(0, "EDIT", "abc", WS_CHILD | WS_VISIBLE, CRect(5, 5, 150, 25), &parent, 10));
  edit.SetFocus();
  edit.SendMessage(EM_SETSEL, 3, 3);
  keybd_event(VK_BACK, 0, 0, 0);
  keybd_event(VK_BACK, 0, KEYEVENTF_KEYUP, 0);
  uitest::PumpMessages();
  ASSERT_EQ(edit.Messages(), (std::vector<UINT>{WM_KEYDOWN, WM_KEYUP}));
  EXPECT_EQ(edit.seen[0].wParam, WPARAM(VK_BACK));
  EXPECT_EQ(edit.seen[1].wParam, WPARAM(VK_BACK));
  CString text;
  edit.GetWindowText(text);
  EXPECT_EQ(text, "ab");
  parent.DestroyWindow();
}

// The number pad's digits and operators arrive as keys of their own, typing their characters; the main
// keyboard's digits and plus do not (its plus has no key of the suite's).
TEST_F(MessageQueue, KeypadKeysArriveAsTheirOwnVirtualKeysAndTypeTheirCharacters) {
  Recorder wnd;
  wnd.watched = {WM_KEYDOWN, WM_CHAR};
  ASSERT_TRUE(wnd.Make("ziffernblock", CRect(0, 0, 40, 40)));
  wnd.SetFocus();
  struct Case {
    int key;
    Qt::KeyboardModifiers modifiers;
    const char* text;
    UINT vk;
  };
  const Case cases[] = {
      {Qt::Key_Plus, Qt::KeypadModifier, "+", VK_ADD},        {Qt::Key_Minus, Qt::KeypadModifier, "-", VK_SUBTRACT},
      {Qt::Key_Asterisk, Qt::KeypadModifier, "*", VK_MULTIPLY}, {Qt::Key_Slash, Qt::KeypadModifier, "/", VK_DIVIDE},
      {Qt::Key_7, Qt::KeypadModifier, "7", VK_NUMPAD7},       {Qt::Key_Comma, Qt::KeypadModifier, ",", VK_DECIMAL},
      {Qt::Key_Home, Qt::KeypadModifier, "", VK_HOME},        {Qt::Key_7, Qt::NoModifier, "7", '7'},
      {Qt::Key_Plus, Qt::NoModifier, "+", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    wnd.seen.clear();
    QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers, QString::fromLatin1(c.text));
    QApplication::sendEvent(platform::ui::WidgetOf(wnd), &press);
    QKeyEvent release(QEvent::KeyRelease, c.key, c.modifiers);
    QApplication::sendEvent(platform::ui::WidgetOf(wnd), &release);
    uitest::PumpMessages();
    std::vector<UINT> expected{WM_KEYDOWN};
    if (*c.text) expected.push_back(WM_CHAR);
    ASSERT_EQ(wnd.Messages(), expected);
    EXPECT_EQ(wnd.seen[0].wParam, WPARAM(c.vk));
    if (*c.text) {
      EXPECT_EQ(wnd.seen.back().wParam, WPARAM(static_cast<unsigned char>(*c.text)));
    }
  }

  // The test driver's and the synthesised keys take the same way: the key and its character.
  wnd.seen.clear();
  uitest::TypeKey(wnd, VK_ADD, "+");
  keybd_event(VK_SUBTRACT, 0, 0, 0);
  keybd_event(VK_SUBTRACT, 0, KEYEVENTF_KEYUP, 0);
  keybd_event(VK_NUMPAD0, 0, 0, 0);
  keybd_event(VK_NUMPAD0, 0, KEYEVENTF_KEYUP, 0);
  uitest::PumpMessages();
  ASSERT_EQ(wnd.Messages(), (std::vector<UINT>{WM_KEYDOWN, WM_CHAR, WM_KEYDOWN, WM_CHAR, WM_KEYDOWN, WM_CHAR}));
  EXPECT_EQ(wnd.seen[0].wParam, WPARAM(VK_ADD));
  EXPECT_EQ(wnd.seen[1].wParam, WPARAM('+'));
  EXPECT_EQ(wnd.seen[2].wParam, WPARAM(VK_SUBTRACT));
  EXPECT_EQ(wnd.seen[3].wParam, WPARAM('-'));
  EXPECT_EQ(wnd.seen[4].wParam, WPARAM(VK_NUMPAD0));
  EXPECT_EQ(wnd.seen[5].wParam, WPARAM('0'));
  wnd.DestroyWindow();
}

// The keyboard state a handler sees is the one of the message it handles, not of the input still queued.
class ShiftWatcher : public Recorder {
 public:
  std::vector<bool> shiftAtKey;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_KEYDOWN && wParam == 'A') shiftAtKey.push_back(GetKeyState(VK_SHIFT) < 0);
    return Recorder::WindowProc(message, wParam, lParam);
  }
};

TEST_F(MessageQueue, KeyStateFollowsTheMessagesTakenAndCursorIsAskedFirst) {
  ShiftWatcher wnd;
  wnd.watched = {WM_SETCURSOR, WM_MOUSEMOVE};
  ASSERT_TRUE(wnd.Make("keys", CRect(0, 0, 40, 40)));
  {
    uitest::QueuedInput queued;
    uitest::KeyDown(wnd, 'A', "A", MK_SHIFT);
    uitest::KeyUp(wnd, 'A');
    uitest::KeyDown(wnd, 'A', "a");
    EXPECT_FALSE(GetAsyncKeyState(VK_SHIFT) < 0);
  }
  uitest::PumpMessages();
  EXPECT_EQ(wnd.shiftAtKey, (std::vector<bool>{true, false}));

  // WM_SETCURSOR (hit test and mouse message in lParam) before each mouse message, not under capture.
  uitest::MouseMove(wnd, CPoint(4, 4));
  ASSERT_EQ(wnd.Messages(), (std::vector<UINT>{WM_SETCURSOR, WM_MOUSEMOVE}));
  EXPECT_EQ(wnd.seen[0].lParam, MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  wnd.seen.clear();
  wnd.SetCapture();
  uitest::MouseMove(wnd, CPoint(5, 4));
  EXPECT_EQ(wnd.Messages(), std::vector<UINT>{WM_MOUSEMOVE});
  ReleaseCapture();
  wnd.DestroyWindow();
}

TEST_F(MessageQueue, HoverComesOnceWhenThePointerRests) {
  Recorder popup;
  popup.watched = {WM_MOUSEHOVER};
  ASSERT_TRUE(popup.Make("hover", CRect(0, 0, 40, 40)));
  uitest::MouseMove(popup, CPoint(7, 8));
  TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_HOVER, popup.m_hWnd, 100};
  ASSERT_TRUE(TrackMouseEvent(&track));
  clock.Advance(60);
  uitest::MouseMove(popup, CPoint(9, 8));  // moving starts the hover time again
  clock.Advance(60);
  uitest::PumpMessages();
  EXPECT_TRUE(popup.Messages().empty());
  clock.Advance(40);
  uitest::PumpMessages();
  clock.Advance(500);
  uitest::PumpMessages();
  ASSERT_EQ(popup.Messages(), std::vector<UINT>{WM_MOUSEHOVER});
  EXPECT_EQ(popup.seen[0].lParam, MAKELPARAM(9, 8));
  popup.DestroyWindow();
}

TEST_F(MessageQueue, DialogKeyboardMovesInGroupsAndFollowsMnemonics) {
  CDialog dialog;
  ASSERT_TRUE(dialog.Create(IDD_SAMPLE, nullptr));
  dialog.ShowWindow(SW_SHOW);
  const HWND modeA = dialog.GetDlgItem(IDC_MODE_A)->m_hWnd, modeB = dialog.GetDlgItem(IDC_MODE_B)->m_hWnd;
  ::SetFocus(modeA);
  MSG down{modeA, WM_KEYDOWN, VK_DOWN, 1, 0, {0, 0}};
  EXPECT_TRUE(IsDialogMessage(dialog, &down));
  EXPECT_EQ(GetFocus(), modeB);
  EXPECT_EQ(dialog.IsDlgButtonChecked(IDC_MODE_B), 1u);
  // Alt+N: the label "&Name:" hands the focus to the edit after it.
  MSG alt{modeB, WM_SYSCHAR, 'n', 0x20000001, 0, {0, 0}};
  EXPECT_TRUE(IsDialogMessage(dialog, &alt));
  EXPECT_EQ(GetFocus(), dialog.GetDlgItem(IDC_NAME)->m_hWnd);
  // Messages of other windows are not the dialog's.
  Recorder other;
  ASSERT_TRUE(other.Make("other", CRect(0, 0, 10, 10)));
  MSG foreign{other, WM_KEYDOWN, VK_TAB, 1, 0, {0, 0}};
  EXPECT_FALSE(IsDialogMessage(dialog, &foreign));
  other.DestroyWindow();
  dialog.DestroyWindow();
}

TEST_F(MessageQueue, OpeningAMenuCancelsTheCaptureFirst) {
  Recorder view;
  view.watched = {WM_CANCELMODE, WM_CAPTURECHANGED};
  ASSERT_TRUE(view.Make("view", CRect(0, 0, 40, 40)));
  view.SetCapture();
  HMENU menu = CreatePopupMenu();
  AppendMenu(menu, MF_STRING, 100, "Eins");
  uitest::ChooseFromPopupMenu(100);
  EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 0, 0, 0, view, nullptr), 100);
  EXPECT_EQ(view.Messages(), (std::vector<UINT>{WM_CANCELMODE, WM_CAPTURECHANGED}));
  EXPECT_EQ(GetCapture(), nullptr);
  DestroyMenu(menu);
  view.DestroyWindow();
}

}  // namespace
