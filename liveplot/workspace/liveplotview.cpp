#include "liveplot/workspace/liveplotview.h"

#include "liveplot/workspace/liveplotdoc.h"
#include "platform/ui/window.h"

IMPLEMENT_DYNCREATE(CLivePlotView, CView)

BEGIN_MESSAGE_MAP(CLivePlotView, CView)
  ON_MESSAGE(kRefreshCursor, OnRefreshCursor)
END_MESSAGE_MAP()

CLivePlotView::CLivePlotView() = default;

CLivePlotView::~CLivePlotView() = default;

CLivePlotDoc* CLivePlotView::GetDocument() const { return dynamic_cast<CLivePlotDoc*>(m_pDocument); }

void CLivePlotView::SetLayout(int, int, const int*, const int*, int xAxisHeight, int selectedGraph) {
  m_nXAxisHeight = xAxisHeight;
  m_nSelectedGraph = selectedGraph;
  if (::IsWindow(m_hWnd)) Invalidate(TRUE);
}

void CLivePlotView::ShowContextMenu(const CString&, CPoint, int) {}

void CLivePlotView::OnDraw(CDC*) {}

LRESULT CLivePlotView::OnRefreshCursor(WPARAM wait, LPARAM) {
  ::SetCursor(::LoadCursor(nullptr, wait ? IDC_WAIT : IDC_ARROW));
  return 0;
}
