#include "tracescope/tools/freqcursortool.h"

IMPLEMENT_DYNCREATE(CFreqCursorTool, CTraceTool)

BOOL CFreqCursorTool::Attach(CTraceView*, UINT) { return FALSE; }
