// The standard module's event analyses over recordings written by the native writer: presence bits, counts
// per window, per section and per staged epoch, the durations' statistics, events of one second, a group
// without events, the alarm test's lag, and the same arrays whatever the blocks.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "assertcounter.h"
#include "platform/ui/testdriver.h"
#include "stdmodulefixture.h"
#include "testsupport/tempfolder.h"

using stdmoduletest::EventSpec;
using stdmoduletest::Trend;

class StdModuleEventsTest : public stdmoduletest::RecordingTest {
 protected:
  StdModuleEventsTest() : RecordingTest("liveplot-stdmodule-events") {}
  // The module's trend over a stored recording of the sections and events, fed at once.
  Trend Run(const tagSTDANALYSIS& analysis, const std::vector<modulekit::SectionSpec>& sections,
            const std::vector<EventSpec>& events, std::vector<CString> selected = {},
            const stdmoduletest::StagingSpec& staging = {}) {
    auto recording = stdmoduletest::EventRecording(Path("events"), sections, events, staging);
    EXPECT_TRUE(recording->IsWritten() && recording->Open(manager));
    module.SetCalcState(0);
    stdmoduletest::OnEvents(module, analysis, std::move(selected));
    Trend trend = stdmoduletest::Feed(manager, module, 100000);
    EXPECT_EQ(module.IsCompatible(), 1);
    return trend;
  }

  wbtest::AssertCounter asserts;
  CTestStdModule module;
};

TEST_F(StdModuleEventsTest, PresenceSetsABitForEachSelectedEventThatBegins) {
  const std::vector<EventSpec> events = {{10, 1, "A"}, {10.2, 2, "C"}, {20, 1, "B"}, {30, 3, "A"}, {40, 1, "C"},
                                         {40.3, 1, "C"}};
  const struct {
    const char* what;
    std::vector<CString> selected;
    std::map<UINT, double> present;  // the steps not 0
  } cases[] = {{"A, B and C", {"A", "B", "C"}, {{10, 5}, {20, 2}, {30, 1}, {40, 4}}},
               {"C and A", {"C", "A"}, {{10, 3}, {30, 2}, {40, 1}}},
               // Without a selection, one event is taken at its step; the second of one second is not seen.
               {"all events", {}, {{10, 1}, {20, 1}, {30, 1}, {40, 1}}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Trend trend = Run(stdmoduletest::Presence(), {{60, 0}}, events, c.selected);
    ASSERT_EQ(trend.values.size(), 60u);
    for (UINT step = 0; step < 60; ++step)
      EXPECT_EQ(trend.values[step], c.present.count(step) ? c.present.at(step) : 0.0) << step;
    EXPECT_EQ(module.GetLastFinalStep(), 0u);
  }
  EXPECT_TRUE(asserts.Units().empty());
}

TEST_F(StdModuleEventsTest, ACountPerWindowShowsEachWindowAfterItsEnd) {
  const std::vector<double> seconds = {2, 5, 9, 15, 33, 59, 60, 61, 70, 85, 95, 99};
  std::vector<EventSpec> events;
  for (double second : seconds) events.push_back({second, 1, "A"});
  const Trend trend = Run(stdmoduletest::Count(kStdCountWindow, -1, 60, 10), {{100, 0}}, events);
  ASSERT_EQ(trend.values.size(), 100u);
  for (UINT step = 0; step < 100; ++step) {
    SCOPED_TRACE(step);
    if (step < 60) {
      EXPECT_EQ(trend.values[step], kNoValueMarker);
      continue;
    }
    // Steps 60 to 69 show the window of steps 0 to 59, 70 to 79 that of 10 to 69, and so on.
    const UINT end = 60 + (step - 60) / 10 * 10;
    double count = 0;
    for (double second : seconds) count += second >= end - 60 && second < end ? 1 : 0;
    EXPECT_EQ(trend.values[step], count);
  }
  EXPECT_EQ(trend.values[65], 6);
  EXPECT_EQ(trend.values[75], 5);
}

TEST_F(StdModuleEventsTest, CountsStartAgainAfterAPause) {
  // 30 s, a pause of 20 s, 30 s: steps 0 to 29, a gap to 49, steps 50 to 79.
  const std::vector<double> seconds = {5, 10, 20, 55, 60, 70};
  std::vector<EventSpec> events;
  for (double second : seconds) events.push_back({second, 1, "A"});
  auto since = [&](UINT start, UINT step) {
    double count = 0;
    for (double second : seconds) count += second >= start && second <= step ? 1 : 0;
    return count;
  };
  const Trend total = Run(stdmoduletest::Count(kStdCountTotal), {{30, 20}, {30, 0}}, events);
  const Trend average = Run(stdmoduletest::Count(kStdCountAverage, kStdPerMinute), {{30, 20}, {30, 0}}, events);
  ASSERT_EQ(total.values.size(), 80u);
  ASSERT_EQ(average.values.size(), 80u);
  for (UINT step = 0; step < 80; ++step) {
    SCOPED_TRACE(step);
    if (step >= 30 && step < 50) {
      EXPECT_EQ(total.values[step], kGapMarker);
      EXPECT_EQ(average.values[step], kGapMarker);
      continue;
    }
    const UINT start = step < 30 ? 0 : 50;
    EXPECT_EQ(total.values[step], since(start, step));
    EXPECT_EQ(average.values[step], step == start ? 0 : since(start, step) / (step - start) * 60);
  }
  EXPECT_EQ(total.values[55], 1);
  EXPECT_EQ(average.values[60], 2.0 / 10 * 60);
}

TEST_F(StdModuleEventsTest, AllDurationsSinceTheStartKeepTheirStatistics) {
  // Forty events at seconds 4, 8, ... with lengths of whole samples from 0.5 to 4.5 s; their durations, in
  // single precision, as the module keeps them.
  std::vector<EventSpec> events;
  std::vector<float> durations;
  for (int i = 0; i < 40; ++i) {
    const double length = 0.5 + (i * 37 % 17) * 0.25;
    events.push_back({4.0 + 4 * i, length, "B"});
    durations.push_back(static_cast<float>(length));
  }
  const Trend extremes = Run(stdmoduletest::Durations(kStdDurationAll, kStdMaxMin), {{170, 0}}, events);
  const Trend means = Run(stdmoduletest::Durations(kStdDurationAll, kStdMean), {{170, 0}}, events);
  const Trend deviations = Run(stdmoduletest::Durations(kStdDurationAll, kStdDeviation), {{170, 0}}, events);
  ASSERT_EQ(extremes.pairs.size(), 170u);
  ASSERT_EQ(means.values.size(), 170u);
  ASSERT_EQ(deviations.values.size(), 170u);
  for (UINT step = 0; step < 170; ++step) {
    SCOPED_TRACE(step);
    const size_t n = step < 4 ? 0 : std::min<size_t>((step - 4) / 4 + 1, durations.size());
    double high = 0, low = 0, sum = 0;
    for (size_t i = 0; i < n; ++i) {
      high = i == 0 ? durations[i] : std::max<double>(high, durations[i]);
      low = i == 0 ? durations[i] : std::min<double>(low, durations[i]);
      sum += durations[i];
    }
    EXPECT_EQ(extremes.pairs[step].dMax, high);
    EXPECT_EQ(extremes.pairs[step].dMin, low);
    const double mean = n ? sum / static_cast<double>(n) : 0;
    EXPECT_EQ(means.values[step], mean);
    // Two passes: the differences from the mean, each in single precision, squared.
    double squares = 0;
    for (size_t i = 0; i < n; ++i) {
      const double difference = static_cast<float>(durations[i] - mean);
      squares += difference * difference;
    }
    const double deviation = n ? std::sqrt(squares / static_cast<double>(n)) : 0;
    EXPECT_NEAR(deviations.values[step], deviation, 1e-6 * deviation);
  }
  EXPECT_GT(deviations.values[169], 0.5);
}

TEST_F(StdModuleEventsTest, ACountPerEpochShowsEachCompleteEpochOnItsSteps) {
  const std::vector<double> seconds = {1, 7, 29.9, 31, 44, 61, 62, 63, 95, 119};
  std::vector<EventSpec> events;
  for (double second : seconds) events.push_back({second, 1, "A"});
  auto in = [&](double from, double to) {
    double count = 0;
    for (double second : seconds) count += second >= from && second < to ? 1 : 0;
    return count;
  };
  const struct {
    const char* what;
    std::vector<LONG> epochs;
    std::vector<double> counts;  // per 30 steps
  } cases[] = {
      {"every epoch staged", {0, 30, 60, 90}, {in(0, 30), in(30, 60), in(60, 90), in(90, 120)}},
      // The staged epochs are taken in order: the epoch at 90 s takes the third place, and the steps after
      // the last staged epoch show 0.
      {"the epoch at 60 s not staged", {0, 30, 90}, {in(0, 30), in(30, 60), in(90, 120), 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Trend trend = Run(stdmoduletest::Count(kStdCountEpoch), {{120, 0}}, events, {}, {30, c.epochs});
    ASSERT_EQ(trend.values.size(), 120u);
    for (UINT step = 0; step < 120; ++step) EXPECT_EQ(trend.values[step], c.counts[step / 30]) << step;
    EXPECT_EQ(trend.values[0], 3);
  }
  EXPECT_TRUE(asserts.Units().empty());
}

TEST_F(StdModuleEventsTest, EventsOfOneSecondAreTakenOneAtTheirStepAndTheRestAtTheNext) {
  const std::vector<EventSpec> events = {{10, 2, "A"}, {10.1, 3, "B"}, {10.3, 4, "C"}, {20, 5, "A"}};
  const Trend total = Run(stdmoduletest::Count(kStdCountTotal), {{30, 0}}, events);
  ASSERT_EQ(total.values.size(), 30u);
  EXPECT_EQ(total.values[9], 0);
  EXPECT_EQ(total.values[10], 1);
  EXPECT_EQ(total.values[11], 3);
  EXPECT_EQ(total.values[20], 4);
  // A single duration is the one event taken at its step; the others are passed over.
  const Trend single = Run(stdmoduletest::Durations(kStdDurationSingle), {{30, 0}}, events);
  EXPECT_EQ(single.values[10], 2);
  EXPECT_EQ(single.values[11], 0);
  EXPECT_EQ(single.values[20], 5);
  // The extremes take the others in at the next step and show them when the next event begins.
  const Trend extremes = Run(stdmoduletest::Durations(kStdDurationAll, kStdMaxMin), {{30, 0}}, events);
  EXPECT_EQ(extremes.pairs[11], (tagMAXMIN{2, 2}));
  EXPECT_EQ(extremes.pairs[20], (tagMAXMIN{5, 2}));
}

TEST_F(StdModuleEventsTest, AGroupWithoutEventsShowsZeroButInThePauses) {
  const struct {
    const char* what;
    tagSTDANALYSIS analysis;
  } cases[] = {{"presence", stdmoduletest::Presence()},
               {"count per window", stdmoduletest::Count(kStdCountWindow, -1, 10, 5)},
               {"average count", stdmoduletest::Count(kStdCountAverage, kStdPerHour)},
               {"extremes per window", stdmoduletest::Durations(kStdDurationWindow, kStdMaxMin, 10, 5)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Trend trend = Run(c.analysis, {{20, 10}, {20, 0}}, {});
    ASSERT_EQ(trend.values.size(), 50u);
    const double gap = c.analysis.nAnalysisType == kStdPresence ? -1.0 : kGapMarker;
    for (UINT step = 0; step < 50; ++step) {
      const bool paused = step >= 20 && step < 30;
      if (module.UsesPairs()) {
        EXPECT_EQ(trend.pairs[step].dMin, paused ? kGapMarker : 0) << step;
        if (!paused) {
          EXPECT_EQ(trend.pairs[step].dMax, 0) << step;
        }
      } else {
        EXPECT_EQ(trend.values[step], paused ? gap : 0) << step;
      }
    }
    // Without events the run stays at step 0: no step is final for the alarm test.
    EXPECT_EQ(module.GetLastFinalStep(), 0u);
  }
}

TEST_F(StdModuleEventsTest, TheAlarmTestStaysTwoMinutesBehind) {
  const struct {
    const char* what;
    tagSTDANALYSIS analysis;
    LONG seconds;
    UINT final;
  } cases[] = {{"total count, 300 s", stdmoduletest::Count(kStdCountTotal), 300, 180},
               {"single durations, 300 s", stdmoduletest::Durations(kStdDurationSingle), 300, 180},
               {"count per window, 300 s", stdmoduletest::Count(kStdCountWindow, -1, 60, 10), 300, 170},
               {"total count, 100 s", stdmoduletest::Count(kStdCountTotal), 100, 0},
               {"presence, 300 s", stdmoduletest::Presence(), 300, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Run(c.analysis, {{c.seconds, 0}}, {{5, 1, "A"}, {250, 1, "B"}});
    // The last window is computed again at the next run: the run ends at its start.
    EXPECT_EQ(module.GetLastFinalStep(), c.final);
  }
}

TEST_F(StdModuleEventsTest, BlocksOfAnySizeGiveTheSameArrays) {
  // 50 s, a pause of 30 s, 40 s and at once 30 s more (times 80 to 120 and 120 to 150), staged in epochs
  // of 10 s; events in every section, three of them in one second.
  const std::vector<modulekit::SectionSpec> sections = {{50, 30}, {40, 0}, {30, 0}};
  std::vector<LONG> epochs;
  for (LONG start = 0; start < 120; start += 10) epochs.push_back(start);
  std::vector<EventSpec> events;
  const char* names[] = {"A", "B", "C"};
  for (int i = 0; i < 30; ++i) {
    const double second = 2.0 + 4.9 * i;
    if (second < 50 || second >= 80) events.push_back({second, 0.5 + (i % 7) * 0.75, names[i % 3]});
  }
  events.push_back({120.2, 2, "C"});
  events.push_back({120.6, 1, "A"});
  std::sort(events.begin(), events.end(), [](const EventSpec& a, const EventSpec& b) { return a.second < b.second; });
  const struct {
    const char* what;
    tagSTDANALYSIS analysis;
    std::vector<CString> selected;
  } cases[] = {
      {"presence", stdmoduletest::Presence(), {"A", "C"}},
      {"total count", stdmoduletest::Count(kStdCountTotal), {}},
      {"average count per epoch", stdmoduletest::Count(kStdCountAverage, kStdPerEpoch), {}},
      {"count per window", stdmoduletest::Count(kStdCountWindow, -1, 30, 10), {"B"}},
      {"count per epoch", stdmoduletest::Count(kStdCountEpoch), {}},
      {"single durations", stdmoduletest::Durations(kStdDurationSingle), {}},
      {"mean of all durations", stdmoduletest::Durations(kStdDurationAll, kStdMean), {}},
      {"extremes of all durations", stdmoduletest::Durations(kStdDurationAll, kStdMaxMin), {}},
      {"deviation per window", stdmoduletest::Durations(kStdDurationWindow, kStdDeviation, 20, 7), {}},
      {"extremes per window", stdmoduletest::Durations(kStdDurationWindow, kStdMaxMin, 25, 10), {}},
  };
  for (bool staged : {false, true}) {
    auto recording = stdmoduletest::EventRecording(Path("blocks"), sections, events,
                                                   {staged ? 10 : 0, staged ? epochs : std::vector<LONG>{}});
    ASSERT_TRUE(recording->IsWritten() && recording->Open(manager));
    for (const auto& c : cases) {
      if (!staged && c.analysis.nCountMode == kStdCountEpoch) continue;
      SCOPED_TRACE(testing::Message() << c.what << (staged ? ", staged" : ""));
      CTestStdModule whole;
      stdmoduletest::OnEvents(whole, c.analysis, c.selected);
      const Trend expected = stdmoduletest::Feed(manager, whole, 100000);
      ASSERT_EQ(expected.values.size(), 150u);
      for (UINT block : {1u, 7u, 60u}) {
        CTestStdModule fed;
        stdmoduletest::OnEvents(fed, c.analysis, c.selected);
        EXPECT_TRUE(stdmoduletest::Feed(manager, fed, block) == expected) << "blocks of " << block;
      }
    }
    manager.Close();
  }
  // Followed while it grows, opened again after every block of 7 records: every block reads the events
  // anew and computes the trend again from step 0 (a window's and a statistic's run shown).
  for (const auto& c : {cases[3], cases[7]}) {
    SCOPED_TRACE(c.what);
    auto whole = stdmoduletest::EventRecording(Path("whole"), sections, events);
    ASSERT_TRUE(whole->IsWritten() && whole->Open(manager));
    CTestStdModule reference;
    stdmoduletest::OnEvents(reference, c.analysis, c.selected);
    const Trend expected = stdmoduletest::Feed(manager, reference, 100000);
    auto growing = stdmoduletest::EventRecording(Path("growing"), sections, events, {}, 7);
    ASSERT_TRUE(growing->IsWritten() && growing->Open(manager));
    CTestStdModule followed;
    stdmoduletest::OnEvents(followed, c.analysis, c.selected);
    EXPECT_TRUE(stdmoduletest::Follow(manager, *growing, followed, 7) == expected);
  }
  EXPECT_TRUE(asserts.Units().empty());
}
