/*
 * Finds the files a processor can be set up with and hands each accepted one to the caller's
 * callback. General settings files come from a folder search, parameter files from a catalogue
 * query, and the processor's own check call decides on each. A null processor, or a search or
 * query that does not open, ends the call silently with no callback.
 */
#include "workbench/processing/procfiles.h"

#include <vector>

#include "archivist/catalog/database/korvantadatabase.h"
#include "archivist/catalog/records/fileinfo.h"
#include "archivist/storage/tools.h"
#include "commons/commonsutil.h"
#include "commons/extdirw.h"
#include "platform/base/filesystem.h"

namespace {

constexpr char kExtension[] = "sng";
// The catalogue's file type of additional parameter files ("SXT").
constexpr UINT kParameterFileType = 3;

}  // namespace

// No separator goes between the two parts, so the settings path must bring its own: "C:\Prc\" and
// "Spike" give "C:\Prc\Spike\".
CString PrcSettingsFolder(LPCSTR settingsPath, const tagKVTPROCSTATICSPECS& specs) {
  return CString(settingsPath ? settingsPath : "") +
         CString(specs.szSettingsFolder, static_cast<int>(kvtrecord::TextLength(specs.szSettingsFolder))) + "\\";
}

void PrcListGeneralSettingsFiles(IKvtProcessor* processor, const CString& folder, int montageIndex,
                                 const std::function<void(const CString& path, const CString& name)>& take) {
  if (!processor) return;
  WIN32_FIND_DATA found;
  HANDLE find = FindFirstFile(folder + "*." + kExtension, &found);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    // In a do-while, continue goes to the FindNextFile condition, so a skipped entry still
    // advances the search.
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    const CString path = folder + found.cFileName;
    int info = 0;
    if (processor->CheckGeneralSettingsFile(path, &info) != 0) continue;
    // The trial is a real SetParameters call on the caller's processor. Status starts at 0, so a
    // processor that leaves it alone counts as accepting.
    if (montageIndex >= 0) {
      int status = 0;
      processor->SetParameters(montageIndex, path, "", &status);
      if (status == 3 || status == 5) continue;
    }
    char name[MAX_PATH] = {};
    ExtractFName(path, name, sizeof name);
    take(path, name);
  } while (FindNextFile(find, &found));
  FindClose(find);
}

void PrcFilterParameterFiles(CFileInfoSet& set, bool perPatient, const CString& patientId) {
  CString filter = CString("[") + CFileInfoSet::GetFieldNameFileType() + "] = ?";
  std::vector<Ado::Value> values{Ado::Value(KvtGetFileTypeName(kParameterFileType))};
  if (perPatient) {
    filter += CString(" AND [") + CFileInfoSet::GetFieldNameDbOwnerId() + "] = ?";
    // Values are matched to the question marks by position, so the owner must come second in both.
    values.emplace_back(static_cast<LPCSTR>(patientId));
  }
  set.SetFilter(filter, values);
}

void PrcListParameterFiles(CKorvantaDatabase& database, IKvtProcessor* processor, bool perPatient,
                           const CString& patientId,
                           const std::function<void(const CString& path, const CString& description)>& take) {
  if (!processor) return;
  CFileInfoSet set(&database);
  PrcFilterParameterFiles(set, perPatient, patientId);
  if (!set.OpenSet()) return;
  CStringArray paths, volumes, descriptions;
  for (; set.IsCurSelValid(0); set.MoveNext()) {
    CFileInfo info;
    set.Retrieve(&info);
    // An entry goes into all three arrays or none, so one index names the same file in each, also
    // after the paths are resolved together.
    if (*info.GetPath() == '\0' || *info.GetDbVolumeId() == '\0') continue;
    paths.Add(info.GetPath());
    volumes.Add(info.GetDbVolumeId());
    descriptions.Add(info.GetFileDescription());
  }
  CStringArray fullPaths, locations, volumeNames;
  fullPaths.SetSize(paths.GetSize());
  locations.SetSize(paths.GetSize());
  volumeNames.SetSize(paths.GetSize());
  CTools::GetFullPathFileNames(paths, volumes, fullPaths, locations, volumeNames);
  for (INT_PTR i = 0; i < fullPaths.GetSize() && i < descriptions.GetSize(); ++i) {
    const CString& path = fullPaths[i];
    int status = 0;
    if (path.IsEmpty() || processor->CheckParameterFile(path, &status) != 0) continue;
    take(path, descriptions[i]);
  }
}
