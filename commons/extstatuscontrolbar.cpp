// The extended status bar: pane controls, their placement, and panes added and removed after creation.
#include "commons/extstatuscontrolbar.h"

#include "bedrock/assertion.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/windowdc.h"
#include "platform/ui/windowplace.h"

IMPLEMENT_DYNAMIC(CExtStatusControlBar, CStatusBar)

namespace {
const char kExtStatusControlBarUnit[] = "ExtStatusControlBar";
}  // namespace

BEGIN_MESSAGE_MAP(CExtStatusControlBar, CStatusBar)
  ON_WM_CREATE()
END_MESSAGE_MAP()

CExtStatusControlBar::CExtStatusControlBar() = default;

CExtStatusControlBar::~CExtStatusControlBar() {
  for (const auto& control : m_arrPaneControls) Release(*control);
  m_arrPaneControls.clear();
}

// Windows destroys child windows along with their parent, so a control placed inside the bar may
// already be gone when the destructor gets here; the handle test turns that case into a no-op.
void CExtStatusControlBar::Release(const _STATUSBAR_PANE_CTRL_& control) {
  if (!::IsWindow(control.hWnd)) return;
  ::ShowWindow(control.hWnd, SW_HIDE);
  if (control.bAutoDestroy) ::DestroyWindow(control.hWnd);
}

int CExtStatusControlBar::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  return CStatusBar::OnCreate(lpCreateStruct) == -1 ? -1 : 0;
}

LRESULT CExtStatusControlBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  const LRESULT result = CStatusBar::WindowProc(message, wParam, lParam);
  // The base class has to handle the size change first, because RepositionControls reads the pane
  // rectangles that result from it.
  if (message == WM_SIZE) RepositionControls();
  return result;
}

CExtStatusControlBar::_STATUSBAR_PANE_* CExtStatusControlBar::GetPanePtr(int index) const {
  if (index < 0 || index >= GetCount()) {
    KVT_ASSERT(GetCount() == 0, kExtStatusControlBarUnit);
    return nullptr;
  }
  return _GetPanePtr(index);
}

BOOL CExtStatusControlBar::PaneInfoGet(int index, _STATUSBAR_PANE_* pane) const {
  if (!pane || index < 0 || index >= GetCount()) return FALSE;
  GetPaneInfo(index, pane->nID, pane->nStyle, pane->cxText);
  pane->strText = GetPaneText(index);
  return TRUE;
}

BOOL CExtStatusControlBar::PaneInfoSet(int index, const _STATUSBAR_PANE_* pane) {
  if (!pane || index < 0 || index >= GetCount()) return FALSE;
  SetPaneInfo(index, pane->nID, pane->nStyle, pane->cxText);
  SetPaneText(index, pane->strText.GetString(), TRUE);
  return TRUE;
}

void CExtStatusControlBar::SetPaneInfo(int index, UINT id, UINT style, int width) {
  CStatusBar::SetPaneInfo(index, id, style, width);
  DisableControl(index, (style & SBPS_DISABLED) == 0);
}

void CExtStatusControlBar::SetPaneStyle(int index, UINT style) {
  CStatusBar::SetPaneStyle(index, style);
  DisableControl(index, (style & SBPS_DISABLED) == 0);
}

void CExtStatusControlBar::DisableControl(int index, BOOL enable) {
  const UINT id = GetItemID(index);
  if (index < 0 || index >= GetCount()) return;
  // Several controls may share one pane id, so the loop goes on after a match.
  for (const auto& control : m_arrPaneControls) {
    if (control->nID == id && ::IsWindow(control->hWnd)) ::EnableWindow(control->hWnd, enable);
  }
}

void CExtStatusControlBar::SetPaneWidth(int index, int width) {
  // SetPaneInfo takes id, style and width together, so the current settings are read first and
  // only the width is replaced.
  _STATUSBAR_PANE_ pane{};
  if (!PaneInfoGet(index, &pane)) return;
  pane.cxText = width;
  PaneInfoSet(index, &pane);
  // The controls follow the pane's new edges now, not only at the bar's next size change.
  RepositionControls();
}

void CExtStatusControlBar::RepositionControls() {
  HDWP defer = ::BeginDeferWindowPos(static_cast<int>(m_arrPaneControls.size()));
  const int edge = GetSystemMetrics(SM_CXEDGE);
  for (const auto& control : m_arrPaneControls) {
    // Controls are bound by command id and looked up on each pass, so panes inserted or removed in
    // front of theirs do not break the binding.
    const int index = CommandToIndex(control->nID);
    // RemovePane drops just the first record with its id; further controls of that pane stay in
    // the list and are passed over here.
    if (index < 0) continue;
    CRect rect;
    GetItemRect(index, &rect);
    const AFX_STATUSPANE* pane = _GetPanePtr(index);
    // The last pane's right edge is worked out here. With a client width of 400, an edge of 2 and
    // a small icon of 16, a stretched pane beside a size grip ends at 400 - (16 + 2) = 382. An
    // unstretched one starting at 300 with a text width of 80 ends at 300 + 80 + 6 = 386.
    if (index == GetCount() - 1) {
      if (pane->nStyle & SBPS_STRETCH) {
        CRect client;
        GetClientRect(&client);
        rect.right = client.right;
        if (GetStyle() & SBARS_SIZEGRIP) rect.right -= GetSystemMetrics(SM_CXSMICON) + edge;
      } else {
        rect.right = rect.left + pane->cxText + 3 * edge;
      }
    }
    // The control is inset so that the pane's border stays visible: 300..386 becomes 302..384 with
    // an edge of 2. A pane without borders gives up just one pixel at top and bottom.
    if (pane->nStyle & SBPS_NOBORDERS) {
      rect.DeflateRect(edge, 1);
    } else {
      rect.DeflateRect(edge, edge);
    }
    if (::IsWindow(control->hWnd)) {
      // DeferWindowPos may return a different handle, so the result replaces the old one for the
      // next call. SWP_SHOWWINDOW also reveals a control that was hidden until now.
      defer = ::DeferWindowPos(defer, control->hWnd, nullptr, rect.left, rect.top, rect.Width(), rect.Height(),
                               SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_SHOWWINDOW);
      ::RedrawWindow(control->hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ERASENOW);
    }
  }
  KVT_ASSERT(::EndDeferWindowPos(defer), kExtStatusControlBarUnit);
}

BOOL CExtStatusControlBar::AddPaneControl(HWND hWnd, UINT paneId, BOOL autoDestroy) {
  if (CommandToIndex(paneId) < 0) return FALSE;
  // The handle is stored unchecked: a null or destroyed window is accepted, and the IsWindow tests
  // elsewhere skip it.
  m_arrPaneControls.push_back(std::make_unique<_STATUSBAR_PANE_CTRL_>(_STATUSBAR_PANE_CTRL_{hWnd, paneId, autoDestroy}));
  RepositionControls();
  return TRUE;
}

// SetIndicators replaces the whole set of panes, so callers must copy the old settings into
// `panes` before calling. A `fresh` of -1 matches no pane and restores them all. Controls are not
// moved here; the callers do that afterwards.
void CExtStatusControlBar::Rebuild(const std::vector<_STATUSBAR_PANE_>& panes, int fresh) {
  std::vector<UINT> ids;
  for (const _STATUSBAR_PANE_& pane : panes) ids.push_back(pane.nID);
  // Ids without a string give empty panes here; their settings come back below.
  SetIndicators(ids.data(), static_cast<int>(ids.size()));
  for (int i = 0; i < static_cast<int>(panes.size()); ++i) {
    if (i != fresh) PaneInfoSet(i, &panes[static_cast<size_t>(i)]);
  }
}

BOOL CExtStatusControlBar::AddPane(UINT id, int index) {
  const int count = GetCount();
  // Ids must stay unique, since controls and RemovePane find their pane by id alone.
  if (index < 0 || index > count || CommandToIndex(id) >= 0) {
    KVT_ASSERT(false, kExtStatusControlBarUnit);
    return FALSE;
  }
  std::vector<_STATUSBAR_PANE_> panes(static_cast<size_t>(count) + 1);
  // Panes from `index` on shift up by one to leave a gap for the new one. With 3 panes and index
  // 1, old panes 0, 1, 2 go to slots 0, 2, 3, and slot 1 gets the new id.
  for (int i = 0; i < count; ++i) PaneInfoGet(i, &panes[static_cast<size_t>(i < index ? i : i + 1)]);
  panes[static_cast<size_t>(index)].nID = id;
  Rebuild(panes, index);
  RepositionControls();
  return TRUE;
}

BOOL CExtStatusControlBar::RemovePane(UINT id) {
  const int index = CommandToIndex(id);
  const int count = GetCount();
  if (index < 0 || count <= 1) {
    KVT_ASSERT(false, kExtStatusControlBarUnit);
    return FALSE;
  }
  std::vector<_STATUSBAR_PANE_> panes;
  for (int i = 0; i < count; ++i) {
    if (i == index) continue;
    panes.emplace_back();
    PaneInfoGet(i, &panes.back());
  }
  Rebuild(panes, -1);
  for (auto it = m_arrPaneControls.begin(); it != m_arrPaneControls.end(); ++it) {
    if ((*it)->nID != id) continue;
    // The record is released before erase, which frees it. The loop must then stop, because erase
    // has invalidated the iterator.
    Release(**it);
    m_arrPaneControls.erase(it);
    break;
  }
  RepositionControls();
  return TRUE;
}
