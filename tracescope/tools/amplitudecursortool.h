// CAmplitudeCursorTool: the amplitude-time cursor ("&Amplitude-Time Cursor"): while the left button is held
// it marks the pointer's point with a red line over the page and a square on the pressed trace, and shows
// the trace's value there with the time in the status bar and the read-out. While the display montage is
// the recording montage, Shift shows the value in converter steps and Ctrl in volts (read at each drawing).
#pragma once

#include "tracescope/tools/tracetool.h"

class CAmplitudeCursorTool : public CTraceTool {
  DECLARE_DYNCREATE(CAmplitudeCursorTool)
 public:
  void Show(BOOL bShow) override;
};
