// Fuzz target of the native recording's reader: the input is a list of edits (4 bytes each, see Mutate)
// applied to a small recording written once by the suite's own writer; the damaged status and sample
// files are opened from a temporary folder through the factory and read whole (objects, montages, groups,
// events, every record). A refusal, a reported error and a full read are all fine; the address sanitizer
// and leak checker watch for the rest.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "bedrock/assertion.h"
#include "recordingmutation.h"

namespace {

// Precondition reports of the library are expected for damaged input; they go nowhere.
int Quiet(const char*, LONG, BOOL) { return 0; }

struct Fixture {
  KvtAssertHook previous = KvtSetAssertHook(&Quiet);
  wstest::TempFolder folder;
  wstest::SampleRecording sample{folder.path()};
};

Fixture& TheFixture() {
  static Fixture* fixture = new Fixture;  // lives as long as the process
  return *fixture;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Fixture& fixture = TheFixture();
  std::vector<BYTE> sts = fixture.sample.sts, sig = fixture.sample.sig;
  wstest::Mutate(sts, sig, data, size);
  wstest::WriteFileBytes(fixture.folder / "X.STS", sts);
  wstest::WriteFileBytes(fixture.folder / "X.SIG", sig);
  wstest::ReadEverything(fixture.folder / "X.SIG");
  return 0;
}
