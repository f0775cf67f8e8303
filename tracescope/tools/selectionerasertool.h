// CSelectionEraserTool: The selection eraser ("Section &Eraser"): two clicks take a range out of the recording's selections; a
// double click takes out the whole section under the pointer.
//
// Until its drawing and its drag are built the tool refuses to attach, so its command leaves no tool.
#pragma once

#include "tracescope/tools/tracetool.h"

class CSelectionEraserTool : public CTraceTool {
  DECLARE_DYNCREATE(CSelectionEraserTool)
 public:
  BOOL Attach(CTraceView* pView, UINT nCommandId) override;
};
