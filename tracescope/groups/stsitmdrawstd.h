// CStsItmDrawStd: paints one shown event onto the trace view's page (markers, sections, detection ticks,
// clock bars, sleep stages and spans, by the type of the event's group). The trace view registers one
// object for the standard group kind, as the default, and for the PAP kind.
//
// Until the drawing routines are built it draws nothing, so the page shows no event marks, sections or
// stage epochs.
#pragma once

#include "workbench/processing/stsmanager.h"

class CStsItmDrawStd : public CStsItmDraw {
 public:
  void Draw(const CStatusItem* item, CDC* dc, CView* view, LONG order, LONG page, LONG reserved1,
            LONG reserved2) override;
};
