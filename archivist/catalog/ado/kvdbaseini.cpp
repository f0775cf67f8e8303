/*
 * Builds the settings file's path and reads single values, opening the file anew each time, so
 * nothing is cached.
 */
#include "archivist/catalog/ado/kvdbaseini.h"

#include "commons/commonsutil.h"
#include "commons/profile.h"

CString KvDBaseIniPath() { return CString(KvtGetUserPath()) + "KvDBase.Ini"; }

CString ReadKvDBaseIni(LPCSTR section, LPCSTR key) {
  CFileProfile profile;
  CString value;
  if (profile.Open(KvDBaseIniPath(), 1)) {
    profile.Read(section, key, value);
    profile.Close();
  }
  return value;
}
