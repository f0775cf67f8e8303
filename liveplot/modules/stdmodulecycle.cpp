// The standard module's binding to the open recording and its calculation cycle: the source looked up by
// name, the preparation of a run, the blocks taken in, the data fetched for them, the arrays grown over the
// recording's steps and the analysis dispatched.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "liveplot/modules/stdmodule.h"
#include "liveplot/workspace/sigfilemanager.h"
#include "platform/base/cnumber.h"
#include "wavestore/model/stsitm.h"

namespace {

// The largest window buffer a channel's run takes (samples): the longest window at 1,000 Hz and more.
constexpr double kStdLargestWindowBuffer = 1 << 27;

// The positions of the names among the group's default event names; false when one is not there.
bool FindStdDefaultEvents(CSigFileManager& manager, int group, const tagINDEXEDNAMES& selected,
                          std::vector<int>* positions) {
  positions->assign(selected.names.size(), -1);
  const int defaults = static_cast<int>(manager.GetNumDefaultEventNames(group));
  for (size_t i = 0; i < selected.names.size(); ++i) {
    for (int k = 0; k < defaults && (*positions)[i] < 0; ++k)
      if (manager.GetDefaultEventName(group, k) == selected.names[i]) (*positions)[i] = k;
    if ((*positions)[i] < 0) return false;
  }
  return true;
}

}  // namespace

double StdPropertyValue(const char* text) {
  static const struct {
    const char* name;
    double value;
  } kNamed[] = {{"Up", 1},         {"Down", -1},           {"Unknown", 0},
                {"ActiveWake", 1}, {"QuietWake", 2},       {"Desynchronized", 3},
                {"Phasic", 4},     {"SlowWaveSleep", 5},   {"None", 6}};
  if (!text) return 0;
  for (const auto& named : kNamed)
    if (std::strcmp(text, named.name) == 0) return named.value;
  const double value = platform::StrToDoubleC(text);
  return std::isfinite(value) ? value : 0;
}

// ---- Binding ----------------------------------------------------------------------------------------------------

void CStdModule::AttachToRecording() {
  m_bCompatible = 0;
  if (!m_pManager) {
    Report(__LINE__);
    return;
  }
  tagSTDSETTINGS& s = m_settings;
  if (s.bEpochFlag && !m_pManager->HasSleepStaging()) return;
  CSigFileManager& manager = *m_pManager;
  switch (s.nDataType) {
    case kStdDataChannel: {
      // The recording montage first, then each reformatted montage (montage n + 1).
      const int montages = 1 + static_cast<int>(manager.GetNumReformatedMontages());
      for (int m = 0; m < montages; ++m) {
        const int channels = static_cast<int>(manager.GetNumChannels(m));
        for (int c = 0; c < channels; ++c) {
          if (manager.GetChannelLabel(m, c) != s.strChannelLabel) continue;
          s.nMontageIndex = m;
          s.nChannelIndex = c;
          s.strMontageName =
              m == 0 ? manager.GetRecordingMontageName() : manager.GetReformatedMontageName(static_cast<UINT>(m - 1));
          m_bCompatible = 1;
          return;
        }
      }
      return;
    }
    case kStdDataEvent:
    case kStdDataProperty: {
      const bool property = s.nDataType == kStdDataProperty;
      const CString id = s.GetGroupId();
      const CString& name = property ? s.strPropertyGroupName : s.strEventGroupName;
      tagINDEXEDNAMES& selected = property ? s.propertyEvents : s.events;
      const int groups = static_cast<int>(manager.GetNumEventGroups());
      std::vector<int> positions;
      for (int g = 0; g < groups; ++g) {
        if (id != manager.GetEventGroupID(g) || manager.GetEventGroupName(g) != name) continue;
        int key = -1;
        if (property) {
          // Property keys compare without regard to case.
          const int keys = static_cast<int>(manager.GetNumGroupProperties(g));
          for (int k = 0; k < keys && key < 0; ++k)
            if (manager.GetGroupPropertyKey(g, k).CompareNoCase(s.strPropertyName) == 0) key = k;
          if (key < 0) continue;
        }
        if (!FindStdDefaultEvents(manager, g, selected, &positions)) continue;
        selected.indexes = positions;
        if (property) {
          s.nPropertyGroupIndex = g;
          s.nPropertyIndex = key;
        } else {
          s.nEventGroupIndex = g;
        }
        m_bCompatible = 1;
        return;
      }
      return;
    }
    default:
      return;
  }
}

// ---- The run ----------------------------------------------------------------------------------------------------

int CStdModule::InitCalculation() {
  if (!m_pManager) {
    Report(__LINE__);
    return 0;
  }
  CSigFileManager& manager = *m_pManager;
  m_nProcessedEnd = 0;
  // Durations and channel rates divide by the recording's rate.
  m_dRate = manager.GetTrueFrequency();
  if (!(m_dRate > 0) || !std::isfinite(m_dRate)) return 0;
  m_bStaging = manager.HasSleepStaging();
  m_nEpochLength = m_bStaging ? static_cast<UINT>(manager.GetEpochLength()) : 0;
  if (m_settings.nDataType == kStdDataChannel) {
    const int montage = m_settings.nMontageIndex, channel = m_settings.nChannelIndex;
    if (montage < 0 || channel < 0 || montage > static_cast<int>(manager.GetNumReformatedMontages()) ||
        channel >= static_cast<int>(manager.GetNumChannels(montage)))
      return 0;
    m_ulNumChanSamp = manager.GetChannelSamplesRecord(montage, channel);
    m_nSamplesRecord = manager.GetSamplesRecord();
    m_dChanRate = manager.GetChannelTrueFrequency(montage, channel);
    if (m_ulNumChanSamp == 0 || m_nSamplesRecord == 0 || !(m_dChanRate > 0) || !std::isfinite(m_dChanRate)) return 0;
    // The samples carried from block to block reach a window and its step back from the newest sample.
    const tagSTDANALYSIS& a = m_settings.analysis;
    double seconds = 0;
    if (a.nValueMode == kStdValueWindow) seconds = static_cast<double>(a.nValueWindowLength) + a.nValueStepLength;
    if (a.nValueMode == kStdValueEpoch) seconds = 2.0 * m_nEpochLength;
    const double samples = std::floor(std::max(seconds, 0.0) * m_dChanRate) + 10;
    if (!(samples <= kStdLargestWindowBuffer)) return 0;
    m_carryOver.clear();
    m_carryOver.reserve(static_cast<size_t>(samples));
    m_ulChanDataBufStartIx = 0;
    m_pChanData = nullptr;
    m_ulChanDataLength = 0;
  }
  RestartSection();
  m_nEpochIndex = 0;
  m_nOutputIx = 0;
  m_nSectionsDone = 0;
  m_alarms.Reset();
  m_bInitialized = 1;
  return 1;
}

void CStdModule::SetCalcState(int state) {
  m_nCalcState = state;
  if (state != 0) return;
  m_nDurationAtFullRead = 0;
  m_nDataLength = 0;
  m_values.ResetCapacity();
  m_pairs.ResetCapacity();
  m_nProcessedEnd = 0;
  m_nOutputIx = 0;
  m_nSectionsDone = 0;
  m_records.clear();
  m_nNextRecord = 0;
  RestartSection();
  m_nEpochIndex = 0;
  // The channel's samples are read again from the first record.
  m_carryOver.clear();
  m_ulChanDataBufStartIx = 0;
}

int CStdModule::ProcessBlock(UINT firstRecord, UINT records) {
  if (!m_pManager) {
    Report(__LINE__);
    return 0;
  }
  const UINT end = records > std::numeric_limits<UINT>::max() - firstRecord ? std::numeric_limits<UINT>::max()
                                                                           : firstRecord + records;
  m_nDataLength = static_cast<UINT>(std::max(m_pManager->GetDuration(), 0));
  if (m_nCalcState == 0) {
    m_nCalcState = 1;
    // Values that were in the recording when the calculation started never raise alarms.
    m_alarms.Range().SetAlarmStart(static_cast<UINT>(std::max(m_pManager->GetDurationAtOpen(), 0)));
  } else if (m_nDataLength != 0) {
    m_nCalcState = end > m_nProcessedEnd ? 1 : 2;
    if (m_nCalcState == 2) return 0;
  }
  if (m_nDataLength == 0) {
    // Before the recording has a section the block is not analysed, but a channel's first windows may
    // begin in it (a staged recording has its first section only once its first staged epoch is complete).
    if (m_settings.nDataType == kStdDataChannel) {
      Calculate(firstRecord, records);
      KeepChannelBlock();
    }
    m_nProcessedEnd = end;
    return 0;
  }
  tagSECTION* sections = nullptr;
  int count = 0;
  m_pManager->GetSections(&sections, &count);
  m_sections.Build(sections, count);
  const UINT noted = m_nDurationAtFullRead;
  Calculate(firstRecord, records);
  if (m_settings.nDataType == kStdDataChannel && m_ulChanDataLength == 0) return 0;
  // Arrays that could not grow leave the block to be taken in again.
  if (!RunAnalysis()) return 0;
  // Caught up with the recording as it was last read whole: the next block reads the events anew.
  if (m_nDataLength >= noted) m_records.clear();
  m_nProcessedEnd = end;
  return 0;
}

void CStdModule::Calculate(UINT firstRecord, UINT records) {
  switch (m_settings.nDataType) {
    case kStdDataChannel: {
      // The manager holds the samples of the block it read last, which begins at the block's first record;
      // the analysis takes those beyond the samples it has already taken in.
      m_pChanData = nullptr;
      m_ulChanDataLength = 0;
      const ULONGLONG end = static_cast<ULONGLONG>(firstRecord) + records;
      if (end <= m_nProcessedEnd) return;
      m_pManager->GetChannelSamples(m_settings.nMontageIndex, m_settings.nChannelIndex, firstRecord, records,
                                    &m_pChanData, &m_ulChanDataLength);
      if (!m_pChanData) m_ulChanDataLength = 0;
      m_ulChanDataStartIx = static_cast<ULONGLONG>(firstRecord) * m_ulNumChanSamp;
      return;
    }
    case kStdDataEvent:
    case kStdDataProperty:
      if (m_records.empty()) ReadRecords();
      return;
    default:
      return;
  }
}

void CStdModule::ReadRecords() {
  const bool property = m_settings.nDataType == kStdDataProperty;
  const CString& group = property ? m_settings.strPropertyGroupName : m_settings.strEventGroupName;
  const tagINDEXEDNAMES& selected = property ? m_settings.propertyEvents : m_settings.events;
  CStatusItem* items = nullptr;
  int count = 0;
  m_pManager->GetEventItems(m_settings.GetGroupId(), group, &items, &count);
  if (!items) count = 0;
  m_records.clear();
  m_records.reserve(static_cast<size_t>(std::max(count, 0)));
  const int names = static_cast<int>(selected.names.size());
  for (int i = 0; i < count; ++i) {
    const CStatusItem& item = items[i];
    const CString& name = item.GetName().IsEmpty() ? group : item.GetName();
    // Without a selection every event is taken; else those bearing a selected name.
    DWORD bits = 0;
    for (int l = 0; l < names; ++l)
      if (selected.names[static_cast<size_t>(l)] == name) bits |= 1u << (l % 32);
    if (names > 0 && bits == 0) continue;
    tagSTDRECORD& record = m_records.emplace_back();
    record.nSelected = bits;
    record.nFirstSample = item.GetBeginSample();
    record.nSamples = static_cast<LONGLONG>(item.GetEndSample()) - item.GetBeginSample() + 1;
    record.nStep = m_sections.StepOf(item.GetBeginTime());
    if (property) record.dValue = StdPropertyValue(item.GetPropertyValueAt(m_settings.strPropertyName));
  }
  // The trend is computed anew from step 0.
  m_nNextRecord = 0;
  m_nOutputIx = 0;
  m_nSectionsDone = 0;
  RestartSection();
  m_nEpochIndex = 0;
}

bool CStdModule::RunAnalysis() {
  m_alarms.Range().BeginRun();
  m_nDurationAtFullRead = static_cast<UINT>(std::max(m_pManager->GetDurationAtOpen(), 0));
  // The arrays cover the recording as it was last read whole, and every step of the sections.
  const UINT needed = std::max(m_nDurationAtFullRead, m_sections.GetEnd());
  const bool grown = UsesPairs() ? m_pairs.Grow(needed, m_nOutputIx, tagMAXMIN{0, 0})
                                 : m_values.Grow(needed, m_nOutputIx, 0.0);
  if (!grown) {
    Report(__LINE__);
    return false;
  }
  switch (m_settings.nDataType) {
    case kStdDataEvent:
      RunEventAnalysis();
      break;
    case kStdDataChannel:
    case kStdDataProperty:
      AnalyseValues();
      break;
    default:
      Report(__LINE__);
      break;
  }
  return true;
}
