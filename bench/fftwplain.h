// What the benchmarks' plain baselines over FFTW share: the single-precision real transform in both
// directions on arrays aligned as FFTW wants them, with plans made by measurement (the fastest FFTW
// offers), and Welch's power spectrum written plainly over it.
#pragma once

#include <fftw3.h>

namespace bench {

// The forward real transform of n samples: in (n floats) to out (n / 2 + 1 complex values, negative
// exponent), planned with the flags given.
struct FftwReal {
  explicit FftwReal(unsigned int n, unsigned int flags = FFTW_MEASURE)
      : in(fftwf_alloc_real(n)), out(fftwf_alloc_complex(n / 2 + 1)) {
    plan = fftwf_plan_dft_r2c_1d(static_cast<int>(n), in, out, flags);
  }
  ~FftwReal() {
    fftwf_destroy_plan(plan);
    fftwf_free(in);
    fftwf_free(out);
  }
  FftwReal(const FftwReal&) = delete;
  FftwReal& operator=(const FftwReal&) = delete;
  float* in;
  fftwf_complex* out;
  fftwf_plan plan;
};

// The inverse: in (n / 2 + 1 complex values, overwritten) to out (n floats, unscaled, positive exponent).
struct FftwRealInverse {
  explicit FftwRealInverse(unsigned int n) : in(fftwf_alloc_complex(n / 2 + 1)), out(fftwf_alloc_real(n)) {
    plan = fftwf_plan_dft_c2r_1d(static_cast<int>(n), in, out, FFTW_MEASURE);
  }
  ~FftwRealInverse() {
    fftwf_destroy_plan(plan);
    fftwf_free(in);
    fftwf_free(out);
  }
  FftwRealInverse(const FftwRealInverse&) = delete;
  FftwRealInverse& operator=(const FftwRealInverse&) = delete;
  fftwf_complex* in;
  float* out;
  fftwf_plan plan;
};

// Welch's one-sided power spectrum (psd: length / 2 + 1 values) of `segments` segments of the transform's
// length, `step` samples apart from x, each multiplied by the window; power scaled by squared (the squared
// scale of the window), doubled between the end bins, averaged over the segments.
// Compiled for the machine the benchmark runs on (fftwplain.cpp), as the fastest plain form of this work.
void PlainWelch(const float* x, unsigned int length, unsigned int segments, unsigned int step,
                const float* window, float squared, FftwReal& fftw, float* psd);

}  // namespace bench
