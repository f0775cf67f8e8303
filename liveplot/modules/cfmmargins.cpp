#include "liveplot/modules/cfmmargins.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>

#include "wavestore/files/fft.h"

namespace {

// The largest transform a window may need: beyond it the length would not fit the transform's argument.
constexpr double kLargestFft = 1u << 30;

// Four floats, loaded from any address.
typedef float Floats4 __attribute__((vector_size(16), aligned(4), may_alias));

// The largest less the smallest value of [from, to), to > from. Eight running extremes at a time in two
// vectors: one chain of comparisons would wait on itself at every sample.
float PeakToPeak(const float* samples, UINT from, UINT to) {
  float high = samples[from], low = samples[from];
  UINT i = from;
  if (to - from >= 8) {
    Floats4 high0 = *reinterpret_cast<const Floats4*>(samples + from);
    Floats4 high1 = *reinterpret_cast<const Floats4*>(samples + from + 4);
    Floats4 low0 = high0, low1 = high1;
    for (i = from + 8; i + 8 <= to; i += 8) {
      const Floats4 v0 = *reinterpret_cast<const Floats4*>(samples + i);
      const Floats4 v1 = *reinterpret_cast<const Floats4*>(samples + i + 4);
      high0 = v0 > high0 ? v0 : high0;
      high1 = v1 > high1 ? v1 : high1;
      low0 = v0 < low0 ? v0 : low0;
      low1 = v1 < low1 ? v1 : low1;
    }
    for (int l = 0; l < 4; ++l) {
      high = std::max({high, high0[l], high1[l]});
      low = std::min({low, low0[l], low1[l]});
    }
  }
  for (; i < to; ++i) {
    high = std::max(high, samples[i]);
    low = std::min(low, samples[i]);
  }
  return high - low;
}

}  // namespace

tagCFMGEOMETRY CfmGeometry(UINT seconds, double frequency) {
  tagCFMGEOMETRY geometry;
  if (!(frequency > 0)) return geometry;
  const double samples = std::floor(seconds * frequency);
  if (!(samples < kLargestFft)) return geometry;
  geometry.nSamples = static_cast<UINT>(samples);
  geometry.nFft = 1;
  while (geometry.nFft < geometry.nSamples) geometry.nFft *= 2;
  geometry.nLowBin = static_cast<UINT>(std::floor(geometry.nFft * 2.0 / frequency + 0.5));
  geometry.nHighBin = static_cast<UINT>(std::floor(geometry.nFft * 15.0 / frequency + 0.5));
  geometry.nParts = static_cast<UINT>(std::floor(2.0 * geometry.nSamples / frequency));
  return geometry;
}

bool CCfmMargins::Buffer::Allocate(UINT floats) {
  // 16 floats (64 bytes) of room to reach the boundary, and one before it.
  const size_t room = static_cast<size_t>(floats) + 17;
  storage.reset(new (std::nothrow) float[room]);
  data = nullptr;
  if (!storage) return false;
  void* at = storage.get() + 1;
  size_t space = (room - 1) * sizeof(float);
  data = static_cast<float*>(std::align(64, static_cast<size_t>(floats) * sizeof(float), at, space));
  return data != nullptr;
}

bool CCfmMargins::Prepare(const tagCFMGEOMETRY& geometry) {
  m_geometry = tagCFMGEOMETRY();
  if (!m_signal.Allocate(geometry.nFft) || !m_filtered.Allocate(geometry.nFft)) return false;
  m_geometry = geometry;
  return true;
}

tagMAXMIN CCfmMargins::Compute(const float* samples) {
  const UINT n = m_geometry.nSamples;
  const UINT size = m_geometry.nFft;
  const UINT parts = m_geometry.nParts;
  if (n == 0 || parts < 2 || !m_signal.data) return {0, 0};
  float* signal = m_signal.data;
  float* filtered = m_filtered.data;
  std::copy(samples, samples + n, signal);
  std::fill(signal + n, signal + size, 0.0f);
  CFftFactory::RealFft(signal - 1, size, 1);

  // The band, its gain rising by 1.5 / (k1 - k0) a bin; the conjugate turns the result back to front.
  std::fill(filtered, filtered + size, 0.0f);
  const UINT low = m_geometry.nLowBin, high = m_geometry.nHighBin;
  if (high > low) {
    const double step = 1.5 / (high - low);
    for (UINT k = low; k < high; ++k) {
      const float gain = static_cast<float>(1 + (k - low) * step);
      const unsigned long long re = 2ull * k, im = re + 1;
      if (re < size) filtered[re] = signal[re] * gain;
      if (im < size) filtered[im] = -signal[im] * gain;
    }
  }
  CFftFactory::RealFft(filtered - 1, size, -1);

  const float* analysed = filtered + (size - n);
  float upper = 0, lower = 0;
  bool seen = false;
  for (UINT i = 1; i < parts; ++i) {
    const UINT from = static_cast<UINT>(static_cast<unsigned long long>(n) * i / parts);
    const UINT to = static_cast<UINT>(static_cast<unsigned long long>(n) * (i + 1) / parts);
    if (to <= from) continue;
    const float peak = PeakToPeak(analysed, from, to);
    if (!seen || peak > upper) upper = peak;
    if (!seen || peak < lower) lower = peak;
    seen = true;
  }
  const double scale = 2.0 / size;
  return {CfmToDisplay(upper * scale), CfmToDisplay(lower * scale)};
}
