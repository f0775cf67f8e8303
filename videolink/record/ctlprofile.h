// The drivers' settings files in the user folder ("DvControl.Ini", "VcrControl.Ini"): version section
// checked for major version 1, one key read or written per call.
#pragma once

#include "platform/base/cstring.h"

namespace ctlprofile {

// The key's value, or the default when the file or the key is missing.
void Read(const char* file, const char* section, const char* key, const char* defaultValue, CString& value);
void Write(const char* file, const char* section, const char* key, const char* value);

}  // namespace ctlprofile
