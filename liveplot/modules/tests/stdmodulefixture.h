// What the standard module's tests share: recordings of the module kit with an event group of their own
// (and sleep staging where a test asks for it), a module set up on that group, and its trend after the
// kit's workspace has fed it the recording in blocks of a chosen size, the recording stored or followed
// while it grows.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "modulekit.h"
#include "platform/ui/testdriver.h"
#include "teststdmodule.h"
#include "testsupport/tempfolder.h"
#include "wavestore/testsupport/nativerecording.h"

namespace stdmoduletest {

// The event group of the tests: a user-made group of the standard kind with three default events.
constexpr char kGroupId[] = "AAAAAAAA-1796-405F-8D4A-BAFC8E385163";
constexpr char kGroupName[] = "Ereignisse";

inline nativerecording::GroupSpec EventGroup(std::vector<CString> defaults = {"A", "B", "C"},
                                             std::vector<std::pair<CString, CString>> properties = {}) {
  nativerecording::GroupSpec group{kGroupId, kGroupName, 3, 0, 7, 1};
  group.properties = std::move(properties);
  group.defaultEvents = std::move(defaults);
  return group;
}

// An event of the group: its begin after the recording's start (seconds, the sample at 256 Hz), its length
// in seconds, its name and its properties.
struct EventSpec {
  double second = 0;
  double seconds = 1;
  CString name = "A";
  std::vector<std::pair<CString, CString>> properties{};
};

// The sample of a moment of the kit's sections: the records hold the sections' seconds one after the other
// (a moment in a pause lies at the next section's first sample).
inline LONG SampleAt(const std::vector<modulekit::SectionSpec>& sections, double second) {
  double start = 0;
  LONG record = 0;
  for (const modulekit::SectionSpec& section : sections) {
    if (second < start + section.seconds + section.pause || &section == &sections.back())
      return static_cast<LONG>((record + std::max(0.0, std::min(second - start, double(section.seconds)))) *
                               modulekit::kRate);
    start += section.seconds + section.pause;
    record += section.seconds;
  }
  return static_cast<LONG>(second * modulekit::kRate);
}

inline nativerecording::ItemSpec EventItem(const EventSpec& event, LONG begin, int group = 2) {
  nativerecording::ItemSpec item{group, begin, begin + static_cast<LONG>(event.seconds * modulekit::kRate) - 1,
                                 event.name};
  item.beginSeconds = event.second;
  item.properties = event.properties;
  return item;
}

// Sleep staging: the epoch length (0: none), the records at which staged epochs begin and their length in
// records (0: the epoch length; a group may say another length than its epochs have).
struct StagingSpec {
  int epoch = 0;
  std::vector<LONG> starts{};
  int records = 0;
};

// The second after the recording's start at which a record of the kit's sections lies.
inline double SecondOfRecord(const std::vector<modulekit::SectionSpec>& sections, LONG record) {
  double start = 0;
  for (const modulekit::SectionSpec& section : sections) {
    if (record < section.seconds || &section == &sections.back()) return start + static_cast<double>(record);
    record -= section.seconds;
    start += section.seconds + section.pause;
  }
  return start;
}

// A recording of the kit's sections with the events in the test's group (the staging group after it), of
// `records` records (all when -1) and the channels' samples from `value` (0 when null).
inline std::unique_ptr<modulekit::KitRecording> EventRecording(const std::string& path,
                                                               std::vector<modulekit::SectionSpec> sections,
                                                               const std::vector<EventSpec>& events,
                                                               const StagingSpec& staging = {}, LONG records = -1,
                                                               modulekit::SampleValue value = nullptr) {
  std::vector<nativerecording::GroupSpec> groups = {EventGroup()};
  std::vector<nativerecording::ItemSpec> items;
  for (const EventSpec& event : events) items.push_back(EventItem(event, SampleAt(sections, event.second)));
  if (staging.epoch > 0) {
    CString length;
    length.Format("%d", staging.epoch);
    groups.push_back(nativerecording::StageGroup({{"EpochLength", length}}));
    const LONG epochRecords = staging.records > 0 ? staging.records : staging.epoch;
    for (LONG start : staging.starts) {
      nativerecording::ItemSpec epoch{3, start * static_cast<LONG>(modulekit::kRate),
                                      (start + epochRecords) * static_cast<LONG>(modulekit::kRate) - 1, "W"};
      epoch.beginSeconds = SecondOfRecord(sections, start);
      items.push_back(epoch);
    }
  }
  return std::make_unique<modulekit::KitRecording>(path, std::move(sections), std::move(value), records, groups, items);
}

// An event module on the test's group with the selected events (none: all) and the analysis; its graph type
// follows the analysis as the settings dialog derives it (2 for a minimum/maximum statistic, 1 for presence).
inline void OnEvents(CTestStdModule& module, const tagSTDANALYSIS& analysis, std::vector<CString> selected = {}) {
  module.SetDefaults();
  tagSTDSETTINGS& s = module.Settings();
  s.nDataType = kStdDataEvent;
  s.SetGroupId(kGroupId);
  s.strEventGroupName = kGroupName;
  s.events.names = selected;
  s.events.indexes.assign(selected.size(), -1);
  s.analysis = analysis;
  s.nDisplayStyle = kStdBarGraph;
  const bool pairs = analysis.nDurationStatistic == kStdMaxMin || analysis.nWindowDurationStatistic == kStdMaxMin;
  s.nGraphType = analysis.nAnalysisType == kStdPresence ? kStdPresenceWindow : pairs ? kStdMaxMinWindow : kStdTrendWindow;
  s.bEpochFlag = analysis.nAnalysisType == kStdCount &&
                 (analysis.nCountMode == kStdCountEpoch ||
                  (analysis.nCountMode == kStdCountAverage && analysis.nCountUnit == kStdPerEpoch));
}

// The analyses by their settings.
inline tagSTDANALYSIS Presence() {
  tagSTDANALYSIS a;
  a.nAnalysisType = kStdPresence;
  return a;
}
inline tagSTDANALYSIS Count(int mode, int unit = -1, int window = 60, int step = 60) {
  tagSTDANALYSIS a;
  a.nAnalysisType = kStdCount;
  a.nCountMode = mode;
  a.nCountUnit = unit;
  a.nCountWindowLength = window;
  a.nCountRefreshRate = step;
  return a;
}
inline tagSTDANALYSIS Durations(int mode, int statistic = -1, int window = 60, int step = 60) {
  tagSTDANALYSIS a;
  a.nAnalysisType = kStdDuration;
  a.nDurationMode = mode;
  a.nDurationWindowLength = window;
  a.nDurationRefreshRate = step;
  if (mode == kStdDurationAll) a.nDurationStatistic = statistic;
  if (mode == kStdDurationWindow) a.nWindowDurationStatistic = statistic;
  return a;
}

inline tagSTDANALYSIS Values(int mode, int statistic = -1, int window = 60, int step = 60) {
  tagSTDANALYSIS a;
  a.nAnalysisType = kStdValue;
  a.nValueMode = mode;
  a.nValueWindowLength = window;
  a.nValueStepLength = step;
  if (mode == kStdValueWindow) a.nWindowValueStatistic = statistic;
  if (mode == kStdValueEpoch) a.nEpochValueStatistic = statistic;
  return a;
}

// A channel module on the recording montage's channel of that label (the kit's "C3", "C4", "EKG"), drawn as
// a line graph (2 for the minimum/maximum statistic) and needing staging for epochs.
inline void OnChannel(CTestStdModule& module, const tagSTDANALYSIS& analysis, CString label = "C3") {
  module.SetDefaults();
  tagSTDSETTINGS& s = module.Settings();
  s.nDataType = kStdDataChannel;
  s.strChannelLabel = label;
  s.analysis = analysis;
  s.nDisplayStyle = kStdLineGraph;
  const bool pairs = analysis.nWindowValueStatistic == kStdMaxMin || analysis.nEpochValueStatistic == kStdMaxMin;
  s.nGraphType = pairs ? kStdMaxMinWindow : kStdTrendWindow;
  s.bOutline = 1;
  s.bEpochFlag = analysis.nValueMode == kStdValueEpoch;
}

// A property module on the property "Wert" of the test's group, with the selected events (none: all).
inline void OnProperty(CTestStdModule& module, const tagSTDANALYSIS& analysis, std::vector<CString> selected = {}) {
  OnChannel(module, analysis);
  tagSTDSETTINGS& s = module.Settings();
  s.nDataType = kStdDataProperty;
  s.SetGroupId(kGroupId);
  s.strPropertyGroupName = kGroupName;
  s.strPropertyName = "Wert";
  s.propertyEvents.names = selected;
  s.propertyEvents.indexes.assign(selected.size(), -1);
  s.bOutline = analysis.nValueMode == kStdValueIndividual ? 0 : 1;
}

// A module's trend: every step's value and pair up to its data length.
struct Trend {
  std::vector<double> values;
  std::vector<tagMAXMIN> pairs;
  bool operator==(const Trend&) const = default;
};
inline Trend TrendOf(CTestStdModule& module) {
  Trend trend;
  for (UINT step = 0; step < static_cast<UINT>(module.GetDataLength()); ++step) {
    trend.values.push_back(module.GetValueAt(step));
    trend.pairs.push_back(module.GetPairAt(step));
  }
  return trend;
}

// Binds the module to the open recording, prepares the run and feeds it every record in blocks.
inline Trend Feed(CSigFileManager& manager, CTestStdModule& module, UINT block) {
  modulekit::KitWorkspace workspace(manager);
  workspace.Add(module);
  workspace.Bind();
  EXPECT_TRUE(workspace.Prepare());
  workspace.PassToEnd(block);
  return TrendOf(module);
}

// The same with the recording growing while it is followed: it starts with `block` records and grows by
// as many before each later pass, opened again each time.
inline Trend Follow(CSigFileManager& manager, modulekit::KitRecording& recording, CTestStdModule& module, UINT block) {
  modulekit::KitWorkspace workspace(manager);
  workspace.Add(module);
  workspace.Bind();
  EXPECT_TRUE(workspace.Prepare());
  while (workspace.Pass(block) > 0) {
    if (recording.GetRecords() < recording.GetTotalRecords()) {
      EXPECT_TRUE(recording.Grow(manager, static_cast<LONG>(block)));
    }
  }
  return TrendOf(module);
}

// The frame of the tests over recordings: a folder of the test's own, the recording accessor, and a path of
// its own for each recording a test writes (the accessor may hold the last one open).
class RecordingTest : public testing::Test {
 protected:
  explicit RecordingTest(const std::string& prefix) : folder(prefix) {}
  // A stored open shows its note after a second: on a loaded machine it may, and needs the toolkit.
  static void SetUpTestSuite() { uitest::StartToolkit(); }
  std::string Path(const char* name) { return folder / (std::string(name) + std::to_string(++m_files) + ".sig"); }

  testsupport::TempFolder folder;
  CSigFileManager manager;

 private:
  int m_files = 0;
};

}  // namespace stdmoduletest
