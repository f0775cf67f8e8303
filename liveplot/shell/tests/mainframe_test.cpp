// The trend program's main frame: the notices to the peer over a conversation with the DDE utilities'
// partner program (which logs what it receives, and acknowledges each notice only after logging it), the
// close with its questions and in the peer modes, the close held up by a modal loop, the system commands,
// the help, the parent process with the recorder's log-on, and the recorder's changed alarm states.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <map>
#include <memory>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "assertcounter.h"
#include "commons/commonsutil.h"
#include "liveplot/dialogs/dlgmodaddremove.h"
#include "liveplot/dialogs/dlgworkspace.h"
#include "liveplot/graphs/lpcfmwnd.h"
#include "liveplot/modules/dedmodulecfm.h"
#include "notingmodule.h"
#include "archivist/catalog/ado/kvdbaseini.h"
#include "archivist/catalog/database/korvantadatabase.h"
#include "archivist/catalog/rights/permissions.h"
#include "bedrock/sysstatus.h"
#include "commons/commonsutil.h"
#include "platform/base/filesystem.h"
#include "platform/base/identity.h"
#include "platform/base/paths.h"
#include "platform/base/process.h"
#include "platform/base/replacefile.h"
#include "platform/base/thread.h"
#include "platform/base/privateprofile.h"
#include "platform/base/testsupport/identity.h"
#include "platform/ui/dockbar.h"
#include "platform/ui/menu.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/windowplace.h"
#include "prompter/kvmsgbox.h"
#include "recorderlogon.h"
#include "shelltest.h"
#include "testsupport/buildtree.h"
#include "testsupport/fifo.h"
#include "testsupport/tempfolder.h"
#include "dialogtest.h"
#include "frametest.h"
#include "noticepartner.h"
#include "workbench/framework/ddeexec.h"
#include "workspacetest.h"

namespace {

using shelltest::ShellTest;

// The process ends the frame would have made, with their statuses.
std::vector<int> g_ends;
// Stands in for the real process end and returns, so the code after an end still runs in a test.
// The statuses pile up in order, and a comparison with the whole vector also catches a second end.
void RecordEnd(int status) { g_ends.push_back(status); }

// Drives a started main frame by sending it window messages, moves time by the test's own clock,
// and then reads what the partner logged, which boxes came up and which process ends were
// recorded. Several tests call TearDown and SetUp themselves between cases, so the two must stay
// callable as a pair any number of times within one test.
class MainFrameTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // The vector belongs to the whole test program, so the ends of an earlier test or case would
    // otherwise count here.
    g_ends.clear();
    CMainFrame::SetProcessEndForTesting(RecordEnd);
  }
  // The partner goes first, while the application it was linked to still stands. A quit message is
  // dropped on both sides of the base's tear-down: one may be waiting from a close in the test,
  // another may come from the tear-down, and a quit left in the queue would end the next message
  // loop early.
  void TearDown() override {
    m_partner.reset();
    CLivePlotApp::SetStartModesForTesting(FALSE, FALSE);
    uitest::DiscardQuit();
    ShellTest::TearDown();
    uitest::DiscardQuit();
    shelltest::EndPeerStart();
  }

  // The partner program started and the application linked to it.
  void LinkPartner() {
    // The log lies in the test's own folder, and the conversation runs on the test's clock. A
    // second call replaces the partner.
    m_partner = std::make_unique<shelltest::NoticePartner>(PartnerLog());
    m_partner->Link(&clock);
  }
  std::string PartnerLog() const { return folder / "partner.log"; }
  // The texts the partner received, in order.
  std::vector<std::string> Received() const { return m_partner ? m_partner->Received() : std::vector<std::string>{}; }
  // Takes the rectangle as left, top, right, bottom. The assertion leaves only this helper: after
  // a failure the calling test runs on with the old placement.
  void PlaceFrame(const RECT& normal) {
    WINDOWPLACEMENT placement = {};
    placement.length = sizeof placement;
    placement.showCmd = SW_SHOWNORMAL;
    placement.rcNormalPosition = normal;
    ASSERT_TRUE(Frame()->SetWindowPlacement(&placement));
  }
  // Whether the main frame still stands.
  bool FrameOpen() { return app->m_pMainWnd && ::IsWindow(app->m_pMainWnd->m_hWnd); }

  // Null until LinkPartner runs; Received then gives an empty list instead of failing.
  std::unique_ptr<shelltest::NoticePartner> m_partner;
};

// ---- Notices ----------------------------------------------------------------------------------------------------

TEST_F(MainFrameTest, SizingStepsSendOnePlacementAfterTheLastOneWithTheEdgeOfTheLayout) {
  // The screen is fixed before the start, so the placements below do not depend on the machine
  // that runs the test.
  platform::ui::SetScreen(1920, 1200, 96);
  ASSERT_TRUE(Start(""));
  LinkPartner();
  // The first flag is the observer mode, the second the reviewer mode. It is set only after the
  // start, so the frame itself was built as in a plain start.
  CLivePlotApp::SetStartModesForTesting(FALSE, TRUE);
  struct Case {
    int layout;
    BOOL icu;
    const char* notice;  // null: none
  };
  // The notice gives top, left and then one edge. With the rectangle left 200, top 100, right 900,
  // bottom 700, layout 1 sends the right edge, "100,200,900", and layout 0 the bottom edge,
  // "100,200,700". In the ICU view nothing is sent.
  const Case cases[] = {{1, FALSE, "<LPPLACEMENT> 100,200,900#"},
                        {0, FALSE, "<LPPLACEMENT> 100,200,700#"},
                        {1, TRUE, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout * 10 + c.icu);
    Frame()->SetLayoutFlag(c.layout);
    Frame()->SetICUView(c.icu);
    PlaceFrame({200, 100, 900, 700});
    // The partner's log grows through all cases, so each case counts from here.
    const size_t before = Received().size();
    RECT dragged = {200, 100, 900, 700};
    // The steps fall at 0, 60 and 120 ms and the loop ends at 180 ms. A wait that ran from the
    // first step would have sent its notice by 120 ms, so the silence shows that each step starts
    // the wait of 100 ms again.
    for (int step = 0; step < 3; ++step) {
      Frame()->SendMessage(WM_SIZING, WMSZ_RIGHT, reinterpret_cast<LPARAM>(&dragged));
      clock.Advance(60);
      uitest::PumpMessages();
    }
    EXPECT_EQ(Received().size(), before) << "a notice before 100 ms passed after the last step";
    // 60 ms have passed since the last step; these 40 make the 100.
    clock.Advance(40);
    uitest::PumpMessages();
    const std::vector<std::string> received = Received();
    if (!c.notice) {
      EXPECT_EQ(received.size(), before);
      continue;
    }
    ASSERT_EQ(received.size(), before + 1);
    EXPECT_EQ(received.back(), c.notice);
    // The timer ran once.
    clock.Advance(200);
    uitest::PumpMessages();
    EXPECT_EQ(Received().size(), before + 1);
  }
  // The ICU view can be asked for without a frame, as CMainFrame::IsICUView, so it is put back for
  // the tests that follow.
  Frame()->SetICUView(FALSE);
}

TEST_F(MainFrameTest, ActivationIsNoticedLaterUnlessADialogOrAMessageBoxOfTheProgramIsOpen) {
  ASSERT_TRUE(Start(""));
  LinkPartner();
  CLivePlotApp::SetStartModesForTesting(FALSE, TRUE);
  // A top-level window with the program's message box caption, as an open message box has, and one that
  // stands for a dialog. Frames delete themselves when destroyed.
  auto* box = new CFrameWnd;
  ASSERT_TRUE(box->Create(nullptr, shelltest::kCaption, WS_OVERLAPPED));
  auto* dialog = new CFrameWnd;
  ASSERT_TRUE(dialog->Create(nullptr, "Dialog", WS_OVERLAPPED));
  enum Open { kNothing, kDialog, kColorDialog, kMessageBox };
  struct Case {
    const char* what;
    Open open;
    BOOL active;
    bool sent;
  };
  // Only an activation with nothing open is told to the peer. Each of the three kinds of open
  // window suppresses it alone, and a deactivation sends nothing.
  const Case cases[] = {{"activated", kNothing, TRUE, true},
                        {"with a settings dialog", kDialog, TRUE, false},
                        {"with the colour dialog", kColorDialog, TRUE, false},
                        {"with a message box", kMessageBox, TRUE, false},
                        {"deactivated", kNothing, FALSE, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // All three conditions are set anew for each case, so nothing open in one case carries over to
    // the next.
    CLivePlotApp::SetOpenDialog(c.open == kDialog ? dialog->m_hWnd : nullptr);
    CLivePlotApp::SetOpenColorDialog(c.open == kColorDialog ? dialog->m_hWnd : nullptr);
    // Both windows exist during the whole test. What makes this one count as a message box is its
    // caption, so another text is enough to take it out of play.
    box->SetWindowText(c.open == kMessageBox ? shelltest::kCaption : "Other");
    const size_t before = Received().size();
    Frame()->SendMessage(WM_ACTIVATEAPP, c.active, 0);
    // The notice is due 200 ms after the activation: nothing may come at 190 ms, and the next 10
    // ms bring it.
    clock.Advance(190);
    uitest::PumpMessages();
    EXPECT_EQ(Received().size(), before);
    clock.Advance(10);
    uitest::PumpMessages();
    const std::vector<std::string> received = Received();
    ASSERT_EQ(received.size(), before + (c.sent ? 1 : 0));
    if (c.sent) {
      EXPECT_EQ(received.back(), "<LPACTIVATE>");
    }
  }
  // The handles are withdrawn before the windows go, so the application never holds the handle of
  // a destroyed window.
  CLivePlotApp::SetOpenDialog(nullptr);
  CLivePlotApp::SetOpenColorDialog(nullptr);
  box->DestroyWindow();
  dialog->DestroyWindow();
}

TEST_F(MainFrameTest, TheCloseNoticeCarriesBottomAndRightWithDecimalPointsAndNeedsTwentyPixels) {
  platform::ui::SetScreen(1920, 1200, 96);
  ASSERT_TRUE(Start(""));
  LinkPartner();
  // The peer reads a decimal point whatever the program's locale.
  const std::string previous = std::setlocale(LC_ALL, nullptr);
  // German writes 1050,000000, and that comma could not be told from the one between the two
  // numbers of the notice.
  ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
  struct Case {
    RECT normal;
    const char* notice;
  };
  // The first rectangle has bottom 1050 and right 1920, sent in that order with six decimals. The
  // other two fail on one edge each, bottom 19 and then right 19, while the other edge is large
  // enough: one edge that is too small suppresses the whole notice.
  const Case cases[] = {{{0, 648, 1920, 1050}, "<LPCLOSE> 1050.000000,1920.000000#"},
                        {{0, -100, 1920, 19}, nullptr},
                        {{-400, 0, 19, 400}, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.normal.bottom);
    PlaceFrame(c.normal);
    // The placement is read back to make sure that the window took it unchanged. Otherwise a
    // missing notice could come from a corrected rectangle instead of the limit.
    WINDOWPLACEMENT placed = {};
    placed.length = sizeof placed;
    ASSERT_TRUE(Frame()->GetWindowPlacement(&placed));
    ASSERT_EQ(placed.rcNormalPosition.bottom, c.normal.bottom);
    ASSERT_EQ(placed.rcNormalPosition.right, c.normal.right);
    const size_t before = Received().size();
    // The activation notice waiting is dropped.
    Frame()->SendMessage(WM_ACTIVATEAPP, TRUE, 0);
    Frame()->SendCloseCommand();
    // Longer than the 200 ms of the activation notice, so one that was still waiting would show up
    // in the count below.
    clock.Advance(300);
    uitest::PumpMessages();
    const std::vector<std::string> received = Received();
    ASSERT_EQ(received.size(), before + (c.notice ? 1 : 0));
    if (c.notice) {
      EXPECT_EQ(received.back(), c.notice);
    }
  }
  // The old name was copied into a string before the switch, because a later setlocale may
  // overwrite the text that its result points to.
  std::setlocale(LC_ALL, previous.c_str());
}

TEST_F(MainFrameTest, WithoutAConversationNothingIsSent) {
  platform::ui::SetScreen(1920, 1200, 96);
  ASSERT_TRUE(Start(""));
  LinkPartner();
  CLivePlotApp::SetStartModesForTesting(FALSE, TRUE);
  // The instance stays and only the conversation becomes null, so the frame has a DDE link but
  // nobody to talk to.
  CLivePlotApp::SetDdeLinkForTesting(m_partner->Instance(), nullptr);
  PlaceFrame({0, 648, 1920, 1050});
  const size_t before = Received().size();
  RECT dragged = {0, 648, 1920, 1050};
  Frame()->SendMessage(WM_SIZING, WMSZ_RIGHT, reinterpret_cast<LPARAM>(&dragged));
  Frame()->SendMessage(WM_ACTIVATEAPP, TRUE, 0);
  Frame()->SendCloseCommand();
  // Covers both waits, the 100 ms of the placement and the 200 ms of the activation, so a notice
  // that was only late would be seen.
  clock.Advance(300);
  uitest::PumpMessages();
  EXPECT_EQ(Received().size(), before);
}

// ---- Close ------------------------------------------------------------------------------------------------------

// A direct open over a recording of 600 s whose "Last Open" workspace is Nacht.
class MainFrameCloseTest : public MainFrameTest {
 protected:
  // The recording, the workspace file and the "Last Open" entry are made before the start, which
  // reads them. The module is kept in the fixture so that a test can put it into further
  // workspaces. As the assertions leave only this function, a test that needs the document has to
  // check it or use it with care.
  void StartOver() {
    path = MakeRecording(600);
    trend = workspacetest::KitModule<CNotingKitModule>("Trend C4", "C4", 0, 0, 0.5, 0.5);
    PutWorkspace("Nacht", {trend.get()});
    SetLastOpen("Nacht");
    ASSERT_TRUE(Start(CString("/D:\"") + path.c_str() + "\""));
    ASSERT_NE(Document(), nullptr);
  }
  // Takes a path with backslashes below the user folder and looks for the file under its name in
  // the host's file system.
  static bool Exists(const CString& relative) {
    std::string native;
    EXPECT_TRUE(platform::NativePath(CString(KvtGetUserPath()) + relative, &native, true));
    return std::filesystem::exists(native);
  }
  std::string path;
  std::unique_ptr<CNotingKitModule> trend;
};

TEST_F(MainFrameCloseTest, APlainCloseForgetsTheAlarmsKeepsTheWindowAndAsksForTheStandardWorkspace) {
  // Yes with a name saves and closes, No closes without a file, and Cancel keeps the program open.
  // Yes with a file that cannot be made also keeps it open, so that the changes are not lost.
  struct Case {
    int answer;  // to the question
    int dialog;  // the save-as dialog's end (0: not shown)
    bool fails;  // the workspace file cannot be made
    bool saved, closed;
  };
  const CString demo = "LivePlot\\Workspace\\Independent\\Demo.lpw";
  for (const Case& c : {Case{KVID_YES, IDOK, false, true, true}, Case{KVID_NO, 0, false, false, true},
                        Case{IDCANCEL, 0, false, false, false}, Case{KVID_YES, IDOK, true, false, false}}) {
    SCOPED_TRACE(c.answer * 10 + c.fails);
    // Two of the cases end with the frame gone, so each case gets a program of its own. The
    // tear-down comes first because the test framework has already run SetUp once.
    TearDown();
    SetUp();
    StartOver();
    CLivePlotDoc* document = Document();
    ASSERT_TRUE(document->OpenWorkspace(shelltest::kDefaultWorkspace));
    // The changed flag is what makes the close ask.
    document->GetActiveWorkspace()->SetModified(TRUE);
    const CString profile = CLivePlotApp::GetProfilePath();
    // Gives the close an alarm state to forget; without it the "(none)" below would prove nothing.
    ASSERT_TRUE(WritePrivateProfileString("Graph Alarms", "States", "1", profile));
    boxes.clear();
    AnswerBox(c.answer);
    int dialogs = 0;
    if (c.dialog != 0)
      uitest::OnDialog(CDlgWorkspaceSaveAs::IDD, [&](uitest::DialogDriver& d) {
        // Counted because a script that is never called would pass unnoticed: the check below
        // wants exactly one dialog after Yes and none otherwise.
        ++dialogs;
        d.SetText(CDlgWorkspaceSaveAs::kNameEdit, "Demo");
        // Armed only now: the close rewrote the profile before.
        if (c.fails) platform::FailNextReplaceForTesting(platform::ReplaceStep::kCreate);
        d.Click(c.dialog);
      });
    // Answers are used in the order they were given: the first is for the question, this one for
    // the error box after the failed save.
    if (c.fails) AnswerBox(KVID_OK);
    // Sent, not posted: the question, the dialog script and the error box all run before the call
    // returns.
    Frame()->SendMessage(WM_CLOSE);
    uitest::PumpMessages();
    // Disarms a failure that was not used up, so that it cannot hit the next file written.
    platform::FailNextReplaceForTesting(platform::ReplaceStep::kNone);
    ASSERT_EQ(boxes.size(), c.fails ? 2u : 1u);
    // The bytes fc and e4 are the German umlauts in the Windows code page. A hexadecimal escape
    // takes in every hexadecimal digit that follows, so such a byte could not stand directly
    // before a letter from a to f.
    EXPECT_EQ(boxes[0].text, "Der Standard-Arbeitsbereich f\xfcr SIG DateienTREND wurde ge\xe4ndert. Wollen Sie speichern?");
    // The failed save is told with its file error.
    if (c.fails) {
      EXPECT_EQ(boxes[1].text, std::string("A hardware I/O error was reported while accessing ") +
                                   document->GetWorkspacePath("Demo").GetString() + ".");
    }
    EXPECT_EQ(dialogs, c.dialog != 0 ? 1 : 0);
    EXPECT_EQ(Exists(demo), c.saved);
    ASSERT_EQ(FrameOpen(), !c.closed);
    // A plain close only destroys the frame. The recorded process end belongs to the peer modes.
    EXPECT_TRUE(g_ends.empty());
    char states[16] = {};
    // These checks stand before the branch for the closed cases, so they hold for Cancel and the
    // failed save too: the alarm states are deleted and the window's state is written even when
    // the program stays open.
    GetPrivateProfileString("Graph Alarms", "States", "(none)", states, sizeof states, profile);
    EXPECT_STREQ(states, "(none)");
    GetPrivateProfileString("Application Window", "State", "(none)", states, sizeof states, profile);
    EXPECT_STRNE(states, "(none)");
    if (c.closed) continue;
    // The default workspace stays the document's active one, with its changes.
    ASSERT_NE(document->GetActiveWorkspace(), nullptr);
    EXPECT_TRUE(document->GetActiveWorkspace()->IsModified());
    // Cleared so that a later close of this program does not bring up the question again, for
    // which no answer is waiting.
    document->GetActiveWorkspace()->SetModified(FALSE);
  }
}

TEST_F(MainFrameCloseTest, ModifiedNamedWorkspacesAreAskedForOnce) {
  struct Case {
    int answer;
    bool fails;  // the workspace file cannot be made
  };
  // Both Yes and No close the program; only a save that failed holds it open. The workspace
  // already has a name, so no dialog for one is scripted.
  for (const Case& c : {Case{KVID_YES, false}, Case{KVID_NO, false}, Case{KVID_YES, true}}) {
    SCOPED_TRACE(c.answer * 10 + c.fails);
    TearDown();
    SetUp();
    StartOver();
    CLivePlotDoc* document = Document();
    document->GetActiveWorkspace()->SetModified(TRUE);
    const CString file = "LivePlot\\Workspace\\Independent\\Nacht.lpw";
    std::string native;
    ASSERT_TRUE(platform::NativePath(CString(KvtGetUserPath()) + file, &native, true));
    // StartOver wrote this file. With it gone, its presence after the close shows that the close
    // saved it.
    std::filesystem::remove(native);
    boxes.clear();
    AnswerBox(c.answer);
    if (c.fails) {
      AnswerBox(KVID_OK);
      // Armed right before the close, unlike in the test of the standard workspace. The path in
      // the second box shows that the failure struck the workspace file.
      platform::FailNextReplaceForTesting(platform::ReplaceStep::kCreate);
    }
    Frame()->SendMessage(WM_CLOSE);
    uitest::PumpMessages();
    platform::FailNextReplaceForTesting(platform::ReplaceStep::kNone);
    ASSERT_EQ(boxes.size(), c.fails ? 2u : 1u);
    EXPECT_EQ(boxes[0].text, "Wollen Sie den Arbeitsbereich speichern?");
    EXPECT_EQ(Exists(file), c.answer == KVID_YES && !c.fails);
    ASSERT_EQ(FrameOpen(), c.fails);
    if (!c.fails) continue;
    // A save that failed is told and keeps the program open, the workspace with its changes.
    EXPECT_EQ(boxes[1].text, std::string("A hardware I/O error was reported while accessing ") +
                                 document->GetWorkspacePath("Nacht").GetString() + ".");
    ASSERT_NE(document->GetActiveWorkspace(), nullptr);
    EXPECT_TRUE(document->GetActiveWorkspace()->IsModified());
    document->GetActiveWorkspace()->SetModified(FALSE);
  }
}

// Beside a peer the close asks nothing: it sends the last placement, destroys the frame and ends
// the process. The rectangle's bottom 1050 and right 1920 come back in the notice, which must be
// the last text the partner received.
TEST_F(MainFrameTest, APeerModesCloseSendsTheNoticeAndEndsTheProcessWithStatusZero) {
  platform::ui::SetScreen(1920, 1200, 96);
  ASSERT_TRUE(Start(""));
  LinkPartner();
  PlaceFrame({0, 648, 1920, 1050});
  CLivePlotApp::SetStartModesForTesting(FALSE, TRUE);
  Frame()->SendMessage(WM_CLOSE);
  uitest::PumpMessages();
  EXPECT_TRUE(boxes.empty());
  EXPECT_FALSE(FrameOpen());
  EXPECT_EQ(g_ends, std::vector<int>{0});
  const std::vector<std::string> received = Received();
  ASSERT_FALSE(received.empty());
  EXPECT_EQ(received.back(), "<LPCLOSE> 1050.000000,1920.000000#");
}

TEST_F(MainFrameTest, ACloseDuringTheGraphListDialogClosesTheDialogFirstAndTheFrameAfterItsLoop) {
  ASSERT_TRUE(Start(""));
  CLivePlotApp::SetStartModesForTesting(TRUE, FALSE);
  bool openDuringTheLoop = false;
  // The script runs inside the dialog's modal loop. Posting lets the close be taken from that
  // loop; sending would run it within the script.
  uitest::OnDialog(CDlgWorkspaceSaveGraphList::IDD, [&](uitest::DialogDriver&) {
    // The close arrives as the parent watch's does, from the dialog's loop.
    Frame()->PostMessage(WM_CLOSE);
  });
  CDlgWorkspaceSaveGraphList dialog(Frame(), CString(KvtGetUserPath()), "Liste");
  // Nobody clicks in the dialog, so the cancel result comes from the close, which ends the dialog
  // before the frame.
  const INT_PTR result = dialog.DoModal();
  // Read before the clock moves or messages are pumped, so it shows the frame as it stands when
  // the loop has just returned. Destroying it earlier would take the dialog's parent away under
  // the running loop.
  openDuringTheLoop = FrameOpen();
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_TRUE(openDuringTheLoop);
  EXPECT_TRUE(g_ends.empty());
  // The next try, 50 ms later, finds no modal loop.
  clock.Advance(50);
  uitest::PumpMessages();
  EXPECT_FALSE(FrameOpen());
  EXPECT_EQ(g_ends, std::vector<int>{0});
}

// ---- System commands and help -----------------------------------------------------------------------------------

TEST_F(MainFrameTest, TheCaptionsDoubleClickIsDroppedBesideAPeerAndPassedInAPlainStart) {
  ASSERT_TRUE(Start(""));
  Frame()->ShowWindow(SW_SHOWNORMAL);
  struct Case {
    BOOL observer, reviewer;
    bool passed;
  };
  // The modes change on one running frame, which shows that the command handler looks at them at
  // the time of the command.
  for (const Case& c : {Case{FALSE, FALSE, true}, Case{TRUE, FALSE, false}, Case{FALSE, TRUE, false}}) {
    SCOPED_TRACE(c.observer * 10 + c.reviewer);
    CLivePlotApp::SetStartModesForTesting(c.observer, c.reviewer);
    Frame()->ShowWindow(SW_SHOWNORMAL);
    // The system uses the low four bits of a system command itself. 0xF032 is SC_MAXIMIZE, 0xF030,
    // with the 2 of the caption's hit test; a comparison with the plain constant would miss it.
    Frame()->SendMessage(WM_SYSCOMMAND, 0xF032, 0);
    EXPECT_EQ(Frame()->IsZoomed() != FALSE, c.passed);
    Frame()->ShowWindow(SW_SHOWMAXIMIZED);
    // The same for the way back: SC_RESTORE is 0xF120, and the caption adds 2. The frame was
    // maximized directly just before, so a dropped command leaves it zoomed.
    Frame()->SendMessage(WM_SYSCOMMAND, 0xF122, 0);
    EXPECT_EQ(Frame()->IsZoomed() == FALSE, c.passed);
    // Every other system command is the system's.
    Frame()->SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_FALSE(Frame()->IsZoomed());
    // The plain commands without the caption's bits work in each mode, so a peer blocks the double
    // click but not the buttons or the menu.
    Frame()->SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    EXPECT_TRUE(Frame()->IsZoomed());
  }
}

// The recorder maps the topic's name to the number 4711. It has to be asked for twice, once by the
// help message and once by the menu command, which shows that both lead to the same topic.
TEST_F(MainFrameTest, HelpAndItsCommandOpenTheMainViewsTopic) {
  dialogtest::HelpRecorder help({{"IDD_MAINVIEW", 4711}});
  ASSERT_TRUE(Start(""));
  EXPECT_EQ(Frame()->SendMessage(WM_HELP, 0, 0), TRUE);
  Frame()->SendMessage(WM_COMMAND, 32920, 0);
  EXPECT_EQ(dialogtest::HelpRecorder::asked, (std::vector<ULONG_PTR>{4711, 4711}));
}

TEST_F(MainFrameCloseTest, ShowingTheBarsAgainTellsTheActiveDocumentThatTheWorkspaceChanged) {
  StartOver();
  // A workspace file that came after the Workspace menu was built: the workspace hint rebuilds the menu.
  PutWorkspace("Zweite", {trend.get()});
  // Looks one level deep, through the entries of each popup of the menu bar, and not into popups
  // inside them. Null menus and entries without a popup end the loops at once.
  const auto listed = [&] {
    CMenu* menu = Frame()->GetMenu();
    for (UINT p = 0; menu && p < menu->GetMenuItemCount(); ++p) {
      CMenu* popup = menu->GetSubMenu(p);
      for (UINT i = 0; popup && i < popup->GetMenuItemCount(); ++i) {
        CString text;
        popup->GetMenuString(i, text, MF_BYPOSITION);
        if (text == "Zweite") return true;
      }
    }
    return false;
  };
  EXPECT_FALSE(listed());
  // Hiding sends no hint, so the menu stays old; only showing the bars makes the new file appear.
  Frame()->ShowControlBars(FALSE);
  EXPECT_FALSE(listed());
  Frame()->ShowControlBars(TRUE);
  EXPECT_TRUE(listed());
}

// The commands of the ICU bars' buttons and text: enabled while a document is open.
class EnableProbe : public CCmdUI {
 public:
  // Replaces the library's version, which would change a menu entry or a control, and just keeps
  // the answer.
  void Enable(BOOL on) override { enabled = on; }
  // Stays at -1 when nobody calls Enable, so an unhandled command differs from a disabled one.
  int enabled = -1;
};

TEST_F(MainFrameCloseTest, TheIcuBarsCommandsAreEnabledOnlyWhileADocumentIsOpen) {
  StartOver();
  for (bool open : {true, false}) {
    // The open pass has to come first, as the document is not opened again.
    if (!open) Document()->OnCloseDocument();
    for (UINT id : {1290u, 1291u, 1292u, 1294u}) {
      SCOPED_TRACE(id);
      EnableProbe probe;
      probe.m_nID = id;
      // FALSE keeps the library from disabling a command without a handler by itself. A true
      // result therefore means that a handler ran, also with no document open, and the state read
      // below is its own.
      EXPECT_TRUE(probe.DoUpdate(Frame(), FALSE));
      EXPECT_EQ(probe.enabled, open ? TRUE : FALSE);
    }
  }
}

// ---- Parent process ---------------------------------------------------------------------------------------------

using shelltest::PutRightsCache;
using shelltest::RecorderAccounts;

TEST_F(MainFrameTest, TheEndOfTheParentProcessClosesTheProgram) {
  ASSERT_TRUE(Start(""));
  // The parent: a shell that ends once it has read a line from the pipe.
  const std::string pipe = folder / "parent.fifo";
  ASSERT_TRUE(testsupport::MakeFifo(pipe));
  platform::Process parent;
  // The shell blocks on the pipe until something is written to it, so the test decides when the
  // parent ends, with no sleep.
  ASSERT_TRUE(parent.Start("/bin/sh", {"-c", ("read line < '" + pipe + "'").c_str()}));
  EXPECT_EQ(Frame()->SendMessage(CMainFrame::kParentProcess, parent.GetId(), 0), 1);
  uitest::PumpMessages();
  // The watch is running and the parent still lives, so the frame must stand; a watch that fired
  // at once would fail here.
  EXPECT_TRUE(FrameOpen());
  ASSERT_TRUE(testsupport::FeedFifo(pipe, "ende\n"));
  // The end of another process comes on real time.
  EXPECT_TRUE(uitest::PumpUntil([&] { return !FrameOpen(); }, 20000));
  // Collects the ended shell, so that no child process outlives the test.
  EXPECT_TRUE(parent.Wait(INFINITE));
}

TEST_F(MainFrameTest, AProcessIdThatNoProcessHasClosesTheProgramAtOnce) {
  ASSERT_TRUE(Start(""));
  // Above the largest process id the system hands out.
  EXPECT_EQ(Frame()->SendMessage(CMainFrame::kParentProcess, 0x7FFFFFF0, 0), 1);
  // The message is answered with 1 as for a living parent; the close follows through the message
  // queue, so it has to be pumped for.
  EXPECT_TRUE(uitest::PumpUntil([&] { return !FrameOpen(); }, 20000));
  EXPECT_TRUE(g_ends.empty());
}

TEST_F(MainFrameTest, TheRecordersUserIsLoggedOnOnceAndAFailedLogOnEndsWithStatusOne) {
  RecorderAccounts accounts;
  platform::SetIdentityProvider(&accounts);
  // The permissions keep their state for the whole process, so a log-on from an earlier test would
  // otherwise be taken over.
  CPermissions::ResetProcessState();
  struct Case {
    const char* password;
    bool loggedOn;
  };
  for (const Case& c : {Case{"pw", true}, Case{"falsch", false}}) {
    SCOPED_TRACE(c.password);
    TearDown();
    SetUp();
    // Written anew in each case, after SetUp and before the program starts.
    PutRightsCache();
    ASSERT_TRUE(Start(""));
    app->SetLogonTexts("bernd", c.password, ".");
    boxes.clear();
    if (!c.loggedOn) AnswerBox(KVID_OK);
    // The parent is a process that runs: the test's own.
    Frame()->SendMessage(CMainFrame::kParentProcess, GetCurrentProcessId(), 0);
    // User, password and domain are emptied after a good log-on and after a failed one alike, so
    // the password does not stay in memory as the application's text and a second message finds
    // nothing to log on with.
    EXPECT_EQ(app->GetLogonUser(), "");
    EXPECT_EQ(app->GetLogonPassword(), "");
    EXPECT_EQ(app->GetLogonDomain(), "");
    if (c.loggedOn) {
      EXPECT_TRUE(boxes.empty());
      EXPECT_TRUE(g_ends.empty());
      EXPECT_EQ(CPermissions::IsImpersonated(), 1);
      // Ends the impersonation, so that the next case starts as the process's own user.
      RevertToSelf();
      continue;
    }
    ASSERT_EQ(boxes.size(), 1u);
    std::string status;
    // The expected text is fetched from the status table instead of being written out; box and
    // application must both carry it.
    ASSERT_EQ(SysStatus::GetSpecific(0x70000, &status), 1);
    EXPECT_EQ(boxes[0].text, status);
    EXPECT_EQ(app->GetLogonStatusText(), status.c_str());
    // Status 1 tells a failed log-on from the 0 of a normal close in a peer mode.
    EXPECT_EQ(g_ends, std::vector<int>{1});
    EXPECT_EQ(CPermissions::IsImpersonated(), 0);
  }
  CPermissions::ResetProcessState();
  // The provider is a local object of this test, so the pointer to it has to be withdrawn before
  // the test returns.
  platform::SetIdentityProvider(nullptr);
}

TEST_F(MainFrameCloseTest, WithTheStandardWorkspaceOutsideTheIcuViewTheGraphListDialogIsAsked) {
  StartOver();
  struct Case {
    bool standard;
    BOOL icu;
    bool asked;
  };
  // Both conditions are needed: the standard workspace in the ICU view asks nothing, nor does a
  // named workspace outside it.
  for (const Case& c : {Case{true, FALSE, true}, Case{true, TRUE, false}, Case{false, FALSE, false}}) {
    SCOPED_TRACE(c.standard * 10 + c.icu);
    ASSERT_TRUE(Document()->OpenWorkspace(c.standard ? shelltest::kDefaultWorkspace : "Nacht"));
    Frame()->SetICUView(c.icu);
    // The posted command reaches the document, which opens the graph list editor.
    int opened = 0;
    uitest::OnDialog(CDlgModAddRemove::IDD, [&](uitest::DialogDriver& d) {
      ++opened;
      d.Click(IDOK);
    });
    // The test's own process serves as the parent. It goes on running, so the watch does not close
    // the frame during the cases.
    Frame()->SendMessage(CMainFrame::kParentProcess, GetCurrentProcessId(), 0);
    // Nothing opens while the message is handled, since the command is only posted; the dialog
    // comes with the pumping below.
    EXPECT_EQ(opened, 0);
    uitest::PumpMessages();
    EXPECT_EQ(opened, c.asked ? 1 : 0);
    // In the cases that open no dialog the script is still waiting and would otherwise answer in a
    // later case.
    uitest::ClearScripts();
  }
  Frame()->SetICUView(FALSE);
}

// ---- Alarm states of the recorder -------------------------------------------------------------------------------

TEST_F(MainFrameCloseTest, TheRecordersChangedAlarmStatesReachTheActiveWorkspace) {
  StartOver();
  CLPWorkspace* workspace = Document()->GetActiveWorkspace();
  ASSERT_NE(workspace, nullptr);
  CModule* module = workspace->FindModuleByName("Trend C4");
  ASSERT_NE(module, nullptr);
  // Set to a value other than the one expected, so the 2 below can only come from the message. The
  // 1 listed for "Trend C4" in the profile arrives in the module as status 2.
  module->SetAlarmStatus(1);
  workspace->SetModified(FALSE);
  const CString profile = CLivePlotApp::GetProfilePath();
  ASSERT_TRUE(WritePrivateProfileString("Graph Alarms", "States", "1", profile));
  ASSERT_TRUE(WritePrivateProfileString("Graph Alarms", "Names", "Trend C4", profile));
  const UINT message = CMainFrame::GetAlarmChangedMessage();
  // Registering the same text gives the same number in each program of the session, which is how
  // another process can send this message without sharing a constant.
  EXPECT_EQ(message, RegisterWindowMessage("ALARMCHANGED_TOLIVE"));
  // The handler hands back the first parameter, so 7 also shows that the message was handled; an
  // unhandled one would give 0.
  EXPECT_EQ(Frame()->SendMessage(message, 7, 0), 7);
  EXPECT_EQ(module->GetAlarmStatus(), 2);
  EXPECT_TRUE(workspace->IsModified());
  // At the ICU station, with the document's /Y: flag set, the station's copy keeps the new states.
  const CString copy = Document()->GetWorkspacePath("ICULocalWksp");
  ::DeleteFile(copy);
  CLivePlotApp::SetICUModeForTesting(TRUE);
  Document()->SetIcuMode(TRUE);
  EXPECT_EQ(Frame()->SendMessage(message, 7, 0), 7);
  // The copy was deleted just before, so its presence shows that this message wrote it.
  EXPECT_NE(::GetFileAttributes(copy), INVALID_FILE_ATTRIBUTES);
  Document()->SetIcuMode(FALSE);
  CLivePlotApp::SetICUModeForTesting(FALSE);
  ::DeleteFile(copy);
  workspace->SetModified(FALSE);
}

// ---- Bars and layouts -------------------------------------------------------------------------------------------

constexpr UINT kMainBar = 32847, kCompactBar = 20001, kGraphBar = 32848, kCDSBar = 32992, kSplit1Vert = 20002,
               kSplit2Vert = 20003, kSplit1Horz = 20004, kSplit2Horz = 20005, kIcuVert = 207, kIcuHori = 215,
               kStatusBar = 59393;

// Starts the program with different command lines and compares the bars that show, their dock
// sides and the frame's styles.
class MainFrameBarsTest : public MainFrameTest {
 protected:
  // The recorder's start opens its recording: an observer line gets one of the kit.
  CString WithRecording(const CString& line) {
    // Only a line that begins with /O: is extended; the others come back unchanged. The recording
    // goes behind the closing #, so "/O:... /D:#" becomes "/O:... /D:# /F:" with the quoted path.
    if (line.Find("/O:") != 0) return line;
    return line + " /F:\"" + MakeRecording(30).c_str() + "\"";
  }
  std::map<UINT, uitest::BarPlace> Bars() { return frametest::BarsById(Frame()->m_hWnd); }
  std::vector<UINT> Shown() { return frametest::ShownBars(Frame()->m_hWnd); }
  CControlBar* Bar(UINT id) { return Frame()->GetControlBar(id); }
  DWORD Style() { return static_cast<DWORD>(Frame()->GetStyle()); }
};

TEST_F(MainFrameBarsTest, APlainStartShowsTheMainGraphAndCdsToolbarsOnTopAndTheStatusBar) {
  ASSERT_TRUE(Start(""));
  uitest::PumpMessages();
  // The layout lists hidden bars too: eleven are created in this order, while four show.
  const std::vector<uitest::BarPlace> layout = uitest::BarLayout(Frame()->m_hWnd);
  std::vector<UINT> ids;
  for (const uitest::BarPlace& place : layout) ids.push_back(place.id);
  EXPECT_EQ(ids, (std::vector<UINT>{kMainBar, kCompactBar, kGraphBar, kCDSBar, kSplit1Vert, kSplit2Vert, kSplit1Horz,
                                    kSplit2Horz, kIcuVert, kIcuHori, kStatusBar}));
  EXPECT_EQ(Shown(), (std::vector<UINT>{kMainBar, kGraphBar, kCDSBar, kStatusBar}));
  std::map<UINT, uitest::BarPlace> bars = Bars();
  // The status bar is left out, as it is not docked at the top like the tool bars.
  for (UINT id : {kMainBar, kGraphBar, kCDSBar}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(bars[id].dockBar, static_cast<UINT>(AFX_IDW_DOCKBAR_TOP));
    EXPECT_NE(Bar(id)->GetBarStyle() & CBRS_GRIPPER, 0u);
    EXPECT_NE(Bar(id)->GetBarStyle() & CBRS_TOOLTIPS, 0u);
  }
  const std::map<UINT, const char*> captions = {
      {kMainBar, "Haupt-Symbolleiste"},          {kCompactBar, "Symbolleiste Kompaktansicht"},
      {kGraphBar, "Diagrammsymbolleiste"},       {kCDSBar, "CDS-Symbolleiste"},
      {kSplit1Vert, "Symbolleiste 1 Kompaktansicht"}, {kSplit2Vert, "Symbolleiste 2 Kompaktansicht"},
      {kSplit1Horz, "Symbolleiste 1 Kompaktansicht"}, {kSplit2Horz, "Symbolleiste 2 Kompaktansicht"},
      {kIcuVert, ""},                            {kIcuHori, ""},
      {kStatusBar, ""}};
  // The vertical and horizontal split bars share their captions, so only the id tells them apart.
  for (const auto& [id, caption] : captions) {
    CString text;
    Bar(id)->GetWindowText(text);
    EXPECT_EQ(text, caption) << id;
  }
  // Menu 128 with the View menu's bar entries checked while their bars show.
  CMenu* menu = Frame()->GetMenu();
  ASSERT_NE(menu, nullptr);
  CMenu* view = menu->GetSubMenu(1);
  ASSERT_NE(view, nullptr);
  const auto checked = [&] {
    // The check marks are brought up to date when a popup is about to open, so the message is sent
    // before they are read. The 1 is the popup's position in the menu bar, the same as in
    // GetSubMenu above.
    Frame()->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(view->GetSafeHmenu()), 1);
    std::vector<UINT> ids;
    for (UINT id : {kMainBar, kGraphBar, kCDSBar, kStatusBar})
      if (view->GetMenuState(id, MF_BYCOMMAND) & MF_CHECKED) ids.push_back(id);
    return ids;
  };
  EXPECT_EQ(checked(), (std::vector<UINT>{kMainBar, kGraphBar, kCDSBar, kStatusBar}));
  // The entry hides its bar and shows it again.
  Frame()->SendMessage(WM_COMMAND, kGraphBar, 0);
  EXPECT_FALSE(Bars()[kGraphBar].visible);
  EXPECT_EQ(checked(), (std::vector<UINT>{kMainBar, kCDSBar, kStatusBar}));
  Frame()->SendMessage(WM_COMMAND, kGraphBar, 0);
  EXPECT_TRUE(Bars()[kGraphBar].visible);
}

TEST_F(MainFrameBarsTest, TheCommandLineChoosesTheFramesLayout) {
  enum Peer { kObserver, kReviewer };
  struct Case {
    const char* line;
    Peer peer;
    BOOL stripped;
    std::vector<UINT> shown;
    DWORD removed;  // styles the frame lost
    DWORD kept;
    UINT icuDock;   // the dock bar of the ICU bar shown (0: none)
  };
  // With /S:1 the frame is stripped, with /S:3 it is full. /H:1 picks the vertical bars and /H:0
  // the horizontal ones. So /V with /H:1 /S:1 shows the two vertical split bars and loses the
  // caption but keeps the sizing border, while the ICU lines lose both and show a single bar, at
  // the left for /H:1 and at the top for /H:0.
  const Case cases[] = {
      {"/V /F:\"\" /W:\"EMPTY\" /H:1 /S:1 /L:0 /T:0 /R:800 /B:600#", kReviewer, TRUE, {kSplit1Vert, kSplit2Vert},
       WS_CAPTION, WS_THICKFRAME, 0},
      {"/V /F:\"\" /W:\"EMPTY\" /H:1 /S:3 /L:0 /T:0 /R:800 /B:600#", kReviewer, FALSE,
       {kCompactBar, kGraphBar, kStatusBar}, WS_MAXIMIZEBOX | WS_MINIMIZEBOX, WS_CAPTION, 0},
      {"/O:\"ICU\" /Y:\"0\" /H:0 /S:1 /L:0 /T:0 /R:800 /B:600 /U: /P: /D:#", kObserver, TRUE, {kIcuHori},
       WS_CAPTION | WS_THICKFRAME, 0, AFX_IDW_DOCKBAR_TOP},
      {"/O:\"ICU\" /Y:\"0\" /H:1 /S:1 /L:0 /T:0 /R:800 /B:600 /U: /P: /D:#", kObserver, TRUE, {kIcuVert},
       WS_CAPTION | WS_THICKFRAME, 0, AFX_IDW_DOCKBAR_LEFT},
      {"/O:\"REG\" /Y:\"0\" /H:0 /S:1 /L:0 /T:0 /R:800 /B:600 /U: /P: /D:#", kObserver, TRUE,
       {kSplit1Horz, kSplit2Horz}, WS_CAPTION, WS_THICKFRAME, 0},
      // Without the show command the stripped flag stays as it was.
      {"/V /F:\"\" /W:\"EMPTY\" /H:1#", kReviewer, FALSE, {kCompactBar, kGraphBar, kStatusBar}, 0, WS_CAPTION, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    TearDown();
    SetUp();
    // Set before the start, because the frame chooses its bars, styles and menu while it is being
    // created.
    CLivePlotApp::SetStartModesForTesting(c.peer == kObserver, c.peer == kReviewer);
    ASSERT_TRUE(Start(WithRecording(c.line)));
    uitest::PumpMessages();
    EXPECT_EQ(Frame()->IsStripped(), c.stripped);
    EXPECT_EQ(Shown(), c.shown);
    // No style of the mask may be left, while the next check wants each one of its mask. A mask of
    // 0 passes in both, for cases with nothing to say.
    EXPECT_EQ(Style() & c.removed, 0u);
    EXPECT_EQ(Style() & c.kept, c.kept);
    // Beside a peer the frame shows no menu; a full frame keeps its menu for later.
    EXPECT_EQ(Frame()->GetMenu(), nullptr);
    EXPECT_EQ(Frame()->GetSavedMenu() != nullptr, !c.stripped);
    if (c.icuDock) {
      EXPECT_TRUE(CMainFrame::IsICUView());
      EXPECT_EQ(Bars()[c.shown[0]].dockBar, c.icuDock);
    }
    // The CDS tool bar waits for the child frame, on the left of a stripped frame beside the peer.
    const DWORD cds = Bar(kCDSBar)->GetBarStyle();
    // True for two of the cases, the stripped reviewer line and the ICU line with /H:1. The full
    // frames also carry /H:1 but keep the bar off the left side, so the stripped flag is needed as
    // well.
    const bool left = c.stripped && std::string(c.line).find("/H:1") != std::string::npos;
    EXPECT_EQ((cds & CBRS_ALIGN_ANY) == CBRS_ALIGN_LEFT, left);
    EXPECT_NE(cds & CBRS_GRIPPER, 0u);
  }
}

TEST_F(MainFrameBarsTest, ShowControlBarsHidesAndShowsTheBarsOfTheMode) {
  struct Case {
    const char* line;
    BOOL reviewer;
    std::vector<UINT> bars;
  };
  const Case cases[] = {
      {"", FALSE, {kMainBar, kGraphBar, kCDSBar, kStatusBar}},
      {"/V /F:\"\" /W:\"EMPTY\" /H:0 /S:3 /L:0 /T:0 /R:800 /B:600#", TRUE, {kCompactBar, kGraphBar, kStatusBar}},
      {"/V /F:\"\" /W:\"EMPTY\" /H:1 /S:1 /L:0 /T:0 /R:800 /B:600#", TRUE, {kSplit1Vert, kSplit2Vert}},
      {"/V /F:\"\" /W:\"EMPTY\" /H:0 /S:1 /L:0 /T:0 /R:800 /B:600#", TRUE, {kSplit1Horz, kSplit2Horz}},
  };
  // Each mode is started afresh, as the bars it uses are settled by the command line.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    TearDown();
    SetUp();
    CLivePlotApp::SetStartModesForTesting(FALSE, c.reviewer);
    ASSERT_TRUE(Start(c.line));
    uitest::PumpMessages();
    // Beside a peer the CDS tool bar shows once the child frame asks for it; hiding the bars hides it.
    if (c.reviewer) Frame()->ShowCDSBar(TRUE);
    std::vector<UINT> before = Shown();
    EXPECT_NE(std::find(before.begin(), before.end(), kCDSBar), before.end());
    Frame()->ShowControlBars(FALSE);
    // None of the mode's bars may remain after hiding; a failure names the id of the bar that did.
    for (UINT id : Shown()) EXPECT_EQ(std::find(c.bars.begin(), c.bars.end(), id), c.bars.end()) << id;
    EXPECT_EQ(std::find(Shown().begin(), Shown().end(), kCDSBar), Shown().end());
    Frame()->ShowControlBars(TRUE);
    const std::vector<UINT> after = Shown();
    // Only the presence of the mode's bars is required here, so a further bar that shows again
    // does not fail the test.
    for (UINT id : c.bars) EXPECT_NE(std::find(after.begin(), after.end(), id), after.end()) << id;
  }
}

TEST_F(MainFrameBarsTest, TheCdsToolbarDocksLeftOnlyBesideThePeerInAStrippedFrame) {
  struct Case {
    const char* line;
    BOOL reviewer;
    BOOL icu;
    UINT dockBar;  // 0: not shown by the call
  };
  // Left needs both /H:1 and /S:1: changing to /H:0 or to /S:3 gives the top. In the ICU view the
  // call shows nothing, although the line has /H:1 /S:1.
  const Case cases[] = {
      {"/V /F:\"\" /W:\"EMPTY\" /H:1 /S:1 /L:0 /T:0 /R:800 /B:600#", TRUE, FALSE, AFX_IDW_DOCKBAR_LEFT},
      {"/V /F:\"\" /W:\"EMPTY\" /H:0 /S:1 /L:0 /T:0 /R:800 /B:600#", TRUE, FALSE, AFX_IDW_DOCKBAR_TOP},
      {"/V /F:\"\" /W:\"EMPTY\" /H:1 /S:3 /L:0 /T:0 /R:800 /B:600#", TRUE, FALSE, AFX_IDW_DOCKBAR_TOP},
      {"/O:\"ICU\" /Y:\"0\" /H:1 /S:1 /L:0 /T:0 /R:800 /B:600 /U: /P: /D:#", FALSE, TRUE, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    TearDown();
    SetUp();
    // One flag drives both modes: a line that is not the reviewer's is started as the observer's.
    CLivePlotApp::SetStartModesForTesting(!c.reviewer, c.reviewer);
    ASSERT_TRUE(Start(WithRecording(c.line)));
    Frame()->ShowCDSBar(TRUE);
    uitest::PumpMessages();
    std::map<UINT, uitest::BarPlace> bars = Bars();
    EXPECT_EQ(bars[kCDSBar].visible, c.dockBar != 0);
    if (c.dockBar) {
      EXPECT_EQ(bars[kCDSBar].dockBar, c.dockBar);
    }
    Frame()->ShowCDSBar(FALSE);
    EXPECT_FALSE(Bars()[kCDSBar].visible);
  }
  // In independent use the bar stays as the user left it.
  TearDown();
  SetUp();
  ASSERT_TRUE(Start(""));
  // The tear-down has reset both modes, so this is a plain start, where the bar shows from the
  // beginning and the request to hide it is ignored.
  Frame()->ShowCDSBar(FALSE);
  EXPECT_TRUE(Bars()[kCDSBar].visible);
}

}  // namespace
