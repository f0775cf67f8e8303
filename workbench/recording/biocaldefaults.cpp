/*
 * Loads default texts from an ini file in the user's folder: Read has the file's version checked,
 * opens it and hands the profile to ReadTexts, which appends the numbered entries to the caller's
 * array.
 */
#include "workbench/recording/biocaldefaults.h"

#include <cstring>

#include "bedrock/userroot.h"
#include "commons/commonsutil.h"
#include "commons/profile.h"

namespace {

constexpr const char* kFileName = "Biocalibration.Ini";

}  // namespace

void biocaldefaults::Read(CStringArray& texts) {
  const CString path = CString(KvtGetUserPath()) + kFileName;
  VerifyIniFileVersion(path, 1, 0, 0);
  CFileProfile profile;
  if (!profile.Open(path, 1)) return;
  ReadTexts(profile, texts);
  profile.Close();
}

void biocaldefaults::ReadTexts(CProfile& profile, CStringArray& texts) {
  int count = 0;
  profile.Read("Parameters", "Number of BioCalibration", count, 0);
  const char* contents = profile.GetContents();
  // With 120 characters of contents, a count of 500 is turned down before the loop starts.
  if (count <= 0 || !contents || static_cast<size_t>(count) > std::strlen(contents)) return;
  for (int i = 1; i <= count; ++i) {
    CString key;
    key.Format("BC%d", i);
    CString text;
    profile.Read("BioCalibration Strings", key, text);
    texts.Add(text);
  }
}
