// CVoltageMapCursorTool ("&Voltage Map"): a vertical cursor dragged over the traces; where it is released
// the voltage map of that sample opens. The cursor then steps with the arrow keys, the view's scroll bar
// and the map's own commands, and the map follows.
//
// Until its cursor and its map are built the tool refuses to attach, so its command leaves no tool; the
// operations the view calls on it do nothing.
#pragma once

#include "tracescope/tools/tracetool.h"

class CVoltageMapCursorTool : public CTraceTool {
  DECLARE_DYNCREATE(CVoltageMapCursorTool)
 public:
  BOOL Attach(CTraceView* pView, UINT nCommandId) override;

  // Moves the cursor to the display point nValue (bAbsolute) or by nValue display points.
  virtual void MoveCursor(BOOL bAbsolute, int nValue);
  // Opens the map again at the cursor's sample (after a montage change).
  void RecreateMap();
};
