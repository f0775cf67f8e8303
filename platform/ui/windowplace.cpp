// Placement of windows: show states, SetWindowPos and its messages, the stacking order of top-level
// windows, activation, screens, the pointer and layered windows' opacity.
#include "platform/ui/windowplace.h"

#include <QCursor>
#include <QGuiApplication>
#include <QWidget>
#include <algorithm>
#include <vector>

#include "platform/base/lasterror.h"
#include "platform/ui/menu.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/windowdc.h"
#include "platform/ui/internal/windowinternal.h"

namespace platform::ui {

namespace {

HWND g_active = nullptr;
std::vector<HWND> g_stack;  // the top-level windows, top first
char g_desktopTag;
char g_monitorTag;
// The pointer on the screen as input and SetCursorPos left it (the offscreen platform has no pointer).
POINT g_pointer{0, 0};
bool g_clipSet = false;
RECT g_clip{0, 0, 0, 0};
std::vector<HDWP> g_deferred;

HWND DesktopHandle() { return reinterpret_cast<HWND>(&g_desktopTag); }
HMONITOR PrimaryMonitor() { return reinterpret_cast<HMONITOR>(&g_monitorTag); }
bool Offscreen() { return QGuiApplication::platformName() == QLatin1String("offscreen"); }
bool IsTopLevel(const WindowRecord* rec) { return !(rec->style & WS_CHILD); }
bool IsTopmost(HWND hWnd) {
  const WindowRecord* rec = Record(hWnd);
  return rec && (rec->exStyle & WS_EX_TOPMOST);
}
int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }
RECT ScreenRect() { return RECT{0, 0, GetScreenWidth(), GetScreenHeight()}; }

// The window rectangle in the parent's client coordinates (child windows) or on the screen.
RECT WindowRectOf(const WindowRecord* rec) {
  const QRect g = rec->widget->geometry();
  return RECT{g.x() - rec->frame.left, g.y() - rec->frame.top, g.x() + g.width() + rec->frame.right,
              g.y() + g.height() + rec->frame.bottom};
}

// Puts the widget (the client area) where a window rectangle leaves it.
void PlaceWidget(WindowRecord* rec, const RECT& window) {
  const int width = std::max(0, Width(window) - rec->frame.left - rec->frame.right);
  const int height = std::max(0, Height(window) - rec->frame.top - rec->frame.bottom);
  ++rec->positioning;
  rec->widget->setGeometry(window.left + rec->frame.left, window.top + rec->frame.top, width, ShownHeight(rec, height));
  --rec->positioning;
}

// The top-level windows that still live, in stacking order; windows not yet in it go to the top of their
// band (topmost or not).
std::vector<HWND>& Stack() {
  const std::vector<HWND> live = TopLevelWindows();
  std::erase_if(g_stack, [&](HWND h) { return std::find(live.begin(), live.end(), h) == live.end(); });
  for (HWND h : live) {
    if (std::find(g_stack.begin(), g_stack.end(), h) != g_stack.end()) continue;
    auto at = IsTopmost(h) ? g_stack.begin()
                           : std::find_if(g_stack.begin(), g_stack.end(), [](HWND o) { return !IsTopmost(o); });
    g_stack.insert(at, h);
  }
  return g_stack;
}

// Makes the toolkit's stacking follow the list from position `index` up (a window manager keeps the
// order of the windows it is told to raise).
void RaiseInToolkit(size_t index) {
  if (Offscreen()) return;
  for (size_t i = index + 1; i-- > 0;) {
    if (WindowRecord* rec = Record(g_stack[i])) {
      ++rec->positioning;
      rec->widget->raise();
      --rec->positioning;
    }
  }
}

void SetTopmost(WindowRecord* rec, bool on) {
  const bool was = (rec->exStyle & WS_EX_TOPMOST) != 0;
  if (was == on) return;
  rec->exStyle = on ? (rec->exStyle | WS_EX_TOPMOST) : (rec->exStyle & ~WS_EX_TOPMOST);
  if (Offscreen() || !IsTopLevel(rec)) return;
  // Changing the toolkit's window flags hides the window; it is shown again at once.
  ++rec->positioning;
  const bool visible = !rec->widget->isHidden();
  rec->widget->setWindowFlag(Qt::WindowStaysOnTopHint, on);
  if (visible) rec->widget->show();
  --rec->positioning;
}

void Restack(HWND hWnd, HWND after, bool ownerOrder) {
  WindowRecord* rec = Record(hWnd);
  if (!IsTopLevel(rec)) {
    QWidget* w = rec->widget;
    if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST) {
      w->raise();
    } else if (after == HWND_BOTTOM) {
      w->lower();
    } else if (QWidget* other = WidgetOf(after)) {
      w->stackUnder(other);
    }
    return;
  }
  std::vector<HWND>& stack = Stack();
  if (after == HWND_TOPMOST) SetTopmost(rec, true);
  if (after == HWND_NOTOPMOST || after == HWND_BOTTOM) SetTopmost(rec, false);
  std::erase(stack, hWnd);
  const bool topmost = IsTopmost(hWnd);
  const auto bandStart = topmost ? stack.begin()
                                 : std::find_if(stack.begin(), stack.end(), [](HWND o) { return !IsTopmost(o); });
  const auto bandEnd =
      topmost ? std::find_if(stack.begin(), stack.end(), [](HWND o) { return !IsTopmost(o); }) : stack.end();
  auto at = bandStart;
  if (after == HWND_BOTTOM) {
    at = stack.end();
  } else if (after != HWND_TOP && after != HWND_TOPMOST && after != HWND_NOTOPMOST) {
    auto it = std::find(stack.begin(), stack.end(), after);
    // Below the window named, but within the band of windows like this one.
    at = it == stack.end() ? bandStart : std::clamp(it + 1, bandStart, bandEnd);
  }
  at = stack.insert(at, hWnd);
  size_t index = static_cast<size_t>(at - stack.begin());
  // Owned windows stay above their owner.
  if (ownerOrder) {
    for (HWND owned : rec->owned) {
      auto it = std::find(stack.begin(), stack.end(), owned);
      if (it == stack.end() || it < stack.begin() + static_cast<std::ptrdiff_t>(index)) continue;
      stack.erase(it);
      stack.insert(stack.begin() + static_cast<std::ptrdiff_t>(index), owned);
      ++index;
    }
  }
  RaiseInToolkit(index);
}

// To every top-level window of the process, and to one that is being destroyed (`also`).
void SendActivateApp(BOOL active, HWND also = nullptr) {
  std::vector<HWND> windows = TopLevelWindows();
  if (also && std::find(windows.begin(), windows.end(), also) == windows.end()) windows.push_back(also);
  for (HWND h : windows) Dispatch(h, WM_ACTIVATEAPP, static_cast<WPARAM>(active), 0);
}

// Makes the top-level window the active one (null: none of the process's), with the messages.
void Activate(HWND hWnd, bool toolkit = false) {
  if (hWnd == g_active) return;
  const HWND old = Record(g_active) ? g_active : nullptr;
  g_active = hWnd;
  if (old) {
    Dispatch(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, IsIconic(old) ? 1 : 0), reinterpret_cast<LPARAM>(hWnd));
  }
  if (!old && hWnd) SendActivateApp(TRUE);
  if (!hWnd) {
    SendActivateApp(FALSE, old);
    return;
  }
  if (!Record(hWnd) || g_active != hWnd) return;
  Restack(hWnd, HWND_TOP, true);
  Dispatch(hWnd, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, IsIconic(hWnd) ? 1 : 0), reinterpret_cast<LPARAM>(old));
  WindowRecord* rec = Record(hWnd);
  if (rec && !toolkit && !Offscreen()) {
    ++rec->positioning;
    rec->widget->activateWindow();
    --rec->positioning;
  }
}

// The next window to activate when the active one goes: the highest visible top-level window.
void ActivateNext(HWND leaving) {
  if (g_active != leaving) return;
  for (HWND h : Stack()) {
    WindowRecord* rec = Record(h);
    if (h != leaving && rec && !rec->widget->isHidden() && rec->showState != SW_SHOWMINIMIZED) {
      Activate(h);
      return;
    }
  }
  Activate(nullptr);
}

// The area a window is maximised in: its parent's client area, or the work area of its screen.
RECT MaximizeArea(const WindowRecord* rec) {
  if (!IsTopLevel(rec)) {
    RECT client{0, 0, 0, 0};
    GetClientRect(rec->parent, &client);
    return client;
  }
  return GetWorkArea();
}

MINMAXINFO MinMaxInfo(HWND hWnd) {
  WindowRecord* rec = Record(hWnd);
  const RECT area = MaximizeArea(rec);
  // A maximised window's sizing border lies outside the area; its caption inside.
  const int xFrame = rec->frame.left, yFrame = rec->frame.bottom;
  MINMAXINFO mmi{};
  mmi.ptMaxSize = POINT{Width(area) + 2 * xFrame, Height(area) + 2 * yFrame};
  mmi.ptMaxPosition = POINT{-xFrame, -yFrame};
  mmi.ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
  mmi.ptMaxTrackSize = POINT{GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
  Dispatch(hWnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
  return mmi;
}

void ShowWidget(HWND hWnd, bool show) {
  WindowRecord* rec = Record(hWnd);
  if (!rec || rec->widget->isHidden() != show) return;
  Dispatch(hWnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
  rec = Record(hWnd);
  if (!rec) return;
  ++rec->positioning;
  rec->widget->setVisible(show);
  --rec->positioning;
  for (HWND f = GetFocus(); !show && f; f = GetParent(f)) {
    if (f == hWnd) {
      SetFocus(nullptr);
      break;
    }
  }
}

void SetToolkitState(WindowRecord* rec, Qt::WindowStates state) {
  if (!IsTopLevel(rec) || Offscreen()) return;
  ++rec->positioning;
  rec->widget->setWindowState(state);
  --rec->positioning;
}

// Changes the show state (SW_SHOWNORMAL, SW_SHOWMINIMIZED, SW_SHOWMAXIMIZED) and moves the window there.
void ChangeState(HWND hWnd, int state) {
  WindowRecord* rec = Record(hWnd);
  if (!rec) return;
  const int old = rec->showState;
  if (old == state) return;
  if (old == SW_SHOWNORMAL) rec->normalRect = WindowRectOf(rec);
  RECT target = rec->normalRect;
  if (state == SW_SHOWMAXIMIZED) {
    const MINMAXINFO mmi = MinMaxInfo(hWnd);
    if (!(rec = Record(hWnd))) return;
    const RECT area = MaximizeArea(rec);
    target = RECT{area.left + mmi.ptMaxPosition.x, area.top + mmi.ptMaxPosition.y,
                  area.left + mmi.ptMaxPosition.x + mmi.ptMaxSize.x, area.top + mmi.ptMaxPosition.y + mmi.ptMaxSize.y};
  } else if (state == SW_SHOWMINIMIZED) {
    rec->restoreToMaximized = old == SW_SHOWMAXIMIZED;
    if (IsTopLevel(rec)) {
      // The window manager keeps a minimised window's place; it shows as an icon of its own.
      target = WindowRectOf(rec);
    } else {
      const int w = GetSystemMetrics(SM_CXMINIMIZED), h = GetSystemMetrics(SM_CYMINIMIZED);
      RECT client{0, 0, 0, 0};
      GetClientRect(rec->parent, &client);
      const POINT at = rec->minPosition.x != -1 || rec->minPosition.y != -1 ? rec->minPosition
                                                                            : POINT{0, client.bottom - h};
      target = RECT{at.x, at.y, at.x + w, at.y + h};
    }
  }
  rec->showState = state;
  rec->stateChanged = true;
  SetToolkitState(rec, state == SW_SHOWMINIMIZED ? Qt::WindowMinimized : Qt::WindowNoState);
  ::SetWindowPos(hWnd, nullptr, target.left, target.top, Width(target), Height(target),
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  if ((rec = Record(hWnd))) rec->stateChanged = false;
}

void Restore(HWND hWnd) {
  WindowRecord* rec = Record(hWnd);
  if (!rec) return;
  if (rec->showState == SW_SHOWMINIMIZED && rec->restoreToMaximized) {
    ChangeState(hWnd, SW_SHOWMAXIMIZED);
  } else {
    ChangeState(hWnd, SW_SHOWNORMAL);
  }
}

struct DeferredMove {
  HWND hWnd;
  HWND after;
  int x, y, cx, cy;
  UINT flags;
};
struct DeferredSet {
  std::vector<DeferredMove> moves;
};

}  // namespace

RECT FrameOfStyles(HWND hWnd) {
  WindowRecord* rec = Record(hWnd);
  if (!rec || !IsTopLevel(rec)) return RECT{0, 0, 0, 0};
  RECT r{0, 0, 0, 0};
  AdjustWindowRectEx(&r, rec->style, rec->menu != nullptr, rec->exStyle);
  return RECT{-r.left, -r.top, r.right, r.bottom};
}

namespace {

// Asks the window for its client area within the window rectangle (WM_NCCALCSIZE) and keeps the frame.
void RecalculateFrame(HWND hWnd) {
  WindowRecord* rec = Record(hWnd);
  const RECT window = WindowRectOf(rec);
  RECT calc = window;
  Dispatch(hWnd, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&calc));
  if (!(rec = Record(hWnd))) return;
  // Child windows have no frame of their own yet: their widget is the whole window.
  if (!IsTopLevel(rec)) return;
  // The window manager draws a caption only for windows that have one.
  const bool frameless = (rec->style & WS_CAPTION) != WS_CAPTION;
  if (!Offscreen() && frameless != rec->widget->windowFlags().testFlag(Qt::FramelessWindowHint)) {
    ++rec->positioning;
    const bool visible = !rec->widget->isHidden();
    rec->widget->setWindowFlag(Qt::FramelessWindowHint, frameless);
    if (visible) rec->widget->show();
    --rec->positioning;
  }
  rec->frame = RECT{std::max(0, static_cast<int>(calc.left - window.left)), std::max(0, static_cast<int>(calc.top - window.top)),
                    std::max(0, static_cast<int>(window.right - calc.right)), std::max(0, static_cast<int>(window.bottom - calc.bottom))};
}

}  // namespace

bool DefaultPlacement(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  WindowRecord* rec = Record(hWnd);
  if (!rec) return false;
  *result = 0;
  switch (message) {
    case WM_WINDOWPOSCHANGING: {
      auto* wp = reinterpret_cast<WINDOWPOS*>(lParam);
      // Windows the user can size keep to their tracking sizes.
      if (wp && !(wp->flags & SWP_NOSIZE) && (rec->style & WS_THICKFRAME) && rec->showState == SW_SHOWNORMAL) {
        const MINMAXINFO mmi = MinMaxInfo(hWnd);
        wp->cx = std::clamp(wp->cx, static_cast<int>(mmi.ptMinTrackSize.x), std::max(mmi.ptMinTrackSize.x, mmi.ptMaxTrackSize.x));
        wp->cy = std::clamp(wp->cy, static_cast<int>(mmi.ptMinTrackSize.y), std::max(mmi.ptMinTrackSize.y, mmi.ptMaxTrackSize.y));
      }
      return true;
    }
    case WM_WINDOWPOSCHANGED: {
      const auto* wp = reinterpret_cast<const WINDOWPOS*>(lParam);
      if (!wp) return true;
      const QRect g = rec->widget->geometry();
      if (!(wp->flags & SWP_NOCLIENTMOVE)) {
        rec->lastX = g.x();
        rec->lastY = g.y();
        Dispatch(hWnd, WM_MOVE, 0, MAKELPARAM(g.x(), g.y()));
        if (!(rec = Record(hWnd))) return true;
      }
      if (!(wp->flags & SWP_NOCLIENTSIZE)) {
        rec->lastWidth = g.width();
        rec->lastHeight = g.height();
        const bool minimized = rec->showState == SW_SHOWMINIMIZED && IsTopLevel(rec);
        Dispatch(hWnd, WM_SIZE, SizeType(rec), minimized ? 0 : ClientSizeParam(hWnd, g.width(), g.height()));
      }
      return true;
    }
    case WM_GETMINMAXINFO:
      return true;
    case WM_NCCALCSIZE: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      if (!r) return true;
      const RECT frame = FrameOfStyles(hWnd);
      r->left += frame.left;
      r->top += frame.top;
      r->right = std::max(r->left, r->right - frame.right);
      r->bottom = std::max(r->top, r->bottom - frame.bottom);
      return true;
    }
    case WM_SYSCOMMAND:
      switch (wParam & 0xFFF0) {
        case SC_MINIMIZE: ShowWindow(hWnd, SW_MINIMIZE); return true;
        case SC_MAXIMIZE: ShowWindow(hWnd, SW_MAXIMIZE); return true;
        case SC_RESTORE: ShowWindow(hWnd, SW_RESTORE); return true;
        case SC_CLOSE: Dispatch(hWnd, WM_CLOSE, 0, 0); return true;
        default: return true;
      }
    default:
      return false;
  }
}

void ForgetPlacement(HWND hWnd) {
  std::erase(g_stack, hWnd);
  ActivateNext(hWnd);
}

void ToolkitStateChanged(HWND hWnd) {
  WindowRecord* rec = Record(hWnd);
  if (!rec || rec->positioning || !IsTopLevel(rec)) return;
  const Qt::WindowStates state = rec->widget->windowState();
  int wanted = SW_SHOWNORMAL;
  UINT command = SC_RESTORE;
  if (state & Qt::WindowMinimized) {
    wanted = SW_SHOWMINIMIZED;
    command = SC_MINIMIZE;
  } else if (state & (Qt::WindowMaximized | Qt::WindowFullScreen)) {
    wanted = SW_SHOWMAXIMIZED;
    command = SC_MAXIMIZE;
  }
  if (wanted == rec->showState) return;
  // The window manager's change comes first to the window as its system command; the window goes back to
  // its state, and the default handling of the command carries the change out.
  SetToolkitState(rec, rec->showState == SW_SHOWMINIMIZED ? Qt::WindowMinimized : Qt::WindowNoState);
  if (rec->showState == SW_SHOWMAXIMIZED) PlaceWidget(rec, WindowRectOf(rec));
  const QPoint cursor = QCursor::pos();
  Dispatch(hWnd, WM_SYSCOMMAND, command, MAKELPARAM(cursor.x(), cursor.y()));
}

void ToolkitActivated(HWND hWnd, bool active) {
  // The offscreen platform activates every window it shows; only a real window manager's word counts.
  if (Offscreen()) return;
  WindowRecord* rec = Record(hWnd);
  if (!rec || rec->positioning || !IsTopLevel(rec)) return;
  if (active) {
    Activate(hWnd, true);
  } else if (g_active == hWnd && !QGuiApplication::focusWindow()) {
    Activate(nullptr, true);
  }
}

bool ConfinePointer(POINT* screen) {
  const bool confined = g_clipSet && GetCapture();
  if (confined) {
    screen->x = std::clamp<LONG>(screen->x, g_clip.left, std::max(g_clip.left, g_clip.right - 1));
    screen->y = std::clamp<LONG>(screen->y, g_clip.top, std::max(g_clip.top, g_clip.bottom - 1));
  }
  return confined;
}

void NotePointerPosition(POINT screen) { g_pointer = screen; }

void EndPointerConfinement() { g_clipSet = false; }

}  // namespace platform::ui

using platform::ui::Record;
using platform::ui::WindowRecord;

BOOL SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags) {
  using namespace platform::ui;
  WindowRecord* rec = Record(hWnd);
  if (!rec) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  const RECT before = WindowRectOf(rec);
  const QRect clientBefore = rec->widget->geometry();
  const bool wasVisible = !rec->widget->isHidden();
  WINDOWPOS wp{hWnd, hWndInsertAfter, X, Y, cx, cy, uFlags};
  if (uFlags & SWP_NOMOVE) {
    wp.x = before.left;
    wp.y = before.top;
  }
  if (uFlags & SWP_NOSIZE) {
    wp.cx = Width(before);
    wp.cy = Height(before);
  }
  if (!(uFlags & SWP_NOSENDCHANGING)) {
    Dispatch(hWnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
    if (!(rec = Record(hWnd))) return FALSE;
  }
  const UINT flags = wp.flags;
  if (flags & SWP_FRAMECHANGED) {
    RecalculateFrame(hWnd);
    if (!(rec = Record(hWnd))) return FALSE;
  }
  RECT target = before;
  if (!(flags & SWP_NOMOVE)) target = RECT{wp.x, wp.y, wp.x + Width(before), wp.y + Height(before)};
  if (!(flags & SWP_NOSIZE)) {
    target.right = target.left + std::max(wp.cx, 0);
    target.bottom = target.top + std::max(wp.cy, 0);
  }
  if (!EqualRect(&target, &before) || (flags & SWP_FRAMECHANGED)) PlaceWidget(rec, target);
  if (!(flags & SWP_NOZORDER)) Restack(hWnd, wp.hwndInsertAfter, !(flags & SWP_NOOWNERZORDER));
  if (flags & SWP_SHOWWINDOW) ShowWidget(hWnd, true);
  if (flags & SWP_HIDEWINDOW) ShowWidget(hWnd, false);
  if (!(rec = Record(hWnd))) return FALSE;
  const bool visible = !rec->widget->isHidden();
  if (IsTopLevel(rec)) {
    if (!visible && wasVisible) {
      ActivateNext(hWnd);
    } else if (visible && !(flags & SWP_NOACTIVATE) &&
               (!(flags & SWP_NOZORDER) || (flags & SWP_SHOWWINDOW))) {
      Activate(hWnd);
    }
    if (!(rec = Record(hWnd))) return FALSE;
  }
  const QRect clientAfter = rec->widget->geometry();
  const RECT after = WindowRectOf(rec);
  WINDOWPOS changed{hWnd, wp.hwndInsertAfter, after.left, after.top, Width(after), Height(after), flags};
  if (clientAfter.size() == clientBefore.size() && !rec->stateChanged) changed.flags |= SWP_NOCLIENTSIZE;
  if (clientAfter.topLeft() == clientBefore.topLeft()) changed.flags |= SWP_NOCLIENTMOVE;
  Dispatch(hWnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&changed));
  if ((rec = Record(hWnd)) && (flags & SWP_FRAMECHANGED) && !(flags & SWP_NOREDRAW)) InvalidateRect(hWnd, nullptr, TRUE);
  return TRUE;
}

BOOL MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL bRepaint) {
  return SetWindowPos(hWnd, nullptr, X, Y, nWidth, nHeight, SWP_NOZORDER | SWP_NOACTIVATE | (bRepaint ? 0 : SWP_NOREDRAW));
}

BOOL ShowWindow(HWND hWnd, int nCmdShow) {
  using namespace platform::ui;
  WindowRecord* rec = Record(hWnd);
  if (!rec) return FALSE;
  const BOOL wasVisible = !rec->widget->isHidden();
  bool activate = true;
  switch (nCmdShow) {
    case SW_HIDE:
      if (wasVisible) SetWindowPos(hWnd, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      return wasVisible;
    case SW_SHOWMINIMIZED:
      ChangeState(hWnd, SW_SHOWMINIMIZED);
      break;
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
    case SW_FORCEMINIMIZE:
      ChangeState(hWnd, SW_SHOWMINIMIZED);
      activate = false;
      break;
    case SW_SHOWMAXIMIZED:
      ChangeState(hWnd, SW_SHOWMAXIMIZED);
      break;
    case SW_SHOWNOACTIVATE:
      Restore(hWnd);
      activate = false;
      break;
    case SW_SHOWNA:
      activate = false;
      break;
    case SW_SHOW:
      break;
    default:  // SW_SHOWNORMAL, SW_RESTORE, SW_SHOWDEFAULT
      Restore(hWnd);
      break;
  }
  if (!(rec = Record(hWnd))) return wasVisible;
  UINT flags = SWP_SHOWWINDOW | SWP_NOSIZE | SWP_NOMOVE;
  if (!activate) flags |= SWP_NOACTIVATE | SWP_NOZORDER;
  SetWindowPos(hWnd, HWND_TOP, 0, 0, 0, 0, flags);
  if ((rec = Record(hWnd)) && rec->showState == SW_SHOWMINIMIZED && nCmdShow == SW_MINIMIZE) ActivateNext(hWnd);
  return wasVisible;
}

BOOL GetWindowPlacement(HWND hWnd, WINDOWPLACEMENT* lpwndpl) {
  WindowRecord* rec = Record(hWnd);
  if (!rec || !lpwndpl || lpwndpl->length != sizeof(WINDOWPLACEMENT)) {
    SetLastError(rec ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  lpwndpl->flags = rec->showState == SW_SHOWMINIMIZED && rec->restoreToMaximized ? WPF_RESTORETOMAXIMIZED : 0;
  lpwndpl->showCmd = static_cast<UINT>(rec->showState);
  lpwndpl->ptMinPosition = rec->minPosition;
  lpwndpl->ptMaxPosition = rec->maxPosition;
  lpwndpl->rcNormalPosition =
      rec->showState == SW_SHOWNORMAL ? platform::ui::WindowRectOf(rec) : rec->normalRect;
  return TRUE;
}

BOOL SetWindowPlacement(HWND hWnd, const WINDOWPLACEMENT* lpwndpl) {
  using namespace platform::ui;
  WindowRecord* rec = Record(hWnd);
  if (!rec || !lpwndpl || lpwndpl->length != sizeof(WINDOWPLACEMENT)) {
    SetLastError(rec ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (lpwndpl->flags & WPF_SETMINPOSITION) rec->minPosition = lpwndpl->ptMinPosition;
  rec->maxPosition = lpwndpl->ptMaxPosition;
  const RECT& normal = lpwndpl->rcNormalPosition;
  if (rec->showState == SW_SHOWNORMAL) {
    SetWindowPos(hWnd, nullptr, normal.left, normal.top, Width(normal), Height(normal), SWP_NOZORDER | SWP_NOACTIVATE);
    if (!(rec = Record(hWnd))) return FALSE;
  } else {
    rec->normalRect = normal;
  }
  const UINT show = lpwndpl->showCmd;
  if (show == SW_SHOWMINIMIZED || show == SW_MINIMIZE || show == SW_SHOWMINNOACTIVE || show == SW_FORCEMINIMIZE) {
    // Restoring from the minimised state goes back to the maximised one when the record says so.
    ShowWindow(hWnd, static_cast<int>(show));
    if ((rec = Record(hWnd))) rec->restoreToMaximized = (lpwndpl->flags & WPF_RESTORETOMAXIMIZED) != 0;
    return TRUE;
  }
  ShowWindow(hWnd, static_cast<int>(show));
  return TRUE;
}

HDWP BeginDeferWindowPos(int nNumWindows) {
  if (nNumWindows < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* set = new platform::ui::DeferredSet;
  set->moves.reserve(static_cast<size_t>(std::min(nNumWindows, 1024)));
  const HDWP handle = reinterpret_cast<HDWP>(set);
  platform::ui::g_deferred.push_back(handle);
  return handle;
}

namespace {
platform::ui::DeferredSet* DeferredOf(HDWP handle, bool take) {
  auto& all = platform::ui::g_deferred;
  auto it = std::find(all.begin(), all.end(), handle);
  if (it == all.end()) return nullptr;
  if (take) all.erase(it);
  return reinterpret_cast<platform::ui::DeferredSet*>(handle);
}
}  // namespace

HDWP DeferWindowPos(HDWP hWinPosInfo, HWND hWnd, HWND hWndInsertAfter, int x, int y, int cx, int cy, UINT uFlags) {
  platform::ui::DeferredSet* set = DeferredOf(hWinPosInfo, false);
  if (!set) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!Record(hWnd)) {
    delete DeferredOf(hWinPosInfo, true);
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  set->moves.push_back(platform::ui::DeferredMove{hWnd, hWndInsertAfter, x, y, cx, cy, uFlags});
  return hWinPosInfo;
}

BOOL EndDeferWindowPos(HDWP hWinPosInfo) {
  platform::ui::DeferredSet* set = DeferredOf(hWinPosInfo, true);
  if (!set) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The windows are placed without painting in between, then painted together.
  std::vector<HWND> moved;
  for (const auto& m : set->moves) {
    if (SetWindowPos(m.hWnd, m.after, m.x, m.y, m.cx, m.cy, m.flags | SWP_NOREDRAW) && !(m.flags & SWP_NOREDRAW)) {
      moved.push_back(m.hWnd);
    }
  }
  delete set;
  for (HWND h : moved) {
    if (!Record(h)) continue;
    InvalidateRect(h, nullptr, TRUE);
    platform::ui::UpdateWindowTree(h);
  }
  return TRUE;
}

BOOL BringWindowToTop(HWND hWnd) { return SetWindowPos(hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

BOOL SetForegroundWindow(HWND hWnd) {
  WindowRecord* rec = Record(hWnd);
  if (!rec) return FALSE;
  HWND top = hWnd;
  while (WindowRecord* r = Record(top)) {
    if (!(r->style & WS_CHILD)) break;
    top = r->parent;
  }
  if (!Record(top)) return FALSE;
  platform::ui::Activate(top);
  return TRUE;
}

HWND GetForegroundWindow() { return GetActiveWindow(); }

HWND GetActiveWindow() { return Record(platform::ui::g_active) ? platform::ui::g_active : nullptr; }

HWND SetActiveWindow(HWND hWnd) {
  const HWND old = GetActiveWindow();
  WindowRecord* rec = Record(hWnd);
  if (!rec || (rec->style & WS_CHILD)) return nullptr;
  platform::ui::Activate(hWnd);
  return old;
}

BOOL IsIconic(HWND hWnd) {
  WindowRecord* rec = Record(hWnd);
  return rec && rec->showState == SW_SHOWMINIMIZED;
}

BOOL IsZoomed(HWND hWnd) {
  WindowRecord* rec = Record(hWnd);
  return rec && rec->showState == SW_SHOWMAXIMIZED;
}

BOOL GetWindowRect(HWND hWnd, LPRECT lpRect) {
  if (!lpRect) return FALSE;
  if (hWnd == platform::ui::DesktopHandle()) {
    *lpRect = platform::ui::ScreenRect();
    return TRUE;
  }
  WindowRecord* rec = Record(hWnd);
  if (!rec) {
    *lpRect = RECT{0, 0, 0, 0};
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  RECT r = platform::ui::WindowRectOf(rec);
  if (WindowRecord* parent = Record(rec->parent)) {
    const QPoint origin = parent->widget->mapToGlobal(QPoint(0, 0));
    OffsetRect(&r, origin.x(), origin.y());
  }
  *lpRect = r;
  return TRUE;
}

BOOL GetClientRect(HWND hWnd, LPRECT lpRect) {
  if (!lpRect) return FALSE;
  if (hWnd == platform::ui::DesktopHandle()) {
    *lpRect = platform::ui::ScreenRect();
    return TRUE;
  }
  WindowRecord* rec = Record(hWnd);
  if (!rec) {
    *lpRect = RECT{0, 0, 0, 0};
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  const SIZE bars = platform::ui::OwnScrollBarSpace(hWnd);
  *lpRect = RECT{0, 0, std::max(0, rec->widget->width() - static_cast<int>(bars.cx)),
                 std::max(0, rec->widget->height() - static_cast<int>(bars.cy))};
  return TRUE;
}

HWND GetWindow(HWND hWnd, UINT uCmd) {
  WindowRecord* rec = Record(hWnd);
  if (!rec) return nullptr;
  if (uCmd == GW_CHILD) return rec->children.empty() ? nullptr : rec->children.front();
  if (uCmd == GW_OWNER) return rec->owner;
  const std::vector<HWND>* order = nullptr;
  if (WindowRecord* parent = Record(rec->parent)) {
    order = &parent->children;
  } else {
    order = &platform::ui::Stack();
  }
  const std::vector<HWND>& list = *order;
  auto it = std::find(list.begin(), list.end(), hWnd);
  if (it == list.end()) return nullptr;
  switch (uCmd) {
    case GW_HWNDFIRST: return list.front();
    case GW_HWNDLAST: return list.back();
    case GW_HWNDNEXT: return it + 1 < list.end() ? *(it + 1) : nullptr;
    case GW_HWNDPREV: return it > list.begin() ? *(it - 1) : nullptr;
    default: return nullptr;
  }
}

BOOL AdjustWindowRect(LPRECT lpRect, DWORD dwStyle, BOOL bMenu) { return AdjustWindowRectEx(lpRect, dwStyle, bMenu, 0); }

BOOL AdjustWindowRectEx(LPRECT lpRect, DWORD dwStyle, BOOL bMenu, DWORD dwExStyle) {
  if (!lpRect) return FALSE;
  int x = 0, y = 0;
  if (dwStyle & WS_THICKFRAME) {
    x = GetSystemMetrics(SM_CXFRAME);
    y = GetSystemMetrics(SM_CYFRAME);
  } else if ((dwStyle & WS_DLGFRAME) || (dwExStyle & WS_EX_DLGMODALFRAME)) {
    x = GetSystemMetrics(SM_CXDLGFRAME);
    y = GetSystemMetrics(SM_CYDLGFRAME);
  } else if (dwStyle & WS_BORDER) {
    x = GetSystemMetrics(SM_CXBORDER);
    y = GetSystemMetrics(SM_CYBORDER);
  }
  if (dwExStyle & WS_EX_CLIENTEDGE) {
    x += GetSystemMetrics(SM_CXEDGE);
    y += GetSystemMetrics(SM_CYEDGE);
  }
  if (dwExStyle & WS_EX_STATICEDGE) {
    x += GetSystemMetrics(SM_CXBORDER);
    y += GetSystemMetrics(SM_CYBORDER);
  }
  int top = y;
  if ((dwStyle & WS_CAPTION) == WS_CAPTION) {
    top += GetSystemMetrics((dwExStyle & WS_EX_TOOLWINDOW) ? SM_CYSMCAPTION : SM_CYCAPTION);
  }
  if (bMenu) top += GetSystemMetrics(SM_CYMENU);
  lpRect->left -= x;
  lpRect->right += x;
  lpRect->top -= top;
  lpRect->bottom += y;
  return TRUE;
}

BOOL SetLayeredWindowAttributes(HWND hwnd, COLORREF crKey, BYTE bAlpha, DWORD dwFlags) {
  WindowRecord* rec = Record(hwnd);
  if (!rec || !(rec->exStyle & WS_EX_LAYERED)) {
    SetLastError(rec ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  rec->colorKey = crKey;
  rec->alpha = bAlpha;
  rec->layeredFlags = dwFlags & (LWA_ALPHA | LWA_COLORKEY);
  if (!(rec->style & WS_CHILD)) rec->widget->setWindowOpacity((dwFlags & LWA_ALPHA) ? bAlpha / 255.0 : 1.0);
  return TRUE;
}

BOOL GetLayeredWindowAttributes(HWND hwnd, COLORREF* pcrKey, BYTE* pbAlpha, DWORD* pdwFlags) {
  WindowRecord* rec = Record(hwnd);
  if (!rec || !(rec->exStyle & WS_EX_LAYERED)) {
    SetLastError(rec ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (pcrKey) *pcrKey = rec->colorKey;
  if (pbAlpha) *pbAlpha = rec->alpha;
  if (pdwFlags) *pdwFlags = rec->layeredFlags;
  return TRUE;
}

HMENU GetMenu(HWND hWnd) {
  WindowRecord* rec = Record(hWnd);
  return rec && !(rec->style & WS_CHILD) ? rec->menu : nullptr;
}

BOOL SetMenu(HWND hWnd, HMENU hMenu) {
  WindowRecord* rec = Record(hWnd);
  if (!rec || (rec->style & WS_CHILD)) return FALSE;
  rec->menu = hMenu;
  // The window rectangle stays; the client area gives room to the menu bar or takes it back.
  return SetWindowPos(hWnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

BOOL DrawMenuBar(HWND hWnd) {
  WindowRecord* rec = Record(hWnd);
  return rec && !(rec->style & WS_CHILD) ? TRUE : FALSE;
}

HMONITOR MonitorFromRect(LPCRECT lprc, DWORD dwFlags) {
  if (!lprc) return nullptr;
  const RECT screen = platform::ui::ScreenRect();
  RECT meet{0, 0, 0, 0};
  // An empty rectangle meets the screen when it lies on it.
  const bool on = CRect(lprc).IsRectEmpty() ? PtInRect(&screen, POINT{lprc->left, lprc->top}) != FALSE
                                    : IntersectRect(&meet, lprc, &screen) != FALSE;
  if (on || dwFlags == MONITOR_DEFAULTTONEAREST || dwFlags == MONITOR_DEFAULTTOPRIMARY) {
    return platform::ui::PrimaryMonitor();
  }
  return nullptr;
}

HMONITOR MonitorFromPoint(POINT pt, DWORD dwFlags) {
  const RECT r{pt.x, pt.y, pt.x + 1, pt.y + 1};
  return MonitorFromRect(&r, dwFlags);
}

HMONITOR MonitorFromWindow(HWND hwnd, DWORD dwFlags) {
  RECT r{0, 0, 0, 0};
  if (!GetWindowRect(hwnd, &r)) return dwFlags == MONITOR_DEFAULTTONULL ? nullptr : platform::ui::PrimaryMonitor();
  return MonitorFromRect(&r, dwFlags);
}

BOOL GetMonitorInfo(HMONITOR hMonitor, LPMONITORINFO lpmi) {
  if (hMonitor != platform::ui::PrimaryMonitor() || !lpmi || lpmi->cbSize < sizeof(MONITORINFO)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  lpmi->rcMonitor = platform::ui::ScreenRect();
  lpmi->rcWork = platform::ui::GetWorkArea();
  lpmi->dwFlags = MONITORINFOF_PRIMARY;
  return TRUE;
}

BOOL SystemParametersInfo(UINT uiAction, UINT, void* pvParam, UINT) {
  if (uiAction != SPI_GETWORKAREA || !pvParam) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *static_cast<RECT*>(pvParam) = platform::ui::GetWorkArea();
  return TRUE;
}

HWND GetDesktopWindow() { return platform::ui::DesktopHandle(); }

HWND WindowFromPoint(POINT Point) {
  for (HWND h : platform::ui::Stack()) {
    WindowRecord* rec = Record(h);
    if (!rec || rec->widget->isHidden() || rec->showState == SW_SHOWMINIMIZED) continue;
    RECT r{0, 0, 0, 0};
    GetWindowRect(h, &r);
    if (!PtInRect(&r, Point)) continue;
    const QPoint local = rec->widget->mapFromGlobal(QPoint(Point.x, Point.y));
    if (!IsWindowEnabled(h) || !rec->widget->rect().contains(local)) return h;
    QWidget* under = rec->widget->childAt(local);
    const HWND found = under ? platform::ui::WindowOfWidget(under) : nullptr;
    return found ? found : h;
  }
  return nullptr;
}

HWND ChildWindowFromPoint(HWND hWndParent, POINT Point) {
  WindowRecord* rec = Record(hWndParent);
  if (!rec) return nullptr;
  RECT client{0, 0, 0, 0};
  GetClientRect(hWndParent, &client);
  const SIZE bars = platform::ui::OwnScrollBarSpace(hWndParent);
  client.right += bars.cx;
  client.bottom += bars.cy;
  if (!PtInRect(&client, Point)) return nullptr;
  // The later children stand above the earlier ones unless the stacking was changed; ask the toolkit.
  for (QWidget* w = rec->widget->childAt(QPoint(Point.x, Point.y)); w; w = w->parentWidget()) {
    const HWND h = platform::ui::WindowOfWidget(w);
    if (h == hWndParent) break;
    WindowRecord* child = Record(h);
    if (child && child->parent == hWndParent) return h;
  }
  // Hidden children count too.
  for (auto it = rec->children.rbegin(); it != rec->children.rend(); ++it) {
    WindowRecord* child = Record(*it);
    if (!child) continue;
    const RECT r = platform::ui::WindowRectOf(child);
    if (PtInRect(&r, Point)) return *it;
  }
  return hWndParent;
}

BOOL SetCursorPos(int X, int Y) {
  POINT p{X, Y};
  platform::ui::ConfinePointer(&p);
  platform::ui::g_pointer = p;
  if (!platform::ui::Offscreen()) QCursor::setPos(p.x, p.y);
  return TRUE;
}

BOOL GetCursorPos(LPPOINT lpPoint) {
  if (!lpPoint) return FALSE;
  if (platform::ui::Offscreen()) {
    *lpPoint = platform::ui::g_pointer;
  } else {
    const QPoint p = QCursor::pos();
    *lpPoint = POINT{p.x(), p.y()};
  }
  return TRUE;
}

BOOL ClipCursor(const RECT* lpRect) {
  using namespace platform::ui;
  if (!lpRect || !GetCapture()) {
    // Without a capture there is nothing to confine to: the pointer stays free.
    g_clipSet = false;
    return TRUE;
  }
  RECT r{0, 0, 0, 0};
  const RECT screen = ScreenRect();
  IntersectRect(&r, lpRect, &screen);
  g_clip = r;
  g_clipSet = true;
  POINT p = g_pointer;
  if (ConfinePointer(&p) && (p.x != g_pointer.x || p.y != g_pointer.y)) SetCursorPos(p.x, p.y);
  return TRUE;
}

BOOL GetClipCursor(LPRECT lpRect) {
  if (!lpRect) return FALSE;
  using namespace platform::ui;
  if (g_clipSet && GetCapture()) {
    *lpRect = g_clip;
  } else {
    *lpRect = RECT{GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                   GetSystemMetrics(SM_XVIRTUALSCREEN) + GetSystemMetrics(SM_CXVIRTUALSCREEN),
                   GetSystemMetrics(SM_YVIRTUALSCREEN) + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
  }
  return TRUE;
}

// ---- the framework's classes ----

BOOL CWnd::GetWindowPlacement(WINDOWPLACEMENT* lpwndpl) const { return ::GetWindowPlacement(m_hWnd, lpwndpl); }
BOOL CWnd::SetWindowPlacement(const WINDOWPLACEMENT* lpwndpl) { return ::SetWindowPlacement(m_hWnd, lpwndpl); }
void CWnd::BringWindowToTop() { ::BringWindowToTop(m_hWnd); }
BOOL CWnd::SetForegroundWindow() { return ::SetForegroundWindow(m_hWnd); }
CWnd* CWnd::GetForegroundWindow() { return FromHandle(::GetForegroundWindow()); }
CWnd* CWnd::GetActiveWindow() { return FromHandle(::GetActiveWindow()); }
CWnd* CWnd::SetActiveWindow() { return FromHandle(::SetActiveWindow(m_hWnd)); }
CWnd* CWnd::WindowFromPoint(POINT point) { return FromHandle(::WindowFromPoint(point)); }
CWnd* CWnd::ChildWindowFromPoint(POINT point) const { return FromHandle(::ChildWindowFromPoint(m_hWnd, point)); }
CMenu* CWnd::GetMenu() const { return CMenu::FromHandle(::GetMenu(m_hWnd)); }
BOOL CWnd::SetMenu(CMenu* pMenu) { return ::SetMenu(m_hWnd, pMenu ? pMenu->GetSafeHmenu() : nullptr); }
void CWnd::DrawMenuBar() { ::DrawMenuBar(m_hWnd); }
BOOL CWnd::SetLayeredWindowAttributes(COLORREF crKey, BYTE bAlpha, DWORD dwFlags) {
  return ::SetLayeredWindowAttributes(m_hWnd, crKey, bAlpha, dwFlags);
}
BOOL CWnd::GetLayeredWindowAttributes(COLORREF* pcrKey, BYTE* pbAlpha, DWORD* pdwFlags) const {
  return ::GetLayeredWindowAttributes(m_hWnd, pcrKey, pbAlpha, pdwFlags);
}
