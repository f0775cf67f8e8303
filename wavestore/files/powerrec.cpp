/*
 * Builds, combines and stores the spectra of one epoch. CreateLayout computes a layout from
 * counts, while Serialize and assignment install one taken from a stream or from another record.
 * The per-channel methods find a channel's place and length from two neighbouring offsets, so the
 * offsets, channel count, largest count and value array must change together. Transform fills a
 * layout that already exists, and the arithmetic then runs over the flat value array without
 * regard to channels.
 */
#include "wavestore/files/powerrec.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "bedrock/assertion.h"
#include "wavestore/files/fft.h"

namespace {

const char kPowerRecUnit[] = "Specrec";

}  // namespace

IMPLEMENT_SERIAL(CSpecRec, CObject, 1)

CSpecRec::CSpecRec(float resolution, UINT channels, const WORD* counts) { Create(resolution, channels, counts); }

// The result of Create is dropped here, so a refused layout shows only as a record with no
// channels.
CSpecRec::CSpecRec(float resolution, UINT channels, UINT count) { Create(resolution, channels, count); }

BOOL CSpecRec::Create(float resolution, UINT channels, const WORD* counts) {
  KVT_ASSERT(channels <= kMaxChannels, kPowerRecUnit);
  return CreateLayout(resolution, channels, counts, 0);
}

BOOL CSpecRec::Create(float resolution, UINT channels, UINT count) {
  // The null table makes CreateLayout use the single count; the 128 channel limit is not checked
  // on this path, only the 16-bit limits.
  return CreateLayout(resolution, channels, nullptr, count);
}

// Counts 3, 5 and 2 give the offsets 0, 3, 8, 10 and the largest count 5. The old content is gone
// even when the new layout is refused.
BOOL CSpecRec::CreateLayout(float resolution, UINT channels, const WORD* counts, UINT count) {
  Destroy();
  // The offsets are the running sums of the counts; a total beyond 16 bits has no stored form.
  if (channels > 0xFFFF) return FALSE;
  std::vector<WORD> offsets(channels + 1u, 0);
  UINT total = 0, largest = 0;
  for (UINT c = 0; c < channels; ++c) {
    const UINT n = counts ? counts[c] : count;
    // Capping each count at 65,536 keeps the 32-bit sum from wrapping past the check below, yet
    // still pushes the total over the limit.
    total += std::min<UINT>(n, 0x10000);
    if (total > 0xFFFF) return FALSE;
    offsets[c + 1] = static_cast<WORD>(total);
    largest = std::max(largest, n);
  }
  try {
    // The values are allocated before any other member is set, so running out of memory here
    // leaves the record empty as Destroy made it.
    m_values.resize(total);
  } catch (const std::bad_alloc&) {
    return FALSE;
  }
  m_fResolution = resolution;
  m_nChannels = static_cast<WORD>(channels);
  m_nMaxFreq = static_cast<WORD>(largest);
  m_offsets = std::move(offsets);
  return TRUE;
}

BOOL CSpecRec::Destroy() {
  m_values.clear();
  m_offsets.clear();
  m_fResolution = 0;
  m_nChannels = 0;
  m_nMaxFreq = 0;
  return TRUE;
}

UINT CSpecRec::GetNumFreq(UINT channel) const {
  KVT_ASSERT(channel < m_nChannels, kPowerRecUnit);
  return channel < m_nChannels ? UINT(m_offsets[channel + 1] - m_offsets[channel]) : 0;
}

float* CSpecRec::GetAt(UINT channel) {
  KVT_ASSERT(channel < m_nChannels, kPowerRecUnit);
  return channel < m_nChannels ? m_values.data() + m_offsets[channel] : nullptr;
}

const float* CSpecRec::GetAt(UINT channel) const { return const_cast<CSpecRec*>(this)->GetAt(channel); }

float CSpecRec::GetAt(UINT channel, UINT index) const {
  KVT_ASSERT(channel < m_nChannels, kPowerRecUnit);
  if (channel >= m_nChannels) return 0;
  // With offsets 0, 3, 8, 10, index 4 of channel 0 is value 4, the second value of channel 1.
  const UINT at = m_offsets[channel] + index;
  KVT_ASSERT(at < m_values.size(), kPowerRecUnit);
  return at < m_values.size() ? m_values[at] : 0.0f;
}

void CSpecRec::SetAt(UINT channel, UINT index, float value) {
  KVT_ASSERT(channel < m_nChannels, kPowerRecUnit);
  if (channel >= m_nChannels) return;
  const UINT at = m_offsets[channel] + index;
  KVT_ASSERT(at < m_values.size(), kPowerRecUnit);
  if (at < m_values.size()) m_values[at] = value;
}

// Resolution and time are not compared, so records that differ in them can still be added.
BOOL CSpecRec::IsCompatible(const CSpecRec& other) const {
  // A record of no channels may or may not hold the one offset 0.
  return m_nChannels == other.m_nChannels && (m_nChannels == 0 || m_offsets == other.m_offsets);
}

void CSpecRec::Transform(const CFftRec& fft) {
  KVT_ASSERT(fft.GetNumChannels() == m_nChannels, kPowerRecUnit);
  m_time = fft.GetTime();
  const UINT channels = std::min<UINT>(fft.GetNumChannels(), m_nChannels);
  for (UINT c = 0; c < channels; ++c) {
    const UINT count = GetNumFreq(c);
    KVT_ASSERT(fft.GetNumFreq(c) == count, kPowerRecUnit);
    // A channel whose counts disagree keeps its old values, though the record already has the new
    // time.
    if (fft.GetNumFreq(c) != count) continue;
    float* out = GetAt(c);
    for (UINT k = 0; k < count; ++k) out[k] = fft.GetAt(c, k).Power();
  }
}

// Averaging powers first and rooting afterwards differs from averaging amplitudes: powers 4 and 16
// give about 3.16 one way and 3 the other.
void CSpecRec::Sqrt() {
  for (float& v : m_values) v = std::sqrt(v);
}

CSpecRec& CSpecRec::operator+=(const CSpecRec& other) {
  KVT_ASSERT(IsCompatible(other), kPowerRecUnit);
  // Equal offset tables mean equally long value arrays, which keeps the loop below inside the
  // other record. Time and resolution stay this record's own.
  if (!IsCompatible(other)) return *this;
  for (size_t i = 0; i < m_values.size(); ++i) m_values[i] += other.m_values[i];
  return *this;
}

CSpecRec& CSpecRec::operator/=(float divisor) {
  for (float& v : m_values) v /= divisor;
  return *this;
}

CSpecRec& CSpecRec::operator=(const CSpecRec& other) {
  if (this == &other) return *this;
  // The largest count follows from the offsets, so compatible records already agree on all three
  // members.
  if (!IsCompatible(other)) {
    m_nChannels = other.m_nChannels;
    m_nMaxFreq = other.m_nMaxFreq;
    m_offsets = other.m_offsets;
  }
  m_time = other.m_time;
  m_fResolution = other.m_fResolution;
  m_values = other.m_values;
  return *this;
}

void CSpecRec::TriangularWindow(float* w, int K) {
  // K = 3 gives the weights 3/9, 2/9, 1/9 from the centre outwards; with both sides counted they
  // sum to 1, so a flat spectrum keeps its level.
  for (int i = 1; i <= K; ++i) w[K - i] = static_cast<float>(i) / static_cast<float>(K * K);
}

CSpecRec& CSpecRec::SmoothWindow(UINT width) {
  const int K = static_cast<int>(width / 2 + 1);
  std::vector<float> w(static_cast<size_t>(K));
  TriangularWindow(w.data(), K);
  std::vector<float> r;
  for (UINT c = 0; c < m_nChannels; ++c) {
    const int n = static_cast<int>(GetNumFreq(c));
    float* x = GetAt(c);
    r.assign(static_cast<size_t>(n), 0.0f);
    // The bounds keep j - k and j + k inside the channel. With K = 3 and 10 values only indices 4
    // to 6 are computed.
    for (int j = K + 1; j <= n - K - 1; ++j) {
      float sum = w[0] * x[j];
      for (int k = 1; k < K; ++k) sum += w[k] * (x[j - k] + x[j + k]);
      // Results go to a separate buffer because later sums still need the unsmoothed neighbours.
      r[j] = sum;
    }
    std::copy(r.begin(), r.end(), x);
  }
  return *this;
}

void CSpecRec::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << kSchema << m_fResolution << m_nMaxFreq << m_time << m_nChannels;
    // A record never created still writes the one offset of no channels.
    const WORD none = 0;
    if (m_offsets.empty())
      ar.Write(&none, sizeof none);
    else
      ar.Write(m_offsets.data(), static_cast<UINT>(m_offsets.size() * sizeof(WORD)));
    if (!m_values.empty()) ar.Write(m_values.data(), static_cast<UINT>(m_values.size() * sizeof(float)));
    return;
  }
  // Everything is read into locals and moved into the members only after the last read, so an
  // exception on the way changes nothing.
  WORD schema = 0, largest = 0, channels = 0;
  float resolution = 0;
  CSDateTime time;
  ar >> schema;
  if (schema > kSchema) AfxThrowArchiveException(CArchiveException::badSchema);
  ar >> resolution >> largest >> time >> channels;
  std::vector<WORD> offsets(channels + 1u);
  ar.EnsureAvailable(offsets.size() * sizeof(WORD));
  ar.Read(offsets.data(), static_cast<UINT>(offsets.size() * sizeof(WORD)));
  // The values of a channel run from its offset to the next one: a table that falls back would give a
  // channel a negative count, and a wrong largest count would undersize the buffers callers make with it.
  WORD maximum = 0;
  if (offsets[0] != 0) AfxThrowArchiveException(CArchiveException::genericException);
  for (UINT c = 0; c < channels; ++c) {
    if (offsets[c + 1] < offsets[c]) AfxThrowArchiveException(CArchiveException::genericException);
    maximum = std::max<WORD>(maximum, static_cast<WORD>(offsets[c + 1] - offsets[c]));
  }
  if (maximum != largest) AfxThrowArchiveException(CArchiveException::genericException);
  // The last offset is the total, and since the offsets never fall, every channel lies within this
  // array.
  std::vector<float> values(offsets.back());
  ar.EnsureAvailable(values.size() * sizeof(float));
  if (!values.empty()) ar.Read(values.data(), static_cast<UINT>(values.size() * sizeof(float)));
  m_fResolution = resolution;
  m_nMaxFreq = largest;
  m_time = time;
  m_nChannels = channels;
  m_offsets = std::move(offsets);
  m_values = std::move(values);
}
