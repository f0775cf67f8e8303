// The pop-up message windows: the alert's limits on repeated alarms and its hide timer, the sounds the
// pop-ups play, where they open, their look, hover, drag and closing; and the fixed UI colours.
#include "workbench/framework/popupmsgdlg.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "alarmtest.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/windowplace.h"
#include "workbench/framework/alarmsound.h"
#include "workbench/framework/uipreference.h"

namespace {

// The pop-ups' parts, for the tests to look at.
template <class Dialog>
class Probe : public Dialog {
 public:
  using Dialog::Dialog;
  using Dialog::m_label;
  using Dialog::m_pSound;
  using Dialog::m_sender;
  using Dialog::m_text;
};

// Reopens the alert's timer id next to the parts that Probe already makes public. It has a class
// of its own because the tests look at a hide timer only on the alert.
class AlertProbe : public Probe<CAlertDlg> {
 public:
  using Probe<CAlertDlg>::Probe;
  using CAlertDlg::m_nHideTimer;
};

// A warning that tells when it deleted itself.
class WarnProbe : public Probe<CWarnMsgDlg> {
 public:
  // The destructor writes through the pointer, so the flag must outlive the pop-up. The tests keep
  // it in a local declared before the warning is made.
  explicit WarnProbe(bool* deleted) : m_deleted(deleted) {}
  ~WarnProbe() override { *m_deleted = true; }

 private:
  bool* m_deleted;
};

CRect WindowRect(HWND hWnd) {
  CRect rect;
  ::GetWindowRect(hWnd, &rect);
  return rect;
}

// Alpha starts at 0, so a window without layered attributes reads as 0 and fails the checks for
// both 220 and 255.
BYTE Alpha(HWND hWnd) {
  BYTE alpha = 0;
  ::GetLayeredWindowAttributes(hWnd, nullptr, &alpha, nullptr);
  return alpha;
}

// The pop-ups find Workbench's templates through the framework's resource search, as in the programs.
class PopupMsgDlgTest : public workbenchtest::AlarmTest {
 protected:
  void SetUp() override {
    AlarmTest::SetUp();
    platform::ui::SetScreen(1280, 1024, 96);
  }
  // The check for unexpected dialogs runs first, while the alarm fixture is still up. The screen
  // set in SetUp is given back last, so its size doesn't leak into other tests.
  void TearDown() override {
    EXPECT_TRUE(uitest::TakeUnexpectedDialogs().empty());
    AlarmTest::TearDown();
    platform::ui::ResetSystemMetrics();
  }
  // Events 1, 2, 5 and 6 play files of their own, for the given repeat count of 1000 ms lengths.
  void SetRepeatCounts(int event1, int event2, int event5 = 1, int event6 = 1) {
    // One profile section per event. SetRepeatCounts(5, 1) gives event 1 a RepeatCount of 5, which
    // is 5 x 1000 ms = 5 s of sound, and events 2, 5 and 6 one second each.
    std::string text;
    for (const auto& [event, count] : std::vector<std::pair<int, int>>{{1, event1}, {2, event2}, {5, event5}, {6, event6}})
      text += "[AlarmEvent" + std::to_string(event) + "]\r\nSoundPathFile=" + File(event) +
              "\r\nRepeatCount=" + std::to_string(count) + "\r\n";
    WriteProfile(text);
  }
  // The same name goes into the profile and into the expectations on recorder.Playing(), so each
  // event needs a distinct file for a test to tell which one sounds.
  std::string File(int event) { return PlayableFile("event" + std::to_string(event) + ".wav"); }
  // Reads the text from the control in the live window, not from the dialog's member, so a test
  // sees what the pop-up really holds. Sender does the same for the control with the sender's
  // name.
  static CString Text(HWND dialog) {
    CString text;
    CWnd::FromHandle(::GetDlgItem(dialog, 22247))->GetWindowText(text);
    return text;
  }
  static CString Sender(HWND dialog) {
    CString text;
    CWnd::FromHandle(::GetDlgItem(dialog, 23637))->GetWindowText(text);
    return text;
  }
};

// Event 1 repeats 100 times, so its sound lasts 100 s and is still running at the 30 s limit. A
// refused alert that stopped it would therefore show up as silence.
TEST_F(PopupMsgDlgTest, ARepeatedEvent1AlertWithin30SecondsIsRefusedAndTheAlarmSoundsOn) {
  SetRepeatCounts(100, 1);
  AlertProbe alert;
  ASSERT_TRUE(alert.Create(CAlertDlg::IDD));
  EXPECT_FALSE(alert.IsWindowVisible());
  EXPECT_EQ(1, alert.ShowAlert(1, "Patient 3: Elektrode F3 lose", "STATION-01", FALSE));
  EXPECT_TRUE(alert.IsWindowVisible());
  EXPECT_EQ(CString("Patient 3: Elektrode F3 lose"), Text(alert.m_hWnd));
  EXPECT_EQ(CString("STATION-01"), Sender(alert.m_hWnd));
  EXPECT_EQ(File(1), recorder.Playing());
  // Empties the recording, so that the later check for an empty one covers only what the refused
  // alert did.
  recorder.Take();

  // The limit includes its end: exactly 30,000 ms after the first show the alert is still refused.
  Advance(30000);
  EXPECT_EQ(0, alert.ShowAlert(1, "Patient 4: Signalverlust", "STATION-02", FALSE));
  EXPECT_EQ(CString("Patient 3: Elektrode F3 lose"), Text(alert.m_hWnd));
  EXPECT_EQ(CString("STATION-01"), Sender(alert.m_hWnd));
  EXPECT_EQ(File(1), recorder.Playing()) << "the refused alert silenced the one shown";
  EXPECT_TRUE(recorder.Take().empty());

  // At 30,001 ms the alert is accepted. The refusal one millisecond earlier did not start a new 30
  // s period, which runs from the last alert that was shown.
  Advance(1);
  EXPECT_EQ(1, alert.ShowAlert(1, "Patient 4: Signalverlust", "STATION-02", FALSE));
  EXPECT_EQ(CString("Patient 4: Signalverlust"), Text(alert.m_hWnd));
  EXPECT_EQ(CString("STATION-02"), Sender(alert.m_hWnd));
  alert.DestroyWindow();
}

// Event 1 sounds for 5 x 1000 ms. The event 2 alert is refused at 1000 ms and accepted at 5010 ms,
// still well inside the 30 s that hold back a second event 1 alert, so it is the sound that it
// waits for.
TEST_F(PopupMsgDlgTest, AnEvent2AlertWaitsUntilTheEvent1AlarmHasEnded) {
  SetRepeatCounts(5, 1);
  AlertProbe alert;
  ASSERT_TRUE(alert.Create(CAlertDlg::IDD));
  ASSERT_EQ(1, alert.ShowAlert(1, "Aufzeichnung angehalten", "STATION-01", FALSE));
  Advance(1000);
  EXPECT_EQ(0, alert.ShowAlert(2, "Verarbeitung fehlgeschlagen", "STATION-02", FALSE));
  EXPECT_EQ(CString("Aufzeichnung angehalten"), Text(alert.m_hWnd));
  EXPECT_EQ(File(1), recorder.Playing());

  Advance(4010);  // the event-1 alarm's five seconds are over
  EXPECT_EQ("", recorder.Playing());
  EXPECT_EQ(1, alert.ShowAlert(2, "Verarbeitung fehlgeschlagen", "STATION-02", FALSE));
  EXPECT_EQ(CString("Verarbeitung fehlgeschlagen"), Text(alert.m_hWnd));
  EXPECT_EQ(File(2), recorder.Playing());
  alert.DestroyWindow();
}

// The sound of event 5 would last 10 s and the clock does not move between the two shows, so only
// the silent alert can have ended it. Event 6 has a file too, so the silence comes from the TRUE
// argument and not from a missing sound.
TEST_F(PopupMsgDlgTest, ASilentAlertShowsItsTextAndEndsThePreviousSound) {
  SetRepeatCounts(1, 1, 10, 10);
  AlertProbe alert;
  ASSERT_TRUE(alert.Create(CAlertDlg::IDD));
  ASSERT_EQ(1, alert.ShowAlert(5, "Neue Nachricht", "STATION-01", FALSE));
  EXPECT_EQ(File(5), recorder.Playing());
  EXPECT_EQ(1, alert.ShowAlert(6, "Ohne Ton", "STATION-03", TRUE));
  EXPECT_EQ("", recorder.Playing());
  EXPECT_EQ(CString("Ohne Ton"), Text(alert.m_hWnd));
  EXPECT_TRUE(alert.IsWindowVisible());
  alert.DestroyWindow();
}

// Each sound lasts 200 s, longer than the two minutes, so the silence at the end comes from hiding
// and not from the sound running out.
TEST_F(PopupMsgDlgTest, TheAlertHidesTwoMinutesAfterItsLastShow) {
  SetRepeatCounts(1, 1, 200, 200);
  AlertProbe alert;
  ASSERT_TRUE(alert.Create(CAlertDlg::IDD));
  ASSERT_EQ(1, alert.ShowAlert(5, "Erste", "STATION-01", FALSE));
  EXPECT_EQ(3333u, alert.m_nHideTimer);
  Advance(60000);
  ASSERT_EQ(1, alert.ShowAlert(6, "Zweite", "STATION-01", FALSE));
  EXPECT_EQ(3333u, alert.m_nHideTimer);
  // This is 179,999 ms after the first show but 119,999 ms after the second. A timer left running
  // from the first show would have hidden the alert at 120,000 ms; the restarted one is due with
  // the next millisecond.
  Advance(119999);
  EXPECT_TRUE(alert.IsWindowVisible()) << "the hide timer was not restarted";
  EXPECT_EQ(File(6), recorder.Playing());
  Advance(1);
  EXPECT_FALSE(alert.IsWindowVisible());
  // The timer id is 3333 while the timer runs and 0 once it has fired or been killed.
  EXPECT_EQ(0u, alert.m_nHideTimer);
  EXPECT_EQ(nullptr, alert.m_pSound);
  EXPECT_EQ("", recorder.Playing());
  // Hidden, it can be shown again.
  EXPECT_EQ(1, alert.ShowAlert(5, "Dritte", "STATION-01", FALSE));
  EXPECT_TRUE(alert.IsWindowVisible());
  alert.DestroyWindow();
}

TEST_F(PopupMsgDlgTest, UserMessagesAndWarningsAlwaysShowAndPlay) {
  SetRepeatCounts(1, 1, 1, 1);
  {
    // The clock stands still in this block. The second event 1 message would fall under the
    // alert's 30 s limit, and the event 2 message comes while event 1 still sounds, yet both must
    // show and play.
    Probe<CUserMsgDlg> message;
    ASSERT_TRUE(message.Create(CUserMsgDlg::IDD));
    // Neither limit of the alert applies.
    for (const int event : {1, 1, 2}) {
      EXPECT_EQ(1, message.ShowMsg(event, "Bitte Befund freigeben", "Dr. Weiss"));
      EXPECT_EQ(File(event), recorder.Playing());
    }
    EXPECT_TRUE(message.IsWindowVisible());
    EXPECT_EQ(CString("Bitte Befund freigeben"), Text(message.m_hWnd));
    EXPECT_EQ(CString("Dr. Weiss"), Sender(message.m_hWnd));
    EXPECT_TRUE(message.IsKindOf(RUNTIME_CLASS(CUserMsgDlg)));
    message.DestroyWindow();
  }
  // The destroyed pop-up's sound went with it.
  EXPECT_EQ("", recorder.Playing());
}

TEST_F(PopupMsgDlgTest, EachShowPlacesThePopupWhollyOnTheScreen) {
  for (const auto& [width, height] : std::vector<std::pair<int, int>>{{800, 600}, {3840, 2160}}) {
    SCOPED_TRACE(width);
    platform::ui::SetScreen(width, height, 96);
    AlertProbe alert;
    ASSERT_TRUE(alert.Create(CAlertDlg::IDD));
    // Taken before the first show, as the size that each later placement must keep.
    const CRect first = WindowRect(alert.m_hWnd);
    // Holds the distinct top left corners. More than 30 of the 40 shows must land on different
    // ones, which leaves room for a few chance repeats.
    std::set<std::pair<LONG, LONG>> places;
    for (int show = 0; show < 40; ++show) {
      // The step grows with each show, 7, 20, 33 ms and so on, so no two shows share a tick count.
      Advance(7 + show * 13);  // the generator is seeded with the tick count
      ASSERT_EQ(1, alert.ShowAlert(5, "Platz", "STATION-01", TRUE));
      const CRect rect = WindowRect(alert.m_hWnd);
      EXPECT_EQ(first.Size(), rect.Size());
      EXPECT_GE(rect.left, 0);
      EXPECT_GE(rect.top, 0);
      EXPECT_LE(rect.right, width);
      EXPECT_LE(rect.bottom, height);
      places.insert({rect.left, rect.top});
    }
    EXPECT_GT(places.size(), 30u) << "the pop-up does not move";
    // The place in the stacking order stays: on top.
    EXPECT_TRUE(alert.GetExStyle() & WS_EX_TOPMOST);
    alert.DestroyWindow();
  }
}

// The look set at initialisation, the opacity that follows the pointer, the hidden caret and the drag,
// for one pop-up made from its template and shown.
template <class Popup>
void CheckLookAndFeel(Popup& popup, COLORREF colour, const char* labelText, HWND elsewhere) {
  SCOPED_TRACE(labelText);
  const HWND hWnd = popup.m_hWnd;
  EXPECT_EQ(DWORD(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_LAYERED),
            popup.GetExStyle() & (WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_LAYERED));
  // The pop-up is slightly see-through at 220 while the pointer is elsewhere and opaque at 255
  // while it is over the window.
  EXPECT_EQ(220, Alpha(hWnd));
  for (CHMXStatic* control : {&popup.m_label, &popup.m_sender}) {
    COLORREF background = 0;
    ASSERT_TRUE(control->GetBkClr(background));
    EXPECT_EQ(colour, background);
    EXPECT_FALSE(control->GetTransparent());
    LOGFONT font{};
    ASSERT_TRUE(control->GetTextFont(&font));
    EXPECT_STREQ("Arial", font.lfFaceName);
    // 14 points at 96 dots per inch are 14 x 96 / 72 = 18.67, which MulDiv rounds to 19. The
    // height is -19, negative because it measures the characters and not the cell.
    EXPECT_EQ(-MulDiv(14, 96, 72), font.lfHeight);
    EXPECT_EQ(control == &popup.m_sender, font.lfWeight == FW_BOLD);
  }
  CString text;
  popup.m_label.GetWindowText(text);
  EXPECT_EQ(CString(labelText), text);
  // The label shows on its colour.
  const uitest::WindowPicture picture = uitest::GrabWindow(popup.m_label.m_hWnd);
  // The pixel read below is in column 3, so the picture must be wide enough to have one.
  ASSERT_GT(picture.width, 4);
  EXPECT_EQ(colour, picture.At(3, picture.height / 2));

  CRect client;
  popup.GetClientRect(&client);
  const POINT free{client.right - 3, client.bottom - 3};  // below the text box
  const HWND edit = popup.m_text.m_hWnd;
  ::SetFocus(edit);
  uitest::MouseMove(hWnd, free);
  EXPECT_EQ(255, Alpha(hWnd));
  // Hiding a caret is counted, so this call takes back one hide and the HideCaret after it
  // restores the state. The focus was set first because the text box has a caret only while it has
  // the focus.
  EXPECT_TRUE(::ShowCaret(edit)) << "the text box's caret showed";
  ::HideCaret(edit);
  uitest::MouseMove(hWnd, POINT{free.x - 5, free.y});
  EXPECT_EQ(255, Alpha(hWnd));
  // The pointer has to arrive in another window for the pop-up to lose it. Coming back afterwards
  // shows that the hover effect works more than once.
  uitest::MouseMove(elsewhere, POINT{5, 5});
  EXPECT_EQ(220, Alpha(hWnd));
  uitest::MouseMove(hWnd, free);
  EXPECT_EQ(255, Alpha(hWnd)) << "entering again";

  // A press anywhere drags the window.
  const CRect before = WindowRect(hWnd);
  {
    uitest::QueuedInput queued;
    uitest::MouseDown(hWnd, free);
    uitest::MouseMove(hWnd, POINT{free.x - 40, free.y - 20}, MK_LBUTTON);
    uitest::MouseUp(hWnd, POINT{free.x - 40, free.y - 20});
  }
  uitest::PumpMessages();
  // Press and release lie 40 pixels left and 20 up from each other, so the window must have moved
  // by just that. Comparing whole rectangles also shows that its size stayed.
  CRect moved = before;
  moved.OffsetRect(-40, -20);
  EXPECT_EQ(moved, WindowRect(hWnd));
}

TEST_F(PopupMsgDlgTest, ThePopupsLookTheirPartAndFollowThePointer) {
  CWnd elsewhere;
  ASSERT_TRUE(elsewhere.CreateEx(0, nullptr, "Anderswo", WS_POPUP | WS_VISIBLE, CRect(0, 0, 40, 40), nullptr, 0));

  Probe<CAlertDlg> alert;
  ASSERT_TRUE(alert.Create(CAlertDlg::IDD));
  ASSERT_EQ(1, alert.ShowAlert(5, "Alarm", "STATION-01", TRUE));
  CheckLookAndFeel(alert, RGB(255, 255, 0), "Alarm von:", elsewhere.m_hWnd);
  alert.DestroyWindow();

  Probe<CUserMsgDlg> message;
  ASSERT_TRUE(message.Create(CUserMsgDlg::IDD));
  ASSERT_EQ(1, message.ShowMsg(5, "Nachricht", "STATION-01"));
  CheckLookAndFeel(message, RGB(194, 211, 252), "Nachricht von:", elsewhere.m_hWnd);
  message.DestroyWindow();

  bool deleted = false;
  // Must come from new, because the warning deletes itself when its window is destroyed. After
  // DestroyWindow the pointer is dangling and only the flag may be read.
  auto* warning = new WarnProbe(&deleted);
  ASSERT_TRUE(warning->Create(CWarnMsgDlg::IDD));
  ASSERT_EQ(1, warning->ShowMsg(5, "Warnung", "STATION-01"));
  CheckLookAndFeel(*warning, RGB(255, 255, 198), "Warnung von:", elsewhere.m_hWnd);
  warning->DestroyWindow();
  EXPECT_TRUE(deleted);

  elsewhere.DestroyWindow();
}

TEST_F(PopupMsgDlgTest, ClosingHidesTheAlertAndTheMessageAndEndsTheWarning) {
  // Events 5 and 6 sound for 10 s and the clock is not advanced, so each silence below is the work
  // of closing the pop-up.
  SetRepeatCounts(1, 1, 10, 10);
  AlertProbe alert;
  ASSERT_TRUE(alert.Create(CAlertDlg::IDD));
  ASSERT_EQ(1, alert.ShowAlert(5, "Schliessen", "STATION-01", FALSE));
  uitest::DialogDriver(alert.m_hWnd).Click(IDCANCEL);
  EXPECT_TRUE(::IsWindow(alert.m_hWnd));
  EXPECT_FALSE(alert.IsWindowVisible());
  EXPECT_EQ(0u, alert.m_nHideTimer);
  EXPECT_EQ(nullptr, alert.m_pSound);
  EXPECT_EQ("", recorder.Playing());
  // The killed hide timer does not come back.
  ASSERT_EQ(1, alert.ShowAlert(6, "Wieder", "STATION-01", TRUE));
  uitest::DialogDriver(alert.m_hWnd).PressKey(VK_ESCAPE);
  EXPECT_FALSE(alert.IsWindowVisible());
  alert.DestroyWindow();

  Probe<CUserMsgDlg> message;
  ASSERT_TRUE(message.Create(CUserMsgDlg::IDD));
  message.ShowMsg(5, "Nachricht", "STATION-02");
  EXPECT_EQ(File(5), recorder.Playing());
  uitest::DialogDriver(message.m_hWnd).PressKey(VK_ESCAPE);
  EXPECT_TRUE(::IsWindow(message.m_hWnd));
  EXPECT_FALSE(message.IsWindowVisible());
  EXPECT_EQ(nullptr, message.m_pSound);
  EXPECT_EQ("", recorder.Playing());
  message.DestroyWindow();

  // Both ways of closing need a fresh warning, since each one ends the object.
  for (const UINT how : {UINT(IDCANCEL), UINT(VK_ESCAPE)}) {
    bool deleted = false;
    auto* warning = new WarnProbe(&deleted);
    ASSERT_TRUE(warning->Create(CWarnMsgDlg::IDD));
    EXPECT_TRUE(warning->IsKindOf(RUNTIME_CLASS(CWarnMsgDlg)));
    // Saved now because the object is gone after closing, and IsWindow still needs the handle.
    const HWND hWnd = warning->m_hWnd;
    EXPECT_EQ(1, warning->ShowMsg(6, "Festplatte fast voll", "STATION-03"));
    EXPECT_EQ(File(6), recorder.Playing());
    if (how == IDCANCEL)
      uitest::DialogDriver(hWnd).Click(IDCANCEL);
    else
      uitest::DialogDriver(hWnd).PressKey(VK_ESCAPE);
    uitest::PumpMessages();
    EXPECT_FALSE(::IsWindow(hWnd));
    EXPECT_TRUE(deleted);
    EXPECT_EQ("", recorder.Playing());
  }
}

// Two calls must return the same address. The object is shared, so a caller must not delete it.
TEST(UIPreference, OneObjectHoldsTheFixedColours) {
  const CUIPreference* preference = CUIPreference::GetUIPreference();
  ASSERT_NE(nullptr, preference);
  EXPECT_EQ(preference, CUIPreference::GetUIPreference());
  EXPECT_TRUE(preference->IsKindOf(RUNTIME_CLASS(CUIPreference)));
  EXPECT_EQ(RGB(255, 255, 255), preference->GetTraceBkColor());
  EXPECT_EQ(RGB(0, 0, 0), preference->GetBreakColor());
  EXPECT_EQ(RGB(255, 255, 0), preference->GetAnnotationColor());
}

}  // namespace
