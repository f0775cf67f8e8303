#include "tracescope/tools/eventmarkertool.h"

IMPLEMENT_DYNAMIC(CEventMarkerTool, CTraceTool)

BOOL CEventMarkerTool::Attach(CTraceView*, UINT) { return FALSE; }

BOOL CEventMarkerTool::AttachGroup(CStatusGroup* pGroup, CTraceView* pView, UINT nCommandId) {
  if (!Attach(pView, nCommandId)) return FALSE;
  m_pGroup = pGroup;
  m_bAutoGroup = pGroup == nullptr;
  return TRUE;
}
