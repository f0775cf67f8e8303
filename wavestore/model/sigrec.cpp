/*
 * Holds the samples of one record for all channels in a single array, cut into runs by a table of
 * start positions. Create builds the table from the channel counts, and the fill and count methods
 * then find a channel's run between two neighbouring entries. CopyFrom and SerializeData carry the
 * table, samples and time together. The raw and formatted records add only their sample type,
 * report unit and archive class.
 */
#include "wavestore/model/sigrec.h"

#include <algorithm>

#include "bedrock/assertion.h"
#include "platform/base/exceptions.h"

template <class T>
int CSigRecBase<T>::Create(UINT channels, const WORD* counts) {
  // Emptying first means a refused layout leaves no old samples behind, and that the resize below
  // fills every sample with zero. The time survives, since Destroy does not touch it.
  Destroy();
  DWORD total = 0;
  for (UINT c = 0; c < channels; ++c) total += counts[c];
  if (channels > 0xFFFF || total > 0xFFFF) {
    KVT_ASSERT(false, m_unit);
    return 0;
  }
  // Counts 4, 2, 4 give the table 0, 4, 6, 10, ten samples in all and 4 as the largest count. The
  // extra last entry lets the last channel find its end like the others.
  m_start.resize(channels + 1);
  WORD largest = 0;
  WORD running = 0;
  for (UINT c = 0; c < channels; ++c) {
    m_start[c] = running;
    // Cannot wrap, because the total was checked against 0xFFFF above.
    running = static_cast<WORD>(running + counts[c]);
    largest = std::max(largest, counts[c]);
  }
  m_start[channels] = running;
  m_samples.resize(running);
  m_nChannels = channels;
  m_nSamples = largest;
  return 1;
}

template <class T>
int CSigRecBase<T>::Create(UINT channels, UINT samplesPerChannel) {
  std::vector<WORD> counts(channels, static_cast<WORD>(samplesPerChannel));
  // Tested before the cast value is used: 65536 would become a count of 0, which the other
  // overload accepts.
  if (samplesPerChannel > 0xFFFF) {
    Destroy();
    KVT_ASSERT(false, m_unit);
    return 0;
  }
  return Create(channels, counts.data());
}

template <class T>
void CSigRecBase<T>::Destroy() {
  m_start.clear();
  m_samples.clear();
  m_nChannels = 0;
  m_nSamples = 0;
}

template <class T>
UINT CSigRecBase<T>::GetNumSamples(UINT channel) const {
  KVT_ASSERT(channel < m_nChannels, m_unit);
  return static_cast<UINT>(m_start[channel + 1] - m_start[channel]);
}

template <class T>
void CSigRecBase<T>::SetAll(T value) {
  std::fill(m_samples.begin(), m_samples.end(), value);
}

template <class T>
void CSigRecBase<T>::SetAt(UINT channel, T value) {
  KVT_ASSERT(channel < m_nChannels, m_unit);
  std::fill(m_samples.begin() + m_start[channel], m_samples.begin() + m_start[channel + 1], value);
}

template <class T>
void CSigRecBase<T>::CopyFrom(const CSigRecBase& source) {
  // With an equal layout the sample array is not resized, so pointers from GetAt stay valid across
  // the copy.
  if (m_nChannels != source.m_nChannels || m_start != source.m_start) {
    m_nChannels = source.m_nChannels;
    m_nSamples = source.m_nSamples;
    m_start = source.m_start;
    m_samples.resize(source.m_samples.size());
  }
  m_time = source.m_time;
  std::copy(source.m_samples.begin(), source.m_samples.end(), m_samples.begin());
}

template <class T>
void CSigRecBase<T>::SerializeData(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << static_cast<WORD>(1);
    ar << m_time;
    ar << static_cast<WORD>(m_nChannels) << static_cast<WORD>(m_nSamples);
    if (!m_start.empty()) ar.Write(m_start.data(), static_cast<UINT>(m_start.size() * sizeof(WORD)));
    if (!m_samples.empty()) ar.Write(m_samples.data(), static_cast<UINT>(m_samples.size() * sizeof(T)));
    return;
  }
  WORD schema = 0;
  ar >> schema;
  if (schema > 1) AfxThrowArchiveException(CArchiveException::badSchema);
  // Everything is read into locals and moved to the members only after the last read, so an
  // exception on the way leaves the record as it was.
  CSDateTime time;
  WORD channels = 0, samples = 0;
  ar >> time >> channels >> samples;
  // The start table has one entry more than there are channels, also for a record of no channels.
  std::vector<WORD> start(static_cast<size_t>(channels) + 1, 0);
  ar.EnsureAvailable(start.size() * sizeof(WORD));
  ar.Read(start.data(), static_cast<UINT>(start.size() * sizeof(WORD)));
  // A channel's run ends where the next begins: a start below the one before is a damaged record, whose
  // channels would reach outside the samples.
  if (!std::is_sorted(start.begin(), start.end())) AfxThrowArchiveException(CArchiveException::genericException);
  // The last start entry is the total sample count.
  std::vector<T> data(start.back());
  ar.EnsureAvailable(data.size() * sizeof(T));
  if (!data.empty()) ar.Read(data.data(), static_cast<UINT>(data.size() * sizeof(T)));
  m_time = time;
  m_nChannels = channels;
  m_nSamples = samples;
  if (channels == 0) start.clear();
  m_start = std::move(start);
  m_samples = std::move(data);
}

// The member templates are defined in this source file, so other sources can link only against the
// sample types instantiated here.
template class CSigRecBase<short>;
template class CSigRecBase<float>;

IMPLEMENT_SERIAL(CRawSigRec, CObject, 1)

CRawSigRec::CRawSigRec() : CSigRecBase<short>("RSIGREC") {}
// A constructor has no result to return: after refused counts the record simply has no channels.
CRawSigRec::CRawSigRec(UINT channels, const WORD* counts) : CRawSigRec() { Create(channels, counts); }
CRawSigRec::CRawSigRec(UINT channels, UINT samplesPerChannel) : CRawSigRec() { Create(channels, samplesPerChannel); }
CRawSigRec::CRawSigRec(const CRawSigRec& source) : CRawSigRec() { CopyFrom(source); }
CRawSigRec& CRawSigRec::operator=(const CRawSigRec& source) {
  if (this != &source) CopyFrom(source);
  return *this;
}
void CRawSigRec::Serialize(CArchive& ar) { SerializeData(ar); }

IMPLEMENT_SERIAL(CFmtSigRec, CObject, 1)

CFmtSigRec::CFmtSigRec() : CSigRecBase<float>("FSIGREC") {}
CFmtSigRec::CFmtSigRec(UINT channels, const WORD* counts) : CFmtSigRec() { Create(channels, counts); }
CFmtSigRec::CFmtSigRec(UINT channels, UINT samplesPerChannel) : CFmtSigRec() { Create(channels, samplesPerChannel); }
CFmtSigRec::CFmtSigRec(const CFmtSigRec& source) : CFmtSigRec() { CopyFrom(source); }
CFmtSigRec& CFmtSigRec::operator=(const CFmtSigRec& source) {
  if (this != &source) CopyFrom(source);
  return *this;
}
void CFmtSigRec::Serialize(CArchive& ar) { SerializeData(ar); }
