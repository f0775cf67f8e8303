// Fuzz target of a catalogue montage's "Data" value: the bytes are read as the montage record reads the
// column. What reads whole is compared with itself and copied; every failure must be an archive or file
// exception.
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
  if (!(montage == montage)) __builtin_trap();
  CMontage copy;
  copy = montage;
  if (copy != montage) __builtin_trap();
  return 0;
}
