// Multiple-document frames: the MDI frame, its client window and the child frames.
#include "platform/ui/mdi.h"

#include <algorithm>
#include <vector>

#include "platform/ui/docview.h"
#include "platform/ui/internal/windowinternal.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/windowplace.h"

namespace platform::ui {

// The MDI client: the window in the frame's client area that holds the children. It keeps the children
// in the order they were made (the Window menu's order) and in their stacking order (the active one
// first), shows the menu bar in the frame and keeps the children's list and the maximised child's
// buttons in it.
class MdiClient : public CWnd {
 public:
  // Both vectors hold the same handles: Add and Remove change them together. Once a child is
  // active it stands at the front of stacking, and Next relies on that.
  std::vector<HWND> created;
  std::vector<HWND> stacking;
  // Null until the first activation and again while Remove looks for a successor.
  // CMDIChildWnd::OnSize compares it with its own handle.
  HWND active = nullptr;

  // Yields null when the handle's window object is of another class, so callers test the result
  // before use.
  static MdiClient* Of(HWND client) { return dynamic_cast<MdiClient*>(CWnd::FromHandle(client)); }

  // A new child joins at the back of the stacking order and is not yet active. Activate moves it
  // to the front later, and it refuses handles that were not added here.
  void Add(HWND child) {
    created.push_back(child);
    stacking.push_back(child);
  }

  // The child leaves: the one behind it becomes active, or the frame's own menu returns.
  void Remove(HWND child) {
    // A handle that was never added erases nothing, so a child destroyed before Create reached Add
    // passes through harmlessly.
    created.erase(std::remove(created.begin(), created.end(), child), created.end());
    stacking.erase(std::remove(stacking.begin(), stacking.end(), child), stacking.end());
    // While the client itself is being destroyed, its children go one by one. Without this stop
    // each departure would activate a sibling that is about to go too, and rebuild menus.
    if (closing_) return;
    if (active != child) {
      RefreshWindowList();
      return;
    }
    // Cleared before Activate runs, so that Activate sees no previous child: it sends the leaving
    // window no deactivation and does not try to restore it. For the same reason it cannot carry
    // the maximised state over, which is why that is done here.
    active = nullptr;
    RemoveButtons();
    if (!stacking.empty()) {
      // A maximised child that goes leaves the next one maximised.
      if (::IsZoomed(child)) ::ShowWindow(stacking.front(), SW_SHOWMAXIMIZED);
      Activate(stacking.front());
    } else if (CMDIFrameWnd* frame = Frame()) {
      // With active null, the frame finds no active child and falls back to m_hMenuDefault.
      frame->OnUpdateFrameMenu(nullptr);
      frame->DrawMenuBar();
    }
  }

  // The single place where the active child changes. It puts the new child first in the stacking
  // order, passes on the maximised state, tells both children, then rebuilds the buttons and the
  // list. A null or unknown handle, or the child already active, changes nothing and sends no
  // messages.
  void Activate(HWND next) {
    if (!next || std::find(created.begin(), created.end(), next) == created.end()) return;
    const HWND old = active;
    if (next == old) return;
    // Read before any ShowWindow call below, since those calls change the old child's state.
    const bool carryMaximized = old && ::IsZoomed(old);
    stacking.erase(std::remove(stacking.begin(), stacking.end(), next), stacking.end());
    stacking.insert(stacking.begin(), next);
    // A maximised child hands its state to the child that takes its place.
    if (carryMaximized) {
      ::ShowWindow(next, SW_SHOWMAXIMIZED);
      ::ShowWindow(old, SW_RESTORE);
    }
    ::SetWindowPos(next, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // Set before the messages go out: their handlers install the new child's menu, which comes
    // back to SetMenu and UpdateButtons, and these read active.
    active = next;
    // Both children get the same pair, the loser in wParam and the gainer in lParam, and each
    // compares the gainer with its own handle. The loser hears first, so its view is deactivated
    // before the other's is activated.
    if (old) ::SendMessage(old, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(old), reinterpret_cast<LPARAM>(next));
    ::SendMessage(next, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(old), reinterpret_cast<LPARAM>(next));
    // Needed even though CMDIChildWnd::OnSize also updates the buttons: the new child was
    // maximised above while the old one was still active, so its own size message was ignored.
    UpdateButtons();
    RefreshWindowList();
  }

  // Steps through the stacking order. With A, B, C and A active, forward sends A to the back and
  // gives B, C, A; previous brings C to the front and gives C, A, B. Repeated calls in one
  // direction therefore visit each child in turn instead of swapping the same two.
  void Next(bool previous) {
    if (stacking.size() < 2 || !active) return;
    if (previous) {
      Activate(stacking.back());
      return;
    }
    const HWND current = active;
    const HWND next = stacking[1];
    // The current child is moved to the back before Activate, which then only has to bring the
    // next one to the front. The window itself is sent to the bottom afterwards to match.
    stacking.erase(stacking.begin());
    stacking.push_back(current);
    Activate(next);
    ::SetWindowPos(current, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }

  // The children that tiling and cascading place: shown and not minimised.
  std::vector<HWND> Arranged() const {
    std::vector<HWND> list;
    // The result is front to back, which Cascade depends on; Tile sorts it again by creation.
    for (HWND h : stacking) {
      if (::IsWindowVisible(h) && !::IsIconic(h)) list.push_back(h);
    }
    return list;
  }

  void Tile(int type) {
    // A maximised child would not fit a strip, so it is restored before the list is taken and the
    // places are worked out.
    if (active && ::IsZoomed(active)) ::ShowWindow(active, SW_RESTORE);
    const std::vector<HWND> list = Arranged();
    if (list.empty()) return;
    CRect client;
    GetClientRect(&client);
    const int n = static_cast<int>(list.size());
    // In creation order, so that the first child made takes the first strip.
    std::vector<HWND> ordered;
    for (HWND h : created) {
      if (std::find(list.begin(), list.end(), h) != list.end()) ordered.push_back(h);
    }
    for (int i = 0; i < n; ++i) {
      if (type & MDITILE_HORIZONTAL) {
        // Each edge is computed from the whole height, not by adding up a rounded strip height, so
        // that strips meet without gaps and the last one ends at the client's edge. With a height
        // of 100 and three children the edges are 0, 33, 66 and 100.
        const int top = client.Height() * i / n, bottom = client.Height() * (i + 1) / n;
        ::MoveWindow(ordered[i], 0, top, client.Width(), bottom - top, TRUE);
      } else {
        const int left = client.Width() * i / n, right = client.Width() * (i + 1) / n;
        ::MoveWindow(ordered[i], left, 0, right - left, client.Height(), TRUE);
      }
    }
  }

  void Cascade() {
    if (active && ::IsZoomed(active)) ::ShowWindow(active, SW_RESTORE);
    const std::vector<HWND> list = Arranged();
    if (list.empty()) return;
    CRect client;
    GetClientRect(&client);
    const int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
    const int n = static_cast<int>(list.size());
    // The size leaves room for all the steps, but never falls below half the client area. With a
    // width of 600, a step of 30 and three children, each is 540 wide and the last, at 60, ends
    // exactly at 600.
    const int width = std::max(client.Width() - step * (n - 1), client.Width() / 2);
    const int height = std::max(client.Height() - step * (n - 1), client.Height() / 2);
    // The back one first: the active child ends at the front, furthest down.
    for (int i = 0; i < n; ++i) {
      ::MoveWindow(list[static_cast<size_t>(n - 1 - i)], i * step, i * step, width, height, TRUE);
    }
  }

  // Returns the bar the frame had before, or null without an MDI frame. A null bar keeps the
  // present one and at most changes which popup holds the children's list; with both arguments
  // null the call is just a query.
  HMENU SetMenu(HMENU bar, HMENU windowMenu) {
    CMDIFrameWnd* frame = Frame();
    if (!frame) return nullptr;
    const HMENU old = ::GetMenu(frame->m_hWnd);
    if (!bar) {
      if (windowMenu) {
        RemoveWindowList();
        windowMenu_ = windowMenu;
        RefreshWindowList();
      }
      return old;
    }
    // Buttons and list are taken out while the old bar and popup are still the recorded ones.
    // Menus are shared and come back later, and would otherwise return with stale entries in them.
    RemoveButtons();
    RemoveWindowList();
    if (old != bar) ::SetMenu(frame->m_hWnd, bar);
    // Without a given popup the new bar is searched for one. If none is found windowMenu_ is null
    // and RefreshWindowList adds nothing.
    windowMenu_ = windowMenu ? windowMenu : frame->GetWindowMenuPopup(bar);
    UpdateButtons();
    RefreshWindowList();
    return old;
  }

  // The maximised active child's minimise, restore and close buttons stand at the end of the menu bar.
  void UpdateButtons() {
    // Removing first makes repeated calls harmless: the bar never holds two sets of buttons. It
    // also covers the case where the child is no longer maximised, when the method stops after the
    // removal.
    RemoveButtons();
    CMDIFrameWnd* frame = Frame();
    if (!frame || !active || !::IsZoomed(active)) return;
    const HMENU bar = ::GetMenu(frame->m_hWnd);
    if (!bar) return;
    for (UINT command : {SC_MINIMIZE, SC_RESTORE, SC_CLOSE}) ::AppendMenu(bar, MF_BITMAP, command, nullptr);
    // Remembers the bar that was really changed, because the frame may show another one by the
    // time the buttons have to go.
    buttonsIn_ = bar;
    frame->DrawMenuBar();
  }

  // Rebuilds the list from scratch, so it serves for a new title, a new active child and a child
  // added or gone alike. Hidden children are left out and take no number.
  void RefreshWindowList() {
    RemoveWindowList();
    // The handle belongs to a menu owned elsewhere, which may have been destroyed since it was
    // stored.
    if (!windowMenu_ || !::IsMenu(windowMenu_)) return;
    bool first = true;
    UINT index = 0;
    for (HWND h : created) {
      if (!::IsWindowVisible(h)) continue;
      if (first) {
        ::AppendMenu(windowMenu_, MF_SEPARATOR, 0, nullptr);
        first = false;
      }
      char title[256] = "";
      ::GetWindowText(h, title, sizeof title);
      CString text;
      text.Format("&%u %s", index + 1, title);
      ::AppendMenu(windowMenu_, MF_STRING | (h == active ? MF_CHECKED : MF_UNCHECKED), AFX_IDM_FIRST_MDICHILD + index,
                   text.GetString());
      ++index;
    }
    // Recorded only if something was appended. Otherwise RemoveWindowList could take a separator
    // that belongs to the menu itself.
    listIn_ = first ? nullptr : windowMenu_;
  }

  // The child of a Window menu entry (its index among the listed children), or null.
  HWND ListedChild(UINT index) const {
    // Must count just as RefreshWindowList does, in creation order and skipping hidden children.
    // If the first of three children is hidden, index 0 is the second one made.
    UINT i = 0;
    for (HWND h : created) {
      if (!::IsWindowVisible(h)) continue;
      if (i++ == index) return h;
    }
    return nullptr;
  }

  // A maximised child keeps filling the client area.
  afx_msg void OnSize(UINT nType, int cx, int cy) {
    CWnd::OnSize(nType, cx, cy);
    if (!active || !::IsZoomed(active)) return;
    // The child is asked for its maximised place again, because CMDIChildWnd::OnGetMinMaxInfo
    // works it out from the client area, which has just changed.
    MINMAXINFO mmi{};
    ::SendMessage(active, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
    ::SetWindowPos(active, nullptr, mmi.ptMaxPosition.x, mmi.ptMaxPosition.y, mmi.ptMaxSize.x, mmi.ptMaxSize.y,
                   SWP_NOZORDER | SWP_NOACTIVATE);
  }

  afx_msg void OnDestroy() {
    // Set first: the parent gets WM_DESTROY before its children do, and their calls to Remove must
    // find it.
    closing_ = true;
    RemoveButtons();
    RemoveWindowList();
    CWnd::OnDestroy();
  }

  // The client is made with new in CreateClient and nobody else deletes it; it ends with its
  // window.
  void PostNcDestroy() override { delete this; }

  // Answers the WM_MDI messages that the frame and the children send, so that they need not know
  // this class for ordinary requests. For the messages that name a child, wParam is its handle;
  // the other cases read wParam in their own way or ignore it.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    const HWND child = reinterpret_cast<HWND>(wParam);
    switch (message) {
      case WM_MDIACTIVATE:
        Activate(child);
        return 0;
      case WM_MDIGETACTIVE:
        // The caller may pass null when it does not want the maximised state.
        if (lParam) *reinterpret_cast<BOOL*>(lParam) = active && ::IsZoomed(active);
        return reinterpret_cast<LRESULT>(active);
      case WM_MDINEXT:
        Next(lParam != 0);
        return 0;
      case WM_MDIMAXIMIZE:
        ::ShowWindow(child, SW_SHOWMAXIMIZED);
        return 0;
      case WM_MDIRESTORE:
        ::ShowWindow(child, SW_RESTORE);
        return 0;
      case WM_MDIDESTROY:
        ::DestroyWindow(child);
        return 0;
      case WM_MDITILE:
        Tile(static_cast<int>(wParam));
        return TRUE;
      case WM_MDICASCADE:
        Cascade();
        return TRUE;
      case WM_MDISETMENU:
        return reinterpret_cast<LRESULT>(SetMenu(reinterpret_cast<HMENU>(wParam), reinterpret_cast<HMENU>(lParam)));
      case WM_MDIREFRESHMENU:
        RefreshWindowList();
        return reinterpret_cast<LRESULT>(Frame() ? ::GetMenu(Frame()->m_hWnd) : nullptr);
      default:
        return CWnd::WindowProc(message, wParam, lParam);
    }
  }

 private:
  CMDIFrameWnd* Frame() const { return dynamic_cast<CMDIFrameWnd*>(GetParent()); }

  // Deletes by command from the bar the buttons were put in, not from the frame's present bar. A
  // bar destroyed in the meantime is just forgotten.
  void RemoveButtons() {
    if (buttonsIn_ && ::IsMenu(buttonsIn_)) {
      for (UINT command : {SC_MINIMIZE, SC_RESTORE, SC_CLOSE}) ::DeleteMenu(buttonsIn_, command, MF_BYCOMMAND);
    }
    buttonsIn_ = nullptr;
  }

  void RemoveWindowList() {
    if (listIn_ && ::IsMenu(listIn_)) {
      // Goes backwards so that a deletion does not shift the positions still to be visited.
      // GetMenuItemID gives 0xFFFFFFFF for an entry that opens a submenu; that value lies above
      // the first child's command too and has to be excluded.
      for (int i = ::GetMenuItemCount(listIn_) - 1; i >= 0; --i) {
        const UINT id = ::GetMenuItemID(listIn_, i);
        if (id >= AFX_IDM_FIRST_MDICHILD && id != 0xFFFFFFFF) ::DeleteMenu(listIn_, static_cast<UINT>(i), MF_BYPOSITION);
      }
      // The separator that was put before the list.
      const int last = ::GetMenuItemCount(listIn_) - 1;
      if (last >= 0 && (::GetMenuState(listIn_, static_cast<UINT>(last), MF_BYPOSITION) & MF_SEPARATOR)) {
        ::DeleteMenu(listIn_, static_cast<UINT>(last), MF_BYPOSITION);
      }
    }
    listIn_ = nullptr;
  }

  bool closing_ = false;
  HMENU windowMenu_ = nullptr;
  HMENU buttonsIn_ = nullptr;
  HMENU listIn_ = nullptr;

  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(MdiClient, CWnd)
  ON_WM_SIZE()
  ON_WM_DESTROY()
END_MESSAGE_MAP()

}  // namespace platform::ui

using platform::ui::MdiClient;

// ---------------------------------------------------------------------------------------------------------
// CMDIFrameWnd

IMPLEMENT_DYNCREATE(CMDIFrameWnd, CFrameWnd)

BEGIN_MESSAGE_MAP(CMDIFrameWnd, CFrameWnd)
  ON_WM_SETFOCUS()
  ON_COMMAND_EX(ID_WINDOW_CASCADE, OnMDIWindowCmd)
  ON_COMMAND_EX(ID_WINDOW_TILE_HORZ, OnMDIWindowCmd)
  ON_COMMAND_EX(ID_WINDOW_TILE_VERT, OnMDIWindowCmd)
  ON_UPDATE_COMMAND_UI(ID_WINDOW_CASCADE, OnUpdateMDIWindowCmd)
  ON_UPDATE_COMMAND_UI(ID_WINDOW_TILE_HORZ, OnUpdateMDIWindowCmd)
  ON_UPDATE_COMMAND_UI(ID_WINDOW_TILE_VERT, OnUpdateMDIWindowCmd)
END_MESSAGE_MAP()

CMDIFrameWnd::~CMDIFrameWnd() = default;

void CMDIFrameWnd::OnSetFocus(CWnd* pOldWnd) {
  // The keyboard belongs to the active document window, which passes it on to its view.
  if (CMDIChildWnd* child = MDIGetActive()) {
    child->SetFocus();
    return;
  }
  CFrameWnd::OnSetFocus(pOldWnd);
}

BOOL CMDIFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext) {
  // The base class creates the client window through OnCreateClient on the way, so m_hWndMDIClient
  // is set by the time the menu is handed over below.
  if (!CFrameWnd::LoadFrame(nIDResource, dwDefaultStyle, pParentWnd, pContext)) return FALSE;
  // The menu bar came after the client: now the Window menu can be found in it.
  if (m_hMenuDefault) MDISetMenu(CMenu::FromHandle(m_hMenuDefault), nullptr);
  return TRUE;
}

BOOL CMDIFrameWnd::OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext*) { return CreateClient(lpcs, nullptr); }

BOOL CMDIFrameWnd::CreateClient(LPCREATESTRUCT, CMenu* pWindowMenu) {
  auto* client = new MdiClient;
  if (!client->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, CRect(0, 0, 0, 0),
                      this, AFX_IDW_PANE_FIRST)) {
    return FALSE;  // the client deleted itself with its window
  }
  // Stored before the message below, and needed by every MDI call of the frame, which all go
  // through this handle.
  m_hWndMDIClient = client->m_hWnd;
  if (pWindowMenu) client->SendMessage(WM_MDISETMENU, 0, reinterpret_cast<LPARAM>(pWindowMenu->m_hMenu));
  return TRUE;
}

// Null if there is no client yet, no active child, or a window of another class. The maximised
// flag is written in each case, and is FALSE without a client.
CMDIChildWnd* CMDIFrameWnd::MDIGetActive(BOOL* pbMaximized) const {
  BOOL maximized = FALSE;
  HWND child = m_hWndMDIClient ? reinterpret_cast<HWND>(::SendMessage(m_hWndMDIClient, WM_MDIGETACTIVE, 0,
                                                                      reinterpret_cast<LPARAM>(&maximized)))
                               : nullptr;
  if (pbMaximized) *pbMaximized = maximized;
  return dynamic_cast<CMDIChildWnd*>(CWnd::FromHandle(child));
}

void CMDIFrameWnd::MDIActivate(CWnd* pWndActivate) {
  if (m_hWndMDIClient && pWndActivate) {
    ::SendMessage(m_hWndMDIClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(pWndActivate->m_hWnd), 0);
  }
}

void CMDIFrameWnd::MDINext() { ::SendMessage(m_hWndMDIClient, WM_MDINEXT, 0, 0); }
void CMDIFrameWnd::MDIPrev() { ::SendMessage(m_hWndMDIClient, WM_MDINEXT, 0, 1); }

void CMDIFrameWnd::MDIMaximize(CWnd* pWnd) {
  if (pWnd) ::SendMessage(m_hWndMDIClient, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(pWnd->m_hWnd), 0);
}

void CMDIFrameWnd::MDIRestore(CWnd* pWnd) {
  if (pWnd) ::SendMessage(m_hWndMDIClient, WM_MDIRESTORE, reinterpret_cast<WPARAM>(pWnd->m_hWnd), 0);
}

void CMDIFrameWnd::MDITile(int nType) { ::SendMessage(m_hWndMDIClient, WM_MDITILE, static_cast<WPARAM>(nType), 0); }
void CMDIFrameWnd::MDICascade() { ::SendMessage(m_hWndMDIClient, WM_MDICASCADE, 0, 0); }

CMenu* CMDIFrameWnd::MDISetMenu(CMenu* pFrameMenu, CMenu* pWindowMenu) {
  const LRESULT old = ::SendMessage(m_hWndMDIClient, WM_MDISETMENU,
                                    reinterpret_cast<WPARAM>(pFrameMenu ? pFrameMenu->m_hMenu : nullptr),
                                    reinterpret_cast<LPARAM>(pWindowMenu ? pWindowMenu->m_hMenu : nullptr));
  return CMenu::FromHandle(reinterpret_cast<HMENU>(old));
}

// Recognises the Window menu by its commands, not its caption, so it works in any language. The
// first popup that directly holds an entry from ID_WINDOW_NEW to ID_WINDOW_TILE_VERT wins; deeper
// submenus are not searched.
HMENU CMDIFrameWnd::GetWindowMenuPopup(HMENU hMenuBar) {
  for (int i = 0, n = ::GetMenuItemCount(hMenuBar); i < n; ++i) {
    const HMENU popup = ::GetSubMenu(hMenuBar, i);
    for (int j = 0, m = popup ? ::GetMenuItemCount(popup) : 0; j < m; ++j) {
      const UINT id = ::GetMenuItemID(popup, j);
      if (id >= ID_WINDOW_NEW && id <= ID_WINDOW_TILE_VERT) return popup;
    }
  }
  return nullptr;
}

CFrameWnd* CMDIFrameWnd::GetActiveFrame() {
  CMDIChildWnd* child = MDIGetActive();
  return child ? static_cast<CFrameWnd*>(child) : this;
}

CDocument* CMDIFrameWnd::GetActiveDocument() {
  CMDIChildWnd* child = MDIGetActive();
  return child ? child->GetActiveDocument() : CFrameWnd::GetActiveDocument();
}

// An active child chooses the menu, by the alternative given or its own. Without one the frame
// takes the alternative, then its default, and leaves the bar alone if both are null.
void CMDIFrameWnd::OnUpdateFrameMenu(HMENU hMenuAlt) {
  if (CMDIChildWnd* child = MDIGetActive()) {
    child->OnUpdateFrameMenu(TRUE, child, hMenuAlt);
    return;
  }
  if (!hMenuAlt) hMenuAlt = m_hMenuDefault;
  if (hMenuAlt) MDISetMenu(CMenu::FromHandle(hMenuAlt), nullptr);
}

// The active child's accelerators first (unless the key comes from inside it: then it has had its turn
// on the way up), then the frame's own.
BOOL CMDIFrameWnd::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message != WM_KEYDOWN && pMsg->message != WM_SYSKEYDOWN && pMsg->message != WM_CHAR) return FALSE;
  if (CMDIChildWnd* child = MDIGetActive()) {
    CWnd* source = CWnd::FromHandle(pMsg->hwnd);
    const bool inside = source && (source == child || child->IsChild(source));
    if (!inside && child->PreTranslateMessage(pMsg)) return TRUE;
  }
  return m_hAccelTable && ::TranslateAccelerator(m_hWnd, m_hAccelTable, pMsg);
}

// Commands go to the active child first: its view, document and template, the child itself, and on up
// through this frame's own handlers to the application.
// The active child first (its view, document, the child and, climbing from it, this frame and the
// application); what it leaves goes to a view of this frame's own, the print preview, which shows in this
// frame while the children stay.
BOOL CMDIFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) {
  // A reference to a shared flag, not a copy. While it is set, a command that arrives here goes
  // straight to the base class; starting again with the active child could send it round in
  // circles.
  bool& routing = platform::ui::CommandRoutingActive();
  const UINT code = static_cast<UINT>(nCode);
  if (!routing && (code == CN_COMMAND || code == CN_UPDATE_COMMAND_UI)) {
    if (CMDIChildWnd* child = MDIGetActive()) {
      if (child->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
      CView* own = GetActiveView();
      // The child's route has already covered this frame's handlers, so the only target left is a
      // view of the frame's own that the child does not share.
      if (!own || own == child->GetActiveView()) return FALSE;
      routing = true;
      const BOOL handled = own->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
      routing = false;
      return handled;
    }
  }
  return CFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// The Window menu's entries of the children, and the maximised child's buttons in the menu bar.
BOOL CMDIFrameWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  // A zero lParam marks a command from a menu and not from a control. The offset from the first id
  // is the entry's place in the list: the first id plus 2 means the third visible child. If no
  // child stands there, the base class gets the command.
  if (lParam == 0 && id >= AFX_IDM_FIRST_MDICHILD) {
    MdiClient* client = MdiClient::Of(m_hWndMDIClient);
    if (HWND child = client ? client->ListedChild(id - AFX_IDM_FIRST_MDICHILD) : nullptr) {
      client->Activate(child);
      return TRUE;
    }
  } else if (lParam == 0 && (id == SC_MINIMIZE || id == SC_RESTORE || id == SC_CLOSE)) {
    BOOL maximized = FALSE;
    if (CMDIChildWnd* child = MDIGetActive(&maximized); child && maximized) {
      // Sent as a system command, so the child reacts as it would to its own title bar buttons.
      child->SendMessage(WM_SYSCOMMAND, id, 0);
      return TRUE;
    }
  }
  return CFrameWnd::OnCommand(wParam, lParam);
}

BOOL CMDIFrameWnd::OnMDIWindowCmd(UINT nID) {
  switch (nID) {
    case ID_WINDOW_CASCADE:
      MDICascade();
      return TRUE;
    case ID_WINDOW_TILE_HORZ:
      MDITile(MDITILE_HORIZONTAL);
      return TRUE;
    case ID_WINDOW_TILE_VERT:
      MDITile(MDITILE_VERTICAL);
      return TRUE;
    default:
      return FALSE;
  }
}

void CMDIFrameWnd::OnUpdateMDIWindowCmd(CCmdUI* pCmdUI) { pCmdUI->Enable(MDIGetActive() != nullptr); }

// ---------------------------------------------------------------------------------------------------------
// CMDIChildWnd

IMPLEMENT_DYNCREATE(CMDIChildWnd, CFrameWnd)

BEGIN_MESSAGE_MAP(CMDIChildWnd, CFrameWnd)
  ON_MESSAGE(WM_MDIACTIVATE, OnMDIActivateMessage)
  ON_WM_GETMINMAXINFO()
  ON_WM_SIZE()
  ON_WM_MOUSEACTIVATE()
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CMDIChildWnd::~CMDIChildWnd() = default;

BOOL CMDIChildWnd::PreCreateWindow(CREATESTRUCT& cs) {
  // Clipping siblings keeps overlapping children from painting over one another.
  cs.style |= WS_CHILD | WS_CLIPSIBLINGS;
  return CFrameWnd::PreCreateWindow(cs);
}

BOOL CMDIChildWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext) {
  m_nIDHelp = nIDResource;
  const CString title = platform::ui::ResourceTitle(nIDResource);
  auto* frame = dynamic_cast<CMDIFrameWnd*>(pParentWnd ? pParentWnd : AfxGetMainWnd());
  if (!Create(nullptr, title.GetString(), dwDefaultStyle | WS_CHILD, rectDefault, frame, pContext)) return FALSE;
  // Without a context the views get their first update here; with one, that is left to the caller.
  if (!pContext) SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE);
  return TRUE;
}

// The child is made hidden and shows when it is first activated (ActivateFrame), so that it can open
// maximised. At the default rectangle it takes three quarters of the client area, one caption further
// down and right than the children before it.
BOOL CMDIChildWnd::Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                          CMDIFrameWnd* pParentWnd, CCreateContext* pContext) {
  if (!pParentWnd) pParentWnd = dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd());
  MdiClient* client = pParentWnd ? MdiClient::Of(pParentWnd->m_hWndMDIClient) : nullptr;
  if (!client) {
    // No window was made, so none will be destroyed to trigger this call; it is made by hand.
    // Nothing may touch the object's members after it.
    PostNcDestroy();
    return FALSE;
  }
  m_strTitle = lpszWindowName ? lpszWindowName : "";
  CRect place(rect);
  if (rect.left == CW_USEDEFAULT) {
    CRect area;
    client->GetClientRect(&area);
    const int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
    // The offset starts again after eight children. With a step of 30, the fourth child opens at
    // 90 and the ninth at 0 again. The size below is at least 1 because the client area can still
    // be empty.
    const int offset = step * static_cast<int>(client->created.size() % 8);
    place = CRect(offset, offset, offset + std::max(1, area.Width() * 3 / 4), offset + std::max(1, area.Height() * 3 / 4));
  }
  if (!CreateEx(0, lpszClassName, lpszWindowName, (dwStyle | WS_CHILD) & ~WS_VISIBLE, place.left, place.top,
                place.Width(), place.Height(), client->m_hWnd,
                reinterpret_cast<HMENU>(static_cast<UINT_PTR>(AFX_IDM_FIRST_MDICHILD)), pContext)) {
    return FALSE;
  }
  // Only after success, so the client never lists a child without a window. The child is still
  // hidden and appears in the Window menu once it is shown.
  client->Add(m_hWnd);
  return TRUE;
}

CMDIFrameWnd* CMDIChildWnd::GetMDIFrame() const {
  // The frame is two levels up: the child's parent is the client window, and the client's parent
  // is the frame.
  CWnd* client = GetParent();
  return client ? dynamic_cast<CMDIFrameWnd*>(client->GetParent()) : nullptr;
}

void CMDIChildWnd::MDIActivate() {
  if (CMDIFrameWnd* frame = GetMDIFrame()) frame->MDIActivate(this);
}

void CMDIChildWnd::MDIDestroy() {
  if (CWnd* client = GetParent()) client->SendMessage(WM_MDIDESTROY, reinterpret_cast<WPARAM>(m_hWnd), 0);
}

void CMDIChildWnd::MDIMaximize() {
  if (CMDIFrameWnd* frame = GetMDIFrame()) frame->MDIMaximize(this);
}

void CMDIChildWnd::MDIRestore() {
  if (CMDIFrameWnd* frame = GetMDIFrame()) frame->MDIRestore(this);
}

// A value of -1 means no particular state: a hidden child is shown normally, a minimised one
// restored, and another visible one left as it is. A hidden child opens maximised if the active
// one is, whatever was asked for.
void CMDIChildWnd::ActivateFrame(int nCmdShow) {
  CMDIFrameWnd* frame = GetMDIFrame();
  BOOL maximized = FALSE;
  CMDIChildWnd* active = frame ? frame->MDIGetActive(&maximized) : nullptr;
  if (!IsWindowVisible()) {
    if (active && active != this && maximized) {
      nCmdShow = SW_SHOWMAXIMIZED;
    } else if (nCmdShow == -1) {
      nCmdShow = SW_SHOWNORMAL;
    }
  } else if (nCmdShow == -1 && IsIconic()) {
    nCmdShow = SW_RESTORE;
  }
  if (nCmdShow != -1) ShowWindow(nCmdShow);
  // Follows ShowWindow, because the activation rebuilds the Window menu and that lists visible
  // children only.
  if (nCmdShow != SW_HIDE) MDIActivate();
  if (active == this) {
    // Already active: the state may have changed (maximised or not).
    CWnd* parent = GetParent();
    if (MdiClient* client = parent ? MdiClient::Of(parent->m_hWnd) : nullptr) client->UpdateButtons();
  }
}

void CMDIChildWnd::OnUpdateFrameMenu(BOOL bActive, CWnd* pActivateWnd, HMENU hMenuAlt) {
  CMDIFrameWnd* frame = GetMDIFrame();
  if (!frame) return;
  // The order of choice is the given menu, the document template's, then this child's own. If all
  // are null the bar stays as it is.
  if (!hMenuAlt) {
    CDocument* doc = GetActiveDocument();
    if (doc && doc->GetDocTemplate()) hMenuAlt = doc->GetDocTemplate()->m_hMenuShared;
  }
  if (!hMenuAlt) hMenuAlt = m_hMenuShared;
  if (bActive && hMenuAlt) {
    frame->MDISetMenu(CMenu::FromHandle(hMenuAlt), nullptr);
  } else if (!bActive && !pActivateWnd && frame->m_hMenuDefault) {
    // The last child goes: the frame's own menu returns.
    frame->MDISetMenu(CMenu::FromHandle(frame->m_hMenuDefault), nullptr);
  }
}

// A child's title is its document's (numbered when the document has several frames).
void CMDIChildWnd::OnUpdateFrameTitle(BOOL bAddToTitle) {
  CDocument* doc = GetActiveDocument();
  if ((GetStyle() & FWS_ADDTOTITLE) && bAddToTitle && doc) {
    CString text = doc->GetTitle();
    // A document titled Report gives Report:2 in its second window; zero means that no number is
    // shown.
    if (m_nWindow > 0) {
      CString number;
      number.Format(":%d", m_nWindow);
      text += number;
    }
    CString current;
    GetWindowText(current);
    if (current != text) SetWindowText(text.GetString());
  } else {
    CFrameWnd::OnUpdateFrameTitle(bAddToTitle);
  }
  // Sent even if the title is unchanged, so that the Window menu's list is rebuilt from the
  // present titles.
  if (CWnd* client = GetParent()) client->SendMessage(WM_MDIREFRESHMENU);
}

BOOL CMDIChildWnd::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message != WM_KEYDOWN && pMsg->message != WM_SYSKEYDOWN && pMsg->message != WM_CHAR) return FALSE;
  CMDIFrameWnd* frame = GetMDIFrame();
  HACCEL accelerators = GetDefaultAccelerator();
  // The keys come from the child's table but the command goes to the frame's window, whose
  // OnCmdMsg offers it to the active child first.
  return frame && accelerators && ::TranslateAccelerator(frame->m_hWnd, accelerators, pMsg);
}

LRESULT CMDIChildWnd::OnMDIActivateMessage(WPARAM wParam, LPARAM lParam) {
  const HWND losing = reinterpret_cast<HWND>(wParam), gaining = reinterpret_cast<HWND>(lParam);
  OnMDIActivate(gaining == m_hWnd, CWnd::FromHandle(gaining), CWnd::FromHandle(losing));
  return 0;
}

void CMDIChildWnd::OnMDIActivate(BOOL bActivate, CWnd* pActivateWnd, CWnd*) {
  CView* view = GetActiveView();
  if (bActivate && !view) {
    // A child activated before its first update takes its pane's view.
    view = dynamic_cast<CView*>(GetDlgItem(AFX_IDW_PANE_FIRST));
    // FALSE leaves the notification out here, as OnActivateView is called at the end of this
    // method.
    if (view) SetActiveView(view, FALSE);
  }
  if (!bActivate && view) view->OnActivateView(FALSE, view, view);
  if (bActivate) {
    // The menu is in place before the view is told of its activation below.
    OnUpdateFrameMenu(TRUE, pActivateWnd, nullptr);
    if (CMDIFrameWnd* frame = GetMDIFrame()) frame->DrawMenuBar();
  }
  if (bActivate && view) view->OnActivateView(TRUE, view, view);
}

// Maximised, the child's frame lies outside the client area: only its client area shows.
void CMDIChildWnd::OnGetMinMaxInfo(MINMAXINFO* lpMMI) {
  CFrameWnd::OnGetMinMaxInfo(lpMMI);
  CWnd* client = GetParent();
  if (!client) return;
  CRect area;
  client->GetClientRect(&area);
  CRect frame(0, 0, 0, 0);
  ::AdjustWindowRectEx(&frame, GetStyle(), FALSE, GetExStyle());
  // An empty client rectangle grows by the borders and caption alone. If that gives -8, -31, 8, 8
  // and the client area is 800 by 600, the child goes to -8, -31 with a size of 816 by 639, and
  // its inner area covers the client exactly.
  lpMMI->ptMaxPosition = POINT{frame.left, frame.top};
  lpMMI->ptMaxSize = POINT{area.Width() + frame.Width(), area.Height() + frame.Height()};
  // The tracking limit is raised where necessary, since it would otherwise cut the maximised size
  // down.
  lpMMI->ptMaxTrackSize.x = std::max(lpMMI->ptMaxTrackSize.x, lpMMI->ptMaxSize.x);
  lpMMI->ptMaxTrackSize.y = std::max(lpMMI->ptMaxTrackSize.y, lpMMI->ptMaxSize.y);
}

void CMDIChildWnd::OnSize(UINT nType, int cx, int cy) {
  CFrameWnd::OnSize(nType, cx, cy);
  CWnd* parent = GetParent();
  MdiClient* client = parent ? MdiClient::Of(parent->m_hWnd) : nullptr;
  // Maximising and restoring both arrive as a size change, so this keeps the menu bar's buttons in
  // step. Children that are not active must not touch them.
  if (client && client->active == m_hWnd) client->UpdateButtons();
}

int CMDIChildWnd::OnMouseActivate(CWnd*, UINT, UINT) {
  // Default handling decides first; the child is activated only if the answer lets a click
  // activate the window.
  const int result = static_cast<int>(Default());
  if (result != MA_NOACTIVATE && result != MA_NOACTIVATEANDEAT) MDIActivate();
  return result;
}

void CMDIChildWnd::OnDestroy() {
  CWnd* parent = GetParent();
  // Done before the base class handles the message, while the window still exists: Remove asks
  // whether it is maximised to pass that on to the next child.
  if (MdiClient* client = parent ? MdiClient::Of(parent->m_hWnd) : nullptr) client->Remove(m_hWnd);
  CFrameWnd::OnDestroy();
}
