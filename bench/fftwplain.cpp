/*
 * Adds up the power of each windowed segment in psd, then averages. fftw must be planned for
 * length samples, and its arrays are overwritten by every segment.
 */
#include "fftwplain.h"

#include <algorithm>

namespace bench {

void PlainWelch(const float* x, unsigned int length, unsigned int segments, unsigned int step,
                const float* window, float squared, FftwReal& fftw, float* psd) {
  std::fill(psd, psd + length / 2 + 1, 0.0f);
  for (unsigned int s = 0; s < segments; ++s) {
    // Widened before multiplying, so the offset of a far segment does not wrap at 32 bits.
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
