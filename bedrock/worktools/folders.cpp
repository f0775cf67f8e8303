/*
 * Tests, copies and deletes folder trees. CopyDirTree lists one folder, calls itself for each
 * subfolder it does not skip, and ends the walk as soon as an entry sets its success flag to
 * false. The public functions turn away null and empty paths before the path helpers see them.
 */
#include "bedrock/worktools/folders.h"

#include <string>

#include "platform/base/encoding.h"
#include "platform/base/filesystem.h"
#include "platform/base/userfolders.h"

namespace {

// The folder must not be empty, because back() reads its last character.
std::string WithSeparator(const char* folder) {
  std::string path(folder);
  if (path.back() != '\\' && path.back() != '/') path += '\\';
  return path;
}

// Matches exactly "." and "..", so a name like ".cfg" counts as a real entry.
bool IsDots(const char* name) { return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')); }

}  // namespace

int IsPathExist(const char* path) { return path && *path && platform::CanAccess(path, false) ? 1 : 0; }

int IsPathAccessible(const char* path, int forWriting) {
  return path && *path && platform::CanAccess(path, forWriting != 0) ? 1 : 0;
}

int CopyDirTree(const char* source, const char* target, CopyDirTreeCallback callback, int argument, int copyVideo,
                int overwrite, int clearReadOnly) {
  if (!source || !*source || !target || !*target) return 0;
  std::string from = WithSeparator(source);
  std::string to = WithSeparator(target);
  // CreateDirectory makes one level only, so the target's parent must exist. This runs in callback
  // mode too: the folders are made here and only the files are left to the callback.
  if (!IsPathExist(to.c_str()) && !CreateDirectory(to.c_str(), nullptr)) return 0;

  WIN32_FIND_DATA found;
  HANDLE find = FindFirstFile((from + "*.*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return 0;
  bool ok = true;
  do {
    // In a do-while loop, continue goes to the condition, so FindNextFile still advances. Without
    // this test the copy would descend into the folder itself and its parent.
    if (IsDots(found.cFileName)) continue;
    std::string sourcePath = from + found.cFileName;
    std::string targetPath = to + found.cFileName;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      if (!copyVideo && platform::CompareNoCase1252(found.cFileName, "DV") == 0) continue;
      // A link to a folder is not copied through, as the tree's deletion does not go through one: a link
      // back up the tree would copy the tree into itself until the path could no longer be followed.
      if (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) continue;
      ok = CopyDirTree(sourcePath.c_str(), targetPath.c_str(), callback, argument, copyVideo, overwrite, FALSE) != 0;
    } else if (callback) {
      ok = callback(sourcePath.c_str(), targetPath.c_str(), argument, 0) != 0;
    } else if (overwrite) {
      DWORD attributes = GetFileAttributes(targetPath.c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES) {
        // A read-only file cannot be deleted, so the attribute goes first.
        SetFileAttributes(targetPath.c_str(), attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
        ok = DeleteFile(targetPath.c_str()) != 0;
      }
      // TRUE makes CopyFile refuse an existing target, which is why the old file had to be deleted
      // above.
      ok = ok && CopyFile(sourcePath.c_str(), targetPath.c_str(), TRUE) != 0;
    } else if (!IsPathExist(targetPath.c_str())) {
      CopyFile(sourcePath.c_str(), targetPath.c_str(), TRUE);
    }
    // CopyFile carries the attributes over, so copies of read-only files would be read-only as
    // well. Files that were already there and were kept are cleared too.
    if (ok && clearReadOnly && !(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
      DWORD attributes = GetFileAttributes(targetPath.c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        SetFileAttributes(targetPath.c_str(), attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
    }
  } while (ok && FindNextFile(find, &found));
  FindClose(find);
  return ok ? 1 : 0;
}

int DeleteDirTree(const char* folder) {
  if (!folder || !*folder) return 0;
  // Links inside are removed as links; a folder that is itself a link is not emptied through it.
  return platform::RemoveFolderTree(folder) ? 1 : 0;
}

int DirHasEntries(const char* folder) {
  if (!folder || !*folder) return 0;
  WIN32_FIND_DATA found;
  HANDLE find = FindFirstFile((WithSeparator(folder) + "*.*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return 0;
  bool entries = false;
  do {
    // The dot entries are passed over, and the first real entry ends the search.
    entries = !IsDots(found.cFileName);
  } while (!entries && FindNextFile(find, &found));
  FindClose(find);
  return entries ? 1 : 0;
}
