#include <QScrollBar>
#include <QWidget>
#include <vector>

#include "platform/ui/control.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/internal/windowinternal.h"
#include "uifixture.h"

namespace {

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
  }
  afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
    g_scrollNotes.push_back({SB_VERT, nSBCode, nPos, pScrollBar != nullptr});
  }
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
  for (QScrollBar* bar : platform::ui::WidgetOf(hWnd)->findChildren<QScrollBar*>()) {
    if (bar->orientation() == orientation) return bar;
  }
  return nullptr;
}

class WindowScrollTest : public UiTest {
 protected:
  void SetUp() override {
    g_scrollNotes.clear();
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, "s", WS_POPUP | WS_VISIBLE | WS_VSCROLL, CRect(0, 0, 200, 150), nullptr, 0));
  }
  Scrolled wnd;
};

TEST_F(WindowScrollTest, ScrollInfoKeepsThePositionInRangeAndShowsTheBarWhenItCanScroll) {
  struct Case {
    UINT mask;
    int min, max;
    UINT page;
    int pos;
    int wantPos;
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
  int min = -1, max = -1;
  wnd.GetScrollRange(SB_VERT, &min, &max);
  EXPECT_EQ(min, 0);
  EXPECT_EQ(max, 100);
  EXPECT_EQ(wnd.SetScrollPos(SB_VERT, 30), 0);
  EXPECT_EQ(wnd.SetScrollPos(SB_VERT, 500), 30);
  EXPECT_EQ(wnd.GetScrollPos(SB_VERT), 100);
  EXPECT_EQ(ToolkitBar(wnd.m_hWnd, Qt::Vertical)->value(), 100);

  wnd.SetScrollRange(SB_VERT, 0, 0);  // an empty range hides the bar
  EXPECT_FALSE(wnd.GetStyle() & WS_VSCROLL);
  wnd.GetClientRect(&client);
  EXPECT_EQ(client, CRect(0, 0, 200, 150));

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
  const int x = 200 - barWidth / 2;

  uitest::Click(wnd.m_hWnd, POINT{x, 147});  // the arrow at the bottom
  uitest::PumpMessages();
  EXPECT_EQ(g_scrollNotes, (std::vector<Note>{{SB_VERT, SB_LINEDOWN, 0, false}, {SB_VERT, SB_ENDSCROLL, 0, false}}));
  EXPECT_EQ(wnd.GetScrollPos(SB_VERT), 0);

  // Dragging the thumb (at the top, below the upper arrow) reports the track position.
  g_scrollNotes.clear();
  QScrollBar* bar = ToolkitBar(wnd.m_hWnd, Qt::Vertical);
  const int thumbY = bar->height() / 8 + barWidth / 2;
  uitest::MouseDown(wnd.m_hWnd, POINT{x, thumbY});
  uitest::MouseMove(wnd.m_hWnd, POINT{x, thumbY + 40}, MK_LBUTTON);
  uitest::MouseUp(wnd.m_hWnd, POINT{x, thumbY + 40});
  uitest::PumpMessages();
  ASSERT_GE(g_scrollNotes.size(), 3u);
  const Note track = g_scrollNotes[g_scrollNotes.size() - 3];
  EXPECT_EQ(track.code, static_cast<UINT>(SB_THUMBTRACK));
  EXPECT_GT(track.pos, 0u);
  EXPECT_EQ(g_scrollNotes[g_scrollNotes.size() - 2], (Note{SB_VERT, SB_THUMBPOSITION, track.pos, false}));
  EXPECT_EQ(g_scrollNotes.back(), (Note{SB_VERT, SB_ENDSCROLL, 0, false}));
  EXPECT_EQ(wnd.GetScrollPos(SB_VERT), 0);
}

TEST_F(WindowScrollTest, ScrollBarControlKeepsPageAndRange) {
  CScrollBar control;
  ASSERT_TRUE(control.Create(WS_CHILD | WS_VISIBLE | SBS_HORZ, CRect(0, 0, 100, 16), &wnd, 7));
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
