// The modules' alarms: the text of a report and where it goes, the steps a check tests, and the two
// detector rules.
#include "liveplot/modules/modulealarm.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "liveplot/modules/modulesteps.h"
#include "modulekit.h"

namespace {

// The cases below tell the two markers apart: a gap keeps a high alarm that has been reported,
// while the no-value marker ends it.
constexpr double kAlarmGap = kGapMarker;
constexpr double kAlarmNone = kNoValueMarker;

// One reported alarm: the step at which the detector reported it and the value that opened its
// run, which lies earlier when T1 or T2 is above 0. The equality lets whole lists be compared.
struct StartedAlarm {
  UINT step;
  double first;
  bool operator==(const StartedAlarm&) const = default;
};

// One detector sees the whole list in order, since its result at a step depends on the run before
// it.
std::vector<StartedAlarm> RunValues(const std::vector<double>& values, const tagALARMLIMITS& limits) {
  CValueAlarmDetector detector;
  std::vector<StartedAlarm> alarms;
  for (UINT step = 0; step < values.size(); ++step) {
    // No case expects -1, so a detector that reports without setting the value shows up in the
    // comparison.
    double first = -1;
    if (detector.Test(values[step], limits, &first)) alarms.push_back({step, first});
  }
  return alarms;
}

// Alarms of the pair detectors: the high ones with step + 1000 so that both kinds fit one list.
std::vector<StartedAlarm> RunPairs(const std::vector<tagMAXMIN>& pairs, const tagALARMLIMITS& limits,
                                   bool gapEndsHigh) {
  // The low detector is built without the gap argument, so gapEndsHigh affects the maximum alone.
  CLimitAlarmDetector high(true, gapEndsHigh), low(false);
  std::vector<StartedAlarm> alarms;
  for (UINT step = 0; step < pairs.size(); ++step) {
    double first = -1;
    // The high detector is asked first; when both report at one step, the expected list must name
    // the high alarm first.
    if (high.Test(pairs[step].dMax, limits, &first)) alarms.push_back({step + 1000, first});
    if (low.Test(pairs[step].dMin, limits, &first)) alarms.push_back({step, first});
  }
  return alarms;
}

// As std::string the texts compare by content and print readably when they differ.
std::string AlarmText(const CString& text) { return text.GetString(); }

}  // namespace

TEST(ModuleAlarmReport, TheTextNamesValueTimeAndSettings) {
  const CSDateTime start(2021, 3, 14, 22, 0, 0, 0);
  EXPECT_EQ(AlarmText(FormatAlarmText("HR", 151, start, 13, {150, 40, 3, 3})),
            "HR, 151, alarm time22:00:13, Alarm settings, Amax: 150, Amin: 40, T1: 3, T2: 3");
  // 3600 * 3 + 61 seconds after 22:00:00 is past midnight, so the time wraps to 01:01:01. The
  // default limits appear in the text as plain numbers.
  EXPECT_EQ(AlarmText(FormatAlarmText("CFM", 2.5, start, 3600 * 3 + 61, tagALARMLIMITS())),
            "CFM, 2.5, alarm time01:01:01, Alarm settings, Amax: 999999, Amin: -999999, T1: 999, T2: 999");
}

TEST(ModuleAlarmReport, OnlyAnAlarmThatIsOnReachesTheSink) {
  const CSDateTime start(2021, 3, 14, 22, 0, 0, 0);
  // Without a sink nothing is sent.
  ReportModuleAlarm(2, "Nacht", "HR", 151, start, 13, {150, 40, 3, 3});
  modulekit::AlarmRecorder recorder;
  // Of the five statuses only 2 may report. The call before the recorder existed must not appear
  // either, so exactly one report is left.
  for (int status : {0, 1, 3, -1, 2}) ReportModuleAlarm(status, "Nacht", "HR", 151, start, 13, {150, 40, 3, 3});
  ASSERT_EQ(recorder.reports.size(), 1u);
  EXPECT_EQ(AlarmText(recorder.reports[0].workspace), "Nacht");
  EXPECT_EQ(AlarmText(recorder.reports[0].text), "HR, 151, alarm time22:00:13, Alarm settings, Amax: 150, Amin: 40, T1: 3, T2: 3");
}

// Plays a script of calls on a fresh range per case. A run opens with kBegin, kRaise moves the
// exclusive end of the final steps, and kTake checks the range handed out for testing.
TEST(ModuleAlarmRange, EachNewlyFinalStepIsTestedOnce) {
  enum Op { kBegin, kRaise, kTake };
  struct Step {
    Op op;
    UINT value = 0;          // kRaise: the end; kTake: whether a range is given
    UINT from = 0, to = 0;  // kTake: the range
  };
  // In the alarm start case the first run reaches from 0 to 25 across the start at 20 and hands
  // out nothing, not even steps 20 to 24; the next run gives 25 to 30. In the case that lowers the
  // end, raising to 4 after 10 leaves 10, so a new run raised to 8 has nothing to test.
  struct Case {
    const char* name;
    UINT alarmStart;
    std::vector<Step> steps;
  } cases[] = {
      {"nothing final yet", 0, {{kTake, 0, 0, 0}, {kBegin, 0, 0, 0}, {kTake, 0, 0, 0}}},
      {"two passes in a row", 0,
       {{kBegin, 0, 0, 0}, {kRaise, 10}, {kTake, 1, 0, 10}, {kBegin, 0, 0, 0}, {kRaise, 15}, {kTake, 1, 10, 15}}},
      // A second check without a new run tests nothing again.
      {"a range already tested", 0, {{kBegin}, {kRaise, 10}, {kTake, 1, 0, 10}, {kTake, 0, 0, 0}}},
      {"the last final step is never lowered", 0,
       {{kBegin}, {kRaise, 10}, {kRaise, 4}, {kTake, 1, 0, 10}, {kBegin}, {kRaise, 8}, {kTake, 0, 0, 0}}},
      // Steps already in the recording when the calculation started never raise alarms.
      {"before the alarm start", 20,
       {{kBegin}, {kRaise, 25}, {kTake, 0, 0, 0}, {kBegin}, {kRaise, 30}, {kTake, 1, 25, 30}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CAlarmRange range;
    range.SetAlarmStart(c.alarmStart);
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const Step& s = c.steps[i];
      if (s.op == kBegin) range.BeginRun();
      if (s.op == kRaise) range.RaiseFinal(s.value);
      if (s.op != kTake) continue;
      // Preset to a number no case uses, so bounds that Take leaves unset do not pass for expected
      // ones.
      UINT from = 99, to = 99;
      EXPECT_EQ(range.Take(&from, &to), s.value != 0) << i;
      // The bounds mean something only when a range was given.
      if (s.value) {
        EXPECT_EQ(from, s.from) << i;
        EXPECT_EQ(to, s.to) << i;
      }
    }
  }
}

TEST(ModuleAlarmDetectors, SingleValuesRaiseAnAlarmOncePerRun) {
  // Ten values within the limits come first, so each tail starts at step 10 and the expected steps
  // count from there.
  const std::vector<double> normal(10, 100.0);
  auto after = [&](std::vector<double> tail) {
    std::vector<double> values = normal;
    values.insert(values.end(), tail.begin(), tail.end());
    return values;
  };
  // An alarm is reported once its run is longer than T. With T1 3, the values 160 to 163 at steps
  // 10 to 13 report at 13 with the first value 160, and three such steps report nothing. A change
  // of side starts the count again: after 160 and 161, the values 30, 31 and 32 with T2 2 report
  // at step 14 with 30.
  struct Case {
    const char* name;
    std::vector<double> values;
    tagALARMLIMITS limits;
    std::vector<StartedAlarm> alarms;
  } cases[] = {
      {"four steps above with T1 3", after({160, 161, 162, 163, 163, 170}), {150, 40, 3, 3}, {{13, 160}}},
      {"three steps above with T1 3", after({160, 161, 162, 100}), {150, 40, 3, 3}, {}},
      {"a value below turns the run low", after({160, 161, 30, 31, 32}), {150, 40, 3, 2}, {{14, 30}}},
      {"the no-value marker ends a pending run", after({160, 160, kAlarmNone, 160, 160, 160, 160}), {150, 40, 3, 3},
       {{16, 160}}},
      {"the no-value marker ends an alarm", after({160, kAlarmNone, 161}), {150, 40, 0, 0}, {{10, 160}, {12, 161}}},
      {"the gap marker ends a pending high run", after({160, 160, kAlarmGap, 160, 160, 160}), {150, 40, 2, 2}, {{15, 160}}},
      {"the gap marker keeps a high alarm", after({160, kAlarmGap, 160}), {150, 40, 0, 0}, {{10, 160}}},
      {"T 0 reports at once", after({151}), {150, 40, 0, 0}, {{10, 151}}},
      {"T2 0 reports at once", after({39}), {150, 40, 5, 0}, {{10, 39}}},
      {"an alarm high meeting a low value counts low from 1", after({160, 30, 30}), {150, 40, 0, 1},
       {{10, 160}, {12, 30}}},
      {"a value within ends an alarm", after({160, 100, 160}), {150, 40, 0, 0}, {{10, 160}, {12, 160}}},
      {"the limits themselves are within", after({150, 40, 150}), {150, 40, 0, 0}, {}},
      // The gap marker is no value below Amin either, and a pending low run ends there.
      {"the gap marker ends a pending low run", after({30, kAlarmGap, 30}), {150, 40, 1, 1}, {}},
      {"the default limits never report", after({1e5, -1e5, 1e5}), tagALARMLIMITS(), {}},
  };
  // The case name goes with the failure, since one failed row does not stop the others.
  for (const Case& c : cases) EXPECT_EQ(RunValues(c.values, c.limits), c.alarms) << c.name;
}

TEST(ModuleAlarmDetectors, PairMembersRunDetectorsOfTheirOwn) {
  // These lists have no lead-in, so steps count from 0. With T1 1 the maxima 160 and 161 at steps
  // 1 and 2 report at step 2, written as 1002, with the first value 160; 170 at step 3 continues
  // the same alarm and adds nothing.
  struct Case {
    const char* name;
    std::vector<tagMAXMIN> pairs;
    tagALARMLIMITS limits;
    std::vector<StartedAlarm> alarms;  // high alarms at step + 1000
    // Last and with a default, so that only the rows that let a gap end a high alarm need to name
    // it.
    bool gapEndsHigh = false;
  } cases[] = {
      {"the maximum against Amax and T1", {{100, 50}, {160, 50}, {161, 50}, {170, 50}}, {150, 40, 1, 0}, {{1002, 160}}},
      {"the minimum against Amin and T2", {{100, 50}, {100, 30}, {100, 20}}, {150, 40, 0, 1}, {{2, 30}}},
      {"both at once", {{160, 30}}, {150, 40, 0, 0}, {{1000, 160}, {0, 30}}},
      {"an alarm ends within the limit", {{160, 30}, {150, 40}, {160, 30}}, {150, 40, 0, 0},
       {{1000, 160}, {0, 30}, {1002, 160}, {2, 30}}},
      // A gap step holds the gap marker in its minimum: it ends a low alarm and never starts one.
      {"a gap ends a low alarm", {{0, 30}, {0, kAlarmGap}, {0, 30}}, {150, 40, 0, 0}, {{0, 30}, {2, 30}}},
      {"a gap never starts a low alarm", {{0, kAlarmGap}, {0, kAlarmGap}}, {150, 40, 0, 0}, {}},
      {"a gap ends a pending low run", {{0, 30}, {0, kAlarmGap}, {0, 30}}, {150, 40, 0, 1}, {}},
      {"the maximum below the gap marker only", {{kAlarmGap, 50}, {kAlarmGap, 50}}, {150, 40, 0, 0}, {}},
      // By default a gap value in the maximum keeps a high alarm; the upper margin's detector leaves it there.
      {"a gap keeps a high alarm", {{160, 50}, {kAlarmGap, 50}, {160, 50}}, {150, 40, 0, 0}, {{1000, 160}}},
      {"a gap ends a high alarm when it should", {{160, 50}, {kAlarmGap, 50}, {160, 50}}, {150, 40, 0, 0},
       {{1000, 160}, {1002, 160}}, true},
      {"and a value within still does", {{160, 50}, {150, 50}, {160, 50}}, {150, 40, 0, 0},
       {{1000, 160}, {1002, 160}}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(RunPairs(c.pairs, c.limits, c.gapEndsHigh), c.alarms) << c.name;
}
