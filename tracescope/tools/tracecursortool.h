// CTraceCursorTool: The overlay cursor ("&Overlay Cursor"): while the left button is held it drags a copy of the pressed
// trace up and down over the other traces.
//
// Until its drawing and its drag are built the tool refuses to attach, so its command leaves no tool.
#pragma once

#include "tracescope/tools/tracetool.h"

class CTraceCursorTool : public CTraceTool {
  DECLARE_DYNCREATE(CTraceCursorTool)
 public:
  BOOL Attach(CTraceView* pView, UINT nCommandId) override;
};
