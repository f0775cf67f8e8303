#include "wavestore/files/progressdlg.h"

#include <gtest/gtest.h>

#include "platform/ui/app.h"
#include "platform/ui/controlcommon.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/window.h"

namespace {

class ProgressDialog : public ::testing::Test {
 protected:
  void SetUp() override { uitest::StartToolkit(); }
  static CString Text(CWnd& dialog, int id) {
    CString text;
    dialog.GetDlgItemText(id, text);
    return text;
  }
};

TEST_F(ProgressDialog, ShowsItsLabelsOnChangesOnly) {
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, "STATIC", "Eltern", WS_POPUP, CRect(0, 0, 100, 100), nullptr, 0));
  {
    CProgressDlg dlg("Kopiere A.SIG...", 0, 200, TRUE, &parent);
    ASSERT_NE(dlg.GetSafeHwnd(), nullptr);
    EXPECT_FALSE(parent.IsWindowEnabled());
    CString caption;
    dlg.GetWindowText(caption);
    EXPECT_STREQ(caption, "Kopiere A.SIG...");
    EXPECT_STREQ(Text(dlg, 1006), "Unbekannt");
    EXPECT_STREQ(Text(dlg, 1002), "0% Erledigt");
    EXPECT_STREQ(Text(dlg, 1003), "00:");
    EXPECT_STREQ(Text(dlg, 1005), "00  verbl. Zeit");
    // The message line holds the caller's message, and none before it sets one (not the template's sample).
    EXPECT_STREQ(Text(dlg, 1007), "");
    dlg.SetMessage("Kopiere Ereignisse");
    EXPECT_STREQ(Text(dlg, 1007), "Kopiere Ereignisse");

    dlg.SetPos(100);
    EXPECT_STREQ(Text(dlg, 1002), "50% Erledigt");
    EXPECT_STREQ(Text(dlg, 1006), "");
    EXPECT_EQ(dlg.SendDlgItemMessage(1000, PBM_GETPOS), 50);
    dlg.SetDlgItemText(1002, "x");
    dlg.SetPos(101);  // still 50 %: labels untouched
    EXPECT_STREQ(Text(dlg, 1002), "x");
    EXPECT_EQ(dlg.GetPos(), 101);

    // The Cancel button's command, twice before one poll.
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    EXPECT_TRUE(dlg.IsCanceled());
    EXPECT_FALSE(dlg.IsCanceled());
    EXPECT_NE(dlg.GetSafeHwnd(), nullptr);  // Cancel does not close it
  }
  EXPECT_TRUE(parent.IsWindowEnabled());
  parent.DestroyWindow();
}

// Without a parent of its own the dialog disables the application's main window while it lives; a main
// window that something else keeps disabled (a modal dialog over it) stays disabled after it.
TEST_F(ProgressDialog, WithoutAParentTheMainWindowIsDisabledWhileItLives) {
  CWinApp app;
  CWnd main;
  ASSERT_TRUE(main.CreateEx(0, "STATIC", "Hauptfenster", WS_POPUP, CRect(0, 0, 100, 100), nullptr, 0));
  app.m_pMainWnd = &main;
  {
    CProgressDlg dlg("Speichere...", 0, 10, TRUE, nullptr);
    ASSERT_NE(dlg.GetSafeHwnd(), nullptr);
    EXPECT_FALSE(main.IsWindowEnabled());
    EXPECT_TRUE(dlg.IsWindowEnabled());
  }
  EXPECT_TRUE(main.IsWindowEnabled());
  main.EnableWindow(FALSE);
  { CProgressDlg dlg("Speichere...", 0, 10, TRUE, nullptr); }
  EXPECT_FALSE(main.IsWindowEnabled());
  app.m_pMainWnd = nullptr;
  main.DestroyWindow();
}

TEST_F(ProgressDialog, ReporterOpensAndClosesItsDialog) {
  CProgressInfoSTD reporter;
  EXPECT_TRUE(reporter.IsCanceled());  // no dialog yet
  reporter.SetTitle("Bitte");
  reporter.SetRange(5, 5);
  reporter.Started();
  ASSERT_NE(reporter.GetDialog(), nullptr);
  reporter.SetMessage("Schritt 1");
  EXPECT_STREQ(Text(*reporter.GetDialog(), 1007), "Schritt 1");
  reporter.SetPos(6);
  EXPECT_STREQ(Text(*reporter.GetDialog(), 1002), "100% Erledigt");
  EXPECT_FALSE(reporter.IsCanceled());
  CProgressInfoSTD copy(reporter);
  EXPECT_EQ(copy.GetDialog(), nullptr);
  reporter.Completed();
  EXPECT_EQ(reporter.GetDialog(), nullptr);
  EXPECT_TRUE(reporter.IsCanceled());
}

}  // namespace
