// The per-second time base of the trend modules: the markers their value arrays hold, the steps that the
// recording's sections occupy, and the step at which a moment of the recording lies.
//
// Step 0 is the start of the recording's first section; step n covers the seconds [n, n + 1) after it.
// Walking the sections in order with an accumulated start s (0 for the first), a section's data end is
// d = s + the whole seconds of (its end - its begin), and the next section starts at s' = d + the whole
// seconds of (the next begin - this end), or s' = d after the last section. Steps [s, d) hold the section's
// values, steps [d, s') lie in the pause before the next section and hold the gap marker. Whole seconds are
// a time span's total seconds, cut toward zero.
#pragma once

#include <cmath>
#include <vector>

#include "commons/datetime.h"
#include "platform/base/types.h"

struct tagSECTION;

// The gap marker: a step in a pause between recording sections (the largest single-precision value
// widened to double, the plot windows' discontinuity). In a pair of values it is marked in the minimum
// only. Shown as "UNTERBRECHUNG".
constexpr double kGapMarker = 3.4028234663852886e+38;
// The no-value marker: a step without a computed value, such as the first window of a section that is not
// complete yet (1e-7 rounded to single precision and widened to double). In a pair it is written into both
// members. Shown as "Keine".
constexpr double kNoValueMarker = 1.0000000116860974e-07;
// Both markers are exact values written by the modules, never results of arithmetic, and are compared
// with ==.
inline bool IsGapMarker(double value) { return value == kGapMarker; }
inline bool IsNoValueMarker(double value) { return value == kNoValueMarker; }
// A value as the value texts show it: cut (not rounded) to six decimals.
inline double CutToMicro(double v) { return std::trunc(v * 1e6) / 1e6; }

// step + seconds, stopping at the largest UINT.
inline UINT AdvanceSteps(UINT step, UINT seconds) { return seconds > ~0u - step ? ~0u : step + seconds; }

// One section of the recording laid over the steps: its samples in the recording's numbering (as the
// recording accessor gives them), its times, and its steps.
struct tagSTEPSECTION {
  DWORD nBeginSample = 0;
  DWORD nEndSample = 0;
  CSDateTime begin;
  CSDateTime end;
  UINT nStart = 0;      // s: its first step
  UINT nDataEnd = 0;    // d: the step after its last one
  UINT nNextStart = 0;  // s': the first step of the next section (d after the last section)
};

class CStepSections {
 public:
  // Lays the sections (in time order, as CSigFileManager::GetSections lends them) over the steps; null or
  // a count below 1 gives none. A section that ends before it begins, or a pause that does, counts 0
  // seconds; the steps stop growing at the largest UINT.
  void Build(const tagSECTION* sections, int count);

  int GetCount() const { return static_cast<int>(m_sections.size()); }
  // Section i, 0 <= i < GetCount().
  const tagSTEPSECTION& GetAt(int i) const { return m_sections[static_cast<size_t>(i)]; }
  // The step after the last section's data (0 without sections).
  UINT GetEnd() const { return m_sections.empty() ? 0 : m_sections.back().nDataEnd; }
  // The begin of the first section, which step 0 starts at (CSDateTime's default without sections).
  CSDateTime GetOrigin() const { return m_origin; }

  // The step of a moment: its whole seconds after the origin, plus 1 when the span's millisecond part is
  // 500 or more; 0 for a moment before the origin. An event's step is the step of its begin time.
  UINT StepOf(const CSDateTime& time) const { return StepAfter(m_origin, time); }
  // The same for another origin.
  static UINT StepAfter(const CSDateTime& origin, const CSDateTime& time);
  // The whole seconds of to - from, cut toward zero; 0 when to lies before from.
  static UINT WholeSeconds(const CSDateTime& from, const CSDateTime& to);

 private:
  std::vector<tagSTEPSECTION> m_sections;
  CSDateTime m_origin;
};
