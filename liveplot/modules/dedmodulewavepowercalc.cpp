// The spectral function's binding to the recording and its calculation: the group and its property keys
// looked up, the events of the group found among the file's status items, each event's value laid over the
// seconds of the sections block by block, and the alarm check of the seconds made final.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "liveplot/modules/dedmodulewavepower.h"
#include "liveplot/workspace/sigfilemanager.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"

namespace {

// The seconds the alarm check stays behind the filled ones.
constexpr UINT kSpectralCheckLag = 10;

// The position of a key among the group's property keys (exact comparison), or -1.
int KeyPosition(const CSigFileManager& manager, int group, const CString& key) {
  const int keys = static_cast<int>(manager.GetNumGroupProperties(group));
  for (int k = 0; k < keys; ++k)
    if (manager.GetGroupPropertyKey(group, k) == key) return k;
  return -1;
}

// The positions of every key of a wave, or false when one is missing.
bool KeyPositions(const CSigFileManager& manager, int group, const tagINDEXEDNAMES& wave, std::vector<int>& positions) {
  positions.clear();
  for (const CString& key : wave.names) {
    const int k = KeyPosition(manager, group, key);
    if (k < 0) return false;
    positions.push_back(k);
  }
  return true;
}

}  // namespace

// ---- Binding ----------------------------------------------------------------------------------------------------

void CDedModuleSpectral::AttachToRecording() {
  m_bCompatible = 0;
  if (!m_pManager) {
    Report(__LINE__);
    return;
  }
  if (m_s.wave1.GetCount() == 0) return;
  const bool two = !m_s.bSingleWaveform;
  const int groups = static_cast<int>(m_pManager->GetNumEventGroups());
  std::vector<int> first, second;
  for (int i = 0; i < groups; ++i) {
    if (CString(m_pManager->GetEventGroupID(i)) != kSpectralGroupId || m_pManager->GetEventGroupName(i) != m_s.strEventGroupName)
      continue;
    if (!KeyPositions(*m_pManager, i, m_s.wave1, first) || (two && !KeyPositions(*m_pManager, i, m_s.wave2, second)))
      continue;
    m_s.nEventGroupIndex = i;
    m_s.wave1.indexes = first;
    if (two) m_s.wave2.indexes = second;
    m_bCompatible = 1;
    return;
  }
}

int CDedModuleSpectral::InitCalculation() {
  if (!m_pManager) {
    Report(__LINE__);
    return 0;
  }
  m_frame.nProcessedEnd = 0;
  m_dFrequency = m_pManager->GetTrueFrequency();
  m_dValue = kNoValueMarker;
  m_nItem = 0;
  m_nConsumed = 0;
  m_nFilled = 0;
  m_nFillLength = 0;
  m_bResume = false;
  m_alarms.Reset();
  // No second can be placed without a rate.
  if (!(m_dFrequency > 0) || !std::isfinite(m_dFrequency)) return 0;
  m_bInitialized = 1;
  return 1;
}

void CDedModuleSpectral::SetCalcState(int state) {
  m_frame.nCalcState = state;
  if (state != 0) return;
  m_values.ResetCapacity();
  m_nSecondsInFile = 0;
  m_dValue = 0;
  m_frame.nProcessedEnd = 0;
  m_nItem = 0;
  m_nConsumed = 0;
  m_nFilled = 0;
  m_bResume = false;
}

// ---- The group's events -----------------------------------------------------------------------------------------

const CStatusItem* CDedModuleSpectral::ItemAt(UINT i) const {
  return m_pManager->GetStatusItemAt(static_cast<int>(i));
}

bool CDedModuleSpectral::Matches(const CStatusItem* item) {
  const CStatusGroup* group = item ? item->GetGroup() : nullptr;
  if (!group) return false;
  // The verdict of each group is kept for the block: the file's groups stay as they are while it is
  // computed, and the walk then compares pointers instead of identifiers.
  for (const GroupVerdict& known : m_groupVerdicts)
    if (known.group == group) return known.matches;
  const bool matches = group->GetGroupID() == kSpectralGroupId &&
                       (m_s.strEventGroupName.IsEmpty() || group->GetGroupName() == m_s.strEventGroupName);
  m_groupVerdicts.push_back({group, matches});
  return matches;
}

bool CDedModuleSpectral::FindNextItem() {
  UINT pass = m_nItem == 0 ? m_nConsumed : 0;
  for (; m_nItem < m_nItems; ++m_nItem) {
    if (!Matches(ItemAt(m_nItem))) continue;
    if (pass > 0) {
      --pass;
      continue;
    }
    ++m_nConsumed;
    return true;
  }
  return false;
}

long long CDedModuleSpectral::DurationOf(const CStatusItem& item) {
  // A number beyond the range reads as its end.
  return std::strtoll(item.GetPropertyValueAt("Duration"), nullptr, 10);
}

double CDedModuleSpectral::SumProperties(const CStatusItem& item) const {
  const int properties = item.GetNumProperties();
  auto wave = [&](const tagINDEXEDNAMES& set) {
    double sum = 0;
    // An index the group does not have (a module never bound) adds nothing.
    for (int index : set.indexes)
      if (index >= 0 && index < properties) sum += std::atof(item.GetPropertyValueAt(index));
    if (m_s.nPowerMeasure == kSpectralAmplitude) return std::sqrt(sum);
    if (m_s.nPowerMeasure == kSpectralLogPower) return std::log(sum);
    return sum;
  };
  const double w1 = wave(m_s.wave1);
  if (m_s.bSingleWaveform) return w1;
  const double w2 = wave(m_s.wave2);
  switch (m_s.nCombination) {
    case kSpectralSum:
      return w1 + w2;
    case kSpectralDifference:
      return w1 - w2;
    case kSpectralRatio:
      return w2 == 0 ? 0 : w1 / w2;
    default:
      // W1 and -W2 is named but has no calculation.
      Report(__LINE__);
      return 0;
  }
}

// ---- The calculation --------------------------------------------------------------------------------------------

void CDedModuleSpectral::Calculate(UINT, UINT) {
  m_nItems = static_cast<UINT>(std::max(m_pManager->GetNumStatusItems(), 0));
  m_groupVerdicts.clear();
}

int CDedModuleSpectral::ProcessBlock(UINT firstRecord, UINT records) {
  if (!m_pManager) {
    Report(__LINE__);
    return 0;
  }
  if (!StartBlock(*m_pManager, firstRecord, records, m_frame, m_alarms.Range(), m_sections)) return 0;
  Calculate(firstRecord, records);
  const UINT secondsBefore = m_nSecondsInFile;
  if (GrowValues()) {
    m_alarms.Range().BeginRun();
    ComputeValues();
    const UINT filled = m_nFilled;
    m_alarms.Range().RaiseFinal(filled >= kSpectralCheckLag ? filled - kSpectralCheckLag : filled);
  }
  // Caught up with the recording as it was scanned: the next block finds its place from the first item
  // (the recording may have been opened anew, with its status items read again), which while the same file
  // stays open is where the walk stands now.
  if (m_frame.nDataLength >= secondsBefore) {
    m_nResumeItem = m_nItem;
    m_nResumeOpen = m_pManager->GetOpenCount();
    m_bResume = true;
    m_nItem = 0;
  }
  m_frame.nProcessedEnd = firstRecord + records;
  return 0;
}

bool CDedModuleSpectral::GrowValues() {
  m_nSecondsInFile = static_cast<UINT>(std::max(m_pManager->GetDurationAtOpen(), 0));
  if (m_nFilled > m_nSecondsInFile) Report(__LINE__);
  bool grown = true;
  if (m_nSecondsInFile > m_values.GetCapacity())
    grown = m_values.Grow(m_nSecondsInFile, m_nFilled, kNoValueMarker);
  else if (m_values.GetCapacity() == 0)
    // A fresh array of no seconds still holds its one entry.
    grown = m_values.Reallocate(1, 0, kNoValueMarker);
  if (!grown) Report(__LINE__);
  return grown;
}

void CDedModuleSpectral::Fill(long long from, long long to, double value) {
  // Every write stays within the array.
  const long long size = m_values.GetSize();
  for (long long i = std::max(from, 0LL); i < std::min(to, size); ++i) m_values.Set(static_cast<UINT>(i), value);
}

long long CDedModuleSpectral::StartSecondOf(const CStatusItem& item, long long half,
                                            const tagSTEPSECTION& section) const {
  const double offset = static_cast<double>(CStepSections::WholeSeconds(m_sections.GetOrigin(), section.begin));
  const double at = std::floor(offset + static_cast<double>(item.GetBeginSample() - half - section.nBeginSample) /
                                            m_dFrequency + 0.5);
  // Far beyond any array: the event starts after the section.
  return at > 1e15 ? static_cast<long long>(1e15) : at < -1e15 ? static_cast<long long>(-1e15) : static_cast<long long>(at);
}

void CDedModuleSpectral::ComputeValues() {
  if (!(m_dFrequency > 0)) return;
  if (m_nItem == 0) {
    // Counting the consumed events from the first item lands where the walk stood, unless the items were
    // read again.
    if (m_bResume && m_nConsumed > 0 && m_nResumeOpen == m_pManager->GetOpenCount() && m_nResumeItem <= m_nItems)
      m_nItem = m_nResumeItem;
    m_bResume = false;
    // Where the next block stands: on the first event not yet consumed.
    if (FindNextItem())
      GiveBack();
    else if (m_nConsumed == 0)
      return;
    const long long duration = m_pManager->GetSleepFeatureDuration(m_s.strEventGroupName);
    const double seconds = std::ceil(static_cast<double>(duration) / m_dFrequency);
    m_nFillLength = seconds >= 10 ? static_cast<UINT>(std::min(10 * std::floor(seconds / 10), 4e9)) : 0;
  }
  const long long fill = m_nFillLength;
  long long s = 0;
  const int count = m_sections.GetCount();
  for (int i = 0; i < count; ++i) {
    const tagSTEPSECTION& section = m_sections.GetAt(i);
    const long long end = section.nDataEnd;
    const long long next = section.nNextStart;
    if (m_nFilled > end) {
      s = next;
      continue;
    }
    s = m_nFilled;
    const long long first = section.nBeginSample;
    while (s < end && m_nItem < m_nItems) {
      if (!FindNextItem()) break;
      // Events that began before the section belong to an earlier one.
      const CStatusItem* item = ItemAt(m_nItem);
      long long half = DurationOf(*item) / 2;
      bool found = true;
      while (found && item->GetBeginSample() - half < first) {
        ++m_nItem;
        found = m_nItem < m_nItems && FindNextItem();
        if (found) {
          item = ItemAt(m_nItem);
          half = DurationOf(*item) / 2;
        }
      }
      if (!found) break;
      long long e = StartSecondOf(*item, half, section);
      // An event that starts before the filled seconds extends the current value over its own; while not
      // all of them are there it is taken again with the next block, so that the trend does not depend on
      // where the blocks end. Its value never reaches past its own seconds: those after them would keep it
      // when the event is taken again with more data.
      bool more = true;
      while (more && e < s) {
        if (end - s < fill) {
          Fill(e, std::min(e + fill, end), m_dValue);
          GiveBack();
          more = false;
          break;
        }
        ++m_nItem;
        Fill(e, e + fill, m_dValue);
        more = m_nItem < m_nItems && FindNextItem();
        if (more) {
          item = ItemAt(m_nItem);
          e = StartSecondOf(*item, DurationOf(*item) / 2, section);
        }
      }
      if (!more) break;
      if (e >= end) {
        // It belongs to the seconds still to come.
        GiveBack();
        break;
      }
      m_dValue = SumProperties(*item);
      if (end - s >= fill) {
        Fill(e, e + fill, m_dValue);
        s = e + fill;
        ++m_nItem;
      } else {
        // Not all of its seconds are there: evaluated again with the next block.
        Fill(e, end, m_dValue);
        s = e;
        GiveBack();
        break;
      }
    }
    if (i + 1 < count) {
      Fill(end, next, kGapMarker);
      m_dValue = 0;
      s = next;
    }
    m_nFilled = static_cast<UINT>(std::clamp(s, 0LL, static_cast<long long>(~0u)));
  }
}

void CDedModuleSpectral::CheckAlarm() {
  m_values.FreeRetired();
  const CSDateTime start = m_pManager ? m_pManager->GetStartTime() : CSDateTime();
  m_alarms.Check(m_values, m_noPairs, false, m_s.limits, m_s.nAlarmStatus, m_strWorkspace, m_s.strName, start);
}
