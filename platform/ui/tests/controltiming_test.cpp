// Controls that act on time: the tool tip's delays and the up-down control's held arrow, on the test clock.
#include <QLabel>
#include <map>
#include <string>
#include <vector>

#include "platform/ui/controlcommon.h"
#include "platform/ui/controlextra.h"
#include "platform/ui/windowplace.h"
#include "platform/ui/internal/windowinternal.h"
#include "uifixture.h"

namespace {

std::vector<std::string> g_timingEvents;
bool g_refuse = false;
enum class Answer { narrow, wide, none } g_answer = Answer::narrow;
CString g_tipText;

// Handler templates over member pointers are merged across test files by name, so the names here are
// this file's own.
class TimingPanel : public CWnd {
 public:
  afx_msg void OnTimedDelta(NMHDR* hdr, LRESULT* result) {
    auto* change = reinterpret_cast<NMUPDOWN*>(hdr);
    g_timingEvents.push_back("delta " + std::to_string(change->iPos) + " " + std::to_string(change->iDelta));
    *result = g_refuse;
  }
  // The tip's text, in the form the test chooses; counted as "asked".
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override {
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    if (hdr->code == TTN_NEEDTEXTA) {
      g_timingEvents.push_back("asked narrow");
      if (g_answer == Answer::narrow) reinterpret_cast<NMTTDISPINFOA*>(hdr)->lpszText = g_tipText.GetBuffer();
      return TRUE;
    }
    if (hdr->code == TTN_NEEDTEXTW) {
      g_timingEvents.push_back("asked wide");
      if (g_answer == Answer::wide) std::u16string(u"Kanal F\u00FC").copy(reinterpret_cast<NMTTDISPINFOW*>(hdr)->szText, 8);
      return TRUE;
    }
    return CWnd::OnNotify(wParam, lParam, pResult);
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(TimingPanel, CWnd)
  ON_NOTIFY(UDN_DELTAPOS, 2, OnTimedDelta)
END_MESSAGE_MAP()

class ControlTiming : public ClockedUiTest {
 protected:
  void SetUp() override {
    ClockedUiTest::SetUp();
    g_timingEvents.clear();
    g_refuse = false;
    g_answer = Answer::narrow;
    ASSERT_TRUE(panel.CreateEx(0, nullptr, "panel", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 200), nullptr, 0));
    uitest::PumpMessages();
  }
  void TearDown() override {
    panel.DestroyWindow();
    ClockedUiTest::TearDown();
  }
  void Advance(int ms) {
    clock.Advance(ms);
    uitest::PumpMessages();
  }
  TimingPanel panel;
};

TEST_F(ControlTiming, CallbackTipShowsTheOwnersTextAfterItsDelaysAndKeepsToItsWidth) {
  CWnd area;
  ASSERT_TRUE(area.Create(nullptr, "area", WS_CHILD | WS_VISIBLE, CRect(10, 10, 110, 60), &panel, 7));
  CToolTipCtrl tip;
  ASSERT_TRUE(tip.Create(&area, TTS_ALWAYSTIP));
  ASSERT_TRUE(tip.AddTool(&area, LPSTR_TEXTCALLBACK));
  tip.SetMaxTipWidth(60);
  tip.SetDelayTime(TTDT_AUTOPOP, 32767);
  tip.SetDelayTime(TTDT_INITIAL, 50);
  tip.SetDelayTime(TTDT_RESHOW, 50);
  EXPECT_EQ(tip.GetDelayTime(TTDT_INITIAL), 50);
  EXPECT_EQ(tip.GetDelayTime(TTDT_AUTOPOP), 32767);
  tip.Activate(TRUE);
  auto* label = static_cast<QLabel*>(platform::ui::WidgetOf(tip.m_hWnd));
  MSG move{area.m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5), 0, {15, 15}};

  struct Case {
    Answer answer;
    std::vector<std::string> asked;
  } cases[] = {{Answer::narrow, {"asked narrow"}}, {Answer::wide, {"asked narrow", "asked wide"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.answer));
    g_answer = c.answer;
    g_tipText = "Kanal F\xFC mit einem langen Text, der umbricht";
    g_timingEvents.clear();
    tip.RelayEvent(&move);
    Advance(49);
    EXPECT_FALSE(label->isVisible());
    EXPECT_TRUE(g_timingEvents.empty());
    Advance(1);
    ASSERT_TRUE(label->isVisible());
    EXPECT_EQ(g_timingEvents, c.asked);
    const CString shown = platform::ui::FromToolkitText(reinterpret_cast<const char16_t*>(label->text().utf16()),
                                                        static_cast<int>(label->text().size()));
    EXPECT_EQ(shown, c.answer == Answer::narrow ? g_tipText : CString("Kanal F\xFC"));
    EXPECT_LE(label->width(), 60);
    tip.RelayEvent(&move);  // moving within the tool keeps the tip
    Advance(32766);
    EXPECT_TRUE(label->isVisible());
    Advance(1);
    EXPECT_FALSE(label->isVisible());
    // It stays down while the pointer stays on the same tool; leaving and coming back shows it again.
    tip.RelayEvent(&move);
    Advance(100);
    EXPECT_FALSE(label->isVisible());
    MSG away{panel.m_hWnd, WM_MOUSEMOVE, 0, 0, 0, {0, 0}};
    tip.RelayEvent(&away);
  }

  // Update asks anew; a click takes the tip down; an owner without an answer shows nothing.
  g_answer = Answer::narrow;
  tip.RelayEvent(&move);
  Advance(50);
  g_timingEvents.clear();
  g_tipText = "neu";
  tip.Update();
  EXPECT_EQ(g_timingEvents, (std::vector<std::string>{"asked narrow"}));
  EXPECT_EQ(label->text(), QString("neu"));
  MSG click{area.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, 0, 0, {15, 15}};
  tip.RelayEvent(&click);
  EXPECT_FALSE(label->isVisible());
  g_answer = Answer::none;
  MSG away{panel.m_hWnd, WM_MOUSEMOVE, 0, 0, 0, {0, 0}};
  tip.RelayEvent(&away);
  tip.RelayEvent(&move);
  Advance(50);
  EXPECT_FALSE(label->isVisible());
}

TEST_F(ControlTiming, UpDownArrowKeysStepAndAccelerateWhileHeld) {
  CEdit edit;
  ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 60, 20), &panel, 1));
  CSpinButtonCtrl spin;
  ASSERT_TRUE(spin.Create(WS_CHILD | WS_VISIBLE | UDS_SETBUDDYINT | UDS_ARROWKEYS, CRect(60, 0, 76, 20), &panel, 2));
  spin.SetBuddy(&edit);
  spin.SetRange32(-100, 9999);
  spin.SetPos32(0);
  UDACCEL one{2, 1};
  ASSERT_TRUE(spin.SetAccel(1, &one));
  UDACCEL read[3]{};
  EXPECT_EQ(spin.GetAccel(3, read), 1u);
  EXPECT_EQ(read[0].nSec, 2u);

  // Each press steps once; held past 2 seconds the step is the acceleration's increment.
  uitest::KeyDown(edit.m_hWnd, VK_UP);
  Advance(1000);
  uitest::KeyDown(edit.m_hWnd, VK_UP);
  Advance(1000);
  uitest::KeyDown(edit.m_hWnd, VK_UP);
  uitest::KeyUp(edit.m_hWnd, VK_UP);
  uitest::KeyDown(edit.m_hWnd, VK_DOWN);
  uitest::KeyUp(edit.m_hWnd, VK_DOWN);
  EXPECT_EQ(g_timingEvents, (std::vector<std::string>{"delta 0 1", "delta 1 1", "delta 2 1", "delta 3 -1"}));
  EXPECT_EQ(spin.GetPos32(), 2);
  EXPECT_EQ(CString("2"), [&] { CString t; edit.GetWindowText(t); return t; }());

  // A table with a larger later step: the step grows after its time and starts again after a release.
  UDACCEL steps[] = {{0, 1}, {2, 5}};
  spin.SetAccel(2, steps);
  g_timingEvents.clear();
  uitest::KeyDown(edit.m_hWnd, VK_UP);
  Advance(2000);
  uitest::KeyDown(edit.m_hWnd, VK_UP);
  uitest::KeyUp(edit.m_hWnd, VK_UP);
  uitest::KeyDown(edit.m_hWnd, VK_UP);
  EXPECT_EQ(g_timingEvents, (std::vector<std::string>{"delta 2 1", "delta 3 5", "delta 8 1"}));
  uitest::KeyUp(edit.m_hWnd, VK_UP);

  // A parent that refuses keeps the position; the range's end stops a large step.
  g_refuse = true;
  uitest::TypeKey(edit.m_hWnd, VK_DOWN);
  EXPECT_EQ(spin.GetPos32(), 9);
  g_refuse = false;
  spin.SetPos32(9997);
  uitest::KeyDown(edit.m_hWnd, VK_UP);
  Advance(2000);
  uitest::KeyDown(edit.m_hWnd, VK_UP);
  uitest::KeyUp(edit.m_hWnd, VK_UP);
  EXPECT_EQ(spin.GetPos32(), 9999);
}

TEST_F(ControlTiming, UpDownArrowHeldWithTheMouseRepeatsAndAccelerates) {
  CEdit edit;
  ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 60, 40), &panel, 1));
  CSpinButtonCtrl spin;
  ASSERT_TRUE(spin.Create(WS_CHILD | WS_VISIBLE | UDS_SETBUDDYINT, CRect(60, 0, 76, 40), &panel, 2));
  spin.SetBuddy(&edit);
  spin.SetRange32(-100, 9999);
  spin.SetPos32(0);
  UDACCEL steps[] = {{0, 1}, {2, 5}};
  ASSERT_TRUE(spin.SetAccel(2, steps));
  uitest::PumpMessages();

  // A press steps at once; held, it repeats after half a second, then every 100 ms, by 5 from 2 s on.
  const POINT up{8, 5};
  uitest::MouseDown(spin.m_hWnd, up);
  EXPECT_EQ(g_timingEvents, (std::vector<std::string>{"delta 0 1"}));
  Advance(499);
  EXPECT_EQ(g_timingEvents.size(), 1u);
  Advance(1);
  EXPECT_EQ(g_timingEvents.back(), "delta 1 1");
  Advance(1500);  // 2 s held
  const size_t before = g_timingEvents.size();
  Advance(100);
  ASSERT_EQ(g_timingEvents.size(), before + 1);
  EXPECT_EQ(g_timingEvents.back().substr(g_timingEvents.back().rfind(' ')), " 5");
  uitest::MouseUp(spin.m_hWnd, up);
  const int released = spin.GetPos32();
  Advance(1000);
  EXPECT_EQ(spin.GetPos32(), released);

  // A parent that refuses keeps the position while the arrow is held.
  g_refuse = true;
  uitest::MouseDown(spin.m_hWnd, POINT{8, 35});
  Advance(600);
  uitest::MouseUp(spin.m_hWnd, POINT{8, 35});
  g_refuse = false;
  EXPECT_EQ(spin.GetPos32(), released);
}

}  // namespace

namespace {

// Answers the tips of its child controls by their ids, as a dialog answers for its buttons.
class TipPanel : public CWnd {
 public:
  afx_msg BOOL OnTipText(UINT, NMHDR* hdr, LRESULT* result) {
    auto* info = reinterpret_cast<NMTTDISPINFOA*>(hdr);
    asked.push_back({hdr->idFrom, info->uFlags});
    const int id = ::GetDlgCtrlID(reinterpret_cast<HWND>(hdr->idFrom));
    texts[id].copy(info->szText, sizeof info->szText - 1);
    *result = 0;
    return TRUE;
  }
  std::map<int, std::string> texts;
  std::vector<std::pair<UINT_PTR, UINT>> asked;
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(TipPanel, CWnd)
  ON_NOTIFY_EX(TTN_NEEDTEXT, 0, OnTipText)
END_MESSAGE_MAP()

// The label of the window's own tip window (EnableToolTips); null when it has none.
QLabel* ChildTipLabel(HWND hWnd) {
  for (HWND owned : platform::ui::Record(hWnd)->owned) {
    if (platform::ui::Record(owned)->className == TOOLTIPS_CLASS) return static_cast<QLabel*>(platform::ui::WidgetOf(owned));
  }
  return nullptr;
}

CString LabelText(const QLabel* label) {
  return platform::ui::FromToolkitText(reinterpret_cast<const char16_t*>(label->text().utf16()),
                                       static_cast<int>(label->text().size()));
}

TEST_F(ControlTiming, EnabledToolTipsShowEachChildsTextFromItsWindow) {
  TipPanel dialog;
  ASSERT_TRUE(dialog.CreateEx(0, nullptr, "dialog", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 200), nullptr, 0));
  CWnd first, second;
  ASSERT_TRUE(first.Create(nullptr, "first", WS_CHILD | WS_VISIBLE, CRect(10, 10, 110, 60), &dialog, 11));
  ASSERT_TRUE(second.Create(nullptr, "second", WS_CHILD | WS_VISIBLE, CRect(120, 10, 220, 60), &dialog, 12));
  dialog.texts = {{11, "Erster"}, {12, "Zweiter"}};
  EXPECT_TRUE(dialog.EnableToolTips(TRUE));
  QLabel* label = ChildTipLabel(dialog.m_hWnd);
  ASSERT_NE(label, nullptr);

  // The first control's tip after the initial delay, asked of the dialog with the control's handle.
  uitest::MouseMove(first.m_hWnd, POINT{5, 5});
  Advance(499);
  EXPECT_FALSE(label->isVisible());
  Advance(1);
  ASSERT_TRUE(label->isVisible());
  EXPECT_EQ(LabelText(label), CString("Erster"));
  ASSERT_EQ(dialog.asked.size(), 1u);
  EXPECT_EQ(dialog.asked[0].first, reinterpret_cast<UINT_PTR>(first.m_hWnd));
  EXPECT_TRUE(dialog.asked[0].second & TTF_IDISHWND);
  // On to the second control: its own text after the shorter re-show delay; over the dialog itself none.
  uitest::MouseMove(second.m_hWnd, POINT{5, 5});
  Advance(100);
  ASSERT_TRUE(label->isVisible());
  EXPECT_EQ(LabelText(label), CString("Zweiter"));
  uitest::MouseMove(dialog.m_hWnd, POINT{250, 150});
  EXPECT_FALSE(label->isVisible());

  // Switched off, no tips.
  EXPECT_FALSE(dialog.EnableToolTips(FALSE));
  uitest::MouseMove(first.m_hWnd, POINT{6, 6});
  Advance(1000);
  EXPECT_FALSE(label->isVisible());
  dialog.DestroyWindow();
}

TEST_F(ControlTiming, TipWithoutAlwaysTipShowsOnlyWhileItsWindowIsActive) {
  CWnd area;
  ASSERT_TRUE(area.Create(nullptr, "area", WS_CHILD | WS_VISIBLE, CRect(10, 10, 110, 60), &panel, 7));
  CWnd other;
  ASSERT_TRUE(other.CreateEx(0, nullptr, "other", WS_POPUP | WS_VISIBLE, CRect(400, 0, 500, 100), nullptr, 0));
  g_answer = Answer::narrow;
  g_tipText = "Kanal";
  MSG move{area.m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5), 0, {15, 15}};
  MSG away{panel.m_hWnd, WM_MOUSEMOVE, 0, 0, 0, {0, 0}};
  struct Case {
    DWORD style;
    bool panelActive;
    bool shown;
  } cases[] = {{0, true, true}, {0, false, false}, {TTS_ALWAYSTIP, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.style << " " << c.panelActive);
    CToolTipCtrl tip;
    ASSERT_TRUE(tip.Create(&area, c.style));
    ASSERT_TRUE(tip.AddTool(&area, LPSTR_TEXTCALLBACK));
    tip.SetDelayTime(TTDT_INITIAL, 50);
    (c.panelActive ? panel : other).SetActiveWindow();
    ASSERT_EQ(::GetActiveWindow(), (c.panelActive ? panel : other).m_hWnd);
    tip.RelayEvent(&away);
    tip.RelayEvent(&move);
    Advance(50);
    EXPECT_EQ(static_cast<QLabel*>(platform::ui::WidgetOf(tip.m_hWnd))->isVisible(), c.shown);
    tip.DestroyWindow();
  }
  other.DestroyWindow();
}

}  // namespace
