/*
 * Writes small recordings whose channels and event groups follow an Offer, so that a settings
 * dialog finds just the sources a test wants. StartOn starts the program on such a recording and
 * hands out its active workspace, while ManagerOn opens a second one in a file manager of its own
 * beside the program. SetUp and TearDown clear the application's static open dialog record and the
 * collected boxes or second manager around each test.
 */
#include "settingsdialogtest.h"

#include "modulekit.h"
#include "wavestore/model/stsgroup.h"

namespace settingsdialogtest {

namespace {

constexpr char kFeatureGroup[] = "6fa6eddb-5d7f-4662-b54a-ebad88bd4f0f";
constexpr LONG kSeconds = 120;
// The samples of a 30 second epoch; the 120 seconds of a recording hold four of them.
constexpr LONG kEpochSamples = 30 * modulekit::kSamplesRecord;

nativerecording::GroupSpec Group(const char* id, const char* name, UINT type, std::vector<CString> events = {},
                                 std::vector<std::pair<CString, CString>> properties = {}) {
  nativerecording::GroupSpec group{id, name, type, 0, 7, 1, std::move(properties)};
  group.defaultEvents = std::move(events);
  return group;
}

}  // namespace

void SettingsDialogTest::SetUp() {
  ShellTest::SetUp();
  shown.clear();
  CLivePlotApp::SetOpenDialog(nullptr);
}

void SettingsDialogTest::TearDown() {
  CLivePlotApp::SetBrowseModeForTesting(FALSE);
  CLivePlotApp::SetOpenDialog(nullptr);
  other.reset();
  ShellTest::TearDown();
}

std::string SettingsDialogTest::WriteRecording(const char* name, const Offer& offer) {
  std::vector<nativerecording::ChannelSpec> channels = {{"C3", 1, modulekit::kRate}, {"C4", 1, modulekit::kRate}};
  if (offer.ekg) channels.push_back({"EKG", 8, modulekit::kRate});
  if (offer.pressure) channels.push_back({"PRES", 18, modulekit::kRate});
  if (offer.positionTrace) channels.push_back({"POS", 22, modulekit::kRate});
  std::vector<nativerecording::GroupSpec> groups;
  std::vector<nativerecording::ItemSpec> items;
  // The kit's groups are 0 and 1; the case's follow from 2.
  if (offer.staged) {
    groups.push_back(Group(StsGroupId::kSleepStages, "Stad.", 4, {}, {{"EpochLength", "30"}}));
    // Read after the group was added: as the first one it makes the size 1 and gets index 2,
    // behind the kit's two.
    const int group = static_cast<int>(groups.size()) + 1;
    for (LONG e = 0; e < kSeconds / 30; ++e) {
      // The end sample is inclusive, so each epoch stops one sample before the next begins.
      nativerecording::ItemSpec item{group, e * kEpochSamples, (e + 1) * kEpochSamples - 1, "W"};
      item.beginSeconds = static_cast<double>(e * 30);
      items.push_back(item);
    }
  }
  if (offer.positionGroup)
    groups.push_back(Group(StsGroupId::kBodyPosition, "Lage", 3, {"R\374cken", "Rechts", "Links", "Bauch", "Aufrecht"}));
  if (offer.papGroup) groups.push_back(Group(StsGroupId::kPap, "CPAP", 3, {"CPAP", "BiLevel"}));
  if (offer.featureGroup) {
    // The group's functions are the property keys its results carry beside their duration.
    groups.push_back(Group(kFeatureGroup, "Spektrum", 3));
    // The index depends on the groups added before: behind staging, position and pressure it is
    // the fourth, with index 5.
    nativerecording::ItemSpec result{static_cast<int>(groups.size()) + 1, 0, kEpochSamples - 1, "E"};
    result.properties = {{"Duration", "7680"}, {"Delta", "1"}, {"Theta", "2"}};
    items.push_back(result);
  }
  // A body-position trace is one with the calibration's positions.
  const bool positions = offer.positionTrace;
  // The channels are captured by value, so the shape does not depend on this function's locals.
  const modulekit::SignalShape shape = [channels, positions](nativerecording::SignalSpec& signal) {
    signal.channels = channels;
    if (positions) signal.bodyPositions = {{100, "R\374cken"}, {200, "Rechts"}, {300, "Links"}};
  };
  modulekit::KitRecording written(folder / name, {{kSeconds, 0}}, modulekit::PerSecond({}), -1, groups, items, shape);
  EXPECT_TRUE(written.IsWritten()) << name;
  return written.GetPath();
}

// Returns null when the start fails or opens no document, so callers check it before use.
CLPWorkspace* SettingsDialogTest::StartOn(const Offer& offer) {
  const std::string path = WriteRecording("TREND.SIG", offer);
  if (!Start(CString("/D:\"") + path.c_str() + "\"") || Document() == nullptr) return nullptr;
  // The start sets the edition from the program's name; the tests' rights are those the browse edition has.
  CLivePlotApp::SetBrowseModeForTesting(TRUE);
  return Document()->GetActiveWorkspace();
}

CSigFileManager& SettingsDialogTest::ManagerOn(const Offer& offer) {
  const std::string path = WriteRecording("OTHER.SIG", offer);
  // Replaces the manager of an earlier call, so a reference from that call is no longer valid.
  other = std::make_unique<CSigFileManager>();
  EXPECT_EQ(other->Open(FALSE, path.c_str(), TRUE), 1);
  return *other;
}

std::vector<dialogtest::Box> SettingsDialogTest::TakeShown() {
  std::vector<dialogtest::Box> taken;
  // The swap empties the member, so each call gives only the boxes shown since the last one.
  taken.swap(shown);
  return taken;
}

}  // namespace settingsdialogtest
