// Fuzz target of a catalogue montage's "Data" value: the bytes are read as the montage record reads the
// column. What reads whole is copied (the copy must have the same parts); every failure must be an
// exception of the framework.
#include <cstddef>
#include <cstdint>

#include "archivist/catalog/records/montage.h"
#include "wavestore/tests/archivebytes.h"
#include "wavestore/tests/fuzzseed.h"
#include "wavestore/tests/montagefixture.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  CPhysicalMontage physical;
  wstest::FillPhysicalMontage(physical);
  wstest::AddRecordingMontages(physical);
  wstest::SeedCorpus(*argc, *argv,
                     {{"montage", wstest::ArchiveBytes([&](CArchive& ar) { ar.WriteObject(&physical); })}});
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
