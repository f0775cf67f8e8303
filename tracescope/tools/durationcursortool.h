// CDurationCursorTool: The duration cursor ("&Duration Cursor"): while the left button is held it measures the time between
// the press and the pointer on a ruler with second ticks.
//
// Until its drawing and its drag are built the tool refuses to attach, so its command leaves no tool.
#pragma once

#include "tracescope/tools/tracetool.h"

class CDurationCursorTool : public CTraceTool {
  DECLARE_DYNCREATE(CDurationCursorTool)
 public:
  BOOL Attach(CTraceView* pView, UINT nCommandId) override;
};
