// The spectral function module over recordings written through the signal-file layer: its fill length and
// event values, its trend laid over the sections in blocks of any size and while the recording grows, the
// walk over the status items, its alarms, its binding to the group's property keys, its settings dialog,
// its settings record, its texts and its graph windows.
#include "liveplot/modules/dedmodulewavepower.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "assertcounter.h"
#include "kitmodule.h"
#include "liveplot/graphs/digitalbasewnd.h"
#include "liveplot/graphs/liveplotwnd.h"
#include "modulekit.h"
#include "platform/base/archive.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/window.h"
#include "wavepowerrecord.h"
#include "testsupport/tempfolder.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"

namespace {

using modulekit::SectionSpec;
using Powers = std::vector<std::pair<CString, CString>>;

constexpr char kSpfGroup[] = "Spektrum";
// A duration of 10 s at 256 Hz, and of 30 s.
constexpr LONG kSpfTenSeconds = 2560;
constexpr LONG kSpfThirtySeconds = 7680;
// The power keys in the order the events carry them; the group's keys are "Duration" and then these.
const char* const kSpfKeys[] = {"Delta", "Theta", "Alpha", "Beta"};
int SpfKeyIndex(const CString& key) {
  for (int k = 0; k < 4; ++k)
    if (key == kSpfKeys[k]) return k + 1;
  return -1;
}

// An event of a spectral group (group 2 is the first of the test's groups): the section it lies in, the
// second of the section at which its value starts (its begin less half its duration lies on that second's
// first sample), its duration in samples and its power texts.
struct SpfEvent {
  size_t section;
  LONG second;
  LONG duration;
  Powers powers;
  int group = 2;
};

std::vector<nativerecording::ItemSpec> SpfItems(const std::vector<SectionSpec>& sections, const std::vector<SpfEvent>& events) {
  std::vector<nativerecording::ItemSpec> items;
  for (const SpfEvent& e : events) {
    LONG first = 0;
    for (size_t k = 0; k < e.section; ++k) first += sections[k].seconds;
    const LONG begin = (first + e.second) * modulekit::kSamplesRecord + e.duration / 2;
    nativerecording::ItemSpec item{e.group, begin, begin, ""};
    item.properties = {{"Duration", std::to_string(e.duration).c_str()}};
    item.properties.insert(item.properties.end(), e.powers.begin(), e.powers.end());
    items.push_back(item);
  }
  return items;
}

// Powers whose Alpha is the text of a number, the other keys 1.
Powers AlphaOf(double alpha) {
  CString text;
  text.Format("%g", alpha);
  return {{"Delta", "1"}, {"Theta", "1"}, {"Alpha", text}, {"Beta", "1"}};
}

nativerecording::GroupSpec SpfGroupSpec(const char* name, const char* id = kSpectralGroupId) { return {id, name, 3, 0, 7, 1}; }

// What the dialog answers: the group "Spektrum", wave 1 (and wave 2 when given) of those keys, a line.
tagSPECTRALANSWERS SpfAnswers(std::vector<CString> wave1 = {"Alpha"}, std::vector<CString> wave2 = {}) {
  tagSPECTRALANSWERS a;
  a.strGraphName = "Alpha";
  a.nEventGroup = 2;
  a.strEventGroupName = kSpfGroup;
  a.bSingleWaveform = wave2.empty() ? 1 : 0;
  for (const CString& key : wave1) {
    a.wave1.indexes.push_back(SpfKeyIndex(key));
    a.wave1.names.push_back(key);
  }
  for (const CString& key : wave2) {
    a.wave2.indexes.push_back(SpfKeyIndex(key));
    a.wave2.names.push_back(key);
  }
  a.crColor = RGB(0, 96, 0);
  a.strYUnit = "uV\xB2";
  a.nDisplayType = kSpectralLine;
  a.dLineYMin = 0;
  a.dLineYMax = 50;
  return a;
}

}  // namespace

class SpectralModuleTest : public testing::Test {
 protected:
  // A stored open shows its note after a second: on a loaded machine it may, and needs the toolkit.
  static void SetUpTestSuite() { uitest::StartToolkit(); }

  // A recording of the sections with the spectral group "Spektrum" (group 2) and the events; `records` of
  // its records written (all with -1).
  std::unique_ptr<modulekit::KitRecording> Record(const std::string& name, const std::vector<SectionSpec>& sections,
                                                  const std::vector<SpfEvent>& events, LONG records = -1,
                                                  std::vector<nativerecording::GroupSpec> groups = {SpfGroupSpec(kSpfGroup)}) {
    auto recording = std::make_unique<modulekit::KitRecording>(folder / name, sections, modulekit::PerSecond({}), records,
                                                               groups, SpfItems(sections, events));
    EXPECT_TRUE(recording->IsWritten());
    EXPECT_TRUE(recording->Open(manager));
    return recording;
  }
  static void Configure(CDedModuleSpectral& module, const tagSPECTRALANSWERS& answers, int power = kSpectralPower,
                        int combination = kSpectralSum) {
    modulekit::DialogScript<CModDlgSpectral> dialog;
    dialog.answers = answers;
    dialog.answers.nPowerMeasure = power;
    dialog.answers.nCombination = combination;
    module.SetDefaults();
    ASSERT_EQ(module.EditSettings(-1, 0), 0);
  }
  std::unique_ptr<modulekit::KitWorkspace> Follow(CDedModuleSpectral& module, const CString& name = "Schlaf") {
    auto workspace = std::make_unique<modulekit::KitWorkspace>(manager, name);
    workspace->Add(module);
    workspace->Bind();
    EXPECT_EQ(module.IsCompatible(), 1);
    EXPECT_TRUE(workspace->Prepare());
    return workspace;
  }
  static std::vector<double> ValuesOf(CDedModuleSpectral& module) {
    std::vector<double> values;
    for (int s = 0; s < module.GetDataLength(); ++s) values.push_back(module.GetValueAt(static_cast<UINT>(s)));
    return values;
  }
  int Reports() const {
    int count = 0;
    for (const std::string& unit : asserts.Units()) count += unit == "DedModuleSpectral" || unit == "SigFileManager";
    return count;
  }

  testsupport::TempFolder folder{"liveplot-spectral"};
  wbtest::AssertCounter asserts;
  CSigFileManager manager;
};

TEST_F(SpectralModuleTest, TheFirstEventsDurationGivesTheFillLength) {
  // Two sections of 60 s with a pause of 20 s; an event every L seconds (every 10 s when L is 0), event j
  // of a section with the Alpha power j + 1.
  const std::vector<SectionSpec> sections = {{60, 20}, {60, 0}};
  struct Case {
    LONG duration;
    UINT fill;
  } cases[] = {{2304, 0}, {2305, 10}, {kSpfTenSeconds, 10}, {7679, 30}, {kSpfThirtySeconds, 30}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "duration " << c.duration);
    const LONG every = c.fill ? static_cast<LONG>(c.fill) : 10;
    std::vector<SpfEvent> events;
    for (size_t section = 0; section < 2; ++section)
      for (LONG at = 0; at < 60; at += every) events.push_back({section, at, c.duration, AlphaOf(at / every + 1)});
    auto recording = Record("fill" + std::to_string(n++) + ".sig", sections, events);
    CDedModuleSpectral module;
    Configure(module, SpfAnswers());
    Follow(module)->PassToEnd(140);
    EXPECT_EQ(module.GetFillLength(), c.fill);
    ASSERT_EQ(module.GetDataLength(), 140);
    const std::vector<std::string> texts = modulekit::ValueTexts(module);
    for (UINT s = 0; s < 140; ++s) {
      const bool gap = s >= 60 && s < 80;
      if (gap) {
        EXPECT_EQ(texts[s], "UNTERBRECHUNG") << s;
      } else if (c.fill == 0) {
        EXPECT_EQ(texts[s], "Keine") << s;
      } else {
        const UINT at = s < 60 ? s : s - 80;
        EXPECT_EQ(module.GetValueAt(s), at / c.fill + 1.0) << s;
      }
    }
  }
  EXPECT_EQ(Reports(), 0);
}

TEST_F(SpectralModuleTest, AnEventsValueCombinesItsWavesPowers) {
  // Four events of 10 s; the powers as texts (read as decimal numbers, as far as they are one) and as the
  // numbers they hold.
  struct Event {
    const char* texts[4];
    double numbers[4];
  } const table[] = {{{"2.5", "1e1", "3abc", "0"}, {2.5, 10, 3, 0}},
                     {{"4", "16", "0.25", "0"}, {4, 16, 0.25, 0}},
                     {{"7.5", "0.5", "x", "0"}, {7.5, 0.5, 0, 0}},
                     {{"100", "1", "-2", "0"}, {100, 1, -2, 0}}};
  std::vector<SpfEvent> events;
  for (LONG j = 0; j < 4; ++j) {
    Powers powers;
    for (int k = 0; k < 4; ++k) powers.push_back({kSpfKeys[k], table[j].texts[k]});
    events.push_back({0, 10 * j, kSpfTenSeconds, powers});
  }
  auto recording = Record("values.sig", {{40, 0}}, events);
  using Numbers = const double*;
  struct Case {
    const char* name;
    std::vector<CString> wave1, wave2;
    int power, combination;
    std::function<double(Numbers)> value;  // of the numbers Delta, Theta, Alpha, Beta
  } const cases[] = {
      {"one wave", {"Alpha"}, {}, kSpectralPower, kSpectralSum, [](Numbers p) { return p[2]; }},
      {"one wave of two keys", {"Delta", "Theta"}, {}, kSpectralPower, kSpectralSum, [](Numbers p) { return p[0] + p[1]; }},
      {"its amplitude", {"Delta", "Theta"}, {}, kSpectralAmplitude, kSpectralSum,
       [](Numbers p) { return std::sqrt(p[0] + p[1]); }},
      {"its logarithm", {"Theta"}, {}, kSpectralLogPower, kSpectralDifference, [](Numbers p) { return std::log(p[1]); }},
      {"the sum of two", {"Delta"}, {"Theta"}, kSpectralPower, kSpectralSum, [](Numbers p) { return p[0] + p[1]; }},
      {"the difference", {"Delta", "Alpha"}, {"Theta"}, kSpectralPower, kSpectralDifference,
       [](Numbers p) { return p[0] + p[2] - p[1]; }},
      {"the ratio", {"Delta"}, {"Theta"}, kSpectralPower, kSpectralRatio, [](Numbers p) { return p[0] / p[1]; }},
      {"the ratio of amplitudes", {"Delta"}, {"Theta"}, kSpectralAmplitude, kSpectralRatio,
       [](Numbers p) { return std::sqrt(p[0]) / std::sqrt(p[1]); }},
      {"a ratio over 0", {"Delta"}, {"Beta"}, kSpectralPower, kSpectralRatio, [](Numbers) { return 0.0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CDedModuleSpectral module;
    Configure(module, SpfAnswers(c.wave1, c.wave2), c.power, c.combination);
    Follow(module)->PassToEnd(40);
    ASSERT_EQ(module.GetDataLength(), 40);
    for (UINT s = 0; s < 40; ++s) EXPECT_DOUBLE_EQ(module.GetValueAt(s), c.value(table[s / 10].numbers)) << s;
  }
  EXPECT_EQ(Reports(), 0);
  // W1 and -W2 has no calculation: reported, and 0.
  CDedModuleSpectral negated;
  Configure(negated, SpfAnswers({"Delta"}, {"Theta"}), kSpectralPower, kSpectralNegated);
  Follow(negated)->PassToEnd(40);
  for (UINT s = 0; s < 40; ++s) EXPECT_EQ(negated.GetValueAt(s), 0) << s;
  EXPECT_EQ(Reports(), 4);
}

TEST_F(SpectralModuleTest, BlocksOfAnySizeGiveTheTrendOfTheWholeRecording) {
  // Events of 30 s. Section 0 (95 s, then 17 s of pause): at 0, 30 and 60, and at 90 with only 5 s of the
  // section left. Section 1 (63 s): at 0; at 20, before the seconds already filled, which extends the
  // current value over its own seconds; at 33, whose seconds end with the section's.
  const std::vector<SectionSpec> sections = {{95, 17}, {63, 0}};
  const std::vector<SpfEvent> events = {
      {0, 0, kSpfThirtySeconds, AlphaOf(1)},  {0, 30, kSpfThirtySeconds, AlphaOf(2)},
      {0, 60, kSpfThirtySeconds, AlphaOf(3)}, {0, 90, kSpfThirtySeconds, AlphaOf(4)},
      {1, 0, kSpfThirtySeconds, AlphaOf(5)},  {1, 20, kSpfThirtySeconds, AlphaOf(6)},
      {1, 33, kSpfThirtySeconds, AlphaOf(7)}};
  auto recording = Record("blocks.sig", sections, events);
  std::vector<double> once;
  for (UINT block : {175u, 1u, 7u, 60u}) {
    SCOPED_TRACE(testing::Message() << "blocks of " << block);
    CDedModuleSpectral module;
    Configure(module, SpfAnswers());
    Follow(module)->PassToEnd(block);
    ASSERT_EQ(module.GetDataLength(), 175);
    if (once.empty())
      once = ValuesOf(module);
    else
      EXPECT_EQ(ValuesOf(module), once);
    // Caught up, a further block finds its place again: where the walk stood while the file stays open,
    // by counting the consumed events from the first item once it was opened anew.
    const UINT consumed = module.GetConsumed();
    EXPECT_EQ(module.GetItemPosition(), 0u);
    for (bool reopen : {false, true}) {
      if (reopen) {
        ASSERT_TRUE(recording->Open(manager));
      }
      const UINT first = module.GetProcessedEnd();
      modulekit::KitWorkspace::OnWorker([&] {
        manager.UpdateSections(manager.GetNumRecordsAvailable());
        module.ProcessBlock(first, 1);
      });
      EXPECT_EQ(module.GetConsumed(), consumed) << reopen;
      EXPECT_EQ(module.GetItemPosition(), 0u) << reopen;
      EXPECT_EQ(module.GetFilled(), 172u + 3) << reopen;
      EXPECT_EQ(ValuesOf(module), once) << reopen;
    }
  }
  // Section 1 starts at second 112.
  auto expected = [](UINT s) {
    if (s < 95) return s < 90 ? s / 30 + 1.0 : 4.0;
    if (s < 112) return kGapMarker;
    return s - 112 < 33 ? 5.0 : 7.0;
  };
  for (UINT s = 0; s < 175; ++s) EXPECT_EQ(once[s], expected(s)) << s;
  EXPECT_EQ(Reports(), 0);
}

TEST_F(SpectralModuleTest, AnEventBeforeTheFilledSecondsFillsItsOwnSecondsOnlyWhateverTheBlocks) {
  // One section of 60 s, events of 10 s at 0 and 10, a second one at 10 (before the seconds the first
  // filled: it extends the current value over its own seconds 10 to 19) and one at 33. The seconds 20 to 32
  // lie after every event's span.
  std::vector<SpfEvent> events = {{0, 0, kSpfTenSeconds, AlphaOf(1)},
                                  {0, 10, kSpfTenSeconds, AlphaOf(11)},
                                  {0, 10, kSpfTenSeconds, AlphaOf(12)},
                                  {0, 33, kSpfTenSeconds, AlphaOf(34)}};
  auto recording = Record("span.sig", {{60, 0}}, events);
  const auto expected = [](UINT s) {
    if (s < 10) return 1.0;
    if (s < 20) return 11.0;
    if (s >= 33 && s < 43) return 34.0;
    return kNoValueMarker;
  };
  for (UINT block : {60u, 1u, 3u, 7u}) {
    SCOPED_TRACE(testing::Message() << "blocks of " << block);
    CDedModuleSpectral module;
    Configure(module, SpfAnswers());
    Follow(module)->PassToEnd(block);
    const std::vector<double> values = ValuesOf(module);
    ASSERT_EQ(values.size(), 60u);
    for (UINT s = 0; s < 60; ++s) EXPECT_EQ(values[s], expected(s)) << s;
  }
  EXPECT_EQ(Reports(), 0);
}

TEST_F(SpectralModuleTest, AnEventWithoutAllItsSecondsIsEvaluatedAgainUntilTheyAreThere) {
  // One section of 90 s with an event every 10 s from 0 to 50; 25 s of it are there when the trend starts.
  std::vector<SpfEvent> events;
  for (LONG j = 0; j < 6; ++j) events.push_back({0, 10 * j, kSpfTenSeconds, AlphaOf(j + 1)});
  auto recording = Record("growing.sig", {{90, 0}}, events, 25);
  CDedModuleSpectral module;
  Configure(module, SpfAnswers());
  std::unique_ptr<modulekit::KitWorkspace> workspace = Follow(module);
  workspace->PassToEnd(7);
  // Event 2 has only some of its 10 s (the open section's last record is not counted yet): it fills them
  // and is given back, with each block until its seconds are there.
  for (LONG grown : {0, 3}) {
    SCOPED_TRACE(testing::Message() << grown << " records more");
    if (grown) {
      ASSERT_TRUE(recording->Grow(manager, grown));
      ASSERT_TRUE(workspace->Prepare());
      workspace->PassToEnd(7);
    }
    const UINT length = static_cast<UINT>(module.GetDataLength());
    ASSERT_GT(length, 20u);
    ASSERT_LT(length, 30u);
    EXPECT_EQ(module.GetFilled(), 20u);
    EXPECT_EQ(module.GetConsumed(), 2u);
    for (UINT s = 20; s < length; ++s) EXPECT_EQ(module.GetValueAt(s), 3) << s;
    EXPECT_EQ(module.GetValueAt(length), kNoValueMarker);
  }
  ASSERT_TRUE(recording->Grow(manager, 62));
  ASSERT_TRUE(workspace->Prepare());
  workspace->PassToEnd(7);
  ASSERT_EQ(module.GetDataLength(), 90);
  // Every event evaluated once it was whole; the seconds after the last one's span have no value.
  EXPECT_EQ(module.GetConsumed(), 6u);
  EXPECT_EQ(module.GetFilled(), 60u);
  const std::vector<std::string> texts = modulekit::ValueTexts(module);
  for (UINT s = 0; s < 90; ++s) {
    if (s < 60)
      EXPECT_EQ(module.GetValueAt(s), s / 10 + 1.0) << s;
    else
      EXPECT_EQ(texts[s], "Keine") << s;
  }
  // The same as the recording fed at once.
  CDedModuleSpectral whole;
  Configure(whole, SpfAnswers());
  Follow(whole)->PassToEnd(90);
  EXPECT_EQ(ValuesOf(module), ValuesOf(whole));
  // A block that brings nothing new evaluates no event again.
  modulekit::ExpectIdleBlockKeepsValues(*workspace, module);
  EXPECT_EQ(module.GetConsumed(), 6u);
  EXPECT_EQ(Reports(), 0);
}

TEST_F(SpectralModuleTest, TheWalkOverTheStatusItemsFindsTheGroupsEvents) {
  // Group 2 "Spektrum" and group 3 "Andere" of the spectral kind, group 4 "Spektrum" of the standard kind;
  // their events in turn, a second apart: S A X S A S.
  const std::vector<nativerecording::GroupSpec> groups = {SpfGroupSpec(kSpfGroup), SpfGroupSpec("Andere"),
                                                          SpfGroupSpec(kSpfGroup, "AAAAAAAA-1796-405F-8D4A-BAFC8E385163")};
  std::vector<SpfEvent> events;
  const int order[] = {2, 3, 4, 2, 3, 2};
  for (LONG j = 0; j < 6; ++j) events.push_back({0, j + 1, kSpfTenSeconds, AlphaOf(j), order[j]});
  auto recording = Record("walk.sig", {{30, 0}}, events, -1, groups);
  // The status items of each kind of event, by their begin samples.
  std::vector<UINT> spektrum, spectral;
  const UINT items = static_cast<UINT>(manager.GetNumStatusItems());
  for (UINT i = 0; i < items; ++i) {
    const CStatusGroup* group = manager.GetStatusItemAt(static_cast<int>(i))->GetGroup();
    if (group->GetGroupID() != kSpectralGroupId) continue;
    spectral.push_back(i);
    if (group->GetGroupName() == kSpfGroup) spektrum.push_back(i);
  }
  ASSERT_EQ(spektrum.size(), 3u);
  ASSERT_EQ(spectral.size(), 5u);

  CDedModuleSpectral module;
  Configure(module, SpfAnswers());
  module.SetSigFileManager(&manager);
  module.Calculate(0, 0);
  ASSERT_TRUE(module.FindNextItem());
  EXPECT_EQ(module.GetItemPosition(), spektrum[0]);
  EXPECT_EQ(module.GetConsumed(), 1u);
  // Given back, it is found again.
  module.GiveBack();
  ASSERT_TRUE(module.FindNextItem());
  EXPECT_EQ(module.GetItemPosition(), spektrum[0]);
  EXPECT_EQ(module.GetConsumed(), 1u);
  // Past it, the next of the group: the other group's event and the standard one are passed over.
  module.SetItemPosition(spektrum[0] + 1);
  ASSERT_TRUE(module.FindNextItem());
  EXPECT_EQ(module.GetItemPosition(), spektrum[1]);
  // From the first item, the two consumed are passed over.
  module.SetItemPosition(0);
  ASSERT_TRUE(module.FindNextItem());
  EXPECT_EQ(module.GetItemPosition(), spektrum[2]);
  EXPECT_EQ(module.GetConsumed(), 3u);
  module.SetItemPosition(spektrum[2] + 1);
  EXPECT_FALSE(module.FindNextItem());
  EXPECT_EQ(module.GetItemPosition(), items);
  EXPECT_EQ(module.GetConsumed(), 3u);

  // Without a group name, every spectral group's events.
  CDedModuleSpectral any;
  Configure(any, SpfAnswers());
  any.Settings().strEventGroupName = "";
  any.SetSigFileManager(&manager);
  any.Calculate(0, 0);
  std::vector<UINT> found;
  while (any.FindNextItem()) {
    found.push_back(any.GetItemPosition());
    any.SetItemPosition(any.GetItemPosition() + 1);
  }
  EXPECT_EQ(found, spectral);
  EXPECT_EQ(Reports(), 0);
}

TEST_F(SpectralModuleTest, AlarmsStartOnceARunOfNewValuesExceedsItsTime) {
  // One section of 200 s, an event of 10 s every 10 s with these Alpha powers.
  const double windows[] = {1, 1, 1, 1, 1, 5, 5, 1, 1, 5, 1, -3, -3, 5, 1, 1, 1, 1, 1, 5};
  std::vector<SpfEvent> events;
  for (LONG j = 0; j < 20; ++j) events.push_back({0, 10 * j, kSpfTenSeconds, AlphaOf(windows[j])});
  struct Case {
    const char* name;
    tagALARMLIMITS limits;
    int status;
    LONG atStart;               // seconds there at the first block (-1: all)
    std::vector<UINT> seconds;  // the seconds of the alarms reported, in order
  } const cases[] = {
      // The first 60 s are never tested; the last 10 are not final.
      {"T1 and T2 0: at once, and again after coming back or crossing", {4, 0, 0, 0}, 2, 60, {60, 90, 110, 130}},
      {"T1 3: the fourth second in a row", {4, 0, 3, 999}, 2, 60, {63, 93, 133}},
      {"T2 5: the sixth second in a row", {4, 0, 999, 5}, 2, 60, {115}},
      {"alarm status 1 reports nothing", {4, 0, 0, 0}, 1, 60, {}},
      {"a recording there whole at the first block", {4, 0, 0, 0}, 2, -1, {}},
      {"the default limits", tagALARMLIMITS(), 2, 60, {}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto recording = Record("alarms" + std::to_string(n++) + ".sig", {{200, 0}}, events, c.atStart);
    modulekit::AlarmRecorder alarms;
    CDedModuleSpectral module;
    tagSPECTRALANSWERS answers = SpfAnswers();
    answers.limits = c.limits;
    Configure(module, answers);
    module.SetAlarmStatus(c.status);
    std::unique_ptr<modulekit::KitWorkspace> workspace = Follow(module, "Nacht");
    workspace->PassToEnd(10);
    if (recording->GetRecords() < recording->GetTotalRecords()) {
      ASSERT_TRUE(recording->Grow(manager, recording->GetTotalRecords() - recording->GetRecords()));
      ASSERT_TRUE(workspace->Prepare());
      workspace->PassToEnd(10);
    }
    ASSERT_EQ(module.GetFilled(), 200u);
    // The check stays ten seconds behind the filled values.
    EXPECT_EQ(module.GetLastFinal(), 190u);
    ASSERT_EQ(alarms.reports.size(), c.seconds.size());
    for (size_t i = 0; i < c.seconds.size(); ++i) {
      // The value that began the run, which here is that of the second reported less its time.
      const bool high = windows[c.seconds[i] / 10] > 0;
      const double value = windows[(c.seconds[i] - static_cast<UINT>(high ? c.limits.nT1 : c.limits.nT2)) / 10];
      EXPECT_EQ(std::string(alarms.reports[i].text),
                std::string(FormatAlarmText("Alpha", value, nativerecording::Start(), c.seconds[i], c.limits)))
          << i;
      EXPECT_EQ(std::string(alarms.reports[i].workspace), "Nacht");
    }
    // A second check without a newly computed block tests nothing.
    module.CheckAlarm();
    EXPECT_EQ(alarms.reports.size(), c.seconds.size());
  }
  EXPECT_EQ(Reports(), 0);
}

TEST_F(SpectralModuleTest, TheGroupIsFoundByItsNameWithEveryWaveKey) {
  // Offered in this order: "Spektrum" without Beta, "spektrum" with every key, "Spektrum" of the standard
  // kind with every key, "Spektrum" with every key (Beta first), "Andere" with every key.
  const std::vector<nativerecording::GroupSpec> groups = {
      SpfGroupSpec(kSpfGroup), SpfGroupSpec("spektrum"), SpfGroupSpec(kSpfGroup, "AAAAAAAA-1796-405F-8D4A-BAFC8E385163"),
      SpfGroupSpec(kSpfGroup), SpfGroupSpec("Andere")};
  const Powers all = AlphaOf(1);
  const Powers betaFirst = {{"Beta", "1"}, {"Alpha", "1"}, {"Theta", "1"}, {"Delta", "1"}};
  const std::vector<SpfEvent> events = {{0, 1, kSpfTenSeconds, {{"Delta", "1"}, {"Theta", "1"}, {"Alpha", "1"}}, 2},
                                        {0, 2, kSpfTenSeconds, all, 3},
                                        {0, 3, kSpfTenSeconds, all, 4},
                                        {0, 4, kSpfTenSeconds, betaFirst, 5},
                                        {0, 5, kSpfTenSeconds, all, 6}};
  auto recording = Record("binding.sig", {{30, 0}}, events, -1, groups);
  // The offered positions of the groups, by name and kind, in order.
  auto offered = [&](const char* name, int nth) {
    const int count = static_cast<int>(manager.GetNumEventGroups());
    for (int i = 0; i < count; ++i)
      if (manager.GetEventGroupName(i) == name && CString(manager.GetEventGroupID(i)) == kSpectralGroupId && nth-- == 0)
        return i;
    return -1;
  };
  const int second = offered(kSpfGroup, 1);
  ASSERT_GE(second, 0);
  struct Case {
    const char* name;
    const char* group;
    std::vector<CString> wave1, wave2;
    int compatible, index;
    std::vector<int> indexes1, indexes2;  // the keys' positions among the group's (Duration first)
  } const cases[] = {
      {"a key the first group lacks", kSpfGroup, {"Alpha", "Beta"}, {}, 1, second, {2, 1}, {}},
      {"every key of the first group", kSpfGroup, {"Theta"}, {}, 1, offered(kSpfGroup, 0), {2}, {}},
      {"two waves", kSpfGroup, {"Delta"}, {"Beta"}, 1, second, {4}, {1}},
      {"the name exactly", "spektrum", {"Beta"}, {}, 1, offered("spektrum", 0), {4}, {}},
      {"a key no group has", kSpfGroup, {"Alpha"}, {"Gamma"}, 0, -1, {}, {}},
      {"no wave 1 key", kSpfGroup, {}, {}, 0, -1, {}, {}},
      {"no group of that name", "Keine", {"Alpha"}, {}, 0, -1, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CDedModuleSpectral module;
    tagSPECTRALANSWERS answers = SpfAnswers(c.wave1, c.wave2);
    answers.strEventGroupName = c.group;
    answers.nEventGroup = 9;
    Configure(module, answers);
    module.SetSigFileManager(&manager);
    module.AttachToRecording();
    EXPECT_EQ(module.IsCompatible(), c.compatible);
    if (!c.compatible) continue;
    EXPECT_EQ(module.GetSettings().nEventGroupIndex, c.index);
    EXPECT_EQ(module.GetSettings().wave1.indexes, c.indexes1);
    EXPECT_EQ(module.GetSettings().wave2.indexes, c.indexes2);
  }
  EXPECT_EQ(Reports(), 0);
}

TEST_F(SpectralModuleTest, TheDialogRestartsOnlyWhatChangesTheValues) {
  std::vector<SpfEvent> events;
  for (LONG j = 0; j < 6; ++j) events.push_back({0, 10 * j, kSpfTenSeconds, AlphaOf(j + 1)});
  auto recording = Record("dialog.sig", {{60, 0}}, events);
  const tagSPECTRALANSWERS base = SpfAnswers({"Alpha"}, {"Theta"});
  CDedModuleSpectral module;
  // Until the dialog is accepted there is no graph type, and no window is made.
  module.SetDefaults();
  EXPECT_EQ(module.GetSettings().nGraphType, -1);
  CWnd host;
  ASSERT_TRUE(host.CreateEx(0, nullptr, "host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 900, 300), nullptr, 0));
  EXPECT_EQ(module.CreateGraphWindow(CRect(0, 0, 800, 200), 1, &host, 0, 0), 0);
  EXPECT_EQ(module.GetTrendWnd(), nullptr);
  EXPECT_EQ(module.GetDigitalWnd(), nullptr);
  host.DestroyWindow();
  uitest::PumpMessages();
  Configure(module, base, kSpectralPower, kSpectralRatio);
  EXPECT_EQ(module.GetSettings().nGraphType, kSpectralTrendWindow);
  EXPECT_EQ(module.GetSettings().bLineDrawing, 1);
  std::unique_ptr<modulekit::KitWorkspace> workspace = Follow(module);
  workspace->PassToEnd(60);
  const std::vector<double> computed = ValuesOf(module);

  modulekit::DialogScript<CModDlgSpectral> dialog;
  dialog.result = IDCANCEL;
  EXPECT_EQ(module.EditSettings(4, 1), 1);
  ASSERT_EQ(dialog.received.size(), 1u);
  const tagSPECTRALARGS& args = dialog.received[0];
  EXPECT_EQ(args.pParent, nullptr);
  EXPECT_EQ(args.nGraphIndex, 4);
  EXPECT_EQ(args.pManager, &manager);
  EXPECT_EQ(std::string(args.strName), "Alpha");
  EXPECT_EQ(args.nEventGroupIndex, module.GetSettings().nEventGroupIndex);
  EXPECT_EQ(args.bSingleWaveform, 0);
  EXPECT_EQ(args.wave1, std::vector<int>{3});
  EXPECT_EQ(args.wave2, std::vector<int>{2});
  EXPECT_EQ(args.nCombination, kSpectralRatio);
  EXPECT_EQ(args.nDisplayType, kSpectralLine);
  EXPECT_EQ(args.scales.dLineYMax, 50);
  EXPECT_EQ(args.bCompatible, 1);
  EXPECT_EQ(module.GetCalcState(), 1);

  struct Case {
    const char* name;
    void (*change)(tagSPECTRALANSWERS&);
    bool restarted;
  } const cases[] = {
      {"the display", [](tagSPECTRALANSWERS& a) { a.nDisplayType = kSpectralDigital; }, false},
      {"the colour", [](tagSPECTRALANSWERS& a) { a.crColor = RGB(200, 0, 0); }, false},
      {"the Y unit", [](tagSPECTRALANSWERS& a) { a.strYUnit = "dB"; }, false},
      {"the alarm limits", [](tagSPECTRALANSWERS& a) { a.limits = {3, 1, 2, 2}; }, false},
      {"the group", [](tagSPECTRALANSWERS& a) { a.nEventGroup += 1; }, true},
      {"the waveform count", [](tagSPECTRALANSWERS& a) { a.bSingleWaveform = 1; }, true},
      {"the power measure", [](tagSPECTRALANSWERS& a) { a.nPowerMeasure = kSpectralAmplitude; }, true},
      {"the combination", [](tagSPECTRALANSWERS& a) { a.nCombination = kSpectralDifference; }, true},
      {"a wave 1 property", [](tagSPECTRALANSWERS& a) { a.wave1.indexes[0] = 1; }, true},
      {"a further wave 2 property", [](tagSPECTRALANSWERS& a) {
         a.wave2.indexes.push_back(4);
         a.wave2.names.push_back("Beta");
       }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CDedModuleSpectral edited;
    Configure(edited, base, kSpectralPower, kSpectralRatio);
    std::unique_ptr<modulekit::KitWorkspace> following = Follow(edited);
    following->Pass(30);
    dialog.result = IDOK;
    dialog.answers = base;
    dialog.answers.nEventGroup = edited.GetSettings().nEventGroupIndex;
    dialog.answers.nCombination = kSpectralRatio;
    c.change(dialog.answers);
    EXPECT_EQ(edited.EditSettings(0, 0), 0);
    EXPECT_EQ(edited.IsCompatible(), 1);
    EXPECT_EQ(edited.IsInitialized(), 0);
    if (c.restarted) {
      EXPECT_EQ(edited.GetCalcState(), 0);
      EXPECT_EQ(edited.Values().GetCapacity(), 0u);
      EXPECT_EQ(edited.GetFilled(), 0u);
    } else {
      // The trend goes on from where it stood, to the values of a trend never edited.
      EXPECT_EQ(edited.GetCalcState(), 1);
      EXPECT_EQ(edited.GetProcessedEnd(), 30u);
      following->PassToEnd(10);
      EXPECT_EQ(ValuesOf(edited), computed);
    }
  }
  EXPECT_EQ(Reports(), 0);
}

TEST_F(SpectralModuleTest, TheSettingsRecordKeepsEveryField) {
  // The record of a module set to its defaults, field by field.
  CDedModuleSpectral plain;
  plain.SetDefaults();
  EXPECT_EQ(StoreModuleRecord(plain), wavepowerrecord::Record(wavepowerrecord::Fields()));

  // Every field set: what loads stores the same record, with the second colour in both places.
  wavepowerrecord::Fields full = wavepowerrecord::Full();
  std::unique_ptr<CModule> loaded = LoadModuleRecord(wavepowerrecord::Record(full));
  ASSERT_NE(loaded, nullptr);
  ASSERT_TRUE(loaded->IsKindOf(RUNTIME_CLASS(CDedModuleSpectral)));
  auto& module = static_cast<CDedModuleSpectral&>(*loaded);
  const tagSPECTRALSETTINGS& s = module.GetSettings();
  EXPECT_EQ(std::string(s.strName), "Theta/Alpha");
  EXPECT_EQ(s.nEventGroupIndex, 3);
  EXPECT_EQ(std::string(s.strEventGroupName), "Spektrum");
  EXPECT_EQ(s.bSingleWaveform, 0);
  EXPECT_EQ(s.wave1, (tagINDEXEDNAMES{{2, 4}, {"Theta", "Theta2"}}));
  EXPECT_EQ(s.wave2, (tagINDEXEDNAMES{{1}, {"Alpha"}}));
  EXPECT_EQ(s.crColor, 0x00336699u);
  EXPECT_EQ(s.nPowerMeasure, 2);
  EXPECT_EQ(s.nCombination, 2);
  EXPECT_EQ(s.nDisplayType, 2);
  EXPECT_EQ(std::string(s.strYUnit), "uV\xB2");
  EXPECT_EQ(s.scales, (tagDLGYSCALES{-1, 40, 15, -2.5, 12.25, 30}));
  EXPECT_EQ(s.nDecimals, 3);
  EXPECT_EQ(s.nGraphType, 3);
  EXPECT_EQ(s.bLineDrawing, 1);
  EXPECT_EQ(s.dTop, 0.25);
  EXPECT_EQ(s.dHeight, 0.5);
  EXPECT_EQ(s.limits, (tagALARMLIMITS{4.5, 0.5, 3, 0}));
  EXPECT_EQ(s.nAlarmStatus, 1);
  EXPECT_EQ(s.bFlash, 1);
  EXPECT_EQ(module.GetCalcState(), 0);
  full.color = full.colorAgain;
  EXPECT_EQ(StoreModuleRecord(module), wavepowerrecord::Record(full));

  // A copy takes every setting but the placement.
  CDedModuleSpectral copy;
  copy.CopySettings(module);
  EXPECT_EQ(copy.GetSettings().dTop, -1);
  EXPECT_EQ(copy.GetSettings().dHeight, -1);
  module.SetPlacement(-1, -1);
  EXPECT_EQ(StoreModuleRecord(copy), StoreModuleRecord(module));

  // A version-1 record ends after the placement and takes the alarm defaults.
  wavepowerrecord::Fields older = wavepowerrecord::Full();
  older.version = 1;
  loaded = LoadModuleRecord(wavepowerrecord::Record(older));
  ASSERT_NE(loaded, nullptr);
  const tagSPECTRALSETTINGS& o = static_cast<CDedModuleSpectral&>(*loaded).GetSettings();
  EXPECT_EQ(o.limits, tagALARMLIMITS());
  EXPECT_EQ(o.nAlarmStatus, 2);
  EXPECT_EQ(o.bFlash, 0);
  EXPECT_EQ(o.dHeight, 0.5);

  // A marker other than 5, and counts beyond the bytes left, end the load.
  wavepowerrecord::Fields marker = wavepowerrecord::Full();
  marker.marker = 4;
  EXPECT_EQ(modulekit::LoadFailure(wavepowerrecord::Record(marker)), CArchiveException::badSchema);
  for (LONG count : {3, 1000000, 0x7FFFFFFF}) {
    wavepowerrecord::Fields counts = wavepowerrecord::Full();
    counts.n1 = count;
    EXPECT_EQ(modulekit::LoadFailure(wavepowerrecord::Record(counts)), CArchiveException::endOfFile) << count;
    counts = wavepowerrecord::Full();
    counts.n2 = count;
    EXPECT_EQ(modulekit::LoadFailure(wavepowerrecord::Record(counts)), CArchiveException::endOfFile) << count;
  }
  const std::vector<BYTE> record = wavepowerrecord::Record(wavepowerrecord::Full());
  EXPECT_EQ(modulekit::LoadFailure(std::vector<BYTE>(record.begin(), record.end() - 1)), CArchiveException::endOfFile);
  // A combination that none is named for ends the load: the calculation would report a program error at every
  // event.
  for (LONG combination : {-1, 4, 1000}) {
    for (LONG single : {0, 1}) {
      wavepowerrecord::Fields odd = wavepowerrecord::Full();
      odd.combination = combination;
      odd.single = single;
      EXPECT_EQ(modulekit::LoadFailure(wavepowerrecord::Record(odd)), CArchiveException::genericException)
          << combination << " " << single;
    }
  }
  EXPECT_EQ(Reports(), 0);
}

TEST_F(SpectralModuleTest, TheTextsDescribeTheSettingsAndTheValues) {
  CDedModuleSpectral module;
  module.SetDefaults();
  CString text;
  module.GetValueText(text, 0, 0);
  EXPECT_EQ(std::string(text), "0");
  module.GetDescription(text);
  EXPECT_EQ(std::string(text),
            "Name: Spektralfunktion\r\nTyp: Spektralfunktion\r\nGruppe: \r\nAnzahl Wellen: 1\r\nEigenschaften1 "
            "\r\n\r\nAnalyse Leistung\r\n\r\nDiagrammtyp: \r\n\r\n"
            "Alarm Grenzwert, maximale Amplitude: 999999\r\nAlarm Grenzwert, minimale Amplitude: -999999\r\n"
            "Alarm Grenzwert, T1: 999\r\nAlarm Grenzwert, T2: 999");
  struct Case {
    int display, power, combination;
    const char* analysis;
    const char* diagram;
  } const cases[] = {
      {kSpectralBars, kSpectralAmplitude, kSpectralSum, "FFT-Amplitude\r\nBerechnugn von zwei Wellenformen: W1 + W2 hinzuf\xFCgen",
       "Balkendiagramm\r\nY-Skala: Min: -1               Max: 40\r\nZuwachs (%) 15%"},
      {kSpectralLine, kSpectralLogPower, kSpectralDifference, "Log / Leistung\r\nBerechnugn von zwei Wellenformen: Minus  W1 - W2",
       "Liniendiagramm\r\nY-Skala: Min: -2.5               Max: 12.25\r\nZuwachs (%) 30%"},
      {kSpectralDigital, kSpectralPower, kSpectralRatio, "Leistung\r\nBerechnugn von zwei Wellenformen: Verh\xE4ltnis  W1 / W2",
       "Digitale Anzeige\r\nAnzahl Dezimalstellen: 3\r\nDigital Flash Aktiviert: Ja"},
      {kSpectralDigital, kSpectralPower, kSpectralNegated,
       "Leistung\r\nBerechnugn von zwei Wellenformen: Zwei Wellenformen  W1 und  -W2",
       "Digitale Anzeige\r\nAnzahl Dezimalstellen: 3\r\nDigital Flash Aktiviert: Ja"},
  };
  for (const Case& c : cases) {
    wavepowerrecord::Fields f = wavepowerrecord::Full();
    f.display = c.display;
    f.measure = c.power;
    f.combination = c.combination;
    std::unique_ptr<CModule> loaded = LoadModuleRecord(wavepowerrecord::Record(f));
    ASSERT_NE(loaded, nullptr);
    loaded->GetDescription(text);
    EXPECT_EQ(std::string(text), std::string("Name: Theta/Alpha\r\nTyp: Spektralfunktion\r\nGruppe: Spektrum\r\n"
                                             "Anzahl Wellen: 2\r\nEigenschaften1 Theta, Theta2\r\nEigenschaften2 Alpha"
                                             "\r\n\r\nAnalyse ") +
                                     c.analysis + "\r\n\r\nDiagrammtyp: " + c.diagram +
                                     "\r\n\r\nAlarm Grenzwert, maximale Amplitude: 4.5\r\n"
                                     "Alarm Grenzwert, minimale Amplitude: 0.5\r\nAlarm Grenzwert, T1: 3\r\n"
                                     "Alarm Grenzwert, T2: 0");
  }

  // Values: the markers' texts, else floored to a millionth.
  auto recording = Record("texts.sig", {{20, 10}, {20, 0}}, {{0, 0, kSpfTenSeconds, AlphaOf(2)}});
  Configure(module, SpfAnswers());
  Follow(module)->PassToEnd(50);
  ASSERT_EQ(module.GetDataLength(), 50);
  module.Values().Set(11, 1.23456789);
  module.Values().Set(12, -0.0000015);
  struct Value {
    UINT second;
    const char* text;
  } const values[] = {{0, "2.000000"}, {11, "1.234567"}, {12, "-0.000002"}, {15, "Keine"}, {25, "UNTERBRECHUNG"}};
  for (const Value& v : values) {
    module.GetValueText(text, v.second, 0);
    EXPECT_EQ(std::string(text), v.text) << v.second;
  }
  EXPECT_EQ(Reports(), 0);
  // A second beyond the data is a failed precondition.
  module.GetValueText(text, 50, 0);
  EXPECT_EQ(Reports(), 1);
}

TEST_F(SpectralModuleTest, EachGraphTypeHasItsWindow) {
  std::vector<SpfEvent> events;
  for (LONG j = 0; j < 4; ++j) events.push_back({0, 10 * j, kSpfTenSeconds, AlphaOf(j + 1.5)});
  auto recording = Record("windows.sig", {{40, 0}}, events);
  platform::ui::SetScreen(1920, 1080, 96);
  CWnd host;
  ASSERT_TRUE(host.CreateEx(0, nullptr, "host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 900, 300), nullptr, 0));
  for (int display : {kSpectralBars, kSpectralLine, kSpectralDigital}) {
    SCOPED_TRACE(testing::Message() << "display " << display);
    CDedModuleSpectral module;
    tagSPECTRALANSWERS answers = SpfAnswers();
    answers.nDisplayType = display;
    answers.dBarYMax = 20;
    answers.nDecimals = 1;
    answers.bFlashEnabled = 1;
    answers.limits = {3, 1, 5, 5};
    Configure(module, answers);
    const bool readout = display == kSpectralDigital;
    EXPECT_EQ(module.GetGraphType(), readout ? 3 : 0);
    // Without a window: the kit's checks, and colour, Y range and flashing change nothing.
    modulekit::ExpectWindowlessAnswers(module);
    module.SetColor(RGB(1, 2, 3));
    module.SetYRange(-7, 7, 5);
    module.SetDigitalFlash(0);
    EXPECT_EQ(module.GetSettings().crColor, RGB(0, 96, 0));
    EXPECT_EQ(module.GetSettings().scales, static_cast<const tagDLGYSCALES&>(answers));
    EXPECT_EQ(module.GetSettings().bFlash, 1);
    std::unique_ptr<modulekit::KitWorkspace> workspace = Follow(module);
    workspace->PassToEnd(40);

    EXPECT_EQ(module.CreateGraphWindow(CRect(0, 0, 800, 200), 1, &host, 0, 1), 0);
    CWnd* window = nullptr;
    if (CLivePlotWnd* w = module.GetTrendWnd()) {
      window = w;
      EXPECT_EQ(std::string(w->GetTitle()), "Alpha");
      EXPECT_EQ(w->IsLineStyle(), display == kSpectralLine ? 1 : 0);
      EXPECT_EQ(w->GetStyle(), 31u);
      EXPECT_FALSE(w->IsAutoModeOn());
      EXPECT_EQ(w->GetColor(), RGB(0, 96, 0));
      double low = -1, high = -1;
      w->GetYRange(low, high);
      EXPECT_EQ(high, display == kSpectralLine ? 50 : 20);
      // The alarm state is hidden when asked.
      EXPECT_EQ(w->GetAlarmStatus(), 0);
      double step = 0;
      module.GetXDataRange(&low, &high, &step);
      EXPECT_EQ(high, 39);
      EXPECT_EQ(w->Eval(25, 0), module.GetValueAt(25));
      // Colour and Y range now reach the window.
      module.SetColor(RGB(1, 2, 3));
      EXPECT_EQ(w->GetColor(), RGB(1, 2, 3));
      module.SetYRange(-7, 7, 5);
      w->GetYRange(low, high);
      EXPECT_EQ(high, 7);
      EXPECT_GT(module.GetValueTextWidth(), 0);
    }
    if (CDigitalBaseWnd* w = module.GetDigitalWnd()) {
      window = w;
      EXPECT_TRUE(w->IsFlashAlarm());
      EXPECT_EQ(w->GetAlarmStatus(), 0);
      double first = -1, last = -1, step = 0;
      module.GetXDataRange(&first, &last, &step);
      EXPECT_EQ(last, 39);
      EXPECT_EQ(step, 1);
      // One value, not a pair, at the cursor.
      w->SetFlashAlarm(FALSE);
      module.DisplayCursor(25, 0);
      w->UpdateWindow();
      uitest::PumpMessages();
      EXPECT_EQ(std::string(w->GetShownText()), std::string(CDigitalBaseWnd::FormatNumber(module.GetValueAt(25), 1)));
      module.SetDigitalFlash(1);
      EXPECT_TRUE(w->IsFlashAlarm());
      module.SetColor(RGB(1, 2, 3));
      EXPECT_EQ(w->GetTextColor(), RGB(1, 2, 3));
    }
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(::IsWindow(window->m_hWnd));
    EXPECT_EQ(window->GetDlgCtrlID(), readout ? 1 : 10);
    EXPECT_EQ(::GetParent(window->m_hWnd), host.m_hWnd);
    const LONG style = ::GetWindowLong(window->m_hWnd, GWL_STYLE);
    EXPECT_EQ(style & 0x54000000, 0x54000000);
    EXPECT_EQ(style & WS_HSCROLL, readout ? 0 : WS_HSCROLL);
    // A later layout keeps the window; the alarm status reaches it.
    EXPECT_EQ(module.CreateGraphWindow(CRect(0, 0, 800, 200), 1, &host, 1, 0), 0);
    EXPECT_EQ(readout ? static_cast<CWnd*>(module.GetDigitalWnd()) : module.GetTrendWnd(), window);
    module.SetAlarmStatus(2);
    EXPECT_EQ(readout ? module.GetDigitalWnd()->GetAlarmStatus() : module.GetTrendWnd()->GetAlarmStatus(), 2);
    module.DestroyGraphWindow();
    EXPECT_EQ(module.GetTrendWnd(), nullptr);
    EXPECT_EQ(module.GetDigitalWnd(), nullptr);
    modulekit::ExpectWindowlessAnswers(module);
  }
  host.DestroyWindow();
  uitest::PumpMessages();
  platform::ui::ResetSystemMetrics();
  EXPECT_EQ(Reports(), 0);
}
