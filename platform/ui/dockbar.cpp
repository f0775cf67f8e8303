// Control bars in frames: the layout protocol, docking, floating, dragging, and the bar layout records.
#include "platform/ui/dockbar.h"

#include <QWidget>
#include <algorithm>
#include <vector>

#include "platform/ui/app.h"
#include "platform/ui/barstatekeys.h"
#include "platform/ui/frameids.h"
#include "platform/ui/internal/windowinternal.h"
#include "platform/ui/rebar.h"
#include "platform/ui/windownumber.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/windowdc.h"
#include "platform/ui/windowplace.h"

// Keeps a frame's bars in rows along its sides or in small floating windows, and carries that
// arrangement to and from the profile or an archive. Each dock bar owns one flat pointer list that
// is the single record of its rows; measuring, placing, docking and saving all read it, and a
// docked bar points back through m_pDockBar. A drag or a call on the frame changes the list, then
// RecalcLayout has the bars take their share of the client area. Restoring applies each bar's
// remembered values first, then the rows, then the floating bars, then visibility, because every
// later step relies on the earlier ones.
IMPLEMENT_DYNAMIC(CControlBar, CWnd)
IMPLEMENT_DYNAMIC(CDockBar, CControlBar)
IMPLEMENT_DYNCREATE(CMiniDockFrameWnd, CFrameWnd)
IMPLEMENT_SERIAL(CDockState, CObject, 1)

namespace {

// The dock bars in the order a bar without a wish takes them, with their sides.
const struct {
  UINT id;
  DWORD side;
} kDockBars[] = {{AFX_IDW_DOCKBAR_TOP, CBRS_ALIGN_TOP},
                 {AFX_IDW_DOCKBAR_BOTTOM, CBRS_ALIGN_BOTTOM},
                 {AFX_IDW_DOCKBAR_LEFT, CBRS_ALIGN_LEFT},
                 {AFX_IDW_DOCKBAR_RIGHT, CBRS_ALIGN_RIGHT}};

// Gives 0 for an id outside the table, which callers use as a refusal: masking a bar's permitted
// sides with 0 leaves nothing, and SetDockState skips the record.
DWORD SideOfDockBar(UINT id) {
  for (const auto& d : kDockBars)
    if (d.id == id) return d.side;
  return 0;
}

// How far beside a dock bar a dragged bar is still dropped on it.
const int kDockSlack = 16;

// Entries of a dock bar's list: a bar, a row end (null) or the place a floating bar keeps (its id).
bool IsPlaceholder(void* entry) {
  // Tells the three kinds of entry apart by value alone: 0 is a row end, 1 to 0xFFFF is a control
  // id, and anything from 0x10000 up is taken for a CControlBar pointer. It rests on no bar object
  // lying below 0x10000 in memory.
  const auto value = reinterpret_cast<UINT_PTR>(entry);
  return value != 0 && value < 0x10000;
}
CControlBar* BarOf(void* entry) {
  // Gives null for row ends and kept places alike, so loops over a list can pass both over with
  // one test. A raw cast of an entry without this check would treat an id as an object.
  return entry && !IsPlaceholder(entry) ? static_cast<CControlBar*>(entry) : nullptr;
}
void* PlaceholderOf(UINT id) { return reinterpret_cast<void*>(static_cast<UINT_PTR>(id)); }

using RowList = std::vector<std::vector<void*>>;

RowList SplitRows(const CPtrArray& list) {
  // Splits the flat list at its nulls and keeps kept places as members of their row. A new row
  // opens only after a non-empty one, so A, B, null, null, C gives the rows A B and C, and an
  // empty list gives no rows.
  RowList rows(1);
  for (INT_PTR i = 0; i < list.GetSize(); ++i) {
    void* entry = list[i];
    if (entry) {
      rows.back().push_back(entry);
    } else if (!rows.back().empty()) {
      rows.emplace_back();
    }
  }
  // Only the last row can be empty here, because the loop opens no row behind an empty one.
  if (rows.back().empty()) rows.pop_back();
  return rows;
}

void JoinRows(const RowList& rows, CPtrArray& list) {
  // Writes the rows back with a null after each one, the last included, and drops empty rows: A B,
  // nothing, C becomes A, B, null, C, null. The rows hold copies of the entries, so a list split
  // from the same array can be cleared first.
  list.RemoveAll();
  for (const auto& row : rows) {
    if (row.empty()) continue;
    for (void* entry : row) list.Add(entry);
    list.Add(nullptr);
  }
}

CSize PresentScreen() { return CSize(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)); }

CMiniDockFrameWnd* MiniFrameOf(CDockBar* dock) {
  // Null for no dock bar and for one on a frame side, so callers use the result both as the test
  // for floating and as the frame to lay out.
  return dock && dock->m_bFloating ? dynamic_cast<CMiniDockFrameWnd*>(dock->GetParent()) : nullptr;
}

// The floating dock bars holding this frame's bars.
std::vector<CDockBar*> FloatingDockBars(const CPtrList& bars) {
  // The result is a separate vector with each dock bar once, though several bars may share it.
  // Callers destroy windows while walking it, which takes bars out of the frame's own list and
  // would upset a walk over that list.
  std::vector<CDockBar*> found;
  for (POSITION pos = bars.GetHeadPosition(); pos;) {
    auto* bar = static_cast<CControlBar*>(bars.GetNext(pos));
    CDockBar* dock = bar->m_pDockBar;
    if (dock && dock->m_bFloating && dock->m_hWnd && std::find(found.begin(), found.end(), dock) == found.end()) {
      found.push_back(dock);
    }
  }
  return found;
}

// Takes a bar out of the dock bar it is on; a floating frame left empty goes.
void LeaveDockBar(CControlBar* bar, BOOL keepPlace) {
  // The dock bar is remembered because RemoveControlBar clears the bar's m_pDockBar.
  CDockBar* old = bar->m_pDockBar;
  if (!old) return;
  old->RemoveControlBar(bar, keepPlace);
  if (CMiniDockFrameWnd* mini = MiniFrameOf(old)) {
    // Counts real bars only, so kept places do not hold an otherwise empty floating frame open.
    if (old->GetDockedCount() == 0) {
      // The bar leaves the frame's window first, so that it survives the frame.
      bar->SetParent(bar->m_pDockSite);
      // The mini frame deletes itself when its window goes, and the dock bar in it goes too, so
      // neither mini nor old may be touched after this call.
      mini->DestroyWindow();
    } else {
      mini->RecalcLayout();
    }
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// CControlBar

BEGIN_MESSAGE_MAP(CControlBar, CWnd)
  ON_WM_CREATE()
  ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
  ON_MESSAGE(WM_SIZEPARENT, OnSizeParent)
  ON_WM_DESTROY()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

CControlBar::~CControlBar() {
  // Both lists hold plain pointers. The bar takes itself out of them here so that neither the dock
  // bar nor the frame keeps an address of a dead object.
  if (m_pDockBar) m_pDockBar->RemoveControlBar(this);
  if (m_pDockSite) m_pDockSite->RemoveControlBar(this);
}

void CControlBar::AttachToDockSite(CWnd* pParentWnd) {
  if (!pParentWnd) return;
  // The parent may be the frame itself or a window within it; in the second case the nearest frame
  // above becomes the dock site. With no frame at all the bar is still owned by its parent but
  // stands in no frame's list.
  m_pDockSite = dynamic_cast<CFrameWnd*>(pParentWnd);
  if (!m_pDockSite) m_pDockSite = pParentWnd->GetParentFrame();
  // Commands and updates go to the window the bar was made in, wherever it docks or floats later.
  SetOwner(pParentWnd);
  if (m_pDockSite) m_pDockSite->AddControlBar(this);
  if (m_dwStyle & CBRS_TOOLTIPS) EnableToolTips(TRUE);
}

void CControlBar::SetBarStyle(DWORD dwStyle) {
  if (m_dwStyle == dwStyle) return;
  // The changed bits must be compared before m_dwStyle is overwritten, or a switch of the tooltip
  // bit would go unnoticed.
  const bool tips = ((m_dwStyle ^ dwStyle) & CBRS_TOOLTIPS) != 0;
  m_dwStyle = dwStyle;
  if (tips && m_hWnd) EnableToolTips((dwStyle & CBRS_TOOLTIPS) != 0);
  if (m_hWnd) Invalidate();
}

void CControlBar::EnableDocking(DWORD dwDockStyle) {
  // Only the permitted sides and the sharing of a floating frame are kept. A style of 0 still
  // makes the bar draggable, but then it finds no side to dock on and can only float.
  m_dwDockStyle = dwDockStyle & (CBRS_ALIGN_ANY | CBRS_FLOAT_MULTI);
  m_dockable = true;
  if (!m_pDockSite && m_hWnd) m_pDockSite = GetParentFrame();
}

CSize CControlBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz) {
  CRect rect;
  // The wish is the window's present size, or nothing without a window. With bStretch the length
  // becomes 32767, meaning as long as possible, and the caller cuts it to the room there is.
  if (m_hWnd) GetWindowRect(&rect);
  CSize size = rect.Size();
  if (bStretch) (bHorz ? size.cx : size.cy) = 32767;
  return size;
}

CSize CControlBar::CalcDynamicLayout(int nLength, DWORD dwMode) {
  // This base version ignores the length and only picks which flag decides the orientation:
  // LM_HORZDOCK for a plain docked request, LM_HORZ for the others. LayoutSize asks a vertical bar
  // with LM_VERTDOCK alone, so it arrives here and is measured upright.
  if (nLength == -1 && !(dwMode & (LM_MRUWIDTH | LM_COMMIT)) && (dwMode & (LM_HORZDOCK | LM_VERTDOCK))) {
    return CalcFixedLayout(dwMode & LM_STRETCH, (dwMode & LM_HORZDOCK) != 0);
  }
  return CalcFixedLayout(dwMode & LM_STRETCH, (dwMode & LM_HORZ) != 0);
}

CSize CControlBar::LayoutSize(BOOL bStretch, BOOL bHorz, int nAvailable) {
  CSize size = (m_dwStyle & CBRS_SIZE_DYNAMIC)
                   ? CalcDynamicLayout(-1, (bHorz ? LM_HORZ | LM_HORZDOCK : LM_VERTDOCK) | (bStretch ? LM_STRETCH : 0))
                   : CalcFixedLayout(bStretch, bHorz);
  // The reference points into size, so the clamp changes the result in place. Only the length is
  // cut: a stretched 32767 with 800 available becomes 800, while the thickness is merely kept from
  // going below zero.
  LONG& length = bHorz ? size.cx : size.cy;
  length = std::max(0, std::min(static_cast<int>(length), nAvailable));
  if (size.cx < 0) size.cx = 0;
  if (size.cy < 0) size.cy = 0;
  return size;
}

BOOL CControlBar::IsFloating() const { return m_pDockBar && m_pDockBar->m_bFloating; }

BOOL CControlBar::IsVisible() const {
  // A delayed change counts as if it had happened, ahead of the window's real style. Layout, menu
  // checks and saved records therefore agree with what the bar will be after the next idle update.
  if (m_nStateFlags & delayHide) return FALSE;
  if (m_nStateFlags & delayShow) return TRUE;
  return m_hWnd && (GetStyle() & WS_VISIBLE) != 0;
}

void CControlBar::ShowFlyBy(UINT nID) {
  // A message goes out only when the item changes, so pointer moves within one item cost nothing.
  // An id of 0 puts the idle text back.
  if (!(m_dwStyle & CBRS_FLYBY) || nID == m_nFlyBy) return;
  m_nFlyBy = nID;
  CFrameWnd* frame = m_pDockSite ? m_pDockSite : GetParentFrame();
  if (!frame) return;
  if (nID) {
    // The prompt stays until the pointer leaves the item or the bar.
    TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
    ::TrackMouseEvent(&track);
  }
  frame->SendMessage(WM_SETMESSAGESTRING, nID ? nID : AFX_IDS_IDLEMESSAGE, 0);
}

CFrameWnd* CControlBar::GetDockingFrame() const {
  // A floating bar answers with its mini frame, and any other with its dock site or, lacking one,
  // its parent frame.
  if (CMiniDockFrameWnd* mini = MiniFrameOf(m_pDockBar)) return mini;
  return m_pDockSite ? m_pDockSite : GetParentFrame();
}

int CControlBar::GripperWidth() const { return (m_dwStyle & CBRS_GRIPPER) && !IsFloating() ? 8 : 0; }

void CControlBar::DelayShow(BOOL bShow) {
  // Both flags are dropped first and one is set again only if the wish differs from the window's
  // present state. Hiding and then showing a visible bar before idle thus leaves nothing to do,
  // and asking for the present state cancels a pending change.
  m_nStateFlags &= ~(delayHide | delayShow);
  const bool visible = m_hWnd && (GetStyle() & WS_VISIBLE) != 0;
  if (bShow && !visible) m_nStateFlags |= delayShow;
  if (!bShow && visible) m_nStateFlags |= delayHide;
}

LRESULT CControlBar::OnIdleUpdateCmdUI(WPARAM wParam, LPARAM) {
  if (m_nStateFlags & (delayHide | delayShow)) {
    // The wish is read before the flags are cleared. They are cleared before the layout below,
    // which from then on goes by the window's real style.
    const BOOL show = (m_nStateFlags & delayShow) != 0;
    m_nStateFlags &= ~(delayHide | delayShow);
    ShowWindow(show ? SW_SHOWNOACTIVATE : SW_HIDE);
    // The layout that had the bar in it is redone: the mini frame for a floating bar, which also
    // hides or shows that frame, else the frame the bar belongs to.
    if (CMiniDockFrameWnd* mini = MiniFrameOf(m_pDockBar)) {
      mini->RecalcLayout();
    } else if (m_pDockSite) {
      m_pDockSite->RecalcLayout();
    }
  }
  // Hidden bars skip the update of their items; they catch up on an idle pass after they are
  // shown.
  if (!IsWindowVisible()) return 0;
  CWnd* owner = GetOwner();
  OnUpdateCmdUI(owner ? static_cast<CCmdTarget*>(owner) : this, static_cast<BOOL>(wParam));
  return 0;
}

int CControlBar::OnCreate(LPCREATESTRUCT) {
  // A click on a bar leaves the keyboard where it is, as the system's bars do: the toolkit gives the focus
  // on a click to the first window up from the bar that takes it, the frame, which passes it on to its
  // view.
  if (QWidget* widget = platform::ui::WidgetOf(m_hWnd)) widget->setFocusPolicy(Qt::NoFocus);
  return static_cast<int>(Default());
}

BOOL CControlBar::OnCommand(WPARAM wParam, LPARAM lParam) {
  // The handle is copied because the command's handler may destroy the bar. IsWindow on the copy
  // is asked below before members are used for the focus.
  const HWND bar = m_hWnd;
  BOOL handled = CWnd::OnCommand(wParam, lParam);
  // The bar's own handlers come first, and the owner gets only what they left. Since the owner is
  // the window the bar was made in, this works the same when the bar floats in a frame of its own.
  if (!handled) {
    CWnd* owner = GetOwner();
    handled = owner && owner->SendMessage(WM_COMMAND, wParam, lParam) != 0;
  }
  // A button of the bar has done its work: the keyboard it took with the click goes back to the frame the
  // bar serves, and from there to its view, so that the keys reach the document again. Where the button's
  // handler put the keyboard itself, it stays. The bar may be gone by now.
  if (HIWORD(wParam) == BN_CLICKED && lParam && ::IsWindow(bar)) {
    CWnd* focus = CWnd::GetFocus();
    // Focus moves only if it still sits on the very button that sent the click. If the handler
    // opened a window or focused another control, that choice stands.
    if (focus && focus->m_hWnd == reinterpret_cast<HWND>(lParam) && IsChild(focus)) {
      CWnd* site = m_pDockSite ? m_pDockSite->GetTopLevelParent() : GetTopLevelParent();
      // A disabled site, such as one behind a modal dialog, is not given the keyboard.
      if (site && site->IsWindowEnabled()) site->SetFocus();
    }
  }
  return handled;
}

BOOL CControlBar::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  // As with commands, the bar's own handling wins. Once an owner exists the notification counts as
  // handled, whatever the owner returned, and its answer is passed back in pResult.
  if (CWnd::OnNotify(wParam, lParam, pResult)) return TRUE;
  CWnd* owner = GetOwner();
  if (!owner) return FALSE;
  *pResult = owner->SendMessage(WM_NOTIFY, wParam, lParam);
  return TRUE;
}

LRESULT CControlBar::OnSizeParent(WPARAM wParam, LPARAM lParam) {
  // One step of the frame's layout: the bar cuts its strip from the shared free rectangle and
  // leaves the rest to the windows asked after it. In a free area of 800 by 600 a top bar 28 high
  // takes 0 to 28, free.top becomes 28 and sizeTotal.cy grows by 28.
  auto* layout = reinterpret_cast<AFX_SIZEPARENTPARAMS*>(lParam);
  // A hidden bar takes no room and leaves the free rectangle as it was, and so does a bar without
  // a side.
  if (!layout || !(GetStyle() & WS_VISIBLE)) return 0;
  const DWORD align = m_dwStyle & CBRS_ALIGN_ANY;
  if (!align) return 0;
  const bool horizontal = (align & CBRS_ORIENT_HORZ) != 0;
  RECT& free = layout->rect;
  const int available = horizontal ? free.right - free.left : free.bottom - free.top;
  CSize size = LayoutSize(layout->bStretch, horizontal, std::max(0, available));
  // Bars outside dock bars span their side.
  if (layout->bStretch) (horizontal ? size.cx : size.cy) = std::max(0, available);
  RECT place = free;
  if (align & CBRS_ALIGN_TOP) {
    // The strip is limited to what is still free, so in a very small window the free rectangle may
    // shrink to nothing but does not turn inside out.
    place.bottom = std::min(free.bottom, free.top + static_cast<LONG>(size.cy));
    free.top = place.bottom;
    layout->sizeTotal.cy += place.bottom - place.top;
  } else if (align & CBRS_ALIGN_BOTTOM) {
    place.top = std::max(free.top, free.bottom - static_cast<LONG>(size.cy));
    free.bottom = place.top;
    layout->sizeTotal.cy += place.bottom - place.top;
  } else if (align & CBRS_ALIGN_LEFT) {
    place.right = std::min(free.right, free.left + static_cast<LONG>(size.cx));
    free.left = place.right;
    layout->sizeTotal.cx += place.right - place.left;
  } else {
    place.left = std::max(free.left, free.right - static_cast<LONG>(size.cx));
    free.right = place.left;
    layout->sizeTotal.cx += place.right - place.left;
  }
  // Without stretching, the window is only as long as the bar wants. The whole strip has already
  // been taken from the free area, so the rest of it stays unused by other windows.
  if (horizontal) place.right = place.left + std::min(static_cast<LONG>(size.cx), place.right - place.left);
  if (!horizontal) place.bottom = place.top + std::min(static_cast<LONG>(size.cy), place.bottom - place.top);
  // A non-zero wParam means the frame only wants the measure: the rectangle and the total are
  // updated but no window moves.
  if (!wParam) MoveWindow(&place);
  return 0;
}

void CControlBar::OnDestroy() {
  // Runs while the window still exists, so the lists are cleaned before its handle and id are
  // gone.
  if (m_pDockBar) {
    m_pDockBar->RemoveControlBar(this);
    m_pDockBar = nullptr;
  }
  if (m_pDockSite) m_pDockSite->RemoveControlBar(this);
  // The frame may go before this object; a window made again attaches anew.
  m_pDockSite = nullptr;
  CWnd::OnDestroy();
}

void CControlBar::PostNcDestroy() {
  // Nothing may use the object after this. The dock bars a frame makes in EnableDocking set
  // m_bAutoDelete and are freed here, as no one else holds them for deletion.
  if (m_bAutoDelete) delete this;
}

void CControlBar::OnLButtonDown(UINT nFlags, CPoint point) {
  // Bars not enabled for docking, bars without a dock site and the dock bars themselves pass the
  // click on and do not start a drag.
  if (!m_dockable || !m_pDockSite || IsDockBar()) {
    CWnd::OnLButtonDown(nFlags, point);
    return;
  }
  m_dragging = true;
  m_dragOffset = point;
  // The capture brings the release to this bar even when the pointer is far outside it. The bar
  // does not follow the pointer meanwhile; OnLButtonUp does the whole move.
  SetCapture();
}

void CControlBar::OnLButtonUp(UINT nFlags, CPoint point) {
  if (!m_dragging) {
    CWnd::OnLButtonUp(nFlags, point);
    return;
  }
  m_dragging = false;
  if (GetCapture() == this) ReleaseCapture();
  CPoint screen = point;
  ClientToScreen(&screen);
  CRect rect;
  GetWindowRect(&rect);
  // The bar's rectangle is shifted by the distance from press to release, both in screen
  // coordinates. Pressed at (105, 55) and released at (305, 255), a bar at (100, 50) is taken as
  // dropped at (300, 250).
  CPoint grab = m_dragOffset;
  ClientToScreen(&grab);
  rect.OffsetRect(screen.x - grab.x, screen.y - grab.y);
  CFrameWnd* site = m_pDockSite;
  // Dropped on (or close beside) a dock bar the bar may use: it docks there, at the place dropped.
  for (const auto& d : kDockBars) {
    if (!(m_dwDockStyle & d.side)) continue;
    auto* dock = dynamic_cast<CDockBar*>(site->GetControlBar(d.id));
    if (!dock || !dock->m_hWnd) continue;
    CRect area;
    dock->GetWindowRect(&area);
    if (d.side & CBRS_ORIENT_HORZ) {
      // The slack goes across the dock bar, not along it. An empty dock bar has no thickness, so
      // the 16 pixels on either side are what makes it a target at all: a strip 32 pixels wide.
      area.InflateRect(0, kDockSlack);
    } else {
      area.InflateRect(kDockSlack, 0);
    }
    if (area.PtInRect(screen)) {
      // The first permitted dock bar under the pointer takes the bar, in the order top, bottom,
      // left, right, which settles corners where two areas overlap.
      site->DockControlBar(this, dock, &rect);
      return;
    }
  }
  // Elsewhere it floats, keeping its orientation.
  const DWORD orientation = (m_dwStyle & CBRS_ORIENT_VERT) && !(m_dwStyle & CBRS_ORIENT_HORZ) ? CBRS_ALIGN_LEFT
                                                                                              : CBRS_ALIGN_TOP;
  site->FloatControlBar(this, rect.TopLeft(), orientation);
}

// ---------------------------------------------------------------------------------------------------------
// CDockBar

BEGIN_MESSAGE_MAP(CDockBar, CControlBar)
  ON_MESSAGE(WM_SIZEPARENT, OnSizeParent)
  ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

namespace {
// Dock bars and floating frames show the button face between their bars.
BOOL EraseWithButtonFace(CWnd* wnd, CDC* pDC) {
  // Painting the whole client area and returning TRUE tells the system that the background is
  // done.
  CRect client;
  wnd->GetClientRect(&client);
  pDC->FillSolidRect(&client, GetSysColor(COLOR_BTNFACE));
  return TRUE;
}
}  // namespace

BOOL CDockBar::OnEraseBkgnd(CDC* pDC) { return EraseWithButtonFace(this, pDC); }

CDockBar::CDockBar(BOOL bFloating) : m_bFloating(bFloating) {}

CDockBar::~CDockBar() {
  for (INT_PTR i = 0; i < m_arrBars.GetSize(); ++i) {
    // Bars may outlive the dock bar. Their pointer back is cleared, but only where it still names
    // this one, so that their own destructors do not call into a dead object.
    if (CControlBar* bar = BarOf(m_arrBars[i]); bar && bar->m_pDockBar == this) bar->m_pDockBar = nullptr;
  }
}

BOOL CDockBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID) {
  // The style word carries two things: the CBRS bits stay in m_dwStyle, where IsHorzDock and the
  // layout look for the side, and the remaining bits go to the window. The window starts with no
  // size and gets one from the first layout.
  m_dwStyle = dwStyle & CBRS_ALL;
  if (!CWnd::CreateEx(0, nullptr, "", (dwStyle & ~CBRS_ALL) | WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                      CRect(0, 0, 0, 0), pParentWnd, nID)) {
    return FALSE;
  }
  // Only dock bars on a frame's sides enter the frame's list. A floating one stays out, so
  // GetDockState writes no record for it; its mini frame sets m_pDockSite directly.
  if (!m_bFloating) AttachToDockSite(pParentWnd);
  return TRUE;
}

int CDockBar::FindBar(const CControlBar* pBar) const {
  // The index is into the flat list, row ends and kept places included, so it can be used directly
  // to replace or remove the entry. A bar that is not here gives -1.
  for (INT_PTR i = 0; i < m_arrBars.GetSize(); ++i) {
    if (m_arrBars[i] == pBar) return static_cast<int>(i);
  }
  return -1;
}

int CDockBar::GetDockedCount() const {
  int count = 0;
  for (INT_PTR i = 0; i < m_arrBars.GetSize(); ++i) count += BarOf(m_arrBars[i]) ? 1 : 0;
  return count;
}

int CDockBar::GetDockedVisibleCount() const {
  int count = 0;
  for (INT_PTR i = 0; i < m_arrBars.GetSize(); ++i) {
    // Goes by IsVisible, so a bar about to be hidden no longer counts and a mini frame with no
    // other bar disappears.
    if (CControlBar* bar = BarOf(m_arrBars[i]); bar && bar->IsVisible()) ++count;
  }
  return count;
}

void CDockBar::RemoveControlBar(CControlBar* pBar, BOOL bKeepPlace) {
  const int index = FindBar(pBar);
  if (index < 0) return;
  // The id comes from the window, so a bar without one can leave no place behind. Ids of 0 or
  // above 0xFFFF are refused as well, since they would read as a row end or a pointer.
  const UINT id = pBar->m_hWnd ? static_cast<UINT>(pBar->GetDlgCtrlID()) : 0;
  if (bKeepPlace && id != 0 && id < 0x10000) {
    m_arrBars[index] = PlaceholderOf(id);
  } else {
    m_arrBars.RemoveAt(index);
  }
  // Splitting and joining again tidies the list: removing A from A, null, B, null leaves null, B,
  // null, which becomes B, null.
  JoinRows(SplitRows(m_arrBars), m_arrBars);
  if (pBar->m_pDockBar == this) pBar->m_pDockBar = nullptr;
}

void CDockBar::DockControlBar(CControlBar* pBar, LPCRECT lpRect) {
  // There are three ways to a place, tried in order: by the dropped rectangle on a side dock bar,
  // by the place the bar kept while floating, or in a new last row. The first discards a kept
  // place; the others leave the bars already here in their order.
  RowList rows = SplitRows(m_arrBars);
  // The bar is taken out first, so docking it again on the same dock bar moves it instead of
  // listing it twice. A row this empties is dropped by JoinRows, but until then row indexes stay
  // stable.
  for (auto& row : rows) row.erase(std::remove(row.begin(), row.end(), static_cast<void*>(pBar)), row.end());
  void* const place = PlaceholderOf(static_cast<UINT>(pBar->GetDlgCtrlID()));
  const bool horizontal = IsHorzDock() != FALSE;
  bool placed = false;
  if (lpRect && !m_bFloating) {
    // The row the rectangle's middle falls in (by the rows' present places), else a new row before the
    // first or after the last.
    for (auto& row : rows) row.erase(std::remove(row.begin(), row.end(), place), row.end());
    CRect self;
    GetWindowRect(&self);
    // The rectangle's middle across the rows chooses the row, and its near edge along them chooses
    // the position. Both are measured from the dock bar's own corner.
    const int across = horizontal ? (lpRect->top + lpRect->bottom) / 2 - self.top
                                  : (lpRect->left + lpRect->right) / 2 - self.left;
    const int along = horizontal ? lpRect->left - self.left : lpRect->top - self.top;
    // The dropped position is kept as a wish, which Rows honours at each layout as far as the
    // neighbours allow. Only the coordinate along the row has a meaning.
    pBar->m_ptDockPos = horizontal ? CPoint(std::max(0, along), 0) : CPoint(0, std::max(0, along));
    size_t target = rows.size();
    bool before = false;
    for (size_t r = 0; r < rows.size(); ++r) {
      // Starts as an impossible range that each visible bar widens. A row showing nothing keeps
      // low above high and is skipped, as it has no place on the screen to compare with.
      int low = 1 << 30, high = -(1 << 30);
      for (void* entry : rows[r]) {
        CControlBar* bar = BarOf(entry);
        if (!bar || !bar->IsVisible()) continue;
        CRect rect;
        bar->GetWindowRect(&rect);
        low = std::min(low, static_cast<int>(horizontal ? rect.top - self.top : rect.left - self.left));
        high = std::max(high, static_cast<int>(horizontal ? rect.bottom - self.top : rect.right - self.left));
      }
      if (low > high) continue;
      // With rows at 0 to 26 and 26 to 52, a middle at 30 passes the first row and lands in the
      // second, -5 opens a new row before the first, and 60 matches none and opens one after the
      // last.
      if (across < low) {
        target = r;
        before = true;
        break;
      }
      if (across < high) {
        target = r;
        break;
      }
    }
    if (target == rows.size() || before) {
      rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(target), std::vector<void*>{pBar});
    } else {
      // In the row by the places of its bars.
      auto& row = rows[target];
      size_t at = row.size();
      for (size_t i = 0; i < row.size(); ++i) {
        CControlBar* bar = BarOf(row[i]);
        if (!bar) continue;
        CRect rect;
        bar->GetWindowRect(&rect);
        // The bar goes before the first one that starts further along, else at the end of the row.
        // Kept places are passed over because they have no rectangle.
        if (along < (horizontal ? rect.left - self.left : rect.top - self.top)) {
          at = i;
          break;
        }
      }
      row.insert(row.begin() + static_cast<std::ptrdiff_t>(at), pBar);
    }
    placed = true;
  }
  if (!placed) {
    for (auto& row : rows) {
      auto it = std::find(row.begin(), row.end(), place);
      if (it != row.end()) {
        // The place it kept while it floated.
        *it = pBar;
        placed = true;
        break;
      }
    }
  }
  if (!placed) {
    // A coordinate of -1 means no wish: Rows then sets the bar directly after the one before it.
    pBar->m_ptDockPos = CPoint(-1, -1);
    rows.push_back(std::vector<void*>{pBar});
  }
  JoinRows(rows, m_arrBars);
  if (pBar->GetParent() != this) pBar->SetParent(this);
  pBar->m_pDockBar = this;
  // The bar takes over the dock bar's side as its alignment. On a floating dock bar it takes the
  // side remembered from floating, or the top when none is set, so that its orientation survives
  // there.
  DWORD style = pBar->GetBarStyle() & ~(CBRS_ALIGN_ANY | CBRS_FLOATING);
  style |= m_bFloating ? (CBRS_FLOATING | (pBar->m_dwMRUFloatStyle & CBRS_ALIGN_ANY ? pBar->m_dwMRUFloatStyle & CBRS_ALIGN_ANY
                                                                                    : CBRS_ALIGN_TOP))
                       : (m_dwStyle & CBRS_ALIGN_ANY);
  pBar->SetBarStyle(style);
}

CSize CDockBar::BarSize(CControlBar* pBar, int nLength) {
  if (m_bFloating) {
    // Upright only if the vertical bits are set without the horizontal ones, so a bar with no
    // alignment at all counts as horizontal. A floating dynamic bar is asked for its last used
    // width; the length given is ignored here.
    const bool horizontal = !(pBar->GetBarStyle() & CBRS_ORIENT_VERT) || (pBar->GetBarStyle() & CBRS_ORIENT_HORZ);
    if (pBar->GetBarStyle() & CBRS_SIZE_DYNAMIC) return pBar->CalcDynamicLayout(0, LM_MRUWIDTH | (horizontal ? LM_HORZ : 0));
    return pBar->CalcFixedLayout(FALSE, horizontal);
  }
  // A bar on a dock bar is asked for its docked size without LM_STRETCH, as the framework asks it: the
  // stretch is for bars that sit on a side of the frame by themselves.
  return pBar->LayoutSize(FALSE, IsHorzDock(), nLength);
}

CSize CDockBar::Rows(int nLength, bool place) {
  // Measuring and placing share this one pass, so the size a dock bar claims always fits the
  // positions it then gives out. With place false nothing moves.
  const bool horizontal = IsHorzDock() != FALSE;
  int across = 0, longest = 0;
  for (const auto& row : SplitRows(m_arrBars)) {
    // A floating dock bar stacks its bars, one a row, each as long as it wants.
    int thickness = 0, along = 0;
    struct Placed {
      CControlBar* bar;
      int along;
      CSize size;
    };
    std::vector<Placed> placed;
    for (void* entry : row) {
      CControlBar* bar = BarOf(entry);
      if (!bar || !bar->m_hWnd) continue;
      // A hidden bar takes no room on its row; a row of hidden bars takes none.
      if (!bar->IsVisible()) continue;
      // Each bar may be at most as long as what its predecessors left of the row.
      const CSize size = BarSize(bar, std::max(0, nLength - along));
      const int wish = horizontal ? bar->m_ptDockPos.x : bar->m_ptDockPos.y;
      int at = along;
      // The wished position gives way twice: the bar is pulled back to end inside the row and
      // pushed on past the bar before it. In a row of 800 whose first bar ends at 100, a bar 200
      // long wishing for 700 stands at 600, and one wishing for 50 stands at 100.
      if (wish >= 0 && !m_bFloating) at = std::max(along, std::min(wish, nLength - static_cast<int>(horizontal ? size.cx : size.cy)));
      placed.push_back({bar, at, size});
      along = at + static_cast<int>(horizontal ? size.cx : size.cy);
      thickness = std::max(thickness, static_cast<int>(horizontal ? size.cy : size.cx));
    }
    if (along == 0 && thickness == 0) continue;
    if (place) {
      for (const Placed& p : placed) {
        if (horizontal) {
          p.bar->SetWindowPos(nullptr, p.along, across, p.size.cx, p.size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
        } else {
          p.bar->SetWindowPos(nullptr, across, p.along, p.size.cx, p.size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
        }
      }
    }
    across += thickness;
    longest = std::max(longest, along);
  }
  // A floating dock bar reports the size its bars need, which sets the mini frame's size. One on a
  // frame side reports the full length it was given, and only its thickness depends on the bars.
  if (m_bFloating) return CSize(longest, across);
  return horizontal ? CSize(nLength, across) : CSize(across, nLength);
}

CSize CDockBar::CalcFixedLayout(BOOL bStretch, BOOL) {
  CRect parent;
  if (GetParent()) GetParent()->GetClientRect(&parent);
  // Both parameters are ignored. A floating dock bar sets no limit on length, hence 32767, while
  // one on a side measures with its parent's present client size.
  const int length = m_bFloating ? 32767 : (IsHorzDock() ? parent.Width() : parent.Height());
  return Rows(length, false);
}

void CDockBar::PlaceBars(int nLength) { Rows(nLength, true); }

LRESULT CDockBar::OnSizeParent(WPARAM wParam, LPARAM lParam) {
  auto* layout = reinterpret_cast<AFX_SIZEPARENTPARAMS*>(lParam);
  // Floating dock bars are sized by their mini frame and take no part in a frame's layout.
  if (!layout || m_bFloating) return 0;
  RECT& free = layout->rect;
  const bool horizontal = IsHorzDock() != FALSE;
  const int length = std::max(0, static_cast<int>(horizontal ? free.right - free.left : free.bottom - free.top));
  // The rows are only measured here, as the thickness decides the strip. They are placed after the
  // window has moved.
  const CSize size = Rows(length, false);
  RECT place = free;
  const DWORD side = m_dwStyle & CBRS_ALIGN_ANY;
  if (side & CBRS_ALIGN_TOP) {
    // The strip comes off the free rectangle at this dock bar's side, limited to what is left. An
    // empty dock bar takes a strip of no thickness.
    place.bottom = std::min(free.bottom, free.top + static_cast<LONG>(size.cy));
    free.top = place.bottom;
  } else if (side & CBRS_ALIGN_BOTTOM) {
    place.top = std::max(free.top, free.bottom - static_cast<LONG>(size.cy));
    free.bottom = place.top;
  } else if (side & CBRS_ALIGN_LEFT) {
    place.right = std::min(free.right, free.left + static_cast<LONG>(size.cx));
    free.left = place.right;
  } else {
    place.left = std::max(free.left, free.right - static_cast<LONG>(size.cx));
    free.right = place.left;
  }
  if (horizontal) {
    layout->sizeTotal.cy += place.bottom - place.top;
  } else {
    layout->sizeTotal.cx += place.right - place.left;
  }
  if (!wParam) {
    // An empty dock bar keeps a line's place, so that bars can be dropped on it.
    if (!IsWindowVisible()) ShowWindow(SW_SHOWNOACTIVATE);
    MoveWindow(&place);
    // Bars are positioned relative to the dock bar, with the same length as in the measure above,
    // so both passes reach the same rows.
    Rows(length, true);
  }
  return 0;
}

// ---------------------------------------------------------------------------------------------------------
// CMiniDockFrameWnd

BEGIN_MESSAGE_MAP(CMiniDockFrameWnd, CFrameWnd)
  ON_WM_CLOSE()
  ON_WM_SIZE()
  ON_WM_NCHITTEST()
  ON_WM_SIZING()
  ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CMiniDockFrameWnd::CMiniDockFrameWnd() = default;

BOOL CMiniDockFrameWnd::OnEraseBkgnd(CDC* pDC) { return EraseWithButtonFace(this, pDC); }

BOOL CMiniDockFrameWnd::Create(CFrameWnd* pParent, DWORD) {
  // A popup of the parent frame with a starting size that the first RecalcLayout replaces. The
  // style parameter has no influence.
  if (!CFrameWnd::Create(nullptr, "", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, CRect(0, 0, 100, 60), pParent,
                         nullptr, WS_EX_TOOLWINDOW)) {
    return FALSE;
  }
  if (!m_wndDockBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP, AFX_IDW_DOCKBAR_FLOAT)) {
    // This also deletes the object through PostNcDestroy, so only the result may be returned
    // afterwards. After a failed Create the caller must drop its pointer.
    DestroyWindow();
    return FALSE;
  }
  // A floating dock bar does not attach itself to a site, so the frame it serves is set by hand.
  m_wndDockBar.m_pDockSite = pParent;
  return TRUE;
}

// The object belongs to its window and must be made with new, as FloatControlBar does. Destroying
// the window frees the frame and the dock bar inside it.
void CMiniDockFrameWnd::PostNcDestroy() { delete this; }

void CMiniDockFrameWnd::RecalcLayout(BOOL) {
  if (!m_hWnd || !m_wndDockBar.m_hWnd) return;
  // With no bar to show, the frame hides but lives on, and a later call shows it again once a bar
  // is visible.
  if (m_wndDockBar.GetDockedVisibleCount() == 0) {
    if (IsWindowVisible()) ShowWindow(SW_HIDE);
    return;
  }
  // The caption is the first bar's window text.
  for (INT_PTR i = 0; i < m_wndDockBar.m_arrBars.GetSize(); ++i) {
    if (CControlBar* bar = BarOf(m_wndDockBar.m_arrBars[i]); bar && bar->IsVisible()) {
      CString text, caption;
      bar->GetWindowText(text);
      GetWindowText(caption);
      if (text != caption) SetWindowText(text.GetString());
      break;
    }
  }
  const CSize size = m_wndDockBar.CalcFixedLayout(FALSE, TRUE);
  CRect window, client;
  GetWindowRect(&window);
  GetClientRect(&client);
  // Works from the bars outward: their size, an edge on both sides, and the window's own border,
  // taken as the present difference between window and client. For bars 200 wide in a window 16
  // wider than its client, that is 216 plus twice kEdge.
  const int width = size.cx + 2 * kEdge + (window.Width() - client.Width());
  const int height = size.cy + 2 * kEdge + (window.Height() - client.Height());
  // Resizing sends WM_SIZE, and OnSize calls this method again. The inner call finds the size
  // already right, so the comparison is what ends the recursion.
  if (window.Width() != width || window.Height() != height) {
    SetWindowPos(nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  m_wndDockBar.MoveWindow(kEdge, kEdge, size.cx, size.cy);
  m_wndDockBar.PlaceBars(size.cx);
  if (!IsWindowVisible()) ShowWindow(SW_SHOWNOACTIVATE);
}

void CMiniDockFrameWnd::OnSize(UINT nType, int, int) {
  if (nType != SIZE_MINIMIZED) RecalcLayout();
}

void CMiniDockFrameWnd::OnClose() {
  // Closing a floating frame hides its bars; the frame stays for them.
  std::vector<CControlBar*> bars;
  // The bars are gathered first because hiding one runs layouts. The base handler is not called,
  // since it would destroy the window.
  for (INT_PTR i = 0; i < m_wndDockBar.m_arrBars.GetSize(); ++i) {
    if (CControlBar* bar = BarOf(m_wndDockBar.m_arrBars[i])) bars.push_back(bar);
  }
  for (CControlBar* bar : bars) {
    if (bar->m_pDockSite) {
      // Going through the site redoes its layout along with that of this frame. A bar without a
      // site is just hidden, and the final RecalcLayout accounts for it.
      bar->m_pDockSite->ShowControlBar(bar, FALSE, FALSE);
    } else {
      bar->ShowWindow(SW_HIDE);
    }
  }
  RecalcLayout();
}

namespace {
CControlBar* SizableBar(const CDockBar& dock) {
  // Picks the first visible bar that can change shape. It alone decides whether the frame can be
  // resized by its edges, and OnSizing asks it for the size.
  for (INT_PTR i = 0; i < dock.m_arrBars.GetSize(); ++i) {
    CControlBar* bar = BarOf(dock.m_arrBars[i]);
    if (bar && bar->IsVisible() && (bar->GetBarStyle() & CBRS_SIZE_DYNAMIC)) return bar;
  }
  return nullptr;
}
}  // namespace

LRESULT CMiniDockFrameWnd::OnNcHitTest(CPoint point) {
  // The kEdge margin around the dock bar lies in the client area but is reported as a border, so
  // it can be dragged. Left and right are tested first and therefore also take the corners of that
  // margin.
  if (SizableBar(m_wndDockBar)) {
    CPoint client = point;
    ScreenToClient(&client);
    CRect rect;
    GetClientRect(&rect);
    if (rect.PtInRect(client)) {
      if (client.x < kEdge) return HTLEFT;
      if (client.x >= rect.right - kEdge) return HTRIGHT;
      if (client.y < kEdge) return HTTOP;
      if (client.y >= rect.bottom - kEdge) return HTBOTTOM;
    }
  }
  return CFrameWnd::OnNcHitTest(point);
}

void CMiniDockFrameWnd::OnSizing(UINT fwSide, LPRECT pRect) {
  CControlBar* bar = SizableBar(m_wndDockBar);
  if (!bar || !pRect) {
    CFrameWnd::OnSizing(fwSide, pRect);
    return;
  }
  CRect window, client;
  GetWindowRect(&window);
  GetClientRect(&client);
  // The total that lies around the bars: window border plus both edges. It is taken off the
  // proposed rectangle to get the bar's share and added back to the bar's answer.
  const int frameX = window.Width() - client.Width() + 2 * kEdge;
  const int frameY = window.Height() - client.Height() + 2 * kEdge;
  // Only a plain top or bottom drag gives a height. Corners go by width, because the bar derives
  // one dimension from the other and cannot follow both.
  const bool vertical = fwSide == WMSZ_TOP || fwSide == WMSZ_BOTTOM;
  const bool horizontalBar = !(bar->GetBarStyle() & CBRS_ORIENT_VERT) || (bar->GetBarStyle() & CBRS_ORIENT_HORZ);
  const int length = vertical ? (pRect->bottom - pRect->top) - frameY : (pRect->right - pRect->left) - frameX;
  // The bar chooses the nearest shape it accepts, so the frame snaps between its layouts.
  // LM_COMMIT tells it that the length is to be kept, and LM_LENGTHY that the length is a height.
  const CSize size = bar->CalcDynamicLayout(std::max(0, length),
                                            LM_COMMIT | (vertical ? LM_LENGTHY : 0) | (horizontalBar ? LM_HORZ : 0));
  const int width = size.cx + frameX, height = size.cy + frameY;
  // The side opposite the dragged one stays where it is. Dragging the left edge with right at 500
  // and a resulting width of 200 puts left at 300.
  if (fwSide == WMSZ_LEFT || fwSide == WMSZ_TOPLEFT || fwSide == WMSZ_BOTTOMLEFT) {
    pRect->left = pRect->right - width;
  } else {
    pRect->right = pRect->left + width;
  }
  if (fwSide == WMSZ_TOP || fwSide == WMSZ_TOPLEFT || fwSide == WMSZ_TOPRIGHT) {
    pRect->top = pRect->bottom - height;
  } else {
    pRect->bottom = pRect->top + height;
  }
}

// ---------------------------------------------------------------------------------------------------------
// The frame's side

void CFrameWnd::AddControlBar(CControlBar* pBar) {
  // A bar is listed once however often it attaches, so it is laid out and saved once.
  if (pBar && !m_listControlBars.Find(pBar)) m_listControlBars.AddTail(pBar);
}

void CFrameWnd::RemoveControlBar(CControlBar* pBar) {
  if (POSITION pos = m_listControlBars.Find(pBar)) m_listControlBars.RemoveAt(pos);
}

void CFrameWnd::ForgetControlBars() {
  for (POSITION pos = m_listControlBars.GetHeadPosition(); pos;) {
    auto* bar = static_cast<CControlBar*>(m_listControlBars.GetNext(pos));
    // Bars that outlive the frame must not call it when they are destroyed, so each loses its
    // pointer to it before the list is emptied.
    if (bar->m_pDockSite == this) bar->m_pDockSite = nullptr;
  }
  m_listControlBars.RemoveAll();
}

void CFrameWnd::DestroyFloatingFrames() {
  // Works on a copied list because each frame destroyed takes its bars out of m_listControlBars.
  for (CDockBar* dock : FloatingDockBars(m_listControlBars)) {
    if (CMiniDockFrameWnd* mini = MiniFrameOf(dock)) mini->DestroyWindow();
  }
}

void CFrameWnd::UpdateFloatingBars(WPARAM wParam) {
  for (CDockBar* dock : FloatingDockBars(m_listControlBars)) {
    // Floating frames are popups and not children of this frame, so an idle message sent down its
    // child windows does not reach their bars and has to be sent here.
    if (CMiniDockFrameWnd* mini = MiniFrameOf(dock)) mini->SendMessageToDescendants(WM_IDLEUPDATECMDUI, wParam, 0, TRUE);
  }
}

void CFrameWnd::EnableDocking(DWORD dwDockStyle) {
  for (const auto& d : kDockBars) {
    // Sides that already have a dock bar are passed over, so further calls only add missing sides.
    // Create attaches the new dock bar to the frame's list, where GetControlBar finds it.
    if (!(dwDockStyle & d.side) || GetControlBar(d.id)) continue;
    auto* dock = new CDockBar;
    dock->m_bAutoDelete = TRUE;
    if (!dock->Create(this, WS_CHILD | WS_VISIBLE | d.side, d.id)) delete dock;
  }
}

CControlBar* CFrameWnd::GetControlBar(UINT nID) {
  for (POSITION pos = m_listControlBars.GetHeadPosition(); pos;) {
    auto* bar = static_cast<CControlBar*>(m_listControlBars.GetNext(pos));
    // The frame's own list comes first and includes bars that float, which a search among the
    // frame's children would miss.
    if (bar->m_hWnd && static_cast<UINT>(bar->GetDlgCtrlID()) == nID) return bar;
  }
  // Bars made without the frame knowing (a child with the id).
  for (CWnd* child = GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
    // The search stops at the first child with the id. If that child is not a control bar, the
    // answer is null.
    if (static_cast<UINT>(child->GetDlgCtrlID()) == nID) return dynamic_cast<CControlBar*>(child);
  }
  return nullptr;
}

void CFrameWnd::DockControlBar(CControlBar* pBar, UINT nDockBarID, LPCRECT lpRect) {
  if (!pBar) return;
  CDockBar* dock = nullptr;
  for (const auto& d : kDockBars) {
    // An id of 0 means the first side the bar permits that has a dock bar, in table order: a bar
    // for left and right goes left. If nothing fits, dock stays null and the other overload
    // returns without a change.
    if ((nDockBarID == 0 || nDockBarID == d.id) && (pBar->m_dwDockStyle & d.side)) {
      dock = dynamic_cast<CDockBar*>(GetControlBar(d.id));
      if (dock) break;
    }
  }
  DockControlBar(pBar, dock, lpRect);
}

void CFrameWnd::DockControlBar(CControlBar* pBar, CDockBar* pDockBar, LPCRECT lpRect) {
  if (!pBar || !pBar->m_hWnd || !pDockBar || !pDockBar->m_hWnd) return;
  if (pDockBar->m_bFloating) {
    // Only bars that float together share a floating frame.
    if (!(pBar->m_dwDockStyle & CBRS_FLOAT_MULTI)) return;
  } else if (!(pBar->m_dwDockStyle & SideOfDockBar(static_cast<UINT>(pDockBar->GetDlgCtrlID())))) {
    // The bar's permitted sides are binding even when the caller names a dock bar.
    return;
  }
  if (!pBar->m_pDockSite) pBar->m_pDockSite = this;
  // The bar leaves its former dock bar without keeping a place, as it is settling somewhere else.
  // On the same dock bar it stays listed, and DockControlBar moves it.
  if (pBar->m_pDockBar != pDockBar) LeaveDockBar(pBar, FALSE);
  pDockBar->DockControlBar(pBar, lpRect);
  if (!pDockBar->m_bFloating) {
    // A place kept on another dock bar is given up.
    for (const auto& d : kDockBars) {
      auto* other = dynamic_cast<CDockBar*>(GetControlBar(d.id));
      if (!other || other == pDockBar) continue;
      const int found = [&] {
        // A bar floated off the top leaves its id there. If it is then docked on the left, that
        // entry has to go, or the top would hold a place for a bar that lives elsewhere.
        for (INT_PTR i = 0; i < other->m_arrBars.GetSize(); ++i) {
          if (other->m_arrBars[i] == PlaceholderOf(static_cast<UINT>(pBar->GetDlgCtrlID()))) return static_cast<int>(i);
        }
        return -1;
      }();
      if (found >= 0) {
        other->m_arrBars.RemoveAt(found);
        JoinRows(SplitRows(other->m_arrBars), other->m_arrBars);
      }
    }
    pBar->m_uMRUDockID = static_cast<UINT>(pDockBar->GetDlgCtrlID());
  }
  // A mini frame adjusts to its new bar first, then the main frame is laid out without or with it.
  if (CMiniDockFrameWnd* mini = MiniFrameOf(pDockBar)) mini->RecalcLayout();
  RecalcLayout();
}

void CFrameWnd::FloatControlBar(CControlBar* pBar, CPoint point, DWORD dwStyle) {
  if (!pBar || !pBar->m_hWnd) return;
  if (!pBar->m_pDockSite) pBar->m_pDockSite = this;
  CDockBar* old = pBar->m_pDockBar;
  // The last docked place is recorded while the bar is still docked; after it has left, neither
  // the id nor the rectangle could be read. The rectangle is in screen coordinates.
  if (old && !old->m_bFloating) {
    pBar->m_uMRUDockID = static_cast<UINT>(old->GetDlgCtrlID());
    pBar->GetWindowRect(&pBar->m_rectMRUDockPos);
  }
  CMiniDockFrameWnd* mini = nullptr;
  if (pBar->m_dwDockStyle & CBRS_FLOAT_MULTI) {
    // A floating frame of other such bars under the point takes this one too.
    for (CDockBar* dock : FloatingDockBars(m_listControlBars)) {
      CMiniDockFrameWnd* candidate = MiniFrameOf(dock);
      // The bar's own frame and hidden ones are no targets.
      if (!candidate || dock == old || !candidate->IsWindowVisible()) continue;
      CControlBar* first = nullptr;
      for (INT_PTR i = 0; i < dock->m_arrBars.GetSize() && !first; ++i) first = BarOf(dock->m_arrBars[i]);
      CRect rect;
      candidate->GetWindowRect(&rect);
      // The first bar in the frame speaks for the others: it must allow sharing too, and the point
      // must lie within the frame's window.
      if (first && (first->m_dwDockStyle & CBRS_FLOAT_MULTI) && rect.PtInRect(point)) {
        mini = candidate;
        break;
      }
    }
  }
  pBar->m_dwMRUFloatStyle = dwStyle & CBRS_ALIGN_ANY;
  pBar->m_ptMRUFloatPos = point;
  // With no other bar in the frame there is no need to destroy it and make a new one. The bar
  // keeps its parent and its entry in the list.
  if (!mini && old && old->m_bFloating && old->GetDockedCount() == 1) {
    // Alone in its floating frame: the frame moves.
    mini = MiniFrameOf(old);
    pBar->SetBarStyle((pBar->GetBarStyle() & ~CBRS_ALIGN_ANY) | CBRS_FLOATING | (dwStyle & CBRS_ALIGN_ANY));
    mini->SetWindowPos(nullptr, point.x, point.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    mini->RecalcLayout();
    RecalcLayout();
    return;
  }
  const bool fresh = mini == nullptr;
  if (fresh) {
    mini = new CMiniDockFrameWnd;
    if (!mini->Create(this, pBar->GetBarStyle())) return;  // the frame deleted itself
    mini->SetWindowPos(nullptr, point.x, point.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // Coming off a side dock bar, the bar leaves its id behind to return to; coming out of a
  // floating frame it leaves nothing. This may destroy the old floating frame, so old must not be
  // used after it.
  if (old && old != &mini->m_wndDockBar) LeaveDockBar(pBar, !old->m_bFloating);
  // Without a rectangle the bar gets a new last row, which is how a shared floating frame stacks
  // its bars.
  mini->m_wndDockBar.DockControlBar(pBar, nullptr);
  mini->RecalcLayout();
  RecalcLayout();
}

void CFrameWnd::ShowControlBar(CControlBar* pBar, BOOL bShow, BOOL bDelay) {
  if (!pBar || !pBar->m_hWnd) return;
  if (bDelay) {
    // Only the wish is noted; the window changes at the next idle update, so several changes in a
    // row end in one layout.
    pBar->DelayShow(bShow);
    DelayRecalcLayout();
    return;
  }
  // Forgets a delayed change: by the bar's own style, which it keeps while the frame is hidden.
  pBar->DelayShow((pBar->GetStyle() & WS_VISIBLE) != 0);
  pBar->ShowWindow(bShow ? SW_SHOWNOACTIVATE : SW_HIDE);
  // A bar in a rebar shows and hides with its band.
  if (CReBar* rebar = DYNAMIC_DOWNCAST(CReBar, pBar->GetParent())) {
    CReBarCtrl& bands = rebar->GetReBarCtrl();
    for (UINT i = 0; i < bands.GetBandCount(); ++i) {
      REBARBANDINFO info{};
      info.cbSize = sizeof info;
      info.fMask = RBBIM_CHILD | RBBIM_STYLE;
      // Bands that hold other windows, or cannot be read, are left alone.
      if (!bands.GetBandInfo(i, &info) || ULongToHwnd(info.hwndChild) != pBar->m_hWnd) continue;
      // The mask is narrowed so that only the style is written back, with the band's other style
      // bits as they were read.
      info.fMask = RBBIM_STYLE;
      info.fStyle = bShow ? (info.fStyle & ~static_cast<UINT>(RBBS_HIDDEN)) : (info.fStyle | RBBS_HIDDEN);
      bands.SetBandInfo(i, &info);
    }
  }
  if (CMiniDockFrameWnd* mini = MiniFrameOf(pBar->m_pDockBar)) mini->RecalcLayout();
  RecalcLayout();
}

BOOL CFrameWnd::OnBarCheck(UINT nID) {
  CControlBar* bar = GetControlBar(nID);
  // FALSE tells the command routing that no bar has this id, so another handler may take the
  // command.
  if (!bar) return FALSE;
  // Toggles by IsVisible, so a change still waiting for idle is reversed, not repeated.
  ShowControlBar(bar, !bar->IsVisible(), FALSE);
  return TRUE;
}

void CFrameWnd::OnUpdateControlBarMenu(CCmdUI* pCmdUI) {
  if (CControlBar* bar = GetControlBar(pCmdUI->m_nID)) {
    pCmdUI->SetCheck(bar->IsVisible() ? 1 : 0);
    return;
  }
  pCmdUI->ContinueRouting();
}

void CFrameWnd::GetDockState(CDockState& state) const {
  // Fills the state from scratch. The screen size goes with it, since it is what positions are
  // scaled by when they are loaded on another screen.
  state.Clear();
  state.SetScreenSize(PresentScreen());
  for (POSITION pos = m_listControlBars.GetHeadPosition(); pos;) {
    auto* bar = static_cast<CControlBar*>(m_listControlBars.GetNext(pos));
    if (!bar->m_hWnd) continue;
    auto* info = new CControlBarInfo;
    info->m_nBarID = static_cast<UINT>(bar->GetDlgCtrlID());
    info->m_bVisible = bar->IsVisible();
    info->m_bDockBar = bar->IsDockBar();
    info->m_bFloating = bar->IsFloating();
    info->m_bHorz = !(bar->GetBarStyle() & CBRS_ORIENT_VERT) || (bar->GetBarStyle() & CBRS_ORIENT_HORZ);
    info->m_nMRUWidth = static_cast<UINT>(bar->m_nMRUWidth);
    info->m_bDocking = bar->m_dwDockStyle != 0;
    info->m_uMRUDockID = bar->m_uMRUDockID;
    info->m_rectMRUDockPos = bar->m_rectMRUDockPos;
    info->m_dwMRUFloatStyle = bar->m_dwMRUFloatStyle;
    info->m_ptMRUFloatPos = bar->m_ptMRUFloatPos;
    if (auto* dock = dynamic_cast<CDockBar*>(bar)) {
      for (INT_PTR i = 0; i < dock->m_arrBars.GetSize(); ++i) {
        void* entry = dock->m_arrBars[i];
        if (IsPlaceholder(entry)) {
          // Rows are stored as numbers: 0 ends a row, a plain id is a docked bar, and an id plus
          // 0x10000 is a kept place. A kept place for id 0x1234 is stored as 0x11234. SetDockState
          // reads the same code back.
          info->m_arrBarID.Add(static_cast<DWORD>(reinterpret_cast<UINT_PTR>(entry)) + 0x10000);
        } else if (CControlBar* docked = BarOf(entry)) {
          info->m_arrBarID.Add(static_cast<DWORD>(docked->GetDlgCtrlID()));
        } else {
          info->m_arrBarID.Add(0);
        }
      }
    } else if (info->m_bFloating) {
      CRect rect;
      // A floating bar's position is the corner of its frame, so bars sharing a frame get the same
      // point and can find each other again on restoring.
      if (CMiniDockFrameWnd* mini = MiniFrameOf(bar->m_pDockBar)) mini->GetWindowRect(&rect);
      info->m_pointPos = rect.TopLeft();
    } else if (bar->m_pDockBar) {
      CRect rect;
      bar->GetWindowRect(&rect);
      // A docked bar's position is relative to its dock bar, which is the form m_ptDockPos takes
      // when it is restored.
      bar->m_pDockBar->ScreenToClient(&rect);
      info->m_pointPos = rect.TopLeft();
    }
    // The state owns the record from here on and deletes it in Clear.
    state.m_arrBarInfo.Add(info);
  }
}

void CFrameWnd::SetDockState(const CDockState& state) {
  std::vector<const CControlBarInfo*> records;
  for (INT_PTR i = 0; i < state.m_arrBarInfo.GetSize(); ++i) {
    records.push_back(static_cast<const CControlBarInfo*>(state.m_arrBarInfo[i]));
  }
  auto barOf = [this](UINT id) -> CControlBar* {
    CControlBar* bar = id ? GetControlBar(id) : nullptr;
    // Dock bars are refused here, so a record cannot list one dock bar inside another.
    return bar && !bar->IsDockBar() ? bar : nullptr;
  };
  // The bars' own records first: their places to come back to.
  for (const CControlBarInfo* info : records) {
    CControlBar* bar = info->m_bDockBar ? nullptr : barOf(info->m_nBarID);
    if (!bar) continue;
    // Limited before the cast, since a large stored value would otherwise turn negative as an int.
    bar->m_nMRUWidth = static_cast<int>(std::min<UINT>(info->m_nMRUWidth, 32767));
    bar->m_uMRUDockID = info->m_uMRUDockID;
    bar->m_rectMRUDockPos = info->m_rectMRUDockPos;
    bar->m_dwMRUFloatStyle = info->m_dwMRUFloatStyle;
    bar->m_ptMRUFloatPos = info->m_ptMRUFloatPos;
    // For a floating bar the recorded point is a screen position and no use as a wish in a row, so
    // it starts without one.
    bar->m_ptDockPos = info->m_bFloating ? CPoint(-1, -1) : info->m_pointPos;
  }
  // The dock bars' rows.
  for (const CControlBarInfo* info : records) {
    if (!info->m_bDockBar || !SideOfDockBar(info->m_nBarID)) continue;
    auto* dock = dynamic_cast<CDockBar*>(GetControlBar(info->m_nBarID));
    if (!dock || dock->m_bFloating) continue;
    RowList rows(1);
    std::vector<CControlBar*> listed;
    for (INT_PTR i = 0; i < info->m_arrBarID.GetSize(); ++i) {
      const DWORD id = info->m_arrBarID[i];
      if (id == 0) {
        // Repeated row ends open no empty rows, as in SplitRows.
        if (!rows.back().empty()) rows.emplace_back();
      } else if (id >= 0x10000) {
        // Accepts codes from 0x10001 to 0x1FFFF. Anything outside would not fit an id or would
        // come out as a row end.
        if (id - 0x10000 < 0x10000 && id != 0x10000) rows.back().push_back(PlaceholderOf(id - 0x10000));
      } else if (CControlBar* bar = barOf(id);
                 bar && std::find(listed.begin(), listed.end(), bar) == listed.end()) {
        // Once a bar is accepted it leaves any other dock bar. One already on this dock bar stays
        // in the old list for now, which is harmless because the whole list is replaced by
        // JoinRows.
        if (bar->m_pDockBar != dock) LeaveDockBar(bar, FALSE);
        if (bar->GetParent() != dock) bar->SetParent(dock);
        bar->m_pDockBar = dock;
        bar->SetBarStyle((bar->GetBarStyle() & ~(CBRS_ALIGN_ANY | CBRS_FLOATING)) | (dock->GetBarStyle() & CBRS_ALIGN_ANY));
        rows.back().push_back(bar);
        listed.push_back(bar);
      }
    }
    // Bars on the dock bar that the record does not list keep rows of their own after the others.
    for (INT_PTR i = 0; i < dock->m_arrBars.GetSize(); ++i) {
      CControlBar* bar = BarOf(dock->m_arrBars[i]);
      // Without this a bar docked here but unknown to the record would keep this parent yet vanish
      // from the rows, and would never be laid out again.
      if (bar && std::find(listed.begin(), listed.end(), bar) == listed.end()) rows.push_back({bar});
    }
    JoinRows(rows, dock->m_arrBars);
  }
  // Floating bars, then what is shown.
  for (const CControlBarInfo* info : records) {
    CControlBar* bar = info->m_bDockBar ? nullptr : barOf(info->m_nBarID);
    if (bar && info->m_bFloating) {
      // Done after the rows are in place. Bars recorded at the same point come together again: the
      // later one finds the earlier one's visible frame under its point, if both allow sharing.
      FloatControlBar(bar, info->m_pointPos, info->m_bHorz ? CBRS_ALIGN_TOP : CBRS_ALIGN_LEFT);
      // FloatControlBar has just overwritten the remembered style with the orientation used, so a
      // recorded non-zero value is put back.
      bar->m_dwMRUFloatStyle = info->m_dwMRUFloatStyle ? info->m_dwMRUFloatStyle : bar->m_dwMRUFloatStyle;
    }
  }
  for (const CControlBarInfo* info : records) {
    CControlBar* bar = info->m_bDockBar ? nullptr : barOf(info->m_nBarID);
    if (!bar) continue;
    // Asking for the present state cancels a change waiting for idle, which would otherwise
    // override the restored visibility.
    bar->DelayShow((bar->GetStyle() & WS_VISIBLE) != 0);
    bar->ShowWindow(info->m_bVisible ? SW_SHOWNOACTIVATE : SW_HIDE);
    if (CMiniDockFrameWnd* mini = MiniFrameOf(bar->m_pDockBar)) mini->RecalcLayout();
  }
  RecalcLayout();
}

void CFrameWnd::SaveBarState(LPCSTR lpszProfileName) const {
  CDockState state;
  GetDockState(state);
  state.SaveState(lpszProfileName);
}

void CFrameWnd::LoadBarState(LPCSTR lpszProfileName) {
  CDockState state;
  // A failed or empty load leaves the present arrangement untouched.
  if (state.LoadState(lpszProfileName) && state.m_arrBarInfo.GetSize() > 0) SetDockState(state);
}

// ---------------------------------------------------------------------------------------------------------
// Records

namespace {

CString BarSection(LPCSTR prefix, int index) {
  CString section;
  // The prefix Main and the index 2 give Main-Bar2; a null prefix gives -Bar2.
  section.Format("%s-Bar%d", prefix ? prefix : "", index);
  return section;
}

// Whether the key is stored (two reads with different defaults: a stored value answers both alike).
bool HasKey(CWinApp* app, LPCSTR section, LPCSTR key) {
  // A stored -1 fails the first comparison but passes the second, and a stored -2 does the
  // reverse. Only a missing key returns each default and fails both.
  return static_cast<int>(app->GetProfileInt(section, key, -1)) != -1 ||
         static_cast<int>(app->GetProfileInt(section, key, -2)) != -2;
}

int ReadInt(CWinApp* app, LPCSTR section, LPCSTR key, int fallback) {
  return static_cast<int>(app->GetProfileInt(section, key, fallback));
}


// The application profile's section of one record.
class AppProfileKeys : public CBarStateKeys {
 public:
  AppProfileKeys(CWinApp* app, LPCSTR section) : m_app(app), m_section(section) {}
  BOOL WriteInt(LPCSTR key, int value) override { return m_app->WriteProfileInt(m_section, key, value); }
  int GetInt(LPCSTR key, int fallback) override { return ReadInt(m_app, m_section, key, fallback); }

 private:
  CWinApp* m_app;
  // Only the pointer is held, so the string with the section name must live as long as this
  // object. Callers keep it in a local CString declared before it.
  LPCSTR m_section;
};

}  // namespace

BOOL WriteBarStateKeys(const CControlBarInfo& info, CBarStateKeys& keys) {
  // Values equal to what ReadBarStateKeys assumes for a missing key are left out: visible, not
  // floating, width 32767. The two functions must keep the same defaults. A failed write does not
  // stop the others; it only makes the result false.
  BOOL ok = keys.WriteInt("BarID", static_cast<int>(info.m_nBarID));
  if (!info.m_bVisible) ok &= keys.WriteInt("Visible", 0);
  if (info.m_bFloating) {
    ok &= keys.WriteInt("Horz", info.m_bHorz ? 1 : 0);
    ok &= keys.WriteInt("Floating", 1);
  }
  ok &= keys.WriteInt("XPos", info.m_pointPos.x);
  ok &= keys.WriteInt("YPos", info.m_pointPos.y);
  if (info.m_nMRUWidth != 32767) ok &= keys.WriteInt("MRUWidth", static_cast<int>(info.m_nMRUWidth));
  ok &= keys.WriteInt("Docking", info.m_bDocking ? 1 : 0);
  if (info.m_bDocking) {
    ok &= keys.WriteInt("MRUDockID", static_cast<int>(info.m_uMRUDockID));
    ok &= keys.WriteInt("MRUDockLeftPos", info.m_rectMRUDockPos.left);
    ok &= keys.WriteInt("MRUDockTopPos", info.m_rectMRUDockPos.top);
    ok &= keys.WriteInt("MRUDockRightPos", info.m_rectMRUDockPos.right);
    ok &= keys.WriteInt("MRUDockBottomPos", info.m_rectMRUDockPos.bottom);
    ok &= keys.WriteInt("MRUFloatStyle", static_cast<int>(info.m_dwMRUFloatStyle));
    ok &= keys.WriteInt("MRUFloatXPos", info.m_ptMRUFloatPos.x);
    ok &= keys.WriteInt("MRUFloatYPos", info.m_ptMRUFloatPos.y);
  }
  // A dock bar with a single bar already has two entries, the bar and its row end, so a shorter
  // list holds no arrangement to save.
  if (info.m_arrBarID.GetSize() > 1) {
    ok &= keys.WriteInt("Bars", static_cast<int>(info.m_arrBarID.GetSize()));
    for (INT_PTR i = 0; i < info.m_arrBarID.GetSize(); ++i) {
      CString key;
      key.Format("Bar#%d", static_cast<int>(i));
      ok &= keys.WriteInt(key.GetString(), static_cast<int>(info.m_arrBarID[i]));
    }
  }
  return ok;
}

int ReadBarStateKeys(CControlBarInfo& info, CBarStateKeys& keys) {
  // Fills everything but the list and returns the stored number of entries unchecked. The caller
  // must judge it before handing it to ReadBarListKeys.
  info.m_nBarID = static_cast<UINT>(keys.GetInt("BarID", 0));
  info.m_bVisible = keys.GetInt("Visible", TRUE) != 0;
  info.m_bFloating = keys.GetInt("Floating", FALSE) != 0;
  info.m_bHorz = info.m_bFloating ? keys.GetInt("Horz", TRUE) != 0 : TRUE;
  info.m_pointPos = CPoint(keys.GetInt("XPos", -1), keys.GetInt("YPos", -1));
  info.m_nMRUWidth = static_cast<UINT>(keys.GetInt("MRUWidth", 32767));
  info.m_bDocking = keys.GetInt("Docking", 0) != 0;
  if (info.m_bDocking) {
    info.m_uMRUDockID = static_cast<UINT>(keys.GetInt("MRUDockID", 0));
    info.m_rectMRUDockPos = CRect(keys.GetInt("MRUDockLeftPos", 0), keys.GetInt("MRUDockTopPos", 0),
                                  keys.GetInt("MRUDockRightPos", 0), keys.GetInt("MRUDockBottomPos", 0));
    info.m_dwMRUFloatStyle = static_cast<DWORD>(keys.GetInt("MRUFloatStyle", 0));
    info.m_ptMRUFloatPos = CPoint(keys.GetInt("MRUFloatXPos", 0), keys.GetInt("MRUFloatYPos", 0));
  }
  // Whether the record is a dock bar's is not stored but follows from the id lying in the range
  // from the top to the floating dock bar.
  info.m_bDockBar = info.m_nBarID >= AFX_IDW_DOCKBAR_TOP && info.m_nBarID <= AFX_IDW_DOCKBAR_FLOAT;
  return keys.GetInt("Bars", 0);
}

void ReadBarListKeys(CControlBarInfo& info, CBarStateKeys& keys, int count) {
  info.m_arrBarID.RemoveAll();
  for (int i = 0; i < count; ++i) {
    CString key;
    key.Format("Bar#%d", i);
    // A missing entry reads as 0, a row end, and so can at worst split a row.
    info.m_arrBarID.Add(static_cast<DWORD>(keys.GetInt(key.GetString(), 0)));
  }
}

void ScaleBarPlaces(CControlBarInfo& info, const CDockState& state) {
  state.ScalePoint(info.m_pointPos);
  state.ScaleRectPos(info.m_rectMRUDockPos);
  state.ScalePoint(info.m_ptMRUFloatPos);
}

BOOL CControlBarInfo::SaveState(LPCSTR lpszProfileName, int nIndex) const {
  CWinApp* app = AfxGetApp();
  if (!app) return FALSE;
  const CString section = BarSection(lpszProfileName, nIndex);
  // A null key removes the whole section. Since defaults are not written, an old Visible of 0
  // would otherwise survive and hide a bar saved as visible.
  app->WriteProfileString(section.GetString(), nullptr, nullptr);
  AppProfileKeys keys(app, section.GetString());
  return WriteBarStateKeys(*this, keys);
}

BOOL CControlBarInfo::LoadState(LPCSTR lpszProfileName, int nIndex, CDockState* pDockState, CString* error) {
  CWinApp* app = AfxGetApp();
  if (!app) return FALSE;
  const CString section = BarSection(lpszProfileName, nIndex);
  const LPCSTR s = section.GetString();
  AppProfileKeys keys(app, s);
  const int count = ReadBarStateKeys(*this, keys);
  // Checked before scaling, so the bound applies to the numbers as stored and not to results that
  // depend on the screen.
  if (!CDockState::PlausiblePlaces(m_pointPos, m_rectMRUDockPos, m_ptMRUFloatPos)) {
    if (error) error->Format("%s: a stored position lies beyond any screen", s);
    return FALSE;
  }
  m_arrBarID.RemoveAll();
  CString last;
  last.Format("Bar#%d", count - 1);
  // The count must be in range and its last entry must exist: for 5 entries Bar#4 is looked up. A
  // damaged count is thus refused before the loop reads that many keys. For a count of 0 the
  // lookup is skipped.
  if (count < 0 || count > CDockState::kMaxListEntries || (count > 0 && !HasKey(app, s, last.GetString()))) {
    if (error) error->Format("%s: the bar list counts %d entries, not what is stored", s, count);
    return FALSE;
  }
  ReadBarListKeys(*this, keys, count);
  if (pDockState) ScaleBarPlaces(*this, *pDockState);
  return TRUE;
}

void CControlBarInfo::Serialize(CArchive& ar, CDockState* pDockState) {
  if (ar.IsStoring()) {
    // Four flags share one byte: a visible, horizontal bar that can dock is 1 + 4 + 8 = 13.
    // Reading refuses any higher bit.
    const BYTE flags = static_cast<BYTE>((m_bVisible ? 1 : 0) | (m_bFloating ? 2 : 0) | (m_bHorz ? 4 : 0) |
                                         (m_bDocking ? 8 : 0));
    ar << static_cast<DWORD>(m_nBarID) << flags << static_cast<LONG>(m_pointPos.x) << static_cast<LONG>(m_pointPos.y)
       << static_cast<DWORD>(m_nMRUWidth) << static_cast<DWORD>(m_uMRUDockID)
       << static_cast<LONG>(m_rectMRUDockPos.left) << static_cast<LONG>(m_rectMRUDockPos.top)
       << static_cast<LONG>(m_rectMRUDockPos.right) << static_cast<LONG>(m_rectMRUDockPos.bottom)
       << static_cast<DWORD>(m_dwMRUFloatStyle) << static_cast<LONG>(m_ptMRUFloatPos.x)
       << static_cast<LONG>(m_ptMRUFloatPos.y);
    ar.WriteCount(static_cast<DWORD_PTR>(m_arrBarID.GetSize()));
    for (INT_PTR i = 0; i < m_arrBarID.GetSize(); ++i) ar << static_cast<DWORD>(m_arrBarID[i]);
    return;
  }
  DWORD id = 0, mruWidth = 0, mruDock = 0, floatStyle = 0;
  BYTE flags = 0;
  LONG x = 0, y = 0, left = 0, top = 0, right = 0, bottom = 0, fx = 0, fy = 0;
  // The order and widths must match the writing branch exactly, as the archive carries no field
  // names.
  ar >> id >> flags >> x >> y >> mruWidth >> mruDock >> left >> top >> right >> bottom >> floatStyle >> fx >> fy;
  if (flags & ~0x0F) AfxThrowArchiveException(CArchiveException::badIndex);
  m_nBarID = id;
  m_bVisible = (flags & 1) != 0;
  m_bFloating = (flags & 2) != 0;
  m_bHorz = (flags & 4) != 0;
  m_bDocking = (flags & 8) != 0;
  m_pointPos = CPoint(x, y);
  m_nMRUWidth = mruWidth;
  m_uMRUDockID = mruDock;
  m_rectMRUDockPos = CRect(left, top, right, bottom);
  m_dwMRUFloatStyle = floatStyle;
  m_ptMRUFloatPos = CPoint(fx, fy);
  m_bDockBar = m_nBarID >= AFX_IDW_DOCKBAR_TOP && m_nBarID <= AFX_IDW_DOCKBAR_FLOAT;
  if (!CDockState::PlausiblePlaces(m_pointPos, m_rectMRUDockPos, m_ptMRUFloatPos))
    AfxThrowArchiveException(CArchiveException::badIndex);
  const DWORD_PTR count = ar.ReadCount();
  if (count > static_cast<DWORD_PTR>(CDockState::kMaxListEntries)) AfxThrowArchiveException(CArchiveException::badIndex);
  // The room for the list, four bytes an entry, is asked for before anything is added, after the
  // count has passed its upper limit.
  ar.EnsureAvailable(static_cast<ULONGLONG>(count) * sizeof(DWORD));
  m_arrBarID.RemoveAll();
  for (DWORD_PTR i = 0; i < count; ++i) {
    DWORD entry = 0;
    ar >> entry;
    m_arrBarID.Add(entry);
  }
  if (pDockState) ScaleBarPlaces(*this, *pDockState);
}

CDockState::~CDockState() { Clear(); }

void CDockState::Clear() {
  // The array holds plain pointers, so the records are deleted one by one before it is emptied.
  for (INT_PTR i = 0; i < m_arrBarInfo.GetSize(); ++i) delete static_cast<CControlBarInfo*>(m_arrBarInfo[i]);
  m_arrBarInfo.RemoveAll();
}

bool CDockState::PlausiblePlaces(const CPoint& pos, const CRect& dockPos, const CPoint& floatPos) {
  // All eight coordinates must lie within kMaxCoordinate either way, the bound itself included.
  // One outlier rejects the whole record.
  for (const LONG v : {pos.x, pos.y, dockPos.left, dockPos.top, dockPos.right, dockPos.bottom, floatPos.x, floatPos.y})
    if (v < -kMaxCoordinate || v > kMaxCoordinate) return false;
  return true;
}

void CDockState::ScalePoint(CPoint& point) const {
  const CSize now = PresentScreen();
  // Does nothing without a usable recorded size or when the screen has not changed, which spares
  // the positions any rounding.
  if (m_sizeScreen.cx <= 0 || m_sizeScreen.cy <= 0 || (m_sizeScreen.cx == now.cx && m_sizeScreen.cy == now.cy)) return;
  // From a screen 1024 wide to one 2048 wide, 100 becomes 200. A coordinate of -1 stands for no
  // position and is kept. The product is formed in 64 bits so that it cannot overflow before the
  // division.
  if (point.x != -1) point.x = static_cast<LONG>(static_cast<long long>(point.x) * now.cx / m_sizeScreen.cx);
  if (point.y != -1) point.y = static_cast<LONG>(static_cast<long long>(point.y) * now.cy / m_sizeScreen.cy);
}

void CDockState::ScaleRectPos(CRect& rect) const {
  CPoint corner = rect.TopLeft();
  ScalePoint(corner);
  // Only the corner is scaled and the rectangle keeps its size, since bars do not grow with the
  // screen: doubling moves (100, 50, 300, 80) to (200, 100, 400, 130).
  rect.OffsetRect(corner.x - rect.left, corner.y - rect.top);
}

BOOL CDockState::SaveState(LPCSTR lpszProfileName) const {
  CWinApp* app = AfxGetApp();
  if (!app) return FALSE;
  BOOL ok = TRUE;
  int saved = 0;
  for (INT_PTR i = 0; i < m_arrBarInfo.GetSize(); ++i) {
    const auto* info = static_cast<const CControlBarInfo*>(m_arrBarInfo[i]);
    // A visible dock bar at its own place that holds at most one entry says nothing worth keeping.
    if (info->m_bDockBar && info->m_bVisible && !info->m_bFloating && info->m_pointPos.x == -1 &&
        info->m_pointPos.y == -1 && info->m_arrBarID.GetSize() <= 1) {
      continue;
    }
    // The number advances only for records that are written, so the sections run from 0 without
    // gaps, as LoadState expects.
    ok &= info->SaveState(lpszProfileName, saved++);
  }
  // A section left from a longer layout would only confuse a reader that does not go by the count.
  app->WriteProfileString(BarSection(lpszProfileName, saved).GetString(), nullptr, nullptr);
  CString summary;
  summary.Format("%s-Summary", lpszProfileName ? lpszProfileName : "");
  app->WriteProfileString(summary.GetString(), nullptr, nullptr);
  // The count is of the sections written, not of the records held, which may be more.
  ok &= app->WriteProfileInt(summary.GetString(), "Bars", saved);
  ok &= app->WriteProfileInt(summary.GetString(), "ScreenCX", m_sizeScreen.cx);
  ok &= app->WriteProfileInt(summary.GetString(), "ScreenCY", m_sizeScreen.cy);
  return ok;
}

BOOL CDockState::LoadState(LPCSTR lpszProfileName, CString* error) {
  Clear();
  CWinApp* app = AfxGetApp();
  if (!app) return FALSE;
  CString summary;
  summary.Format("%s-Summary", lpszProfileName ? lpszProfileName : "");
  const LPCSTR s = summary.GetString();
  const CSize now = PresentScreen();
  const int count = ReadInt(app, s, "Bars", 0);
  // Without a stored screen size the present one is assumed, and nothing is scaled.
  const int cx = ReadInt(app, s, "ScreenCX", now.cx), cy = ReadInt(app, s, "ScreenCY", now.cy);
  // Every refusal ends the same way: the reason is handed out if wanted, and the state is emptied,
  // so no half-read layout can be applied.
  auto fail = [&](const CString& text) {
    if (error) *error = text;
    Clear();
    m_sizeScreen = now;
    return FALSE;
  };
  if (cx <= 0 || cy <= 0 || cx > 0xFFFF || cy > 0xFFFF) {
    CString text;
    text.Format("%s: a screen of %d x %d pixels", s, cx, cy);
    return fail(text);
  }
  // The last counted section must have a BarID: for 4 bars section 3 is looked up. A wrong count
  // is found before any record is read.
  if (count < 0 || count > kMaxBars ||
      (count > 0 && !HasKey(app, BarSection(lpszProfileName, count - 1).GetString(), "BarID"))) {
    CString text;
    text.Format("%s: %d bars counted, not what is stored", s, count);
    return fail(text);
  }
  // Must be set before the records load, since each one scales its positions by it.
  m_sizeScreen = CSize(cx, cy);
  for (int i = 0; i < count; ++i) {
    auto* info = new CControlBarInfo;
    CString text;
    if (!info->LoadState(lpszProfileName, i, this, &text)) {
      // The record is not in the array yet, so Clear would not free it.
      delete info;
      return fail(text);
    }
    m_arrBarInfo.Add(info);
  }
  // The positions are the present screen's now.
  m_sizeScreen = now;
  return TRUE;
}

void CDockState::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    // The version number leads, and the reading branch accepts only 1. A change to the fields of
    // either Serialize needs a new number here.
    ar << static_cast<WORD>(1) << static_cast<LONG>(m_sizeScreen.cx) << static_cast<LONG>(m_sizeScreen.cy);
    ar.WriteCount(static_cast<DWORD_PTR>(m_arrBarInfo.GetSize()));
    for (INT_PTR i = 0; i < m_arrBarInfo.GetSize(); ++i) static_cast<CControlBarInfo*>(m_arrBarInfo[i])->Serialize(ar, this);
    return;
  }
  Clear();
  WORD version = 0;
  LONG cx = 0, cy = 0;
  ar >> version >> cx >> cy;
  if (version != 1) AfxThrowArchiveException(CArchiveException::badSchema);
  if (cx <= 0 || cy <= 0 || cx > 0xFFFF || cy > 0xFFFF) AfxThrowArchiveException(CArchiveException::badIndex);
  const DWORD_PTR count = ar.ReadCount();
  if (count > static_cast<DWORD_PTR>(kMaxBars)) AfxThrowArchiveException(CArchiveException::badIndex);
  m_sizeScreen = CSize(cx, cy);
  try {
    for (DWORD_PTR i = 0; i < count; ++i) {
      auto* info = new CControlBarInfo;
      // Added before it is read, so that the record is freed by Clear if reading it throws.
      m_arrBarInfo.Add(info);
      info->Serialize(ar, this);
    }
  } catch (...) {
    // An exception leaves the object empty with the present screen size, and then goes on to the
    // caller.
    Clear();
    m_sizeScreen = PresentScreen();
    throw;
  }
  // The records were scaled while being read, so the old size has to go; with it still set, a
  // later ScalePoint would scale them twice.
  m_sizeScreen = PresentScreen();
}
