// Fuzz target of the formula compiler: the input is a montage's formulas, one per line ("NAME=formula"
// for a global, else an output), over the inputs C3 and C4 (256 samples a record at 256 Hz, reference A2)
// and Pz (reference A1). What compiles is evaluated once, in full, over a window of constant records.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fuzzseed.h"
#include "wavestore/model/rfmt.h"
#include "wavestore/model/sigrec.h"

namespace {

wstest::Bytes Text(const std::string& text) { return wstest::Bytes(text.begin(), text.end()); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  wstest::SeedCorpus(*argc, *argv,
                     {{"filters", Text("IIR(IIR(FIR(C3-C4,4,31,45,55),1,2,0,70),2,1,0.5,0)\nFIR(C4,2,31,0.5,0)")},
                      {"globals", Text("M=(C3+C4)/2\nC3-M\nSUM(ABS(C4-M),3,5)*2.5E-1")},
                      {"compare", Text("CMP(C3,-1,1,0,1)\n-(-Pz)/2")}});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  CCReformater rf;
  rf.AddInput("C3", "A2", 256, 256, 1, 1);
  rf.AddInput("C4", "A2", 256, 256, 1, 1);
  rf.AddInput("Pz", "A1", 256, 256, 1, 1);
  size_t start = 0;
  int outputs = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    const size_t equals = line.find('=');
    if (equals != std::string::npos && equals > 0)
      rf.AddGlobal(line.substr(0, equals).c_str(), line.substr(equals + 1).c_str());
    else
      rf.AddOutput(("K" + std::to_string(++outputs)).c_str(), line.c_str());
    start = end + 1;
  }
  if (!rf.Compile()) return 0;
  CFmtSigRec record(3, 256u);
  for (UINT c = 0; c < 3; ++c)
    for (UINT i = 0; i < 256; ++i) record.SetAt(c, i, static_cast<float>(c + 1) * static_cast<float>(i % 17));
  std::vector<CFmtSigRec*> window(static_cast<size_t>(rf.GetLastRecOfs() - rf.GetFirstRecOfs() + 1), &record);
  std::unique_ptr<CFmtSigRec> out(rf.CreateCompatibleFmtCapturon());
  rf.Eval(window.data(), out.get(), 1);
  return 0;
}
