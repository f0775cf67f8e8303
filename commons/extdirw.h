// Path and file-name helpers: drive, folder, name and extension of a path, storage volume folders ("\ZoroVoz")
// and folder-based storage of recordings.
//
// Paths keep the Windows shape: a drive letter and ":", or "\\server\share" for a network drive; "/" is
// taken as "\" and results use "\". A path that begins with a single separator is a local path of this
// computer, with an empty drive.
//
// Every function writes its result into the caller's buffer of `size` bytes (terminator included). A result
// that does not fit is refused with the function's failure result (0, or a null pointer), the buffer then
// holding the empty text when it has room for that; a result is never shortened into a different path.
// A path that cannot be made absolute within MAX_PATH characters cannot be split: the split and extract
// functions refuse it the same way.
#pragma once

#include <cstddef>

#include "platform/base/types.h"

// 1 and the four parts of the path made absolute against the current folder; 0 (all outputs empty) when it
// cannot be made absolute or a part does not fit in its buffer.
int SplitPath(LPCSTR path, LPSTR drive, size_t driveSize, LPSTR dir, size_t dirSize, LPSTR fname, size_t fnameSize,
              LPSTR ext, size_t extSize);

// The buffer holding the part or parts (an empty part is the empty text); null when the path cannot be
// split or the result does not fit.
LPCSTR ExtractDrive(LPCSTR path, LPSTR buffer, size_t size);
LPCSTR ExtractDir(LPCSTR path, LPSTR buffer, size_t size);
LPCSTR ExtractFName(LPCSTR path, LPSTR buffer, size_t size);
LPCSTR ExtractExt(LPCSTR path, LPSTR buffer, size_t size);
LPCSTR ExtractDriveDir(LPCSTR path, LPSTR buffer, size_t size);
LPCSTR ExtractDriveDirFName(LPCSTR path, LPSTR buffer, size_t size);
LPCSTR ExtractFNameExt(LPCSTR path, LPSTR buffer, size_t size);
// The first component beginning with "\ZoroVoz" (any case) through its closing backslash, in the path's own
// case; null when there is none.
LPCSTR ExtractVolDir(LPCSTR path, LPSTR buffer, size_t size);
// Drive and volume folder; null when either is empty.
LPCSTR ExtractDriveVolDir(LPCSTR path, LPSTR buffer, size_t size);
// Folder-based: the name of the recording's folder up to its first "."; otherwise ExtractFName's result.
LPCSTR ExtractLogicalFName(LPCSTR path, LPSTR buffer, size_t size);
// Folder-based: the folder's name from its first "."; otherwise ExtractExt's result.
LPCSTR ExtractLogicalExt(LPCSTR path, LPSTR buffer, size_t size);
// ExtractDriveVolDir followed by ExtractLogicalFName; null when either is empty.
LPCSTR ExtractDriveVolDirLogicalFName(LPCSTR path, LPSTR buffer, size_t size);
// ExtractLogicalFName followed by ExtractLogicalExt; null when both are empty.
LPCSTR ExtractLogicalFNameExt(LPCSTR path, LPSTR buffer, size_t size);

// 1 when the name holds none of \ / : * " < > | (a "?" is allowed).
int ValidateFName(LPCSTR name);
// 1 when the parent folder's name ends in ".SIG", ".SPC", ".EMG" or ".SXT" (upper case exactly); the folder
// name is then copied into folderName when it is given (null: size is not used). 0 when the path is not
// folder-based or the name does not fit.
int IsFolderBasedStorage(LPCSTR path, LPSTR folderName, size_t size);
// 1 and the folder-based path of the recording (volume folder, then a folder named after the recording, then
// the file), with that folder created; 0 when the source has no drive, no volume folder or an extension
// that chooses no folder, the result is not shorter than MAX_PATH or does not fit in the target (nothing is
// created then), or the folder cannot be created.
int BuildFolderBasedPath(LPCSTR source, LPSTR target, size_t size);
// The same path, without creating its folder.
int FormFolderBasedPath(LPCSTR source, LPSTR target, size_t size);
