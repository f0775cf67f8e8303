// CTraceCursorTool: the overlay cursor ("&Overlay Cursor"): while the left button is held it draws a red
// copy of the pressed row's trace, shifted up or down by the pointer's vertical drag, over the other
// traces so that two traces can be compared, and names the pressed channel in the status bar.
#pragma once

#include "tracescope/tools/tracetool.h"

class CTraceCursorTool : public CTraceTool {
  DECLARE_DYNCREATE(CTraceCursorTool)
 public:
  void Show(BOOL bShow) override;

 protected:
  // The copy of the trace's points while it is drawn.
  CPoint* m_pPoints = nullptr;
};
