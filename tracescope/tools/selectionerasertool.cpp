#include "tracescope/tools/selectionerasertool.h"

IMPLEMENT_DYNCREATE(CSelectionEraserTool, CTraceTool)

BOOL CSelectionEraserTool::Attach(CTraceView*, UINT) { return FALSE; }
