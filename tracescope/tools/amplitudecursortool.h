// CAmplitudeCursorTool: The amplitude-time cursor ("&Amplitude-Time Cursor"): while the left button is held it reads the value
// of the pressed trace and the time under the pointer.
//
// Until its drawing and its drag are built the tool refuses to attach, so its command leaves no tool.
#pragma once

#include "tracescope/tools/tracetool.h"

class CAmplitudeCursorTool : public CTraceTool {
  DECLARE_DYNCREATE(CAmplitudeCursorTool)
 public:
  BOOL Attach(CTraceView* pView, UINT nCommandId) override;
};
