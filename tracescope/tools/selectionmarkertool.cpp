#include "tracescope/tools/selectionmarkertool.h"

IMPLEMENT_DYNCREATE(CSelectionMarkerTool, CTraceTool)

BOOL CSelectionMarkerTool::Attach(CTraceView*, UINT) { return FALSE; }
