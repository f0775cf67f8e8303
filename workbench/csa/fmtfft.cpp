#include "workbench/csa/fmtfft.h"

#include <algorithm>
#include <cmath>

#include "bedrock/assertion.h"
#include "wavestore/files/fft.h"
#include "wavestore/model/filter.h"
#include "wavestore/model/logmtg.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/reformmtg.h"
#include "wavestore/model/rfmt.h"
#include "wavestore/model/sigrec.h"

namespace {

const char kFmtFftUnit[] = "FmtFft";

// Quotients of durations that are whole numbers in exact arithmetic may come out a little above.
constexpr double kSlack = 1e-9;

}  // namespace

CFmtFftFactory::CFmtFftFactory() = default;

CFmtFftFactory::CFmtFftFactory(double epoch, double restart, UINT preprocessing, UINT tapering,
                               const CLogicalMontage* montage, CFilter* filter, UINT channelCount,
                               const UINT channels[]) {
  Create(epoch, restart, preprocessing, tapering, montage, filter, channelCount, channels);
}

CFmtFftFactory::~CFmtFftFactory() { DeletePending(); }

void CFmtFftFactory::DeletePending() {
  for (size_t i = m_pendingHead; i < m_pending.size(); ++i) delete m_pending[i];
  m_pending.clear();
  m_pendingHead = 0;
}

int CFmtFftFactory::Create(double epoch, double restart, UINT preprocessing, UINT tapering,
                           const CLogicalMontage* montage, CFilter* filter, UINT channelCount, const UINT channels[]) {
  m_epoch = epoch;
  m_restart = restart;
  m_preprocessing = preprocessing;
  m_tapering = tapering;
  m_montage = montage;
  m_filter = filter;
  KVT_ASSERT(channels || channelCount == 0, kFmtFftUnit);
  if (channels)
    m_channels.assign(channels, channels + channelCount);
  else
    m_channels.clear();

  // A restart of 0 would never leave the first epoch, one above the epoch would drop records not yet
  // buffered.
  const bool restartFits = restart > 0 && restart <= epoch;
  KVT_ASSERT(restartFits, kFmtFftUnit);
  const CRecordingMontage* recording = montage ? montage->GetRecordingMontage() : nullptr;
  const bool sampled = recording && recording->GetBaseFrequency() > 0 && recording->GetSamplesRecord() > 0;
  KVT_ASSERT(sampled, kFmtFftUnit);
  if (!restartFits || !sampled) return 0;

  std::unique_ptr<CCReformater> reformater;
  if (montage->IsKindOf(RUNTIME_CLASS(CReformatedMontage)) || (filter && filter->GetNumItems() > 0)) {
    reformater = std::make_unique<CCReformater>();
    if (!reformater->Compile(montage, filter, nullptr, nullptr)) return 0;
  }

  m_window.clear();
  m_windowPointers.clear();
  m_reformater = std::move(reformater);
  if (m_reformater) {
    const int size = m_reformater->GetLastRecOfs() - m_reformater->GetFirstRecOfs() + 1;
    m_windowSize = size > 0 ? static_cast<UINT>(size) : 0;
    for (UINT i = 0; i < m_windowSize; ++i) m_window.push_back(std::make_unique<CFmtSigRec>());
    for (const auto& record : m_window) m_windowPointers.push_back(record.get());
    m_output.reset(m_reformater->CreateCompatibleFmtCapturon());
  } else {
    m_windowSize = 0;
    m_output = std::make_unique<CFmtSigRec>();
  }
  m_windowFill = 0;
  m_primed = 0;
  m_staleOutputs = 0;

  m_buffer.clear();
  m_bufferPointers.clear();
  DeletePending();
  m_fft = std::make_unique<CFftFactory>(epoch, preprocessing, tapering);
  for (UINT channel : m_channels) m_fft->AddChannel(channel, montage->GetFrequency(channel));

  m_baseFrequency = recording->GetBaseFrequency();
  m_samplesRecord = recording->GetSamplesRecord();
  m_recordDuration = static_cast<double>(m_samplesRecord) / m_baseFrequency;
  m_samplePeriod = 1.0 / m_baseFrequency;
  const UINT size = static_cast<UINT>(std::ceil(epoch / m_recordDuration - kSlack)) + 1;
  for (UINT i = 0; i < size; ++i) m_buffer.push_back(std::make_unique<CFmtSigRec>());
  for (const auto& record : m_buffer) m_bufferPointers.push_back(record.get());
  // The transform stops at the end of the records handed to it: a window that a rounding would carry past
  // the buffer reads no record there.
  m_bufferPointers.push_back(nullptr);
  m_fill = 0;
  m_position = 0;
  m_elapsed = 0;
  m_sectionLength = -1;
  // The most FFTs one record completes, so that the list keeps its room.
  m_pending.reserve(static_cast<size_t>(size * m_recordDuration / restart) + 2);
  return 1;
}

int CFmtFftFactory::GetFirstRecOfs() const { return m_reformater ? m_reformater->GetFirstRecOfs() : 0; }

int CFmtFftFactory::GetLastRecOfs() const { return m_reformater ? std::max(m_reformater->GetLastRecOfs(), 0) : 0; }

CFftRec* CFmtFftFactory::CreateCompatibleFftRec() const { return m_fft ? m_fft->CreateCompatibleFftRec() : nullptr; }

void CFmtFftFactory::NewSection(double offset, double length) {
  KVT_ASSERT(m_pendingHead == m_pending.size(), kFmtFftUnit);
  KVT_ASSERT(offset >= 0 && offset < m_recordDuration, kFmtFftUnit);
  m_position = offset;
  m_fill = 0;
  m_sectionLength = length;
  m_elapsed = 0;
  // The reformatter gives each record once it holds the records after it: the last ones handed before
  // this section come out first and belong to the former section.
  m_staleOutputs = m_primed ? static_cast<UINT>(GetLastRecOfs()) : 0;
}

int CFmtFftFactory::Append(const CFmtSigRec* record) {
  KVT_ASSERT(m_pendingHead == m_pending.size(), kFmtFftUnit);
  const bool ready = record && m_fft && !m_buffer.empty();
  KVT_ASSERT(ready, kFmtFftUnit);
  if (!ready) return 0;

  const CFmtSigRec* output = record;
  if (m_reformater) {
    KVT_ASSERT(m_windowSize > 0, kFmtFftUnit);
    if (m_windowSize == 0) return 0;
    if (!m_primed && m_windowFill + 1 < m_windowSize) {
      *m_window[m_windowFill++] = *record;
      return 0;
    }
    if (!m_primed) {
      *m_window[m_windowSize - 1] = *record;
      m_reformater->Eval(m_windowPointers.data(), m_output.get(), 1);
      m_primed = 1;
    } else {
      *m_window[0] = *record;
      m_reformater->Eval(m_windowPointers.data(), m_output.get(), 0);
    }
    output = m_output.get();
    if (m_staleOutputs > 0) {
      --m_staleOutputs;
      return 0;
    }
  }

  const UINT size = static_cast<UINT>(m_buffer.size());
  const double wanted = std::ceil((m_epoch + m_position) / m_recordDuration - kSlack);
  const UINT needed = static_cast<UINT>(std::clamp(wanted, 1.0, static_cast<double>(size)));
  *m_buffer[m_fill++] = *output;
  if (m_fill < needed) return 1;
  TransformBuffered(m_fill);
  return 1;
}

void CFmtFftFactory::TransformBuffered(UINT buffered) {
  const double half = m_samplePeriod / 2;
  const double end = buffered * m_recordDuration + half;
  while (m_position + m_epoch <= end) {
    if (m_sectionLength < 0 || m_elapsed + m_epoch <= m_sectionLength + half) {
      // From the buffered record that holds the start; a start within half a sample before a record's end
      // is that of the next record.
      const UINT first = static_cast<UINT>(std::floor((m_position + half) / m_recordDuration));
      const double offset = std::max(m_position - first * m_recordDuration, 0.0);
      CFftRec* fft = first < buffered ? m_fft->CreateCompatibleFftRec() : nullptr;
      KVT_ASSERT(fft, kFmtFftUnit);
      if (!fft) break;
      m_fft->Transform(offset, &m_bufferPointers[first], *fft);
      m_pending.push_back(fft);
      m_elapsed += m_restart;
    }
    m_position += m_restart;
  }

  // The records before the one that holds the next start are used up: the others move to the front (the
  // record objects change places, nothing is made anew).
  const double drop = std::floor((m_position + half) / m_recordDuration);
  KVT_ASSERT(drop >= 0, kFmtFftUnit);
  const UINT k = static_cast<UINT>(std::clamp(drop, 0.0, static_cast<double>(buffered)));
  std::rotate(m_buffer.begin(), m_buffer.begin() + k, m_buffer.begin() + buffered);
  for (UINT i = 0; i < buffered; ++i) m_bufferPointers[i] = m_buffer[i].get();
  KVT_ASSERT(m_position >= 0, kFmtFftUnit);
  const double sample = std::floor(m_baseFrequency * std::max(m_position, 0.0) + 0.5);
  m_position = std::fmod(sample, static_cast<double>(m_samplesRecord)) / m_baseFrequency;
  m_fill = buffered - k;
}

int CFmtFftFactory::Retrieve(CFftRec* out) {
  KVT_ASSERT(out, kFmtFftUnit);
  if (!out || m_pendingHead == m_pending.size()) return 0;
  CFftRec* oldest = m_pending[m_pendingHead++];
  *out = *oldest;
  delete oldest;
  if (m_pendingHead == m_pending.size()) {
    m_pending.clear();
    m_pendingHead = 0;
  }
  return 1;
}
