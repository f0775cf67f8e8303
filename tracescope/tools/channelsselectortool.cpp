#include "tracescope/tools/channelsselectortool.h"

IMPLEMENT_DYNCREATE(CChannelsSelectorTool, CTraceTool)

BOOL CChannelsSelectorTool::Attach(CTraceView*, UINT) { return FALSE; }
