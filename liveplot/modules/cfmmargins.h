// The amplitude margins of the cerebral function monitor: the semi-logarithmic scale they are kept and
// drawn on, the geometry of a window of the EEG channel, and the margins of one window.
//
// A window of n = floor(L x fs) samples (L seconds of a channel of fs Hz) is zero-padded to N, the smallest
// power of two not below n, transformed (the packed real transform of CFftFactory::RealFft, single
// precision), band-filtered from the bin nearest 2 Hz (k0) up to the bin before the one nearest 15 Hz (k1)
// with a gain rising linearly from 1 to 1 + 1.5 (k1 - k0 - 1) / (k1 - k0), the imaginary parts negated, and
// transformed back; the last n samples of the result then hold the filtered window in reverse time order.
// They are cut into m = floor(2n / fs) half-second parts; of the parts 1 to m - 1 (part 0 is left out) the
// largest peak-to-peak value is the upper margin, the smallest the lower one, both scaled by 2 / N (the
// inverse transform's n / 2) and put on the display scale. No part to evaluate gives 0 and 0.
#pragma once

#include <cmath>
#include <memory>

#include "liveplot/modules/valuearray.h"
#include "platform/base/types.h"

// The display scale: an amplitude a up to 10 is kept as a, one above as 10 log10(a), so that both pieces
// meet at 10 (100 is kept as 20, 250 as about 24). Alarm limits are put on it by the same rule.
inline double CfmToDisplay(double amplitude) { return amplitude > 10 ? 10 * std::log10(amplitude) : amplitude; }
// A kept value back to its amplitude: v up to 10 stays, one above is 10^(v / 10).
inline double CfmFromDisplay(double value) { return value > 10 ? std::pow(10.0, value / 10) : value; }

// The sizes of a window of `seconds` seconds of a channel of `frequency` Hz.
struct tagCFMGEOMETRY {
  UINT nSamples = 0;  // n
  UINT nFft = 0;      // N: the smallest power of two not below n (1 for n = 0)
  UINT nLowBin = 0;   // k0 = floor(2 N / fs + 0.5)
  UINT nHighBin = 0;  // k1 = floor(15 N / fs + 0.5): the band holds the bins k0 .. k1 - 1
  UINT nParts = 0;    // m = floor(2 n / fs); parts 1 .. m - 1 count
};
// The geometry; all 0 for a frequency that is not above 0, or a window whose transform would not fit a
// 32-bit length.
tagCFMGEOMETRY CfmGeometry(UINT seconds, double frequency);

// The margins of the windows of one geometry, with the transform's buffers kept between windows. One
// thread at a time.
class CCfmMargins {
 public:
  // Sizes the buffers for the geometry; false, with no geometry left, when they cannot be allocated.
  bool Prepare(const tagCFMGEOMETRY& geometry);
  const tagCFMGEOMETRY& GetGeometry() const { return m_geometry; }
  // The upper (dMax) and lower (dMin) margin of the geometry's n samples, on the display scale. 0 and 0
  // without a geometry.
  tagMAXMIN Compute(const float* samples);

 private:
  // The transform addresses its array from 1: each buffer holds N floats at a 64-byte boundary, with room
  // for the element before them.
  struct Buffer {
    std::unique_ptr<float[]> storage;
    float* data = nullptr;
    bool Allocate(UINT floats);
  };
  tagCFMGEOMETRY m_geometry;
  Buffer m_signal;
  Buffer m_filtered;
};
