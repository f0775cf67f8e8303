// Fuzzes the alarm events' settings as "hwsetup.ini" holds them: whatever the profile's text, every event
// reads an enabled flag, a path and a repeat count, and a path is only ever the key's text or the event's
// default file.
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
    settings.path = "unchanged";
    alarmsound::ReadSettings(profile, event, "C:\\Programm\\", settings);
    CString section;
    section.Format("AlarmEvent%i", event);
    CString key;
    const bool hasPath = profile.Read(section, "SoundPathFile", key);
    if (settings.enabled != TRUE && settings.enabled != FALSE) std::abort();
    if (hasPath && settings.path != key) std::abort();
    if (!hasPath && (event >= 1 && event <= 7) != (settings.path.Find("C:\\Programm\\Sounds\\") == 0)) std::abort();
  }
  return 0;
}
