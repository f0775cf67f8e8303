// Frame windows: menus, accelerators, title, layout of bars and view, the active view and command routing.
#include "platform/ui/frame.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

#include "platform/base/encoding.h"
#include "platform/ui/controlextra.h"
#include "platform/ui/internal/windowinternal.h"
#include "platform/ui/resource.h"
#include "platform/ui/windowplace.h"

IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
  ON_WM_CREATE()
  ON_WM_CLOSE()
  ON_WM_DESTROY()
  ON_WM_SIZE()
  ON_WM_SETFOCUS()
  ON_MESSAGE(WM_INITMENUPOPUP, OnInitMenuPopup)
  ON_MESSAGE(WM_DROPFILES, OnDropFiles)
  ON_MESSAGE(WM_SETMESSAGESTRING, OnSetMessageString)
  ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
  ON_MESSAGE(WM_MENUSELECT, OnMenuSelect)
  ON_NOTIFY_EX(TTN_NEEDTEXTA, 0, OnToolTipText)
  ON_NOTIFY_EX(TTN_NEEDTEXTW, 0, OnToolTipText)
  ON_COMMAND_EX(ID_VIEW_TOOLBAR, OnBarCheck)
  ON_COMMAND_EX(ID_VIEW_STATUS_BAR, OnBarCheck)
  ON_UPDATE_COMMAND_UI(ID_VIEW_TOOLBAR, OnUpdateControlBarMenu)
  ON_UPDATE_COMMAND_UI(ID_VIEW_STATUS_BAR, OnUpdateControlBarMenu)
END_MESSAGE_MAP()

const CRect CFrameWnd::rectDefault(CW_USEDEFAULT, CW_USEDEFAULT, 0, 0);

namespace {

// The descendant with the id (breadth first, so a frame's own pane wins over a pane of a nested frame).
CWnd* FindDescendant(const CWnd* parent, UINT id) {
  for (CWnd* child = parent->GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
    if (static_cast<UINT>(child->GetDlgCtrlID()) == id) return child;
  }
  for (CWnd* child = parent->GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
    if (CWnd* found = FindDescendant(child, id)) return found;
  }
  return nullptr;
}

// The first part of a string resource ("title\ndocument name\n...").
CString FirstPart(UINT id) {
  CString text;
  if (!text.LoadString(id)) return CString();
  const int end = text.Find('\n');
  return end < 0 ? text : text.Left(end);
}

}  // namespace

namespace platform::ui {
CString ResourceTitle(UINT id) { return FirstPart(id); }
}  // namespace platform::ui

// ---------------------------------------------------------------------------------------------------------
// CWnd's frame-related helpers

CFrameWnd* CWnd::GetParentFrame() const {
  for (CWnd* parent = GetParent(); parent; parent = parent->GetParent()) {
    if (auto* frame = dynamic_cast<CFrameWnd*>(parent)) return frame;
  }
  return nullptr;
}

void CWnd::RepositionBars(UINT nIDFirst, UINT nIDLast, UINT nIDLeftOver, UINT nFlag, LPRECT lpRectParam,
                          LPCRECT lpRectClient, BOOL bStretch) {
  AFX_SIZEPARENTPARAMS layout{};
  if (lpRectClient) {
    layout.rect = *lpRectClient;
  } else {
    GetClientRect(&layout.rect);
  }
  if (nFlag == reposExtra && lpRectParam) {
    layout.rect.left += lpRectParam->left;
    layout.rect.top += lpRectParam->top;
    layout.rect.right -= lpRectParam->right;
    layout.rect.bottom -= lpRectParam->bottom;
  }
  layout.bStretch = bStretch;
  CWnd* leftOver = nullptr;
  const WPARAM query = nFlag == reposQuery;
  for (CWnd* child = GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
    const UINT id = static_cast<UINT>(child->GetDlgCtrlID());
    if (id == nIDLeftOver) {
      leftOver = child;
    } else if (id >= nIDFirst && id <= nIDLast) {
      child->SendMessage(WM_SIZEPARENT, query, reinterpret_cast<LPARAM>(&layout));
    }
  }
  if (nFlag == reposQuery) {
    if (!lpRectParam) return;
    if (bStretch) {
      *lpRectParam = layout.rect;
    } else {
      *lpRectParam = RECT{0, 0, layout.sizeTotal.cx, layout.sizeTotal.cy};
    }
    return;
  }
  if (leftOver) {
    const RECT& r = layout.rect;
    leftOver->MoveWindow(r.left, r.top, std::max(0L, static_cast<long>(r.right - r.left)),
                         std::max(0L, static_cast<long>(r.bottom - r.top)));
  }
}

// ---------------------------------------------------------------------------------------------------------
// CFrameWnd

CFrameWnd::~CFrameWnd() { ForgetControlBars(); }

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCT& cs) {
  // Views and bars paint their own parts.
  cs.style |= WS_CLIPCHILDREN;
  return CWnd::PreCreateWindow(cs);
}

BOOL CFrameWnd::Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                       CWnd* pParentWnd, LPCSTR lpszMenuName, DWORD dwExStyle, CCreateContext* pContext) {
  HMENU menu = nullptr;
  if (lpszMenuName && !(dwStyle & WS_CHILD)) {
    menu = ::LoadMenu(AfxFindResourceHandle(lpszMenuName, RT_MENU), lpszMenuName);
    if (!menu) {
      PostNcDestroy();
      return FALSE;
    }
  }
  m_strTitle = lpszWindowName ? lpszWindowName : "";
  // rectDefault's corner is CW_USEDEFAULT: its size is then the default as well, not a difference to it.
  const int width = rect.left == CW_USEDEFAULT ? CW_USEDEFAULT : rect.right - rect.left;
  const int height = rect.top == CW_USEDEFAULT ? CW_USEDEFAULT : rect.bottom - rect.top;
  if (!CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top, width, height,
                pParentWnd ? pParentWnd->m_hWnd : nullptr,
                (dwStyle & WS_CHILD) ? reinterpret_cast<HMENU>(static_cast<UINT_PTR>(AFX_IDW_PANE_FIRST)) : nullptr,
                pContext)) {
    if (menu) ::DestroyMenu(menu);
    return FALSE;
  }
  if (menu) {
    ::SetMenu(m_hWnd, menu);
    m_hMenuDefault = menu;
  }
  return TRUE;
}

BOOL CFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext) {
  m_nIDHelp = nIDResource;
  const CString title = FirstPart(nIDResource);
  if (!Create(nullptr, title.GetString(), dwDefaultStyle, rectDefault, pParentWnd, MAKEINTRESOURCE(nIDResource), 0,
              pContext)) {
    return FALSE;
  }
  LoadAccelTable(MAKEINTRESOURCE(nIDResource));
  if (!pContext) SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE);
  return TRUE;
}

BOOL CFrameWnd::LoadAccelTable(LPCSTR lpszResourceName) {
  if (m_hAccelTable) return FALSE;
  m_hAccelTable = ::LoadAccelerators(AfxFindResourceHandle(lpszResourceName, RT_ACCELERATOR), lpszResourceName);
  return m_hAccelTable != nullptr;
}

int CFrameWnd::OnCreate(LPCREATESTRUCT lpcs) {
  if (CWnd::OnCreate(lpcs) == -1) return -1;
  if (!OnCreateClient(lpcs, static_cast<CCreateContext*>(lpcs->lpCreateParams))) return -1;
  RecalcLayout();
  return 0;
}

BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext) {
  if (pContext && pContext->m_pNewViewClass) return CreateView(pContext, AFX_IDW_PANE_FIRST) != nullptr;
  return TRUE;
}

CWnd* CFrameWnd::CreateView(CCreateContext* pContext, UINT nID) {
  CObject* object = pContext->m_pNewViewClass->CreateObject();
  auto* view = dynamic_cast<CWnd*>(object);
  if (!view) {
    delete object;
    return nullptr;
  }
  // A view that fails deletes itself once its window is gone (PostNcDestroy).
  if (!view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(0, 0, 0, 0), this, nID, pContext)) {
    return nullptr;
  }
  return view;
}

void CFrameWnd::OnDestroy() {
  // The window gives back the menu it was made with; a template's shared menu stays the template's.
  if (m_hMenuDefault && ::GetMenu(m_hWnd) != m_hMenuDefault) ::SetMenu(m_hWnd, m_hMenuDefault);
  DestroyFloatingFrames();
  CWnd::OnDestroy();
}

void CFrameWnd::PostNcDestroy() {
  if (m_hMenuDefault) {
    ::DestroyMenu(m_hMenuDefault);
    m_hMenuDefault = nullptr;
  }
  // The main window gone ends the program's message loop.
  CWinThread* thread = AfxGetThread();
  if (thread && thread->m_pMainWnd == this) {
    thread->m_pMainWnd = nullptr;
    AfxPostQuitMessage(0);
  }
  delete this;
}

void CFrameWnd::OnClose() {
  if (m_lpfnCloseProc) {
    // A preview is shown: closing ends it, not the frame.
    m_lpfnCloseProc(this);
    return;
  }
  CDocument* doc = GetActiveDocument();
  if (doc && !doc->CanCloseFrame(this)) return;
  CWinApp* app = AfxGetApp();
  if (app && app->m_pMainWnd == this) {
    // The main frame asks about every document (its own document has been asked already) and closes them.
    if (!doc && !app->SaveAllModified()) return;
    app->CloseAllDocuments(FALSE);
    // Closing the documents may have destroyed this frame already.
    if (!app->m_pMainWnd) return;
    // The active document was closed with the others (an MDI frame's is its active child's).
    doc = nullptr;
  }
  // The last frame of a document closes the document, which destroys the frame.
  if (doc && doc->m_bAutoDelete) {
    bool otherFrame = false;
    for (POSITION pos = doc->GetFirstViewPosition(); pos && !otherFrame;) {
      otherFrame = doc->GetNextView(pos)->GetParentFrame() != this;
    }
    if (!otherFrame) {
      doc->OnCloseDocument();
      return;
    }
  }
  DestroyWindow();
}

void CFrameWnd::OnSize(UINT nType, int, int) {
  if (nType != SIZE_MINIMIZED) RecalcLayout();
}

void CFrameWnd::OnSetFocus(CWnd*) {
  if (m_pViewActive) {
    m_pViewActive->SetFocus();
  }
}

void CFrameWnd::RecalcLayout(BOOL) { RepositionBars(0, 0xFFFF, AFX_IDW_PANE_FIRST); }

void CFrameWnd::SetActiveView(CView* pViewNew, BOOL bNotify) {
  CView* old = m_pViewActive;
  if (pViewNew == old) return;
  m_pViewActive = nullptr;
  if (old) old->OnActivateView(FALSE, pViewNew, old);
  m_pViewActive = pViewNew;
  if (pViewNew && bNotify) pViewNew->OnActivateView(TRUE, pViewNew, old);
}

CDocument* CFrameWnd::GetActiveDocument() {
  CView* view = GetActiveView();
  return view ? view->GetDocument() : nullptr;
}

void CFrameWnd::ActivateFrame(int nCmdShow) {
  if (nCmdShow == -1) {
    if (!IsWindowVisible()) {
      nCmdShow = SW_SHOWNORMAL;
    } else if (IsIconic()) {
      nCmdShow = SW_RESTORE;
    }
  }
  if (nCmdShow != -1) ShowWindow(nCmdShow);
  if (nCmdShow != SW_HIDE && !(GetStyle() & WS_CHILD)) BringWindowToTop();
}

void CFrameWnd::InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible) {
  CView* view = nullptr;
  if (!GetActiveView()) {
    view = dynamic_cast<CView*>(FindDescendant(this, AFX_IDW_PANE_FIRST));
    if (view) SetActiveView(view, FALSE);
  }
  if (!(GetStyle() & WS_CHILD)) OnUpdateFrameMenu(nullptr);
  if (bMakeVisible) {
    SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE);
    if (view) view->OnActivateFrame(WA_INACTIVE, this);
    // The main window shows as the program was asked to start (once).
    int show = -1;
    CWinApp* app = AfxGetApp();
    if (app && app->m_pMainWnd == this) {
      show = app->m_nCmdShow;
      app->m_nCmdShow = -1;
    }
    ActivateFrame(show);
    if (view) view->OnActivateView(TRUE, view, view);
  }
  if (pDoc) pDoc->UpdateFrameCounts();
  OnUpdateFrameTitle(TRUE);
}

void CFrameWnd::OnUpdateFrameTitle(BOOL bAddToTitle) {
  if (!(GetStyle() & FWS_ADDTOTITLE)) return;
  CDocument* doc = GetActiveDocument();
  UpdateFrameTitleForDocument(bAddToTitle && doc ? doc->GetTitle().GetString() : nullptr);
}

void CFrameWnd::UpdateFrameTitleForDocument(LPCSTR lpszDocName) {
  CString text;
  CString document;
  if (lpszDocName) {
    document = lpszDocName;
    if (m_nWindow > 0) {
      CString number;
      number.Format(":%d", m_nWindow);
      document += number;
    }
  }
  if (GetStyle() & FWS_PREFIXTITLE) {
    if (lpszDocName) text = document + " - ";
    text += m_strTitle;
  } else {
    text = m_strTitle;
    if (lpszDocName) text += " - " + document;
  }
  CString current;
  GetWindowText(current);
  if (current != text) SetWindowText(text.GetString());
}

void CFrameWnd::OnUpdateFrameMenu(HMENU hMenuAlt) {
  if (GetStyle() & WS_CHILD) return;
  if (!hMenuAlt) {
    CDocument* doc = GetActiveDocument();
    if (doc && doc->GetDocTemplate()) hMenuAlt = doc->GetDocTemplate()->m_hMenuShared;
    if (!hMenuAlt) hMenuAlt = m_hMenuDefault;
  }
  if (::GetMenu(m_hWnd) != hMenuAlt) ::SetMenu(m_hWnd, hMenuAlt);
}

HACCEL CFrameWnd::GetDefaultAccelerator() {
  CDocument* doc = GetActiveDocument();
  if (doc && doc->GetDocTemplate() && doc->GetDocTemplate()->m_hAccelTable) return doc->GetDocTemplate()->m_hAccelTable;
  return m_hAccelTable;
}

// Keys for the frame's windows are looked up in the accelerators before the window with the focus sees
// them; a match becomes the command, routed from the frame.
BOOL CFrameWnd::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message == WM_KEYDOWN || pMsg->message == WM_SYSKEYDOWN || pMsg->message == WM_CHAR) {
    HACCEL accelerators = GetDefaultAccelerator();
    if (accelerators && ::TranslateAccelerator(m_hWnd, accelerators, pMsg)) return TRUE;
  }
  return CWnd::PreTranslateMessage(pMsg);
}

// The active view (and through it its document and template) first, then the frame's own handlers, then
// the parents and the application.
BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) {
  bool& routing = platform::ui::CommandRoutingActive();
  const UINT code = static_cast<UINT>(nCode);
  if (!routing && (code == CN_COMMAND || code == CN_UPDATE_COMMAND_UI)) {
    if (CView* view = GetActiveView()) {
      routing = true;
      const BOOL handled = view->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
      routing = false;
      if (handled) return TRUE;
    }
  }
  if (CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return RouteCmdToParents(nID, nCode, pExtra, pHandlerInfo);
}

// The items of a menu about to open take their state from the update handlers along the routing; items
// without any handler are disabled (m_bAutoMenuEnable). The recent-file handler may add and remove items
// while this runs.
LRESULT CFrameWnd::OnInitMenuPopup(WPARAM wParam, LPARAM lParam) {
  if (HIWORD(lParam)) return 0;  // the system menu
  CMenu* popup = CMenu::FromHandle(reinterpret_cast<HMENU>(wParam));
  if (!popup) return 0;
  CCmdUI state;
  state.m_pMenu = popup;
  state.m_nIndexMax = popup->GetMenuItemCount();
  for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex) {
    state.m_nID = popup->GetMenuItemID(static_cast<int>(state.m_nIndex));
    if (state.m_nID == 0 || state.m_nID == 0xFFFFFFFF) continue;  // separators and pop-up menus
    state.m_pSubMenu = nullptr;
    state.DoUpdate(this, m_bAutoMenuEnable && state.m_nID < 0xF000);
    const UINT count = popup->GetMenuItemCount();
    if (count < state.m_nIndexMax) {
      state.m_nIndex -= (state.m_nIndexMax - count);
      while (state.m_nIndex < count && popup->GetMenuItemID(static_cast<int>(state.m_nIndex)) == state.m_nID) {
        ++state.m_nIndex;
      }
    }
    state.m_nIndexMax = count;
  }
  return 0;
}

void CFrameWnd::DragAcceptFiles(BOOL bAccept) { ::DragAcceptFiles(m_hWnd, bAccept); }

LRESULT CFrameWnd::OnDropFiles(WPARAM wParam, LPARAM) {
  HDROP drop = reinterpret_cast<HDROP>(wParam);
  CWinApp* app = AfxGetApp();
  const UINT count = DragQueryFile(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count && app; ++i) {
    const UINT length = DragQueryFile(drop, i, nullptr, 0);
    CString name;
    DragQueryFile(drop, i, name.GetBuffer(static_cast<int>(length) + 1), length + 1);
    name.ReleaseBuffer();
    app->OpenDocumentFile(name.GetString());
  }
  DragFinish(drop);
  return 0;
}

CWnd* CFrameWnd::GetMessageBar() { return FindDescendant(this, AFX_IDW_STATUS_BAR); }

void CFrameWnd::SetMessageText(LPCSTR lpszText) {
  SendMessage(WM_SETMESSAGESTRING, 0, reinterpret_cast<LPARAM>(lpszText));
}

void CFrameWnd::SetMessageText(UINT nID) { SendMessage(WM_SETMESSAGESTRING, nID, 0); }

// A text (lParam) or the prompt of a string id (wParam: the part before "\n"); the previous id is
// returned.
LRESULT CFrameWnd::OnSetMessageString(WPARAM wParam, LPARAM lParam) {
  const UINT previous = m_nIDLastMessage;
  m_nIDLastMessage = static_cast<UINT>(wParam);
  CWnd* bar = GetMessageBar();
  if (!bar) return previous;
  CString text;
  if (lParam) {
    text = reinterpret_cast<LPCSTR>(lParam);
  } else if (wParam) {
    text = FirstPart(static_cast<UINT>(wParam));
  }
  bar->SetWindowText(text.GetString());
  return previous;
}

LRESULT CFrameWnd::OnMenuSelect(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam), flags = HIWORD(wParam);
  if (flags == 0xFFFF && !lParam) {
    SendMessage(WM_SETMESSAGESTRING, AFX_IDS_IDLEMESSAGE, 0);
  } else if (!(flags & (MF_POPUP | MF_SEPARATOR)) && id != 0) {
    SendMessage(WM_SETMESSAGESTRING, id, 0);
  } else {
    SendMessage(WM_SETMESSAGESTRING, 0, reinterpret_cast<LPARAM>(""));
  }
  return 0;
}

BOOL CFrameWnd::OnToolTipText(UINT, NMHDR* pNMHDR, LRESULT* pResult) {
  const bool wide = pNMHDR->code == TTN_NEEDTEXTW;
  // The record's flags and id lie alike in both widths.
  const UINT flags = wide ? reinterpret_cast<NMTTDISPINFOW*>(pNMHDR)->uFlags : reinterpret_cast<NMTTDISPINFOA*>(pNMHDR)->uFlags;
  UINT_PTR id = pNMHDR->idFrom;
  if (flags & TTF_IDISHWND) id = static_cast<UINT>(::GetDlgCtrlID(reinterpret_cast<HWND>(id)));
  CString full;
  if (id == 0 || id > 0xFFFF || !full.LoadString(static_cast<UINT>(id))) return FALSE;
  const int newline = full.Find('\n');
  if (newline < 0 || newline + 1 >= full.GetLength()) return FALSE;
  const CString tip = full.Mid(newline + 1);
  if (wide) {
    auto* info = reinterpret_cast<NMTTDISPINFOW*>(pNMHDR);
    const std::u16string text = platform::Cp1252ToUtf16(std::string_view(tip.GetString(), static_cast<size_t>(tip.GetLength())));
    const size_t n = std::min(text.size(), std::size(info->szText) - 1);
    text.copy(info->szText, n);
    info->szText[n] = u'\0';
  } else {
    auto* info = reinterpret_cast<NMTTDISPINFOA*>(pNMHDR);
    const size_t n = std::min(static_cast<size_t>(tip.GetLength()), sizeof info->szText - 1);
    std::memcpy(info->szText, tip.GetString(), n);
    info->szText[n] = '\0';
  }
  *pResult = 0;
  return TRUE;
}

LRESULT CFrameWnd::OnIdleUpdateCmdUI(WPARAM wParam, LPARAM) {
  if (m_nIdleFlags & idleTitle) OnUpdateFrameTitle(TRUE);
  if (m_nIdleFlags & idleLayout) RecalcLayout();
  m_nIdleFlags = 0;
  UpdateFloatingBars(wParam);
  return 0;
}

void CFrameWnd::OnHelpFinder() {
  if (CWinApp* app = AfxGetApp()) app->WinHelp(0, HELP_FINDER);
}
