// The status-bar control (its parts, texts, painting and size grip) and the frame's status bar on it.
#include "platform/ui/statusbar.h"

#include <algorithm>
#include <cstring>

#include <QWidget>

#include "platform/ui/frame.h"
#include "platform/ui/internal/windowinternal.h"
#include "platform/ui/resource.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/windowdc.h"
#include "platform/ui/windowplace.h"

// Draws a status bar as a row of text parts and keeps a frame's list of panes in step with it. The
// control's state hangs on its window record and is reached through SB_ messages, which StatusProc
// answers. The frame's bar creates its own window from the same window class, keeps its own text,
// style and width for each pane, and flags a pane when its text or style changes. UpdateAllPanes
// turns pane widths into part edges, sends the flagged texts and clears the flags. Text widths are
// measured on the bar's window, so the window must exist before the indicators are set.
IMPLEMENT_DYNAMIC(CStatusBarCtrl, CWnd)
IMPLEMENT_DYNAMIC(CStatusBar, CControlBar)

namespace platform::ui {
namespace {

// The control's borders: none left and right, 2 pixels above, 2 between parts.
const int kHorzBorder = 0;
const int kVertBorder = 2;
const int kSpacing = 2;
const int kMaxParts = 256;
// The room a pane's borders take around its text (3 pixels on each side).
const int kPaneBorder = 6;

// right is the client x of the part's right edge, not a width; a negative value means the client's
// right edge less the size grip. type keeps the SBT_ bits where SB_SETTEXT carries them, in the
// second byte.
struct StatusPart {
  int right = -1;
  CString text;
  int type = 0;  // SBT_*
};
// The window record owns this from CreateStatusWidget until WM_NCDESTROY. The list of parts is
// never empty, because SB_SETPARTS refuses a count of zero.
struct StatusState {
  std::vector<StatusPart> parts{StatusPart{}};  // a new control has one part reaching the right edge
  int minHeight = 0;
};

QWidget* CreateStatusWidget(HWND hWnd, QWidget* parent) {
  Record(hWnd)->classData = new StatusState;
  auto* widget = new QWidget(parent);
  // Tells Qt that painting covers every pixel, so it does not clear the background first.
  // PaintStatus keeps that promise by filling the whole client area before it draws.
  widget->setAttribute(Qt::WA_OpaquePaintEvent);
  return widget;
}

// The size grip's width; none while the top-level window is maximised (it cannot be sized then).
int GripWidth(HWND hWnd) {
  if (!(Record(hWnd)->style & SBARS_SIZEGRIP)) return 0;
  HWND top = hWnd;
  while (::GetParent(top)) top = ::GetParent(top);
  return ::IsZoomed(top) ? 0 : GetSystemMetrics(SM_CXVSCROLL);
}

// A part begins one spacing after the previous part's right edge. With edges 100 and 160, part 1
// runs from 102 to 160; were its edge -1 in a client 300 wide with a grip of 16, it would end at
// 284. The callers check the index first.
RECT PartRect(HWND hWnd, const StatusState* state, size_t index) {
  RECT client{0, 0, 0, 0};
  ::GetClientRect(hWnd, &client);
  RECT r{kHorzBorder, kVertBorder, 0, client.bottom};
  if (index > 0) r.left = std::max(kHorzBorder, state->parts[index - 1].right + kSpacing);
  const int right = state->parts[index].right;
  r.right = right < 0 ? client.right - GripWidth(hWnd) : right;
  // A window too narrow for its parts gives an empty rectangle here, not one with its sides
  // crossed.
  if (r.right < r.left) r.right = r.left;
  return r;
}

void PaintStatus(HWND hWnd, const StatusState* state) {
  CPaintDC dc(CWnd::FromHandle(hWnd));
  RECT client{0, 0, 0, 0};
  ::GetClientRect(hWnd, &client);
  // WM_ERASEBKGND reports the background as done without drawing, so this fill is what removes the
  // old texts and borders.
  dc.FillSolidRect(&client, GetSysColor(COLOR_BTNFACE));
  const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT), shadow = GetSysColor(COLOR_BTNSHADOW);
  CGdiObject* oldFont = dc.SelectStockObject(DEFAULT_GUI_FONT);
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(GetSysColor(COLOR_BTNTEXT));
  for (size_t i = 0; i < state->parts.size(); ++i) {
    CRect r(PartRect(hWnd, state, i));
    const StatusPart& part = state->parts[i];
    if (!(part.type & SBT_NOBORDERS)) {
      // Sunken, or raised for a pop-out pane.
      if (part.type & SBT_POPOUT) {
        dc.Draw3dRect(&r, light, shadow);
      } else {
        dc.Draw3dRect(&r, shadow, light);
      }
    }
    CRect text = r;
    // These 3 pixels on each side are the room kPaneBorder adds to a pane's text width, so a text
    // measured by TextWidth fits its part exactly. Changing one means changing the other.
    text.DeflateRect(3, 1);
    dc.DrawText(part.text, &text, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
  }
  if (GripWidth(hWnd)) {
    // Three pairs of diagonal lines in the bottom-right corner.
    for (int k = 0; k < 3; ++k) {
      // The offsets are 4, 8 and 12 pixels from the corner. Each pair is a light line from the
      // right edge to the bottom edge, then a shadow line one pixel nearer the corner.
      const int offset = 4 + 4 * k;
      for (int d = 0; d < 2; ++d) {
        CPen pen(PS_SOLID, 1, d == 0 ? light : shadow);
        CPen* old = dc.SelectObject(&pen);
        dc.MoveTo(client.right - 1, client.bottom - offset + d);
        dc.LineTo(client.right - offset + d, client.bottom - 1);
        // The pen is destroyed at the end of this pass, so it must leave the device context first.
        dc.SelectObject(old);
      }
    }
  }
  if (oldFont) dc.SelectObject(oldFont);
}

// A message counts as handled unless its case says otherwise. The cases that only add something to
// the normal processing (sizing, a hit outside the grip, destruction) set the flag back to false.
LRESULT StatusProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
  WindowRecord* rec = Record(hWnd);
  auto* state = static_cast<StatusState*>(rec->classData);
  *handled = true;
  switch (message) {
    case SB_SETPARTS: {
      const int count = static_cast<int>(wParam);
      const auto* rights = reinterpret_cast<const int*>(lParam);
      // A bad count or a null array is refused before anything changes, so the old parts stay
      // whole.
      if (count <= 0 || count > kMaxParts || !rights) return FALSE;
      // Parts that remain keep their text and type; only added ones start empty.
      state->parts.resize(static_cast<size_t>(count));
      for (int i = 0; i < count; ++i) state->parts[static_cast<size_t>(i)].right = rights[i];
      ::InvalidateRect(hWnd, nullptr, TRUE);
      return TRUE;
    }
    case SB_GETPARTS: {
      auto* rights = reinterpret_cast<int*>(lParam);
      // Writes no more edges than the caller has room for, yet returns the full number of parts. A
      // call with no room and a null array therefore just asks for the count, as UpdateAllPanes
      // does.
      const size_t room = std::min(static_cast<size_t>(wParam), state->parts.size());
      for (size_t i = 0; rights && i < room; ++i) rights[i] = state->parts[i].right;
      return static_cast<LRESULT>(state->parts.size());
    }
    case SB_SETTEXTA: {
      // The low byte is the part and the next byte its type: 0x0102 sets part 2 with type 0x100.
      const size_t index = LOBYTE(LOWORD(wParam));
      if (index >= state->parts.size()) return FALSE;
      StatusPart& part = state->parts[index];
      part.text = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
      part.type = HIBYTE(LOWORD(wParam)) << 8;
      const RECT r = PartRect(hWnd, state, index);
      ::InvalidateRect(hWnd, &r, TRUE);
      return TRUE;
    }
    case SB_GETTEXTA:
    case SB_GETTEXTLENGTHA: {
      const size_t index = static_cast<size_t>(wParam);
      if (index >= state->parts.size()) return 0;
      const StatusPart& part = state->parts[index];
      if (message == SB_GETTEXTA && lParam) {
        // The caller's buffer holds the whole text: the length asked with SB_GETTEXTLENGTH first.
        std::memcpy(reinterpret_cast<LPSTR>(lParam), part.text.GetString(), static_cast<size_t>(part.text.GetLength()) + 1);
      }
      // Both messages answer with the length in the low word and the type in the high word, which
      // GetTextLength takes apart again.
      return MAKELRESULT(part.text.GetLength(), part.type);
    }
    case SB_GETRECT: {
      const size_t index = static_cast<size_t>(wParam);
      if (index >= state->parts.size() || !lParam) return FALSE;
      *reinterpret_cast<RECT*>(lParam) = PartRect(hWnd, state, index);
      return TRUE;
    }
    case SB_GETBORDERS: {
      auto* borders = reinterpret_cast<int*>(lParam);
      if (!borders) return FALSE;
      borders[0] = kHorzBorder;
      borders[1] = kVertBorder;
      borders[2] = kSpacing;
      return TRUE;
    }
    case SB_SETMINHEIGHT:
      state->minHeight = std::max(0, static_cast<int>(wParam));
      return 0;
    case WM_SIZE:
      ::InvalidateRect(hWnd, nullptr, TRUE);
      *handled = false;
      return 0;
    case WM_ERASEBKGND:
      return TRUE;  // the paint fills everything
    case WM_PAINT:
      PaintStatus(hWnd, state);
      return 0;
    case WM_NCHITTEST: {
      // The size grip sizes the top-level window.
      POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
      // The message carries screen coordinates, while the grip is found from the client rectangle.
      if (CWnd* wnd = CWnd::FromHandle(hWnd)) wnd->ScreenToClient(&p);
      RECT client{0, 0, 0, 0};
      ::GetClientRect(hWnd, &client);
      const int grip = GripWidth(hWnd);
      // The grip's hit area is a square as high as it is wide. When GripWidth is 0, as in a
      // maximised window, the corner is treated like the rest of the bar.
      if (grip && p.x >= client.right - grip && p.y >= client.bottom - grip) return HTBOTTOMRIGHT;
      *handled = false;
      return 0;
    }
    case WM_NCDESTROY:
      delete state;
      // Cleared so that the record does not keep a pointer to the deleted state.
      rec->classData = nullptr;
      *handled = false;
      return 0;
    default:
      *handled = false;
      return 0;
  }
}

const WindowClass kStatusClass{STATUSCLASSNAME, &CreateStatusWidget, &StatusProc, false};
const WindowClassRegistrar kStatusRegistrar(&kStatusClass);

}  // namespace
}  // namespace platform::ui

// ---------------------------------------------------------------------------------------------------------
// CStatusBarCtrl

BOOL CStatusBarCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CWnd::Create(STATUSCLASSNAME, nullptr, dwStyle | WS_CHILD, rect, pParentWnd, nID);
}

// Despite the name, pWidths holds right edges in client pixels, each measured from the left of the
// bar; -1 reaches the right edge.
BOOL CStatusBarCtrl::SetParts(int nParts, const int* pWidths) {
  return static_cast<BOOL>(::SendMessage(m_hWnd, SB_SETPARTS, static_cast<WPARAM>(nParts), reinterpret_cast<LPARAM>(pWidths)));
}

int CStatusBarCtrl::GetParts(int nParts, int* pParts) const {
  // A negative count is raised to 0, since as a WPARAM it would turn into a huge one and the
  // control would write past the caller's array.
  return static_cast<int>(::SendMessage(m_hWnd, SB_GETPARTS, static_cast<WPARAM>(std::max(0, nParts)), reinterpret_cast<LPARAM>(pParts)));
}

BOOL CStatusBarCtrl::SetText(LPCSTR lpszText, int nPane, int nType) {
  // The index has to fit in one byte. 256 would spill into the type byte and set part 0 with type
  // 0x100.
  if (nPane < 0 || nPane > 255) return FALSE;
  return static_cast<BOOL>(::SendMessage(m_hWnd, SB_SETTEXT, static_cast<WPARAM>(nPane | (nType & 0xFF00)),
                                         reinterpret_cast<LPARAM>(lpszText)));
}

int CStatusBarCtrl::GetTextLength(int nPane, int* pType) const {
  const LRESULT result = ::SendMessage(m_hWnd, SB_GETTEXTLENGTH, static_cast<WPARAM>(nPane), 0);
  if (pType) *pType = HIWORD(result);
  return LOWORD(result);
}

CString CStatusBarCtrl::GetText(int nPane, int* pType) const {
  // The length is asked first because SB_GETTEXT copies the whole text with its terminator and
  // knows nothing of the buffer's size. A bad index gives length 0 and so an empty string.
  const int length = GetTextLength(nPane, pType);
  CString text;
  if (length > 0) {
    ::SendMessage(m_hWnd, SB_GETTEXT, static_cast<WPARAM>(nPane), reinterpret_cast<LPARAM>(text.GetBuffer(length + 1)));
    text.ReleaseBuffer(length);
  }
  return text;
}

BOOL CStatusBarCtrl::GetRect(int nPane, LPRECT lpRect) const {
  return static_cast<BOOL>(::SendMessage(m_hWnd, SB_GETRECT, static_cast<WPARAM>(nPane), reinterpret_cast<LPARAM>(lpRect)));
}

BOOL CStatusBarCtrl::GetBorders(int& nHorz, int& nVert, int& nSpacing) const {
  // Starting from zeros gives the caller defined values even when the message fails.
  int borders[3] = {0, 0, 0};
  const BOOL ok = static_cast<BOOL>(::SendMessage(m_hWnd, SB_GETBORDERS, 0, reinterpret_cast<LPARAM>(borders)));
  nHorz = borders[0];
  nVert = borders[1];
  nSpacing = borders[2];
  return ok;
}

void CStatusBarCtrl::SetMinHeight(int nMin) { ::SendMessage(m_hWnd, SB_SETMINHEIGHT, static_cast<WPARAM>(nMin), 0); }

// ---------------------------------------------------------------------------------------------------------
// CStatusBar

BEGIN_MESSAGE_MAP(CStatusBar, CControlBar)
  ON_WM_SIZE()
  ON_MESSAGE(WM_SETTEXT, OnSetText)
  ON_MESSAGE(WM_GETTEXT, OnGetText)
  ON_MESSAGE(WM_GETTEXTLENGTH, OnGetTextLength)
END_MESSAGE_MAP()

CStatusBar::~CStatusBar() { m_ctrl.m_hWnd = nullptr; }

// m_ctrl is a second object for this bar's own window and only borrows the handle, taken afresh at
// each call. PostNcDestroy and the destructor clear it, so that m_ctrl is never left to destroy a
// window it does not own.
CStatusBarCtrl& CStatusBar::GetStatusBarCtrl() const {
  m_ctrl.m_hWnd = m_hWnd;
  return m_ctrl;
}

void CStatusBar::PostNcDestroy() {
  // Done before the base call, as that may delete this object.
  m_ctrl.m_hWnd = nullptr;
  CControlBar::PostNcDestroy();
}

BOOL CStatusBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID) { return CreateEx(pParentWnd, 0, dwStyle, nID); }

BOOL CStatusBar::CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle, DWORD dwStyle, UINT nID) {
  // One object holds one window, so a second creation is refused.
  if (!pParentWnd || m_hWnd) return FALSE;
  m_dwStyle = dwStyle & CBRS_ALL;
  CRect rect;
  pParentWnd->GetClientRect(&rect);
  // A provisional strip 20 pixels high along the bottom; CalcFixedLayout works out the height the
  // font needs.
  rect.top = rect.bottom - 20;
  // The CBRS_ bits are kept in m_dwStyle and must not reach the window, where the same bits would
  // be read as window styles. Of the control styles only the size grip is taken.
  const DWORD style = (dwStyle & ~CBRS_ALL) | WS_CHILD | (dwCtrlStyle & SBARS_SIZEGRIP);
  if (!CWnd::Create(STATUSCLASSNAME, nullptr, style, rect, pParentWnd, nID)) return FALSE;
  AttachToDockSite(pParentWnd);
  return TRUE;
}

// Measures in the font PaintStatus draws with. Without a window the width is 0, so indicators set
// before creation would get panes with no room for their texts.
int CStatusBar::TextWidth(const CString& text) const {
  if (!m_hWnd || text.IsEmpty()) return 0;
  CClientDC dc(const_cast<CStatusBar*>(this));
  CGdiObject* old = dc.SelectStockObject(DEFAULT_GUI_FONT);
  const int width = dc.GetTextExtent(text).cx;
  if (old) dc.SelectObject(old);
  return width;
}

BOOL CStatusBar::SetIndicators(const UINT* lpIDArray, int nIDCount) {
  // Refused before the old panes are cleared, so a bad call leaves the bar as it was.
  if (nIDCount < 0 || (nIDCount > 0 && !lpIDArray) || nIDCount > 255) return FALSE;
  m_panes.clear();
  m_panes.resize(static_cast<size_t>(nIDCount));
  // Every pane is made; a missing string leaves its pane empty and narrow and makes the result FALSE.
  bool strings = true;
  for (int i = 0; i < nIDCount; ++i) {
    AFX_STATUSPANE& pane = m_panes[static_cast<size_t>(i)];
    pane.nID = lpIDArray[i];
    pane.nStyle = SBPS_NORMAL;
    pane.nFlags = SBPF_UPDATE;
    if (pane.nID != ID_SEPARATOR) {
      CString text;
      if (text.LoadString(pane.nID)) {
        pane.strText = text;
        pane.cxText = TextWidth(text);
      } else {
        strings = false;
      }
    }
  }
  // A leading separator becomes the message area: it has no border and takes the width the others
  // leave. Separators further along stay ordinary panes.
  if (!m_panes.empty() && m_panes[0].nID == ID_SEPARATOR) m_panes[0].nStyle = SBPS_NOBORDERS | SBPS_STRETCH;
  UpdateAllPanes(TRUE, TRUE);
  return strings;
}

// The pointer leads into the pane list and is good only until SetIndicators rebuilds it. Any index
// outside the list gives null, which the accessors rely on for their checks.
AFX_STATUSPANE* CStatusBar::_GetPanePtr(int nIndex) const {
  if (nIndex < 0 || static_cast<size_t>(nIndex) >= m_panes.size()) return nullptr;
  return &m_panes[static_cast<size_t>(nIndex)];
}

// The first match wins, so looking up ID_SEPARATOR finds the pane that stands for the window text.
int CStatusBar::CommandToIndex(UINT nIDFind) const {
  for (size_t i = 0; i < m_panes.size(); ++i) {
    if (m_panes[i].nID == nIDFind) return static_cast<int>(i);
  }
  return -1;
}

UINT CStatusBar::GetItemID(int nIndex) const {
  const AFX_STATUSPANE* pane = _GetPanePtr(nIndex);
  return pane ? pane->nID : ID_SEPARATOR;
}

void CStatusBar::GetItemRect(int nIndex, LPRECT lpRect) const {
  if (!lpRect) return;
  *lpRect = RECT{0, 0, 0, 0};
  if (_GetPanePtr(nIndex)) GetStatusBarCtrl().GetRect(nIndex, lpRect);
}

CString CStatusBar::GetPaneText(int nIndex) const {
  const AFX_STATUSPANE* pane = _GetPanePtr(nIndex);
  return pane ? pane->strText : CString();
}

// A null text counts as empty. With bUpdate FALSE a changed text is only flagged and waits for the
// next UpdateAllPanes, which lets several changes go out together. An unchanged text that is not
// waiting costs no repaint, and the result is still TRUE.
BOOL CStatusBar::SetPaneText(int nIndex, LPCSTR lpszNewText, BOOL bUpdate) {
  AFX_STATUSPANE* pane = _GetPanePtr(nIndex);
  if (!pane) return FALSE;
  const CString text = lpszNewText ? lpszNewText : "";
  if (pane->strText != text || (pane->nFlags & SBPF_UPDATE)) {
    pane->strText = text;
    pane->nFlags |= SBPF_UPDATE;
  }
  if (bUpdate && (pane->nFlags & SBPF_UPDATE)) {
    UpdateAllPanes(FALSE, TRUE);
    UpdateWindow();
  }
  return TRUE;
}

void CStatusBar::GetPaneInfo(int nIndex, UINT& nID, UINT& nStyle, int& cxWidth) const {
  const AFX_STATUSPANE* pane = _GetPanePtr(nIndex);
  nID = pane ? pane->nID : 0;
  nStyle = pane ? pane->nStyle : 0;
  cxWidth = pane ? pane->cxText : 0;
}

void CStatusBar::SetPaneInfo(int nIndex, UINT nID, UINT nStyle, int cxWidth) {
  AFX_STATUSPANE* pane = _GetPanePtr(nIndex);
  if (!pane) return;
  // The edges need working out again only when the width or the stretch bit differs; the exclusive
  // or leaves just the bits that changed. Other style changes resend this pane alone.
  const bool moved = pane->cxText != cxWidth || ((pane->nStyle ^ nStyle) & SBPS_STRETCH);
  pane->nID = nID;
  if (pane->nStyle != nStyle) pane->nFlags |= SBPF_UPDATE;
  pane->nStyle = nStyle;
  pane->cxText = std::max(0, cxWidth);
  UpdateAllPanes(moved, TRUE);
}

UINT CStatusBar::GetPaneStyle(int nIndex) const {
  const AFX_STATUSPANE* pane = _GetPanePtr(nIndex);
  return pane ? pane->nStyle : 0;
}

void CStatusBar::SetPaneStyle(int nIndex, UINT nStyle) {
  AFX_STATUSPANE* pane = _GetPanePtr(nIndex);
  // An unchanged style ends here, so update handlers that set the same state on every pass cause
  // no flicker.
  if (!pane || pane->nStyle == nStyle) return;
  const bool moved = ((pane->nStyle ^ nStyle) & SBPS_STRETCH) != 0;
  pane->nStyle = nStyle;
  pane->nFlags |= SBPF_UPDATE;
  UpdateAllPanes(moved, TRUE);
}

void CStatusBar::UpdateAllPanes(BOOL bUpdateRects, BOOL bUpdateText) {
  if (!m_hWnd || m_panes.empty()) return;
  CStatusBarCtrl& ctrl = GetStatusBarCtrl();
  // Edges are also laid out when the control's number of parts differs from the number of panes,
  // whatever the caller asked for.
  if (bUpdateRects || ctrl.GetParts(0, nullptr) != GetCount()) {
    // Every pane takes its text width and borders; the stretching panes share what is left of the width
    // (less the size grip), the first ones taking the odd pixels.
    CRect client;
    GetClientRect(&client);
    int horz = 0, vert = 0, spacing = 0;
    ctrl.GetBorders(horz, vert, spacing);
    const int grip = (GetStyle() & SBARS_SIZEGRIP) ? GetSystemMetrics(SM_CXVSCROLL) : 0;
    int extra = client.Width() - grip - horz;
    int stretching = 0;
    for (const AFX_STATUSPANE& pane : m_panes) {
      extra -= pane.cxText + platform::ui::kPaneBorder + spacing;
      if (pane.nStyle & SBPS_STRETCH) ++stretching;
    }
    // The loop took a gap for every pane, but there is none after the last. In a client 300 wide
    // without a grip, a stretching pane with no text and texts of 30 and 40 leave 206, corrected
    // to 208; the edges come out at 214, 252 and 300.
    extra += spacing;
    std::vector<int> rights;
    int right = horz;
    int shared = 0;
    for (const AFX_STATUSPANE& pane : m_panes) {
      int width = pane.cxText + platform::ui::kPaneBorder;
      // When nothing is left over, panes keep their full width and the last ones run past the
      // window's edge. The division below is sound because this pane itself was counted in
      // stretching.
      if ((pane.nStyle & SBPS_STRETCH) && extra > 0) {
        // With 7 pixels left for two stretching panes, the first gets 4 and the second 3.
        const int share = extra / stretching + (shared < extra % stretching ? 1 : 0);
        ++shared;
        width += share;
      }
      right += width;
      rights.push_back(right);
      right += spacing;
    }
    ctrl.SetParts(static_cast<int>(rights.size()), rights.data());
    for (AFX_STATUSPANE& pane : m_panes) pane.nFlags |= SBPF_UPDATE;  // a new part list has empty texts
  }
  if (!bUpdateText && !bUpdateRects) return;
  for (size_t i = 0; i < m_panes.size(); ++i) {
    AFX_STATUSPANE& pane = m_panes[i];
    if (!(pane.nFlags & SBPF_UPDATE)) continue;
    // The pane's bits go to the control unchanged, so SBPS_NOBORDERS and SBPS_POPOUT must have the
    // same values as their SBT_ counterparts.
    const int type = static_cast<int>(pane.nStyle & (SBPS_NOBORDERS | SBPS_POPOUT));
    // A disabled pane is shown empty but keeps its strText, so enabling it brings the text back.
    ctrl.SetText((pane.nStyle & SBPS_DISABLED) ? "" : pane.strText.GetString(), static_cast<int>(i), type);
    pane.nFlags &= ~SBPF_UPDATE;
  }
}

void CStatusBar::OnSize(UINT nType, int cx, int cy) {
  CControlBar::OnSize(nType, cx, cy);
  // The edges are fixed pixel positions, so the stretching panes must be laid out again at each
  // new width. This resends the texts too, since a new layout flags every pane.
  UpdateAllPanes(TRUE, FALSE);
}

CSize CStatusBar::CalcFixedLayout(BOOL, BOOL bHorz) {
  int height = 0;
  if (m_hWnd) {
    CClientDC dc(this);
    CGdiObject* old = dc.SelectStockObject(DEFAULT_GUI_FONT);
    TEXTMETRIC metrics{};
    dc.GetTextMetrics(&metrics);
    if (old) dc.SelectObject(old);
    height = metrics.tmHeight;
  }
  // The text with a pixel above and below, the pane's borders and the control's border above and below.
  height += 2 + 2 + 2 * 2;
  return bHorz ? CSize(32767, height) : CSize(height, 32767);
}

namespace {
// The state an update handler gives a pane.
class StatusCmdUI : public CCmdUI {
 public:
  void Enable(BOOL bOn) override {
    // Records that a handler has decided the state.
    m_bEnableChanged = TRUE;
    auto* bar = static_cast<CStatusBar*>(m_pOther);
    const UINT style = bar->GetPaneStyle(static_cast<int>(m_nIndex)) & ~SBPS_DISABLED;
    bar->SetPaneStyle(static_cast<int>(m_nIndex), bOn ? style : (style | SBPS_DISABLED));
  }
  void SetCheck(int nCheck) override {
    auto* bar = static_cast<CStatusBar*>(m_pOther);
    // Any nonzero check, the indeterminate one included, shows the pane raised.
    const UINT style = bar->GetPaneStyle(static_cast<int>(m_nIndex)) & ~SBPS_POPOUT;
    bar->SetPaneStyle(static_cast<int>(m_nIndex), nCheck ? (style | SBPS_POPOUT) : style);
  }
  void SetText(LPCSTR lpszText) override {
    // Left waiting, as OnUpdateCmdUI sends the texts after its loop.
    static_cast<CStatusBar*>(m_pOther)->SetPaneText(static_cast<int>(m_nIndex), lpszText, FALSE);
  }
};
}  // namespace

void CStatusBar::OnUpdateCmdUI(CCmdTarget* pTarget, BOOL) {
  // One object serves all the panes, with index and id set anew for each. m_pOther must be a
  // CStatusBar, because the overrides cast it without a check.
  StatusCmdUI state;
  state.m_pOther = this;
  state.m_nIndexMax = static_cast<UINT>(GetCount());
  for (int i = 0; i < GetCount(); ++i) {
    state.m_nIndex = static_cast<UINT>(i);
    state.m_nID = GetItemID(i);
    // Panes without a handler keep their state: a separator pane is the message bar's.
    if (state.m_nID != ID_SEPARATOR) state.DoUpdate(pTarget, FALSE);
  }
  UpdateAllPanes(FALSE, TRUE);
}

// The bar's window text is the text of its first separator pane. Setting it paints at once, and
// without such a pane it fails.
LRESULT CStatusBar::OnSetText(WPARAM, LPARAM lParam) {
  const int index = CommandToIndex(ID_SEPARATOR);
  if (index < 0) return FALSE;
  return SetPaneText(index, reinterpret_cast<LPCSTR>(lParam), TRUE);
}

LRESULT CStatusBar::OnGetText(WPARAM wParam, LPARAM lParam) {
  const int index = CommandToIndex(ID_SEPARATOR);
  const CString text = index < 0 ? CString() : GetPaneText(index);
  auto* buffer = reinterpret_cast<LPSTR>(lParam);
  if (!buffer || wParam == 0) return 0;
  // wParam counts the terminator too: a buffer of 5 receives "Read" from "Ready", and the result
  // is 4.
  const int n = std::min(static_cast<int>(wParam) - 1, text.GetLength());
  std::memcpy(buffer, text.GetString(), static_cast<size_t>(n));
  buffer[n] = '\0';
  return n;
}

// The terminator is not counted, so a caller sizing a buffer for WM_GETTEXT has to add one.
LRESULT CStatusBar::OnGetTextLength(WPARAM, LPARAM) {
  const int index = CommandToIndex(ID_SEPARATOR);
  return index < 0 ? 0 : GetPaneText(index).GetLength();
}
