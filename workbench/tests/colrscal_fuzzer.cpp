// Fuzz target of the colour scale's profile reader: the input is the text of the profile file. Whatever it
// holds, Load either keeps the scale as it was or takes no more colours than the text has keys for.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "bedrock/testsupport/privateroot.h"
#include "commons/commonsutil.h"
#include "grouptest.h"
#include "workbench/reviewbars/colrscal.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  grouptest::SeedCorpus(*argc, *argv,
                        {{"three", "[Map]\nNumber of Colors=3\nColor1=197121\nColor2=255\nColor3=0\n"},
                         {"gap", "[Map]\nNumber of Colors=4\nColor1=1\nColor2=2\nColor4=4\n"},
                         {"huge", "[Map]\nNumber of Colors=2147483647\nColor1=1\n"}});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The scale's folder (KvtGetUserPath) in local form, under the process's private user root.
  static const std::string path = [] {
    testsupport::PrivateUserRoot();
    std::string folder = KvtGetUserPath();
    for (char& c : folder)
      if (c == '\\') c = '/';
    return folder + "colrscal_fuzz.ini";
  }();
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                               static_cast<std::streamsize>(size));
  CColorScale scale;
  const CColorScale defaults;
  if (scale.Load("colrscal_fuzz.ini", "Map")) {
    // Each colour has a key of at least "ColorN=" in the text.
    if (scale.GetNumColors() == 0 || scale.GetNumColors() > size / 7) __builtin_trap();
  } else {
    if (scale.GetNumColors() != defaults.GetNumColors()) __builtin_trap();
    for (UINT i = 0; i < defaults.GetNumColors(); ++i)
      if (scale.GetColorAt(i) != defaults.GetColorAt(i)) __builtin_trap();
  }
  return 0;
}
