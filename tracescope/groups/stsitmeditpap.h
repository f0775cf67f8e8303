// CStsItmEditPap: the editor of the events of the PAP group kind, which opens the CPAP or the bilevel
// pressure dialog as the event's "Name" property says, and answers whether the reader confirmed.
//
// Until the pressure dialogs are linked it changes nothing and answers 0.
#pragma once

#include "workbench/processing/stsmanager.h"

class CStsItmEditPap : public CStsItmEdit {
 public:
  int Edit(CStatusItem* item, int readOnly, CView* view, CArrayNewWindows* windows) override;
};
