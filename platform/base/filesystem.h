// Files and folders by name: searches with wildcards, attributes, copy, move, delete, folders, free space.
//
// Names are suite paths (see paths.h). Failures return FALSE (or INVALID_HANDLE_VALUE,
// INVALID_FILE_ATTRIBUTES) with the Win32 code in the thread's last error: 2 for a missing file, 3 for a
// missing folder, 5 for a refused change, 80 or 183 for an existing target.
//
// Attributes come from the local file: FILE_ATTRIBUTE_DIRECTORY for folders, FILE_ATTRIBUTE_DEVICE for named
// pipes, sockets and devices, FILE_ATTRIBUTE_ARCHIVE for every other file (as for a file freshly written on
// Windows), FILE_ATTRIBUTE_READONLY when the owner may not write it, FILE_ATTRIBUTE_HIDDEN for names
// beginning with a dot. Only the read-only attribute can be changed. The system's read-only rules are kept even where the local system would allow the change (for
// root, say): a read-only file is not deleted or overwritten by these calls.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>

#include "platform/base/cstring.h"
#include "platform/base/object.h"
#include "platform/base/systime.h"
#include "platform/base/types.h"

#define FILE_ATTRIBUTE_READONLY 0x00000001
#define FILE_ATTRIBUTE_HIDDEN 0x00000002
#define FILE_ATTRIBUTE_SYSTEM 0x00000004
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020
#define FILE_ATTRIBUTE_DEVICE 0x00000040
#define FILE_ATTRIBUTE_NORMAL 0x00000080
#define FILE_ATTRIBUTE_TEMPORARY 0x00000100
// A symbolic link: the other attributes describe what it points to. Tree walks remove links, never follow them.
#define FILE_ATTRIBUTE_REPARSE_POINT 0x00000400
#define FILE_ATTRIBUTE_COMPRESSED 0x00000800
#define INVALID_FILE_ATTRIBUTES ((DWORD)-1)

#define MOVEFILE_REPLACE_EXISTING 0x00000001
#define MOVEFILE_COPY_ALLOWED 0x00000002
#define MOVEFILE_WRITE_THROUGH 0x00000008

struct WIN32_FIND_DATA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;    // here: the last status change of the local file
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  CHAR cFileName[MAX_PATH];   // Windows-1252
  CHAR cAlternateFileName[14];  // always empty: there are no short names
};
typedef WIN32_FIND_DATA* LPWIN32_FIND_DATA;
typedef WIN32_FIND_DATA* PWIN32_FIND_DATA;

// Searches one folder for names matching the last component of `fileName`, which may hold the wildcards
// '*' (any run of characters) and '?' (one character); letters match without case (Windows-1252 rules),
// and a pattern ending in ".*" also matches names without that extension ("*.*" matches every name).
// Wildcards in the folder part are not expanded. Names come in the system's order ("." and ".." first
// where the pattern matches them, then by upper-cased name). The search lists the folder when it starts;
// later changes to the folder are not seen. No match: INVALID_HANDLE_VALUE with error 2.
HANDLE FindFirstFile(LPCSTR fileName, LPWIN32_FIND_DATA findData);
// FALSE with ERROR_NO_MORE_FILES after the last name.
BOOL FindNextFile(HANDLE find, LPWIN32_FIND_DATA findData);
BOOL FindClose(HANDLE find);

DWORD GetFileAttributes(LPCSTR fileName);
BOOL SetFileAttributes(LPCSTR fileName, DWORD attributes);

// Copies contents, permissions (so the read-only attribute) and the last-write time. An existing target
// is replaced unless failIfExists (then ERROR_FILE_EXISTS). Copying a file onto itself fails with
// ERROR_SHARING_VIOLATION. A copy that fails part-way (a full disk, say) deletes the partial target.
BOOL CopyFile(LPCSTR existingFileName, LPCSTR newFileName, BOOL failIfExists);
// A file that another handle of a suite process holds open without delete sharing (every CFile, and
// CreateFile without FILE_SHARE_DELETE) is not deleted, moved or renamed: ERROR_SHARING_VIOLATION. The target
// of MOVEFILE_REPLACE_EXISTING is not checked.
//
// Renames a file or folder; an existing target is ERROR_ALREADY_EXISTS. Files move to another file system
// by copy and delete; folders cannot (ERROR_NOT_SAME_DEVICE). A rename that changes only the case of the
// name is done.
BOOL MoveFile(LPCSTR existingFileName, LPCSTR newFileName);
// MOVEFILE_REPLACE_EXISTING replaces an existing file (not a folder, not a read-only file);
// MOVEFILE_COPY_ALLOWED allows a move to another file system; MOVEFILE_WRITE_THROUGH is implied.
BOOL MoveFileEx(LPCSTR existingFileName, LPCSTR newFileName, DWORD flags);
// A folder is not deleted (ERROR_ACCESS_DENIED), nor is a read-only file.
BOOL DeleteFile(LPCSTR fileName);
// ERROR_ALREADY_EXISTS when the name exists, ERROR_PATH_NOT_FOUND when the parent folder does not.
BOOL CreateDirectory(LPCSTR pathName, LPSECURITY_ATTRIBUTES security);
// The folder must be empty (ERROR_DIR_NOT_EMPTY) and a folder (ERROR_DIRECTORY).
BOOL RemoveDirectory(LPCSTR pathName);

// Bytes free for this user, total bytes and bytes free, of the file system holding `directoryName`
// (null: the current directory). Any output may be null.
BOOL GetDiskFreeSpaceEx(LPCSTR directoryName, ULARGE_INTEGER* freeBytesAvailable, ULARGE_INTEGER* totalBytes,
                        ULARGE_INTEGER* totalFreeBytes);

namespace platform {

// TRUE when both suite paths name one existing file or folder (the same device and file number), whatever
// the spelling: another letter case, with or without a trailing separator, through a second drive letter or
// share mapped to the same folder, or through a symbolic link. FALSE when they name two objects, or when
// either does not exist or has no local path (the last error then says why).
BOOL IsSameFileObject(LPCSTR path1, LPCSTR path2);

// Removes a folder and everything in it without following a symbolic link: each folder is opened relative
// to the one above it (O_NOFOLLOW | O_DIRECTORY) and its entries are removed relative to it, so a link inside
// is removed as a link, never followed, and a link put in place of a folder meanwhile leads nowhere. The
// folder itself must be a folder and not a link (ERROR_DIRECTORY). Files that the suite's processes hold
// without the share to delete stay (ERROR_SHARING_VIOLATION). Read-only folders are made writable for their
// entries to go. FALSE with the last error when something could not be removed (what could, is gone).
BOOL RemoveFolderTree(LPCSTR folder);

// Makes new, empty files in the folder (a suite path ending in a separator) under one name that nobody can
// foresee, eight random hexadecimal digits, with each of the extensions in turn (".SPC", ".SPH": a file and
// its companions share the name). Each file is created exclusively and never through a link, so nothing
// that another user put there under the name is opened or written. *stem receives the folder and the name,
// without extension. FALSE with the last error set; none of the files is left then.
BOOL CreateUniqueFiles(LPCSTR folder, std::initializer_list<LPCSTR> extensions, CString* stem);

// TRUE when the path names a symbolic link (the link itself, not followed).
BOOL IsSymbolicLink(LPCSTR path);

// TRUE when the path, every link resolved, is the folder or lies in it (the folder resolved alike); FALSE
// when it lies elsewhere or either cannot be resolved.
BOOL IsPathInFolder(LPCSTR path, LPCSTR folder);

struct DiskSpace {
  ULONGLONG freeToCaller;
  ULONGLONG total;
  ULONGLONG free;
};

// Answers GetDiskFreeSpaceEx for a local folder (UTF-8; ending in "/" when the suite path ended in a
// separator): ERROR_SUCCESS with `space` filled, or a Win32 code. May be called from any thread.
using DiskSpaceQuery = std::function<DWORD(const std::string& nativeFolder, DiskSpace* space)>;

// Replaces the query for the whole process (tests simulate a full disk with it); an empty query restores
// the file system's own figures.
void SetDiskSpaceQuery(DiskSpaceQuery query);

}  // namespace platform

// The framework's file search: FindFile starts it, and each FindNextFile steps to the next name and
// returns FALSE when that name is the last one, so the usual loop is
//   BOOL more = finder.FindFile(pattern);
//   while (more) { more = finder.FindNextFile(); ...use finder.GetFileName()... }
// The accessors describe the current name and return empty texts or FALSE before the first step.
// GetFilePath joins the search folder's full path (GetFullPathName form) with the name.
class CFileFind : public CObject {
  DECLARE_DYNAMIC(CFileFind)
 public:
  CFileFind() = default;
  ~CFileFind() override;
  CFileFind(const CFileFind&) = delete;
  CFileFind& operator=(const CFileFind&) = delete;

  // Null pattern: "*.*" in the current directory.
  virtual BOOL FindFile(LPCSTR name = nullptr, DWORD unused = 0);
  virtual BOOL FindNextFile();
  void Close();

  CString GetFileName() const;
  CString GetFilePath() const;
  // The name without its extension.
  CString GetFileTitle() const;
  // The search folder's full path, ending with a separator.
  CString GetRoot() const;
  ULONGLONG GetLength() const;
  BOOL GetLastWriteTime(FILETIME* time) const;
  BOOL GetLastWriteTime(CTime& time) const;
  BOOL GetLastAccessTime(FILETIME* time) const;
  BOOL GetCreationTime(FILETIME* time) const;

  BOOL IsDots() const;
  BOOL IsDirectory() const { return MatchesMask(FILE_ATTRIBUTE_DIRECTORY); }
  BOOL IsReadOnly() const { return MatchesMask(FILE_ATTRIBUTE_READONLY); }
  BOOL IsHidden() const { return MatchesMask(FILE_ATTRIBUTE_HIDDEN); }
  BOOL IsSystem() const { return MatchesMask(FILE_ATTRIBUTE_SYSTEM); }
  BOOL IsArchived() const { return MatchesMask(FILE_ATTRIBUTE_ARCHIVE); }
  BOOL IsNormal() const { return MatchesMask(FILE_ATTRIBUTE_NORMAL); }
  BOOL MatchesMask(DWORD mask) const;

 private:
  HANDLE m_search = nullptr;
  WIN32_FIND_DATA m_current{};
  WIN32_FIND_DATA m_next{};
  bool m_hasCurrent = false;
  bool m_hasNext = false;
  CString m_root;  // ends with a separator
};
