#include "workbench/calibration/dsprec.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "bedrock/assertion.h"
#include "mathkit/kernels.h"
#include "wavestore/model/sigrec.h"

IMPLEMENT_DYNCREATE(CDspRec, CObject)

namespace {

constexpr char kDspRecUnit[] = "DSPREC";

// The sample of src[first, stop) farthest from the reference (single precision); the first on ties.
inline float Farthest(const float* src, size_t first, size_t stop, float reference) {
  float best = src[first];
  float distance = std::fabs(best - reference);
  for (size_t i = first + 1; i < stop; ++i) {
    const float d = std::fabs(src[i] - reference);
    if (d > distance) {
      distance = d;
      best = src[i];
    }
  }
  return best;
}

// Each of `runs` samples `run` times.
template <UINT kRun>
inline void Repeat(const float* from, UINT runs, float* out) {
  for (UINT i = 0; i < runs; ++i) {
    for (UINT t = 0; t < kRun; ++t) out[i * kRun + t] = from[i];
  }
}
inline void Repeat(const float* from, UINT runs, float* out, UINT run) {
  for (UINT i = 0; i < runs; ++i) std::fill_n(out + static_cast<size_t>(i) * run, run, from[i]);
}

// The source positions floor(slot * n / k) of every step-th slot, without a division per slot.
class SlotPositions {
 public:
  SlotPositions(uint64_t slot, uint64_t n, uint64_t k, uint64_t step)
      : m_at(static_cast<size_t>(slot * n / k)), m_remainder(slot * n % k), m_stepAt(static_cast<size_t>(step * n / k)),
        m_stepRemainder(step * n % k), m_slots(k) {}
  size_t At() const { return m_at; }
  void Next() {
    m_at += m_stepAt;
    m_remainder += m_stepRemainder;
    if (m_remainder >= m_slots) {
      m_remainder -= m_slots;
      ++m_at;
    }
  }

 private:
  size_t m_at;
  uint64_t m_remainder;
  size_t m_stepAt;
  uint64_t m_stepRemainder;
  uint64_t m_slots;
};

// The windows of the output pairs of Resample with k < n: m / 2 + 1 ascending source positions, the pair j
// from bounds[j] to bounds[j + 1], over slots s0 + 2j and s0 + 2j + 1. Kept per thread for the next channel
// of the same counts (a record's channels mostly have one), so that a record computes them once.
const std::vector<unsigned>& PairBounds(UINT n, UINT m, UINT k, UINT s0) {
  struct Windows {
    UINT n = 0, m = 0, k = 0, s0 = 0;
    std::vector<unsigned> bounds;
  };
  thread_local Windows t_windows;
  Windows& w = t_windows;
  if (w.bounds.empty() || w.n != n || w.m != m || w.k != k || w.s0 != s0) {
    w.n = n, w.m = m, w.k = k, w.s0 = s0;
    const size_t pairs = m / 2;
    w.bounds.resize(pairs + 1);
    w.bounds[0] = static_cast<unsigned>(static_cast<uint64_t>(s0) * n / k);
    SlotPositions stop(s0 + 2ULL, n, k, 2);
    for (size_t j = 1; j <= pairs; ++j, stop.Next()) w.bounds[j] = static_cast<unsigned>(stop.At());
  }
  return w.bounds;
}

// One channel: the n source samples seen as k equal slots, of which m slots from slot s0 on give the m
// outputs (s0 + m <= k). Assign is the case k = m, s0 = 0. Positions are floor(slot * n / k) in 64 bits.
void Resample(const float* src, UINT n, float* out, UINT m, UINT k, UINT s0) {
  if (n == 0) {
    // A channel without samples has nothing to show (the Part's rule would read its first sample).
    std::fill_n(out, m, 0.0f);
    return;
  }
  if (k >= n) {
    // Output j is sample floor((s0 + j) * n / k): with a whole number of slots per sample, runs of it.
    if (k % n == 0 && s0 % (k / n) == 0) {
      const UINT run = k / n, runs = m / run;
      const float* from = src + s0 / run;
      // A copy, and the display's usual widenings by 2, 4 and 8 with the run known to the compiler.
      switch (run) {
        case 1: std::copy_n(from, runs, out); break;
        case 2: Repeat<2>(from, runs, out); break;
        case 4: Repeat<4>(from, runs, out); break;
        case 8: Repeat<8>(from, runs, out); break;
        default: Repeat(from, runs, out, run); break;
      }
      // A last run cut short by the end of the slots asked for.
      if (m % run != 0) std::fill_n(out + static_cast<size_t>(runs) * run, m % run, from[runs]);
      return;
    }
    SlotPositions at(s0, n, k, 1);
    for (UINT j = 0; j < m; ++j, at.Next()) out[j] = src[at.At()];
    return;
  }
  // Pairs of outputs over two slots' windows, then the odd last output from the last slot's window.
  const std::vector<unsigned>& bounds = PairBounds(n, m, k, s0);
  const size_t pairs = m / 2;
  ExtremesOfRuns(src, bounds.data(), pairs, out);
  if (m % 2 != 0) {
    // With one output alone there is no output before it: the sample farthest from 0 is taken.
    const float reference = m > 1 ? out[m - 2] : 0.0f;
    out[m - 1] = Farthest(src, bounds[pairs], static_cast<size_t>((static_cast<uint64_t>(s0) + m) * n / k), reference);
  }
}

}  // namespace

CDspRec& CDspRec::operator=(const CDspRec& other) {
  if (this == &other) return *this;
  Reshape(other.m_nChannels, other.m_nSamples);
  m_beginTime = other.m_beginTime;
  m_endTime = other.m_endTime;
  std::copy_n(other.m_pData.get(), static_cast<size_t>(m_nChannels) * m_nSamples, m_pData.get());
  return *this;
}

void CDspRec::Reshape(UINT channels, UINT samples) {
  if (channels == m_nChannels && samples == m_nSamples) return;
  m_pData.reset();
  const size_t size = static_cast<size_t>(channels) * samples;
  if (size > 0) m_pData = std::make_unique_for_overwrite<float[]>(size);
  m_nChannels = channels;
  m_nSamples = samples;
}

void CDspRec::Assign(const CFmtSigRec* record, UINT samples, UINT channels, const UINT* map, float frequency) {
  Reshape(channels, samples);
  m_beginTime = record->GetTime();
  m_endTime = m_beginTime + CSTimeSpan(static_cast<double>(record->GetNumSamples()) / frequency);
  const UINT sourceChannels = record->GetNumChannels();
  for (UINT i = 0; i < channels; ++i) {
    float* out = m_pData.get() + static_cast<size_t>(i) * samples;
    const UINT source = map ? map[i] : i;
    if (source >= sourceChannels) {
      KVT_ASSERT(false, kDspRecUnit);
      std::fill_n(out, samples, 0.0f);
      continue;
    }
    Resample(record->GetAt(source), record->GetNumSamples(source), out, samples, samples, 0);
  }
}

void CDspRec::Assign(const CFmtSigRec* record, UINT samples, float frequency) {
  Assign(record, samples, record->GetNumChannels(), nullptr, frequency);
}

void CDspRec::AssignWithOffset(const CFmtSigRec* record, UINT slots, UINT samples, int firstSlot, float frequency) {
  const UINT channels = record->GetNumChannels();
  Reshape(channels, samples);
  const CSDateTime time = record->GetTime();
  const double perSlot = static_cast<double>(record->GetNumSamples()) / (static_cast<double>(slots) * frequency);
  m_beginTime = time + CSTimeSpan(firstSlot * perSlot);
  m_endTime = time + CSTimeSpan((static_cast<double>(samples) + firstSlot) * perSlot);
  const size_t total = static_cast<size_t>(channels) * samples;
  if (firstSlot < 0 || static_cast<uint64_t>(firstSlot) + samples > slots) {
    KVT_ASSERT(false, kDspRecUnit);
    std::fill_n(m_pData.get(), total, 0.0f);
    return;
  }
  for (UINT i = 0; i < channels; ++i) {
    Resample(record->GetAt(i), record->GetNumSamples(i), m_pData.get() + static_cast<size_t>(i) * samples, samples,
             slots, static_cast<UINT>(firstSlot));
  }
}

bool CDspRec::ChannelInRange(UINT channel) const {
  KVT_ASSERT(channel < m_nChannels, kDspRecUnit);
  return channel < m_nChannels;
}

float* CDspRec::GetAt(UINT channel) {
  return ChannelInRange(channel) ? m_pData.get() + static_cast<size_t>(channel) * m_nSamples : nullptr;
}

const float* CDspRec::GetAt(UINT channel) const {
  return ChannelInRange(channel) ? m_pData.get() + static_cast<size_t>(channel) * m_nSamples : nullptr;
}

float CDspRec::GetAt(UINT channel, UINT sample) const {
  KVT_ASSERT(sample < m_nSamples, kDspRecUnit);
  if (!ChannelInRange(channel) || sample >= m_nSamples) return 0.0f;
  return m_pData[static_cast<size_t>(channel) * m_nSamples + sample];
}

void CDspRec::SetAll(float value) { std::fill_n(m_pData.get(), static_cast<size_t>(m_nChannels) * m_nSamples, value); }

void CDspRec::SetAt(UINT channel, float value) {
  if (float* samples = GetAt(channel)) std::fill_n(samples, m_nSamples, value);
}

void CDspRec::SetAt(UINT channel, UINT sample, float value) {
  KVT_ASSERT(sample < m_nSamples, kDspRecUnit);
  if (!ChannelInRange(channel) || sample >= m_nSamples) return;
  m_pData[static_cast<size_t>(channel) * m_nSamples + sample] = value;
}
