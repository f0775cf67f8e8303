// A physical montage for the montage tests: scalp electrodes C3, C4, Fp1, F3, A1, A2, the depth entry Ecg
// (radius -1) and a 1 x 2 grid [G] with contacts G1 and G2.
#pragma once

#include "wavestore/model/elecgroup.h"
#include "wavestore/model/physmtg.h"

namespace wstest {

inline void FillPhysicalMontage(CPhysicalMontage& m) {
  for (const char* name : {"C3", "C4", "Fp1", "F3", "A1", "A2"}) m.AddElectrode(name, CPolar3D(1, 45, 0));
  m.AddElectrode("Ecg", CPolar3D(-1, 0, 0));
  CElecGroup::Flags flags = {};
  flags[0][0] = flags[0][1] = 1;
  m.AddElectrode(new CElecGroup("[G]", CElecGroup::kGrid, 1, 2, &flags, 2.0, 1.0, 255, 1, 1));
}

}  // namespace wstest
