/*
 * Sums the scaled power of half-overlapping windowed segments in psd, then divides by their
 * number. plan must have been made on in and out, since executing it names no arrays.
 */
#include "fft_plain.h"

namespace bench {

void PlainWelch(const float* signal, unsigned int segments, unsigned int fftLength, const float* window, float s2,
                float* in, fftwf_complex* out, fftwf_plan plan, float* psd) {
  const unsigned int step = fftLength / 2;
  for (unsigned int b = 0; b <= fftLength / 2; ++b) psd[b] = 0.0f;
  for (unsigned int s = 0; s < segments; ++s) {
    const float* x = signal + s * step;
    for (unsigned int i = 0; i < fftLength; ++i) in[i] = x[i] * window[i];
    fftwf_execute(plan);
    psd[0] += s2 * out[0][0] * out[0][0];
    // Inner bins count twice, for their mirrored negative frequencies: with fftLength 8, bins 1 to
    // 3 do, 0 and 4 do not.
    for (unsigned int b = 1; b < fftLength / 2; ++b) psd[b] += 2 * s2 * (out[b][0] * out[b][0] + out[b][1] * out[b][1]);
    psd[fftLength / 2] += s2 * out[fftLength / 2][0] * out[fftLength / 2][0];
  }
  const float n = static_cast<float>(segments);
  for (unsigned int b = 0; b <= fftLength / 2; ++b) psd[b] /= n;
}

}  // namespace bench
