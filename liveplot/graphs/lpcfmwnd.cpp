#include "liveplot/graphs/lpcfmwnd.h"

#include <cmath>
#include <utility>

CLPCFMWnd::CLPCFMWnd(CString title, CString axisLabel) : CLPPairWnd(title, axisLabel, "0000", 7) {}

CLPCFMWnd::~CLPCFMWnd() = default;

void CLPCFMWnd::ReadPair(const tagMAXMIN& pair, double& low, double& high) {
  low = pair.dMax;
  high = pair.dMin;
  if (high < low) std::swap(low, high);
}

double CLPCFMWnd::ShownValue(double v) { return v > 10 ? std::pow(10.0, v / 10) : v; }
