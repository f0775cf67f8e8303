// What the benchmarks' plain baselines over FFTW share: the single-precision real transform in both
// directions on arrays aligned as FFTW wants them, with plans made by measurement (the fastest FFTW
// offers), and Welch's power spectrum written plainly over it.
#pragma once

#include <fftw3.h>

#include <algorithm>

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
inline void PlainWelch(const float* x, unsigned int length, unsigned int segments, unsigned int step,
                       const float* window, float squared, FftwReal& fftw, float* psd) {
  std::fill(psd, psd + length / 2 + 1, 0.0f);
  for (unsigned int s = 0; s < segments; ++s) {
    const float* segment = x + static_cast<size_t>(s) * step;
    for (unsigned int i = 0; i < length; ++i) fftw.in[i] = segment[i] * window[i];
    fftwf_execute(fftw.plan);
    for (unsigned int b = 0; b <= length / 2; ++b) {
      const float power = squared * (fftw.out[b][0] * fftw.out[b][0] + fftw.out[b][1] * fftw.out[b][1]);
      psd[b] += b == 0 || b == length / 2 ? power : 2 * power;
    }
  }
  for (unsigned int b = 0; b <= length / 2; ++b) psd[b] /= static_cast<float>(segments);
}

}  // namespace bench
