// The height of a rounded edge, shared by Commons' shaded faces and borders.
#pragma once

#include <cmath>

namespace commons {

// floor(b / 2) for the smallest b >= 0 with b * b >= 4a: the height above a point of a rounded edge whose
// squared radius less the point's squared distance from the edge's axis is a. 0 for a <= 0.
inline int EdgeHeight(int a) {
  if (a <= 0) return 0;
  const int four = 4 * a;
  int b = static_cast<int>(std::sqrt(static_cast<double>(four)));  // corrected below for rounding
  while (b * b > four) --b;
  while (b * b < four) ++b;
  return b / 2;
}

}  // namespace commons
