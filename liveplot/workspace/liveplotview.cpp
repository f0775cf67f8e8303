#include "liveplot/workspace/liveplotview.h"

#include "bedrock/assertion.h"
#include "liveplot/modules/module.h"
#include "liveplot/workspace/liveplotdoc.h"
#include "liveplot/workspace/lpworkspace.h"
#include "platform/base/exceptions.h"
#include "platform/ui/dialog.h"
#include "platform/ui/dc.h"
#include "platform/ui/gdiobject.h"
#include "platform/ui/window.h"

IMPLEMENT_DYNCREATE(CLivePlotView, CView)

BEGIN_MESSAGE_MAP(CLivePlotView, CView)
  ON_WM_SIZE()
  ON_WM_TIMER()
  ON_MESSAGE(kRefreshCursor, OnRefreshCursor)
END_MESSAGE_MAP()

namespace {

constexpr COLORREF kViewFrameColour = RGB(180, 180, 180);
constexpr COLORREF kViewSelectionColour = RGB(232, 106, 28);

// The outline of the rectangle: top left, top right, bottom right, bottom left, back.
void Outline(CDC* dc, const CRect& r) {
  dc->MoveTo(r.left, r.top);
  dc->LineTo(r.right, r.top);
  dc->LineTo(r.right, r.bottom);
  dc->LineTo(r.left, r.bottom);
  dc->LineTo(r.left, r.top);
}

}  // namespace

CLivePlotView::CLivePlotView() = default;

CLivePlotView::~CLivePlotView() = default;

CLivePlotDoc* CLivePlotView::GetDocument() const { return dynamic_cast<CLivePlotDoc*>(m_pDocument); }

void CLivePlotView::SetLayout(int, int, const int*, const int*, int xAxisHeight, int selectedGraph) {
  m_nXAxisHeight = xAxisHeight;
  m_nSelectedGraph = selectedGraph;
  if (::IsWindow(m_hWnd)) Invalidate(TRUE);
}

void CLivePlotView::ShowContextMenu(const CString&, CPoint, int) {}

void CLivePlotView::SetRefreshTimer(int milliseconds) {
  if (::IsWindow(m_hWnd)) m_nRefreshTimer = SetTimer(CLivePlotDoc::kRefreshTimer, static_cast<UINT>(milliseconds), nullptr);
}

void CLivePlotView::KillRefreshTimer() {
  try {
    if (::IsWindow(m_hWnd)) KillTimer(m_nRefreshTimer);
  } catch (CException* e) {
    e->Delete();
    ::Beep(100, 100);
  }
}

void CLivePlotView::OnTimer(UINT_PTR) {
  // The auto-refresh timer 10 comes with the document's refresh commands.
  if (CLivePlotDoc* document = GetDocument()) document->OnRefreshTimer();
}

void CLivePlotView::OnSize(UINT type, int cx, int cy) {
  CView::OnSize(type, cx, cy);
  CLivePlotDoc* document = GetDocument();
  if (CLPWorkspace* workspace = document ? document->GetActiveWorkspace() : nullptr) workspace->ArrangeGraphs();
}

void CLivePlotView::OnDraw(CDC* dc) {
  CLivePlotDoc* document = GetDocument();
  CLPWorkspace* workspace = document ? document->GetActiveWorkspace() : nullptr;
  if (!workspace) return;
  const int digital = workspace->GetNumDigitalGraphs();
  const int trend = workspace->GetNumTrendGraphs();
  const auto rectOf = [&](int place, bool isDigital) {
    CModule* module = workspace->GetModule(isDigital ? workspace->GetDigitalPlace(place) : workspace->GetTrendPlace(place));
    return module ? CRect(module->GetGraphRect()) : CRect(0, 0, 0, 0);
  };
  CPen frame(PS_SOLID, 0, kViewFrameColour);
  CPen* old = dc->SelectObject(&frame);
  for (int p = 0; p < digital; ++p) Outline(dc, rectOf(p, true));
  if (digital > 0) {
    CRect client;
    GetClientRect(&client);
    const int bottom = rectOf(digital - 1, true).bottom;
    for (int row = bottom - 2; row <= bottom; ++row) {
      dc->MoveTo(0, row);
      dc->LineTo(client.right, row);
    }
  }
  for (int p = 0; p < trend; ++p) Outline(dc, rectOf(p, false));
  dc->SelectObject(old);
  if (m_nSelectedGraph < -1 || m_nSelectedGraph >= digital + trend) {
    KvtDumpStack();
    KvtAssert(nullptr, "LivePlotView", __LINE__);
    return;
  }
  if (m_nSelectedGraph == -1) return;
  CPen selection(PS_SOLID, 2, kViewSelectionColour);
  old = dc->SelectObject(&selection);
  if (m_nSelectedGraph < digital) {
    const CRect r = rectOf(m_nSelectedGraph, true);
    dc->MoveTo(r.left, r.top);
    dc->LineTo(r.right, r.top);
    dc->LineTo(r.right, r.bottom - 2);
    dc->LineTo(r.left, r.bottom - 2);
    dc->LineTo(r.left, r.top);
  } else {
    Outline(dc, rectOf(m_nSelectedGraph - digital, false));
  }
  dc->SelectObject(old);
}

LRESULT CLivePlotView::OnRefreshCursor(WPARAM wait, LPARAM) {
  ::SetCursor(::LoadCursor(nullptr, wait ? IDC_WAIT : IDC_ARROW));
  return 0;
}
