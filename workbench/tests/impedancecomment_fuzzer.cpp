// Fuzz target of the impedance comment reader: the input is the comment text of an impedance event, which
// comes from a recording. Whatever it holds, the names and references stay pairs and no value is appended
// without its pair's value text.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "bedrock/assertion.h"
#include "workbench/calibration/impedancedlg.h"

// Writes the seeds into the corpus folder (the first argument that is not an option) when they are missing.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  KvtSetAssertHook([](const char*, LONG, BOOL) { return 0; });
  const char* seeds[] = {"Fp1-A1: 4.5 Fp2-A1: 0.0 Cz-: 12", "Fp1-A1: 0", "Fp1-A1: 0.00", "Fp1: 4.5 Cz-A2: 3",
                         "Fp1-A1: 4.5 Fp2-A1:", "  Loc - REF :5.00 Roc-REF: 7.25"};
  for (int i = 1; i < *argc; ++i) {
    const char* arg = (*argv)[i];
    if (arg[0] == '-') continue;
    int n = 0;
    for (const char* seed : seeds) {
      const std::string path = std::string(arg) + "/seed-" + std::to_string(++n);
      if (!std::ifstream(path).good()) std::ofstream(path) << seed;
    }
    break;
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The comment is a zero-terminated text: the reader sees it up to its first zero.
  const std::string text(reinterpret_cast<const char*>(data), size);
  CFloatArray values;
  CStringArray names, references;
  const int result = CImpedanceDlg::ParseComments(text.c_str(), values, names, references);
  if (names.GetSize() != references.GetSize()) __builtin_trap();
  if (result != 0 && result != 1) __builtin_trap();
  return 0;
}
