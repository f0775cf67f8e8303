// CSectionMarkerTool ("Edit &Sections"): adds sections to the recording by dragging in the view's sections
// band. The view makes it directly and keeps it beside the active tool while the sections band is
// enlarged. At the release the reader chooses among the shown section groups when there are several.
#pragma once

#include "tracescope/tools/tracetool.h"

class CStatusGroup;

class CSectionMarkerTool : public CTraceTool {
  DECLARE_DYNCREATE(CSectionMarkerTool)
 public:
  BOOL Attach(CTraceView* pView, UINT nCommandId) override;
  void Show(BOOL bShow) override;
  void OnEndDrag(BOOL bCompleted) override;
  // Marks the tool as the one kept beside the active tool.
  virtual BOOL IsBesideTool();

 protected:
  // The section group of the last section added.
  CStatusGroup* m_pGroup = nullptr;
};
