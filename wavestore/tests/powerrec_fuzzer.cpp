// Fuzz target of the spectrum record's stored form (the records of the compressed spectral array files):
// the input is read as one CSpecRec object with its class tag, as the object stream's extraction reads it;
// what reads whole is smoothed, turned to amplitudes, averaged with itself and walked value by value, as
// the spectral windows do.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "fuzzseed.h"
#include "wavestore/files/powerrec.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  const WORD counts[] = {4, 8, 64};
  CSpecRec rec(0.5f, 3, counts);
  for (UINT i = 0; i < rec.GetTotalValues(); ++i) rec.GetValues()[i] = static_cast<float>(i);
  wstest::SeedCorpus(*argc, *argv, {{"record", wstest::ArchiveBytes([&](CArchive& ar) { ar.WriteObject(&rec); })}});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CMemFile file(const_cast<BYTE*>(data), static_cast<UINT>(size));
  std::unique_ptr<CSpecRec> rec;
  try {
    CArchive ar(&file, CArchive::load);
    CSpecRec* read = nullptr;
    ar >> read;
    rec.reset(read);
    ar.Close();
  } catch (CException* e) {
    e->Delete();
    return 0;
  }
  if (!rec) return 0;
  CSpecRec copy;
  copy = *rec;
  copy += *rec;
  copy /= 2;
  copy.Sqrt();
  copy.SmoothWindow(static_cast<UINT>(size % 9));
  float sum = 0;
  for (UINT c = 0; c < copy.GetNumChannels(); ++c)
    for (UINT k = 0; k < copy.GetNumFreq(c); ++k) sum += copy.GetAt(c, k);
  volatile float sink = sum;
  (void)sink;
  return 0;
}
