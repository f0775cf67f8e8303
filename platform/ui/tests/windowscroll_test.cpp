/*
 * Exercises scroll bars in two forms, as part of a window and as a separate control. The tests set
 * ranges and positions through the window calls or send mouse input, then compare three things:
 * the messages the owner received, the position the window calls report, and the state of the
 * QScrollBar that draws the bar. The handlers of Scrolled append what they receive to one global
 * list, which therefore has to be cleared before each gesture that is checked. A user's action
 * only reports; the stored position changes when the owner sets it.
 */
#include <QScrollBar>
#include <QWidget>
#include <string>
#include <vector>

#include "platform/ui/control.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/internal/windowinternal.h"
#include "uifixture.h"

namespace {

// One scroll message as the owner saw it. fromControl separates a control's message from one of
// the window's own bar, and the defaulted comparison lets whole sequences be checked at once.
struct Note {
  int bar;
  UINT code;
  UINT pos;
  bool fromControl;
  bool operator==(const Note&) const = default;
};
std::vector<Note> g_scrollNotes;

class Scrolled : public CWnd {
 public:
  afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
    g_scrollNotes.push_back({SB_HORZ, nSBCode, nPos, pScrollBar != nullptr});
    // An owner that moves to where the thumb was let go, as the trace view does.
    if (takeThumb && nSBCode == SB_THUMBPOSITION) {
      // The answer must go to the bar that sent the message: a control comes with its pointer, the
      // window's own bar with null.
      if (pScrollBar)
        pScrollBar->SetScrollPos(static_cast<int>(nPos));
      else
        SetScrollPos(SB_HORZ, static_cast<int>(nPos));
    }
  }
  // Off by default, so that the handler only records and an unmoved position can be checked.
  bool takeThumb = false;
  afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
    g_scrollNotes.push_back({SB_VERT, nSBCode, nPos, pScrollBar != nullptr});
  }
  // Showing or hiding a bar changes the client area, so the last size recorded here has to agree
  // with GetClientRect.
  afx_msg void OnSize(UINT, int cx, int cy) { sizes.push_back(CSize(cx, cy)); }
  std::vector<CSize> sizes;
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(Scrolled, CWnd)
  ON_WM_SIZE()
  ON_WM_HSCROLL()
  ON_WM_VSCROLL()
END_MESSAGE_MAP()

QScrollBar* ToolkitBar(HWND hWnd, Qt::Orientation orientation) {
  // The search covers hidden bars too; the range test relies on this when it asks a bar that went
  // away whether it is visible.
  for (QScrollBar* bar : platform::ui::WidgetOf(hWnd)->findChildren<QScrollBar*>()) {
    if (bar->orientation() == orientation) return bar;
  }
  return nullptr;
}

class WindowScrollTest : public UiTest {
 protected:
  // The window starts with a vertical bar alone and no frame, so its full 200 x 150 pixels are
  // shared by the client area and that bar. The notes outlive a test and are emptied here.
  void SetUp() override {
    g_scrollNotes.clear();
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, "s", WS_POPUP | WS_VISIBLE | WS_VSCROLL, CRect(0, 0, 200, 150), nullptr, 0));
  }
  Scrolled wnd;
};

// The cases run in order on one window, each starting from the state the previous one left, so
// reordering them changes the results expected.
TEST_F(WindowScrollTest, ScrollInfoKeepsThePositionInRangeAndShowsTheBarWhenItCanScroll) {
  struct Case {
    UINT mask;
    int min, max;
    UINT page;
    int pos;
    // Expected both as the return value and when read back. With a page of 0 the limit is the
    // maximum itself: 99 in the range 10 to 20 becomes 20.
    int wantPos;
    // The page as stored: the range 0 to 5 has 5 - 0 + 1 = 6 positions, so a page of 50 becomes 6.
    UINT wantPage;
    bool shown, enabled;
  } cases[] = {
      {SIF_ALL, 0, 100, 10, 50, 50, 10, true, true},
      {SIF_ALL, 0, 100, 10, 95, 91, 10, true, true},  // last position: nMax - nPage + 1
      {SIF_ALL, 10, 20, 0, -5, 10, 0, true, true},
      {SIF_POS, 0, 0, 0, 99, 20, 0, true, true},       // the range of the case before stays
      {SIF_ALL, 0, 9, 10, 3, 0, 10, false, false},     // the page holds everything: no bar
      {SIF_ALL | SIF_DISABLENOSCROLL, 0, 9, 10, 3, 0, 10, true, false},
      {SIF_ALL, 0, 5, 50, 0, 0, 6, false, false},      // the page is cut to the range
  };
  for (const Case& c : cases) {
    SCROLLINFO info{sizeof(SCROLLINFO), c.mask, c.min, c.max, c.page, c.pos, 0};
    EXPECT_EQ(wnd.SetScrollInfo(SB_VERT, &info), c.wantPos) << c.max << " " << c.pos;
    SCROLLINFO back{};
    ASSERT_TRUE(wnd.GetScrollInfo(SB_VERT, &back));
    EXPECT_EQ(back.nPos, c.wantPos);
    EXPECT_EQ(back.nPage, c.wantPage);
    // The style bit and the toolkit's bar must tell the same story, as the client area depends on
    // whether the bar is there.
    EXPECT_EQ((wnd.GetStyle() & WS_VSCROLL) != 0, c.shown) << c.max << " " << c.pos;
    QScrollBar* bar = ToolkitBar(wnd.m_hWnd, Qt::Vertical);
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->isVisible(), c.shown);
    if (c.shown) {
      EXPECT_EQ(bar->isEnabled(), c.enabled);
    }
  }
}

TEST_F(WindowScrollTest, PositionRangeVisibilityAndClientArea) {
  const int barWidth = GetSystemMetrics(SM_CXVSCROLL), barHeight = GetSystemMetrics(SM_CYHSCROLL);
  CRect client;
  wnd.GetClientRect(&client);
  EXPECT_EQ(client, CRect(0, 0, 200 - barWidth, 150));
  ASSERT_FALSE(wnd.sizes.empty());
  EXPECT_EQ(wnd.sizes.back(), CSize(200 - barWidth, 150));
  // Starting from -1 shows that both values were really written; the range expected of a new bar
  // is 0 to 100.
  int min = -1, max = -1;
  wnd.GetScrollRange(SB_VERT, &min, &max);
  EXPECT_EQ(min, 0);
  EXPECT_EQ(max, 100);
  EXPECT_EQ(wnd.SetScrollPos(SB_VERT, 30), 0);
  // The return value is the position before the call, here 30. No page is set, so 500 is cut to
  // the maximum, 100.
  EXPECT_EQ(wnd.SetScrollPos(SB_VERT, 500), 30);
  EXPECT_EQ(wnd.GetScrollPos(SB_VERT), 100);
  EXPECT_EQ(ToolkitBar(wnd.m_hWnd, Qt::Vertical)->value(), 100);

  wnd.SetScrollRange(SB_VERT, 0, 0);  // an empty range hides the bar
  EXPECT_FALSE(wnd.GetStyle() & WS_VSCROLL);
  wnd.GetClientRect(&client);
  EXPECT_EQ(client, CRect(0, 0, 200, 150));

  // The vertical range is still empty here, yet asking for the bar outright brings it back.
  wnd.ShowScrollBar(SB_BOTH);
  EXPECT_EQ(wnd.GetStyle() & (WS_HSCROLL | WS_VSCROLL), static_cast<DWORD>(WS_HSCROLL | WS_VSCROLL));
  wnd.GetClientRect(&client);
  EXPECT_EQ(client, CRect(0, 0, 200 - barWidth, 150 - barHeight));
  EXPECT_EQ(wnd.sizes.back(), CSize(200 - barWidth, 150 - barHeight));

  EXPECT_TRUE(wnd.EnableScrollBar(SB_HORZ, ESB_DISABLE_BOTH));
  EXPECT_FALSE(ToolkitBar(wnd.m_hWnd, Qt::Horizontal)->isEnabled());
  EXPECT_TRUE(ToolkitBar(wnd.m_hWnd, Qt::Vertical)->isEnabled());
}

TEST_F(WindowScrollTest, UsersActionsArriveAsScrollMessagesWithoutMovingTheBar) {
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 100, 10, 0, 0};
  wnd.SetScrollInfo(SB_VERT, &info);
  const int barWidth = GetSystemMetrics(SM_CXVSCROLL);
  // The middle of the strip the bar takes at the right edge; 147 below lies three pixels above the
  // window's bottom.
  const int x = 200 - barWidth / 2;

  uitest::Click(wnd.m_hWnd, POINT{x, 147});  // the arrow at the bottom
  uitest::PumpMessages();
  // A click gives one line step and then the end of the scroll, both with position 0, since only
  // the thumb codes carry a position.
  EXPECT_EQ(g_scrollNotes, (std::vector<Note>{{SB_VERT, SB_LINEDOWN, 0, false}, {SB_VERT, SB_ENDSCROLL, 0, false}}));
  EXPECT_EQ(wnd.GetScrollPos(SB_VERT), 0);

  // Dragging the thumb (at the top, below the upper arrow) reports the track position.
  g_scrollNotes.clear();
  QScrollBar* bar = ToolkitBar(wnd.m_hWnd, Qt::Vertical);
  // Has to hit the thumb, which is at the top while the position is 0. With a bar 16 pixels wide
  // and 150 high this is 18 + 8 = 26.
  const int thumbY = bar->height() / 8 + barWidth / 2;
  uitest::MouseDown(wnd.m_hWnd, POINT{x, thumbY});
  uitest::MouseMove(wnd.m_hWnd, POINT{x, thumbY + 40}, MK_LBUTTON);
  uitest::MouseUp(wnd.m_hWnd, POINT{x, thumbY + 40});
  uitest::PumpMessages();
  // The number of track messages is not fixed, so the last three notes are read from the end; with
  // fewer, the unsigned index would wrap around.
  ASSERT_GE(g_scrollNotes.size(), 3u);
  const Note track = g_scrollNotes[g_scrollNotes.size() - 3];
  EXPECT_EQ(track.code, static_cast<UINT>(SB_THUMBTRACK));
  EXPECT_GT(track.pos, 0u);
  EXPECT_EQ(g_scrollNotes[g_scrollNotes.size() - 2], (Note{SB_VERT, SB_THUMBPOSITION, track.pos, false}));
  EXPECT_EQ(g_scrollNotes.back(), (Note{SB_VERT, SB_ENDSCROLL, 0, false}));
  EXPECT_EQ(wnd.GetScrollPos(SB_VERT), 0);
}

// Dragging the thumb of a horizontal bar, the window's own or a control: the thumb follows the mouse while
// the position stays the owner's; the release reports where it was let go, then the end of the scroll;
// the thumb then stands where the owner put it, or goes back.
TEST_F(WindowScrollTest, TheThumbFollowsTheMouseAndIsReportedWhereItIsLetGo) {
  // Each of the four combinations builds its own host, so no position or thumb state carries over.
  for (bool control : {false, true}) {
    for (bool take : {false, true}) {
      SCOPED_TRACE(std::string(control ? "a control" : "the window's own bar") + (take ? ", the owner moves" : ""));
      Scrolled host;
      ASSERT_TRUE(host.CreateEx(0, nullptr, "h", WS_POPUP | WS_VISIBLE | (control ? 0 : WS_HSCROLL),
                                CRect(0, 0, 300, 100), nullptr, 0));
      host.takeThumb = take;
      CScrollBar bar;
      HWND barWindow = host.m_hWnd;
      if (control) {
        ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE | SBS_HORZ, CRect(0, 50, 300, 66), &host, 7));
        barWindow = bar.m_hWnd;
      }
      // At 300 pixels for 1000 units, the drag of 120 pixels is worth about 400 units or more,
      // well past the 100 checked below.
      SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 1000, 50, 0, 0};
      ::SetScrollInfo(barWindow, control ? SB_CTL : SB_HORZ, &info, TRUE);
      // A control's widget is itself the scroll bar, while the window's own bar is a child widget
      // to be looked up.
      QScrollBar* toolkit = control ? static_cast<QScrollBar*>(platform::ui::WidgetOf(bar.m_hWnd))
                                    : ToolkitBar(host.m_hWnd, Qt::Horizontal);
      ASSERT_NE(toolkit, nullptr);
      uitest::PumpMessages();
      // Where the thumb's middle lies in the bar, and in the window the mouse acts on.
      const QPoint inBar(GetSystemMetrics(SM_CXHSCROLL) + 4, toolkit->height() / 2);
      const QPoint start = toolkit->mapTo(toolkit->window(), inBar);
      const HWND mouseWindow = control ? bar.m_hWnd : host.m_hWnd;
      // Mouse points are relative to the window that receives them: the control's own coordinates,
      // or the bar's point mapped into the host.
      const POINT from = control ? POINT{inBar.x(), inBar.y()} : POINT{start.x(), start.y()};
      const POINT to{from.x + 120, from.y};
      g_scrollNotes.clear();
      uitest::MouseDown(mouseWindow, from);
      uitest::MouseMove(mouseWindow, to, MK_LBUTTON);
      uitest::PumpMessages();
      ASSERT_FALSE(g_scrollNotes.empty());
      // A copy, because the notes added on release may move the vector's storage.
      const Note track = g_scrollNotes.back();
      EXPECT_EQ(track.code, static_cast<UINT>(SB_THUMBTRACK));
      EXPECT_GT(track.pos, 100u);
      // The slider position is where the thumb is drawn; it may differ from the position the owner
      // holds, which is still 0 on the next line.
      EXPECT_EQ(toolkit->sliderPosition(), static_cast<int>(track.pos)) << "the thumb stays behind the mouse";
      EXPECT_EQ(::GetScrollPos(barWindow, control ? SB_CTL : SB_HORZ), 0);
      uitest::MouseUp(mouseWindow, to);
      uitest::PumpMessages();
      ASSERT_GE(g_scrollNotes.size(), 3u);
      EXPECT_EQ(g_scrollNotes[g_scrollNotes.size() - 2], (Note{SB_HORZ, SB_THUMBPOSITION, track.pos, control}));
      EXPECT_EQ(g_scrollNotes.back(), (Note{SB_HORZ, SB_ENDSCROLL, 0, control}));
      // After the release the thumb and the stored position agree again, at the reported place if
      // the owner took it, otherwise back at 0.
      const int now = take ? static_cast<int>(track.pos) : 0;
      EXPECT_EQ(::GetScrollPos(barWindow, control ? SB_CTL : SB_HORZ), now);
      EXPECT_EQ(toolkit->sliderPosition(), now);
      if (control) bar.DestroyWindow();
      host.DestroyWindow();
    }
  }
}

TEST_F(WindowScrollTest, ScrollBarControlKeepsPageAndRange) {
  CScrollBar control;
  ASSERT_TRUE(control.Create(WS_CHILD | WS_VISIBLE | SBS_HORZ, CRect(0, 0, 100, 16), &wnd, 7));
  // The last position is 50 - 10 + 1 = 41, so the requested 48 is cut to it, and GetScrollLimit
  // gives the same number.
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 5, 50, 10, 48, 0};
  EXPECT_TRUE(control.SetScrollInfo(&info));
  SCROLLINFO back{};
  ASSERT_TRUE(control.GetScrollInfo(&back));
  EXPECT_EQ(back.nMin, 5);
  EXPECT_EQ(back.nMax, 50);
  EXPECT_EQ(back.nPage, 10u);
  EXPECT_EQ(back.nPos, 41);
  EXPECT_EQ(control.GetScrollLimit(), 41);
  EXPECT_EQ(::GetScrollPos(control.m_hWnd, SB_CTL), 41);
}

}  // namespace
