/*
 * Finds out which storage devices are on line and which volumes they hold, and keeps the answer in
 * "VolList.Ini" for later objects. The constructor either takes the saved list or runs a scan. A
 * scan creates one CDiskVolume per device, waits for their threads in batches, filters the answers
 * by the query option and saves the result. Paths, names and ids lie in parallel arrays that the
 * accessors read by one index. The destructor saves again when m_bSave is set.
 */
#include "archivist/storage/storagequery.h"

#include <algorithm>

#include "archivist/storage/archivistmodule.h"
#include "archivist/storage/diskvolume.h"
#include "archivist/storage/storagedevices.h"
#include "archivist/storage/tools.h"
#include "bedrock/assertion.h"
#include "bedrock/userroot.h"
#include "commons/commonsutil.h"
#include "commons/profile.h"
#include "commons/waitdlg.h"
#include "platform/base/sync.h"

namespace {

constexpr char kStorageQueryUnit[] = "storagequery";
constexpr char kMediaSection[] = "Media List";
constexpr char kOnLineSection[] = "OnLine Device";
constexpr char kScanSection[] = "Last Time Scan";
constexpr char kOptionKey[] = "Option";
constexpr char kTotalKey[] = "Total Number";
constexpr char kScanTimeKey[] = "ScanTime";
constexpr char kTimeOutKey[] = "TimeOut";
constexpr int kDefaultAgeLimit = 1200;
constexpr UINT IDS_SCAN_PATHS = 23216;

CString NumberedKey(LPCSTR key, UINT n) {
  CString text;
  text.Format("%s%u", key, n);
  return text;
}

}  // namespace

CString KvtGetStorageDeviceQueryIniFilePath() {
  CString path = KvtGetUserPath();
  path += "VolList.Ini";
  return path;
}

CStorageDeviceQuery::CStorageDeviceQuery(UINT option, int useSaved, CKorvantaDatabase* catalogue, int byAge,
                                         UINT ageMode)
    : m_nOption(option), m_pCatalogue(catalogue) {
  VerifyIniFileVersion(KvtGetStorageDeviceQueryIniFilePath(), 1, 1, 1);
  m_pDevices = std::make_unique<CStorageDevices>();

  // The saved list serves when its option matches the wanted one, or when byAge comes with ageMode
  // 0. A file that cannot be opened lets control fall through to the test below.
  if ((useSaved && option == GetLastQueryOption()) || (byAge && ageMode == 0)) {
    if (TakeSavedList()) return;
  }
  // Without byAge a scan always runs at this point. With it, ageMode 1 scans regardless of age and
  // ageMode 2 only when the saved scan is too old; otherwise nothing is loaded and the list stays
  // empty.
  if (!byAge || ageMode == 1 || (ageMode == 2 && IsSavedScanOld())) {
    Query(option);
    m_bSave = 1;
  }
}

CStorageDeviceQuery::~CStorageDeviceQuery() {
  // Saving has to come before Empty, or an empty list would replace the saved one.
  if (m_bSave) SaveScanResults();
  Empty();
}

UINT CStorageDeviceQuery::GetLastQueryOption() {
  CFileProfile profile;
  UINT option = 0;
  if (!profile.Open(KvtGetStorageDeviceQueryIniFilePath(), 1)) return 0;
  profile.Read(kMediaSection, kOptionKey, option, 0u);
  profile.Close();
  return option;
}

void CStorageDeviceQuery::ReadMediaList(CProfile& profile, CStringArray& ids, CStringArray& names,
                                        CStringArray& drives) {
  ids.RemoveAll();
  names.RemoveAll();
  drives.RemoveAll();
  UINT total = 0;
  profile.Read(kMediaSection, kTotalKey, total, 0u);
  // The number comes from the file and sets how many rows are read, so it is limited before the
  // loop.
  if (total > kMaxMediaRows) {
    CString report;
    report.Format("VolList.Ini: \"Total Number\" is %u, more than %u volumes; the media list is not read.", total,
                  kMaxMediaRows);
    KvtReportEvent(report);
    return;
  }
  for (UINT k = 1; k <= total; ++k) {
    CString id, name, drive;
    profile.Read(kMediaSection, NumberedKey("Media ID #", k), id, "");
    profile.Read(kMediaSection, NumberedKey("Media Name #", k), name, "");
    profile.Read(kMediaSection, NumberedKey("Location Drive #", k), drive, "");
    // A location that names no device root would send the callers' paths anywhere.
    if (id.IsEmpty() || !CStorageDevices::IsStorageDevicePath(drive)) continue;
    ids.Add(id);
    names.Add(name);
    drives.Add(drive);
  }
}

// Only a failed open gives 0. A file with no usable rows still counts as taken, and the
// constructor then does not scan.
int CStorageDeviceQuery::TakeSavedList() {
  Empty();
  CFileProfile profile;
  if (!profile.Open(KvtGetStorageDeviceQueryIniFilePath(), 1)) return 0;
  ReadMediaList(profile, m_arrVolumeIds, m_arrVolumeNames, m_arrDevicePaths);
  // Kept for a save after DeleteStorageDevice, which must not make the list look fresh.
  profile.Read(kScanSection, kScanTimeKey, m_scanTime);
  profile.Close();
  return 1;
}

// A missing file, a missing time and a text that cannot be parsed all count as old, which leads to
// a scan.
int CStorageDeviceQuery::IsSavedScanOld() {
  CFileProfile profile;
  CSDateTime scanTime;
  int haveTime = 0;
  if (profile.Open(KvtGetStorageDeviceQueryIniFilePath(), 1)) {
    CString text;
    haveTime = profile.Read(kScanSection, kScanTimeKey, text, "") && scanTime.FromString(text);
    profile.Read(kScanSection, kTimeOutKey, m_nAgeLimit, kDefaultAgeLimit);
    profile.Close();
  }
  if (!haveTime) return 1;
  // The whole age counts, not only its seconds part.
  const double age = CSDateTime::GetTickCount() - scanTime;
  // An age equal to the limit is still fresh: with the default of 1200, 1200 passes and 1201 is
  // old.
  return age > static_cast<double>(m_nAgeLimit) ? 1 : 0;
}

// Option 0 keeps every device that is on line, 1 those with a known volume, 2 those on which no
// volume could be read. Any other value leaves option and list unchanged.
int CStorageDeviceQuery::Query(UINT option) {
  KVT_ASSERT(option < 3, kStorageQueryUnit);
  if (option >= 3) return 0;
  m_nOption = option;
  Requery();
  return 1;
}

// Runs a whole scan with the current option. Empty must come before BuildAvailVolList, so that
// every slot of m_volumes starts as null and slot i belongs to device i of the device list.
void CStorageDeviceQuery::Requery() {
  const CString scanning = ArchivistLoadString(IDS_SCAN_PATHS);
  CWaitDialog wait(scanning);
  Empty();
  BuildAvailVolList();
  for (size_t i = 0; i < m_volumes.size(); ++i) {
    CDiskVolume* volume = m_volumes[i].get();
    // Devices with an empty path were given no volume object.
    if (!volume) continue;
    const CString path = m_pDevices->GetStorageDevicePathAt(static_cast<UINT>(i));
    wait.SetMessageText(scanning + path);
    if (!volume->IsOnLine()) {
      volume->StopThread();
      continue;
    }
    CString id, name;
    // Both reads run before the results are combined, so a failed id does not keep the name from
    // being read.
    const int idRead = volume->GetVolumeId(id);
    const int nameRead = volume->GetVolumeName(name);
    const int hasVolume = idRead && nameRead;
    // Noted before the option filter, so the list names such shares for every option.
    if (!hasVolume && IsNetWorkPath(path)) m_arrNoConnectNetWork.Add(path);
    // Without a catalogue every volume counts as known.
    const int known = m_pCatalogue ? CTools::IsVolumeIdInDatabase(id, m_pCatalogue) : 1;
    // A readable volume that the catalogue does not know is kept only by option 0: option 1 asks
    // for a known one and option 2 for none at all.
    const int keep = m_nOption == 0 || (m_nOption == 1 && hasVolume && known) || (m_nOption == 2 && !hasVolume);
    if (!keep) continue;
    // The device stays in the list, but its blank id and name keep the foreign volume out of the
    // media list that SaveScanResults writes.
    if (m_nOption == 0 && m_pCatalogue && !known) {
      id.Empty();
      name.Empty();
    }
    m_arrDevicePaths.Add(path);
    m_arrVolumeNames.Add(name);
    m_arrVolumeIds.Add(id);
    m_arrHasVolume.push_back(hasVolume && known ? 1 : 0);
  }
  SaveScanResults();
}

int CStorageDeviceQuery::BuildAvailVolList() {
  const DWORD timeout = m_pDevices->GetTimeoutDuration();
  const UINT total = m_pDevices->GetNumStorageDevices();
  m_volumes.resize(total);
  // WaitForMultipleObjects accepts at most MAXIMUM_WAIT_OBJECTS (64) handles, hence the batches.
  // 130 devices give 0 to 63, 64 to 127 and 128 to 129, so with a time-out of 2000 ms the waits
  // take at most 6 seconds together.
  for (UINT first = 0; first < total; first += MAXIMUM_WAIT_OBJECTS) {
    const UINT end = std::min<UINT>(total, first + MAXIMUM_WAIT_OBJECTS);
    std::vector<HANDLE> handles;
    for (UINT i = first; i < end; ++i) {
      const CString path = m_pDevices->GetStorageDevicePathAt(i);
      if (path.IsEmpty()) continue;
      // All volumes of a batch are created before the wait, so their threads can work side by side
      // and a slow device does not add its delay to the others.
      m_volumes[i] = std::make_unique<CDiskVolume>(path, 0);
      if (HANDLE thread = m_volumes[i]->GetThreadHandle()) handles.push_back(thread);
    }
    // Each batch is waited for at most the time-out; a volume that has not answered by then reads as off line.
    if (!handles.empty())
      WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), TRUE, timeout);
  }
  // Taken after the last batch, so the age of a saved scan counts from its end.
  m_scanTime = CSDateTime::GetTickCount();
  return 1;
}

void CStorageDeviceQuery::SaveScanResults() {
  // Option 2 keeps only devices without a readable volume; saving that result would replace the
  // media list with an empty one.
  if (m_nOption > 1) return;
  CFileProfile profile;
  if (!profile.Open(KvtGetStorageDeviceQueryIniFilePath(), 0)) return;
  profile.DeleteSection(kMediaSection);
  // Written as 1 after option 0 too, because the media rows below are only those with id and name.
  // A later useSaved request for option 1 can take them, while one for option 0 scans again.
  profile.Write(kMediaSection, kOptionKey, 1);
  profile.Write(kOnLineSection, kTotalKey, static_cast<UINT>(m_arrDevicePaths.GetSize()));
  UINT k = 0;
  for (INT_PTR n = 0; n < m_arrDevicePaths.GetSize(); ++n) {
    // The two sections are numbered separately: if the second of three devices has no id, the
    // on-line section gets numbers 1 to 3 and the media list 1 and 2, the latter for the first and
    // third device.
    if (!m_arrVolumeIds[n].IsEmpty() && !m_arrVolumeNames[n].IsEmpty()) {
      ++k;
      profile.Write(kMediaSection, NumberedKey("Media ID #", k), m_arrVolumeIds[n]);
      profile.Write(kMediaSection, NumberedKey("Media Name #", k), m_arrVolumeNames[n]);
      profile.Write(kMediaSection, NumberedKey("Location Drive #", k), m_arrDevicePaths[n]);
    }
    profile.Write(kOnLineSection, NumberedKey("Device Name#", static_cast<UINT>(n + 1)), m_arrDevicePaths[n]);
  }
  // The number of media rows is known only after the loop.
  profile.Write(kMediaSection, kTotalKey, k);
  profile.Write(kScanSection, kScanTimeKey, m_scanTime);
  int ageLimit = kDefaultAgeLimit;
  // Read back and written again, so a limit set in the file survives and a missing one is filled
  // in with the default.
  profile.Read(kScanSection, kTimeOutKey, ageLimit, kDefaultAgeLimit);
  profile.Write(kScanSection, kTimeOutKey, ageLimit);
  profile.Close();
}

// Clears the results and destroys the volume objects; m_scanTime, m_bSave and the option stay as
// they are.
void CStorageDeviceQuery::Empty() {
  m_arrDevicePaths.RemoveAll();
  m_arrNoConnectNetWork.RemoveAll();
  m_arrVolumeNames.RemoveAll();
  m_arrVolumeIds.RemoveAll();
  m_arrHasVolume.clear();
  m_volumes.clear();
}

int CStorageDeviceQuery::IsNetWorkPath(LPCSTR path) { return path && path[0] == '\\' && path[1] == '\\' ? 1 : 0; }

UINT CStorageDeviceQuery::GetNumDevices() const { return static_cast<UINT>(m_arrDevicePaths.GetSize()); }

CString CStorageDeviceQuery::GetDevicePathAt(UINT index) const {
  // The accessors test the index again after the assertion and return an empty value, so a run
  // that continues does not read past the arrays.
  KVT_ASSERT(index < GetNumDevices(), kStorageQueryUnit);
  return index < GetNumDevices() ? m_arrDevicePaths[index] : CString();
}

CString CStorageDeviceQuery::GetVolumeNameAt(UINT index) const {
  KVT_ASSERT(index < GetNumDevices(), kStorageQueryUnit);
  return index < GetNumDevices() ? m_arrVolumeNames[index] : CString();
}

CString CStorageDeviceQuery::GetVolumeIDAt(UINT index) const {
  KVT_ASSERT(index < GetNumDevices(), kStorageQueryUnit);
  return index < GetNumDevices() ? m_arrVolumeIds[index] : CString();
}

int CStorageDeviceQuery::IsDeviceHasVolume(UINT index) const {
  KVT_ASSERT(index < m_arrHasVolume.size(), kStorageQueryUnit);
  return index < m_arrHasVolume.size() ? m_arrHasVolume[index] : 0;
}

UINT CStorageDeviceQuery::GetNumNoConnectNetWorkDevices() const {
  return static_cast<UINT>(m_arrNoConnectNetWork.GetSize());
}

CString CStorageDeviceQuery::GetNoConnectNetWorkDevicePathAt(UINT index) const {
  // This index counts the unread shares and has nothing to do with the device index of the other
  // accessors.
  KVT_ASSERT(index < GetNumNoConnectNetWorkDevices(), kStorageQueryUnit);
  return index < GetNumNoConnectNetWorkDevices() ? m_arrNoConnectNetWork[index] : CString();
}

// Removes the first match, without regard to case, from this result only; the device list itself
// is not changed. m_bSave makes the destructor write the shorter list with the scan time it
// already had.
void CStorageDeviceQuery::DeleteStorageDevice(LPCSTR path) {
  for (INT_PTR i = 0; i < m_arrDevicePaths.GetSize(); ++i) {
    if (m_arrDevicePaths[i].CompareNoCase(path ? path : "") != 0) continue;
    m_arrDevicePaths.RemoveAt(i);
    m_arrVolumeNames.RemoveAt(i);
    m_arrVolumeIds.RemoveAt(i);
    // A list taken from the file fills no m_arrHasVolume, so its size is tested before the erase.
    if (static_cast<size_t>(i) < m_arrHasVolume.size()) m_arrHasVolume.erase(m_arrHasVolume.begin() + i);
    m_bSave = 1;
    return;
  }
}
