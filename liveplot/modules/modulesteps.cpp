/*
 * Lays recording sections on one axis of whole-second steps, with the gaps between them included.
 * Build chains the sections, each starting at the step where the gap before it ended, and keeps
 * the first start time as the origin.
 */
#include "liveplot/modules/modulesteps.h"

#include <cmath>
#include <limits>

#include "liveplot/workspace/sigfilemanager.h"

UINT CStepSections::WholeSeconds(const CSDateTime& from, const CSDateTime& to) {
  // An overlap gives a negative span, taken as 0 because the cast would turn it into a huge
  // length.
  const LONG seconds = CSTimeSpan(to - from).GetTotalSeconds();
  return seconds > 0 ? static_cast<UINT>(seconds) : 0;
}

UINT CStepSections::StepAfter(const CSDateTime& origin, const CSDateTime& time) {
  const CSTimeSpan span = time - origin;
  // A damaged event's time may be no number at all; it lies at no later step than the origin.
  if (!std::isfinite(static_cast<double>(span)) || static_cast<double>(span) < 0) return 0;
  const LONG seconds = span.GetTotalSeconds();
  // Half a second or more adds a step: 12.5 s passes 12 and 1.
  return AdvanceSteps(static_cast<UINT>(seconds), span.GetMilliSeconds() >= 500 ? 1 : 0);
}

void CStepSections::Build(const tagSECTION* sections, int count) {
  m_sections.clear();
  m_origin = CSDateTime();
  if (sections == nullptr || count < 1) return;
  m_sections.resize(static_cast<size_t>(count));
  m_origin = *sections[0].pStartTime;
  UINT start = 0;
  for (int i = 0; i < count; ++i) {
    const tagSECTION& in = sections[i];
    tagSTEPSECTION& out = m_sections[static_cast<size_t>(i)];
    out.nBeginSample = in.nBeginSample;
    out.nEndSample = in.nEndSample;
    out.begin = *in.pStartTime;
    out.end = *in.pEndTime;
    out.nStart = start;
    out.nDataEnd = AdvanceSteps(start, WholeSeconds(out.begin, out.end));
    // After 100 s of data from step 0 and a 20 s gap, the next section starts at 120; the last
    // section has no gap.
    out.nNextStart = i + 1 < count ? AdvanceSteps(out.nDataEnd, WholeSeconds(out.end, *sections[i + 1].pStartTime))
                                   : out.nDataEnd;
    start = out.nNextStart;
  }
}
