// Fuzzes the alarm events' settings as "hwsetup.ini" holds them: whatever the profile's text, every event
// reads an enabled flag, a path and a repeat count without a fault, and the flag is TRUE or FALSE.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "commons/profile.h"
#include "workbench/framework/alarmsound.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  CProfile profile(static_cast<UINT>(size) + 16);
  profile.SetContents(text.c_str());
  for (int event = -1; event <= 9; ++event) {
    alarmsound::Settings settings;
    alarmsound::ReadSettings(profile, event, "C:\\Programm\\", settings);
    if (settings.enabled != TRUE && settings.enabled != FALSE) std::abort();
  }
  return 0;
}
