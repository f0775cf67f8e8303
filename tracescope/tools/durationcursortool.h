// CDurationCursorTool: the duration cursor ("&Duration Cursor"): while the left button is held it draws a
// red ruler from the pressed point to the pointer's point at the pointer's height, with a tick at every
// fraction of a second the configuration asks for (long ticks at whole seconds from the press and at the
// end), and shows the begin, the end and the length in the status bar and the length in the read-out.
#pragma once

#include "tracescope/tools/tracetool.h"

class CDurationCursorTool : public CTraceTool {
  DECLARE_DYNCREATE(CDurationCursorTool)
 public:
  void Show(BOOL bShow) override;
};
