#include "tracescope/tools/amplitudecursortool.h"

IMPLEMENT_DYNCREATE(CAmplitudeCursorTool, CTraceTool)

BOOL CAmplitudeCursorTool::Attach(CTraceView*, UINT) { return FALSE; }
