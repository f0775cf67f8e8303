#include "workbench/plot/eventscale.h"

#include <algorithm>

long long EventHeight(long long v, UINT min, UINT max, int plotHeight) {
  const long long range = static_cast<long long>(max) - min;
  // A difference beyond the range gives a height beyond the plot whatever its size: limited to just beyond
  // the range, the product stays within 64 bits (plotHeight < 2^31, range < 2^32).
  const long long difference = std::clamp(v - static_cast<long long>(min), -range - 1, range + 1);
  return plotHeight * difference / range;
}

UINT EventTickValue(UINT k, UINT min, UINT max, UINT count) {
  if (k == 0) return max;
  if (k == 1) return min;
  const unsigned long long step = static_cast<unsigned long long>(k - 1) * static_cast<UINT>(max - min);
  return max - static_cast<UINT>(step / (count - 1));
}
