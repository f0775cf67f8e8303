// The standard module's binding and calculation cycle over recordings written by the native writer: the
// source found again by name, blocks that bring no duration or nothing new, the pauses between sections in
// every event analysis, the step of an event, the values of event properties, and the same trend whatever
// the blocks the recording comes in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assertcounter.h"
#include "platform/ui/testdriver.h"
#include "sigfiletest.h"
#include "stdmodulefixture.h"
#include "testsupport/tempfolder.h"

using stdmoduletest::EventSpec;

class StdModuleCycleTest : public testing::Test {
 protected:
  // A stored open shows its note after a second: on a loaded machine it may, and needs the toolkit.
  static void SetUpTestSuite() { uitest::StartToolkit(); }
  testsupport::TempFolder folder{"liveplot-stdmodule-cycle"};
  wbtest::AssertCounter asserts;
  CSigFileManager manager;
};

TEST_F(StdModuleCycleTest, TheSourceIsFoundByItsName) {
  // The recording montage "Rec" (C3, C4, EKG, PRES, POS), the display montage "Bipolar" (C3-C4, C4-EKG); two
  // groups of the test's kind, the second named "Andere" with the default events C and A,
  // and an event with a property of the first.
  using nativerecording::ItemSpec;
  nativerecording::GroupSpec other = stdmoduletest::EventGroup({"C", "A"});
  other.name = "Andere";
  ItemSpec property{2, 256, 511, "B"};
  property.properties = {{"Stage", "Up"}};
  const std::string path = folder / "bound.sig";
  nativerecording::SignalSpec signal = sigfiletest::Signal();
  signal.montages.pop_back();
  ASSERT_TRUE(nativerecording::MakeRecording(path, 10, {sigfiletest::StartGroup(), sigfiletest::SectionGroup(),
                                                         stdmoduletest::EventGroup(), other},
                                             {sigfiletest::Event(0, 0, 0), property}, signal));
  ASSERT_EQ(manager.Open(FALSE, path.c_str(), FALSE), 1);

  const struct {
    const char* label;
    int compatible, montage, channel;
    const char* montageName;
  } channels[] = {{"C3-C4", 1, 1, 0, "Bipolar"}, {"C4-EKG", 1, 1, 1, "Bipolar"}, {"EKG", 1, 0, 2, "Rec"},
                  {"Fp1", 0, 2, 7, "Alt"}};
  for (const auto& c : channels) {
    SCOPED_TRACE(c.label);
    CTestStdModule module;
    module.SetDefaults();
    tagSTDSETTINGS& s = module.Settings();
    s.strChannelLabel = c.label;
    s.nMontageIndex = 2;
    s.nChannelIndex = 7;
    s.strMontageName = "Alt";
    module.SetSigFileManager(&manager);
    module.AttachToRecording();
    EXPECT_EQ(module.IsCompatible(), c.compatible);
    EXPECT_EQ(s.nMontageIndex, c.montage);
    EXPECT_EQ(s.nChannelIndex, c.channel);
    EXPECT_EQ(s.strMontageName, c.montageName);
  }

  const struct {
    const char* what;
    int dataType;
    const char* group;
    std::vector<CString> selected;
    const char* property;
    int compatible, groupIndex;
    std::vector<int> indexes;
    int propertyIndex;
  } groups[] = {
      {"events of the first group", kStdDataEvent, "Ereignisse", {"A", "C"}, "", 1, 0, {0, 2}, -1},
      {"all events", kStdDataEvent, "Ereignisse", {}, "", 1, 0, {}, -1},
      {"of the second group", kStdDataEvent, "Andere", {"A"}, "", 1, 1, {1}, -1},
      {"a second event no longer there", kStdDataEvent, "Ereignisse", {"A", "D"}, "", 0, -1, {-1, -1}, -1},
      {"a group no longer there", kStdDataEvent, "Fehlt", {}, "", 0, -1, {}, -1},
      {"a property, its key in another case", kStdDataProperty, "Ereignisse", {"B"}, "stage", 1, 0, {1}, 0},
      {"a property no longer there", kStdDataProperty, "Ereignisse", {"B"}, "Arousal", 0, -1, {-1}, -1},
  };
  for (const auto& g : groups) {
    SCOPED_TRACE(g.what);
    CTestStdModule module;
    module.SetDefaults();
    tagSTDSETTINGS& s = module.Settings();
    s.nDataType = g.dataType;
    s.SetGroupId(stdmoduletest::kGroupId);
    tagINDEXEDNAMES& selected = g.dataType == kStdDataEvent ? s.events : s.propertyEvents;
    (g.dataType == kStdDataEvent ? s.strEventGroupName : s.strPropertyGroupName) = g.group;
    selected.names = g.selected;
    selected.indexes.assign(g.selected.size(), -1);
    s.strPropertyName = g.property;
    module.SetSigFileManager(&manager);
    module.AttachToRecording();
    EXPECT_EQ(module.IsCompatible(), g.compatible);
    EXPECT_EQ(g.dataType == kStdDataEvent ? s.nEventGroupIndex : s.nPropertyGroupIndex, g.groupIndex);
    EXPECT_EQ(selected.indexes, g.indexes);
    EXPECT_EQ(s.nPropertyIndex, g.propertyIndex);
  }

  // A module that needs sleep staging does not fit a recording without it, whatever its source.
  CTestStdModule staged;
  stdmoduletest::OnEvents(staged, stdmoduletest::Count(kStdCountEpoch), {"A"});
  staged.SetSigFileManager(&manager);
  staged.AttachToRecording();
  EXPECT_EQ(staged.IsCompatible(), 0);
  staged.Settings().bEpochFlag = 0;
  staged.AttachToRecording();
  EXPECT_EQ(staged.IsCompatible(), 1);
  EXPECT_TRUE(asserts.Units().empty());
}

TEST_F(StdModuleCycleTest, BlocksWithoutDurationOrWithNothingNewComputeNothing) {
  auto recording = stdmoduletest::EventRecording(folder / "idle.sig", {{40, 0}}, {{10, 2, "A"}, {20, 3, "B"}});
  ASSERT_TRUE(recording->IsWritten() && recording->Open(manager));
  CTestStdModule module;
  stdmoduletest::OnEvents(module, stdmoduletest::Count(kStdCountTotal));
  module.SetSigFileManager(&manager);
  module.AttachToRecording();
  ASSERT_EQ(module.InitCalculation(), 1);

  // The sections of no records: a duration of 0. The block sets the processed end, nothing more.
  manager.UpdateSections(0);
  modulekit::KitWorkspace::OnWorker([&] { module.ProcessBlock(5, 3); });
  EXPECT_EQ(module.GetCalcState(), 1);
  EXPECT_EQ(module.GetProcessedEnd(), 8u);
  EXPECT_EQ(module.GetDataLength(), 0);
  EXPECT_EQ(module.Values().GetSize(), 0u);
  modulekit::KitWorkspace::OnWorker([&] { module.ProcessBlock(8, 2); });
  EXPECT_EQ(module.GetProcessedEnd(), 10u);
  EXPECT_EQ(module.Values().GetSize(), 0u);

  // Every record once, then a block that ends where the last one did, and one of no records.
  module.SetCalcState(0);
  const stdmoduletest::Trend trend = stdmoduletest::Feed(manager, module, 7);
  ASSERT_EQ(trend.values.size(), 40u);
  ASSERT_EQ(trend.values[25], 2);
  for (UINT first : {33u, 40u}) {
    modulekit::KitWorkspace::OnWorker([&] { module.ProcessBlock(first, 40 - first); });
    EXPECT_EQ(module.GetCalcState(), 2) << first;
    EXPECT_EQ(module.GetProcessedEnd(), 40u);
    EXPECT_TRUE(stdmoduletest::TrendOf(module) == trend);
  }
  EXPECT_TRUE(asserts.Units().empty());
}

TEST_F(StdModuleCycleTest, APauseBetweenSectionsIsAGapInEveryAnalysis) {
  using namespace stdmoduletest;
  // 40 s, a pause of 30 s, 20 s; staged in epochs of 10 s; events in both sections, two in one second.
  const std::vector<modulekit::SectionSpec> sections = {{40, 30}, {20, 0}};
  auto recording = EventRecording(folder / "pause.sig", sections,
                                  {{3, 2, "A"}, {12, 1, "B"}, {12, 4, "A"}, {35, 3, "C"}, {72, 2, "A"}, {81, 5, "B"}},
                                  {10, {0, 10, 20, 30, 40, 50}});
  ASSERT_TRUE(recording->IsWritten() && recording->Open(manager));
  const struct {
    const char* what;
    tagSTDANALYSIS analysis;
  } cases[] = {
      {"presence", Presence()},
      {"total count", Count(kStdCountTotal)},
      {"average count", Count(kStdCountAverage, kStdPerMinute)},
      {"count per window", Count(kStdCountWindow, -1, 10, 5)},
      {"count per epoch", Count(kStdCountEpoch)},
      {"single durations", Durations(kStdDurationSingle)},
      {"mean of all durations", Durations(kStdDurationAll, kStdMean)},
      {"extremes of all durations", Durations(kStdDurationAll, kStdMaxMin)},
      {"deviation of all durations", Durations(kStdDurationAll, kStdDeviation)},
      {"mean durations per window", Durations(kStdDurationWindow, kStdMean, 10, 5)},
      {"extremes per window", Durations(kStdDurationWindow, kStdMaxMin, 10, 5)},
      {"deviation per window", Durations(kStdDurationWindow, kStdDeviation, 10, 5)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CTestStdModule module;
    OnEvents(module, c.analysis);
    const Trend trend = Feed(manager, module, 7);
    ASSERT_EQ(trend.values.size(), 90u);
    const bool pairs = module.UsesPairs();
    const double gap = c.analysis.nAnalysisType == kStdPresence ? -1.0 : kGapMarker;
    for (UINT step = 39; step <= 70; ++step) {
      const double value = pairs ? trend.pairs[step].dMin : trend.values[step];
      EXPECT_EQ(value == gap, step >= 40 && step < 70) << step;
    }
  }
  EXPECT_TRUE(asserts.Units().empty());
}

TEST_F(StdModuleCycleTest, AnEventCountsAtTheNearestSecond) {
  const struct {
    double second;
    UINT step;
  } cases[] = {{12.5, 13}, {12.499, 12}, {0.4, 0}, {29.75, 30}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.second);
    auto recording = stdmoduletest::EventRecording(folder / ("nearest" + std::to_string(c.step) + ".sig"), {{40, 0}},
                                                   {{c.second, 1, "A"}});
    ASSERT_TRUE(recording->IsWritten() && recording->Open(manager));
    CTestStdModule module;
    stdmoduletest::OnEvents(module, stdmoduletest::Presence());
    const stdmoduletest::Trend trend = stdmoduletest::Feed(manager, module, 40);
    ASSERT_EQ(trend.values.size(), 40u);
    for (UINT step = 0; step < 40; ++step) EXPECT_EQ(trend.values[step], step == c.step ? 1 : 0) << step;
    manager.Close();
  }
}

TEST_F(StdModuleCycleTest, PropertyTextsGiveTheirValues) {
  const struct {
    const char* text;
    double value;
  } cases[] = {{"Up", 1},     {"Down", -1},          {"Unknown", 0},       {"ActiveWake", 1}, {"QuietWake", 2},
               {"Desynchronized", 3}, {"Phasic", 4}, {"SlowWaveSleep", 5}, {"None", 6},       {"7.5", 7.5},
               {"abc", 0},    {"-2.25e1", -22.5},    {"", 0},              {"up", 0}};
  std::vector<EventSpec> events;
  for (size_t i = 0; i < std::size(cases); ++i)
    events.push_back({2.0 + static_cast<double>(i), 1, "A", {{"Stage", cases[i].text}}});
  auto recording = stdmoduletest::EventRecording(folder / "property.sig", {{40, 0}}, events);
  ASSERT_TRUE(recording->IsWritten() && recording->Open(manager));
  CTestStdModule module;
  module.SetDefaults();
  tagSTDSETTINGS& s = module.Settings();
  s.nDataType = kStdDataProperty;
  s.SetGroupId(stdmoduletest::kGroupId);
  s.strPropertyGroupName = stdmoduletest::kGroupName;
  s.strPropertyName = "Stage";
  s.analysis.nAnalysisType = kStdValue;
  s.analysis.nValueMode = kStdValueIndividual;
  // Each event's value shows on its step, 0 on the steps without one.
  const stdmoduletest::Trend trend = stdmoduletest::Feed(manager, module, 40);
  ASSERT_EQ(module.IsCompatible(), 1);
  ASSERT_EQ(trend.values.size(), 40u);
  for (UINT step = 0; step < 40; ++step) {
    const size_t i = step - 2;
    EXPECT_EQ(trend.values[step], step >= 2 && i < std::size(cases) ? cases[i].value : 0.0)
        << (step >= 2 && i < std::size(cases) ? cases[i].text : "") << " at " << step;
  }
  EXPECT_TRUE(asserts.Units().empty());
}
