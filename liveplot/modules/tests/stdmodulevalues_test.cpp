// The standard module's value analyses over recordings written by the native writer: the statistics, a
// channel's windows after each window's end and its epochs on their own steps, the same arrays whatever the
// blocks, and an event property per event, per window and per staged epoch.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "assertcounter.h"
#include "platform/ui/testdriver.h"
#include "stdmodulefixture.h"
#include "testsupport/tempfolder.h"

using stdmoduletest::EventSpec;
using stdmoduletest::Trend;

namespace {

// Every sample of a second holds a value of its own, whole tenths from -20 to 19.9.
float Wave(UINT channel, LONG second, LONG sample) {
  return static_cast<float>(((second * 131 + sample * 7 + static_cast<LONG>(channel) * 50) % 400) - 200) / 10.0f;
}

// The statistic of the samples [first, first + count), computed here in the order they come: the mean as
// the sum in double precision over n, the deviation from the differences to it in single precision.
tagSTDRESULT StatisticOf(const std::vector<float>& samples, size_t first, size_t count, int statistic) {
  tagSTDRESULT result;
  double sum = 0, squares = 0;
  float high = samples[first], low = samples[first];
  for (size_t i = first; i < first + count; ++i) {
    sum += samples[i];
    high = std::max(high, samples[i]);
    low = std::min(low, samples[i]);
  }
  const double mean = sum / static_cast<double>(count);
  for (size_t i = first; i < first + count; ++i) {
    const double difference = static_cast<float>(samples[i] - mean);
    squares += difference * difference;
  }
  result.dValue = statistic == kStdMean ? mean : std::sqrt(squares / static_cast<double>(count));
  result.pair = {high, low};
  return result;
}

// What a step holds for a statistic's result.
void ExpectResult(const Trend& trend, UINT step, int statistic, const tagSTDRESULT& result) {
  if (statistic == kStdMaxMin)
    EXPECT_EQ(trend.pairs[step], result.pair) << step;
  else
    EXPECT_EQ(trend.values[step], result.dValue) << step;
}

// A step holding a marker (the gap marker in the minimum of a pair, the no-value marker in both).
void ExpectMarker(const Trend& trend, UINT step, bool pairs, double marker) {
  if (pairs) {
    EXPECT_EQ(trend.pairs[step].dMin, marker) << step;
    if (marker == kNoValueMarker) {
      EXPECT_EQ(trend.pairs[step].dMax, marker) << step;
    }
  } else {
    EXPECT_EQ(trend.values[step], marker) << step;
  }
}

}  // namespace

class StdModuleValuesTest : public stdmoduletest::RecordingTest {
 protected:
  StdModuleValuesTest() : RecordingTest("liveplot-stdmodule-values") {}
  // C3's samples of the recording open in the manager, all records read at once.
  std::vector<float> SamplesOfC3() {
    const UINT records = manager.GetNumRecordsAvailable();
    const int montage = 0, channel = 0, withTime = 0;
    manager.UpdateSections(records);
    EXPECT_EQ(manager.ReadBlock(&montage, &channel, &withTime, 1, 0, records), 1);
    float* samples = nullptr;
    UINT count = 0;
    manager.GetChannelSamples(0, 0, 0, records, &samples, &count);
    return std::vector<float>(samples, samples + count);
  }

  wbtest::AssertCounter asserts;
};

TEST_F(StdModuleValuesTest, TheStatisticsOfNoNumberAndOfSome) {
  const float none[1] = {0};
  const float four[] = {1, 2, 3, 4};
  const float three[] = {3, -1, 7};
  const struct {
    const char* what;
    int statistic;
    const float* x;
    size_t n;
    double value;
    tagMAXMIN pair;
  } cases[] = {{"mean of none", kStdMean, none, 0, 0, {0, 0}},
               {"extremes of none", kStdMaxMin, none, 0, 0, {0, 0}},
               {"deviation of none", kStdDeviation, none, 0, 0, {0, 0}},
               {"mean of 1 to 4", kStdMean, four, 4, 2.5, {0, 0}},
               {"deviation of 1 to 4", kStdDeviation, four, 4, std::sqrt(1.25), {0, 0}},
               {"extremes of 3, -1, 7", kStdMaxMin, three, 3, 0, {7, -1}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    tagSTDRESULT result;
    result.dValue = 99;
    ASSERT_TRUE(ComputeStdStatistic(c.statistic, c.x, c.n, &result));
    EXPECT_EQ(result.dValue, c.value);
    EXPECT_EQ(result.pair, c.pair);
    // Split anywhere, the numbers give the same result.
    for (size_t split = 0; split <= c.n; ++split) {
      tagSTDRESULT parts;
      ASSERT_TRUE(ComputeStdStatistic(c.statistic, std::span<const float>(c.x, split),
                                      std::span<const float>(c.x + split, c.n - split), &parts));
      EXPECT_EQ(parts.dValue, result.dValue) << split;
      EXPECT_EQ(parts.pair, result.pair) << split;
    }
  }
  tagSTDRESULT result;
  EXPECT_FALSE(ComputeStdStatistic(3, four, 4, &result));
  EXPECT_FALSE(ComputeStdStatistic(-1, four, 4, &result));
}

TEST_F(StdModuleValuesTest, AChannelWindowShowsOnTheStepsAfterItsEnd) {
  // 40 s, a pause of 30 s, 25 s: steps 0 to 39, a gap to 69, steps 70 to 94; windows of 10 s every 5 s.
  auto recording = stdmoduletest::EventRecording(Path("windows"), {{40, 30}, {25, 0}}, {}, {}, -1, &Wave);
  ASSERT_TRUE(recording->IsWritten() && recording->Open(manager));
  const std::vector<float> samples = SamplesOfC3();
  ASSERT_EQ(samples.size(), 65u * 256);
  for (int statistic : {kStdMean, kStdMaxMin, kStdDeviation}) {
    SCOPED_TRACE(statistic);
    const tagSTDANALYSIS analysis = stdmoduletest::Values(kStdValueWindow, statistic, 10, 5);
    CTestStdModule whole;
    stdmoduletest::OnChannel(whole, analysis);
    const Trend trend = stdmoduletest::Feed(manager, whole, 100000);
    ASSERT_EQ(trend.values.size(), 95u);
    const bool pairs = statistic == kStdMaxMin;
    for (UINT step = 0; step < 95; ++step) {
      if (step >= 40 && step < 70) {
        ExpectMarker(trend, step, pairs, kGapMarker);
        continue;
      }
      // The section's start in steps and in samples.
      const UINT s = step < 40 ? 0 : 70;
      const size_t h = step < 40 ? 0 : 40 * 256;
      if (step < s + 10) {
        ExpectMarker(trend, step, pairs, kNoValueMarker);
        continue;
      }
      // Step k shows window j = (k - s - 10) / 5, the samples from h + 1280 j on.
      const size_t j = (step - s - 10) / 5;
      ExpectResult(trend, step, statistic, StatisticOf(samples, h + 1280 * j, 2560, statistic));
    }
    if (statistic == kStdMean) {
      EXPECT_EQ(trend.values[10], StatisticOf(samples, 0, 2560, kStdMean).dValue);
      EXPECT_EQ(trend.values[15], StatisticOf(samples, 1280, 2560, kStdMean).dValue);
      EXPECT_NE(trend.values[14], trend.values[15]);
    }
    // In blocks of any size, a window spanning blocks takes its samples in order.
    for (UINT block : {1u, 7u, 60u}) {
      CTestStdModule fed;
      stdmoduletest::OnChannel(fed, analysis);
      EXPECT_TRUE(stdmoduletest::Feed(manager, fed, block) == trend) << "blocks of " << block;
      // The steps up to the last window whose steps are all written are final.
      EXPECT_EQ(fed.GetLastFinalStep(), 95u);
    }
  }
  EXPECT_TRUE(asserts.Units().empty());
}

TEST_F(StdModuleValuesTest, ChannelEpochsShowOnTheirOwnStepsAndTheLastOneAfterThem) {
  // Staged in items of 30 s whose group says epochs of 40 s: the section of 90 s holds the epochs [0, 40)
  // and [40, 80), and the steps after them show the second.
  const stdmoduletest::StagingSpec staging{40, {0, 30, 60}, 30};
  auto recording = stdmoduletest::EventRecording(Path("epochs"), {{90, 0}}, {}, staging, 30, &Wave);
  ASSERT_TRUE(recording->IsWritten() && recording->Open(manager));
  CTestStdModule module;
  stdmoduletest::OnChannel(module, stdmoduletest::Values(kStdValueEpoch, kStdMean));
  modulekit::KitWorkspace workspace(manager);
  workspace.Add(module);
  workspace.Bind();
  ASSERT_EQ(module.IsCompatible(), 1);
  ASSERT_TRUE(workspace.Prepare());
  // Before the first epoch is complete, every step shows 0.
  ASSERT_EQ(workspace.Pass(30), 30u);
  Trend trend = stdmoduletest::TrendOf(module);
  ASSERT_EQ(trend.values.size(), 30u);
  for (UINT step = 0; step < 30; ++step) EXPECT_EQ(trend.values[step], 0) << step;
  EXPECT_EQ(module.GetLastFinalStep(), 0u);
  for (int grown = 0; grown < 2; ++grown) {
    ASSERT_TRUE(recording->Grow(manager, 30));
    ASSERT_GT(workspace.Pass(30), 0u);
  }
  trend = stdmoduletest::TrendOf(module);
  ASSERT_EQ(trend.values.size(), 90u);
  const std::vector<float> samples = SamplesOfC3();
  const double first = StatisticOf(samples, 0, 40 * 256, kStdMean).dValue;
  const double second = StatisticOf(samples, 40 * 256, 40 * 256, kStdMean).dValue;
  ASSERT_NE(first, second);
  for (UINT step = 0; step < 90; ++step) EXPECT_EQ(trend.values[step], step < 40 ? first : second) << step;
  EXPECT_EQ(module.GetLastFinalStep(), 80u);
  EXPECT_TRUE(asserts.Units().empty());

  // Staged from 20 s on: the first section begins there, and until its first epoch is complete the
  // recording has none, while the blocks bring the samples its first epochs take.
  std::vector<LONG> later;
  for (LONG start = 20; start < 90; start += 10) later.push_back(start);
  auto staged = stdmoduletest::EventRecording(Path("later"), {{90, 0}}, {}, {10, later}, -1, &Wave);
  ASSERT_TRUE(staged->IsWritten() && staged->Open(manager));
  CTestStdModule whole;
  stdmoduletest::OnChannel(whole, stdmoduletest::Values(kStdValueEpoch, kStdDeviation));
  const Trend expected = stdmoduletest::Feed(manager, whole, 100000);
  ASSERT_EQ(expected.values.size(), 70u);
  const std::vector<float> stagedSamples = SamplesOfC3();
  EXPECT_EQ(expected.values[0], StatisticOf(stagedSamples, 20 * 256, 10 * 256, kStdDeviation).dValue);
  for (UINT block : {7u, 25u}) {
    CTestStdModule fed;
    stdmoduletest::OnChannel(fed, stdmoduletest::Values(kStdValueEpoch, kStdDeviation));
    EXPECT_TRUE(stdmoduletest::Feed(manager, fed, block) == expected) << "blocks of " << block;
  }

  // Without staging the epochs have no length: a failed precondition, and nothing computed.
  auto unstaged = stdmoduletest::EventRecording(Path("unstaged"), {{90, 0}}, {}, {}, -1, &Wave);
  ASSERT_TRUE(unstaged->IsWritten() && unstaged->Open(manager));
  CTestStdModule without;
  stdmoduletest::OnChannel(without, stdmoduletest::Values(kStdValueEpoch, kStdMean));
  without.Settings().bEpochFlag = 0;
  trend = stdmoduletest::Feed(manager, without, 100000);
  ASSERT_EQ(trend.values.size(), 90u);
  EXPECT_EQ(trend.values[50], 0);
  EXPECT_EQ(asserts.Units(), std::vector<std::string>{"StdModule"});
}

TEST_F(StdModuleValuesTest, PropertyValuesPerEventPerWindowAndPerEpoch) {
  // Events with the values 3, -1 and 7 in the first 20 s, none from 20 to 40 s, then 2.5 and 4.5; a section
  // of 200 s, staged in epochs of 20 s.
  auto valued = [](double second, const char* value) {
    return EventSpec{second, 1, "A", {{"Wert", value}}};
  };
  const std::vector<EventSpec> events = {valued(5, "3"), valued(8, "-1"), valued(12, "7"), valued(45, "2.5"),
                                         valued(52, "4.5")};
  std::vector<LONG> epochs;
  for (LONG start = 0; start < 200; start += 20) epochs.push_back(start);
  auto recording = stdmoduletest::EventRecording(Path("property"), {{200, 0}}, events, {20, epochs});
  ASSERT_TRUE(recording->IsWritten() && recording->Open(manager));
  // Tested for alarms two minutes behind the newest step: the last window is computed again with the
  // next block.
  auto trendOf = [&](const tagSTDANALYSIS& analysis, UINT final) {
    CTestStdModule module;
    stdmoduletest::OnProperty(module, analysis);
    const Trend trend = stdmoduletest::Feed(manager, module, 100000);
    EXPECT_EQ(module.IsCompatible(), 1);
    EXPECT_EQ(module.GetLastFinalStep(), final);
    return trend;
  };

  // Event by event: the value on the event's step, 0 elsewhere.
  const Trend individual = trendOf(stdmoduletest::Values(kStdValueIndividual), 80);
  ASSERT_EQ(individual.values.size(), 200u);
  for (UINT step = 0; step < 200; ++step) {
    double expected = 0;
    for (const EventSpec& e : events)
      if (static_cast<UINT>(e.second) == step) expected = std::atof(e.properties[0].second.GetString());
    EXPECT_EQ(individual.values[step], expected) << step;
  }

  // Windows of 20 s every 10 s: [0, 20) on steps 20 to 29, [10, 30) on 30 to 39, [20, 40) without events on
  // 40 to 49, [30, 50) on 50 to 59.
  const struct {
    int statistic;
    std::vector<double> values;  // steps 20, 30, 40, 50
    std::vector<tagMAXMIN> pairs;
  } windows[] = {{kStdMean, {3.0, 7, 0, 2.5}, {}},
                 {kStdMaxMin, {}, {{7, -1}, {7, 7}, {0, 0}, {2.5, 2.5}}},
                 {kStdDeviation, {std::sqrt(32.0 / 3), 0, 0, 0}, {}}};
  for (const auto& w : windows) {
    SCOPED_TRACE(w.statistic);
    const Trend trend = trendOf(stdmoduletest::Values(kStdValueWindow, w.statistic, 20, 10), 70);
    ASSERT_EQ(trend.values.size(), 200u);
    for (UINT step = 0; step < 60; ++step) {
      if (step < 20) {
        ExpectMarker(trend, step, w.statistic == kStdMaxMin, kNoValueMarker);
      } else if (w.statistic == kStdMaxMin) {
        EXPECT_EQ(trend.pairs[step], w.pairs[step / 10 - 2]) << step;
      } else {
        EXPECT_NEAR(trend.values[step], w.values[step / 10 - 2], 1e-6) << step;
      }
    }
  }

  // Per staged epoch: each complete epoch's statistic on its steps.
  const Trend perEpoch = trendOf(stdmoduletest::Values(kStdValueEpoch, kStdMaxMin), 80);
  ASSERT_EQ(perEpoch.pairs.size(), 200u);
  for (UINT step = 0; step < 200; ++step) {
    const tagMAXMIN expected = step < 20 ? tagMAXMIN{7, -1} : step >= 40 && step < 60 ? tagMAXMIN{4.5, 2.5} : tagMAXMIN{0, 0};
    EXPECT_EQ(perEpoch.pairs[step], expected) << step;
  }
  EXPECT_TRUE(asserts.Units().empty());
}
