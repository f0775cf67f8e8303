// CEventEraserTool: The event eraser ("Event E&raser"): a rectangle drawn over traces and time deletes the
// events it touches, or only those it wholly holds, after the reader confirms which.
#pragma once

#include "tracescope/tools/tracetool.h"

class CEventEraserTool : public CTraceTool {
  DECLARE_DYNCREATE(CEventEraserTool)
 public:
  void Show(BOOL bShow) override;
  void OnEndDrag(BOOL bCompleted) override;
};
