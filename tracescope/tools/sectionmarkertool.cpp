#include "tracescope/tools/sectionmarkertool.h"

IMPLEMENT_DYNCREATE(CSectionMarkerTool, CTraceTool)

BOOL CSectionMarkerTool::Attach(CTraceView* pView, UINT nCommandId) {
  return CTraceTool::Attach(pView, nCommandId);
}

void CSectionMarkerTool::Show(BOOL) {}
