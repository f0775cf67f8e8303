// The baseline of the power spectrum benchmark: Welch's estimate written as a plain loop over FFTW's
// single-precision real transform, compiled at -O3 for this machine.
#pragma once

#include <fftw3.h>

namespace bench {

// The one-sided power spectrum of signal[0 .. segments * fftLength / 2 + fftLength / 2 - 1]: segments of
// fftLength samples at 50 % overlap, each multiplied by window (whose scale squared is s2) into `in`,
// transformed by plan into `out`, its powers added up in psd (fftLength / 2 + 1 values) and averaged.
void PlainWelch(const float* signal, unsigned int segments, unsigned int fftLength, const float* window, float s2,
                float* in, fftwf_complex* out, fftwf_plan plan, float* psd);

}  // namespace bench
