/*
 * Answers drive queries by translating a root or letter to a native folder through the drive
 * table, then asking the system about that folder. A drive type is settled in a fixed order: the
 * folder must exist, then an installed query may decide, then shares and network file systems, and
 * last the block device. The letter functions build on one bit mask, and the last error is put
 * back after the lookups.
 */
#include "platform/base/drives.h"

#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>

#include "platform/base/lasterror.h"
#include "platform/base/paths.h"
#include "platform/base/registry.h"

namespace {

// Guards g_query, which may be replaced from another thread while a drive type is being asked for.
std::mutex g_mutex;
platform::DriveTypeQuery g_query;

bool IsNetworkFileSystem(const std::string& folder) {
  struct statfs fs;
  if (::statfs(folder.c_str(), &fs) != 0) return false;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x6969UL:      // NFS
    case 0x517BUL:      // SMB
    case 0xFF534D42UL:  // CIFS
    case 0xFE534D42UL:  // SMB2
    case 0x564CUL:      // NCP
    case 0x73757245UL:  // Coda
    case 0x5346414FUL:  // AFS
    case 0x01021997UL:  // 9P
    case 0x00C36400UL:  // Ceph
      return true;
    default:
      return false;
  }
}

std::string ReadLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

// From the block device that holds the folder: its own entry, or the disk of a partition.
UINT DeviceKind(const std::string& folder) {
  struct stat st;
  if (::stat(folder.c_str(), &st) != 0) return DRIVE_FIXED;
  // For device 8:1 this is /sys/dev/block/8:1, a link that resolves to a folder ending in
  // sda/sda1. The partition entry found there makes the code step up to sda, because the removable
  // flag belongs to the whole disk.
  const std::string dev = "/sys/dev/block/" + std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev));
  char resolved[PATH_MAX];
  if (!::realpath(dev.c_str(), resolved)) return DRIVE_FIXED;  // no block device: memory, overlay, ...
  std::string device = resolved;
  struct stat probe;
  if (::stat((device + "/partition").c_str(), &probe) == 0) device = device.substr(0, device.find_last_of('/'));
  const std::string name = device.substr(device.find_last_of('/') + 1);
  if (name.rfind("sr", 0) == 0 || major(st.st_dev) == 11) return DRIVE_CDROM;
  if (ReadLine(device + "/removable") == "1") return DRIVE_REMOVABLE;
  return DRIVE_FIXED;
}

// The mapped letters, from the drive table.
DWORD MappedLetters() {
  HKEY key;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, platform::kDriveTableKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return 0;
  DWORD mask = 0;
  for (DWORD i = 0;; ++i) {
    char name[8];
    DWORD nameSize = sizeof name, type = 0;
    LONG rc = RegEnumValue(key, i, name, &nameSize, nullptr, &type, nullptr, nullptr);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    // A name must be exactly one character long; other entries are skipped and the enumeration
    // goes on with the next index.
    if (rc != ERROR_SUCCESS || type != REG_SZ || nameSize != 1) continue;
    char letter = name[0];
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'Z') continue;
    char root[] = {letter, ':', '\\', 0};
    std::string native;
    // A letter counts only if its root can be translated; D sets bit 3, the value 8.
    if (platform::NativePath(root, &native)) mask |= 1u << (letter - 'A');
  }
  RegCloseKey(key);
  return mask;
}

}  // namespace

UINT GetDriveType(LPCSTR rootPathName) {
  std::string native;
  const char* root = rootPathName && *rootPathName ? rootPathName : ".";
  const DWORD saved = GetLastError();
  bool mapped = platform::NativePath(root, &native);
  SetLastError(saved);
  struct stat st;
  if (!mapped || ::stat(native.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return DRIVE_NO_ROOT_DIR;
  platform::DriveTypeQuery query;
  {
    // The query is copied under the lock and called after it is released, so it may itself replace
    // the query without deadlock.
    std::lock_guard<std::mutex> lock(g_mutex);
    query = g_query;
  }
  if (query)
    if (UINT kind = query(native)) return kind;
  const bool share = (root[0] == '\\' || root[0] == '/') && (root[1] == '\\' || root[1] == '/');
  if (share || IsNetworkFileSystem(native)) return DRIVE_REMOTE;
  return DeviceKind(native);
}

DWORD GetLogicalDrives() {
  const DWORD saved = GetLastError();
  DWORD mask = MappedLetters();
  SetLastError(saved);
  return mask;
}

DWORD GetLogicalDriveStrings(DWORD bufferLength, LPSTR buffer) {
  const DWORD mask = GetLogicalDrives();
  std::string text;
  for (int i = 0; i < 26; ++i)
    if (mask & (1u << i)) text += std::string{static_cast<char>('A' + i), ':', '\\', '\0'};
  const DWORD length = static_cast<DWORD>(text.size());
  // With C and D mapped the text has 8 bytes, so 9 are needed; a buffer of 8 gets nothing and the
  // result is 9.
  if (!buffer || bufferLength < length + 1) return length + 1;
  std::memcpy(buffer, text.data(), text.size());
  buffer[length] = '\0';
  return length;
}

namespace platform {

void SetDriveTypeQuery(DriveTypeQuery query) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_query = std::move(query);
}

}  // namespace platform
