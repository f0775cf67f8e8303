// CTools: where volumes are mounted, and where recordings are saved.
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <utility>

#include "archivist/catalog/ado/dbsourceinfo.h"
#include "archivist/catalog/database/korvantadatabase.h"
#include "archivist/catalog/records/fileinfo.h"
#include "archivist/catalog/records/folderinfo.h"
#include "archivist/catalog/records/volumeinfo.h"
#include "archivist/catalog/rights/logindlg.h"
#include "archivist/storage/archivistmodule.h"
#include "archivist/storage/diskvolume.h"
#include "archivist/storage/storagedevices.h"
#include "archivist/storage/storagequery.h"
#include "archivist/storage/tools.h"
#include "bedrock/assertion.h"
#include "bedrock/worktools/folders.h"
#include "bedrock/worktools/worktools.h"
#include "platform/base/com.h"
#include "platform/base/filesystem.h"
#include "platform/ui/commdlg.h"
#include "platform/ui/control.h"
#include "platform/ui/dialog.h"

namespace {

constexpr char kVolumeToolsUnit[] = "volumetools";
constexpr char kVolumeFolder[] = "ZoroVoz";
// Must equal the length of kVolumeFolder, because FolderVolumeId cuts folder names at this offset.
constexpr int kVolumeFolderLength = 7;
constexpr char kInaccessible[] = "Inaccessible";

constexpr UINT IDS_PATH_INVALID = 22058;
constexpr UINT IDS_VOLUME_NOT_IN_CATALOGUE = 22059;
constexpr UINT IDS_CATALOGUE_NOT_OPEN = 22060;
constexpr UINT IDS_VOLUME_NOT_FOUND = 23323;

// The value stays out of the text and is bound to the question mark, so callers pass one
// Ado::Value per column, in the order the columns appear.
CString EqualsFilter(LPCSTR column) { return CString("[") + column + "] = ?"; }

// The drive without one trailing backslash.
CString DeviceBase(LPCSTR drive) {
  // Both "D:\" and "D:" become "D:", so two spellings of a device compare equal and callers can
  // append a backslash and a folder name without doubling it. Null is taken as an empty drive.
  CString base = drive ? drive : "";
  if (!base.IsEmpty() && base[base.GetLength() - 1] == '\\') base = base.Left(base.GetLength() - 1);
  return base;
}

// Whether the volume file at the location carries exactly that identifier.
int VerifyLocation(LPCSTR location, LPCSTR volumeId) {
  if (!location || !*location) return 0;
  CDiskVolume volume(location, 1);
  CString id;
  // The comparison is case-sensitive, and an identifier that cannot be read counts as a mismatch.
  return volume.GetVolumeId(id) && id == volumeId ? 1 : 0;
}

// The device path of the last row of the query that carries the identifier.
int FindInQuery(CStorageDeviceQuery& query, LPCSTR volumeId, CString* location, CString* name) {
  int found = 0;
  for (UINT i = 0; i < query.GetNumDevices(); ++i) {
    if (query.GetVolumeIDAt(i) != volumeId) continue;
    found = 1;
    // Either output may be null, and neither is touched when no row matches.
    if (location) *location = query.GetDevicePathAt(i);
    if (name) *name = query.GetVolumeNameAt(i);
  }
  return found;
}

// One pass of the media-list search: the query of option 1 (saved list, or a scan when scan is set).
int LocateOnce(LPCSTR volumeId, CString& location, int scan) {
  CStorageDeviceQuery query(1, 1);
  if (scan) query.Query(1);
  CString found;
  if (!FindInQuery(query, volumeId, &found, nullptr)) return 0;
  // Assigned before the volume file is checked, so the caller may rely on location only when the
  // result is 1.
  location = found;
  return VerifyLocation(found, volumeId);
}

// The part of a folder name after "ZoroVoz": the volume identifier, empty for the plain volume folder.
CString FolderVolumeId(LPCSTR folderName) {
  // "ZoroVoz12AB" gives "12AB". The name must already begin with the volume folder's name, as
  // those collected by VolumeFolders do.
  return std::strlen(folderName) > static_cast<size_t>(kVolumeFolderLength) ? CString(folderName + kVolumeFolderLength)
                                                                            : CString();
}

// The volume folders of the device ("ZoroVoz" and "ZoroVoz<id>", any case), in the system's order.
void VolumeFolders(const CString& base, CStringArray& names) {
  names.RemoveAll();
  WIN32_FIND_DATA data{};
  HANDLE find = FindFirstFile(base + "\\" + kVolumeFolder + "*", &data);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    // The pattern matches plain files as well, so the attribute decides what counts as a volume
    // folder.
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) names.Add(data.cFileName);
  } while (FindNextFile(find, &data));
  FindClose(find);
}

// The workstation's catalogue opened for an operation that was given none; null when it does not open.
std::unique_ptr<CKorvantaDatabase> OpenWorkstationCatalogue(LPCSTR connect) {
  // The caller owns the result and must keep it alive for as long as it uses the raw pointer taken
  // from it.
  auto catalogue = std::make_unique<CKorvantaDatabase>();
  if (!catalogue->OpenDb(connect, 0, 1, 1)) return nullptr;
  return catalogue;
}

}  // namespace

// ---- Where volumes are mounted -------------------------------------------------------------------------

int CTools::IsVolumeIdInDatabase(LPCSTR volumeId, CKorvantaDatabase* catalogue) {
  // A missing catalogue and a set that fails to open both answer 0, so 0 means "not confirmed"
  // rather than proven absent.
  if (!catalogue) return 0;
  CVolumeInfoSet set(catalogue);
  set.SetFilter(EqualsFilter(CInfoSet::GetFieldNameDbObjId()), {Ado::Value(volumeId ? volumeId : "")});
  if (!set.OpenSet()) return 0;
  const int known = set.IsEmpty(0) ? 0 : 1;
  set.Close();
  return known;
}

// Reads the identifier from the volume at the path and looks it up in the catalogue. driveVolume
// is written only for a known volume with a name, in the form "path {name}" that
// GetDriveFromDrvVolStr and GetVolumeFromDrvVolStr take apart.
int CTools::IsVolumeInDatabase(LPCSTR path, CKorvantaDatabase* catalogue, CString* driveVolume) {
  CDiskVolume volume(path, 1);
  CString id;
  volume.GetVolumeId(id);
  const int known = IsVolumeIdInDatabase(id, catalogue);
  if (known && driveVolume) {
    CString name;
    volume.GetVolumeName(name);
    if (!name.IsEmpty()) *driveVolume = CString(path) + " {" + name + "}";
  }
  return known;
}

// Consults the saved list without a scan, so a volume that has moved since is reported as not
// found.
int CTools::GetVolumeLocation(LPCSTR volumeId, CString& location) { return LocateOnce(volumeId, location, 0); }

// Tries both ways of searching, and rescanFirst picks the order: with 0 the saved list comes first
// and a scan follows only if that fails; with 1 the scan comes first.
int CTools::ScanVolumeLocation(LPCSTR volumeId, CString& location, int rescanFirst) {
  if (LocateOnce(volumeId, location, rescanFirst)) return 1;
  return LocateOnce(volumeId, location, !rescanFirst);
}

// Fills locations and volumeNames index by index to match volumeIds. Entries of volumes that
// cannot be verified are left as they are, so callers should pass in empty arrays to recognise
// them by an empty location.
void CTools::ScanVolumeLocations(const CStringArray& volumeIds, CStringArray& locations, CStringArray& volumeNames) {
  const INT_PTR count = volumeIds.GetSize();
  locations.SetSize(count);
  volumeNames.SetSize(count);
  if (count == 0) return;
  // Many files share few volumes: each volume is looked up and its volume file read once per pass.
  {
    // The saved list is checked for all volumes before one scan is allowed for all of them.
    int checked = 1;
    CStorageDeviceQuery query(1, 1);
    std::set<CString> seen;
    for (INT_PTR i = 0; i < count && checked; ++i) {
      // insert reports false for an identifier already seen, which skips repeated volumes.
      if (!seen.insert(volumeIds[i]).second) continue;
      CString location;
      if (!FindInQuery(query, volumeIds[i], &location, nullptr)) {
        checked = 0;
        break;
      }
      CDiskVolume volume(location, 1);
      CString id;
      checked = volume.GetVolumeId(id);
    }
    // One unlisted or unreadable volume is enough to scan, and the loop stops at the first such
    // case because a single scan serves the whole list.
    if (!checked) query.Query(1);
  }
  // A fresh query, built after the block above has ended its own, supplies the rows for the final
  // lookup.
  CStorageDeviceQuery query(1, 1);
  std::map<CString, std::pair<CString, CString>> found;  // identifier -> verified location and name
  std::set<CString> missing;
  for (INT_PTR i = 0; i < count; ++i) {
    const CString& id = volumeIds[i];
    // Remembering failures matters as much as remembering hits: without it, each file on an absent
    // volume would try the volume file again.
    if (missing.count(id)) continue;
    auto known = found.find(id);
    if (known == found.end()) {
      CString location, name;
      if (!FindInQuery(query, id, &location, &name) || !VerifyLocation(location, id)) {
        missing.insert(id);
        continue;
      }
      known = found.emplace(id, std::make_pair(location, name)).first;
    }
    locations[i] = known->second.first;
    volumeNames[i] = known->second.second;
  }
}

// Looks up the volumes of all files together and joins location and file name. The two input
// arrays run in parallel; if their sizes differ, the outputs are left untouched.
void CTools::GetFullPathFileNames(const CStringArray& fileNames, const CStringArray& volumeIds, CStringArray& fullPaths,
                                  CStringArray& locations, CStringArray& volumeNames) {
  KVT_ASSERT(fileNames.GetSize() == volumeIds.GetSize(), kVolumeToolsUnit);
  if (fileNames.GetSize() != volumeIds.GetSize()) return;
  const INT_PTR count = fileNames.GetSize();
  fullPaths.SetSize(count);
  locations.SetSize(count);
  volumeNames.SetSize(count);
  if (count == 0) return;
  ScanVolumeLocations(volumeIds, locations, volumeNames);
  for (INT_PTR i = 0; i < count; ++i) {
    // A file without a name, an identifier or a located volume gets no path, and its neighbours
    // are still handled.
    if (fileNames[i].IsEmpty() || volumeIds[i].IsEmpty() || locations[i].IsEmpty()) continue;
    // Joined without a separator, so the backslash has to come from the location or from the file
    // name.
    fullPaths[i] = locations[i] + fileNames[i];
  }
}

CString CTools::GetDriveFromDrvVolStr(LPCSTR text) {
  const CString whole = text ? text : "";
  const int open = whole.ReverseFind('{');
  if (open < 0) return whole;
  CString drive = whole.Left(open);
  drive.TrimRight();
  return drive;
}

CString CTools::GetVolumeFromDrvVolStr(LPCSTR text) {
  const CString whole = text ? text : "";
  const int open = whole.ReverseFind('{');
  const int close = whole.ReverseFind('}');
  if (open < 0 || close < 0 || close <= open) return CString();
  return whole.Mid(open + 1, close - open - 1);
}

// In the mirrored form, such as "Tapes {D:\}", the drive stands inside the braces, so the two
// parsers above swap roles.
CString CTools::GetDriveFromVolDrvStr(LPCSTR text) { return GetVolumeFromDrvVolStr(text); }

CString CTools::GetVolumeFromVolDrvStr(LPCSTR text) { return GetDriveFromDrvVolStr(text); }

// Checks a "drive {volume}" text in two stages: the volume on the drive must match the name given,
// then its identifier must be in the catalogue. On success errorText is empty; otherwise it holds
// the message for the stage that failed.
int CTools::ValidateVolumePath(LPCSTR driveVolume, CString& errorText, CKorvantaDatabase* catalogue) {
  errorText.Empty();
  const CString drive = GetDriveFromDrvVolStr(driveVolume);
  const CString wanted = GetVolumeFromDrvVolStr(driveVolume);
  UINT error = 0;
  CString id, name;
  if (drive.IsEmpty()) {
    error = IDS_PATH_INVALID;
  } else {
    CDiskVolume volume(drive, 1);
    const int idRead = volume.GetVolumeId(id);
    volume.GetVolumeName(name);
    // Text without braces yields an empty wanted name, which matches only a volume whose name is
    // empty too.
    if (name != wanted || !idRead || id.IsEmpty()) error = IDS_PATH_INVALID;
  }
  if (!error) {
    // Owns a catalogue opened here and closes the scope of its use with this block; a catalogue
    // passed in stays the caller's.
    std::unique_ptr<CKorvantaDatabase> opened;
    if (!catalogue) {
      opened = OpenWorkstationCatalogue(nullptr);
      catalogue = opened.get();
      if (!catalogue) error = IDS_CATALOGUE_NOT_OPEN;
    }
    if (catalogue && !IsVolumeIdInDatabase(id, catalogue)) error = IDS_VOLUME_NOT_IN_CATALOGUE;
  }
  if (error) errorText = ArchivistLoadString(error);
  return error ? 0 : 1;
}

void CTools::LoadVolumeList(CKorvantaDatabase* catalogue, CComboBox& combo, int rescan) {
  combo.ResetContent();
  CStorageDeviceQuery query(1, rescan ? 0 : 1, catalogue);
  // Entries have the "drive {volume}" form, so a chosen entry can be handed to ValidateVolumePath
  // unchanged.
  for (UINT i = 0; i < query.GetNumDevices(); ++i)
    combo.AddString(query.GetDevicePathAt(i) + " {" + query.GetVolumeNameAt(i) + "}");
  combo.SetCurSel(0);
}

int CTools::BrowseFolderDlg(HWND owner, LPCSTR title, CString& path, int newStyle) {
  char display[MAX_PATH] = {};
  BROWSEINFO info;
  info.hwndOwner = owner;
  info.pszDisplayName = display;
  info.lpszTitle = title;
  info.ulFlags = newStyle ? BIF_NEWDIALOGSTYLE : 0;
  LPITEMIDLIST chosen = SHBrowseForFolder(&info);
  if (!chosen) return 0;
  char folder[MAX_PATH] = {};
  // Fails for chosen items that are not part of the file system; path then keeps its earlier
  // value.
  const int found = SHGetPathFromIDList(chosen, folder) ? 1 : 0;
  // The shell allocates the item list and leaves it to the caller to free, so this must run
  // whether or not a path was found.
  CoTaskMemFree(chosen);
  if (found) path = folder;
  return found;
}

void CTools::ShowMessageOfVolumeLocationNotFound(LPCSTR volumeName) {
  CString text;
  text.Format(ArchivistLoadString(IDS_VOLUME_NOT_FOUND), volumeName ? volumeName : "");
  AfxMessageBox(text, MB_OK);
}

// Shows the volume's name where the catalogue has one. Without a catalogue, or when the lookup
// finds nothing, the message carries the stored identifier instead.
void CTools::ShowMessageOfVolumeLocationNotFound(CKorvantaDatabase* catalogue, const CFileInfo& file) {
  CString name = file.GetDbVolumeId();
  if (catalogue && name != kInaccessible) {
    CVolumeInfoSet set(catalogue);
    set.SetFilter(EqualsFilter(CInfoSet::GetFieldNameDbObjId()), {Ado::Value(file.GetDbVolumeId())});
    if (set.OpenSet() && !set.IsEmpty(0)) {
      CVolumeInfo volume;
      set.Retrieve(&volume);
      name = volume.GetVolumeName();
    }
    set.Close();
  }
  ShowMessageOfVolumeLocationNotFound(name);
}

// ---- Where recordings are saved ------------------------------------------------------------------------

int CTools::GetDriveVolDirToSave(CKorvantaDatabase* catalogue, LPCSTR drive, char* buffer, int size) {
  if (!drive || !*drive || !buffer || size <= 0) return 0;
  // Comes first so that a drive with several volumes is refused before one of its folders is
  // picked. The call may also update the stored device lists.
  if (IsJukeBoxOrRAID(catalogue, drive)) return 0;
  const CString base = DeviceBase(drive);
  auto copyOut = [&](const CString& folder) {
    // The terminator needs room too: "D:\ZoroVoz\" has 11 characters and fits a buffer of 12, but
    // not one of 11.
    if (folder.GetLength() >= size) return 0;
    std::memcpy(buffer, static_cast<LPCSTR>(folder), static_cast<size_t>(folder.GetLength()) + 1);
    return 1;
  };
  const CString plain = base + "\\" + kVolumeFolder;
  // An existing plain folder settles the answer: if its path does not fit, the result is 0 and the
  // folders with identifiers are not tried.
  if (IsPathExist(plain)) return copyOut(plain + "\\");

  CStringArray folders;
  VolumeFolders(base, folders);
  std::unique_ptr<CStorageDeviceQuery> saved;
  for (INT_PTR i = 0; i < folders.GetSize(); ++i) {
    const CString id = FolderVolumeId(folders[i]);
    if (id.IsEmpty()) continue;
    int known = 0;
    if (catalogue) {
      known = IsVolumeIdInDatabase(id, catalogue);
    } else {
      // Built on first need and reused for the remaining folders, so the saved list stands in for
      // the catalogue at the cost of one query.
      if (!saved) saved = std::make_unique<CStorageDeviceQuery>(1, 1);
      for (UINT row = 0; row < saved->GetNumDevices() && !known; ++row)
        known = saved->GetVolumeIDAt(row).CompareNoCase(id) == 0;
    }
    if (known && copyOut(base + "\\" + folders[i] + "\\")) return 1;
  }
  return 0;
}

// Decides whether the drive holds more than one volume and brings the device list into line with
// the answer. Without a catalogue it returns the mark already noted for the device, or 0 for an
// unlisted one.
int CTools::IsJukeBoxOrRAID(CKorvantaDatabase* catalogue, LPCSTR drive) {
  if (!drive || !*drive) return 0;
  const CString base = DeviceBase(drive);
  CStorageDevices devices;
  int position = -1;
  int noted = 0;
  for (UINT i = 0; i < devices.GetNumStorageDevices(); ++i) {
    if (DeviceBase(devices.GetStorageDevicePathAt(i)).CompareNoCase(base) == 0) {
      position = static_cast<int>(i);
      noted = devices.GetStorageDeviceIsJukeboxAt(i);
      break;
    }
  }
  if (!catalogue) return noted;

  CStringArray folders;
  VolumeFolders(base, folders);
  int volumes = 0;
  for (INT_PTR i = 0; i < folders.GetSize(); ++i) {
    const CString id = FolderVolumeId(folders[i]);
    // The plain folder counts without a lookup; a folder with an identifier counts if the
    // catalogue knows it. "ZoroVoz" beside a known "ZoroVoz12" makes 2, hence a jukebox; with
    // "ZoroVoz12" unknown the count is 1.
    if (id.IsEmpty() || IsVolumeIdInDatabase(id, catalogue)) ++volumes;
  }
  const int jukebox = volumes > 1 ? 1 : 0;
  if (position >= 0) {
    if (jukebox != noted) devices.SetStorageDeviceIsJukeboxAt(static_cast<UINT>(position), jukebox);
    if (jukebox) {
      CStorageDeviceQuery query(1, 1);
      for (UINT row = 0; row < query.GetNumDevices(); ++row) {
        if (DeviceBase(query.GetDevicePathAt(row)).CompareNoCase(base) == 0) {
          // A listed device found to be a jukebox loses its row here. The loop ends at once, since
          // deleting may shift the rows being walked.
          query.DeleteStorageDevice(query.GetDevicePathAt(row));
          break;
        }
      }
    }
  }
  return jukebox;
}

// Finds the folder named "<Default>" that belongs to the owner. folderId is cleared first, so it
// is empty whenever the result is 0.
int CTools::GetDefaultFolderDbObjId(CString& folderId, LPCSTR owner, CKorvantaDatabase* catalogue) {
  folderId.Empty();
  std::unique_ptr<CKorvantaDatabase> opened;
  if (!catalogue) {
    const CString connect = CDbSourceInfo::GetDefaultConnectStr();
    if (connect.IsEmpty()) return 0;
    opened = OpenWorkstationCatalogue(connect);
    catalogue = opened.get();
    if (!catalogue) return 0;
  }
  // Declared after opened, so the set is destroyed before the catalogue it refers to.
  CFolderInfoSet set(catalogue);
  set.SetFilter(EqualsFilter(CFolderInfoSet::GetFieldNameFolderName()) + " AND " +
                    EqualsFilter(CFolderInfoSet::GetFieldNameFolderOwner()),
                {Ado::Value("<Default>"), Ado::Value(owner ? owner : "")});
  int found = 0;
  if (set.OpenSet() && !set.IsEmpty(0)) {
    CFolderInfo folder;
    set.Retrieve(&folder);
    folderId = folder.GetDbObjId();
    found = 1;
  }
  set.Close();
  return found;
}

int CTools::ConnectToWithLogin(CStringArray& networkPaths, char* chosenPath, UINT mode) {
  CStringArray silent;
  // The index advances only for kept entries: RemoveAt moves the next path into the current place.
  // The caller's array ends up holding network paths alone.
  for (INT_PTR i = 0; i < networkPaths.GetSize();) {
    const CString path = networkPaths[i];
    if (path.Find("\\\\") < 0) {
      networkPaths.RemoveAt(i);
      continue;
    }
    ++i;
    // The server: after the two leading backslashes, up to the next backslash.
    CString server = path.Mid(2);
    // "\\server\share" has become "server\share" by now, and cutting at the backslash leaves
    // "server".
    const int end = server.Find('\\');
    if (end >= 0) server = server.Left(end);
    char domain[129] = {};
    int joined = 0, error = 0;
    if (!GetComputerDomain(&joined, domain, sizeof domain, server, &error)) silent.Add(path);
  }
  // Zero covers both no need for a login and a dialog that was not confirmed with OK.
  if (silent.GetSize() == 0) return 0;
  CLoginDlg login(silent, chosenPath, static_cast<int>(mode));
  return login.DoModal() == IDOK ? 1 : 0;
}
