// CLPCFMWnd: the graph window of the cerebral function monitor module: per second a bar from the lower to
// the upper amplitude of one EEG channel, on the monitor's semi-logarithmic scale (an amplitude a in uV is
// a itself up to 10 and 10 x log10(a) above, so 100 uV lies at 20 and 200 uV at 23.01). The module's array
// holds the two values of a second in either order; the title row shows them in uV, lower first.
#pragma once

#include "liveplot/graphs/lppairwnd.h"

class CLPCFMWnd : public CLPPairWnd {
 public:
  // The module passes its name and a single blank.
  CLPCFMWnd(CString title, CString axisLabel);
  ~CLPCFMWnd() override;

 protected:
  // The smaller and the larger of the two (the first when they are equal).
  void ReadPair(const tagMAXMIN& pair, double& low, double& high) override;
  // A value above 10 back to uV (10^(v / 10)); one up to 10 stays.
  double ShownValue(double v) override;
};
