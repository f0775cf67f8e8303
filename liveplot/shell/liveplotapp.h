// CLivePlotApp: the trend program's application object. The program is started in one of three ways: by
// the acquisition program (observer mode), by the review program (reviewer mode), or by the user
// (independent use, neither of the two). The document, its workspaces and the view ask which, since file
// folders, messages and the peer program's commands depend on it.
//
// The way of starting is the process's: it is set once from the command line while the program starts, and
// answered without an application object (a workspace or document used on its own, as in the tests) as
// independent use. Tests set it through the setter below. Main thread only.
#pragma once

#include "platform/base/types.h"
#include "platform/ui/app.h"

class CLivePlotApp : public CWinApp {
 public:
  // Started by the acquisition program.
  static BOOL IsObserverMode();
  // Started by the review program.
  static BOOL IsReviewerMode();

  // Tests only: the way of starting (both FALSE: independent use).
  static void SetStartModesForTesting(BOOL observer, BOOL reviewer);
};
