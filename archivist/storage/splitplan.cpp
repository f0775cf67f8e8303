#include "archivist/storage/splitplan.h"

#include <algorithm>
#include <cmath>

#include "wavestore/files/sigfile.h"
#include "wavestore/model/fileheader.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"

namespace {

constexpr UINT kSectionGroupType = 1;

bool IsFinite(CSDateTime time) { return std::isfinite(time.GetValue()); }

bool IsPlaceable(const SplitSection& section) {
  return IsFinite(section.beginTime) && IsFinite(section.endTime) && !(section.endTime < section.beginTime) &&
         section.beginSample >= 0 && section.endSample >= section.beginSample;
}

// The partition: one scan of the sections per step, from the first section each time, as long as the window
// starts before the overall end. A scan either moves the window (a section beyond it, a cut, or the part it
// found closed at its end) or finds nothing left to place; the partition then ends (a creation time after
// the end of every section leaves windows that no section reaches).
class Partition {
 public:
  Partition(const std::vector<SplitSection>& sections, double window, UINT samplesPerRecord, double frequency,
            std::vector<tagFILESECTION>& parts)
      : m_sections(sections), m_window(window), m_samplesPerRecord(samplesPerRecord), m_frequency(frequency),
        m_recordSeconds(samplesPerRecord / frequency), m_parts(parts) {}

  SplitPlanResult Run(CSDateTime start, CSDateTime end) {
    m_start = start;
    m_first = m_start + CSTimeSpan(m_window);
    m_last = m_start;
    m_open = false;
    m_startTaken = false;
    while (m_start < end) {
      bool moved = false;
      for (const SplitSection& section : m_sections) {
        const Step step = Place(section);
        if (step == Step::kDamaged) return SplitPlanResult::kDamaged;
        if (step == Step::kMoved) {
          moved = true;
          break;
        }
      }
      if (moved) continue;
      if (!m_open) break;
      if (!Close() || !MoveTo(m_start + CSTimeSpan(m_window), true)) return SplitPlanResult::kDamaged;
    }
    return SplitPlanResult::kParts;
  }

 private:
  enum class Step { kNext, kMoved, kDamaged };

  Step Place(const SplitSection& section) {
    const CSDateTime windowEnd = m_start + CSTimeSpan(m_window);
    if (section.beginTime >= m_start && section.beginTime > windowEnd) {
      // Beyond the window: the part closes (an empty one when nothing fell into the window).
      return Close() && MoveTo(windowEnd, true) ? Step::kMoved : Step::kDamaged;
    }
    // Wholly before the window; a sample at the start of a window that follows the previous one was that
    // window's last.
    if (section.endTime < m_start || (m_startTaken && section.endTime == m_start)) return Step::kNext;
    if (section.beginTime > m_start || (section.beginTime == m_start && !m_startTaken)) {
      if (m_firstSample < 0 || section.beginTime < m_first) {
        m_first = section.beginTime;
        m_firstSample = section.beginSample;
      }
    }
    if (section.endTime <= windowEnd) {
      if (!m_open || section.endTime > m_last) {
        m_last = section.endTime;
        m_lastSample = section.endSample;
        m_open = true;
      }
      return Step::kNext;
    }
    return Cut(section, windowEnd);
  }

  // The section runs past the window's end: cut after the last whole record that begins in the window.
  Step Cut(const SplitSection& section, CSDateTime windowEnd) {
    const double span = windowEnd - section.beginTime;
    const double records = std::floor(span / m_recordSeconds);
    if (records < 1) {
      // Not one record of the section fits (it begins less than a record before the window's end): the part
      // closes as it stands, and the next window starts with the section. A cut here would give a part of
      // no records whose last sample lies before its first.
      if (!Close() || !MoveTo(section.beginTime, false)) return Step::kDamaged;
      m_first = section.beginTime;
      m_firstSample = section.beginSample;
      return Step::kMoved;
    }
    const double samples = records * m_samplesPerRecord;
    // The section goes on after the cut by its times, so it must by its samples too.
    if (section.beginSample + samples - 1 >= section.endSample) return Step::kDamaged;
    const double rest = span - records * m_recordSeconds;
    m_lastSample = static_cast<LONG>(section.beginSample + samples - 1);
    m_last = section.beginTime + CSTimeSpan((samples - 1) / m_frequency);
    m_open = true;
    const LONG nextSample = m_lastSample + 1;
    // The window start after the cut and the next part's first time are the same instant, the clock time of
    // the first sample after the cut.
    if (!Close() || !MoveTo(windowEnd - CSTimeSpan(rest), false)) return Step::kDamaged;
    m_first = section.beginTime + CSTimeSpan(samples / m_frequency);
    m_firstSample = nextSample;
    return Step::kMoved;
  }

  // Appends the part under construction (empty when nothing is open) and starts a new one at the window.
  // False for a part whose samples do not form a range, which sections out of order in time and samples
  // give.
  bool Close() {
    if (m_open && (m_firstSample < 0 || m_lastSample < m_firstSample)) return false;
    tagFILESECTION part;
    part.windowStart = m_start;
    if (m_open) {
      part.firstTime = m_first;
      part.lastTime = m_last;
      part.firstSample = m_firstSample;
      part.lastSample = m_lastSample;
    }
    m_parts.push_back(part);
    m_open = false;
    m_firstSample = m_lastSample = -1;
    return true;
  }

  // Starts the next window; false when the clock time does not move forward (times so far from each other
  // that a window no longer changes them). startTaken: the window follows the previous one at its end, whose
  // samples at that instant the previous part holds; otherwise the window starts at a sample of its own (a
  // section's begin, the first sample after a cut).
  bool MoveTo(CSDateTime start, bool startTaken) {
    if (!(start > m_start)) return false;
    m_start = start;
    m_startTaken = startTaken;
    m_first = m_start + CSTimeSpan(m_window);
    m_last = m_start;
    return true;
  }

  const std::vector<SplitSection>& m_sections;
  const double m_window;
  const double m_samplesPerRecord;
  const double m_frequency;
  const double m_recordSeconds;
  std::vector<tagFILESECTION>& m_parts;

  CSDateTime m_start;  // W
  CSDateTime m_first;
  CSDateTime m_last;
  LONG m_firstSample = -1;
  LONG m_lastSample = -1;
  bool m_open = false;
  bool m_startTaken = false;  // samples at m_start belong to the previous part
};

// Whether every sample of the sections lies in a part. sorted: in sample order, sharing no sample; parts in
// sample order, sharing no sample (as the partition gives them). A section the partition passed over, one
// whose clock time lies before the window it was reached in, fails this.
bool CoversEverySection(const std::vector<SplitSection>& sorted, const std::vector<tagFILESECTION>& parts) {
  size_t p = 0;
  for (const SplitSection& section : sorted) {
    LONGLONG next = section.beginSample;  // the section's first sample not yet found in a part
    while (next <= section.endSample) {
      while (p < parts.size() && (parts[p].firstSample < 0 || parts[p].lastSample < next)) ++p;
      if (p == parts.size() || parts[p].firstSample > next) return false;
      next = static_cast<LONGLONG>(parts[p].lastSample) + 1;
    }
  }
  return true;
}

}  // namespace

SplitPlanResult PlanFileSections(const std::vector<SplitSection>& sections, CSDateTime created, UINT samplesPerRecord,
                                 double frequency, int hours, std::vector<tagFILESECTION>& parts) {
  parts.clear();
  if (sections.empty()) return SplitPlanResult::kTooShort;
  if (samplesPerRecord == 0 || !(frequency > 0) || !std::isfinite(frequency) || !IsFinite(created))
    return SplitPlanResult::kDamaged;
  for (const SplitSection& section : sections)
    if (!IsPlaceable(section)) return SplitPlanResult::kDamaged;

  CSDateTime start = created;
  CSDateTime end = created;
  for (const SplitSection& section : sections)
    if (section.endTime > end) end = section.endTime;
  if (sections.front().beginTime < start) start = sections.front().beginTime;

  double window = hours * 3600.0;
  const double length = end - start;
  if (length < window) return SplitPlanResult::kTooShort;
  if (length / window > kMaxSplitWindows) return SplitPlanResult::kDamaged;
  if (samplesPerRecord / frequency > window / 2) return SplitPlanResult::kDamaged;

  // By begin sample; sections of equal begin sample keep their file order.
  std::vector<SplitSection> sorted = sections;
  std::stable_sort(sorted.begin(), sorted.end(), [](const SplitSection& a, const SplitSection& b) {
    return a.beginSample < b.beginSample;
  });
  // Sections share no sample; two that do would put it into two parts.
  for (size_t i = 1; i < sorted.size(); ++i)
    if (sorted[i].beginSample <= sorted[i - 1].endSample) return SplitPlanResult::kDamaged;
  // A day's part ends a second before the next day's would begin.
  if (hours == 24) window -= 1;

  std::vector<tagFILESECTION> found;
  const SplitPlanResult result = Partition(sorted, window, samplesPerRecord, frequency, found).Run(start, end);
  if (result != SplitPlanResult::kParts) return result;
  if (!CoversEverySection(sorted, found)) return SplitPlanResult::kDamaged;
  parts = std::move(found);
  return result;
}

SplitPlanResult PlanFileSections(const CSigFile& source, int hours, std::vector<tagFILESECTION>& parts) {
  std::vector<SplitSection> sections;
  for (UINT i = 0; i < source.GetNumStatusItems(); ++i) {
    const CStatusItem* item = source.GetStatusItemAt(i);
    if (!item || !item->GetGroup() || item->GetGroup()->GetGroupType() != kSectionGroupType) continue;
    sections.push_back({item->GetBeginSample(), item->GetEndSample(), item->GetBeginTime(), item->GetEndTime()});
  }
  const CFileHeader* header = source.GetFileHeader();
  if (!header) return SplitPlanResult::kDamaged;
  return PlanFileSections(sections, header->GetCreationDateTime(), source.GetSamplesRecord(),
                          source.GetTrueFrequency(), hours, parts);
}
