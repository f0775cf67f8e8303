// CFreqCursorTool: The statistics cursor ("&Statistics Cursor"): a range dragged on one trace opens the signal
// statistics of that channel over the range.
//
// Until its drawing and its drag are built the tool refuses to attach, so its command leaves no tool.
#pragma once

#include "tracescope/tools/tracetool.h"

class CFreqCursorTool : public CTraceTool {
  DECLARE_DYNCREATE(CFreqCursorTool)
 public:
  BOOL Attach(CTraceView* pView, UINT nCommandId) override;
};
