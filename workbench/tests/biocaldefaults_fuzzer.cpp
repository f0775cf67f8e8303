// Fuzz target of the reader of the bio-calibration defaults: the input is the text of "Biocalibration.Ini".
// Whatever the file holds, the reader announces no more texts than the file has characters.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "commons/profile.h"
#include "grouptest.h"
#include "workbench/recording/biocaldefaults.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  grouptest::SeedCorpus(*argc, *argv,
                        {{"three", "[Version]\nMajor=1\nMinor=0\n[Parameters]\nNumber of BioCalibration=3\n"
                                   "[BioCalibration Strings]\nBC1=Augen zu\nBC3=Augen auf\n"},
                         {"none", "[Version]\nMajor=1\nMinor=0\n"}});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The profile holds a zero-terminated text: it sees the input up to its first zero.
  const std::string text(reinterpret_cast<const char*>(data), size);
  CProfile profile(static_cast<UINT>(size) + 64);
  profile.SetContents(text.c_str());
  CStringArray texts;
  biocaldefaults::ReadTexts(profile, texts);
  if (static_cast<size_t>(texts.GetSize()) > std::strlen(profile.GetContents())) __builtin_trap();
  return 0;
}
