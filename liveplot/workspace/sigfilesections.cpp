// The recording's sections: the recording starts, the section events and the segments the header scan
// collects, the sections UpdateSections builds from them for the records read so far, the duration, and
// the refresh's limits.
#include <algorithm>
#include <cmath>

#include "bedrock/assertion.h"
#include "liveplot/workspace/sigfilemanager.h"
#include "wavestore/files/sigfile.h"
#include "wavestore/model/sigrec.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"

namespace {

// The groups whose events make sections: the sample, calibration, push-button, scheduled and detection
// sections.
const char* const kSectionGroups[] = {
    "3B105C44-0417-4B59-9B0A-5E6AC9291806", "566C42BA-7D61-4E14-B164-A6C0E292EA63",
    "8115D6F8-FD9B-4673-AA6D-59B7369F162F", "7BC1900E-1F1A-493E-9A39-EA6E7A59EC8D",
    "CA3503F6-A310-428B-8EC1-BC9CE237A45C", "F902F02B-C627-4CD4-8EA4-5FCA871CC3E0",
    "232B1F0E-D9CB-4307-A22D-DA11A500A484", "C2B5B91E-AFCD-4FE5-BFF5-84CF2B74B42F",
    "D6B6E847-9C5D-4431-AE2F-CAB75A0038D7"};

// A sample number as the sections count samples: unsigned 32-bit, so that a negative number of a damaged
// file lies beyond every sample.
long long SectionSample(LONG sample) { return static_cast<DWORD>(sample); }

// The times of a damaged file may be anything; these work on a time's value, where the calendar getters of
// CSDateTime assume a date of the calendar, and agree with them for every such date.
long long WholeSecondOf(const CSDateTime& time) { return static_cast<long long>(std::floor(time.GetValue())); }
bool IsUsableTime(const CSDateTime& time) {
  return std::isfinite(time.GetValue()) && std::fabs(time.GetValue()) < 1e15;
}
// Whether the time has a millisecond part, rounded to whole milliseconds as CSDateTime::GetMilliSecond does.
bool HasMilliseconds(const CSDateTime& time) {
  if (!IsUsableTime(time)) return false;
  const double fraction = time.GetValue() - std::floor(time.GetValue());
  return std::floor(fraction * 1000.0 + 0.5) != 0.0;
}
// The time with its milliseconds dropped.
CSDateTime WithoutMilliseconds(const CSDateTime& time) {
  if (!IsUsableTime(time)) return time;
  CSDateTime whole;
  whole.SetValue(static_cast<double>(WholeSecondOf(time)));
  return whole;
}
// The second of the minute, 0 to 59; -1 for a time that is not usable.
int SecondOfMinute(const CSDateTime& time) {
  if (!IsUsableTime(time)) return -1;
  const long long second = WholeSecondOf(time) % 60;
  return static_cast<int>(second < 0 ? second + 60 : second);
}

}  // namespace

// ---- What the scan collects ---------------------------------------------------------------------------------

// The recording starts and the section events (file order), the stage epochs of a staged recording, the
// section array (one entry per start) and the segments: the stretch after each start, as far as the
// section events that begin in it reach.
void CSigFileManager::CollectSectionEvents() {
  m_nPreviousStarts = static_cast<int>(m_starts.size());
  m_starts.clear();
  m_sectionItems.clear();
  const UINT items = m_pFile->GetNumStatusItems();
  for (UINT i = 0; i < items; ++i) {
    const CStatusItem* item = m_pFile->GetStatusItemAt(i);
    const CStatusGroup* group = item ? item->GetGroup() : nullptr;
    if (!group) continue;
    const CString& id = group->GetGroupID();
    if (id == StsGroupId::kRecordingStart) {
      m_starts.push_back({item->GetBeginTime(), item->GetBeginSample()});
    } else if (IsOneOf(id, kSectionGroups)) {
      m_sectionItems.push_back({group->GetGroupName(), item->GetBeginTime(), item->GetEndTime(),
                                item->GetBeginSample(), item->GetEndSample()});
    }
    if (m_bStaging && id == StsGroupId::kSleepStages) m_epochs.push_back({item->GetBeginSample(), item->GetEndSample()});
  }

  m_nSections = 0;
  m_sections.clear();
  m_sectionTimes.clear();
  GrowSections(m_starts.size());

  m_segments.clear();
  size_t j = 0;
  for (size_t k = 0; k < m_starts.size(); ++k) {
    Segment segment;
    segment.beginSample = SectionSample(m_starts[k].sample);
    segment.startTime = m_starts[k].time;
    const long long limit = k + 1 < m_starts.size() ? SectionSample(m_starts[k + 1].sample) : m_nTotalSamples - 1;
    segment.endSample = segment.beginSample;
    segment.endTime = segment.startTime;
    // One walk over the section events for all segments: it stops at the first event outside the segment
    // and goes on from there with the next one.
    for (; j < m_sectionItems.size(); ++j) {
      const long long begin = SectionSample(m_sectionItems[j].beginSample);
      if (begin < segment.beginSample || begin >= limit) break;
      const long long end = SectionSample(m_sectionItems[j].endSample);
      if (end > segment.endSample) {
        segment.endSample = end;
        segment.endTime = m_sectionItems[j].endTime;
      }
    }
    m_segments.push_back(segment);
  }
}

// Makes room for at least `count` sections; each section's times live in m_sectionTimes, two per section.
void CSigFileManager::GrowSections(size_t count) {
  if (count <= m_sections.size()) return;
  m_sections.resize(count);
  m_sectionTimes.resize(2 * count);
  for (size_t i = 0; i < m_sections.size(); ++i) {
    m_sections[i].pStartTime = &m_sectionTimes[2 * i];
    m_sections[i].pEndTime = &m_sectionTimes[2 * i + 1];
  }
}

// ---- Sections ---------------------------------------------------------------------------------------------------

void CSigFileManager::UpdateSections(UINT records) {
  const long long samples = static_cast<long long>(records) * m_nSamplesRecord;
  m_nSections = 0;
  if (!m_starts.empty()) {
    if (m_bStaging)
      BuildStagedSections(samples);
    else
      BuildSegmentSections(samples);
  }
  m_nDuration = m_nSections == 0
                    ? 0
                    : CSTimeSpan(*m_sections[m_nSections - 1].pEndTime - *m_sections[0].pStartTime).GetTotalSeconds();
}

void CSigFileManager::AddSection(const CSDateTime& start, const CSDateTime& end, long long beginSample,
                                 long long endSample) {
  // A staged recording of a damaged file may make more sections than it has starts.
  GrowSections(static_cast<size_t>(m_nSections) + 1);
  tagSECTION& section = m_sections[static_cast<size_t>(m_nSections++)];
  *section.pStartTime = start;
  *section.pEndTime = end;
  section.nBeginSample = static_cast<DWORD>(beginSample);
  section.nEndSample = static_cast<DWORD>(endSample);
}

// Without staging: a section per segment that begins within the samples read. A segment whose events end
// within them is closed and ends one second after its last event's end; an open one is cut at the samples
// read and ends after the last whole record but one. A start with milliseconds moves to the first sample
// of the next whole second.
void CSigFileManager::BuildSegmentSections(long long samples) {
  for (const Segment& segment : m_segments) {
    if (segment.beginSample > samples) break;
    const bool closed = segment.endSample <= samples;
    const long long end = closed ? segment.endSample : samples;
    long long begin = segment.beginSample;
    CSDateTime start = segment.startTime;
    if (HasMilliseconds(start)) begin += StepsToNextSecond(start);
    start = WithoutMilliseconds(start);
    if (begin >= end) continue;
    const CSDateTime endTime = closed ? WithoutMilliseconds(segment.endTime + CSTimeSpan(1.0))
                                      : OpenSegmentEnd(end, segment.startTime, segment.beginSample);
    AddSection(start, endTime, begin, end);
  }
}

// The samples from the time to the first sample of the next whole second, as one sample after the other
// would step there (at least one). Nothing for a rate that is not a usable number of samples per second.
long long CSigFileManager::StepsToNextSecond(CSDateTime& time) const {
  if (!(m_dTrueFrequency > 0.0 && m_dTrueFrequency <= kHighestRate)) return 0;
  const double from = time.GetValue();
  const long long second = WholeSecondOf(time);
  auto at = [&](long long steps) { return std::floor(from + static_cast<double>(steps) / m_dTrueFrequency); };
  long long steps = std::max(1LL, static_cast<long long>(std::ceil((static_cast<double>(second) + 1.0 - from) * m_dTrueFrequency)));
  while (steps > 1 && at(steps - 1) != static_cast<double>(second)) --steps;
  while (at(steps) == static_cast<double>(second)) ++steps;
  time = time + CSTimeSpan(static_cast<double>(steps) / m_dTrueFrequency);
  return steps;
}

// The end time of an open segment: the time of record end / samples per record - 2 (record 0 for an end
// within the first two records) plus one record, milliseconds dropped. A record that cannot be read gives
// the time that the samples from the segment's start make.
CSDateTime CSigFileManager::OpenSegmentEnd(long long endSample, const CSDateTime& startTime, long long beginSample) {
  const long long record = m_nSamplesRecord == 0 ? 0 : std::max(endSample / m_nSamplesRecord - 2, 0LL);
  const double recordSeconds = m_nSamplesRecord / m_dTrueFrequency;
  if (m_pFile && m_pTimeRecord && record < m_pFile->GetNumRecords()) {
    m_pFile->MoveTo(static_cast<LONG>(record));
    if (m_pFile->Read(m_pTimeRecord.get())) return WithoutMilliseconds(m_pTimeRecord->GetTime() + CSTimeSpan(recordSeconds));
    m_pFile->ClearIOError();
  }
  return WithoutMilliseconds(startTime + CSTimeSpan(static_cast<double>(endSample - beginSample) / m_dTrueFrequency));
}

// With staging: sections of whole epochs. A section runs from its first epoch that begins within the
// samples read to the last complete epoch before a recording start, an incomplete epoch or the end of what
// was read; its start lies on a second that is a multiple of 10 (an epoch starting one second before one
// moves up to it), its end time is the start plus the section's length, rounded to the second. An
// incomplete first epoch, or a first epoch beyond what was read, gives no section at all.
void CSigFileManager::BuildStagedSections(long long samples) {
  const size_t epochs = m_epochs.size();
  size_t first = 0, last = 0;
  bool started = false, ended = false;
  // The segment of the section before, which serves a section whose first epoch lies in none.
  size_t segmentIndex = 0;
  long long segmentBegin = 0;
  for (size_t l = 0; l < epochs; ++l) {
    const long long epochBegin = SectionSample(m_epochs[l].nBeginSample);
    if (epochBegin < samples) {
      if (!started) {
        first = l;
        started = true;
      }
      if (samples < SectionSample(m_epochs[l].nEndSample)) {
        if (l == 0) {
          m_nSections = 0;
          return;
        }
        ended = true;
        last = l - 1;
        // An incomplete epoch that would begin a section ends the run with none: a later epoch must not
        // close a section over it, which would reach beyond what was read.
        if (first == l) {
          started = ended = false;
          continue;
        }
      } else if (l + 1 < epochs) {
        const long long nextBegin = SectionSample(m_epochs[l + 1].nBeginSample);
        for (const Start& start : m_starts) {
          const long long at = SectionSample(start.sample);
          if (epochBegin < at && at <= nextBegin) {
            ended = true;
            last = l;
            break;
          }
        }
      } else {
        ended = true;
        last = l;
      }
    } else {
      if (l == 0) {
        m_nSections = 0;
        return;
      }
      ended = true;
      last = l - 1;
    }
    if (!(started && ended && first <= last)) continue;

    const long long begin = SectionSample(m_epochs[first].nBeginSample);
    for (size_t n = 0; n < m_segments.size(); ++n) {
      if (m_segments[n].beginSample <= begin && begin < m_segments[n].endSample) {
        segmentIndex = n;
        segmentBegin = m_segments[n].beginSample;
        break;
      }
    }
    const CSDateTime at =
        m_segments[segmentIndex].startTime + CSTimeSpan(static_cast<double>(begin - segmentBegin) / m_dTrueFrequency);
    CSDateTime start;
    const int second = SecondOfMinute(at);
    if (second >= 0 && second % 10 == 0) {
      start = WithoutMilliseconds(at);
    } else if (second >= 0 && second % 10 == 9) {
      start = WithoutMilliseconds(at + CSTimeSpan(1.0));
    } else {
      // Epochs begin on a multiple of 10 s: another second is reported, and the section starts there.
      Report(__LINE__);
      start = WithoutMilliseconds(at);
    }
    const long long end = SectionSample(m_epochs[last].nEndSample);
    const CSDateTime endTime =
        WithoutMilliseconds(start + CSTimeSpan(static_cast<double>(end - begin) / m_dTrueFrequency + 0.5));
    AddSection(start, endTime, begin, end);
    started = ended = false;
  }
}

CSDateTime CSigFileManager::GetStartTime() const {
  if (m_nSections > 0) return *m_sections[0].pStartTime;
  return CSDateTime(0, 1, 1, 0, 0, 0, 0);
}

void CSigFileManager::GetSections(tagSECTION** sections, int* count) {
  *sections = m_nSections > 0 ? m_sections.data() : nullptr;
  *count = m_nSections;
}

// ---- The refresh's limits -----------------------------------------------------------------------------------

UINT CSigFileManager::GetNumRecordsAvailable() const {
  if (!m_pFile) return 0;
  const long long records = std::max<LONG>(m_pFile->GetNumRecords(), 0);
  if (!m_bStaging) return static_cast<UINT>(records);
  if (m_epochs.empty() || m_nSamplesRecord == 0) return 0;
  // The records up to the one that holds the last epoch's end; never more than the file has, also when the
  // last epoch ends beyond its samples.
  long long available = SectionSample(m_epochs.back().nEndSample) / m_nSamplesRecord;
  if (records > available) ++available;
  return static_cast<UINT>(std::min(available, records));
}

int CSigFileManager::GetBlockLimit() const {
  const double seconds = m_bStaging ? 2.0 * m_dEpochLength : 60.0;
  double records = m_nSamplesRecord == 0 ? 0.0 : seconds * m_dTrueFrequency / m_nSamplesRecord;
  // A rate that is no number of samples per second gives the smallest block.
  if (!(records >= 0.0)) records = 0.0;
  records = std::min(records, kLargestBlock);
  return static_cast<int>(records) + (m_bStaging ? 10 : 20);
}
