#include "liveplot/shell/childfrm.h"

#include "bedrock/assertion.h"

IMPLEMENT_DYNCREATE(CChildFrame, CMDIChildWnd)

CChildFrame::CChildFrame() = default;

CChildFrame::~CChildFrame() = default;

void CChildFrame::ActivateFrame(int nCmdShow) {
  CMDIFrameWnd* frame = GetMDIFrame();
  if (!frame) {
    KvtDumpStack();
    KvtAssert(nullptr, "ChildFrm", __LINE__);
  } else if (!frame->MDIGetActive()) {
    nCmdShow = SW_SHOWMAXIMIZED;
  }
  CMDIChildWnd::ActivateFrame(nCmdShow);
}

void CChildFrame::UpdateGraphMenu(BOOL) { ++m_nGraphMenuUpdates; }
void CChildFrame::UpdateGraphBar(BOOL) { ++m_nGraphBarUpdates; }
void CChildFrame::UpdateCDSBar(BOOL) { ++m_nCDSBarUpdates; }
void CChildFrame::UpdateWorkspaceMenu(BOOL) { ++m_nWorkspaceMenuUpdates; }
