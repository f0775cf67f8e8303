// Fuzz target of the montage streams: the first byte chooses what is read (0 a physical montage, as the
// status archive holds it; 1 a recording montage and 2 a reformatted montage written alone, as the montage
// editors copy them), the rest is the object stream. What reads whole is visited (every owner and list)
// and deleted from the top: the physical montage that owns it, or the montage itself.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzzseed.h"
#include "montagefixture.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/reformmtg.h"

namespace {

const CRuntimeClass* const kClasses[] = {RUNTIME_CLASS(CPhysicalMontage), RUNTIME_CLASS(CRecordingMontage),
                                         RUNTIME_CLASS(CReformatedMontage)};

size_t Visit(const CPhysicalMontage& montage) {
  size_t seen = 0;
  for (UINT e = 0; e < montage.GetNumElectrodes(); ++e) {
    seen += std::strlen(montage.GetElectrodeName(e));
    seen += montage.GetElectrodePosition(e).radius > 0;
    if (const CElecGroup* group = montage.GetElecGroup(montage.GetElectrodeName(e))) seen += group->GetElectrodeCount();
  }
  for (UINT m = 0; m < montage.GetNumRecordingMontages(); ++m) {
    const CRecordingMontage* recording = montage.GetRecordingMontageAt(static_cast<int>(m));
    seen += recording->GetPhysicalMontage() == &montage;
    seen += recording->GetNumChannels();
    for (UINT r = 0; r < recording->GetNumReformatedMontages(); ++r) {
      const CReformatedMontage* reformatted = recording->GetReformatedMontageAt(static_cast<int>(r));
      seen += reformatted->GetRecordingMontage() == recording;
      seen += std::strlen(reformatted->GetMontageName());
    }
  }
  return seen;
}

bool Owns(const CPhysicalMontage* montage, const CRecordingMontage* recording) {
  for (UINT m = 0; montage && m < montage->GetNumRecordingMontages(); ++m)
    if (montage->GetRecordingMontageAt(static_cast<int>(m)) == recording) return true;
  return false;
}

bool Owns(const CRecordingMontage* recording, const CReformatedMontage* reformatted) {
  for (UINT r = 0; recording && r < recording->GetNumReformatedMontages(); ++r)
    if (recording->GetReformatedMontageAt(static_cast<int>(r)) == reformatted) return true;
  return false;
}

// The physical montage of the suite's montage tests with two recording montages and their reformatted
// montages.
void FillMontage(CPhysicalMontage& physical) {
  wstest::FillPhysicalMontage(physical);
  wstest::AddRecordingMontages(physical);
}

wstest::Bytes Seed(BYTE kind, const CObject* object) {
  wstest::Bytes bytes = wstest::ArchiveBytes([&](CArchive& ar) { ar.WriteObject(object); });
  bytes.insert(bytes.begin(), kind);
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  CPhysicalMontage physical;
  FillMontage(physical);
  CRecordingMontage* eeg = physical.GetRecordingMontageAt(0);
  wstest::SeedCorpus(*argc, *argv,
                     {{"physical", Seed(0, &physical)},
                      {"recording", Seed(1, eeg)},
                      {"reformatted", Seed(2, eeg->GetReformatedMontageAt(1))}});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int kind = data[0] % 3;
  CMemFile file(const_cast<BYTE*>(data + 1), static_cast<UINT>(size - 1));
  CObject* object = nullptr;
  try {
    CArchive ar(&file, CArchive::load);
    object = ar.ReadObject(kClasses[kind]);
    ar.Close();
  } catch (CException* e) {
    e->Delete();
  }
  if (!object) return 0;
  // The top of what was read owns the rest.
  CObject* top = object;
  if (kind == 2) {
    CRecordingMontage* recording = static_cast<CReformatedMontage*>(object)->GetRecordingMontage();
    if (Owns(recording, static_cast<CReformatedMontage*>(object))) top = recording;
  }
  if (top->IsKindOf(RUNTIME_CLASS(CRecordingMontage))) {
    CPhysicalMontage* physical = static_cast<CRecordingMontage*>(top)->GetPhysicalMontage();
    if (Owns(physical, static_cast<CRecordingMontage*>(top))) top = physical;
  }
  volatile size_t seen = top->IsKindOf(RUNTIME_CLASS(CPhysicalMontage)) ? Visit(*static_cast<CPhysicalMontage*>(top)) : 0;
  (void)seen;
  delete top;
  return 0;
}
