// Fuzz target of the reader of the body-position thresholds file: the first byte chooses the model number
// and whether the current or the default values are read, the rest is the file's text. Whatever the file
// holds, a model is found only among its numbers and exactly five values are read.
#include <cstddef>
#include <cstdint>
#include <string>

#include "commons/profile.h"
#include "workbench/calibration/bposthresdlg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int device = static_cast<int8_t>(data[0]) >> 1;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  CProfile file(static_cast<UINT>(size) + 64);
  file.SetContents(text.c_str());
  for (const char* name : {"Generic", "ProTech 1664", ""}) {
    if (bposthres::FindDevice(file, name) < -1) __builtin_trap();
  }
  CStringArray values;
  bposthres::ReadValues(file, device, (data[0] & 1) != 0, values);
  if (values.GetSize() != 5) __builtin_trap();
  return 0;
}
