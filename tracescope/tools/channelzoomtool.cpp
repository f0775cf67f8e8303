#include "tracescope/tools/channelzoomtool.h"

IMPLEMENT_DYNCREATE(CChannelZoomTool, CTraceTool)

BOOL CChannelZoomTool::Attach(CTraceView*, UINT) { return FALSE; }

void CChannelZoomTool::Refresh() {}

void CChannelZoomTool::CloseZoomFrame(BOOL) {}

void CChannelZoomTool::ResetLastPoint() {}

void CChannelZoomTool::OnZoomResized(const CSize*, UINT) {}

void CChannelZoomTool::GetZoomPlacement(CRect& rcWindow, CRect& rcCursor) {
  rcWindow.SetRectEmpty();
  rcCursor.SetRectEmpty();
}

void CChannelZoomTool::RestorePlacement(float, float, float, float) {}
