// The Options dialogs of both editions on the configuration, and the auto-save and delete-events dialogs,
// as the user works them.
#include <iterator>
#include <string>
#include <vector>

#include "helptest.h"
#include "platform/ui/controlcommon.h"
#include "platform/ui/frame.h"
#include "platform/ui/windowdc.h"
#include "shelltest.h"
#include "tracescope/shell/appcfg.h"
#include "tracescope/shell/autosavedlg.h"
#include "tracescope/shell/optionsdlg.h"
#include "tracescope/shell/sigapp.h"

namespace {

// The main window: keeps the commands it is sent.
class CommandFrame : public CFrameWnd {
 public:
  // Stores the command id instead of acting on it, so a test can check afterwards which commands
  // reached the main window and how often.
  afx_msg void OnFilterSetUp() { commands.push_back(COptionsDlg::kFilterSetUpCommand); }
  std::vector<UINT> commands;
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CommandFrame, CFrameWnd)
  ON_COMMAND(COptionsDlg::kFilterSetUpCommand, OnFilterSetUp)
END_MESSAGE_MAP()

class TestApp : public CSigApp {
 public:
  // Decides which dialog CAppCfg::EditOptions opens: CGlancerOptionsDlg after TRUE, otherwise
  // COptionsDlg. A test must set it before it calls EditOptions.
  void SetBrowseEdition(BOOL browse) { m_bBrowseEdition = browse; }
};

// GoogleTest builds a new fixture for each test, so app, configuration and frame start fresh. The
// dialogs are modal, so a test first registers a script for the dialog's id, then opens the
// dialog. The script runs inside that call and has to end with a click that closes the dialog, or
// the call would not return.
class OptionsTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { uitest::StartToolkit(); }
  void SetUp() override {
    shelltest::TestUserRoot::Get();
    // A main window an earlier test destroyed may have left its WM_QUIT, which would end every modal loop.
    uitest::DiscardQuit();
    // The dialogs need a real parent window. If creation fails, the assertion ends SetUp and
    // GoogleTest skips the test body but still runs TearDown.
    ASSERT_TRUE(frame->Create(nullptr, "Options", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 600, 400)));
    app.m_pMainWnd = frame;
    // Both lists outlive a test. Emptying them here keeps leftovers of an earlier test out of this
    // test's checks.
    uitest::TakeUnexpectedDialogs();
    uitest::TakeMessageBoxTexts();
  }
  void TearDown() override {
    uitest::ClearScripts();
    EXPECT_TRUE(uitest::TakeUnexpectedDialogs().empty());
    // The handle is checked because TearDown also runs when SetUp could not create the window.
    if (IsWindow(frame->GetSafeHwnd())) frame->DestroyWindow();
    // Messages the destruction left queued are handled here, and a WM_QUIT is dropped, so that
    // neither reaches the next test's modal loop.
    uitest::PumpMessages();
    uitest::DiscardQuit();
  }
  // Runs the full edition's dialog in `mode` with the script; the result of EditOptions.
  BOOL Edit(int mode, const uitest::DialogScript& script) {
    // The script must be registered before EditOptions, which returns only once the dialog has
    // closed: TRUE after OK, FALSE after Cancel.
    uitest::OnDialog(COptionsDlg::IDD, script);
    return cfg.EditOptions(mode, frame);
  }

  TestApp app;
  // Refers into `app`, so it must stay declared after it: members are initialised in the order of
  // their declaration.
  CAppCfg& cfg = app.GetAppCfg();
  CommandFrame* frame = new CommandFrame;
};

TEST_F(OptionsTest, TheTicksListAndTheTimelineChoice) {
  cfg.SetRulerTicksPerSecond(3);
  EXPECT_TRUE(Edit(0, [](uitest::DialogDriver& d) {
    EXPECT_EQ(d.Caption(), "Options");
    EXPECT_EQ(d.Items(2126), (std::vector<CString>{"1", "2", "3", "4", "5"}));
    EXPECT_EQ(d.Text(2126), "3");
    // Select takes a zero-based index: 4 is the fifth entry, "5", which is the value expected in
    // the configuration after OK.
    d.Select(2126, 4);
    d.Click(IDOK);
  }));
  EXPECT_EQ(cfg.GetRulerTicksPerSecond(), 5);

  // The timeline choice is offered in modes 0 and 3 only; hidden, its value goes back unchanged.
  for (int mode : {0, 1, 2, 3}) {
    SCOPED_TRACE(mode);
    const bool offered = mode == 0 || mode == 3;
    // Both stored values are tried in each mode, so a hidden pair that fell back to a fixed choice
    // on OK would fail for one of them.
    for (int stored : {0, 1}) {
      cfg.SetTimelinesInSeconds(stored);
      EXPECT_TRUE(Edit(mode, [&](uitest::DialogDriver& d) {
        for (int id : {COptionsDlg::kTimelinesCount, COptionsDlg::kTimelinesInterval, COptionsDlg::kTimelinesGroup}) {
          EXPECT_EQ(d.IsVisible(id), offered) << id;
        }
        // The check mark follows the stored value even where the buttons are hidden: 0 checks
        // kTimelinesCount, 1 checks kTimelinesInterval.
        EXPECT_EQ(d.CheckState(stored ? COptionsDlg::kTimelinesInterval : COptionsDlg::kTimelinesCount), BST_CHECKED);
        d.Click(IDOK);
      }));
      EXPECT_EQ(cfg.GetTimelinesInSeconds(), stored);
    }
  }
  // Offered, the other choice is stored.
  cfg.SetTimelinesInSeconds(0);
  Edit(3, [](uitest::DialogDriver& d) {
    d.Click(COptionsDlg::kTimelinesInterval);
    d.Click(IDOK);
  });
  EXPECT_EQ(cfg.GetTimelinesInSeconds(), 1);
}

TEST_F(OptionsTest, OkWritesEverySettingAndCancelNone) {
  // Every setting the other way round from what the dialog opens with.
  const struct {
    int id;
    // Pairs a control with its getter, so the same loops can read, compare and invert all the
    // settings.
    int (CAppCfg::*get)() const;
  } checks[] = {{2161, &CAppCfg::GetDisplayDetectionsOn},
                {2172, &CAppCfg::GetDrawAllSamples},
                {2183, &CAppCfg::GetTracesAsObservedMontageOn},
                {2184, &CAppCfg::GetTracesAsObservedChannelOn},
                {2185, &CAppCfg::GetTracesAsObservedSensitivityOn},
                {2190, &CAppCfg::GetTracesAsObservedBaseLineOn},
                {2191, &CAppCfg::GetTracesAsObservedGridOn},
                {2187, &CAppCfg::GetTracesAsObservedTimeScaleOn},
                {2186, &CAppCfg::GetTracesAsObservedFilterOn},
                {2348, &CAppCfg::GetApplyEventsFilter}};
  const struct {
    // `first` is the button checked when the getter returns 0, `second` the one for 1. In the
    // first row that is 2162 for 0 and 2160 for 1, so the order of the ids says nothing about the
    // values.
    int first, second;
    int (CAppCfg::*get)() const;
  } radios[] = {{2162, 2160, &CAppCfg::GetElapsedTime},
                {2322, 2323, &CAppCfg::GetHorizontalAnnotation},
                {2342, 2343, &CAppCfg::GetWheelScrollOnePage},
                {2345, 2346, &CAppCfg::GetTimelinesInSeconds}};
  // None of the controls in the tables belongs to this setting. It is set to 1 to show that OK
  // leaves it alone.
  cfg.SetStartWithRefMtg(1);
  // The second round starts from the inverted settings the first one stored, so each setting is
  // changed in both directions.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    // Holds the ten check box values at 0 to 9, then the four radio values at 10 to 13. The loops
    // below walk it with one running index, so they must keep the order of the tables.
    std::vector<int> before;
    for (const auto& c : checks) before.push_back((cfg.*c.get)());
    for (const auto& r : radios) before.push_back((cfg.*r.get)());
    // Cancel keeps everything.
    EXPECT_FALSE(Edit(0, [&](uitest::DialogDriver& d) {
      for (const auto& c : checks) d.Click(c.id);
      d.Click(IDCANCEL);
    }));
    std::vector<int> kept;
    for (const auto& c : checks) kept.push_back((cfg.*c.get)());
    for (const auto& r : radios) kept.push_back((cfg.*r.get)());
    EXPECT_EQ(kept, before);

    EXPECT_TRUE(Edit(0, [&](uitest::DialogDriver& d) {
      size_t i = 0;
      for (const auto& c : checks) EXPECT_EQ(d.CheckState(c.id), before[i++]) << c.id;
      for (const auto& r : radios) {
        EXPECT_EQ(d.CheckState(before[i++] ? r.second : r.first), BST_CHECKED) << r.first;
      }
      // The traces-as-observed check boxes under "Show observed montage" may be disabled: they are set
      // with the montage's checked.
      if (d.CheckState(2183) != BST_CHECKED) d.Click(2183);
      // With 2183 checked, the boxes that depend on it are enabled, and one click inverts each.
      // 2183 itself waits until the end, because unchecking it earlier would grey four of them.
      for (const auto& c : checks) {
        if (c.id == 2183) continue;
        d.Click(c.id);
      }
      // before[2] is the stored value of 2183, whose box is checked at this point. If it was 1,
      // this click unchecks it; if it was 0, it stays checked. Either way the setting ends up
      // inverted. The index depends on 2183 being the third row of `checks`.
      if (before[2]) d.Click(2183);
      // Skips the check box values: the first radio pair's value is at index 10.
      i = std::size(checks);
      // Clicks the button that is not selected: a stored 1 takes `first`, which stores 0, and a
      // stored 0 takes `second`.
      for (const auto& r : radios) d.Click(before[i++] ? r.first : r.second);
      d.Click(IDOK);
    }));
    size_t i = 0;
    // `!` gives 0 or 1, so this also requires the getters to return exactly 0 or 1, not just some
    // nonzero value.
    for (const auto& c : checks) EXPECT_EQ((cfg.*c.get)(), !before[i++]) << c.id;
    for (const auto& r : radios) EXPECT_EQ((cfg.*r.get)(), !before[i++]) << r.first;
    EXPECT_EQ(cfg.GetStartWithRefMtg(), 1);
  }
}

// The montage box 2183 governs 2190, 2185, 2184 and 2191. The time scale (2187) and filter (2186)
// boxes stay enabled whatever its state.
TEST_F(OptionsTest, ShowObservedMontageControlsFourCheckBoxes) {
  cfg.SetTracesAsObservedMontageOn(1);
  cfg.SetTracesAsObservedGridOn(1);
  cfg.SetTracesAsObservedBaseLineOn(0);
  Edit(0, [](uitest::DialogDriver& d) {
    for (int id : {2190, 2185, 2184, 2191, 2187, 2186}) EXPECT_TRUE(d.IsEnabled(id)) << id;
    d.Click(2183);
    for (int id : {2190, 2185, 2184, 2191}) EXPECT_FALSE(d.IsEnabled(id)) << id;
    for (int id : {2187, 2186}) EXPECT_TRUE(d.IsEnabled(id)) << id;
    d.Click(IDOK);
  });
  // The greyed check marks are stored as they stand.
  EXPECT_EQ(cfg.GetTracesAsObservedMontageOn(), 0);
  // One greyed box was checked and one was not. Keeping 1 here and 0 below shows that OK neither
  // clears nor sets greyed boxes.
  EXPECT_EQ(cfg.GetTracesAsObservedGridOn(), 1);
  EXPECT_EQ(cfg.GetTracesAsObservedBaseLineOn(), 0);
  // Opened with the montage unchecked, the four start greyed.
  Edit(0, [](uitest::DialogDriver& d) {
    for (int id : {2190, 2185, 2184, 2191}) EXPECT_FALSE(d.IsEnabled(id)) << id;
    d.Click(2183);
    for (int id : {2190, 2185, 2184, 2191}) EXPECT_TRUE(d.IsEnabled(id)) << id;
    d.Click(IDCANCEL);
  });
}

TEST_F(OptionsTest, SetUpAndHelp) {
  // The recorder is given a line that ties the dialog's topic name to the number 4711. It has to
  // exist before the dialog opens, and the topic name contains the running program's name.
  const wbtest::HelpRecorder help("x HS_" + wbtest::HelpRecorder::ProgramName() + "_IDD_OPTIONS 4711\n");
  Edit(0, [](uitest::DialogDriver& d) {
    d.Click(COptionsDlg::kSetUp);
    d.Click(COptionsDlg::kHelp);
    d.PressKey(VK_F1);
    d.Click(IDCANCEL);
  });
  // The command arrived exactly once, although the dialog was then cancelled: the set-up button
  // does not wait for OK.
  EXPECT_EQ(frame->commands, (std::vector<UINT>{COptionsDlg::kFilterSetUpCommand}));
  // The help button and F1 each asked for help once, and the context is the number given to the
  // recorder.
  EXPECT_EQ(help.Count(), 2);
  EXPECT_EQ(help.Context(), 4711u);
}

TEST_F(OptionsTest, TheBrowseEditionOffersTheTimeLineInterval) {
  app.SetBrowseEdition(TRUE);
  const std::vector<CString> entries{"<Keine>", "0.2", "1.0", "2.0", "3.0", "5.0", "10.0"};
  // Entry 0, "<Keine>", stands for the interval 0.0. A stored 10.0 opens at entry 6, and choosing
  // entry 1 stores 0.2. A stored 2.5 matches no entry, so nothing is selected and OK stores 0.0.
  const struct {
    double stored;
    int shown;      // the entry selected at opening (-1: none)
    int chosen;     // the entry chosen (-1: none)
    double result;  // the interval stored on OK
  } cases[] = {{0.0, 0, -1, 0.0}, {1.0, 2, -1, 1.0}, {10.0, 6, 1, 0.2},
               {2.5, -1, -1, 0.0}, {0.2, 1, 5, 5.0}, {3.0, 4, 0, 0.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    cfg.SetTimeLineInterval(c.stored);
    uitest::OnDialog(CGlancerOptionsDlg::IDD, [&](uitest::DialogDriver& d) {
      EXPECT_EQ(d.Items(CGlancerOptionsDlg::kInterval), entries);
      EXPECT_EQ(d.Selection(CGlancerOptionsDlg::kInterval), c.shown);
      if (c.chosen >= 0) d.Select(CGlancerOptionsDlg::kInterval, c.chosen);
      d.Click(IDOK);
    });
    EXPECT_TRUE(cfg.EditOptions(0, frame));
    EXPECT_DOUBLE_EQ(cfg.GetTimeLineInterval(), c.result);
  }
  // "<Keine>" stored shows "<Keine>" the next time; the time display, annotation and enhanced display go
  // back with OK.
  cfg.SetElapsedTime(0);
  cfg.SetHorizontalAnnotation(1);
  cfg.SetDrawAllSamples(1);
  uitest::OnDialog(CGlancerOptionsDlg::IDD, [](uitest::DialogDriver& d) {
    // Relies on the last case above, which chose entry 0 and so left 0.0 stored. Adding a case
    // after it with another result would break this check.
    EXPECT_EQ(d.Text(CGlancerOptionsDlg::kInterval), "<Keine>");
    // Button 2160 stores elapsed time 1 and 2322 stores annotation 0, while 2172 is a check box
    // that the click turns from 1 to 0. Each differs from the value set before opening.
    d.Click(2160);
    d.Click(2322);
    d.Click(2172);
    d.Click(IDOK);
  });
  EXPECT_TRUE(cfg.EditOptions(0, frame));
  EXPECT_EQ(cfg.GetElapsedTime(), 1);
  EXPECT_EQ(cfg.GetHorizontalAnnotation(), 0);
  EXPECT_EQ(cfg.GetDrawAllSamples(), 0);
  uitest::OnDialog(CGlancerOptionsDlg::IDD, [](uitest::DialogDriver& d) { d.Click(IDCANCEL); });
  EXPECT_FALSE(cfg.EditOptions(0, frame));
}

// Every text of both Options dialogs shows whole as the dialog draws it: the ink of a static's, a check
// box's or a radio button's text (past its box or circle) is as wide as the text is in the dialog's font,
// less the blank edges of its first and last letters.
TEST_F(OptionsTest, EveryTextOfBothDialogsShowsWhole) {
  const auto check = [](uitest::DialogDriver& d) {
    CWnd* dialog = CWnd::FromHandle(d.Handle());
    const uitest::WindowPicture picture = uitest::GrabWindow(d.Handle());
    CClientDC dc(dialog);
    // Text extents depend on the font selected into the device context, so the dialog's own font
    // is needed for the widths to match what is drawn. The old font is put back before the context
    // goes away.
    CFont* old = dc.SelectObject(dialog->GetFont());
    int checked = 0;
    for (CWnd* child = dialog->GetWindow(GW_CHILD); child != nullptr; child = child->GetWindow(GW_HWNDNEXT)) {
      const CString className = child->GetClassName();
      const DWORD type = child->GetStyle() & BS_TYPEMASK;
      // Keeps check boxes and radio buttons only. Push buttons and group boxes have the same
      // window class but another type. For a static, `type` has no meaning and is not used.
      const bool box = className.CompareNoCase("Button") == 0 &&
                       (type == BS_AUTOCHECKBOX || type == BS_CHECKBOX || type == BS_AUTORADIOBUTTON || type == BS_RADIOBUTTON);
      const bool text = className.CompareNoCase("Static") == 0;
      CString caption;
      child->GetWindowText(caption);
      // The ampersand marks the access key and is not drawn, so leaving it in would make the
      // expected width too large.
      caption.Remove('&');
      // Trim changes `caption` itself, so the width below is measured without outer blanks, which
      // leave no ink either.
      if ((!box && !text) || caption.Trim().IsEmpty()) continue;
      SCOPED_TRACE(caption.GetString());
      CRect place;
      child->GetWindowRect(&place);
      // The picture is read in the dialog's client coordinates, while GetWindowRect returns screen
      // coordinates.
      dialog->ScreenToClient(&place);
      // The columns with dark pixels; a button's text starts past its box or circle (13 pixels).
      std::vector<int> ink;
      for (int x = place.left + (box ? 15 : 0); x < place.right; ++x)
        for (int y = place.top; y < place.bottom; ++y) {
          const COLORREF c = picture.At(x, y);
          // A pixel counts as ink when all three channels are below 96. The break adds a column
          // once at most, and since x rises, the vector is sorted from the leftmost to the
          // rightmost ink column.
          if (GetRValue(c) < 96 && GetGValue(c) < 96 && GetBValue(c) < 96) {
            ink.push_back(x);
            break;
          }
        }
      ASSERT_FALSE(ink.empty());
      const size_t first = 0;
      // Both end columns count: ink from column 20 to 69 is 50 wide.
      const int shown = ink.back() - ink[first] + 1;
      // Four pixels are allowed for the blank edges. A text 54 wide must show at least 50, so one
      // cut off at the control's edge falls short.
      EXPECT_GE(shown, dc.GetTextExtent(caption).cx - 4);
      ++checked;
    }
    // Guards against a pass in which the filter skipped nearly every control and so proved
    // nothing.
    EXPECT_GT(checked, 5);
    dc.SelectObject(old);
    d.Click(IDCANCEL);
  };
  uitest::OnDialog(COptionsDlg::IDD, check);
  EXPECT_FALSE(cfg.EditOptions(0, frame));
  app.SetBrowseEdition(TRUE);
  uitest::OnDialog(CGlancerOptionsDlg::IDD, check);
  EXPECT_FALSE(cfg.EditOptions(0, frame));
}

TEST_F(OptionsTest, ThePageSizeDialogStartsAtThirtySeconds) {
  CPageSizeDlg dialog(frame);
  // The default comes from the constructor: no window exists yet at this point.
  EXPECT_EQ(dialog.m_nPageSize, 30);
  uitest::OnDialog(CPageSizeDlg::IDD, [](uitest::DialogDriver& d) {
    EXPECT_EQ(d.Caption(), "Setting page size...");
    EXPECT_TRUE(d.IsVisible(CPageSizeDlg::kPageSize));
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

// ---- Auto save ---------------------------------------------------------------------------------------------

TEST_F(OptionsTest, TheAutoSaveDialogKeepsItsMinutesBetweenOneAndHundredTwenty) {
  // Minutes outside 1 to 120 are replaced by 20, as 0 and 121 show, while the limits 1 and 120
  // themselves are kept.
  const struct {
    UINT minutes;
    int shown;
  } opening[] = {{0, 20}, {121, 20}, {120, 120}, {1, 1}, {45, 45}};
  for (const auto& c : opening) {
    SCOPED_TRACE(c.minutes);
    CAutoSaveDlg dialog(FALSE, c.minutes, frame);
    uitest::OnDialog(CAutoSaveDlg::IDD, [&](uitest::DialogDriver& d) {
      EXPECT_EQ(d.Text(CAutoSaveDlg::kMinutes), std::to_string(c.shown).c_str());
      int low = 0, high = 0;
      ::SendMessage(::GetDlgItem(d.Handle(), CAutoSaveDlg::kSpin), UDM_GETRANGE32, reinterpret_cast<WPARAM>(&low),
                    reinterpret_cast<LPARAM>(&high));
      EXPECT_EQ(low, 1);
      EXPECT_EQ(high, 120);
      EXPECT_EQ(d.CheckState(CAutoSaveDlg::kOn), BST_UNCHECKED);
      EXPECT_FALSE(d.IsEnabled(CAutoSaveDlg::kMinutes));
      EXPECT_FALSE(d.IsEnabled(CAutoSaveDlg::kSpin));
      // The dialog was created switched off, so the edit and its spin control start greyed, and
      // checking the box enables both.
      d.Click(CAutoSaveDlg::kOn);
      EXPECT_TRUE(d.IsEnabled(CAutoSaveDlg::kMinutes));
      EXPECT_TRUE(d.IsEnabled(CAutoSaveDlg::kSpin));
      d.Click(IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(dialog.IsOn());
    EXPECT_EQ(dialog.GetInterval(), static_cast<UINT>(c.shown));
  }

  // Checked with a number outside 1..120 typed: the message, and the dialog stays open.
  CAutoSaveDlg checked(TRUE, 30, frame);
  uitest::OnDialog(CAutoSaveDlg::IDD, [](uitest::DialogDriver& d) {
    EXPECT_TRUE(d.IsEnabled(CAutoSaveDlg::kMinutes));
    for (const char* typed : {"0", "121", "", "x"}) {
      // The answer must be waiting before OK is clicked, because the message box is modal and
      // opens during that click.
      uitest::AnswerMessageBox(IDOK);
      d.SetText(CAutoSaveDlg::kMinutes, typed);
      d.Click(IDOK);
      EXPECT_TRUE(::IsWindow(d.Handle())) << typed;
      // Taking the texts also empties the list, so each round sees only its own message.
      EXPECT_EQ(uitest::TakeMessageBoxTexts(), (std::vector<std::string>{"The number must be between 1-120"})) << typed;
    }
    d.SetText(CAutoSaveDlg::kMinutes, "90");
    d.Click(IDOK);
  });
  EXPECT_EQ(checked.DoModal(), IDOK);
  EXPECT_EQ(checked.GetInterval(), 90u);

  // Unchecked, OK closes whatever the edit holds, and the minutes stay.
  CAutoSaveDlg unchecked(TRUE, 30, frame);
  uitest::OnDialog(CAutoSaveDlg::IDD, [](uitest::DialogDriver& d) {
    // The invalid number is typed while the edit is still enabled; unchecking the box afterwards
    // greys it. OK then accepts the dialog without a message and GetInterval stays at 30.
    d.SetText(CAutoSaveDlg::kMinutes, "0");
    d.Click(CAutoSaveDlg::kOn);
    d.Click(IDOK);
  });
  EXPECT_EQ(unchecked.DoModal(), IDOK);
  EXPECT_FALSE(unchecked.IsOn());
  EXPECT_EQ(unchecked.GetInterval(), 30u);
  EXPECT_TRUE(uitest::TakeMessageBoxTexts().empty());
}

// ---- Delete events -----------------------------------------------------------------------------------------

TEST_F(OptionsTest, TheDeleteDialogOffersAllTouchedOrOnlyTheContainedEvents) {
  // The preselection depends on the counts. With 5 touched and 3 contained, 2057 (all touched) is
  // checked; with 4 and 4, both choices mean the same events and 2058 (only the contained) is
  // checked. The last two cases click the other button and expect the answer to follow the click.
  const struct {
    UINT touched, contained;
    int preselected;
    int clicked;  // 0: none
    BOOL onlyContained;
  } cases[] = {{5, 3, 2057, 0, FALSE}, {4, 4, 2058, 0, TRUE}, {5, 3, 2057, 2058, TRUE}, {4, 4, 2058, 2057, FALSE}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.touched * 10 + c.contained);
    CDeleteItemDlg dialog(c.touched, c.contained, frame);
    uitest::OnDialog(CDeleteItemDlg::IDD, [&](uitest::DialogDriver& d) {
      // \xF6 is the single byte for the o umlaut in the Windows Western code page. The escape ends
      // there because the next letter, s, is not a hexadecimal digit.
      EXPECT_EQ(d.Caption(), "Ereignisse L\xF6schen");
      // The text is compared with its access key mark, for example "&Alle 5 angeschnittenen
      // Ereignisse".
      EXPECT_EQ(d.Text(2057), CString("&Alle ") + std::to_string(c.touched).c_str() + " angeschnittenen Ereignisse");
      EXPECT_EQ(d.Text(2058), CString("&Nur die ") + std::to_string(c.contained).c_str() +
                                  " komplett enthaltenen Ereignisse");
      EXPECT_EQ(d.CheckState(c.preselected), BST_CHECKED);
      if (c.clicked) d.Click(c.clicked);
      d.Click(IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.OnlyContained(), c.onlyContained);
  }

  const wbtest::HelpRecorder help("x HS_" + wbtest::HelpRecorder::ProgramName() + "_IDD_DELETEITEM 815\n");
  CDeleteItemDlg dialog(1, 0, frame);
  uitest::OnDialog(CDeleteItemDlg::IDD, [](uitest::DialogDriver& d) {
    d.Click(CDeleteItemDlg::kHelp);
    d.PressKey(VK_F1);
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  // As in the Options dialog, the button and F1 count as one request each, and Cancel afterwards
  // does not add another.
  EXPECT_EQ(help.Count(), 2);
  EXPECT_EQ(help.Context(), 815u);
}

}  // namespace
