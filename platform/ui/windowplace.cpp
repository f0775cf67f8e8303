// Placement of windows: show states, SetWindowPos and its messages, the stacking order of top-level
// windows, activation, screens, the pointer and layered windows' opacity.
#include "platform/ui/windowplace.h"

#include <QCloseEvent>
#include <QCursor>
#include <QImage>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QGuiApplication>
#include <QWidget>
#include <xcb/xcb.h>

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "platform/base/lasterror.h"
#include "platform/ui/gdiobject.h"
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
thread_local POINT t_messagePosition{0, 0};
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

// The height of a top-level window's menu bar; 0 without a menu (child windows have none).
int MenuBarHeight(const WindowRecord* rec) { return IsTopLevel(rec) && rec->menu ? GetSystemMetrics(SM_CYMENU) : 0; }

// The part of the frame that lies outside the frame widget: for a top-level window with a menu bar the
// window manager's border and caption (the frame widget holds the menu bar and the client area); nothing
// for a child window, whose frame widget is the whole window.
RECT OutsideFrame(const WindowRecord* rec) {
  if (!IsTopLevel(rec)) return RECT{0, 0, 0, 0};
  return RECT{rec->frame.left, std::max(0, static_cast<int>(rec->frame.top) - MenuBarHeight(rec)), rec->frame.right,
              rec->frame.bottom};
}

// The window rectangle in the parent's client coordinates (child windows) or on the screen.
RECT WindowRectOf(const WindowRecord* rec) {
  if (rec->frameWidget) {
    const QRect f = rec->frameWidget->geometry();
    const RECT& m = rec->outsideFrame;
    return RECT{f.x() - m.left, f.y() - m.top, f.x() + f.width() + m.right, f.y() + f.height() + m.bottom};
  }
  const QRect g = rec->widget->geometry();
  return RECT{g.x() - rec->frame.left, g.y() - rec->frame.top, g.x() + g.width() + rec->frame.right,
              g.y() + g.height() + rec->frame.bottom};
}

// The client area in the parent's client coordinates (child windows) or on the screen.
QRect ClientGeometry(const WindowRecord* rec) {
  const QRect g = rec->widget->geometry();
  return rec->frameWidget ? g.translated(rec->frameWidget->pos()) : g;
}

// Puts the widget (the client area) where a window rectangle leaves it.
void PlaceWidget(WindowRecord* rec, const RECT& window) {
  const int width = std::max(0, Width(window) - rec->frame.left - rec->frame.right);
  const int height = std::max(0, Height(window) - rec->frame.top - rec->frame.bottom);
  ++rec->positioning;
  if (rec->frameWidget) {
    rec->outsideFrame = OutsideFrame(rec);
    const RECT& m = rec->outsideFrame;
    const int outerWidth = std::max(0, Width(window) - m.left - m.right);
    const int outerHeight = std::max(0, Height(window) - m.top - m.bottom);
    rec->frameWidget->setGeometry(window.left + m.left, window.top + m.top, outerWidth, outerHeight);
    rec->widget->setGeometry(rec->frame.left - m.left, rec->frame.top - m.top, width, ShownHeight(rec, height));
    if (!rec->frameImage || rec->frameImage->width != outerWidth || rec->frameImage->height != outerHeight) {
      rec->frameImage = Surface::Create(outerWidth, outerHeight, 32, false);
      if (!rec->frameImage) throw std::bad_alloc();
      rec->frameInvalid = true;
    }
  } else {
    rec->widget->setGeometry(window.left + rec->frame.left, window.top + rec->frame.top, width, ShownHeight(rec, height));
  }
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
// order of the windows it is told to raise). The toolkit's raise does not restack the X window itself:
// on an X server the windows are restacked there directly (a window manager receives it as a request).
void RaiseInToolkit(size_t index) {
  if (Offscreen()) return;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  for (size_t i = index + 1; i-- > 0;) {
    WindowRecord* rec = Record(g_stack[i]);
    if (!rec) continue;
    QWidget* window = OuterWidget(rec);
    ++rec->positioning;
    window->raise();
    --rec->positioning;
    // A window the toolkit has not made yet goes on top when it is made.
    if (x11 && window->testAttribute(Qt::WA_WState_Created)) {
      const uint32_t above[] = {XCB_STACK_MODE_ABOVE};
      xcb_configure_window(x11->connection(), static_cast<xcb_window_t>(window->winId()), XCB_CONFIG_WINDOW_STACK_MODE,
                           above);
    }
  }
  if (x11) xcb_flush(x11->connection());
}

void SetTopmost(WindowRecord* rec, bool on) {
  const bool was = (rec->exStyle & WS_EX_TOPMOST) != 0;
  if (was == on) return;
  rec->exStyle = on ? (rec->exStyle | WS_EX_TOPMOST) : (rec->exStyle & ~WS_EX_TOPMOST);
  if (!Offscreen()) ApplyToolkitFlags(rec);
}

void Restack(HWND hWnd, HWND after, bool ownerOrder) {
  WindowRecord* rec = Record(hWnd);
  if (!IsTopLevel(rec)) {
    QWidget* w = OuterWidget(rec);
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
void ActivateWindow(HWND hWnd, bool toolkit = false) {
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
    OuterWidget(rec)->activateWindow();
    --rec->positioning;
  }
}

// The next window to activate when the active one goes: the highest visible top-level window.
void ActivateNext(HWND leaving) {
  if (g_active != leaving) return;
  for (HWND h : Stack()) {
    WindowRecord* rec = Record(h);
    if (h != leaving && rec && !rec->widget->isHidden() && rec->showState != SW_SHOWMINIMIZED) {
      ActivateWindow(h);
      return;
    }
  }
  ActivateWindow(nullptr);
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
  SetWindowVisible(rec, show);
  --rec->positioning;
  for (HWND f = GetFocus(); !show && f; f = GetParent(f)) {
    if (f == hWnd) {
      SetFocus(nullptr);
      break;
    }
  }
}

// Asks the toolkit (the window manager) for the state; `always` also on the offscreen platform.
void SetToolkitState(WindowRecord* rec, Qt::WindowStates state, bool always = false) {
  if (!IsTopLevel(rec) || (Offscreen() && !always)) return;
  rec->toolkitState = static_cast<int>(state.toInt());
  ++rec->positioning;
  OuterWidget(rec)->setWindowState(state);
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

// The frame the styles ask for, as the thickness on each side. The system's controls draw their own
// borders: their frame is only what their window asks for in WM_NCCALCSIZE.
RECT DefaultFrame(const WindowRecord* rec) {
  if (!IsTopLevel(rec) && rec->windowClass) return RECT{0, 0, 0, 0};
  RECT r{0, 0, 0, 0};
  AdjustWindowRectEx(&r, rec->style, IsTopLevel(rec) && rec->menu != nullptr, rec->exStyle);
  return RECT{-r.left, -r.top, r.right, r.bottom};
}

// The parts of a caption in window coordinates (a window `width` wide).
struct CaptionParts {
  bool present = false;
  RECT bar{0, 0, 0, 0};
  RECT menu{0, 0, 0, 0};   // the system-menu button
  RECT close{0, 0, 0, 0};  // the close box
};

int BorderOf(const WindowRecord* rec) {
  if (rec->style & WS_THICKFRAME) return GetSystemMetrics(SM_CXFRAME);
  if ((rec->style & WS_DLGFRAME) || (rec->exStyle & WS_EX_DLGMODALFRAME)) return GetSystemMetrics(SM_CXDLGFRAME);
  return (rec->style & WS_BORDER) ? GetSystemMetrics(SM_CXBORDER) : 0;
}

CaptionParts CaptionOf(const WindowRecord* rec, int width) {
  CaptionParts c;
  if ((rec->style & WS_CAPTION) != WS_CAPTION) return c;
  c.present = true;
  const int b = BorderOf(rec);
  const int height = GetSystemMetrics((rec->exStyle & WS_EX_TOOLWINDOW) ? SM_CYSMCAPTION : SM_CYCAPTION);
  c.bar = RECT{b, b, width - b, b + height};
  const int button = std::max(height - 2, 0);
  if (rec->style & WS_SYSMENU) {
    c.menu = RECT{c.bar.left + 1, c.bar.top + 1, c.bar.left + 1 + button, c.bar.bottom - 1};
    c.close = RECT{c.bar.right - 1 - button, c.bar.top + 1, c.bar.right - 1, c.bar.bottom - 1};
  }
  return c;
}

// The menu bar of a top-level window in window coordinates: the top of its frame widget (empty without).
RECT MenuBarRect(const WindowRecord* rec) {
  const int height = MenuBarHeight(rec);
  if (!height || !rec->frameWidget) return RECT{0, 0, 0, 0};
  const RECT w = WindowRectOf(rec);
  const RECT& m = rec->outsideFrame;
  return RECT{m.left, m.top, std::max(static_cast<int>(m.left), Width(w) - static_cast<int>(m.right)), m.top + height};
}

// The items of the menu bar, left to right on one line, in window coordinates; the context has the
// bar's font. Items past the right edge are cut off.
struct MenuBarItem {
  RECT rect;
  CString text;  // with its '&' marks
  UINT state;    // MF_* of GetMenuState
};
constexpr int kMenuBarPadding = 6;  // pixels left and right of an item's text
std::vector<MenuBarItem> MenuBarItems(const WindowRecord* rec, CDC* dc) {
  std::vector<MenuBarItem> items;
  const RECT bar = MenuBarRect(rec);
  if (CRect(bar).IsRectEmpty()) return items;
  int x = bar.left;
  const int count = GetMenuItemCount(rec->menu);
  for (int i = 0; i < count && x < bar.right; ++i) {
    char buffer[256];
    const int n = GetMenuString(rec->menu, static_cast<UINT>(i), buffer, static_cast<int>(sizeof buffer), MF_BYPOSITION);
    const std::string text(buffer, static_cast<size_t>(std::max(n, 0)));
    MenuBarItem item{RECT{0, 0, 0, 0}, CString(text.c_str()), GetMenuState(rec->menu, static_cast<UINT>(i), MF_BYPOSITION)};
    // The '&' marks take no room ("&&" shows one).
    std::string shown;
    for (size_t c = 0; c < text.size(); ++c) {
      if (text[c] == '&' && c + 1 < text.size()) ++c;
      shown += text[c];
    }
    const int width = dc->GetTextExtent(shown.c_str(), static_cast<int>(shown.size())).cx + 2 * kMenuBarPadding;
    item.rect = RECT{x, bar.top, std::min(x + width, static_cast<int>(bar.right)), bar.bottom};
    x += width;
    items.push_back(item);
  }
  return items;
}

void DrawMenuBarItems(HWND hWnd) {
  WindowRecord* rec = Record(hWnd);
  const RECT bar = rec ? MenuBarRect(rec) : RECT{0, 0, 0, 0};
  if (CRect(bar).IsRectEmpty()) return;
  const HDC hDC = FrameDc(hWnd);
  CDC* dc = CDC::FromHandle(hDC);
  if (!dc) return;
  dc->FillSolidRect(&bar, GetSysColor(COLOR_MENU));
  CGdiObject* oldFont = dc->SelectStockObject(DEFAULT_GUI_FONT);
  const int oldMode = dc->SetBkMode(TRANSPARENT);
  for (MenuBarItem& item : MenuBarItems(rec, dc)) {
    dc->SetTextColor(GetSysColor((item.state & (MF_GRAYED | MF_DISABLED)) ? COLOR_GRAYTEXT : COLOR_MENUTEXT));
    dc->DrawText(item.text, &item.rect, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
  }
  dc->SetBkMode(oldMode);
  if (oldFont) dc->SelectObject(oldFont);
  ReleaseDC(hWnd, hDC);
}

// A click on the menu bar at the screen point: the menu loop's messages, the item's pop-up menu below it
// (or the item's own command), and the chosen command posted as WM_COMMAND once the loop has ended.
void TrackMenuBar(HWND hWnd, POINT screen) {
  WindowRecord* rec = Record(hWnd);
  if (!rec || !rec->menu || !rec->frameWidget) return;
  const HMENU menu = rec->menu;
  RECT w{0, 0, 0, 0};
  GetWindowRect(hWnd, &w);
  const POINT p{screen.x - w.left, screen.y - w.top};
  int index = -1;
  RECT itemRect{0, 0, 0, 0};
  {
    const HDC hDC = FrameDc(hWnd);
    CDC* dc = CDC::FromHandle(hDC);
    if (!dc) return;
    CGdiObject* oldFont = dc->SelectStockObject(DEFAULT_GUI_FONT);
    const std::vector<MenuBarItem> items = MenuBarItems(rec, dc);
    for (size_t i = 0; i < items.size(); ++i) {
      if (PtInRect(&items[i].rect, p)) {
        index = static_cast<int>(i);
        itemRect = items[i].rect;
      }
    }
    if (oldFont) dc->SelectObject(oldFont);
    ReleaseDC(hWnd, hDC);
  }
  Dispatch(hWnd, WM_ENTERMENULOOP, FALSE, 0);
  if (!Record(hWnd)) return;
  Dispatch(hWnd, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
  UINT chosen = 0;
  if (index >= 0 && Record(hWnd) && IsMenu(menu)) {
    const HMENU popup = GetSubMenu(menu, index);
    const UINT id = popup ? static_cast<UINT>(index) : GetMenuItemID(menu, index);
    const UINT state = GetMenuState(menu, static_cast<UINT>(index), MF_BYPOSITION);
    Dispatch(hWnd, WM_MENUSELECT, MAKEWPARAM(id, (state & 0xFF) | MF_HILITE | MF_MOUSESELECT | (popup ? MF_POPUP : 0)),
             reinterpret_cast<LPARAM>(menu));
    if (!(state & (MF_GRAYED | MF_DISABLED)) && Record(hWnd)) {
      if (popup) {
        Dispatch(hWnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), MAKELPARAM(index, FALSE));
        if (Record(hWnd) && IsMenu(popup)) {
          chosen = static_cast<UINT>(TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RETURNCMD | TPM_NONOTIFY,
                                                    w.left + itemRect.left, w.top + itemRect.bottom, 0, hWnd, nullptr));
        }
      } else {
        chosen = id;
      }
    }
  }
  if (!Record(hWnd)) return;
  Dispatch(hWnd, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
  if (!Record(hWnd)) return;
  Dispatch(hWnd, WM_EXITMENULOOP, FALSE, 0);
  if (chosen && Record(hWnd)) PostMessage(hWnd, WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
}

LRESULT HitTest(const WindowRecord* rec, POINT screen) {
  RECT w{0, 0, 0, 0};
  GetWindowRect(rec->wnd ? rec->wnd->m_hWnd : nullptr, &w);
  if (!PtInRect(&w, screen)) return HTNOWHERE;
  const int width = Width(w), height = Height(w);
  const POINT p{screen.x - w.left, screen.y - w.top};
  const RECT client{rec->frame.left, rec->frame.top, width - rec->frame.right, height - rec->frame.bottom};
  if (PtInRect(&client, p)) return HTCLIENT;
  const RECT bar = MenuBarRect(rec);
  if (PtInRect(&bar, p)) return HTMENU;
  const CaptionParts c = CaptionOf(rec, width);
  if (c.present && PtInRect(&c.bar, p)) {
    if (PtInRect(&c.menu, p)) return HTSYSMENU;
    if (PtInRect(&c.close, p)) return HTCLOSE;
    return HTCAPTION;
  }
  if (rec->style & WS_THICKFRAME) {
    const int b = GetSystemMetrics(SM_CXFRAME);
    const int corner = b + GetSystemMetrics(SM_CYCAPTION);
    const bool nearLeft = p.x < corner, nearRight = p.x >= width - corner;
    const bool nearTop = p.y < corner, nearBottom = p.y >= height - corner;
    if (p.y < b) return nearLeft ? HTTOPLEFT : nearRight ? HTTOPRIGHT : HTTOP;
    if (p.y >= height - b) return nearLeft ? HTBOTTOMLEFT : nearRight ? HTBOTTOMRIGHT : HTBOTTOM;
    if (p.x < b) return nearTop ? HTTOPLEFT : nearBottom ? HTBOTTOMLEFT : HTLEFT;
    if (p.x >= width - b) return nearTop ? HTTOPRIGHT : nearBottom ? HTBOTTOMRIGHT : HTRIGHT;
  }
  return HTBORDER;
}

// The default non-client painting of a child window with a frame: border, client edge, and the caption
// with the system-menu button, the title and the close box. Top-level windows' frames are the window
// manager's.
void DefaultNcPaint(HWND hWnd) {
  WindowRecord* rec = Record(hWnd);
  if (!rec || !rec->frameImage) return;
  if (IsTopLevel(rec)) {
    DrawMenuBarItems(hWnd);
    return;
  }
  const HDC hDC = FrameDc(hWnd);
  CDC* dc = CDC::FromHandle(hDC);
  if (!dc) return;
  const int width = rec->frameImage->width, height = rec->frameImage->height;
  dc->FillSolidRect(0, 0, width, height, GetSysColor(COLOR_3DFACE));
  if (BorderOf(rec) > 0) {
    dc->Draw3dRect(0, 0, width, height, GetSysColor(COLOR_3DLIGHT), GetSysColor(COLOR_3DDKSHADOW));
    if (BorderOf(rec) > 1) {
      dc->Draw3dRect(1, 1, width - 2, height - 2, GetSysColor(COLOR_3DHIGHLIGHT), GetSysColor(COLOR_3DSHADOW));
    }
  }
  if (rec->exStyle & WS_EX_CLIENTEDGE) {
    const int edge = GetSystemMetrics(SM_CXEDGE);
    dc->Draw3dRect(rec->frame.left - edge, rec->frame.top - edge, width - rec->frame.left - rec->frame.right + 2 * edge,
                   height - rec->frame.top - rec->frame.bottom + 2 * edge, GetSysColor(COLOR_3DSHADOW),
                   GetSysColor(COLOR_3DHIGHLIGHT));
  }
  const CaptionParts c = CaptionOf(rec, width);
  if (c.present) {
    // The caption shows active while the top-level window around it is the active one.
    HWND top = hWnd;
    while (GetParent(top)) top = GetParent(top);
    const bool active = GetActiveWindow() == top;
    dc->FillSolidRect(&c.bar, GetSysColor(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
    CPen pen(PS_SOLID, 1, GetSysColor(COLOR_BTNTEXT));
    CPen* oldPen = dc->SelectObject(&pen);
    if (rec->style & WS_SYSMENU) {
      // The system-menu button shows a bar, the close box a cross.
      dc->FillSolidRect(&c.menu, GetSysColor(COLOR_3DFACE));
      dc->Draw3dRect(&c.menu, GetSysColor(COLOR_3DHIGHLIGHT), GetSysColor(COLOR_3DSHADOW));
      const int mid = (c.menu.top + c.menu.bottom) / 2;
      dc->FillSolidRect(c.menu.left + 3, mid - 1, Width(c.menu) - 6, 2, GetSysColor(COLOR_BTNTEXT));
      dc->FillSolidRect(&c.close, GetSysColor(COLOR_3DFACE));
      dc->Draw3dRect(&c.close, GetSysColor(COLOR_3DHIGHLIGHT), GetSysColor(COLOR_3DSHADOW));
      dc->MoveTo(c.close.left + 4, c.close.top + 4);
      dc->LineTo(c.close.right - 4, c.close.bottom - 4);
      dc->MoveTo(c.close.right - 5, c.close.top + 4);
      dc->LineTo(c.close.left + 3, c.close.bottom - 4);
    }
    dc->SelectObject(oldPen);
    RECT text{std::max(c.bar.left, c.menu.right) + 4, c.bar.top, (c.close.left > 0 ? c.close.left : c.bar.right) - 4,
              c.bar.bottom};
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    const COLORREF oldColor =
        dc->SetTextColor(GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
    CGdiObject* oldFont = dc->SelectStockObject(DEFAULT_GUI_FONT);
    dc->DrawText(rec->text, &text, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_END_ELLIPSIS);
    if (oldFont) dc->SelectObject(oldFont);
    dc->SetTextColor(oldColor);
    dc->SetBkMode(oldMode);
  }
  ReleaseDC(hWnd, hDC);
}

void ShowSystemMenu(HWND hWnd) {
  const HMENU menu = GetSystemMenu(hWnd, FALSE);
  WindowRecord* rec = Record(hWnd);
  if (!menu || !rec) return;
  const int state = rec->showState;
  EnableMenuItem(menu, SC_RESTORE, MF_BYCOMMAND | (state == SW_SHOWNORMAL ? MF_GRAYED : MF_ENABLED));
  EnableMenuItem(menu, SC_MOVE, MF_BYCOMMAND | (state == SW_SHOWMAXIMIZED ? MF_GRAYED : MF_ENABLED));
  EnableMenuItem(menu, SC_SIZE, MF_BYCOMMAND | (state != SW_SHOWNORMAL ? MF_GRAYED : MF_ENABLED));
  EnableMenuItem(menu, SC_MINIMIZE, MF_BYCOMMAND | (state == SW_SHOWMINIMIZED ? MF_GRAYED : MF_ENABLED));
  EnableMenuItem(menu, SC_MAXIMIZE, MF_BYCOMMAND | (state == SW_SHOWMAXIMIZED ? MF_GRAYED : MF_ENABLED));
  RECT w{0, 0, 0, 0};
  GetWindowRect(hWnd, &w);
  const CaptionParts c = CaptionOf(rec, Width(w));
  const UINT command = static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_LEFTALIGN | TPM_TOPALIGN,
                                                       w.left + c.menu.left, w.top + c.menu.bottom, 0, hWnd, nullptr));
  // The choice, the suite's own items too, arrives as a system command.
  if (command && Record(hWnd)) Dispatch(hWnd, WM_SYSCOMMAND, command, 0);
}

// How far one arrow key moves the window or its edge in the keyboard's move and size loop, in pixels.
constexpr int kKeyStep = 8;

// The new rectangle of a keyboard step: moving shifts it; sizing moves the chosen edge (*edge, WMSZ_*), and
// the first arrow key only chooses the edge on its side. False when the key changes nothing.
bool KeyStep(UINT vk, bool sizing, UINT* edge, RECT* r) {
  const int dx = vk == VK_LEFT ? -kKeyStep : vk == VK_RIGHT ? kKeyStep : 0;
  const int dy = vk == VK_UP ? -kKeyStep : vk == VK_DOWN ? kKeyStep : 0;
  if (!dx && !dy) return false;
  if (!sizing) {
    OffsetRect(r, dx, dy);
    return true;
  }
  if (!*edge) {
    *edge = vk == VK_LEFT ? WMSZ_LEFT : vk == VK_RIGHT ? WMSZ_RIGHT : vk == VK_UP ? WMSZ_TOP : WMSZ_BOTTOM;
    return false;
  }
  // An edge moves along its own axis only.
  switch (*edge) {
    case WMSZ_LEFT: r->left += dx; return dx != 0;
    case WMSZ_RIGHT: r->right += dx; return dx != 0;
    case WMSZ_TOP: r->top += dy; return dy != 0;
    default: r->bottom += dy; return dy != 0;
  }
}

// The move and size loop of SC_MOVE and SC_SIZE. With the edge in the low bits (WMSZ_*) or HTCAPTION the
// mouse drives it: the window follows the pointer from where it is now until the left button goes up.
// Without (the system menu's items) the keyboard drives it: the arrow keys move the window, or the edge
// the first arrow key chose, by 8 pixels; Enter or a mouse button ends it. Escape puts the window back.
// WM_MOVING and WM_SIZING carry the proposed rectangle on the screen; what the handler leaves there is used.
void MoveSizeLoop(HWND hWnd, UINT command) {
  const bool sizing = (command & 0xFFF0) == SC_SIZE;
  UINT edge = command & 0x000F;
  const bool keyboard = edge == 0;
  if (sizing && edge > WMSZ_BOTTOMRIGHT) return;
  WindowRecord* rec = Record(hWnd);
  if (!rec || rec->showState == SW_SHOWMAXIMIZED) return;
  const POINT start = t_messagePosition;
  RECT startRect{0, 0, 0, 0};
  GetWindowRect(hWnd, &startRect);
  RECT keyRect = startRect;
  POINT origin{0, 0};  // the parent's client origin on the screen
  if (WindowRecord* parent = Record(rec->parent)) {
    const QPoint o = parent->widget->mapToGlobal(QPoint(0, 0));
    origin = POINT{o.x(), o.y()};
  }
  auto place = [&](RECT r, bool size) {
    OffsetRect(&r, -origin.x, -origin.y);
    ::SetWindowPos(hWnd, nullptr, r.left, r.top, Width(r), Height(r),
                   SWP_NOZORDER | SWP_NOACTIVATE | (size ? 0 : SWP_NOSIZE));
  };
  auto step = [&](RECT r) {
    Dispatch(hWnd, sizing ? WM_SIZING : WM_MOVING, sizing ? edge : 0, reinterpret_cast<LPARAM>(&r));
    if (Record(hWnd)) place(r, sizing);
    return r;
  };
  SetCapture(hWnd);
  Dispatch(hWnd, WM_ENTERSIZEMOVE, 0, 0);
  bool cancelled = false;
  MSG msg;
  while (Record(hWnd) && GetCapture() == hWnd) {
    if (!GetMessage(&msg, nullptr, 0, 0)) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) {
      cancelled = true;
      break;
    }
    if (keyboard) {
      if (msg.message == WM_KEYDOWN && msg.wParam == VK_RETURN) break;
      if (msg.message == WM_LBUTTONDOWN || msg.message == WM_NCLBUTTONDOWN || msg.message == WM_RBUTTONDOWN ||
          msg.message == WM_NCRBUTTONDOWN) {
        break;
      }
      RECT r = keyRect;
      if (msg.message == WM_KEYDOWN && KeyStep(static_cast<UINT>(msg.wParam), sizing, &edge, &r)) keyRect = step(r);
    } else if (msg.message == WM_MOUSEMOVE || msg.message == WM_NCMOUSEMOVE) {
      const int dx = msg.pt.x - start.x, dy = msg.pt.y - start.y;
      RECT r = startRect;
      if (!sizing) {
        OffsetRect(&r, dx, dy);
      } else {
        if (edge == WMSZ_LEFT || edge == WMSZ_TOPLEFT || edge == WMSZ_BOTTOMLEFT) r.left += dx;
        if (edge == WMSZ_RIGHT || edge == WMSZ_TOPRIGHT || edge == WMSZ_BOTTOMRIGHT) r.right += dx;
        if (edge == WMSZ_TOP || edge == WMSZ_TOPLEFT || edge == WMSZ_TOPRIGHT) r.top += dy;
        if (edge == WMSZ_BOTTOM || edge == WMSZ_BOTTOMLEFT || edge == WMSZ_BOTTOMRIGHT) r.bottom += dy;
      }
      step(r);
      continue;
    } else if (msg.message == WM_LBUTTONUP || msg.message == WM_NCLBUTTONUP) {
      break;
    }
    // Other input is the loop's; everything else (painting, timers, posted messages) goes on.
    const bool input = (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST) ||
                       (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST) ||
                       (msg.message >= WM_NCMOUSEMOVE && msg.message <= WM_NCMBUTTONDBLCLK);
    if (!input) DispatchMessage(&msg);
  }
  if (GetCapture() == hWnd) ReleaseCapture();
  if (!Record(hWnd)) return;
  if (cancelled) place(startRect, true);
  Dispatch(hWnd, WM_EXITSIZEMOVE, 0, 0);
}

}  // namespace

void ApplyToolkitFlags(WindowRecord* rec) {
  if (!IsTopLevel(rec)) return;
  // A tool window is a utility window to the window manager (no task-bar entry, a small caption); the
  // window manager draws a caption only for windows that have one.
  Qt::WindowFlags flags = (rec->exStyle & WS_EX_TOOLWINDOW) ? Qt::Tool : (rec->style & WS_POPUP) ? Qt::Dialog : Qt::Window;
  if ((rec->style & WS_CAPTION) != WS_CAPTION) {
    flags |= Qt::FramelessWindowHint;
  } else {
    // The caption's buttons are those the styles ask for.
    flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (rec->style & WS_SYSMENU) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (rec->style & WS_MINIMIZEBOX) flags |= Qt::WindowMinimizeButtonHint;
    if (rec->style & WS_MAXIMIZEBOX) flags |= Qt::WindowMaximizeButtonHint;
  }
  // The offscreen platform keeps no stacking of its own (and cannot raise).
  if ((rec->exStyle & WS_EX_TOPMOST) && !Offscreen()) flags |= Qt::WindowStaysOnTopHint;
  QWidget* window = OuterWidget(rec);
  if (flags == window->windowFlags()) return;
  // Changing the toolkit's window flags hides the window; it is shown again at once. What counts is
  // whether the toolkit's window itself was shown: a client widget just put into a new frame widget is not
  // hidden on its own, yet the window was never shown, and showing it here would put it on the screen at
  // the frame's first place before the program placed or showed it (an X server then reports that place
  // after the program's own).
  ++rec->positioning;
  const bool visible = !window->isHidden();
  window->setWindowFlags(flags);
  if (visible) window->show();
  --rec->positioning;
}

RECT FrameOfStyles(HWND hWnd) {
  WindowRecord* rec = Record(hWnd);
  return rec ? DefaultFrame(rec) : RECT{0, 0, 0, 0};
}

namespace {

// Shows a child window's frame pixels and turns the mouse on the frame into non-client messages.
class FrameFilter : public QObject {
 public:
  // Owned by the frame widget it watches, and deleted with it.
  FrameFilter(HWND window, QObject* frame) : QObject(frame), hWnd(window) {}
  HWND hWnd;

  bool eventFilter(QObject* watched, QEvent* e) override {
    WindowRecord* rec = Record(hWnd);
    if (!rec || watched != rec->frameWidget) return false;
    switch (e->type()) {
      case QEvent::Paint: {
        if (rec->frameInvalid) {
          rec->frameInvalid = false;
          Dispatch(hWnd, WM_NCPAINT, 1, 0);
          if (!(rec = Record(hWnd)) || !rec->frameImage) return true;
        }
        ShowFrame(rec, static_cast<QPaintEvent*>(e)->region());
        return true;
      }
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove:
        Mouse(rec, static_cast<QMouseEvent*>(e));
        return true;
      // The frame widget of a top-level window is the toolkit's window: the window manager's word
      // reaches the window through it.
      case QEvent::Close:
        static_cast<QCloseEvent*>(e)->ignore();
        Dispatch(hWnd, WM_CLOSE, 0, 0);
        return true;
      case QEvent::WindowStateChange:
        ToolkitStateChanged(hWnd);
        return false;
      case QEvent::WindowActivate:
      case QEvent::WindowDeactivate:
        ToolkitActivated(hWnd, e->type() == QEvent::WindowActivate);
        return false;
      default:
        return false;
    }
  }

 private:
  // Only the parts being painted are shown: the frame widget's own pixels are mostly under the client
  // widget, which paints itself.
  void ShowFrame(WindowRecord* rec, const QRegion& region) {
    QPainter painter(rec->frameWidget);
    for (const QRect& part : region)
      ShowSurfacePart(&painter, *rec->frameImage, RECT{part.left(), part.top(), part.right() + 1, part.bottom() + 1});
  }

  void Mouse(WindowRecord* rec, QMouseEvent* e) {
    const QPoint global = rec->frameWidget->mapToGlobal(e->position().toPoint());
    POINT screen{global.x(), global.y()};
    ConfinePointer(&screen);
    NotePointerPosition(screen);
    const bool left = e->button() == Qt::LeftButton;
    UINT message = WM_MOUSEMOVE;
    if (e->type() == QEvent::MouseButtonPress) message = left ? WM_LBUTTONDOWN : WM_RBUTTONDOWN;
    if (e->type() == QEvent::MouseButtonRelease) message = left ? WM_LBUTTONUP : WM_RBUTTONUP;
    if (e->type() == QEvent::MouseButtonDblClick) message = left ? WM_LBUTTONDBLCLK : WM_RBUTTONDOWN;
    // Under capture the capturing window gets the mouse in its client coordinates.
    if (const HWND capture = GetCapture()) {
      if (WindowRecord* c = Record(capture)) {
        const QPoint client = c->widget->mapFromGlobal(QPoint(screen.x, screen.y));
        QueueInput(capture, message, 0, MAKELPARAM(client.x(), client.y()), screen, nullptr, nullptr, std::string());
      }
      return;
    }
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    message = HitTestInput(hWnd, message, screen, &wParam, &lParam);
    if (Record(hWnd)) QueueInput(hWnd, message, wParam, lParam, screen, nullptr, nullptr, std::string());
  }
};

// A child window whose frame is not empty stands in a frame widget that holds its client widget; one
// whose frame is empty has none. A top-level window with a menu bar stands in a frame widget that is the
// toolkit's window and holds the menu bar above the client widget; without a menu it has none. `window`
// is the window rectangle to keep.
void FitFrameWidget(HWND hWnd, const RECT& window) {
  WindowRecord* rec = Record(hWnd);
  const bool topLevel = IsTopLevel(rec);
  const bool needed = topLevel ? MenuBarHeight(rec) > 0
                               : (rec->frame.left || rec->frame.top || rec->frame.right || rec->frame.bottom);
  if (needed == (rec->frameWidget != nullptr)) return;
  const bool hidden = rec->widget->isHidden();
  ++rec->positioning;
  if (needed) {
    // A top-level window's frame widget takes its place among the owner's windows.
    auto* frame = new QWidget(rec->widget->parentWidget());
    frame->setAttribute(Qt::WA_OpaquePaintEvent);
    frame->setMouseTracking(true);
    frame->installEventFilter(new FrameFilter(hWnd, frame));
    if (!topLevel) frame->stackUnder(rec->widget);
    rec->frameWidget = frame;
    rec->widget->setParent(frame);
    MapWidget(frame, hWnd);
    if (topLevel) {
      frame->setWindowTitle(ToToolkitText(rec->text));
      rec->widget->setWindowFlags(Qt::Widget);
      ApplyToolkitFlags(rec);
    }
  } else {
    QWidget* frame = rec->frameWidget;
    rec->widget->setParent(frame->parentWidget());
    if (!topLevel) rec->widget->stackUnder(frame);
    rec->frameWidget = nullptr;
    rec->frameImage.reset();
    rec->outsideFrame = RECT{0, 0, 0, 0};
    if (topLevel) {
      rec->widget->setWindowTitle(ToToolkitText(rec->text));
      ApplyToolkitFlags(rec);
    }
    MapWidget(frame, nullptr);
    frame->hide();
    frame->deleteLater();
  }
  --rec->positioning;
  PlaceWidget(rec, window);
  SetWindowVisible(rec, !hidden);
}

// Asks the window for its client area within the window rectangle (WM_NCCALCSIZE; the window's present
// one when null) and keeps the frame.
void RecalculateFrame(HWND hWnd, const RECT* proposed = nullptr) {
  WindowRecord* rec = Record(hWnd);
  const RECT window = proposed ? *proposed : WindowRectOf(rec);
  RECT calc = window;
  Dispatch(hWnd, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&calc));
  if (!(rec = Record(hWnd))) return;
  rec->frame = RECT{std::max(0, static_cast<int>(calc.left - window.left)), std::max(0, static_cast<int>(calc.top - window.top)),
                    std::max(0, static_cast<int>(window.right - calc.right)), std::max(0, static_cast<int>(window.bottom - calc.bottom))};
  FitFrameWidget(hWnd, window);
  if (!(rec = Record(hWnd))) return;
  if (IsTopLevel(rec) && !Offscreen()) ApplyToolkitFlags(rec);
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
      const QRect g = ClientGeometry(rec);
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
      const RECT frame = DefaultFrame(rec);
      r->left += frame.left;
      r->top += frame.top;
      r->right = std::max(r->left, r->right - frame.right);
      r->bottom = std::max(r->top, r->bottom - frame.bottom);
      return true;
    }
    case WM_NCHITTEST:
      *result = HitTest(rec, POINT{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))});
      return true;
    case WM_NCPAINT:
      DefaultNcPaint(hWnd);
      return true;
    case WM_NCLBUTTONDOWN:
      rec->closePressed = false;
      if (wParam == HTCAPTION) {
        Dispatch(hWnd, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, lParam);
      } else if (wParam >= HTLEFT && wParam <= HTBOTTOMRIGHT) {
        Dispatch(hWnd, WM_SYSCOMMAND, SC_SIZE + (wParam - HTLEFT + WMSZ_LEFT), lParam);
      } else if (wParam == HTSYSMENU && (rec->style & WS_SYSMENU)) {
        ShowSystemMenu(hWnd);
      } else if (wParam == HTCLOSE) {
        rec->closePressed = true;
      } else if (wParam == HTMENU) {
        Dispatch(hWnd, WM_SYSCOMMAND, SC_MOUSEMENU, lParam);
      }
      return true;
    case WM_NCLBUTTONUP: {
      const bool close = rec->closePressed && wParam == HTCLOSE;
      rec->closePressed = false;
      if (close) Dispatch(hWnd, WM_SYSCOMMAND, SC_CLOSE, lParam);
      return true;
    }
    case WM_NCLBUTTONDBLCLK:
      if (wParam == HTCAPTION && (rec->style & WS_MAXIMIZEBOX)) {
        // The caption's double-click forms of the codes.
        Dispatch(hWnd, WM_SYSCOMMAND, (rec->showState == SW_SHOWNORMAL ? SC_MAXIMIZE : SC_RESTORE) | HTCAPTION, lParam);
      } else if (wParam == HTSYSMENU && (rec->style & WS_SYSMENU)) {
        Dispatch(hWnd, WM_SYSCOMMAND, SC_CLOSE, lParam);
      }
      return true;
    case WM_SYSCOMMAND:
      switch (wParam & 0xFFF0) {
        case SC_MOVE:
        case SC_SIZE: MoveSizeLoop(hWnd, static_cast<UINT>(wParam)); return true;
        case SC_MINIMIZE: ShowWindow(hWnd, SW_MINIMIZE); return true;
        case SC_MAXIMIZE: ShowWindow(hWnd, SW_MAXIMIZE); return true;
        case SC_RESTORE: ShowWindow(hWnd, SW_RESTORE); return true;
        case SC_CLOSE: Dispatch(hWnd, WM_CLOSE, 0, 0); return true;
        case SC_MOUSEMENU:
          TrackMenuBar(hWnd, POINT{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))});
          return true;
        default: return true;
      }
    default:
      return false;
  }
}

void ForgetPlacement(HWND hWnd) {
  if (WindowRecord* rec = Record(hWnd); rec && !IsHeadless(rec)) {
    if (rec->systemMenu) DestroyMenu(rec->systemMenu);
    rec->systemMenu = nullptr;
    if (rec->frameWidget) {
      MapWidget(rec->frameWidget, nullptr);
      rec->frameWidget->hide();
      // The client widget goes with its frame; both are deleted once the toolkit is done with them.
      rec->frameWidget->deleteLater();
    }
  }
  std::erase(g_stack, hWnd);
  ActivateNext(hWnd);
}

void ToolkitStateChanged(HWND hWnd) {
  WindowRecord* rec = Record(hWnd);
  if (!rec || rec->positioning || !IsTopLevel(rec)) return;
  const Qt::WindowStates state = OuterWidget(rec)->windowState();
  // The window manager's answer to what the platform asked for is no news.
  if (static_cast<int>(state.toInt()) == rec->toolkitState) return;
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
  // its state, and the default handling of the command carries the change out. A window without a
  // maximise box shows no such button (ApplyToolkitFlags), so a maximise or its undoing came from a
  // double-click on the caption: the command has the double-click's form.
  if (!(rec->style & WS_MAXIMIZEBOX) &&
      (command == SC_MAXIMIZE || (command == SC_RESTORE && rec->showState == SW_SHOWMAXIMIZED))) {
    command |= HTCAPTION;
  }
  SetToolkitState(rec, rec->showState == SW_SHOWMINIMIZED ? Qt::WindowMinimized : Qt::WindowNoState, true);
  if (rec->toolkitMoved) {
    // The window manager placed the window for its change already: it goes back first.
    const RECT before = rec->toolkitBefore;
    ::SetWindowPos(hWnd, nullptr, before.left, before.top, Width(before), Height(before), SWP_NOZORDER | SWP_NOACTIVATE);
    if (!(rec = Record(hWnd))) return;
  } else if (rec->showState == SW_SHOWMAXIMIZED) {
    PlaceWidget(rec, WindowRectOf(rec));
  }
  const QPoint cursor = QCursor::pos();
  Dispatch(hWnd, WM_SYSCOMMAND, command, MAKELPARAM(cursor.x(), cursor.y()));
  // The window system's own placement of its change (and of its undoing) may still arrive; once it has,
  // the window goes back to where its state puts it.
  if (!(rec = Record(hWnd))) return;
  const RECT placed = WindowRectOf(rec);
  const int shown = rec->showState;
  QTimer::singleShot(0, OuterWidget(rec), [hWnd, placed, shown] {
    WindowRecord* r = Record(hWnd);
    if (!r || r->showState != shown) return;
    const RECT now = WindowRectOf(r);
    if (!EqualRect(&now, &placed)) {
      ::SetWindowPos(hWnd, nullptr, placed.left, placed.top, Width(placed), Height(placed), SWP_NOZORDER | SWP_NOACTIVATE);
    }
  });
}

void NoteToolkitGeometry(HWND hWnd) {
  WindowRecord* rec = Record(hWnd);
  if (!rec || !IsTopLevel(rec) || rec->toolkitMoved || rec->lastWidth < 0) return;
  // The client area as last reported, grown by the frame.
  rec->toolkitBefore = RECT{rec->lastX - rec->frame.left, rec->lastY - rec->frame.top,
                            rec->lastX + rec->lastWidth + rec->frame.right, rec->lastY + rec->lastHeight + rec->frame.bottom};
  rec->toolkitMoved = true;
  QTimer::singleShot(0, OuterWidget(rec), [hWnd] {
    if (WindowRecord* r = Record(hWnd)) r->toolkitMoved = false;
  });
}

void ToolkitActivated(HWND hWnd, bool active) {
  // The offscreen platform activates every window it shows; only a real window manager's word counts.
  if (Offscreen()) return;
  WindowRecord* rec = Record(hWnd);
  if (!rec || rec->positioning || !IsTopLevel(rec)) return;
  if (active) {
    ActivateWindow(hWnd, true);
    NoteToolkitChange();
  } else if (g_active == hWnd && !QGuiApplication::focusWindow()) {
    ActivateWindow(nullptr, true);
    NoteToolkitChange();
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

void NoteMessagePosition(POINT screen) { t_messagePosition = screen; }

void SetWindowVisible(WindowRecord* rec, bool visible) {
  rec->widget->setVisible(visible);
  if (rec->frameWidget) rec->frameWidget->setVisible(visible);
}

void PlaceNewWindow(HWND hWnd, const RECT& window) {
  RecalculateFrame(hWnd, &window);
  if (WindowRecord* rec = Record(hWnd)) PlaceWidget(rec, window);
}

UINT HitTestInput(HWND hWnd, UINT message, POINT screen, WPARAM* wParam, LPARAM* lParam) {
  const LRESULT hit = Dispatch(hWnd, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
  WindowRecord* rec = Record(hWnd);
  if (!rec) return message;
  if (hit <= HTCLIENT) {
    const QPoint client = rec->widget->mapFromGlobal(QPoint(screen.x, screen.y));
    *lParam = MAKELPARAM(client.x(), client.y());
    return message;
  }
  *wParam = static_cast<WPARAM>(hit);
  *lParam = MAKELPARAM(screen.x, screen.y);
  switch (message) {
    case WM_MOUSEMOVE: return WM_NCMOUSEMOVE;
    case WM_LBUTTONDOWN: return WM_NCLBUTTONDOWN;
    case WM_LBUTTONUP: return WM_NCLBUTTONUP;
    case WM_LBUTTONDBLCLK: return WM_NCLBUTTONDBLCLK;
    case WM_RBUTTONDOWN: return WM_NCRBUTTONDOWN;
    case WM_RBUTTONUP: return WM_NCRBUTTONUP;
    default: return message;
  }
}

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
  if (IsHeadless(rec)) {
    // Kept for the window's own questions; nothing is shown (see ShowHeadlessWindow).
    if (!(uFlags & SWP_NOMOVE)) OffsetRect(&rec->placed, X - rec->placed.left, Y - rec->placed.top);
    if (!(uFlags & SWP_NOSIZE)) {
      rec->placed.right = rec->placed.left + std::max(0, cx);
      rec->placed.bottom = rec->placed.top + std::max(0, cy);
    }
    if (uFlags & SWP_SHOWWINDOW) ShowHeadlessWindow(hWnd, SW_SHOW);
    if (uFlags & SWP_HIDEWINDOW) ShowHeadlessWindow(hWnd, SW_HIDE);
    return TRUE;
  }
  const RECT before = WindowRectOf(rec);
  const QRect clientBefore = ClientGeometry(rec);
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
    // The frame is painted anew.
    if (rec->frameWidget) {
      rec->frameInvalid = true;
      rec->frameWidget->update();
    }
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
      ActivateWindow(hWnd);
    }
    if (!(rec = Record(hWnd))) return FALSE;
  }
  const QRect clientAfter = ClientGeometry(rec);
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
  if (IsHeadless(rec)) return ShowHeadlessWindow(hWnd, nCmdShow);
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
  platform::ui::ActivateWindow(top);
  return TRUE;
}

HWND GetForegroundWindow() { return GetActiveWindow(); }

HWND GetActiveWindow() { return Record(platform::ui::g_active) ? platform::ui::g_active : nullptr; }

HWND SetActiveWindow(HWND hWnd) {
  const HWND old = GetActiveWindow();
  WindowRecord* rec = Record(hWnd);
  if (!rec || (rec->style & WS_CHILD)) return nullptr;
  platform::ui::ActivateWindow(hWnd);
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

namespace {
// The window whose rectangle is asked for. The desktop's rectangles are the screen, a handle that names no
// window has an empty one (last error ERROR_INVALID_WINDOW_HANDLE): null then, with the answer in *result.
WindowRecord* RectangleOf(HWND hWnd, LPRECT lpRect, BOOL* result) {
  *result = FALSE;
  if (!lpRect) return nullptr;
  if (hWnd == platform::ui::DesktopHandle()) {
    *lpRect = platform::ui::ScreenRect();
    *result = TRUE;
    return nullptr;
  }
  WindowRecord* rec = Record(hWnd);
  if (!rec) {
    *lpRect = RECT{0, 0, 0, 0};
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  }
  return rec;
}
}  // namespace

BOOL GetWindowRect(HWND hWnd, LPRECT lpRect) {
  BOOL result = FALSE;
  WindowRecord* rec = RectangleOf(hWnd, lpRect, &result);
  if (!rec) return result;
  if (platform::ui::IsHeadless(rec)) {
    *lpRect = rec->placed;
    return TRUE;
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
  BOOL result = FALSE;
  WindowRecord* rec = RectangleOf(hWnd, lpRect, &result);
  if (!rec) return result;
  if (platform::ui::IsHeadless(rec)) {
    *lpRect = RECT{0, 0, rec->placed.right - rec->placed.left, rec->placed.bottom - rec->placed.top};
    return TRUE;
  }
  if (SIZE viewport{}; platform::ui::ViewportClientSize(rec, &viewport)) {
    *lpRect = RECT{0, 0, viewport.cx, viewport.cy};
    return TRUE;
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
  // The offscreen platform has no opacity; a compositing manager shows it, without one the window is opaque.
  if (!(rec->style & WS_CHILD) && !platform::ui::Offscreen()) {
    OuterWidget(rec)->setWindowOpacity((dwFlags & LWA_ALPHA) ? bAlpha / 255.0 : 1.0);
  }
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
  if (!rec || (rec->style & WS_CHILD)) return FALSE;
  // The items may have changed: the bar is painted anew.
  if (rec->frameWidget) {
    rec->frameInvalid = true;
    rec->frameWidget->update();
  }
  return TRUE;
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

HMENU GetSystemMenu(HWND hWnd, BOOL bRevert) {
  WindowRecord* rec = Record(hWnd);
  if (!rec) return nullptr;
  if (bRevert) {
    if (rec->systemMenu) DestroyMenu(rec->systemMenu);
    rec->systemMenu = nullptr;
    return nullptr;
  }
  if (!(rec->style & WS_SYSMENU)) return nullptr;
  if (!rec->systemMenu) {
    const HMENU menu = CreatePopupMenu();
    AppendMenu(menu, MF_STRING, SC_RESTORE, "&Wiederherstellen");
    AppendMenu(menu, MF_STRING, SC_MOVE, "&Verschieben");
    if (rec->style & WS_THICKFRAME) AppendMenu(menu, MF_STRING, SC_SIZE, "&Gr\xF6\xDF" "e \xE4ndern");
    if (rec->style & WS_MINIMIZEBOX) AppendMenu(menu, MF_STRING, SC_MINIMIZE, "Mi&nimieren");
    if (rec->style & WS_MAXIMIZEBOX) AppendMenu(menu, MF_STRING, SC_MAXIMIZE, "Ma&ximieren");
    AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenu(menu, MF_STRING, SC_CLOSE, "&Schlie\xDF" "en");
    rec->systemMenu = menu;
  }
  return rec->systemMenu;
}

CMenu* CWnd::GetSystemMenu(BOOL bRevert) const { return CMenu::FromHandle(::GetSystemMenu(m_hWnd, bRevert)); }
void CWnd::OnMove(int, int) { Default(); }
void CWnd::OnShowWindow(BOOL, UINT) { Default(); }
void CWnd::OnWindowPosChanging(WINDOWPOS*) { Default(); }
void CWnd::OnWindowPosChanged(WINDOWPOS*) { Default(); }
void CWnd::OnGetMinMaxInfo(MINMAXINFO*) { Default(); }
void CWnd::OnActivate(UINT, CWnd*, BOOL) { Default(); }
void CWnd::OnActivateApp(BOOL, DWORD) { Default(); }
void CWnd::OnSysCommand(UINT, LPARAM) { Default(); }
void CWnd::OnSizing(UINT, LPRECT) { Default(); }
void CWnd::OnMoving(UINT, LPRECT) { Default(); }
void CWnd::OnNcCalcSize(BOOL, NCCALCSIZE_PARAMS*) { Default(); }
void CWnd::OnNcPaint() { Default(); }
LRESULT CWnd::OnNcHitTest(CPoint) { return Default(); }
void CWnd::OnNcLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnNcLButtonDblClk(UINT, CPoint) { Default(); }
