// The filter designs of the biquad tests, and the kernels they are run on.
#pragma once

#include <utility>
#include <vector>

#include "mathkit/biquad.h"

namespace biquadtest {

struct Design {
  int kind;
  int order;
  float fs;
  float f1;
  float f2;
};

// A display channel's three filters, one pipeline: its high pass, low pass and notch.
inline std::vector<Design> DisplayChain() {
  return {{CBiquad::HighPass, 2, 2048, 0.5, 0}, {CBiquad::LowPass, 2, 2048, 0, 70}, {CBiquad::BandStop, 5, 2048, 48, 52}};
}

// Each kernel as whether AVX2 and AVX-512 are allowed.
inline constexpr std::pair<bool, bool> kKernels[] = {{true, true}, {true, false}, {false, false}};

}  // namespace biquadtest
