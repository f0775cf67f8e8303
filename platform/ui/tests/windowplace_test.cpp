/*
 * Checks where windows stand, how they are shown, stacked, framed, scrolled and dragged, and which
 * messages they get on the way. Handlers of the small window classes append lines to the shared
 * g_placeLog; a case clears it just before the action it looks at and then compares the whole log
 * or searches it. Expected rectangles are mostly worked out from the system metrics and the work
 * area, which the fixture resets around its cases. Mouse and key input is injected, and drags are
 * queued as a whole before PumpMessages runs them. The last case leaves this process and lets a
 * helper program check placement against an X server.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "platform/ui/menu.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/windowdc.h"
#include "platform/ui/windowplace.h"
#include "testsupport/buildtree.h"
#include "testsupport/childprocess.h"
#include "testsupport/tempfolder.h"
#include "testsupport/xserver.h"
#include "uifixture.h"

namespace {

// Several windows write here in order of arrival, so a case can check how their messages
// interleave. PlacedWnd and PaintedWnd put their name in front of each line to tell them apart.
std::vector<std::string> g_placeLog;

// A window that notes the placement messages it gets and can change or swallow some of them.
class PlacedWnd : public CWnd {
 public:
  std::string name = "w";
  bool logging = true;
  bool swallowSysCommand = false;
  // An x of -1 means no change; y is not looked at. A forced position with x = -1 therefore cannot
  // be tried.
  POINT forcedPosition{-1, -1};  // WM_WINDOWPOSCHANGING moves the window here instead
  POINT minTrack{-1, -1};        // WM_GETMINMAXINFO's smallest tracking size
  afx_msg void OnSize(UINT nType, int cx, int cy) {
    Note("size " + std::to_string(nType) + " " + std::to_string(cx) + "x" + std::to_string(cy));
  }
  afx_msg void OnMove(int x, int y) { Note("move " + std::to_string(x) + "," + std::to_string(y)); }
  afx_msg void OnWindowPosChanging(WINDOWPOS* wp) {
    Note("changing");
    // The sender reads the structure again after the message, so what is written here replaces the
    // position that was asked for: MoveWindow to 50, 50 ends at 5, 6.
    if (forcedPosition.x != -1) {
      wp->x = forcedPosition.x;
      wp->y = forcedPosition.y;
    }
    Default();
  }
  afx_msg void OnWindowPosChanged(WINDOWPOS*) {
    Note("changed");
    // The default handling of this message is what sends WM_MOVE and WM_SIZE. Without it those two
    // handlers would stay silent; with it their lines follow "changed" in the log.
    Default();
  }
  afx_msg void OnGetMinMaxInfo(MINMAXINFO* mmi) {
    // Raises the lower limit alone and leaves the other fields as the sender filled them in.
    if (minTrack.x != -1) mmi->ptMinTrackSize = minTrack;
  }
  afx_msg void OnShowWindow(BOOL bShow, UINT) { Note(bShow ? "show" : "hide"); }
  afx_msg void OnActivate(UINT nState, CWnd*, BOOL) { Note("activate " + std::to_string(nState)); }
  afx_msg void OnActivateApp(BOOL bActive, DWORD) { Note("app " + std::to_string(bActive)); }
  afx_msg void OnSysCommand(UINT nID, LPARAM) {
    Note("syscommand " + std::to_string(nID));
    // Without Default() the command is noted but not carried out, which lets a case tell a window
    // that was told from a window that changed.
    if (!swallowSysCommand) Default();
  }
  void Note(const std::string& line) {
    if (logging) g_placeLog.push_back(name + " " + line);
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(PlacedWnd, CWnd)
  ON_WM_SIZE()
  ON_WM_MOVE()
  ON_WM_WINDOWPOSCHANGING()
  ON_WM_WINDOWPOSCHANGED()
  ON_WM_GETMINMAXINFO()
  ON_WM_SHOWWINDOW()
  ON_WM_ACTIVATE()
  ON_WM_ACTIVATEAPP()
  ON_WM_SYSCOMMAND()
END_MESSAGE_MAP()

class WindowPlaceTest : public UiTest {
 protected:
  void SetUp() override {
    // Screen size and work area belong to the process, not to a window, so values set by another
    // case would shift the expected rectangles here.
    platform::ui::ResetSystemMetrics();
    g_placeLog.clear();
    // Menu choices an earlier case of the process queued and no menu took (a click that opened none) are
    // not this case's, nor the menus and dialogs it left.
    uitest::ClearScripts();
    uitest::TakePopupMenus();
    uitest::TakeUnexpectedDialogs();
  }
  void TearDown() override {
    // ScreensWorkAreaAndWindowsUnderPoints sets a screen of its own; putting the metrics back here
    // keeps that from reaching tests outside this fixture too.
    platform::ui::ResetSystemMetrics();
    UiTest::TearDown();
  }
  static WINDOWPLACEMENT Placement(CWnd& wnd) {
    WINDOWPLACEMENT wp{};
    // The length must be filled in before the call, since GetWindowPlacement refuses a record with
    // a wrong one.
    wp.length = sizeof wp;
    EXPECT_TRUE(wnd.GetWindowPlacement(&wp));
    return wp;
  }
  static CRect WindowRect(CWnd& wnd) {
    CRect r;
    wnd.GetWindowRect(&r);
    return r;
  }
  static CRect ClientRect(CWnd& wnd) {
    CRect r;
    wnd.GetClientRect(&r);
    return r;
  }
};

TEST_F(WindowPlaceTest, ShowCommandsKeepTheNormalRectangleAndRestoreThePreviousState) {
  PlacedWnd wnd;
  ASSERT_TRUE(wnd.CreateEx(0, nullptr, "Trend", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(100, 80, 500, 380), nullptr, 0));
  const CRect normal(100, 80, 500, 380);
  const RECT work = platform::ui::GetWorkArea();
  const int frame = GetSystemMetrics(SM_CXFRAME);
  // A maximised window reaches past the work area by its sizing border on all four sides. With a
  // border of 4 and a work area starting at 0, 0 its corner is at -4, -4.
  const CRect maximized(work.left - frame, work.top - frame, work.right + frame, work.bottom + frame);
  struct Step {
    int command;
    UINT showCmd;     // GetWindowPlacement's show command afterwards
    // Expected for a window minimised while it was maximised. The flag is what sends the first
    // SW_RESTORE back to maximised, while the later minimise from normal leaves it clear.
    bool restoredToMax;
  };
  // From normal: maximise, minimise, restore (back to maximised), restore (normal), minimise, restore.
  const Step steps[] = {{SW_SHOWMAXIMIZED, SW_SHOWMAXIMIZED, false}, {SW_SHOWMINIMIZED, SW_SHOWMINIMIZED, true},
                        {SW_RESTORE, SW_SHOWMAXIMIZED, false},      {SW_RESTORE, SW_SHOWNORMAL, false},
                        {SW_MINIMIZE, SW_SHOWMINIMIZED, false},     {SW_RESTORE, SW_SHOWNORMAL, false}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.command);
    // The steps share one window and each starts from the state the step before left, so their
    // order matters.
    wnd.ShowWindow(step.command);
    const WINDOWPLACEMENT wp = Placement(wnd);
    EXPECT_EQ(wp.length, 44u);
    EXPECT_EQ(wp.showCmd, step.showCmd);
    EXPECT_EQ((wp.flags & WPF_RESTORETOMAXIMIZED) != 0, step.restoredToMax);
    // The normal rectangle must survive all the states, since the last restore has nothing else to
    // go back to.
    EXPECT_EQ(CRect(wp.rcNormalPosition), normal);
    EXPECT_EQ(wnd.IsZoomed() != FALSE, step.showCmd == SW_SHOWMAXIMIZED);
    EXPECT_EQ(wnd.IsIconic() != FALSE, step.showCmd == SW_SHOWMINIMIZED);
    if (step.showCmd == SW_SHOWMAXIMIZED) {
      EXPECT_EQ(WindowRect(wnd), maximized);
    } else if (step.showCmd == SW_SHOWNORMAL) {
      EXPECT_EQ(WindowRect(wnd), normal);
    }
    EXPECT_EQ((wnd.GetStyle() & WS_MAXIMIZE) != 0, step.showCmd == SW_SHOWMAXIMIZED);
  }
  wnd.DestroyWindow();
}

TEST_F(WindowPlaceTest, PlacementRecordsApplyAndTravelAsTheir44Bytes) {
  PlacedWnd wnd;
  ASSERT_TRUE(wnd.CreateEx(0, nullptr, "Review", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 300, 200), nullptr, 0));
  WINDOWPLACEMENT wp{};
  wp.length = sizeof wp;
  wp.showCmd = SW_SHOWMAXIMIZED;
  wp.ptMinPosition = POINT{-1, -1};
  wp.ptMaxPosition = POINT{-1, -1};
  wp.rcNormalPosition = RECT{40, 50, 440, 350};
  ASSERT_TRUE(wnd.SetWindowPlacement(&wp));
  EXPECT_TRUE(wnd.IsZoomed());
  EXPECT_EQ(CRect(Placement(wnd).rcNormalPosition), CRect(40, 50, 440, 350));
  // Kept to show that the next call changes the stored normal rectangle and not the window on the
  // screen.
  const CRect maximized = WindowRect(wnd);

  // A new normal rectangle while maximised leaves the window where it is; SW_RESTORE then uses it.
  wp.rcNormalPosition = RECT{60, 70, 360, 270};
  ASSERT_TRUE(wnd.SetWindowPlacement(&wp));
  EXPECT_EQ(WindowRect(wnd), maximized);
  wnd.ShowWindow(SW_RESTORE);
  EXPECT_EQ(WindowRect(wnd), CRect(60, 70, 360, 270));

  // The record as stored (bytes) restores another window the same way; a wrong length is refused.
  wnd.ShowWindow(SW_SHOWMINIMIZED);
  // Three 4-byte fields, two points of 8 bytes and a rectangle of 16 make 12 + 16 + 16 = 44. The
  // layout must stay this size for stored records to be readable.
  unsigned char stored[44];
  // Taken while minimised, so the record holds both the minimised state and the normal rectangle
  // 60, 70, 360, 270. The second window first turns iconic and then restores to that rectangle,
  // not to the one it was created with.
  const WINDOWPLACEMENT out = Placement(wnd);
  std::memcpy(stored, &out, sizeof stored);
  wnd.DestroyWindow();

  PlacedWnd other;
  ASSERT_TRUE(other.CreateEx(0, nullptr, "Review", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(5, 5, 105, 105), nullptr, 0));
  WINDOWPLACEMENT in{};
  std::memcpy(&in, stored, sizeof in);
  ASSERT_TRUE(other.SetWindowPlacement(&in));
  EXPECT_TRUE(other.IsIconic());
  other.ShowWindow(SW_RESTORE);
  EXPECT_EQ(WindowRect(other), CRect(60, 70, 360, 270));
  // Both directions check the length field: 40 is refused when setting and 43 when reading, so a
  // short record is not partly used.
  in.length = 40;
  EXPECT_FALSE(other.SetWindowPlacement(&in));
  WINDOWPLACEMENT shortRecord{};
  shortRecord.length = 43;
  EXPECT_FALSE(other.GetWindowPlacement(&shortRecord));
  other.DestroyWindow();
}

TEST_F(WindowPlaceTest, SetWindowPosSendsItsMessagesAndTheHandlersChangesApply) {
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, "p", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 300), nullptr, 0));
  PlacedWnd child;
  child.name = "c";
  ASSERT_TRUE(child.Create(nullptr, "c", WS_CHILD | WS_VISIBLE | WS_THICKFRAME, CRect(10, 10, 210, 110), &parent, 1));
  child.minTrack = POINT{150, 60};
  g_placeLog.clear();
  // The child was already 200 x 100 (210 - 10 by 110 - 10), so this call just moves it and the log
  // holds no size line. WM_MOVE reports the client area's corner, hence the border added to 20 and
  // 30.
  child.SetWindowPos(nullptr, 20, 30, 200, 100, SWP_NOZORDER | SWP_NOACTIVATE);
  // The client area lies inside the sizing border.
  const int b = GetSystemMetrics(SM_CXFRAME);
  EXPECT_EQ(g_placeLog, (std::vector<std::string>{"c changing", "c changed", "c move " + std::to_string(20 + b) + "," +
                                                                            std::to_string(30 + b)}));

  struct Case {
    const char* what;
    int x, y, cx, cy;
    UINT flags;
    CRect expected;
    std::vector<std::string> log;
  };
  // The cases run in order on one window that stands at 20, 30. The first gives 20 + 180 = 200 and
  // 30 + 90 = 120. The second asks for 20 x 20, which minTrack raises to 150 x 60, so it ends at
  // 170, 90. The size lines give the client area, smaller by the border on both sides. The last
  // one passes values that its flags tell the call to ignore.
  const Case cases[] = {
      {"size only", 0, 0, 180, 90, SWP_NOMOVE, CRect(20, 30, 200, 120), {"c changing", "c changed", "c size 0 " + std::to_string(180 - 2 * b) + "x" + std::to_string(90 - 2 * b)}},
      {"kept to the tracking size", 0, 0, 20, 20, SWP_NOMOVE, CRect(20, 30, 170, 90),
       {"c changing", "c changed", "c size 0 " + std::to_string(150 - 2 * b) + "x" + std::to_string(60 - 2 * b)}},
      {"nothing changes", 1, 1, 1, 1, SWP_NOMOVE | SWP_NOSIZE, CRect(20, 30, 170, 90), {"c changing", "c changed"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_placeLog.clear();
    child.SetWindowPos(nullptr, c.x, c.y, c.cx, c.cy, c.flags | SWP_NOZORDER | SWP_NOACTIVATE);
    CRect r = WindowRect(child);
    // GetWindowRect answers in screen coordinates, while a child's position is given in its
    // parent's client coordinates.
    parent.ScreenToClient(&r);
    EXPECT_EQ(r, c.expected);
    EXPECT_EQ(g_placeLog, c.log);
  }
  // The handler of WM_WINDOWPOSCHANGING moves the window elsewhere.
  child.forcedPosition = POINT{5, 6};
  // The size equals the one the child already has, so only the position is at stake here.
  child.MoveWindow(50, 50, 150, 60);
  CRect r = WindowRect(child);
  parent.ScreenToClient(&r);
  EXPECT_EQ(r.TopLeft(), CPoint(5, 6));
  parent.DestroyWindow();
}

TEST_F(WindowPlaceTest, StackingAndActivationOfTopLevelWindows) {
  PlacedWnd a, b;
  a.name = "a";
  b.name = "b";
  ASSERT_TRUE(a.CreateEx(0, nullptr, "a", WS_POPUP, CRect(0, 0, 100, 100), nullptr, 0));
  ASSERT_TRUE(b.CreateEx(0, nullptr, "b", WS_POPUP, CRect(50, 50, 150, 150), nullptr, 0));
  g_placeLog.clear();
  a.ShowWindow(SW_SHOW);
  // The second window takes the activation over: a gets its WM_ACTIVATE 0 before b gets its 1.
  // WM_ACTIVATEAPP does not come again, because the process has been active since a was shown.
  b.ShowWindow(SW_SHOW);
  EXPECT_EQ(::GetActiveWindow(), b.m_hWnd);
  // Every window of the process learns that it became active.
  EXPECT_EQ(g_placeLog, (std::vector<std::string>{"a changing", "a show", "b app 1", "a app 1", "a activate 1", "a changed",
                                             "b changing", "b show", "a activate 0", "b activate 1", "b changed"}));
  EXPECT_EQ(::GetWindow(b, GW_HWNDNEXT), a.m_hWnd);
  // The point lies in both windows, a covering 0 to 100 and b 50 to 150, so the answer tells which
  // one is on top.
  EXPECT_EQ(::WindowFromPoint(POINT{60, 60}), b.m_hWnd);

  // Raised without activation: a stands above b, b stays active.
  g_placeLog.clear();
  EXPECT_TRUE(::SetWindowPos(a, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE));
  EXPECT_EQ(::GetWindow(a, GW_HWNDNEXT), b.m_hWnd);
  EXPECT_EQ(::GetActiveWindow(), b.m_hWnd);
  EXPECT_EQ(::WindowFromPoint(POINT{60, 60}), a.m_hWnd);
  EXPECT_EQ(g_placeLog, (std::vector<std::string>{"a changing", "a changed"}));

  // A topmost window stays above a normal one that is raised, until it is made normal again.
  ::SetWindowPos(b, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
  EXPECT_TRUE(b.GetExStyle() & WS_EX_TOPMOST);
  // This also activates a, yet b stays above it: activation and stacking are separate, and the
  // topmost group comes first.
  a.BringWindowToTop();
  EXPECT_EQ(::GetActiveWindow(), a.m_hWnd);
  EXPECT_EQ(::GetWindow(b, GW_HWNDNEXT), a.m_hWnd);
  ::SetWindowPos(b, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
  EXPECT_FALSE(b.GetExStyle() & WS_EX_TOPMOST);
  ::SetWindowPos(b, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
  EXPECT_EQ(::GetWindow(a, GW_HWNDNEXT), b.m_hWnd);

  // Hidden by a zero-sized move with only SWP_HIDEWINDOW: the other window becomes active.
  g_placeLog.clear();
  // Neither SWP_NOMOVE nor SWP_NOSIZE is given, so the same call also shrinks the window to 0 x 0.
  // That explains the size line at the end of the log; no move line appears because a already
  // stood at 0, 0.
  EXPECT_TRUE(::SetWindowPos(a, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW));
  EXPECT_FALSE(a.IsWindowVisible());
  EXPECT_EQ(::GetActiveWindow(), b.m_hWnd);
  EXPECT_EQ(g_placeLog, (std::vector<std::string>{"a changing", "a hide", "a activate 0", "b activate 1", "a changed",
                                             "a size 0 0x0"}));
  a.DestroyWindow();
  g_placeLog.clear();
  // With a gone, b is the last window. Nothing can take the activation over, so b loses it and the
  // process becomes inactive as well.
  b.DestroyWindow();
  EXPECT_EQ(::GetActiveWindow(), nullptr);
  EXPECT_EQ(g_placeLog, (std::vector<std::string>{"b activate 0", "b app 0"}));
}

TEST_F(WindowPlaceTest, FramesFollowTheStylesAndTheMetrics) {
  const int caption = GetSystemMetrics(SM_CYCAPTION), frame = GetSystemMetrics(SM_CXFRAME);
  PlacedWnd wnd;
  ASSERT_TRUE(wnd.CreateEx(0, nullptr, "f", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(100, 100, 500, 400), nullptr, 0));
  CRect adjusted(0, 0, 400, 300);
  ::AdjustWindowRectEx(&adjusted, WS_OVERLAPPEDWINDOW, FALSE, 0);
  const CRect client = ClientRect(wnd);
  EXPECT_EQ(WindowRect(wnd), CRect(100, 100, 500, 400));
  // AdjustWindowRectEx adds to a client size what the frame takes from a window of that size. With
  // a frame of 4 the client width is 392 and the adjusted one 408, and 392 + 408 - 400 = 400.
  EXPECT_EQ(client.Width() + adjusted.Width() - 400, 400);
  EXPECT_EQ(client.Height() + adjusted.Height() - 300, 300);
  EXPECT_EQ(client, CRect(0, 0, 400 - 2 * frame, 300 - 2 * frame - caption));

  // Without caption and sizing border the client area takes the whole window, and back.
  wnd.ModifyStyle(WS_CAPTION | WS_THICKFRAME, 0, SWP_FRAMECHANGED);
  EXPECT_EQ(WindowRect(wnd), CRect(100, 100, 500, 400));
  EXPECT_EQ(ClientRect(wnd), CRect(0, 0, 400, 300));
  wnd.ModifyStyle(0, WS_CAPTION | WS_THICKFRAME, SWP_FRAMECHANGED);
  // SWP_FRAMECHANGED makes the window work out its client area again; the style bits by themselves
  // do not move its edges.
  EXPECT_EQ(ClientRect(wnd), client);
  // A menu bar takes its height from the client area as well.
  HMENU menu = CreateMenu();
  ASSERT_TRUE(::SetMenu(wnd, menu));
  EXPECT_EQ(::GetMenu(wnd), menu);
  EXPECT_EQ(ClientRect(wnd).Height(), client.Height() - GetSystemMetrics(SM_CYMENU));
  ASSERT_TRUE(::SetMenu(wnd, nullptr));
  EXPECT_EQ(ClientRect(wnd), client);
  // A menu still attached is destroyed along with its window. This one was taken off before, so it
  // has to be destroyed by hand.
  DestroyMenu(menu);

  // A window context starts at the window's top-left corner: its client origin is past the frame.
  {
    CWindowDC dc(&wnd);
    // In window coordinates this point is the first client pixel, so the client context below must
    // find it at 0, 0.
    dc.SetPixel(frame, frame + caption, RGB(255, 0, 0));
  }
  {
    CClientDC dc(&wnd);
    EXPECT_EQ(dc.GetPixel(0, 0), RGB(255, 0, 0));
  }
  // Tool windows have the small caption.
  CRect tool(0, 0, 100, 100);
  ::AdjustWindowRectEx(&tool, WS_POPUP | WS_CAPTION, FALSE, WS_EX_TOOLWINDOW | WS_EX_CLIENTEDGE);
  // The fixed frame takes 3 pixels and the client edge 2 more, so each side grows by 5 and 100
  // becomes 105. The top grows by the small caption as well.
  EXPECT_EQ(tool, CRect(-3 - 2, -3 - 2 - GetSystemMetrics(SM_CYSMCAPTION), 105, 105));
  wnd.DestroyWindow();
}

TEST_F(WindowPlaceTest, ScreensWorkAreaAndWindowsUnderPoints) {
  platform::ui::SetScreen(1280, 1024, 96);
  // The work area is 40 rows shorter than the screen, so a call that mixes up the two gives a
  // wrong bottom edge.
  platform::ui::SetWorkArea(RECT{0, 0, 1280, 984});
  struct Case {
    RECT rect;
    DWORD flags;
    bool found;
  };
  const Case cases[] = {{{1300, 0, 1400, 100}, MONITOR_DEFAULTTONULL, false},
                        {{1200, 0, 1400, 100}, MONITOR_DEFAULTTONULL, true},
                        {{-50, -50, 0, 0}, MONITOR_DEFAULTTONULL, false},
                        {{1300, 0, 1400, 100}, MONITOR_DEFAULTTONEAREST, true},
                        {{1300, 0, 1400, 100}, MONITOR_DEFAULTTOPRIMARY, true}};
  // Right and bottom edges do not belong to a rectangle. The one from -50 to 0 merely touches the
  // screen and finds no monitor, while the one from 1200 to 1400 shares 80 columns with it. The
  // last two flags supply a monitor even for a rectangle outside.
  for (const Case& c : cases) EXPECT_EQ(::MonitorFromRect(&c.rect, c.flags) != nullptr, c.found) << c.rect.left;
  const HMONITOR monitor = ::MonitorFromPoint(POINT{10, 10}, MONITOR_DEFAULTTONULL);
  ASSERT_NE(monitor, nullptr);
  // The columns run from 0 to 1279, so 1280 is the first one outside.
  EXPECT_EQ(::MonitorFromPoint(POINT{1280, 10}, MONITOR_DEFAULTTONULL), nullptr);
  MONITORINFO mi{};
  mi.cbSize = sizeof mi;
  ASSERT_TRUE(::GetMonitorInfo(monitor, &mi));
  EXPECT_EQ(CRect(mi.rcMonitor), CRect(0, 0, 1280, 1024));
  EXPECT_EQ(CRect(mi.rcWork), CRect(0, 0, 1280, 984));
  // As with placement records, the size field is checked: 8 fits no known form of the structure
  // and the call fails.
  mi.cbSize = 8;
  EXPECT_FALSE(::GetMonitorInfo(monitor, &mi));
  RECT work{};
  ASSERT_TRUE(::SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0));
  EXPECT_EQ(CRect(work), CRect(0, 0, 1280, 984));
  RECT desktop{};
  ::GetClientRect(::GetDesktopWindow(), &desktop);
  EXPECT_EQ(CRect(desktop), CRect(0, 0, 1280, 1024));

  CWnd parent, child;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, "p", WS_POPUP | WS_VISIBLE, CRect(1300, 10, 1400, 110), nullptr, 0));
  // The window starts at x = 1300, right of the 1280 columns, and so is on no monitor until it is
  // moved.
  EXPECT_EQ(::MonitorFromWindow(parent, MONITOR_DEFAULTTONULL), nullptr);
  ASSERT_TRUE(child.Create(nullptr, "c", WS_CHILD | WS_VISIBLE, CRect(10, 10, 40, 40), &parent, 1));
  parent.MoveWindow(100, 100, 100, 100);
  EXPECT_EQ(::MonitorFromWindow(parent, MONITOR_DEFAULTTONULL), monitor);
  // The parent now stands at 100, 100 and the child at 10, 10 inside it, so the child covers 110
  // to 140 on the screen. 120 hits the child and 105 the parent.
  EXPECT_EQ(::WindowFromPoint(POINT{120, 120}), child.m_hWnd);
  EXPECT_EQ(::WindowFromPoint(POINT{105, 105}), parent.m_hWnd);
  EXPECT_EQ(::ChildWindowFromPoint(parent, POINT{20, 20}), child.m_hWnd);
  child.ShowWindow(SW_HIDE);
  EXPECT_EQ(::WindowFromPoint(POINT{120, 120}), parent.m_hWnd);
  EXPECT_EQ(::ChildWindowFromPoint(parent, POINT{20, 20}), child.m_hWnd);  // hidden children count
  EXPECT_EQ(::ChildWindowFromPoint(parent, POINT{5, 5}), parent.m_hWnd);
  // A point outside the parent gives null, while one inside it but beside the child gives the
  // parent itself.
  EXPECT_EQ(::ChildWindowFromPoint(parent, POINT{500, 5}), nullptr);
  parent.DestroyWindow();
}

class Tracker : public CWnd {
 public:
  std::vector<CPoint> moves;
  afx_msg void OnMouseMove(UINT, CPoint point) { moves.push_back(point); }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(Tracker, CWnd)
  ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

TEST_F(WindowPlaceTest, PointerConfinementLastsWhileTheCaptureDoes) {
  Tracker wnd;
  ASSERT_TRUE(wnd.CreateEx(0, nullptr, "t", WS_POPUP | WS_VISIBLE, CRect(100, 100, 400, 300), nullptr, 0));
  // Without a capture nothing is confined.
  const CRect clip(150, 150, 200, 200);
  ::ClipCursor(&clip);
  CRect now;
  ::GetClipCursor(&now);
  // With no confinement in force the answer is the whole virtual screen, which shows that the
  // ClipCursor call above had no effect.
  EXPECT_EQ(now, CRect(0, 0, GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN)));

  wnd.SetCapture();
  ::ClipCursor(&clip);
  ::GetClipCursor(&now);
  EXPECT_EQ(now, clip);
  // Client 250, 10 is screen 350, 110. The clip runs from 150 up to but not including 200, so the
  // pointer is held at 199, 150, which the window sees as 99, 50.
  uitest::MouseMove(wnd, POINT{250, 10});
  ASSERT_FALSE(wnd.moves.empty());
  EXPECT_EQ(wnd.moves.back(), CPoint(99, 50));  // screen (199, 150)
  POINT cursor{};
  ::GetCursorPos(&cursor);
  EXPECT_EQ(CPoint(cursor), CPoint(199, 150));
  ::SetCursorPos(0, 0);
  ::GetCursorPos(&cursor);
  // The clip also holds a pointer set by the program: 0, 0 becomes the clip's nearest corner.
  EXPECT_EQ(CPoint(cursor), CPoint(150, 150));

  ::ReleaseCapture();
  ::GetClipCursor(&now);
  EXPECT_NE(now, clip);
  uitest::MouseMove(wnd, POINT{250, 10});
  // With the capture released the same move arrives at the place it was aimed at.
  EXPECT_EQ(wnd.moves.back(), CPoint(250, 10));
  ::SetCursorPos(5, 6);
  ::GetCursorPos(&cursor);
  EXPECT_EQ(CPoint(cursor), CPoint(5, 6));
  wnd.DestroyWindow();
}

TEST_F(WindowPlaceTest, SystemCommandsReachTheWindowBeforeTheyAreCarriedOut) {
  PlacedWnd wnd;
  ASSERT_TRUE(wnd.CreateEx(0, nullptr, "s", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(10, 10, 310, 210), nullptr, 0));
  struct Case {
    UINT command;
    bool swallowed;
    bool zoomed;
    bool iconic;
  };
  // The caption's double-click forms first, then the plain codes.
  const Case cases[] = {{0xF032, true, false, false}, {0xF032, false, true, false}, {0xF122, true, true, false},
                        {0xF122, false, false, false}, {SC_MINIMIZE, false, false, true}, {SC_RESTORE, false, false, false},
                        {SC_MAXIMIZE, false, true, false}};
  // The cases share one window, so a swallowed command must leave the state of the case before:
  // the swallowed 0xF122 finds the window maximised and leaves it so. The double-click forms
  // differ from SC_MAXIMIZE and SC_RESTORE in the low four bits alone, so the window has to carry
  // them out alike.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    wnd.swallowSysCommand = c.swallowed;
    g_placeLog.clear();
    wnd.SendMessage(WM_SYSCOMMAND, c.command, 0);
    ASSERT_FALSE(g_placeLog.empty());
    // The command must be the first line, ahead of the placement messages, for a handler to be
    // able to stop the change.
    EXPECT_EQ(g_placeLog.front(), "w syscommand " + std::to_string(c.command));
    EXPECT_EQ(wnd.IsZoomed() != FALSE, c.zoomed);
    EXPECT_EQ(wnd.IsIconic() != FALSE, c.iconic);
  }
  // Closing goes through WM_CLOSE.
  wnd.swallowSysCommand = false;
  wnd.SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
  // The default handling of WM_CLOSE destroys the window, which clears the handle in the CWnd
  // object.
  EXPECT_EQ(wnd.m_hWnd, nullptr);
}

TEST_F(WindowPlaceTest, TheWindowManagersChangesComeAsSystemCommandsFirst) {
  struct Case {
    DWORD style;
    int change;         // what the window manager does
    UINT command;       // what the window is told
    bool swallowed;
    int showCmd;        // the placement's show command afterwards
  };
  // Without a maximise box the window manager offers no button for it: a maximise comes from a
  // double-click on the caption.
  const Case cases[] = {
      {WS_OVERLAPPEDWINDOW, SW_MAXIMIZE, SC_MAXIMIZE, false, SW_SHOWMAXIMIZED},
      {WS_OVERLAPPEDWINDOW, SW_MAXIMIZE, SC_MAXIMIZE, true, SW_SHOWNORMAL},
      {WS_OVERLAPPEDWINDOW & ~WS_MAXIMIZEBOX, SW_MAXIMIZE, 0xF032, true, SW_SHOWNORMAL},
      {WS_OVERLAPPEDWINDOW & ~WS_MAXIMIZEBOX, SW_MAXIMIZE, 0xF032, false, SW_SHOWMAXIMIZED},
      {WS_OVERLAPPEDWINDOW, SW_MINIMIZE, SC_MINIMIZE, false, SW_SHOWMINIMIZED},
      {WS_OVERLAPPEDWINDOW, SW_MINIMIZE, SC_MINIMIZE, true, SW_SHOWNORMAL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    SCOPED_TRACE(c.swallowed);
    // A new window for each case keeps an accepted change from carrying over into the next.
    PlacedWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, "s", c.style | WS_VISIBLE, CRect(10, 10, 310, 210), nullptr, 0));
    wnd.swallowSysCommand = c.swallowed;
    g_placeLog.clear();
    uitest::WindowManagerShow(wnd, c.change);
    uitest::PumpMessages();
    ASSERT_FALSE(g_placeLog.empty());
    // Exactly one command is wanted. When the window carries the change out itself, that must not
    // come back as a second one.
    EXPECT_EQ(std::count(g_placeLog.begin(), g_placeLog.end(), "w syscommand " + std::to_string(c.command)), 1);
    EXPECT_EQ(Placement(wnd).showCmd, UINT(c.showCmd));
    // A change the window refused leaves it where it was.
    if (c.showCmd == SW_SHOWNORMAL) {
      EXPECT_EQ(WindowRect(wnd), CRect(10, 10, 310, 210));
    } else if (c.showCmd == SW_SHOWMAXIMIZED) {
      const RECT work = platform::ui::GetWorkArea();
      const int frame = GetSystemMetrics(SM_CXFRAME);
      EXPECT_EQ(WindowRect(wnd), CRect(work.left - frame, work.top - frame, work.right + frame, work.bottom + frame));
    }
    wnd.DestroyWindow();
  }
}

// A window that notes its painting.
class PaintedWnd : public CWnd {
 public:
  std::string name = "p";
  afx_msg void OnPaint() {
    // Constructing CPaintDC validates the update region. Without it WM_PAINT would be sent again
    // and again, and the log would fill up.
    CPaintDC dc(this);
    g_placeLog.push_back(name + " paint");
  }
  afx_msg LRESULT OnNcPaint(WPARAM, LPARAM) {
    g_placeLog.push_back(name + " ncpaint");
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(PaintedWnd, CWnd)
  ON_WM_PAINT()
  ON_MESSAGE(WM_NCPAINT, OnNcPaint)
END_MESSAGE_MAP()

TEST_F(WindowPlaceTest, ScrollingMovesPixelsAndInvalidatesWhatItUncovers) {
  PaintedWnd wnd;
  ASSERT_TRUE(wnd.CreateEx(0, nullptr, "s", WS_POPUP | WS_VISIBLE, CRect(0, 0, 100, 60), nullptr, 0));
  wnd.UpdateWindow();
  {
    CClientDC dc(&wnd);
    dc.FillSolidRect(0, 5, 100, 1, RGB(255, 0, 0));
    dc.FillSolidRect(0, 55, 100, 1, RGB(0, 0, 255));
  }
  // Leaves nothing pending, so that the update region after the scroll comes from the next
  // rectangle and the scroll alone.
  wnd.ValidateRect(nullptr);
  const CRect stillInvalid(0, 20, 10, 30);
  wnd.InvalidateRect(&stillInvalid, FALSE);
  // All rows move down by 10: the red line goes from 5 to 15, and the blue one would land on 65,
  // outside the 60 rows. The pending rectangle travels along from 20 to 30 down to 30 to 40, and
  // rows 0 to 10 are uncovered.
  wnd.ScrollWindow(0, 10);
  {
    CClientDC dc(&wnd);
    EXPECT_EQ(dc.GetPixel(3, 15), RGB(255, 0, 0));
    EXPECT_NE(dc.GetPixel(3, 55), RGB(0, 0, 255));  // scrolled over by the rows above it
  }
  // The uncovered strip and the invalid part, moved along, are what is left to paint.
  CRgn update, expected, moved;
  update.CreateRectRgn(0, 0, 0, 0);
  expected.CreateRectRgn(0, 0, 100, 10);
  moved.CreateRectRgn(0, 30, 10, 40);
  expected.CombineRgn(&expected, &moved, RGN_OR);
  // Two rectangles that do not touch make a complex region; a single bounding rectangle would hide
  // a wrong answer.
  EXPECT_EQ(wnd.GetUpdateRgn(&update), COMPLEXREGION);
  EXPECT_TRUE(update.EqualRgn(&expected));

  // Upwards inside a clip rectangle: only the clip changes, and ScrollWindowEx hands the strip back.
  wnd.ValidateRect(nullptr);
  const CRect clip(0, 0, 50, 60);
  CRect strip;
  // The lower 10 rows of the clip, 50 to 60 across columns 0 to 50, are uncovered. That is one
  // rectangle, so the result is SIMPLEREGION. No flags are passed, so nothing becomes invalid and
  // the caller has to paint the strip itself.
  EXPECT_EQ(wnd.ScrollWindowEx(0, -10, nullptr, &clip, nullptr, &strip, 0), SIMPLEREGION);
  EXPECT_EQ(strip, CRect(0, 50, 50, 60));
  CRect nothing;
  EXPECT_FALSE(wnd.GetUpdateRect(&nothing));  // without SW_INVALIDATE
  {
    CClientDC dc(&wnd);
    EXPECT_EQ(dc.GetPixel(3, 5), RGB(255, 0, 0));    // moved up from row 15
    EXPECT_NE(dc.GetPixel(3, 15), RGB(255, 0, 0));
    EXPECT_EQ(dc.GetPixel(60, 15), RGB(255, 0, 0));  // outside the clip nothing moved
  }
  wnd.DestroyWindow();
}

TEST_F(WindowPlaceTest, RedrawingRegionsFramesChildrenAndSwitchedOffDrawing) {
  PaintedWnd parent, child;
  child.name = "c";
  ASSERT_TRUE(parent.CreateEx(0, nullptr, "p", WS_POPUP | WS_VISIBLE, CRect(0, 0, 200, 100), nullptr, 0));
  ASSERT_TRUE(child.Create(nullptr, "c", WS_CHILD | WS_VISIBLE, CRect(100, 0, 150, 50), &parent, 1));
  parent.UpdateWindow();
  parent.ValidateRect(nullptr);
  child.ValidateRect(nullptr);
  g_placeLog.clear();

  // An L-shaped region: exactly it is left to paint, and the frame is painted before it.
  CRgn shape, leg, update;
  shape.CreateRectRgn(0, 0, 40, 10);
  leg.CreateRectRgn(0, 10, 10, 40);
  shape.CombineRgn(&shape, &leg, RGN_OR);
  update.CreateRectRgn(0, 0, 0, 0);
  // RDW_FRAME marks the frame for painting but paints nothing yet: the log stays empty until
  // UpdateWindow.
  parent.RedrawWindow(nullptr, &shape, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
  EXPECT_EQ(parent.GetUpdateRgn(&update), COMPLEXREGION);
  EXPECT_TRUE(update.EqualRgn(&shape));
  EXPECT_TRUE(g_placeLog.empty());
  parent.UpdateWindow();
  EXPECT_EQ(g_placeLog, (std::vector<std::string>{"p ncpaint", "p paint"}));

  // With the children: the part of the region over the child is the child's, painted by UpdateNow.
  g_placeLog.clear();
  const CRect across(90, 10, 120, 20);
  // The rectangle runs from 90 to 120 and the child starts at 100, so the child's share is 100 to
  // 120, which is 0 to 20 in its own coordinates.
  parent.RedrawWindow(&across, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
  CRect childUpdate;
  EXPECT_TRUE(child.GetUpdateRect(&childUpdate));
  EXPECT_EQ(childUpdate, CRect(0, 10, 20, 20));
  // UpdateWindow of the parent paints the child too.
  parent.UpdateWindow();
  EXPECT_EQ(g_placeLog, (std::vector<std::string>{"p paint", "c paint"}));

  // Validating takes a region away again.
  CRgn part;
  part.CreateRectRgn(0, 0, 10, 10);
  parent.InvalidateRgn(&shape);
  // Takes the 10 x 10 corner out of the L shape; what is left to paint must equal the shape less
  // that square.
  parent.ValidateRgn(&part);
  CRgn rest;
  rest.CreateRectRgn(0, 0, 0, 0);
  rest.CombineRgn(&shape, &part, RGN_DIFF);
  parent.GetUpdateRgn(&update);
  EXPECT_TRUE(update.EqualRgn(&rest));

  // Switched-off drawing keeps what became invalid and paints it when switched on.
  g_placeLog.clear();
  parent.SetRedraw(FALSE);
  parent.Invalidate();
  parent.UpdateWindow();
  EXPECT_TRUE(g_placeLog.empty());
  parent.SetRedraw(TRUE);
  parent.UpdateWindow();
  EXPECT_EQ(g_placeLog, (std::vector<std::string>{"p paint"}));
  parent.DestroyWindow();
}

// A list box that keeps a header band above its rows in its non-client area.
class HeaderList : public CWnd {
 public:
  int header = 20;
  afx_msg void OnNcCalcSize(BOOL calcValid, NCCALCSIZE_PARAMS* params) {
    // The first rectangle comes in as the window's and goes out as the client area. Lowering its
    // top before the base class takes off its own borders reserves the band above the rows.
    params->rgrc[0].top += header;
    CWnd::OnNcCalcSize(calcValid, params);
  }
  afx_msg void OnNcPaint() {
    // The control's own frame is painted first, so that it cannot cover the band.
    CWnd::OnNcPaint();
    // A window context is needed here, since a client context starts below the band and cannot
    // reach it.
    CWindowDC dc(this);
    CRect window;
    GetWindowRect(&window);
    dc.FillSolidRect(0, 0, window.Width(), header, RGB(0, 128, 0));
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(HeaderList, CWnd)
  ON_WM_NCCALCSIZE()
  ON_WM_NCPAINT()
END_MESSAGE_MAP()

TEST_F(WindowPlaceTest, ControlsTakeANonClientAreaAndPaintIt) {
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, "p", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 200), nullptr, 0));
  HeaderList list;
  ASSERT_TRUE(list.Create("LISTBOX", nullptr, WS_CHILD | WS_VISIBLE | LBS_NOTIFY, CRect(10, 10, 210, 150), &parent, 7));
  // The list is 140 high, and the band takes 20 of it.
  EXPECT_EQ(ClientRect(list), CRect(0, 0, 200, 120));
  CRect window = WindowRect(list);
  parent.ScreenToClient(&window);
  EXPECT_EQ(window, CRect(10, 10, 210, 150));
  // The header shows above the rows, painted through the window's context.
  uitest::PumpMessages();
  const uitest::WindowPicture picture = uitest::GrabWindow(parent);
  ASSERT_GT(picture.width, 100);
  // The list starts at row 10 of the parent, so the band covers rows 10 to 30: row 20 lies in it
  // and row 40 in the list's rows.
  EXPECT_EQ(picture.At(100, 20), RGB(0, 128, 0));
  EXPECT_NE(picture.At(100, 40), RGB(0, 128, 0));

  // A new header height counts once the frame is recalculated.
  list.header = 30;
  // Changing the field alone does nothing; SWP_FRAMECHANGED below makes the list work its client
  // area out again, and 140 - 30 leaves 110.
  EXPECT_EQ(ClientRect(list).Height(), 120);
  list.SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
  EXPECT_EQ(ClientRect(list), CRect(0, 0, 200, 110));
  uitest::PumpMessages();
  // Row 38 lies in the new band, which ends at 40, but below the old one, which ended at 30.
  EXPECT_EQ(uitest::GrabWindow(parent).At(100, 38), RGB(0, 128, 0));
  parent.DestroyWindow();
}

// A captioned child frame that notes its system commands and its end.
class ChildFrame : public PlacedWnd {
 public:
  ChildFrame() { name = "f"; }
  afx_msg void OnClose() {
    Note("close");
    Default();
  }
  afx_msg void OnDestroy() { Note("destroy"); }
  afx_msg void OnNcDestroy() {
    Note("ncdestroy");
    // The base class detaches the window and calls PostNcDestroy, so the note has to be written
    // before this call to keep the lines in order.
    CWnd::OnNcDestroy();
  }
  afx_msg void OnEnterSizeMove() { Note("enter"); }
  afx_msg void OnExitSizeMove() { Note("exit"); }
  bool snap = true;
  afx_msg void OnMoving(UINT, LPRECT rect) {
    Note("moving");
    if (!snap) return;
    // Moves keep to whole steps of 10 pixels across.
    const LONG width = rect->right - rect->left;
    // The rectangle belongs to the sender, so the rounded left edge becomes the window's. The
    // width was taken before and is added back, otherwise the frame would grow by the rounding: a
    // left edge of 53 becomes 50 at the same width.
    rect->left -= rect->left % 10;
    rect->right = rect->left + width;
  }
  void PostNcDestroy() override { Note("postncdestroy"); }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(ChildFrame, PlacedWnd)
  ON_WM_CLOSE()
  ON_WM_DESTROY()
  ON_WM_NCDESTROY()
  ON_WM_ENTERSIZEMOVE()
  ON_WM_EXITSIZEMOVE()
  ON_WM_MOVING()
END_MESSAGE_MAP()

TEST_F(WindowPlaceTest, ChildFramesHaveACaptionSystemMenuSizingBorderAndCloseBox) {
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, "p", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 300), nullptr, 0));
  ChildFrame frame;
  ASSERT_TRUE(frame.CreateEx(0, nullptr, "Spannungskarte", 0x54CF0000, CRect(20, 20, 220, 170), &parent, 0));
  const int b = GetSystemMetrics(SM_CXFRAME), caption = GetSystemMetrics(SM_CYCAPTION);
  EXPECT_EQ(ClientRect(frame), CRect(0, 0, 200 - 2 * b, 150 - 2 * b - caption));
  // Window coordinates of the frame as client coordinates, for the injected input.
  auto at = [&](int x, int y) { return POINT{x - b, y - b - caption}; };

  // With FALSE the window gets a copy of the system menu that it may change; TRUE would put the
  // standard menu back.
  CMenu* menu = frame.GetSystemMenu(FALSE);
  ASSERT_NE(menu, nullptr);
  menu->AppendMenu(MF_SEPARATOR);
  menu->AppendMenu(MF_STRING, 2325, "Vergr\xF6\xDF" "ern");
  menu->AppendMenu(MF_STRING, 2326, "Verkleinern");
  uitest::PumpMessages();
  const uitest::WindowPicture picture = uitest::GrabWindow(parent);
  ASSERT_GT(picture.width, 200);
  EXPECT_EQ(picture.At(20 + 100, 20 + b + 1), GetSysColor(COLOR_ACTIVECAPTION));
  testsupport::TempFolder folder("windowplace");
  EXPECT_TRUE(uitest::SaveWindowImage(parent, (folder / "childframe.png").c_str()));

  // The system-menu button offers the system's items and the two added; a choice is a system command.
  uitest::TakePopupMenus();
  // The choice is laid down before the click, because the menu opens and closes while the click is
  // being handled.
  uitest::ChooseFromPopupMenu(2326);
  g_placeLog.clear();
  // The button lies above the client area: with b taken off, the point becomes 5, 5 - caption, a
  // negative y.
  uitest::Click(frame, at(b + 5, b + 5));
  const auto menus = uitest::TakePopupMenus();
  ASSERT_EQ(menus.size(), 1u);
  std::vector<UINT> ids;
  for (const auto& item : menus[0]) ids.push_back(item.id);
  // Separators are listed with the id 0, one before SC_CLOSE and the appended one after it.
  EXPECT_EQ(ids, (std::vector<UINT>{SC_RESTORE, SC_MOVE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE, 0, SC_CLOSE, 0, 2325, 2326}));
  EXPECT_NE(std::find(g_placeLog.begin(), g_placeLog.end(), "f syscommand 2326"), g_placeLog.end());

  // A drag on the caption moves the frame inside its parent (WM_MOVING's change applies).
  g_placeLog.clear();
  frame.logging = true;
  {
    // A press on the caption starts a move loop that takes the rest of the drag from the queue, so
    // press, move and release are queued together before PumpMessages runs them.
    uitest::QueuedInput queued;
    uitest::MouseDown(frame, at(100, b + 5));
    uitest::MouseMove(frame, at(133, b + 25), MK_LBUTTON);
    uitest::MouseUp(frame, at(133, b + 25));
  }
  uitest::PumpMessages();
  CRect window = WindowRect(frame);
  parent.ScreenToClient(&window);
  // The pointer moves by 33 and 20, which would put the frame at 53, 40; OnMoving rounds the 53
  // down to 50.
  EXPECT_EQ(window, CRect(50, 40, 250, 190));
  ASSERT_FALSE(g_placeLog.empty());
  // A drag puts the hit part into the low bits of the command, while the same move chosen from the
  // system menu arrives as plain SC_MOVE.
  EXPECT_EQ(g_placeLog.front(), "f syscommand " + std::to_string(SC_MOVE | HTCAPTION));
  EXPECT_NE(std::find(g_placeLog.begin(), g_placeLog.end(), "f enter"), g_placeLog.end());
  EXPECT_EQ(g_placeLog.back(), "f exit");
  EXPECT_EQ(::GetCapture(), nullptr);

  // The bottom-right corner sizes it.
  {
    uitest::QueuedInput queued;
    // The press lands 2 pixels inside the corner of the 200 x 150 frame. Moving by 20 and 10 takes
    // the right and bottom edges from 250, 190 to 270, 200 and leaves the top left corner alone.
    uitest::MouseDown(frame, at(198, 148));
    uitest::MouseMove(frame, at(218, 158), MK_LBUTTON);
    uitest::MouseUp(frame, at(218, 158));
  }
  uitest::PumpMessages();
  window = WindowRect(frame);
  parent.ScreenToClient(&window);
  EXPECT_EQ(window, CRect(50, 40, 270, 200));

  // The close box closes it.
  g_placeLog.clear();
  // The frame is 220 wide since the sizing above, so the close box is looked for from the new
  // right edge.
  uitest::Click(frame, at(220 - b - 8, b + 5));
  EXPECT_EQ(frame.m_hWnd, nullptr);
  std::vector<std::string> end;
  for (const std::string& line : g_placeLog) {
    // Commands and activation changes are left out, so that just the order of the window's end is
    // compared.
    if (line.find("syscommand") == std::string::npos && line.find("activate") == std::string::npos) end.push_back(line);
  }
  EXPECT_EQ(end, (std::vector<std::string>{"f close", "f destroy", "f ncdestroy", "f postncdestroy"}));
  parent.DestroyWindow();
}

TEST_F(WindowPlaceTest, TheSystemMenusMoveAndSizeFollowTheArrowKeys) {
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, "p", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 300), nullptr, 0));
  const int caption = GetSystemMetrics(SM_CYCAPTION);
  struct Case {
    UINT command;  // the system menu's item
    std::vector<UINT> keys;
    CRect moved;  // the window rectangle afterwards, in the parent's client coordinates
  };
  // Each arrow key moves by 8 pixels; sizing moves the edge the first arrow key chose, along its own axis
  // only; Escape puts the window back, Enter keeps it.
  const Case cases[] = {
      {SC_MOVE, {VK_RIGHT, VK_RIGHT, VK_DOWN, VK_RETURN}, CRect(36, 28, 236, 178)},
      {SC_MOVE, {VK_LEFT, VK_UP, VK_ESCAPE}, CRect(20, 20, 220, 170)},
      {SC_SIZE, {VK_RIGHT, VK_RIGHT, VK_RIGHT, VK_DOWN, VK_RETURN}, CRect(20, 20, 236, 170)},
      {SC_SIZE, {VK_UP, VK_UP, VK_LEFT, VK_RETURN}, CRect(20, 12, 220, 170)},
      {SC_SIZE, {VK_DOWN, VK_DOWN, VK_ESCAPE}, CRect(20, 20, 220, 170)},
  };
  // In the moving cases two steps right and one down turn 20, 20 into 36, 28. In sizing the first
  // arrow picks the edge without moving it: three presses of VK_RIGHT take the right edge from 220
  // to 236, two steps of 8, and VK_DOWN has no effect because the chosen edge moves sideways.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    SCOPED_TRACE(c.keys.size());
    ChildFrame frame;
    // With the snapping left on, the left edge expected at 36 would be rounded to 30.
    frame.snap = false;
    ASSERT_TRUE(frame.CreateEx(0, nullptr, "Zoom", 0x54CF0000, CRect(20, 20, 220, 170), &parent, 0));
    uitest::TakePopupMenus();
    uitest::ChooseFromPopupMenu(c.command);
    g_placeLog.clear();
    {
      // The keys have to wait in the queue behind the click, as the loop that the chosen command
      // starts is what reads them.
      uitest::QueuedInput queued;
      uitest::Click(frame, POINT{5, 5 - caption});  // the system-menu button
      for (UINT key : c.keys) uitest::TypeKey(frame, key);
    }
    uitest::PumpMessages();
    CRect window = WindowRect(frame);
    parent.ScreenToClient(&window);
    EXPECT_EQ(window, c.moved);
    ASSERT_FALSE(g_placeLog.empty());
    EXPECT_EQ(g_placeLog.front(), "f syscommand " + std::to_string(c.command));
    EXPECT_NE(std::find(g_placeLog.begin(), g_placeLog.end(), "f enter"), g_placeLog.end());
    EXPECT_EQ(g_placeLog.back(), "f exit");
    if (c.command == SC_MOVE) {
      EXPECT_NE(std::find(g_placeLog.begin(), g_placeLog.end(), "f moving"), g_placeLog.end());
    }
    EXPECT_EQ(::GetCapture(), nullptr);
    frame.DestroyWindow();
  }
  parent.DestroyWindow();
}

// A top-level window that notes the messages of its menu loop and the commands it gets.
class MenuWnd : public CWnd {
 public:
  HMENU bar = nullptr;
  afx_msg LRESULT OnEnterMenuLoop(WPARAM, LPARAM) { return Note("enter"); }
  afx_msg LRESULT OnExitMenuLoop(WPARAM, LPARAM) { return Note("exit"); }
  afx_msg LRESULT OnInitMenu(WPARAM wParam, LPARAM) { return Note(reinterpret_cast<HMENU>(wParam) == bar ? "init bar" : "init"); }
  afx_msg LRESULT OnInitMenuPopup(WPARAM wParam, LPARAM lParam) {
    // The added question mark shows that the handle is not the bar's submenu at the position
    // given, which makes the log comparison fail.
    return Note("popup " + std::to_string(LOWORD(lParam)) + (reinterpret_cast<HMENU>(wParam) == ::GetSubMenu(bar, LOWORD(lParam)) ? "" : " ?"));
  }
  afx_msg LRESULT OnMenuSelect(WPARAM wParam, LPARAM lParam) {
    // A high word of 0xFFFF with no menu handle is the notice that the menu has closed, not a
    // selected item.
    if (HIWORD(wParam) == 0xFFFF && !lParam) return Note("select end");
    // For an item that opens a menu the low word is its position, otherwise its id. The mask keeps
    // two flags, 16 for MF_POPUP and 128 for MF_HILITE, so the first item of the bar reads "select
    // 0 144".
    return Note("select " + std::to_string(LOWORD(wParam)) + " " + std::to_string(HIWORD(wParam) & (MF_POPUP | MF_HILITE)));
  }
  afx_msg void OnItem(UINT id) { Note("command " + std::to_string(id)); }
  LRESULT Note(const std::string& line) {
    g_placeLog.push_back(line);
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(MenuWnd, CWnd)
  ON_MESSAGE(WM_ENTERMENULOOP, OnEnterMenuLoop)
  ON_MESSAGE(WM_EXITMENULOOP, OnExitMenuLoop)
  ON_MESSAGE(WM_INITMENU, OnInitMenu)
  ON_MESSAGE(WM_INITMENUPOPUP, OnInitMenuPopup)
  ON_MESSAGE(WM_MENUSELECT, OnMenuSelect)
  ON_COMMAND_RANGE(100, 199, OnItem)
END_MESSAGE_MAP()

TEST_F(WindowPlaceTest, TheMenuBarIsDrawnAboveTheClientAreaAndOpensItsMenusOnAClick) {
  MenuWnd wnd;
  ASSERT_TRUE(wnd.CreateEx(0, nullptr, "Trend", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(100, 80, 500, 380), nullptr, 0));
  const CRect window = WindowRect(wnd);
  const CRect client = ClientRect(wnd);
  const int menuHeight = GetSystemMetrics(SM_CYMENU);
  CMenu bar, file, help;
  ASSERT_TRUE(bar.CreateMenu() && file.CreatePopupMenu() && help.CreatePopupMenu());
  file.AppendMenu(MF_STRING, 100, "&\xD6" "ffnen");
  file.AppendMenu(MF_STRING, 101, "&Beenden");
  help.AppendMenu(MF_STRING, 102, "&Hilfethemen");
  // The bar takes the submenu over and destroys it with itself. Detach makes the CMenu object let
  // go of the handle, which would otherwise be destroyed twice.
  bar.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(file.Detach()), "&Arbeitsbereich");
  bar.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(help.Detach()), "&Hilfe");
  bar.AppendMenu(MF_STRING | MF_GRAYED, 103, "&Zeit");
  wnd.bar = bar.GetSafeHmenu();

  // The menu takes its room from the client area; the window stays where it was.
  ASSERT_TRUE(wnd.SetMenu(&bar));
  EXPECT_EQ(WindowRect(wnd), window);
  EXPECT_EQ(ClientRect(wnd), CRect(0, 0, client.Width(), client.Height() - menuHeight));
  CPoint origin(0, 0);
  wnd.ClientToScreen(&origin);
  const int barTop = window.top + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION);
  EXPECT_EQ(origin, CPoint(window.left + GetSystemMetrics(SM_CXFRAME), barTop + menuHeight));

  // The bar is drawn above the client area, with the items' texts on the menu colour.
  uitest::PumpMessages();
  // The second argument brings the menu bar into the picture, so its height is the client area's
  // plus the bar's.
  const uitest::WindowPicture picture = uitest::GrabWindow(wnd, true);
  ASSERT_EQ(picture.height, ClientRect(wnd).Height() + menuHeight);
  int text = 0;
  // Counts the pixels along the bar's middle row that differ from the menu colour; the first 60
  // columns must show some of the first item's text. The right end, checked next, must be bare.
  for (int x = 0; x < 60; ++x) text += picture.At(x, menuHeight / 2) != GetSysColor(COLOR_MENU);
  EXPECT_GT(text, 3);
  EXPECT_EQ(picture.At(picture.width - 3, 1), GetSysColor(COLOR_MENU));
  testsupport::TempFolder folder("windowplace");
  EXPECT_TRUE(uitest::SaveWindowImage(wnd, (folder / "menubar.png").c_str()));

  // A click on an item opens its menu below it, with the menu loop's messages; the choice arrives as a
  // command once the loop has ended.
  uitest::TakePopupMenus();
  uitest::ChooseFromPopupMenu(101);
  g_placeLog.clear();
  // The bar has negative client coordinates; half its height above 0 is its middle.
  uitest::Click(wnd, POINT{8, -menuHeight / 2});
  EXPECT_EQ(g_placeLog, (std::vector<std::string>{"enter", "init bar", "select 0 144", "popup 0", "select end", "exit",
                                             "command 101"}));
  const auto menus = uitest::TakePopupMenus();
  ASSERT_EQ(menus.size(), 1u);
  ASSERT_EQ(menus[0].size(), 2u);
  EXPECT_EQ(menus[0][1].id, 101u);

  // Further right the second item's menu opens; the grey item opens nothing and gives no command.
  int second = -1, grey = -1;
  // Item widths depend on the font, so the row is clicked in steps of 4 pixels until both items
  // have answered. The first x that works is kept for each.
  for (int x = 0; x < client.Width() && (second < 0 || grey < 0); x += 4) {
    g_placeLog.clear();
    // 0 is the id of none of the items, so an opened menu closes without a command.
    uitest::ChooseFromPopupMenu(0);
    uitest::Click(wnd, POINT{x, -menuHeight / 2});
    uitest::TakePopupMenus();
    if (second < 0 && std::find(g_placeLog.begin(), g_placeLog.end(), "popup 1") != g_placeLog.end()) second = x;
    if (grey < 0 && std::find(g_placeLog.begin(), g_placeLog.end(), "select 103 " + std::to_string(MF_HILITE)) != g_placeLog.end()) {
      grey = x;
      EXPECT_EQ(std::find(g_placeLog.begin(), g_placeLog.end(), "command 103"), g_placeLog.end());
    }
  }
  // x = 8 opened the first item's menu above, so the second has to begin further right, and the
  // grey item beyond that.
  EXPECT_GT(second, 8);
  EXPECT_GT(grey, second);

  // Without the menu the client area has its room back.
  ASSERT_TRUE(wnd.SetMenu(nullptr));
  EXPECT_EQ(WindowRect(wnd), window);
  EXPECT_EQ(ClientRect(wnd), client);
  EXPECT_EQ(uitest::GrabWindow(wnd, true).height, client.Height());
  wnd.DestroyWindow();
}

// A window dragged by its client area: it answers HTCAPTION there, or passes a press on as one.
class DraggedWnd : public CWnd {
 public:
  bool byHitTest = true;
  afx_msg LRESULT OnNcHitTest(CPoint point) {
    const LRESULT hit = CWnd::OnNcHitTest(point);
    // Only the client area is renamed; other hit results pass through as the base class found
    // them.
    return byHitTest && hit == HTCLIENT ? HTCAPTION : hit;
  }
  afx_msg void OnLButtonDown(UINT, CPoint point) {
    ClientToScreen(&point);
    // Non-client messages carry screen coordinates, so the point has to be converted before it is
    // passed on.
    SendMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(point.x, point.y));
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(DraggedWnd, CWnd)
  ON_WM_NCHITTEST()
  ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

TEST_F(WindowPlaceTest, WindowsAnsweringHTCaptionMoveWithADragOnTheirClientArea) {
  // Both ways of starting the drag must end at the same place: once by the hit test, once by the
  // press passed on from the client area.
  for (const bool byHitTest : {true, false}) {
    SCOPED_TRACE(byHitTest);
    DraggedWnd wnd;
    wnd.byHitTest = byHitTest;
    ASSERT_TRUE(wnd.CreateEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_LAYERED, nullptr, "Alarm", WS_POPUP | WS_VISIBLE,
                             CRect(300, 200, 500, 300), nullptr, 0));
    ASSERT_TRUE(wnd.SetLayeredWindowAttributes(0, 220, LWA_ALPHA));
    BYTE alpha = 0;
    DWORD flags = 0;
    ASSERT_TRUE(wnd.GetLayeredWindowAttributes(nullptr, &alpha, &flags));
    EXPECT_EQ(alpha, 220);
    EXPECT_EQ(flags, DWORD(LWA_ALPHA));
    {
      uitest::QueuedInput queued;
      uitest::MouseDown(wnd, POINT{10, 10});
      uitest::MouseMove(wnd, POINT{50, 5}, MK_LBUTTON);
      uitest::MouseMove(wnd, POINT{40, 30}, MK_LBUTTON);
      uitest::MouseUp(wnd, POINT{40, 30});
    }
    uitest::PumpMessages();
    // What counts is the way from the press at 10, 10 to the release at 40, 30, so 300, 200
    // becomes 330, 220. The detour over 50, 5 leaves no trace.
    EXPECT_EQ(WindowRect(wnd), CRect(330, 220, 530, 320));
    wnd.DestroyWindow();
  }
}

// On a real X server (without a window manager) the placement reaches the server as the platform keeps it.
// The helper waits for the server up to 20 s a step; three minutes leave it room on a loaded machine.
TEST(WindowPlaceX11, PlacementReachesTheXServer) {
  if (!testsupport::XServer::Available()) {
    GTEST_SKIP() << "Xvfb and xwininfo are needed (tools/install-deps.sh installs them)";
  }
  testsupport::XServer server;
  ASSERT_TRUE(server.Start()) << "no X server came up";
  const std::string name = server.Name();
  std::string out, errors;
  // The toolkit picks its platform when a process starts, so this needs a process of its own, with
  // the display name and the xcb platform in its environment.
  const testsupport::ChildEnd end = testsupport::RunProgram({testsupport::BuildProgram("platform_ui_x11place_helper")},
                                                            &out, &errors, {"DISPLAY=" + name, "QT_QPA_PLATFORM=xcb"},
                                                            std::chrono::minutes(3));
  EXPECT_TRUE(end.exited && end.status == 0) << out << errors;
  // The exit status alone would not show that the helper got as far as restoring the window, so
  // its output is searched for that step too.
  EXPECT_NE(out.find("ok restored to the normal rectangle"), std::string::npos) << out;
}

}  // namespace
