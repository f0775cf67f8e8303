/*
 * Exercises the window layer through small window classes whose message handlers write a line each
 * into one shared log, which the tests compare with the order and parameters they expect. Creating
 * a window already logs messages, so a test that compares the whole log clears it after the
 * creation. SendMessage and UpdateWindow take effect before they return, while posted messages,
 * timers and calls from other threads need the test to pump the queue. Tests without the log look
 * at return values, handles and counters instead.
 */
#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/app.h"
#include "platform/ui/control.h"
#include "platform/ui/window.h"
#include "platform/ui/windownumber.h"
#include "platform/ui/windowdc.h"
#include "uifixture.h"

namespace {

// One log for all windows, so the order of messages between a parent and its child shows. It has
// no lock: only handlers on the test's thread may write to it, and ThreadWnd keeps fields of its
// own instead.
std::vector<std::string> g_windowLog;
void Log(const std::string& line) { g_windowLog.push_back(line); }

const UINT WM_PROBE = WM_USER + 1;
// 0 until a test registers the message. The message map refers to the variable and not to its
// value, so it may be set after the map was built, but before the message is sent.
UINT g_registeredProbe = 0;

class BaseWnd : public CWnd {
 public:
  std::string name = "base";
  // Logs the name and not a fixed "base", because derived windows inherit this handler and a
  // parent's line must differ from its child's.
  afx_msg void OnSize(UINT nType, int cx, int cy) {
    Log(name + " size " + std::to_string(nType) + " " + std::to_string(cx) + "x" + std::to_string(cy));
  }
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point) {
    Log("base ldown " + std::to_string(nFlags) + " " + std::to_string(point.x) + "," + std::to_string(point.y));
  }
  // The odd result lets the test see that a handler's return value comes back through SendMessage.
  afx_msg LRESULT OnProbe(WPARAM w, LPARAM l) {
    Log("base probe " + std::to_string(w) + " " + std::to_string(l));
    return 11;
  }
  afx_msg void OnTimer(UINT_PTR id) { Log("timer " + std::to_string(id)); }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(BaseWnd, CWnd)
  ON_WM_SIZE()
  ON_WM_LBUTTONDOWN()
  ON_MESSAGE(WM_PROBE, OnProbe)
  ON_WM_TIMER()
END_MESSAGE_MAP()

class DerivedWnd : public BaseWnd {
 public:
  // Not virtual: the message map picks it, as DerivedWnd's entries are searched before those of
  // BaseWnd. It doesn't pass the message on, so a click logs one line and not two.
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point) {
    Log("derived ldown " + std::to_string(nFlags) + " " + std::to_string(point.x) + "," + std::to_string(point.y));
  }
  afx_msg void OnRButtonUp(UINT, CPoint point) { Log("derived rup " + std::to_string(point.x)); }
  afx_msg void OnMouseMove(UINT nFlags, CPoint point) {
    Log("move " + std::to_string(nFlags) + " " + std::to_string(point.x) + "," + std::to_string(point.y));
  }
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT) {
    // GetKeyState is negative while the key is down, so the line shows "shift 1" or "shift 0".
    Log("keydown " + std::to_string(nChar) + " shift " + std::to_string(GetKeyState(VK_SHIFT) < 0) + " rep " +
        std::to_string(nRepCnt));
  }
  afx_msg void OnChar(UINT nChar, UINT, UINT) { Log("char " + std::to_string(nChar)); }
  afx_msg LRESULT OnRegistered(WPARAM w, LPARAM) {
    Log("registered " + std::to_string(w));
    return 22;
  }
  // Returning -1 refuses the creation. The line is logged before that decision, so a refused
  // window leaves its trace too.
  afx_msg int OnCreate(LPCREATESTRUCT cs) {
    Log(std::string("create ") + cs->lpszName);
    return failCreate ? -1 : CWnd::OnCreate(cs);
  }
  afx_msg void OnDestroy() { Log(name + " destroy"); }
  // The base class must be called: it detaches the object from its window and calls PostNcDestroy.
  // Logging first keeps "ncdestroy" ahead of "postncdestroy".
  afx_msg void OnNcDestroy() {
    Log(name + " ncdestroy");
    CWnd::OnNcDestroy();
  }
  // Doesn't delete the object; the tests keep these windows on the stack or delete them
  // themselves.
  void PostNcDestroy() override { Log(name + " postncdestroy"); }
  bool failCreate = false;
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(DerivedWnd, BaseWnd)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_NCDESTROY()
  ON_WM_LBUTTONDOWN()
  ON_WM_RBUTTONUP()
  ON_WM_MOUSEMOVE()
  ON_WM_KEYDOWN()
  ON_WM_CHAR()
  ON_REGISTERED_MESSAGE(g_registeredProbe, OnRegistered)
END_MESSAGE_MAP()

class FocusWnd : public CWnd {
 public:
  std::string name;
  afx_msg void OnSetFocus(CWnd*) { Log(name + " setfocus"); }
  afx_msg void OnKillFocus(CWnd*) { Log(name + " killfocus"); }
  afx_msg LRESULT OnCaptureChanged(WPARAM, LPARAM) {
    Log(name + " capturechanged");
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(FocusWnd, CWnd)
  ON_WM_SETFOCUS()
  ON_WM_KILLFOCUS()
  ON_MESSAGE(WM_CAPTURECHANGED, OnCaptureChanged)
END_MESSAGE_MAP()

class ThreadWnd : public CWnd {
 public:
  // No lock is needed as long as the handler runs on the thread that reads this, which is just
  // what the test checks; the counter is atomic.
  std::thread::id handledOn;
  std::atomic<int> handled{0};
  afx_msg LRESULT OnProbe(WPARAM w, LPARAM) {
    handledOn = std::this_thread::get_id();
    // Adds the parameters up instead of counting calls: 2 and 3 make 5, so the sum shows that both
    // messages came.
    handled += static_cast<int>(w);
    return 5;
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(ThreadWnd, CWnd)
  ON_MESSAGE(WM_PROBE, OnProbe)
END_MESSAGE_MAP()

class MenuHost : public CWnd {
 public:
  // pWnd is the window that was clicked, not the one handling the message; its ID in the line
  // tells the two apart.
  afx_msg void OnContextMenu(CWnd* pWnd, CPoint pos) {
    Log("context from " + std::to_string(pWnd->GetDlgCtrlID()) + " at " + std::to_string(pos.x) + "," +
        std::to_string(pos.y));
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(MenuHost, CWnd)
  ON_WM_CONTEXTMENU()
END_MESSAGE_MAP()

class PaintWnd : public CWnd {
 public:
  int erased = 0, painted = 0;
  // TRUE says that the background is done, so no default erasing follows.
  afx_msg BOOL OnEraseBkgnd(CDC* pDC) {
    ++erased;
    return TRUE;
  }
  afx_msg void OnPaint() {
    // Needed although nothing is drawn: it marks the window as painted, without which WM_PAINT
    // would keep coming, and it has the background erased first.
    CPaintDC dc(this);
    ++painted;
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(PaintWnd, CWnd)
  ON_WM_ERASEBKGND()
  ON_WM_PAINT()
END_MESSAGE_MAP()

class WindowTest : public UiTest {
 protected:
  void SetUp() override { g_windowLog.clear(); }
};

TEST_F(WindowTest, MessagesReachTheMostDerivedHandlerWithTheirParameters) {
  // Has to come before the table below, which copies the variable's value.
  g_registeredProbe = RegisterWindowMessage("QuilmaraProbe");
  DerivedWnd wnd;
  ASSERT_TRUE(wnd.CreateEx(0, "PlainWindow", "w", WS_POPUP, CRect(0, 0, 200, 100), nullptr, 0));
  g_windowLog.clear();
  // MK_LBUTTON | MK_SHIFT is 1 + 4 = 5, and SIZE_MAXIMIZED is 2. The y of -3 travels in 16 bits
  // and has to come out signed, not as 65533. Handlers that return nothing yield 0.
  struct Case {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT result;
    const char* logged;  // null: nothing handled it
  } cases[] = {
      {WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, MAKELPARAM(5, -3), 0, "derived ldown 5 5,-3"},
      {WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(640, 480), 0, "base size 2 640x480"},
      {WM_PROBE, 3, 4, 11, "base probe 3 4"},
      {g_registeredProbe, 9, 0, 22, "registered 9"},
      {WM_RBUTTONUP, 0, MAKELPARAM(17, 1), 0, "derived rup 17"},
      {WM_USER + 2, 0, 0, 0, nullptr},
  };
  for (const Case& c : cases) {
    g_windowLog.clear();
    EXPECT_EQ(wnd.SendMessage(c.message, c.wParam, c.lParam), c.result) << c.message;
    if (c.logged) {
      EXPECT_EQ(g_windowLog, std::vector<std::string>{c.logged});
    } else {
      EXPECT_TRUE(g_windowLog.empty());
    }
  }
}

// Names are compared without regard to case, so two spellings give one number. Registered numbers
// lie in 0xC000 to 0xFFFF, apart from the WM_USER messages, and an empty name gets 0 as the sign
// of failure.
TEST_F(WindowTest, RegisteredMessagesAreProcessWideIdsByName) {
  const UINT a = RegisterWindowMessage("Kv_Refresh"), b = RegisterWindowMessage("KV_REFRESH");
  const UINT c = RegisterWindowMessage("Kv_Other");
  EXPECT_GE(a, 0xC000u);
  EXPECT_LE(a, 0xFFFFu);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  EXPECT_EQ(RegisterWindowMessage(""), 0u);
}

// Checks both directions of the numbering: a live window keeps its number, a destroyed one loses
// it both ways, and the number isn't given out again.
TEST_F(WindowTest, ThirtyTwoBitNumbersNameTheirWindowForItsLifeOnly) {
  CWnd first, second;
  ASSERT_TRUE(first.CreateEx(0, "STATIC", "eins", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
  ASSERT_TRUE(second.CreateEx(0, "STATIC", "zwei", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
  const ULONG one = HandleToULong(first.m_hWnd);
  const ULONG two = HandleToULong(second.m_hWnd);
  EXPECT_NE(one, 0u);
  EXPECT_NE(one, two);
  EXPECT_EQ(HandleToULong(first.m_hWnd), one);  // asked again: the same number
  EXPECT_EQ(ULongToHwnd(one), first.m_hWnd);
  EXPECT_EQ(ULongToHwnd(two), second.m_hWnd);
  // A copy, because destroying the window sets the object's own handle to null.
  const HWND gone = first.m_hWnd;
  first.DestroyWindow();
  EXPECT_EQ(ULongToHwnd(one), nullptr);
  EXPECT_EQ(HandleToULong(gone), 0u);
  EXPECT_EQ(ULongToHwnd(two), second.m_hWnd);
  // A window made later, even at the same address, never takes the old number.
  CWnd third;
  ASSERT_TRUE(third.CreateEx(0, "STATIC", "drei", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
  const ULONG three = HandleToULong(third.m_hWnd);
  EXPECT_NE(three, one);
  EXPECT_EQ(ULongToHwnd(one), nullptr);
  // Null and 0 stand for each other, so 0 is free to mean "no window".
  EXPECT_EQ(HandleToULong(HWND{}), 0u);
  EXPECT_EQ(ULongToHwnd(0), nullptr);
}

TEST_F(WindowTest, AHandleKeptPastItsWindowNamesNoOtherWindow) {
  // Windows made and destroyed in turn: a handle of one gone stays invalid while new ones come.
  std::vector<HWND> gone;
  for (int i = 0; i < 64; ++i) {
    CWnd w;
    ASSERT_TRUE(w.CreateEx(0, "STATIC", "w", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    // Checked before the new handle joins the list, or it would meet itself. Over the 64 rounds
    // that makes 0 + 1 + ... + 63 = 2016 comparisons.
    for (HWND old : gone) ASSERT_NE(old, w.m_hWnd);
    gone.push_back(w.m_hWnd);
    w.DestroyWindow();
    for (HWND old : gone) ASSERT_FALSE(IsWindow(old));
  }
}

// Follows a parent and a child from creation to destruction by the log, then tries two creations
// that must fail and leave no window.
TEST_F(WindowTest, CreationAndDestructionOrder) {
  auto* parent = new DerivedWnd;
  parent->name = "parent";
  ASSERT_TRUE(parent->CreateEx(0, nullptr, "P", WS_OVERLAPPEDWINDOW, CRect(0, 0, 300, 200), nullptr, 0));
  EXPECT_EQ(g_windowLog.front(), "create P");
  DerivedWnd child;
  child.name = "child";
  ASSERT_TRUE(child.Create(nullptr, "C", WS_CHILD | WS_VISIBLE, CRect(10, 20, 110, 70), parent, 42));
  // The rectangle gives left, top, right and bottom: 110 - 10 = 100 wide, 70 - 20 = 50 high. The 0
  // is SIZE_RESTORED.
  EXPECT_EQ(g_windowLog.back(), "child size 0 100x50");
  const HWND parentHandle = parent->m_hWnd, childHandle = child.m_hWnd;
  EXPECT_EQ(child.GetParent(), parent);
  EXPECT_EQ(parent->GetDlgItem(42), &child);
  EXPECT_EQ(child.GetDlgCtrlID(), 42);
  // Returns the ID it replaces; the parent must find the child under the new one right away.
  EXPECT_EQ(child.SetDlgCtrlID(43), 42);
  EXPECT_EQ(parent->GetDlgItem(43), &child);
  EXPECT_TRUE(parent->IsChild(&child));
  EXPECT_EQ(CWnd::FromHandle(childHandle), &child);

  g_windowLog.clear();
  parent->DestroyWindow();
  // WM_DESTROY goes parent first, WM_NCDESTROY children first; both objects are detached.
  EXPECT_EQ(g_windowLog, (std::vector<std::string>{"parent destroy", "child destroy", "child ncdestroy",
                                             "child postncdestroy", "parent ncdestroy", "parent postncdestroy"}));
  EXPECT_EQ(child.m_hWnd, nullptr);
  EXPECT_EQ(parent->m_hWnd, nullptr);
  EXPECT_FALSE(IsWindow(parentHandle));
  EXPECT_FALSE(IsWindow(childHandle));
  EXPECT_FALSE(::PostMessage(childHandle, WM_PROBE, 0, 0));
  // Only the object is still there at this point; its window is gone and PostNcDestroy left the
  // object alone.
  delete parent;

  DerivedWnd refused;
  refused.failCreate = true;
  EXPECT_FALSE(refused.CreateEx(0, nullptr, "R", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
  EXPECT_EQ(refused.m_hWnd, nullptr);
  // A child window needs a parent, so this fails. The object can be used again because the
  // destruction above detached it.
  EXPECT_FALSE(child.Create(nullptr, "orphan", WS_CHILD, CRect(0, 0, 1, 1), nullptr, 1));
}

// Notes each PreSubclassWindow with the window attached at that moment.
class SubclassNoting : public CWnd {
 public:
  // Keeps the handle and not a mere count, so a call made too early would show as a null entry.
  void PreSubclassWindow() override { attached.push_back(m_hWnd); }
  std::vector<HWND> attached;
};

TEST_F(WindowTest, SubclassingCallsPreSubclassWindowOnceAttached) {
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, "P", WS_POPUP, CRect(0, 0, 200, 100), nullptr, 0));
  CWnd first, second;
  ASSERT_TRUE(first.Create("BUTTON", "1", WS_CHILD, CRect(0, 0, 50, 20), &parent, 51));
  ASSERT_TRUE(second.Create("BUTTON", "2", WS_CHILD, CRect(0, 30, 50, 50), &parent, 52));
  // Detach leaves the window alive without an object, the state in which another object can
  // subclass it.
  const HWND firstHandle = first.Detach(), secondHandle = second.Detach();

  SubclassNoting created, byHandle, byId, missing;
  ASSERT_TRUE(created.Create(nullptr, "c", WS_CHILD, CRect(60, 0, 90, 20), &parent, 53));
  EXPECT_TRUE(created.attached.empty());  // creating is not subclassing
  EXPECT_TRUE(byHandle.SubclassWindow(firstHandle));
  EXPECT_EQ(byHandle.attached, std::vector<HWND>{firstHandle});
  EXPECT_TRUE(byId.SubclassDlgItem(52, &parent));
  EXPECT_EQ(byId.attached, std::vector<HWND>{secondHandle});
  EXPECT_EQ(CWnd::FromHandle(secondHandle), &byId);
  // No control has the ID 99, so nothing is attached and PreSubclassWindow isn't called, as
  // checked below.
  EXPECT_FALSE(missing.SubclassDlgItem(99, &parent));
  EXPECT_FALSE(byHandle.SubclassWindow(secondHandle));  // already attached to a window
  EXPECT_TRUE(missing.attached.empty());
  EXPECT_EQ(byHandle.attached.size(), 1u);
  parent.DestroyWindow();
}

TEST_F(WindowTest, TextIsWindows1252AtTheInterface) {
  CWnd wnd;
  // The literal is split because a hex escape takes in every hex digit after it: unsplit, the "c"
  // would become part of \xFC.
  ASSERT_TRUE(wnd.CreateEx(0, nullptr, "R\xFC" "cken", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
  CString text;
  wnd.GetWindowText(text);
  EXPECT_STREQ(text, "R\xFC" "cken");
  wnd.SetWindowText("Gr\xF6\xDF" "e \x80");
  // One byte for each character: G, r, \xF6, \xDF, e, blank and \x80 are 7. In UTF-8 the same text
  // would take 11.
  EXPECT_EQ(wnd.GetWindowTextLength(), 7);
  char small[4];
  // Four bytes hold three characters and the closing zero; the result counts the characters only.
  EXPECT_EQ(wnd.GetWindowText(small, sizeof small), 3);
  EXPECT_STREQ(small, "Gr\xF6");
}

TEST_F(WindowTest, GeometryStylesVisibilityAndEnabling) {
  CWnd parent, child;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, "p", WS_POPUP, CRect(100, 50, 400, 250), nullptr, 0));
  ASSERT_TRUE(child.Create(nullptr, "c", WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(10, 20, 110, 70), &parent, 1));
  CRect client;
  child.GetClientRect(&client);
  EXPECT_EQ(client, CRect(0, 0, 100, 50));
  CPoint origin(0, 0);
  child.ClientToScreen(&origin);
  CPoint parentOrigin(0, 0);
  parent.ClientToScreen(&parentOrigin);
  EXPECT_EQ(origin, parentOrigin + CSize(10, 20));
  CRect windowRect;
  child.GetWindowRect(&windowRect);
  // Brings the rectangle from screen to parent coordinates, so the checks don't depend on where
  // the parent really stands.
  parent.ScreenToClient(&windowRect);
  EXPECT_EQ(windowRect, CRect(10, 20, 110, 70));
  child.MoveWindow(5, 6, 30, 40);
  child.GetWindowRect(&windowRect);
  parent.ScreenToClient(&windowRect);
  // MoveWindow takes a width and a height, the rectangle a right and a bottom: 5 + 30 = 35 and 6 +
  // 40 = 46.
  EXPECT_EQ(windowRect, CRect(5, 6, 35, 46));

  EXPECT_EQ(child.GetStyle() & (WS_CHILD | WS_VISIBLE | WS_TABSTOP), DWORD(WS_CHILD | WS_VISIBLE | WS_TABSTOP));
  // A child is visible only while its parent is.
  EXPECT_FALSE(child.IsWindowVisible());
  parent.ShowWindow(SW_SHOW);
  EXPECT_TRUE(child.IsWindowVisible());
  child.ShowWindow(SW_HIDE);
  EXPECT_FALSE(child.IsWindowVisible());
  // ShowWindow changes the child's own style bit, whereas a hidden parent leaves it set.
  EXPECT_EQ(child.GetStyle() & WS_VISIBLE, 0u);
  // The first argument is removed, the second added.
  EXPECT_TRUE(child.ModifyStyle(WS_TABSTOP, WS_GROUP));
  EXPECT_EQ(child.GetStyle() & (WS_TABSTOP | WS_GROUP), DWORD(WS_GROUP));

  EXPECT_FALSE(child.EnableWindow(FALSE));  // was enabled
  EXPECT_FALSE(child.IsWindowEnabled());
  EXPECT_TRUE(child.EnableWindow(TRUE));  // was disabled
  EXPECT_EQ(child.GetStyle() & WS_DISABLED, 0u);
}

// Counts the clicks of its buttons.
class ClickCounter : public CWnd {
 public:
  // The high word carries the notification code. BN_CLICKED is 0, so a menu command would count as
  // well, but these windows have no menu.
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    if (HIWORD(wParam) == BN_CLICKED) ++clicks;
    return CWnd::OnCommand(wParam, lParam);
  }
  int clicks = 0;
};

// Both popups are owned by the owner and are not its children. Disabling it must not block the one
// that is enabled, and enabling it again must not revive the one disabled on its own.
TEST_F(WindowTest, WindowsOwnedByADisabledWindowKeepTakingInput) {
  CWnd owner;
  ClickCounter owned, disabled;
  ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_POPUP | WS_VISIBLE, CRect(0, 0, 200, 100), nullptr, 0));
  ASSERT_TRUE(owned.CreateEx(0, nullptr, "owned", WS_POPUP | WS_VISIBLE, CRect(10, 10, 110, 60), &owner, 0));
  ASSERT_TRUE(disabled.CreateEx(0, nullptr, "off", WS_POPUP | WS_VISIBLE, CRect(120, 10, 190, 60), &owner, 0));
  CButton button, other;
  ASSERT_TRUE(button.Create("OK", WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 20), &owned, 1));
  ASSERT_TRUE(other.Create("OK", WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 20), &disabled, 1));
  disabled.EnableWindow(FALSE);
  owner.EnableWindow(FALSE);
  EXPECT_FALSE(owner.IsWindowEnabled());
  EXPECT_TRUE(owned.IsWindowEnabled());
  uitest::Click(button.m_hWnd, POINT{5, 5});
  uitest::Click(other.m_hWnd, POINT{5, 5});
  EXPECT_EQ(owned.clicks, 1);
  EXPECT_EQ(disabled.clicks, 0);
  owner.EnableWindow(TRUE);
  EXPECT_FALSE(disabled.IsWindowEnabled());
  owned.DestroyWindow();
  disabled.DestroyWindow();
  owner.DestroyWindow();
}

// Notes the mouse and key messages it gets.
class InputCounter : public CWnd {
 public:
  // Counts ahead of the message map, so input is noticed even though no handler exists for it.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_LBUTTONDOWN || message == WM_MOUSEMOVE || message == WM_KEYDOWN) ++inputs;
    return CWnd::WindowProc(message, wParam, lParam);
  }
  int inputs = 0;
};

TEST_F(WindowTest, DisabledWindowAndItsChildrenTakeNoInput) {
  InputCounter window, child;
  ASSERT_TRUE(window.CreateEx(0, nullptr, "aus", WS_POPUP | WS_VISIBLE, CRect(0, 0, 200, 100), nullptr, 0));
  // Covers the right half of the window only, so the clicks at (5, 5) on the window itself don't
  // land on the child.
  ASSERT_TRUE(child.CreateEx(0, nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(100, 0, 200, 100), &window, 1));
  window.EnableWindow(FALSE);
  // The child is not disabled itself; it gets no input because its parent is.
  for (HWND target : {window.m_hWnd, child.m_hWnd}) {
    uitest::Click(target, POINT{5, 5});
    uitest::MouseMove(target, POINT{8, 8});
    uitest::TypeKey(target, 'A', "a");
  }
  EXPECT_EQ(window.inputs, 0);
  EXPECT_EQ(child.inputs, 0);
  window.EnableWindow(TRUE);
  uitest::Click(window.m_hWnd, POINT{5, 5});
  uitest::Click(child.m_hWnd, POINT{5, 5});
  EXPECT_EQ(window.inputs, 1);
  EXPECT_EQ(child.inputs, 1);
  window.DestroyWindow();
}

TEST_F(WindowTest, FocusAndCaptureMoveBetweenWindowsWithMessages) {
  FocusWnd top, a, b;
  a.name = "a";
  b.name = "b";
  ASSERT_TRUE(top.CreateEx(0, nullptr, "top", WS_POPUP | WS_VISIBLE, CRect(0, 0, 100, 100), nullptr, 0));
  ASSERT_TRUE(a.Create(nullptr, "a", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), &top, 1));
  ASSERT_TRUE(b.Create(nullptr, "b", WS_CHILD | WS_VISIBLE, CRect(20, 0, 30, 10), &top, 2));
  g_windowLog.clear();
  a.SetFocus();
  EXPECT_EQ(CWnd::GetFocus(), &a);
  // Returns the window that had the focus before. The loser hears of it first: "a killfocus"
  // stands ahead of "b setfocus".
  EXPECT_EQ(b.SetFocus(), &a);
  EXPECT_EQ(CWnd::GetFocus(), &b);
  EXPECT_EQ(g_windowLog, (std::vector<std::string>{"a setfocus", "a killfocus", "b setfocus"}));
  // Hiding or disabling the focus window takes the focus away.
  b.EnableWindow(FALSE);
  EXPECT_EQ(CWnd::GetFocus(), nullptr);

  EXPECT_EQ(a.SetCapture(), nullptr);
  EXPECT_EQ(CWnd::GetCapture(), &a);
  // Capture moves in the same way: the previous holder is returned and told that it lost the
  // capture. ReleaseCapture below tells the last holder too.
  EXPECT_EQ(b.SetCapture(), &a);
  EXPECT_EQ(g_windowLog.back(), "a capturechanged");
  ReleaseCapture();
  EXPECT_EQ(CWnd::GetCapture(), nullptr);
  EXPECT_EQ(g_windowLog.back(), "b capturechanged");
}

TEST_F(WindowTest, InputFromTheToolkitBecomesMouseAndKeyMessages) {
  DerivedWnd wnd;
  ASSERT_TRUE(wnd.CreateEx(0, nullptr, "in", WS_POPUP | WS_VISIBLE, CRect(0, 0, 200, 100), nullptr, 0));
  g_windowLog.clear();
  // Button and modifier arrive in one value: MK_LBUTTON | MK_CONTROL is 1 + 8 = 9.
  uitest::MouseDown(wnd, CPoint(12, 34), MK_LBUTTON, MK_CONTROL);
  uitest::MouseMove(wnd, CPoint(13, 35), MK_LBUTTON);
  // The key and its text come as two messages: 'A' as key 65, and \xE4 as character 228. The
  // release logs nothing, since DerivedWnd has no handler for it.
  uitest::KeyDown(wnd, 'A', "\xE4", MK_SHIFT);
  uitest::KeyUp(wnd, 'A', 0);
  EXPECT_EQ(g_windowLog, (std::vector<std::string>{"derived ldown 9 12,34", "move 1 13,35", "keydown 65 shift 1 rep 1",
                                             "char 228"}));
  EXPECT_GE(GetKeyState('A'), 0);  // released again
}

TEST_F(WindowTest, TimersTickUntilKilled) {
  BaseWnd wnd;
  ASSERT_TRUE(wnd.CreateEx(0, nullptr, "t", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
  g_windowLog.clear();
  EXPECT_EQ(wnd.SetTimer(7, 1), 7u);
  EXPECT_EQ(wnd.SetTimer(9, 1), 9u);
  auto count = [](const char* line) { return std::count(g_windowLog.begin(), g_windowLog.end(), std::string(line)); };
  // Two ticks each show that the timers repeat. This fixture sets no test clock, so the test waits
  // for them.
  ASSERT_TRUE(uitest::PumpUntil([&] { return count("timer 7") >= 2 && count("timer 9") >= 2; }));
  EXPECT_TRUE(wnd.KillTimer(7));
  // The second call finds no timer 7 left and says so.
  EXPECT_FALSE(wnd.KillTimer(7));
  // Handles ticks that were already queued when the timer was killed, so they don't count as late
  // ones below.
  uitest::PumpMessages();
  const auto sevens = count("timer 7");
  const auto nines = count("timer 9");
  // Two more ticks of timer 9 prove that enough time went by for timer 7 to have fired, had it
  // still been running.
  ASSERT_TRUE(uitest::PumpUntil([&] { return count("timer 9") >= nines + 2; }));
  EXPECT_EQ(count("timer 7"), sevens);
}

TEST_F(WindowTest, PostedAndSentMessagesFromAWorkerRunOnTheUiThread) {
  ThreadWnd wnd;
  ASSERT_TRUE(wnd.CreateEx(0, nullptr, "thread", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
  // The other threads get only the handle and never touch the CWnd object.
  const HWND h = wnd.m_hWnd;
  std::atomic<bool> posted{false};
  std::thread worker([&] {
    posted = ::PostMessage(h, WM_PROBE, 2, 0) && ::PostMessage(h, WM_PROBE, 3, 0);
  });
  // Joined before any pumping, so both messages are waiting in the queue and the check for 0 below
  // is certain.
  worker.join();
  ASSERT_TRUE(posted);
  EXPECT_EQ(wnd.handled, 0);  // queued, not handled on the worker
  ASSERT_TRUE(uitest::PumpUntil([&] { return wnd.handled == 5; }));
  EXPECT_EQ(wnd.handledOn, std::this_thread::get_id());

  std::atomic<LRESULT> sent{0};
  // SendMessage from another thread waits until this thread has handled the message. Joining
  // before the pump would therefore block both threads for good.
  std::thread sender([&] { sent = ::SendMessage(h, WM_PROBE, 10, 0); });
  // 5 from the posted messages and 10 from this one.
  ASSERT_TRUE(uitest::PumpUntil([&] { return wnd.handled == 15; }));
  sender.join();
  EXPECT_EQ(sent, 5);
  EXPECT_EQ(wnd.handledOn, std::this_thread::get_id());
}

}  // namespace

namespace {

TEST_F(WindowTest, PaintingRequestsReachOnEraseBkgndAndOnPaint) {
  PaintWnd wnd;
  ASSERT_TRUE(wnd.CreateEx(0, nullptr, "paint", WS_POPUP, CRect(0, 0, 40, 30), nullptr, 0));
  wnd.UpdateWindow();  // hidden: nothing to paint
  EXPECT_EQ(wnd.painted, 0);
  wnd.ShowWindow(SW_SHOW);
  uitest::PumpUntil([&] { return wnd.painted > 0; });
  // Showing a window may paint it more than once, so the checks below compare with this count and
  // not with a fixed number.
  const int before = wnd.painted;
  EXPECT_GT(before, 0);
  wnd.Invalidate();
  wnd.UpdateWindow();  // paints at once
  EXPECT_EQ(wnd.painted, before + 1);
  // Each paint erased the background exactly once.
  EXPECT_EQ(wnd.erased, wnd.painted);
}

}  // namespace

namespace {

// The child has no handler of its own, so the request goes up to the host while still naming the
// child. The position is in screen coordinates: (10 + 5, 20 + 6) = (15, 26) in the host, converted
// to the screen.
TEST_F(WindowTest, RightClickAsksForTheContextMenuUpThroughTheParents) {
  MenuHost host;
  CWnd child;
  ASSERT_TRUE(host.CreateEx(0, nullptr, "host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 100, 100), nullptr, 0));
  ASSERT_TRUE(child.Create(nullptr, "c", WS_CHILD | WS_VISIBLE, CRect(10, 20, 60, 60), &host, 9));
  g_windowLog.clear();
  uitest::Click(child, CPoint(5, 6), MK_RBUTTON);
  CPoint expected(15, 26);
  host.ClientToScreen(&expected);
  EXPECT_EQ(g_windowLog, std::vector<std::string>{"context from 9 at " + std::to_string(expected.x) + "," +
                                            std::to_string(expected.y)});
}

}  // namespace
