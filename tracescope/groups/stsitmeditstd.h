// CStsItmEditStd: the editor of an event that the trace view registers with its status-item registry for
// the standard group kind and as the default, so that it serves every kind without an editor of its own.
// It opens the event dialog on the copy of the event it is given and answers whether the reader confirmed.
//
// Until the event dialog is built it changes nothing and answers 0.
#pragma once

#include "workbench/processing/stsmanager.h"

class CStsItmEditStd : public CStsItmEdit {
 public:
  int Edit(CStatusItem* item, int readOnly, CView* view, CArrayNewWindows* windows) override;
};
