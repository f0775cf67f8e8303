// Seeds of the wavestore fuzz targets: LLVMFuzzerInitialize writes them into the corpus folder (the first
// argument that is not an option) when it holds none of them yet, so that each fuzzer starts from inputs
// that the test fixtures make.
#pragma once

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "archivebytes.h"
#include "bedrock/assertion.h"

namespace wstest {

// Also silences failed-precondition reports, which would otherwise ask the user in a dialog: a damaged
// input makes many, and the fuzzer looks for crashes, leaks and sanitizer reports only.
inline void SeedCorpus(int argc, char** argv, const std::vector<std::pair<std::string, Bytes>>& seeds) {
  KvtSetAssertHook([](const char*, LONG, BOOL) { return 0; });
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (arg[0] == '-') continue;
    for (const auto& [name, bytes] : seeds) {
      const std::string path = std::string(arg) + "/seed-" + name;
      if (std::ifstream(path).good()) continue;
      std::ofstream(path, std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    return;
  }
}


}  // namespace wstest
