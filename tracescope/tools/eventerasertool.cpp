#include "tracescope/tools/eventerasertool.h"

IMPLEMENT_DYNCREATE(CEventEraserTool, CTraceTool)

BOOL CEventEraserTool::Attach(CTraceView*, UINT) { return FALSE; }
