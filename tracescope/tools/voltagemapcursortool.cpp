#include "tracescope/tools/voltagemapcursortool.h"

IMPLEMENT_DYNCREATE(CVoltageMapCursorTool, CTraceTool)

BOOL CVoltageMapCursorTool::Attach(CTraceView*, UINT) { return FALSE; }

void CVoltageMapCursorTool::MoveCursor(BOOL, int) {}

void CVoltageMapCursorTool::RecreateMap() {}
