/*
 * Each sample passes through all sections before the next is read; the delays stay in sections for
 * the following call.
 */
#include "biquad_plain.h"

namespace bench {

void PlainCascade(std::vector<PlainSection>& sections, float scale, const float* x, float* y, int n) {
  for (int i = 0; i < n; ++i) {
    float v = x[i];
    for (PlainSection& s : sections) {
      const float w0 = v - s.a1 * s.w1 - s.a2 * s.w2;
      v = w0 + s.b1 * s.w1 + s.b2 * s.w2;
      s.w2 = s.w1;
      s.w1 = w0;
    }
    y[i] = v * scale;
  }
}

}  // namespace bench
