// The baseline of the biquad benchmark: the sections of a cascade run sample by sample by the loop anyone
// would write, compiled at -O3 for this machine.
#pragma once

#include <vector>

namespace bench {

// One section in direct form II with its two delay values.
struct PlainSection {
  float b1, b2, a1, a2, w1, w2;
};

// x[0 .. n-1] through the sections in turn, each output times scale, into y.
void PlainCascade(std::vector<PlainSection>& sections, float scale, const float* x, float* y, int n);

}  // namespace bench
