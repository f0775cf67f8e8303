// CPropertyTool: The event property tool ("Event &Properties"): a rectangle drawn over an event opens its property
// editor.
//
// Until its drawing and its drag are built the tool refuses to attach, so its command leaves no tool.
#pragma once

#include "tracescope/tools/tracetool.h"

class CPropertyTool : public CTraceTool {
  DECLARE_DYNCREATE(CPropertyTool)
 public:
  BOOL Attach(CTraceView* pView, UINT nCommandId) override;
};
