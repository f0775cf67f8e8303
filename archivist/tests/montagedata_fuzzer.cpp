// Fuzz target of a catalogue montage's "Data" value: the bytes are read as the montage record reads the
// column. What reads whole is copied (the copy must have the same parts); every failure must be an
// exception of the framework.
#include <cstddef>
#include <cstdint>

#include <fstream>
#include <string>

#include "archivist/catalog/records/montage.h"
#include "bedrock/assertion.h"
#include "platform/base/archive.h"
#include "platform/base/file.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/reformmtg.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // A damaged input reports many failed preconditions; the fuzzer looks for crashes and leaks only.
  KvtSetAssertHook([](const char*, LONG, BOOL) { return 0; });
  CPhysicalMontage physical;
  physical.SetMontageName("Schlaf");
  for (const char* name : {"C3", "C4", "A2"}) physical.AddElectrode(name, CPolar3D(1, 45, 0));
  CRecordingMontage* eeg = physical.CreateRecordingMontage();
  eeg->SetMontageName("EEG");
  eeg->AddChannel("C3", "A2", 1, 1, 256, 0xFF, 0, "");
  CReformatedMontage* diff = eeg->CreateReformatedMontage();
  diff->SetMontageName("Diff");
  diff->AddGlobal("M", "(C3+A2)/2");
  diff->AddChannel("C3-M", "C3-M", 1);
  CMemFile file;
  CArchive ar(&file, CArchive::store);
  ar.WriteObject(&physical);
  ar.Close();
  std::string bytes(static_cast<size_t>(file.GetLength()), '\0');
  file.SeekToBegin();
  file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
  // The seed goes into the corpus folder (the first argument that is not an option) once.
  for (int i = 1; i < *argc; ++i) {
    if ((*argv)[i][0] == '-') continue;
    const std::string path = std::string((*argv)[i]) + "/seed-montage";
    if (!std::ifstream(path).good()) std::ofstream(path, std::ios::binary) << bytes;
    break;
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CMontage montage;
  try {
    if (montage.ReadMontageData(data, size) != 1) return 0;
  } catch (CException* e) {
    e->Delete();
    return 0;
  }
  // Equality is not asked of what was read: a stored position may be NaN, which equals nothing.
  CMontage copy;
  copy = montage;
  if (copy.GetNumElectrodes() != montage.GetNumElectrodes() ||
      copy.GetNumRecordingMontages() != montage.GetNumRecordingMontages())
    __builtin_trap();
  return 0;
}
