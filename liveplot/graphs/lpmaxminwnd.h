// CLPMaxMinWnd: the graph window of a trend shown as one bar per second from the minimum to the maximum of
// that second (the standard module's minimum/maximum display, the PAP module's pressure), in the values'
// own unit on a linear Y axis. The module stores the maximum first; the window takes the pair as stored.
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
};
