// The alarms of the trend modules: the range of newly final steps a check tests, the two detector rules
// that run over it, the text of an alarm report and the sink the reports go to.
//
// After each refresh pass the workspace calls every placed module's CheckAlarm on the main thread. A
// module tests the steps that became final since its last check (CAlarmRange) against its limits Amax,
// Amin and times T1, T2 (in steps), with one detector over single values (CValueAlarmDetector) or one per
// member over pairs (CLimitAlarmDetector, the maximum against Amax and T1, the minimum against Amin and
// T2), and reports each alarm that starts (ReportModuleAlarm); CModuleAlarms holds a module's range and
// detectors and runs that check. Alarm reports and window updates never run on the calculation thread.
#pragma once

#include <functional>

#include "commons/datetime.h"
#include "liveplot/modules/valuearray.h"
#include "platform/base/cstring.h"
#include "platform/base/types.h"

struct tagALARMLIMITS {
  double dAmax = 999999.0;
  double dAmin = -999999.0;
  int nT1 = 999;
  int nT2 = 999;
  bool operator==(const tagALARMLIMITS&) const = default;
};

// The limits as a module that compares its times unsigned tests them (the cerebral function monitor, the
// heart rate): a negative T1 or T2, which only a stored record holds, is never exceeded.
tagALARMLIMITS WithUnsignedTimes(const tagALARMLIMITS& limits);

// The steps a check tests. A module's analyses raise the last final step (the end, exclusive, of the steps
// whose values no longer change; never lowered); before each analysis run the module notes where it stood.
class CAlarmRange {
 public:
  // Before the first block after a start (InitCalculation): nothing final, nothing tested.
  void Reset() { *this = CAlarmRange(); }
  // At the first block after a start: the recording's duration at its last full read. Steps before it
  // were in the recording when the calculation started and never raise alarms.
  void SetAlarmStart(UINT step) { m_alarmStart = step; }
  // Before an analysis run: the previous final step becomes the last final step as it stands.
  void BeginRun() { m_previousFinal = m_lastFinal; }
  // An analysis made the steps before `end` final; a lower end changes nothing.
  void RaiseFinal(UINT end) {
    if (end > m_lastFinal) m_lastFinal = end;
  }
  UINT GetLastFinal() const { return m_lastFinal; }
  UINT GetPreviousFinal() const { return m_previousFinal; }

  // The range [from, to) to test now, which then counts as tested: [previous final, last final). None
  // (false) when it is reversed or empty, when it starts before the alarm start, when nothing was tested
  // yet and the last final step is 0, or when it starts before the end of the range tested last, so that
  // no step is tested twice.
  bool Take(UINT* from, UINT* to);

 private:
  UINT m_alarmStart = 0;
  UINT m_previousFinal = 0;
  UINT m_lastFinal = 0;
  long long m_lastTested = -1;
};

// The detector over single values. A value v is above when Amax < v, v is below the gap marker and v is not
// the no-value marker; below when v < Amin and v is not the no-value marker; within when Amin <= v <= Amax.
//   idle:         above -> pending high (counter 1, first value v); below -> pending low (the same).
//   pending high: above -> counter + 1; below -> pending low (counter 1, first value v); else idle.
//   pending low:  the mirror image.
//   alarm high:   within or the no-value marker -> idle; below -> pending low (counter 1, first value v);
//                 anything else (above, the gap marker) keeps the alarm. Alarm low: the mirror image.
// A pending high run whose counter exceeds T1, or a pending low one whose counter exceeds T2, becomes an
// alarm and is reported (at once, with T = 0) with the value that began the run.
class CValueAlarmDetector {
 public:
  enum State { kIdle = 0, kPending = 1, kAlarm = 2 };
  // Puts the detector back to idle (InitCalculation).
  void Reset() { *this = CValueAlarmDetector(); }
  // Takes the value of the next step; true when an alarm starts there, its first value in *first.
  bool Test(double value, const tagALARMLIMITS& limits, double* first);
  int GetState() const { return m_state; }
  bool IsHigh() const { return m_high; }
  int GetCounter() const { return m_counter; }

 private:
  int m_state = kIdle;
  bool m_high = false;
  int m_counter = 0;
  double m_first = 0;
};

// The detector over one member of a pair. The high detector (on the maximum, against Amax and T1): idle and
// Amax < v < the gap marker -> pending (counter 1, first value v); pending and still so -> counter + 1;
// pending and not -> idle; alarm and v <= Amax -> idle. The low detector (on the minimum, against Amin and
// T2) is the same with v < Amin starting and continuing a run and v >= Amin ending an alarm, so that a gap
// step (the minimum holds the gap marker) ends a low alarm and never starts one. Whenever the counter
// exceeds T the detector enters alarm and reports.
// A high detector made with gapEndsAlarm (the cerebral function monitor's upper margin) leaves its alarm at
// every value that does not start a run, the gap marker too; by default the gap marker keeps a high alarm.
class CLimitAlarmDetector {
 public:
  enum State { kIdle = 0, kPending = 1, kAlarm = 2 };
  explicit CLimitAlarmDetector(bool high, bool gapEndsAlarm = false) : m_high(high), m_gapEndsAlarm(gapEndsAlarm) {}
  void Reset() { *this = CLimitAlarmDetector(m_high, m_gapEndsAlarm); }
  bool Test(double value, const tagALARMLIMITS& limits, double* first);
  int GetState() const { return m_state; }
  int GetCounter() const { return m_counter; }

 private:
  bool m_high;
  bool m_gapEndsAlarm;
  int m_state = kIdle;
  int m_counter = 0;
  double m_first = 0;
};

// The text of an alarm that started at `step` with `value`: the graph name, ", ", the value ("%g"),
// ", alarm time", the time of day of the recording's start plus step seconds ("hh:mm:ss"), ", Alarm
// settings, Amax: ", Amax ("%g"), ", Amin: ", Amin ("%g"), ", T1: ", T1, ", T2: ", T2.
CString FormatAlarmText(const CString& name, double value, const CSDateTime& start, UINT step,
                        const tagALARMLIMITS& limits);

// Where alarm reports go: the application installs its forwarding to the recorder program at its start;
// without a sink nothing is sent. Main thread only.
using ModuleAlarmSink = std::function<void(const CString& text, const CString& workspace)>;
// Installs the sink (an empty one removes it); returns the one it replaces.
ModuleAlarmSink SetModuleAlarmSink(ModuleAlarmSink sink);
// Hands an alarm text and the workspace's name to the sink, when there is one.
void SendModuleAlarm(const CString& text, const CString& workspace);
// A module's report of an alarm: the text of FormatAlarmText to the sink only when the module's alarm
// status is 2 (alarm on); any other status runs the detectors but reports nothing. The status is not
// changed.
void ReportModuleAlarm(int alarmStatus, const CString& workspace, const CString& name, double value,
                       const CSDateTime& start, UINT step, const tagALARMLIMITS& limits);

// A module's alarm check: the range of newly final steps, which the module's analyses raise, and the
// detectors that run over them. Reset when the calculation starts (InitCalculation).
class CModuleAlarms {
 public:
  void Reset() {
    m_range.Reset();
    m_value.Reset();
    m_high.Reset();
    m_low.Reset();
  }
  CAlarmRange& Range() { return m_range; }
  const CAlarmRange& Range() const { return m_range; }

  // Tests the steps that became final since the last check (CAlarmRange::Take), in order: with usePairs
  // each pair's maximum on the high detector and its minimum on the low detector, else each value on the
  // single-value detector; each alarm that starts is reported (ReportModuleAlarm, so only with alarm status
  // 2) with the graph's name, the workspace's and the recording's start. With unsignedTimes the steps are
  // tested against WithUnsignedTimes(limits); the report names the limits as they are.
  void Check(const CStepArray<double>& values, const CStepArray<tagMAXMIN>& pairs, bool usePairs,
             const tagALARMLIMITS& limits, int alarmStatus, const CString& workspace, const CString& name,
             const CSDateTime& start, bool unsignedTimes = false);

 private:
  CAlarmRange m_range;
  CValueAlarmDetector m_value;
  CLimitAlarmDetector m_high{true};
  CLimitAlarmDetector m_low{false};
};
