// CPropertyTool: The event property tool ("Event &Properties"): a rectangle drawn over an event opens its
// property editor on a copy of it; a rectangle over several events lets the reader pick one from a menu.
// A confirmed edit replaces the event in the recording.
#pragma once

#include "tracescope/tools/tracetool.h"

class CStatusItem;

class CPropertyTool : public CTraceTool {
  DECLARE_DYNCREATE(CPropertyTool)
 public:
  void Show(BOOL bShow) override;
  void OnEndDrag(BOOL bCompleted) override;

 private:
  // Opens the editor on a copy of the event; on OK the copy takes the event's place.
  void EditEvent(CStatusItem* item);
};
