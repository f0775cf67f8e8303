#include "tracescope/tools/tracetool.h"

#include "platform/ui/frame.h"
#include "tracescope/shell/mainfrm.h"
#include "tracescope/traceview/tracevw.h"

IMPLEMENT_DYNAMIC(CTraceTool, CObject)

CTraceTool::CTraceTool()
    : m_pView(nullptr),
      m_nAnchorRow(0),
      m_nRow(0),
      m_nAnchorPoint(0),
      m_nPoint(0),
      m_pMainFrame(nullptr),
      m_bDragging(FALSE),
      m_pReadOut(nullptr),
      m_bReadOutPlaced(FALSE),
      m_nClicks(0),
      m_bCapturing(FALSE),
      m_bEnding(FALSE) {}

CTraceTool::~CTraceTool() = default;

BOOL CTraceTool::Attach(CTraceView* pView, UINT nCommandId) {
  m_pView = pView;
  CFrameWnd* frame = pView ? pView->GetParentFrame() : nullptr;
  m_pMainFrame = frame ? DYNAMIC_DOWNCAST(CMainFrame, frame->GetParentFrame()) : nullptr;
  m_nCommandId = nCommandId;
  return TRUE;
}

BOOL CTraceTool::OnLButtonDown(int, int, BOOL) { return FALSE; }

void CTraceTool::Show(BOOL) {}

void CTraceTool::OnMarkChanged() {}

void CTraceTool::OnPageChanging() {}

void CTraceTool::OnPageChanged() {}

void CTraceTool::OnDisplayChanging() { Show(FALSE); }

void CTraceTool::OnDisplayChanged() { Show(TRUE); }

void CTraceTool::OnRButtonDown(int, int) {}

void CTraceTool::OnMouseMove(int, int) {}

BOOL CTraceTool::OnBeginDrag(int x, int y, BOOL bDoubleClick) {
  if (!bDoubleClick) return TRUE;
  OnDoubleClick(x, y);
  return FALSE;
}

void CTraceTool::OnEndDrag(BOOL) {}

BOOL CTraceTool::OnDoubleClick(int, int) { return TRUE; }
