#include "tracescope/tools/durationcursortool.h"

IMPLEMENT_DYNCREATE(CDurationCursorTool, CTraceTool)

BOOL CDurationCursorTool::Attach(CTraceView*, UINT) { return FALSE; }
