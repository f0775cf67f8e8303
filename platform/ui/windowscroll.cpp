// The scroll bars of plain windows (WS_HSCROLL/WS_VSCROLL) and the scroll functions over handles; a
// multi-line edit's vertical bar is its own widget's (controls.cpp).
//
// Each bar keeps the system's state (range, page, position, track position) here; the toolkit's scroll bar
// only shows it and reports the user's actions, which reach the window as WM_HSCROLL/WM_VSCROLL with the
// scroll bar handle null. The shown position changes only when the window sets it, as with the system.
// The bars sit along the right and bottom edges and are left out of the client rectangle. A list box
// scrolls its view with the toolkit's bars, which GetScrollInfo reports for it.
#include <QEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <algorithm>
#include <map>

#include "platform/ui/sysmetrics.h"
#include "platform/ui/internal/listboxinternal.h"
#include "platform/ui/internal/scrollreport.h"
#include "platform/ui/internal/windowinternal.h"

namespace platform::ui {

namespace {

struct BarState {
  int min = 0;
  int max = 100;
  UINT page = 0;
  int pos = 0;
  int trackPos = 0;
  bool shown = false;
  bool enabled = true;
  QScrollBar* widget = nullptr;

  int Limit() const { return std::max(min, max - std::max(static_cast<int>(page) - 1, 0)); }
  bool CanScroll() const { return max > min && static_cast<int>(page) <= max - min; }
};

class OwnScrollBars;
std::map<HWND, OwnScrollBars*>& BarsByWindow() {
  static std::map<HWND, OwnScrollBars*> bars;
  return bars;
}

// Both bars of one window; a child of the window's widget, so it ends with it.
class OwnScrollBars : public QObject {
 public:
  OwnScrollBars(HWND hWnd, QWidget* widget) : QObject(widget), m_hWnd(hWnd), m_widget(widget) {
    BarsByWindow()[hWnd] = this;
    for (int n = SB_HORZ; n <= SB_VERT; ++n) {
      auto* bar = new QScrollBar(n == SB_VERT ? Qt::Vertical : Qt::Horizontal, widget);
      bar->hide();
      m_bars[n].widget = bar;
      new ScrollReporter(
          bar,
          [this, n](int code, int position) {
            if (code == SB_THUMBTRACK) m_bars[n].trackPos = position;
            if (code == SB_ENDSCROLL) m_bars[n].trackPos = m_bars[n].pos;
            Send(n, code, position);
          },
          [this, n] {
            if (Record(m_hWnd)) Show(n);
          });
    }
    widget->installEventFilter(this);
  }
  // A handle may name a new window before the old one's widget is gone: only its own entry is removed.
  ~OwnScrollBars() override {
    auto it = BarsByWindow().find(m_hWnd);
    if (it != BarsByWindow().end() && it->second == this) BarsByWindow().erase(it);
  }
  const QWidget* Widget() const { return m_widget; }

  BarState& Bar(int n) { return m_bars[n]; }

  // Brings the toolkit's bar and the window's style in line with the state.
  void Show(int n) {
    BarState& b = m_bars[n];
    QScrollBar* bar = b.widget;
    {
      const QSignalBlocker block(bar);
      bar->setRange(b.min, b.Limit());
      bar->setPageStep(std::max(static_cast<int>(b.page), 1));
      bar->setValue(b.pos);
      bar->setSliderPosition(b.pos);
      bar->setEnabled(b.enabled);
    }
    const bool changed = bar->isVisibleTo(m_widget) != b.shown;
    bar->setVisible(b.shown);
    WindowRecord* rec = Record(m_hWnd);
    if (rec) {
      const DWORD bit = n == SB_VERT ? WS_VSCROLL : WS_HSCROLL;
      rec->style = b.shown ? (rec->style | bit) : (rec->style & ~bit);
    }
    Place();
    // A bar that comes or goes changes the client area, which the window hears as WM_SIZE.
    if (changed && rec && rec->lastWidth >= 0) {
      Dispatch(m_hWnd, WM_SIZE, SIZE_RESTORED, ClientSizeParam(m_hWnd, m_widget->width(), m_widget->height()));
    }
  }

  SIZE Space() const {
    return SIZE{m_bars[SB_VERT].shown ? GetSystemMetrics(SM_CXVSCROLL) : 0,
                m_bars[SB_HORZ].shown ? GetSystemMetrics(SM_CYHSCROLL) : 0};
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == m_widget && event->type() == QEvent::Resize) Place();
    return false;
  }

 private:
  void Place() {
    const SIZE space = Space();
    const int w = m_widget->width(), h = m_widget->height();
    m_bars[SB_VERT].widget->setGeometry(w - space.cx, 0, space.cx, h - space.cy);
    m_bars[SB_HORZ].widget->setGeometry(0, h - space.cy, w - space.cx, space.cy);
  }
  void Send(int n, int code, int position) {
    Dispatch(m_hWnd, n == SB_VERT ? WM_VSCROLL : WM_HSCROLL,
             MAKEWPARAM(static_cast<WORD>(code), static_cast<WORD>(position)), 0);
  }

  HWND m_hWnd;
  QWidget* m_widget;
  BarState m_bars[2];
};

// The bars of a plain window, made on first use; null for controls and dead handles.
OwnScrollBars* BarsOf(HWND hWnd) {
  WindowRecord* rec = Record(hWnd);
  if (!rec || rec->windowClass || !rec->widget) return nullptr;
  auto it = BarsByWindow().find(hWnd);
  if (it != BarsByWindow().end() && it->second->Widget() == rec->widget) return it->second;
  return new OwnScrollBars(hWnd, rec->widget);
}

bool IsOwnBar(int nBar) { return nBar == SB_HORZ || nBar == SB_VERT; }

void ApplyInfo(BarState& b, const SCROLLINFO& info) {
  if (info.fMask & SIF_RANGE) {
    b.min = info.nMin;
    b.max = std::max(info.nMin, info.nMax);
  }
  if (info.fMask & SIF_PAGE) b.page = info.nPage;
  b.page = std::min(b.page, static_cast<UINT>(b.max - b.min + 1));
  if (info.fMask & SIF_POS) b.pos = info.nPos;
  b.pos = std::clamp(b.pos, b.min, b.Limit());
  if (info.fMask & (SIF_RANGE | SIF_PAGE)) {
    const bool scrolls = b.CanScroll();
    // A bar hidden for want of range keeps its enabled state; SIF_DISABLENOSCROLL shows it disabled instead.
    b.shown = scrolls || (info.fMask & SIF_DISABLENOSCROLL);
    if (scrolls || (info.fMask & SIF_DISABLENOSCROLL)) b.enabled = scrolls;
  }
}

}  // namespace

void CreateOwnScrollBars(HWND hWnd) {
  WindowRecord* rec = Record(hWnd);
  if (!rec) return;
  const DWORD style = rec->style;
  OwnScrollBars* bars = BarsOf(hWnd);
  if (!bars) return;
  bars->Bar(SB_HORZ).shown = (style & WS_HSCROLL) != 0;
  bars->Bar(SB_VERT).shown = (style & WS_VSCROLL) != 0;
  bars->Show(SB_HORZ);
  bars->Show(SB_VERT);
}

SIZE OwnScrollBarSpace(HWND hWnd) {
  auto it = BarsByWindow().find(hWnd);
  const WindowRecord* rec = Record(hWnd);
  return it != BarsByWindow().end() && rec && it->second->Widget() == rec->widget ? it->second->Space() : SIZE{0, 0};
}

}  // namespace platform::ui

using platform::ui::BarsOf;
using platform::ui::IsOwnBar;

int SetScrollInfo(HWND hWnd, int nBar, LPCSCROLLINFO lpsi, BOOL) {
  if (!lpsi) return 0;
  if (nBar == SB_CTL) {
    ::SendMessage(hWnd, SBM_SETSCROLLINFO, TRUE, reinterpret_cast<LPARAM>(lpsi));
    return static_cast<int>(::SendMessage(hWnd, SBM_GETPOS, 0, 0));
  }
  auto* bars = IsOwnBar(nBar) ? BarsOf(hWnd) : nullptr;
  if (!bars) return 0;
  platform::ui::BarState& b = bars->Bar(nBar);
  platform::ui::ApplyInfo(b, *lpsi);
  bars->Show(nBar);
  return b.pos;
}

BOOL GetScrollInfo(HWND hWnd, int nBar, LPSCROLLINFO lpsi) {
  if (!lpsi) return FALSE;
  if (nBar == SB_CTL) return static_cast<BOOL>(::SendMessage(hWnd, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(lpsi)));
  if (platform::ui::ListBoxScrollInfo(hWnd, nBar, lpsi)) return TRUE;
  auto* bars = IsOwnBar(nBar) ? BarsOf(hWnd) : nullptr;
  if (!bars) return FALSE;
  const platform::ui::BarState& b = bars->Bar(nBar);
  if (lpsi->fMask & SIF_RANGE) {
    lpsi->nMin = b.min;
    lpsi->nMax = b.max;
  }
  if (lpsi->fMask & SIF_PAGE) lpsi->nPage = b.page;
  if (lpsi->fMask & SIF_POS) lpsi->nPos = b.pos;
  if (lpsi->fMask & SIF_TRACKPOS) lpsi->nTrackPos = b.trackPos;
  return TRUE;
}

int SetScrollPos(HWND hWnd, int nBar, int nPos, BOOL bRedraw) {
  const int old = GetScrollPos(hWnd, nBar);
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, nPos, 0};
  SetScrollInfo(hWnd, nBar, &info, bRedraw);
  return old;
}

int GetScrollPos(HWND hWnd, int nBar) {
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, 0, 0};
  return GetScrollInfo(hWnd, nBar, &info) ? info.nPos : 0;
}

BOOL SetScrollRange(HWND hWnd, int nBar, int nMinPos, int nMaxPos, BOOL bRedraw) {
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE, nMinPos, nMaxPos, 0, 0, 0};
  if (nBar != SB_CTL && !(IsOwnBar(nBar) && BarsOf(hWnd))) return FALSE;
  SetScrollInfo(hWnd, nBar, &info, bRedraw);
  return TRUE;
}

BOOL GetScrollRange(HWND hWnd, int nBar, LPINT lpMinPos, LPINT lpMaxPos) {
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE, 0, 0, 0, 0, 0};
  if (!GetScrollInfo(hWnd, nBar, &info)) return FALSE;
  if (lpMinPos) *lpMinPos = info.nMin;
  if (lpMaxPos) *lpMaxPos = info.nMax;
  return TRUE;
}

BOOL ShowScrollBar(HWND hWnd, int wBar, BOOL bShow) {
  if (wBar == SB_CTL) {
    ::ShowWindow(hWnd, bShow ? SW_SHOW : SW_HIDE);
    return ::IsWindow(hWnd);
  }
  auto* bars = BarsOf(hWnd);
  if (!bars) return platform::ui::ShowEditScrollBar(hWnd, wBar, bShow != FALSE) ? TRUE : FALSE;
  for (int n = SB_HORZ; n <= SB_VERT; ++n) {
    if (wBar != n && wBar != SB_BOTH) continue;
    bars->Bar(n).shown = bShow != FALSE;
    bars->Show(n);
  }
  return TRUE;
}

BOOL EnableScrollBar(HWND hWnd, UINT wSBflags, UINT wArrows) {
  if (wSBflags == SB_CTL) return static_cast<BOOL>(::SendMessage(hWnd, SBM_ENABLE_ARROWS, wArrows, 0));
  auto* bars = BarsOf(hWnd);
  if (!bars) return FALSE;
  for (int n = SB_HORZ; n <= SB_VERT; ++n) {
    if (static_cast<int>(wSBflags) != n && wSBflags != SB_BOTH) continue;
    bars->Bar(n).enabled = wArrows == ESB_ENABLE_BOTH;
    bars->Show(n);
  }
  return TRUE;
}

int CWnd::SetScrollInfo(int nBar, LPSCROLLINFO lpScrollInfo, BOOL bRedraw) {
  return ::SetScrollInfo(m_hWnd, nBar, lpScrollInfo, bRedraw);
}
BOOL CWnd::GetScrollInfo(int nBar, LPSCROLLINFO lpScrollInfo, UINT nMask) const {
  if (!lpScrollInfo) return FALSE;
  lpScrollInfo->fMask = nMask;
  return ::GetScrollInfo(m_hWnd, nBar, lpScrollInfo);
}
int CWnd::SetScrollPos(int nBar, int nPos, BOOL bRedraw) { return ::SetScrollPos(m_hWnd, nBar, nPos, bRedraw); }
int CWnd::GetScrollPos(int nBar) const { return ::GetScrollPos(m_hWnd, nBar); }
void CWnd::SetScrollRange(int nBar, int nMinPos, int nMaxPos, BOOL bRedraw) {
  ::SetScrollRange(m_hWnd, nBar, nMinPos, nMaxPos, bRedraw);
}
void CWnd::GetScrollRange(int nBar, LPINT lpMinPos, LPINT lpMaxPos) const {
  ::GetScrollRange(m_hWnd, nBar, lpMinPos, lpMaxPos);
}
int CWnd::GetScrollLimit(int nBar) const {
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE, 0, 0, 0, 0, 0};
  if (!::GetScrollInfo(m_hWnd, nBar, &info)) return 0;
  return std::max(info.nMin, info.nMax - std::max(static_cast<int>(info.nPage) - 1, 0));
}
void CWnd::ShowScrollBar(UINT nBar, BOOL bShow) { ::ShowScrollBar(m_hWnd, static_cast<int>(nBar), bShow); }
BOOL CWnd::EnableScrollBar(int nSBFlags, UINT nArrowFlags) {
  return ::EnableScrollBar(m_hWnd, static_cast<UINT>(nSBFlags), nArrowFlags);
}
