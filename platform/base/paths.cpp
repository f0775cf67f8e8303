/*
 * Translates between the paths the program uses (drive letters, UNC shares, Windows-1252, either
 * separator) and local UTF-8 paths, and implements the Windows path calls on top. Drives and
 * shares are looked up in two registry tables that name local folders. NativePath goes towards the
 * file system: Decompose picks the base folder and components, then each component is matched
 * against the disk, without case if need be. DriveFormPath goes the other way by finding the
 * deepest mapped folder that contains the path. Failures set the last error, and the calls that
 * fill a caller's buffer share the length convention of CopyOut.
 */
#include "platform/base/paths.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/base/encoding.h"
#include "platform/base/lasterror.h"
#include "platform/base/registry.h"

namespace platform {

namespace {

bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Splits on both separators, dropping empty and "." components and folding "..", which stops at the root.
void AppendComponents(std::string_view text, std::vector<std::string>& parts) {
  // `parts` may already hold components, and ".." removes those as well; that is how a relative
  // path climbs out of the current directory. With {home, u} in place, "../x" leaves {home, x}.
  // Folding is purely textual, so symbolic links are not followed.
  size_t start = 0;
  while (start < text.size()) {
    size_t end = start;
    while (end < text.size() && !IsPathSeparator(text[end])) ++end;
    std::string_view part = text.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.emplace_back(part);
  }
}

// The local folder (UTF-8, no trailing separator but for "/") that a table entry names; empty when none.
std::string MappedFolder(const char* tableKey, const std::string& name) {
  HKEY key;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, tableKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return {};
  DWORD type = 0, size = 0;
  std::string folder;
  if (RegQueryValueEx(key, name.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
      (type == REG_SZ || type == REG_EXPAND_SZ)) {
    // The first query gave only type and size; this one fetches the data. If it fails, size 0
    // empties the text again.
    folder.resize(size);
    if (RegQueryValueEx(key, name.c_str(), nullptr, &type, reinterpret_cast<LPBYTE>(folder.data()), &size) !=
        ERROR_SUCCESS)
      size = 0;
    folder.resize(size);
  }
  RegCloseKey(key);
  // Cuts the text at its first NUL, since the stored size normally counts the terminator.
  // "/srv/data/" with its NUL is 11 bytes, becomes 10 here, and ends as "/srv/data" after the next
  // step.
  folder.resize(std::strlen(folder.c_str()));
  while (folder.size() > 1 && IsPathSeparator(folder.back())) folder.pop_back();
  for (char& c : folder)
    if (c == '\\') c = '/';
  // Only absolute local folders count, so a relative entry is treated like a missing one.
  if (folder.empty() || folder[0] != '/') return {};
  return Cp1252ToUtf8(folder);
}

std::string CurrentDirectory() {
  std::vector<char> buffer(PATH_MAX);
  while (!::getcwd(buffer.data(), buffer.size())) {
    // ERANGE means the buffer was too small and is retried at double size. Any other error, such
    // as a deleted current directory, falls back to the root.
    if (errno != ERANGE) return "/";
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

std::string Join(const std::string& folder, const std::string& name) {
  // The root already ends in a separator, so adding another would give "//name".
  return folder == "/" ? "/" + name : folder + "/" + name;
}

// The entry of `folder` whose name equals `name` without case (Windows-1252 rules); the first such in
// byte order when there are several. Empty when none.
std::string FindNoCase(const std::string& folder, const std::string& name) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return {};
  const std::string wanted = Utf8ToCp1252(name);
  std::string found;
  while (dirent* entry = ::readdir(dir)) {
    std::string_view entryName = entry->d_name;
    if (entryName == "." || entryName == "..") continue;
    // Most names are ASCII and read the same in Windows-1252: those are compared as they stand, and only
    // the others converted (a crowded folder such as /tmp holds hundreds of names).
    const bool ascii = std::all_of(entryName.begin(), entryName.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    const bool same = ascii ? entryName.size() == wanted.size() && CompareNoCase1252(entryName, wanted) == 0
                            : CompareNoCase1252(Utf8ToCp1252(entryName), wanted) == 0;
    // readdir returns names in no fixed order, so the smallest is kept to make the choice
    // repeatable: of "Readme" and "README" the latter wins. `found` is a copy because the entry
    // may be overwritten by the next readdir.
    if (same && (found.empty() || entryName < found)) found = entryName;
  }
  ::closedir(dir);
  return found;
}

// Splits a suite path into the local folder it starts from and its components (UTF-8). False with the
// last error set when the path cannot be mapped.
bool Decompose(std::string_view path, std::string* base, std::vector<std::string>* parts) {
  if (path.size() >= 2 && IsPathSeparator(path[0]) && IsPathSeparator(path[1])) {
    std::vector<std::string> unc;
    // Cuts out server and share. For "\\srv\data\a.txt" the first pass takes "srv" and sets start
    // to 6, the second takes "data" and sets start to 11, where "a.txt" begins. For "\\srv" the
    // second name is empty and the path is refused.
    size_t pos = 2, start = 2;
    for (int i = 0; i < 2; ++i) {
      while (pos < path.size() && !IsPathSeparator(path[pos])) ++pos;
      unc.emplace_back(path.substr(start, pos - start));
      if (pos < path.size()) ++pos;
      start = pos;
    }
    if (unc[0].empty() || unc[1].empty()) {
      SetLastError(ERROR_BAD_NETPATH);
      return false;
    }
    *base = MappedFolder(kShareTableKey, unc[0] + "\\" + unc[1]);
    if (base->empty()) {
      SetLastError(ERROR_BAD_NETPATH);
      return false;
    }
    // The components leave out the base folder itself, so ".." in the path cannot climb above the
    // share.
    if (start < path.size()) AppendComponents(Cp1252ToUtf8(path.substr(start)), *parts);
    return true;
  }
  if (path.size() >= 2 && IsDriveLetter(path[0]) && path[1] == ':') {
    *base = MappedFolder(kDriveTableKey, std::string(1, ToUpper1252(path[0])));
    if (base->empty()) {
      SetLastError(ERROR_PATH_NOT_FOUND);
      return false;
    }
    // Everything after the colon is taken from the drive's folder, so "C:a" and "C:\a" mean the
    // same. As with shares, ".." stops at that folder.
    AppendComponents(Cp1252ToUtf8(path.substr(2)), *parts);
    return true;
  }
  *base = "/";
  // The base is the root here, so a relative path first needs the components of the current
  // directory, which are already UTF-8.
  if (!IsPathSeparator(path[0])) AppendComponents(CurrentDirectory(), *parts);
  AppendComponents(Cp1252ToUtf8(path), *parts);
  return true;
}

// On success returns the length without the terminator; when the buffer is null or too small, the
// size needed including it, with nothing written. "/tmp/" gives 5 with a buffer of 6 and 6 with a
// buffer of 5. Callers can thus recognise success by a result below bufferLength.
DWORD CopyOut(const std::string& text, DWORD bufferLength, LPSTR buffer) {
  if (!buffer || bufferLength < text.size() + 1) return static_cast<DWORD>(text.size() + 1);
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return static_cast<DWORD>(text.size());
}

}  // namespace

// Resolves the path one component at a time, each within the folder already matched. A path that
// does not exist still succeeds, so that files can be created through it; only an empty or
// unmapped path fails.
bool NativePath(LPCSTR path, std::string* native, bool) {
  if (!path || !*path) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  std::string current;
  std::vector<std::string> parts;
  if (!Decompose(path, &current, &parts)) return false;
  bool missing = false;
  for (const std::string& part : parts) {
    std::string exact = Join(current, part);
    struct stat st;
    // An exact match is preferred, and the folder is scanned only when there is none. lstat does
    // not follow links, so a dangling link counts as existing.
    if (!missing && ::lstat(exact.c_str(), &st) != 0) {
      std::string found = FindNoCase(current, part);
      if (found.empty()) {
        // Nothing can exist below a missing component, so the rest is appended as written, without
        // further lookups.
        missing = true;
      } else {
        current = Join(current, found);
        continue;
      }
    }
    current = exact;
  }
  *native = current;
  return true;
}

// Changes the encoding only: the result keeps its '/' separators and is not put into drive form.
std::string SuitePath(const std::string& native) { return Utf8ToCp1252(native); }

namespace {

// Every mapping of a table as (name, components of its local folder in UTF-8).
void ReadTable(const char* tableKey, std::vector<std::pair<std::string, std::vector<std::string>>>* out) {
  HKEY key;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, tableKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return;
  for (DWORD index = 0;; ++index) {
    char name[256];
    // Reset on each pass because RegEnumValue overwrites it with the length of the name it
    // returned.
    DWORD nameSize = sizeof(name);
    LONG rc = RegEnumValue(key, index, name, &nameSize, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    // A name too long for the buffer is passed over and the enumeration goes on with the next
    // index.
    if (rc != ERROR_SUCCESS) continue;
    std::string folder = MappedFolder(tableKey, name);
    if (folder.empty()) continue;
    std::vector<std::string> parts;
    AppendComponents(folder, parts);
    out->emplace_back(name, std::move(parts));
  }
  RegCloseKey(key);
}

}  // namespace

bool DriveFormPath(LPCSTR path, std::string* drivePath) {
  if (!path || !*path) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  std::string_view text(path);
  bool unc = text.size() >= 2 && IsPathSeparator(text[0]) && IsPathSeparator(text[1]);
  bool drive = text.size() >= 2 && IsDriveLetter(text[0]) && text[1] == ':';
  // A path already in drive or UNC form only has its slashes turned; the mapping tables are not
  // consulted.
  if (unc || drive) {
    std::string result(text);
    for (char& c : result)
      if (c == '/') c = '\\';
    *drivePath = result;
    return true;
  }
  std::vector<std::string> parts;
  if (!IsPathSeparator(text[0])) AppendComponents(CurrentDirectory(), parts);
  AppendComponents(Cp1252ToUtf8(text), parts);

  std::vector<std::pair<std::string, std::vector<std::string>>> drives, shares;
  ReadTable(kDriveTableKey, &drives);
  ReadTable(kShareTableKey, &shares);
  // Points into `drives` or `shares`, which must not grow from here on.
  const std::pair<std::string, std::vector<std::string>>* best = nullptr;
  bool bestIsShare = false;
  auto consider = [&](const auto& table, bool isShare) {
    for (const auto& entry : table) {
      const std::vector<std::string>& folder = entry.second;
      // A folder deeper than the path cannot contain it, and this test also keeps std::equal below
      // within `parts`. Only a strictly deeper folder replaces the best one, so a drive wins over
      // an equally deep share because drives are considered first.
      if (folder.size() > parts.size() || (best && folder.size() <= best->second.size())) continue;
      // Whole components are compared, with case, so "/srv/data" does not match "/srv/data2".
      if (!std::equal(folder.begin(), folder.end(), parts.begin())) continue;
      if (!isShare && (entry.first.size() != 1 || !IsDriveLetter(entry.first[0]))) continue;
      best = &entry;
      bestIsShare = isShare;
    }
  };
  consider(drives, false);
  consider(shares, true);
  if (!best) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  // With D mapped to "/srv" and srv\data to "/srv/data", the path "/srv/data/a.txt" matches both;
  // the share has two components against one, and the result is "\\srv\data\a.txt".
  std::string result = bestIsShare ? "\\\\" + best->first : std::string(1, ToUpper1252(best->first[0])) + ":";
  for (size_t i = best->second.size(); i < parts.size(); ++i) result += "\\" + Utf8ToCp1252(parts[i]);
  // A path that is the mapped folder itself gets a closing backslash, as in "D:\".
  if (best->second.size() == parts.size()) result += "\\";
  *drivePath = result;
  return true;
}

}  // namespace platform

// Works on the text alone: neither the disk nor the mapping tables are read, and only a relative
// path asks for the current directory. Drive and UNC paths come out with backslashes, local ones
// with '/'.
DWORD GetFullPathName(LPCSTR fileName, DWORD bufferLength, LPSTR buffer, LPSTR* filePart) {
  using namespace platform;
  if (!fileName || !*fileName) {
    SetLastError(ERROR_INVALID_NAME);
    return 0;
  }
  std::string_view path(fileName);
  std::string prefix;
  char separator = '/';
  std::vector<std::string> parts;
  size_t restStart = 0;
  if (path.size() >= 2 && IsPathSeparator(path[0]) && IsPathSeparator(path[1])) {
    // "\\server\share" is the root that ".." cannot leave.
    separator = '\\';
    size_t pos = 2;
    for (int i = 0; i < 2 && pos <= path.size(); ++i) {
      size_t start = pos;
      while (pos < path.size() && !IsPathSeparator(path[pos])) ++pos;
      prefix += "\\" + std::string(path.substr(start, pos - start));
      ++pos;
    }
    prefix = "\\" + prefix;
    // The loop steps past a separator even when the path ended, so pos can be one beyond the end,
    // where substr would throw.
    restStart = pos > path.size() ? path.size() : pos;
  } else if (path.size() >= 2 && IsDriveLetter(path[0]) && path[1] == ':') {
    separator = '\\';
    prefix = std::string(path.substr(0, 2));
    restStart = 2;
  } else if (!IsPathSeparator(path[0])) {
    AppendComponents(Utf8ToCp1252(CurrentDirectory()), parts);
  }
  AppendComponents(path.substr(restStart), parts);
  std::string full = prefix;
  for (const std::string& part : parts) full += separator + part;
  // A closing separator in the input is kept, so "C:\dir\" stays as it is. A bare root gets one
  // too: "C:" becomes "C:\".
  bool trailing = IsPathSeparator(path.back()) && !parts.empty();
  if (parts.empty() || trailing) full += separator;
  DWORD rc = CopyOut(full, bufferLength, buffer);
  // CopyOut returns exactly this length only if it filled the buffer; otherwise filePart is not
  // written.
  if (filePart && rc == full.size()) {
    // Offset of the last component: "C:\a\b.txt" has 10 characters, and 10 - 5 = 5 is where
    // "b.txt" starts. A result that ends in a separator names no file and gives null.
    size_t last = full.size() - (parts.empty() || trailing ? 0 : parts.back().size());
    *filePart = last == full.size() ? nullptr : buffer + last;
  }
  return rc;
}

DWORD GetTempPath(DWORD bufferLength, LPSTR buffer) {
  const char* dir = std::getenv("TMPDIR");
  // A relative or empty TMPDIR is ignored, so the result is always absolute and never empty when
  // its last character is read below.
  std::string path = dir && dir[0] == '/' ? dir : "/tmp";
  if (path.back() != '/') path += '/';
  return platform::CopyOut(platform::SuitePath(path), bufferLength, buffer);
}

DWORD GetCurrentDirectory(DWORD bufferLength, LPSTR buffer) {
  return platform::CopyOut(platform::SuitePath(platform::CurrentDirectory()), bufferLength, buffer);
}

BOOL SetCurrentDirectory(LPCSTR path) {
  std::string native;
  // NativePath has already set the last error when it fails. It accepts folders that do not exist,
  // so chdir is what detects those.
  if (!platform::NativePath(path, &native)) return FALSE;
  if (::chdir(native.c_str()) != 0) {
    platform::SetLastErrorFromErrno(errno, native.c_str());
    return FALSE;
  }
  return TRUE;
}

