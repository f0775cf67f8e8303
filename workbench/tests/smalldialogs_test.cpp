// The small dialogs: the one-line text entry, the additional-file text viewer and the dialog that runs
// modally on its own loop.
#include <functional>
#include <string>
#include <vector>

#include "frameworktest.h"
#include "platform/ui/app.h"
#include "workbench/framework/closemessage.h"
#include "workbench/framework/editstrdlg.h"
#include "workbench/framework/modaldlg.h"
#include "workbench/framework/openaddfiledlg.h"

namespace {

// The dialogs find Workbench's templates through the framework's resource search, as in the programs.
class SmallDialogs : public workbenchtest::FrameworkUiTest {
 protected:
  void SetUp() override {
    // What earlier tests of the process left unclaimed is theirs.
    uitest::TakeUnexpectedDialogs();
  }
  void TearDown() override {
    // Checked before the base class tears down, so a dialog left unclaimed fails the test that
    // opened it and not a later one.
    EXPECT_TRUE(uitest::TakeUnexpectedDialogs().empty());
    FrameworkUiTest::TearDown();
  }
};

TEST_F(SmallDialogs, EditStrDlgTakesAtMostItsMaximumLength) {
  // The last argument is the length limit. The caption, the prompt (control 21680) and the
  // starting value (control 21681) are read back from the open dialog below.
  CEditStrDlg dialog(nullptr, "Neue Empfindlichkeit", "Empfindlichkeit in \265V:", "70", 3);
  // The handler has to be registered before DoModal, which returns only once the dialog has ended;
  // the handler's body runs while it is open.
  uitest::OnDialog(CEditStrDlg::IDD, [](uitest::DialogDriver& d) {
    EXPECT_EQ(d.Caption(), CString("Neue Empfindlichkeit"));
    EXPECT_EQ(d.Text(21680), CString("Empfindlichkeit in \265V:"));
    EXPECT_EQ(d.Text(21681), CString("70"));
    // The empty selection at 2 puts the caret behind "70", so typed characters are appended
    // instead of replacing text: '5' gives "705", which fills the limit of 3.
    const HWND edit = ::GetDlgItem(d.Handle(), 21681);
    ::SetFocus(edit);
    ::SendMessage(edit, EM_SETSEL, 2, 2);
    uitest::TypeKey(edit, '5', "5");
    uitest::TypeKey(edit, '6', "6");  // a fourth character is refused
    EXPECT_EQ(d.Text(21681), CString("705"));
    d.Click(IDOK);
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_STREQ(dialog.GetValue(), "705");
}

TEST_F(SmallDialogs, EditStrDlgClosedFromOutsideKeepsItsValue) {
  CEditStrDlg dialog(nullptr, "Neue Zeitbasis", "Sekunden pro Seite:", "30", 3);
  uitest::OnDialog(CEditStrDlg::IDD, [](uitest::DialogDriver& d) {
    // The box now differs from the starting value, so finding "30" afterwards shows that the edit
    // was not taken over.
    d.SetText(21681, "10");
    ::PostMessage(d.Handle(), WM_KVT_CLOSEDIALOG, 0, 0);
  });
  // The close message has a result of its own, 5, which a caller can tell from IDOK (1) and
  // IDCANCEL (2).
  EXPECT_EQ(dialog.DoModal(), 5);
  EXPECT_STREQ(dialog.GetValue(), "30");
}

// Notes what the initialisation answers.
class AddFileDlgProbe : public COpenADDFileDlg {
 public:
  using COpenADDFileDlg::COpenADDFileDlg;
  BOOL OnInitDialog() override {
    initialised = COpenADDFileDlg::OnInitDialog();
    return initialised;
  }
  // Neither TRUE nor FALSE, so the comparison with FALSE in ShowsScrollBar also fails if
  // OnInitDialog never ran.
  BOOL initialised = -1;
};

// Whether the text box shows its vertical scroll bar.
bool ShowsScrollBar(const std::string& text) {
  bool bar = false;
  uitest::OnDialog(COpenADDFileDlg::IDD, [&](uitest::DialogDriver& d) {
    EXPECT_EQ(d.Caption(), CString("SXT Dateiinformation"));
    // Reads the style bit from the live control, because the window is gone once DoModal returns.
    bar = (::GetWindowLong(::GetDlgItem(d.Handle(), 22029), GWL_STYLE) & WS_VSCROLL) != 0;
    EXPECT_EQ(d.Text(22029), CString(text.c_str()));
    d.Click(IDOK);
  });
  AddFileDlgProbe dialog(text.c_str());
  EXPECT_EQ(dialog.DoModal(), IDOK);
  // By the Windows convention, FALSE tells the dialog manager not to set the default focus.
  EXPECT_EQ(dialog.initialised, FALSE);
  return bar;
}

TEST_F(SmallDialogs, AddFileTextShowsTheScrollBarOnlyWhenItDoesNotFit) {
  std::string longText;
  for (int i = 1; i <= 40; ++i) longText += "Elektrode " + std::to_string(i) + "\r\n";
  longText += "Ende";
  // One paragraph that the box wraps onto more lines than it shows.
  std::string paragraph;
  // 2000 characters without a line break: counting breaks alone would find one line, so the
  // wrapped lines have to count.
  for (int i = 0; i < 400; ++i) paragraph += "Wort ";
  const struct {
    const char* what;
    std::string text;
    bool bar;
  } cases[] = {
      {"short", "Verst\344rker: 32 Kan\344le\r\nAbtastrate: 256 Hz", false},
      {"long", longText, true},
      {"empty, as the template has it", "", true},
      {"one paragraph wrapped beyond the box", paragraph, true},
      {"one word wrapped beyond the box", std::string(3000, 'x'), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ShowsScrollBar(c.text), c.bar);
  }
}

// ---------------------------------------------------------------------------------------------------------
// CModalDlg

class MainWindow : public CWnd {
 public:
  int clicks = 0;
  afx_msg void OnLButtonDown(UINT, CPoint) { ++clicks; }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(MainWindow, CWnd)
  ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

// Runs each idle call through the test's function and notes its count and answer.
class IdleApp : public CWinApp {
 public:
  struct Call {
    LONG count;
    BOOL more;
  };
  // Stands in for the base class's idle work, which is not called. Without a test function it
  // answers FALSE, which ends the idle run.
  BOOL OnIdle(LONG lCount) override {
    const BOOL more = onIdle ? onIdle(lCount) : FALSE;
    calls.push_back({lCount, more});
    return more;
  }
  std::function<BOOL(LONG)> onIdle;
  std::vector<Call> calls;
};

class ModalDlg : public SmallDialogs {
 protected:
  // The dialogs below get no parent, so the application's main window is the one they have to
  // disable. It measures 200 by 100, which puts the clicks at (10, 10) inside it.
  void SetUp() override {
    ASSERT_TRUE(main.CreateEx(0, nullptr, "Hauptfenster", WS_POPUP | WS_VISIBLE, CRect(0, 0, 200, 100), nullptr, 0));
    app.m_pMainWnd = &main;
  }
  void TearDown() override {
    // Cleared first, so the application never points at a destroyed window.
    app.m_pMainWnd = nullptr;
    main.DestroyWindow();
    SmallDialogs::TearDown();
  }
  IdleApp app;
  MainWindow main;
};

TEST_F(ModalDlg, MainWindowTakesNoInputWhileTheDialogIsOpen) {
  CModalDlg dialog(CEditStrDlg::IDD, nullptr);
  bool checked = false;
  // DoModal blocks the test, so the checks run from the idle calls of the dialog's own loop. The
  // flag limits them to one pass, as idle may be called again.
  app.onIdle = [&](LONG) {
    if (!checked) {
      checked = true;
      EXPECT_FALSE(main.IsWindowEnabled());
      EXPECT_TRUE(dialog.IsWindowEnabled());
      uitest::Click(main.m_hWnd, CPoint(10, 10));
      EXPECT_EQ(main.clicks, 0);
      dialog.EndDialog(7);
    }
    return FALSE;
  };
  EXPECT_EQ(dialog.DoModal(), 7);
  // Without this, a loop that never went idle would skip the checks above unnoticed.
  EXPECT_TRUE(checked);
  EXPECT_TRUE(main.IsWindowEnabled());
  // The same click now counts, which shows that the earlier zero came from the disabled window and
  // not from a click that cannot arrive.
  uitest::Click(main.m_hWnd, CPoint(10, 10));
  EXPECT_EQ(main.clicks, 1);
}

TEST_F(ModalDlg, EndsWithEndDialogsResultOrCancelWhenItsWindowEnds) {
  const struct {
    const char* what;
    std::function<void(CModalDlg&)> end;
    INT_PTR result;
  } cases[] = {
      {"EndDialog", [](CModalDlg& d) { d.EndDialog(7); }, 7},
      {"closed", [](CModalDlg& d) { d.SendMessage(WM_CLOSE); }, IDCANCEL},
      {"destroyed", [](CModalDlg& d) { d.DestroyWindow(); }, IDCANCEL},
      {"Escape", [](CModalDlg& d) { uitest::TypeKey(::GetDlgItem(d.m_hWnd, 21681), VK_ESCAPE); }, IDCANCEL},
      {"Enter", [](CModalDlg& d) { uitest::TypeKey(::GetDlgItem(d.m_hWnd, 21681), VK_RETURN); }, IDOK},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CModalDlg dialog(CEditStrDlg::IDD, nullptr);
    bool ended = false;
    app.onIdle = [&](LONG) {
      if (!ended) {
        // Set before the dialog is ended, so an idle call arriving during the ending does not end
        // it a second time.
        ended = true;
        c.end(dialog);
      }
      return FALSE;
    };
    EXPECT_EQ(dialog.DoModal(), c.result);
    // Holds for all five endings: the window must be gone even where only EndDialog or a key ended
    // the dialog.
    EXPECT_FALSE(::IsWindow(dialog.m_hWnd));
    EXPECT_TRUE(main.IsWindowEnabled());
  }
}

TEST_F(ModalDlg, IdleCountsRiseUntilNoMoreWorkAndStartAgainAfterAMessage) {
  CModalDlg dialog(CEditStrDlg::IDD, nullptr);
  int runsToTwo = 0;
  app.onIdle = [&](LONG count) {
    // Counts 0 and 1 ask for more and count 2 does not, so an undisturbed run is 0, 1, 2.
    if (count < 2) return TRUE;
    // The first run posts a message, which starts the next run; the second ends the dialog.
    if (++runsToTwo == 1) {
      // WM_NULL does nothing itself; its arrival alone has to restart the idle count.
      dialog.PostMessage(WM_NULL);
    } else {
      dialog.EndDialog(IDOK);
    }
    return FALSE;
  };
  EXPECT_EQ(dialog.DoModal(), IDOK);
  ASSERT_EQ(runsToTwo, 2);
  // Fatal, because front() on an empty vector is undefined.
  ASSERT_FALSE(app.calls.empty());
  EXPECT_EQ(app.calls.front().count, 0);
  for (size_t i = 1; i < app.calls.size(); ++i) {
    SCOPED_TRACE(i);
    const IdleApp::Call& before = app.calls[i - 1];
    // A run goes on while OnIdle asks for more and no message came; any new run starts at 0.
    if (!before.more) {
      EXPECT_EQ(app.calls[i].count, 0);
    } else {
      // A message may cut a run short: 0, 1, 0, 1, 2 passes, while 0, 2 fails.
      EXPECT_TRUE(app.calls[i].count == before.count + 1 || app.calls[i].count == 0);
    }
  }
}

TEST_F(ModalDlg, MissingTemplateGivesMinusOne) {
  CModalDlg dialog(16999u, nullptr);
  EXPECT_EQ(dialog.DoModal(), -1);
  EXPECT_TRUE(main.IsWindowEnabled());
  // No idle call was made, so the failure came before the loop started; the main window must not
  // stay disabled either.
  EXPECT_TRUE(app.calls.empty());
}

}  // namespace
