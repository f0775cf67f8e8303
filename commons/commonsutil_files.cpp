// The per-user folders, file and volume queries and ini-value helpers of CommonsUtil.

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bedrock/userroot.h"
#include "bedrock/assertion.h"
#include "commons/commonsmodule.h"
#include "commons/commonsutil.h"
#include "commons/extdirw.h"
#include "commons/waitdlg.h"
#include "platform/base/filesystem.h"
#include "platform/base/module.h"
#include "platform/base/privateprofile.h"

namespace {

constexpr char kUtilFilesUnit[] = "CommonsUtil";

std::string UserRoot() {
  // A root may lie deeper than the 260 characters of old.
  std::vector<char> root(32768);
  // The size is passed as an unsigned short, so the buffer cannot grow beyond 65535 characters. It
  // starts zeroed and reads as an empty string if the call writes nothing.
  int ok = GetUserRootPath(root.data(), static_cast<unsigned short>(root.size()));
  KVT_ASSERT(ok, kUtilFilesUnit);
  return root.data();
}

// Creates the folder unless a folder of that name exists; errors are left to whoever uses the folder.
void EnsureFolder(const std::string& folder) {
  // INVALID_FILE_ATTRIBUTES has every bit set, the directory bit too, so it has to be ruled out
  // before that bit means anything.
  DWORD attributes = GetFileAttributes(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
    CreateDirectory(folder.c_str(), nullptr);
}

// Fills found with the first match of a path that may hold wildcards and closes the search at
// once. After false, found must not be read.
bool FindFirst(LPCSTR path, WIN32_FIND_DATA* found) {
  if (!path) return false;
  HANDLE search = FindFirstFile(path, found);
  if (search == INVALID_HANDLE_VALUE) return false;
  BOOL closed = FindClose(search);
  KVT_ASSERT(closed, kUtilFilesUnit);
  return true;
}

// One letter per four bits: "A" + value.
char Nibble(unsigned value) { return static_cast<char>('A' + (value & 0x0F)); }

}  // namespace

// The kept texts are built once per process; static initialisation makes that safe from any thread.
LPCSTR KvtGetUserPath() {
  static const std::string path = UserRoot() + "TEMPLATE\\";
  return path.c_str();
}

LPCSTR KvtGetRptTemplatePath() {
  static const std::string path = UserRoot() + "ReportTemplates\\";
  return path.c_str();
}

LPCSTR KvtGetProcSettingsPath() {
  static const std::string path = [] {
    std::string folder = UserRoot() + "Extend";
    // CreateDirectory makes only the last level of a path, so Extend has to exist before Settings.
    EnsureFolder(folder);
    folder += "\\Settings";
    EnsureFolder(folder);
    return folder + "\\";
  }();
  return path.c_str();
}

LPCSTR KvtGetMfcIniFolderPath() {
  static const std::string path = [] {
    std::string folder = UserRoot() + "MfcIni";
    EnsureFolder(folder);
    return folder + "\\";
  }();
  return path.c_str();
}

LPCSTR KvtGetModuleDir() {
  // Each thread has its own text, rebuilt on every call, so a caller must copy it to keep it, as
  // the three functions below do.
  thread_local std::string path;
  char file[261] = {};
  GetModuleFileName(CommonsGetLibInstance(), file, sizeof(file));
  KVT_ASSERT(file[0] != '\0', kUtilFilesUnit);
  char folder[MAX_PATH];
  LPCSTR driveDir = ExtractDriveDir(file, folder, sizeof folder);
  path = driveDir ? driveDir : "";
  return path.c_str();
}

LPCSTR KvtGetAddDrvFolderPath() {
  static const std::string path = std::string(KvtGetModuleDir()) + "AddDrv\\";
  return path.c_str();
}

LPCSTR KvtGetVcrControlFolderPath() {
  static const std::string path = std::string(KvtGetModuleDir()) + "VcrControl\\";
  return path.c_str();
}

LPCSTR KvtGetDvControlFolderPath() {
  static const std::string path = std::string(KvtGetModuleDir()) + "DvControl\\";
  return path.c_str();
}

LPCSTR KvtGetAppIniFileName() {
  thread_local std::string name;
  char file[260] = {};
  // Null asks for the program's own file, not this library's: C:\Apps\Viewer.exe gives Viewer.ini.
  GetModuleFileName(nullptr, file, sizeof(file));
  KVT_ASSERT(file[0] != '\0', kUtilFilesUnit);
  char title[MAX_PATH];
  LPCSTR fname = ExtractFName(file, title, sizeof title);
  name = std::string(fname ? fname : "") + ".ini";
  return name.c_str();
}

int KvtCheckFileExist(LPCSTR path) {
  WIN32_FIND_DATA found;
  if (!FindFirst(path, &found)) return 0;
  return (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? 0 : 1;
}

ULONGLONG KvtGetFileSize(LPCSTR path) {
  WIN32_FIND_DATA found;
  if (!FindFirst(path, &found)) return 0;
  // The size comes in two 32-bit halves: high 1 and low 5 give 4294967296 + 5 bytes. The cast has
  // to come before the shift, which the 32-bit type could not hold.
  return (static_cast<ULONGLONG>(found.nFileSizeHigh) << 32) + found.nFileSizeLow;
}

int KvtGetFileAttributes(LPCSTR path, DWORD* attributes) {
  KVT_ASSERT(path && attributes, kUtilFilesUnit);
  if (!path || !attributes) return 0;
  WIN32_FIND_DATA found;
  if (!FindFirst(path, &found)) return 0;
  *attributes = found.dwFileAttributes;
  return 1;
}

ULONGLONG KvtGetFolderSize(LPCSTR folder, int includeVideo) {
  if (!folder) return 0;
  std::string base = folder;
  if (base.empty() || (base.back() != '\\' && base.back() != '/')) base += '\\';
  ULONGLONG total = 0;
  WIN32_FIND_DATA found;
  HANDLE search = FindFirstFile((base + "*.*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return 0;
  do {
    // These entries are the folder itself and its parent; followed, the recursion would not end. A
    // continue still reaches FindNextFile in the loop's condition, so the search moves on.
    if (std::strcmp(found.cFileName, ".") == 0 || std::strcmp(found.cFileName, "..") == 0) continue;
    std::string path = base + found.cFileName;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      if (!includeVideo && CString(found.cFileName).CompareNoCase("DV") == 0) continue;
      // A link to a folder holds nothing of this folder's own; followed, a link back up the tree would count
      // the same files over and over.
      if (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) continue;
      total += KvtGetFolderSize(path.c_str(), 0);
    } else {
      total += KvtGetFileSize(path.c_str());
    }
  } while (FindNextFile(search, &found));
  FindClose(search);
  return total;
}

CString KvtFormatFileSize(ULONGLONG bytes) {
  ULONGLONG unit = 1;
  UINT unitText = 39;
  if (bytes >= (1ull << 30)) {
    unit = 1ull << 30;
    unitText = 36;
  } else if (bytes >= (1ull << 20)) {
    unit = 1ull << 20;
    unitText = 37;
  } else if (bytes >= 1024) {
    unit = 1024;
    unitText = 38;
  }
  // Adds whole units and the rest: 1536 bytes give 1 + 512 / 1024 = 1.50. The unit is chosen
  // before rounding, so 1048575 bytes still show as 1024.00 of the 1024-byte unit.
  double value = static_cast<double>(bytes / unit) + static_cast<double>(bytes % unit) / static_cast<double>(unit);
  CString text;
  text.Format("%01.*f %s", unit > 1 ? 2 : 0, value, CommonsLoadString(unitText).GetString());
  return text;
}

namespace {

// A null or empty path leaves query null, which stands for the current folder's volume. The
// outputs are written only on success, and each may be null.
bool QueryVolume(LPCSTR path, ULONGLONG* capacity, ULONGLONG* freeBytes) {
  std::string root;
  LPCSTR query = nullptr;
  if (path && *path) {
    root = path;
    // GetDiskFreeSpaceEx needs the closing backslash for network share names.
    if (root.back() != '\\') root += '\\';
    query = root.c_str();
  }
  ULARGE_INTEGER total{}, free{};
  // The null skips the amount available to the calling user; free receives the volume's whole free
  // space, which can be more where quotas apply.
  if (!GetDiskFreeSpaceEx(query, nullptr, &total, &free)) return false;
  if (capacity) *capacity = total.QuadPart;
  if (freeBytes) *freeBytes = free.QuadPart;
  return true;
}

}  // namespace

int KvtGetStorageDeviceSpace(LPCSTR path, ULONGLONG* capacity) {
  ULONGLONG total = 0;
  if (!QueryVolume(path, &total, nullptr)) return 0;
  if (capacity) *capacity = total;
  return 1;
}

int KvtGetStorageDeviceFreeSpace(LPCSTR path, ULARGE_INTEGER& freeBytes) {
  // Zeroed first, so a failed query leaves 0 and not an old value.
  freeBytes.QuadPart = 0;
  ULONGLONG free = 0;
  if (!QueryVolume(path, nullptr, &free)) return 0;
  freeBytes.QuadPart = free;
  return 1;
}

int KvtGetStorageDeviceFreeSpace(LPCSTR path, CString& text, ULONGLONG* out, int showWaitNote) {
  // Owns the note until the function ends, so both returns below destroy it.
  std::unique_ptr<CWaitDialog> note;
  if (showWaitNote) {
    CString message;
    message.Format(CommonsLoadString(40), path ? path : "");
    note = std::make_unique<CWaitDialog>(message, nullptr, nullptr, 0);
  }
  // Set ahead of the query, so that the early return leaves the failure text in place.
  text = CommonsLoadString(41);
  ULARGE_INTEGER free{};
  if (!KvtGetStorageDeviceFreeSpace(path, free)) return 0;
  text = KvtFormatFileSize(free.QuadPart);
  if (out) *out = free.QuadPart;
  return 1;
}

CString KvtGetStorageDeviceFreeSpace(LPCSTR path, ULONGLONG* out) {
  // Stays 0 when the query fails, because the overload then leaves its output alone.
  ULONGLONG free = 0;
  CString text;
  KvtGetStorageDeviceFreeSpace(path, text, &free, 1);
  if (out) *out = free;
  return text;
}

int WritePrivateProfileInt(LPCSTR section, LPCSTR key, int value, LPCSTR file) {
  KVT_ASSERT(section && key && file, kUtilFilesUnit);
  if (!section || !key || !file) return 0;
  CString text;
  text.Format("%d", value);
  return WritePrivateProfileString(section, key, text, file);
}

int WritePrivateProfileBinary(LPCSTR section, LPCSTR key, const BYTE* bytes, UINT count, LPCSTR file) {
  KVT_ASSERT(section && file && (bytes || count == 0), kUtilFilesUnit);
  if (!section || !file || (!bytes && count > 0)) return 0;
  std::string text;
  text.reserve(2 * static_cast<size_t>(count));
  // The low four bits go first: 0x2F gives P for 15, then C for 2. No bytes give an empty value,
  // which GetPrivateProfileBinary reports as missing.
  for (UINT i = 0; i < count; ++i) {
    text += Nibble(bytes[i]);
    text += Nibble(bytes[i] >> 4);
  }
  return WritePrivateProfileString(section, key, text.c_str(), file);
}

int GetPrivateProfileBinary(LPCSTR section, LPCSTR key, BYTE** bytes, UINT* count, LPCSTR file) {
  KVT_ASSERT(section && key && bytes && count, kUtilFilesUnit);
  if (!section || !key || !bytes || !count) return 0;
  *bytes = nullptr;
  *count = 0;
  // From here on a failure leaves the outputs at null and 0; the refusal above returns before
  // touching them.
  KVT_ASSERT(file, kUtilFilesUnit);
  if (!file) return 0;
  CString text = GetProfileString(section, key, "", file);
  if (text.IsEmpty()) return 0;
  KVT_ASSERT(text.GetLength() % 2 == 0, kUtilFilesUnit);
  UINT n = static_cast<UINT>(text.GetLength()) / 2;
  auto* out = new BYTE[n];
  for (UINT i = 0; i < n; ++i) {
    int low = static_cast<unsigned char>(text[static_cast<int>(2 * i)]);
    int high = static_cast<unsigned char>(text[static_cast<int>(2 * i + 1)]);
    // Each letter carries the 65 of A, together 65 + 16 * 65 = 1105, which is 81 modulo 256, so
    // the cast to a byte leaves the right value. PC gives 80 + 16 * 67 - 81 = 1071, cut to 47 =
    // 0x2F.
    out[i] = static_cast<BYTE>(low + 16 * high - 81);
  }
  *bytes = out;
  *count = n;
  return 1;
}

CString GetProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPCSTR file) {
  KVT_ASSERT(section && key && file, kUtilFilesUnit);
  if (!section || !key || !file) return CString();
  auto buffer = std::make_unique<char[]>(4096);
  DWORD length = GetPrivateProfileString(section, key, defaultValue ? defaultValue : "", buffer.get(), 4096, file);
  // A value too long for the buffer is cut to 4095 characters, so a length above 4094 is reported.
  // For GetPrivateProfileBinary this means at most 2047 bytes per value.
  KVT_ASSERT(length <= 4094, kUtilFilesUnit);
  return CString(buffer.get(), static_cast<int>(length));
}
