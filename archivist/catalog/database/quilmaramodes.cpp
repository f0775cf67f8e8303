/*
 * Reads and writes the mode number in an ini file, opening and closing the profile on each call,
 * so no value is cached between calls. Numbers above 3 are replaced by 0 on reading and in
 * SetMode.
 */
#include "archivist/catalog/database/quilmaramodes.h"

#include "archivist/catalog/ado/kvdbaseini.h"
#include "archivist/storage/archivistmodule.h"
#include "bedrock/assertion.h"
#include "commons/profile.h"

namespace {

constexpr char kQuilmaraModesSection[] = "Quilmara Modes";
constexpr char kKey[] = "Current Mode";
constexpr UINT kMaxMode = 3;
// The names' strings: mode 0 is the first.
constexpr UINT kFirstModeName = 61267;

}  // namespace

int CQuilmaraModes::SetMode(UINT mode) { return WriteMode(mode <= kMaxMode ? mode : 0); }

CString CQuilmaraModes::GetModeAsString(UINT mode) {
  if (mode == 0xFFFFFFFF) mode = GetModeFromIniFile();
  // The strings follow the mode numbers, so mode 2 loads 61269.
  return mode <= kMaxMode ? ArchivistLoadString(kFirstModeName + mode) : CString();
}

UINT CQuilmaraModes::GetModeFromIniFile() {
  UINT mode = 0;
  {
    // The inner block ends the profile's life before SetMode opens the same file again to repair a
    // bad value.
    CFileProfile profile;
    if (!profile.Open(KvDBaseIniPath(), 1)) return 0;
    if (!profile.Read(kQuilmaraModesSection, kKey, mode)) mode = 0;
    profile.Close();
  }
  if (mode > kMaxMode) {
    mode = 0;
    SetMode(0);
  }
  return mode;
}

int CQuilmaraModes::WriteMode(UINT mode) {
  if (mode > kMaxMode) {
    KvtDumpStack();
    KvtAssert(nullptr, "QuilmaraModes", __LINE__);
  }
  CFileProfile profile;
  if (!profile.Open(KvDBaseIniPath(), 0)) return 0;
  UINT present = 0;
  // An unreadable key is taken as a sign that the section may be missing.
  if (!profile.Read(kQuilmaraModesSection, kKey, present)) profile.CreateSection(kQuilmaraModesSection);
  const int written = profile.Write(kQuilmaraModesSection, kKey, mode);
  const int closed = profile.Close();
  return written && closed ? 1 : 0;
}
