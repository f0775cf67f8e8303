// CSectionMarkerTool ("Edit &Sections"): adds sections to the recording by dragging in the view's sections
// band. The view makes it directly and keeps it beside the active tool while the sections band is
// enlarged.
//
// Until its drawing and its drag are built it attaches like the base, draws nothing and takes no press.
#pragma once

#include "tracescope/tools/tracetool.h"

class CStatusGroup;

class CSectionMarkerTool : public CTraceTool {
  DECLARE_DYNCREATE(CSectionMarkerTool)
 public:
  BOOL Attach(CTraceView* pView, UINT nCommandId) override;
  void Show(BOOL bShow) override;

 protected:
  CStatusGroup* m_pGroup = nullptr;
};
