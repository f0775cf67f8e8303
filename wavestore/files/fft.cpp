/*
 * Turns stretches of sampled signal into complex spectra, channel by channel. A CFftFactory is set
 * up first: each AddChannel fixes a channel's transform length, taper window and scale.
 * CreateCompatibleFftRec then builds a CFftRec with the matching layout, and Transform fills it,
 * gathering samples across consecutive signal records, tapering and preprocessing them and running
 * the transform in place in the record's own memory. Channels must therefore be added before the
 * record is created. The numerical work is done by CFftToolbox.
 */
#include "wavestore/files/fft.h"

#include <cmath>
#include <cstdio>
#include <type_traits>

#include "bedrock/assertion.h"
#include "mathkit/ffttoolbox.h"
#include "platform/base/cstring.h"
#include "wavestore/model/sigrec.h"

namespace {

const char kFftUnit[] = "Fft";

// The transform works in place on a channel's values seen as interleaved floats.
static_assert(sizeof(CComplex) == 2 * sizeof(float) && std::is_standard_layout_v<CComplex>);

bool IsPowerOfTwo(UINT n) { return n != 0 && (n & (n - 1)) == 0; }

// Rounds halves up for values that are not negative. The result keeps 16 bits only, so 65536 would
// become 0.
WORD Rounded(double value) { return static_cast<WORD>(static_cast<UINT>(value + 0.5)); }

// Entry i of a per-channel table; 0 after a report when i is not below the channel count.
template <class Table>
auto Entry(const Table& table, UINT i, UINT count) -> std::decay_t<decltype(table[0])> {
  KVT_ASSERT(i < count, kFftUnit);
  return i < count ? table[i] : 0;
}

}  // namespace

IMPLEMENT_DYNAMIC(CFftRec, CObject)
IMPLEMENT_DYNAMIC(CFftFactory, CObject)

// ---- CFftRec ----------------------------------------------------------------------------------------

CFftRec::CFftRec(double epochLength, UINT channels, const WORD* frequencies)
    : m_dEpochLen(epochLength), m_nChannels(static_cast<WORD>(channels)) {
  m_counts.resize(m_nChannels);
  m_maxFreqs.resize(m_nChannels);
  // One entry more than there are channels: channel c occupies m_offsets[c] up to m_offsets[c +
  // 1], and the last entry is the total. With a 2 s epoch and frequencies 256 and 128 the counts
  // are 256 and 128 and the offsets 0, 256, 384.
  m_offsets.assign(m_nChannels + 1u, 0);
  for (UINT c = 0; c < m_nChannels; ++c) {
    m_maxFreqs[c] = static_cast<float>(frequencies[c] * 0.5);
    m_counts[c] = Rounded(epochLength * m_maxFreqs[c]);
    KVT_ASSERT(IsPowerOfTwo(m_counts[c]), kFftUnit);
    m_offsets[c + 1] = m_offsets[c] + m_counts[c];
    // Holds the largest number of values in a channel, not a frequency in Hz.
    if (m_counts[c] > m_nMaxFreq) m_nMaxFreq = m_counts[c];
  }
  m_values.assign(m_offsets[m_nChannels], CComplex());
}

UINT CFftRec::GetNumFreq(UINT channel) const { return Entry(m_counts, channel, m_nChannels); }

float CFftRec::GetMaxFreq(UINT channel) const { return Entry(m_maxFreqs, channel, m_nChannels); }

// The step between neighbouring values: 128 Hz over 256 values gives 0.5 Hz, the inverse of a 2 s
// epoch. A channel without values gives 0 instead of a division by zero.
float CFftRec::GetDeltaFreq(UINT channel) const {
  KVT_ASSERT(channel < m_nChannels, kFftUnit);
  if (channel >= m_nChannels || m_counts[channel] == 0) return 0.0f;
  return m_maxFreqs[channel] / m_counts[channel];
}

CComplex CFftRec::GetAt(UINT channel, UINT index) const {
  KVT_ASSERT(channel < m_nChannels && index < m_counts[channel < m_nChannels ? channel : 0], kFftUnit);
  if (channel >= m_nChannels || index >= m_counts[channel]) return CComplex();
  return m_values[m_offsets[channel] + index];
}

// The next channel's values follow directly, so a caller must stay within GetNumFreq(channel).
// Destroy or an assignment to the record can invalidate the pointer.
CComplex* CFftRec::GetAt(UINT channel) {
  KVT_ASSERT(channel < m_nChannels, kFftUnit);
  return channel < m_nChannels ? m_values.data() + m_offsets[channel] : nullptr;
}

// With the channel count at 0 the accessors refuse every index before touching the emptied tables.
// The time is kept.
void CFftRec::Destroy() {
  m_counts.clear();
  m_maxFreqs.clear();
  m_offsets.clear();
  m_values.clear();
  m_nChannels = 0;
  m_nMaxFreq = 0;
  m_dEpochLen = 0;
}

CFftRec& CFftRec::operator=(const CFftRec& other) {
  if (this == &other) return *this;
  if (m_nChannels != other.m_nChannels || m_offsets != other.m_offsets) {
    m_nChannels = other.m_nChannels;
    m_nMaxFreq = other.m_nMaxFreq;
    m_counts = other.m_counts;
    m_maxFreqs = other.m_maxFreqs;
    m_offsets = other.m_offsets;
  }
  m_dEpochLen = other.m_dEpochLen;
  m_time = other.m_time;
  m_values = other.m_values;
  return *this;
}

// ---- CFftFactory ------------------------------------------------------------------------------------

CFftFactory::CFftFactory(double epochLength, UINT preprocessing, UINT tapering)
    : m_dEpochLen(epochLength),
      m_nPreprocessing(static_cast<WORD>(preprocessing)),
      m_nTapering(static_cast<WORD>(tapering)) {
  KVT_ASSERT(preprocessing <= 2, kFftUnit);
  KVT_ASSERT(tapering <= 4, kFftUnit);
  // A channel of length 0 keeps this neutral scale, because AddChannel computes no taper for it.
  for (float& scale : m_scales) scale = 1.0f;
}

void CFftFactory::AddChannel(UINT sourceChannel, UINT frequency) {
  KVT_ASSERT(sourceChannel < kMaxChannels, kFftUnit);
  KVT_ASSERT(frequency <= kMaxFrequency, kFftUnit);
  KVT_ASSERT(m_nChannels < kMaxChannels, kFftUnit);
  if (m_nChannels >= kMaxChannels) return;
  const UINT i = m_nChannels;
  m_sourceChannels[i] = static_cast<WORD>(sourceChannel);
  m_frequencies[i] = static_cast<WORD>(frequency);
  // Number of real samples per transform, for example 512 at 256 Hz over 2 s; they yield 256
  // complex values.
  m_fftLengths[i] = Rounded(frequency * m_dEpochLen);
  const UINT n = m_fftLengths[i];
  KVT_ASSERT(IsPowerOfTwo(n), kFftUnit);
  std::vector<float>& w = m_windows[i];
  w.resize(n);
  if (n > 0) {
    switch (m_nTapering) {
      case CFftToolbox::Cosine:
        m_scales[i] = CFftToolbox::CosineTaper(w.data(), n);
        break;
      case CFftToolbox::Hanning:
        m_scales[i] = CFftToolbox::HanningTaper(w.data(), n);
        break;
      case CFftToolbox::Hamming:
        m_scales[i] = CFftToolbox::HammingTaper(w.data(), n);
        break;
      case CFftToolbox::Blackman:
        m_scales[i] = CFftToolbox::BlackmanTaper(w.data(), n);
        break;
      // Any other tapering value, including one reported by the constructor, gets the rectangular
      // window.
      default:
        m_scales[i] = CFftToolbox::RectangularTaper(w.data(), n);
        break;
    }
  }
  // Counted last, so that if allocating the window throws, the half-filled entry stays out of
  // reach.
  ++m_nChannels;
}

UINT CFftFactory::GetSigChannel(UINT channel) const { return Entry(m_sourceChannels, channel, m_nChannels); }

UINT CFftFactory::GetChannelFreq(UINT channel) const { return Entry(m_frequencies, channel, m_nChannels); }

UINT CFftFactory::GetFftLen(UINT channel) const { return Entry(m_fftLengths, channel, m_nChannels); }

const float* CFftFactory::GetTaperWin(UINT channel) const {
  KVT_ASSERT(channel < m_nChannels, kFftUnit);
  return channel < m_nChannels ? m_windows[channel].data() : nullptr;
}

// The caller owns the record; null means memory ran out. The record derives its counts from the
// same frequencies and epoch, which gives half of each even transform length, as Transform
// requires.
CFftRec* CFftFactory::CreateCompatibleFftRec() const {
  try {
    return new CFftRec(m_dEpochLen, m_nChannels, m_frequencies);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// The offset is in seconds from the start of records[0], which must not be null. The array must
// either hold enough samples for every channel or have a null entry after its last record, since
// that is what ends the gathering early.
void CFftFactory::Transform(double offset, CFmtSigRec** records, CFftRec& out) const {
  out.SetTime(records[0]->GetTime() + CSTimeSpan(offset));
  for (UINT i = 0; i < m_nChannels; ++i) {
    const UINT n = m_fftLengths[i];
    CComplex* values = i < out.GetNumChannels() ? out.GetAt(i) : nullptr;
    // A record of another factory would be written past its channel.
    KVT_ASSERT(values && out.GetNumFreq(i) * 2 == n, kFftUnit);
    if (!values || out.GetNumFreq(i) * 2 != n || n == 0) continue;
    float* data = reinterpret_cast<float*>(values);
    const UINT source = m_sourceChannels[i];

    // Nearest sample to the offset at this channel's own rate: 0.3 s at 256 Hz is 76.8, so sample
    // 77. It must lie inside the first record, as it is not carried over into the next.
    UINT position = static_cast<UINT>(std::floor(offset * m_frequencies[i] + 0.5));
    UINT copied = 0;
    // Later records are read from their first sample. With 512 points, records of 256 samples and
    // a start at 128, three records supply 128, 256 and 128 samples.
    for (UINT r = 0; copied < n; ++r, position = 0) {
      const CFmtSigRec* record = records[r];
      const bool inside = record && source < record->GetNumChannels() && position < record->GetNumSamples(source);
      KVT_ASSERT(inside, kFftUnit);
      if (!inside) break;
      const float* samples = record->GetAt(source);
      const UINT available = record->GetNumSamples(source);
      while (position < available && copied < n) data[copied++] = samples[position++];
    }
    // When the records run out, the rest is zero, so the channel still gets a full-length
    // transform and no leftovers from earlier use of the record.
    for (UINT k = copied; k < n; ++k) data[k] = 0.0f;

    const std::vector<float>& w = m_windows[i];
    for (UINT k = 0; k < n; ++k) data[k] *= w[k];
    // 2 removes the trend, any other nonzero value the mean, and 0 leaves the samples as they are.
    // A trend needs at least two points.
    if (m_nPreprocessing == 2) {
      if (n >= 2) CFftToolbox::RemoveTrend(data, n);
    } else if (m_nPreprocessing != 0) {
      CFftToolbox::RemoveMean(data, n);
    }
    Fft(data, n, m_scales[i]);
  }
}

// Precondition: high is at least low, so that ratio and points are not zero. On FALSE both outputs
// are 0.
BOOL CFftFactory::GetEpochRange(UINT, WORD low, WORD high, double* minimum, double* maximum) {
  *minimum = 0;
  *maximum = 0;
  if (low == 0) return FALSE;
  const UINT ratio = static_cast<UINT>(high) / low;
  KVT_ASSERT(IsPowerOfTwo(ratio), kFftUnit);
  // An epoch with 64 points at the low rate has 64 x ratio at the high one. For 128 and 512 Hz
  // that is 256 points, a minimum of 0.5 s. A ratio above 64 exceeds 4096 points and is refused.
  UINT points = 64 * ratio;
  if (points > 4096) return FALSE;
  *minimum = *maximum = 64.0 / low;
  for (; points < 4096; points *= 2) *maximum = static_cast<double>(points) / high;
  return TRUE;
}

void CFftFactory::Fft(float* data, UINT n, float scale) { CFftToolbox::Fft(data, n, scale); }

void CFftFactory::RealFft(float* data, UINT n, int sign) { CFftToolbox::RealFft(data, n, sign); }

void CFftFactory::ComplexFft(float* data, UINT nn, int sign) { CFftToolbox::ComplexFft(data, nn, sign); }

void CFftFactory::ComplexFftReorder(float* data, UINT n) { CFftToolbox::ComplexFftReorder(data, n); }

// A line break precedes every value whose index is a multiple of perLine, hence the refusal of 0.
// The text is assembled first and written to stdout in one call, without a closing line break.
void CFftFactory::DumpFloatData(const float* data, UINT n, UINT perLine) {
  KVT_ASSERT(data != nullptr && perLine != 0, kFftUnit);
  if (!data || perLine == 0) return;
  CString text;
  text.Format("\n\n::: Data for %d points :::", static_cast<int>(n));
  for (UINT i = 0; i < n; ++i) {
    CString value;
    value.Format("%s%8.3f ", i % perLine == 0 ? "\n" : "", static_cast<double>(data[i]));
    text += value;
  }
  std::fputs(text, stdout);
}
