// CChannelsSelectorTool: The channels selector ("&Orvelle", "&Channel Enhancer"): highlights the trace under the pointer and,
// for the grid-electrode viewer, selects channels by pressing or dragging over their rows.
//
// Until its drawing and its drag are built the tool refuses to attach, so its command leaves no tool.
#pragma once

#include "tracescope/tools/tracetool.h"

class CChannelsSelectorTool : public CTraceTool {
  DECLARE_DYNCREATE(CChannelsSelectorTool)
 public:
  BOOL Attach(CTraceView* pView, UINT nCommandId) override;
};
