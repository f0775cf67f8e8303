// Fuzzes the spectral set-up's profile section as the set-up dialog reads it: whatever the text, the check
// and the panel reading end, and the panel names only channels of the selected montage, each once.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "commons/profile.h"
#include "spectraltest.h"
#include "workbench/spectral/csaprofile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  static spectraltest::Montage montage = [] {
    spectraltest::Montage m = spectraltest::MakeMontage(256, {256, 256, 128});
    CReformatedMontage* bipolar = m.recording->CreateReformatedMontage();
    bipolar->SetMontageName("Bipolar");
    bipolar->AddChannel("A", "E0-E1", 0);
    bipolar->AddChannel("B", "E1-E0", 0);
    return m;
  }();
  const std::string text(reinterpret_cast<const char*>(data), size);
  CProfile profile(static_cast<UINT>(size) + 16);
  profile.SetContents(text.c_str());
  const CRecordingMontage& recording = *montage.recording;
  csasetup::CheckProfile(profile, "SPC", recording, "Rec");
  csasetup::CheckProfile(profile, "SPC", recording, "Bipolar");
  csasetup::StoredPanel panel;
  if (!csasetup::ReadPanel(profile, "SPC", recording, panel)) return 0;
  const CLogicalMontage* selected = csasetup::MontageAt(recording, panel.montage);
  if (selected == nullptr || panel.chosen.size() > selected->GetNumChannels()) std::abort();
  for (size_t i = 0; i < panel.chosen.size(); ++i) {
    bool known = false;
    for (UINT c = 0; c < selected->GetNumChannels(); ++c) known = known || panel.chosen[i] == selected->GetLabel(c);
    for (size_t j = 0; j < i; ++j)
      if (panel.chosen[j] == panel.chosen[i]) std::abort();
    if (!known) std::abort();
  }
  return 0;
}
