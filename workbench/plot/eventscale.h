// The whole-number y scale of the event windows (the event-count and the two-value event window): the
// height of a value in the plot and the values at the y ticks.
#pragma once

#include "platform/base/types.h"

// The height of value v in a plot plotHeight pixels high over the y range min to max (max > min):
// plotHeight x (v - min) / (max - min), truncated toward zero, in 64-bit arithmetic, so that neither the
// product nor a large column sum overflows. v may lie outside the range: below it the height is negative,
// above it beyond the plot's top.
long long EventHeight(long long v, UINT min, UINT max, int plotHeight);

// The value of y tick k of count ticks: max at tick 0, min at tick 1, and from tick 2 on
// max - (k - 1) x (max - min) / (count - 1) in unsigned arithmetic (the product in 64 bits).
UINT EventTickValue(UINT k, UINT min, UINT max, UINT count);
