// The PAP pressure module's calculation: the pair per second of each source
// laid over the recording's sections while the blocks of records come in.
//
// The sections are walked with the running second p of the source (the next
// second to lay): a section whose seconds and pause all lie before p is done
// with; the seconds [p, t1) of the others get the source's pairs and the pause
// [t1, t2) the gap marker in the second value. Only a pause (t2 > t1) starts
// the next section's pair again at (0, 0): the end of the last section as far
// as it is read so far is no pause, so that a recording fed in blocks of any
// size gives the pairs it gives fed at once.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "bedrock/assertion.h"
#include "liveplot/modules/dedmodulecpap.h"
#include "liveplot/workspace/sigfilemanager.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"

namespace {

// The longest group identifier the module keeps.
constexpr int kCpapGroupIdLength = 40;
// The property of a staging marker that holds its pressures.
constexpr const char kCpapProperty[] = "PAP";
// A pair of no marker, and the pair of a section without events or markers.
constexpr tagMAXMIN kCpapNoMarker{-1, -1};
constexpr tagMAXMIN kCpapNoPressure{0, 0};

// The decimal number at the start of [begin, end) (blanks before it and a sign
// allowed, a point as the decimal sign whatever the locale); 0 when there is
// none or it is no finite number.
double CpapLeadingPressure(const char *begin, const char *end) {
  while (begin < end && (*begin == ' ' || *begin == '\t')) ++begin;
  if (begin < end && *begin == '+') ++begin;
  double value = 0;
  if (std::from_chars(begin, end, value, std::chars_format::fixed).ec != std::errc() || !std::isfinite(value)) return 0;
  return value;
}

// A window's largest and smallest raw sample.
tagMAXMIN CpapWindowExtremes(const float *samples, UINT count) {
  const auto [low, high] = std::minmax_element(samples, samples + count);
  return {*high, *low};
}

}  // namespace

tagMAXMIN CDedModuleCPAP::ReadPressures(const char *text) {
  if (!text) return kCpapNoPressure;
  const char *end = text + std::strlen(text);
  const char *comma = std::find(text, end, ',');
  if (comma == end) {
    const double both = CpapLeadingPressure(text, end);
    return {both, both};
  }
  return {CpapLeadingPressure(text, comma), CpapLeadingPressure(comma + 1, end)};
}

// ---- Set-up
// -----------------------------------------------------------------------------------------------------

void CDedModuleCPAP::RestartSources() {
  m_nNextSecond = 0;
  m_current = kCpapNoPressure;
  m_events.clear();
  m_nEventIndex = 0;
  m_nMarkerIndex = 0;
  m_nCarried = 0;
}

int CDedModuleCPAP::InitCalculation() {
  if (!m_pManager) {
    Report(__LINE__);
    return 0;
  }
  m_frame.nProcessedEnd = 0;
  RestartSources();
  const double epoch = m_pManager->HasSleepStaging() ? m_pManager->GetEpochLength() : 0;
  m_nEpoch = epoch >= 1 ? static_cast<UINT>(epoch) : 0;
  bool ready = true;
  switch (m_nSource) {
    case kSourceChannel: {
      // The recording montage's channel; over stage epochs the staging epoch is
      // the window.
      if (m_bOverStageEpoch && m_nEpoch > 0) m_nWindowLength = static_cast<int>(m_nEpoch);
      const bool channel = m_nChannel >= 0 && static_cast<UINT>(m_nChannel) < m_pManager->GetNumChannels(0);
      const double frequency = channel ? m_pManager->GetChannelTrueFrequency(0, m_nChannel) : 0;
      m_nPerRecord = channel ? m_pManager->GetChannelSamplesRecord(0, m_nChannel) : 0;
      const UINT ratio = m_nPerRecord ? m_pManager->GetSamplesRecord() / m_nPerRecord : 0;
      const UINT seconds = m_bOverStageEpoch ? m_nEpoch : static_cast<UINT>(std::max(m_nWindowLength, 0));
      ready = m_layout.Start(seconds, frequency, ratio, m_nPerRecord);
      break;
    }
    case kSourceEvents:
      m_strGroupId =
          m_nEventGroup >= 0 ? CString(m_pManager->GetGroupIDAt(m_nEventGroup)).Left(kCpapGroupIdLength) : CString();
      break;
    default:
      break;
  }
  if (!ready) return 0;
  m_bInitialized = 1;
  return 1;
}

void CDedModuleCPAP::SetCalcState(int state) {
  m_frame.nCalcState = state;
  if (state != 0) return;
  m_nArrayLength = 0;
  m_pairs.ResetCapacity();
  m_frame.nProcessedEnd = 0;
  RestartSources();
}

// ---- The cycle
// --------------------------------------------------------------------------------------------------

void CDedModuleCPAP::Calculate(UINT firstRecord, UINT records) {
  switch (m_nSource) {
    case kSourceChannel: {
      float *samples = nullptr;
      UINT count = 0;
      if (m_nChannel >= 0) m_pManager->GetChannelSamples(0, m_nChannel, firstRecord, records, &samples, &count);
      m_pBlock = samples;
      m_nBlock = samples ? count : 0;
      break;
    }
    case kSourceEvents:
      if (m_events.empty()) {
        BuildEvents();
        m_nEventIndex = 0;
        m_nNextSecond = 0;
        m_current = kCpapNoPressure;
      }
      break;
    case kSourceMarkers:
      m_nItems = m_pManager->GetNumStatusItems();
      break;
    default:
      break;
  }
}

bool CDedModuleCPAP::GrowPairs(UINT filled) {
  const PairGrowth growth = GrowPairsToDuration(*m_pManager, m_pairs, filled, &m_nArrayLength);
  if (growth != PairGrowth::kGrown) Report(__LINE__);
  return growth != PairGrowth::kNoMemory;
}

int CDedModuleCPAP::ProcessBlock(UINT firstRecord, UINT records) {
  if (!m_pManager) {
    Report(__LINE__);
    return 0;
  }
  const UINT end = firstRecord + records;
  if (!StartBlock(*m_pManager, firstRecord, records, m_frame, m_alarmStart, m_sections)) return 0;
  Calculate(firstRecord, records);
  switch (m_nSource) {
    case kSourceChannel:
      if (!LayChannel(firstRecord, records)) return 0;
      break;
    case kSourceEvents:
      if (!GrowPairs(m_nNextSecond)) return 0;
      LayEvents();
      break;
    case kSourceMarkers:
      if (!GrowPairs(m_nNextSecond)) return 0;
      LayMarkers();
      break;
    default:
      break;
  }
  // Caught up with the recording: the events and markers are laid anew from
  // second 0 at the next pass.
  if (m_nSource != kSourceChannel &&
      m_frame.nDataLength >= static_cast<UINT>(std::max(m_pManager->GetDurationAtOpen(), 0)))
    RestartSources();
  m_frame.nProcessedEnd = end;
  return 0;
}

void CDedModuleCPAP::CheckAlarm() { m_pairs.FreeRetired(); }

void CDedModuleCPAP::Fill(UINT from, UINT to, const tagMAXMIN &pair) {
  const UINT upto = std::min(to, m_nArrayLength);
  for (UINT s = from; s < upto; ++s) m_pairs.Set(s, pair);
}

void CDedModuleCPAP::LayEmpty() {
  for (int i = 0; i < m_sections.GetCount(); ++i) {
    const tagSTEPSECTION &section = m_sections.GetAt(i);
    Fill(section.nStart, section.nDataEnd, kCpapNoPressure);
    Fill(section.nDataEnd, section.nNextStart, {0, kGapMarker});
  }
}

// ---- Source 0: the pressure channel
// -----------------------------------------------------------------------------

bool CDedModuleCPAP::LayChannel(UINT firstRecord, UINT) {
  if (m_nBlock == 0) return false;
  // The cache begins with the block's first record; the records before the
  // processed end were taken in already (another graph of the workspace made it
  // resume earlier).
  const UINT from = std::max(firstRecord, m_frame.nProcessedEnd);
  const unsigned long long skipped = static_cast<unsigned long long>(from - firstRecord) * m_nPerRecord;
  if (skipped >= m_nBlock) return false;
  if (!GrowPairs(m_layout.GetNextSecond())) return false;
  const UINT window = m_layout.GetWindowSamples();
  const CWindowLayout::Laid laid =
      m_layout.Lay(m_sections, from, m_pBlock + skipped, m_nBlock - static_cast<UINT>(skipped), m_pairs, m_nArrayLength,
                   [window](const float *samples) { return CpapWindowExtremes(samples, window); });
  if (laid == CWindowLayout::Laid::kNoCarry) {
    // Taken in again with the next block.
    Report(__LINE__);
    return false;
  }
  return true;
}

// ---- Source 1: the events of the PAP group
// ----------------------------------------------------------------------

void CDedModuleCPAP::BuildEvents() {
  m_events.clear();
  CStatusItem *items = nullptr;
  int count = 0;
  m_pManager->GetEventItems(m_strGroupId, m_strEventGroup, &items, &count);
  for (int i = 0; i < count && items; ++i) {
    const CStatusItem &item = items[i];
    const CString &name = item.GetName();
    const int colon = name.Find(':');
    if (colon < 0) continue;
    tagPAPEVENT event;
    event.nBeginSample = item.GetBeginSample();
    event.begin = item.GetBeginTime();
    event.nSecond = m_sections.StepOf(event.begin);
    event.pressures = ReadPressures(name.GetString() + colon + 1);
    event.strName = name;
    m_events.push_back(event);
  }
}

void CDedModuleCPAP::LayEvents() {
  const size_t events = m_events.size();
  UINT p = m_nNextSecond;
  for (int i = 0; i < m_sections.GetCount(); ++i) {
    const tagSTEPSECTION &section = m_sections.GetAt(i);
    const UINT t1 = section.nDataEnd, t2 = section.nNextStart;
    if (t2 <= p) continue;
    const LONG first = static_cast<LONG>(section.nBeginSample);
    const UINT upto = std::min(t1, m_nArrayLength);
    for (UINT s = std::max(p, section.nStart); s < upto; ++s) {
      // Events before the section's first sample are passed over.
      while (m_nEventIndex < events && m_events[m_nEventIndex].nBeginSample < first) ++m_nEventIndex;
      // The events before this second, then one of this second, give their
      // pressures.
      while (m_nEventIndex < events && s > m_events[m_nEventIndex].nSecond)
        m_current = m_events[m_nEventIndex++].pressures;
      if (m_nEventIndex < events && s == m_events[m_nEventIndex].nSecond)
        m_current = m_events[m_nEventIndex++].pressures;
      m_pairs.Set(s, m_current);
    }
    Fill(t1, t2, {0, kGapMarker});
    if (t2 > t1) m_current = kCpapNoPressure;
    p = std::max(p, t2);
  }
  m_nNextSecond = p;
}

// ---- Source 2: the staging markers' property
// --------------------------------------------------------------------

int CDedModuleCPAP::NextMarker(int from) const { return FindStageMarker(*m_pManager, from, m_nItems); }

void CDedModuleCPAP::LayMarkers() {
  if (m_nEpoch == 0) return;
  if (m_nMarkerIndex == 0 && NextMarker(0) >= m_nItems) {
    LayEmpty();
    return;
  }
  UINT p = m_nNextSecond;
  for (int i = 0; i < m_sections.GetCount(); ++i) {
    const tagSTEPSECTION &section = m_sections.GetAt(i);
    const UINT t1 = section.nDataEnd, t2 = section.nNextStart;
    if (t2 <= p) continue;
    p = std::max(p, section.nStart);
    while (p < t1) {
      // The rest of an epoch cut by the previous section's end, or by the end
      // of the data read so far.
      if (m_nCarried > 0) {
        const UINT taken = std::min(m_nCarried, t1 - p);
        Fill(p, p + taken, m_current);
        p += taken;
        m_nCarried -= taken;
        if (p >= t1) break;
      }
      const int marker = NextMarker(m_nMarkerIndex);
      m_current = marker < m_nItems
                      ? ReadPressures(m_pManager->GetStatusItemAt(marker)->GetPropertyValueAt(kCpapProperty))
                      : kCpapNoMarker;
      const UINT epochEnd = p > ~0u - m_nEpoch ? ~0u : p + m_nEpoch;
      if (epochEnd > t1) m_nCarried = epochEnd - t1;
      Fill(p, std::min(epochEnd, t1), m_current);
      p = epochEnd;
      m_nMarkerIndex = marker < m_nItems ? marker + 1 : marker;
    }
    Fill(t1, t2, {0, kGapMarker});
    if (t2 > t1) m_current = kCpapNoPressure;
    p = t2;
  }
  m_nNextSecond = p;
}
