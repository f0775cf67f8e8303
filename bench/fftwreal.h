// FFTW's single-precision real transform of one length, for the benchmarks whose baselines compute straight
// over FFTW: the input and the output, aligned as FFTW wants them, and the plan made with the flags given.
#pragma once

#include <fftw3.h>

struct FftwReal {
  FftwReal(unsigned int n, unsigned int flags) : in(fftwf_alloc_real(n)), out(fftwf_alloc_complex(n / 2 + 1)) {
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
