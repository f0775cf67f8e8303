// CFIRWindow_Filter: linear-phase FIR design by the window method. The designs store the truncated ideal
// impulse response (a sinc, 1 at its centre) as the numerator of the direct-form base with the denominator
// {1}; they apply no taper and leave the gain unnormalised: the base's WindowBCoefs tapers the taps and
// NormalizeGain sets the gain at the reference frequency of the design's kind. Frequencies are in hertz.
#pragma once

#include <cstdint>

#include "mathkit/digifilter.h"

class CFIRWindow_Filter : public CDigiFilter {
 public:
  CFIRWindow_Filter();
  // A copy takes the design's kind and frequencies only from a filter that holds a design.
  CFIRWindow_Filter(const CFIRWindow_Filter& other);
  CFIRWindow_Filter& operator=(const CFIRWindow_Filter& other);
  ~CFIRWindow_Filter() override = default;

  // Each returns 1 after a design (coefficients replaced, pipe cleared) and 0 for a refused one, which
  // keeps the previous coefficients and kind but leaves the object without a design. Refused: frequencies
  // outside 0 < fc < fs / 2 (0 < f1 < f2 < fs / 2 for the band-pass), an order at or above the order limit,
  // a tap count the base cannot hold, or taps that cannot be allocated.
  // Low-pass: order + 1 taps around the centre order / 2.
  int CreateLowPass(unsigned int order, double fc, double fs);
  // High-pass: the low-pass of cut-off fc moved by fs / 2, so the pass band runs from fs / 2 - fc to fs / 2.
  // An odd order is raised by 1.
  int CreateHighPass(unsigned int order, double fc, double fs);
  // Band-pass: a low-pass of half the bandwidth moved to the band's centre.
  int CreateBandPass(unsigned int order, double f1, double f2, double fs);

  int GetNumCoefs() const { return numB(); }
  const float* GetCoefs() const { return getBCoefs(); }

  // Scales the taps so that the gain is `gain` at 0 Hz (low-pass), at fs / 2 (high-pass, with its sign) or
  // at the band's centre (band-pass). Without a design, or when the reference gain is 0, nothing changes.
  void NormalizeGain(float gain);

 private:
  int Store(const double* h, uint32_t taps, uint32_t kind, double fs, double f1, double f2);

  uint32_t m_kind;
  int m_created;
  uint32_t m_orderLimit;
  float m_fs;
  float m_f1;
  float m_f2;
};
