/*
 * Turns newly final trend steps into alarm reports. CModuleAlarms::Check gets a range from
 * CAlarmRange::Take, runs its steps in order through the detectors and sends each alarm start
 * through ReportModuleAlarm and FormatAlarmText to one shared sink. Detector state survives
 * between checks, so a run that begins in one range can become an alarm in a later one. A check
 * has to follow each analysis run that raises the final step, because the next BeginRun moves the
 * range's start past those steps.
 */
#include "liveplot/modules/modulealarm.h"

#include <climits>
#include <utility>

#include "liveplot/modules/modulesteps.h"

namespace {

ModuleAlarmSink& Sink() {
  static ModuleAlarmSink sink;
  return sink;
}

}  // namespace

tagALARMLIMITS WithUnsignedTimes(const tagALARMLIMITS& limits) {
  tagALARMLIMITS tested = limits;
  // The detectors compare signed, so a counter of 1 would exceed a T1 of -1 at once; no int
  // counter can exceed INT_MAX.
  if (tested.nT1 < 0) tested.nT1 = INT_MAX;
  if (tested.nT2 < 0) tested.nT2 = INT_MAX;
  return tested;
}

bool CAlarmRange::Take(UINT* from, UINT* to) {
  const UINT start = m_previousFinal;
  const UINT end = m_lastFinal;
  if (end < start || start < m_alarmStart) return false;
  if (m_lastTested < 0 && end == 0) return false;
  if (static_cast<long long>(start) < m_lastTested) return false;
  // Noted for an empty range too. After [10, 20) is taken, a repeat without BeginRun starts at 10
  // < 20 and is refused; the next run's [20, 25) passes.
  m_lastTested = end;
  *from = start;
  *to = end;
  return start < end;
}

bool CValueAlarmDetector::Test(double value, const tagALARMLIMITS& limits, double* first) {
  const bool none = IsNoValueMarker(value);
  const bool above = !none && limits.dAmax < value && value < kGapMarker;
  const bool below = !none && value < limits.dAmin;
  const bool within = limits.dAmin <= value && value <= limits.dAmax;
  auto start = [&](bool high) {
    m_state = kPending;
    m_high = high;
    m_counter = 1;
    m_first = value;
  };
  auto idle = [&] {
    m_state = kIdle;
    m_high = false;
    m_counter = 0;
  };
  switch (m_state) {
    case kIdle:
      if (above || below) start(above);
      break;
    case kPending:
      if (m_high ? above : below)
        ++m_counter;
      else if (m_high ? below : above)
        start(!m_high);
      else
        idle();
      break;
    default:  // kAlarm
      if (within || none)
        idle();
      else if (m_high ? below : above)
        start(!m_high);
      break;
  }
  // Tested after the switch so that a run started by this very value counts: with T1 = 0 it alarms
  // at once, with T1 = 2 at its third step.
  if (m_state == kPending && m_counter > (m_high ? limits.nT1 : limits.nT2)) {
    m_state = kAlarm;
    *first = m_first;
    return true;
  }
  return false;
}

bool CLimitAlarmDetector::Test(double value, const tagALARMLIMITS& limits, double* first) {
  const bool beyond = m_high ? limits.dAmax < value && value < kGapMarker : value < limits.dAmin;
  switch (m_state) {
    case kIdle:
      if (beyond) {
        m_state = kPending;
        m_counter = 1;
        m_first = value;
      }
      break;
    case kPending:
      if (beyond) {
        ++m_counter;
      } else {
        // No change to the opposite side here, unlike CValueAlarmDetector: m_high is fixed, and
        // CModuleAlarms keeps a second detector for the other limit.
        m_state = kIdle;
        m_counter = 0;
      }
      break;
    default:  // kAlarm
      if (m_high ? (m_gapEndsAlarm ? !beyond : value <= limits.dAmax) : value >= limits.dAmin) {
        m_state = kIdle;
        m_counter = 0;
      }
      break;
  }
  if (m_state == kPending && m_counter > (m_high ? limits.nT1 : limits.nT2)) {
    m_state = kAlarm;
    *first = m_first;
    return true;
  }
  return false;
}

CString FormatAlarmText(const CString& name, double value, const CSDateTime& start, UINT step,
                        const tagALARMLIMITS& limits) {
  const CSDateTime at = start + CSTimeSpan(static_cast<double>(step));
  CString text;
  text.Format("%s, %g, alarm time%s, Alarm settings, Amax: %g, Amin: %g, T1: %d, T2: %d", name.GetString(), value,
              at.AsString(2), limits.dAmax, limits.dAmin, limits.nT1, limits.nT2);
  return text;
}

ModuleAlarmSink SetModuleAlarmSink(ModuleAlarmSink sink) { return std::exchange(Sink(), std::move(sink)); }

void SendModuleAlarm(const CString& text, const CString& workspace) {
  // Calling an empty std::function would throw.
  if (Sink()) Sink()(text, workspace);
}

void ReportModuleAlarm(int alarmStatus, const CString& workspace, const CString& name, double value,
                       const CSDateTime& start, UINT step, const tagALARMLIMITS& limits) {
  // The detector has already entered its alarm by now, so a status that turns to 2 midway reports
  // nothing until another alarm starts.
  if (alarmStatus != 2) return;
  SendModuleAlarm(FormatAlarmText(name, value, start, step, limits), workspace);
}

void CModuleAlarms::Check(const CStepArray<double>& values, const CStepArray<tagMAXMIN>& pairs, bool usePairs,
                          const tagALARMLIMITS& limits, int alarmStatus, const CString& workspace,
                          const CString& name, const CSDateTime& start, bool unsignedTimes) {
  UINT from = 0, to = 0;
  if (!m_range.Take(&from, &to)) return;
  const tagALARMLIMITS tested = unsignedTimes ? WithUnsignedTimes(limits) : limits;
  for (UINT step = from; step < to; ++step) {
    double first = 0;
    if (usePairs) {
      const tagMAXMIN pair = pairs.Get(step);
      // The report joins the run's first value with the step where the counter passed T: a run
      // from step 10 with T1 = 2 is reported at step 12 with step 10's maximum.
      if (m_high.Test(pair.dMax, tested, &first))
        ReportModuleAlarm(alarmStatus, workspace, name, first, start, step, limits);
      if (m_low.Test(pair.dMin, tested, &first))
        ReportModuleAlarm(alarmStatus, workspace, name, first, start, step, limits);
    } else if (m_value.Test(values.Get(step), tested, &first)) {
      ReportModuleAlarm(alarmStatus, workspace, name, first, start, step, limits);
    }
  }
}
