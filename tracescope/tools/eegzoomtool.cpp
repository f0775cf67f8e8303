#include "tracescope/tools/eegzoomtool.h"

IMPLEMENT_DYNCREATE(CEEGZoomTool, CTraceTool)

BOOL CEEGZoomTool::Attach(CTraceView*, UINT) { return FALSE; }

void CEEGZoomTool::Refresh() {}

void CEEGZoomTool::CloseZoomFrame(BOOL) {}

void CEEGZoomTool::ResetLastPoint() {}

void CEEGZoomTool::OnZoomResized(const CSize*, UINT) {}

void CEEGZoomTool::GetZoomPlacement(CRect& rcWindow, CRect& rcCursor) {
  rcWindow.SetRectEmpty();
  rcCursor.SetRectEmpty();
}

void CEEGZoomTool::RestorePlacement(float, float, float, float) {}

void CEEGZoomTool::ResizeZoomContent() {}
