#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <QFocusEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>

#include "platform/base/module.h"
#include "platform/ui/app.h"
#include "platform/ui/internal/windowinternal.h"
#include "uifixture.h"

namespace {

TEST_F(UiTest, StartUpLeavesNumbersAndTimesInTheCLocale) {
  if (!s_germanLocale) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
  // The toolkit took the user's locale for the rest (so the German locale really was in force)...
  EXPECT_STRNE(std::setlocale(LC_CTYPE, nullptr), "C");
  // ...but numbers and times are "C".
  EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
  EXPECT_STREQ(std::setlocale(LC_TIME, nullptr), "C");
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", 2.5);
  EXPECT_STREQ(text, "2.50");
}

class LoopWindow : public CWnd {
 public:
  std::vector<std::string>* log = nullptr;
  afx_msg LRESULT OnPing(WPARAM, LPARAM) {
    log->push_back("message");
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(LoopWindow, CWnd)
  ON_MESSAGE(WM_USER + 10, OnPing)
END_MESSAGE_MAP()

class IdleApp : public CWinApp {
 public:
  IdleApp() : CWinApp("IdleApp") {}
  BOOL OnIdle(LONG lCount) override {
    log.push_back(std::to_string(lCount));
    if (lCount < 2) return TRUE;
    if (++rounds == 1) {
      window.PostMessage(WM_USER + 10);
    } else {
      PostQuitMessage(7);
    }
    return FALSE;
  }
  int ExitInstance() override { return m_nExitCode + 100; }
  LoopWindow window;
  std::vector<std::string> log;
  int rounds = 0;
};

TEST_F(UiTest, RunCallsOnIdleUntilItIsDoneAndAgainAfterEachMessage) {
  IdleApp app;
  ASSERT_EQ(AfxGetApp(), &app);
  app.window.log = &app.log;
  ASSERT_TRUE(app.window.CreateEx(0, nullptr, "idle", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
  EXPECT_EQ(app.Run(), 107);
  EXPECT_EQ(app.log, (std::vector<std::string>{"0", "1", "2", "message", "0", "1", "2"}));
}

// The window manager moves the focus while the loop waits, with no message of the queue: the loop still
// passes through its idle work again, so the bars learn which window is active now.
class FocusIdleApp : public CWinApp {
 public:
  FocusIdleApp() : CWinApp("FocusIdleApp") {}
  BOOL OnIdle(LONG lCount) override {
    log.push_back(std::to_string(lCount));
    if (lCount < 1) return TRUE;
    if (++rounds == 1) {
      QTimer::singleShot(0, [this] {
        QFocusEvent focusIn(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
        QCoreApplication::sendEvent(platform::ui::Record(window.m_hWnd)->widget, &focusIn);
      });
      // Only so that a loop that never wakes ends the test instead of hanging it.
      QTimer::singleShot(60000, [] { PostQuitMessage(99); });
    } else {
      PostQuitMessage(3);
    }
    return FALSE;
  }
  class FocusWindow : public CWnd {
   public:
    std::vector<std::string>* log = nullptr;
    afx_msg void OnSetFocus(CWnd*) { log->push_back("focus"); }
    DECLARE_MESSAGE_MAP()
  } window;
  std::vector<std::string> log;
  int rounds = 0;
};
BEGIN_MESSAGE_MAP(FocusIdleApp::FocusWindow, CWnd)
  ON_WM_SETFOCUS()
END_MESSAGE_MAP()

TEST_F(UiTest, AFocusTheToolkitMovesByItselfBringsTheIdleWorkAgain) {
  FocusIdleApp app;
  app.window.log = &app.log;
  ASSERT_TRUE(app.window.CreateEx(0, nullptr, "focus", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
  EXPECT_EQ(app.Run(), 3);
  EXPECT_EQ(app.log, (std::vector<std::string>{"0", "1", "focus", "0", "1"}));
}

TEST_F(UiTest, ApplicationNamesAndMainWindow) {
  CWinApp app("Schlafstudie");
  EXPECT_STREQ(app.m_pszAppName, "Schlafstudie");
  ASSERT_NE(app.m_pszProfileName, nullptr);
  EXPECT_NE(std::strstr(app.m_pszProfileName, ".INI"), nullptr);
  EXPECT_NE(app.m_hInstance, nullptr);
  EXPECT_EQ(AfxGetInstanceHandle(), app.m_hInstance);
  EXPECT_EQ(AfxGetResourceHandle(), app.m_hInstance);

  CWnd frame;
  ASSERT_TRUE(frame.CreateEx(0, nullptr, "Hauptfenster", WS_OVERLAPPEDWINDOW, CRect(0, 0, 50, 50), nullptr, 0));
  app.m_pMainWnd = &frame;
  EXPECT_EQ(AfxGetMainWnd(), &frame);
  // Destroying the main window clears it and ends the message loop.
  frame.DestroyWindow();
  EXPECT_EQ(AfxGetMainWnd(), nullptr);
  app.m_nExitCode = 5;
  EXPECT_EQ(app.Run(), 0);  // returns at once with the quit's code
}

// The desktop matches windows to a program's entry by the toolkit application's names: the executable's
// own name and "org.quilmara." before it.
TEST_F(UiTest, TheToolkitApplicationIsNamedAfterTheExecutable) {
  const std::string name = platform::ExecutableName();
  ASSERT_FALSE(name.empty());
  EXPECT_EQ(QCoreApplication::applicationName().toStdString(), name);
  EXPECT_EQ(QGuiApplication::desktopFileName().toStdString(), "org.quilmara." + name);
}

TEST_F(UiTest, WaitCursorNestsAndRestores) {
  CWinApp app("cursors");
  const HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW), wait = LoadCursor(nullptr, IDC_WAIT);
  ASSERT_NE(arrow, nullptr);
  ASSERT_NE(wait, nullptr);
  EXPECT_NE(arrow, wait);
  EXPECT_EQ(LoadCursor(nullptr, MAKEINTRESOURCE(1)), nullptr);
  SetCursor(arrow);
  app.BeginWaitCursor();
  app.BeginWaitCursor();
  app.EndWaitCursor();
  EXPECT_EQ(GetCursor(), wait);
  app.EndWaitCursor();
  EXPECT_EQ(GetCursor(), arrow);

  {
    CWaitCursor scope;
    EXPECT_EQ(GetCursor(), wait);
    SetCursor(arrow);
    scope.Restore();
    EXPECT_EQ(GetCursor(), wait);
  }
  EXPECT_EQ(GetCursor(), arrow);
}

}  // namespace
