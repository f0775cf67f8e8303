// Spectral functions: mean and trend removal, data windows (tapers), FFTs and Welch's averaged power
// spectrum. All operations are static and hold no caller-visible data, so they may run on any thread at
// once. The FFTs compute through FFTW (plans made on the first use of a length and kept for the process);
// a length FFTW cannot plan goes through Mathkit's own radix-2 code, with the same layout and scaling.
// Psd keeps the taper of each kind and FFT length once made.
//
// Samples are floats; the caller owns and sizes every array. FFT lengths must be powers of two (not
// checked). ComplexFft and RealFft address their array from 1: they use positions 1 to 2 nn (or 1 to n)
// counted from the pointer given, so a caller holding an ordinary array passes its start one element early.
#pragma once

#include "platform/base/types.h"

// The result of Psd; all 0 when Psd refuses its input.
struct PSDout {
  DWORD numBins;      // spectrum values written: fftLength / 2 + 1
  DWORD fftLength;    // FFT length used
  DWORD numSegments;  // segments averaged
};

class CFftToolbox {
 public:
  // Taper kinds as Psd and the digital filters number them; any other kind means no taper (weights 1).
  enum { Rectangular = 0, Cosine = 1, Hanning = 2, Hamming = 3, Blackman = 4, Kaiser = 5 };
  // The shape parameter Psd and the filters use for the Kaiser taper.
  static constexpr float kKaiserBeta = 5.21136f;

  CFftToolbox& operator=(const CFftToolbox&) { return *this; }

  // Subtracts the single-precision mean of the n samples.
  static void RemoveMean(float* x, unsigned int n);
  // Subtracts the least-squares straight line over t = 0 .. n - 1; n >= 2.
  static void RemoveTrend(float* x, unsigned int n);

  // Fill w[0 .. n-1] with the taper's weights and return 1 / (sum of the weights). The tapers that divide by
  // n - 1 (Hanning, Hamming, Blackman, Kaiser) need n >= 2.
  static float RectangularTaper(float* w, unsigned int n);
  // Rises over the first 20 % (n * 20 / 100 samples, integer arithmetic) and falls over the last 20 %.
  static float CosineTaper(float* w, unsigned int n);
  static float HanningTaper(float* w, unsigned int n);
  static float HammingTaper(float* w, unsigned int n);
  static float BlackmanTaper(float* w, unsigned int n);
  static float KaiserTaper(float* w, unsigned int n, float beta);
  // The cosine taper with its scale stored through `scale`; returns 1.
  static int CReWnd(float* w, unsigned int n, float* scale);
  // The falling ramp w[k] = (n - k) / n^2; returns 1.
  static int TriWin(float* w, int n);

  // In place, nn complex values as interleaved real and imaginary parts, addressed from 1. isign +1 computes
  // X[k] = sum x[j] e^(+2 pi i jk / nn), isign -1 the negative exponent; neither scales.
  static void ComplexFft(float* data, unsigned int nn, int isign);
  // Swaps complex elements k and n - k for 0 < k < n / 2 (array addressed from 0): turns a transform of one
  // exponent sign into the other.
  static void ComplexFftReorder(float* data, unsigned int n);
  // In place, n real values addressed from 1. isign +1: position 1 holds X[0], position 2 X[n/2], positions
  // 2k + 1 and 2k + 2 the real and imaginary part of X[k] (positive exponent). isign -1 inverts that layout,
  // giving the signal times n / 2.
  static void RealFft(float* data, unsigned int n, int isign);
  // In place on an ordinary array: x[2k], x[2k + 1] become scale times the real and imaginary part of the
  // negative-exponent DFT for bins k = 0 .. n/2 - 1; x[1] (the imaginary part of bin 0) is 0.
  static void Fft(float* x, unsigned int n, float scale);

  // One-sided power spectrum of x[0 .. n-1] by averaging tapered, overlapping segments. The FFT length is
  // the next power of two at or above min(segLength, n), at most 32768, halved while it exceeds n; psd
  // needs room for fftLength / 2 + 1 values (mean-square amplitude per bin, in the input's unit squared).
  // Fewer than 4 samples or an overlap above 99 % give an all-zero result and leave psd untouched; so does
  // an overlap of at least the FFT length, which is also reported through the assertion pattern.
  static PSDout Psd(const float* x, float* psd, unsigned int n, unsigned int segLength, ULONG overlapPercent,
                    int taper);
};

// The modified Bessel function of the first kind and order zero, I0(x), by polynomial approximation
// (relative error below about 2e-7).
float Bessel_FirstKindModified(float x);
