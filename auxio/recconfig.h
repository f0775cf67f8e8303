// CRecordConfiguration: the recording program's settings profile. It checks the profile's version, reads
// float settings with a fatal stop when one is missing, and builds the default contents, whose comments also
// document the settings for the person editing the file. The file name is the program's choice.
#pragma once

#include "commons/profile.h"

class CRecordConfiguration : public CFileProfile {
 public:
  // "Major" and "Minor" of section "Version"; a missing one is written as 1 and 0. 1 only for version 1.0.
  int CompatibleIniVersion();
  // The key's value; a key that cannot be read ends the program (the internal-error box, exit code 3).
  float GetFloat(LPCSTR section, LPCSTR key);
  // Replaces the contents with the comments, version 1.0 and the default "System Information"; 0 when the
  // section or one of its keys cannot be written. The caller saves or closes the profile.
  int BuildDefaultConfigFile();
};
