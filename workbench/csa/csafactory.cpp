#include "workbench/csa/csafactory.h"

#include <algorithm>
#include <cmath>

#include "bedrock/assertion.h"
#include "platform/ui/dialog.h"
#include "wavestore/files/fft.h"
#include "wavestore/files/powerrec.h"
#include "wavestore/model/logmtg.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/sigrec.h"
#include "workbench/framework/workbenchmodule.h"
#include "workbench/csa/fmtfft.h"

IMPLEMENT_DYNAMIC(CCsaFactory, CObject)

namespace {

const char kUnit[] = "CsaFactory";
// "Dieser Fall wird nicht unterstützt!"
constexpr UINT kNotSupported = 22169;
// Record positions that are whole numbers in exact arithmetic may come out a little below.
constexpr double kTolerance = 0.000001;

}  // namespace

CCsaFactory::CCsaFactory() = default;

CCsaFactory::CCsaFactory(double fftEpochLength, double fftRestartTime, UINT preprocessing, UINT tapering,
                         double csaEpochLength, double csaRestartInterval, const CLogicalMontage* montage,
                         UINT channelCount, const UINT* channels) {
  Create(fftEpochLength, fftRestartTime, preprocessing, tapering, csaEpochLength, csaRestartInterval, montage,
         channelCount, channels);
}

CCsaFactory::~CCsaFactory() = default;

void CCsaFactory::Destroy() {
  m_fftFactory.reset();
  m_main.clear();
  m_mainPointers.clear();
  m_scratchFft.reset();
  m_fftRecs.clear();
  m_result.reset();
  m_scratchSpec.reset();
  m_layout = Layout();
  m_supported = false;
  m_inSection = false;
  m_ready = false;
  m_started = false;
  m_delivered = 0;
  m_held = 0;
}

int CCsaFactory::Create(double fftEpochLength, double fftRestartTime, UINT preprocessing, UINT tapering,
                        double csaEpochLength, double csaRestartInterval, const CLogicalMontage* montage,
                        UINT channelCount, const UINT* channels) {
  Destroy();
  m_fftEpoch = fftEpochLength;
  m_fftRestart = fftRestartTime;
  m_preprocessing = preprocessing;
  m_tapering = tapering;
  m_csaEpoch = csaEpochLength;
  m_csaRestart = csaRestartInterval;
  m_montage = montage;
  KVT_ASSERT(channelCount <= kMaxChannels, kUnit);
  KVT_ASSERT(channels || channelCount == 0, kUnit);
  const UINT count = channels ? std::min(channelCount, kMaxChannels) : 0;
  m_channels.assign(channels, channels + count);

  DetermineCsaEpochCase();
  auto fft = std::make_unique<CFmtFftFactory>();
  const int made = montage ? fft->Create(m_fftEpoch, m_fftRestart, preprocessing, tapering, montage, nullptr, count,
                                         m_channels.data())
                           : 0;
  KVT_ASSERT(montage, kUnit);
  if (!made) return 0;
  m_fftFactory = std::move(fft);
  CreateCsaVariables();
  return 1;
}

void CCsaFactory::DetermineCsaEpochCase() {
  if (m_csaRestart == m_csaEpoch)
    m_layout.epochCase = 1;
  else if (m_csaRestart < m_csaEpoch)
    m_layout.epochCase = 3;
  else
    m_layout.epochCase = 5;
}

void CCsaFactory::CreateCsaVariables() {
  Layout& l = m_layout;
  const CRecordingMontage* recording = m_montage->GetRecordingMontage();
  const UINT base = recording->GetBaseFrequency();
  const double samples = m_fftEpoch * base;
  l.samplesFft = static_cast<UINT>(samples + 0.5);
  l.recordsFft = (l.samplesFft + kSamplesRecord - 1) / kSamplesRecord;
  l.fftRecords = static_cast<UINT>(m_csaEpoch / m_fftRestart + 0.5);
  l.fftEpochs = static_cast<UINT>(m_csaEpoch / m_fftEpoch + 0.5);
  l.mainRecords = l.recordsFft * l.fftEpochs + (l.epochCase == 3 ? 0 : 1);
  l.recordDuration = l.recordsFft ? m_fftEpoch / l.recordsFft : 0;
  l.postRecords = static_cast<UINT>(m_fftFactory->GetLastRecOfs());
  if (l.epochCase == 5 && l.recordDuration > 0) {
    l.cycleBound = static_cast<int>(std::ceil(m_csaRestart / l.recordDuration)) + 1;
    l.holeRecords = l.cycleBound - static_cast<int>(l.mainRecords) - static_cast<int>(l.postRecords);
  }

  // The epochs are laid out in records of d seconds: that is the records' duration only for 64 samples at
  // the base frequency and an FFT epoch of whole records.
  const bool fits = recording->GetSamplesRecord() == kSamplesRecord && l.recordsFft > 0 &&
                    l.samplesFft % kSamplesRecord == 0 && std::fabs(samples - l.samplesFft) < kTolerance;
  KVT_ASSERT(fits, kUnit);
  // One record completes at most one epoch.
  const bool paced = m_csaEpoch > 0 && m_csaRestart >= l.recordDuration * (1 - kTolerance);
  KVT_ASSERT(!fits || paced, kUnit);
  m_supported = fits && paced && !(l.epochCase == 5 && l.holeRecords <= 0);
  if (!fits || !paced) return;

  // The longest run: the records an epoch touches and its look-ahead records.
  const double spanned = std::ceil(m_csaEpoch / l.recordDuration - kTolerance) + 1;
  const UINT capacity = std::max(l.mainRecords, static_cast<UINT>(spanned)) + l.postRecords;
  WORD counts[kMaxChannels * 2] = {};
  const UINT recorded = std::min<UINT>(recording->GetNumChannels(), kMaxChannels * 2);
  for (UINT c = 0; c < recorded; ++c) counts[c] = static_cast<WORD>(recording->GetSamplesChannel(c));
  for (UINT i = 0; i < capacity; ++i) m_main.push_back(std::make_unique<CFmtSigRec>(recorded, counts));
  for (const auto& record : m_main) m_mainPointers.push_back(record.get());
  m_zeroRecord = std::make_unique<CFmtSigRec>(recorded, counts);
  m_zeroRecord->SetAll(0.0f);
  m_historyFilled = false;

  m_scratchFft.reset(m_fftFactory->CreateCompatibleFftRec());
  for (UINT i = 0; i <= l.fftRecords; ++i) m_fftRecs.emplace_back(m_fftFactory->CreateCompatibleFftRec());

  std::vector<WORD> bins;
  for (UINT channel : m_channels) {
    const float frequency = static_cast<float>(m_montage->GetFrequency(channel));
    bins.push_back(static_cast<WORD>(frequency / 2.0 * m_fftEpoch + 0.5));
  }
  const auto resolution = static_cast<float>(1 / m_fftEpoch);
  const UINT channelCount = static_cast<UINT>(m_channels.size());
  m_result = std::make_unique<CSpecRec>(resolution, channelCount, bins.data());
  m_scratchSpec = std::make_unique<CSpecRec>(resolution, channelCount, bins.data());
}

CSpecRec* CCsaFactory::CreateCompatibleSpecRec() const {
  std::vector<WORD> bins;
  for (UINT channel : m_channels)
    bins.push_back(static_cast<WORD>((m_montage->GetFrequency(channel) / 2) * m_fftEpoch + 0.5));
  return new CSpecRec(static_cast<float>(1 / m_fftEpoch), static_cast<UINT>(m_channels.size()), bins.data());
}

void CCsaFactory::NewSection(double offset, double length) {
  KVT_ASSERT(!m_supported || (offset >= 0 && offset < m_layout.recordDuration), kUnit);
  m_sectionOffset = std::max(offset, 0.0);
  m_sectionLength = length;
  m_inSection = true;
  m_started = false;
  m_completed = false;
}

void CCsaFactory::EndSection() {
  KVT_ASSERT(m_inSection, kUnit);
  m_inSection = false;
  m_started = false;
  m_completed = false;
  m_held = 0;
  m_delivered = 0;
}

void CCsaFactory::PlanEpoch() {
  const double d = m_layout.recordDuration;
  const double start = m_sectionOffset + m_epochIndex * m_csaRestart;
  m_runFirst = static_cast<long>(std::floor(start / d + kTolerance));
  m_epochOffset = std::clamp(start - m_runFirst * d, 0.0, d);
  if (m_epochOffset >= d) m_epochOffset = 0;
  m_runLast = std::max(static_cast<long>(std::ceil((start + m_csaEpoch) / d - kTolerance)) - 1, m_runFirst);
}

int CCsaFactory::Append(const CFmtSigRec* record) {
  KVT_ASSERT(m_inSection, kUnit);
  KVT_ASSERT(record, kUnit);
  if (!m_fftFactory || !record) return 0;
  if (!m_supported) {
    AfxMessageBox(KvtLoadString(kNotSupported), MB_OK);
    return 0;
  }

  if (m_completed) {
    // A spectrum that was not retrieved: the epoch after it is laid out as the first of a section.
    m_completed = false;
    if (m_ready) m_started = false;
  }
  if (!m_started) {
    // A first epoch: it starts at the section offset in this record, nothing is carried over.
    m_started = true;
    m_received = 0;
    m_epochIndex = 0;
    m_held = 0;
    PlanEpoch();
  }
  const long index = m_received++;
  if (index < m_runFirst) return 1;  // between two epochs
  if (m_held >= static_cast<long>(m_main.size())) {
    KVT_ASSERT(false, kUnit);
    return 1;
  }
  *m_main[static_cast<size_t>(m_held++)] = *record;
  if (index < m_runLast + static_cast<long>(m_layout.postRecords)) return 1;

  TransformFmtRecToFftRecs();
  m_completed = m_ready;
  // The next epoch keeps the records it shares with this one, and its look-ahead records follow its own
  // end again.
  const long first = m_runFirst;
  ++m_epochIndex;
  PlanEpoch();
  PushRecord(m_runFirst - first, m_held - 1);
  return 1;
}

void CCsaFactory::PushRecord(long first, long last) {
  long n = 0;
  for (long j = first; j <= last; ++j, ++n) std::swap(m_main[static_cast<size_t>(n)], m_main[static_cast<size_t>(j)]);
  for (size_t i = 0; i < m_main.size(); ++i) m_mainPointers[i] = m_main[i].get();
  m_held = n;
}

void CCsaFactory::TransformFmtRecToFftRecs() {
  TransformFmtRecToFftRecsNow(m_epochOffset);
  AverageFftRecToSpecRec();
}

void CCsaFactory::TransformFmtRecToFftRecsNow(double offset) {
  // The FFT factory makes the windows inside the epoch alone. Where the montage's formulas read records
  // before the current one, the first records of the run are evaluated after the records handed before
  // them, which are those of the former run, not the records before the epoch.
  m_fftCount = 0;
  m_fftFactory->NewSection(offset, m_csaEpoch);
  if (!m_historyFilled) {
    // Before the first record it receives, the formulas read zeros, as the evaluator does before the
    // start of a recording; so the first run's records come out from its first record on.
    m_historyFilled = true;
    m_zeroRecord->SetTime(m_main[0]->GetTime());
    for (int i = m_fftFactory->GetFirstRecOfs(); i < 0; ++i) m_fftFactory->Append(m_zeroRecord.get());
  }
  const auto slots = static_cast<int>(m_fftRecs.size());
  for (long i = 0; i < m_held; ++i) {
    m_fftFactory->Append(m_mainPointers[static_cast<size_t>(i)]);
    for (;;) {
      CFftRec* into = m_fftCount < slots ? m_fftRecs[static_cast<size_t>(m_fftCount)].get() : m_scratchFft.get();
      KVT_ASSERT(into, kUnit);
      if (!into || !m_fftFactory->Retrieve(into)) break;
      if (m_fftCount < slots) ++m_fftCount;
    }
  }
}

void CCsaFactory::AverageFftRecToSpecRec() {
  // Twice the mean power of the epoch's windows, at the time of the first.
  if (m_fftCount == 0) return;
  m_result->Transform(*m_fftRecs[0]);
  *m_result += *m_result;
  for (int i = 1; i < m_fftCount; ++i) {
    m_scratchSpec->Transform(*m_fftRecs[static_cast<size_t>(i)]);
    *m_result += *m_scratchSpec;
    *m_result += *m_scratchSpec;
  }
  *m_result /= static_cast<float>(m_fftCount);
  m_ready = true;
}

int CCsaFactory::Retrieve(CSpecRec* record) {
  KVT_ASSERT(record, kUnit);
  if (!record || !m_ready) return 0;
  *record = *m_result;
  ++m_delivered;
  m_ready = false;
  return 1;
}
