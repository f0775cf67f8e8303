// The heart-rate calculation at 200 Hz over sections written by hand, with the beats the beat-detector
// stand-in reports from a script: the windows and where their rates are shown, the R-R exclusion, the
// beats' final limit, epochs, sections and blocks of any size.
#include "liveplot/modules/heartratecalc.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "assertcounter.h"
#include "beatstandin.h"
#include "liveplot/modules/beatdetector.h"
#include "liveplot/workspace/sigfilemanager.h"

namespace {

constexpr UINT kHz = 200;

struct Section {
  UINT seconds;
  UINT pause;
};

}  // namespace

class HeartRateCalcTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(standIn.IsReady()); }
  // A detector run at 200 Hz, one record a second.
  IBeatDetector* Detector() {
    IBeatDetector* detector = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_BeatDetector, nullptr, CLSCTX_INPROC_SERVER, __uuidof(IBeatDetector),
                               reinterpret_cast<void**>(&detector)),
              S_OK);
    if (!detector) return nullptr;
    beatblock::Parameters p;
    p.rate = p.perRecord = p.recordSamples = p.baseFrequency = kHz;
    p.a = 12.0f;
    p.b = 0.66f;
    p.c = 0.1f;
    p.detectorSwitch = 1;
    p.unitFactor = 1.0f;
    BYTE block[beatblock::kParameterBytes];
    beatblock::WriteParameters(block, p);
    EXPECT_EQ(detector->SetParameters(block), S_OK);
    detector->Start(0);
    m_detectors.emplace_back(detector);
    return detector;
  }

  // The sections as the recording accessor lends them when `records` records were read: each section's
  // samples and times, the last one cut at the records read.
  void Sections(const std::vector<Section>& sections, UINT records, CStepSections& steps) {
    m_times.clear();
    std::vector<tagSECTION> list;
    UINT record = 0;
    double second = 0;
    for (const Section& s : sections) {
      if (record >= records) break;
      const UINT end = std::min(record + s.seconds, records);
      m_times.push_back(std::make_unique<CSDateTime>(Start() + CSTimeSpan(second)));
      m_times.push_back(std::make_unique<CSDateTime>(Start() + CSTimeSpan(second + (end - record))));
      list.push_back({m_times[m_times.size() - 2].get(), m_times.back().get(), record * kHz, end * kHz - 1});
      record += s.seconds;
      second += s.seconds + s.pause;
    }
    steps.Build(list.data(), static_cast<int>(list.size()));
  }
  static CSDateTime Start() { return CSDateTime(2021, 3, 1, 22, 0, 0, 0); }

  // Runs the calculation over the sections in blocks of `block` records; the values of every second.
  std::vector<double> Run(CHeartRateCalc& calc, const std::vector<Section>& sections, UINT block, UINT a = 60,
                          UINT b = 60, bool epochs = false, bool exclude = false) {
    IBeatDetector* detector = Detector();
    if (!detector || !calc.Start(kHz, kHz, a, b, epochs, exclude)) return {};
    UINT total = 0, seconds = 0;
    for (const Section& s : sections) {
      total += s.seconds;
      seconds += s.seconds + s.pause;
    }
    std::vector<float> samples(kHz, 0.0f);
    CStepArray<double> values;
    values.Grow(seconds, 0, 0.0);
    for (UINT first = 0; first < total; first += block) {
      const UINT count = std::min(block, total - first);
      std::vector<tagCHANREC> records(count);
      for (UINT r = 0; r < count; ++r)
        records[r] = {Start() + CSTimeSpan(static_cast<double>(first + r)), samples.data()};
      calc.CollectBeats(*detector, records.data(), count, first, first + count);
      CStepSections steps;
      Sections(sections, first + count, steps);
      m_written = calc.Pass(steps, values, seconds);
      m_writtenByBlock.push_back(m_written);
      calc.EndBlock();
    }
    std::vector<double> out;
    for (UINT s = 0; s < seconds; ++s) out.push_back(values.Get(s));
    return out;
  }
  // Beats every `interval` samples from `first` up to `end`.
  static std::vector<uint32_t> Every(uint32_t interval, uint32_t first, uint32_t end) {
    std::vector<uint32_t> beats;
    for (uint32_t s = first; s < end; s += interval) beats.push_back(s);
    return beats;
  }

  modulekit::BeatStandIn standIn;
  wbtest::AssertCounter asserts;
  UINT m_written = 0;
  std::vector<UINT> m_writtenByBlock;  // what each block's pass gave as written

 private:
  struct Releaser {
    void operator()(IBeatDetector* d) const { d->Release(); }
  };
  std::vector<std::unique_ptr<IBeatDetector, Releaser>> m_detectors;
  std::vector<std::unique_ptr<CSDateTime>> m_times;
};

TEST_F(HeartRateCalcTest, ATimeWindowsRateIsShownAfterIt) {
  struct Case {
    const char* name;
    std::vector<uint32_t> beats;
    double first, second;  // the rates of windows 0 and 1
  } cases[] = {
      {"a beat a second", Every(200, 0, 240 * kHz), 60, 60},
      // The mean interval of 200 samples gives 60; a window with fewer than two beats gives 0.
      {"four beats", {0, 200, 400, 600}, 60, 0},
      {"two rates", [] {
         std::vector<uint32_t> b = Every(200, 0, 12000);
         for (uint32_t s = 12000; s < 48000; s += 100) b.push_back(s);
         return b;
       }(), 60, 120},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    standIn.Script(c.beats);
    CHeartRateCalc calc;
    const std::vector<double> values = Run(calc, {{240, 0}}, 240);
    ASSERT_EQ(values.size(), 240u);
    // Window 0 covers samples 0 to 11999 and is shown over seconds 60 to 119, window 1 (12000 to 23999)
    // over 120 to 179; the first 60 seconds have no value.
    for (UINT s = 0; s < 60; ++s) EXPECT_EQ(values[s], kNoValueMarker) << s;
    for (UINT s = 60; s < 120; ++s) EXPECT_DOUBLE_EQ(values[s], c.first) << s;
    for (UINT s = 120; s < 180; ++s) EXPECT_DOUBLE_EQ(values[s], c.second) << s;
    EXPECT_EQ(m_written, 240u);
  }
  EXPECT_TRUE(asserts.Units().empty());
}

TEST_F(HeartRateCalcTest, TheExclusionBoundsHoldDuringTheFirstTwentyIntervals) {
  tagRRSTATS stats;
  stats.Start(kHz);
  EXPECT_EQ(stats.lower, 80u);
  EXPECT_EQ(stats.upper, 400u);
  struct Case {
    UINT interval;
    bool accepted;
  } cases[] = {{80, false}, {81, true}, {399, true}, {400, false}, {79, false}, {200, true}};
  for (const Case& c : cases) EXPECT_EQ(stats.Accept(c.interval), c.accepted) << c.interval;
  EXPECT_EQ(stats.count, 3u);
  // From the 21st on, within a quarter of either mean (194 samples): 100 lies within the bounds and is
  // rejected now.
  for (int i = 0; i < 17; ++i) ASSERT_TRUE(stats.Accept(200));
  EXPECT_TRUE(stats.Accept(230));
  EXPECT_FALSE(stats.Accept(100));
  EXPECT_EQ(stats.count, 21u);
}

TEST_F(HeartRateCalcTest, AnExtraDetectionIsLeftOutWithTheExclusion) {
  // Window 0 establishes intervals of 200 samples; in window 1 every beat has an extra detection halfway.
  std::vector<uint32_t> beats = Every(200, 0, 12000);
  for (uint32_t s = 12000; s < 36000; s += 200) {
    beats.push_back(s);
    beats.push_back(s + 100);
  }
  standIn.Script(beats);
  for (bool exclude : {true, false}) {
    SCOPED_TRACE(exclude);
    CHeartRateCalc calc;
    const std::vector<double> values = Run(calc, {{180, 0}}, 180, 60, 60, false, exclude);
    ASSERT_EQ(values.size(), 180u);
    EXPECT_DOUBLE_EQ(values[60], 60);
    // Each extra beat gives 100 samples, rejected: the next beat is measured from the last accepted one.
    EXPECT_DOUBLE_EQ(values[120], exclude ? 60 : 120);
  }
}

TEST_F(HeartRateCalcTest, BlocksOfAnySizeGiveTheSameRates) {
  // Irregular intervals, some implausible, over two sections with a pause: the exclusion's statistics
  // change only with definitive windows.
  std::vector<uint32_t> beats;
  uint32_t at = 37;
  for (unsigned i = 0; at < 600 * kHz; ++i) {
    beats.push_back(at);
    at += 150 + (i * 7919u) % 120 + (i % 13 == 0 ? 300 : 0) - (i % 17 == 0 ? 90 : 0);
  }
  standIn.Script(beats);
  for (bool epochs : {false, true}) {
    SCOPED_TRACE(epochs);
    const UINT a = epochs ? 30 : 60, b = epochs ? 30 : 20;
    CHeartRateCalc whole;
    const std::vector<double> once = Run(whole, {{290, 70}, {310, 0}}, 600, a, b, epochs, true);
    ASSERT_EQ(once.size(), 670u);
    EXPECT_GT(whole.GetStatistics().count, 100u);
    for (UINT block : {1u, 7u, 60u}) {
      SCOPED_TRACE(block);
      CHeartRateCalc calc;
      EXPECT_EQ(Run(calc, {{290, 70}, {310, 0}}, block, a, b, epochs, true), once);
      EXPECT_EQ(calc.GetStatistics().count, whole.GetStatistics().count);
    }
  }
}

TEST_F(HeartRateCalcTest, SectionsStartTheirOwnWindows) {
  // Two sections 60 s apart; beats a second in the first, every 0.75 s in the second.
  std::vector<uint32_t> beats = Every(200, 0, 120 * kHz);
  for (uint32_t s = 120 * kHz; s < 300 * kHz; s += 150) beats.push_back(s);
  standIn.Script(beats);
  CHeartRateCalc calc;
  const std::vector<double> values = Run(calc, {{120, 60}, {180, 0}}, 13);
  ASSERT_EQ(values.size(), 360u);
  for (UINT s = 0; s < 60; ++s) EXPECT_EQ(values[s], kNoValueMarker) << s;
  for (UINT s = 60; s < 120; ++s) EXPECT_DOUBLE_EQ(values[s], 60) << s;
  for (UINT s = 120; s < 180; ++s) EXPECT_EQ(values[s], kGapMarker) << s;
  // The second section's windows start at its own first sample (24000): its first 60 s show no value.
  for (UINT s = 180; s < 240; ++s) EXPECT_EQ(values[s], kNoValueMarker) << s;
  for (UINT s = 240; s < 360; ++s) EXPECT_DOUBLE_EQ(values[s], 80) << s;

  // A block that reaches only a second into the second section has no final beat there yet: the pass ends
  // at the section's start, not at its data end, so that no second without a rate counts as written (the
  // alarms would take its 0 for a rate).
  std::vector<uint32_t> later = Every(200, 0, 120 * kHz);
  for (uint32_t s = 122 * kHz; s < 300 * kHz; s += 150) later.push_back(s);
  standIn.Script(later);
  m_writtenByBlock.clear();
  CHeartRateCalc resumed;
  ASSERT_EQ(Run(resumed, {{120, 60}, {180, 0}}, 121).size(), 360u);
  ASSERT_EQ(m_writtenByBlock.size(), 3u);
  EXPECT_EQ(m_writtenByBlock[0], 180u);
}

TEST_F(HeartRateCalcTest, AnEpochsRateCoversItsOwnSeconds) {
  std::vector<uint32_t> beats = Every(200, 0, 30 * kHz);
  for (uint32_t s = 30 * kHz; s < 100 * kHz; s += 100) beats.push_back(s);
  standIn.Script(beats);
  CHeartRateCalc calc;
  const std::vector<double> values = Run(calc, {{100, 0}}, 10, 30, 30, true);
  ASSERT_EQ(values.size(), 100u);
  for (UINT s = 0; s < 30; ++s) EXPECT_DOUBLE_EQ(values[s], 60) << s;
  for (UINT s = 30; s < 90; ++s) EXPECT_DOUBLE_EQ(values[s], 120) << s;
  // The seconds after the last complete epoch show the last rate computed; the pass ends at the pending
  // epoch's start.
  for (UINT s = 90; s < 100; ++s) EXPECT_DOUBLE_EQ(values[s], 120) << s;
  EXPECT_EQ(m_written, 90u);
  // Before its first complete epoch a section shows 0.
  CHeartRateCalc early;
  const std::vector<double> first = Run(early, {{20, 0}}, 20, 30, 30, true);
  ASSERT_EQ(first.size(), 20u);
  for (UINT s = 0; s < 20; ++s) EXPECT_EQ(first[s], 0.0) << s;
}

TEST_F(HeartRateCalcTest, BeatsBecomeFinalThreeSecondsAfterTheBlock) {
  IBeatDetector* detector = nullptr;
  std::vector<float> samples(kHz, 0.0f);
  auto collect = [&](CHeartRateCalc& calc, UINT first, UINT count) {
    std::vector<tagCHANREC> records(count);
    for (UINT r = 0; r < count; ++r)
      records[r] = {Start() + CSTimeSpan(static_cast<double>(first + r)), samples.data()};
    return calc.CollectBeats(*detector, records.data(), count, first, first + count);
  };
  auto flags = [](const CHeartRateCalc& calc, unsigned long long from, unsigned long long to) {
    int set = 0;
    for (unsigned long long s = from; s < to; ++s) set += calc.GetFlag(s);
    return set;
  };
  {
    // A beat in the last three seconds of a block is final when it was reported; without a beat the limit
    // is the block's end less three seconds.
    standIn.Script({500, 1500});
    detector = Detector();
    CHeartRateCalc calc;
    ASSERT_TRUE(calc.Start(kHz, kHz, 60, 60, false, false));
    ASSERT_TRUE(collect(calc, 0, 10));
    EXPECT_EQ(calc.GetStopIx(), 1500);
    EXPECT_EQ(calc.GetFlag(500) + calc.GetFlag(1500), 2);
    calc.EndBlock();
    ASSERT_TRUE(collect(calc, 10, 10));
    EXPECT_EQ(calc.GetStopIx(), 20 * 200 - 600);
    calc.EndBlock();
    EXPECT_EQ(calc.GetStartIx(), 3401u);
  }
  {
    // Beats reported 6 s late: those whose first unfinished flag moved past them fall out; a code that is
    // no beat is ignored; codes 1 and 5 are beats.
    standIn.Script({100, 700, 2300, 2350, 2600}, {1, 5, 1, 2, 1}, 1200);
    detector = Detector();
    CHeartRateCalc calc;
    ASSERT_TRUE(calc.Start(kHz, kHz, 60, 60, false, false));
    ASSERT_TRUE(collect(calc, 0, 5));
    EXPECT_EQ(calc.GetStopIx(), 400);
    calc.EndBlock();
    ASSERT_TRUE(collect(calc, 5, 10));
    EXPECT_EQ(calc.GetStopIx(), 2400);
    EXPECT_EQ(flags(calc, 401, 2401), 1);
    EXPECT_EQ(calc.GetFlag(700), 1);
    calc.EndBlock();
    ASSERT_TRUE(collect(calc, 15, 10));
    EXPECT_EQ(calc.GetStopIx(), 4400);
    EXPECT_EQ(flags(calc, 2401, 4401), 1);
    EXPECT_EQ(calc.GetFlag(2600), 1);
  }
  {
    // A beat reported before its record, beyond the flags the block needs, is ignored.
    standIn.Script({400, 2500}, {}, static_cast<uint32_t>(-1800));
    detector = Detector();
    CHeartRateCalc calc;
    ASSERT_TRUE(calc.Start(kHz, kHz, 60, 60, false, false));
    ASSERT_TRUE(collect(calc, 0, 5));
    EXPECT_EQ(calc.GetFlagCapacity(), 1000u);
    EXPECT_EQ(flags(calc, 0, 1000), 1);
    EXPECT_EQ(calc.GetFlag(400), 1);
    EXPECT_EQ(calc.GetStopIx(), 400);
  }
  {
    // A refused record ends the block's collection: no flag becomes final in it.
    standIn.Script(Every(200, 0, 8000));
    standIn.Fail(0, 0, 12);
    detector = Detector();
    CHeartRateCalc calc;
    ASSERT_TRUE(calc.Start(kHz, kHz, 60, 60, false, false));
    ASSERT_TRUE(collect(calc, 0, 10));
    EXPECT_EQ(calc.GetStopIx(), 1800);
    calc.EndBlock();
    EXPECT_FALSE(collect(calc, 10, 10));
    EXPECT_EQ(calc.GetStopIx(), 1800);
    calc.EndBlock();
    EXPECT_EQ(calc.GetStartIx(), 1801u);
    standIn.Fail(0, 0, -1);
  }
}
