/*
 * Implements the program's tool bars: bars that can be held in place, and two of them that carry
 * child controls laid over widened separators. Create loads the buttons, puts separators in front,
 * widens these and only then places controls by the resulting item rectangles, so that order
 * matters. The graph bar keeps an array of graphs in step with its list box, whose row 0 means no
 * graph; idle updates copy the selected graph's range into the fields, and a new selection goes to
 * the active document's workspace and views. The colour bar moves and turns its legend as it is
 * docked, resized or painted.
 */
#include "liveplot/shell/toolbars.h"

#include <vector>

#include "bedrock/assertion.h"
#include "liveplot/modules/cdsacolortable.h"
#include "liveplot/shell/liveplotapp.h"
#include "liveplot/workspace/liveplotdoc.h"
#include "liveplot/workspace/lpworkspace.h"
#include "platform/ui/app.h"
#include "platform/ui/mdi.h"
#include "platform/ui/windowdc.h"
#include "workbench/framework/workbenchmodule.h"

namespace {

// The graph tool bar's texts.
constexpr UINT kGraphBarActiveText = 41543;
constexpr UINT kGraphBarNoGraphText = 41378;
constexpr UINT kGraphBarYScaleText = 41544;
constexpr UINT kGraphBarMinText = 41545;
constexpr UINT kGraphBarMaxText = 41546;
constexpr UINT kGraphBarNoValueText = 41400;

// The views' hint of a changed graph.
constexpr LPARAM kGraphBarChangedHint = 3;

// The graph kinds whose graphs have no Y range to show: presence, digital read-out, hypnogram, body position.
bool GraphKindHasNoRange(int kind) { return kind == 1 || kind == 3 || kind == 4 || kind == 5; }

// Called from the idle update, so the text is compared first: setting it unconditionally would
// repaint the field over and over. Text in the field that differs from the graph's limit is
// replaced at the next update.
void SetBarTextIfChanged(CWnd& window, const CString& text) {
  if (!window.GetSafeHwnd()) return;
  CString shown;
  window.GetWindowText(shown);
  if (shown != text) window.SetWindowText(text);
}

// The tool bar's buttons, as loaded, behind `count` separators.
BOOL PutBarSeparatorsInFront(CToolBar& bar, int count) {
  // SetButtons replaces the whole button list, so the loaded ids are read back and appended behind
  // the separators. With a count of 7, the first loaded button moves from index 0 to index 7.
  std::vector<UINT> ids(static_cast<size_t>(count), ID_SEPARATOR);
  for (int i = 0; i < bar.GetCount(); ++i) ids.push_back(bar.GetItemID(i));
  return bar.SetButtons(ids.data(), static_cast<int>(ids.size()));
}

bool IsBarSeparator(const CToolBar& bar, int index) {
  UINT id = 0, style = 0;
  int width = 0;
  bar.GetButtonInfo(index, id, style, width);
  return id == ID_SEPARATOR && (style & TBBS_SEPARATOR);
}

}  // namespace

// ---- CHeldToolBar -------------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CHeldToolBar, CToolBar)

BEGIN_MESSAGE_MAP(CHeldToolBar, CToolBar)
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONDBLCLK()
END_MESSAGE_MAP()

BOOL CHeldToolBar::HitsButton(CPoint point) const {
  for (int i = 0; i < GetCount(); ++i) {
    // A separator counts as bare bar, so a press on one is held back like a press on the
    // background.
    if (GetButtonStyle(i) & TBBS_SEPARATOR) continue;
    CRect item;
    GetItemRect(i, &item);
    if (item.PtInRect(point)) return TRUE;
  }
  return FALSE;
}

// On a press beside the buttons the base class starts dragging the bar. While the bar is held that
// press is dropped, but presses on buttons still get through.
void CHeldToolBar::OnLButtonDown(UINT nFlags, CPoint point) {
  if (!IsHeld() || HitsButton(point)) CToolBar::OnLButtonDown(nFlags, point);
}

// A double click on the bar makes the base class switch between docked and floating, so a held bar
// ignores it wherever it lands.
void CHeldToolBar::OnLButtonDblClk(UINT nFlags, CPoint point) {
  if (!IsHeld()) CToolBar::OnLButtonDblClk(nFlags, point);
}

// The mode is asked at each click and not stored, so no bar needs telling when it changes.
IMPLEMENT_DYNAMIC(CPeerHeldToolBar, CHeldToolBar)

BOOL CPeerHeldToolBar::IsHeld() const { return CLivePlotApp::IsObserverMode() || CLivePlotApp::IsReviewerMode(); }

// ---- CGraphBar ----------------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CGraphBar, CPeerHeldToolBar)

BEGIN_MESSAGE_MAP(CGraphBar, CPeerHeldToolBar)
  ON_CBN_SELCHANGE(CGraphBar::kGraphListId, OnSelChangeGraphList)
END_MESSAGE_MAP()

void CGraphBar::Report(int line) {
  // Callers pass their own __LINE__, so the report points at the check that failed and not at this
  // helper.
  KvtDumpStack();
  KvtAssert(nullptr, "GraphBar", line);
}

// Tries point sizes downwards until a line of text fits the item height less 6 pixels. For an item
// 22 high the limit is 16: it starts at 16 points and stops at the first size whose text is at
// most 16 pixels high. An item of 6 or less leaves no font, which is why users of m_font test its
// handle.
void CGraphBar::MakeFont(int itemHeight) {
  const int most = itemHeight - 6;
  CClientDC dc(this);
  for (int points = most; points > 0; --points) {
    m_font.DeleteObject();
    if (!m_font.CreatePointFont(points * 10, "Arial", &dc)) continue;
    CFont* old = dc.SelectObject(&m_font);
    const int height = dc.GetTextExtent(CString("B")).cy;
    // The old font goes back before the next round, because a font still selected into a device
    // context must not be deleted.
    dc.SelectObject(old);
    if (height <= most) return;
  }
}

// Measures in the font the controls will get, so MakeFont has to run first; without a font the
// device context's default one is used.
int CGraphBar::TextWidth(LPCSTR sample) {
  CClientDC dc(this);
  CFont* old = m_font.GetSafeHandle() ? dc.SelectObject(&m_font) : nullptr;
  const int width = dc.GetTextExtent(CString(sample)).cx;
  if (old) dc.SelectObject(old);
  return width;
}

BOOL CGraphBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID) {
  if (!CToolBar::Create(pParentWnd, dwStyle, nID) || !LoadToolBar(kResource)) return FALSE;
  // One separator for each entry of the places table below; the two counts and the loop's limit
  // must agree.
  if (!PutBarSeparatorsInFront(*this, 7)) return FALSE;
  CRect item;
  GetItemRect(0, &item);
  const int itemHeight = item.Height();
  MakeFont(itemHeight);

  // Each control in its separator, measured by a sample text: the separator's width is the control's, or
  // the control's and its own where the control needs a gap behind it.
  enum Kind { kLabel, kList, kField };
  struct Place {
    Kind kind;
    LPCSTR sample;
    bool keepsGap;
    CWnd* control;
    UINT id;
  };
  const Place places[] = {
      {kLabel, "BBBBBGGGGGHHHH", false, &m_labels[0], 0xFFFF},
      {kList, "BBBBBGGGGGHHHHHDDDDDRRRR", true, &m_graphList, kGraphListId},
      {kLabel, "BBBBBGGG", false, &m_labels[1], 0xFFFF},
      {kLabel, "BBBB", false, &m_labels[2], 0xFFFF},
      {kField, "BBBBBGGG", true, &m_lower, kLowerId},
      {kLabel, "BBBB", false, &m_labels[3], 0xFFFF},
      {kField, "BBBBBGGG", true, &m_upper, kUpperId},
  };
  // Runs from left to right because widening one separator shifts the items behind it: each
  // rectangle is read once everything before it has its final width.
  for (int i = 0; i < 7; ++i) {
    const Place& place = places[i];
    if (!IsBarSeparator(*this, i)) Report(__LINE__);
    UINT id = 0, style = 0;
    int ownWidth = 0;
    GetButtonInfo(i, id, style, ownWidth);
    const int width = TextWidth(place.sample);
    // With a sample 60 wide and a separator of 8, a control that keeps its gap gets a separator of
    // 68 and is itself 60 wide, leaving 8 free behind it. Without the gap the separator is 60 too.
    SetButtonInfo(i, ID_SEPARATOR, TBBS_SEPARATOR, place.keepsGap ? width + ownWidth : width);
    GetItemRect(i, &item);
    CRect rect(item.left, item.top, item.left + width, item.bottom);
    BOOL made = FALSE;
    switch (place.kind) {
      case kLabel:
        // Takes 3 pixels off top and bottom, the same 6 in all that MakeFont leaves out of the
        // text height.
        rect.DeflateRect(0, 3);
        made = static_cast<CStatic*>(place.control)->Create("", WS_CHILD | WS_VISIBLE, rect, this, place.id);
        break;
      case kList:
        // For a drop-down list the height given at creation includes the opened list, so 200
        // pixels are added for its rows.
        rect.bottom = item.bottom + 200;
        made = m_graphList.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST, rect, this, place.id);
        break;
      case kField:
        made = static_cast<CEdit*>(place.control)
                   ->Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, rect, this, place.id);
        break;
    }
    if (!made) return FALSE;
    if (m_font.GetSafeHandle()) place.control->SetFont(&m_font);
  }
  ResetGraphList();
  return TRUE;
}

// Puts the "no graph" text in row 0, so that from here on row n of the list belongs to m_graphs[n
// - 1]. The array is cleared even before the windows exist.
void CGraphBar::ResetGraphList() {
  for (Graph& graph : m_graphs) graph = Graph{};
  m_nGraphs = 0;
  if (!m_graphList.GetSafeHwnd()) return;
  m_labels[0].SetWindowText(KvtLoadString(kGraphBarActiveText));
  m_graphList.ResetContent();
  m_graphList.AddString(KvtLoadString(kGraphBarNoGraphText));
  m_graphList.SetCurSel(0);
  m_labels[1].SetWindowText(KvtLoadString(kGraphBarYScaleText));
  m_labels[2].SetWindowText(KvtLoadString(kGraphBarMinText));
  m_labels[3].SetWindowText(KvtLoadString(kGraphBarMaxText));
  const CString none = KvtLoadString(kGraphBarNoValueText);
  m_lower.SetWindowText(none);
  m_upper.SetWindowText(none);
}

void CGraphBar::AddGraph(const CString& name, double lower, double upper, int graphKind) {
  // A graph beyond the array's end is reported and left out of both array and list, which keeps
  // their rows matched.
  if (m_nGraphs >= kMaxGraphs) {
    Report(__LINE__);
    return;
  }
  m_graphs[m_nGraphs++] = Graph{name, lower, upper, graphKind};
  if (m_graphList.GetSafeHwnd()) m_graphList.AddString(name);
}

// Takes a list row, not an array index: 0 is the "no graph" row. Setting the selection from code
// sends no CBN_SELCHANGE, so OnSelChangeGraphList does not run and the workspace is not told.
void CGraphBar::SelectGraph(int row) {
  if (m_graphList.GetSafeHwnd()) m_graphList.SetCurSel(row);
}

void CGraphBar::EnableGraphControls(BOOL enable) {
  for (CWnd* control : {static_cast<CWnd*>(&m_graphList), static_cast<CWnd*>(&m_lower), static_cast<CWnd*>(&m_upper)}) {
    if (control->GetSafeHwnd()) control->EnableWindow(enable);
  }
}

void CGraphBar::OnUpdateCmdUI(CCmdTarget* pTarget, BOOL bDisableIfNoHndler) {
  CToolBar::OnUpdateCmdUI(pTarget, bDisableIfNoHndler);
  if (!m_graphList.GetSafeHwnd()) return;
  const int row = m_graphList.GetCurSel();
  if (row < 0) return;
  const int entry = row - 1;
  // Row 0 gives entry -1 and so the "no value" text, as do graph kinds without a Y range. Row 3
  // shows the limits of m_graphs[2].
  if (entry < 0 || entry >= m_nGraphs || GraphKindHasNoRange(m_graphs[entry].kind)) {
    const CString none = KvtLoadString(kGraphBarNoValueText);
    SetBarTextIfChanged(m_lower, none);
    SetBarTextIfChanged(m_upper, none);
    return;
  }
  CString text;
  // %g keeps six significant digits: 0.5 shows as 0.5, and 1234567 as 1.23457e+06.
  text.Format("%g", m_graphs[entry].lower);
  SetBarTextIfChanged(m_lower, text);
  text.Format("%g", m_graphs[entry].upper);
  SetBarTextIfChanged(m_upper, text);
}

void CGraphBar::OnSelChangeGraphList() {
  auto* main = dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd());
  CMDIChildWnd* child = main ? main->MDIGetActive() : nullptr;
  auto* document = child ? dynamic_cast<CLivePlotDoc*>(child->GetActiveDocument()) : nullptr;
  if (!document) return;
  // Converts the list row to a graph index, so the "no graph" row is passed on as -1. The views
  // are notified below even when no workspace is active.
  if (CLPWorkspace* workspace = document->GetActiveWorkspace()) workspace->SetSelectedGraph(m_graphList.GetCurSel() - 1);
  document->NotifyViews(nullptr, kGraphBarChangedHint, nullptr);
}

// ---- CCDSBar ------------------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CCDSBar, CPeerHeldToolBar)

BEGIN_MESSAGE_MAP(CCDSBar, CPeerHeldToolBar)
  ON_WM_PAINT()
  ON_WM_SIZE()
END_MESSAGE_MAP()

void CCDSBar::Report(int line) {
  KvtDumpStack();
  KvtAssert(nullptr, "CDSBar", line);
}

// A bar with both orientation flags set counts as horizontal.
bool CCDSBar::IsUpright() const {
  const DWORD style = GetBarStyle();
  return (style & CBRS_ORIENT_VERT) && !(style & CBRS_ORIENT_HORZ);
}

BOOL CCDSBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID) {
  if (!CToolBar::Create(pParentWnd, dwStyle, nID) || !LoadToolBar(kResource)) return FALSE;
  if (!PutBarSeparatorsInFront(*this, 2)) return FALSE;
  if (!IsBarSeparator(*this, 0)) Report(__LINE__);
  UINT id = 0, style = 0;
  int width = 0;
  GetButtonInfo(0, id, style, width);
  // The second separator makes room for the legend. With a separator width of 8 the two span
  // kLegendLength + 16, and the legend, starting at the first one's left edge, leaves 16 free
  // before the first button.
  SetButtonInfo(1, ID_SEPARATOR, TBBS_SEPARATOR, kLegendLength + width);
  if (!m_legend.Create("", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, 0xFFFF)) return FALSE;
  m_legend.SetColors(kCdsaColorTable);
  m_legend.SetColorCount(kCdsaColors);
  m_legend.SetHorizontal(TRUE);
  PlaceLegend();
  UpdateCDSControls();
  return TRUE;
}

void CCDSBar::PlaceLegend() {
  // SetBarStyle and OnSize also lead here and can run before Create has made the legend.
  if (!m_legend.GetSafeHwnd()) return;
  // The items as the bar stands now.
  CToolBar::CalcFixedLayout(FALSE, !IsUpright());
  CRect first;
  GetItemRect(0, &first);
  CRect place;
  if (!IsUpright()) {
    // Over the two separators, reaching below the bar (the bar shows what lies within it).
    place = CRect(first.left, first.top, first.left + kLegendLength, first.bottom + 160);
  } else {
    // A column of the button's width below the last item.
    CRect last;
    GetItemRect(GetCount() - 1, &last);
    place = CRect(last.left, last.bottom + 2, last.right, last.bottom + 2 + kLegendLength);
  }
  CRect now;
  m_legend.GetWindowRect(&now);
  ScreenToClient(&now);
  // Moves the legend only when its place really changed, which spares a repaint on each size or
  // style message.
  if (!now.EqualRect(&place)) m_legend.MoveWindow(&place);
}

void CCDSBar::SetBarStyle(DWORD dwStyle) {
  CToolBar::SetBarStyle(dwStyle);
  PlaceLegend();
}

void CCDSBar::OnSize(UINT nType, int cx, int cy) {
  CToolBar::OnSize(nType, cx, cy);
  PlaceLegend();
}

CSize CCDSBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz) {
  CSize size = CToolBar::CalcFixedLayout(bStretch, bHorz);
  // Reserves the column PlaceLegend uses below the last item: the legend's length and the gap of
  // 2. PlaceLegend itself calls the base class's layout, so this addition does not enter its item
  // positions.
  if (!bHorz) size.cy += kLegendLength + 2;
  return size;
}

void CCDSBar::OnPaint() {
  if (m_legend.GetSafeHwnd()) {
    const DWORD style = GetBarStyle();
    // Top alignment wins over left; with neither flag set the legend keeps the direction it has.
    // It is redrawn only when the direction changes.
    BOOL horizontal = m_legend.IsHorizontal();
    if (style & CBRS_ALIGN_TOP) horizontal = TRUE;
    if (style & CBRS_ALIGN_LEFT && !(style & CBRS_ALIGN_TOP)) horizontal = FALSE;
    if (horizontal != m_legend.IsHorizontal()) {
      m_legend.SetHorizontal(horizontal);
      m_legend.Invalidate();
    }
  }
  EnableToolTips(TRUE);
  CToolBar::OnPaint();
}

// ---- The compact bars ---------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CCompactBar, CHeldToolBar)

BOOL CCompactBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID) {
  // The derived compact bars share this Create and differ here only by the resource in
  // m_nResource, which must be set before the call.
  return CToolBar::Create(pParentWnd, dwStyle, nID) && LoadToolBar(m_nResource);
}

IMPLEMENT_DYNAMIC(COnlineCompactBar, CCompactBar)
IMPLEMENT_DYNAMIC(CSplitCompactBar1, CCompactBar)
IMPLEMENT_DYNAMIC(CSplitCompactBar2, CCompactBar)
