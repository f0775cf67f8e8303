// CSelectionMarkerTool: The selection marker ("Section &Marker", "Section Marker for Saving &DV"): two clicks add a range to
// the recording's selections; a double click takes the whole section under the pointer.
//
// Until its drawing and its drag are built the tool refuses to attach, so its command leaves no tool.
#pragma once

#include "tracescope/tools/tracetool.h"

class CSelectionMarkerTool : public CTraceTool {
  DECLARE_DYNCREATE(CSelectionMarkerTool)
 public:
  BOOL Attach(CTraceView* pView, UINT nCommandId) override;
};
