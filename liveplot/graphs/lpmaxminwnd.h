// CLPMaxMinWnd: the graph window of a trend shown as one bar per second from the minimum to the maximum of
// that second (the standard module's minimum/maximum display, the PAP module's pressure), in the values'
// own unit on a linear Y axis. The module stores the maximum first; the window takes the pair as stored
// and reports a pair stored minimum first each time it draws it.
//
// The Y axis, with its band, over the X axis: the base's Y ticks (two: the top and the bottom of the plot),
// no longer than a "0" of the title font, and with the Y labels bit the Y range's ends in FormatYValue's
// text in the title font. Before a bar its column is cleared above and below it, before a mark beyond the
// range the whole column. A printed page is the base's: the bars, then its axes, then the title.
#pragma once

#include "liveplot/graphs/lppairwnd.h"

class CLPMaxMinWnd : public CLPPairWnd {
 public:
  // The PAP module passes "cmH2O" as the axis label, the standard module its unit.
  CLPMaxMinWnd(CString title, CString axisLabel);
  ~CLPMaxMinWnd() override;

 protected:
  // lower = the second double (the minimum), upper = the first (the maximum), not reordered.
  void ReadPair(const tagMAXMIN& pair, double& low, double& high) override;

  void RedrawCoordinates(CDC* dc) override;
  void PrDoDrawPlot(CDC* dc, double x0, UINT count) override;
};
