// CStsItmEditStd: the editor of an event that the trace view registers with its status-item registry for
// the standard group kind and as the default, so that it serves every kind without an editor of its own.
// It opens the event dialog over the view on the copy of the event it is given, and answers 1 when the
// reader confirmed with OK (the copy then holds the changes), else 0. The event must have a group and the
// view must be a trace view with a display file (reported otherwise, source "StsItmStd", and 0).
#pragma once

#include "workbench/processing/stsmanager.h"

class CStsItmEditStd : public CStsItmEdit {
 public:
  int Edit(CStatusItem* item, int readOnly, CView* view, CArrayNewWindows* windows) override;
};
