// CEventEraserTool: The event eraser ("Event E&raser"): a rectangle drawn over traces and time deletes the events it
// touches or holds.
//
// Until its drawing and its drag are built the tool refuses to attach, so its command leaves no tool.
#pragma once

#include "tracescope/tools/tracetool.h"

class CEventEraserTool : public CTraceTool {
  DECLARE_DYNCREATE(CEventEraserTool)
 public:
  BOOL Attach(CTraceView* pView, UINT nCommandId) override;
};
