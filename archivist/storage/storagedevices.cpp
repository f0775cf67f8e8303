/*
 * Keeps the device list in memory between one read and at most one round of writing. The
 * constructor reads the "Updated" mark and the time-out, then either loads the saved list or
 * builds a first one from the local drives. Paths and jukebox flags lie in two parallel arrays, so
 * every change to one must be made to the other at the same index. The changing methods set
 * m_bModified, and the destructor writes the file only when it is set.
 */
#include "archivist/storage/storagedevices.h"

#include "bedrock/assertion.h"
#include "bedrock/userroot.h"
#include "commons/commonsutil.h"
#include "commons/profile.h"
#include "platform/base/drives.h"

namespace {

constexpr char kStorageDevicesUnit[] = "storagedevices";
constexpr char kStorageDevicesSection[] = "Quilmara Paths";
constexpr char kOldSection[] = "Storage Devices";
constexpr char kUpdatedKey[] = "Updated";
constexpr char kStorageDevicesTotalKey[] = "Total Number";
constexpr char kTimeoutSection[] = "TimeOut";
constexpr char kTimeoutKey[] = "msDuration";
constexpr UINT kDefaultTimeout = 2000;

CString DevicesProfilePath() {
  CString path = KvtGetUserPath();
  // No separator is added, so the user path has to end with one.
  path += "Storage.Ini";
  return path;
}

// A key of the list, from "Quilmara Paths", else from "Storage Devices".
template <class T, class D>
int ReadListKey(CProfile& profile, LPCSTR key, T& value, D defaultValue) {
  // The older section is asked only when the first Read returns 0, so a key present in the newer
  // section wins.
  return profile.Read(kStorageDevicesSection, key, value, defaultValue) || profile.Read(kOldSection, key, value, defaultValue);
}

// The terminator counts as no name character, which stops the scan in IsStorageDevicePath at the
// end of the string.
bool IsNameChar(char c) { return c != '\0' && c != '\\' && c != '/' && c != ':'; }

}  // namespace

int CStorageDevices::IsStorageDevicePath(LPCSTR path) {
  if (!path) return 0;
  const char first = path[0];
  // The tests run left to right, so no character after the terminator is read. "E:" passes; "E:\"
  // fails here because of its third character and then below because it does not start with a
  // backslash.
  if (((first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z')) && path[1] == ':' && path[2] == '\0') return 1;
  // \\server\share: two names, neither "." nor "..".
  if (path[0] != '\\' || path[1] != '\\') return 0;
  const char* p = path + 2;
  for (int part = 0; part < 2; ++part) {
    const char* start = p;
    while (IsNameChar(*p)) ++p;
    const size_t length = static_cast<size_t>(p - start);
    // Refuses an empty name, "." and "..", but lets a two-character name such as ".a" through.
    if (length == 0 || (length <= 2 && start[0] == '.' && (length == 1 || start[1] == '.'))) return 0;
    if (part == 0) {
      if (*p != '\\') return 0;
      ++p;
    }
  }
  // Text left after the second name means a deeper path: \\srv\share\eeg stops at the backslash
  // after "share" and gives 0.
  return *p == '\0' ? 1 : 0;
}

void CStorageDevices::ReadDevices(CProfile& profile, CStringArray& paths, CByteArray& jukebox) {
  paths.RemoveAll();
  jukebox.RemoveAll();
  UINT total = 0;
  ReadListKey(profile, kStorageDevicesTotalKey, total, 0u);
  // Checked before the loop, since the number comes from the file and sets how many keys are read.
  // Both arrays are already empty at this point.
  if (total > kMaxStorageDevices) {
    CString report;
    report.Format("Storage.Ini: \"Total Number\" is %u, more than %u devices; the list is not read.", total,
                  kMaxStorageDevices);
    KvtReportEvent(report);
    return;
  }
  // Keys count from 1 and array indexes from 0: key "3" and "Jukebox3" become index 2.
  for (UINT n = 1; n <= total; ++n) {
    CString key, path;
    key.Format("%u", n);
    ReadListKey(profile, key, path, "");
    // A path that names no device root would let a damaged file point the scans anywhere.
    if (!IsStorageDevicePath(path)) path.Empty();
    paths.Add(path);
    int flag = 0;
    key.Format("Jukebox%u", n);
    ReadListKey(profile, key, flag, 0);
    // Any nonzero flag is stored as 1, because the other methods compare with 1.
    jukebox.Add(flag ? 1 : 0);
  }
}

CStorageDevices::CStorageDevices() {
  const CString path = DevicesProfilePath();
  VerifyIniFileVersion(path, 1, 1, 0);
  int updated = 0;
  CFileProfile profile;
  if (profile.Open(path, 1)) {
    ReadListKey(profile, kUpdatedKey, updated, 0);
    UINT timeout = 0;
    profile.Read(kTimeoutSection, kTimeoutKey, timeout, 0u);
    m_dwTimeout = timeout;
    profile.Close();
  }
  // A missing file, a missing key and a stored 0 all lead to the default of 2000 ms.
  if (m_dwTimeout == 0) m_dwTimeout = kDefaultTimeout;
  // The mark tells a list that was saved empty from one that was never saved; only the latter is
  // filled with drives.
  if (updated) {
    RetrieveIniFile();
  } else if (m_arrPaths.GetSize() == 0) {
    // Never set up: every mapped local drive from D: on. A to C are the system's own drives.
    for (char letter = 'D'; letter <= 'Z'; ++letter) {
      // GetDriveTypeA wants the root with its trailing backslash ("E:\"), while the list keeps the
      // form "E:".
      const char root[] = {letter, ':', '\\', '\0'};
      const UINT type = GetDriveTypeA(root);
      if (type == DRIVE_NO_ROOT_DIR || type == DRIVE_REMOTE) continue;
      const char device[] = {letter, ':', '\0'};
      m_arrPaths.Add(device);
      m_arrJukebox.Add(0);
    }
    // Makes the destructor save the first list together with the mark, so the next object loads it
    // and does not search the drives again.
    m_bModified = 1;
  }
}

CStorageDevices::~CStorageDevices() {
  if (m_bModified) {
    UpdateIniFile();
    CFileProfile profile;
    if (profile.Open(DevicesProfilePath(), 0)) {
      // The mark has to follow UpdateIniFile, which deletes the section the mark is written to.
      profile.Write(kStorageDevicesSection, kUpdatedKey, 1);
      profile.Close();
    }
  }
  m_arrPaths.RemoveAll();
  m_arrJukebox.RemoveAll();
}

// Leaves m_bModified alone, so merely loading the list causes no write. If the file cannot be
// opened, the list is empty.
void CStorageDevices::RetrieveIniFile() {
  m_arrPaths.RemoveAll();
  m_arrJukebox.RemoveAll();
  CFileProfile profile;
  if (!profile.Open(DevicesProfilePath(), 1)) return;
  ReadDevices(profile, m_arrPaths, m_arrJukebox);
  profile.Close();
}

// The section is deleted before writing so that no numbered keys of a longer list remain: going
// from five devices to three would otherwise leave keys 4 and 5. The time-out is written back too,
// so a default in use ends up in the file.
void CStorageDevices::UpdateIniFile() {
  CFileProfile profile;
  if (!profile.Open(DevicesProfilePath(), 0)) return;
  if (!profile.DeleteSection(kStorageDevicesSection)) profile.DeleteSection(kOldSection);
  profile.Write(kStorageDevicesSection, kStorageDevicesTotalKey, static_cast<UINT>(m_arrPaths.GetSize()));
  profile.Write(kTimeoutSection, kTimeoutKey, static_cast<UINT>(m_dwTimeout));
  for (INT_PTR i = 0; i < m_arrPaths.GetSize(); ++i) {
    CString key;
    key.Format("%u", static_cast<UINT>(i + 1));
    profile.Write(kStorageDevicesSection, key, m_arrPaths[i]);
    key.Format("Jukebox%u", static_cast<UINT>(i + 1));
    profile.Write(kStorageDevicesSection, key, m_arrJukebox[i] == 1 ? 1 : 0);
  }
  profile.Close();
}

UINT CStorageDevices::GetNumStorageDevices() const { return static_cast<UINT>(m_arrPaths.GetSize()); }

CString CStorageDevices::GetStorageDevicePathAt(UINT index) const {
  KVT_ASSERT(index < GetNumStorageDevices(), kStorageDevicesUnit);
  // The index is tested again so that a run continuing after the assertion does not read past the
  // array.
  return index < GetNumStorageDevices() ? m_arrPaths[index] : CString();
}

int CStorageDevices::GetStorageDeviceIsJukeboxAt(UINT index) const {
  KVT_ASSERT(index < GetNumStorageDevices(), kStorageDevicesUnit);
  return index < GetNumStorageDevices() && m_arrJukebox[index] == 1 ? 1 : 0;
}

void CStorageDevices::SetStorageDeviceIsJukeboxAt(UINT index, int jukebox) {
  KVT_ASSERT(index < GetNumStorageDevices(), kStorageDevicesUnit);
  if (index >= GetNumStorageDevices()) return;
  m_arrJukebox[index] = jukebox ? 1 : 0;
  m_bModified = 1;
}

// A null path is stored as an empty one. The form is not checked here, but a path that is no drive
// or share root comes back empty at the next read.
void CStorageDevices::AddStorageDevice(LPCSTR path) {
  m_arrPaths.Add(path ? path : "");
  m_arrJukebox.Add(0);
  m_bModified = 1;
}

void CStorageDevices::DeleteStorageDevice(LPCSTR path) {
  for (INT_PTR i = 0; i < m_arrPaths.GetSize(); ++i) {
    if (m_arrPaths[i].CompareNoCase(path ? path : "") == 0) {
      m_arrPaths.RemoveAt(i);
      // Both arrays lose the same index, which keeps the later flags with their paths.
      m_arrJukebox.RemoveAt(i);
      m_bModified = 1;
      return;
    }
  }
}

void CStorageDevices::DeleteAll() {
  m_arrPaths.RemoveAll();
  m_arrJukebox.RemoveAll();
  m_bModified = 1;
}

DWORD CStorageDevices::GetTimeoutDuration() const { return m_dwTimeout; }
