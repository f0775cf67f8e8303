#include "archivist/storage/diskvolume.h"

#include "archivist/storage/archivistmodule.h"
#include "bedrock/assertion.h"
#include "bedrock/userroot.h"
#include "commons/commonsutil.h"
#include "commons/extdirw.h"
#include "commons/profile.h"
#include "platform/base/sync.h"
#include "platform/base/thread.h"
#include "platform/ui/dialog.h"

namespace {

constexpr char kDiskVolumeUnit[] = "diskvolume";
constexpr char kVolumeSection[] = "Volume Info";
constexpr char kVolumeIdKey[] = "Volume ID";
constexpr char kVolumeNameKey[] = "Volume Name";
constexpr char kDiskVolumeScanSection[] = "Media Scan Setting";
constexpr char kDiskVolumeTimeoutKey[] = "Timeout";
constexpr UINT kDiskVolumeDefaultTimeout = 4000;

// Archivist's texts of the messages.
constexpr UINT IDS_DISKVOLUME_CREATETHREAD = 22390;
constexpr UINT IDS_DISKVOLUME_WAITABANDONED = 22391;
constexpr UINT IDS_DISKVOLUME_WAITFAILED = 22392;

void ShowVolumeMessage(UINT id) { AfxMessageBox(ArchivistLoadString(id), MB_OK); }

// The scan time-out of "DiskVol.ini", written back so that the file always holds the key.
UINT ReadScanTimeout() {
  UINT timeout = kDiskVolumeDefaultTimeout;
  CString path = KvtGetUserPath();
  path += "DiskVol.ini";
  VerifyIniFileVersion(path, 1, 0, 0);
  CFileProfile profile;
  if (profile.Open(path, 0)) {
    profile.Read(kDiskVolumeScanSection, kDiskVolumeTimeoutKey, timeout, kDiskVolumeDefaultTimeout);
    profile.Write(kDiskVolumeScanSection, kDiskVolumeTimeoutKey, timeout);
    profile.Close();
  }
  return timeout;
}

}  // namespace

// What the scan thread owns together with its CDiskVolume. The thread writes the results and then sets
// m_bOnLine; the owner reads them only after the thread has ended, which the wait on the thread's handle
// orders. Whoever drops the last share frees the block.
struct CDiskVolume::CScan {
  CString m_strVolumeFilePath;
  CString m_strVolumeId;
  CString m_strVolumeName;
  int m_bNotRead = 1;
  int m_bOnLine = 0;
  CFileProfile m_profile;

  void OpenProfile() {
    if (m_profile.Open(m_strVolumeFilePath, 1)) {
      m_bNotRead = ReadVolumeInfo(m_profile, m_strVolumeId, m_strVolumeName) ? 0 : 1;
      m_profile.Close();
    } else {
      m_bNotRead = 1;
    }
    m_bOnLine = 1;
  }
};

CDiskVolume::CDiskVolume(LPCSTR path, int wait) {
  const UINT timeout = ReadScanTimeout();
  KVT_ASSERT(path != nullptr, kDiskVolumeUnit);
  KVT_ASSERT(path == nullptr || *path != '\0', kDiskVolumeUnit);
  m_bThreadDone = wait;

  char drive[MAX_PATH] = {};
  if (path && *path && ExtractDrive(path, drive, sizeof drive)) m_strDrive = drive;
  // A path without a drive is a local path of this computer: it lies on no storage volume, and its volume
  // file would be one at the root of the local file system.
  if (m_strDrive.IsEmpty()) {
    m_bThreadDone = 1;
    return;
  }
  m_strVolumeFilePath = m_strDrive + "\\ZoroVoz" + "\\Volume.Inf";

  m_pScan = std::make_shared<CScan>();
  m_pScan->m_strVolumeFilePath = m_strVolumeFilePath;
  auto* share = new std::shared_ptr<CScan>(m_pScan);
  m_hThread = CreateThread(nullptr, 0, OpenFileThread, share, 0, nullptr);
  if (!m_hThread) {
    delete share;
    m_pScan.reset();
    ShowVolumeMessage(IDS_DISKVOLUME_CREATETHREAD);
  }
  if (!wait) return;

  const DWORD result = m_hThread ? WaitForSingleObject(m_hThread, timeout) : WAIT_FAILED;
  switch (result) {
    case WAIT_OBJECT_0:
      Collect();
      break;
    case WAIT_TIMEOUT:
      Abandon();
      break;
    case WAIT_ABANDONED:
      ShowVolumeMessage(IDS_DISKVOLUME_WAITABANDONED);
      Abandon();
      break;
    default:
      ShowVolumeMessage(IDS_DISKVOLUME_WAITFAILED);
      Abandon();
      break;
  }
}

CDiskVolume::~CDiskVolume() {
  StopThread();
  if (m_hThread) CloseHandle(m_hThread);
}

DWORD CDiskVolume::OpenFileThread(LPVOID parameter) {
  auto* share = static_cast<std::shared_ptr<CScan>*>(parameter);
  (*share)->OpenProfile();
  delete share;
  return 0;
}

int CDiskVolume::ReadVolumeInfo(CProfile& profile, CString& id, CString& name) {
  return profile.Read(kVolumeSection, kVolumeIdKey, id) && profile.Read(kVolumeSection, kVolumeNameKey, name) ? 1 : 0;
}

void CDiskVolume::Collect() {
  if (!m_pScan) return;
  if (!m_bIdentitySet) {
    m_strVolumeId = m_pScan->m_strVolumeId;
    m_strVolumeName = m_pScan->m_strVolumeName;
    m_bNotRead = m_pScan->m_bNotRead;
  }
  m_bOnLine = m_pScan->m_bOnLine;
  m_pScan.reset();
}

void CDiskVolume::Abandon() {
  m_pScan.reset();
  if (m_hThread) {
    CloseHandle(m_hThread);
    m_hThread = nullptr;
  }
}

void CDiskVolume::StopThread() {
  if (m_bThreadDone) return;
  if (m_pScan) {
    if (m_hThread && WaitForSingleObject(m_hThread, 0) == WAIT_OBJECT_0)
      Collect();
    else
      Abandon();
  }
  m_bThreadDone = 1;
}

int CDiskVolume::IsOnLine() {
  // A scan not waited for shows its results once it has ended.
  if (m_pScan && m_hThread && WaitForSingleObject(m_hThread, 0) == WAIT_OBJECT_0) Collect();
  return m_bOnLine;
}

int CDiskVolume::GetVolumeId(CString& id) {
  IsOnLine();
  id = m_strVolumeId;
  return m_bNotRead ? 0 : 1;
}

int CDiskVolume::GetVolumeName(CString& name) {
  IsOnLine();
  m_strVolumeName.Replace('[', '(');
  m_strVolumeName.Replace(']', ')');
  name = m_strVolumeName;
  return m_bNotRead ? 0 : 1;
}

int CDiskVolume::Set(LPCSTR id, LPCSTR name) {
  if (m_strVolumeFilePath.IsEmpty()) return 0;
  CFileProfile profile;
  if (!profile.Open(m_strVolumeFilePath, 0)) return 0;
  // A value the profile refuses (one holding "[" or a line break) leaves the file as it was.
  const CString previous = profile.GetContents();
  if (!profile.Write(kVolumeSection, kVolumeIdKey, id ? id : "") ||
      !profile.Write(kVolumeSection, kVolumeNameKey, name ? name : "")) {
    profile.SetContents(previous);
    profile.Close();
    return 0;
  }
  if (!profile.Close()) return 0;
  IsOnLine();
  m_strVolumeId = id ? id : "";
  m_strVolumeName = name ? name : "";
  m_bIdentitySet = 1;
  return 1;
}
