// CStsItmEditPap: the editor of the events of the PAP group kind. An event whose "Name" property equals
// its group's "CPAP" property (case counts; a missing property reads as the empty text) opens the CPAP
// pressure popup, one equal to the group's "BILEVEL" the bilevel popup, over the view; any other shows
// nothing. It answers 1 when a popup changed the event (ended with IDOK), else 0.
#pragma once

#include "workbench/processing/stsmanager.h"

class CStsItmEditPap : public CStsItmEdit {
 public:
  int Edit(CStatusItem* item, int readOnly, CView* view, CArrayNewWindows* windows) override;
};
