// Conversions of the plot windows' double values to integers: a value beyond the integer type's range
// gives the type's limit and NaN gives 0, where a plain conversion would be undefined; within the range the
// value is truncated toward zero, as a plain conversion does.
#pragma once

#include <cmath>
#include <limits>

template <class Integer>
Integer SaturatingCast(double value) {
  if (std::isnan(value)) return 0;
  // The limits as doubles: the lower one is exact (a power of two or 0), the upper one may round up to the
  // next power of two, so a value at or above it is out of range.
  constexpr double lowest = static_cast<double>(std::numeric_limits<Integer>::lowest());
  constexpr double highest = static_cast<double>(std::numeric_limits<Integer>::max());
  if (value <= lowest) return std::numeric_limits<Integer>::lowest();
  if (value >= highest) return std::numeric_limits<Integer>::max();
  return static_cast<Integer>(value);
}
