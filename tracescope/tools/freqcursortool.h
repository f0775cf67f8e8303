// CFreqCursorTool: the statistics cursor ("&Statistics Cursor"): while the left button is held it draws a
// red frame over the row under the pointer from the pressed point to the pointer's point; at the release
// it opens the signal statistics of that row's channel over the range (CFreqCursorDlg). A click without
// movement, or a range that may not be marked, only beeps.
#pragma once

#include "tracescope/tools/tracetool.h"

class CFreqCursorTool : public CTraceTool {
  DECLARE_DYNCREATE(CFreqCursorTool)
 public:
  void Show(BOOL bShow) override;
  void OnEndDrag(BOOL bCompleted) override;
};
