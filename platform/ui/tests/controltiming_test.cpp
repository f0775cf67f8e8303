// Controls that act on time: the tool tip's delays and the up-down control's held arrow, on the test clock.
#include <QLabel>
#include <string>
#include <vector>

#include "platform/ui/controlcommon.h"
#include "platform/ui/controlextra.h"
#include "platform/ui/internal/windowinternal.h"
#include "uifixture.h"

namespace {

std::vector<std::string> g_events;
bool g_refuse = false;
enum class Answer { narrow, wide, none } g_answer = Answer::narrow;
CString g_tipText;

// Handler templates over member pointers are merged across test files by name, so the names here are
// this file's own.
class TimingPanel : public CWnd {
 public:
  afx_msg void OnTimedDelta(NMHDR* hdr, LRESULT* result) {
    auto* change = reinterpret_cast<NMUPDOWN*>(hdr);
    g_events.push_back("delta " + std::to_string(change->iPos) + " " + std::to_string(change->iDelta));
    *result = g_refuse;
  }
  // The tip's text, in the form the test chooses; counted as "asked".
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override {
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    if (hdr->code == TTN_NEEDTEXTA) {
      g_events.push_back("asked narrow");
      if (g_answer == Answer::narrow) reinterpret_cast<NMTTDISPINFOA*>(hdr)->lpszText = g_tipText.GetBuffer();
      return TRUE;
    }
    if (hdr->code == TTN_NEEDTEXTW) {
      g_events.push_back("asked wide");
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
    g_events.clear();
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
    g_events.clear();
    tip.RelayEvent(&move);
    Advance(49);
    EXPECT_FALSE(label->isVisible());
    EXPECT_TRUE(g_events.empty());
    Advance(1);
    ASSERT_TRUE(label->isVisible());
    EXPECT_EQ(g_events, c.asked);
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
  g_events.clear();
  g_tipText = "neu";
  tip.Update();
  EXPECT_EQ(g_events, (std::vector<std::string>{"asked narrow"}));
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
  EXPECT_EQ(g_events, (std::vector<std::string>{"delta 0 1", "delta 1 1", "delta 2 1", "delta 3 -1"}));
  EXPECT_EQ(spin.GetPos32(), 2);
  EXPECT_EQ(CString("2"), [&] { CString t; edit.GetWindowText(t); return t; }());

  // A table with a larger later step: the step grows after its time and starts again after a release.
  UDACCEL steps[] = {{0, 1}, {2, 5}};
  spin.SetAccel(2, steps);
  g_events.clear();
  uitest::KeyDown(edit.m_hWnd, VK_UP);
  Advance(2000);
  uitest::KeyDown(edit.m_hWnd, VK_UP);
  uitest::KeyUp(edit.m_hWnd, VK_UP);
  uitest::KeyDown(edit.m_hWnd, VK_UP);
  EXPECT_EQ(g_events, (std::vector<std::string>{"delta 2 1", "delta 3 5", "delta 8 1"}));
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
  EXPECT_EQ(g_events, (std::vector<std::string>{"delta 0 1"}));
  Advance(499);
  EXPECT_EQ(g_events.size(), 1u);
  Advance(1);
  EXPECT_EQ(g_events.back(), "delta 1 1");
  Advance(1500);  // 2 s held
  const size_t before = g_events.size();
  Advance(100);
  ASSERT_EQ(g_events.size(), before + 1);
  EXPECT_EQ(g_events.back().substr(g_events.back().rfind(' ')), " 5");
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
