// Fuzzes the spectral set-up's profile section as the set-up dialog reads it: whatever the text, the check
// and the panel reading end, and the panel names only channels of the selected montage, each once. An input
// whose first byte is odd is a list of "key=value" lines written over a set-up that the dialog stored, so
// that the check's later steps are reached; otherwise it is the profile's whole text.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "commons/profile.h"
#include "csatest.h"
#include "workbench/csa/csaprofile.h"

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
  if (size == 0) return 0;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const CRecordingMontage& recording = *montage.recording;
  CProfile profile(static_cast<UINT>(size) + (1 << 14));
  if (data[0] & 1) {
    csasetup::StoredValues values;
    values.advanceOption = 1;
    values.fftEpoch = 4;
    values.csaEpoch = 8;
    values.restartInterval = 10;
    const CLogicalMontage* chosen = csasetup::MontageAt(recording, data[0] & 2 ? 1 : 0);
    csasetup::StoreProfile(profile, "SPC", recording, *chosen, {1, 0}, values);
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
      const size_t equals = line.find('=');
      // The dialog's keys are letters and digits.
      if (equals == std::string::npos || equals == 0) continue;
      bool plain = true;
      for (size_t i = 0; i < equals; ++i) plain = plain && std::isalnum(static_cast<unsigned char>(line[i]));
      if (!plain) continue;
      if (!profile.Write("SPC", line.substr(0, equals).c_str(), line.substr(equals + 1).c_str())) break;
    }
  } else {
    profile.SetContents(text.c_str());
  }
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
