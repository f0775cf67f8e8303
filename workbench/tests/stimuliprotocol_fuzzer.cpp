// Fuzz target of the reader of photic protocol lists, which the recorder writes: the input is a list as the
// object stream holds it. Whatever it holds, each protocol read keeps one duration per frequency, and a list
// read whole is stored and read back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "grouptest.h"
#include "platform/base/exceptions.h"
#include "stimtest.h"
#include "workbench/recording/stimuliprotocol.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  const std::string one = stimtest::Bytes("01 00");
  grouptest::SeedCorpus(*argc, *argv,
                        {{"three-hertz", one + stimtest::ThreeHertz()},
                         {"three-steps", one + stimtest::ThreeSteps()},
                         {"uneven-counts", one + stimtest::UnevenCounts()},
                         {"two", stimtest::Bytes("02 00") + stimtest::ThreeHertz() + stimtest::ThreeSteps()}});
  return 0;
}

namespace {

// Reads every step; an index the protocol claims but does not hold raises here.
void Walk(const CStimuliProtocol& protocol) {
  for (unsigned int s = 0; s < protocol.GetNumSteps(); ++s) {
    volatile float frequency = protocol.GetStepFrequency(s);
    volatile unsigned int duration = protocol.GetStepDuration(s);
    (void)frequency;
    (void)duration;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  CStimuliProtocolArray list;
  try {
    stimtest::Load(bytes, list);
  } catch (CException* e) {
    e->Delete();
    for (INT_PTR p = 0; p < list.GetSize(); ++p) Walk(list[p]);
    return 0;
  }
  for (INT_PTR p = 0; p < list.GetSize(); ++p) Walk(list[p]);
  // Compared as stored bytes: a frequency read from outside may be a NaN, which equals nothing.
  const std::string stored = stimtest::Store(list);
  CStimuliProtocolArray again;
  stimtest::Load(stored, again);
  if (stimtest::Store(again) != stored) __builtin_trap();
  return 0;
}
