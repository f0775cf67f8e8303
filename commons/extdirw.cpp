#include "commons/extdirw.h"

#include <cstring>
#include <string>

#include "bedrock/worktools/folders.h"
#include "commons/commonsassert.h"
#include "platform/base/filesystem.h"
#include "platform/base/paths.h"

namespace {

constexpr size_t kResultSize = 264;
constexpr char kVolumeMarker[] = "\\ZOROVOZ";

// One result buffer per function and thread.
struct ResultBuffer {
  char text[kResultSize];
};

LPCSTR Store(ResultBuffer& buffer, const std::string& text) {
  size_t n = text.size() < kResultSize - 1 ? text.size() : kResultSize - 1;
  std::memcpy(buffer.text, text.data(), n);
  buffer.text[n] = '\0';
  return buffer.text;
}

std::string Backslashed(LPCSTR path) {
  std::string text = path ? path : "";
  for (char& c : text)
    if (c == '/') c = '\\';
  return text;
}

struct Parts {
  char drive[MAX_PATH + 4] = {};
  char dir[MAX_PATH + 4] = {};
  char fname[MAX_PATH + 4] = {};
  char ext[MAX_PATH + 4] = {};
  bool ok = false;
};

Parts Split(LPCSTR path) {
  Parts parts;
  parts.ok = SplitPath(path, parts.drive, parts.dir, parts.fname, parts.ext) != 0;
  return parts;
}

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// The volume folder of a path (already backslashed), or empty.
std::string VolumeFolder(const std::string& path) {
  std::string upper = path;
  for (char& c : upper) c = Upper(c);
  size_t at = upper.find(kVolumeMarker);
  if (at == std::string::npos) return {};
  size_t end = path.find('\\', at + sizeof(kVolumeMarker) - 1);
  if (end == std::string::npos) return {};
  return path.substr(at, end - at + 1);
}

// The parent folder's name when the path is folder-based, else empty.
std::string FolderBasedName(LPCSTR path) {
  char name[MAX_PATH + 4];
  if (!IsFolderBasedStorage(path, name)) return {};
  return name;
}

bool MakeFolder(const std::string& folder) {
  if (IsPathExist(folder.c_str())) return true;
  return CreateDirectory(folder.c_str(), nullptr) != FALSE;
}

}  // namespace

int SplitPath(LPCSTR path, LPSTR drive, LPSTR dir, LPSTR fname, LPSTR ext) {
  drive[0] = dir[0] = fname[0] = ext[0] = '\0';
  char full[MAX_PATH];
  DWORD length = path ? GetFullPathName(path, MAX_PATH, full, nullptr) : 0;
  if (length == 0 || length >= MAX_PATH) return 0;
  std::string rest = Backslashed(full);

  if (rest.size() >= 2 && rest[0] == '\\' && rest[1] == '\\') {
    size_t backslashes = 0;
    size_t i = 0;
    for (; i < rest.size(); ++i) {
      if (rest[i] == '\\' && ++backslashes == 4) break;
    }
    COMMONS_ASSERT(i > 3, "extdirw");
    std::strcpy(drive, rest.substr(0, i).c_str());
    rest.erase(0, i);
  } else if (!rest.empty() && rest[0] == '\\') {
    // A local path of this computer: no drive.
  } else {
    COMMONS_ASSERT(rest.size() >= 2 && rest[1] == ':', "extdirw");
    size_t n = rest.size() < 2 ? rest.size() : 2;
    std::strcpy(drive, rest.substr(0, n).c_str());
    rest.erase(0, n);
  }

  size_t stop = rest.find_last_of(".\\");
  if (stop != std::string::npos && rest[stop] == '.') {
    std::strcpy(ext, rest.substr(stop).c_str());
    rest.erase(stop);
  }
  size_t slash = rest.rfind('\\');
  if (slash != std::string::npos) {
    std::strcpy(fname, rest.substr(slash + 1).c_str());
    rest.erase(slash + 1);
  } else {
    std::strcpy(fname, rest.c_str());
    rest.clear();
  }
  std::strcpy(dir, rest.c_str());
  return 1;
}

LPCSTR ExtractDrive(LPCSTR path) {
  thread_local ResultBuffer buffer;
  return Store(buffer, Split(path).drive);
}

LPCSTR ExtractDir(LPCSTR path) {
  thread_local ResultBuffer buffer;
  return Store(buffer, Split(path).dir);
}

LPCSTR ExtractFName(LPCSTR path) {
  thread_local ResultBuffer buffer;
  return Store(buffer, Split(path).fname);
}

LPCSTR ExtractExt(LPCSTR path) {
  thread_local ResultBuffer buffer;
  return Store(buffer, Split(path).ext);
}

LPCSTR ExtractDriveDir(LPCSTR path) {
  thread_local ResultBuffer buffer;
  Parts parts = Split(path);
  return Store(buffer, std::string(parts.drive) + parts.dir);
}

LPCSTR ExtractDriveDirFName(LPCSTR path) {
  thread_local ResultBuffer buffer;
  Parts parts = Split(path);
  return Store(buffer, std::string(parts.drive) + parts.dir + parts.fname);
}

LPCSTR ExtractFNameExt(LPCSTR path) {
  thread_local ResultBuffer buffer;
  Parts parts = Split(path);
  return Store(buffer, std::string(parts.fname) + parts.ext);
}

LPCSTR ExtractVolDir(LPCSTR path) {
  thread_local ResultBuffer buffer;
  std::string volume = VolumeFolder(Backslashed(path));
  return volume.empty() ? nullptr : Store(buffer, volume);
}

LPCSTR ExtractDriveVolDir(LPCSTR path) {
  thread_local ResultBuffer buffer;
  std::string volume = VolumeFolder(Backslashed(path));
  std::string drive = Split(path).drive;
  if (volume.empty() || drive.empty()) return nullptr;
  return Store(buffer, drive + volume);
}

LPCSTR ExtractLogicalFName(LPCSTR path) {
  thread_local ResultBuffer buffer;
  std::string folder = FolderBasedName(path);
  if (folder.empty()) return ExtractFName(path);
  return Store(buffer, folder.substr(0, folder.find('.')));
}

LPCSTR ExtractLogicalExt(LPCSTR path) {
  thread_local ResultBuffer buffer;
  std::string folder = FolderBasedName(path);
  if (folder.empty()) return ExtractExt(path);
  size_t dot = folder.find('.');
  return Store(buffer, dot == std::string::npos ? std::string() : folder.substr(dot));
}

LPCSTR ExtractDriveVolDirLogicalFName(LPCSTR path) {
  thread_local ResultBuffer buffer;
  LPCSTR driveVolume = ExtractDriveVolDir(path);
  if (!driveVolume || !*driveVolume) return nullptr;
  std::string head = driveVolume;
  LPCSTR name = ExtractLogicalFName(path);
  if (!name || !*name) return nullptr;
  return Store(buffer, head + name);
}

LPCSTR ExtractLogicalFNameExt(LPCSTR path) {
  thread_local ResultBuffer buffer;
  LPCSTR nameResult = ExtractLogicalFName(path);
  std::string name = nameResult ? nameResult : "";
  LPCSTR extResult = ExtractLogicalExt(path);
  std::string ext = extResult ? extResult : "";
  if (name.empty() && ext.empty()) return nullptr;
  return Store(buffer, name + ext);
}

int ValidateFName(LPCSTR name) {
  if (!name) return 0;
  return std::strpbrk(name, "\\/:*\"<>|") ? 0 : 1;
}

int IsFolderBasedStorage(LPCSTR path, LPSTR folderName) {
  std::string text = Backslashed(path);
  size_t last = text.rfind('\\');
  if (last == std::string::npos || last < 4) return 0;
  std::string tail = text.substr(last - 4, 4);
  if (tail != ".SIG" && tail != ".SPC" && tail != ".EMG" && tail != ".SXT") return 0;
  if (folderName) {
    text.erase(last);
    size_t parent = text.rfind('\\');
    if (parent == std::string::npos) return 0;
    std::strcpy(folderName, text.substr(parent + 1).c_str());
  }
  return 1;
}

int BuildFolderBasedPath(LPCSTR source, LPSTR target) {
  if (!target || !source) return 0;
  Parts parts = Split(source);
  std::string volume = VolumeFolder(Backslashed(source));
  if (!parts.ok || !*parts.drive || volume.empty() || !*parts.ext) return 0;
  std::string ext = parts.ext;
  for (char& c : ext) c = Upper(c);

  std::string base = std::string(parts.drive) + volume;
  std::string folderName = FolderBasedName(source);
  if (!folderName.empty()) {
    if (!MakeFolder(base + folderName)) return 0;
    std::strcpy(target, source);
    return 1;
  }
  if (!*parts.fname) return 0;
  const char* folderExt = nullptr;
  if (ext == ".SIG" || ext == ".EEG" || ext == ".EDF" || ext == ".REC")
    folderExt = ".SIG";
  else if (ext == ".SPC" || ext == ".EMG" || ext == ".SXT")
    folderExt = nullptr;
  else
    return 0;
  std::string folder = base + parts.fname + (folderExt ? folderExt : ext.c_str());
  if (!MakeFolder(folder)) return 0;
  std::string result = folder + "\\" + parts.fname + parts.ext;
  if (result.size() >= MAX_PATH) return 0;
  std::strcpy(target, result.c_str());
  return 1;
}
