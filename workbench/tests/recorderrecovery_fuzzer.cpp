// Fuzz target of the recorder recovery's readers of outside data: the restart command line of the Run value
// (any text another program or an administrator left there) and the System log's read buffers. The first
// byte chooses the reader. A rewritten command line keeps its start; a record walk
// never reads past the bytes it was given.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "workbench/recording/recorderrecovery.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] & 1) {
    std::string next;
    int failedLine = 0;
    const bool rewritten = recovery::NextRestartCommandLine(input, &next, &failedLine);
    if (rewritten != (failedLine == 0)) std::abort();
    if (!rewritten && next != input) std::abort();
    // What comes before the first numbered name stays as it was.
    if (rewritten && next.find("/R:") != input.find("/R:")) std::abort();
  } else {
    // A copy of exactly the given size, so that a read past it is caught.
    std::vector<unsigned char> bytes(input.begin(), input.end());
    recovery::ShutdownHistory history;
    history.TakeRecords(bytes.data(), bytes.size());
    const int abnormal = history.Abnormal();
    if (abnormal != 0 && abnormal != 1) std::abort();
  }
  return 0;
}
