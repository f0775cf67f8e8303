#include "tracescope/tools/tracecursortool.h"

IMPLEMENT_DYNCREATE(CTraceCursorTool, CTraceTool)

BOOL CTraceCursorTool::Attach(CTraceView*, UINT) { return FALSE; }
