#include "commons/extdirw.h"

#include <cstring>
#include <string>

#include "bedrock/worktools/folders.h"
#include "bedrock/assertion.h"
#include "platform/base/filesystem.h"
#include "platform/base/paths.h"

namespace {

constexpr char kVolumeMarker[] = "\\ZOROVOZ";

// Copies the text with its terminator into the caller's buffer; false, leaving the empty text where there is
// room for it, when it does not fit.
bool Put(const std::string& text, LPSTR out, size_t size) {
  if (!out || size == 0) return false;
  if (text.size() >= size) {
    out[0] = '\0';
    return false;
  }
  std::memcpy(out, text.c_str(), text.size() + 1);
  return true;
}

LPCSTR Result(const std::string& text, LPSTR out, size_t size) { return Put(text, out, size) ? out : nullptr; }

// A null result: the buffer holds the empty text when it can.
LPCSTR NoResult(LPSTR out, size_t size) {
  if (out && size > 0) out[0] = '\0';
  return nullptr;
}

std::string Backslashed(LPCSTR path) {
  std::string text = path ? path : "";
  for (char& c : text)
    if (c == '/') c = '\\';
  return text;
}

struct Parts {
  std::string drive, dir, fname, ext;
};

// The four parts of the full path; false when the path cannot be made absolute within MAX_PATH.
bool Split(LPCSTR path, Parts& parts) {
  char full[MAX_PATH];
  DWORD length = path ? GetFullPathName(path, MAX_PATH, full, nullptr) : 0;
  if (length == 0 || length >= MAX_PATH) return false;
  std::string rest = Backslashed(full);

  if (rest.size() >= 2 && rest[0] == '\\' && rest[1] == '\\') {
    size_t backslashes = 0;
    size_t i = 0;
    for (; i < rest.size(); ++i) {
      if (rest[i] == '\\' && ++backslashes == 4) break;
    }
    KVT_ASSERT(i > 3, "extdirw");
    parts.drive = rest.substr(0, i);
    rest.erase(0, i);
  } else if (!rest.empty() && rest[0] == '\\') {
    // A local path of this computer: no drive.
  } else {
    KVT_ASSERT(rest.size() >= 2 && rest[1] == ':', "extdirw");
    size_t n = rest.size() < 2 ? rest.size() : 2;
    parts.drive = rest.substr(0, n);
    rest.erase(0, n);
  }

  size_t stop = rest.find_last_of(".\\");
  if (stop != std::string::npos && rest[stop] == '.') {
    parts.ext = rest.substr(stop);
    rest.erase(stop);
  }
  size_t slash = rest.rfind('\\');
  if (slash != std::string::npos) {
    parts.fname = rest.substr(slash + 1);
    rest.erase(slash + 1);
  } else {
    parts.fname = rest;
    rest.clear();
  }
  parts.dir = rest;
  return true;
}

enum PartBits : unsigned { kDrive = 1, kDir = 2, kFName = 4, kExt = 8 };

// The chosen parts of the split path, in path order, into the buffer; null when the path cannot be split.
LPCSTR JoinedParts(LPCSTR path, unsigned which, LPSTR buffer, size_t size) {
  Parts parts;
  if (!Split(path, parts)) return NoResult(buffer, size);
  std::string text;
  if (which & kDrive) text += parts.drive;
  if (which & kDir) text += parts.dir;
  if (which & kFName) text += parts.fname;
  if (which & kExt) text += parts.ext;
  return Result(text, buffer, size);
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

// Whether the path (as given, not made absolute) is folder-based; the parent folder's name goes to
// folderName when asked for, and a path without a parent folder then counts as not folder-based.
bool FolderBased(LPCSTR path, std::string* folderName) {
  std::string text = Backslashed(path);
  size_t last = text.rfind('\\');
  if (last == std::string::npos || last < 4) return false;
  std::string tail = text.substr(last - 4, 4);
  if (tail != ".SIG" && tail != ".SPC" && tail != ".EMG" && tail != ".SXT") return false;
  if (folderName) {
    text.erase(last);
    size_t parent = text.rfind('\\');
    if (parent == std::string::npos) return false;
    *folderName = text.substr(parent + 1);
  }
  return true;
}

// The parent folder's name when the path is folder-based, else empty.
std::string FolderBasedName(LPCSTR path) {
  std::string name;
  return FolderBased(path, &name) ? name : std::string();
}

// The logical name and extension of a folder-based path, or the file name and extension of any other;
// false when the path is not folder-based and cannot be split.
bool LogicalParts(LPCSTR path, std::string& name, std::string& ext) {
  std::string folder = FolderBasedName(path);
  if (!folder.empty()) {
    size_t dot = folder.find('.');
    name = folder.substr(0, dot);
    ext = dot == std::string::npos ? std::string() : folder.substr(dot);
    return true;
  }
  Parts parts;
  if (!Split(path, parts)) return false;
  name = parts.fname;
  ext = parts.ext;
  return true;
}

// Drive and volume folder, or empty when either is empty or the path cannot be split.
std::string DriveVolumeFolder(LPCSTR path) {
  std::string volume = VolumeFolder(Backslashed(path));
  Parts parts;
  if (volume.empty() || !Split(path, parts) || parts.drive.empty()) return {};
  return parts.drive + volume;
}

bool MakeFolder(const std::string& folder) {
  if (IsPathExist(folder.c_str())) return true;
  return CreateDirectory(folder.c_str(), nullptr) != FALSE;
}

}  // namespace

int SplitPath(LPCSTR path, LPSTR drive, size_t driveSize, LPSTR dir, size_t dirSize, LPSTR fname, size_t fnameSize,
              LPSTR ext, size_t extSize) {
  Parts parts;
  if (Split(path, parts) && Put(parts.drive, drive, driveSize) && Put(parts.dir, dir, dirSize) &&
      Put(parts.fname, fname, fnameSize) && Put(parts.ext, ext, extSize))
    return 1;
  // No output keeps a part when the path cannot be split or one part does not fit.
  NoResult(drive, driveSize);
  NoResult(dir, dirSize);
  NoResult(fname, fnameSize);
  NoResult(ext, extSize);
  return 0;
}

LPCSTR ExtractDrive(LPCSTR path, LPSTR buffer, size_t size) { return JoinedParts(path, kDrive, buffer, size); }
LPCSTR ExtractDir(LPCSTR path, LPSTR buffer, size_t size) { return JoinedParts(path, kDir, buffer, size); }
LPCSTR ExtractFName(LPCSTR path, LPSTR buffer, size_t size) { return JoinedParts(path, kFName, buffer, size); }
LPCSTR ExtractExt(LPCSTR path, LPSTR buffer, size_t size) { return JoinedParts(path, kExt, buffer, size); }

LPCSTR ExtractDriveDir(LPCSTR path, LPSTR buffer, size_t size) {
  return JoinedParts(path, kDrive | kDir, buffer, size);
}

LPCSTR ExtractDriveDirFName(LPCSTR path, LPSTR buffer, size_t size) {
  return JoinedParts(path, kDrive | kDir | kFName, buffer, size);
}

LPCSTR ExtractFNameExt(LPCSTR path, LPSTR buffer, size_t size) {
  return JoinedParts(path, kFName | kExt, buffer, size);
}

LPCSTR ExtractVolDir(LPCSTR path, LPSTR buffer, size_t size) {
  std::string volume = VolumeFolder(Backslashed(path));
  return volume.empty() ? NoResult(buffer, size) : Result(volume, buffer, size);
}

LPCSTR ExtractDriveVolDir(LPCSTR path, LPSTR buffer, size_t size) {
  std::string driveVolume = DriveVolumeFolder(path);
  return driveVolume.empty() ? NoResult(buffer, size) : Result(driveVolume, buffer, size);
}

LPCSTR ExtractLogicalFName(LPCSTR path, LPSTR buffer, size_t size) {
  std::string name, ext;
  return LogicalParts(path, name, ext) ? Result(name, buffer, size) : NoResult(buffer, size);
}

LPCSTR ExtractLogicalExt(LPCSTR path, LPSTR buffer, size_t size) {
  std::string name, ext;
  return LogicalParts(path, name, ext) ? Result(ext, buffer, size) : NoResult(buffer, size);
}

LPCSTR ExtractDriveVolDirLogicalFName(LPCSTR path, LPSTR buffer, size_t size) {
  std::string driveVolume = DriveVolumeFolder(path);
  std::string name, ext;
  if (driveVolume.empty() || !LogicalParts(path, name, ext) || name.empty()) return NoResult(buffer, size);
  return Result(driveVolume + name, buffer, size);
}

LPCSTR ExtractLogicalFNameExt(LPCSTR path, LPSTR buffer, size_t size) {
  std::string name, ext;
  if (!LogicalParts(path, name, ext) || (name.empty() && ext.empty())) return NoResult(buffer, size);
  return Result(name + ext, buffer, size);
}

int ValidateFName(LPCSTR name) {
  if (!name) return 0;
  return std::strpbrk(name, "\\/:*\"<>|") ? 0 : 1;
}

int IsFolderBasedStorage(LPCSTR path, LPSTR folderName, size_t size) {
  if (!folderName) return FolderBased(path, nullptr) ? 1 : 0;
  std::string name;
  if (!FolderBased(path, &name)) return 0;
  return Put(name, folderName, size) ? 1 : 0;
}

namespace {

// The folder-based form of the source: the folder and the path in it; false when there is none or it is
// not shorter than MAX_PATH and the target's size.
bool FolderBasedForm(LPCSTR source, size_t size, std::string& folder, std::string& result) {
  Parts parts;
  std::string volume = VolumeFolder(Backslashed(source));
  if (!Split(source, parts) || parts.drive.empty() || volume.empty() || parts.ext.empty()) return false;
  std::string ext = parts.ext;
  for (char& c : ext) c = Upper(c);

  std::string base = parts.drive + volume;
  std::string folderName = FolderBasedName(source);
  if (!folderName.empty()) {
    folder = base + folderName;
    result = source;
  } else {
    if (parts.fname.empty()) return false;
    if (ext == ".SIG" || ext == ".EEG" || ext == ".EDF" || ext == ".REC")
      folder = base + parts.fname + ".SIG";
    else if (ext == ".SPC" || ext == ".EMG" || ext == ".SXT")
      folder = base + parts.fname + ext;
    else
      return false;
    result = folder + "\\" + parts.fname + parts.ext;
  }
  return result.size() < MAX_PATH && result.size() < size;
}

}  // namespace

int FormFolderBasedPath(LPCSTR source, LPSTR target, size_t size) {
  if (!target || !source) return 0;
  NoResult(target, size);
  std::string folder, result;
  if (!FolderBasedForm(source, size, folder, result)) return 0;
  return Put(result, target, size) ? 1 : 0;
}

int BuildFolderBasedPath(LPCSTR source, LPSTR target, size_t size) {
  if (!target || !source) return 0;
  NoResult(target, size);
  // The result is checked before the folder is made, so that a refused path leaves nothing behind.
  std::string folder, result;
  if (!FolderBasedForm(source, size, folder, result)) return 0;
  if (!MakeFolder(folder)) return 0;
  return Put(result, target, size) ? 1 : 0;
}
