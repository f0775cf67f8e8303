// Fuzz target of the band file reader: the first byte chooses whether the rest is a band file, read by
// CFrequencyBands::Load, or an object stream holding a set, read as an object of its class. Whatever the
// input, a set holds at most eight bands, and every band read can be asked for.
#include <cstddef>
#include <cstdint>
#include <string>

#include "freqbandtest.h"
#include "grouptest.h"
#include "testsupport/tempfolder.h"
#include "workbench/csa/freqband.h"

namespace {

testsupport::TempFolder* g_folder = nullptr;

void Visit(const CFrequencyBands& bands) {
  if (bands.GetNumBands() < 0 || bands.GetNumBands() > static_cast<long>(CFrequencyBands::kMaxBands)) __builtin_trap();
  volatile size_t seen = 0;
  for (long i = 0; i < bands.GetNumBands(); ++i) {
    seen = seen + std::string(bands.GetBandName(static_cast<UINT>(i))).size();
    seen = seen + static_cast<size_t>(bands.GetBandColor(static_cast<UINT>(i)) & 1);
  }
  seen = seen + std::string(bands.GetRatio1()).size() + std::string(bands.GetRatio2()).size();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  g_folder = new testsupport::TempFolder("freqband-fuzz");
  CFrequencyBands two;
  freqbandtest::FillTwoBands(two);
  grouptest::SeedCorpus(*argc, *argv,
                        {{"file-empty", std::string(1, '\0') + freqbandtest::kEmptySet},
                         {"file-two", std::string(1, '\0') + freqbandtest::kTwoBands},
                         {"object-two", std::string(1, '\1') + freqbandtest::ObjectBytes(two)},
                         {"object-empty", std::string(1, '\1') + freqbandtest::ObjectBytes(CFrequencyBands())}});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  if ((data[0] & 1) == 0) {
    const std::string path = *g_folder / "FUZZ.200";
    testsupport::WriteBytes(path, bytes);
    CFrequencyBands bands;
    bands.Load(path.c_str());
    Visit(bands);
    return 0;
  }
  CMemFile file(reinterpret_cast<BYTE*>(bytes.data()), static_cast<UINT>(bytes.size()));
  CObject* object = nullptr;
  try {
    CArchive ar(&file, CArchive::load);
    object = ar.ReadObject(RUNTIME_CLASS(CFrequencyBands));
    ar.Close();
  } catch (CException* e) {
    e->Delete();
  }
  if (auto* bands = dynamic_cast<CFrequencyBands*>(object)) Visit(*bands);
  delete object;
  return 0;
}
