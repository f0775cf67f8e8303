#include "liveplot/graphs/lpmaxminwnd.h"

CLPMaxMinWnd::CLPMaxMinWnd(CString title, CString axisLabel) : CLPPairWnd(title, axisLabel, "000000.00", 2) {}

CLPMaxMinWnd::~CLPMaxMinWnd() = default;

void CLPMaxMinWnd::ReadPair(const tagMAXMIN& pair, double& low, double& high) {
  low = pair.dMin;
  high = pair.dMax;
}
