// A physical montage for the montage tests: scalp electrodes C3, C4, Fp1, F3, A1, A2, the depth entry Ecg
// (radius -1) and a 1 x 2 grid [G] with contacts G1 and G2.
#pragma once

#include <string>
#include <vector>

#include "wavestore/model/elecgroup.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/reformmtg.h"

namespace wstest {

using Texts = std::vector<std::string>;

// The labels and the formulas of a montage's channels, in order.
inline Texts Labels(const CLogicalMontage* m) {
  Texts out;
  for (UINT c = 0; c < m->GetNumChannels(); ++c) out.push_back(m->GetLabel(c));
  return out;
}
inline Texts Formulas(const CLogicalMontage* m) {
  Texts out;
  for (UINT c = 0; c < m->GetNumChannels(); ++c) out.push_back(m->GetFormula(c));
  return out;
}

inline void FillPhysicalMontage(CPhysicalMontage& m) {
  for (const char* name : {"C3", "C4", "Fp1", "F3", "A1", "A2"}) m.AddElectrode(name, CPolar3D(1, 45, 0));
  m.AddElectrode("Ecg", CPolar3D(-1, 0, 0));
  CElecGroup::Flags flags = {};
  flags[0][0] = flags[0][1] = 1;
  m.AddElectrode(new CElecGroup("[G]", CElecGroup::kGrid, 1, 2, &flags, 2.0, 1.0, 255, 1, 1));
}

// Two recording montages on C3, C4, A2 and G1 (present in both physical montages of the tests): "EEG" at
// 256 Hz with the reformatted montages "Diff" and "Avg" (with the global M), and "Raw" at 128 Hz with "G"
// and "H".
inline void AddRecordingMontages(CPhysicalMontage& physical) {
  CRecordingMontage* eeg = physical.CreateRecordingMontage();
  eeg->SetMontageName("EEG");
  eeg->SetBaseFrequency(256);
  eeg->AddChannel("C3", "A2", 1, 1, 256, 0xFF, 0, "");
  eeg->AddChannel("C4", "A2", 1, 1, 256, 0xFF00, 2, "HP");
  CReformatedMontage* diff = eeg->CreateReformatedMontage();
  diff->SetMontageName("Diff");
  diff->AddChannel("C3-C4", "C3-C4", 1);
  CReformatedMontage* avg = eeg->CreateReformatedMontage();
  avg->SetMontageName("Avg");
  avg->AddGlobal("M", "(C3+C4)/2");
  avg->AddChannel("C3-M", "C3-M", 2);

  CRecordingMontage* raw = physical.CreateRecordingMontage();
  raw->SetMontageName("Raw");
  raw->SetBaseFrequency(128);
  raw->AddChannel("G1", "A2", 1, 1, 128, 3, 0, "");
  raw->CreateReformatedMontage()->SetMontageName("G");
  raw->GetReformatedMontageAt(0)->AddChannel("G1", "G1*2", 4);
  raw->CreateReformatedMontage()->SetMontageName("H");
  raw->GetReformatedMontageAt(1)->AddChannel("H", "-G1", 5);
}

}  // namespace wstest
