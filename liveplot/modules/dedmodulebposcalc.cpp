// The body-position module's calculation: the position table of each source, the blocks taken in and the
// fills of the code array from the channel, the events and the epoch markers.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "bedrock/assertion.h"
#include "liveplot/graphs/lpbposwnd.h"
#include "liveplot/modules/dedmodulebpos.h"
#include "liveplot/workspace/sigfilemanager.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"

namespace {

// The most characters of a group id the module keeps.
constexpr int kBposGroupIdLength = 40;
// Codes of the epoch markers.
constexpr int kBposSupine = 4;

}  // namespace

// The lay-out's windows as codes: a window's code is its pair's first value; a pause holds -1.
class CDedModuleBpos::CodeOutput final : public CWindowLayout::Output {
 public:
  explicit CodeOutput(CDedModuleBpos& module) : m_module(module) {}
  void Write(UINT from, UINT to, const tagMAXMIN& pair) override {
    m_module.WriteCodes(from, to, static_cast<int>(pair.dMax));
  }
  void WriteGap(UINT from, UINT to) override { m_module.WriteCodes(from, to, -1); }

 private:
  CDedModuleBpos& m_module;
};

int CDedModuleBpos::Classify(const float* samples, UINT count, const int* nominal, UINT positions, UINT* votes) {
  if (positions == 0) return 0;
  std::fill(votes, votes + positions, 0u);
  for (UINT i = 0; i < count; i += 4) {
    const double sample = samples[i];
    UINT nearest = 0;
    double distance = std::fabs(sample - nominal[0]);
    for (UINT j = 1; j < positions; ++j) {
      const double d = std::fabs(sample - nominal[j]);
      if (d < distance) {
        nearest = j;
        distance = d;
      }
    }
    ++votes[nearest];
  }
  UINT most = 0;
  for (UINT j = 1; j < positions; ++j)
    if (votes[j] > votes[most]) most = j;
  return static_cast<int>(most);
}

int CDedModuleBpos::MarkerCode(const char* bpos) {
  switch (bpos ? std::atoi(bpos) : 0) {
    case 6: return 0;
    case 5: return 1;
    case 4: return 2;
    case 3: return 3;
    default: return kBposSupine;
  }
}

UINT CDedModuleBpos::GetFillPosition() const {
  return m_nSource == kSourceChannel ? m_layout.GetNextSecond() : m_nFill;
}

void CDedModuleBpos::SetPositions(const CString* names, UINT count) {
  // The window paints from the table it was given until it is made again.
  if (m_pWnd && !m_names.empty()) m_paintedNames.push_back(std::make_unique<std::vector<CString>>(std::move(m_names)));
  m_names.assign(names, names + (names ? count : 0));
}

// ---- Set-up -----------------------------------------------------------------------------------------------------

int CDedModuleBpos::InitCalculation() {
  m_frame.nProcessedEnd = 0;
  m_nominal.clear();
  m_strGroupId.Empty();
  SetPositions(nullptr, 0);
  if (!m_pManager) {
    Report(__LINE__);
    return 1;
  }
  const double epoch = m_pManager->HasSleepStaging() ? std::trunc(m_pManager->GetEpochLength()) : 0;
  m_nEpochSeconds = 0;
  if (m_nSource == kSourceMarkers) {
    m_nEpochSeconds = static_cast<UINT>(epoch);
    if (m_pManager->HasSleepStaging()) {
      UINT count = 0;
      CString* names = nullptr;
      m_pManager->GetDefaultBodyPositionNames(&count, &names);
      SetPositions(names, count);
    }
  } else if (m_nSource == kSourceChannel) {
    // The calibration's positions from uid 5 down to 1; a uid the calibration has no position for is left
    // out, so that every position classified against is one of its own.
    UINT count = 0;
    int* thresholds = nullptr;
    int* uids = nullptr;
    CString* names = nullptr;
    CString* keys = nullptr;
    m_pManager->GetBodyPositions(&count, &thresholds, &names, &keys, &uids);
    std::vector<CString> kept;
    for (int slot = 0; count > 0 && slot < CSigFileManager::kBodyPositionSlots; ++slot) {
      if (uids[slot] == 0) continue;
      kept.push_back(keys[slot]);
      m_nominal.push_back(thresholds[slot]);
    }
    SetPositions(kept.data(), static_cast<UINT>(kept.size()));
    const double frequency = m_pManager->GetChannelTrueFrequency(0, m_nChannel);
    m_nPerRecord = m_pManager->GetChannelSamplesRecord(0, m_nChannel);
    const UINT ratio = m_nPerRecord ? m_pManager->GetSamplesRecord() / m_nPerRecord : 0;
    m_nEpochSeconds = m_bOverEpoch ? static_cast<UINT>(epoch) : 1;
    // Without a window of samples (no rate, no epoch) the lay-out lays nothing and the codes stay 0.
    m_layout.Start(m_nEpochSeconds, frequency, ratio, m_nPerRecord);
  } else if (m_nSource == kSourceEvents && m_nGroup >= 0) {
    m_strGroupId = CString(m_pManager->GetGroupIDAt(m_nGroup)).Left(kBposGroupIdLength);
    if (m_pManager->HasBodyPositionGroup()) {
      UINT count = 0;
      CString* names = nullptr;
      m_pManager->GetBodyPositionEventNames(&count, &names);
      SetPositions(names, count);
    }
  }
  m_nFill = 0;
  m_bInitialized = 1;
  m_votes.assign(m_names.size(), 0);
  return 1;
}

void CDedModuleBpos::SetCalcState(int state) {
  m_frame.nCalcState = state;
  if (state != 0) return;
  m_nDurationAtOpen = 0;
  m_codes.ResetCapacity();
  m_frame.nProcessedEnd = 0;
  m_nFill = 0;
  m_nNextItem = 0;
  m_bMarkerFound = 0;
  m_nOverflow = 0;
  m_nCurrentCode = 0;
  m_events.clear();
}

// ---- Blocks -----------------------------------------------------------------------------------------------------

void CDedModuleBpos::Calculate(UINT firstRecord, UINT records) {
  if (m_nSource == kSourceMarkers) {
    m_nStatusItems = m_pManager->GetNumStatusItems();
  } else if (m_nSource == kSourceChannel) {
    float* samples = nullptr;
    UINT count = 0;
    m_pManager->GetChannelSamples(0, m_nChannel, firstRecord, records, &samples, &count);
    m_pBlock = samples;
    m_nBlock = samples ? count : 0;
  } else if (m_nSource == kSourceEvents && m_events.empty()) {
    CStatusItem* items = nullptr;
    int count = 0;
    m_pManager->GetEventItems(m_strGroupId, m_strGroup, &items, &count);
    for (int i = 0; items && i < count; ++i) {
      const CStatusItem& item = items[i];
      if (!m_names.empty() && std::find(m_names.begin(), m_names.end(), item.GetName()) == m_names.end()) continue;
      Event& event = m_events.emplace_back();
      event.strName = item.GetName().IsEmpty() ? m_strGroup : item.GetName();
      event.nBeginSample = item.GetBeginSample();
      event.nStep = m_sections.StepOf(item.GetBeginTime());
    }
    m_nNextItem = 0;
    m_nFill = 0;
    m_nCurrentCode = 0;
  }
}

bool CDedModuleBpos::GrowCodes() {
  m_nDurationAtOpen = static_cast<UINT>(std::max(m_pManager->GetDurationAtOpen(), 0));
  const UINT fill = GetFillPosition();
  if (m_nDurationAtOpen > m_codes.GetCapacity() || m_codes.GetSize() == 0) {
    if (!m_codes.Grow(std::max(m_nDurationAtOpen, 1u), fill, 0)) {
      Report(__LINE__);
      return false;
    }
  }
  if (fill > m_codes.GetCapacity()) Report(__LINE__);
  return true;
}

int CDedModuleBpos::ProcessBlock(UINT firstRecord, UINT records) {
  if (!m_pManager) {
    Report(__LINE__);
    return 0;
  }
  const UINT end = firstRecord + records;
  if (!StartBlock(*m_pManager, firstRecord, records, m_frame, m_noAlarms, m_sections)) {
    // Before the recording has a section the first epochs may begin in the block (a staged recording
    // has its first section once its first epoch is complete): the channel's samples are kept.
    if (m_nSource == kSourceChannel && m_frame.nDataLength == 0 && records > 0) {
      Calculate(firstRecord, records);
      if (!m_layout.Keep(firstRecord, m_pBlock, m_nBlock)) Report(__LINE__);
    }
    return 0;
  }
  const UINT previousAtOpen = m_nDurationAtOpen;
  Calculate(firstRecord, records);
  if (m_nSource == kSourceChannel && m_nBlock == 0) return 0;
  if (!GrowCodes()) return 0;
  if (m_nSource == kSourceChannel) {
    // The cache begins with the block's first record; the records before the processed end were taken in
    // already (another graph of the workspace made the run resume earlier).
    const UINT from = std::max(firstRecord, m_frame.nProcessedEnd);
    const unsigned long long skipped = static_cast<unsigned long long>(from - firstRecord) * m_nPerRecord;
    if (skipped >= m_nBlock) return 0;
    CodeOutput output(*this);
    const UINT window = m_layout.GetWindowSamples();
    const CWindowLayout::Laid laid = m_layout.Lay(
        m_sections, from, m_pBlock + skipped, m_nBlock - static_cast<UINT>(skipped), output, m_codes.GetCapacity(),
        [this, window](const float* samples) {
          const double code = Classify(samples, window, m_nominal.data(), static_cast<UINT>(m_nominal.size()),
                                       m_votes.data());
          return tagMAXMIN{code, code};
        });
    if (laid == CWindowLayout::Laid::kNoCarry) {
      // Taken in again with the next block.
      Report(__LINE__);
      return 0;
    }
  } else if (m_nSource == kSourceEvents) {
    FillFromEvents();
  } else if (m_nSource == kSourceMarkers) {
    FillFromMarkers();
  }
  if (m_frame.nDataLength >= previousAtOpen) {
    // Caught up with the file: the fill is done again from the first second with the next block.
    if (m_nSource == kSourceEvents) m_events.clear();
    if (m_nSource == kSourceMarkers) {
      m_nNextItem = 0;
      m_nFill = 0;
      m_bMarkerFound = 0;
      // A redo starts with no epoch carried over a section's end.
      m_nOverflow = 0;
      m_nCurrentCode = 0;
    }
  }
  m_frame.nProcessedEnd = end;
  return 0;
}

// ---- Fills ------------------------------------------------------------------------------------------------------

void CDedModuleBpos::WriteCodes(UINT from, UINT to, int code) {
  const UINT end = std::min(to, m_codes.GetCapacity());
  for (UINT s = from; s < end; ++s) m_codes.Set(s, code);
}

void CDedModuleBpos::FillDefault() {
  for (int k = 0; k < m_sections.GetCount(); ++k) {
    const tagSTEPSECTION& section = m_sections.GetAt(k);
    WriteCodes(section.nStart, section.nDataEnd, 0);
    WriteCodes(section.nDataEnd, section.nNextStart, -1);
  }
}

void CDedModuleBpos::ApplyEvent(const Event& event) {
  const auto at = std::find(m_names.begin(), m_names.end(), event.strName);
  if (at != m_names.end()) m_nCurrentCode = static_cast<int>(at - m_names.begin());
}

void CDedModuleBpos::FillFromEvents() {
  if (m_events.empty()) {
    FillDefault();
    return;
  }
  const size_t events = m_events.size();
  size_t i = m_nNextItem;
  for (int k = 0; k < m_sections.GetCount(); ++k) {
    const tagSTEPSECTION& section = m_sections.GetAt(k);
    if (m_nFill > section.nDataEnd) continue;
    const LONG first = static_cast<LONG>(std::min<DWORD>(section.nBeginSample, 0x7FFFFFFF));
    const UINT end = std::min(section.nDataEnd, m_codes.GetCapacity());
    for (UINT t = m_nFill; t < end; ++t) {
      while (i < events && m_events[i].nBeginSample < first) ++i;
      while (i < events && t > m_events[i].nStep) ApplyEvent(m_events[i++]);
      if (i < events && t == m_events[i].nStep) ApplyEvent(m_events[i++]);
      m_codes.Set(t, m_nCurrentCode);
    }
    WriteCodes(section.nDataEnd, section.nNextStart, -1);
    if (section.nNextStart > section.nDataEnd) m_nCurrentCode = 0;
    m_nFill = section.nNextStart;
  }
  m_nNextItem = static_cast<UINT>(i);
}

int CDedModuleBpos::FindMarker(int from) const {
  const int found = FindStageMarker(*m_pManager, from, m_nStatusItems);
  return found < m_nStatusItems ? found : -1;
}

void CDedModuleBpos::FillFromMarkers() {
  if (m_nNextItem == 0) {
    const int found = FindMarker(0);
    if (found < 0 || m_nEpochSeconds == 0) {
      FillDefault();
      return;
    }
    m_nNextItem = static_cast<UINT>(found);
    m_bMarkerFound = 1;
  }
  const UINT epoch = m_nEpochSeconds;
  // Once a search finds no marker from an item on, none is found from any later one.
  int noMarkerFrom = m_nStatusItems;
  for (int k = 0; k < m_sections.GetCount(); ++k) {
    const tagSTEPSECTION& section = m_sections.GetAt(k);
    if (m_nFill > section.nDataEnd) continue;
    // No code is written at or beyond the capacity, and no epoch is looked for there.
    const UINT dataEnd = std::min(section.nDataEnd, m_codes.GetCapacity());
    while (m_nFill < dataEnd) {
      // The rest of an epoch begun before: within the section; what does not fit (the section was open at
      // the last block and has ended since) goes on after its pause. A rest that ends with the section
      // leaves the next epoch to the next section, as an epoch that ends there does.
      const UINT rest = std::min(m_nOverflow, section.nDataEnd - m_nFill);
      WriteCodes(m_nFill, m_nFill + rest, m_nCurrentCode);
      m_nFill += rest;
      m_nOverflow -= rest;
      if (m_nOverflow > 0 || m_nFill >= dataEnd) break;
      const int from = static_cast<int>(std::min<UINT>(m_nNextItem, 0x7FFFFFFF));
      const int found = from >= noMarkerFrom ? -1 : FindMarker(from);
      if (found < 0) {
        noMarkerFrom = std::min(noMarkerFrom, from);
        m_nCurrentCode = -1;
      } else {
        m_nNextItem = static_cast<UINT>(found);
        m_nCurrentCode = MarkerCode(m_pManager->GetStatusItemAt(found)->GetPropertyValueAt("Bpos"));
      }
      const UINT fitted = m_nFill < section.nDataEnd ? std::min(epoch, section.nDataEnd - m_nFill) : 0;
      WriteCodes(m_nFill, m_nFill + fitted, m_nCurrentCode);
      m_nOverflow = epoch - fitted;
      m_nFill = AdvanceSteps(m_nFill, epoch);
      ++m_nNextItem;
    }
    WriteCodes(section.nDataEnd, section.nNextStart, -1);
    if (section.nNextStart > section.nDataEnd) m_nCurrentCode = kBposSupine;
    m_nFill = section.nNextStart;
  }
}
