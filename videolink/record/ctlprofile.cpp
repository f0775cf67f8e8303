/*
 * Reads or writes one setting of an ini file in the user folder, opening and closing the file
 * within the call.
 */
#include "videolink/record/ctlprofile.h"

#include "bedrock/userroot.h"
#include "commons/commonsutil.h"
#include "commons/profile.h"

namespace ctlprofile {
namespace {

CString SettingsPath(const char* file) {
  CString path(KvtGetUserPath());
  path += file;
  VerifyIniFileVersion(path, 1, 0, 0);
  return path;
}

}  // namespace

void Read(const char* file, const char* section, const char* key, const char* defaultValue, CString& value) {
  CFileProfile profile;
  // Assigned first, so that a file that cannot be opened still leaves the caller with the default.
  value = defaultValue;
  if (!profile.Open(SettingsPath(file), 0)) return;
  profile.Read(section, key, value, defaultValue);
  profile.Close();
}

void Write(const char* file, const char* section, const char* key, const char* value) {
  CFileProfile profile;
  if (!profile.Open(SettingsPath(file), 0)) return;
  // A null value is stored as an empty text.
  profile.Write(section, key, value ? value : "");
  profile.Close();
}

}  // namespace ctlprofile
