#include "tracescope/tools/propertytool.h"

IMPLEMENT_DYNCREATE(CPropertyTool, CTraceTool)

BOOL CPropertyTool::Attach(CTraceView*, UINT) { return FALSE; }
