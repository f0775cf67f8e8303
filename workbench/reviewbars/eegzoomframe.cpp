/*
 * Runs the zoom frame's window: it makes the bar and the zoom window, lays them out, changes the
 * factor and reports to the view by synchronous messages. Both constructors end in Construct,
 * whose Create call runs OnCreate before it returns, so the view and the mode have to be set by
 * then. m_bCreated holds back the size and move handling until the zoom window exists, and
 * m_bReady cuts OnDisplayBar short during construction. Commands from the bar, the system menu and
 * the zoom window's pop-up menu meet in OnZoomIn, OnZoomOut and OnDisplayBar.
 */
#include "workbench/reviewbars/eegzoomframe.h"

#include <algorithm>

#include "platform/ui/sysmetrics.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/windowplace.h"
#include "workbench/framework/workbenchmodule.h"
#include "workbench/reviewbars/eegzoombar.h"
#include "workbench/reviewbars/eegzoomwnd.h"

IMPLEMENT_DYNAMIC(CEEGZoomFrame, CFrameWnd)

namespace {

// The zoom window has its own constants for these same ids and formats the same title, so a
// changed id has to be changed there as well.
constexpr UINT kEEGZoomTitle = 16623;
constexpr UINT kChannelZoomTitle = 16624;
constexpr UINT kEEGZoomInText = 16621;
constexpr UINT kEEGZoomOutText = 16622;
constexpr UINT kChannelZoomInText = 16625;
constexpr UINT kChannelZoomOutText = 16626;
constexpr UINT kDisplayBarText = 16627;
// A channel zoom frame reaches this far past both sides of the trace area, so that its borders do not show.
constexpr int kChannelZoomOverhang = 6;

WINDOWPLACEMENT PlacementOf(const CWnd& wnd) {
  WINDOWPLACEMENT placement{};
  // GetWindowPlacement needs the structure's size in length before the call.
  placement.length = sizeof(placement);
  ::GetWindowPlacement(wnd.m_hWnd, &placement);
  return placement;
}

}  // namespace

BEGIN_MESSAGE_MAP(CEEGZoomFrame, CFrameWnd)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_SIZE()
  ON_WM_MOVE()
  ON_WM_SYSCOMMAND()
  ON_WM_ERASEBKGND()
  ON_COMMAND(CEEGZoomFrame::kZoomIn, OnZoomIn)
  ON_COMMAND(CEEGZoomBar::kFrameZoomIn, OnZoomIn)
  ON_COMMAND(CEEGZoomFrame::kZoomOut, OnZoomOut)
  ON_COMMAND(CEEGZoomBar::kFrameZoomOut, OnZoomOut)
  ON_COMMAND(CEEGZoomFrame::kDisplayBar, OnDisplayBar)
  ON_UPDATE_COMMAND_UI(CEEGZoomFrame::kDisplayBar, OnUpdateDisplayBar)
END_MESSAGE_MAP()

CEEGZoomFrame::CEEGZoomFrame(CWnd* pView, CRect& rcFrame, CRect& rcCursor, CRect& rcClient, CStringArray& labels,
                             CWordArray& labelFlags, UINT nZoom, int bShowBar)
    : m_pView(pView), m_nZoom(nZoom), m_bBarState(bShowBar) {
  Construct(rcFrame, rcClient, &rcCursor, labels, labelFlags);
}

CEEGZoomFrame::CEEGZoomFrame(CWnd* pView, UINT nFirst, UINT nLast, int64_t nStart, CRect& rcFrame, CRect& rcClient,
                             CStringArray& labels, CWordArray& labelFlags, UINT nZoom, int bShowBar)
    : m_pView(pView), m_nZoom(nZoom), m_bChannelZoom(1), m_bBarState(bShowBar) {
  m_nFirstChannel = nFirst;
  m_nLastChannel = nLast;
  m_nStart = nStart;
  Construct(rcFrame, rcClient, nullptr, labels, labelFlags);
}

CEEGZoomFrame::~CEEGZoomFrame() {
  delete m_pBar;
  delete m_pWnd;
}

void CEEGZoomFrame::Construct(CRect& rcFrame, const CRect& rcClient, const CRect* rcCursor, CStringArray& labels,
                              CWordArray& labelFlags) {
  const DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME |
                      WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
  if (!Create(nullptr, KvtLoadString(m_bChannelZoom ? kChannelZoomTitle : kEEGZoomTitle), style, rcFrame, m_pView))
    return;
  // The frame grows by the bar's height above and below the rectangle asked for.
  rcFrame.InflateRect(0, static_cast<int>(m_nBarHeight));
  // OnCreate has already run inside Create and set m_nBarHeight. With a bar of 30, a rectangle
  // from 100 to 400 becomes 70 to 430.
  MoveWindow(&rcFrame);
  m_rcClient = rcClient;
  m_pWnd = new CEEGZoomWnd;
  const int made = m_bChannelZoom
                       ? m_pWnd->Create(this, m_pView, m_nBarHeight, rcFrame, rcClient, m_nFirstChannel,
                                        m_nLastChannel, m_nStart, labels, labelFlags, m_nZoom)
                       : m_pWnd->Create(this, m_pView, m_nBarHeight, rcFrame, *rcCursor, rcClient, labels,
                                        labelFlags, m_nZoom);
  // m_bCreated stays 0 on this path, which is how the caller learns through IsCreated that there
  // is no zoom window.
  if (!made) {
    delete m_pWnd;
    m_pWnd = nullptr;
    return;
  }
  m_bCreated = 1;
  CString title;
  title.Format(KvtLoadString(m_bChannelZoom ? kChannelZoomTitle : kEEGZoomTitle), m_nZoom);
  SetWindowText(title);
  // With bShowBar 1 this first toggle shows the bar and leaves m_bBarState at 0; with 0 it hides
  // the bar and leaves 1. From here on the flag has its second meaning.
  OnDisplayBar();
  m_bReady = 1;
}

int CEEGZoomFrame::OnCreate(LPCREATESTRUCT lpcs) {
  if (CMenu* menu = GetSystemMenu(FALSE)) {
    menu->AppendMenu(MF_SEPARATOR);
    menu->AppendMenu(MF_STRING, kZoomIn, KvtLoadString(m_bChannelZoom ? kChannelZoomInText : kEEGZoomInText));
    menu->AppendMenu(MF_STRING, kZoomOut, KvtLoadString(m_bChannelZoom ? kChannelZoomOutText : kEEGZoomOutText));
    menu->AppendMenu(MF_STRING | (m_bBarState ? MF_CHECKED : MF_UNCHECKED), kDisplayBar, KvtLoadString(kDisplayBarText));
  }
  if (CFrameWnd::OnCreate(lpcs) == -1) return -1;
  ModifyStyle(WS_MINIMIZEBOX | WS_MAXIMIZEBOX, 0);
  m_pBar = new CEEGZoomBar;
  if (m_pBar->Create(this, m_bChannelZoom, CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM | CBRS_TOOLTIPS)) {
    m_pBar->ShowWindow(SW_SHOW);
  } else {
    // The zoom works without its bar; the commands stay in the menus.
    delete m_pBar;
    m_pBar = nullptr;
  }
  SetFocus();
  m_nBarHeight = m_bBarState ? BarClientHeight() : 0;
  WINDOWPLACEMENT placement = PlacementOf(*this);
  placement.rcNormalPosition.bottom += GetSystemMetrics(SM_CYCAPTION) + static_cast<int>(m_nBarHeight);
  // The size message this causes goes no further than the base class in OnSize, because m_bCreated
  // is still 0.
  SetWindowPlacement(&placement);
  return 0;
}

void CEEGZoomFrame::OnDestroy() {
  // The view hears of the end while the bar and the zoom window still exist. The pointers are
  // cleared after each delete below because the destructor deletes them again.
  if (m_pView) {
    m_pView->SendMessage(WM_ZOOM_CLOSING, 1, 0);
    m_pView->SendMessage(WM_ZOOM_CLOSED, 0, 0);
  }
  if (m_pBar) {
    m_pBar->DestroyWindow();
    delete m_pBar;
    m_pBar = nullptr;
  }
  if (m_pWnd) {
    m_pWnd->DestroyWindow();
    delete m_pWnd;
    m_pWnd = nullptr;
  }
  m_bCreated = 0;
  CFrameWnd::OnDestroy();
}

BOOL CEEGZoomFrame::OnEraseBkgnd(CDC*) { return TRUE; }

// ---- Feeding ----

int CEEGZoomFrame::OnUpdateWindow() { return m_pWnd ? m_pWnd->OnUpdateWindow() : 0; }

// The order matters: PlaceChannelZoom places the frame by m_rcClient, so the new area is stored
// first, and the zoom window is fitted last because the placement can change the frame's client
// area.
void CEEGZoomFrame::UpdateBitmap(CRect& rcClient) {
  m_rcClient = rcClient;
  if (m_pWnd) {
    m_pWnd->SetClientRect(rcClient);
    m_pWnd->SetZoomFactor(m_nZoom);
  }
  if (m_bChannelZoom) PlaceChannelZoom();
  FitZoomWindow(ZoomArea());
}

void CEEGZoomFrame::UpdateCursor(CRect& rcCursor, CStringArray& labels, CWordArray& labelFlags) {
  if (m_pWnd) m_pWnd->UpdateCursor(rcCursor, labels, labelFlags);
}

void CEEGZoomFrame::UpdateChannelCursor(UINT nFirst, UINT nLast, int64_t nStart, CStringArray& labels,
                                        CWordArray& labelFlags) {
  m_nFirstChannel = nFirst;
  m_nLastChannel = nLast;
  m_nStart = nStart;
  if (m_pWnd) m_pWnd->UpdateChannelCursor(nFirst, nLast, nStart, labels, labelFlags);
}

// ---- Layout ----

UINT CEEGZoomFrame::BarClientHeight() const {
  if (!m_pBar) return 0;
  CRect client;
  m_pBar->GetClientRect(&client);
  return static_cast<UINT>(std::max(client.Height(), 0));
}

CRect CEEGZoomFrame::ZoomArea() const {
  CRect area;
  GetClientRect(&area);
  area.top += static_cast<int>(m_nBarHeight);
  return area;
}

void CEEGZoomFrame::FitZoomWindow(const CRect& rcZoom) {
  if (m_pWnd) m_pWnd->Resize(rcZoom.left, rcZoom.top, rcZoom.right, rcZoom.bottom);
}

void CEEGZoomFrame::SendResized() {
  const CRect area = ZoomArea();
  // The view receives a pointer to this local, so it may use it only while the send lasts.
  CSize size(area.Width(), area.Height());
  if (m_pView) m_pView->SendMessage(WM_ZOOM_RESIZED, reinterpret_cast<WPARAM>(&size), static_cast<LPARAM>(m_nZoom));
}

void CEEGZoomFrame::OnSize(UINT nType, int cx, int cy) {
  CFrameWnd::OnSize(nType, cx, cy);
  // The size that this handler's own placement causes is handled by the outer call.
  if (!m_bCreated || m_nSizing) return;
  WINDOWPLACEMENT placement = PlacementOf(*this);
  CRect rect(placement.rcNormalPosition);
  // For a trace area 1000 wide, a left edge dragged to 0 goes back to -6 and a right edge at 900
  // goes out to 1006. Edges further out stay where they are.
  if (m_bChannelZoom) {
    if (rect.left >= -(kChannelZoomOverhang - 1)) rect.left = -kChannelZoomOverhang;
    if (rect.right < m_rcClient.Width() + kChannelZoomOverhang) rect.right = m_rcClient.Width() + kChannelZoomOverhang;
  }
  // A frame from 50 to 110 is only 60 high, so its bottom moves to 150.
  if (rect.Height() < kMinHeight) rect.bottom = rect.top + kMinHeight;
  if (!rect.EqualRect(&placement.rcNormalPosition)) {
    placement.rcNormalPosition = rect;
    ++m_nSizing;
    SetWindowPlacement(&placement);
    --m_nSizing;
  }
  // This runs after the placement above, so that the zoom window and the size sent to the view
  // come from the corrected frame.
  FitZoomWindow(ZoomArea());
  if (m_pView) m_pView->SendMessage(WM_ZOOM_REFRESH, 0, 0);
  SendResized();
}

void CEEGZoomFrame::OnMove(int x, int y) {
  CFrameWnd::OnMove(x, y);
  if (m_bChannelZoom && m_bCreated) PlaceChannelZoom();
}

// Works on the stored normal position and sets it again only if something changed.
// SetWindowPlacement can come back here through OnMove, and the comparison of the rectangles is
// what ends that recursion. A frame at -6 to 1006 that is dragged 16 to the right stands at 10 to
// 1022 and, in an area 1000 wide, returns to -6 to 1006.
void CEEGZoomFrame::PlaceChannelZoom() {
  WINDOWPLACEMENT placement = PlacementOf(*this);
  CRect rect(placement.rcNormalPosition);
  const int width = m_rcClient.Width();
  const int height = m_rcClient.Height();
  rect.left = -kChannelZoomOverhang;
  if (rect.right < width - 2 * kChannelZoomOverhang || rect.right > width) rect.right = width + kChannelZoomOverhang;
  if (rect.top < 0) rect.OffsetRect(0, -rect.top);
  // The bottom is tested after the top and therefore wins: in an area 400 high, a frame from 0 to
  // 450 ends at -50 to 400.
  if (rect.bottom > height) rect.OffsetRect(0, height - rect.bottom);
  if (rect.EqualRect(&placement.rcNormalPosition)) return;
  placement.rcNormalPosition = rect;
  SetWindowPlacement(&placement);
}

// ---- Commands ----

void CEEGZoomFrame::OnSysCommand(UINT nID, LPARAM lParam) {
  // Items picked in the system menu arrive as WM_SYSCOMMAND, so the ON_COMMAND entries do not see
  // them and they are passed on by hand.
  if (nID == kZoomIn)
    OnZoomIn();
  else if (nID == kZoomOut)
    OnZoomOut();
  else if (nID == kDisplayBar)
    OnDisplayBar();
  else
    CFrameWnd::OnSysCommand(nID, lParam);
}

void CEEGZoomFrame::OnZoomIn() {
  if (m_bChannelZoom) {
    // The limit is tested before the step, so it holds exactly only for a factor from the series
    // 1, 2, 4 up to 64, or 2, 4, 6, 8 in EEG zoom. The constructors take nZoom as it is given.
    if (m_nZoom >= kChannelZoomMax) return;
    m_nZoom *= 2;
  } else {
    if (m_nZoom >= kEEGZoomMax) return;
    m_nZoom += 2;
  }
  ZoomChanged();
}

void CEEGZoomFrame::OnZoomOut() {
  if (m_bChannelZoom) {
    // A factor of 2 still halves to 1; at 1 nothing happens, since halving again would give 0.
    if (m_nZoom < 2 * kChannelZoomMin) return;
    m_nZoom /= 2;
  } else {
    if (m_nZoom <= kEEGZoomMin) return;
    m_nZoom -= 2;
  }
  ZoomChanged();
}

// The zoom window gets the factor first, because the messages sent next may lead the view to
// update and repaint it. In EEG zoom the view is sent the zoom area's size along with the new
// factor.
void CEEGZoomFrame::ZoomChanged() {
  if (m_pWnd) m_pWnd->SetZoomFactor(m_nZoom);
  if (m_bChannelZoom) {
    CString title;
    title.Format(KvtLoadString(kChannelZoomTitle), m_nZoom);
    SetWindowText(title);
    if (m_pView) m_pView->SendMessage(WM_ZOOM_REFRESH, 0, 0);
  } else {
    // The title follows at the next paint.
    SendResized();
  }
}

void CEEGZoomFrame::OnDisplayBar() {
  CMenu* menu = GetSystemMenu(FALSE);
  if (m_bBarState) {
    if (m_pBar) m_pBar->ShowWindow(SW_SHOW);
    // Without a bar the height is 0, so the zoom window then starts at the top of the client area.
    m_nBarHeight = BarClientHeight();
    m_bBarState = 0;
  } else {
    if (m_pBar) m_pBar->ShowWindow(SW_HIDE);
    m_nBarHeight = 0;
    m_bBarState = 1;
  }
  // The zoom window places itself at its own copy of the bar height, so the copy is renewed before
  // any fitting.
  if (m_pWnd) m_pWnd->SetBarHeight(m_nBarHeight);
  if (menu) menu->CheckMenuItem(kDisplayBar, MF_BYCOMMAND | (m_bBarState ? MF_UNCHECKED : MF_CHECKED));
  const CRect zoomArea = ZoomArea();
  // The frame's bottom moves by a caption's height less the bar's at every toggle.
  WINDOWPLACEMENT placement = PlacementOf(*this);
  placement.rcNormalPosition.bottom += GetSystemMetrics(SM_CYCAPTION) - static_cast<int>(m_nBarHeight);
  SetWindowPlacement(&placement);
  RecalcLayout();
  // During construction the toggle ends here; the fit, the repaint and the refresh below are for
  // later toggles.
  if (!m_bReady) return;
  FitZoomWindow(zoomArea);
  if (m_pWnd) {
    m_pWnd->UpdateWindow();
    m_pWnd->Invalidate();
  }
  if (m_pView) m_pView->SendMessage(WM_ZOOM_REFRESH, 0, 0);
}

// The tick follows the height and not m_bBarState, whose meaning turns round at the first toggle.
void CEEGZoomFrame::OnUpdateDisplayBar(CCmdUI* pCmdUI) { pCmdUI->SetCheck(m_nBarHeight != 0 ? 1 : 0); }
