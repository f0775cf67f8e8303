// Recordings for the recording accessor's tests, written through the signal-file layer: records of one
// second (256 samples at 256 Hz), five channels of several trace types (two EEG, an ECG, a pressure channel
// at 128 Hz and a body-position channel) under the recording montage "Rec", a bipolar display montage and
// one whose low-pass filter reaches into the neighbouring records, and the groups and events a test names.
// Each test has its own folder, an accessor, and the failed preconditions counted instead of shown.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "assertcounter.h"
#include "liveplot/workspace/sigfilemanager.h"
#include "platform/ui/testdriver.h"
#include "testsupport/tempfolder.h"
#include "wavestore/files/sigfile.h"
#include "wavestore/model/sigrec.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/testsupport/nativerecording.h"

namespace sigfiletest {

using nativerecording::GroupSpec;
using nativerecording::ItemSpec;
using nativerecording::SignalSpec;

constexpr UINT kRate = 256;
constexpr LONG kSamplesRecord = 256;
// 30-s epochs in samples.
constexpr LONG kEpoch = 30 * kSamplesRecord;

// Montage numbers of the fixture's montages.
constexpr int kRecordingMontage = 0;
constexpr int kBipolar = 1;
constexpr int kLowPass = 2;

// Channel c's sample s: sines of their own frequencies, so that every record and channel differs.
inline float Wave(UINT channel, LONG sample) {
  return static_cast<float>(100.0 * std::sin(0.05 * (channel + 1) * sample) + 10.0 * channel);
}

inline SignalSpec Signal() {
  SignalSpec signal;
  signal.channels = {{"C3", 1, kRate}, {"C4", 1, kRate}, {"EKG", 8, kRate}, {"PRES", 18, kRate / 2}, {"POS", 22, kRate}};
  signal.samplesRecord = kSamplesRecord;
  signal.adMin = -32768;
  signal.worldMin = -3276.8f;
  signal.adMax = 32767;
  signal.worldMax = 3276.7f;
  signal.value = &Wave;
  signal.montages = {{"Bipolar", {{"C3-C4", "C3-C4"}, {"C4-EKG", "C4-EKG"}}}, {"Tiefpass", {{"C3 TP", "FIR(C3,1,31,0,30)"}}}};
  signal.firstName = "Erika";
  signal.lastName = "Muster";
  signal.patientId = "P-0042";
  return signal;
}

// Groups and events by identifier.
inline GroupSpec Group(const char* id, const char* name, UINT type = 3, UINT extent = 0,
                       std::vector<std::pair<CString, CString>> properties = {}) {
  GroupSpec group{id, name, type, 0, 7, extent, std::move(properties)};
  return group;
}
inline GroupSpec StartGroup() { return Group(StsGroupId::kRecordingStart, "Aufzeichnungsbeginn", 0); }
inline GroupSpec SectionGroup() { return Group(StsGroupId::kSampleSection, "Sampleabschnitt", 1, 1); }
// An event of group `group` over the samples, beginning `seconds` after the recording's creation (by
// default at the time its first sample has).
inline ItemSpec Event(int group, LONG begin, LONG end, double seconds = -1, const char* name = "") {
  ItemSpec item{group, begin, end, name};
  item.beginSeconds = seconds >= 0 ? seconds : static_cast<double>(begin) / kRate;
  return item;
}
// The stage events of `epochs` epochs of 30 s from sample 0.
inline std::vector<ItemSpec> Epochs(int group, int epochs) {
  std::vector<ItemSpec> items;
  for (int e = 0; e < epochs; ++e) items.push_back(Event(group, e * kEpoch, (e + 1) * kEpoch - 1, -1, "W"));
  return items;
}

// What the accessor's GetBodyPositions lends.
struct BodyPositions {
  UINT count = 0;
  int* thresholds = nullptr;
  CString* names = nullptr;
  CString* keys = nullptr;
  int* uids = nullptr;
};
inline BodyPositions PositionsOf(CSigFileManager& manager) {
  BodyPositions positions;
  manager.GetBodyPositions(&positions.count, &positions.thresholds, &positions.names, &positions.keys, &positions.uids);
  return positions;
}

class SigFileTest : public ::testing::Test {
 protected:
  // A stored open shows its note after a second: on a loaded machine it may, and needs the toolkit.
  static void SetUpTestSuite() { uitest::StartToolkit(); }

  // Writes the recording and opens it in the accessor; its path.
  std::string Open(const std::string& name, LONG records, const std::vector<GroupSpec>& groups,
                   const std::vector<ItemSpec>& items, const SignalSpec& signal = Signal()) {
    const std::string path = Write(name, records, groups, items, signal);
    EXPECT_EQ(manager.Open(FALSE, path.c_str(), FALSE), 1) << name;
    return path;
  }
  std::string Write(const std::string& name, LONG records, const std::vector<GroupSpec>& groups,
                    const std::vector<ItemSpec>& items, const SignalSpec& signal = Signal()) {
    const std::string path = folder / name;
    EXPECT_TRUE(nativerecording::MakeRecording(path, records, groups, items, signal)) << name;
    return path;
  }
  // Failed preconditions the accessor reported.
  int Reports() const {
    int count = 0;
    for (const std::string& unit : asserts.Units()) count += unit == "SigFileManager" ? 1 : 0;
    return count;
  }

  testsupport::TempFolder folder{"liveplot-sigfile"};
  wbtest::AssertCounter asserts;
  CSigFileManager manager;
};

}  // namespace sigfiletest
