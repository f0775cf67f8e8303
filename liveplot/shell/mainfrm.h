// CMainFrame: the trend program's main frame. The workspaces ask it whether it shows the ICU view, the
// frame of an intensive-care station, where messages use the Commons message box and the read-out columns
// are wider.
//
// There is one main frame per process; without one (a workspace used on its own, as in the tests) no ICU
// view is shown. Tests set the answer through the setter below. Main thread only.
#pragma once

#include "platform/base/types.h"
#include "platform/ui/mdi.h"

class CMainFrame : public CMDIFrameWnd {
 public:
  // TRUE while the frame shows the ICU view.
  static BOOL IsICUView();

  // Tests only.
  static void SetICUViewForTesting(BOOL shown);
};
