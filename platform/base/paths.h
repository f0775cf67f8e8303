// Windows-shaped paths on the local file system.
//
// The suite builds paths with drive letters, backslashes and UNC names. Every file function of the platform
// passes them through NativePath before it touches the file system:
//   - '\' and '/' both separate components; "." is dropped and ".." goes up, never above a drive's root;
//   - "X:\..." maps through the drive table: the REG_SZ value "X" of HKEY_LOCAL_MACHINE\System\Quilmara\Drives
//     names the absolute local folder that stands for the drive (no entry: the path cannot be mapped,
//     error 3). "X:name" without a separator starts at the drive's root: there is no per-drive directory;
//   - "\\server\share\..." maps through the value "server\share" of ...\Quilmara\Shares, the local folder
//     where that share is mounted (no entry: error 53);
//   - a path beginning with one separator is an absolute local path (the user's paths on Linux are such);
//   - anything else is relative to the current directory.
//
// Paths handed back to the suite (GetFullPathName of a local path, GetCurrentDirectory, GetTempPath,
// GetModuleFileName, the paths of a file search over local folders) are absolute local paths with '/' as
// separator, in Windows-1252 (a character of the local name that Windows-1252 lacks becomes '?'). They go
// through NativePath unchanged. Drive and UNC paths stay in their own form through GetFullPathName.
#pragma once

#include <string>

#include "platform/base/types.h"

namespace platform {

// Registry keys under HKEY_LOCAL_MACHINE that map drive letters and shares to local folders.
inline constexpr char kDriveTableKey[] = "System\\Quilmara\\Drives";
inline constexpr char kShareTableKey[] = "System\\Quilmara\\Shares";

// The local (UTF-8) path for a suite path (Windows-1252). Each component that exists under another case
// only resolves to the existing entry, as Windows opens an existing file whatever case it is asked for;
// components that do not exist keep the case given, so a file created through the path takes the suite's
// name. `forCreate` (the last component may not exist yet) resolves the same way: which of a missing file
// or folder is an error is for the call that touches the path to report. Returns false, with the last error
// set (3 for a drive without mapping, 53 for an unknown share), when there is no local path for it.
bool NativePath(LPCSTR path, std::string* native, bool forCreate = false);

// A local (UTF-8) path in the suite's text (Windows-1252).
std::string SuitePath(const std::string& native);

// The drive or share form of a suite path (Windows-1252): a local path (absolute, or relative to the
// current directory) lying in a folder that the drive or share table maps is given as that drive
// ("X:\rest") or share ("\\server\share\rest"), the deepest mapped folder winning and a drive before a
// share mapping the same folder; components are compared as they are written (no links are followed).
// A path already in drive or share form is returned with '\' as separator. False with the last error set
// to ERROR_PATH_NOT_FOUND when no mapped folder holds the path.
bool DriveFormPath(LPCSTR path, std::string* drivePath);

}  // namespace platform

// The functions below return the length copied (without terminator) or, when the buffer is too small,
// the size needed including the terminator; 0 on failure with the last error set.

// The absolute form of a path, computed from its text only (the file need not exist). *filePart (when
// given) points at the last component in `buffer`, or is null when the path ends with a separator.
DWORD GetFullPathName(LPCSTR fileName, DWORD bufferLength, LPSTR buffer, LPSTR* filePart);
// The folder for temporary files ($TMPDIR, else /tmp), with a trailing separator.
DWORD GetTempPath(DWORD bufferLength, LPSTR buffer);
// The process's current directory (process-wide, as on Windows).
DWORD GetCurrentDirectory(DWORD bufferLength, LPSTR buffer);
BOOL SetCurrentDirectory(LPCSTR path);
