// Window classes of the program: registration once per name, windows made from them, their messages at
// the class's procedure, and what the class styles, cursor and brush do to repainting.
#include <string>
#include <vector>

#include "platform/base/lasterror.h"
#include "platform/ui/windowdc.h"
#include "uifixture.h"

namespace {

// StatusProc is a free function with no test object to write to, so its log lives here. SetUp
// empties it, which keeps one case's messages out of the next.
std::vector<UINT> g_procMessages;

LRESULT StatusProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Logs the test's own message and the two that bound a window's life. Other messages stay out,
  // so the exact comparison further down does not depend on what else creating or showing a window
  // sends.
  if (message == WM_APP + 1 || message == WM_CREATE || message == WM_DESTROY) g_procMessages.push_back(message);
  // The doubled wParam marks an answer as this procedure's: 21 comes back as 42, whereas
  // DefWindowProc returns 0 for an application message.
  if (message == WM_APP + 1) return static_cast<LRESULT>(wParam * 2);
  return DefWindowProc(hWnd, message, wParam, lParam);
}

class WindowClasses : public UiTest {
 protected:
  void SetUp() override { g_procMessages.clear(); }
};

TEST_F(WindowClasses, RegisteredClassMakesWindowsWhoseMessagesReachItsProcedure) {
  WNDCLASS wc{};
  wc.lpfnWndProc = &StatusProc;
  wc.lpszClassName = "StatusWindowClass";
  ASSERT_NE(RegisterClass(&wc), 0);
  // A name that exists cannot be registered again, nor can the system's own.
  EXPECT_EQ(RegisterClass(&wc), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_CLASS_ALREADY_EXISTS));
  wc.lpszClassName = "button";
  EXPECT_EQ(RegisterClass(&wc), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_CLASS_ALREADY_EXISTS));

  // The lower-case spelling finds the class registered as StatusWindowClass, because class names
  // compare without regard to case.
  const HWND hWnd = CreateWindowEx(0, "statuswindowclass", "Status", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr,
                                   nullptr);
  ASSERT_NE(hWnd, nullptr);
  EXPECT_EQ(SendMessage(hWnd, WM_APP + 1, 21, 0), 42);
  // Unlike the sent message, this one waits in the queue until PumpMessages dispatches it. It has
  // to arrive before DestroyWindow for the log to hold it.
  PostMessage(hWnd, WM_APP + 1, 1, 0);
  uitest::PumpMessages();
  char text[16] = "";
  GetWindowText(hWnd, text, sizeof text);  // the procedure's DefWindowProc keeps the text
  EXPECT_STREQ(text, "Status");
  EXPECT_EQ(CallWindowProc(&StatusProc, hWnd, WM_APP + 1, 5, 0), 10);
  EXPECT_FALSE(UnregisterClass("StatusWindowClass", nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_CLASS_HAS_WINDOWS));
  DestroyWindow(hWnd);
  // The three WM_APP + 1 entries are the sent one, the posted one and the direct call through
  // CallWindowProc, in that order.
  EXPECT_EQ(g_procMessages, (std::vector<UINT>{WM_CREATE, WM_APP + 1, WM_APP + 1, WM_APP + 1, WM_DESTROY}));
  EXPECT_TRUE(UnregisterClass("StatusWindowClass", nullptr));
  EXPECT_EQ(CreateWindowEx(0, "StatusWindowClass", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr),
            nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_CLASS_DOES_NOT_EXIST));
}

// A CWnd made with a registered class name handles its own map first and hands the rest to the class.
class Handled : public CWnd {
 public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_APP + 2) return 7;
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

TEST_F(WindowClasses, CWndOfARegisteredClassPassesTheRestToTheClass) {
  WNDCLASS wc{};
  wc.lpfnWndProc = &StatusProc;
  wc.lpszClassName = "Mpeg Status";
  ASSERT_NE(RegisterClass(&wc), 0);
  Handled wnd;
  ASSERT_TRUE(wnd.CreateEx(0, "Mpeg Status", "", WS_POPUP, CRect(0, 0, 0, 0), nullptr, 0));
  EXPECT_EQ(wnd.SendMessage(WM_APP + 2), 7);
  // Handled does not answer this message, so it goes through CWnd::WindowProc to StatusProc, which
  // doubles 4 to 8.
  EXPECT_EQ(wnd.SendMessage(WM_APP + 1, 4), 8);
  wnd.DestroyWindow();
  EXPECT_TRUE(UnregisterClass("Mpeg Status", nullptr));
}

TEST_F(WindowClasses, RedrawStylesDecideWhatAResizeInvalidatesAndNoBrushErasesNothing) {
  const LPCSTR redraw = AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW, LoadCursor(nullptr, IDC_ARROW));
  // Equal arguments give an equal class name, so asking twice is no error as it is with
  // RegisterClass. The text is compared, not the pointer.
  EXPECT_STREQ(AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW, LoadCursor(nullptr, IDC_ARROW)), redraw);
  const LPCSTR keep = AfxRegisterWndClass(0, LoadCursor(nullptr, IDC_ARROW));
  struct Case {
    LPCSTR cls;
    // The window grows from 100 to 110 columns. With the redraw styles the whole client area
    // becomes invalid, without them just the new strip from 100 to 110.
    RECT invalidAfterWider;
  } cases[] = {{redraw, {0, 0, 110, 50}}, {keep, {100, 0, 110, 50}}};
  for (const Case& c : cases) {
    CWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, c.cls, "", WS_POPUP | WS_VISIBLE, CRect(0, 0, 100, 50), nullptr, 0));
    uitest::PumpMessages();
    RECT invalid{};
    // The first paint must be over by now; a rest of it in the update region would hide the
    // difference between the two classes.
    EXPECT_FALSE(wnd.GetUpdateRect(&invalid));
    wnd.MoveWindow(0, 0, 110, 50);
    EXPECT_TRUE(wnd.GetUpdateRect(&invalid));
    EXPECT_TRUE(CRect(invalid) == c.invalidAfterWider) << invalid.left << "," << invalid.right;
    // Without a class brush the default erase leaves the background to the painting.
    PAINTSTRUCT ps;
    wnd.BeginPaint(&ps);
    EXPECT_TRUE(ps.fErase);
    wnd.EndPaint(&ps);
    // The class cursor is set when WM_SETCURSOR reaches the default handling.
    SetCursor(LoadCursor(nullptr, IDC_WAIT));
    // The wait cursor was set just before, so an arrow afterwards must come from the class.
    uitest::MouseMove(wnd, CPoint(5, 5));
    EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_ARROW));
    wnd.DestroyWindow();
  }
}

std::vector<UINT> g_buttons;

LRESULT ButtonProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // The codes of the six left and right button messages follow one another, so one range covers
  // them; WM_MOUSEMOVE lies just below it and stays out.
  if (message >= WM_LBUTTONDOWN && message <= WM_RBUTTONDBLCLK) g_buttons.push_back(message);
  return DefWindowProc(hWnd, message, wParam, lParam);
}

TEST_F(WindowClasses, OnlyClassesWithDoubleClicksGetThem) {
  struct Case {
    const char* name;
    UINT style;
    std::vector<UINT> left, right;
  } cases[] = {
      {"Mit Doppelklick", CS_DBLCLKS,
       {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP},
       {WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK, WM_RBUTTONUP}},
      {"Ohne Doppelklick", CS_HREDRAW | CS_VREDRAW,
       {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP},
       {WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDOWN, WM_RBUTTONUP}},
  };
  for (const Case& c : cases) {
    WNDCLASS wc{};
    wc.style = c.style;
    wc.lpfnWndProc = &ButtonProc;
    wc.lpszClassName = c.name;
    ASSERT_NE(RegisterClass(&wc), 0);
    const HWND hWnd = CreateWindow(c.name, "", WS_POPUP | WS_VISIBLE, 0, 0, 60, 40, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hWnd, nullptr);
    uitest::PumpMessages();
    g_buttons.clear();
    // With CS_DBLCLKS the second press arrives as the double-click message in place of a second
    // button-down, so both classes log four messages.
    uitest::DoubleClick(hWnd, POINT{5, 5});
    EXPECT_EQ(g_buttons, c.left) << c.name;
    g_buttons.clear();
    uitest::DoubleClick(hWnd, POINT{5, 5}, MK_RBUTTON);
    EXPECT_EQ(g_buttons, c.right) << c.name;
    DestroyWindow(hWnd);
    EXPECT_TRUE(UnregisterClass(c.name, nullptr));
  }
}

}  // namespace
