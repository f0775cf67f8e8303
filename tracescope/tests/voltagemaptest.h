// The voltage map's test recordings: a program with a trace view on a recording of 10-20 channels whose
// values differ per channel and sample, and the head model files of the build in the user's templates.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "testsupport/buildtree.h"
#include "traceviewtest.h"
#include "wavestore/model/logmtg.h"
#include "wavestore/model/recmtg.h"

namespace voltagemaptest {

inline std::string Templates() { return shelltest::TestUserRoot::Get().Templates(); }

// Channel c carries (c + 1) x 10 world units plus a ramp, so that rows and points differ.
inline float Ramp(UINT channel, LONG sample) { return static_cast<float>((channel + 1) * 0.01 + sample * 1e-5); }

// Fp1, C3, T3 (EEG), O2 (SEEG), Cz (ECoG) and Fz (EMG) against the reference.
inline std::vector<filesettest::ChannelSpec> TenTwenty(const char* reference = "A1") {
  return {{"Fp1", 1, 256, reference}, {"C3", 1, 256, reference}, {"T3", 1, 256, reference},
          {"O2", 2, 256, reference},  {"Cz", 30, 256, reference}, {"Fz", 3, 256, reference}};
}

class MapTest : public traceviewtest::TraceViewTest {
 public:
  void SetUp() override {
    TraceViewTest::SetUp();
    for (const char* name : {"10_10.s3d", "scalp.s3d", "face.s3d", "brain.vsh", "floor.bmp"})
      std::filesystem::copy_file(testsupport::BuildPath(std::string("lib/DEFTEMPLATE/") + name), Templates() + name,
                                 std::filesystem::copy_options::overwrite_existing);
    MakeProgram();
  }
  // A recording of the channels (electrode, reference, type) with map type 1 unless given.
  traceviewtest::ProbeView* OpenWith(std::vector<filesettest::ChannelSpec> channels,
                                     std::vector<filesettest::MontageSpec> montages = {}, UINT mapType = 1,
                                     std::function<void(CPhysicalMontage*)> groups = nullptr, LONG records = 4) {
    traceviewtest::SignalSpec signal;
    signal.channels = std::move(channels);
    signal.montages = std::move(montages);
    signal.mapType = mapType;
    signal.electrodeGroups = std::move(groups);
    signal.value = &Ramp;
    traceviewtest::ProbeView* view = Open(records, {}, {}, signal);
    if (view) file = view->GetDspFile();
    return view;
  }
  // Shows the display montage of the name.
  void ShowMontage(const char* name) {
    CLogicalMontage* montage = nullptr;
    CRecordingMontage* recording = file->GetMontage()->GetRecordingMontage();
    for (int i = 0; i < static_cast<int>(recording->GetNumReformatedMontages()); ++i)
      if (CString(recording->GetReformatedMontageAt(i)->GetMontageName()) == name)
        montage = recording->GetReformatedMontageAt(i);
    ASSERT_NE(montage, nullptr);
    ASSERT_TRUE(file->SetMontageAndBuild(montage));
  }

  CDspFile* file = nullptr;
};

}  // namespace voltagemaptest
