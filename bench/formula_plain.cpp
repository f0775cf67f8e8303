#include "formula_plain.h"

#include <cmath>

namespace bench {
namespace {

const int kHalf = 31;
// A second-order Butterworth low-pass at 70 Hz and a first-order high-pass at 0.5 Hz for 1,024 Hz, in
// direct form II (their values do not change the work).
const float kLow[5] = {0.0380f, 0.0760f, 0.0380f, -1.4063f, 0.5583f};   // b0 b1 b2 a1 a2
const float kHigh[5] = {0.9985f, -0.9985f, 0.0f, -0.9969f, 0.0f};

inline float Section(const float* k, float x, float& w1, float& w2) {
  const float w0 = x - k[3] * w1 - k[4] * w2;
  const float y = k[0] * w0 + k[1] * w1 + k[2] * w2;
  w2 = w1;
  w1 = w0;
  return y;
}

}  // namespace

PlainChain::PlainChain(int channels, int samplesRec)
    : m_channels(channels),
      m_samplesRec(samplesRec),
      m_h(kHalf + 1),
      m_state(static_cast<size_t>(channels) * 4, 0.0f),
      m_derivation(static_cast<size_t>(samplesRec + 2 * kHalf)),
      m_mean(static_cast<size_t>(samplesRec + 2 * kHalf)) {
  for (int j = 0; j <= kHalf; ++j) m_h[static_cast<size_t>(j)] = 1.0f / (1.0f + static_cast<float>(j));
}

void PlainChain::Record(const float* const* in, float* const* out) {
  const int s = m_samplesRec;
  const int n = s + 2 * kHalf;
  for (int i = 0; i < n; ++i) m_mean[static_cast<size_t>(i)] = 0.0f;
  for (int c = 0; c < m_channels; ++c) {
    const float* x = in[c] - kHalf;
    for (int i = 0; i < n; ++i) m_mean[static_cast<size_t>(i)] += x[i];
  }
  for (int i = 0; i < n; ++i) m_mean[static_cast<size_t>(i)] /= static_cast<float>(m_channels);

  for (int c = 0; c < m_channels; ++c) {
    const float* a = in[c] - kHalf;
    const float* b = c < m_channels / 2 ? in[(c + 1) % m_channels] - kHalf : m_mean.data();
    float* d = m_derivation.data();
    for (int i = 0; i < n; ++i) d[i] = a[i] - b[i];
    float* y = out[c];
    const float* h = m_h.data();
    // Tap by tap, so that the compiler turns the inner loop into vector code.
    for (int i = 0; i < s; ++i) y[i] = h[0] * d[i + kHalf];
    for (int j = 1; j <= kHalf; ++j) {
      for (int i = 0; i < s; ++i) y[i] += h[j] * (d[i + kHalf - j] + d[i + kHalf + j]);
    }
    float* state = &m_state[static_cast<size_t>(c) * 4];
    for (int i = 0; i < s; ++i) {
      const float low = Section(kLow, y[i], state[0], state[1]);
      y[i] = Section(kHigh, low, state[2], state[3]);
    }
  }
}

}  // namespace bench
